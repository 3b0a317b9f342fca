// The graphics and detail settings windows: values stepped with and without
// wrap, the detail rows that only a custom preset unlocks, cancel that first
// moves to the last row and then restores, the way into the detail window
// and back, and the resolution question that keeps or reverts the type.

#include "game/app/win_ui_graphic_setting.h"

#include <gtest/gtest.h>

#include "engine/core/pad_state_block.h"
#include "engine/core/system_message_answer.h"
#include "game/app/game_settings.h"
#include "game/data/tables/builtin_text_images.h"
#include "game/data/tables/builtin_text_tables.h"
#include "platform/testkit/sandbox.h"
#include "tests/support/scoped_program_heap.h"

namespace {

// Drives the detail and graphics settings windows through pad input and frame updates, then
// compares the window's own fields with the shared game settings. The base fixture prepares the
// heap, pad block, built-in texts and default settings; each derived fixture resets and opens one
// window on top of that. A test sets the cursor row directly, sends presses through HandleInput,
// and steps Update only where a transition or countdown matters. Settings, pad block and message
// answer are shared state, so the fixture sets them up anew for each test.
class SettingWindowsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(heap_.ok());
    ASSERT_NE(CreatePadStateBlock(), nullptr);
    RegisterBuiltinTextImages();
    ASSERT_TRUE(ValidateBuiltinTextTables());
    InitSettingsDefaults(GetGameSettings());
    ClearSystemMessageAnswer();
  }
  void TearDown() override {
    DestroyPadStateBlock();
    ClearSystemMessageAnswer();
  }

  // Sets pressed and repeat together, which the windows read as a fresh press rather than a held
  // button, and clears both afterwards so that the next call counts as a new press. The result is
  // HandleInput's own: 1 when the window closes, 0 while it stays.
  template <typename Window>
  int32_t Press(Window* window, uint32_t bits) {
    PadRecord& pad = GetPadStateBlock()->pads[0];
    pad.pressed = pad.repeat = bits;
    const int32_t result = window->HandleInput();
    pad.pressed = pad.repeat = 0;
    return result;
  }
  // The masks are looked up from the pad block at the call, so these helpers work only between
  // SetUp and TearDown.
  uint32_t Decide() const { return GetButtonMaskA(GetPadStateBlock()); }
  uint32_t Cancel() const { return GetButtonMaskB(GetPadStateBlock()); }
  // Takes a pointer to member so that one helper reads whichever setting a test names. It reads
  // the shared settings and not the window's copy, which shows whether a step was really applied.
  static int32_t Setting(std::atomic<int32_t> GameSettings::*field) { return (GetGameSettings().*field).load(); }

  pf::testkit::Sandbox sandbox_;
  ScopedProgramHeap heap_{1u << 20};
};

// ---------------------------------------------------------- the detail window ---

class DetailSettingTest : public SettingWindowsTest {
 protected:
  // The base SetUp must run first, because the window opens on the default settings that it
  // writes.
  void SetUp() override {
    SettingWindowsTest::SetUp();
    detail_.Reset();
    detail_.Open(1, 1, 0);
  }
  CWINUIDetailSetting detail_;
};

TEST_F(DetailSettingTest, DetailRowsMoveOnlyUnderTheCustomPreset) {
  detail_.cursor = 2;  // fog
  // The preset is 1 here, not custom, so the press leaves fog at 1 in both the window and the
  // settings.
  Press(&detail_, kPadRight);
  EXPECT_EQ(detail_.values.fog, 1);
  EXPECT_EQ(Setting(&GameSettings::fog), 1);

  detail_.cursor = 0;
  Press(&detail_, kPadRight);
  Press(&detail_, kPadRight);
  EXPECT_EQ(detail_.values.setting, kQualityPresetCustom);
  Press(&detail_, kPadRight);  // no wrap past custom
  EXPECT_EQ(detail_.values.setting, kQualityPresetCustom);
  // Three presses reach the top from whatever value the row starts with: from 0 the steps are 1,
  // 2, 2. The last press therefore also shows that fog stops at 2 instead of wrapping to 0.
  detail_.cursor = 2;
  Press(&detail_, kPadRight);
  Press(&detail_, kPadRight);
  Press(&detail_, kPadRight);
  EXPECT_EQ(detail_.values.fog, 2);
  EXPECT_EQ(Setting(&GameSettings::fog), 2);
  detail_.cursor = 5;  // shadow stops at 1
  Press(&detail_, kPadRight);
  Press(&detail_, kPadRight);
  EXPECT_EQ(Setting(&GameSettings::shadow), 1);

  detail_.cursor = 0;
  // Four presses are more than the way down from custom needs, so the surplus shows that the
  // preset stops at 0 and does not wrap back to custom.
  Press(&detail_, kPadLeft);
  Press(&detail_, kPadLeft);
  Press(&detail_, kPadLeft);
  Press(&detail_, kPadLeft);
  EXPECT_EQ(detail_.values.setting, 0);
  // Preset 0 has to overwrite the rows that were changed under custom, so fog 2 and shadow 1 must
  // both be gone, along with the other detail values.
  const int32_t best[] = {detail_.values.character, detail_.values.fog,    detail_.values.lod,
                          detail_.values.texture,   detail_.values.shadow, detail_.values.shader,
                          detail_.values.postEffect};
  for (int32_t v : best) EXPECT_EQ(v, 0);
  EXPECT_EQ(Setting(&GameSettings::fog), 0);
  EXPECT_EQ(Setting(&GameSettings::postEffect), 0);
}

