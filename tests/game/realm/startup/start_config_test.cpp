// The game configuration and its start record: the rows each scenario
// shows and how up and down walk them, the values' wrapping, the bonus
// page's costs against the privilege points, confirming and cancelling,
// and the start record's words.

#include "game/realm/startup/start_config_window.h"

#include <gtest/gtest.h>

#include <memory>

#include "game/data/state/game_progress_data.h"
#include "game/realm/realm_progress.h"
#include "game/realm/startup/scenario_data.h"
#include "game/realm/startup/start_record.h"
#include "game/ui/draw_list_2d.h"
#include "tests/game/app/frame_world.h"
#include "tests/game/data/state/state_rules_fixture.h"

namespace {

// StepOptionRow works from its three arguments alone, with no window involved. It moves on until
// it meets a row the scenario shows and wraps at both ends: in scenario 0, down from row 4 passes
// the hidden rows 5 to 7 and lands on 8, and down from 8 returns to 0.
TEST(ConfigRowsTest, UpAndDownWalkTheRowsTheScenarioShows) {
  struct Case {
    int32_t scenario;
    int32_t row;
    bool down;
    int32_t expected;
  } const cases[] = {
      // A normal scenario: rows 0..4 and the start row.
      {0, 3, true, 4}, {0, 4, true, 8}, {0, 8, true, 0}, {0, 8, false, 4}, {0, 0, false, 8}, {100, 2, false, 1},
      // The edit scenario: rows 0, 1 and the start row.
      {kEditScenario, 1, true, 8}, {kEditScenario, 8, false, 1}, {kEditScenario, 0, true, 1},
      // The hero scenario skips row 4.
      {kHeroScenario, 3, true, 5}, {kHeroScenario, 5, false, 3}, {kHeroScenario, 7, true, 8},
      {kHeroScenario, 8, false, 7}, {kHeroScenario, 6, true, 7},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(StepOptionRow(c.row, c.scenario, c.down), c.expected) << c.scenario << " " << c.row << " " << c.down;
  }
  // The visibility test has to agree with the walk above, since a row that is hidden here must
  // never be where a step ends.
  EXPECT_TRUE(IsOptionRowShown(4, 0));
  EXPECT_FALSE(IsOptionRowShown(5, 0));
  EXPECT_FALSE(IsOptionRowShown(2, kEditScenario));
  EXPECT_FALSE(IsOptionRowShown(4, kHeroScenario));
  EXPECT_TRUE(IsOptionRowShown(7, kHeroScenario));
  EXPECT_TRUE(IsOptionRowShown(8, kEditScenario));
}

// The cost is a sum over the six values. The first two bonuses cost 6,000 together and the next
// two add 8,000, while rows 4 and 5 fit 500 for each step of their value: {3, 2} is 5 x 500 =
// 2,500 and {3, 3} lifts 14,000 to 17,000.
TEST(StartRecordTest, BonusCostsAddUpByValue) {
  struct Case {
    int32_t bonuses[kStartBonuses];
    int32_t cost;
  } const cases[] = {
      {{0, 0, 0, 0, 0, 0}, 0},        {{1, 1, 0, 0, 0, 0}, 6000},     {{1, 1, 1, 1, 0, 0}, 14000},
      {{0, 0, 0, 0, 3, 2}, 2500},     {{0, 0, 0, 0, 1, 1}, 1000},     {{1, 1, 1, 1, 3, 3}, 17000},
  };
  for (const Case& c : cases) EXPECT_EQ(StartBonusCost(c.bonuses), c.cost);
  // The limit is inclusive: points equal to the cost are enough, and one point less is not.
  const int32_t both[kStartBonuses] = {1, 1, 0, 0, 0, 0};
  EXPECT_FALSE(IsBonusAffordable(both, 5999));
  EXPECT_TRUE(IsBonusAffordable(both, 6000));
}

// The fixture is itself the window's owner and counts the reports it receives.
class StartConfigTest : public state_rules::StateRulesTest {
 protected:
  void SetUp() override {
    StateRulesTest::SetUp();
    world_ = std::make_unique<FrameWorld>(FrameWorld::Heap::kCallers);
    // Confirming writes into the start record, so the record has to exist before a test presses
    // anything.
    ASSERT_TRUE(CreateStartRecord());
    window.owner = this;
    // The lambda captures nothing and gets its fixture back from the untyped owner pointer, so
    // owner must hold exactly a StartConfigTest pointer.
    window.onResult = [](void* owner) { static_cast<StartConfigTest*>(owner)->reports++; };
    window.scenarioId = 0;
    window.SetUp();
    // Activation follows the set-up and puts the window on page 0 with difficulty 2, the state the
    // tests start from.
    window.OnActivate();
  }
  void TearDown() override {
    // The teardown runs in the reverse order of the set-up.
    FreeStartRecord();
    world_.reset();
    StateRulesTest::TearDown();
  }
  static void SetPoints(uint32_t points) { GetGameProgressData()->copies[0].count999999 = points; }

