// Action-sequence objects (the players' distance classes, the marker
// effect, requests and saves, the nearest ready sequence) and the
// environment-map switch.

#include <gtest/gtest.h>

#include <memory>

#include "game/stage/gimmick/gimmick_action_sequence.h"
#include "game/stage/gimmick/gimmick_env_map_switch.h"
#include "game/stage/stage_gimmick_set.h"
#include "tests/support/gimmick_fixture.h"

namespace {

using hxgl::S_VECTOR4;

// What the fixture's service callbacks read: whether each of the two players has a point, where
// that point is, and the mode bits. Unless a test changes it, only player 0 exists, at the origin.
struct Players {
  bool exists[2] = {true, false};
  S_VECTOR4 at[2] = {{0, 0, 0, 1}, {0, 0, 0, 1}};
  uint32_t modeFlags = 0;

  // The callbacks set in SetUp capture nothing, so they reach the running test's players through
  // this static pointer. It is returned by reference so that SetUp and TearDown can assign it.
  static Players*& Current() {
    static Players* current = nullptr;
    return current;
  }
};

class GimmickActionSequenceTest : public GimmickFixture {
 protected:
  void SetUp() override {
    GimmickFixture::SetUp();
    Players::Current() = &players_;
    // The range test has to come before the array access. When it or the exists test fails, out is
    // left unwritten.
    services_->boundActorPosition = [](int32_t p, S_VECTOR4* out) {
      if (p < 0 || p > 1 || !P().exists[p]) return false;
      *out = P().at[p];
      return true;
    };
    // Every bit of a must be set. The a != 0 test is needed because (flags & 0) == 0 holds for any
    // flags, so an empty mask would otherwise count as a mode that is on.
    services_->gameModeFlags = [](uint32_t a, uint32_t) { return (P().modeFlags & a) == a && a != 0; };
    definition_.gimmickKind = kGimmickKindActionSequence;
    sequence_.linkId = 6;
    sequence_.Attach(&owner_);
  }
  void TearDown() override {
    // players_ is a member of the fixture, so the static pointer must not outlive it; the next
    // test's SetUp points it at its own players.
    Players::Current() = nullptr;
    GimmickFixture::TearDown();
  }
  static Players& P() { return *Players::Current(); }
  // Also marks the player as existing. With y and z at zero, x alone is the distance to an object
  // at the origin.
  void PlayerAt(int32_t p, float x) {
    players_.exists[p] = true;
    players_.at[p] = S_VECTOR4{x, 0.0f, 0.0f, 1.0f};
  }

