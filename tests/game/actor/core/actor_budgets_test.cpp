/*
 * Checks how the frame flags, and in a lead battle the chosen officers, turn into the actor budget
 * words and into the sizes given to the resource services. The fixture swaps those services for
 * stubs that write each call as a line of text into one shared list. A test sets flags through
 * Apply, then reads the words with B, which counts from 1, or compares the list to see both the
 * figures and the order of the calls. The officer rule is also tested directly, with counts that
 * three officers cannot reach.
 */
#include "game/actor/core/actor_budgets.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "game/actor/core/actor_manager.h"
#include "game/actor/core/actor_services.h"
#include "tests/support/scoped_services.h"

namespace {

std::vector<std::string>& BudgetCalls() {
  static std::vector<std::string> calls;
  return calls;
}

// Read by the leadOfficers stub; -1 is an empty place. TearDown puts the -1s back, since the array
// outlives the test.
int32_t g_leadOfficers[3] = {-1, -1, -1};

class ActorBudgetsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    BudgetCalls().clear();
    services_->leadOfficers = [](int32_t out[3]) {
      for (int32_t i = 0; i < 3; ++i) out[i] = g_leadOfficers[i];
    };
    services_->configureRscList = [](int32_t category, uint32_t first, uint32_t second) {
      BudgetCalls().push_back("list" + std::to_string(category) + " " + std::to_string(first) + "," +
                              std::to_string(second));
    };
    services_->configureRscManager = [](int32_t category, uint32_t first, uint32_t second, uint32_t third,
                                        bool zeroFirst) {
      // The flag becomes a prefix, so a manager call with the wrong zeroFirst fails the text
      // comparison.
      BudgetCalls().push_back((zeroFirst ? "zero+manager" : "manager") + std::to_string(category) + " " +
                              std::to_string(first) + "," + std::to_string(second) + "," + std::to_string(third));
    };
    services_->configureMotionStore = [](uint32_t entries, uint32_t bytes, uint32_t second) {
      BudgetCalls().push_back("motion " + std::to_string(entries) + "," + std::to_string(bytes) + "," +
                              std::to_string(second));
    };
    services_->startCharaRscLoader = [] { BudgetCalls().push_back("loader"); };
  }
  void TearDown() override {
    GetActorSystemGlobals().frameFlags = 0;
    for (int32_t& officer : g_leadOfficers) officer = -1;
  }
  static void Apply(uint32_t flags) {
    GetActorSystemGlobals().frameFlags = flags;
    // Emptied just before the run, so list positions such as BudgetCalls()[8] count from this
    // run's first call.
    BudgetCalls().clear();
    ApplyActorBudgets();
  }

  ScopedServices<&GetActorServices, &InstallActorServices> services_;
};

TEST_F(ActorBudgetsTest, LeadBattleCountsItsOfficers) {
  struct Case {
    int32_t officers[3];
    uint32_t n;
    uint32_t m;
  };
  // In the last row officer 1 is of the low class and the other two are playable: n is 5 + 1 = 6
  // and m is 7 + 2 = 9. That makes word 16 equal to 24 and word 23 equal to 6 * 6 + 42 = 78.
  const Case cases[] = {
      {{1, 2, 3}, 8, 7},
      {{-1, -1, -1}, 6, 7},
      {{900, 1000, -1}, 6, 7},       // neither class
      {{1, 200, 2060}, 6, 9},
  };
  for (const Case& c : cases) {
    for (int32_t i = 0; i < 3; ++i) g_leadOfficers[i] = c.officers[i];
    Apply(0x1);
    const ActorBudgets& budgets = GetActorBudgets();
    EXPECT_EQ(budgets.B(1), c.n);
    EXPECT_EQ(budgets.B(2), c.n);
    EXPECT_EQ(budgets.B(4), c.m);
    EXPECT_EQ(budgets.B(6), c.m);
    EXPECT_EQ(budgets.B(16), 4 * c.n);
    EXPECT_EQ(budgets.B(23), 6 * c.n + 42);
    EXPECT_EQ(budgets.B(27), 35u);
  }
  // The officers of the last case are still set; adding 0x100 to the lead battle raises word 27
  // from 35 to 100.
  Apply(0x1 | 0x100);
  EXPECT_EQ(GetActorBudgets().B(27), 100u);
}