  std::unique_ptr<FrameWorld> world_;
  CDominyStartGameConfigWindow window;
  // The count runs on through a whole test, so later expectations include the earlier reports.
  int32_t reports = 0;
};

TEST_F(StartConfigTest, ValuesWrapWithinTheirRow) {
  EXPECT_EQ(window.difficulty, 2);
  // Difficulty has the five values 0 to 4, so left from 0 gives 4 and right from 4 gives 0 again.
  window.difficulty = 0;
  EXPECT_TRUE(window.OnLeft(true));
  EXPECT_EQ(window.difficulty, 4);
  EXPECT_TRUE(window.OnRight(true));
  EXPECT_EQ(window.difficulty, 0);
  window.optionRow = 1;
  window.OnLeft(true);
  // Option 1 starts at 0 and has two values, so the first step left already wraps up to 1.
  EXPECT_EQ(window.options[1], 1);
  window.OnLeft(true);
  EXPECT_EQ(window.options[1], 0);
  window.optionRow = 3;
  for (int32_t i = 0; i < 3; ++i) window.OnRight(true);
  EXPECT_EQ(window.options[3], 0) << "three values";
  window.optionRow = 8;
  EXPECT_FALSE(window.OnLeft(true)) << "the start row has no value";
  // The bonus page: rows 0..3 two values, rows 4 and 5 four, the confirm
  // row none.
  EXPECT_TRUE(window.OnNextCategory(true));
  window.bonusRow = 4;
  window.OnLeft(true);
  EXPECT_EQ(window.bonuses[4], 3);
  // On the confirm row left and right report false because there is nothing to change, but up and
  // down still move the cursor.
  window.bonusRow = 6;
  EXPECT_FALSE(window.OnRight(true));
  EXPECT_TRUE(window.OnUp(true));
  EXPECT_EQ(window.bonusRow, 5);
  window.bonusRow = 6;
  window.OnDown(true);
  EXPECT_EQ(window.bonusRow, 0) << "the bonus rows wrap";
}

TEST_F(StartConfigTest, TheBonusPageIsLeftOnlyWhenThePointsCoverIt) {
  SetPoints(5999);
  EXPECT_FALSE(window.OnPrevCategory(true)) << "not on the bonus page";
  EXPECT_TRUE(window.OnNextCategory(true));
  EXPECT_EQ(window.page, 1);
  window.bonuses[0] = 1;
  window.bonuses[1] = 1;
  // The true result only says that the press was handled. Whether the page was really left shows
  // in window.page, which stays 1 while the points fall short.
  EXPECT_TRUE(window.OnPrevCategory(true));
  EXPECT_EQ(window.page, 1) << "6,000 points due, 5,999 held";
  window.bonusRow = kBonusConfirmRow;
  // Deciding applies the same check: the press is handled, yet neither the owner nor the record
  // hears of it.
  EXPECT_TRUE(window.OnDecide());
  EXPECT_EQ(reports, 0) << "nothing is committed";
  EXPECT_EQ(GetStartRecord()->words[START_WORD_BONUS0], 0);
  SetPoints(6000);
  EXPECT_TRUE(window.OnPrevCategory(true));
  EXPECT_EQ(window.page, 0);
}

TEST_F(StartConfigTest, ConfirmingWritesTheStartRecordAndReportsDecided) {
  window.OnUpdate();
  EXPECT_FALSE(window.OnDecide()) << "only on the start row";
  window.optionRow = 2;
  window.OnRight(true);
  // This button jumps straight to the start row from wherever the cursor is, and returns false
  // when the jump would change nothing.
  window.OnPadBit3();
  EXPECT_EQ(window.optionRow, kConfigStartRow);
  EXPECT_FALSE(window.OnPadBit3()) << "already there";
  EXPECT_TRUE(window.OnDecide());
  EXPECT_EQ(reports, 1);
  EXPECT_EQ(window.decidedRow, kConfigDecided);
  const int32_t* words = GetStartRecord()->words;
  EXPECT_EQ(words[START_WORD_DIFFICULTY], 2);
  // Option 1 is stored inverted, so its default 0 becomes the word 1, whereas option 2 is stored
  // as it stands.
  EXPECT_EQ(words[START_WORD_OPTION1], 1) << "option 1 at its default";
  EXPECT_EQ(words[START_WORD_OPTION2], 1);
  EXPECT_EQ(GetRealmDifficulty(), 2);
  // Option 1 set writes 0.
  window.optionRow = 1;
  window.OnRight(true);
  window.optionRow = kConfigStartRow;
  window.OnDecide();
  EXPECT_EQ(GetStartRecord()->words[START_WORD_OPTION1], 0);
  // From the bonus page, on its confirm row, with the points.
  SetPoints(4000);
  window.OnNextCategory(true);
  // Bonus 3 alone is covered by the 4,000 points just set, so the confirm below goes through.
  window.bonuses[3] = 1;
  window.OnPadBit3();
  EXPECT_TRUE(window.OnDecide());
  EXPECT_EQ(GetStartRecord()->words[START_WORD_BONUS0 + 3], 1);
  // One report for each of the three successful confirms in this test.
  EXPECT_EQ(reports, 3);
}

TEST_F(StartConfigTest, CancellingReportsUndecidedAndActivationTakesTheScenarioFlags) {
  // Set to decided beforehand, so the check below proves that cancelling overwrites it.
  window.decidedRow = kConfigDecided;
  EXPECT_TRUE(window.OnCancel());
  EXPECT_EQ(window.decidedRow, kConfigUndecided);
  EXPECT_EQ(reports, 1);
  for (int32_t scenario : {0, kHeroScenario, kEditScenario}) {
    window.scenarioId = scenario;
    // Difficulty and page are moved off their defaults so that activation visibly restores them,
    // while the scenario must survive it.
    window.difficulty = 0;
    window.page = 1;
    window.OnActivate();
    EXPECT_EQ(window.heroFlag, scenario == kHeroScenario ? 1 : 0);
    EXPECT_EQ(window.editFlag, scenario == kEditScenario ? 1 : 0);
    EXPECT_EQ(window.difficulty, 2);
    EXPECT_EQ(window.page, 0);
    EXPECT_EQ(window.scenarioId, scenario) << "the scenario is kept";
  }
}

TEST_F(StartConfigTest, EachPageQueuesItsPrimitivesAsOneRange) {
  for (int32_t page : {0, 1}) {
    window.page = page;
    // The list is emptied for each page, so the count of 1 belongs to that page's draw alone.
    Reset2DDrawList();
    window.DrawContents();
    EXPECT_EQ(Get2DDrawListCount(), 1) << page;
  }
  Reset2DDrawList();
}

}  // namespace
