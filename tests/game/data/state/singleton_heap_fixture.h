#pragma once
// Points the program heap at a 1 MiB arena owned by the test binary and
// gives each test a way to shrink it, for "no room" cases.

#include <gtest/gtest.h>

#include <cstdint>

#include "engine/core/memory/program_heap.h"

class SingletonHeapTest : public ::testing::Test {
 protected:
  static constexpr uint32_t kArenaBytes = 1024 * 1024;

  void SetUp() override { ASSERT_TRUE(Heap().Init(Arena(), kArenaBytes)); }
  // A later test finds no heap rather than this fixture's.
  void TearDown() override { Heap().Init(nullptr, 0); }

  // A fresh heap of `bytes`; every object must have been released first.
  static void ShrinkHeap(uint32_t bytes) { ASSERT_TRUE(Heap().Init(Arena(), bytes)); }

  static CBlockHeap& Heap() { return GetProgramHeap().heap; }

  static uint8_t* Arena() {
    alignas(16) static uint8_t arena[kArenaBytes];
    return arena;
  }
};
