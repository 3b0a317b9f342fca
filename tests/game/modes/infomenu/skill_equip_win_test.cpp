// The skill page: the grid's cursor over partial last rows and its
// wrapping, the tab keys, what the grid lets be chosen, the grid set up on
// a slot's skill, the page's decisions written into the officer's growth
// record (and refused without one), emptying a slot, and the dim states.

#include "game/modes/infomenu/skill_equip_win.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "engine/core/pad_state_block.h"
#include "game/data/state/battle_request.h"
#include "game/data/state/game_state_root.h"
#include "game/data/state/growth_record.h"
#include "game/data/state/skill_record.h"
#include "game/ui/draw_list_2d.h"
#include "game/ui/pad_event.h"
#include "game/ui/text_arena.h"
#include "game/ui/ui_services.h"
#include "tests/game/data/tables/text_table_fixture.h"
#include "tests/support/scoped_services.h"

namespace {

// The test hands this bit and the cancel bit to SetButtonMasks, so the page sees them as its
// decide and cancel buttons.
constexpr uint32_t kSkillPageDecide = 0x8000;
constexpr uint32_t kSkillPageCancel = 0x4000;
// This bit is not passed to SetButtonMasks; the page reacts to it as it stands.
constexpr uint32_t kSkillPageEmptySlot = 0x800000;
// SetUp gives this officer the skill in slot 0, and the tests switch away from it to officers 150
// and 3000 to see what happens without a usable record.
constexpr int32_t kSkillPageOfficer = 5;

// The sound callback is a lambda without captures, so what it records has to live at namespace
// scope. SetUp clears it for each test.
std::vector<int32_t> g_skillPageSounds;

// A grid over `count` skills of one tab, ids 0..count-1.
CSkillListWin SkillGridOf(int32_t count) {
  CSkillListWin grid;
  grid.Clear();
  grid.count = count;
  for (int32_t n = 0; n < count; ++n) grid.ids[n] = n;
  return grid;
}

// The grid is four columns wide and shows six rows, so cursor runs 0 to 23 within the view and top
// moves in steps of four. The chosen index is top + cursor. With 25 skills the seventh row holds
// one skill: index 24 is reached as top 4, cursor 20.
TEST(SkillGrid, CursorScrollsByRowsAndKeepsWithinThePartialLastRow) {
  enum Move { kUpMove, kDownMove, kLeftMove, kRightMove };
  struct Case {
    const char* name;
    int32_t count;
    int32_t top;
    int32_t cursor;
    Move move;
    // False stands for a held key repeating, which stops at an edge; true stands for a new press,
    // which wraps there.
    bool fresh;
    bool moved;
    int32_t toTop;
    int32_t toCursor;
  };
  // The six-skill cases have a second row of two, indices 4 and 5. Moving down from cursor 3 would
  // land on 7, so the cursor is pulled back to 5; a fresh left from 4 wraps to 5, the last filled
  // column, and not to 7.
  const Case cases[] = {
      {"up at the very top holds on repeat", 25, 0, 2, kUpMove, false, false, 0, 2},
      {"up at the very top wraps to the last skill on a press", 25, 0, 2, kUpMove, true, true, 4, 20},
      {"down off the last visible row scrolls", 25, 0, 22, kDownMove, false, true, 4, 20},
      {"down at the very end holds on repeat", 25, 4, 20, kDownMove, false, false, 4, 20},
      {"down at the very end wraps to the top on a press", 25, 4, 20, kDownMove, true, true, 0, 0},
      {"up on the first visible row scrolls back", 25, 4, 1, kUpMove, false, true, 0, 1},
      {"right stops at the last skill of a partial row", 25, 4, 20, kRightMove, false, false, 4, 20},
      {"right wraps to column 0 on a press", 25, 0, 3, kRightMove, true, true, 0, 0},
      {"left wraps to the last column on a press", 6, 0, 4, kLeftMove, true, true, 0, 5},
      {"down into a short row keeps the column within it", 6, 0, 3, kDownMove, false, true, 0, 5},
      {"an empty tab has no cursor to move", 0, 0, 0, kDownMove, true, false, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CSkillListWin grid = SkillGridOf(c.count);
    grid.top = c.top;
    grid.cursor = c.cursor;
    bool moved = false;
    switch (c.move) {
      case kUpMove:
        moved = grid.MoveUp(c.fresh);
        break;
      case kDownMove:
        moved = grid.MoveDown(c.fresh);
        break;
      case kLeftMove:
        moved = grid.MoveLeft(c.fresh);
        break;
      case kRightMove:
        moved = grid.MoveRight(c.fresh);
        break;
    }
    EXPECT_EQ(moved, c.moved);
    EXPECT_EQ(grid.top, c.toTop);
    EXPECT_EQ(grid.cursor, c.toCursor);
    // With an empty tab top + cursor is 0, so the bound is raised to 1 to let that resting
    // position pass.
    EXPECT_LT(grid.top + grid.cursor, std::max(c.count, 1)) << "the cursor never leaves the tab's skills";
  }
}

class SkillPageTest : public TextTableFixture {
 protected:
  // The order matters: the tables and the game state have to exist before records are written, and
  // slot 0 has to hold skill 3 before the page is set up and opened on it.
  void SetUp() override {
    TextTableFixture::SetUp();
    // The sixth table needs more than 13904 entries, because the description test reads text up to
    // that index.
    LoadNumberedTextTables({4, 4, 4, 4, 300, 14010, 4, 4, 4});
    ASSERT_TRUE(InitGameState());
    ASSERT_TRUE(CreateTextArena());
    ASSERT_TRUE(Create2DDrawList());
    g_skillPageSounds.clear();
    services_->playSystemSe = [](int32_t id, float) { g_skillPageSounds.push_back(id); };
    pads_ = CreatePadStateBlock();
    ASSERT_NE(pads_, nullptr);
    SetButtonMasks(pads_, kSkillPageDecide, kSkillPageCancel);
    GetBattleRequest()->playerOfficer[0] = kSkillPageOfficer;
    // Category 2 holds skills 3, 7 and 9 (9 not learned); 12 is of 0.
    Skill(3, 2, true);
    Skill(7, 2, true);
    Skill(9, 2, false);
    Skill(12, 0, true);
    SetSlot(0, 3);
    page_.SetUp();
    page_.pad = 0;
    // Opened without the slide, so a test can press a button at once without running Update first.
    page_.Open(1, 1, 0);
  }
  void TearDown() override {
    GetBattleRequest()->playerOfficer[0] = -1;
    DestroyPadStateBlock();
    DestroyDrawList();
    ReleaseTextArena();
    ReleaseGameState();
    TextTableFixture::TearDown();
  }
  static void Skill(int32_t id, int32_t category, bool learned) {
    SkillRecord* record = GetSkillRecord(GetSkillTable(), id);
    SetSkillField(record, SKILL_BYTE, category);
    SetSkillLearned(record, learned);
  }
  // Writes the officer's live growth block directly, past the page, so that a test can check what
  // the page reads through GetPadSkillSlot against a value it did not write itself.
  static void SetSlot(int32_t slot, int32_t skill) {
    SetGrowthLiveField(GetGrowthLiveBlock(GetGrowthRecord(GetGrowthTable(), kSkillPageOfficer)), GROWTH_LIVE_SKILL, skill,
                       slot);
  }
  // One frame with `pressed` newly pressed (and repeated).
  void Press(uint32_t pressed) {
    pads_->pads[0].pressed = pressed;
    pads_->pads[0].repeat = pressed;
    pads_->pads[0].held = pressed;
    page_.Input();
    pads_->pads[0].pressed = pads_->pads[0].repeat = pads_->pads[0].held = 0;
  }
  // Twelve ticks cover the longest transition these tests wait for, the dimming and the panel's
  // opening; the closing and the brightening need eight.
  void Settle() {
    for (int32_t n = 0; n < 12; ++n) page_.Update();
  }

  ScopedServices<&GetUiServices, &InstallUiServices> services_;
  PadStateBlock* pads_ = nullptr;
  CSkillEquipWin page_;
};

// Tab 2 lists skills 3, 7 and 9, so grid cursors 0, 1 and 2 stand for them. Cursor 0 is refused as
// equipped, cursor 2 as not learned, and cursor 1 is accepted and ends up in the slot.
TEST_F(SkillPageTest, TheGridOpensOnTheSlotsSkillAndRefusesWhatIsHeldOrNotLearned) {
  Press(kSkillPageDecide);
  ASSERT_EQ(page_.gridOpen, 1);
  EXPECT_EQ(page_.grid.tab, 2);
  EXPECT_EQ(page_.grid.GetSkillListCurrent(), 3);
  // The detail panel moves down to y 452 while the grid is open and is back at 120 once a skill
  // has been chosen.
  EXPECT_EQ(page_.detail.y, 452.0f);
  Settle();
  g_skillPageSounds.clear();
  Press(kSkillPageDecide);
  EXPECT_EQ(g_skillPageSounds, std::vector<int32_t>{kUiSeRefused}) << "the slot's own skill counts as equipped";
  EXPECT_EQ(page_.gridOpen, 1);
  page_.grid.cursor = 2;  // skill 9, not learned
  g_skillPageSounds.clear();
  Press(kSkillPageDecide);
  EXPECT_EQ(g_skillPageSounds, std::vector<int32_t>{kUiSeRefused});
  // Both refusals must leave the growth record as it was, not just keep the grid open.
  EXPECT_EQ(GetPadSkillSlot(0, 0), 3);

  page_.grid.cursor = 1;
  g_skillPageSounds.clear();
  Press(kSkillPageDecide);
  EXPECT_EQ(g_skillPageSounds, std::vector<int32_t>{16});
  EXPECT_EQ(page_.gridOpen, 0);
  EXPECT_EQ(GetPadSkillSlot(0, 0), 7);
  EXPECT_EQ(page_.detail.skill, 7);
  EXPECT_EQ(page_.detail.y, 120.0f);
}

TEST_F(SkillPageTest, ThePageRunsItsDetailPanelWithItself) {
  // The officer command steps and draws the page alone: the panel's
  // opening must end through the page.
  Press(kSkillPageDecide);
  ASSERT_EQ(page_.detail.state, kWindowOpening);
  for (int32_t n = 0; n < 12; ++n) {
    page_.Update();
    page_.Draw();
  }
  EXPECT_EQ(page_.detail.state, kWindowOpen);
  page_.Open(0, 0, 0);
  // Eight ticks are enough for the page and its panel to close together.
  for (int32_t n = 0; n < 8; ++n) {
    page_.Update();
    page_.Draw();
  }
  EXPECT_EQ(page_.menuState, kSubMenuClosed);
  EXPECT_EQ(page_.detail.state, kWindowClosed);
}

TEST_F(SkillPageTest, LeavingThePageRunsTheWholeClosingSlide) {
  // Bit 0x8 leaves the page as cancel does. Its u suffix gives both list elements the same type,
  // which the loop's braced list needs.
  for (uint32_t button : {kSkillPageCancel, 0x8u}) {
    // Closing at once and then opening with the slide makes the page count a full opening first.
    // Were those twelve ticks carried over, the eight-tick closing would be finished on its first
    // Update.
    page_.Open(0, 1, 0);
    page_.Open(1, 0, 0);
    Settle();
    ASSERT_EQ(page_.menuState, kSubMenuOpen);
    Press(button);
    ASSERT_EQ(page_.menuState, kSubMenuClosing);
    page_.Update();
    EXPECT_EQ(page_.menuState, kSubMenuClosing) << "the closing counts from its own start, not the opening's ticks";
  }
}

TEST_F(SkillPageTest, AnEmptySlotOpensTheFirstTabAndCancelLeavesTheSlotAlone) {
  // Slot 2 was never filled, so there is no skill whose tab and position the grid could open on.
  page_.cursor = 2;
  Press(kSkillPageDecide);
  ASSERT_EQ(page_.gridOpen, 1);
  EXPECT_EQ(page_.grid.tab, 0);
  EXPECT_EQ(page_.grid.GetSkillListCurrent(), 12);
  Settle();
  Press(kSkillPageCancel);
  EXPECT_EQ(page_.gridOpen, 0);
  EXPECT_EQ(page_.detail.skill, -1);
  EXPECT_EQ(GetPadSkillSlot(0, 2), -1);
}

TEST_F(SkillPageTest, HeldTabKeysStopAtTheEndsAndPressesWrap) {
  struct Case {
    int32_t from;
    uint32_t key;
    bool fresh;
    int32_t to;
  };
  // The tabs run 0 to 6; 0x40000 steps back and 0x80000 steps forward. With both bits set the
  // steps cancel out and tab 3 stays.
  const Case cases[] = {{0, 0x40000, false, 0}, {0, 0x40000, true, 6}, {6, 0x80000, false, 6},
                        {6, 0x80000, true, 0},  {3, 0x80000, false, 4}, {3, 0xC0000, true, 3}};
  CSkillListWin& grid = page_.grid;
  for (const Case& c : cases) {
    grid.Clear();
    // The grid is driven directly here, without the page opening it, so its open state is set by
    // hand.
    grid.state = kSubMenuOpen;
    grid.BuildTabList(c.from);
    pads_->pads[0].repeat = c.key;
    pads_->pads[0].held = c.key;
    // A held key shows up in repeat and held alone; the pressed bit is what marks it as fresh and
    // allows the wrap from 0 to 6 or from 6 to 0.
    pads_->pads[0].pressed = c.fresh ? c.key : 0;
    grid.HandleInput();
    EXPECT_EQ(grid.tab, c.to) << c.from << " " << c.key << " " << c.fresh;
  }
  EXPECT_EQ(grid.count, 0) << "the list follows the tab";
}

// The first press turns slot 0 from skill 3 to -1 with sound 16; the second finds -1 and stays
// silent. The slot is then refilled so that a stray write under another officer would show when
// officer 5 is put back.
TEST_F(SkillPageTest, EmptyingASlotWritesItOnceAndNeedsAnOfficerRecord) {
  Press(kSkillPageEmptySlot);
  EXPECT_EQ(GetPadSkillSlot(0, 0), -1);
  EXPECT_EQ(g_skillPageSounds, std::vector<int32_t>{16});
  g_skillPageSounds.clear();
  Press(kSkillPageEmptySlot);
  EXPECT_TRUE(g_skillPageSounds.empty()) << "an empty slot has nothing to take off";

  // An officer without a growth record shows empty slots and writes
  // nothing; one out of range cannot even open the grid.
  SetSlot(0, 3);
  GetBattleRequest()->playerOfficer[0] = 150;
  EXPECT_EQ(GetPadSkillSlot(0, 0), -1);
  Press(kSkillPageEmptySlot);
  GetBattleRequest()->playerOfficer[0] = 3000;
  g_skillPageSounds.clear();
  Press(kSkillPageDecide);
  EXPECT_EQ(page_.gridOpen, 0);
  EXPECT_TRUE(g_skillPageSounds.empty());
  GetBattleRequest()->playerOfficer[0] = kSkillPageOfficer;
  EXPECT_EQ(GetPadSkillSlot(0, 0), 3);
  // Slot 4 lies past the four slots the cursor walks, and pad 2 was given no officer; both read as
  // empty.
  EXPECT_EQ(GetPadSkillSlot(0, 4), -1);
  EXPECT_EQ(GetPadSkillSlot(2, 0), -1);
}

// The slots run 0 to 3. Bit 0x10 moves up and 0x40 down, and with repeat alone the cursor stays at
// whichever end it is on.
TEST_F(SkillPageTest, TheSlotCursorWrapsOnlyOnAFreshPress) {
  pads_->pads[0].repeat = 0x10;
  page_.Input();
  EXPECT_EQ(page_.cursor, 0);
  Press(0x10);
  EXPECT_EQ(page_.cursor, 3);
  pads_->pads[0].repeat = 0x40;
  page_.Input();
  EXPECT_EQ(page_.cursor, 3);
  Press(0x40);
  EXPECT_EQ(page_.cursor, 0);
}

// Reset takes the wanted dim state and whether to skip the transition. Both animated directions
// end in kSkillPageSettled, so the state alone does not tell dim from bright; the fade does.
// Brightening without a transition goes to kSubMenuOpen instead.
TEST_F(SkillPageTest, ADimmedPageStaysDimUntilBrightenedAgain) {
  page_.Reset(1, 0);
  EXPECT_EQ(page_.menuState, kSkillPageDimming);
  EXPECT_TRUE(page_.IsInTransition());
  Settle();
  EXPECT_EQ(page_.menuState, kSkillPageSettled);
  // The fade is read after a Draw, which brings the transform up to date with the state.
  page_.Draw();
  EXPECT_FLOAT_EQ(page_.transform.fade, 128.0f / 255.0f);
  EXPECT_EQ(page_.detail.dimKind, kDim) << "the panel dims with the page";
  page_.Reset(0, 0);
  EXPECT_EQ(page_.menuState, kSkillPageBrightening);
  Settle();
  page_.Draw();
  EXPECT_FLOAT_EQ(page_.transform.fade, 1.0f);
  page_.Reset(1, 1);
  EXPECT_EQ(page_.menuState, kSkillPageSettled);
  EXPECT_EQ(page_.detail.dimKind, kDim);
  page_.Reset(0, 1);
  EXPECT_EQ(page_.menuState, kSubMenuOpen);
}

TEST_F(SkillPageTest, DimmingTakesTwelveTicksAndBrighteningEight) {
  struct Case {
    const char* name;
    int32_t dim;
    int32_t ticks;
  };
  const Case cases[] = {{"dimming", 1, 12}, {"brightening", 0, 8}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Jumps to the opposite state first, so that each case runs a whole transition from its start.
    page_.Reset(c.dim == 0 ? 1 : 0, 1);
    page_.Reset(c.dim, 0);
    // Starting at 1 runs one tick fewer than the duration, 11 or 7; the Update after the check is
    // the one that ends it.
    for (int32_t n = 1; n < c.ticks; ++n) page_.Update();
    EXPECT_TRUE(page_.IsInTransition()) << "one tick short";
    page_.Update();
    EXPECT_EQ(page_.menuState, kSkillPageSettled);
    EXPECT_FALSE(page_.IsInTransition());
  }
  page_.Draw();
  EXPECT_FLOAT_EQ(page_.transform.fade, 1.0f) << "a brightened page settles bright";
}

// The two texts of a skill sit at a fixed base plus its id: 13793 for the short one and 13897 for
// the full one. Skill 7 gives 13800 or 13904, skill 3 gives 13900 and skill 9 gives 13802. Ids
// outside the table, such as 104 and -1, give an empty string.
TEST_F(SkillPageTest, TheDescriptionIsTheFullOneOnceTheSkillIsFullyKnown) {
  SkillRecord* levelled = GetSkillRecord(GetSkillTable(), 7);
  // Flag 0 marks a skill that has levels. Without it, being learned is enough for the full text,
  // as skill 3 shows; with it, the level has to be full as well.
  SetSkillFlag(levelled, 0, true);
  SetSkillField(levelled, SKILL_NEW_MARK, 19);
  EXPECT_STREQ(GetSkillDescription(7), "M13800");
  SetSkillField(levelled, SKILL_NEW_MARK, kSkillFullLevel);
  EXPECT_STREQ(GetSkillDescription(7), "M13904");
  EXPECT_STREQ(GetSkillDescription(3), "M13900") << "a learned skill without levels";
  EXPECT_STREQ(GetSkillDescription(9), "M13802");
  EXPECT_STREQ(GetSkillDescription(104), "");
  EXPECT_STREQ(GetSkillDescription(-1), "");
}

}  // namespace
