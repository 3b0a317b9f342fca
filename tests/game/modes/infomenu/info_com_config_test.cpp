// The configuration command: the items its menu offers, a settings window
// run from the menu and back (and the menu's look meanwhile), the
// tutorial's report, the way back to the top menu and out of the whole info
// menu, and the leave question's answers.

#include "game/modes/infomenu/info_com_config.h"

#include <gtest/gtest.h>

#include "game/battle/mode/game_mode_state.h"
#include "game/ui/pad_event.h"
#include "tests/game/modes/settings/settings_fixture.h"

namespace {

// Drives the configuration command through pad input and checks its sub-state, the menu it covers
// and the window it runs. Set-up leaves the command open and settled, with a callback that counts
// each return to its owner. The helpers press buttons by writing to the shared pad block, which
// the command reads in its input call. Input alone moves the command from menu to window and back,
// while a window's opening needs separate updates, so the tests that run a window call those
// themselves.
class InfoComConfigTest : public SettingsFixture {
 protected:
  void SetUp() override {
    SettingsFixture::SetUp();
    returns_ = 0;
    // The callback takes a plain pointer, so the lambda captures nothing and gets the fixture back
    // by casting the user data.
    SetWindowCallback(&config_, this, [](void* test) { ++static_cast<InfoComConfigTest*>(test)->returns_; });
    config_.SetUp();
    OpenInfoComConfig(&config_, 0);
    config_.Open(1, 0, 1);
    // One update is enough to finish the opening, so each test starts with the menu ready for
    // input.
    config_.Update();
  }
  // One frame of the command with `trigger` newly pressed on pad 0.
  void Step(uint32_t trigger) {
    PadStateBlock* pads = GetPadStateBlock();
    pads->pads[0].pressed = trigger;
    pads->pads[0].repeat = trigger;
    // No update runs here: a step only feeds input, and a step of 0 lets the command advance its
    // sub-state without a press.
    config_.Input();
    pads->pads[0].pressed = 0;
    pads->pads[0].repeat = 0;
  }
  // Puts pad 0's cursor on `item` and decides it.
  void Choose(int32_t item) {
    const CConfigMenu& menu = config_.menu;
    // The cursor holds a position among the visible items, not an item number, so the item has to
    // be looked up first.
    int32_t position = 0;
    while (position < menu.m_visibleCount && menu.m_visible[position] != item) ++position;
    // A failed assertion returns from this helper only; the calling test goes on, with nothing
    // pressed.
    ASSERT_LT(position, menu.m_visibleCount) << "item " << item << " is not offered";
    config_.menu.m_cursor[0] = position;
    Step(Decide());
  }
  // The menu never offers the tutorial; an owner may show it itself.
  void OfferTutorial() {
    config_.menu.m_shown[kConfigTutorial] = 1;
    config_.menu.m_greyed[kConfigTutorial] = 0;
    // The cursor moves over the visible list, so changed flags count only once that list is
    // rebuilt.
    config_.menu.RebuildVisible();
  }

