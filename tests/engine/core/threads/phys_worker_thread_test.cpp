// The plain physics worker record: events, the kick and done hand-over,
// the quit flag, and stopping.

#include "engine/core/threads/phys_worker_thread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <thread>

#include "pf/os/sync.h"
#include "pf/os/thread.h"
#include "pf/os/wait.h"

namespace {

using hxgl::PhysWorkerThread;

struct PhysWorkerCounter {
  std::atomic<int32_t> rounds{0};
  std::atomic<int32_t> ended{0};
};

uint32_t PhysWorkerCountingBody(void* record) {
  PhysWorkerThread* worker = static_cast<PhysWorkerThread*>(record);
  PhysWorkerCounter* counter = static_cast<PhysWorkerCounter*>(worker->argument);
  const uint32_t result = hxgl::RunKickedRounds(worker, [counter](PhysWorkerThread*) { counter->rounds.fetch_add(1); });
  counter->ended.fetch_add(1);
  return result;
}

class PhysWorkerThreadTest : public testing::Test {
 protected:
  void SetUp() override {
    std::memset(&record_, 0, sizeof(record_));
    record_.argument = &counter_;
  }
  void TearDown() override { hxgl::StopWorker(&record_); }

  PhysWorkerCounter counter_;
  PhysWorkerThread record_;
};

TEST_F(PhysWorkerThreadTest, DoneStartsSignalledAndAWorkerNeverKickedStopsWithoutARound) {
  ASSERT_TRUE(hxgl::CreatePhysWorkerThread(&record_, PhysWorkerCountingBody, -2));
  EXPECT_EQ(record_.thread->Priority(), -2);
  EXPECT_GE(record_.thread->StackBytes(), hxgl::kPhysWorkerStackBytes);
  record_.thread->Resume();
  EXPECT_EQ(pf::os::WaitOne(record_.doneEvent, 0), pf::os::kWaitObject0);
  hxgl::StopWorker(&record_);
  EXPECT_EQ(counter_.rounds.load(), 0);
  EXPECT_EQ(counter_.ended.load(), 1);
  // Handles cleared: a second stop does nothing.
  EXPECT_EQ(record_.thread, nullptr);
  EXPECT_EQ(record_.kickEvent, nullptr);
  EXPECT_EQ(record_.doneEvent, nullptr);
  EXPECT_EQ(record_.quitFlag, 0);  // the worker consumed the stop
  hxgl::StopWorker(&record_);
}

TEST_F(PhysWorkerThreadTest, AThousandKickAndWaitRoundsRunOnceEach) {
  ASSERT_TRUE(hxgl::CreatePhysWorkerThread(&record_, PhysWorkerCountingBody, 0));
  record_.thread->Resume();
  for (int32_t k = 1; k <= 1000; ++k) {
    hxgl::KickWorker(&record_);
    hxgl::WaitForDone(&record_);
    ASSERT_EQ(counter_.rounds.load(), k);
  }
  hxgl::StopWorker(&record_);
  EXPECT_EQ(counter_.ended.load(), 1);
  EXPECT_EQ(counter_.rounds.load(), 1000);
}

TEST_F(PhysWorkerThreadTest, AThreadThatCannotBeMadeLeavesNoHandle) {
  // A null body is refused by the thread layer.
  EXPECT_FALSE(hxgl::CreatePhysWorkerThread(&record_, nullptr, 0));
  EXPECT_EQ(record_.thread, nullptr);
  EXPECT_EQ(record_.kickEvent, nullptr);
  EXPECT_EQ(record_.doneEvent, nullptr);
}

TEST_F(PhysWorkerThreadTest, KicksPendingWhenTheStopComesFoldIntoAtMostOneRoundEach) {
  ASSERT_TRUE(hxgl::CreatePhysWorkerThread(&record_, PhysWorkerCountingBody, 0));
  record_.thread->Resume();
  for (int32_t k = 0; k < 50; ++k) hxgl::KickWorker(&record_);
  hxgl::StopWorker(&record_);
  // The stop is seen exactly once and the thread ends.
  EXPECT_EQ(counter_.ended.load(), 1);
  EXPECT_LE(counter_.rounds.load(), 50);
}

// A round that holds until the test opens its gate, so a stop can be sent
// while it certainly runs.
struct PhysWorkerGate {
  std::atomic<bool> inRound{false};
  std::atomic<bool> open{false};
  std::atomic<int32_t> rounds{0};
  std::atomic<int32_t> ended{0};
};

uint32_t PhysWorkerGatedBody(void* record) {
  PhysWorkerThread* worker = static_cast<PhysWorkerThread*>(record);
  PhysWorkerGate* gate = static_cast<PhysWorkerGate*>(worker->argument);
  const uint32_t result = hxgl::RunKickedRounds(worker, [gate](PhysWorkerThread*) {
    gate->inRound.store(true);
    while (!gate->open.load()) std::this_thread::yield();
    gate->rounds.fetch_add(1);
  });
  gate->ended.fetch_add(1);
  return result;
}

TEST_F(PhysWorkerThreadTest, AStopWhileARoundRunsEndsAfterIt) {
  PhysWorkerGate gate;
  record_.argument = &gate;
  ASSERT_TRUE(hxgl::CreatePhysWorkerThread(&record_, PhysWorkerGatedBody, 0));
  record_.thread->Resume();
  hxgl::KickWorker(&record_);
  for (int32_t k = 0; k < 10000000 && !gate.inRound.load(); ++k) std::this_thread::yield();
  ASSERT_TRUE(gate.inRound.load()) << "the kicked round never started";
  std::atomic<bool> stopped{false};
  std::atomic<int32_t> endedAtReturn{-1};
  std::thread stopper([&] {
    hxgl::StopWorker(&record_);
    endedAtReturn.store(gate.ended.load());
    stopped.store(true);
  });
  // The stop cannot come back while the round holds the worker.
  for (int32_t k = 0; k < 1000; ++k) std::this_thread::yield();
  EXPECT_FALSE(stopped.load());
  EXPECT_EQ(gate.rounds.load(), 0);
  gate.open.store(true);
  stopper.join();
  // The running round finished, no further round ran, and the stop
  // returned only once the thread had ended.
  EXPECT_EQ(gate.rounds.load(), 1);
  EXPECT_EQ(gate.ended.load(), 1);
  EXPECT_EQ(endedAtReturn.load(), 1);
}

}  // namespace
