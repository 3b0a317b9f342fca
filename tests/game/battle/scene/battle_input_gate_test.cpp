// The battle's input gate over the real pad state block and screen fade:
// the hold and the pads' enable flags, the pads back to rest, the fade-in
// that may come first, and a gate without a pad block.

#include "game/battle/scene/battle_input_gate.h"

#include <gtest/gtest.h>

#include "engine/core/pad_state_block.h"
#include "game/ui/shared_ui_records.h"
#include "tests/support/scoped_program_heap.h"

namespace {

class BattleInputGateTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(heap_.ok());
    block_ = CreatePadStateBlock();
    ASSERT_NE(block_, nullptr);
  }
  void TearDown() override {
    DestroyScreenFade();
    DestroyPadStateBlock();
  }
  // Both pads as if buttons were down this frame.
  void PressEverything() {
    for (PadRecord& pad : block_->pads) {
      pad.held = 0x10u;
      pad.pressed = 0x10u;
      pad.previousHeld = 0x10u;
    }
  }

  ScopedProgramHeap heap_{1u << 20};
  PadStateBlock* block_ = nullptr;
};

TEST_F(BattleInputGateTest, CloseHoldsAndDisablesBothPadsThenOpenGivesThemBack) {
  PressEverything();
  CloseInputGate();
  EXPECT_EQ(block_->inputHold, 1);
  for (int32_t p = 0; p < 2; ++p) {
    EXPECT_EQ(block_->padEnabled[p], 0) << p;
    EXPECT_EQ(block_->padEnabledChanged[p], 1) << p;
    // Nothing held into the event survives as a press.
    EXPECT_EQ(block_->pads[p].held, 0u) << p;
    EXPECT_EQ(block_->pads[p].pressed, 0u) << p;
    block_->padEnabledChanged[p] = 0;
  }
  PressEverything();
  OpenInputGate();
  EXPECT_EQ(block_->inputHold, 0);
  for (int32_t p = 0; p < 2; ++p) {
    EXPECT_EQ(block_->padEnabled[p], 1) << p;
    EXPECT_EQ(block_->padEnabledChanged[p], 1) << p;
    EXPECT_EQ(block_->pads[p].held, 0u) << p;
    EXPECT_EQ(block_->pads[p].previousHeld, 0u) << p;
  }
}

TEST_F(BattleInputGateTest, OpenWithFadeStartsAQuarterSecondFadeInOnlyWhenTheFadeExists) {
  CloseInputGate();
  OpenInputGateWithFade();  // no fade: the gate still opens
  EXPECT_EQ(block_->inputHold, 0);
  EXPECT_EQ(GetScreenFade(), nullptr);

  ASSERT_TRUE(CreateScreenFade());
  CloseInputGate();
  OpenInputGateWithFade();
  const ScreenFade* fade = GetScreenFade();
  ASSERT_NE(fade, nullptr);
  EXPECT_EQ(fade->direction, kFadeIn);
  EXPECT_EQ(fade->remaining, 15);
  EXPECT_EQ(block_->inputHold, 0);
  EXPECT_EQ(block_->padEnabled[0], 1);
}

TEST_F(BattleInputGateTest, WithoutThePadBlockTheGateDoesNothing) {
  DestroyPadStateBlock();
  CloseInputGate();
  OpenInputGate();
  OpenInputGateWithFade();
  EXPECT_EQ(GetPadStateBlock(), nullptr);
}

}  // namespace
