#pragma once
// ThreadTestEnv: what the engine's threads need to run in a test: a system
// object (threads and locks come from its allocator) and a program heap
// over a fresh arena (the work-thread manager lives there). Also a gate a
// test opens to let blocked work go on, and a bounded wait for conditions.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdint>

#include "engine/core/memory/program_heap.h"
#include "pf/os/time.h"
#include "tests/engine/core/memory/system_fixture.h"

class ThreadTestEnv : public ::testing::Test {
 protected:
  static constexpr uint32_t kProgramArenaBytes = 1024 * 1024;

  void SetUp() override {
    ASSERT_NE(system_.system(), nullptr);
    ASSERT_TRUE(GetProgramHeap().heap.Init(ProgramArena(), kProgramArenaBytes));
  }

  hxgl::CDX9System* system() const { return system_.system(); }
  // Blocks in use in the system allocator: threads and locks come from it.
  int32_t SystemBlocks() const { return system_.system()->GetAllocator()->GetUsedBlockCount(); }

  static uint8_t* ProgramArena() {
    alignas(16) static uint8_t arena[kProgramArenaBytes];
    return arena;
  }

 private:
  SystemArena system_;
};

// Polls `done` until it holds or 20 seconds have passed; false on time-out.
// Only a stall takes that long: the limit turns a hang into a failure.
template <typename Pred>
bool WaitUntil(Pred done) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    pf::os::Sleep(0);
  }
  return true;
}

// Busy work of a length that scales with `iterations`, for widening or
// sweeping the windows that races need.
inline void Spin(uint32_t iterations) {
  volatile uint32_t sink = 0;
  for (uint32_t i = 0; i < iterations; ++i) sink = sink + i;
}

// Work held back until the test opens the gate.
class Gate {
 public:
  void Open() { open_.store(true, std::memory_order_release); }
  void Close() { open_.store(false, std::memory_order_release); }
  // Counts the arrival, then blocks until open (bounded like WaitUntil).
  void Pass() {
    arrived_.fetch_add(1, std::memory_order_acq_rel);
    WaitUntil([this] { return open_.load(std::memory_order_acquire); });
  }
  int32_t Arrived() const { return arrived_.load(std::memory_order_acquire); }
  void Reset() {
    Close();
    arrived_.store(0, std::memory_order_release);
  }

 private:
  std::atomic<bool> open_{false};
  std::atomic<int32_t> arrived_{0};
};
