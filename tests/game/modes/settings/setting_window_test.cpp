// The settings windows' shared contract: the open and close state machine,
// input ignored while moving, the cursor's wrap on a fresh press only, and
// the help message and screen guide that follow the cursor.

#include "game/modes/settings/setting_window.h"

#include "game/modes/settings/accept_bushou_setting.h"
#include "game/modes/settings/controller_setting.h"
#include "game/modes/settings/display_setting.h"
#include "game/modes/settings/sound_setting.h"
#include "tests/game/modes/settings/settings_fixture.h"

namespace {

class SettingWindowTest : public SettingsFixture {
 protected:
  CAcceptBushouSetting window_;
};

TEST_F(SettingWindowTest, OpenSetsTheStateTheFlagsAsk) {
  struct Case {
    int32_t show, instant, state;
  };
  const Case cases[] = {{1, 0, kSettingOpening}, {1, 1, kSettingOpen}, {0, 0, kSettingClosing}, {0, 1, kSettingClosed}};
  for (const Case& c : cases) {
    window_.Reset();
    window_.timer = 5;
    window_.Open(c.show, c.instant, 0);
    EXPECT_EQ(window_.windowState, c.state) << c.show << c.instant;
    EXPECT_EQ(window_.timer, 0);
  }
}

TEST_F(SettingWindowTest, OpeningTakesTwelveTicksAndClosingEight) {
  window_.Reset();
  window_.Open(1, 0, 0);
  for (int32_t i = 0; i < 11; ++i) window_.Update();
  EXPECT_EQ(window_.windowState, kSettingOpening);
  window_.Update();
  EXPECT_EQ(window_.windowState, kSettingOpen);
  window_.Open(0, 0, 0);
  for (int32_t i = 0; i < 7; ++i) window_.Update();
  EXPECT_EQ(window_.windowState, kSettingClosing);
  window_.Update();
  EXPECT_EQ(window_.windowState, kSettingClosed);
  // The blink counters run modulo 60 whatever the state.
  EXPECT_EQ(window_.cycle[0], 20);
}

TEST_F(SettingWindowTest, InputIsIgnoredWhileMovingAndTheHelpStays) {
  window_.Reset();
  window_.Open(1, 0, 0);
  SetCurFrameMessageOwner(99, true);
  EXPECT_EQ(Press(&window_, kPadDown), 0);
  EXPECT_EQ(window_.cursor, 0);
  EXPECT_EQ(GetCurFrameMessageOwner(), 99);
  EXPECT_TRUE(sounds_.empty());
}

TEST_F(SettingWindowTest, TheCursorWrapsOnlyOnAFreshPress) {
  OpenNow(&window_);
  Press(&window_, 0, kPadUp);  // held: stays on the first row
  EXPECT_EQ(window_.cursor, 0);
  EXPECT_TRUE(sounds_.empty());
  Press(&window_, kPadUp);
  EXPECT_EQ(window_.cursor, kAcceptBushouRows - 1);
  Press(&window_, 0, kPadDown);  // held at the last row: stays
  EXPECT_EQ(window_.cursor, kAcceptBushouRows - 1);
  Press(&window_, kPadDown);
  EXPECT_EQ(window_.cursor, 0);
  Press(&window_, 0, kPadDown);  // a repeat moves inside the rows
  EXPECT_EQ(window_.cursor, 1);
  EXPECT_EQ(sounds_, (std::vector<int32_t>{kUiSeCursor, kUiSeCursor, kUiSeCursor}));
}

TEST_F(SettingWindowTest, TheHelpFollowsTheCursorAndHidingReleasesIt) {
  OpenNow(&window_);
  Press(&window_, 0);
  EXPECT_EQ(GetCurFrameMessageOwner(), 41);
  EXPECT_EQ(GetCurFrameGuideEntry(), kAcceptBushouGuide);
  MoveTo(&window_, kAcceptBushouDecideRow);
  Press(&window_, 0);
  EXPECT_EQ(GetCurFrameMessageOwner(), kSettingButtonsHelp);
  window_.OnMessageState(0, 0);
  EXPECT_FALSE(IsCurFrameMessageOwned());
  EXPECT_EQ(GetCurFrameMessageOwner(), -1);
}

TEST_F(SettingWindowTest, RunCallsTheDecideCallbackWhenTheWindowFinishes) {
  struct Host {
    int32_t calls = 0;
  } host;
  CDisplaySetting display;
  display.userData = &host;
  display.callback = [](void* data) { ++static_cast<Host*>(data)->calls; };
  OpenNow(&display);
  PadStateBlock* pads = GetPadStateBlock();
  pads->pads[0].pressed = Cancel();
  display.Input();  // on row 0: only moves the cursor
  EXPECT_EQ(host.calls, 0);
  display.Input();  // on the decide row: closes
  pads->pads[0].pressed = 0;
  EXPECT_EQ(host.calls, 1);
}

// A cursor outside the rows (a host's stray write, or a controller list
// with a corrupt row id) changes no value: the value rows index their
// tables by it.
TEST_F(SettingWindowTest, SidewaysOffTheRowsChangesNothing) {
  CSoundSetting sound;
  CDisplaySetting display;
  CControllerSetting controller;
  struct Case {
    const char* what;
    CSettingWindow* window;
  };
  const Case cases[] = {{"sound", &sound}, {"display", &display}, {"acceptance", &window_}, {"controller", &controller}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (int32_t cursor : {-1, -1000}) {
      OpenNow(c.window);
      MoveTo(c.window, cursor);
      sounds_.clear();
      Press(c.window, kPadLeft);
      Press(c.window, kPadRight, kPadRight);
      EXPECT_TRUE(sounds_.empty()) << cursor;
    }
  }
  // A row id outside 0..8 in the controller's list reads as no row.
  OpenNow(&controller);
  controller.rows[0] = -1;
  sounds_.clear();
  Press(&controller, kPadLeft);
  EXPECT_TRUE(sounds_.empty());
  for (int32_t choice : controller.choices) EXPECT_EQ(choice, 0);
}

TEST(StepChoiceWrap, WrapsAtBothEnds) {
  struct Case {
    int32_t value, count, step, expected;
  };
  const Case cases[] = {{0, 3, -1, 2}, {2, 3, 1, 0}, {1, 3, 1, 2}, {0, 2, -1, 1}, {1, 2, 1, 0}, {-1, 2, 1, 0}};
  for (const Case& c : cases) EXPECT_EQ(StepChoiceWrap(c.value, c.count, c.step), c.expected) << c.value;
}

}  // namespace
