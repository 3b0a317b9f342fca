// The status control window's hand-over between its menu and the
// sub-windows: which child a decided item opens and how, the screen guide
// each one shows, the map part's flag, the menu coming back, and the
// screen's focus and help message.

#include "game/realm/screens/status_ctrl_window.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "engine/core/pad_state_block.h"
#include "game/data/state/game_state_root.h"
#include "game/ui/shared_ui_records.h"
#include "game/ui/ui_services.h"
#include "tests/support/scoped_program_heap.h"
#include "tests/support/scoped_services.h"
#include "tests/support/pad_press.h"

namespace {

// A sub-controller that records the arguments of its Open calls.
class RecordingCtrl : public CCtrlWindow {
 public:
  void Open(int32_t a, int32_t b, int32_t c) override { opens.push_back({a, b, c}); }
  std::vector<std::vector<int32_t>> opens;
};

// A window (the menu, or a kind-1 child) that counts its hooks.
class RecordingWindow : public CDominyWindowBase {
 public:
  void OnActivate() override { ++activations; }
  void OnDeactivate() override { ++deactivations; }
  int32_t activations = 0;
  int32_t deactivations = 0;
};

class StatusCtrlTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(heap_.ok());
    ASSERT_TRUE(CreateScreenGuide());
    focus_ = nullptr;
    owners_.clear();
    services_->currentFocusSlot = []() -> CUIWindow** { return &focus_; };
    services_->setCurrentMessageOwner = [](int32_t id, bool immediate) {
      EXPECT_FALSE(immediate);
      owners_.push_back(id);
    };
    window_.menu = &menu_;
    window_.mapFlag = &mapFlag_;
    // Entry 0 is the menu; items 0..5 are entries 1..6.
    window_.AddChild(&menu_);
    for (RecordingCtrl& c : ctrls_) window_.AddCtrlChild(&c);
  }
  void TearDown() override { DestroyScreenGuide(); }

  // The screen guide lives on the program heap.
  ScopedProgramHeap heap_{1u << 20};

  void Choose(int32_t item) {
    window_.hasSelection = 1;
    window_.cursor = 0;
    window_.cursorItems[0] = item;
  }

  static inline CUIWindow* focus_ = nullptr;
  static inline std::vector<int32_t> owners_;
  ScopedServices<&GetUiServices, &InstallUiServices> services_;
  CStatusCtrlWindow window_;
  RecordingWindow menu_;
  RecordingCtrl ctrls_[6];
  uint8_t mapFlag_ = 9;
};

TEST_F(StatusCtrlTest, ChosenItemFollowsTheCursorThenTheFixedItem) {
  struct Case {
    uint8_t selection;
    int32_t cursor, expected;
  };
  window_.cursorItems[0] = 4;
  window_.cursorItems[1] = 5;
  window_.fixedItem = 2;
  const Case cases[] = {{1, 0, 4}, {1, 1, 5}, {1, 2, 2}, {1, 9, 2}, {1, -1, -1}, {0, 0, -1}};
  for (const Case& c : cases) {
    window_.hasSelection = c.selection;
    window_.cursor = c.cursor;
    EXPECT_EQ(GetStatusChosenItem(&window_), c.expected) << int(c.selection) << "/" << c.cursor;
  }
  EXPECT_EQ(GetStatusChosenItem(nullptr), -1);
}

