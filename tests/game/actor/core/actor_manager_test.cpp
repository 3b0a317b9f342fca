// The actor manager: handles, lists and the deletion queue, the mode word,
// the life cycle on a test heap, pairs and stage ids.

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "engine/physics/ik/ik_worker.h"
#include "game/actor/core/actor_draw_lists.h"
#include "game/actor/core/actor_manager.h"
#include "game/actor/core/actor_removal.h"
#include "game/battle/mode/game_mode_state.h"
#include "tests/game/actor/core/actor_fixture.h"
#include "tests/support/test_allocator.h"

namespace {

using ManagerLog = std::vector<std::string>;

int CountIn(const ManagerLog& log, const std::string& entry) {
  return static_cast<int>(std::count(log.begin(), log.end(), entry));
}

// Counts up to the first null entry, or to N when the array is full, so an entry behind a gap is
// not counted.
template <size_t N>
int ListLength(CActDataBase* const (&list)[N]) {
  int n = 0;
  while (n < static_cast<int>(N) && list[n] != nullptr) ++n;
  return n;
}

// Free blocks form a chain through their own memory: the first pointer in each free block is the
// address of the next one. The count is therefore only valid while nobody else takes or returns
// blocks.
int FreeBlocks(const ActorPool& pool) {
  int n = 0;
  for (void* block = pool.head; block != nullptr; block = *static_cast<void**>(block)) ++n;
  return n;
}

// ------------------------------------------------------------------ handles

using ActorHandleTest = ActorCoreTest;

// A handle is the slot index with the slot's generation in the top byte. Generation 0 at index 300
// gives plain 300, and the release moves the generation to 1, so the next actor in the same slot
// gets 0x0100012C and the old handle no longer matches.
TEST_F(ActorHandleTest, ReleaseKillsOldHandlesAndReuseGivesNewOnes) {
  CActDataBase* first = PlaceTestActor(manager_, 49, 300);
  ASSERT_NE(first, nullptr);
  const uint32_t old = MakeActorHandle(first);
  EXPECT_EQ(old, 300u);
  EXPECT_TRUE(IsActorHandleAlive(old));
  DestroyActorNow(first, manager_);
  EXPECT_FALSE(IsActorHandleAlive(old));

  CActDataBase* second = PlaceTestActor(manager_, 49, 300);
  ASSERT_NE(second, nullptr);
  ActorLink link{};
  MakeActorHandle(second, &link);
  EXPECT_EQ(link.actor, second);
  EXPECT_EQ(link.handle, (1u << 24) | 300u);
  EXPECT_TRUE(IsActorHandleAlive(link.handle));
  EXPECT_FALSE(IsActorHandleAlive(old));
}

TEST_F(ActorHandleTest, GenerationsWrapAfter255Releases) {
  CActDataBase* actor = PlaceTestActor(manager_, 127, 1802);
  const uint32_t first = MakeActorHandle(actor);
  // The generation is back at 0 on the 255th release (i == 254), one release sooner than a plain
  // byte overflow would bring it. A handle kept across exactly that many releases of its slot
  // therefore counts as alive again, for a different actor.
  for (int i = 0; i < 255; ++i) {
    DestroyActorNow(actor, manager_);
    actor = PlaceTestActor(manager_, 127, 1802);
    ASSERT_NE(actor, nullptr);
    EXPECT_EQ(IsActorHandleAlive(first), i == 254) << i;
  }
  EXPECT_EQ(manager_->generations[1802], 0);
}

TEST_F(ActorHandleTest, HandlesThatNeverHoldAnActor) {
  CActDataBase* marked = PlaceTestActor(manager_, 0, 5);
  // The slot and the generation of this actor still match its handle. The leaving-play flag alone
  // makes the handle dead.
  marked->GetStatus()->SetFlags(kStatusLeavingPlay, 0);
  struct Case {
    const char* name;
    uint32_t handle;
  } const cases[] = {
      {"no actor", kNoActorHandle},
      {"index 1,803", 1803u},
      {"empty slot", 6u},
      {"marked actor", MakeActorHandle(marked)},
      {"wrong generation", (1u << 24) | 5u},
  };
  for (const Case& c : cases) EXPECT_FALSE(IsActorHandleAlive(c.handle)) << c.name;
}

// -------------------------------------------------------------------- lists

using ActorListTest = ActorCoreTest;

TEST_F(ActorListTest, FullCategoryListDropsTheActorButRegistersIt) {
  std::vector<std::unique_ptr<FakeActor>> actors;
  // The category list has room for 105 actors, so the one with i == 105 reaches only the
  // registered list. Neither list takes ownership: the vector keeps the fakes alive.
  for (int i = 0; i < 106; ++i) {
    actors.push_back(std::make_unique<FakeActor>());
    RegisterActor(manager_, 1, actors.back().get());
  }
  EXPECT_EQ(ListLength(manager_->registered), 106);
  EXPECT_EQ(manager_->registered[105], actors[105].get());
  EXPECT_EQ(ListLength(manager_->category1), 105);
  EXPECT_EQ(manager_->category1[104], actors[104].get());
  // The fakes die with the vector, so they have to leave the manager's lists first. The last one
  // was never in the category list, and removing it must still take it off the registered list.
  for (auto& actor : actors) UnregisterActor(1, actor.get(), manager_);
  EXPECT_EQ(ListLength(manager_->registered), 0);
  EXPECT_EQ(ListLength(manager_->category1), 0);
  ActorLog().clear();
}

TEST_F(ActorListTest, RemovalKeepsTheListNullTerminated) {
  FakeActor a, b, c, absent;
  struct Case {
    const char* name;
    CActDataBase* removed;
    std::vector<CActDataBase*> left;
  } const cases[] = {
      {"first", &a, {&b, &c}},
      {"middle", &b, {&a, &c}},
      {"last", &c, {&a, &b}},
      {"absent", &absent, {&a, &b, &c}},
  };
  for (const Case& test : cases) {
    // Each case starts again from the order a, b, c. Removing a must close the gap and leave b, c,
    // null, because readers of the list stop at the first null.
    for (CActDataBase* actor : {&a, &b, &c}) RegisterActor(manager_, 2, static_cast<CActDataBase*>(actor));
    UnregisterActor(2, test.removed, manager_);
    for (size_t i = 0; i < test.left.size(); ++i) EXPECT_EQ(manager_->category2[i], test.left[i]) << test.name;
    EXPECT_EQ(manager_->category2[test.left.size()], nullptr) << test.name;
    EXPECT_EQ(ListLength(manager_->registered), static_cast<int>(test.left.size())) << test.name;
    // This pass also unregisters the actor the case has already removed, which has to be harmless.
    for (CActDataBase* actor : {&a, &b, &c}) UnregisterActor(2, static_cast<CActDataBase*>(actor), manager_);
    EXPECT_EQ(ListLength(manager_->category2), 0) << test.name;
  }
  ActorLog().clear();
}

TEST_F(ActorListTest, AnActorIsQueuedForDeletionOnceWhicheverPathQueuesIt) {
  CActDataBase* locked = PlaceTestActor(manager_, 49, 300);
  CActDataBase* unlocked = PlaceTestActor(manager_, 49, 301);
  // The second call finds the actor already queued and adds nothing. The same holds when the two
  // paths are mixed: unlocked is queued without the lock first, and the later QueueActorDeletion
  // leaves its flags exactly as they were.
  QueueActorDeletion(locked, manager_);
  QueueActorDeletion(locked, manager_);
  QueueActorDeletionUnlocked(unlocked, manager_);
  QueueActorDeletion(unlocked, manager_);
  EXPECT_EQ(ListLength(manager_->deferredDeletions), 2);
  EXPECT_EQ(locked->GetStatus()->FirstFlags(), kStatusDeletionSet);
  EXPECT_EQ(unlocked->GetStatus()->FirstFlags(), kStatusUnlockedDeletionSet);
  EXPECT_EQ(unlocked->GetStatus()->SecondFlags(), kStatusSecondQueued);
  // The unlocked path leaves handles alive until the drain.
  const uint32_t handle = MakeActorHandle(unlocked);
  EXPECT_TRUE(IsActorHandleAlive(handle));
  // The locked path kills the handle at once through the status flags, although the actor still
  // sits in its slot.
  EXPECT_FALSE(IsActorHandleAlive(MakeActorHandle(locked)));

  // The drain destroys both actors, one status destructor each, then empties the queue and the
  // slot. Only now does the handle from the unlocked path die.
  ProcessDeferredDeletions(manager_);
  EXPECT_EQ(CountIn(ActorLog(), "~Status"), 2);
  EXPECT_EQ(manager_->deferredDeletions[0], nullptr);
  EXPECT_EQ(manager_->actors[300], nullptr);
  EXPECT_FALSE(IsActorHandleAlive(handle));
}

TEST_F(ActorListTest, DrainSkipsAnActorReleasedSinceItWasQueued) {
  CActDataBase* actor = PlaceTestActor(manager_, 94, -1);
  ASSERT_NE(actor, nullptr);
  // Counted while the actor holds its block, so one proper release must show up as exactly one
  // more free block.
  const int freeBefore = FreeBlocks(manager_->pools[7]);
  QueueActorDeletion(actor, manager_);
  DestroyActorNow(actor, manager_);
  ActorLog().clear();
  // The queue was filled before the actor was destroyed, so the drain must notice that the actor
  // is gone. Releasing it again would log a second destruction and put the same block on the free
  // chain twice.
  ProcessDeferredDeletions(manager_);
  EXPECT_TRUE(ActorLog().empty());
  EXPECT_EQ(FreeBlocks(manager_->pools[7]), freeBefore + 1);
}

TEST_F(ActorListTest, DrainOfConcurrentQueueingStoresEachActorOnce) {
  CActDataBase* actor = PlaceTestActor(manager_, 49, 300);
  std::vector<std::thread> jobs;
  // Four threads race to queue the same actor. Testing for an earlier request and storing the
  // entry have to act as one step, or the actor would appear more than once.
  for (int j = 0; j < 4; ++j) jobs.emplace_back([&] { QueueActorDeletion(actor, manager_); });
  for (std::thread& job : jobs) job.join();
  EXPECT_EQ(ListLength(manager_->deferredDeletions), 1);
}

TEST_F(ActorListTest, DestroyAllActorsLeavesAFrozenUnitListAlone) {
  CActDataBase* unit = PlaceTestActor(manager_, 0, 3);
  manager_->unitActors[0] = unit;
  // While this is non-zero, DestroyAllActors empties the registered list but does not touch
  // unitActors. The entry that stays behind is only compared here, never followed.
  manager_->unitListFreeze = 1;
  DestroyAllActors(manager_);
  EXPECT_EQ(manager_->unitActors[0], unit);  // left for the reporter to empty
  EXPECT_EQ(ListLength(manager_->registered), 0);

  manager_->unitListFreeze = 0;
  CActDataBase* other = PlaceTestActor(manager_, 0, 4);
  manager_->unitActors[0] = other;
  // Ends the list after the new first entry, so the second call works on a list of one actor.
  manager_->unitActors[1] = nullptr;
  DestroyAllActors(manager_);
  EXPECT_EQ(manager_->unitActors[0], nullptr);
}

TEST_F(ActorListTest, ReleasedIndicesGoBackOnlyToTheirRings) {
  ActorIndexRing& vehicles = manager_->indexRings[0];
  // This count is read before the vehicle is placed, so the check covers placing and releasing
  // together: the ring must end as long as it began.
  const int32_t vehiclesBefore = vehicles.count;
  CActDataBase* vehicle = PlaceTestActor(manager_, 47, 152);
  ASSERT_NE(vehicle, nullptr);
  DestroyActorNow(vehicle, manager_);
  EXPECT_EQ(vehicles.count, vehiclesBefore);

  CActDataBase* unit = PlaceTestActor(manager_, 0, 20);
  // Flags left on the slot would pass to the next actor placed at index 20, so the release has to
  // clear them.
  manager_->holdFlags[20] = 0x43;
  DestroyActorNow(unit, manager_);
  EXPECT_EQ(manager_->holdFlags[20], 0);

  ActorIndexRing& actors = manager_->indexRings[1];
  CActDataBase* actor = PlaceTestActor(manager_, 49);
  const int32_t index = actor->GetStatus()->index;
  EXPECT_EQ(index, 300);
  // Read after the actor is placed, unlike the vehicle count above, so the release itself shows as
  // one more entry.
  const int32_t before = actors.count;
  DestroyActorNow(actor, manager_);
  EXPECT_EQ(actors.count, before + 1);
  // Entries run from head and wrap at the capacity, so the newest is at (head + count - 1) %
  // capacity. With head 10, count 3 and capacity 12 that is entry 0. The released index is
  // expected there, at the tail.
  EXPECT_EQ(actors.entries[(actors.head + actors.count - 1) % actors.capacity], 300);
}

TEST_F(ActorListTest, SpawnQueuesDropBeyondTheirCapacity) {
  SpawnRequest request;
  InitActorRequestRecord(&request, 49, 300);
  // Requests past the capacity are dropped and the count stops at the limit, so the count remains
  // usable as a loop bound over the queue.
  for (int i = 0; i < 130; ++i) AppendSpawnRequest(manager_, request);
  EXPECT_EQ(manager_->spawnCount, kSpawnQueueCapacity);
  ObjectSpawnRequest object;
  InitObjectSpawnRequest(&object);
  for (int i = 0; i < 101; ++i) AppendObjectSpawnRequest(manager_, object);
  EXPECT_EQ(manager_->objectSpawnCount, kObjectSpawnQueueCapacity);
}

TEST_F(ActorListTest, TraceRecordsAreReadOnlyWhenValid) {
  TraceRecord record{{1, 2, 3, 4, 4499, 6}};
  StoreTraceRecord(1, record, manager_);
  // The first argument picks the channel. Channel 2 is refused, and the count for channel 1 stays
  // at the single record stored above.
  StoreTraceRecord(2, record, manager_);  // ignored
  TraceRecord out;
  EXPECT_TRUE(ReadTraceRecord(1, 0, manager_, &out));
  EXPECT_EQ(out.words[5], 6);
  EXPECT_EQ(manager_->traceWritten[1], 1);
  EXPECT_FALSE(ReadTraceRecord(1, 1, manager_, &out));
  // A failed read does not leave the caller with the previous record: word 4 was 4499 after the
  // good read and is -1 now.
  EXPECT_EQ(out.words[4], -1);
  EXPECT_FALSE(ReadTraceRecord(0, 20, manager_, &out));
}

// --------------------------------------------------------------- mode word

class SelectActorModeTest : public ActorCoreTest {
 protected:
  // Static because the service below is a lambda without captures and can only reach data that is
  // not part of the test object.
  static inline uint32_t frameFlags = 0;
  void SetUp() override {
    ActorCoreTest::SetUp();
    services_->isCurrentFrameFlag = [](uint32_t bits) { return (frameFlags & bits) != 0; };
  }
  void TearDown() override {
    ClearModeFlags();
    // A static keeps its value from one test to the next, so the screen bits have to be put back
    // by hand.
    frameFlags = 0;
    ActorCoreTest::TearDown();
  }
  static void ClearModeFlags() {
    // Asks for every bit of both mode words to be cleared; the commit that follows applies the
    // request.
    RequestClearGameModeFlags(~0u, ~0u);
    CommitGameModeRequests();
  }
};

TEST_F(SelectActorModeTest, WordFollowsTheModeFlagsAndTheScreen) {
  // Each row gives the two committed mode words, the screen bits, the mode-four request and the
  // expected word. With nothing set the result is 0x1. The last row fixes a priority: screen bit
  // 32 and the mode-four request each give 0x4 alone, but mode flag 0x1000 wins over both and
  // gives 0x2.
  struct Case {
    uint32_t wordA, wordB, screen;
    uint8_t modeFour;
    uint32_t expected;
  } const cases[] = {
      {0, 0, 0, 0, 0x1},
      {0x800000, 0x100, 0, 0, 0x1 | 0x1000 | 0x20},
      {0x1000, 0, 0, 0, 0x2},
      {0x2000000, 0, 0, 0, 0x11},
      {0x2, 0, 0, 0, 0x41},
      {0, 0, 32, 0, 0x4},
      {0, 0, 0, 1, 0x4},
      {0, 0, 64, 0, 0x8},
      {0x1000, 0, 32, 1, 0x2},
  };
  ActorSystemGlobals& globals = GetActorSystemGlobals();
  for (const Case& c : cases) {
    ClearModeFlags();
    SetGameFlags(c.wordA, c.wordB);
    CommitGameModeRequests();
    frameFlags = c.screen;
    globals.modeFourRequest = c.modeFour;
    // The counter, the clock and the second view start with leftover values, so the zeros checked
    // below can only come from SelectActorMode.
    globals.frameCounter = 99;
    globals.clock = 3.0f;
    globals.viewActive[1] = 1;
    SelectActorMode();
    EXPECT_EQ(globals.requestedFlags.load(), c.expected) << std::hex << c.wordA << " " << c.screen;
    EXPECT_EQ(globals.frameFlags.load(), c.expected);
    // The mode-four request is used up by the call even when another rule decided the mode, as in
    // the last row.
    EXPECT_EQ(globals.modeFourRequest.load(), 0);
    EXPECT_EQ(globals.frameCounter, 0u);
    EXPECT_EQ(globals.clock, 0.0f);
    EXPECT_EQ(globals.viewActive[1].load(), 0);  // no second view shown
  }
}

TEST_F(SelectActorModeTest, RequestedFlagsReachTheFrameAtItsStart) {
  ActorSystemGlobals& globals = GetActorSystemGlobals();
  SelectActorMode();
  // Setting and clearing touch only the requested word, which goes from 0x1 to 0x301 and then to
  // 0x300. The frame word stays at 0x1 until BeginActorFrame copies the request over, so code
  // running within a frame sees one steady value.
  SetActorFlags(0x300);
  ClearActorFlags(0x1);
  EXPECT_EQ(globals.frameFlags.load(), 0x1u);
  globals.requestedStepFactor = 0.5f;
  BeginActorFrame();
  EXPECT_EQ(globals.frameFlags.load(), 0x300u);
  EXPECT_EQ(globals.stepFactor, 0.5f);
  // The step factor request lasts for one frame: it is taken over as 0.5 and then returns to 1.0,
  // so the next frame runs at normal speed unless someone asks again.
  EXPECT_EQ(globals.requestedStepFactor, 1.0f);
  EXPECT_EQ(globals.viewActive[0].load(), 1);
}

// --------------------------------------------------------------- life cycle

std::vector<std::string>& LoaderCalls() {
  // A function-local static, so the service lambdas below can reach it without captures. It
  // outlives each test, which is why SetUp clears it.
  static std::vector<std::string> calls;
  return calls;
}

class ActorLifeCycleTest : public ActorCoreTest {
 protected:
  void SetUp() override {
    ActorCoreTest::SetUp();
    LoaderCalls().clear();
    services_->stopCharaRscLoader = [] { LoaderCalls().push_back("stop"); };
    services_->resetActorRscSet = [] { LoaderCalls().push_back("reset set"); };
    services_->destroyCharaRscLoader = [] { LoaderCalls().push_back("destroy"); };
    services_->releaseCharaRscForFlush = [] { LoaderCalls().push_back("release"); };
    services_->releaseStageEnvId = [](int32_t id) { LoaderCalls().push_back("stage " + std::to_string(id)); };
  }
};

TEST_F(ActorLifeCycleTest, FlushKeepsQueuedSpawnsAndResetClearsThem) {
  SpawnRequest request;
  InitActorRequestRecord(&request, 49, 300);
  AppendSpawnRequest(manager_, request);
  PlaceTestActor(manager_, 49);
  // Starts the queue so that the flush has an active one to shut down.
  StartRscReleaseQueue(&manager_->releaseQueue);
  FlushActorSystem();
  EXPECT_EQ(manager_->spawnCount, 1);
  EXPECT_EQ(manager_->spawnQueue[0].kind, 49);
  EXPECT_EQ(ListLength(manager_->registered), 0);
  EXPECT_EQ(manager_->releaseQueue.queueState, 0);  // later releases happen at once
  EXPECT_EQ(LoaderCalls(), (ManagerLog{"release"}));
  ResetActorSystem();
  EXPECT_EQ(manager_->spawnCount, 0);
  // Resetting the count alone would leave the old request readable in the first entry, so the
  // record itself returns to its empty kind, -1.
  EXPECT_EQ(manager_->spawnQueue[0].kind, -1);
}

TEST_F(ActorLifeCycleTest, ResetShutsDownLiveActorsAndGivesTheHeapBack) {
  CActDataBase* a = PlaceTestActor(manager_, 0, 1);
  CActDataBase* b = PlaceTestActor(manager_, 94);
  PlaceTestPair(manager_, a, b, 0, 0);
  // Actor b is now registered, part of a pair and waiting for deletion all at once. The count of
  // two status destructors below shows that the reset still destroys it only once.
  QueueActorDeletion(b, manager_);
  StoreStageId(manager_, 42);
  ASSERT_NE(manager_->frame.rig.wake, nullptr);  // the rig context was set up
  EXPECT_EQ(ResetActorSystem(), 0);
  EXPECT_EQ(manager_->frame.rig.wake, nullptr);  // and released with the manager's blocks
  EXPECT_EQ(CountIn(ActorLog(), "Status.Reset"), 2);
  EXPECT_EQ(CountIn(ActorLog(), "~Status"), 2);
  EXPECT_EQ(CountIn(ActorLog(), "Pair.Release"), 1);
  // The order matters to this check: the stored stage id is given back first, then the loader is
  // stopped, and the resource set is reset last.
  EXPECT_EQ(LoaderCalls(), (ManagerLog{"stage 42", "stop", "reset set"}));
  // The heap returns to its size just after creation, not to emptyHeap_ as it does after
  // DestroyActorSystem. The manager's own block stays allocated, and the lines below still read
  // from it.
  EXPECT_EQ(Heap().GetFreeBytes(), createdHeap_);
  EXPECT_TRUE(Heap().Verify());
  EXPECT_EQ(manager_->actors[1], nullptr);
  EXPECT_EQ(manager_->pools[0].buffer, nullptr);
  EXPECT_EQ(GetActorSystemGlobals().requestedFlags.load(), 0u);
  // A reset manager is set up again before reuse.
  ASSERT_TRUE(SetUpActorManager(manager_));
  EXPECT_NE(manager_->frame.rig.wake, nullptr);
  EXPECT_NE(PlaceTestActor(manager_, 49), nullptr);
}

// The actors' IK trees are made after the set-up, so their workers start
// at the priority it leaves behind.
TEST_F(ActorLifeCycleTest, SetUpPutsTheIkWorkersAtTheLowestPriority) {
  // The priority is shared by the whole process, so the test saves it here and restores it at the
  // end.
  const int32_t before = hxgl::GetIkWorkerPriority();
  EXPECT_EQ(ResetActorSystem(), 0);
  // Any value other than the expected -2 would do; it proves that the set-up writes the priority
  // and did not just find it there.
  hxgl::SetIkWorkerPriority(0);
  ASSERT_TRUE(SetUpActorManager(manager_));
  EXPECT_EQ(hxgl::GetIkWorkerPriority(), -2);
  hxgl::SetIkWorkerPriority(before);
}

// A reset between battles keeps the draw command buffer and the display
// lists the scene made: the next battle draws with them.
TEST_F(ActorLifeCycleTest, ResetKeepsTheDrawCommandBufferAndLists) {
  TestAllocator allocator;
  ActorDrawLists& lists = manager_->drawSet.lists;
  CreateActorCommandBuffer(&manager_->drawSet, &allocator);
  ASSERT_EQ(lists.commands.capacity, kActorCommandWords);
  ASSERT_TRUE(lists.List(0, 0)->HasBlock());
  EXPECT_EQ(ResetActorSystem(), 0);
  EXPECT_EQ(lists.commands.capacity, kActorCommandWords);
  EXPECT_NE(lists.commands.base, nullptr);
  EXPECT_TRUE(lists.List(1, 6)->HasBlock());
  // The buffers came from the allocator local to this test, so they are released here, before it
  // goes out of scope.
  ReleaseActorViewBuffers(&manager_->drawSet);
  EXPECT_EQ(lists.commands.base, nullptr);
  EXPECT_FALSE(lists.List(0, 0)->HasBlock());
}

TEST_F(ActorLifeCycleTest, DestroyClearsThePointersAndFreesTheManager) {
  PlaceTestActor(manager_, 122);
  // No reset comes first: destroying the system has to shut down the live actor on its own. From
  // here on manager_ points to freed memory, so only the global accessor may be asked.
  DestroyActorSystem();
  EXPECT_EQ(GetActorManager(), nullptr);
  EXPECT_EQ(LoaderCalls(), (ManagerLog{"destroy"}));
  EXPECT_EQ(CountIn(ActorLog(), "~Status"), 1);
  EXPECT_EQ(Heap().GetFreeBytes(), emptyHeap_);
}

TEST_F(ActorLifeCycleTest, CreateFailsWithoutRoom) {
  DestroyActorSystem();
  // The heap is started again on 64 KB, which is too little for the manager. The old system is
  // destroyed first so that nothing still lives in the previous memory, and the buffer is static
  // because it must outlast the test body.
  alignas(16) static uint8_t small[64 * 1024];
  ASSERT_TRUE(Heap().Init(small, sizeof small));
  EXPECT_EQ(CreateActorManager(), nullptr);
  EXPECT_EQ(GetActorManager(), nullptr);
}

// -------------------------------------------------------- pairs and stage ids

using ActorPairTest = ActorCoreTest;

TEST_F(ActorPairTest, ClearAllPairsReleasesEveryPairAndDestroysKnownKindsOnly) {
  CActDataBase* a = PlaceTestActor(manager_, 0, 1);
  CActDataBase* b = PlaceTestActor(manager_, 49);
  // Taken before the three pairs are placed, so an equal count at the end means that every block
  // came back.
  const int freeBefore = FreeBlocks(manager_->pairs.pairPool);
  FakePair* kept = PlaceTestPair(manager_, a, b, 3, 0);
  PlaceTestPair(manager_, b, a, 17, 2);
  // A kind outside 0..17 is released but not destroyed.
  PlaceTestPair(manager_, a, nullptr, 18, 3);
  manager_->pairs.removalCounts[2] = 7;
  manager_->pairs.createRequests[4][0].kind = 5;
  // The partner test matches the first of the two actors given to PlaceTestPair, not the second.
  EXPECT_TRUE(kept->IsPartner(a));
  EXPECT_FALSE(kept->IsPartner(b));

  ClearAllPairs(&manager_->pairs);
  EXPECT_EQ(CountIn(ActorLog(), "Pair.Release"), 3);
  EXPECT_EQ(CountIn(ActorLog(), "~Pair"), 2);
  EXPECT_EQ(manager_->pairs.allPairs[0], nullptr);
  EXPECT_EQ(manager_->pairs.levelLists[2][0], nullptr);
  // All three blocks are free again, including the one of kind 18 whose destructor did not run.
  EXPECT_EQ(FreeBlocks(manager_->pairs.pairPool), freeBefore);
  EXPECT_EQ(manager_->pairs.removalCounts[2], 0u);
  EXPECT_EQ(manager_->pairs.createRequests[4][0].kind, -1);
  EXPECT_EQ(manager_->pairs.createRequests[4][0].ownerHandle, kNoActorHandle);
  ActorLog().clear();
}

TEST_F(ActorPairTest, TwentyFirstStageIdIsDroppedAndAllAreReleased) {
  std::vector<int32_t> released;
  // The service lambda cannot capture the local vector, so it goes through this pointer. The
  // pointer is only good while the test body runs.
  static std::vector<int32_t>* sink;
  sink = &released;
  services_->releaseStageEnvId = [](int32_t id) { sink->push_back(id); };
  // There are twenty slots, so ids 0 to 19 fill them and id 20 is dropped without pushing out an
  // older one.
  for (int32_t id = 0; id < 21; ++id) StoreStageId(manager_, id);
  EXPECT_EQ(manager_->stageIds[19], 19);
  EXPECT_EQ(manager_->stageIdTimers[19], 120.0f);
  DestroyAllActors(manager_);
  ASSERT_EQ(released.size(), 20u);
  EXPECT_EQ(released.back(), 19);
  EXPECT_EQ(manager_->stageIds[0], kStageIdEmpty);
  EXPECT_EQ(manager_->stageIdTimers[0], 0.0f);
}

TEST_F(ActorPairTest, AStartedEffectTakesTheFirstFreeSlotAndAFullTableKeepsItsEntries) {
  for (int32_t id = 0; id < kStageIdCount; ++id) StoreStageId(manager_, 100 + id);
  // Slots freed by their timers, out of order: the lowest free one is taken.
  manager_->stageIds[12] = kStageIdEmpty;
  manager_->stageIds[5] = kStageIdEmpty;
  // Cleared so that the 120 ticks checked below must have been written by StoreStageId.
  manager_->stageIdTimers[5] = 0.0f;
  StoreStageId(manager_, 7);
  EXPECT_EQ(manager_->stageIds[5], 7);
  EXPECT_EQ(manager_->stageIdTimers[5], 120.0f);
  EXPECT_EQ(manager_->stageIds[12], kStageIdEmpty);
  // Slot 5 is taken again, which leaves 12 as the only free slot for id 8. After that the table is
  // full, and id 9 must change nothing.
  StoreStageId(manager_, 8);
  EXPECT_EQ(manager_->stageIds[12], 8);
  int32_t before[kStageIdCount];
  for (int32_t i = 0; i < kStageIdCount; ++i) before[i] = manager_->stageIds[i];
  StoreStageId(manager_, 9);
  for (int32_t i = 0; i < kStageIdCount; ++i) EXPECT_EQ(manager_->stageIds[i], before[i]) << i;
}

TEST_F(ActorPairTest, UnitHoldFlagsReachOnlyOccupiedUnitSlots) {
  PlaceTestActor(manager_, 0, 10);
  PlaceTestActor(manager_, 49, 300);
  // Index 11 is empty and index 300 holds an actor outside the unit range. Only index 10 meets
  // both conditions and receives the flag.
  SetUnitActorHoldFlags(manager_, 0x4);
  EXPECT_EQ(manager_->holdFlags[10], 0x4);
  EXPECT_EQ(manager_->holdFlags[11], 0);
  EXPECT_EQ(manager_->holdFlags[300], 0);
}

}  // namespace