// Three lead officers never give more than 8; the rule caps n at 10 for
// any count it is handed.
TEST(ActorBudgetCounts, OfficerCountFollowsTheLeadClassesUpToTen) {
  // n is 5 plus the low count, at most 10, but 6 when there are no lead officers of either class;
  // m is 7 plus the playable count. So 9 and 4 give 10 and 11, and negative counts act as zero.
  struct Case {
    int32_t low, playable;
    uint32_t n, m;
  } const cases[] = {
      {0, 0, 6, 7}, {3, 0, 8, 7}, {0, 2, 5, 9}, {1, 1, 6, 8}, {5, 0, 10, 7}, {9, 4, 10, 11}, {-2, -1, 6, 7},
  };
  for (const Case& c : cases) {
    uint32_t n = 0;
    uint32_t m = 0;
    LeadBattleBudgetCounts(c.low, c.playable, &n, &m);
    EXPECT_EQ(n, c.n) << c.low << "," << c.playable;
    EXPECT_EQ(m, c.m) << c.low << "," << c.playable;
  }
}

TEST_F(ActorBudgetsTest, FirstSetFlagChoosesTheColumnAndNoFlagKeepsTheWords) {
  Apply(0x8 | 0x2);  // 0x2 comes first
  EXPECT_EQ(GetActorBudgets().B(4), 50u);
  EXPECT_EQ(GetActorBudgets().B(39), 30u);
  // With no officers set, 0x1 alone would give 6 and 6 * 6 + 42 = 78, so 9 and 96 show that 0x1000
  // changes the result.
  Apply(0x1000 | 0x1);
  EXPECT_EQ(GetActorBudgets().B(1), 9u);
  EXPECT_EQ(GetActorBudgets().B(23), 96u);
  Apply(0x8);
  EXPECT_EQ(GetActorBudgets().B(29), 780u);
  // A copy, taken while the words still hold the 0x8 column. 0x100 alone picks no column, so the
  // next run must leave each word equal to it.
  const ActorBudgets before = GetActorBudgets();
  Apply(0x100);
  for (int32_t n = 1; n <= kActorBudgetWordCount; ++n) EXPECT_EQ(GetActorBudgets().B(n), before.B(n)) << n;
  EXPECT_EQ(BudgetCalls().back(), "loader") << "the set and loader are told even so";
}

TEST_F(ActorBudgetsTest, ResourceSetIsSizedInItsOrder) {
  Apply(0x4);
  // All eight lists come first, then the eight managers, the motion store and last the loader.
  // Each manager repeats its list's two figures and adds a third, and only 2, 3 and 6 ask for
  // zeroFirst.
  EXPECT_EQ(BudgetCalls(),
            (std::vector<std::string>{"list0 1,14", "list1 10,13", "list2 0,0", "list3 7,2", "list4 0,0",
                                      "list5 10,20", "list6 0,0", "list7 0,0", "manager0 1,14,1",
                                      "manager1 10,13,1", "zero+manager2 0,0,1", "zero+manager3 7,2,1",
                                      "manager4 0,0,1", "manager5 10,20,1", "zero+manager6 0,0,1",
                                      "manager7 0,0,1", "motion 16,16777216,460800", "loader"}));
  Apply(0x2);
  EXPECT_EQ(BudgetCalls()[2], "list2 0,1");
  EXPECT_EQ(BudgetCalls()[8], "manager0 1,9,14");
  EXPECT_EQ(BudgetCalls()[10], "zero+manager2 0,1,1");
}

}  // namespace
