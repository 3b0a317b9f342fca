/*
 * Runs the actor frame phases on logging fakes and judges them by the order of the entries in one
 * shared log. An entry starts with the actor's tag or the pair's number, as in "5:A.EndStep" or
 * "P0:StepAction"; Find gives its position and Has its presence. Tests place actors and pairs
 * first, then call whole phases or single steps, and compare positions, flags and counters. The
 * later tests look at manager state instead: clock, request globals, stage ids, and the spawn
 * queues with the actor indices they must hand back.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>

#include "game/actor/core/actor_frame_phases.h"
#include "game/actor/core/actor_pair_steps.h"
#include "tests/game/actor/core/frame_fixture.h"

namespace {

// Two category-0 actors, one category-1 actor and pairs at levels 0 and 1.
class FramePhaseOrderTest : public ActorFrameTest {
 protected:
  void SetUp() override {
    ActorFrameTest::SetUp();
    first_ = Place(1, 5);
    second_ = Place(2, 6);
    clone_ = Place(70);  // category 1
    ASSERT_NE(first_, nullptr);
    ASSERT_NE(second_, nullptr);
    ASSERT_NE(clone_, nullptr);
    ASSERT_EQ(clone_->status.category, 1);
    // The fourth argument is the pair's kind and the last its level. The pair that contains the
    // category-1 actor sits at level 1, so it has to wait for that actor.
    ASSERT_NE(PlacePair(0, first_, second_, 3, 0), nullptr);
    ASSERT_NE(PlacePair(1, clone_, first_, 3, 1), nullptr);
    // Drops whatever placing the actors and pairs logged, so that positions and counts come from
    // the phase under test alone.
    FrLog().entries.clear();
  }
  // The clone was placed without a tag, so its entries are looked up by its slot index.
  std::string Clone(const char* what) const { return std::to_string(clone_->status.index) + ":" + what; }

  FrActor* first_ = nullptr;
  FrActor* second_ = nullptr;
  FrActor* clone_ = nullptr;
};

TEST_F(FramePhaseOrderTest, CategoriesStepAfterTheirPredecessorsAndTheirPairLevel) {
  // Expected course: the pairs' pre-action step, actors 5 and 6, the level 0 pair, the category 1
  // actor, then the level 1 pair.
  UpdateActorsAction();
  FrameLog& log = FrLog();
  const int32_t level0 = log.Find("P0:StepAction");
  const int32_t level1 = log.Find("P1:StepAction");
  const int32_t cloneStep = log.Find(Clone("A.BeginStep"));
  // Presence is settled before order, since the position of an absent entry says nothing about
  // when a step ran.
  ASSERT_GE(level0, 0);
  ASSERT_GE(level1, 0);
  ASSERT_GE(cloneStep, 0);
  EXPECT_LT(log.Find("5:A.EndStep"), level0);
  EXPECT_LT(log.Find("6:A.EndStep"), level0);
  EXPECT_LT(level0, cloneStep) << "category 1 steps after the level-0 pairs";
  EXPECT_LT(cloneStep, level1);
  EXPECT_LT(log.Find("P0:StepPreAction"), log.Find("5:A.BeginStep")) << "pairs' first step opens the phase";
  EXPECT_EQ(clone_->action.lastLane, 0) << "the first actor of a serial category list takes lane 0";
}

TEST_F(FramePhaseOrderTest, LevelThreePairsStepLast) {
  // Joins the category 1 actor with a category 0 one, so both have to be finished before this pair
  // steps.
  FrPair* last = PlacePair(3, clone_, second_, 4, 3);
  ASSERT_NE(last, nullptr);
  UpdateActorsAction();
  FrameLog& log = FrLog();
  const int32_t level3 = log.Find("P3:StepAction");
  ASSERT_GE(level3, 0);
  for (int32_t i = level3 + 1; i < static_cast<int32_t>(log.entries.size()); ++i) {
    // rfind with position 0 is a prefix test: only entries that begin with P, the pairs' own, are
    // accepted here.
    EXPECT_EQ(log.entries[i].rfind("P", 0), 0u) << "after level 3 only the removal steps may run: " << log.entries[i];
  }
  EXPECT_GT(level3, log.Find(Clone("A.EndStep")));
}

TEST_F(FramePhaseOrderTest, LevelZeroModelStepRunsInThreeKindPasses) {
  // Removes the two pairs of SetUp, which would otherwise log model steps of their own and spoil
  // the exact list below.
  ClearAllPairs(&manager_->pairs);
  ASSERT_NE(PlacePair(10, first_, second_, 0, 0), nullptr);
  ASSERT_NE(PlacePair(11, first_, second_, 17, 0), nullptr);
  ASSERT_NE(PlacePair(12, first_, second_, 5, 0), nullptr);
  ASSERT_NE(PlacePair(13, first_, second_, 0, 0), nullptr);
  FrLog().entries.clear();
  UpdateActorsModel();
  std::vector<std::string> order;
  for (const std::string& entry : FrLog().entries) {
    // Keeps only the pairs' model steps; the actors log theirs into the same list.
    if (entry.find(":StepModel") != std::string::npos) order.push_back(entry);
  }
  // Kind 5 (P12) goes first although it was placed third, the two kind 0 pairs keep their
  // placement order, and kind 17 (P11) goes last although it was placed second.
  EXPECT_EQ(order, (std::vector<std::string>{"P12:StepModel", "P10:StepModel", "P13:StepModel", "P11:StepModel"}));
  // The category 0 actors have to finish their model step before the first level 0 pair reads
  // them.
  EXPECT_LT(FrLog().Find("6:M.UpdateViewDistances"), FrLog().Find("P12:StepModel"));
}

TEST_F(FramePhaseOrderTest, PhasesRunEveryStageOnce) {
  // The five phases in the order of one frame; the counts below are taken over all of them
  // together.
  UpdateActorsAction();
  UpdateActorsModel();
  UpdateActorsPrePhysics();
  UpdateActorsPostCollision();
  UpdateActorsFinish();
  FrameLog& log = FrLog();
  for (const char* step : {"C.ClearContacts", "C.SyncBody", "P.SetPreCollisionPosition", "C.ApplyToPosition",
                           "C.CheckContactsIfBuilt", "A.AfterCollision", "M.UpdateWorldMatrices", "A.SyncStatus",
                           "E.Update", "A.AdvanceMotion", "S.StepPendingVoice", "I.BeginFrame", "M.Update"}) {
    // Exactly one entry is asked for, so a step that ran in two phases fails just like one that
    // never ran.
    EXPECT_EQ(std::count(log.entries.begin(), log.entries.end(), std::string("5:") + step), 1) << step;
  }
  // Pre-physics interleaves as the action phase does: level 0 pair, category 1 actor, level 1
  // pair.
  EXPECT_LT(log.Find("P0:StepPrePhysics"), log.Find(Clone("C.ClearContacts")));
  EXPECT_LT(log.Find(Clone("C.ClearContacts")), log.Find("P1:StepPrePhysics"));
  // The pair list is filled from the front, so the first null ends the walk.
  for (int32_t i = 0; i < kPairCapacity && manager_->pairs.allPairs[i] != nullptr; ++i) {
    EXPECT_EQ(manager_->pairs.allPairs[i]->flags & 0x1u, 0x1u) << "pairs are marked after their first frame";
  }
  EXPECT_EQ(first_->status.passLane, 0) << "lanes return to 0 at the end of the frame";
}

// One combination of status bits with the groups of stages expected to run under it.
struct FlagCase {
  const char* name;
  uint32_t flags;
  // True expects Think and Decide; false expects EventThink in their place, never both.
  bool think;
  // Covers the stages from PositionStageA through EndStep, which are switched on and off as one
  // group.
  bool positionStages;
  bool advanceTime;
};

class FrameFlagTest : public ActorFrameTest, public ::testing::WithParamInterface<FlagCase> {};

TEST_P(FrameFlagTest, StatusBitsChooseTheActionStages) {
  const FlagCase& c = GetParam();
  ASSERT_TRUE(SetFrameRate(2));
  FrActor* actor = Place(3, 7);
  ASSERT_NE(actor, nullptr);
  // SetFlags takes bits for the first and second status word; these cases use only the first.
  actor->status.SetFlags(c.flags, 0);
  UpdateActorsAction();
  FrameLog& log = FrLog();
  EXPECT_EQ(log.Has("7:B.Think"), c.think);
  EXPECT_EQ(log.Has("7:A.Decide"), c.think);
  EXPECT_EQ(log.Has("7:A.EventThink"), !c.think);
  for (const char* stage : {"A.PositionStageA", "A.PositionStageB", "A.PositionStageC", "Mo.ApplyToPosition",
                            "A.FinishPosition", "A.EndStep"}) {
    EXPECT_EQ(log.Has(std::string("7:") + stage), c.positionStages) << stage;
  }
  EXPECT_EQ(log.Has("7:A.AdvanceTime"), c.advanceTime);
  if (c.advanceTime) {
    // lastStep is checked only where time advances, since nothing is expected to write it
    // otherwise.
    EXPECT_FLOAT_EQ(actor->action.lastStep, 2.0f) << "two ticks at a step factor of 1";
  }
  // The I.Update step is outside all three switches and has to run in each case.
  EXPECT_TRUE(log.Has("7:I.Update"));
}

// 0x400 hands the actor to event control: no thinking and no position stages, but time still
// advances. 0x200 is the reverse, stopping time only. The name becomes part of the test's name, so
// it may hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Flags, FrameFlagTest,
                         ::testing::Values(FlagCase{"Plain", 0, true, true, true},
                                           FlagCase{"EventControl", 0x400, false, false, true},
                                           FlagCase{"NoTimeAdvance", 0x200, true, true, false}),
                         [](const ::testing::TestParamInfo<FlagCase>& info) { return std::string(info.param.name); });

TEST_F(ActorFrameTest, EventControlledActorUpdatesItsMotionByHiddenState) {
  FrActor* shown = Place(3, 7);
  FrActor* hidden = Place(3, 8);
  FrActor* resync = Place(43, 9);
  shown->status.SetFlags(0x400, 0);
  // Same event control as the shown actor plus the hiding bit, so the difference in motion calls
  // comes from 0x10000 alone.
  hidden->status.SetFlags(0x400 | 0x10000, 0);
  resync->status.SetFlags(0x400, 0);
  // The shift has to be done in 64 bits; shifting a plain int by 48 would be undefined.
  resync->action.actionFlags |= uint64_t{1} << 48;
  UpdateActorsAction();
  // The closing digit tells the call variants apart: the shown actor updates with 1, the hidden
  // one only applies its motion to the position, and the resync request turns the update into
  // variant 0.
  EXPECT_TRUE(FrLog().Has("7:A.UpdateMotion1"));
  EXPECT_TRUE(FrLog().Has("8:A.ApplyMotionToPosition1"));
  EXPECT_FALSE(FrLog().Has("8:A.UpdateMotion1"));
  EXPECT_TRUE(FrLog().Has("9:A.UpdateMotion0"));
  EXPECT_EQ(resync->action.actionFlags & (uint64_t{1} << 48), 0u) << "the resync request is used once";
}

TEST_F(ActorFrameTest, ActionStepsRunInTheirOrderWithTheScaledTicks) {
  ASSERT_TRUE(SetFrameRate(2));
  FrActor* actor = Place(3, 7);
  GetActorSystemGlobals().requestedStepFactor = 0.75f;
  // The requested factor counts only once a frame begins. Without this call the step would not be
  // scaled: 2 ticks times 0.75 gives the 1.5 checked at the end.
  BeginActorFrame();
  // Both steps are called directly on one actor, pre-step first, so no pair or lane handling
  // enters the log.
  ActorActionPreStep(actor);
  ActorActionMainStep(actor);
  FrameLog& log = FrLog();
  const char* order[] = {"7:A.BeginStep",      "7:A.AdvanceTime",      "7:A.AfterTime",
                         "7:I.Update",         "7:B.Think",            "7:A.Decide",
                         "7:A.UpdateState",    "7:A.UpdateMotion0",    "7:A.UpdateModel",
                         "7:A.UpdateCollision", "7:A.PositionStageA",  "7:A.PositionStageB",
                         "7:A.PositionStageC", "7:Mo.ApplyToPosition", "7:A.ApplyMotionToPosition0",
                         "7:A.FinishPosition", "7:A.EndStep"};
  // Comparing neighbours is enough: if each step comes before the next, the whole chain is in
  // order.
  for (size_t i = 1; i < std::size(order); ++i) {
    EXPECT_LT(log.Find(order[i - 1]), log.Find(order[i])) << order[i - 1] << " before " << order[i];
  }
  EXPECT_FLOAT_EQ(actor->action.lastStep, 1.5f) << "two ticks at 30 frames per second times the time scale";
}

TEST_F(ActorFrameTest, FrozenMotionSkipsOnlyAdvanceMotionInTheFinishStep) {
  FrActor* moving = Place(3, 7);
  FrActor* frozen = Place(3, 8);
  frozen->status.SetFlags(0x8000, 0);
  // Starts at a lane other than 0, so the final check shows that the end step resets the lane even
  // for a frozen actor.
  frozen->status.passLane = 3;
  ActorFrameEndStep(moving);
  ActorFrameEndStep(frozen);
  FrameLog& log = FrLog();
  EXPECT_TRUE(log.Has("7:A.AdvanceMotion"));
  EXPECT_FALSE(log.Has("8:A.AdvanceMotion"));
  EXPECT_TRUE(log.Has("8:S.StepPendingVoice"));
  EXPECT_TRUE(log.Has("8:I.BeginFrame"));
  EXPECT_EQ(frozen->status.passLane, 0);
}

TEST_F(ActorFrameTest, PreStepClearsThePerFrameBits) {
  FrActor* actor = Place(3, 7);
  // Mixes bits of both words that must go with one in each that must stay, 0x10 and 0x800. The
  // pre-step has to mask the words, not zero them.
  actor->status.SetFlags(0x8 | 0x20000000 | 0x40000000 | 0x10, 0x40000 | 0x800);
  UpdateActorsAction();
  EXPECT_EQ(actor->status.FirstFlags(), 0x10u);
  EXPECT_EQ(actor->status.SecondFlags(), 0x800u);
}

TEST_F(ActorFrameTest, ClockStopsAtItsLimit) {
  ActorSystemGlobals& globals = GetActorSystemGlobals();
  globals.stepFactor = 1.0f;
  // With steps of 1 the clock goes from limit - 1.5 to limit - 0.5, is then cut to the limit
  // instead of passing it by 0.5, and stays there.
  globals.clock = kActorClockLimit - 1.5f;
  AdvanceActorClock();
  EXPECT_FLOAT_EQ(globals.clock, kActorClockLimit - 0.5f);
  AdvanceActorClock();
  EXPECT_FLOAT_EQ(globals.clock, kActorClockLimit);
  AdvanceActorClock();
  EXPECT_FLOAT_EQ(globals.clock, kActorClockLimit);
  // The frame counter is not tied to the clock: it counts all three calls, including the one that
  // left the clock where it was.
  EXPECT_EQ(globals.frameCounter, 3u);
}

TEST_F(ActorFrameTest, FrameGlobalsFollowTheRequests) {
  // Leaves 0x40 as the request: 0x41 is set, then 0x1 is taken back before a frame has seen it.
  SetActorFlags(0x41);
  ClearActorFlags(0x1);
  GetActorSystemGlobals().requestedStepFactor = 0.5f;
  EXPECT_FALSE(TestActorFlags(0x40)) << "the frame's word changes only at the frame's start";
  UpdateActorsActionSimple();
  EXPECT_TRUE(TestActorFlags(0x40));
  EXPECT_FALSE(TestActorFlags(0x1));
  EXPECT_FLOAT_EQ(GetActorSystemGlobals().stepFactor, 0.5f);
  // Starting a frame puts the request back to 1, so a slowed step lasts one frame unless it is
  // asked for again.
  EXPECT_FLOAT_EQ(GetActorSystemGlobals().requestedStepFactor, 1.0f);
  EXPECT_EQ(manager_->frame.frameIndex, 1u);
  // Set only so that the reset below has a latch to clear.
  SetActorFrameLatch();
  ResetActorFrameGlobals();
  EXPECT_EQ(GetActorSystemGlobals().latch.load(), 0);
  EXPECT_FALSE(TestActorFlags(0x40));
}

TEST_F(ActorFrameTest, StageIdsAreReleasedWhenTheirTimeRunsOut) {
  std::vector<int32_t> released;
  // The service lambda captures nothing, so it reaches the local vector through a static pointer,
  // which is set anew on each run.
  static std::vector<int32_t>* sink = nullptr;
  sink = &released;
  services_->releaseStageEnvId = [](int32_t id) { sink->push_back(id); };
  StoreStageId(manager_, 42);
  // A time of 2 survives the first frame end and runs out in the second, which releases id 42 and
  // empties its slot.
  manager_->stageIdTimers[0] = 2.0f;
  EndActorFrame(manager_);
  EXPECT_TRUE(released.empty());
  EndActorFrame(manager_);
  EXPECT_EQ(released, std::vector<int32_t>{42});
  EXPECT_EQ(manager_->stageIds[0], kStageIdEmpty);
}

TEST_F(ActorFrameTest, QueuedSpawnsPassTheirBehaviourValue) {
  SpawnRequest request;
  InitActorRequestRecord(&request, 50, 300);
  // The first request's value of 560 reaches SetMountTarget, while 554 in the second does not,
  // hence a single call in the log.
  request.parameter[7] = 560;
  AppendSpawnRequest(manager_, request);
  SpawnRequest plain;
  InitActorRequestRecord(&plain, 50, 301);
  plain.parameter[7] = 554;
  AppendSpawnRequest(manager_, plain);
  RunQueuedSpawns(manager_);
  EXPECT_EQ(manager_->spawnCount, 0);
  ASSERT_NE(manager_->actors[300], nullptr);
  ASSERT_NE(manager_->actors[301], nullptr);
  auto* spawned = static_cast<FrActor*>(manager_->actors[300]);
  EXPECT_EQ(spawned->behaviour.id, -1) << "spawned actors are not tagged; check the call through the log";
  EXPECT_EQ(std::count_if(FrLog().entries.begin(), FrLog().entries.end(),
                          [](const std::string& e) { return e.find("B.SetMountTarget") != std::string::npos; }),
            1);
  // The prefix is -1 because an actor spawned from the queue has no test tag.
  EXPECT_TRUE(FrLog().Has("-1:B.SetMountTarget560"));
  // A kind of -1 marks the queue entry as free again, besides the count going back to 0.
  EXPECT_EQ(manager_->spawnQueue[0].kind, -1);
}

TEST_F(ActorFrameTest, ARefusedQueuedObjectGivesItsIndexBack) {
  ActorIndexRing& ring = manager_->indexRings[8];  // pool 9's
  const int32_t before = ring.count;
  // Taking the index lowers the ring's count; a refused spawn has to return it, or that slot would
  // be lost for later spawns.
  const int32_t index = TakeActorIndexForKind(manager_, 122);
  ASSERT_GE(index, 0);
  ObjectSpawnRequest request;
  InitObjectSpawnRequest(&request);
  request.base.kind = 122;
  request.base.actorIndex = index;
  AppendObjectSpawnRequest(manager_, request);
  void* const freeHead = manager_->pools[9].head;
  manager_->pools[9].head = nullptr;  // no block: the spawn is refused
  RunQueuedSpawns(manager_);
  // The free list gets its head back so that the pool is whole again for whatever uses it next.
  manager_->pools[9].head = freeHead;
  EXPECT_EQ(manager_->actors[index], nullptr);
  EXPECT_EQ(ring.count, before);
  EXPECT_EQ(manager_->objectSpawnCount, 0);
}

TEST_F(ActorFrameTest, ARefusedQueuedEventObjectGivesItsIndexBack) {
  const int32_t pool = PoolForKind(76);
  // Rings are numbered one below their pool, so pool 0 would index in front of the array.
  ASSERT_GT(pool, 0);
  ActorIndexRing& ring = manager_->indexRings[pool - 1];
  const int32_t before = ring.count;
  const int32_t index = ring.Take();  // as the event-object spawn takes it
  ASSERT_GE(index, 0);
  ASSERT_EQ(ring.count, before - 1);
  SpawnRequest request;
  InitActorRequestRecord(&request, 76, index);
  AppendSpawnRequest(manager_, request);
  void* const freeHead = manager_->pools[pool].head;
  manager_->pools[pool].head = nullptr;  // no block: the spawn is refused
  RunQueuedSpawns(manager_);
  manager_->pools[pool].head = freeHead;
  EXPECT_EQ(manager_->actors[index], nullptr);
  EXPECT_EQ(ring.count, before);
  EXPECT_EQ(manager_->spawnCount, 0);
}

TEST_F(FramePhaseOrderTest, TheFramesActorBitsStartEmpty) {
  // Sets all bits of each word, so a word the phase failed to clear would show.
  for (std::atomic<uint32_t>& word : manager_->frameActorBits) word = 0xFFFFFFFFu;
  UpdateActorsAction();
  // The fake actions mark nothing: every bit of the last frame is gone.
  for (const std::atomic<uint32_t>& word : manager_->frameActorBits) EXPECT_EQ(word.load(), 0u);
}

}  // namespace
