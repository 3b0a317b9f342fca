// The command menu: the screens' index steps, construction and set-up with
// item rules, cursor moves per pad with wrap and locks, decisions on shown
// and greyed items, and the three animation counters.

#include "game/ui/command_menu_window.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <vector>

#include "engine/core/frame_timer.h"
#include "engine/core/pad_state_block.h"
#include "game/ui/ui_services.h"
#include "tests/engine/core/program_heap_arena.h"
#include "tests/support/scoped_services.h"

namespace {

// ---------------------------------------------------------- the index steps ---

TEST(CommandMenuIndexSteps, StepUpWrapAndCycleFollowTheMenuRules) {
  struct UpCase {
    int32_t index, count;
    bool wrap;
    int32_t after;
    // The value the step returns, which tells whether the index moved and not whether a wrap was
    // tried. Index 0 of 5 with wrap goes to 5 - 1 = 4 and answers true, but index 0 of 1 wraps
    // onto itself and answers false.
    bool changed;
  };
  // Below the range of any index, and a count that names no index to wrap
  // to, stay where they are rather than overflow or leave the range.
  const UpCase ups[] = {{3, 5, false, 2, true},
                        {0, 5, true, 4, true},
                        {0, 5, false, 0, false},
                        {0, 1, true, 0, false},
                        {1, 1, false, 0, true},
                        {0, 0, true, 0, false},
                        {0, std::numeric_limits<int32_t>::min(), true, 0, false},
                        {std::numeric_limits<int32_t>::min(), 5, true, std::numeric_limits<int32_t>::min(), false}};
  for (const UpCase& c : ups) {
    SCOPED_TRACE(testing::Message() << c.index << " of " << c.count << " wrap " << c.wrap);
    int32_t index = c.index;
    EXPECT_EQ(StepIndexUp(&index, c.count, c.wrap), c.changed);
    EXPECT_EQ(index, c.after);
  }
  struct WrapCase {
    int32_t index;
    bool wrap;
    // The index before a step down was tried. When it equals `index` the step found no room, so
    // wrap may send it to 0: {4, true, 4} ends at 0. When they differ the step already moved, so
    // {3, false, 2} keeps 3 and still answers true.
    int32_t previous, after;
    bool changed;
  };
  const WrapCase wraps[] = {{4, true, 4, 0, true}, {4, false, 4, 4, false}, {0, true, 0, 0, false},
                            {3, false, 2, 3, true}};
  for (const WrapCase& c : wraps) {
    SCOPED_TRACE(testing::Message() << c.index << " wrap " << c.wrap << " previous " << c.previous);
    int32_t index = c.index;
    EXPECT_EQ(WrapIndexToFirst(&index, c.wrap, c.previous), c.changed);
    EXPECT_EQ(index, c.after);
  }
  struct CycleCase {
    int32_t index, after;
    bool changed;
  };
  // The cycle has the fixed positions 0 to 7 and no wrap switch: 1 steps to 0, while 0 and
  // anything below it land on 7, as -3 does. It moves in each of these cases, so the answer stays
  // true.
  for (const CycleCase& c : {CycleCase{5, 4, true}, CycleCase{1, 0, true}, CycleCase{0, 7, true},
                             CycleCase{-3, 7, true}, CycleCase{7, 6, true}}) {
    SCOPED_TRACE(c.index);
    int32_t index = c.index;
    EXPECT_EQ(StepIndexUpCycle8(&index), c.changed);
    EXPECT_EQ(index, c.after);
  }
  // A null index is refused with false instead of being read.
  EXPECT_FALSE(StepIndexUp(nullptr, 3, true));
  EXPECT_FALSE(WrapIndexToFirst(nullptr, true, 1));
  EXPECT_FALSE(StepIndexUpCycle8(nullptr));
}

// ----------------------------------------------------------------- the menu ---

enum TEST_MENU_ID : int32_t { TEST_A, TEST_B, TEST_C, TEST_D, TEST_E };

using FiveMenu = CCommandMenuWindow<TEST_MENU_ID, 5>;

// Leaves item 3 out and greys item 1.
class RuledMenu : public FiveMenu {
 protected:
  // SetUp runs this rule. Leaving D out shortens the visible list to A B C E, so position 3 names
  // item 4; greying B keeps it in the list at position 1, where the cursor can rest but a decide
  // is refused.
  void ApplyItemRule() override {
    LeaveOut(TEST_D);
    m_greyed[TEST_B] = 1;
  }
};

// Leaves every item out, with its own bar width.
class EmptyMenu : public FiveMenu {
 public:
  EmptyMenu() : FiveMenu(120.0f) {}

