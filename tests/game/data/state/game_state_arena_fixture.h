#pragma once
// The game state on an arena owned by the test binary: each test starts
// from a fresh program heap with room for the whole catalogue, and the game
// state is released after it.

#include <gtest/gtest.h>

#include <cstdint>

#include "engine/core/memory/program_heap.h"
#include "game/data/state/game_state_root.h"

class GameStateArenaTest : public ::testing::Test {
 protected:
  static constexpr uint32_t kArenaBytes = 8 * 1024 * 1024;

  void SetUp() override { ASSERT_TRUE(Heap().Init(Arena(), kArenaBytes)); }
  // A later test finds no heap rather than this fixture's.
  void TearDown() override {
    ReleaseGameState();
    Heap().Init(nullptr, 0);
  }

  // A fresh heap of `bytes`; every object must have been released first.
  static void ShrinkHeap(uint32_t bytes) { ASSERT_TRUE(Heap().Init(Arena(), bytes)); }
  static CBlockHeap& Heap() { return GetProgramHeap().heap; }

  static uint8_t* Arena() {
    alignas(16) static uint8_t arena[kArenaBytes];
    return arena;
  }
};
