// The diplomacy window: the negotiation bonus of each item for the
// player's officer, the success rate the command reads (with its odd
// limit), the information window kept in step with the choice and the
// strip, the two-row choice's cursor, the owner's listener, and when the
// information window draws at all.

#include "game/realm/screens/dominy_diplomacy_ctrl_window.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "game/data/state/counter_block.h"
#include "game/data/tables/text_tables.h"
#include "game/realm/player_purse.h"
#include "tests/game/realm/screens/command_draw_world.h"
#include "tests/game/realm/screens/residence_panel_world.h"

namespace command_world::diplomacy_window_test {

// Comes back as the cost of item 0 in amount 0, and the affordability test puts the purse at 299
// and then 300 to hit both sides of it.
constexpr int32_t kItemCost = 300;

// Shared world for the tests below: one realm, one player officer, and a window whose listener
// only counts its calls. Tests drive the window by setting a cursor and then passing a code to its
// handler, so no input device or drawing loop is needed.
class DiplomacyWindow : public CommandDrawWorld {
 protected:
  // Parameter 46 is held at a thousand times the amount: 300000 here reads back as a cost of 300.
  DiplomacyWindow() { parameters_.push_back({46, kItemCost * 1000}); }
  void SetUp() override {
    CommandDrawWorld::SetUp();
    Rule(kHome, 30, 2);
    Officer(kPlayer, kHome, 4, 2, 30);
    SetPlayerOfficer(kPlayer);
    window_.SetUp();
    SetWindowCallback(&window_, &listenerCalls_, [](void* calls) { ++*static_cast<int32_t*>(calls); });
  }
  // The strip's cursor on `item`, as a move would leave it.
  void MoveStripTo(int32_t item) {
    // The cursor goes in before the code, because the handler takes the item from where the cursor
    // stands. Strip positions and item numbers are the same here.
    window_.itemSelect.cardCursor = item;
    window_.OnItemSelectCode(16);
  }
  // Row 0 of the choice is "an item is wanted". Deciding on it moves the window to phase 1 and the
  // strip; a chosen item reads -1 until then, so tests call this before MoveStripTo.
  void ChooseItems() {
    window_.negotiateChoice.cursor = 0;
    window_.OnNegotiateChoiceCode(1);
  }