  int32_t returns_ = 0;
  CInfoComConfig config_;
};

TEST_F(InfoComConfigTest, OpeningShowsTheHelpAndGuideAndSettlesAtOnce) {
  EXPECT_EQ(config_.menuState, kSubMenuOpen);
  EXPECT_EQ(GetCurFrameMessageOwner(), kConfigHelp);
  EXPECT_EQ(GetCurFrameGuideEntry(), kConfigGuide);
  EXPECT_EQ(config_.next, &config_.menu);
  EXPECT_TRUE(config_.menu.IsShown());
  EXPECT_EQ(config_.menu.m_cursorState, 11);
  EXPECT_EQ(config_.menu.padEnabled[0], 1);
  EXPECT_EQ(config_.menu.padEnabled[1], 0);
}

TEST_F(InfoComConfigTest, TheMenuOffersItsItemsWithoutTheTutorialAndWrapsOnAFreshPress) {
  ASSERT_EQ(config_.menu.m_visibleCount, 4);
  EXPECT_EQ(config_.menu.m_greyed[kConfigTutorial], 1);
  // The cursor starts on the first of four items, so one press up wraps to the last and the next
  // press down wraps back.
  Step(kPadUp);
  EXPECT_EQ(config_.menu.GetCurrentItem(), kConfigLeave);
  Step(kPadDown);
  EXPECT_EQ(config_.menu.GetCurrentItem(), kConfigDisplay);
  Step(kPadDown);
  Step(kPadDown);
  EXPECT_EQ(config_.menu.GetCurrentItem(), kConfigSound);
  Step(kPadDown);
  EXPECT_EQ(config_.menu.GetCurrentItem(), kConfigLeave) << "down from sound skips the tutorial";
  // Another pad's cursor is not this command's: only the deciding pad
  // drives the menu.
  EXPECT_EQ(config_.menu.m_cursor[1], 0);
}

TEST_F(InfoComConfigTest, EachItemOpensItsWindow) {
  OfferTutorial();
  struct Case {
    int32_t item;
    CUIWindow* window;
  };
  const Case cases[] = {{kConfigDisplay, &config_.display},
                        {kConfigController, &config_.controller},
                        {kConfigSound, &config_.sound},
                        {kConfigTutorial, &config_.tutorial}};
  for (const Case& c : cases) {
    // The previous choice left the command waiting to start a window; without this reset the next
    // press would not reach the menu.
    config_.subState = kConfigMenuInput;
    config_.activeWindow = nullptr;
    Choose(c.item);
    EXPECT_EQ(config_.activeWindow, c.window) << c.item;
    EXPECT_EQ(config_.subState, kConfigStartWindow) << c.item;
  }
}

TEST_F(InfoComConfigTest, ASettingsWindowRunsOverTheMenuAndHandsBack) {
  // Set before the window starts, because the window is expected to show this stored option as its
  // first choice.
  Options()->options[0] = 2;
  Choose(kConfigDisplay);
  // Choosing only selects the window; this empty step starts it and links it behind the menu.
  Step(0);
  EXPECT_EQ(config_.subState, kConfigRunWindow);
  EXPECT_EQ(config_.menu.next, &config_.display);
  EXPECT_FALSE(config_.menu.IsShown()) << "the window covers the menu";
  EXPECT_EQ(config_.menu.m_cursorState, 24);
  EXPECT_EQ(config_.display.windowState, kSettingOpening);
  EXPECT_EQ(config_.display.choices[0], 2);
  // Lets the opening run out before the window is sent any buttons.
  for (int32_t i = 0; i < 12; ++i) config_.display.Update();
  Step(Cancel());  // to the decide row
  EXPECT_EQ(config_.subState, kConfigRunWindow);
  Step(Cancel());  // closes it
  EXPECT_EQ(config_.subState, kConfigEndWindow);
  EXPECT_EQ(config_.display.windowState, kSettingClosing);
  EXPECT_EQ(GetCurFrameMessageOwner(), kConfigHelp);
  EXPECT_TRUE(config_.menu.IsShown());
  EXPECT_EQ(config_.menu.m_cursorState, 11);
  // The menu is already visible again, but the window stays linked until this further step
  // detaches it and returns input to the menu.
  Step(0);
  EXPECT_EQ(config_.subState, kConfigMenuInput);
  EXPECT_EQ(config_.activeWindow, nullptr);
  EXPECT_EQ(config_.menu.next, nullptr);
  // Both cancels were used up by the window, so the owner never heard of them.
  EXPECT_EQ(returns_, 0);
}

TEST_F(InfoComConfigTest, TheTutorialReportsItsCloseThroughItsCallback) {
  OfferTutorial();
  Choose(kConfigTutorial);
  Step(0);
  EXPECT_EQ(config_.tutorial.viewer[0], 1);
  EXPECT_EQ(config_.tutorial.windowState, kSettingOpening);
  for (int32_t i = 0; i < 12; ++i) config_.tutorial.Update();
  Step(0);
  EXPECT_EQ(config_.subState, kConfigRunWindow);
  PadStateBlock* pads = GetPadStateBlock();
  pads->pads[0].pressed = Cancel();
  // Input goes straight to the tutorial, bypassing the command, so the sub-state can change only
  // through the tutorial's callback.
  EXPECT_TRUE(config_.tutorial.Input());
  pads->pads[0].pressed = 0;
  EXPECT_EQ(config_.subState, kConfigEndWindow);
  EXPECT_EQ(config_.tutorial.windowState, kSettingClosing);
  EXPECT_TRUE(config_.menu.IsShown());
  EXPECT_EQ(config_.menu.m_openTimer, 0) << "the menu's opening starts again";
  EXPECT_EQ(config_.menu.m_cursorState, 11);
  Step(0);
  EXPECT_EQ(config_.subState, kConfigMenuInput);
}

TEST_F(InfoComConfigTest, CancelGoesBackAndTheLeaveButtonClosesTheWholeMenu) {
  Step(Cancel());
  EXPECT_EQ(returns_, 1);
  EXPECT_EQ(config_.closeAll, 0);
  Step(0x8);
  // The count is cumulative: each button adds one return, and only the close-all flag tells the
  // two apart.
  EXPECT_EQ(returns_, 2);
  EXPECT_EQ(config_.closeAll, 1);
}

TEST_F(InfoComConfigTest, TheLeaveQuestionEndsTheFrameOnYesAndGivesTheMenuBackOnNo) {
  Choose(kConfigLeave);
  // Unlike the other items, leaving starts no window, so the command stays in its menu sub-state
  // while the question is up.
  EXPECT_EQ(config_.subState, kConfigMenuInput);
  // The stay answer goes first, while the frame is still running; result 2 then ends it with code
  // 4.
  screen_.CurrentMessageWindow().result = 3;
  OnConfigLeaveAnswer(&config_);
  EXPECT_EQ(screen_.resultCode.load(), kFrameRunning);
  EXPECT_EQ(GetCurFrameMessageOwner(), kConfigHelp);
  screen_.CurrentMessageWindow().result = 2;
  OnConfigLeaveAnswer(&config_);
  EXPECT_EQ(screen_.resultCode.load(), 4);
}

TEST_F(InfoComConfigTest, TheLeaveQuestionIsPutToThePadThatOpenedTheMenu) {
  for (const int32_t pad : {0, 1}) {
    config_.pad = pad;
    AskLeaveFromConfig(&config_);
    const CFreeWin& window = screen_.CurrentMessageWindow();
    EXPECT_EQ(window.result, FREE_WIN_DIALOG_ASKING) << pad;
    EXPECT_EQ(window.pad, pad) << "the question reads the deciding pad";
    EXPECT_EQ(window.cancelMeansSecond, 1) << pad;
    EXPECT_EQ(window.selection, 1) << "the second choice (stay) is under the cursor";
  }
  // There is nothing to compare here; the call passes by returning without touching the null
  // command.
  AskLeaveFromConfig(nullptr);
}

TEST_F(InfoComConfigTest, ClosingHidesTheMenuCursorAndReleasesTheMessage) {
  config_.Open(0, 0, 1);
  EXPECT_EQ(config_.menuState, kSubMenuClosing);
  EXPECT_EQ(config_.menu.m_cursorState, 24);
  EXPECT_FALSE(config_.menu.IsShown());
  EXPECT_FALSE(IsCurFrameMessageOwned());
  // Closing, like opening, takes a single update, after which the command reports that it handled
  // no input.
  config_.Update();
  EXPECT_EQ(config_.menuState, kSubMenuClosed);
  EXPECT_FALSE(config_.Input());
}

}  // namespace
