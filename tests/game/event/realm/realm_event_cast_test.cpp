// The cast of a realm event scene read from packs of the project's writer:
// which source rows become members and how their rows and costumes
// resolve, the compare with the cast of the scene that was left, moves
// with their delays and targets, walks, turning and the group reach.

#include "game/event/realm/realm_event_cast.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

#include "game/event/demo/demo_services.h"
#include "game/event/realm/realm_event_camera.h"
#include "game/event/realm/realm_event_player.h"
#include "game/event/realm/realm_event_services.h"
#include "tests/game/event/realm/realm_event_fixture.h"
#include "tests/support/scoped_services.h"

namespace {

constexpr float kCastPi = 3.14159265f;

// Gives each test a world whose scene 0 plays slot 0 with cast set 0. A test first sets up its
// pack and then calls ReadCast, which attaches the pack and builds the cast. Changes wanted after
// that are made on the record's own tables or members.
class RealmEventCastTest : public ::testing::Test {
 protected:
  void SetUp() override {
    pack_ = EmptyPack();
    world_->scenes[0] = {0, 0, 0, 0.0f, 0.0f, -1, 0};
  }

  // Cast set 0 of slot 0 from source tables 5 (list A) and 6 (list B).
  void ReadCast(std::initializer_list<SourceRow> a, std::initializer_list<SourceRow> b = {}) {
    NameSources(&pack_, 0, 5, 6);
    pack_.sourceTables = {Rows(a), Rows(b)};
    // ASSERT_TRUE returns from this helper if the pack does not attach, so no cast is built from a
    // record that was not filled.
    ASSERT_TRUE(world_->Attach(0, pack_));
    BuildFirstEventCast(0, record());
  }

  RealmEventRecord* record() { return &world_->records[0]; }
  // The index is not held to castCount: the entry just past the cast can be read too, as the next
  // test does to see that it stayed clean.
  EventCastEntry& member(int32_t i) { return record()->cast[i]; }