  CDominyDiplomacyCtrlWindow window_;
  int32_t listenerCalls_ = 0;
};

TEST_F(DiplomacyWindow, EachItemsBonusFollowsThePlayersOfficerAndTheGrade) {
  // The score feeds kinds 4 and 5 while positive, which is why kind 6 reads 0 in the table. The
  // two sums below give rates 1 and 0.1, so at grade 0 kind 8 gets 40 * 1 = 40 and kind 10 gets 40
  // * 0.1 = 4.
  Rec(kPlayer)->live.score = 6400;
  Rec(kPlayer)->live.sumA = 250000;  // sqrt / 500 = 1
  Rec(kPlayer)->live.sumB = 2500;    // sqrt / 500 = 0.1
  struct Case {
    int32_t kind;
    int32_t grade;
    int32_t bonus;
  };
  // The last four rows step just outside the valid ranges, grades 0 to 3 and kinds 0 to 11, and
  // must read 0. Kind 3 shows the pull of the grade alone: 16 at grade 0, 2 at grade 3.
  const Case cases[] = {
      {0, 0, 8},  {2, 1, 4},  {3, 0, 16}, {3, 3, 2},   {4, 0, 40}, {5, 2, 20},
      {6, 0, 0},  {8, 0, 40}, {9, 3, 5},  {10, 0, 4},  {11, 1, 2}, {3, 4, 0},
      {3, -1, 0}, {-1, 0, 0}, {12, 0, 0},
  };
  for (const Case& c : cases) EXPECT_EQ(GetNegotiationBonus(c.kind, c.grade), c.bonus) << c.kind << "/" << c.grade;
  // Negative virtue feeds kinds 6 and 7 only; a rate above 1 is held at 1.
  Rec(kPlayer)->live.score = -9999;
  EXPECT_EQ(GetNegotiationBonus(4, 0), 0);
  EXPECT_EQ(GetNegotiationBonus(7, 0), 40);
  // Without an officer the kinds built on his record drop to 0, but kind 3 keeps its 16 because it
  // does not depend on him.
  GetRealmPlayerRecord()->playerOfficer = -1;
  EXPECT_EQ(GetNegotiationBonus(7, 0), 0) << "no officer reads 0";
  EXPECT_EQ(GetNegotiationBonus(3, 0), 16);
}

// Kinds 5, 7, 9 and 11 are left out at every grade, and grade 2 also drops 0 to 3. The closing
// call with a null list only has to return.
TEST_F(DiplomacyWindow, TheBonusListLeavesOutStrongFormsAndAtGrade2TheBaseKinds) {
  struct Case {
    int32_t grade;
    std::vector<int32_t> kinds;
  };
  const Case cases[] = {
      {0, {0, 1, 2, 3, 4, 6, 8, 10}},
      {1, {0, 1, 2, 3, 4, 6, 8, 10}},
      {2, {4, 6, 8, 10}},
      {3, {0, 1, 2, 3, 4, 6, 8, 10}},
  };
  CDominyStrategyStratagemSelectWin list;
  for (const Case& c : cases) {
    // A list left over from another grade must not survive the rebuild.
    list.ResetCards();
    // Fills the list with every kind and puts the cursor at 7, past the end of the four-entry
    // grade 2 list, so a rebuild that only appended or kept the cursor would show.
    for (int32_t k = 0; k < kNegotiationItems; ++k) list.cards[k] = k;
    list.cardCount = kNegotiationItems;
    list.cardCursor = 7;
    BuildNegotiationBonusList(&list, c.grade);
    const std::vector<int32_t> got(list.cards, list.cards + list.cardCount);
    EXPECT_EQ(got, c.kinds) << "grade " << c.grade;
    EXPECT_EQ(list.cardCursor, 0) << "grade " << c.grade;
    // Slots past the new count must be emptied to -1, not just hidden by the count.
    for (int32_t k = list.cardCount; k < kStratagemCardSlots; ++k) EXPECT_EQ(list.cards[k], -1) << k;
  }
  BuildNegotiationBonusList(nullptr, 0);
}

TEST_F(DiplomacyWindow, TheRateIsBaseAndBonusLimitedTo0Through100) {
  struct Case {
    int32_t item;  // -1: the player wants no item
    int32_t base;
    int32_t rate;
  };
  // Item 3 adds 16 at grade 0: 10 becomes 26, 84 lands exactly on 100, and 90 would be 106 but is
  // held at 100. With no item the base stands alone, and -20 is raised to 0.
  const Case cases[] = {{-1, 35, 35}, {-1, 100, 100}, {-1, -20, 0}, {3, 90, 100}, {3, 10, 26}, {3, 84, 100},
                        {3, 0, 16}};
  window_.grade = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.item << " on " << c.base);
    window_.baseRate = c.base;
    window_.Open(1, 0, 0);
    if (c.item >= 0) {
      ChooseItems();
      MoveStripTo(c.item);
    }
    EXPECT_EQ(window_.GetChosenItem(), c.item);
    EXPECT_EQ(window_.GetSuccessRate(), c.rate);
    EXPECT_EQ(window_.info.successRate, c.rate) << "the shown rate is the one the command reads";
    window_.Open(0, 0, 0);
  }
}

