/*
 * Checks what SpawnEventObjects and SpawnEventSummons leave behind in the actor manager when an
 * actor's event fires. Each test places an actor, hands one of the two routines a small event
 * record, and then reads the manager's spawn queue, its index rings and the link group chosen by
 * the actor's status category. Queue entries and link records pile up from call to call, so the
 * table-driven tests empty both before each case.
 */
#include "game/actor/action/action_spawns.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <vector>

#include "game/actor/core/actor_link_table.h"
#include "game/actor/core/actor_manager.h"
#include "tests/game/actor/action/action_fixture.h"

namespace {

using SpawnerActor = CActDataTmpl<CActModuleActionBase, FakeCollision, RecordingInput, AnswerModel, RecordingMotion,
                                  FakePosition, FakeEffect, RecordingBehavior, AnswerStatus>;

// Only bytes 2, 7, 9 and 11 carry values; the rest stay zero. For thrown objects c is the count
// and b a parameter, while for summons of kind 33 c is the value and d picks the mode.
struct Event {
  uint8_t bytes[12] = {};
  Event(uint8_t kind, uint8_t b, uint8_t c, uint8_t d) {
    bytes[2] = kind;
    bytes[7] = b;
    bytes[9] = c;
    bytes[11] = d;
  }
};

class ActionSpawnTest : public BasicActionTest<SpawnerActor> {
 protected:
  // The position and the y rotation are non-zero so that a request can be seen to have copied
  // them. The result may be null, so callers assert on it before use.
  SpawnerActor* Thrower(int32_t kind, int32_t index) {
    SpawnerActor* actor = Place(kind, index);
    if (actor != nullptr) {
      actor->position.Position = hxgl::S_VECTOR4{1.0f, 2.0f, 3.0f, 1.0f};
      actor->position.Rotation = hxgl::S_VECTOR4{0.0f, 0.75f, 0.0f, 0.0f};
    }
    return actor;
  }
  // Kinds come back in queue order, so comparing the vector checks both the number of requests and
  // their sequence.
  std::vector<int32_t> QueuedKinds() const {
    std::vector<int32_t> kinds;
    for (int32_t i = 0; i < manager_->spawnCount; ++i) kinds.push_back(manager_->spawnQueue[i].kind);
    return kinds;
  }
  const ActorLinkGroup& Group(int32_t g) const { return manager_->links.groups[g]; }
};

TEST_F(ActionSpawnTest, ThrownObjectsQueueOnePerCountWithTheirOrdinalsAndLinks) {
  SpawnerActor* actor = Thrower(13, 5);
  ASSERT_NE(actor, nullptr);
  // This is a named local because the link records keep a pointer to the event bytes, which the
  // loop below compares by address.
  const Event event(5, 0, 3, 0);
  SpawnEventObjects(actor, event.bytes);
  ASSERT_EQ(QueuedKinds(), (std::vector<int32_t>{86, 86, 86}));
  const int32_t group = actor->status.category;
  ASSERT_EQ(Group(group).count, 3);
  for (int32_t i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    const SpawnRequest& request = manager_->spawnQueue[i];
    // For kind 5 the parameter is the ordinal of the object, so a count of 3 yields 0, 1 and 2.
    EXPECT_EQ(request.parameter[3], i);
    EXPECT_EQ(request.position[2], 3.0f);
    // The orientation word holds the bits of a float, so it is reinterpreted, not converted by
    // value.
    EXPECT_EQ(std::bit_cast<float>(request.orientation[1]), 0.75f);
    const ActorLinkRecord& link = Group(group).records[i];
    EXPECT_EQ(link.linkKind, kLinkEventObjects);
    EXPECT_EQ(link.event, event.bytes);
    EXPECT_EQ(link.owner, ActorIdOfIndex(manager_, 5));
    EXPECT_EQ(link.spawnedIndex, request.actorIndex);
    EXPECT_GE(request.actorIndex, 450);
    EXPECT_LE(request.actorIndex, 524);
  }
}

// The actor kind outranks the status flag: kind 34 has flag 0x1 set and still yields 'S', where
// kind 0 with the same flag yields 'D'. Without the flag, kinds 9 and 10 get 77, 78 and 81, while
// kinds 0 and 1 get 72 and 76.
TEST_F(ActionSpawnTest, TheObjectKindFollowsTheThrower) {
  struct Case {
    const char* name;
    int32_t actorKind;
    uint32_t secondFlags;
    uint8_t eventKind;
    uint8_t b;
    int32_t kind;
    int32_t parameter;
  };
  const Case cases[] = {
      {"special, kind 8", 14, 0, 8, 4, 'R', 4},        {"special, kind 9", 34, 0x1, 9, 12, 'S', 12},
      {"flag, kind 8", 0, 0x1, 8, 13, 'C', 0},         {"flag, kind 9", 0, 0x1, 9, 0, 'D', 0},
      {"flag, kind 5", 0, 0x1, 5, 0, 'G', 0},          {"plain, kind 8", 0, 0, 8, 2, 72, 2},
      {"main set, kind 8", 9, 0, 8, 2, 77, 2},         {"main set, kind 9", 9, 0, 9, 2, 78, 2},
      {"main set, kind 5", 10, 0, 5, 0, 81, 0},        {"plain, kind 5", 1, 0, 5, 0, 76, 0},
  };
  int32_t index = 10;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Both are emptied so that the single request and record 0 checked below belong to this case.
    ClearSpawnQueues(manager_);
    ResetActorLinkTable(&manager_->links);
    SpawnerActor* actor = Thrower(c.actorKind, index++);
    ASSERT_NE(actor, nullptr);
    actor->status.SetFlags(0, c.secondFlags);
    SpawnEventObjects(actor, Event(c.eventKind, c.b, 1, 0).bytes);
    ASSERT_EQ(manager_->spawnCount, 1);
    EXPECT_EQ(manager_->spawnQueue[0].kind, c.kind);
    // Kind 5 puts the ordinal here, which is 0 for a count of one. The other kinds carry a value
    // that follows byte b, except that the flagged case with b = 13 expects 0.
    EXPECT_EQ(manager_->spawnQueue[0].parameter[3], c.eventKind == 5 ? 0 : c.parameter);
    ASSERT_EQ(Group(actor->status.category).count, 1);
    EXPECT_EQ(Group(actor->status.category).records[0].linkKind, c.eventKind == 5 ? kLinkEventObjects : kLinkEventObject);
  }
  SpawnerActor* actor = Thrower(0, index);
  ClearSpawnQueues(manager_);
  SpawnEventObjects(actor, Event(6, 0, 1, 0).bytes);  // not a spawning kind
  EXPECT_EQ(manager_->spawnCount, 0);
}