// Item a opens child entry a + 1 with its guide entry; a sub-controller
// opens with (1, 0, 1) and, for items 1..3, the screen's own map goes.
TEST_F(StatusCtrlTest, DecidingAnItemOpensItsChildWithItsGuide) {
  const int32_t guides[6] = {11, 1, 2, 42, 32, 24};
  for (int32_t item = 0; item < 6; ++item) {
    Choose(item);
    mapFlag_ = 9;
    menu_.deactivations = 0;
    OpenStatusSubWindow(&window_, 0, 1);
    RecordingCtrl& child = ctrls_[item];
    EXPECT_EQ(menu_.deactivations, 1);
    EXPECT_EQ(menu_.showPart.kind, kTransitionFadeOut);
    EXPECT_EQ(window_.activeChild, &child);
    EXPECT_EQ(window_.activeKind, kCtrlChildCtrl);
    ASSERT_EQ(child.opens.size(), 1u) << item;
    EXPECT_EQ(child.opens[0], (std::vector<int32_t>{1, 0, 1}));
    EXPECT_EQ(focus_, &child);
    EXPECT_EQ(GetScreenGuide()->entry, guides[item]);
    EXPECT_EQ(GetScreenGuide()->storedValue, -1);
    EXPECT_EQ(mapFlag_, item >= 1 && item <= 3 ? 0 : 9) << item;
  }
}

TEST_F(StatusCtrlTest, AnInstantMenuClosesAtOnce) {
  menu_.instant = 1;
  Choose(0);
  OpenStatusSubWindow(&window_, 0, 1);
  EXPECT_EQ(menu_.showPart.kind, kTransitionCloseAtOnce);
  EXPECT_EQ(menu_.showPart.active, 0);
  menu_.instant = 0;
  CloseStatusSubWindow(&window_);
  EXPECT_EQ(menu_.showPart.kind, kTransitionFadeIn);
  EXPECT_EQ(menu_.showPart.frames, 12);
  EXPECT_EQ(menu_.showPart.active, 1);
}

TEST_F(StatusCtrlTest, AWindowChildIsActivatedInsteadOfOpened) {
  RecordingWindow info;
  window_.RemoveChild(&ctrls_[5]);
  window_.RemoveChild(&ctrls_[4]);
  ASSERT_EQ(window_.AddChild(&info), 5);  // item 4
  Choose(4);
  OpenStatusSubWindow(&window_, 0, 1);
  EXPECT_EQ(window_.activeKind, kCtrlChildDominy);
  EXPECT_EQ(info.activations, 1);
  EXPECT_EQ(info.showPart.kind, kTransitionFadeIn);
  EXPECT_EQ(focus_, &info);
  EXPECT_EQ(GetScreenGuide()->entry, 32);

  CloseStatusSubWindow(&window_);
  EXPECT_EQ(info.deactivations, 1);
  EXPECT_EQ(info.showPart.kind, kTransitionFadeOut);
  EXPECT_EQ(window_.activeChild, nullptr);
  EXPECT_EQ(window_.activeKind, -1);
}

// An empty entry or an item past the table: the menu closes and nothing
// else happens (no child, no guide, no focus change).
TEST_F(StatusCtrlTest, AnItemWithoutAChildOnlyClosesTheMenu) {
  window_.RemoveChild(&ctrls_[5]);  // item 5's entry is empty now
  struct Case {
    uint8_t selection;
    int32_t item;
  };
  for (const Case c : {Case{1, 5}, Case{1, 18}, Case{1, 19}, Case{1, 40}, Case{1, -1}, Case{1, INT32_MAX},
                       Case{1, INT32_MIN}}) {
    SetScreenGuideEntry(0, 3, 5);
    focus_ = nullptr;
    window_.hasSelection = c.selection;
    window_.cursor = 0;
    window_.cursorItems[0] = c.item;
    menu_.deactivations = 0;
    OpenStatusSubWindow(&window_, 0, 1);
    EXPECT_EQ(menu_.deactivations, 1);
    EXPECT_EQ(window_.activeChild, nullptr) << c.item;
    EXPECT_EQ(window_.activeKind, -1);
    EXPECT_EQ(focus_, nullptr);
    EXPECT_EQ(GetScreenGuide()->entry, 3);
    EXPECT_EQ(GetScreenGuide()->storedValue, 5);
  }
  for (const RecordingCtrl& c : ctrls_) EXPECT_TRUE(c.opens.empty());
}

