// The list input step: which pad bits move the cursor, page, change the
// tab or decide, the stops at the ends under auto-repeat, the key options
// and the states in which the list takes no input.

#include "game/modes/infomenu/list_input_step.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "engine/core/frame_timer.h"
#include "engine/core/pad_state_block.h"
#include "game/ui/draw_list_2d.h"
#include "game/ui/list_ctrl.h"
#include "game/ui/ui_services.h"
#include "tests/support/scoped_program_heap.h"
#include "tests/support/scoped_services.h"

namespace {

// Feeds hand-made button words to HandleListCursorInput and checks what it returns, where cursor,
// top and tab end up, which sounds play and how often decide runs. The fixture builds one list
// with seven line objects and fourteen items over four tabs, takes its elements from a local pool
// and lays it out once. A case then writes pad 0, makes the call and runs ListCtrlUpdate, because
// a list that is still scrolling or sliding its tabs refuses input. The two tab key tests don't go
// back to a fixed tab between cases, so the order of their rows matters.
constexpr uint32_t kDecideMask = 0x8000;

class Line : public CListLineCtrl {
 public:
  void SetData(void*) override {}
  void Layout() override {}
  Point2D GetSize() const override { return Point2D{300.0f, 20.0f}; }
};

class Tabs : public CTabBase {
 public:
  void LinkColumns() override {}
};

class ListInputStepTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(heap_.ok());
    sounds_.clear();
    // The callback captures nothing and so can't reach the fixture object, which is why sounds_ is
    // static. Being static it also outlives each test, so SetUp empties it first.
    services_->playSystemSe = [](int32_t id, float) { sounds_.push_back(id); };
    ASSERT_TRUE(SetFrameRate(1));
    ASSERT_TRUE(Create2DDrawList());
    pads_ = CreatePadStateBlock();
    ASSERT_NE(pads_, nullptr);
    SetButtonMasks(pads_, kDecideMask, 0x4000);
    // Sized before its address is handed out on the next line. Growing the vector later could move
    // the elements away from under the lists that use them.
    pool_.resize(kInfoMenuSharedStart + 64);
    SetListElementPool(pool_.data(), static_cast<uint32_t>(pool_.size()));
    // Each record holds its own index as its first word, so an item id read back from the list
    // tells directly which record is under the cursor.
    for (int32_t i = 0; i < 32; ++i) records_[i] = i;
    ListCtrlSetup(&list_, 32);
    for (Line& line : lines_) ASSERT_TRUE(ListAddElement(&list_, &line));
    // Tab 0: 10 entries, tab 1 none, tab 2 and tab 3: 2 each.
    for (int32_t i = 0; i < 4; ++i) ASSERT_TRUE(ListTabAdd(&tabs_, "t"));
    list_.tab = &tabs_;
    for (int32_t i = 0; i < 14; ++i) ASSERT_TRUE(ListAddItem(&list_, i < 10 ? 0 : (i < 12 ? 2 : 3), &records_[i]));
    list_.decide = WindowHandler{this, [](void* self) { ++static_cast<ListInputStepTest*>(self)->decides_; }};
    ListCtrlUpdate(&list_);
  }
  // Runs before the fixture's members are destroyed, so heap_ still exists while the pad block and
  // the draw list are given back.
  void TearDown() override {
    ListCtrlReset(&list_);
    ResetInfoMenuShared();
    DestroyPadStateBlock();
    DestroyDrawList();
  }
  // Writes the three words of pad 0 as they are and derives none from another. A case can
  // therefore give a repeat without a fresh press, which is how auto-repeat looks to the list, or
  // a fresh press without a repeat.
  void Pad(uint32_t held, uint32_t fresh, uint32_t repeat) {
    pads_->pads[0].held = held;
    pads_->pads[0].pressed = fresh;
    pads_->pads[0].repeat = repeat;
  }

  static inline std::vector<int32_t> sounds_;
  // The pad block and the 2D list live on the program heap.
  ScopedProgramHeap heap_{4u << 20};
  ScopedServices<&GetUiServices, &InstallUiServices> services_;
  PadStateBlock* pads_ = nullptr;
  std::vector<CListElement> pool_;
  int32_t records_[32];
  CListCtrl list_;
  Line lines_[7];
  Tabs tabs_;
  int32_t decides_ = 0;
};