// Walks one session: open, choose items, move to item 3, cancel. A cancel returns to phase 0 and
// takes the bonus off again, so the rate falls from 10 + 16 = 26 back to 10. None of these steps
// calls the owner's listener.
TEST_F(DiplomacyWindow, TheInformationWindowFollowsTheChoiceTheStripAndACancel) {
  window_.grade = 0;
  window_.baseRate = 10;
  window_.Open(1, 0, 0);
  EXPECT_EQ(window_.phase, 0);
  EXPECT_EQ(window_.info.item, -1);
  EXPECT_EQ(window_.explain.kind, -1);

  ChooseItems();
  EXPECT_EQ(window_.phase, 1);
  EXPECT_EQ(window_.info.item, 0) << "the strip opens on its first item";
  MoveStripTo(3);
  EXPECT_EQ(window_.info.item, 3);
  EXPECT_EQ(window_.explain.kind, 3);
  EXPECT_EQ(window_.info.successRate, 26);

  // Out-of-range items leave the window as it is.
  window_.UpdateInfo(12);
  window_.UpdateInfo(-2);
  EXPECT_EQ(window_.info.item, 3);
  EXPECT_EQ(window_.info.successRate, 26);

  window_.OnItemSelectCode(2);
  EXPECT_EQ(window_.phase, 0);
  EXPECT_EQ(window_.GetChosenItem(), -1);
  EXPECT_EQ(window_.info.item, -1);
  EXPECT_EQ(window_.info.successRate, 10);
  EXPECT_EQ(window_.explain.kind, 3) << "the explanation keeps the last item";
  EXPECT_EQ(listenerCalls_, 0);
}

// The listener fires on a final answer: "no item" in the choice, or a decide on the strip.
// Choosing to pick an item does not count, so the total is still 1 when the strip opens and
// reaches 2 only with the strip's decide.
TEST_F(DiplomacyWindow, TheOwnerHearsOfNoItemAndOfAnAffordableItemOnly) {
  window_.grade = 1;
  window_.Open(1, 0, 0);
  // Row 1 is "no item". Deciding on it calls the owner at once and leaves the phase at 0.
  window_.negotiateChoice.cursor = 1;
  window_.OnNegotiateChoiceCode(3);
  EXPECT_EQ(listenerCalls_, 0) << "only a decide acts";
  window_.OnNegotiateChoiceCode(1);
  EXPECT_EQ(listenerCalls_, 1);
  EXPECT_EQ(window_.phase, 0);
  EXPECT_EQ(window_.GetChosenItem(), -1);

  // Item 0 costs 300 of amount 0: the strip refuses the decide while the
  // purse holds less.
  ChooseItems();
  MoveStripTo(0);
  // One short of the cost is refused and the exact cost is accepted. The purse is read afresh on
  // each query, so changing it needs no new strip move.
  GetPlayerPurse()->counter0 = kItemCost - 1;
  EXPECT_FALSE(IsNegotiationItemAffordable(0));
  EXPECT_TRUE(window_.itemSelect.IsDecideRefused());
  GetPlayerPurse()->counter0 = kItemCost;
  EXPECT_TRUE(IsNegotiationItemAffordable(0));
  EXPECT_FALSE(window_.itemSelect.IsDecideRefused());
  window_.OnItemSelectCode(1);
  EXPECT_EQ(listenerCalls_, 2);
  EXPECT_EQ(window_.GetChosenItem(), 0);

  struct Cost {
    int32_t item;
    int32_t amounts[3];
  };
  // Item 0 is priced in its first amount only; items 1 and 5 read 0 in all three under the same
  // parameters.
  for (const Cost& c : {Cost{0, {kItemCost, 0, 0}}, Cost{1, {0, 0, 0}}, Cost{5, {0, 0, 0}}}) {
    for (int32_t k = 0; k < 3; ++k) EXPECT_EQ(GetNegotiationItemCost(c.item, k), c.amounts[k]) << c.item << "/" << k;
  }
}

