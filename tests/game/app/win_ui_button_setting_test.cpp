// The button-assignment window's leave step and its preparation for a pad,
// and the screen guide shown only while a screen runs.

#include "game/app/win_ui_button_setting.h"

#include <gtest/gtest.h>

#include "engine/core/pad_state_block.h"
#include "game/app/frame.h"
#include "game/app/game_system.h"
#include "game/ui/shared_ui_records.h"
#include "tests/support/scoped_program_heap.h"

namespace {

class GuideScreen : public CFrame {
 public:
  void Update() override {}
  void PrepareDraw() override {}
  bool IsDone() override { return false; }
  void Draw() override {}
};

class ButtonSettingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(heap_.ok());
    ASSERT_NE(CreatePadStateBlock(), nullptr);
  }
  void TearDown() override { DestroyPadStateBlock(); }
  int32_t Press(int32_t pad, uint32_t bits) {
    PadStateBlock* pads = GetPadStateBlock();
    pads->pads[pad].pressed = bits;
    const int32_t result = window_.HandleInput();
    pads->pads[pad].pressed = 0;
    return result;
  }

  ScopedProgramHeap heap_{1u << 20};
  CWINUIButtonSetting window_;
};

TEST_F(ButtonSettingTest, CancelFromItsOwnPadFinishesOnceOpen) {
  window_.mode = kButtonSettingCapture;
  window_.captureRow = 3;
  InitButtonSettingWindow(&window_, 1);
  EXPECT_EQ(window_.pad, 1);
  EXPECT_EQ(window_.mode, kButtonSettingBrowse);
  EXPECT_EQ(window_.captureRow, kButtonSettingRestRow);
  const uint32_t cancel = GetButtonMaskB(GetPadStateBlock());
  window_.Open(1, 0, 1);
  EXPECT_EQ(Press(1, cancel), 0);  // still opening
  for (int32_t i = 0; i < 12; ++i) window_.Update();
  EXPECT_EQ(Press(0, cancel), 0);
  EXPECT_EQ(Press(1, GetButtonMaskA(GetPadStateBlock())), 0);
  EXPECT_EQ(Press(1, cancel), 1);
}

TEST_F(ButtonSettingTest, InitRefusesAnotherPad) {
  InitButtonSettingWindow(&window_, 2);
  EXPECT_EQ(window_.pad, 0);
  InitButtonSettingWindow(nullptr, 0);
}

TEST(SetScreenGuide, ShowsTheEntryOnlyWhileAScreenRuns) {
  ScopedProgramHeap heap(1u << 20);
  ASSERT_TRUE(heap.ok());
  ASSERT_TRUE(CreateScreenGuide());
  SetScreenGuide(211, 0, 1);
  EXPECT_EQ(GetScreenGuide()->entry, -1);
  GuideScreen screen;
  GetGameSystem()->currentFrame.store(&screen);
  SetScreenGuide(211, 0, 1);
  EXPECT_EQ(GetCurFrameGuideEntry(), 211);
  EXPECT_EQ(GetScreenGuide()->storedValue, 1);
  GetGameSystem()->currentFrame.store(nullptr);
  ReleaseScreenGuide();
}

}  // namespace