namespace {

class RecordingSequence : public CActActSeqBase {
 public:
  bool Update() override { return false; }
  void OnEnd(hxgl::S_VECTOR4* out) override {
    ++ends;
    // Writing the kind into x tells the caller which sequence ran: 1 for second, 0 for first.
    out->x = static_cast<float>(kind);
  }
  int ends = 0;
};

using ActorSequenceTest = ActorCoreTest;

TEST_F(ActorSequenceTest, SideSequenceIsTheFirstWhoseActorIsOnTheSide) {
  CActDataBase* player2 = PlaceTestActor(manager_, 0, 1);
  CActDataBase* player1 = PlaceTestActor(manager_, 0, 0);
  // Status bit 0x1 puts an actor on side 0 and bit 0x2 on side 1, which is how
  // CallSideActionSequence matches them.
  player2->GetStatus()->SetFlags(0x2, 0);
  player1->GetStatus()->SetFlags(0x1, 0);
  RecordingSequence second, first;
  second.actor = player2;
  second.kind = 1;
  first.actor = player1;
  first.kind = 0;
  // The sequence of the other side comes first, so the search for side 0 has to pass over it. The
  // list ends with a null entry.
  CActActSeqBase* list[3] = {&second, &first, nullptr};
  hxgl::S_VECTOR4 out{9.0f, 0.0f, 0.0f, 0.0f};
  CallSideActionSequence(list, 0, &out);
  EXPECT_EQ(first.ends, 1);
  EXPECT_EQ(second.ends, 0);
  EXPECT_EQ(out.x, 0.0f);
  // With its side bit gone, no actor in the list belongs to side 1, so the call must end without
  // running any sequence.
  player2->GetStatus()->ClearFlags(0x2, 0);
  CallSideActionSequence(list, 1, &out);
  EXPECT_EQ(second.ends, 0);
}

// The manager builds its four sequence objects in its own storage when it
// is made and destroys them in place with it; a class too large for that
// storage gets none.
class LoggedSequence : public CActActSeqBase {
 public:
  explicit LoggedSequence(int32_t slot) : slot_(slot) { ActorLog().push_back("+Seq" + std::to_string(slot_)); }
  ~LoggedSequence() override { ActorLog().push_back("~Seq" + std::to_string(slot_)); }
  bool Update() override { return false; }