 protected:
  void ApplyItemRule() override {
    // With no item left the visible count is 0 and the current item is -1, which is how the tests
    // below reach the refusals of an empty menu.
    for (int32_t i = 0; i < kItemCount; ++i) LeaveOut(i);
  }
};

class CommandMenuTest : public ProgramHeapArenaTest {
 protected:
  void SetUp() override {
    ProgramHeapArenaTest::SetUp();
    SetFrameRate(1);
    pads_ = CreatePadStateBlock();
    ASSERT_NE(pads_, nullptr);
    sounds_.clear();
    // The lambda captures nothing, so it can write to `sounds_` only because that member is
    // static. This is also why SetUp clears the list: it outlives a single test.
    services_->playSystemSe = [](int32_t id, float) { sounds_.push_back(id); };
  }
  void TearDown() override {
    DestroyPadStateBlock();
    // The counter test raises the frame rate, which is shared by the whole program, so it goes
    // back to 1 here for whichever test runs next.
    SetFrameRate(1);
  }
  // The listener records each code with the item the menu answers then.
  template <class Menu>
  void Listen(Menu* menu) {
    // The menu's type is erased here: `target_` keeps a plain pointer and `item_` remembers how to
    // cast it back. The pointer is not owned, so the menu must live through each later Step.
    // Asking for the item inside the handler matters because the answer can change once the
    // dispatch is over.
    target_ = menu;
    item_ = [](void* m) { return static_cast<Menu*>(m)->GetCurrentItem(); };
    menu->eventTarget = this;
    menu->eventHandler = [](void* self, int32_t event) {
      auto* t = static_cast<CommandMenuTest*>(self);
      t->events_.push_back(event);
      t->items_.push_back(t->item_(t->target_));
    };
  }
  // One pad step: `bits` on pad `pad`, fresh or repeating; the other pad idle.
  int32_t Step(CDominyWindowBase* w, uint32_t bits, bool fresh = true, int32_t pad = 0) {
    // Both pads are written on each call, so bits from the step before cannot linger on the other
    // pad or in the other field. The three record lists are emptied as well, so they describe this
    // one step.
    for (int32_t p = 0; p < 2; ++p) {
      pads_->pads[p].pressed = (p == pad && fresh) ? bits : 0;
      pads_->pads[p].repeat = (p == pad && !fresh) ? bits : 0;
    }
    events_.clear();
    items_.clear();
    sounds_.clear();
    w->DispatchPadInput();
    // -1 stands for no event, which keeps it apart from 0, the code of a refused decide.
    return events_.empty() ? -1 : events_.back();
  }