TEST_F(ActionSpawnTest, ASpentRingOrAFullQueueKeepsNoIndex) {
  SpawnerActor* actor = Thrower(0, 5);
  ASSERT_NE(actor, nullptr);
  ActorIndexRing& clones = manager_->indexRings[2];
  // The number of free indices at the start is the most that one event can spawn.
  const int32_t before = clones.count;
  SpawnEventObjects(actor, Event(5, 0, 255, 0).bytes);
  EXPECT_EQ(manager_->spawnCount, before);  // bounded by the ring, not by the count byte
  EXPECT_EQ(clones.count, 0);

  ClearSpawnQueues(manager_);
  // The ring is filled again so that the next spawn fails on the full queue and not for want of an
  // index.
  for (int32_t i = 0; i < before; ++i) clones.Push(static_cast<uint16_t>(450 + i));
  SpawnRequest filler;
  InitActorRequestRecord(&filler, -1, -1);
  for (int32_t i = 0; i < kSpawnQueueCapacity; ++i) AppendSpawnRequest(manager_, filler);
  // Links made by the first event are still in the group, so the check is against this count and
  // not against zero.
  const int32_t links = Group(0).count;
  SpawnEventObjects(actor, Event(8, 0, 1, 0).bytes);
  SpawnEventSummons(actor, Event(24, 0, 0, 1).bytes);
  // Unchanged ring counts show that a request refused by the queue costs no index; otherwise slots
  // would leak with each refusal.
  EXPECT_EQ(clones.count, before);
  EXPECT_EQ(manager_->indexRings[3].count, 30);
  EXPECT_EQ(manager_->indexRings[4].count, 22);
  EXPECT_EQ(Group(0).count, links);
  EXPECT_TRUE(actor->behaviour.mountCalls.empty());
}

