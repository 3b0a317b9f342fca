// The strategic plan: the levels stored from an allocation, the list's
// point moves (fresh presses only), the control's decide with a full plan
// and with a partial one (the question, its yes and its no), the cursor
// shown in the description, and the summary's points from the levels.

#include "game/realm/screens/strategic_plan_windows.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/frame_timer.h"
#include "game/data/state/realm_player_record.h"
#include "game/realm/realm_accessors.h"
#include "game/ui/ui_services.h"
#include "tests/game/realm/screens/command_draw_world.h"
#include "tests/game/realm/screens/residence_panel_world.h"
#include "tests/support/scoped_services.h"

namespace strategic_plan_windows_test {

// Drives the strategic plan's control, list, description and summary windows against a test world,
// with the message services replaced by hooks that write to one static record. A test places
// points on the list, passes an event code to the control, and plays the question's answer back
// through the callback the control registered. Results are read from the player record, whose
// levels and count start at known values. The control has to be opened before a test relies on an
// empty list, and a partial plan needs its answer before anything is stored.
struct Recorded {
  std::vector<std::string> questions;
  void* callbackObject = nullptr;
  void (*callback)(void*) = nullptr;
  int32_t answer = 0;
  std::vector<bool> releases;
  std::vector<int32_t> owners;
  int32_t stored = 0;
};
// The hooks capture nothing, so they share this one static object instead of a fixture member.
Recorded& Calls() {
  static Recorded calls;
  return calls;
}

class StrategicPlan : public command_world::CommandDrawWorld {
 protected:
  void SetUp() override {
    CommandDrawWorld::SetUp();
    // The static record outlives each fixture, so it is emptied here or counts from an earlier
    // test would carry over.
    Calls() = Recorded{};
    ui_->openFrameQuestion = [](const char* text, int32_t, int32_t) {
      Calls().questions.emplace_back(text);
      return true;
    };
    ui_->setFrameMessageCallback = [](void* object, void (*function)(void*)) {
      Calls().callbackObject = object;
      Calls().callback = function;
    };
    ui_->frameMessageAnswer = []() { return Calls().answer; };
    ui_->releaseCurrentMessage = [](bool immediate) { Calls().releases.push_back(immediate); };
    ui_->setCurrentMessageOwner = [](int32_t id, bool) { Calls().owners.push_back(id); };
    ctrl_.SetUp();
    ctrl_.acceptListener = WindowHandler{nullptr, [](void*) { ++Calls().stored; }};
    player_ = GetRealmPlayerRecord();
    // Points give levels 0, 3, 6 or 10, so a 7 still in place proves that nothing was stored.
    for (int32_t c = 0; c < kStrategicPlanCategories; ++c) SetResourceByte(player_, c, 7);
    SetResourceCount(player_, 1);
  }
  std::vector<int32_t> Levels() const {
    std::vector<int32_t> levels;
    for (int32_t c = 0; c < kStrategicPlanCategories; ++c) levels.push_back(GetResourceByte(player_, c));
    return levels;
  }
  // Points placed on the list as a player would: cursor to the row, right.
  void Place(int32_t row) {
    // Sets the cursor directly, so it works from any row. The press has to be a fresh one, and it
    // fails once three points are placed.
    List().cursor = row;
    ASSERT_TRUE(List().OnRight(true));
  }
  void Answer(int32_t answer) {
    // The assertion leaves this helper before a null function pointer could be called.
    ASSERT_NE(Calls().callback, nullptr);
    // The callback receives only its object, so the answer must be in place before the call for
    // the frameMessageAnswer hook to return it.
    Calls().answer = answer;
    Calls().callback(Calls().callbackObject);
  }
  CDominyStrategicPlanDecisionWindow& List() { return ctrl_.decisionWindow; }

