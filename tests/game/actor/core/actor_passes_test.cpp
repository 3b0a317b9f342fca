/*
 * Runs the action pass and the post-collision pass over lists of test actors and checks which lane
 * and thread each actor stepped on, that it stepped once, and that nothing stays behind in the
 * buckets. The fixture places actors in list order, because the lane follows from the list
 * position. Order checks read the shared log, while the thread tests switch that log off and
 * compare counters kept on each actor. Requests to drop marks made during a pass are counted per
 * lane and served on the calling thread once the lanes have finished.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "engine/core/threads/work_thread_mgr.h"
#include "game/actor/core/actor_mark_drops.h"
#include "game/actor/core/actor_passes.h"
#include "tests/engine/core/memory/system_fixture.h"
#include "tests/game/actor/core/frame_fixture.h"

namespace {

class ActorPassTest : public ActorFrameTest {
 protected:
  // Category-0 actors at list positions 0..count-1 (kinds 1, units 10..).
  std::vector<FrActor*> PlaceUnits(int32_t count) {
    std::vector<FrActor*> actors;
    // The unit number becomes the prefix of the actor's log lines, so the actor at position 3 is
    // found under "13:" in the tests below.
    for (int32_t i = 0; i < count; ++i) actors.push_back(Place(1, 10 + i));
    return actors;
  }
  // Looks at the slots themselves and not at a count, so a stale actor pointer left anywhere in a
  // bucket is noticed.
  bool BucketsEmpty() const {
    for (const auto& bucket : manager_->passBuckets) {
      for (CActDataBase* entry : bucket) {
        if (entry != nullptr) return false;
      }
    }
    return true;
  }
};

TEST_F(ActorPassTest, NonPlayerActorsAreDealtInTurnIntoFiveLanes) {
  std::vector<FrActor*> actors = PlaceUnits(7);
  UpdateActionMulti(0, manager_);
  // The lane is the list position modulo five: positions 5 and 6 wrap to lanes 0 and 1.
  const int32_t expected[7] = {0, 1, 2, 3, 4, 0, 1};
  for (int32_t i = 0; i < 7; ++i) {
    EXPECT_EQ(actors[i]->action.beginSteps, 1) << i;
    EXPECT_EQ(actors[i]->action.lastLane, expected[i]) << i;
  }
  EXPECT_TRUE(BucketsEmpty());
  EXPECT_EQ(manager_->passRunning.load(), 0);
  EXPECT_EQ(manager_->pairs.flag, 0);
}

TEST_F(ActorPassTest, PlayerSideActorRunsFirstOnLaneZeroOutsideItsBucket) {
  std::vector<FrActor*> actors = PlaceUnits(6);
  // By position this actor would go to lane 3. The side bit takes it out of the deal and puts it
  // at the front of lane 0.
  actors[3]->status.SetFlags(0x2, 0);
  UpdateActionMulti(0, manager_);
  EXPECT_EQ(FrLog().entries.front(), "13:A.BeginStep");
  EXPECT_EQ(actors[3]->action.lastLane, 0);
  EXPECT_EQ(actors[4]->action.lastLane, 4) << "position 4 still goes to bucket 4";
  // Position 5 wraps to lane 0 as usual, so taking position 3 out did not shift the actors behind
  // it.
  EXPECT_EQ(actors[5]->action.lastLane, 0);
  for (FrActor* actor : actors) EXPECT_EQ(actor->action.beginSteps, 1);
}

TEST_F(ActorPassTest, PlayerSideActorsBeyondTheTableStillStepOnce) {
  // Twenty-three actors carry units 10 to 32, so units 30, 31 and 32 are the ones after the
  // twentieth.
  std::vector<FrActor*> actors = PlaceUnits(23);
  for (FrActor* actor : actors) actor->status.SetFlags(0x1, 0);
  UpdateActionMulti(0, manager_);
  for (FrActor* actor : actors) {
    EXPECT_EQ(actor->action.beginSteps, 1);
    EXPECT_EQ(actor->action.lastLane, 0);
  }
  // An actor's end must come before the next one's begin: these steps follow one another on lane 0
  // and do not overlap.
  EXPECT_LT(FrLog().Find("29:A.EndStep"), FrLog().Find("30:A.BeginStep")) << "the 21st after the table";
  EXPECT_LT(FrLog().Find("31:A.EndStep"), FrLog().Find("32:A.BeginStep"));
}

TEST_F(ActorPassTest, EmptyListPassLeavesNothingBehind) {
  UpdateActionMulti(0, manager_);
  UpdatePostCollisionMulti(manager_);
  EXPECT_TRUE(FrLog().entries.empty());
  EXPECT_TRUE(BucketsEmpty());
}

TEST_F(ActorPassTest, SerialModesGiveLanesByPosition) {
  std::vector<FrActor*> clones;
  // Kind 70 belongs to category 1, which is the list that mode 1 steps. The lane still follows
  // from the position, so the sixth actor is back on lane 0.
  for (int32_t i = 0; i < 6; ++i) clones.push_back(Place(70));
  UpdateActionMulti(1, manager_);
  const int32_t expected[6] = {0, 1, 2, 3, 4, 0};
  for (int32_t i = 0; i < 6; ++i) EXPECT_EQ(clones[i]->action.lastLane, expected[i]) << i;
}

TEST_F(ActorPassTest, PostCollisionSkipsCollisionWorkForUnappliedActors) {
  FrActor* plain = Place(1, 10);
  FrActor* rebuilt = Place(1, 11);
  FrActor* loose = Place(1, 12);
  FrActor* event = Place(1, 13);
  // Each actor gets one bit of its own, so a skipped step can be traced to its flag: 0x1000 on
  // unit 11, 0x2000 on unit 12, 0x400 on unit 13. Unit 10 has none and shows the full pass.
  rebuilt->status.SetFlags(0x1000, 0);
  loose->status.SetFlags(0x2000, 0);
  event->status.SetFlags(0x400, 0);
  UpdatePostCollisionMulti(manager_);
  FrameLog& log = FrLog();
  for (const char* step : {"C.ApplyToPosition", "C.CheckContactsIfBuilt", "P.SetCollisionVectorB"}) {
    EXPECT_TRUE(log.Has(std::string("10:") + step)) << step;
    EXPECT_FALSE(log.Has(std::string("11:") + step)) << step;
    EXPECT_FALSE(log.Has(std::string("12:") + step)) << step;
  }
  // Leaving out the collision work must not end the actor's pass: its matrices and its status are
  // still brought up to date.
  EXPECT_TRUE(log.Has("11:M.UpdateWorldMatrices"));
  EXPECT_TRUE(log.Has("12:A.SyncStatus"));
  EXPECT_FALSE(log.Has("13:A.AfterCollision")) << "event control skips the action's post-collision step";
  EXPECT_TRUE(log.Has("13:A.SyncStatus"));
  EXPECT_EQ(plain->action.postSteps, 1);
  EXPECT_EQ(rebuilt->action.postSteps, 1) << "the action's step still runs";
  EXPECT_EQ(event->action.postSteps, 0);
}

// Threads: every actor steps exactly once per pass, whichever rows serve
// the lanes; without a work-thread manager the caller runs every lane.
class ActorPassThreadTest : public ActorPassTest {
 protected:
  void SetUp() override {
    ActorPassTest::SetUp();
    // The log is one list shared by the lanes, so it stays off while several threads step actors.
    // These tests read the actors' own counters instead.
    FrLog().enabled = false;
  }
  void TearDown() override {
    // The workers stop before the base fixture takes down the actors they may have been stepping.
    StopWorkThreadMgr();
    ActorPassTest::TearDown();
  }
  // As a member it is destroyed after TearDown, so the memory outlives the workers.
  SystemArena system_;
};

TEST_F(ActorPassThreadTest, WithoutWorkersEveryLaneRunsOnTheCaller) {
  // A manager left over from an earlier test would move lanes to other threads and spoil the
  // thread check below.
  ASSERT_EQ(GetWorkThreadMgr(), nullptr);
  std::vector<FrActor*> actors = PlaceUnits(40);
  UpdateActionMulti(0, manager_);
  for (FrActor* actor : actors) {
    EXPECT_EQ(actor->action.beginSteps, 1);
    EXPECT_EQ(actor->action.lastThread, std::this_thread::get_id());
  }
}

TEST_F(ActorPassThreadTest, ThousandPassesStepEachActorOnce) {
  ASSERT_TRUE(StartWorkThreadMgr());
  std::vector<FrActor*> actors = PlaceUnits(120);
  // Kinds 70 to 79 are category 1: the action pass in mode 0 passes them by, but the
  // post-collision pass steps them too.
  for (int32_t i = 0; i < 60; ++i) actors.push_back(Place(70 + (i % 10)));
  ASSERT_NE(actors.back(), nullptr);
  for (int32_t pass = 0; pass < 1000; ++pass) {
    // The number of rows changes between passes, so an actor that is lost or stepped twice at the
    // switch shows up in its counter.
    SetActorPassRows(manager_, pass % 2 == 0 ? 1 : 4);
    UpdateActionMulti(0, manager_);
    UpdatePostCollisionMulti(manager_);
    for (FrActor* actor : actors) {
      // After the pass with index 2 a category-0 actor has begun three steps and a category-1
      // actor none, while both have three post-collision steps.
      const int32_t action = actor->status.category == 0 ? pass + 1 : 0;
      ASSERT_EQ(actor->action.beginSteps, action) << actor->status.index << " pass " << pass;
      ASSERT_EQ(actor->action.postSteps, pass + 1) << actor->status.index << " pass " << pass;
    }
  }
  EXPECT_TRUE(BucketsEmpty());
}

TEST_F(ActorPassThreadTest, MarkDropsAskedOnSeveralLanesAreServedAfterTheJoin) {
  ASSERT_TRUE(StartWorkThreadMgr());
  SetActorPassRows(manager_, 4);
  // Positions 0..9: lanes 0..4 twice. Actors 1, 2 and 3 leave their group;
  // actors 5, 6 and 7 hold their marks.
  std::vector<FrActor*> actors = PlaceUnits(10);
  std::atomic<int32_t> stepped{0};
  // The three askers get another callback below, which counts as well, so a full pass still adds
  // up to 10.
  for (FrActor* actor : actors) actor->action.onBeginStep = [&stepped] { stepped.fetch_add(1); };
  // Each lane writes its own row, and the rows are read after the pass has returned, so they need
  // no lock.
  int32_t ownLane[kPassLaneCount][2] = {};
  for (int32_t lane = 1; lane <= 3; ++lane) {
    FrActor* asker = actors[lane];
    FrActor* other = actors[lane + 1];
    asker->action.onBeginStep = [this, &stepped, &ownLane, asker, other, lane] {
      RequestGroupRelease(manager_, asker);
      // Asked on behalf of an actor of the next lane: still recorded in the
      // lane stepping here, which no other thread appends to.
      RequestMarkCap(manager_, other, 40);
      // The counts are read inside the step, because they are back at 0 once the requests have
      // been served.
      ownLane[lane][0] = manager_->markDrops.groupCount[lane];
      ownLane[lane][1] = manager_->markDrops.markCapCount[lane];
      stepped.fetch_add(1);
    };
  }
  struct Drop {
    int32_t steppedBefore;
    uint8_t passRunning;
    std::thread::id thread;
  };
  std::vector<Drop> drops;
  for (int32_t k = 0; k < 3; ++k) {
    FrActor* holder = actors[5 + k];
    // Actors 5, 6 and 7 are marked by the askers 1, 2 and 3, so each release finds exactly one
    // holder with two marks to drop.
    holder->action.markedBy = actors[1 + k]->status.index;
    holder->action.heldMarks = 2;
    // The vector is filled without a lock. That holds because drops are served on the calling
    // thread after the lanes have joined.
    holder->action.onDrop = [this, &stepped, &drops] {
      drops.push_back(Drop{stepped.load(), manager_->passRunning.load(), std::this_thread::get_id()});
    };
  }
  UpdateActionMulti(0, manager_);
  for (int32_t lane = 1; lane <= 3; ++lane) {
    EXPECT_EQ(ownLane[lane][0], 1) << lane;
    EXPECT_EQ(ownLane[lane][1], 1) << "the cap goes to the asking thread's lane " << lane;
  }
  ASSERT_EQ(drops.size(), 3u);
  for (const Drop& drop : drops) {
    EXPECT_EQ(drop.steppedBefore, 10) << "no list changes while a lane steps";
    EXPECT_EQ(drop.passRunning, 0);
    EXPECT_EQ(drop.thread, std::this_thread::get_id());
  }
  for (int32_t k = 0; k < 3; ++k) EXPECT_EQ(actors[5 + k]->action.heldMarks, 0) << k;
  for (int32_t lane = 0; lane < kPassLaneCount; ++lane) {
    EXPECT_EQ(manager_->markDrops.groupCount[lane], 0);
    EXPECT_EQ(manager_->markDrops.markCapCount[lane], 0);
  }
  EXPECT_EQ(CurrentPassLane(), -1) << "the caller's lane is given back after the pass";
}

}  // namespace