TEST_F(ListInputStepTest, PadBitsMoveTheCursorPageAndStopAtTheEndsOnRepeat) {
  struct Case {
    const char* name;
    uint32_t cursor;
    uint8_t pageByShoulder, tabByDirection;
    uint32_t fresh, repeat;
    bool moved;
    uint32_t cursorAfter;
  };
  // Six lines are shown, so paging down from entry 0 lands on 5, the last line in view. From 5 a
  // step of shown lines less one would give 10, and the cursor stops on 9, the last of the ten
  // entries. Paging up from 3 stops on 0 in the same way. Up and down wrap only when the fresh
  // word has the bit too.
  const Case cases[] = {
      {"down", 2, 0, 0, 0, kListPadDown, true, 3},
      {"up", 2, 0, 0, kListPadUp, kListPadUp, true, 1},
      {"held down stops on the last", 9, 0, 0, 0, kListPadDown, false, 9},
      {"fresh down wraps", 9, 0, 0, kListPadDown, kListPadDown, true, 0},
      {"held up stops on the first", 0, 0, 0, 0, kListPadUp, false, 0},
      {"fresh up wraps", 0, 0, 0, kListPadUp, kListPadUp, true, 9},
      {"shoulder does not page without the option", 0, 0, 0, 0, kListPadPageDown, false, 0},
      {"shoulder pages down by shoulders", 0, 1, 0, 0, kListPadPageDown, true, 5},
      {"shoulder pages up with tabs by direction", 3, 0, 1, 0, kListPadPageUp, true, 0},
      {"right pages down", 0, 0, 0, 0, kListPadRight, true, 5},
      {"left pages up", 3, 0, 0, 0, kListPadLeft, true, 0},
      {"right does not page by shoulders", 0, 1, 0, 0, kListPadRight, false, 0},
      {"second page down scrolls by the shown lines less one", 5, 0, 0, 0, kListPadRight, true, 9},
      {"page up on the first does nothing", 0, 0, 0, 0, kListPadLeft, false, 0},
      {"page down on the last does nothing", 9, 0, 0, 0, kListPadRight, false, 9},
  };
  for (const Case& c : cases) {
    list_.cursor = c.cursor;
    list_.top = 0;
    list_.pageByShoulder = c.pageByShoulder;
    list_.tabByDirection = c.tabByDirection;
    sounds_.clear();
    // The repeat bits go into the held word as well, since a key that repeats is also down.
    Pad(c.repeat, c.fresh, c.repeat);
    EXPECT_EQ(HandleListCursorInput(&list_, 0), c.moved) << c.name;
    EXPECT_EQ(list_.cursor, c.cursorAfter) << c.name;
    // The cursor sound must play exactly once for a move and not at all for a refused key, so a
    // stop at the end of the list stays silent.
    EXPECT_EQ(sounds_, c.moved ? std::vector<int32_t>{kUiSeCursor} : std::vector<int32_t>{}) << c.name;
    // Let any scroll finish before the next case.
    for (int32_t i = 0; i < 8; ++i) ListCtrlUpdate(&list_);
  }
}

TEST_F(ListInputStepTest, TabKeysSkipEmptyTabsWrapOnlyWhenFreshAndKeepPositions) {
  struct Case {
    const char* name;
    uint8_t tabByDirection;
    uint32_t held, fresh, repeat;
    int32_t tabAfter;
  };
  // Each row starts on the tab the row before it left. The path is 0, 2, 3, 3, 0, 0, 0, 3, 2, 2,
  // with tab 1 passed over because it has no items. Inserting or moving a row changes what the
  // later ones must expect.
  const Case cases[] = {
      {"next skips the empty tab", 0, 0, kListPadTabNext, kListPadTabNext, 2},
      {"next again", 0, 0, 0, kListPadTabNext, 3},
      {"held next stops on the last", 0, kListPadTabNext, 0, kListPadTabNext, 3},
      {"fresh next wraps", 0, 0, kListPadTabNext, kListPadTabNext, 0},
      {"held prev stops on the first", 0, 0, 0, kListPadTabPrev, 0},
      {"ignored while next is held", 0, kListPadTabNext, kListPadTabPrev, kListPadTabPrev, 0},
      {"fresh prev wraps", 0, 0, kListPadTabPrev, kListPadTabPrev, 3},
      {"left changes tab by direction", 1, 0, 0, kListPadLeft, 2},
      {"shoulder tab keys unused by direction", 1, 0, kListPadTabPrev, kListPadTabPrev, 2},
  };
  list_.cursor = 4;
  for (const Case& c : cases) {
    list_.tabByDirection = c.tabByDirection;
    Pad(c.held | c.repeat, c.fresh, c.repeat);
    HandleListCursorInput(&list_, 0);
    EXPECT_EQ(tabs_.current, c.tabAfter) << c.name;
    ListCtrlUpdate(&list_);
  }
  // Tab 0 is left twice on the way, by the first row and by the fresh prev that wraps to tab 3.
  // The 4 must be saved, restored and saved again to be found here.
  EXPECT_EQ(tabs_.records[0].savedCursor, 4u) << "tab 0 kept its cursor while away";
}

