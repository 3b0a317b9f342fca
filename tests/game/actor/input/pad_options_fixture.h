#pragma once
// A pad state block at rest and the system options, on a heap of their
// own, with the game-mode flags cleared: what the pad-driven input suites
// start from.

#include <gtest/gtest.h>

#include "engine/core/pad_state_block.h"
#include "game/battle/mode/game_mode_state.h"
#include "game/data/state/system_option_record.h"
#include "tests/support/scoped_program_heap.h"

class PadOptionsFixture : public ::testing::Test {
 protected:
  PadOptionsFixture() : heap_(1u << 20) {}
  void SetUp() override {
    ASSERT_TRUE(heap_.ok());
    block_ = CreatePadStateBlock();
    ASSERT_NE(block_, nullptr);
    ResetPads(block_);
    ASSERT_TRUE(AllocateSystemOptionRecord());
    GetGameModeState()->flagsA.store(0);
  }
  void TearDown() override {
    ReleaseSystemOptionRecord();
    DestroyPadStateBlock();
  }

  ScopedProgramHeap heap_;
  PadStateBlock* block_ = nullptr;
};
