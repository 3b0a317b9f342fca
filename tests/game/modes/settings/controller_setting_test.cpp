// The controller window: the vibration preview, defaults and cancel over
// the bindings and the platform input map, the cancel path over the rows,
// pad 1's block, and the round trip through the button window.

#include "game/modes/settings/controller_setting.h"

#include "game/app/input_maps.h"
#include "tests/game/modes/settings/settings_fixture.h"

namespace {

// Checks the controller window against three stores at once: its own choices and bindings, the
// pad's block in the options, and the platform input maps, which have a saved and a live copy.
// Edits stay in the window until decide writes the block, while the defaults row also changes the
// live map at once, so cancel has to restore it. The input maps outlive a test, hence the reset
// before and after each one.
class ControllerSettingTest : public SettingsFixture {
 protected:
  void SetUp() override {
    SettingsFixture::SetUp();
    InitInputMaps();
  }
  void TearDown() override {
    InitInputMaps();
    SettingsFixture::TearDown();
  }
  CControllerSetting window_;
};

TEST_F(ControllerSettingTest, SwitchingVibrationOnRumblesTheOwnPad) {
  Options()->padMaps[1].bytes[0] = 1;  // off
  window_.pad = 1;
  OpenNow(&window_);
  MoveTo(&window_, kControllerVibrationRow);
  // Byte 0 reads 1 as off, so the step to 0 switches vibration on and starts the preview on pad 1,
  // the window's own.
  Press(&window_, kPadLeft, 0, 1);
  EXPECT_EQ(window_.choices[kControllerVibrationRow], 0);
  const PadRecord& pad = GetPadStateBlock()->pads[1];
  EXPECT_EQ(pad.motorTimers[0], kRumblePreviewFrames);
  EXPECT_EQ(pad.motorStrengths[0], 1);
  EXPECT_EQ(pad.motorTimers[1], kRumblePreviewFrames);
  EXPECT_EQ(pad.motorStrengths[1], kRumbleSecondStrength);
  EXPECT_EQ(GetPadStateBlock()->pads[0].motorTimers[0], 0);
  // Off again: only the sound.
  GetPadStateBlock()->pads[1].motorTimers[0] = 0;
  Press(&window_, kPadRight, 0, 1);
  EXPECT_EQ(window_.choices[kControllerVibrationRow], 1);
  EXPECT_EQ(GetPadStateBlock()->pads[1].motorTimers[0], 0);
  EXPECT_EQ(sounds_, (std::vector<int32_t>{kUiSeCursor, kUiSeCursor}));
}

TEST_F(ControllerSettingTest, DefaultsThenCancelLeavesTheBlockAndRestoresTheMap) {
  PadMap& map = Options()->padMaps[0];
  for (uint32_t& code : map.codes) code = 23;
  map.bytes[4] = 1;
  // Marks the saved map and copies it over the live one, so that 0x1234 in the live map at the end
  // proves that cancel restored it.
  GetSavedInputMap(0)->entries[0].word = 0x1234;
  RestoreInputMap(0);
  OpenNow(&window_);
  // Choice 0 comes from byte 4: rows and bytes do not share an order.
  EXPECT_EQ(window_.choices[0], 1);
  MoveTo(&window_, kControllerDefaultsRow);
  EXPECT_EQ(Press(&window_, Decide()), 0);
  EXPECT_EQ(window_.choices[0], 0);
  EXPECT_EQ(window_.bindings[0], 6u);
  EXPECT_EQ(window_.bindings[15], 0u);
  EXPECT_NE(GetInputMap(0)->entries[0].word, 0x1234u);
  EXPECT_EQ(Press(&window_, Cancel()), 0);
  EXPECT_EQ(window_.cursor, kControllerDecideRow);
  EXPECT_EQ(Press(&window_, Cancel()), 1);
  EXPECT_EQ(map.codes[0], 23u);
  EXPECT_EQ(map.bytes[4], 1);
  EXPECT_EQ(GetInputMap(0)->entries[0].word, 0x1234u);
}

TEST_F(ControllerSettingTest, DecideWritesOnlyThePadsOwnBlockAndCommitsItsMap) {
  window_.pad = 1;
  OpenNow(&window_);
  for (int32_t row = 0; row < kControllerChoices; ++row) {
    MoveTo(&window_, row);
    Press(&window_, kPadRight, 0, 1);
  }
  // Cleared just before decide, so the flag read below can only come from that press.
  ClearInputMapsChanged();
  MoveTo(&window_, kControllerDecideRow);
  EXPECT_EQ(Press(&window_, Decide(), 0, 1), 1);
  for (int32_t b = 0; b < kPadOptionCount; ++b) {
    EXPECT_EQ(Options()->padMaps[1].bytes[b], 1) << b;
    EXPECT_EQ(Options()->padMaps[0].bytes[b], 0) << b;
  }
  EXPECT_EQ(GetInputMapsChanged(), 1);
}

TEST_F(ControllerSettingTest, Row5ReadsMinusOneOutOfRangeAndStepsToOneOrZero) {
  struct Case {
    uint32_t button;
    int32_t expected;
  };
  // From -1 a step right lands on 0 and a step left wraps to 1, unlike the acceptance window,
  // where both give 1.
  for (const Case& c : {Case{kPadLeft, 1}, Case{kPadRight, 0}}) {
    Options()->padMaps[0].bytes[5] = 7;
    OpenNow(&window_);
    EXPECT_EQ(window_.choices[kControllerRow5], -1);
    MoveTo(&window_, kControllerRow5);
    Press(&window_, c.button);
    EXPECT_EQ(window_.choices[kControllerRow5], c.expected);
  }
}

TEST_F(ControllerSettingTest, TheButtonRowRunsTheButtonWindowAndComesBack) {
  OpenNow(&window_);
  MoveTo(&window_, kControllerButtonsRow);
  Press(&window_, Decide());
  EXPECT_EQ(window_.subState, kControllerOpenButtons);
  Press(&window_, 0);
  EXPECT_EQ(window_.subState, kControllerRunButtons);
  EXPECT_EQ(window_.windowState, kSettingClosing);
  EXPECT_EQ(window_.next, &window_.buttonWindow);
  // Both wait for their animations.
  for (int32_t i = 0; i < 12; ++i) {
    // Twelve ticks cover an opening and closing needs eight, so both windows have settled before
    // the next press.
    window_.Update();
    window_.buttonWindow.Update();
  }
  // The press goes to the outer window, which hands it on to the button window while in the run
  // state.
  Press(&window_, Cancel());
  EXPECT_EQ(window_.subState, kControllerReturn);
  EXPECT_EQ(window_.windowState, kSettingOpening);
  EXPECT_EQ(GetCurFrameGuideEntry(), kControllerGuide);
  for (int32_t i = 0; i < 12; ++i) window_.Update();
  Press(&window_, 0);
  EXPECT_EQ(window_.subState, kControllerList);
  EXPECT_EQ(window_.next, nullptr);
}

}  // namespace