// A menu that lists nothing (no selection) closes and comes back at once
// with the focus, so the screen keeps a window that takes the pad; no
// child opens and the guide stays.
TEST_F(StatusCtrlTest, AMenuWithoutASelectionComesBackFocused) {
  for (uint8_t instant : {0, 1}) {
    SCOPED_TRACE(int{instant});
    menu_.instant = instant;
    SetScreenGuideEntry(0, 3, 5);
    focus_ = nullptr;
    menu_.activations = 0;
    menu_.deactivations = 0;
    window_.hasSelection = 0;
    window_.cursor = 0;
    window_.cursorItems[0] = 0;
    OpenStatusSubWindow(&window_, 0, 1);
    EXPECT_EQ(menu_.deactivations, 1);
    EXPECT_EQ(menu_.activations, 1);
    EXPECT_EQ(menu_.showPart.kind, instant != 0 ? kTransitionOpenAtOnce : kTransitionFadeIn);
    EXPECT_EQ(focus_, &menu_);
    EXPECT_EQ(window_.activeChild, nullptr);
    EXPECT_EQ(window_.activeKind, -1);
    EXPECT_EQ(GetScreenGuide()->entry, 3);
    EXPECT_EQ(GetScreenGuide()->storedValue, 5);
  }
  for (const RecordingCtrl& c : ctrls_) EXPECT_TRUE(c.opens.empty());
  // Without a menu nothing is touched.
  window_.menu = nullptr;
  OpenStatusSubWindow(&window_, 0, 1);
  EXPECT_EQ(window_.activeChild, nullptr);
}

int g_ownerCalls = 0;
void CountOwner(void*) { ++g_ownerCalls; }

TEST_F(StatusCtrlTest, CancelTellsTheOwnerAndOtherCallsDoNothing) {
  int owner = 0;
  SetWindowCallback(&window_, &owner, &CountOwner);
  g_ownerCalls = 0;
  Choose(1);
  OpenStatusSubWindow(&window_, 0, 2);
  EXPECT_EQ(g_ownerCalls, 1);
  for (int32_t call : {0, 3, -1}) OpenStatusSubWindow(&window_, 1, call);
  EXPECT_EQ(g_ownerCalls, 1);
  EXPECT_EQ(menu_.deactivations, 0);
  EXPECT_EQ(window_.activeChild, nullptr);
  for (const RecordingCtrl& c : ctrls_) EXPECT_TRUE(c.opens.empty());
}

TEST_F(StatusCtrlTest, ClosingBringsTheMenuBackAndTellsTheMapTheMode) {
  window_.modeTable[2] = 3;
  window_.modeTable[4] = 4;
  struct Case {
    int32_t item;
    uint8_t flag;
  };
  for (const Case c : {Case{2, 1}, Case{4, 0}, Case{0, 0}}) {
    Choose(c.item);
    OpenStatusSubWindow(&window_, 0, 1);
    mapFlag_ = 0;
    owners_.clear();
    menu_.activations = 0;
    CloseStatusSubWindow(&window_);
    ASSERT_EQ(ctrls_[c.item].opens.size(), 2u);
    EXPECT_EQ(ctrls_[c.item].opens[1], (std::vector<int32_t>{0, 0, 0}));
    EXPECT_EQ(menu_.activations, 1);
    EXPECT_EQ(menu_.showPart.kind, kTransitionFadeIn);
    EXPECT_EQ(focus_, &menu_);
    EXPECT_EQ(mapFlag_, c.flag) << c.item;
    EXPECT_EQ(GetScreenGuide()->entry, 7);
    EXPECT_EQ(GetScreenGuide()->storedValue, -1);
    EXPECT_EQ(owners_, std::vector<int32_t>{8});
    EXPECT_EQ(window_.activeChild, nullptr);
  }
}

