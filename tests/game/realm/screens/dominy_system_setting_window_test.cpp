// The residence's settings control: the menu opens each settings window
// over itself, the information strip hides while one is open, a settings
// window's close gives the menu back, and cancel only tells the owner.

#include "game/realm/screens/dominy_system_setting_window.h"

#include <gtest/gtest.h>

#include "tests/game/modes/settings/settings_fixture.h"

namespace {

// Runs the settings control with pad presses for the menu and direct window callbacks for a
// settings window's close. The fixture opens the control and updates it before each test, so a
// test starts from a menu that has had time to open. The tests then follow three things that must
// move together on every change: the input child, the focus window and the strip's hidden flag.
// The owner's callback only adds one to owner_, which shows what is and is not passed up.
class SystemSettingTest : public SettingsFixture {
 protected:
  void SetUp() override {
    SettingsFixture::SetUp();
    services_->currentFocusSlot = []() -> CUIWindow** { return &GetGameSystem()->currentFrame.load()->focusWindow; };
    control_.infoStrip = &strip_;
    control_.SetUp();
    SetWindowCallback(&control_, &owner_, [](void* count) { ++*static_cast<int32_t*>(count); });
    control_.Open(1, 0, 0);
    for (int32_t i = 0; i < 12; ++i) control_.Update();
  }
  // The press is cleared after one Input call, so a later Input does not see the same trigger
  // again.
  void Step(uint32_t trigger) {
    PadStateBlock* pads = GetPadStateBlock();
    pads->pads[0].pressed = trigger;
    control_.Input();
    pads->pads[0].pressed = 0;
  }
  // The cursor holds a position among the visible items, not an item number, so the item is looked
  // up first: an item found at m_visible[2] puts the cursor on 2.
  void Choose(int32_t item) {
    CDominySystemSettingMenu& menu = control_.menu;
    int32_t position = 0;
    while (position < menu.m_visibleCount && menu.m_visible[position] != item) ++position;
    ASSERT_LT(position, menu.m_visibleCount) << "item " << item << " is not offered";
    menu.m_cursor[0] = position;
    Step(Decide());
  }

  CDominySystemSettingWindow control_;
  CDominyWindowBase strip_;
  int32_t owner_ = 0;
};

TEST_F(SystemSettingTest, OpeningShowsAndFocusesTheMenuWithItsGuide) {
  EXPECT_TRUE(control_.menu.IsShown());
  EXPECT_EQ(control_.inputChild, &control_.menu);
  EXPECT_TRUE(IsCurFrameFocusWindow(&control_.menu));
  EXPECT_EQ(GetCurFrameGuideEntry(), kSystemSettingGuideEntry);
  control_.SetUp();  // again: no second set of children
  int32_t children = 0;
  for (CWindow* child : control_.children) children += child != nullptr ? 1 : 0;
  EXPECT_EQ(children, 4);
}

TEST_F(SystemSettingTest, EachItemOpensItsWindowAndItsCloseGivesTheMenuBack) {
  struct Case {
    int32_t item;
    CSettingWindow* window;
  };
  const Case cases[] = {{DOMINY_SYSTEM_SETTING_MENU_0, &control_.display},
                        {DOMINY_SYSTEM_SETTING_MENU_1, &control_.controller},
                        {DOMINY_SYSTEM_SETTING_MENU_2, &control_.sound}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.item);
    Choose(c.item);
    EXPECT_EQ(control_.activeSetting, c.window);
    EXPECT_EQ(c.window->windowState, kSettingOpening);
    EXPECT_EQ(control_.inputChild, c.window);
    EXPECT_TRUE(IsCurFrameFocusWindow(c.window));
    // The transition kinds are ordered: values from kTransitionFirstClosing up are closing, lower
    // ones are not. The checks here depend on that order.
    EXPECT_GE(control_.menu.showPart.kind, kTransitionFirstClosing) << "the menu closes";
    EXPECT_EQ(strip_.hidden, 1) << "the strip is not drawn over the settings";

    CallWindowCallback(c.window);  // the window reports its close
    EXPECT_EQ(c.window->windowState, kSettingClosing);
    EXPECT_FALSE(IsCurFrameFocusWindow(c.window));
    EXPECT_TRUE(IsCurFrameFocusWindow(&control_.menu));
    EXPECT_EQ(control_.inputChild, &control_.menu);
    EXPECT_LT(control_.menu.showPart.kind, kTransitionFirstClosing) << "the menu opens again";
    EXPECT_EQ(strip_.hidden, 0);
    EXPECT_EQ(GetCurFrameGuideEntry(), kSystemSettingGuideEntry);
    // Lets the closing window and the reopening menu run on before the next case presses decide.
    for (int32_t i = 0; i < 12; ++i) control_.Update();
  }
  // Three settings windows have closed by now, and none of those closes was passed on to the
  // control's owner.
  EXPECT_EQ(owner_, 0);
}

TEST_F(SystemSettingTest, CancelOnTheMenuTellsTheOwnerAndLeavesTheMenuOpen) {
  Step(Cancel());
  EXPECT_EQ(owner_, 1);
  EXPECT_TRUE(control_.menu.IsShown());
  EXPECT_LT(control_.menu.showPart.kind, kTransitionFirstClosing);
  EXPECT_EQ(strip_.hidden, 0);
  // Cancel left the menu open, so it is the owner's own call to Open with 0 that starts the
  // closing.
  control_.Open(0, 0, 0);
  EXPECT_GE(control_.menu.showPart.kind, kTransitionFirstClosing);
}

TEST_F(SystemSettingTest, WithoutAStripTheSettingsStillOpenAndClose) {
  control_.infoStrip = nullptr;
  Choose(DOMINY_SYSTEM_SETTING_MENU_2);
  EXPECT_EQ(control_.activeSetting, &control_.sound);
  CallWindowCallback(&control_.sound);
  EXPECT_EQ(control_.activeSetting, nullptr);
}

TEST_F(SystemSettingTest, TearDownLeavesNoChildren) {
  control_.TearDown();
  for (CWindow* child : control_.children) EXPECT_EQ(child, nullptr);
  EXPECT_EQ(control_.inputChild, nullptr);
}

}  // namespace