  PadStateBlock* pads_ = nullptr;
  static inline std::vector<int32_t> sounds_;
  std::vector<int32_t> events_;
  std::vector<int32_t> items_;
  void* target_ = nullptr;
  int32_t (*item_)(void*) = nullptr;
  ScopedServices<&GetUiServices, &InstallUiServices> services_;
};

TEST_F(CommandMenuTest, ConstructionPlacesTheWindowAndSetUpShowsEveryItem) {
  FiveMenu menu;
  EXPECT_EQ(menu.instant, 1);
  EXPECT_FLOAT_EQ(menu.m_itemWidth, 240.0f);
  for (const CWindowAnim* part : {&menu.freezePart, &menu.showPart}) {
    EXPECT_FLOAT_EQ(part->pivotX, 100.0f);
    EXPECT_FLOAT_EQ(part->pivotY, 240.0f);
    EXPECT_FLOAT_EQ(part->pivotWidth, 300.0f);
    EXPECT_FLOAT_EQ(part->pivotHeight, 400.0f);
  }
  EXPECT_FLOAT_EQ(menu.x, 100.0f);
  EXPECT_FLOAT_EQ(menu.height, 400.0f);
  EXPECT_EQ(menu.m_cycleTimer + menu.m_blinkTimer + menu.m_openTimer, 0);
  EXPECT_FALSE(FiveMenu::kTwoPadMarks);
  // The extra parentheses keep the commas between the template arguments from splitting the
  // macro's argument. The third argument turns the marks on; FiveMenu leaves it at its default,
  // which is off.
  EXPECT_TRUE((CCommandMenuWindow<TEST_MENU_ID, 16, 1>::kTwoPadMarks));

  // These values are put out of place first, so the checks after SetUp show what it resets: both
  // cursors and the lock return to 0, while the blink counter keeps its 17 and the pulse runs on.
  menu.m_cursor[0] = 3;
  menu.m_cursor[1] = 2;
  menu.m_padLocked[1] = 1;
  menu.m_blinkTimer = 17;
  menu.SetUp();
  EXPECT_EQ(menu.m_visibleCount, 5);
  EXPECT_EQ(std::vector<int32_t>(menu.m_visible, menu.m_visible + 5), (std::vector<int32_t>{0, 1, 2, 3, 4}));
  EXPECT_EQ(menu.m_cursor[0], 0);
  EXPECT_EQ(menu.m_cursor[1], 0);
  EXPECT_EQ(menu.m_padLocked[1], 0);
  EXPECT_EQ(menu.m_blinkTimer, 17);
  for (int32_t i = 0; i < 5; ++i) {
    EXPECT_EQ(menu.m_shown[i], 1);
    EXPECT_EQ(menu.m_greyed[i], 0);
  }
  EXPECT_EQ(menu.GetCurrentItem(), TEST_A);
}

TEST_F(CommandMenuTest, CursorMovesSkipLeftOutItemsAndWrapOnlyOnAFreshPress) {
  struct Case {
    const char* name;
    int32_t start;  // position in the visible list
    uint32_t bits;
    bool fresh;
    int32_t code;
    int32_t item;
  };
  // Visible: A B C E (D left out).
  const Case cases[] = {
      {"down from C lands on E", 2, kPadDown, true, 14, TEST_E},
      {"down on the last, fresh, wraps", 3, kPadDown, true, 14, TEST_A},
      {"down on the last, repeating, stays", 3, kPadDown, false, -1, TEST_E},
      {"up on the first, fresh, wraps", 0, kPadUp, true, 13, TEST_E},
      {"up on the first, repeating, stays", 0, kPadUp, false, -1, TEST_A},
      {"up onto a greyed item", 2, kPadUp, false, 13, TEST_B},
  };
  // A cursor counts positions in the visible list, not item numbers. Down from position 2 gives
  // position 3, which is E because D is not in the list; a fresh down there wraps to position 0,
  // item A.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RuledMenu menu;
    Listen(&menu);
    menu.SetUp();
    ASSERT_EQ(menu.m_visibleCount, 4);
    menu.m_cursor[0] = c.start;
    EXPECT_EQ(Step(&menu, c.bits, c.fresh), c.code);
    EXPECT_EQ(menu.GetCurrentItem(), c.item);
    // A move plays sound 1 once. A refused move stays silent and reports no code, so holding a
    // direction at the end of the list makes no noise.
    EXPECT_EQ(sounds_, c.code >= 0 ? std::vector<int32_t>{1} : std::vector<int32_t>{});
  }
}

TEST_F(CommandMenuTest, AOneItemMenuNeverMoves) {
  CCommandMenuWindow<TEST_MENU_ID, 1> menu;
  Listen(&menu);
  menu.SetUp();
  for (uint32_t bits : {kPadUp, kPadDown}) {
    for (bool fresh : {true, false}) {
      SCOPED_TRACE(testing::Message() << bits << " fresh " << fresh);
      // A fresh press may wrap, but the only position to wrap to is the one the cursor is on. That
      // is no move, so neither a code nor a sound follows.
      EXPECT_EQ(Step(&menu, bits, fresh), -1);
      EXPECT_TRUE(sounds_.empty());
      EXPECT_EQ(menu.m_cursor[0], 0);
    }
  }
}