TEST_F(ListInputStepTest, TabKeysSlideTheTabControlAndKeepTheRestoredCursorOnScreen) {
  CListTabCtrl tabs;
  tabs.LinkColumns();
  for (int32_t i = 0; i < 4; ++i) ASSERT_TRUE(ListTabAdd(&tabs, "t"));
  // The items were added while tabs_ was the list's tab control. Taking over its mask makes the
  // keys pass over tab 1 here too.
  tabs.enabledTabs = tabs_.enabledTabs;
  list_.tab = &tabs;
  ListCtrlUpdate(&list_);
  // Tab 0 is left with its cursor below the lines (7 lines, 6 shown).
  list_.top = 0;
  list_.cursor = 9;
  struct Case {
    const char* name;
    uint32_t key;
    uint32_t enabled;
    int32_t tabAfter;
    int32_t state;
    uint32_t top;
    std::vector<int32_t> sounds;
  };
  // Returning to tab 0 restores cursor 9 although top was 0 when the tab was left. With six lines
  // shown, top has to become 9 - 6 + 1 = 4, which puts entries 4 to 9 on screen. In the last row
  // the mask leaves only tab 0, so the key is used up without a slide or a sound.
  const Case cases[] = {
      {"next slides left", kListPadTabNext, tabs_.enabledTabs, 2, kTabMovingLeft, 0, {kUiSeCursor}},
      {"prev slides right, cursor 9 shown", kListPadTabPrev, tabs_.enabledTabs, 0, kTabMovingRight, 4, {kUiSeCursor}},
      {"no other tab: taken, nothing moves", kListPadTabNext, 0x1, 0, kTabIdle, 4, {}},
  };
  for (const Case& c : cases) {
    tabs.enabledTabs = c.enabled;
    sounds_.clear();
    Pad(c.key, c.key, c.key);
    EXPECT_TRUE(HandleListCursorInput(&list_, 0)) << c.name;
    EXPECT_EQ(tabs.current, c.tabAfter) << c.name;
    EXPECT_EQ(tabs.tabState, c.state) << c.name;
    EXPECT_EQ(list_.top, c.top) << c.name;
    EXPECT_EQ(sounds_, c.sounds) << c.name;
    if (c.state != kTabIdle) {
      // The pad still holds the same fresh key, so it is the running slide alone that makes this
      // second call return false.
      EXPECT_FALSE(HandleListCursorInput(&list_, 0)) << c.name << ": no input while sliding";
    }
    // Four updates are enough to end the slide, after which firstVisible has caught up with the
    // current tab.
    for (int32_t i = 0; i < 4; ++i) ListCtrlUpdate(&list_);
    EXPECT_EQ(tabs.tabState, kTabIdle) << c.name;
    EXPECT_EQ(tabs.firstVisible, c.tabAfter) << c.name;
  }
  // The local tab control dies with this scope, while TearDown still resets the list, so the list
  // must not keep pointing at it.
  list_.tab = &tabs_;
}

TEST_F(ListInputStepTest, BusyListsTakeNoInputAndAFreshDecideDecides) {
  Pad(kListPadDown, kListPadDown, kListPadDown);
  list_.inactive = 1;
  EXPECT_FALSE(HandleListCursorInput(&list_, 0));
  list_.inactive = 0;
  tabs_.tabState = kTabMovingLeft;
  EXPECT_FALSE(HandleListCursorInput(&list_, 0));
  tabs_.tabState = kTabIdle;
  list_.cursorHidden = 1;
  EXPECT_FALSE(HandleListCursorInput(&list_, 0)) << "up and down ignored while the cursor is hidden";
  list_.cursorHidden = 0;
  // The pad words haven't changed since the first line of the test. That this call is taken shows
  // the earlier refusals came from the list's state and not from the key.
  ASSERT_TRUE(HandleListCursorInput(&list_, 0));
  // Entry 5 is the last line in view while top is 0, so the step to 6 has to scroll and leaves the
  // list busy for the next call.
  list_.cursor = 5;
  ASSERT_TRUE(ListCursorNext(&list_));
  EXPECT_FALSE(HandleListCursorInput(&list_, 0)) << "scrolling";
  for (int32_t i = 0; i < 8; ++i) ListCtrlUpdate(&list_);
  Pad(kDecideMask, kDecideMask, kDecideMask);
  EXPECT_TRUE(HandleListCursorInput(&list_, 0));
  EXPECT_EQ(decides_, 1);
  Pad(kDecideMask, 0, kDecideMask);
  EXPECT_FALSE(HandleListCursorInput(&list_, 0)) << "a held decide";
  EXPECT_EQ(decides_, 1);
}