// Returning with no child open still brings the menu back; with no screen
// running, the guide keeps its pad mode and nobody takes the message.
TEST_F(StatusCtrlTest, ClosingWithoutAChildOrAScreen) {
  services_->currentFocusSlot = []() -> CUIWindow** { return nullptr; };
  SetScreenGuideEntry(0, 3, 1);
  window_.mapFlag = nullptr;
  window_.modeTable[1] = 2;
  Choose(1);
  CloseStatusSubWindow(&window_);
  EXPECT_EQ(menu_.activations, 1);
  EXPECT_EQ(menu_.showPart.kind, kTransitionFadeIn);
  EXPECT_EQ(GetScreenGuide()->entry, 7);
  EXPECT_EQ(GetScreenGuide()->storedValue, 1);
  EXPECT_TRUE(owners_.empty());
  for (const RecordingCtrl& c : ctrls_) EXPECT_TRUE(c.opens.empty());
  CloseStatusSubWindow(nullptr);
  OpenStatusSubWindow(nullptr, 0, 1);
}

// The control as its owner uses it: set up with its own menu and windows,
// driven by the pad.
class StatusCtrlOwnTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(heap_.ok());
    ASSERT_TRUE(InitGameState());
    ASSERT_NE(CreatePadStateBlock(), nullptr);
    ASSERT_TRUE(CreateScreenGuide());
    focus_ = nullptr;
    owners_.clear();
    services_->currentFocusSlot = []() -> CUIWindow** { return &focus_; };
    services_->setCurrentMessageOwner = [](int32_t id, bool) { owners_.push_back(id); };
    window_.SetUp();
    SetWindowCallback(&window_, &cancelled_, [](void* count) { ++*static_cast<int32_t*>(count); });
    window_.Open(1, 0, 0);
  }
  void TearDown() override {
    window_.TearDown();
    DestroyScreenGuide();
    DestroyPadStateBlock();
    ReleaseGameState();
  }
  // One input step with `bits` newly pressed on pad 0, through the
  // control as its owner routes it.
  void Step(uint32_t bits) {
    RunWithPad0Pressed(window_, bits);
  }
  static uint32_t Decide() { return GetButtonMaskA(GetPadStateBlock()); }
  static uint32_t Cancel() { return GetButtonMaskB(GetPadStateBlock()); }

  static inline CUIWindow* focus_ = nullptr;
  static inline std::vector<int32_t> owners_;
  ScopedProgramHeap heap_{8u << 20};
  ScopedServices<&GetUiServices, &InstallUiServices> services_;
  CStatusCtrlWindow window_;
  int32_t cancelled_ = 0;
};

TEST_F(StatusCtrlOwnTest, SetUpPutsTheMenuFirstAndEachWindowAtItsItem) {
  EXPECT_EQ(window_.menu, &window_.infoMenu);
  EXPECT_EQ(window_.children[0], &window_.infoMenu);
  EXPECT_EQ(window_.childKind[0], kCtrlChildDominy);
  for (int32_t item = 0; item < kStatusMenuItems; ++item) {
    CCtrlWindow* info = window_.InfoWindow(item);
    EXPECT_EQ(window_.children[item + 1], info) << item;
    EXPECT_EQ(window_.childKind[item + 1], info != nullptr ? kCtrlChildCtrl : kCtrlChildFree) << item;
  }
  EXPECT_EQ(window_.InfoWindow(0), &window_.playerInfo);
  EXPECT_EQ(window_.InfoWindow(1), &window_.allyInfo);
  EXPECT_EQ(window_.InfoWindow(2), &window_.communityInfo);
  EXPECT_EQ(window_.InfoWindow(3), &window_.allianceInfo);
  EXPECT_EQ(window_.InfoWindow(4), &window_.variousSetting);
  EXPECT_EQ(window_.InfoWindow(5), &window_.systemInfo);
  EXPECT_EQ(window_.inputChild, &window_.infoMenu);
  EXPECT_EQ(window_.infoMenu.m_visibleCount, kStatusMenuItems);
  EXPECT_TRUE(window_.infoMenu.IsShown());
  // The layer: the menu keeps it, the sub-controllers nest one deeper.
  window_.SetLayer(2);
  EXPECT_EQ(window_.infoMenu.depth, 2);
  EXPECT_EQ(window_.playerInfo.menu.depth, 3);
}

