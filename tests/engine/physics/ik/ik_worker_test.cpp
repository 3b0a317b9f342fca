// The IK worker: a tree's solve handed to its worker thread, the tree's
// mutex against a kicked solve, stopping, and the worker priority.

#include "engine/physics/ik/ik_worker.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "engine/core/threads/phys_worker_thread.h"
#include "pf/os/sync.h"
#include "pf/os/thread.h"
#include "pf/os/wait.h"
#include "tests/engine/physics/ik/fb_ik_tree_fixture.h"

namespace hxgl::test {
namespace {

// The fixture's arm with its base fixed (MakeFixedArm), solved through its
// worker.
class IkWorkerTest : public FbIkTreeTest {
 protected:
  void TearDown() override {
    SetIkWorkerPriority(0);
    FbIkTreeTest::TearDown();
  }
  static bool DoneIsSet(CFbIkLinkTree* tree) { return pf::os::WaitOne(tree->worker->doneEvent, 0) == 0; }
};

TEST_F(IkWorkerTest, TheArmReachesItsGoalThroughKicksAndDoneWaits) {
  const S_VECTOR4 goal = {20.0f, -25.0f, 30.0f, 0.0f};
  CFbIkDynamicLinkTree* tree = MakeFixedArm(goal);
  ASSERT_NE(tree, nullptr);
  ASSERT_NE(tree->worker, nullptr);
  EXPECT_EQ(tree->worker->argument, tree);
  // Done starts set: a wait before the first kick returns at once.
  EXPECT_TRUE(DoneIsSet(tree));
  float distance = ArmDistance(ArmTip(tree), goal);
  for (int32_t solve = 0; solve < 30 && distance >= 0.1f; ++solve) {
    SolveOnIkWorker(tree);
    const float now = ArmDistance(ArmTip(tree), goal);
    EXPECT_LT(now, distance) << solve;
    distance = now;
  }
  EXPECT_LT(distance, 0.1f);
}

TEST_F(IkWorkerTest, AHeldMutexKeepsAKickedSolveWaitingUntilReleased) {
  const S_VECTOR4 goal = {20.0f, -25.0f, 30.0f, 0.0f};
  CFbIkDynamicLinkTree* tree = MakeFixedArm(goal);
  ASSERT_NE(tree, nullptr);
  const S_VECTOR4 before = ArmTip(tree);
  // Another thread holds the tree's mutex (a user filling its inputs).
  std::atomic<bool> held{false}, release{false};
  std::thread user([&] {
    LockMutexRecord(tree->mutexRecord);
    held.store(true);
    while (!release.load()) std::this_thread::yield();
    UnlockMutexRecord(tree->mutexRecord);
  });
  while (!held.load()) std::this_thread::yield();
  KickWorker(tree->worker);
  // The worker is blocked on the mutex: no solve can have finished. Its
  // wait on the mutex shows once it is queued there.
  while (tree->mutexRecord->mutex->Waiters() == 0) std::this_thread::yield();
  EXPECT_FALSE(DoneIsSet(tree));
  EXPECT_EQ(ArmDistance(ArmTip(tree), before), 0.0f);
  release.store(true);
  WaitForDone(tree->worker);
  user.join();
  EXPECT_LT(ArmDistance(ArmTip(tree), goal), ArmDistance(before, goal));
}

TEST_F(IkWorkerTest, StoppingAWorkerNeverKickedRunsNoSolve) {
  const S_VECTOR4 goal = {20.0f, -25.0f, 30.0f, 0.0f};
  CFbIkDynamicLinkTree* tree = MakeFixedArm(goal);
  ASSERT_NE(tree, nullptr);
  const S_VECTOR4 before = ArmTip(tree);
  DestroyIkWorker(tree, &allocator_);
  EXPECT_EQ(tree->worker, nullptr);
  EXPECT_EQ(ArmDistance(ArmTip(tree), before), 0.0f);
  // Nothing to stop the second time, nor at the tree's release.
  DestroyIkWorker(tree, &allocator_);
}

TEST_F(IkWorkerTest, NewWorkersTakeThePriorityAsSet) {
  for (const int32_t priority : {0, -2}) {
    SetIkWorkerPriority(priority);
    CFbIkDynamicLinkTree* tree = MakeTree();
    ASSERT_NE(tree, nullptr);
    ASSERT_NE(tree->worker, nullptr);
    EXPECT_EQ(tree->worker->thread->Priority(), priority);
  }
  EXPECT_EQ(GetIkWorkerPriority(), -2);
}

TEST_F(IkWorkerTest, ARefusedRecordOrTreeLeavesNothing) {
  // Tree, mutex record, worker record.
  for (int32_t k = 1; k <= 3; ++k) {
    allocator_.RefuseAllocation(k);
    EXPECT_EQ(CFbIkDynamicLinkTree::Create(&allocator_), nullptr) << k;
    allocator_.RefuseAllocation(0);
    EXPECT_EQ(allocator_.LiveBlocks(), 0) << k;
  }
}

}  // namespace
}  // namespace hxgl::test
