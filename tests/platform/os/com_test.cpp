/*
 * Checks the per-thread initialise count, the task memory blocks and the reference-counted base
 * class, first on one thread and, for the two counts, across several. The initialise tests leave
 * the calling thread's depth at 0, which CountsPerThread also demands on entry. Workers are joined
 * before their results are read.
 */
#include "pf/com.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <thread>
#include <vector>

namespace {

using pf::HResult;
using pf::S_FALSE;
using pf::S_OK;

TEST(ComInitialize, CountsPerThread) {
  ASSERT_EQ(pf::com::InitializeDepth(), 0u);
  EXPECT_EQ(pf::com::Initialize(false), S_OK);
  // The flag differs from the first call's, yet the call still counts and gives S_FALSE.
  EXPECT_EQ(pf::com::Initialize(true), S_FALSE);
  EXPECT_EQ(pf::com::InitializeDepth(), 2u);

  // Another thread starts from nothing while this one is initialised.
  HResult other[2] = {};
  // A start value other than 0, so that the check below proves the worker stored its depth.
  uint32_t otherDepth = 99;
  // Joined at once, so the captured locals outlive the worker and its plain writes can be read
  // without atomics.
  std::thread([&] {
    other[0] = pf::com::Initialize(true);
    other[1] = pf::com::Initialize(true);
    pf::com::Uninitialize();
    pf::com::Uninitialize();
    otherDepth = pf::com::InitializeDepth();
  }).join();
  EXPECT_EQ(other[0], S_OK);
  EXPECT_EQ(other[1], S_FALSE);
  EXPECT_EQ(otherDepth, 0u);

  // One Uninitialize balances one Initialize, S_FALSE included.
  pf::com::Uninitialize();
  EXPECT_EQ(pf::com::InitializeDepth(), 1u);
  EXPECT_EQ(pf::com::Initialize(false), S_FALSE);
  pf::com::Uninitialize();
  pf::com::Uninitialize();
  EXPECT_EQ(pf::com::InitializeDepth(), 0u);
  // An extra Uninitialize does not go below zero.
  pf::com::Uninitialize();
  // S_OK shows that the depth was really 0; a count that had wrapped would not make this a first
  // call.
  EXPECT_EQ(pf::com::Initialize(false), S_OK);
  pf::com::Uninitialize();
  EXPECT_EQ(pf::com::InitializeDepth(), 0u);
}

// Each round ends at depth 0, so S_OK is due in all 200 rounds of a thread, whatever the other 15
// are doing.
TEST(ComInitialize, ManyThreadsEachGetTheirFirstCall) {
  constexpr int kThreads = 16;
  constexpr int kRounds = 200;
  std::atomic<int> wrong{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&] {
      for (int i = 0; i < kRounds; ++i) {
        if (pf::com::Initialize(true) != S_OK) ++wrong;
        if (pf::com::Initialize(true) != S_FALSE) ++wrong;
        pf::com::Uninitialize();
        pf::com::Uninitialize();
      }
    });
  }
  for (std::thread& t : threads) t.join();
  EXPECT_EQ(wrong.load(), 0);
}

TEST(ComTaskMem, AllocatesUsableBlocks) {
  // A request for zero bytes still yields a block of its own: not null, and distinct from another
  // live one.
  void* empty = pf::com::TaskMemAlloc(0);
  void* other = pf::com::TaskMemAlloc(0);
  EXPECT_NE(empty, nullptr);
  EXPECT_NE(empty, other);
  void* block = pf::com::TaskMemAlloc(100);
  ASSERT_NE(block, nullptr);
  std::memset(block, 0xAB, 100);
  pf::com::TaskMemFree(block);
  pf::com::TaskMemFree(empty);
  pf::com::TaskMemFree(other);
  pf::com::TaskMemFree(nullptr);
}

// Counts its destructions in a counter that belongs to the test and must outlive the object.
class Counted : public pf::com::CUnknown {
 public:
  explicit Counted(std::atomic<int>* destroyed) : destroyed_(destroyed) {}
  ~Counted() override { ++*destroyed_; }

 private:
  std::atomic<int>* destroyed_;
};

TEST(ComUnknown, LastReleaseDeletesOnceAcrossThreads) {
  constexpr int kThreads = 8;
  constexpr int kRounds = 1000;
  std::atomic<int> destroyed{0};
  Counted* object = new Counted(&destroyed);
  // A new object already carries its creator's reference, so the first AddRef gives 2.
  EXPECT_EQ(object->AddRef(), 2u);
  EXPECT_EQ(object->Release(), 1u);

  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    object->AddRef();  // each thread's own reference, dropped at its end
    threads.emplace_back([object] {
      for (int i = 0; i < kRounds; ++i) {
        object->AddRef();
        object->Release();
      }
      object->Release();
    });
  }
  for (std::thread& t : threads) t.join();
  // The threads have dropped their eight references; the creator's remains and keeps the object
  // alive until the next Release.
  EXPECT_EQ(destroyed.load(), 0);
  EXPECT_EQ(object->Release(), 0u);
  EXPECT_EQ(destroyed.load(), 1);
}

}  // namespace
