// The residence's income and expenditure control: the upkeep the player's
// influence paid from what it had, the triples filled from the turn
// record when the control opens, the table the panel draws, and decide
// closing the panel and telling the owner.

#include "game/realm/screens/dominy_incomes_ctrl.h"

#include <gtest/gtest.h>

#include <cstdint>

#include "engine/core/pad_state_block.h"
#include "game/data/state/influence_record.h"
#include "game/realm/realm_residence_rules.h"
#include "tests/game/realm/screens/residence_panel_world.h"
#include "tests/support/pad_press.h"

namespace incomes_ctrl_test {

using residence_panels::Queued;
using residence_panels::Text;

TEST(IncomesUpkeep, ThePaidMoneyIsTheUpkeepOrWhatWasThereWhicheverIsLess) {
  struct Case {
    const char* name;
    int32_t officers, rate, available, paid;
  } const cases[] = {
      {"upkeep below the money", 4, 10, 320, 40},
      {"upkeep above the money", 4, 10, 25, 25},
      {"exactly the money", 4, 10, 40, 40},
      {"no money", 4, 10, 0, 0},
      // A negative amount is never the smaller: the upkeep is paid.
      {"money below 0", 4, 10, -5, 40},
      {"no officers", 0, 10, 320, 0},
      // A product past 32 bits stays within the purse's bound.
      {"a huge rate", 2103, 2000000, 999999, 999999},
      {"a negative rate", 4, -10, 320, 0},
  };
  for (const Case& c : cases) EXPECT_EQ(ComputeUpkeepPaid(c.officers, c.rate, c.available), c.paid) << c.name;
}

TEST(IncomesBalance, TheBalanceStyleFollowsItsSign) {
  EXPECT_EQ(IncomeBalanceStyle(0), 1);
  EXPECT_EQ(IncomeBalanceStyle(7), 3);
  EXPECT_EQ(IncomeBalanceStyle(-7), 10);
}

// The player: officer 30 in influence 3 with three more officers; an
// officer costs 10 a turn (15 in a vagabond band). The last settlement
// brought 5 / 7 / 300 (words 0, 1, 2) to funds whose money was 20.
class IncomesCtrlTest : public residence_panels::ResidencePanelWorld {
 protected:
  void SetUp() override {
    ResidencePanelWorld::SetUp();
    Start({{kParamOfficerUpkeep, 10000}, {kParamBandOfficerUpkeep, 15000}});
    for (int32_t officer : {30, 31, 32, 33}) Serve(officer, 3, officer == 31 ? 1 : 5);
    SetPlayerOfficer(30);
    GetInfluenceRecord(GetInfluenceTable(), 3)->leader = 31;
    ASSERT_TRUE(AllocTurnRecord());
    GetTurnRecord()->income = CounterBlock{5, 7, 300};
    GetTurnRecord()->fundsBefore = CounterBlock{0, 0, 20};
    control_.SetUp();
    listenerCalls_ = 0;
    control_.acceptListener = WindowHandler{nullptr, [](void*) { ++listenerCalls_; }};
  }
  void ExpectTriples(const int32_t (&income)[3], const int32_t (&expense)[3]) {
    for (int32_t c = 0; c < 3; ++c) {
      EXPECT_EQ(control_.panel.income[c], income[c]) << "income column " << c;
      EXPECT_EQ(control_.panel.expense[c], expense[c]) << "expense column " << c;
    }
  }
  static inline int32_t listenerCalls_ = 0;
  CDominyIncomesCtrl control_;
};

TEST_F(IncomesCtrlTest, OpeningFillsTheTriplesFromTheLastSettlement) {
  control_.Open(1, 0, 0);
  // Income in the column order words 0, 2, 1; four officers' upkeep from
  // the money.
  ExpectTriples({5, 300, 7}, {0, 40, 0});
  EXPECT_TRUE(control_.panel.IsShown());
  EXPECT_EQ(screen_.messageOwnerId, kIncomesHelpOwner);

  // A vagabond band pays its own rate.
  SetOfficerPosition(31, 7);
  control_.Open(1, 0, 0);
  ExpectTriples({5, 300, 7}, {0, 60, 0});

  // Upkeep above the money held: all of it is paid, and the balance is
  // the money held before the settlement, gone.
  GetTurnRecord()->income = CounterBlock{0, 0, 10};
  GetTurnRecord()->fundsBefore = CounterBlock{0, 0, 20};
  control_.Open(1, 0, 0);
  ExpectTriples({0, 10, 0}, {0, 30, 0});
  EXPECT_EQ(control_.panel.income[1] - control_.panel.expense[1], -20);

  // A player without an influence pays nothing.
  SetOfficerInfluence(30, -1);
  control_.Open(1, 0, 0);
  ExpectTriples({0, 10, 0}, {0, 0, 0});

  control_.Open(0, 0, 0);
  for (int32_t i = 0; i < kTransitionCloseTicks; ++i) control_.Update();
  EXPECT_FALSE(control_.panel.IsShown());
}

TEST_F(IncomesCtrlTest, OpeningWithoutATurnRecordMakesOneAndShowsNothingRecorded) {
  ReleaseTurnRecord();
  control_.Open(1, 0, 0);
  ASSERT_NE(GetTurnRecord(), nullptr);
  ExpectTriples({0, 0, 0}, {0, 0, 0});
}

TEST_F(IncomesCtrlTest, ThePanelDrawsOnlyTheCellsThatHoldSomething) {
  CDominyIncomeAndExpenditure& panel = control_.panel;
  // No income and no money: the money column shows only a balance of 0.
  const int32_t income[3] = {5, 0, 7};
  const int32_t expense[3] = {0, 0, 0};
  for (int32_t c = 0; c < 3; ++c) {
    panel.income[c] = income[c];
    panel.expense[c] = expense[c];
  }
  panel.DrawContents();
  EXPECT_EQ(Text(panel.values[0]), "5");
  EXPECT_FALSE(Queued(&panel.values[1]));
  EXPECT_EQ(Text(panel.values[2]), "7");
  for (int32_t c = 0; c < 3; ++c) EXPECT_FALSE(Queued(&panel.values[3 + c])) << "no expenditure in column " << c;
  EXPECT_EQ(Text(panel.values[6]), "5");
  EXPECT_EQ(Text(panel.values[7]), "0");
  EXPECT_EQ(Text(panel.values[8]), "7");
  EXPECT_EQ(Text(panel.rowLabels[0]), "S956");
  EXPECT_EQ(Text(panel.rowLabels[1]), "S957");
  EXPECT_EQ(Text(panel.rowLabels[2]), "S969");

  // Money paid: shown with its minus sign, the balance below 0.
  panel = CDominyIncomeAndExpenditure{};
  panel.x = kIncomesPanelX;
  panel.y = kIncomesPanelY;
  panel.income[1] = 10;
  panel.expense[1] = 30;
  Reset2DDrawList();
  panel.DrawContents();
  EXPECT_EQ(Text(panel.values[4]), "-30");
  EXPECT_EQ(Text(panel.values[7]), "-20");
  EXPECT_FLOAT_EQ(panel.frame.x0, kIncomesPanelX);
}

TEST_F(IncomesCtrlTest, DecideClosesThePanelAndTellsTheOwner) {
  EXPECT_EQ(control_.children[0], &control_.panel);
  EXPECT_EQ(control_.inputChild, &control_.panel);
  EXPECT_FLOAT_EQ(control_.panel.x, kIncomesPanelX);
  EXPECT_FLOAT_EQ(control_.panel.showPart.pivotY, kIncomesPanelY);
  control_.Open(1, 0, 0);
  for (int32_t i = 0; i < kTransitionOpenTicks; ++i) control_.Update();
  RunWithPad0Pressed(control_, GetButtonMaskB(GetPadStateBlock()));
  EXPECT_EQ(listenerCalls_, 0) << "cancel does nothing";
  EXPECT_TRUE(control_.panel.IsShown());
  RunWithPad0Pressed(control_, GetButtonMaskA(GetPadStateBlock()));
  EXPECT_EQ(listenerCalls_, 1);
  for (int32_t i = 0; i < kTransitionCloseTicks; ++i) control_.Update();
  EXPECT_FALSE(control_.panel.IsShown());

  control_.TearDown();
  EXPECT_FALSE(control_.IsChild(&control_.panel));
  EXPECT_EQ(control_.inputChild, nullptr);
  control_.SetUp();
  control_.SetUp();
  EXPECT_EQ(control_.children[1], nullptr) << "set up twice, the panel has one entry";
}

}  // namespace incomes_ctrl_test