  // Members are destroyed in reverse order, so the control goes before the services it was set up
  // with.
  ScopedServices<&GetUiServices, &InstallUiServices> ui_;
  CDominyStrategicPlanCtrlWindow ctrl_;
  RealmPlayerRecord* player_ = nullptr;
};

TEST_F(StrategicPlan, CommittingStoresTheLevelsOfEachAllocationAndASixMonthTerm) {
  struct Case {
    const char* name;
    int32_t allocation[4];
    std::vector<int32_t> levels;
  };
  const Case cases[] = {
      {"all three in one category is 10, not 9", {0, 3, 0, 0}, {0, 10, 0, 0}},
      {"one each in three", {1, 1, 1, 0}, {3, 3, 3, 0}},
      {"two and one", {0, 0, 2, 1}, {0, 0, 6, 3}},
      {"nothing placed", {0, 0, 0, 0}, {0, 0, 0, 0}},
      {"counts outside 0..3 store 0", {-1, 4, 0, 0}, {0, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    // Puts the count back to 1 so that each case has to write the term itself rather than inherit
    // it from the case before.
    SetResourceCount(player_, 1);
    CommitStrategicPlan(c.allocation);
    EXPECT_EQ(Levels(), c.levels) << c.name;
    EXPECT_EQ(GetResourceCount(player_), kStrategicPlanTerm) << c.name;
  }
  // A null allocation is a legal argument and must leave the term as the last case set it.
  CommitStrategicPlan(nullptr);
  EXPECT_EQ(GetResourceCount(player_), kStrategicPlanTerm) << "no allocation changes nothing";
}

TEST_F(StrategicPlan, TheListPlacesAtMostThreePointsAndActsOnFreshPressesOnly) {
  ctrl_.Open(1, 0, 0);
  EXPECT_EQ(List().total, 0);
  EXPECT_FALSE(List().OnRight(false)) << "a held direction does not repeat";
  EXPECT_FALSE(List().OnDown(false));
  EXPECT_FALSE(List().OnUp(false));
  EXPECT_EQ(List().allocation[0], 0);
  EXPECT_FALSE(List().OnLeft(true)) << "nothing to take back";
  EXPECT_TRUE(List().OnUp(true));
  // The four rows are 0 to 3, so one step up from 0 lands on 3 and the step down returns to 0.
  EXPECT_EQ(List().cursor, 3) << "up from the top wraps to the last row";
  EXPECT_TRUE(List().OnDown(true));
  EXPECT_EQ(List().cursor, 0) << "down from the last row wraps to the top";
  Place(0);
  Place(0);
  Place(2);
  // The cursor is on row 2, which holds a single point, so the refusal comes from the total of 3
  // and not from a full row.
  EXPECT_FALSE(List().OnRight(true)) << "a fourth point";
  EXPECT_EQ(List().total, 3);
  List().cursor = 0;
  EXPECT_FALSE(List().OnLeft(false));
  EXPECT_TRUE(List().OnLeft(true));
  // Row 0 held two points. Taking one back lowers both the row, 2 to 1, and the total, 3 to 2,
  // which must stay in step.
  EXPECT_EQ(List().allocation[0], 1);
  EXPECT_EQ(List().total, 2);
  EXPECT_FALSE(List().OnCancel()) << "cancel does nothing";

  // Each opening starts empty, not from the stored plan.
  ctrl_.Open(0, 0, 0);
  // Row 2 still held a point before this opening, so the zeros below show that the allocation was
  // cleared.
  ctrl_.Open(1, 0, 0);
  EXPECT_EQ(List().total, 0);
  EXPECT_EQ(List().allocation[2], 0);
  EXPECT_EQ(List().cursor, 0);
}

TEST_F(StrategicPlan, TheListsBlinkFollowsTheFrameTicksRoundSixty) {
  ASSERT_TRUE(SetFrameRate(2));
  List().ResetAllocation();
  for (int32_t step = 0; step < 31; ++step) List().OnUpdate();
  EXPECT_EQ(List().blink, 2) << "31 steps of 2 ticks: 62, once round the 60";
  // The tick count is read on each update, so the next step adds 1 to the 2 left after wrapping.
  ASSERT_TRUE(SetFrameRate(1));
  List().OnUpdate();
  EXPECT_EQ(List().blink, 3);
}

TEST_F(StrategicPlan, AFullPlanIsStoredAtOnceAndMovesShowTheCursorRowsDescription) {
  ctrl_.Open(1, 0, 0);
  EXPECT_EQ(ctrl_.helpWindow.text, std::string("S3394"));
  List().cursor = 2;
  // Code 13 reports a cursor move: the control copies the list's cursor to the description window.
  ctrl_.OnStrategicPlanDecided(13);
  EXPECT_EQ(ctrl_.infoWindow.shownRow, 2);
  Place(2);
  Place(2);
  Place(2);
  EXPECT_TRUE(List().OnDecide());
  // Code 1 is the decision. All three points are placed, so it stores without a question, and row
  // 2 gets level 10.
  ctrl_.OnStrategicPlanDecided(1);
  EXPECT_TRUE(Calls().questions.empty());
  EXPECT_EQ(Levels(), (std::vector<int32_t>{0, 0, 10, 0}));
  EXPECT_EQ(GetResourceCount(player_), kStrategicPlanTerm);
  EXPECT_EQ(Calls().stored, 1);
  EXPECT_EQ(Calls().releases, std::vector<bool>{true}) << "the help owner is released at once";
}

TEST_F(StrategicPlan, APartialPlanAsksFirstAndOnlyYesStoresIt) {
  ctrl_.Open(1, 0, 0);
  Place(1);
  Place(3);
  ctrl_.OnStrategicPlanDecided(1);
  EXPECT_EQ(Calls().questions, std::vector<std::string>{"S2227"});
  // The control must register itself as the callback's object, because Answer passes that pointer
  // back unchanged.
  EXPECT_EQ(Calls().callbackObject, &ctrl_);
  EXPECT_EQ(Calls().stored, 0) << "nothing is stored before the answer";

  Answer(3);  // no
  EXPECT_EQ(Calls().stored, 0);
  // A no leaves the starting 7s in the record, and the list keeps its two points so the player can
  // go on from there.
  EXPECT_EQ(Levels(), (std::vector<int32_t>{7, 7, 7, 7}));
  EXPECT_EQ(List().allocation[1], 1) << "the list keeps the allocation";
  EXPECT_EQ(List().total, 2);

  // After a no the same allocation can be decided again, which leads back to the question.
  ctrl_.OnStrategicPlanDecided(1);
  Answer(2);  // yes
  EXPECT_EQ(Calls().stored, 1);
  EXPECT_EQ(Levels(), (std::vector<int32_t>{0, 3, 0, 3}));
  EXPECT_EQ(GetResourceCount(player_), kStrategicPlanTerm);
  // One release over both rounds: the no adds none, and only the yes lets the help message go.
  EXPECT_EQ(Calls().releases, std::vector<bool>{true});
}

TEST_F(StrategicPlan, TheListDrawsNamesAllocationsAndArrowsOnTheCursorRowOnly) {
  using residence_panels::Text;
  List().ResetAllocation();
  List().cursor = 1;
  List().allocation[1] = 2;
  // The fields are set by hand here, so the total is kept equal to the sum of the allocation.
  List().total = 2;
  List().DrawContents();
  EXPECT_EQ(Text(List().prims.headerTexts[0]), "S772");
  EXPECT_EQ(Text(List().prims.headerTexts[1]), "S773");
  for (int32_t k = 0; k < kStrategicPlanCategories; ++k) {
    // The category names have consecutive string numbers, so row 2 expects S3053.
    EXPECT_EQ(Text(List().prims.rows[k].name), "S" + std::to_string(3051 + k)) << k;
    for (const CPrimSprt& arrow : List().prims.rows[k].arrows) EXPECT_EQ(arrow.IsHidden(), k != 1) << k;
  }
  EXPECT_NE(Text(List().prims.rows[1].value), Text(List().prims.rows[0].value)) << "2 against 0";

  ctrl_.infoWindow.shownRow = 3;
  ctrl_.infoWindow.DrawContents();
  EXPECT_EQ(Text(ctrl_.infoWindow.text), "S3059");
  ctrl_.infoWindow.shownRow = 4;
  ctrl_.infoWindow.DrawContents();
  EXPECT_TRUE(ctrl_.infoWindow.text.IsHidden()) << "no description above row 3";
}

TEST_F(StrategicPlan, TheSummaryShowsThePointsBehindEachStoredLevel) {
  using residence_panels::Text;
  const int32_t allocation[4] = {3, 0, 0, 0};
  CommitStrategicPlan(allocation);
  CDominyStrategicPlanConfirmWindow summary;
  summary.SetUp();
  EXPECT_EQ(summary.width, 504.0f);
  // Set-up alone leaves the points at 0; they are worked out from the stored levels when the
  // contents are drawn.
  EXPECT_EQ(summary.shown[0], 0);
  summary.DrawContents();
  EXPECT_EQ(summary.shown[0], 3) << "level 10 shows 3";
  EXPECT_EQ(Text(summary.prims.texts[0]), "S772");
  EXPECT_EQ(Text(summary.prims.texts[2]), "S3051");
  EXPECT_EQ(Text(summary.prims.texts[3]), "3");
  // Names and points alternate from text 2 on, so row r has its points in text 3 + 2r: row 3 uses
  // text 9.
  EXPECT_EQ(Text(summary.prims.texts[9]), "0");
  const int32_t spread[4] = {1, 2, 0, 0};
  CommitStrategicPlan(spread);
  // The summary has to be drawn again to pick up the new levels, here 3 and 6, which turn back
  // into 1 and 2 points.
  summary.DrawContents();
  EXPECT_EQ(Text(summary.prims.texts[3]), "1");
  EXPECT_EQ(Text(summary.prims.texts[5]), "2");
  ReleaseStrategicPlanConfirmPrims(&summary.prims);
  for (const CPrimFont& text : summary.prims.texts) EXPECT_EQ(text.string, nullptr) << "no hold on the text arena";
}

}  // namespace strategic_plan_windows_test