 private:
  int32_t slot_;
};

TEST_F(ActorSequenceTest, ManagerBuildsItsFourSequencesAndDestroysThemInPlace) {
  static uint32_t size;
  services_->actionSequenceSize = [] { return size; };
  services_->constructActionSequence = [](int32_t slot, void* block) -> CActActSeqBase* {
    return new (block) LoggedSequence(slot);
  };
  // The reported size alone decides whether objects are built. Exactly kActSeqStorageBytes still
  // fits, one byte more is refused, and 0 means that there is no class to build. Destruction runs
  // from slot 3 down to slot 0.
  struct Case {
    const char* name;
    uint32_t size;
    ManagerLog built, destroyed;
  } const cases[] = {
      {"fits", sizeof(LoggedSequence), {"+Seq0", "+Seq1", "+Seq2", "+Seq3"}, {"~Seq3", "~Seq2", "~Seq1", "~Seq0"}},
      {"whole storage", kActSeqStorageBytes, {"+Seq0", "+Seq1", "+Seq2", "+Seq3"}, {"~Seq3", "~Seq2", "~Seq1", "~Seq0"}},
      {"too large", kActSeqStorageBytes + 1, {}, {}},
      {"none", 0, {}, {}},
  };
  for (const Case& c : cases) {
    // The sequences are built inside CreateActorManager, so the old manager must go before the new
    // size is set. The log is cleared after that, or it would still hold the destructor entries of
    // the previous manager.
    DestroyActorSystem();
    size = c.size;
    ActorLog().clear();
    ActorManager* manager = CreateActorManager();
    ASSERT_NE(manager, nullptr) << c.name;
    EXPECT_EQ(ActorLog(), c.built) << c.name;
    for (int32_t slot = 0; slot < kActSeqCount; ++slot) {
      CActActSeqBase* sequence = manager->actionSequenceObjects[slot];
      if (c.built.empty()) {
        EXPECT_EQ(sequence, nullptr) << c.name;
        continue;
      }
      // Equal addresses prove that the object lies in the manager's own storage, which is why it
      // is destroyed in place and not freed separately.
      EXPECT_EQ(static_cast<void*>(sequence), static_cast<void*>(manager->actionSequenceStorage[slot])) << c.name;
      EXPECT_EQ(sequence->kind, -1);
    }
    ActorLog().clear();
    DestroyActorSystem();
    EXPECT_EQ(ActorLog(), c.destroyed) << c.name;
    EXPECT_EQ(Heap().GetFreeBytes(), emptyHeap_) << c.name;
  }
  ActorLog().clear();
}

// A reset empties the running list only: the four objects live as long as
// the manager, so the next scene on a reset manager still has them.
TEST_F(ActorSequenceTest, ResetEmptiesTheRunningListAndKeepsTheObjects) {
  services_->actionSequenceSize = [] { return uint32_t{sizeof(LoggedSequence)}; };
  services_->constructActionSequence = [](int32_t slot, void* block) -> CActActSeqBase* {
    return new (block) LoggedSequence(slot);
  };
  // The fixture's manager was made before these services were set, so it has no LoggedSequence
  // objects; a new one is needed.
  DestroyActorSystem();
  ActorManager* manager = CreateActorManager();
  ASSERT_NE(manager, nullptr);
  ASSERT_TRUE(SetUpActorManager(manager));
  // The running list only borrows the objects. Slots 2 and 0 are entered out of order to show that
  // list position and storage slot are independent.
  manager->actionSequences[0] = manager->actionSequenceObjects[2];
  manager->actionSequences[1] = manager->actionSequenceObjects[0];
  ActorLog().clear();
  ResetActorSystem();
  EXPECT_EQ(manager->actionSequences[0], nullptr);
  EXPECT_EQ(manager->actionSequences[1], nullptr);
  for (int32_t slot = 0; slot < kActSeqCount; ++slot) {
    EXPECT_EQ(CountIn(ActorLog(), "~Seq" + std::to_string(slot)), 0) << slot;
    EXPECT_EQ(static_cast<void*>(manager->actionSequenceObjects[slot]),
              static_cast<void*>(manager->actionSequenceStorage[slot]))
        << slot;
  }
  ActorLog().clear();
  DestroyActorSystem();
  EXPECT_EQ(ActorLog(), (ManagerLog{"~Seq3", "~Seq2", "~Seq1", "~Seq0"}));
  ActorLog().clear();
}

TEST_F(ActorSequenceTest, OwnerLinkIsClearedOnceItsActorIsGone) {
  CActDataBase* owner = PlaceTestActor(manager_, 49, 300);
  ActorLink link{};
  MakeActorHandle(owner, &link);
  ValidateOwnerLink(&link);
  EXPECT_EQ(link.actor, owner);
  // The link still holds the old pointer and generation 0, while the slot has moved on to
  // generation 1. ValidateOwnerLink must then clear both the pointer and the handle, so nobody
  // follows the stale address.
  DestroyActorNow(owner, manager_);
  ValidateOwnerLink(&link);
  EXPECT_EQ(link.actor, nullptr);
  EXPECT_EQ(link.handle, kNoActorHandle);
}

}  // namespace
