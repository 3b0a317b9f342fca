#pragma once
// The character table on the program heap for each test of a suite: the
// heap over a static arena of its own, the table allocated before the test
// and released after it (also when the test stops at a failed assertion).
// Include only from tests that link game_data_state.

#include <gtest/gtest.h>

#include <cstdint>

#include "engine/core/memory/program_heap.h"
#include "game/data/state/character_record.h"

class CharacterTableFixture : public ::testing::Test {
 protected:
  static constexpr uint32_t kArenaBytes = 4u << 20;

  void SetUp() override {
    alignas(16) static uint8_t arena[kArenaBytes];
    ASSERT_TRUE(GetProgramHeap().heap.Init(arena, kArenaBytes));
    ASSERT_TRUE(AllocateCharacterTable());
  }
  void TearDown() override { ReleaseCharacterTable(); }
};
