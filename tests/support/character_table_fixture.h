#pragma once
// The character table on the program heap for each test of a suite: the
// heap over an arena of the fixture's own, the table allocated before the
// test and released after it (also when the test stops at a failed
// assertion). Include only from tests that link game_data_state.

#include <gtest/gtest.h>

#include <cstdint>

#include "game/data/state/character_record.h"
#include "tests/support/scoped_program_heap.h"

class CharacterTableFixture : public ::testing::Test {
 protected:
  static constexpr uint32_t kArenaBytes = 4u << 20;

  void SetUp() override {
    ASSERT_TRUE(heap_.ok());
    ASSERT_TRUE(AllocateCharacterTable());
  }
  void TearDown() override { ReleaseCharacterTable(); }

  ScopedProgramHeap heap_{kArenaBytes};
};