  Players players_;
  CGimmickActionSequence sequence_;
};

TEST_F(GimmickActionSequenceTest, AttachStartsIdleWithThePlacementIndex) {
  EXPECT_EQ(sequence_.state, CGimmickActionSequence::kIdle);
  EXPECT_EQ(sequence_.sequenceNumber, -1) << "no placement record";
  // The placement record's index, not its link id (the gimmick's number).
  const StageObjectPlacement placed{6, 2, 0, 3};
  // sequence_ was attached in SetUp without a placement and holds -1, so a second sequence is
  // attached to show that Attach reads the record. Of {6, 2, 0, 3} it must take the 3, not the 6
  // that equals its link id.
  owner_.placement = &placed;
  CGimmickActionSequence placedSequence;
  placedSequence.linkId = 6;
  placedSequence.Attach(&owner_);
  EXPECT_EQ(placedSequence.sequenceNumber, 3);
  // placed is a local of this test, so the fixture's owner must not keep its address into
  // TearDown.
  owner_.placement = nullptr;
  // At 10 units the player is in the closest class, so a sequence that did watch would change
  // state or start its marker here.
  PlayerAt(0, 10.0f);
  sequence_.Update(0.1f);
  EXPECT_EQ(sequence_.state, CGimmickActionSequence::kIdle) << "an idle sequence does not watch the players";
  EXPECT_TRUE(world_.startedEffects.empty());
}

TEST_F(GimmickActionSequenceTest, DistanceClassesHaveExclusiveBounds) {
  struct Case {
    float x;
    int32_t expected;
  };
  // The values sit on both sides of each limit: below 500 gives 2, from exactly 500 to below 4000
  // gives 1, and from exactly 4000 gives 0.
  const Case cases[] = {{0.0f, 2}, {499.9f, 2}, {500.0f, 1}, {3999.0f, 1}, {4000.0f, 0}, {9000.0f, 0}};
  for (const Case& c : cases) {
    EXPECT_EQ(ClassifyActionSequenceDistance(S_VECTOR4{c.x, 0, 0, 1}, S_VECTOR4{0, 0, 0, 1}), c.expected) << c.x;
  }
  // The height counts too.
  EXPECT_EQ(ClassifyActionSequenceDistance(S_VECTOR4{0, 600, 0, 1}, S_VECTOR4{0, 0, 0, 1}), 1);
}

TEST_F(GimmickActionSequenceTest, UpdateFollowsThePlayerAndRunsTheMarkerWhileNear) {
  // Request 1 takes the sequence out of idle; from here on Update looks at the players.
  ASSERT_TRUE(sequence_.ApplyRequest(1));
  EXPECT_EQ(sequence_.state, CGimmickActionSequence::kNear);

  PlayerAt(0, 500.0f);  // exactly 500: near, not close
  sequence_.Update(0.1f);
  EXPECT_EQ(sequence_.state, CGimmickActionSequence::kNear);
  ASSERT_EQ(world_.startedEffects.size(), 1u);
  EXPECT_EQ(world_.startedEffects[0], 0) << "the marker is slot 0";
  EXPECT_EQ(world_.effectOwners[0], -1) << "carried into the world";

  PlayerAt(0, 100.0f);
  sequence_.Update(0.1f);
  EXPECT_EQ(sequence_.state, CGimmickActionSequence::kClose);
  EXPECT_EQ(world_.startedEffects.size(), 1u) << "a running marker is not started again";
  // Request 1 asked for near, and it still counts as reached once the sequence has gone on to
  // close.
  EXPECT_TRUE(sequence_.IsRequestReached(1));

  PlayerAt(0, 4000.0f);  // exactly 4000: far
  // Class 0 does not send the sequence back to idle. It falls from close to near and keeps
  // watching, and only the stopped marker tells far from near.
  sequence_.Update(0.1f);
  EXPECT_EQ(sequence_.state, CGimmickActionSequence::kNear);
  EXPECT_EQ(world_.stoppedHandles.size(), 1u) << "the marker stops when no player is near";
  EXPECT_EQ(parts_[0].effectSlots[0], kStagePartNoEffect);
}

TEST_F(GimmickActionSequenceTest, SecondPlayerCountsOnlyOnASplitScreen) {
  ASSERT_TRUE(sequence_.SetState(CGimmickActionSequence::kNear));
  // Player 0 is in class 0 and player 1 in class 2, so the resulting state shows whose distance
  // was used.
  PlayerAt(0, 9000.0f);
  PlayerAt(1, 100.0f);
  sequence_.Update(0.1f);
  EXPECT_EQ(sequence_.state, CGimmickActionSequence::kNear) << "one player: only player 0";

  // Bit 0x1 brings player 1 in: the higher of 0 and 2 is 2, which means close. Adding 0x800000
  // below takes him out again, and the state drops back to near.
  players_.modeFlags = 0x1;
  sequence_.Update(0.1f);
  EXPECT_EQ(sequence_.state, CGimmickActionSequence::kClose) << "the higher class counts";

  players_.modeFlags = 0x1 | 0x800000;  // the second view not split
  sequence_.Update(0.1f);
  EXPECT_EQ(sequence_.state, CGimmickActionSequence::kNear);
}

TEST_F(GimmickActionSequenceTest, SetStateTransitions) {
  using S = CGimmickActionSequence;
  struct Case {
    int32_t from;
    int32_t to;
    bool accepted;
  };
  // Close is entered only from near or from close itself, and finished only from idle or close. A
  // finished sequence can go nowhere in this table but to idle. Asking for the current state is
  // accepted, while 4 and -1 are no states at all.
  const Case cases[] = {
      {S::kIdle, S::kNear, true},      {S::kIdle, S::kClose, false},    {S::kIdle, S::kFinished, true},
      {S::kNear, S::kClose, true},     {S::kNear, S::kFinished, false}, {S::kNear, S::kIdle, true},
      {S::kClose, S::kNear, true},     {S::kClose, S::kFinished, true}, {S::kFinished, S::kNear, false},
      {S::kFinished, S::kClose, false}, {S::kFinished, S::kIdle, true}, {S::kNear, 4, false},
      {S::kNear, -1, false},           {S::kClose, S::kClose, true},
  };
  for (const Case& c : cases) {
    // The starting state is written directly, since SetState would itself refuse some of the steps
    // needed to get there.
    sequence_.state = c.from;
    EXPECT_EQ(sequence_.SetState(c.to), c.accepted) << c.from << "->" << c.to;
    EXPECT_EQ(sequence_.state, c.accepted ? c.to : c.from) << c.from << "->" << c.to;
  }
}

TEST_F(GimmickActionSequenceTest, LeavingCloseStopsTheMarker) {
  for (int32_t to : {int32_t{CGimmickActionSequence::kIdle}, int32_t{CGimmickActionSequence::kFinished}}) {
    world_.stoppedHandles.clear();
    sequence_.state = CGimmickActionSequence::kClose;
    // Handle 9 stands in for a running marker, so the stop can be checked without an Update having
    // started one.
    parts_[0].effectSlots[0] = 9;
    ASSERT_TRUE(sequence_.SetState(to));
    EXPECT_EQ(world_.stoppedHandles, std::vector<int32_t>{9}) << to;
  }
}

TEST_F(GimmickActionSequenceTest, RequestsSavesAndRestores) {
  using S = CGimmickActionSequence;
  // The request codes used here are 0 for idle, 1 for near, 2 for finished and 3 for close.
  // Requests obey the same transitions as SetState, so 3 is refused from idle and accepted after
  // 1.
  EXPECT_FALSE(sequence_.ApplyRequest(3)) << "close only from near";
  EXPECT_EQ(sequence_.state, S::kIdle);
  ASSERT_TRUE(sequence_.ApplyRequest(1));
  ASSERT_TRUE(sequence_.ApplyRequest(3));
  EXPECT_EQ(sequence_.state, S::kClose);
  GimmickSaveRecord record;
  ASSERT_TRUE(sequence_.GetSaveState(&record));
  EXPECT_EQ(record.words[0], S::kNear) << "a player standing by is not saved";
  ASSERT_TRUE(sequence_.ApplyRequest(2));
  EXPECT_EQ(sequence_.state, S::kFinished);
  EXPECT_TRUE(sequence_.IsRequestReached(2));
  EXPECT_FALSE(sequence_.IsRequestReached(1));
  EXPECT_FALSE(sequence_.ApplyRequest(4));

  // The sequence is finished at this point. Activate returns it to idle, so the near state checked
  // after the restore can only come from the record.
  sequence_.Activate();
  EXPECT_EQ(sequence_.state, S::kIdle);
  EXPECT_TRUE(sequence_.IsRequestReached(0));
  ASSERT_TRUE(sequence_.RestoreState(&record));
  EXPECT_EQ(sequence_.state, S::kNear);
}

TEST_F(GimmickActionSequenceTest, FindNearActionSequenceTakesTheFirstReadyOne) {
  auto set = std::make_unique<StageGimmickSet>();
  S_VECTOR4 centre{};
  PlayerAt(0, 0.0f);
  EXPECT_EQ(FindNearActionSequence(0, set.get(), &centre), -1) << "no sequence";

  StageObjectRecord farOwner;
  farOwner.centre = S_VECTOR4{600.0f, 0.0f, 0.0f, 1.0f};
  CGimmickActionSequence far;
  far.Attach(&farOwner);
  far.state = CGimmickActionSequence::kClose;
  CGimmickActionSequence nearButNear;  // not ready: state 1
  StageObjectRecord nearOwner;
  nearOwner.centre = S_VECTOR4{10.0f, 0.0f, 0.0f, 1.0f};
  nearButNear.Attach(&nearOwner);
  nearButNear.state = CGimmickActionSequence::kNear;
  // This centre is 20 units from player 0. The unusual w of 7 shows that the whole vector is
  // copied out.
  owner_.centre = S_VECTOR4{0.0f, 20.0f, 0.0f, 7.0f};
  sequence_.state = CGimmickActionSequence::kClose;
  // Entry 0 is ready but 600 units away, entry 1 is 10 units away but not ready, and entry 2
  // passes both tests, so the answer for player 0 is 2.
  set->actionSequences.items[0] = &far;
  set->actionSequences.items[1] = &nearButNear;
  set->actionSequences.items[2] = &sequence_;
  set->actionSequences.count = 3;

  EXPECT_EQ(FindNearActionSequence(0, set.get(), &centre), 2);
  EXPECT_EQ(centre.y, 20.0f);
  EXPECT_EQ(centre.w, 7.0f) << "the centre's fourth word too";
  players_.exists[0] = false;
  EXPECT_EQ(FindNearActionSequence(0, set.get(), &centre), -1) << "a player without a point";
  // From x = 590 entry 0 is 10 units away and entry 2 more than 500, so the answer changes to 0.
  // The player is picked by number, and no split-screen flag is needed. A null centre means that
  // only the index is wanted.
  PlayerAt(1, 590.0f);
  EXPECT_EQ(FindNearActionSequence(1, set.get(), nullptr), 0);
  EXPECT_EQ(FindNearActionSequence(0, nullptr, &centre), -1);
}

TEST_F(GimmickActionSequenceTest, FindNearActionSequenceLooksOnlyAtTheListsFourEntries) {
  // The stage keeps four action sequences; an index beyond them is one no
  // other query of the set answers for.
  auto set = std::make_unique<StageGimmickSet>();
  CGimmickActionSequence idle[4];
  for (int32_t n = 0; n < 4; ++n) {
    idle[n].Attach(&owner_);
    set->actionSequences.items[n] = &idle[n];
  }
  sequence_.state = CGimmickActionSequence::kClose;
  // The one ready sequence stands in the fifth place with a count of 5, so a search that trusted
  // the count alone would return 4.
  set->actionSequences.items[4] = &sequence_;
  set->actionSequences.count = 5;
  PlayerAt(0, 0.0f);
  EXPECT_EQ(FindNearActionSequence(0, set.get(), nullptr), -1);
  // Index 3 is the last one searched, which shows that the limit does not cut off a valid entry.
  idle[3].state = CGimmickActionSequence::kClose;
  EXPECT_EQ(FindNearActionSequence(0, set.get(), nullptr), 3);
}

TEST_F(GimmickActionSequenceTest, EnvMapSwitchTakesOnlyItsTwoStates) {
  CGimmickEnvMapSwitch envSwitch;
  envSwitch.Attach(&owner_);
  EXPECT_EQ(envSwitch.state, CGimmickEnvMapSwitch::kOff);
  EXPECT_TRUE(envSwitch.ApplyRequest(1));
  EXPECT_TRUE(envSwitch.IsRequestReached(1));
  EXPECT_FALSE(envSwitch.IsRequestReached(0));
  // A state outside the two is refused by SetState and by the request alike, and the switch stays
  // on.
  EXPECT_FALSE(envSwitch.SetState(2));
  EXPECT_FALSE(envSwitch.ApplyRequest(2));
  EXPECT_EQ(envSwitch.state, CGimmickEnvMapSwitch::kOn);
  GimmickSaveRecord record;
  ASSERT_TRUE(envSwitch.GetSaveState(&record));
  EXPECT_EQ(record.words[0], 1);
  // Switched off first, so that the on state after the restore has to come from the record.
  ASSERT_TRUE(envSwitch.ApplyRequest(0));
  ASSERT_TRUE(envSwitch.RestoreState(&record));
  EXPECT_EQ(envSwitch.state, CGimmickEnvMapSwitch::kOn);
}

}  // namespace
