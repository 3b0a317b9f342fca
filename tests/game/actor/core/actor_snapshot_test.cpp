// The actor part of the battle snapshot: save then restore reproduces the
// state bytes, added states, stage objects and timed records; corrupt
// records come back reset.

#include "game/actor/core/actor_snapshot.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <vector>

#include "game/actor/core/actor_manager.h"
#include "game/actor/core/actor_timed_effects.h"
#include "tests/game/actor/core/scripted_actor.h"

namespace {

// One call to the restorePlayerAddedState service, with the three floats copied out because the
// service receives them through a pointer.
struct SnapshotRestore {
  int32_t kind;
  float values[3];
};

// The service lambdas capture nothing, so they reach their log through this static. It outlives a
// single test, hence the clear in SetUp.
std::vector<SnapshotRestore>& SnapshotRestores() {
  static std::vector<SnapshotRestore> calls;
  return calls;
}

class ActorSnapshotTest : public ScriptedActorTest {
 protected:
  void SetUp() override {
    ScriptedActorTest::SetUp();
    SnapshotRestores().clear();
    // Zero first, then initialise: the empty marks that InitActorSnapshotPart writes, such as
    // state 255 and type -1, are not zero and would be wiped in the other order.
    memset(static_cast<void*>(block_.get()), 0, sizeof(BattleSnapshotBlock));
    InitActorSnapshotPart(block_->actor, kBattleSnapshotActorBytes);
    // One player, standing at actor index 3. Any other player number maps to index 4, which the
    // tests leave without an actor.
    services_->playerCount = []() -> int32_t { return 1; };
    services_->playerActorIndex = [](int32_t p) -> int32_t { return p == 0 ? 3 : 4; };
    // The test's objects carry their object type as their item id.
    services_->savedObjectType = [](CActDataBase* actor) { return actor->GetStatus()->GetItemType(); };
    // Kind 1 has nothing to save; the others give values that differ by kind: kind 0 yields 0.5,
    // 2, 100 and kind 2 yields 2.5, 2, 300. The third float ends up as the duration.
    services_->savePlayerAddedState = [](CActModuleActionBase*, int32_t kind, float out[3]) {
      if (kind == 1) return false;
      out[0] = static_cast<float>(kind) + 0.5f;
      out[1] = 2.0f;
      out[2] = 100.0f * static_cast<float>(kind + 1);
      return true;
    };
    services_->restorePlayerAddedState = [](CActModuleActionBase*, int32_t kind, const float in[3]) {
      SnapshotRestores().push_back(SnapshotRestore{kind, {in[0], in[1], in[2]}});
    };
  }
  // Returns a copy of the part lifted out of the block's bytes. Changing it has no effect on the
  // block until WritePart copies it back.
  ActorSnapshotPart Part() {
    ActorSnapshotPart part;
    memcpy(&part, block_->actor, sizeof part);
    return part;
  }
  void WritePart(const ActorSnapshotPart& part) { memcpy(block_->actor, &part, sizeof part); }
  std::unique_ptr<BattleSnapshotBlock> block_ = std::make_unique<BattleSnapshotBlock>();
};

TEST_F(ActorSnapshotTest, TheEmptyPartHasNoEntries) {
  const ActorSnapshotPart part = Part();
  EXPECT_EQ(part.status[149].state, 255);
  EXPECT_EQ(part.stageObjects[0].typeWord, 0xFFFFFFFFu);
  EXPECT_EQ(part.areas[3].type, -1);
  EXPECT_EQ(part.emitters[0].mode, -1);
  EXPECT_EQ(block_->actor[kBattleSnapshotActorBytes - 1], 0);
  ActorSnapshotStageObject objects[kSnapshotStageObjects];
  EXPECT_EQ(ReadStageObjectEntries(block_.get(), objects), 0);
}

TEST_F(ActorSnapshotTest, StatusBytesAndAddedStatesComeBack) {
  ScriptedActor* player = Put(3, 5);
  ScriptedActor* arms = Put(20, 44);
  // The spirit value is what the saved state byte carries: the 7 here is expected as
  // status[3].state below.
  player->status.spirit = 7;
  arms->status.spirit = 2;
  // Flag 0x1000 is saved as armsFlag 1, and the restore shows it as bit 16 of actionFlags.
  arms->status.SetFlags(0x1000, 0);
  SavePlayerAddedStates(block_.get());
  SaveActorStatusBytes(block_.get());
  const ActorSnapshotPart part = Part();
  EXPECT_EQ(part.status[3].state, 7);
  EXPECT_EQ(part.status[3].armsFlag, 0);
  EXPECT_EQ(part.status[20].armsFlag, 1);
  EXPECT_EQ(part.status[4].state, 255);
  EXPECT_EQ(part.addedStates[0][0].duration, 100.0f);
  // The refused kind 1 is stored with duration 0, and a duration of 0 makes the restore pass it
  // over, which leaves kinds 0 and 2.
  EXPECT_EQ(part.addedStates[0][1].duration, 0.0f);
  EXPECT_EQ(part.addedStates[0][2].values[0], 2.5f);
  player->status.spirit = 0;
  arms->status.spirit = 0;
  RestorePlayerAddedStates(block_.get());
  RestoreActorStatusBytes(block_.get());
  EXPECT_EQ(player->status.spirit, 7);
  EXPECT_EQ(arms->status.spirit, 2);
  EXPECT_EQ(arms->action.actionFlags & (uint64_t{1} << 16), uint64_t{1} << 16);
  EXPECT_EQ(player->action.actionFlags & (uint64_t{1} << 16), 0u);
  ASSERT_EQ(SnapshotRestores().size(), 2u);
  EXPECT_EQ(SnapshotRestores()[0].kind, 0);
  EXPECT_EQ(SnapshotRestores()[1].kind, 2);
  EXPECT_EQ(SnapshotRestores()[1].values[2], 300.0f);
  // Corrupt triples (not numbers, an endless duration) restore nothing.
  ActorSnapshotPart corrupt = Part();
  // One NaN value, one infinite duration and one sound triple, so that the third still arriving
  // shows that a bad triple does not stop the ones after it.
  corrupt.addedStates[0][0] = ActorSnapshotAddedState{{NAN, 1.0f}, 50.0f};
  corrupt.addedStates[0][1] = ActorSnapshotAddedState{{1.0f, 1.0f}, INFINITY};
  corrupt.addedStates[0][2] = ActorSnapshotAddedState{{1.0f, 1.0f}, 60.0f};
  WritePart(corrupt);
  SnapshotRestores().clear();
  RestorePlayerAddedStates(block_.get());
  ASSERT_EQ(SnapshotRestores().size(), 1u);
  EXPECT_EQ(SnapshotRestores()[0].kind, 2);
  // A player beyond the player count keeps only cleared durations.
  ActorSnapshotPart stale = Part();
  // Player 1 does not exist with a player count of 1. Saving must overwrite the 50 left in its
  // entry with 0, or a later restore could apply an old state.
  stale.addedStates[1][0] = ActorSnapshotAddedState{{1.0f, 1.0f}, 50.0f};
  WritePart(stale);
  SavePlayerAddedStates(block_.get());
  EXPECT_EQ(Part().addedStates[1][0].duration, 0.0f);
}

TEST_F(ActorSnapshotTest, StageObjectsAreSavedWithTheirSidesAndReadBackChecked) {
  ScriptedActor* item = Put(1702, 122, 10.0f, 20.0f);
  ScriptedActor* weapon = Put(1705, 124, 30.0f, 40.0f);
  ScriptedActor* other = Put(1703, 122);
  item->status.itemId = 5;
  item->status.SetFlags(0x1, 0);
  weapon->status.itemId = 82;
  weapon->status.SetFlags(0x2, 0);
  other->status.itemId = -1;  // neither item nor weapon: not saved
  SaveStageObjectEntries(block_.get());
  ActorSnapshotPart part = Part();
  // The type fills the low bits and the side the top two: flag 0x1 becomes bit 31, so item 5 gives
  // 0x80000005, and flag 0x2 becomes bit 30.
  EXPECT_EQ(part.stageObjects[0].typeWord, 0x80000005u);
  EXPECT_EQ(part.stageObjects[0].z, 20.0f);
  EXPECT_EQ(part.stageObjects[1].typeWord, 0x40000000u | 82u);
  EXPECT_EQ(part.stageObjects[2].typeWord, 0xFFFFFFFFu);
  part.stageObjects[2] = ActorSnapshotStageObject{83, 0.0f, 0.0f, 0.0f, 0.0f};  // a type beyond the table
  part.stageObjects[3] = ActorSnapshotStageObject{1, std::numeric_limits<float>::quiet_NaN(), 0.0f, 0.0f, 0.0f};
  WritePart(part);
  ActorSnapshotStageObject objects[kSnapshotStageObjects];
  // Four entries are filled, but the type of 83 and the NaN coordinate fall out, so entries 0 and
  // 1 remain and 2 is returned.
  ASSERT_EQ(ReadStageObjectEntries(block_.get(), objects), 2);
  EXPECT_EQ(objects[1].x, 30.0f);
}

TEST_F(ActorSnapshotTest, TimedRecordsRoundTripAndCorruptOnesAreReset) {
  ActorTimedEffects* effects = &manager_->timedEffects;
  ScriptedActor* follower = Put(3, 5, 1.0f, 2.0f);
  const hxgl::S_VECTOR4 from{100.0f, 0.0f, 200.0f, 1.0f};
  const hxgl::S_VECTOR4 to{400.0f, 0.0f, 600.0f, 1.0f};
  ASSERT_TRUE(StartTimedAreaEffect(effects, &from, &to, 90.0f, 4, 3));
  ASSERT_TRUE(StartTimedAreaEffect(effects, &from, &to, 50.0f, 9, 1));
  effects->areas[0].hitTimer = 12.0f;
  // This emitter is filled in by hand in slot 1. With slot 0 left idle, the checks also show that
  // records keep their slot numbers.
  TimedEffectEmitter& emitter = effects->emitters[1];
  emitter.remaining = 33.0f;
  emitter.mode = 3;
  emitter.interval = 7.0f;
  emitter.rate = 0.5f;
  MakeActorHandle(follower, &emitter.linkedActor);
  emitter.direction = hxgl::S_VECTOR4{0.0f, -3.0f, 1.0f, 0.0f};
  SaveTimedEffects(block_.get());
  // Clearing the live records makes the block the sole source of what is checked after the
  // restore.
  ResetTimedEffects(effects);
  ASSERT_EQ(effects->areas[0].remaining, 0.0f);
  RestoreTimedEffects(block_.get());
  EXPECT_EQ(effects->areas[0].type, 4);
  EXPECT_EQ(effects->areas[0].remaining, 90.0f);
  EXPECT_EQ(effects->areas[0].hitTimer, 12.0f);
  EXPECT_EQ(effects->areas[0].end.z, 600.0f);
  EXPECT_EQ(effects->areas[0].end.w, 1.0f);
  EXPECT_EQ(effects->areas[0].direction.w, 0.0f);
  // From (100, 200) to (400, 600) in x and z is (300, 400), of length 500, so the direction's x is
  // 300 / 500 = 0.6.
  EXPECT_FLOAT_EQ(effects->areas[0].direction.x, 0.6f);
  EXPECT_EQ(effects->areas[1].type, 9);
  EXPECT_EQ(effects->areas[2].type, -1);
  EXPECT_EQ(effects->emitters[1].mode, 3);
  EXPECT_EQ(EmitterLinkedActor(&effects->emitters[1]), follower);
  EXPECT_EQ(effects->emitters[1].rate, 0.5f);
  EXPECT_EQ(effects->emitters[1].direction.y, -3.0f);
  EXPECT_EQ(effects->emitters[0].remaining, 0.0f);
  // Corrupt records: an area type of 11, an emitter mode of 4, a duration
  // that is not a number, an emitter whose interval is negative (it would
  // spawn on every step for the rest of its time).
  ActorSnapshotPart part = Part();
  part.areas[0].type = 11;
  part.areas[1].remaining = std::numeric_limits<float>::infinity();
  // Copied before the mode of emitter 1 is spoilt, so the negative interval is the one thing wrong
  // with emitter 2.
  part.emitters[2] = part.emitters[1];
  part.emitters[2].interval = -7.0f;
  part.emitters[1].mode = 4;
  WritePart(part);
  RestoreTimedEffects(block_.get());
  EXPECT_EQ(effects->areas[0].type, -1);
  EXPECT_EQ(effects->areas[0].remaining, 0.0f);
  EXPECT_EQ(effects->areas[1].type, -1);
  EXPECT_EQ(effects->emitters[1].remaining, 0.0f);
  EXPECT_EQ(effects->emitters[1].linkedActor.actor, nullptr);
  EXPECT_EQ(effects->emitters[2].remaining, 0.0f);
  EXPECT_EQ(effects->emitters[2].linkedActor.actor, nullptr);
  // Points, directions, centres and sizes that are not numbers: reset too.
  struct Corruption {
    // The first letter matters: the loop below takes names starting with 'a' as area cases and the
    // rest as emitter cases, so a new case has to be named to match the record it spoils.
    const char* name;
    void (*spoil)(ActorSnapshotPart* part);
  } const corruptions[] = {
      {"area start", [](ActorSnapshotPart* p) { p->areas[0].start[0] = NAN; }},
      {"area end", [](ActorSnapshotPart* p) { p->areas[0].end[2] = INFINITY; }},
      {"area direction", [](ActorSnapshotPart* p) { p->areas[0].direction[1] = NAN; }},
      {"emitter centre", [](ActorSnapshotPart* p) { p->emitters[0].centreZ = NAN; }},
      {"emitter size", [](ActorSnapshotPart* p) { p->emitters[0].halfSize = INFINITY; }},
      {"emitter direction", [](ActorSnapshotPart* p) { p->emitters[0].direction[0] = NAN; }},
  };
  for (const Corruption& c : corruptions) {
    ResetTimedEffects(effects);
    ASSERT_TRUE(StartTimedAreaEffect(effects, &from, &to, 90.0f, 4, 3));
    effects->emitters[0].remaining = 30.0f;
    effects->emitters[0].mode = 0;
    effects->emitters[0].interval = 5.0f;
    effects->emitters[0].halfSize = 100.0f;
    SaveTimedEffects(block_.get());
    ActorSnapshotPart spoilt = Part();
    c.spoil(&spoilt);
    WritePart(spoilt);
    RestoreTimedEffects(block_.get());
    const bool areaSpoilt = c.name[0] == 'a';
    // The record that was not spoilt has to survive with its type 4 or its 30 left, which shows
    // that a reset stays within one record.
    EXPECT_EQ(effects->areas[0].type, areaSpoilt ? -1 : 4) << c.name;
    EXPECT_EQ(effects->emitters[0].remaining, areaSpoilt ? 30.0f : 0.0f) << c.name;
  }
}

// A restored emitter's rate divides its interval and the unit-target
// share: a rate below 0.002 (a corrupt or hand-edited record) is held at
// 0.002, so neither result overflows; no positive rate at all counts as 1,
// and neither does an infinite one (it would spawn every step).
TEST_F(ActorSnapshotTest, RestoredEmitterRatesAreHeldAtTheirFloor) {
  struct Case {
    float rate;
    // The value is 40 divided by the held rate: 0.004 gives 10000, 0.001 is raised to 0.002 and
    // gives 20000, and -5 counts as 1 and gives 40.
    float intervalTimer;  // after one step with an interval of 40
  };
  const Case cases[] = {
      {1e-30f, 20000.0f}, {0.001f, 20000.0f}, {0.002f, 20000.0f}, {0.004f, 10000.0f},
      {4.0f, 10.0f},      {0.0f, 40.0f},      {-5.0f, 40.0f},     {std::numeric_limits<float>::quiet_NaN(), 40.0f},
      {std::numeric_limits<float>::infinity(), 40.0f},
  };
  for (const Case& c : cases) {
    for (int32_t mode : {0, 1}) {
      SCOPED_TRACE(testing::Message() << "rate " << c.rate << " mode " << mode);
      ActorSnapshotPart part = Part();
      ActorSnapshotEmitter& e = part.emitters[2];
      e = ActorSnapshotEmitter{};
      // An explicit -1 for no linked actor, as 0 is itself an actor index.
      e.linkedActor = -1;
      e.mode = mode;
      e.remaining = 500.0f;
      e.interval = 40.0f;
      e.halfSize = 100.0f;
      e.rate = c.rate;
      e.sideMode = 1;
      WritePart(part);
      RestoreTimedEffects(block_.get());
      TimedEffectEmitter& emitter = manager_->timedEffects.emitters[2];
      ASSERT_EQ(emitter.mode, mode);
      StepEffectEmitter(&emitter, 1.0f);
      EXPECT_FLOAT_EQ(emitter.intervalTimer, c.intervalTimer);
      EXPECT_EQ(emitter.remaining, 499.0f);
    }
  }
}

}  // namespace
