// The loader's life cycle, modes, per-frame state machine with the real
// reader 0, the start and completion of a batch, and the job's races.

#include "tests/game/actor/resource/chara_rsc_loader_fixture.h"
#include "tests/engine/gfx/recording_test_device.h"

#include <chrono>

#include "game/actor/core/actor_removal.h"
#include "game/actor/resource/act_stream_allocator.h"
#include "game/actor/resource/chara_rsc_requests.h"
#include "game/actor/resource/actor_rsc_set.h"
#include "game/actor/resource/chara_rsc_sync_loads.h"
#include "pf/os/error.h"
#include "pf/os/sync.h"

namespace {

constexpr uint32_t kFlagEvent = 0x2;
constexpr uint32_t kFlagGallery = 0x4;
constexpr uint32_t kFlagEditGallery = 0x8;

// ------------------------------------------------------------ life cycle ---

TEST_F(CharaRscLoaderTest, StopBeforeStartChangesNothing) {
  StopCharaRscLoader(loader_);
  EXPECT_EQ(loader_->state, -1);
  EXPECT_EQ(loader_->mode, -1);
  EXPECT_EQ(loader_->favouredCharaId, -1);
  EXPECT_EQ(loader_->holders[0].army, -1);
  // Before the first start the guarded bytes live under the global lock, and
  // an unstarted loader neither steps nor counts as idle.
  UpdateCharaRscLoaderJob(loader_);
  UpdateCharaRscLoader(loader_);
  EXPECT_EQ(loader_->state, -1);
  EXPECT_FALSE(IsCharaRscLoaderIdle());
}

TEST_F(CharaRscLoaderTest, StartThenStopGivesEverythingBackAndClosesTheMutex) {
  const uint32_t baseline = Heap().GetFreeBytes();
  Start(0);
  EXPECT_NE(loader_->lock, nullptr);
  EXPECT_NE(loader_->exclusiveMutex, nullptr);
  EXPECT_NE(loader_->requests, nullptr);
  EXPECT_EQ(loader_->candidates.capacity, 4u + 4u + 2u + 4u);  // Vorda + Common + Guard + Animal
  for (uint32_t i = 0; i < loader_->requestCount; ++i) EXPECT_EQ(loader_->requests[i].kind, -1);
  CActVordaRscInfo* slot = Vorda(0, 5);
  Hold(slot, 5, 3);
  EXPECT_LT(Heap().GetFreeBytes(), baseline);

  StopCharaRscLoader(loader_);
  EXPECT_EQ(Heap().GetFreeBytes(), baseline);
  EXPECT_EQ(loader_->state, -1);
  EXPECT_EQ(loader_->lock, nullptr);
  EXPECT_EQ(loader_->groups.vorda, nullptr);
  EXPECT_EQ(loader_->holderCounts[5], 0);
  EXPECT_EQ(loader_->holders[0].army, -1);
  pf::os::CMutex* again = pf::os::CMutex::Create(false, "CActExclusiveCtrlNB");
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(pf::os::GetLastError(), 0u);  // the loader's mutex no longer exists
  again->Close();
  StopCharaRscLoader(loader_);  // a second stop does nothing
  EXPECT_EQ(Heap().GetFreeBytes(), baseline);
}

TEST_F(CharaRscLoaderTest, BudgetsGiveTheGroupCounts) {
  ActorBudgets& budgets = GetActorBudgets();
  for (int32_t n = 26; n <= 39; ++n) budgets.B(n) = static_cast<uint32_t>(n);
  SetCharaRscGroupCountsFromBudgets(loader_);
  EXPECT_EQ(loader_->groupCounts[CHARA_RSC_GROUP_PLAYER], 26u);
  EXPECT_EQ(loader_->groupCounts[CHARA_RSC_GROUP_ITEM], 35u);
  EXPECT_EQ(loader_->groupCounts[CHARA_RSC_GROUP_TALK], 1u);
  EXPECT_EQ(loader_->groupCounts[CHARA_RSC_GROUP_DROP_WEAPON], 36u);
  EXPECT_EQ(loader_->groupCounts[CHARA_RSC_GROUP_GUARD], 38u);
  EXPECT_EQ(loader_->requestCount, 39u);
}

// ------------------------------------------------------------------ modes ---

TEST_F(CharaRscLoaderTest, StartChoosesTheModeFromTheActorFlags) {
  struct Case {
    uint32_t flags;
    int32_t mode;
    int32_t pending;
  };
  const Case cases[] = {{kFlagEvent | kFlagGallery, 7, -1}, {kFlagGallery | kFlagEditGallery, 8, -1},
                        {kFlagEditGallery, 9, -1},          {0x1, 0, 4},
                        {0, 0, 4}};
  for (const Case& c : cases) {
    Start(c.flags);
    EXPECT_EQ(loader_->mode, c.mode) << c.flags;
    EXPECT_EQ(loader_->pendingMode, c.pending) << c.flags;
    EXPECT_EQ(loader_->state, 0);
    EXPECT_EQ(loader_->pass, 0);
    StopCharaRscLoader(loader_);
  }
}

TEST_F(CharaRscLoaderTest, TheFirstBattlePassRunsInModeFour) {
  Start(0);
  World().ticks = 100;
  Frame();
  ASSERT_EQ(loader_->state, 1);
  Frame();
  EXPECT_EQ(World().modeSeenByChooser, 4);
  EXPECT_EQ(loader_->mode, 4);
  EXPECT_EQ(loader_->pendingMode, -1);
  EXPECT_EQ(loader_->state, 0);  // nothing posted
}

TEST_F(CharaRscLoaderTest, PendingModesAndTheirRequests) {
  Start(0);
  for (int32_t bad : {10, -2}) {
    loader_->mode = 4;
    loader_->pendingMode = bad;
    ApplyPendingCharaRscMode(loader_);
    EXPECT_EQ(loader_->mode, 4);
    EXPECT_EQ(loader_->pendingMode, bad);
  }
  struct Case {
    int32_t mode;
    int32_t pending;
  };
  for (const Case& c : {Case{0, 1}, Case{4, 5}, Case{7, -1}, Case{2, -1}}) {
    loader_->mode = c.mode;
    loader_->pendingMode = -1;
    SetCharaRscWatchedUnit(loader_, 12);
    EXPECT_EQ(loader_->pendingMode, c.pending) << c.mode;
    EXPECT_EQ(loader_->watchedUnit, 12);
  }
  for (const Case& c : {Case{1, 4}, Case{5, 4}, Case{3, 2}, Case{0, 4}}) {
    loader_->mode = c.mode;
    loader_->state = 0;
    EndCharaRscWatch(loader_);
    EXPECT_EQ(loader_->pendingMode, c.pending) << c.mode;
    EXPECT_EQ(loader_->state, 1);
    EXPECT_EQ(loader_->idle, 0);
  }
  loader_->mode = 2;
  loader_->pendingMode = -1;
  EndCharaRscTalk(loader_);
  EXPECT_EQ(loader_->pendingMode, 4);
  EXPECT_EQ(loader_->state, 1);
}

TEST_F(CharaRscLoaderTest, PreparationsFollowTheMode) {
  Start(kFlagEvent);
  loader_->state = 1;
  Frame();  // mode 7 without game-mode flag 0x1000: the event-scene completion
  EXPECT_EQ(World().eventPrepares, 1);
  StopCharaRscLoader(loader_);
  Start(kFlagGallery);
  PrepareCharaRscPass(loader_);
  EXPECT_EQ(World().galleryPrepares, 1);
  loader_->mode = 2;
  PrepareCharaRscPass(loader_);
  EXPECT_EQ(World().talkPrepares, 1);
}

// ----------------------------------------------------------- state machine ---

TEST_F(CharaRscLoaderTest, StateZeroWaitsItsDelayInTicks) {
  for (uint32_t ticks : {1u, 2u}) {
    Start(0);
    World().ticks = ticks;
    const int32_t frames = 20 / static_cast<int32_t>(ticks);
    for (int32_t i = 0; i < frames - 1; ++i) Frame();
    EXPECT_EQ(loader_->state, 0) << ticks;
    Frame();
    EXPECT_EQ(loader_->state, 1) << ticks;
    EXPECT_EQ(loader_->idle, 0);
    StopCharaRscLoader(loader_);
  }
}

TEST_F(CharaRscLoaderTest, AnUnsettledResourceSetHoldsStateZero) {
  Start(0);
  World().ticks = 100;
  GetActorRscSet()->motions.poolB.flags |= kMotionBlockOpen;
  for (int32_t i = 0; i < 5; ++i) Frame();
  EXPECT_EQ(loader_->state, 0);
  EXPECT_EQ(loader_->delayTimer, 0.0f);
  EXPECT_FALSE(IsCharaRscLoaderSettled(loader_));
  GetActorRscSet()->motions.poolB.flags &= ~kMotionBlockOpen;
  Frame();
  EXPECT_EQ(loader_->state, 1);
}

TEST_F(CharaRscLoaderTest, HoldAndTheInfoMenuReturnToStateZeroWithTheDelayRearmed) {
  Start(0);
  loader_->state = 1;
  loader_->hold = 1;
  Frame();
  EXPECT_EQ(loader_->state, 0);
  EXPECT_EQ(loader_->delayTimer, 20.0f);
  EXPECT_EQ(loader_->idle, 1);
  EXPECT_EQ(World().chooses, 0);
  loader_->hold = 0;
  World().infoMenu = true;
  loader_->state = 1;
  Frame();
  EXPECT_EQ(loader_->state, 0);
  loader_->mode = 7;  // the event scenes choose even with the menu open
  loader_->state = 1;
  Frame();
  EXPECT_EQ(World().chooses, 1);
}

TEST_F(CharaRscLoaderTest, StartCountdownByView) {
  struct Case {
    uint32_t flags;
    bool galleryView;
    int32_t countdown;
  };
  for (const Case& c : {Case{0, false, 30}, Case{0, true, 8}, Case{kFlagEditGallery, false, 4}}) {
    Start(c.flags);
    World().galleryView = c.galleryView;
    CActVordaRscInfo* slot = Vorda(0, 5);
    World().posts = {{slot, CHARA_RSC_REQUEST_RELEASE}};
    loader_->state = 1;
    Frame();
    EXPECT_EQ(loader_->state, 2);
    EXPECT_EQ(loader_->startCountdown, c.countdown);
    EXPECT_TRUE(slot->TestState(kRscQueued));
    ResetCharaRscRequests(loader_);
    StopCharaRscLoader(loader_);
    World().posts.clear();
  }
}

TEST_F(CharaRscLoaderTest, AnEquipmentReleaseAloneKeepsThePreviousCountdown) {
  Start(0);
  auto* player = &loader_->groups.player[0];
  player->charaId = 2308;
  World().playerInUse[0] = true;
  World().players[0].actor = 40;
  Actor(40);
  loader_->startCountdown = 17;
  World().posts = {{player, CHARA_RSC_REQUEST_EQUIPMENT_RELEASE}};
  loader_->state = 1;
  Frame();
  EXPECT_EQ(loader_->state, 2);
  EXPECT_EQ(loader_->startCountdown, 17);
  EXPECT_EQ(HoldFlags(40) & kRscHoldReleaseStarted, kRscHoldReleaseStarted);
}

// A whole pass with the real reader 0: count down, job, completion.
TEST_F(CharaRscLoaderTest, StateTraceWithTheRealReader) {
  ASSERT_TRUE(StartBackReaders());
  Start(0);
  CActVordaRscInfo* slot = Vorda(0, 5);
  Army(3, 1);
  Hold(slot, 5, 3, 60);
  Actor(60);
  World().posts = {{slot, CHARA_RSC_REQUEST_RELEASE}, {slot, CHARA_RSC_REQUEST_LOAD}};
  World().gate = false;
  for (int32_t i = 0; i < 20; ++i) Frame();
  ASSERT_EQ(loader_->state, 1);
  Frame();
  ASSERT_EQ(loader_->state, 2);
  EXPECT_EQ(loader_->startCountdown, 30);
  for (int32_t i = 0; i < 30; ++i) Frame();
  EXPECT_EQ(loader_->state, 2);
  Frame();
  EXPECT_EQ(loader_->state, 3);
  EXPECT_EQ(loader_->jobWanted, 1);
  Frame();  // the job is queued and started
  EXPECT_EQ(loader_->jobWanted, 0);
  EXPECT_TRUE(IsCharaRscJobQueued());
  EXPECT_FALSE(IsCharaRscLoaderIdle());
  EXPECT_FALSE(IsCharaRscLoaderSettled(loader_));
  for (int32_t i = 0; i < 50; ++i) Frame();
  EXPECT_EQ(loader_->state, 3);  // the walker is held
  World().gate = true;
  ASSERT_TRUE(FramesUntil(0));
  EXPECT_EQ(World().walks.load(), 1);
  EXPECT_FALSE(slot->TestState(kRscQueued));
  EXPECT_EQ(loader_->delayTimer, 0.0f);
  EXPECT_EQ(loader_->idle, 1);
  EXPECT_EQ(HoldFlags(60) & (kRscHoldLoaded | kRscHoldReleaseStarted), kRscHoldLoaded | kRscHoldReleaseStarted);
  for (uint32_t i = 0; i < loader_->requestCount; ++i) EXPECT_EQ(loader_->requests[i].kind, -1);
  EXPECT_FALSE(IsCharaRscJobQueued());  // the completion cancelled it
  EXPECT_TRUE(IsCharaRscLoaderIdle());
}

// Between passes the job frame moves the shared streams' regions together,
// one step a frame, and only while the loader is idle.
TEST_F(CharaRscLoaderTest, TheJobFrameStepsAPendingStreamCompactionOnlyWhileIdle) {
  ASSERT_NE(MakeRecordingTestDevice("LoaderCompaction"), nullptr);
  CActVertexStreamAllocator& streams = GetActorRscSet()->streams.vertex[1];
  ASSERT_TRUE(InitActorStreamAllocator(&streams, 1000));
  for (int32_t id : {1, 2}) {
    ActStreamRegion* region = OpenStreamRegion(&streams, id, 0);
    ASSERT_NE(region, nullptr);
    streams.endOffset = 100;
    CommitStreamRegionAt(&streams, region);
  }
  ASSERT_TRUE(ReleaseStreamRegion(&streams, 1, -1));
  ASSERT_TRUE(IsActorStreamCompactionPending(&GetActorRscSet()->streams));

  Start(0);
  loader_->idle = 0;  // a pass under way
  UpdateCharaRscLoaderJob(loader_);
  EXPECT_EQ(StreamRegionStart(FindStreamRegion(&streams, 2, -1)), 100u);
  loader_->idle = 1;
  UpdateCharaRscLoaderJob(loader_);
  EXPECT_EQ(StreamRegionStart(FindStreamRegion(&streams, 2, -1)), 0u) << "region 2 moved down";
  EXPECT_EQ(loader_->compactRunning, 0);

  StopCharaRscLoader(loader_);
  ResetActorStreamAllocator(&streams);
  while (hxgl::GetGraphicsDevice() != nullptr) hxgl::GetGraphicsDevice()->Release();
}

TEST_F(CharaRscLoaderTest, CompletionDelayInTheEditGallery) {
  ASSERT_TRUE(StartBackReaders());
  for (int32_t outcome : {0, 1}) {
    Start(kFlagEditGallery);
    World().ticks = 100;
    World().outcome = outcome;
    CActVordaRscInfo* slot = Vorda(0, 5);
    World().posts = {{slot, CHARA_RSC_REQUEST_LOAD}};
    ASSERT_TRUE(FramesUntil(3));
    ASSERT_TRUE(FramesUntil(0));
    EXPECT_EQ(loader_->delayTimer, outcome == 0 ? 2.0f : 0.0f) << outcome;
    StopCharaRscLoader(loader_);
  }
}

TEST_F(CharaRscLoaderTest, AJobAbortedInStateThreeCompletesWithNothingLoaded) {
  ASSERT_TRUE(StartBackReaders());
  Start(kFlagEditGallery);
  World().ticks = 100;
  CActVordaRscInfo* slot = Vorda(0, 5);
  Army(3, 1);
  Hold(slot, 5, 3, 60);
  Actor(60);
  World().posts = {{slot, CHARA_RSC_REQUEST_LOAD}};
  World().gate = false;
  ASSERT_TRUE(FramesUntilWalking());
  StopBackReaders();
  EXPECT_EQ(loader_->jobDone, 1);
  Frame();
  EXPECT_EQ(loader_->state, 3);  // the job still runs on the reader
  World().gate = true;
  ASSERT_TRUE(FramesUntil(0));
  EXPECT_EQ(HoldFlags(60) & kRscHoldLoaded, 0);
  EXPECT_EQ(loader_->delayTimer, 0.0f);  // no load counted
  EXPECT_FALSE(slot->TestState(kRscQueued));
  EXPECT_EQ(loader_->jobAborted, 0);
}

TEST_F(CharaRscLoaderTest, OnlyDoneAndAbortedCompleteTheJob) {
  Start(0);
  loader_->state = 3;
  for (uint32_t state : {kBackReadFree, kBackReadQueued, kBackReadRunning}) {
    OnCharaRscJobDone(state, 0);
    EXPECT_EQ(loader_->jobDone, 0) << state;
  }
  OnCharaRscJobDone(kBackReadDone, 0);
  EXPECT_EQ(loader_->jobDone, 1);
  EXPECT_EQ(loader_->jobAborted, 0);
  // Outside state 3 no pass waits: a job's end completes nothing.
  for (int32_t state : {0, 1, 2}) {
    loader_->jobDone = 0;
    loader_->state = state;
    OnCharaRscJobDone(kBackReadDone, 0);
    OnCharaRscJobDone(kBackReadAborted, 0);
    EXPECT_EQ(loader_->jobDone, 0) << state;
    EXPECT_EQ(loader_->jobAborted, 0) << state;
  }
}

// The end of a run that did not take the armed flag is not the waiting
// pass's: while that pass's job is still asked for it completes nothing,
// and a job armed after the run took its flag is asked for again. An abort
// leaves nothing asked for or armed.
TEST_F(CharaRscLoaderTest, OnlyTheArmedRunsEndCompletesThePass) {
  Start(0);
  struct Case {
    uint8_t wanted, armed;
    uint8_t done, wantedAfter;
  };
  for (const Case& c : {Case{1, 0, 0, 1}, Case{0, 1, 0, 1}, Case{0, 0, 1, 0}}) {
    loader_->state = 3;
    loader_->jobDone = 0;
    loader_->jobWanted = c.wanted;
    loader_->jobArmed = c.armed;
    OnCharaRscJobDone(kBackReadDone, 0);
    EXPECT_EQ(loader_->jobDone, c.done) << int{c.wanted} << int{c.armed};
    EXPECT_EQ(loader_->jobWanted, c.wantedAfter) << int{c.wanted} << int{c.armed};
    EXPECT_EQ(loader_->jobArmed, c.armed) << int{c.wanted} << int{c.armed};
  }
  loader_->jobDone = 0;
  loader_->jobWanted = 1;
  loader_->jobArmed = 1;
  OnCharaRscJobDone(kBackReadAborted, 0);
  EXPECT_EQ(loader_->jobDone, 1);
  EXPECT_EQ(loader_->jobAborted, 1);
  EXPECT_EQ(loader_->jobWanted, 0);
  EXPECT_EQ(loader_->jobArmed, 0);
}

// A run left queued for a pass that was completed elsewhere ends, disarmed,
// just after the next pass counted down: the next pass still waits for its
// own walk, so the scene never chooses beside it.
TEST_F(CharaRscLoaderTest, AnEarlierRunsEndDoesNotCompleteTheNextPass) {
  ASSERT_TRUE(StartBackReaders());
  Start(0);
  World().ticks = 100;
  CActVordaRscInfo* slot = Vorda(0, 5);
  World().posts = {{slot, CHARA_RSC_REQUEST_LOAD}};
  // The disarmed run starts and ends on reader 0; its end is not told yet.
  ASSERT_TRUE(RequestBackRead(0, &RunCharaRscJob, &OnCharaRscJobDone, 32));
  PollBackReaders();
  GetBackReader(0).worker.WaitIdle();
  EXPECT_EQ(World().walks.load(), 0);
  // The scene steps to its next count-down without the readers' poll.
  for (int32_t i = 0; i < 200 && loader_->state != 3; ++i) UpdateCharaRscLoader(loader_);
  ASSERT_EQ(loader_->state, 3);
  ASSERT_EQ(loader_->jobWanted, 1);
  PollBackReaders();  // now the earlier run's end is told
  EXPECT_EQ(loader_->jobDone, 0);
  ASSERT_TRUE(FramesUntil(0));
  EXPECT_EQ(World().walks.load(), 1);  // this pass's requests were walked
  EXPECT_TRUE(slot->TestState(RscStepDone(0) | RscStepDone(1)));
  EXPECT_FALSE(HasBackReadRequest(0, &RunCharaRscJob));
}

// A stop while the walker runs waits for it before giving back the requests
// and groups it reads; the job's end then belongs to no pass, so the next
// scene's first pass waits for its own walk.
TEST_F(CharaRscLoaderTest, AStopDuringTheWalkWaitsForItAndTheNextSceneWaitsForItsOwnJob) {
  ASSERT_TRUE(StartBackReaders());
  Start(0);
  World().ticks = 100;
  World().posts = {{Vorda(0, 5), CHARA_RSC_REQUEST_LOAD}};
  World().gate = false;
  ASSERT_TRUE(FramesUntilWalking());
  EXPECT_TRUE(EndWaitsForTheWalk([&] { StopCharaRscLoader(loader_); }));
  EXPECT_EQ(World().walks.load(), 1);
  EXPECT_EQ(loader_->state, -1);

  World().gate = false;
  Start(0);
  EXPECT_EQ(loader_->jobDone, 0);
  World().posts = {{Vorda(0, 5), CHARA_RSC_REQUEST_LOAD}};
  ASSERT_TRUE(FramesUntil(3));
  for (int32_t i = 0; i < 100; ++i) {
    Frame();
    std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
  EXPECT_EQ(loader_->state, 3);  // the walker of this scene is held
  EXPECT_EQ(World().walks.load(), 1);
  World().gate = true;
  ASSERT_TRUE(FramesUntil(0));
  EXPECT_EQ(World().walks.load(), 2);
}

// A scene's synchronous load running on reader 0 (not the loader's own job)
// reads the groups and the lock too: the stop waits for it.
std::atomic<int32_t> g_gatedScenePhase{0};
void GatedSceneLoadJob() {
  g_gatedScenePhase = 1;
  while (!World().gate.load()) std::this_thread::sleep_for(std::chrono::microseconds(100));
  g_gatedScenePhase = 2;
}

TEST_F(CharaRscLoaderTest, AStopWaitsForASceneLoadRunningOnReaderZero) {
  ASSERT_TRUE(StartBackReaders());
  Start(0);
  World().gate = false;
  g_gatedScenePhase = 0;
  ASSERT_TRUE(RequestBackRead(0, &GatedSceneLoadJob, nullptr, 64));
  for (int32_t i = 0; i < 2000 && g_gatedScenePhase.load() == 0; ++i) {
    PollBackReaders();
    std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
  ASSERT_EQ(g_gatedScenePhase.load(), 1);
  std::thread opener([] {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    World().gate = true;
  });
  StopCharaRscLoader(loader_);
  const int32_t phaseAfterStop = g_gatedScenePhase.load();
  opener.join();
  EXPECT_EQ(phaseAfterStop, 2);
  EXPECT_EQ(loader_->state, -1);
  for (int32_t i = 0; i < 20; ++i) PollBackReaders();
  CancelBackRead(0, &GatedSceneLoadJob);
}

// The destroy stops a started loader the same way.
TEST_F(CharaRscLoaderTest, ADestroyDuringTheWalkWaitsForIt) {
  ASSERT_TRUE(StartBackReaders());
  Start(0);
  World().ticks = 100;
  World().posts = {{Vorda(0, 5), CHARA_RSC_REQUEST_LOAD}};
  World().gate = false;
  ASSERT_TRUE(FramesUntilWalking());
  EXPECT_TRUE(EndWaitsForTheWalk([] { DestroyCharaRscLoader(); }));
  loader_ = nullptr;
  for (int32_t i = 0; i < 20; ++i) PollBackReaders();
  EXPECT_FALSE(IsCharaRscJobQueued());  // the finished job's slot is let go
}

// A second start gives back what the first took (the heap would keep it).
TEST_F(CharaRscLoaderTest, AStartOnAStartedLoaderStopsItFirst) {
  Start(0);
  CharaRscRequest* requests = loader_->requests;
  ASSERT_NE(requests, nullptr);
  const uint64_t before = Heap().GetFreeBytes();
  loader_->state = 2;
  loader_->jobWanted = 1;
  ASSERT_TRUE(StartCharaRscLoader(loader_));
  EXPECT_EQ(Heap().GetFreeBytes(), before);
  EXPECT_EQ(loader_->requestCount, 10u);
  EXPECT_NE(loader_->requests, nullptr);
  EXPECT_EQ(loader_->state, 0);
  EXPECT_EQ(loader_->jobWanted, 0);
}

TEST_F(CharaRscLoaderTest, AJobTheReaderCannotTakeIsAskedForAgain) {
  ASSERT_TRUE(StartBackReaders());
  Start(0);
  // Fill reader 0's eight slots with held jobs of nobody.
  static std::atomic<bool> release{false};
  release = false;
  static constexpr BackReadJob kHeld[8] = {
      [] { while (!release) std::this_thread::yield(); }, [] { while (!release) std::this_thread::yield(); },
      [] { while (!release) std::this_thread::yield(); }, [] { while (!release) std::this_thread::yield(); },
      [] { while (!release) std::this_thread::yield(); }, [] { while (!release) std::this_thread::yield(); },
      [] { while (!release) std::this_thread::yield(); }, [] { while (!release) std::this_thread::yield(); }};
  for (BackReadJob job : kHeld) ASSERT_TRUE(RequestBackRead(0, job, nullptr, 64));
  loader_->jobWanted = 1;
  UpdateCharaRscLoaderJob(loader_);
  EXPECT_EQ(loader_->jobWanted, 1);
  release = true;
  for (int32_t i = 0; i < 2000 && CountBusyReaders() > 0; ++i) {
    PollBackReaders();
    for (BackReadJob job : kHeld) CancelBackRead(0, job);
    std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
  UpdateCharaRscLoaderJob(loader_);
  EXPECT_EQ(loader_->jobWanted, 0);
  EXPECT_TRUE(IsCharaRscJobQueued());
}

// ------------------------------------------------------------- completion ---

TEST_F(CharaRscLoaderTest, CompletionMarksByRequestKind) {
  Start(0);
  loader_->mode = 4;
  // Kind 0 with outcome 0: the holders' actors loaded.
  CActVordaRscInfo* vorda = Vorda(0, 5);
  Hold(vorda, 5, 3, 60);
  Actor(60);
  // A dropped weapon of record 5: the object actors holding it.
  auto* drop = &loader_->groups.dropWeapon[0];
  drop->weaponId = 100;
  drop->value = 5;
  Actor(1702);
  Actor(1750);
  Actor(1801);
  World().dropRecord[1702] = 5;
  World().dropRecord[1750] = 6;
  World().dropRecord[1801] = 5;
  // A player load: hold flag 0x4 outside mode 7.
  auto* player = &loader_->groups.player[1];
  player->charaId = 2309;
  World().playerInUse[1] = true;
  World().players[1].actor = 70;
  Actor(70);
  // A load not finished: nothing.
  CActVordaRscInfo* unfinished = Vorda(1, 6);
  Hold(unfinished, 6, 4, 61);
  Actor(61);
  ASSERT_TRUE(PostCharaRscRequest(loader_, vorda, CHARA_RSC_REQUEST_LOAD));
  ASSERT_TRUE(PostCharaRscRequest(loader_, drop, CHARA_RSC_REQUEST_LOAD));
  ASSERT_TRUE(PostCharaRscRequest(loader_, player, CHARA_RSC_REQUEST_PLAYER_LOAD));
  ASSERT_TRUE(PostCharaRscRequest(loader_, unfinished, CHARA_RSC_REQUEST_LOAD));
  loader_->requests[0].param = 0;
  loader_->requests[1].param = 0;
  loader_->requests[3].param = 1;
  CompleteCharaRscRequests(loader_, false);
  EXPECT_EQ(HoldFlags(60), kRscHoldLoaded);
  EXPECT_EQ(HoldFlags(1702), kRscHoldLoaded);
  EXPECT_EQ(HoldFlags(1750), 0);
  EXPECT_EQ(HoldFlags(1801), kRscHoldLoaded);
  EXPECT_EQ(HoldFlags(70), kRscHoldReload);
  EXPECT_EQ(HoldFlags(61), 0);
  for (CActRscInfoBase* slot : {static_cast<CActRscInfoBase*>(vorda), static_cast<CActRscInfoBase*>(drop),
                                static_cast<CActRscInfoBase*>(player), static_cast<CActRscInfoBase*>(unfinished)}) {
    EXPECT_FALSE(slot->TestState(kRscQueued));
  }
  for (uint32_t i = 0; i < loader_->requestCount; ++i) {
    EXPECT_EQ(loader_->requests[i].kind, -1);
    EXPECT_EQ(loader_->requests[i].param, -1);
    EXPECT_EQ(loader_->requests[i].slot, nullptr);
  }
  EXPECT_EQ(loader_->state, 0);

  // In mode 7 a player load marks 0x40.
  manager_->holdFlags[70] = 0;
  loader_->mode = 7;
  ASSERT_TRUE(PostCharaRscRequest(loader_, player, CHARA_RSC_REQUEST_PLAYER_LOAD));
  CompleteCharaRscRequests(loader_, false);
  EXPECT_EQ(HoldFlags(70), kRscHoldPlayerEvent);
  // A synchronous completion frees and unqueues but marks nothing.
  manager_->holdFlags[60] = 0;
  ASSERT_TRUE(PostCharaRscRequest(loader_, vorda, CHARA_RSC_REQUEST_LOAD));
  loader_->requests[0].param = 0;
  loader_->state = 3;
  CompleteCharaRscRequests(loader_, true);
  EXPECT_EQ(HoldFlags(60), 0);
  EXPECT_FALSE(vorda->TestState(kRscQueued));
  EXPECT_EQ(loader_->state, 3);
}

TEST_F(CharaRscLoaderTest, AnEditGalleryLoadTakesAHolderFromAnotherGalleryOfficer) {
  Start(kFlagEditGallery);
  Army(0, 0);
  Army(1, 0);
  auto* fresh = &loader_->groups.galleryVorda[0];
  fresh->charaId = 900;
  Hold(fresh, 900, 0, 80);
  Actor(80);
  // Another loaded gallery officer with two holders, and one with one.
  auto* two = &loader_->groups.galleryVorda[1];
  two->charaId = 901;
  two->SetState(RscStepWanted(0) | RscStepDone(0));
  CharaRscHolder* firstOfTwo = Hold(two, 901, 0);
  CharaRscHolder* secondOfTwo = Hold(two, 901, 1);
  auto* one = &loader_->groups.galleryVorda[2];
  one->charaId = 902;
  one->SetState(RscStepWanted(0) | RscStepDone(0));
  one->state.flags = kRscDemandNeeded;
  Hold(one, 902, 0);
  // One not loaded keeps its holder.
  auto* waiting = &loader_->groups.galleryVorda[3];
  waiting->charaId = 903;
  waiting->SetState(RscStepWanted(0));
  Hold(waiting, 903, 0);

  ASSERT_TRUE(PostCharaRscRequest(loader_, fresh, CHARA_RSC_REQUEST_LOAD));
  loader_->requests[0].param = 0;
  CompleteCharaRscRequests(loader_, false);
  EXPECT_EQ(CountCharaRscHolders(two->holders), 1);
  EXPECT_EQ(two->holders[0], secondOfTwo);
  EXPECT_EQ(firstOfTwo->army, -1);
  EXPECT_EQ(CountCharaRscHolders(one->holders), 0);
  EXPECT_EQ(one->state.flags & kRscDemandNeeded, 0u);
  EXPECT_EQ(CountCharaRscHolders(waiting->holders), 1);
  EXPECT_EQ(HoldFlags(80), kRscHoldLoaded | kRscHoldReload);
  EXPECT_TRUE(TestStatusFlags(manager_->actors[80]->GetStatus(), 0x20000, 0));
  EXPECT_EQ(loader_->delayTimer, 2.0f);
}

TEST_F(CharaRscLoaderTest, AReleaseStartMarksOnlyNeededSlots) {
  Start(0);
  loader_->mode = 7;
  CActVordaRscInfo* needed = Vorda(0, 5);
  needed->state.flags = kRscDemandNeeded;
  Hold(needed, 5, 3, 60);
  CActVordaRscInfo* idle = Vorda(1, 6);
  Hold(idle, 6, 4, 61);
  auto* animal = &loader_->groups.animal[0];
  animal->charaId = 10;
  animal->animalIndex = 7;
  animal->state.flags = kRscDemandNeeded;
  animal->users[3] = 62;
  auto* player = &loader_->groups.player[0];
  player->charaId = 2308;
  World().playerInUse[0] = true;
  World().players[0].actor = 63;
  for (int32_t index : {60, 61, 62, 63}) Actor(index);
  ASSERT_TRUE(PostCharaRscRequest(loader_, needed, CHARA_RSC_REQUEST_RELEASE));
  ASSERT_TRUE(PostCharaRscRequest(loader_, idle, CHARA_RSC_REQUEST_RELEASE));
  ASSERT_TRUE(PostCharaRscRequest(loader_, animal, CHARA_RSC_REQUEST_RELEASE));
  ASSERT_TRUE(PostCharaRscRequest(loader_, player, CHARA_RSC_REQUEST_PLAYER_RELEASE));
  StartCharaRscRequests(loader_);
  EXPECT_EQ(HoldFlags(60), kRscHoldReleaseStarted);
  EXPECT_EQ(HoldFlags(61), 0);
  EXPECT_EQ(HoldFlags(62), kRscHoldReleaseStarted);
  EXPECT_EQ(HoldFlags(63), kRscHoldReleaseStarted);
  EXPECT_EQ(loader_->startCountdown, 30);
}

TEST_F(CharaRscLoaderTest, AFullRequestArrayPostsNothing) {
  Start(0);
  CActVordaRscInfo* slot = Vorda(0, 5);
  for (uint32_t i = 0; i < loader_->requestCount; ++i) ASSERT_TRUE(PostCharaRscRequest(loader_, slot, 0));
  CActVordaRscInfo* other = Vorda(1, 6);
  EXPECT_FALSE(PostCharaRscRequest(loader_, other, 0));
  EXPECT_FALSE(other->TestState(kRscQueued));
  EXPECT_FALSE(PostCharaRscRequest(loader_, other, 6));
}

// While a pass is counted down or walked, ending a talk or watch or a
// weapon change leaves its mode or refresh for the pass after completion:
// choosing now would post over the requests the walker reads.
TEST_F(CharaRscLoaderTest, EndingTalkOrWatchDuringAPassWaitsForItsCompletion) {
  Start(0);
  auto* player = &loader_->groups.player[0];
  player->charaId = 2308;
  World().playerInUse[0] = true;
  World().players[0].hasEquipment = true;
  World().players[0].weaponIds[0] = 5000;
  struct Case {
    const char* name;
    void (*call)(CharaRscLoader*);
    int32_t mode;
    int32_t pending;
    uint8_t refresh;
  };
  const Case cases[] = {
      {"talk", [](CharaRscLoader* l) { EndCharaRscTalk(l); }, 2, 4, 0},
      {"watch", [](CharaRscLoader* l) { EndCharaRscWatch(l); }, 3, 2, 0},
      {"weapons", [](CharaRscLoader* l) { CheckCharaRscPlayerWeapons(l); }, 4, -1, 1},
  };
  for (const Case& c : cases) {
    for (int32_t state : {2, 3, 0}) {
      loader_->mode = c.mode;
      loader_->pendingMode = -1;
      loader_->playerRefresh = 0;
      loader_->state = state;
      c.call(loader_);
      EXPECT_EQ(loader_->state, state == 0 ? 1 : state) << c.name << " " << state;
      EXPECT_EQ(loader_->pendingMode, c.pending) << c.name << " " << state;
      EXPECT_EQ(loader_->playerRefresh, c.refresh) << c.name << " " << state;
    }
  }
}

// ------------------------------------------------------------ the players ---

TEST_F(CharaRscLoaderTest, PlayerWeaponsComparedWithTheEquipment) {
  Start(0);
  auto* player = &loader_->groups.player[0];
  player->charaId = 2308;
  World().playerInUse[0] = true;
  World().players[0].hasEquipment = false;
  loader_->state = 0;
  EXPECT_FALSE(CheckCharaRscPlayerWeapons(loader_));  // both read -1, as stored
  World().players[0].hasEquipment = true;
  World().players[0].weaponIds[0] = 5000;  // past the weapons: the type reads -1
  EXPECT_TRUE(CheckCharaRscPlayerWeapons(loader_));
  EXPECT_EQ(loader_->playerRefresh, 1);
  EXPECT_EQ(loader_->state, 1);
  EXPECT_EQ(loader_->idle, 0);
}

TEST_F(CharaRscLoaderTest, LoadPlayerNowPostsAPlayerLoadAndWaits) {
  Start(0);
  loader_->mode = 4;
  auto* player = &loader_->groups.player[1];
  player->charaId = 2309;
  player->weaponIds[0] = 7;
  player->costume = 3;
  player->SetState(RscStepWanted(1) | RscStepDone(1) | RscStepLoadSuppress(1) | RscStepDone(0));
  World().playerInUse[1] = true;
  World().players[1].hasEquipment = true;
  World().players[1].weaponIds[0] = 9;
  // A batch in state 2 is completed first.
  CActVordaRscInfo* slot = Vorda(0, 5);
  ASSERT_TRUE(PostCharaRscRequest(loader_, slot, CHARA_RSC_REQUEST_RELEASE));
  loader_->state = 2;
  LoadPlayerCharaRscNow(1);
  EXPECT_FALSE(slot->TestState(kRscQueued));
  EXPECT_EQ(player->previousWeaponIds[0], 7);
  EXPECT_EQ(player->weaponIds[0], 9);
  EXPECT_EQ(player->previousCostume, 3);
  EXPECT_FALSE(player->TestState(RscStepDone(1) | RscStepLoadSuppress(1)));
  EXPECT_TRUE(player->TestState(RscStepDone(9)));
  EXPECT_TRUE(player->TestState(RscStepDone(0)));
  EXPECT_EQ(World().walks.load(), 1);
  EXPECT_EQ(loader_->state, 3);
  EXPECT_EQ(loader_->requests[0].kind, CHARA_RSC_REQUEST_PLAYER_LOAD);
  loader_->mode = 7;
  ResetCharaRscRequests(loader_);
  LoadPlayerCharaRscNow(1);
  EXPECT_EQ(World().walks.load(), 1);  // nothing in mode 7
}

// An event scene's players are its own: the player's load there leaves a
// batch waiting in state 3 with its job still queued, so the job walks it
// and the pass completes.
TEST_F(CharaRscLoaderTest, AnEventScenesPlayerLoadLeavesTheQueuedJobToItsBatch) {
  Start(kFlagEvent);
  ASSERT_EQ(loader_->mode, 7);
  CActVordaRscInfo* slot = Vorda(0, 5);
  ASSERT_TRUE(PostCharaRscRequest(loader_, slot, CHARA_RSC_REQUEST_LOAD));
  loader_->state = 3;
  loader_->jobWanted = 1;
  UpdateCharaRscLoaderJob(loader_);
  ASSERT_TRUE(IsCharaRscJobQueued());
  LoadPlayerCharaRscNow(0);
  EXPECT_TRUE(IsCharaRscJobQueued());
  EXPECT_EQ(loader_->jobArmed, 1);
  EXPECT_EQ(loader_->state, 3);
  EXPECT_TRUE(slot->TestState(kRscQueued));
  EXPECT_EQ(World().walks.load(), 0);
  RunCharaRscJob();
  OnCharaRscJobDone(kBackReadDone, 0);
  UpdateCharaRscLoader(loader_);
  EXPECT_EQ(World().walks.load(), 1);
  EXPECT_EQ(loader_->state, 0);
  EXPECT_FALSE(slot->TestState(kRscQueued));
}

// The reload on reader 0 in state 3: the batch in flight is completed and
// its job disarmed there; the actor's hold flags are the scene thread's, set
// by the next frame's completion.
TEST_F(CharaRscLoaderTest, AReloadCompletesTheBatchInFlightAndTheNextFrameMarksThePlayersActor) {
  Start(0);
  auto* player = &loader_->groups.player[0];
  player->charaId = 2308;
  World().playerInUse[0] = true;
  World().players[0].actor = 70;
  Actor(70);
  manager_->holdFlags[70] = 0;
  CActVordaRscInfo* slot = Vorda(0, 5);
  ASSERT_TRUE(PostCharaRscRequest(loader_, slot, CHARA_RSC_REQUEST_RELEASE));
  loader_->state = 3;
  loader_->jobWanted = 1;
  loader_->jobArmed = 1;
  ReloadPlayerCharaRscNow(loader_, 0);
  EXPECT_FALSE(slot->TestState(kRscQueued));
  EXPECT_EQ(loader_->requests[0].kind, -1);
  EXPECT_EQ(loader_->jobWanted, 0);
  EXPECT_EQ(loader_->jobArmed, 0);
  EXPECT_EQ(World().walks.load(), 0);
  EXPECT_EQ(HoldFlags(70), 0);
  EXPECT_EQ(loader_->state, 3);
  EXPECT_EQ(loader_->jobDone, 1);
  UpdateCharaRscLoader(loader_);
  EXPECT_EQ(HoldFlags(70), kRscHoldReleaseStarted | kRscHoldLoaded | kRscHoldPlayerEvent);
  EXPECT_EQ(loader_->state, 0);
  manager_->holdFlags[70] = 0;
  UpdateCharaRscLoader(loader_);
  EXPECT_EQ(HoldFlags(70), 0);  // marked once
}

// The player's synchronous load runs as a scene job on reader 0 while the
// scene thread steps its passes; the scene's completion clears its request.
// Both sides hold the loader's lock around the requests (checked under the
// thread sanitizer).
std::atomic<int32_t> g_playerLoadsDone{0};
// The scene's job hands its batch to the next frame as a finished job, on
// reader 0 and under the loader's lock: completing it from the readers'
// notify instead could meet a later pass whose own job is queued, and the
// scene would then choose while that job walks.
// How long a loop over frames waits for the readers to finish their share.
constexpr std::chrono::seconds kThreadedLoopLimit{120};

void PlayerLoadSceneJob() {
  LoadPlayerCharaRscNow(0);
  CharaRscLoader* loader = GetCharaRscLoader();
  hxgl::CDX9CriticalSection* lock = EnterCharaRscLoaderLock(loader);
  if (loader->state == 3 && loader->jobWanted == 0 && loader->jobArmed == 0) SetCharaRscJobDoneState(loader);
  LeaveCharaRscLoaderLock(lock);
}
void PlayerLoadSceneDone(uint32_t state, uint32_t) {
  if (state != kBackReadDone && state != kBackReadAborted) return;
  CancelBackRead(0, &PlayerLoadSceneJob);
  g_playerLoadsDone.fetch_add(1);
}

TEST_F(CharaRscLoaderTest, APlayerLoadOnReaderZeroWhileFramesStep) {
  ASSERT_TRUE(StartBackReaders());
  Start(0);
  World().ticks = 100;
  auto* player = &loader_->groups.player[0];
  player->charaId = 2308;
  World().playerInUse[0] = true;
  World().players[0].hasEquipment = true;
  CActVordaRscInfo* slot = Vorda(0, 5);
  World().posts = {{slot, CHARA_RSC_REQUEST_LOAD}};
  g_playerLoadsDone = 0;
  int32_t requested = 0;
  // Bounded by time, not by frames: on a loaded machine the readers may get
  // few turns in many frames.
  const auto deadline = std::chrono::steady_clock::now() + kThreadedLoopLimit;
  for (int32_t frame = 0; g_playerLoadsDone.load() < 300 && std::chrono::steady_clock::now() < deadline; ++frame) {
    Frame();
    // Every few frames, so passes of the loader's own run in between.
    if (frame % 5 == 0 && requested == g_playerLoadsDone.load() && !HasBackReadRequest(0, &PlayerLoadSceneJob)) {
      if (RequestBackRead(0, &PlayerLoadSceneJob, &PlayerLoadSceneDone, 64)) ++requested;
    }
    // The next pass loads again.
    if (loader_->state == 0) slot->ClearState(RscStepDone(0) | RscStepDone(1));
    if (frame % 8 == 0) std::this_thread::yield();
  }
  EXPECT_EQ(g_playerLoadsDone.load(), 300);
  EXPECT_GT(World().walks.load(), 300);  // its own walks and some passes'
  ASSERT_TRUE(FramesUntil(0));
  for (uint32_t i = 0; i < loader_->requestCount; ++i) EXPECT_EQ(loader_->requests[i].kind, -1) << i;
}

// --------------------------------------------------------- the lead actor ---

// Actor 0 is marked as checked each time; a shown lead actor of character
// 1701 whose resources are not ready asks for its refresh. The unit kinds
// 49..66 ask the talk and watch question, the others the main one.
TEST_F(CharaRscLoaderTest, TheLeadActorAsksForItsRefreshOnlyWhenNotReady) {
  Start(0);
  CheckLeadActorCharaRsc(manager_);  // no actor 0: nothing to check
  EXPECT_EQ(HoldFlags(0), 0);
  Row(1701)->officer = 10;  // a Vorda character
  Row(1702)->officer = 11;
  CActVordaRscInfo* slot = Vorda(0, 1701);
  slot->SetState(RscStepDone(0) | RscStepDone(1));
  loader_->mode = 1;  // no event cast: only the talk and watch question sees the slot
  struct Case {
    const char* what;
    int32_t kind;
    int32_t chara;
    uint32_t statusFlags;
    uint16_t hold;
  } cases[] = {
      {"a unit kind, ready for a talk", 49, 1701, 0, 0},
      {"a unit kind at the end of the range", 66, 1701, 0, 0},
      {"another kind, not ready in mode 1", 0, 1701, 0, kRscHoldReleaseStarted},
      {"another character, not ready", 0, 1702, 0, 0},
      {"hidden", 0, 1701, 0x10000, 0},
  };
  for (const Case& c : cases) {
    CActDataBase* actor = PlaceTestActor(manager_, c.kind, 0);
    ASSERT_NE(actor, nullptr) << c.what;
    auto* status = static_cast<FakeStatus*>(actor->GetStatus());
    status->charaId = c.chara;
    status->SetFlags(c.statusFlags, 0);
    manager_->holdFlags[0] = 0;
    CheckLeadActorCharaRsc(manager_);
    EXPECT_EQ(HoldFlags(0), c.hold) << c.what;
    EXPECT_TRUE(TestStatusFlags(status, 0, 1u << 26)) << c.what;
    DestroyActorAt(0);
    ASSERT_EQ(manager_->actors[0], nullptr) << c.what;
  }
}

// --------------------------------------------------------------- readiness ---

TEST_F(CharaRscLoaderTest, ReadinessQueries) {
  Start(0);
  auto* talk = &loader_->groups.talk[0];
  EXPECT_FALSE(IsCharaRscTalkReady(loader_));
  talk->SetState(RscStepWanted(0) | RscStepDone(0));
  EXPECT_TRUE(IsCharaRscTalkReady(loader_));
  talk->SetState(kRscQueued);
  EXPECT_FALSE(IsCharaRscTalkReady(loader_));

  loader_->mode = 4;
  EXPECT_FALSE(IsCharaRscWatchReady(loader_));
  loader_->mode = 3;
  CActVordaRscInfo* slot = Vorda(0, 5);
  slot->state.flags = 0x2;
  EXPECT_FALSE(IsCharaRscWatchReady(loader_));
  slot->SetState(RscStepDone(0) | RscStepDone(1));
  EXPECT_TRUE(IsCharaRscWatchReady(loader_));
  loader_->mode = 1;  // the watched unit is the choosers' to judge
  EXPECT_FALSE(IsCharaRscWatchReady(loader_));

  loader_->state = 2;
  EXPECT_FALSE(IsCharaRscLoaderIdle());
  EXPECT_FALSE(IsCharaRscLoaderSettled(loader_));
  loader_->state = 1;
  EXPECT_TRUE(IsCharaRscLoaderIdle());
  EXPECT_TRUE(IsCharaRscLoaderSettled(loader_));
}

// ------------------------------------------------------- threads and passes ---

// Many passes on the real reader while the scene thread reads the slots'
// queued bits and readiness as the walker sets done bits.
TEST_F(CharaRscLoaderTest, TwoThousandPassesWithTheSceneReadingAlongside) {
  ASSERT_TRUE(StartBackReaders());
  Start(0);
  World().ticks = 100;
  CActVordaRscInfo* slot = Vorda(0, 5);
  auto* talk = &loader_->groups.talk[0];
  World().posts = {{slot, CHARA_RSC_REQUEST_LOAD}, {talk, CHARA_RSC_REQUEST_LOAD}};
  int32_t passes = 0;
  int32_t reads = 0;
  int32_t previous = 0;
  const auto deadline = std::chrono::steady_clock::now() + kThreadedLoopLimit;
  for (int32_t frame = 0; passes < 2000 && std::chrono::steady_clock::now() < deadline; ++frame) {
    Frame();
    reads += slot->TestState(kRscQueued) ? 1 : 0;
    reads += IsCharaRscTalkReady(loader_) ? 1 : 0;
    reads += IsCharaRscLoaderIdle() ? 1 : 0;
    if (World().walks.load() != previous && loader_->state == 0) {
      previous = World().walks.load();
      ++passes;
      // The next pass loads again.
      slot->ClearState(RscStepDone(0) | RscStepDone(1));
      talk->ClearState(RscStepDone(0) | RscStepDone(1));
    }
    if (frame % 8 == 0) std::this_thread::yield();
  }
  EXPECT_EQ(passes, 2000);
  EXPECT_GT(reads, 0);
}

}  // namespace