TEST_F(ListInputStepTest, AHeldDirectionAtItsEndOrBothTabKeysLeaveTheLaterKeys) {
  struct Case {
    const char* name;
    uint32_t cursor;
    uint8_t cursorHidden;
    uint32_t held, fresh, repeat;
    bool taken;
    int32_t decides;
    int32_t tabAfter;
  };
  // A direction that can't move isn't used up, so a decide in the same call still runs. Both tab
  // keys down together stop the call instead, and the fresh decide goes unused. With the cursor
  // hidden, paging is passed over while tab keys and decide go on working.
  const Case cases[] = {
      {"held up on the first, fresh decide", 0, 0, kListPadUp, kDecideMask, kListPadUp, true, 1, 0},
      {"held down on the last, fresh decide", 9, 0, kListPadDown, kDecideMask, kListPadDown, true, 1, 0},
      {"both tab keys with decide: nothing", 4, 0, kListPadTabPrev | kListPadTabNext, kDecideMask | kListPadTabNext,
       kListPadTabPrev | kListPadTabNext, false, 0, 0},
      {"cursor locked: a page key lets the tab key through", 4, 1, 0, kListPadTabNext,
       kListPadLeft | kListPadTabNext, true, 0, 2},
      {"cursor locked: decide still decides", 4, 1, 0, kDecideMask, 0, true, 1, 0},
  };
  for (const Case& c : cases) {
    // ListSelectTab may return false when there is nothing to change, so that is accepted as long
    // as tab 0 is already the current one.
    ASSERT_TRUE(ListSelectTab(&list_, 0) || tabs_.current == 0);
    tabs_.current = 0;
    list_.cursor = c.cursor;
    // A cursor beyond the first six lines needs a matching top: for 9 that is 4, the last page of
    // ten entries.
    list_.top = c.cursor > 5 ? 4 : 0;
    list_.cursorHidden = c.cursorHidden;
    // Cursor and top were written directly, without the list's own calls, so the new layout has to
    // be asked for by hand.
    list_.needsLayout = 1;
    ListCtrlUpdate(&list_);
    decides_ = 0;
    Pad(c.held | c.repeat, c.fresh, c.repeat);
    EXPECT_EQ(HandleListCursorInput(&list_, 0), c.taken) << c.name;
    EXPECT_EQ(decides_, c.decides) << c.name;
    EXPECT_EQ(tabs_.current, c.tabAfter) << c.name;
    list_.cursorHidden = 0;
    for (int32_t i = 0; i < 8; ++i) ListCtrlUpdate(&list_);
  }
}

TEST_F(ListInputStepTest, TheCurrentItemIdIsTheFirstWordOfTheRecordUnderTheCursor) {
  list_.cursor = 3;
  EXPECT_EQ(GetCurrentListItemId(&list_), 3);
  CListCtrl empty;
  EXPECT_EQ(GetCurrentListItemId(&empty), -1);
  EXPECT_EQ(GetCurrentListItemId(nullptr), -1);
}

}  // namespace

namespace {

// An empty list has nothing to move to: the directions and decide are not
// taken, so the caller's own keys still work, and no cursor sound plays.
TEST_F(ListInputStepTest, AnEmptyListTakesNeitherDirectionsNorDecideAndStaysSilent) {
  CListCtrl empty;
  ListCtrlSetup(&empty, 4);
  // Shares the counting handler of the filled list, so a decide that ran on the empty one would
  // show up in decides_.
  empty.decide = list_.decide;
  ListCtrlUpdate(&empty);
  // The keys come as fresh presses, the strongest form: on a filled list a fresh up or down would
  // even wrap.
  for (uint32_t key : {kListPadUp, kListPadDown, kDecideMask}) {
    Pad(key, key, key);
    EXPECT_FALSE(HandleListCursorInput(&empty, 0)) << key;
  }
  EXPECT_TRUE(sounds_.empty());
  EXPECT_EQ(decides_, 0);
  // TearDown resets only list_, so this second list has to be reset here.
  ListCtrlReset(&empty);
}

}  // namespace
