// The tutorial window's open state and leave step: it reports to its owner
// only on a cancel from a pad that views it, and only while it is open.

#include "game/realm/screens/dominy_tutorial_window.h"

#include <gtest/gtest.h>

#include "engine/core/pad_state_block.h"
#include "tests/support/scoped_program_heap.h"

namespace {

class DominyTutorialWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(heap_.ok());
    ASSERT_NE(CreatePadStateBlock(), nullptr);
    window_.SetUp();
    SetWindowCallback(&window_, &closed_, [](void* count) { ++*static_cast<int32_t*>(count); });
  }
  void TearDown() override { DestroyPadStateBlock(); }
  bool CancelOn(int32_t pad) {
    PadStateBlock* pads = GetPadStateBlock();
    pads->pads[pad].pressed = GetButtonMaskB(pads);
    const bool taken = window_.OnInput();
    pads->pads[pad].pressed = 0;
    return taken;
  }

  ScopedProgramHeap heap_{1u << 16};
  CDominyTutorialWindow window_;
  int32_t closed_ = 0;
};

TEST_F(DominyTutorialWindowTest, OnlyAViewingPadLeavesAnOpenWindow) {
  window_.viewer[1] = 1;
  window_.Open(1, 0, 0);
  EXPECT_TRUE(window_.IsInTransition());
  EXPECT_FALSE(CancelOn(1));  // still opening
  for (int32_t i = 0; i < 12; ++i) window_.OnUpdate();
  EXPECT_FALSE(window_.IsInTransition());
  EXPECT_FALSE(CancelOn(0));
  EXPECT_EQ(closed_, 0);
  EXPECT_TRUE(CancelOn(1));
  EXPECT_EQ(closed_, 1);
}

TEST_F(DominyTutorialWindowTest, SetUpForgetsTheViewersAndCloses) {
  window_.viewer[0] = 1;
  window_.Open(1, 1, 0);
  window_.SetUp();
  EXPECT_EQ(window_.windowState, 0);
  EXPECT_EQ(window_.viewer[0], 0);
  EXPECT_FALSE(CancelOn(0));
}

}  // namespace