// Down moves the menu's cursor, decide opens the player information, its
// own cancel comes back to the menu.
TEST_F(StatusCtrlOwnTest, PadInputOpensThePlayerInformationAndItsCancelReturns) {
  Step(kPadDown);
  EXPECT_EQ(window_.infoMenu.GetCurrentItem(), 1);
  window_.infoMenu.m_cursor[0] = 0;
  Step(Decide());
  EXPECT_FALSE(window_.infoMenu.IsShown());
  EXPECT_EQ(window_.activeChild, &window_.playerInfo);
  EXPECT_EQ(window_.activeKind, kCtrlChildCtrl);
  EXPECT_EQ(focus_, &window_.playerInfo);
  EXPECT_EQ(window_.inputChild, &window_.playerInfo);
  EXPECT_TRUE(window_.playerInfo.menu.IsShown());
  EXPECT_EQ(GetScreenGuide()->entry, 11);

  owners_.clear();
  Step(Cancel());  // reaches the player information's menu
  EXPECT_FALSE(window_.playerInfo.menu.IsShown());
  EXPECT_TRUE(window_.infoMenu.IsShown());
  EXPECT_EQ(window_.activeChild, nullptr);
  EXPECT_EQ(focus_, &window_.infoMenu);
  EXPECT_EQ(window_.inputChild, &window_.infoMenu);
  EXPECT_EQ(GetScreenGuide()->entry, 7);
  EXPECT_EQ(owners_.back(), 8);
  EXPECT_EQ(cancelled_, 0);
}

// Items 1 (allied officers) and 5 (system) open their windows, which take
// the pad; their cancel comes back to the menu.
TEST_F(StatusCtrlOwnTest, AllyAndSystemItemsOpenTheirWindowsAndComeBack) {
  struct Case {
    int32_t item;
    CCtrlWindow* window;
    CDominyWindowBase* focused;  // the window's own focused child
    int32_t guide;
  };
  const Case cases[] = {{1, &window_.allyInfo, &window_.allyInfo.list, 1},
                        {5, &window_.systemInfo, &window_.systemInfo.menu, 24}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.item);
    EXPECT_EQ(window_.children[c.item + 1], c.window);
    window_.infoMenu.m_cursor[0] = c.item;
    Step(Decide());
    EXPECT_FALSE(window_.infoMenu.IsShown());
    EXPECT_EQ(window_.activeChild, c.window);
    EXPECT_EQ(window_.inputChild, c.window);
    EXPECT_EQ(c.window->inputChild, c.focused);
    EXPECT_TRUE(c.focused->IsShown());
    EXPECT_EQ(GetScreenGuide()->entry, c.guide);

    Step(Cancel());
    EXPECT_GE(c.focused->showPart.kind, kTransitionFirstClosing);  // closing
    EXPECT_TRUE(window_.infoMenu.IsShown());
    EXPECT_EQ(window_.activeChild, nullptr);
    EXPECT_EQ(window_.inputChild, &window_.infoMenu);
    EXPECT_EQ(GetScreenGuide()->entry, 7);
    EXPECT_EQ(cancelled_, 0);
  }
}

TEST_F(StatusCtrlOwnTest, AnItemWhoseWindowIsMissingOnlyClosesTheMenu) {
  const int32_t guide = GetScreenGuide()->entry;
  window_.children[3] = nullptr;  // item 2's entry
  window_.infoMenu.m_cursor[0] = 2;
  Step(Decide());
  EXPECT_FALSE(window_.infoMenu.IsShown());
  EXPECT_EQ(window_.activeChild, nullptr);
  EXPECT_EQ(window_.activeKind, -1);
  EXPECT_EQ(GetScreenGuide()->entry, guide);
}