  std::unique_ptr<RealmEventWorld> world_ = std::make_unique<RealmEventWorld>();
  datawriters::RealmEventPackWriter pack_;
};

TEST_F(RealmEventCastTest, BothSourceListsGiveTheMembersWithValidRowsInOrder) {
  // The columns are cast id, row, x, z, group, order, motion, facing, substitute and costume;
  // columns left out take the defaults of SourceRow.
  ReadCast({{1, 100, 50, 60, 0, -1, 7, 90}, {2, 2400}, {3, 101, 0, 0, 0, 9}}, {{4, 102, 5, 5, 1}});
  ASSERT_EQ(record()->castCount, 3) << "row 2400 has no member";
  EXPECT_EQ(record()->header, &record()->tables.castSets[0]);
  EXPECT_EQ(member(0).head.characterRow, 100);
  EXPECT_EQ(member(0).head.order, 0) << "order -1 takes the running count";
  EXPECT_EQ(member(1).head.characterRow, 101);
  EXPECT_EQ(member(1).head.order, 9);
  EXPECT_EQ(member(2).head.characterRow, 102) << "list B follows list A";
  // The running count counts members, not source rows. Two members (100 and 101) stand before this
  // one, so its order is 2, although three source rows were read before it.
  EXPECT_EQ(member(2).head.order, 2);
  EXPECT_EQ(member(0).head.unitBinding, -1);
  EXPECT_EQ(member(0).head.present, 1);
  EXPECT_FLOAT_EQ(member(0).head.position.x, 50.0f);
  EXPECT_FLOAT_EQ(member(0).head.position.z, 60.0f);
  EXPECT_NEAR(member(0).stepFacing, kCastPi / 2.0f, 1e-5f);
  EXPECT_EQ(member(0).motion, 7);
  EXPECT_EQ(member(3).head.characterRow, -1) << "the entry after the cast stays clean";
}

TEST_F(RealmEventCastTest, SubstituteSlotsResolveRowsAndCostumes) {
  DemoRequest& request = *world_->request;
  // A substitute pair is {row, costume}. Pair 6 sets only a costume, and pair 3 is left as the
  // world made it.
  request.substitutes[2][0] = 300;
  request.substitutes[2][1] = 4;
  request.substitutes[5][0] = 301;
  request.substitutes[5][1] = 11;
  request.substitutes[6][1] = 15;
  struct Case {
    SourceRow source;
    int32_t row;
    int32_t costume;
  };
  // The substitute and costume columns both name a pair. A substitute row takes row and costume
  // from its pair, while an ordinary row such as 120 keeps its row and borrows only the costume of
  // the pair named last. There are eight pairs, so 9 finds none and the row stays -1.
  const Case cases[] = {
      {{1, kSubstituteRow, 0, 0, 0, -1, 7, 0, 2}, 300, 4},           // pair 2
      {{1, kSubstituteRow, 0, 0, 0, -1, 7, 0, 9}, -1, -1},           // no pair 9
      {{1, 120, 0, 0, 0, -1, 7, 0, -1, 5}, 120, 11},                 // costume of pair 5
      {{1, 120, 0, 0, 0, -1, 7, 0, -1, 6}, 120, 0},                  // 15 reads as 0
      {{1, 120, 0, 0, 0, -1, 7, 0, -1, 3}, 120, -1},                 // pair 3 has no costume
  };
  for (const Case& c : cases) {
    EventCastEntry entry;
    InitEventCastEntry(&entry);
    FillCastEntry(EventCastSource{c.source.x, c.source.z, static_cast<int16_t>(c.source.castId),
                                  static_cast<int16_t>(c.source.row), static_cast<int16_t>(c.source.substitute), 0,
                                  0, -1, 7, 0, -1, static_cast<int16_t>(c.source.costume), 0,
                                  static_cast<int16_t>(c.source.row)},
                  &entry);
    EXPECT_EQ(entry.head.characterRow, c.row) << c.source.substitute << " " << c.source.costume;
    // A member whose row did not resolve has no costume worth comparing.
    if (c.row >= 0) {
      EXPECT_EQ(entry.head.costume, c.costume) << c.source.costume;
    }
  }
}

// The compare of two casts: a member whose (row, costume) both casts hold
// is neither loaded nor released.
TEST_F(RealmEventCastTest, OnlyChangedCharactersAreLoadedOrReleased) {
  ReadCast({{1, 100}, {2, 101}});
  DemoRequest& request = *world_->request;
  request.current = record();
  for (int32_t i = 0; i < 2; ++i) {
    member(i).head.actorIndex = 300 + i;
    member(i).head.indexAssigned = 1;
  }
  // The snapshot has to be taken before the next cast is built, since it is what the release and
  // load steps compare the new cast with.
  SnapshotEventCast(&request, record());
  ASSERT_EQ(request.previousCast, &request.castSnapshot);
  ASSERT_EQ(request.castSnapshot.castCount, 2);

  // The same members again (cast set 1 of the same record): nothing changes.
  record()->tables.castSets[1] = record()->tables.castSets[0];
  // Scene 1 names the same slot 0 but cast set 1, so the cast is rebuilt inside the record it came
  // from.
  world_->scenes[1] = {0, 0, 1, 0.0f, 0.0f, -1, 0};
  BuildEventCast(1, record());
  ReleaseLeftCast(&request);
  EXPECT_EQ(record()->castChanged, 0);
  // stepWait shows whether anything was requested: it stays at 0 when no character needs loading
  // and becomes 120 when one does.
  request.stepWait = 0.0f;
  RequestChangedCast(&request);
  EXPECT_EQ(request.stepWait, 0.0f) << "no character to load";

  // Member 101 leaves, 102 joins.
  ASSERT_TRUE(world_->Attach(1, [&] {
    auto other = EmptyPack();
    NameSources(&other, 0, 5, -1);
    other.sourceTables = {Rows({{1, 100}, {3, 102}})};
    return other;
  }()));
  world_->scenes[2] = {0, 1, 0, 0.0f, 0.0f, -1, 0};
  RealmEventRecord* next = &world_->records[1];
  // The request has to point at the new record before the compare, because ReleaseLeftCast and
  // RequestChangedCast are given only the request. Member 100 is in both casts and stays; 101 goes
  // and 102 comes.
  request.current = next;
  BuildEventCast(2, next);
  EXPECT_EQ(next->castCount, 2);
  EXPECT_EQ(next->castChanged, 1) << "101 is named by no source of the new scene";
  // Building the cast has already raised the flag. Clearing it shows that ReleaseLeftCast raises
  // it again by itself for the departing 101.
  next->castChanged = 0;
  ReleaseLeftCast(&request);
  EXPECT_EQ(next->castChanged, 1);
  RequestChangedCast(&request);
  EXPECT_EQ(request.stepWait, 120.0f) << "102 is loaded";
}

// A snapshot is a copy: building the next cast on the same record leaves
// the left cast as it was, so the compare sees the real change.
TEST_F(RealmEventCastTest, TheSnapshotSurvivesARebuildOfTheSameRecord) {
  ReadCast({{1, 100}, {2, 101}});
  member(1).head.actorIndex = 301;
  SnapshotEventCast(world_->request.get(), record());
  // This stands in for a rebuild that overwrites the live entry. If the snapshot only pointed at
  // the record's entries, it would now read 555 instead of 101.
  member(1).head.characterRow = 555;
  EXPECT_EQ(world_->request->castSnapshot.cast[1].head.characterRow, 101);
  EXPECT_EQ(world_->request->castSnapshot.cast[1].head.actorIndex, 301);
}

// A scene without a cast set keeps the cast it finds; starting it again
// gives each member that scene's motion list, not the old one and more.
TEST_F(RealmEventCastTest, EachSceneStartGivesTheMembersThatScenesMotionList) {
  ReadCast({{1, 100}});
  member(0).source.motionSet = 0;
  RealmEventValueRow rows[2] = {};
  // Every word starts at -1, the mark of an unused one. Zeroed words would read as motion 0 and
  // lengthen the list.
  for (RealmEventValueRow& row : rows) {
    for (int32_t& value : row.values) value = -1;
  }
  // Words 0 to 7 are motion ids and words 8 to 15 their params, so id 21 in word 1 goes with the 3
  // in word 9. Row 0 belongs to another scene, and its 10 must not turn up in the list.
  rows[0].values[0] = 10;
  rows[0].values[8] = 1;
  rows[1].values[0] = 20;
  rows[1].values[1] = 21;
  rows[1].values[8] = 2;
  rows[1].values[9] = 3;
  RealmEventTable table;
  table.valueRows = rows;
  table.valueRowCount = 2;
  DemoRequest& request = *world_->request;
  request.table = &table;
  // If each start appended to the list, five starts of two motions would make ten, more than the
  // eight places of motionIds. Starting the list afresh keeps the count at 2.
  for (int32_t start = 0; start < 5; ++start) {
    request.currentScene = 1;
    ASSERT_TRUE(BeginEventPlayback(record()));
  }
  // The table is a local of this test while the request belongs to the fixture and outlives it, so
  // the pointer is taken back.
  request.table = nullptr;
  const DemoActorHead& head = member(0).head;
  ASSERT_EQ(head.motionCount, 2);
  EXPECT_EQ(head.motionIds[0], 20);
  EXPECT_EQ(head.motionIds[1], 21);
  EXPECT_EQ(head.motionParams[1], 3);
  EXPECT_EQ(head.motionIds[2], -1);
}

// The postEffectParams service below captures nothing and hands out this pointer. It is null
// except while the test has its block in place.
PostEffectParamBlock* g_playbackFocus = nullptr;

// Every scene start sets the scene's focus afresh, even one whose
// override already holds.
TEST_F(RealmEventCastTest, EachSceneStartRefreshesTheSceneFocus) {
  ScopedServices<&GetRealmEventServices, &InstallRealmEventServices> services;
  services->postEffectParams = []() { return g_playbackFocus; };
  services->qualityValue = [](int32_t, int32_t) { return 4; };
  ReadCast({{1, 100}});
  PostEffectParamBlock block;
  // The override already holds before the scene starts. The expected quality of 4 comes from the
  // service above and the used focus from storedFocus, so both show that the start did not skip
  // the block.
  block.overrideWord = 1;
  block.enabled = 1;
  block.storedFocus = 0.5f;
  g_playbackFocus = &block;
  ASSERT_TRUE(BeginEventPlayback(record()));
  g_playbackFocus = nullptr;
  EXPECT_EQ(block.quality, 4);
  EXPECT_EQ(block.usedFocus, 0.5f);
}

class RealmEventMoveTest : public RealmEventCastTest {
 protected:
  // The base SetUp replaces pack_ with an empty one and therefore runs first, and the moves must
  // be in the pack before ReadCast attaches it. Members 1 and 2 are in group 4 and member 3 is in
  // group 1; all three start on motion 7.
  void SetUp() override {
    RealmEventCastTest::SetUp();
    // x, z, reserved, target, snap, motion, facing, type, look, delay
    pack_.moves[0] = {-1, -1, 0, 1, -1, 12, -1, -1, -1, -1};   // member 1, now
    pack_.moves[1] = {-1, -1, 0, 2, -1, 13, -1, -1, -1, 6};    // member 2 after 6 ticks
    // A target from 100 on names a group, here 104 - 100 = 4, and smaller ones name a cast id.
    pack_.moves[2] = {-1, -1, 0, 104, -1, 14, -1, -1, -1, -1}; // group 4
    // 203 is the last motion accepted, so 204 is the first one ignored.
    pack_.moves[3] = {-1, -1, 0, 1, -1, 204, -1, -1, -1, -1};  // motion out of range
    pack_.moves[4] = {-1, -1, 0, 9, -1, 15, -1, -1, -1, -1};   // nobody
    ReadCast({{1, 100, 0, 0, 4}, {2, 101, 0, 0, 4}, {3, 102, 0, 0, 1}});
  }
};

TEST_F(RealmEventMoveTest, MovesReachTheirTargetsNowOrAfterTheirDelay) {
  QueueEventMove(record(), 0);
  EXPECT_EQ(member(0).motion, 12);
  EXPECT_EQ(member(0).moved, 1);

  QueueEventMove(record(), 1);
  EXPECT_EQ(member(1).motion, 7) << "still waiting";
  // The delay of 6 is counted down by the time passed in: 4 leaves 2 and the move still waits,
  // then 2 more brings it to 0 and the move is applied.
  UpdateMoveQueue(record(), 4.0f);
  EXPECT_EQ(member(1).motion, 7);
  UpdateMoveQueue(record(), 2.0f);
  EXPECT_EQ(member(1).motion, 13);
  EXPECT_EQ(record()->moveQueue[0].move, -1) << "the slot is free again";

  QueueEventMove(record(), 2);
  EXPECT_EQ(member(0).motion, 14);
  EXPECT_EQ(member(1).motion, 14);
  EXPECT_EQ(member(2).motion, 7) << "another group";

  QueueEventMove(record(), 3);
  QueueEventMove(record(), 4);
  EXPECT_EQ(member(0).motion, 14) << "motions above 203 change nothing";
}

TEST_F(RealmEventMoveTest, AFullQueueDropsTheMoveAndAFlushAppliesEveryWaitingOne) {
  // One move more than there are slots. The last finds no free slot and is dropped without
  // disturbing those already waiting.
  for (int32_t i = 0; i < kEventMoveQueueSlots + 1; ++i) QueueEventMove(record(), 1);
  for (const EventQueuedMove& slot : record()->moveQueue) EXPECT_EQ(slot.move, 1);
  // The flush applies the moves without waiting for their delay of 6, and its result tells whether
  // any move was waiting.
  EXPECT_TRUE(FlushEventMoves(record()));
  EXPECT_EQ(member(1).motion, 13);
  for (const EventQueuedMove& slot : record()->moveQueue) EXPECT_EQ(slot.move, -1);
  EXPECT_FALSE(FlushEventMoves(record())) << "nothing left";
}

TEST_F(RealmEventMoveTest, WalksArriveEndAndSnap) {
  struct Case {
    std::array<int32_t, 10> move;
    int32_t frames;     // updates until the walk is over
    int32_t endState;   // -1: snapped to the target and reset
    float x;
  };
  // x, z, reserved, target, snap, motion, facing, type, look, delay
  const Case cases[] = {
      {{-1, -1, 0, 1, 0, -1, -1, 0, -1, -1}, 1, 3, 0.0f},     // target -1 keeps the place
      {{400, 0, 0, 1, 0, -1, -1, 2, -1, -1}, 1, 3, 0.0f},     // type 2 is done at once
      {{20, 0, 0, 1, 0, -1, -1, 0, -1, -1}, 1, 3, 0.0f},      // within 25 has arrived
      {{400, 0, 0, 1, 1, -1, 90, 1, -1, -1}, 202, -1, 400.0f}, // budget 200 runs out, snaps
  };
  for (const Case& c : cases) {
    // Puts the member back at the origin with no walk. This also clears its cast id and row, which
    // are set again below so that target 1 still finds it.
    InitEventCastEntry(&member(0));
    member(0).source.castId = 1;
    member(0).head.characterRow = 100;
    record()->tables.moves[5] = EventMoveEntry{c.move[0], c.move[1], 0, static_cast<int16_t>(c.move[3]),
                                               static_cast<int16_t>(c.move[4]), -1, static_cast<int16_t>(c.move[6]),
                                               static_cast<int16_t>(c.move[7]), -1, -1};
    ApplyEventMove(record(), 5);
    // A walk's state begins as the type of its move, 0 to 2. It becomes 3 on arrival, or -1 when
    // the member has been snapped to the target and the walk reset.
    ASSERT_EQ(member(0).walk.state, c.move[7]);
    int32_t frames = 0;
    // The limit of 1000 keeps a walk that never ends from hanging the test. In the last case no
    // actor is bound to carry the member along, so it stays at x = 0 until the budget runs out and
    // the snap puts it at 400.
    while (member(0).walk.state >= 0 && member(0).walk.state <= 2 && frames < 1000) {
      UpdateCastWalks(record());
      ++frames;
    }
    EXPECT_EQ(frames, c.frames) << c.move[0] << " type " << c.move[7];
    EXPECT_EQ(member(0).walk.state, c.endState);
    // Only the snapped walk changes x. A member 20 from its target has arrived because that is
    // within 25, and it stays at 0 rather than being moved the rest of the way.
    EXPECT_FLOAT_EQ(member(0).head.position.x, c.x);
    if (c.endState == -1) {
      EXPECT_NEAR(member(0).stepFacing, kCastPi / 2.0f, 1e-5f) << "the final facing";
    }
  }
}

TEST(RealmEventTurnTest, FacingAndHeadingsFollowTheDirection) {
  struct Case {
    float x, y, z;
    float facing;
    float heading;
  };
  // The two angles are half a turn apart: facing is 0 along -z, heading is 0 along +z. A point at
  // x = 10 has heading pi / 2 and facing pi / 2 - pi = -pi / 2. A point straight above has no
  // horizontal direction and reads the same as one ahead.
  const Case cases[] = {
      {0.0f, 0.0f, -10.0f, 0.0f, kCastPi},          // ahead along -z
      {0.0f, 0.0f, 10.0f, -kCastPi, 0.0f},          // behind
      {10.0f, 0.0f, 0.0f, -kCastPi / 2.0f, kCastPi / 2.0f},
      {-10.0f, 0.0f, 0.0f, kCastPi / 2.0f, -kCastPi / 2.0f},
      {0.0f, 50.0f, 0.0f, 0.0f, kCastPi},           // straight above
  };
  for (const Case& c : cases) {
    EventCastEntry entry;
    InitEventCastEntry(&entry);
    FaceTowards({c.x, c.y, c.z, 1.0f}, &entry);
    EXPECT_NEAR(entry.stepFacing, c.facing, 1e-5f) << c.x << " " << c.y << " " << c.z;
    // FaceTowards is given the point, while WalkHeading reads it from the entry's walk target, so
    // the point is stored there first. The entry itself stands at the origin.
    entry.walk.target = {c.x, c.y, c.z, 1.0f};
    EXPECT_NEAR(WalkHeading(entry), c.heading, 1e-5f) << c.x << " " << c.z;
  }
}

TEST_F(RealmEventCastTest, GroupReachIsTheNearestMemberAndLookupsFindTheirMember) {
  // The third member's cast id is the special one that stands for the chosen slot, and the 4 in
  // its substitute column is the slot it answers for.
  ReadCast({{1, 100, 0, 0, 2}, {2, 101, 0, 0, 2}, {kChosenCastId, 102, 0, 0, 3, -1, 7, 0, 4}});
  member(0).reach = 300.0f;
  member(1).reach = 120.0f;
  member(2).reach = 50.0f;
  UpdateGroupReach(record());
  // A group's reach is the smallest among its members, min(300, 120) = 120. FLT_MAX for an empty
  // group means that no distance found can be larger.
  EXPECT_FLOAT_EQ(record()->groupReach[2], 120.0f);
  EXPECT_FLOAT_EQ(record()->groupReach[3], 50.0f);
  EXPECT_FLOAT_EQ(record()->groupReach[0], FLT_MAX) << "an empty group";

  EXPECT_EQ(FindCastEntryById(record(), 2), &member(1));
  EXPECT_EQ(FindCastEntryById(record(), 9), nullptr);
  EXPECT_EQ(FindCastEntryById(record(), kChosenCastId), nullptr) << "no slot chosen";
  world_->request->chosenSlot = 4;
  EXPECT_EQ(FindCastEntryById(record(), kChosenCastId), &member(2)) << "70 names the chosen slot's member";

  // The lookups by actor need both the index and the mark that it was assigned. Actor 306 is bound
  // to nobody and gives -1.
  member(1).head.actorIndex = 305;
  member(1).head.indexAssigned = 1;
  EXPECT_EQ(GetCastOfficerRow(record(), 305), 101);
  EXPECT_EQ(GetCastIdForActor(record(), 305), 2);
  EXPECT_EQ(GetCastCostume(record(), 306), -1);
  EXPECT_EQ(GetCastIdForActor(record(), 12), -1) << "not a demo actor";
}

TEST(RealmEventCameraPickTest, AGroupOfThreeOrMoreNeverPicksItsLast) {
  for (int32_t count = 1; count <= kEventCameraGroupPicks; ++count) {
    bool seen[kEventCameraGroupPicks] = {};
    // Going through all 65536 values of a 16-bit random number makes the negative checks below
    // proof rather than chance. With three candidates, the first and second turn up and the third
    // never does.
    for (uint32_t r = 0; r < 65536; ++r) seen[PickEventCameraCandidate(count, r)] = true;
    EXPECT_TRUE(seen[0]) << count;
    if (count >= 3) {
      EXPECT_FALSE(seen[count - 1]) << count;
      EXPECT_TRUE(seen[count - 2]) << count;
    } else {
      EXPECT_FALSE(seen[1]) << "one or two candidates take the first";
    }
  }
}

TEST_F(RealmEventCastTest, CameraMovesWaitForTheirDelayAndTakeTheirAnchors) {
  // entry, point, start anchor, end anchor, duration, kind, delay, group
  pack_.cameras[0] = {0, 2, -1, 1, 30, 7, 4, -1};
  pack_.cameras[1] = {1, 2, -1, -1, 30, 7, 3, 6};
  pack_.cameras[2] = {2, 2, -1, -1, 30, 7, 9, 6};
  RealmEventCameraAnchor& point = world_->request->cameraAnchors[2];
  // The twelve values are four points of three: start eye 10, 20, 30, start target 40, 50, 60, end
  // eye 70, 80, 90 and end target 100, 110, 120.
  for (int32_t i = 0; i < 12; ++i) point.values[i] = 10 * (i + 1);
  // Word 0 becomes the pending camera's move type and word 2 its field of view.
  point.words[0] = 3;
  point.words[1] = 1;
  point.words[2] = 45;
  ReadCast({{1, 100}});

  StartEventCamera(record(), 0);
  const EventPendingCamera& pending = record()->pendingCamera;
  ASSERT_EQ(pending.entry, &record()->tables.cameras[0]);
  EXPECT_FLOAT_EQ(pending.startEye.x, 10.0f);
  EXPECT_FLOAT_EQ(pending.startTarget.z, 60.0f);
  // The start has anchor -1 and uses the point's values as they are. The end is anchored to member
  // 1, who has no actor, so the eye reads 0 and not the point's 70.
  EXPECT_FLOAT_EQ(pending.endEye.x, 0.0f) << "a member without a demo actor anchors at the origin";
  EXPECT_FLOAT_EQ(pending.endTarget.w, 1.0f);
  EXPECT_EQ(pending.moveType, 3);
  EXPECT_FLOAT_EQ(pending.fov, 45.0f);
  // A camera that is still waiting keeps the cast from counting as idle.
  EXPECT_FALSE(IsEventCastIdle(record()));

  // The delay of 4 is used up by two steps of 2. The countdown returns true just on the step that
  // reaches it and clears the pending entry, so the next call has nothing to count.
  EXPECT_FALSE(CountDownEventCamera(record(), 2.0f));
  EXPECT_TRUE(CountDownEventCamera(record(), 2.0f)) << "4 ticks later";
  EXPECT_EQ(record()->pendingCamera.entry, nullptr);
  EXPECT_FALSE(CountDownEventCamera(record(), 2.0f));

  // Group 6 has two entries: the first is taken.
  StartEventCamera(record(), kEventCameraGroupBase + 6);
  EXPECT_EQ(record()->pendingCamera.entry, &record()->tables.cameras[1]);
  // The flush does not wait for the entry's delay of 3. It returns true because a camera was
  // pending and clears it, which also leaves the entry null for the empty group below.
  EXPECT_TRUE(FlushEventCamera(record()));
  EXPECT_FALSE(FlushEventCamera(record()));
  StartEventCamera(record(), kEventCameraGroupBase + 9);
  EXPECT_EQ(record()->pendingCamera.entry, nullptr) << "an empty group starts nothing";
}

// Only the two player characters wait to be handed to a battle unit.
TEST(RealmEventCastBindingTest, OnlyThePlayerRowsAwaitTheirUnit) {
  struct Case {
    int32_t row;
    int32_t binding;
  };
  const Case cases[] = {{2308, 0}, {2309, 0}, {2307, -1}, {2310, -1}, {-1, -1}, {0, -1}};
  for (const Case& c : cases) {
    EventCastEntry entry;
    InitEventCastEntry(&entry);
    entry.head.characterRow = c.row;
    // A starting value of 3 is neither of the two results, so both 0 and -1 show that the binding
    // was really written.
    entry.head.unitBinding = 3;
    InitCastUnitBinding(&entry);
    EXPECT_EQ(entry.head.unitBinding, c.binding) << c.row;
  }
  // A null entry is accepted and ignored.
  InitCastUnitBinding(nullptr);
}

}  // namespace

// A point off the stage area is not put on the floor: the height given is
// kept and the ground reads 0.
TEST(RealmEventGroundTest, APointOffTheStageIsNotSnapped) {
  // One point for each way off the area: x below 0, z below 0, and x far past the other side.
  for (const hxgl::S_VECTOR4& point : {hxgl::S_VECTOR4{-1.0f, 50.0f, 10.0f, 1.0f},
                                       hxgl::S_VECTOR4{10.0f, 50.0f, -0.5f, 1.0f},
                                       hxgl::S_VECTOR4{1.0e9f, 50.0f, 10.0f, 1.0f}}) {
    // A value that no snap would leave behind by accident; finding it unchanged shows that the
    // output is not written on refusal.
    float height = 123.0f;
    EXPECT_FALSE(SnapPointToStage(point, &height)) << point.x << " " << point.z;
    EXPECT_FLOAT_EQ(height, 123.0f);
    EXPECT_FLOAT_EQ(GroundHeightAt(point), 0.0f);
  }
  // The height output is optional, and a refused point may be passed without one.
  EXPECT_FALSE(SnapPointToStage(hxgl::S_VECTOR4{-1.0f, 0.0f, 0.0f, 1.0f}, nullptr));
}