// One step right takes preset 1 to 2, and the settings change at once, before the window closes.
// Cancelling must therefore write the opening values back, not merely drop the window's copy.
// Under preset 1 the character value is 1 but shadow is 0.
TEST_F(DetailSettingTest, CancelMovesToCloseThenRestoresTheOpeningValues) {
  detail_.cursor = 0;
  Press(&detail_, kPadRight);
  EXPECT_EQ(Setting(&GameSettings::setting), 2);
  // The first cancel only moves the cursor to the close row and returns 0; it takes a second
  // cancel on that row to close the window and restore.
  EXPECT_EQ(Press(&detail_, Cancel()), 0);
  EXPECT_EQ(detail_.cursor, kDetailCloseRow);
  EXPECT_EQ(Press(&detail_, Cancel()), 1);
  EXPECT_EQ(Setting(&GameSettings::setting), 1);
  EXPECT_EQ(Setting(&GameSettings::character), 1);
  EXPECT_EQ(Setting(&GameSettings::shadow), 0);
}

TEST_F(DetailSettingTest, DefaultsRowAppliesPresetOneAndTheCursorWrapsOnlyOnAPress) {
  detail_.cursor = 0;
  // Moves the preset from 1 to 0 first, so that the defaults row has something to undo.
  Press(&detail_, kPadLeft);
  detail_.cursor = kDetailDefaultsRow;
  EXPECT_EQ(Press(&detail_, Decide()), 0);
  EXPECT_EQ(detail_.values.setting, 1);
  EXPECT_EQ(Setting(&GameSettings::lod), 1);

  detail_.cursor = kDetailCloseRow;
  PadRecord& pad = GetPadStateBlock()->pads[0];
  // Only repeat is set and pressed stays 0, which is how a held button looks. Press() can't be
  // used here because it sets both.
  pad.repeat = kPadDown;  // held: stops at the end
  detail_.HandleInput();
  EXPECT_EQ(detail_.cursor, kDetailCloseRow);
  pad.repeat = 0;
  Press(&detail_, kPadDown);
  EXPECT_EQ(detail_.cursor, 0);
}

// -------------------------------------------------------- the graphics window ---

class GraphicSettingTest : public SettingWindowsTest {
 protected:
  void SetUp() override {
    SettingWindowsTest::SetUp();
    graphic_.Reset();
    graphic_.Open(1, 1, 0);
  }
  // Advances the window without any input, one Update per frame, so transitions and the countdown
  // can be stepped to an exact frame.
  void Frames(int32_t n) {
    for (int32_t i = 0; i < n; ++i) graphic_.Update();
  }
  CWINUIGraphicSetting graphic_;
};

TEST_F(GraphicSettingTest, ChoicesWrapOverTheirThreeValues) {
  struct Case {
    int32_t row;
    uint32_t side;
    int32_t expected[3];  // after each of three presses
    std::atomic<int32_t> GameSettings::*field;
  };
  // Each case brings its setting back to where it began, so the next one can rely on it: filter
  // starts at 1 and goes 0, 2, 1 to the left, and movie mode starts at 0 and goes 1, 2, 0 to the
  // right. Keep that property when adding a case, or the order of the cases starts to matter.
  const Case cases[] = {
      {2, kPadLeft, {0, 2, 1}, &GameSettings::filter},
      {2, kPadRight, {2, 0, 1}, &GameSettings::filter},
      {4, kPadRight, {1, 2, 0}, &GameSettings::movieMode},
      {4, kPadLeft, {2, 1, 0}, &GameSettings::movieMode},
  };
  for (const Case& c : cases) {
    graphic_.cursor = c.row;
    for (int32_t expected : c.expected) {
      Press(&graphic_, c.side);
      EXPECT_EQ(Setting(c.field), expected) << c.row;
    }
  }
}

TEST_F(GraphicSettingTest, CancelRestoresTheOpeningValuesAndClosingKeepsThem) {
  graphic_.cursor = 2;
  Press(&graphic_, kPadRight);
  graphic_.cursor = 4;
  Press(&graphic_, kPadRight);
  EXPECT_EQ(Press(&graphic_, Cancel()), 0);
  EXPECT_EQ(graphic_.cursor, kGraphicCloseRow);
  EXPECT_EQ(Press(&graphic_, Cancel()), 1);
  EXPECT_EQ(Setting(&GameSettings::filter), kDefaultFilter);
  EXPECT_EQ(Setting(&GameSettings::movieMode), kDefaultMovieMode);

  graphic_.Reset();
  graphic_.cursor = 2;
  Press(&graphic_, kPadRight);
  graphic_.cursor = kGraphicCloseRow;
  EXPECT_EQ(Press(&graphic_, Decide()), 1);
  // Overwrites the setting in memory, so that the 2 read after loading can only come from what
  // closing the window saved.
  GetGameSettings().filter.store(0);
  LoadRegistrySettings(false);
  EXPECT_EQ(Setting(&GameSettings::filter), 2);
}