// Kinds 23 and 24 ignore c and give the value -1, even with c = 9. Kind 33 passes c on up to 28,
// and d selects the mode: 7 gives mode 2 with kind 88, 9 gives mode 4 with a carrier, and 10 gives
// nothing.
TEST_F(ActionSpawnTest, SummonsChooseTheirKindModeValueAndCarrier) {
  struct Case {
    const char* name;
    uint8_t eventKind;
    uint8_t c;
    uint8_t d;
    std::vector<int32_t> kinds;  // the carrier first
    int32_t value;
    int32_t mode;
  };
  const Case cases[] = {
      {"a summon", 23, 9, 0, {87}, -1, 1},
      {"a ridden summon", 24, 9, 0, {90, 89}, -1, 4},
      {"kind 33, d = 2", 33, 9, 2, {87}, 9, 2},
      {"kind 33, d = 7", 33, 28, 7, {88}, 28, 2},
      {"a value above 28 is none", 33, 29, 3, {87}, -1, 3},
      {"kind 33, d = 4", 33, 9, 4, {90, 89}, 9, 4},
      {"kind 33, d = 9", 33, 9, 9, {90, 89}, 9, 4},
      {"kind 33, d = 10 summons nothing", 33, 9, 10, {}, 0, 0},
  };
  int32_t index = 20;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ClearSpawnQueues(manager_);
    ResetActorLinkTable(&manager_->links);
    SpawnerActor* actor = Thrower(0, index++);
    ASSERT_NE(actor, nullptr);
    SpawnEventSummons(actor, Event(c.eventKind, 0, c.c, c.d).bytes);
    ASSERT_EQ(QueuedKinds(), c.kinds);
    EXPECT_EQ(Group(0).count, static_cast<int32_t>(c.kinds.size()));
    EXPECT_TRUE(actor->behaviour.mountCalls.empty());
    // With nothing queued, the size minus one below would wrap around to a huge index.
    if (c.kinds.empty()) continue;
    // A carrier is queued ahead of its summon, so the summon is the last entry: index 1 of two, or
    // index 0 when alone.
    const SpawnRequest& main = manager_->spawnQueue[c.kinds.size() - 1];
    EXPECT_EQ(main.parameter[4], c.value);
    EXPECT_EQ(main.parameter[5], c.mode);
    // The summon names its carrier by actor index, and -1 means it has none.
    EXPECT_EQ(main.parameter[6], c.kinds.size() == 2 ? manager_->spawnQueue[0].actorIndex : -1);
    for (int32_t i = 0; i < Group(0).count; ++i) EXPECT_EQ(Group(0).records[i].linkKind, kLinkSummon);
  }
}

// With d = 1 the ridden summon of kind 24 makes three links out of two requests: the carrier's
// own, the announcement, and the summon's. With d = 0, as in the table above, no mount call is
// made.
TEST_F(ActionSpawnTest, AnAnnouncedCarrierIsToldToTheBehaviourAndLinked) {
  SpawnerActor* actor = Thrower(0, 6);
  ASSERT_NE(actor, nullptr);
  SpawnEventSummons(actor, Event(24, 0, 0, 1).bytes);
  ASSERT_EQ(QueuedKinds(), (std::vector<int32_t>{90, 89}));
  const int32_t carrier = manager_->spawnQueue[0].actorIndex;
  EXPECT_EQ(actor->behaviour.mountCalls, (std::vector<int32_t>{carrier}));
  ASSERT_EQ(Group(0).count, 3);
  EXPECT_EQ(Group(0).records[0].linkKind, kLinkSummon);
  EXPECT_EQ(Group(0).records[0].spawnedIndex, carrier);
  EXPECT_EQ(Group(0).records[1].linkKind, kLinkAnnouncedCarrier);
  EXPECT_EQ(Group(0).records[1].owner, ActorIdOfIndex(manager_, 6));
  EXPECT_EQ(Group(0).records[2].linkKind, kLinkSummon);
}

}  // namespace