// OnUp raises the cursor and OnDown lowers it. A held key stops at the last row in its direction
// and returns false, while a fresh press there goes round to the other row and returns true.
TEST_F(DiplomacyWindow, TheChoiceCursorWrapsOnlyOnAFreshPress) {
  CDominyDiplomacyNegotiateSelectWin& choice = window_.negotiateChoice;
  struct Step {
    bool up;
    bool fresh;
    int32_t from;
    int32_t to;
    bool moved;
  };
  const Step steps[] = {
      {true, false, 0, 1, true},  {true, false, 1, 1, false}, {true, true, 1, 0, true},
      {false, false, 1, 0, true}, {false, false, 0, 0, false}, {false, true, 0, 1, true},
  };
  for (const Step& s : steps) {
    choice.cursor = s.from;
    const bool moved = s.up ? choice.OnUp(s.fresh) : choice.OnDown(s.fresh);
    EXPECT_EQ(moved, s.moved) << s.up << s.fresh << s.from;
    EXPECT_EQ(choice.cursor, s.to) << s.up << s.fresh << s.from;
  }
  EXPECT_TRUE(choice.OnDecide());
}

// Drawing needs both a grade from 0 to 3 and an item below 12. Item -1, meaning none, still draws,
// as the first check after the texts are set shows.
TEST_F(DiplomacyWindow, TheInformationWindowDrawsOnlyWithAGradeAndAKnownItem) {
  CDominyStrategyNegotiationInfoWin& info = window_.info;
  EXPECT_EQ(info.grade, -1);
  EXPECT_EQ(info.friendship, 5);
  EXPECT_FALSE(info.IsDrawable()) << "nothing until the command gives a grade";
  info.SetNegotiationTexts("A", "B", "C", 7, 2);
  EXPECT_TRUE(info.IsDrawable());
  EXPECT_STREQ(info.textC, "C");
  info.item = 12;
  EXPECT_FALSE(info.IsDrawable());
  // Puts back a valid item, so that the grade of 4 is the sole reason the next check fails.
  info.item = 11;
  info.grade = 4;
  EXPECT_FALSE(info.IsDrawable());
  info.SetUp();
  EXPECT_STREQ(info.textA, "");
  EXPECT_STREQ(info.textC, "C") << "the third text outlives a set-up";
  EXPECT_EQ(LimitNegotiationRate(0), 0);
  EXPECT_EQ(LimitNegotiationRate(101), 100);
  // A sum below 0 is no chance at all, not a certain one.
  EXPECT_EQ(LimitNegotiationRate(-1), 0);
  EXPECT_EQ(LimitNegotiationRate(INT32_MIN), 0);
}

// Cells 0 to 4 hold the row labels and 5 to 9 the matching values: friendship, grade, third text,
// rate and item name.
TEST_F(DiplomacyWindow, TheInformationWindowShowsTheTableRows) {
  using residence_panels::Text;
  CDominyStrategyNegotiationInfoWin& info = window_.info;
  info.SetNegotiationTexts("left", "right", "third", 5, 1);
  struct Case {
    int32_t rate;
    int32_t item;
    std::string rateText;
  };
  // The second case redraws the same window, so its texts must replace the first case's from cell
  // 0 on. Item 3 takes its name from stratagem 112 + 3 = 115, while no item looks up -1 rather
  // than 111.
  for (const Case& c : {Case{100, 3, "100S509"}, Case{0, -1, "0S509"}}) {
    info.successRate = c.rate;
    info.item = c.item;
    info.DrawContents();
    EXPECT_EQ(Text(info.prims.names[0]), "left");
    EXPECT_EQ(Text(info.prims.names[1]), "right");
    const std::string labels[5] = {"S795", "S796", "S797", "S723", "S798"};
    for (int32_t row = 0; row < 5; ++row) EXPECT_EQ(Text(info.prims.cells[row]), labels[row]) << row;
    EXPECT_EQ(Text(info.prims.cells[5]), "S965") << "friendship 5";
    EXPECT_EQ(Text(info.prims.cells[6]), "S2719") << "grade 1";
    EXPECT_EQ(Text(info.prims.cells[7]), "third");
    EXPECT_EQ(Text(info.prims.cells[8]), c.rateText);
    EXPECT_EQ(Text(info.prims.cells[9]), std::string(GetStratagemName(c.item >= 0 ? 112 + c.item : -1)));
  }
}

}  // namespace command_world::diplomacy_window_test
