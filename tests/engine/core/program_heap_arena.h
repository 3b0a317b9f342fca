#pragma once
// Points the process's program heap at a fresh arena owned by the test
// binary, so that allocation and "no room" cases start from a known state.

#include <gtest/gtest.h>

#include <cstdint>

#include "engine/core/memory/program_heap.h"

class ProgramHeapArenaTest : public ::testing::Test {
 protected:
  static constexpr uint32_t kArenaBytes = 64 * 1024;

  void SetUp() override { ASSERT_TRUE(Heap().Init(Arena(), kArenaBytes)); }
  // A later test finds no heap rather than this fixture's.
  void TearDown() override { Heap().Init(nullptr, 0); }

  static CBlockHeap& Heap() { return GetProgramHeap().heap; }

  static uint8_t* Arena() {
    alignas(16) static uint8_t arena[kArenaBytes];
    return arena;
  }
};