TEST_F(GraphicSettingTest, DefaultsRowRestoresTheDefaultValues) {
  graphic_.cursor = 2;
  Press(&graphic_, kPadRight);
  // Left from movie mode 0 wraps to 2, and filter has gone from 1 to 2, so both differ from their
  // defaults before the row is used.
  graphic_.cursor = 4;
  Press(&graphic_, kPadLeft);
  graphic_.cursor = kGraphicDefaultsRow;
  EXPECT_EQ(Press(&graphic_, Decide()), 0);
  EXPECT_EQ(graphic_.filter, kDefaultFilter);
  EXPECT_EQ(Setting(&GameSettings::filter), kDefaultFilter);
  EXPECT_EQ(Setting(&GameSettings::movieMode), kDefaultMovieMode);
}

TEST_F(GraphicSettingTest, ResolutionStepsNowhereWithoutAvailableModes) {
  graphic_.cursor = 1;
  for (const uint32_t side : {kPadLeft, kPadRight}) {
    Press(&graphic_, side);
    // State 3 is the normal input state. Staying in it shows that a step that goes nowhere does
    // not raise the confirm question either.
    EXPECT_EQ(graphic_.windowState, 3);
    EXPECT_EQ(graphic_.resolution.current, kDefaultResolution);
  }
}

TEST_F(GraphicSettingTest, TheQuestionKeepsAnAnsweredTypeAndRevertsAfterSixteenSeconds) {
  struct Case {
    bool answerFirst;
    int32_t frames;
    int32_t current;
    int32_t previous;
  };
  // The countdown is 960 frames, 16 seconds at 60 per second. After 959 unanswered frames type 5
  // is still on trial with 2 remembered; frame 960 puts 2 back and clears the remembered type. An
  // answer keeps 5 and leaves previous at 2.
  const Case cases[] = {{true, 100, 5, 2}, {false, 959, 5, 2}, {false, 960, 2, kResolutionNone},
                       // An answer given on the very last frame still counts.
                       {true, 960, 5, 2}};
  for (const Case& c : cases) {
    graphic_.resolution = ResolutionChoice{5, 2};
    GetSystemMessageAnswer()->open = 1;  // the box is up
    graphic_.StartResolutionConfirm();
    EXPECT_EQ(graphic_.countdown, kResolutionConfirmFrames);
    EXPECT_EQ(graphic_.windowState, kGraphicConfirming);
    // While the question is up, a decide press on the settings window must not close it.
    EXPECT_EQ(Press(&graphic_, Decide()), 0);
    Frames(c.frames - 1);
    // The answer arrives just before the last update. In the 960 case it meets the expiring
    // countdown in the same Update and must win over the revert.
    if (c.answerFirst) OnSystemMessageClosed(1);
    Frames(1);
    EXPECT_EQ(graphic_.windowState, c.answerFirst || c.frames >= 960 ? 3 : kGraphicConfirming) << c.frames;
    EXPECT_EQ(graphic_.resolution.current, c.current) << c.frames;
    EXPECT_EQ(graphic_.resolution.previous, c.previous) << c.frames;
    ClearSystemMessageAnswer();
    // The 959 case ends while still confirming, so the state is put back by hand before the next
    // case starts its own question.
    graphic_.windowState = 3;
  }
}

TEST_F(GraphicSettingTest, TheDetailWindowIsReachedAndLeftThroughItsStates) {
  graphic_.cursor = kGraphicDetailRow;
  EXPECT_EQ(Press(&graphic_, Decide()), 0);
  EXPECT_EQ(graphic_.windowState, kGraphicLeaving);
  EXPECT_TRUE(graphic_.IsInTransition());
  // Eight frames finish the leaving transition. Only then is the detail window opened, and it
  // starts in its own state 1.
  Frames(8);
  EXPECT_EQ(graphic_.windowState, kGraphicDetailShown);
  EXPECT_EQ(graphic_.detail.windowState, 1);
  Frames(12);
  EXPECT_EQ(graphic_.detail.windowState, 3);
  // Input given to the graphics window now reaches the detail window. The first cancel moves to
  // the detail close row and the second closes it; both return 0 because the graphics window
  // itself stays open.
  EXPECT_EQ(Press(&graphic_, Cancel()), 0);
  EXPECT_EQ(Press(&graphic_, Cancel()), 0);
  EXPECT_EQ(graphic_.windowState, kGraphicReturning);
  // The detail window closes in state 2 while the graphics window is returning, and the graphics
  // window takes input again, in state 3, once the twelve frames are over.
  EXPECT_EQ(graphic_.detail.windowState, 2);
  Frames(12);
  EXPECT_EQ(graphic_.windowState, 3);
}

}  // namespace