TEST_F(StatusCtrlOwnTest, CancelTellsTheOwnerWhoClosesTheMenu) {
  Step(Cancel());
  EXPECT_EQ(cancelled_, 1);
  EXPECT_TRUE(window_.infoMenu.IsShown());
  window_.Open(0, 0, 0);
  EXPECT_FALSE(window_.infoMenu.IsShown());
}

// Items 2 and 3 open the land and the influence information; their own
// cancel (on the map, in the influence list) brings the menu back.
TEST_F(StatusCtrlOwnTest, LandsAndInfluencesOpenTheirWindowsAndComeBack) {
  struct Case {
    int32_t item;
    CUIWindow* window;
    CDominyWindowBase* pad;  // the window that takes the pad
    int32_t guide;
  };
  const Case cases[] = {{2, &window_.communityInfo, &window_.communityInfo.landMap, 2},
                        {3, &window_.allianceInfo, &window_.allianceInfo.influenceList, 42}};
  for (const Case& c : cases) {
    window_.infoMenu.m_cursor[0] = c.item;
    owners_.clear();
    Step(Decide());
    EXPECT_FALSE(window_.infoMenu.IsShown()) << c.item;
    EXPECT_EQ(window_.activeChild, c.window);
    EXPECT_EQ(window_.inputChild, c.window);
    EXPECT_TRUE(c.pad->IsShown()) << c.item;
    EXPECT_EQ(GetScreenGuide()->entry, c.guide);
    EXPECT_EQ(owners_.back(), 256);

    Step(Cancel());
    EXPECT_TRUE(window_.infoMenu.IsShown()) << c.item;
    EXPECT_EQ(c.pad->showPart.kind, c.item == 3 ? 18 : kTransitionFadeOut);
    EXPECT_EQ(window_.activeChild, nullptr);
    EXPECT_EQ(window_.inputChild, &window_.infoMenu);
    EXPECT_EQ(GetScreenGuide()->entry, 7);
    EXPECT_EQ(cancelled_, 0);
  }
}

// Item 2 opens the land information with the view it was left in: the
// region pages at first, the officer list after the view button; the
// return from the map closes whichever was shown.
TEST_F(StatusCtrlOwnTest, TheLandItemOpensTheMapWithTheViewItWasLeftIn) {
  CDominyInfoCommunityWindow& lands = window_.communityInfo;
  window_.infoMenu.m_cursor[0] = 2;
  Step(Decide());
  ASSERT_EQ(window_.activeChild, &lands);
  EXPECT_TRUE(lands.landPage.IsShown());
  EXPECT_TRUE(lands.itemsPage.IsShown());
  EXPECT_FALSE(lands.officerList.IsShown());
  EXPECT_EQ(lands.landPage.land, lands.landMap.cursorLand);

  Step(0x100000);  // the view button, through the control to the map
  EXPECT_EQ(lands.view, COMMUNITY_INFO_VIEW_OFFICERS);
  EXPECT_TRUE(lands.officerList.IsShown());

  Step(Cancel());
  EXPECT_TRUE(window_.infoMenu.IsShown());
  EXPECT_EQ(lands.officerList.showPart.kind, kCommunityOfficersClose);
  EXPECT_EQ(lands.landMap.showPart.kind, kTransitionFadeOut);

  Step(Decide());
  ASSERT_EQ(window_.activeChild, &lands);
  EXPECT_EQ(lands.officerList.showPart.kind, kCommunityOfficersOpen);
  EXPECT_EQ(lands.officerList.page, 0);
  EXPECT_EQ(lands.landPage.showPart.kind, kCommunityPagesClose) << "the pages stay closed";
}

}  // namespace