TEST_F(CommandMenuTest, DecideIsRefusedOnGreyedItemsAndWithNothingShown) {
  struct Case {
    const char* name;
    int32_t position;
    int32_t code, sound, item;
  };
  const Case cases[] = {
      {"a shown item", 2, 1, 3, TEST_C},
      {"a greyed item", 1, 0, 7, TEST_B},
      {"a cursor an owner left off the list", 9, 0, 7, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RuledMenu menu;
    Listen(&menu);
    menu.SetUp();
    menu.m_cursor[0] = c.position;
    // A decide is answered in each case: code 1 with sound 3 when accepted, code 0 with sound 7
    // when refused. Position 9 lies past the four visible items, so the menu names item -1 and
    // refuses.
    EXPECT_EQ(Step(&menu, kDefaultButtonMaskA), c.code);
    EXPECT_EQ(sounds_, std::vector<int32_t>{c.sound});
    EXPECT_EQ(items_, std::vector<int32_t>{c.item});
  }
  // A shown count an owner wrote past the item arrays reads only the items
  // there are: a cursor beyond them names no item and a decide is refused.
  {
    FiveMenu menu;
    Listen(&menu);
    menu.SetUp();
    menu.m_visibleCount = 20;
    menu.m_cursor[0] = 10;
    EXPECT_EQ(menu.GetCurrentItem(), -1);
    EXPECT_EQ(Step(&menu, kDefaultButtonMaskA), 0);
    EXPECT_EQ(items_, std::vector<int32_t>{-1});
    // The last position is taken from the five items there are and not from the count of 20. At
    // position 4 a repeating down therefore stays, and a fresh one wraps to 0 instead of going on
    // to 5.
    menu.m_cursor[0] = 4;
    EXPECT_EQ(Step(&menu, kPadDown, false), -1);
    EXPECT_EQ(menu.m_cursor[0], 4);
    EXPECT_EQ(Step(&menu, kPadDown, true), 14);
    EXPECT_EQ(menu.m_cursor[0], 0);
  }
  // Nothing shown: decide refused, moves refused, cancel as usual.
  EmptyMenu menu;
  Listen(&menu);
  menu.SetUp();
  EXPECT_FLOAT_EQ(menu.m_itemWidth, 120.0f);
  EXPECT_EQ(menu.m_visibleCount, 0);
  EXPECT_EQ(menu.GetCurrentItem(), -1);
  EXPECT_EQ(Step(&menu, kDefaultButtonMaskA), 0);
  EXPECT_EQ(sounds_, std::vector<int32_t>{7});
  // Wrapping up from 0 in a list of 0 would give position -1, so both directions are refused and
  // the cursor stays at 0.
  EXPECT_EQ(Step(&menu, kPadDown), -1);
  EXPECT_EQ(Step(&menu, kPadUp), -1);
  EXPECT_EQ(menu.m_cursor[0], 0);
  EXPECT_EQ(Step(&menu, kDefaultButtonMaskB), 2);
  EXPECT_EQ(sounds_, std::vector<int32_t>{5});
}

TEST_F(CommandMenuTest, TwoPadsKeepTheirOwnCursorsAndLocks) {
  FiveMenu menu;
  Listen(&menu);
  menu.SetUp();
  // Pad 1 has to be accepted before its presses count. Its two downs then bring its cursor to 2
  // (C), while the single down of pad 0 brings that one to 1 (B).
  menu.padEnabled[1] = 1;
  EXPECT_EQ(Step(&menu, kPadDown, true, 1), 14);
  EXPECT_EQ(Step(&menu, kPadDown, true, 1), 14);
  EXPECT_EQ(Step(&menu, kPadDown, true, 0), 14);
  EXPECT_EQ(menu.m_cursor[0], 1);
  EXPECT_EQ(menu.m_cursor[1], 2);
  // Inside the listener the deciding pad's item.
  EXPECT_EQ(Step(&menu, kDefaultButtonMaskA, true, 1), 1);
  EXPECT_EQ(items_, std::vector<int32_t>{TEST_C});
  EXPECT_EQ(menu.GetCurrentItem(), TEST_C);  // the pad that acted last
  EXPECT_EQ(Step(&menu, kDefaultButtonMaskA, true, 0), 1);
  EXPECT_EQ(items_, std::vector<int32_t>{TEST_B});
  // After a step that handled nothing: pad 0's cursor.
  Step(&menu, 0);
  // `currentPad` selects the cursor GetCurrentItem reads. It names the pad that acted, and an idle
  // step puts it back to -1, which falls back to pad 0 and so to B, not to pad 1's C.
  EXPECT_EQ(menu.currentPad, -1);
  EXPECT_EQ(menu.GetCurrentItem(), TEST_B);
  // A locked pad cannot move; its decide and the other pad still work.
  menu.m_padLocked[1] = 1;
  EXPECT_EQ(Step(&menu, kPadUp, true, 1), -1);
  EXPECT_TRUE(sounds_.empty());
  EXPECT_EQ(menu.m_cursor[1], 2);
  EXPECT_EQ(Step(&menu, kDefaultButtonMaskA, true, 1), 1);
  EXPECT_EQ(items_, std::vector<int32_t>{TEST_C});
  // The lock holds against repeating presses as well as fresh ones; the cancel below still goes
  // through with its usual code and sound.
  EXPECT_EQ(Step(&menu, kPadDown, false, 1), -1);
  EXPECT_EQ(menu.m_cursor[1], 2);
  EXPECT_EQ(Step(&menu, kDefaultButtonMaskB, true, 1), 2);
  EXPECT_EQ(sounds_, std::vector<int32_t>{5});
  EXPECT_EQ(Step(&menu, kPadUp, true, 0), 13);
  EXPECT_EQ(menu.m_cursor[0], 0);
}

TEST_F(CommandMenuTest, TheCursorLookIsTheCommandMenuModesAndLeavesTheMenuAlone) {
  FiveMenu menu;
  menu.SetUp();
  menu.m_cursor[0] = 2;
  menu.SetCursorLook(true);
  EXPECT_EQ(menu.m_cursorState, 11);
  EXPECT_EQ(menu.m_cursorColour, 0x0C0C);
  EXPECT_EQ(menu.m_cursorShown, 1);
  menu.SetCursorLook(false);
  EXPECT_EQ(menu.m_cursorState, 24);
  EXPECT_EQ(menu.m_cursorColour, 0x0008);
  EXPECT_EQ(menu.m_cursorShown, 0);
  EXPECT_EQ(menu.m_cursor[0], 2);
  // The look has its own shown flag, `m_cursorShown`. Setting it does not open the window, which
  // was never activated here.
  EXPECT_FALSE(menu.IsShown());

  // A window of mode 0 takes the other looks.
  int32_t state = 0;
  uint16_t colour = 0;
  uint8_t shown = 0;
  SetMenuCursorLook(0, true, &state, &colour, &shown);
  EXPECT_EQ(state, 1);
  EXPECT_EQ(colour, 0x0C00);
  EXPECT_EQ(shown, 1);
  // In mode 0 the shown flag stays 1 even when the look is switched off, unlike the command menu's
  // own mode, which clears it.
  SetMenuCursorLook(0, false, &state, &colour, &shown);
  EXPECT_EQ(state, 14);
  EXPECT_EQ(colour, 0x0800);
  EXPECT_EQ(shown, 1);
}

TEST_F(CommandMenuTest, CountersCycleAndTheOpenCounterRestartsOnActivation) {
  struct Case {
    int32_t rate;
    int32_t framesToFifty;
  };
  // An update adds the frame rate to the counters, so the open counter needs 50 / 1 = 50 updates
  // at rate 1 and 50 / 2 = 25 at rate 2.
  for (const Case& c : {Case{1, 50}, Case{2, 25}}) {
    SCOPED_TRACE(c.rate);
    SetFrameRate(c.rate);
    FiveMenu menu;
    menu.SetUp();
    menu.m_openTimer = 33;
    menu.Activate(kTransitionFadeIn);
    EXPECT_EQ(menu.m_openTimer, 0);
    // The fade-in that was asked for is replaced: the window part opens at once, and the open
    // counter carries the column's own opening.
    EXPECT_EQ(menu.showPart.kind, kTransitionOpenAtOnce);
    int32_t maxCycle = 0;
    int32_t maxBlink = 0;
    for (int32_t f = 1; f <= 300; ++f) {
      menu.Update();
      if (f == c.framesToFifty - 1) {
        EXPECT_LT(menu.m_openTimer, 50);
      }
      // The open counter stops at 50 and stays there, unlike the two others, which start over.
      if (f >= c.framesToFifty) {
        EXPECT_EQ(menu.m_openTimer, 50);
      }
      maxCycle = std::max(maxCycle, menu.m_cycleTimer);
      maxBlink = std::max(maxBlink, menu.m_blinkTimer);
    }
    // A cycling counter starts over on reaching its limit, so the limit itself is not seen after
    // an update. At rate 2 the highest values are 48 and 118.
    EXPECT_EQ(maxCycle, 50 - c.rate);
    EXPECT_EQ(maxBlink, 120 - c.rate);
    // Activating again restarts only the open counter.
    const int32_t blink = menu.m_blinkTimer;
    const int32_t cycle = menu.m_cycleTimer;
    menu.Activate(kTransitionFadeIn);
    EXPECT_EQ(menu.m_openTimer, 0);
    EXPECT_EQ(menu.m_blinkTimer, blink);
    EXPECT_EQ(menu.m_cycleTimer, cycle);
  }
  SetFrameRate(1);
}

}  // namespace
