// The political targets: the draw weight and the scaled points, the six
// candidates drawn for a ruler (uniform) and for a subordinate (weighted
// for four picks), the check list driven through its pad dispatch (ticks,
// the refused fourth tick, the cursor, confirming), the stored slots and
// the grants paid into the purse, and the summary's states.
//
// Influence 2 (ruler 30) holds land 4; the player is officer 40. Only the
// table rows a case fills are offered: every other row has no position
// bit set.

#include "game/realm/screens/political_target_windows.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <set>
#include <string>
#include <vector>

#include "engine/core/pad_state_block.h"
#include "engine/core/shared_random.h"
#include "game/data/state/counter_block.h"
#include "game/data/state/realm_player_record.h"
#include "game/data/state/work_record24.h"
#include "game/data/tables/text_tables.h"
#include "game/realm/events/council_record.h"
#include "game/realm/battle/war_council_ctrl_window.h"
#include "game/realm/player_purse.h"
#include "game/realm/player_tasks.h"
#include "game/realm/realm_accessors.h"
#include "game/realm/realm_residence_rules.h"
#include "game/realm/realm_services.h"
#include "game/ui/ui_services.h"
#include "tests/game/realm/realm_param_world.h"
#include "tests/game/realm/screens/command_draw_world.h"
#include "tests/game/realm/screens/residence_panel_world.h"
#include "tests/game/realm/realm_world.h"
#include "tests/support/scoped_services.h"

namespace political_target_windows_test {

// The world's numbers, kept apart from each other so that a mixed-up side, ruler or player shows
// in a failing check.
constexpr int32_t kSide = 2;
constexpr int32_t kRuler = 30;
constexpr int32_t kPlayer = 40;
constexpr int32_t kPointsUnit = 50;
constexpr int32_t kPointsCap = 1000;
// The button that ticks the row under the cursor or takes its tick back.
constexpr uint32_t kBit23 = 1u << 23;

// What the hooks saw, in call order. One list comparison therefore checks the values, their order
// and their number together.
struct Recorded {
  std::vector<int32_t> owners;
  std::vector<bool> releases;  // immediate or not
  std::vector<int32_t> tutorials;
  int32_t decided = 0;
};
Recorded& Calls() {
  // A function-local static, so the hooks, which capture nothing, can reach it. It outlives a
  // single test, so SetUp assigns a new one.
  static Recorded calls;
  return calls;
}

class PoliticalTargets : public realm_world::RealmParamWorld {
 protected:
  void SetUp() override {
    RealmParamWorld::SetUp();
    // The parameters go in as thousandths: a unit of 50 is written as 50000 and a cap of 1000 as
    // 1000000.
    Start({{kParamTargetPointsCap, kPointsCap * 1000}, {kParamTargetPointsUnit, kPointsUnit * 1000},
           {kParamTaskCostUnit, 10000}});
    realm_world::SetVirtueBands();
    realm_world::RuleFrom(kSide, kRuler, 4);
    // A subordinate's grants and points follow the ruler's band, so this score sets the default
    // for every test that leaves the player a subordinate.
    realm_world::OfficerAt(kRuler)->live.score = 150;  // band 2
    realm_world::JoinAs(kPlayer, kSide, 5, 5, kRuler);
    SetPlayerOfficer(kPlayer);
    ASSERT_TRUE(AllocTurnRecord());
    *GetPlayerPurse() = CounterBlock{1000, 2000, 3000};
    // Cleared after the world is built and before the hooks go in, so each test starts from empty
    // lists.
    Calls() = Recorded{};
    ui_->setCurrentMessageOwner = [](int32_t id, bool) { Calls().owners.push_back(id); };
    ui_->releaseCurrentMessage = [](bool immediate) { Calls().releases.push_back(immediate); };
    realm_->showTutorials = [](int32_t context) {
      Calls().tutorials.push_back(context);
      // The context is logged and false returned, so the opening carries on without a tutorial.
      return false;
    };
    pads_ = CreatePadStateBlock();
    ASSERT_NE(pads_, nullptr);
    ctrl_.SetUp();
    // Counts the confirms the control passes on to its owner. Refused presses must leave the
    // counter alone.
    ctrl_.acceptListener = WindowHandler{nullptr, [](void*) { ++Calls().decided; }};
  }
  void TearDown() override {
    // Undone in the opposite order of SetUp, the world itself last.
    DestroyPadStateBlock();
    ReleaseTurnRecord();
    RealmParamWorld::TearDown();
  }

  // Row `id` offered to positions 1 and 5 with the given tier, category,
  // weight, grants (counters 0, 1, 2) and points factor.
  static void Target(int32_t id, int8_t tier, int8_t category, int16_t weight, CounterBlock grants = {},
                     uint16_t pointsFactor = 0) {
    // Writes straight into the shared table, so calling it again for the same id replaces the
    // earlier row.
    WorkRecord24* row = GetWorkRecord24(GetWorkRecord24Table(), id);
    row->byteA = tier;
    row->byteB = category;
    row->wordA = weight;
    row->values[0] = static_cast<uint16_t>(grants.counter0);
    // The table keeps the grants in the order counter 0, 2, 1, so the last two cross over here.
    // Grants of {150, 1, 250} are written as 150, 250, 1.
    row->values[1] = static_cast<uint16_t>(grants.counter2);
    row->values[2] = static_cast<uint16_t>(grants.counter1);
    row->values[kTaskPointsFactorValue] = pointsFactor;
    // One bit per position: bit 1 for a ruler and bit 5 for the subordinate the player joins as.
    row->flags = (1u << 1) | (1u << 5);
  }
  static void PlayerRules() {
    // Both are set so that the officer and the influence agree on who rules.
    realm_world::OfficerAt(kPlayer)->live.officerClass = 1;
    realm_world::InfluenceAt(kSide)->leader = kPlayer;
  }
  std::vector<int32_t> Rows() const {
    std::vector<int32_t> ids;
    // Lists all rows, empty ones as -1, so the size is always kPoliticalTargetRows.
    for (int32_t row = 0; row < kPoliticalTargetRows; ++row) ids.push_back(List().GetCandidateId(row));
    return ids;
  }
  CDominyPoliticalTargetSelectWindow& List() { return ctrl_.selectWindow; }
  const CDominyPoliticalTargetSelectWindow& List() const { return ctrl_.selectWindow; }
  // One pad step on the list with a fresh press (or a repeat only).
  void Press(uint32_t bits, bool fresh = true) {
    // A fresh press sets both words and a held button the repeat word alone. That difference is
    // what the wrap and tick checks rest on.
    pads_->pads[0].pressed = fresh ? bits : 0;
    pads_->pads[0].repeat = bits;
    List().DispatchPadInput();
    // Cleared again so that a later step does not see this press a second time.
    pads_->pads[0].pressed = 0;
    pads_->pads[0].repeat = 0;
  }
  void PressDecide() { Press(GetButtonMaskA(pads_)); }
  // The same step through an owner that routes its input down to the list.
  void PressThrough(CUIWindow* owner, uint32_t bits) {
    // Sets the fresh word alone and goes through the owner's Input, so it also tests that the
    // owner hands its input down to the list.
    pads_->pads[0].pressed = bits;
    owner->Input();
    pads_->pads[0].pressed = 0;
  }
  void TickRow(int32_t row) {
    // Jumps to the row instead of walking there. The button toggles, so a second call on the same
    // row takes the tick back.
    List().cursor = row;
    Press(kBit23);
  }

  PadStateBlock* pads_ = nullptr;
  CDominyPoliticalTargetSelectCtrlWindow ctrl_;
  ScopedServices<&GetRealmServices, &InstallRealmServices> realm_;
  ScopedServices<&GetUiServices, &InstallUiServices> ui_;
};

// ------------------------------------------------------------------ the draw ---

TEST_F(PoliticalTargets, TheWeightAddsTheTierAndPlanBonusesAndStopsAtZero) {
  RealmPlayerRecord* player = GetRealmPlayerRecord();
  // One level per category 0, 1 and 2. The 9 lies above the highest level that still adds more.
  SetResourceByte(player, 0, 0);
  SetResourceByte(player, 1, 3);
  SetResourceByte(player, 2, 9);
  struct Case {
    int8_t tier, category;
    int16_t base;
    int32_t band, weight;
  };
  // The sums are base + tier part + level part. The tier part falls by 15 per step of distance:
  // 30, 15, then -15 at three and -30 at four. So tier 3 against band 2 at level 3 gives 10 + 15 +
  // 20 = 45, while the last case comes to -65 and is held at 0.
  const Case cases[] = {
      {2, 0, 10, 2, 10 + 30 + 5},    // same tier, level 0
      {3, 1, 10, 2, 10 + 15 + 20},   // one away, level 3
      {4, 2, 10, 1, 10 - 15 + 30},   // three away, a level above 4
      {0, 2, 10, 4, 10 - 30 + 30},   // four away
      {7, 3, 10, 2, 10 - 15 + 5},    // an odd tier reads -1: three away
      {2, 9, 10, 2, 10 + 30 + 5},    // no category: level 0
      {2, 0, -100, 2, 0},            // never negative
  };
  for (const Case& c : cases) {
    // Every case rewrites row 6, so nothing but the listed values differs between them.
    Target(6, c.tier, c.category, c.base);
    EXPECT_EQ(GetPoliticalTargetWeight(6, c.band), c.weight) << int{c.tier} << "/" << int{c.category} << "/" << c.band;
  }
  // Ids outside the targets weigh nothing instead of reading past the table.
  EXPECT_EQ(GetPoliticalTargetWeight(32, 2), 0);
  EXPECT_EQ(GetPoliticalTargetWeight(-1, 2), 0);
}

TEST_F(PoliticalTargets, PointsAreScaledRoundedUpToTheUnitAndKeptWithinOneUnitAndTheCap) {
  struct Case {
    int32_t points, scale, result;
  };
  // The scale is in percent and applied before the rounding: 123 at 150 is 184, which goes up to
  // 200, and 123 at 50 is 61, which goes up to 100. 5000 at 75 is 3750 and stops at the cap. Zero
  // and negative points still give one unit.
  const Case cases[] = {{123, 100, 150}, {100, 100, 100}, {0, 100, kPointsUnit}, {-40, 100, kPointsUnit},
                        {123, 150, 200}, {123, 50, 100},  {5000, 75, kPointsCap}};
  for (const Case& c : cases) EXPECT_EQ(ScalePoliticalTargetPoints(c.points, c.scale), c.result) << c.points;
}

TEST_F(PoliticalTargets, ARulerDrawsUniformlyWithTheTablesGrantsAndPoints) {
  // Has to come before the opening, which decides from it how the targets are drawn and which bit
  // of the row counts.
  PlayerRules();
  // Weights that would decide a weighted draw; the ruler's ignores them.
  Target(6, 2, 0, -500, {150, 1, 250}, 123);
  Target(7, 2, 0, 500, {0, 0, 0}, 100);
  Target(9, 2, 0, 500);
  Target(10, 2, 0, 500);
  realm_world::OfficerAt(kPlayer)->live.score = -5;  // band 0 would double the grants
  // A fixed seed makes the number of random steps checkable afterwards.
  SetRandomSeed(7);
  ctrl_.Open(1, 0, 0);
  // Four uniform picks, one step each; counting targets draw nothing more.
  uint32_t seed = 7;
  // Repeats the shared generator's step in 32-bit unsigned arithmetic, which wraps. Comparing the
  // final seeds shows that exactly four numbers were drawn; a fifth draw would leave another seed.
  for (int32_t i = 0; i < 4; ++i) seed = seed * 1103515245u + 12345u;
  EXPECT_EQ(GetRandomSeed(), seed);

  const std::vector<int32_t> rows = Rows();
  // A multiset rather than a set, so that an id drawn twice fails the check. The order depends on
  // the seed and is left open.
  EXPECT_EQ(std::multiset<int32_t>(rows.begin(), rows.begin() + 4), (std::multiset<int32_t>{6, 7, 9, 10}));
  EXPECT_EQ(rows[4], -1) << "fewer than six targets leave the last rows empty";
  EXPECT_EQ(rows[5], -1);
  // The draw may put id 6 in any of the first four rows, so its row has to be looked up.
  const int32_t row6 = static_cast<int32_t>(std::find(rows.begin(), rows.end(), 6) - rows.begin());
  const CounterBlock* grant = List().GetCandidateGrant(row6);
  ASSERT_NE(grant, nullptr);
  EXPECT_EQ(grant->counter0, 200) << "150 rounded up to hundreds";
  // A grant of 1 already rounds up to a full hundred, and 250 goes to 300. The values are unscaled
  // apart from the rounding, although the player's own score is in band 0.
  EXPECT_EQ(grant->counter1, 100);
  EXPECT_EQ(grant->counter2, 300);
  EXPECT_EQ(List().GetCandidatePoints(row6), 150) << "factor 123 x amount 1 at scale 100, rounded to the unit";
  EXPECT_EQ(List().GetCandidateAmount(row6), 1);

  // One opening posts one help owner and one tutorial context, no more.
  EXPECT_EQ(Calls().owners, (std::vector<int32_t>{kPoliticalTargetHelpNone}));
  EXPECT_EQ(Calls().tutorials, (std::vector<int32_t>{kPoliticalTargetTutorialContext}));
  EXPECT_TRUE(List().IsShown());
  EXPECT_TRUE(ctrl_.helpWindow.IsShown());
}

TEST_F(PoliticalTargets, ASubordinatesBandScalesGrantsAndPoints) {
  realm_world::OfficerAt(kRuler)->live.score = -5;  // band 0: grants x 2, points x 1.5
  // With a single target offered, row 0 is certain. The grants double to 300, 2 and 500 before the
  // rounding, and the 2 still becomes 100.
  Target(6, 0, 0, 10, {150, 1, 250}, 123);
  ctrl_.Open(1, 0, 0);
  ASSERT_EQ(List().GetCandidateId(0), 6);
  EXPECT_EQ(List().GetCandidateGrant(0)->counter0, 300);
  EXPECT_EQ(List().GetCandidateGrant(0)->counter1, 100);
  EXPECT_EQ(List().GetCandidateGrant(0)->counter2, 500);
  EXPECT_EQ(List().GetCandidatePoints(0), 200) << "184 rounded up to the unit";
}

TEST_F(PoliticalTargets, WeightedPicksSkipWeightlessTargetsButTheLastTwoPicksAreUniform) {
  // Five targets with weight, one (id 11) without.
  for (const int32_t id : {0, 6, 7, 9, 10}) Target(id, 2, 0, 20);
  // The base is far enough below zero that no bonus lifts it, so the weight stops at 0.
  Target(11, 2, 0, -1000);
  bool lateWeightless = false;
  // The draw is random, so the rule is tried over 40 fixed seeds, which keeps the outcome
  // repeatable.
  for (uint32_t seed = 1; seed <= 40; ++seed) {
    SetRandomSeed(seed);
    ctrl_.Open(1, 0, 0);
    const std::vector<int32_t> rows = Rows();
    // Six targets for six rows: a set of six ids means that none repeats and no row is empty.
    EXPECT_EQ(std::set<int32_t>(rows.begin(), rows.end()).size(), 6u) << "each target once";
    for (int32_t row = 0; row < 4; ++row) EXPECT_NE(rows[row], 11) << "seed " << seed << " row " << row;
    // When pick 5 comes, two targets are left and one of them is 11. A weighted pick would take
    // the other each time and leave 11 for the last row, so finding it in row 4 proves that the
    // pick is uniform.
    lateWeightless = lateWeightless || rows[4] == 11;
  }
  EXPECT_TRUE(lateWeightless) << "pick 5 is uniform and takes the weightless target at times";
}

TEST_F(PoliticalTargets, AllWeightsZeroMakeEveryPickUniformAndNoTargetLeavesTheListEmpty) {
  Target(6, 2, 0, -1000);
  Target(7, 2, 0, -1000);
  ctrl_.Open(1, 0, 0);
  // Weights that add up to zero cannot decide a draw, yet both targets must still appear. Their
  // order is left open.
  EXPECT_EQ(std::set<int32_t>({List().GetCandidateId(0), List().GetCandidateId(1)}), (std::set<int32_t>{6, 7}));

  GetWorkRecord24(GetWorkRecord24Table(), 6)->flags = 0;
  // The player is a subordinate, so neither row fits him and the reopened list has no candidate.
  GetWorkRecord24(GetWorkRecord24Table(), 7)->flags = 1u << 1;  // rulers only
  ctrl_.Open(1, 0, 0);
  // The second opening must also clear the rows the first one filled.
  EXPECT_EQ(Rows(), std::vector<int32_t>(kPoliticalTargetRows, -1));
  // With no candidate row there is nowhere to go. Both moves report false and the cursor stays at
  // 0, even with wrapping allowed.
  EXPECT_FALSE(List().OnUp(true));
  EXPECT_FALSE(List().OnDown(true));
  EXPECT_EQ(List().cursor, 0);
  Press(kBit23);
  PressDecide();
  EXPECT_EQ(List().tickedCount, 0) << "an empty row cannot be ticked";
  EXPECT_EQ(Calls().decided, 0) << "an empty list cannot be confirmed";
}

TEST_F(PoliticalTargets, TheCouncilOpensTheChoiceAndIsFreedOnceTheTargetsAreStored) {
  // A single target makes row 0 the certain choice, so its id is known beforehand.
  Target(6, 2, 0, 20);
  CWarCouncilCtrlWindow council;
  // The council works on the fixture's own control, so List() still reads the window it opens.
  council.AttachControlPart(kCouncilPartPoliticalTarget, &ctrl_);
  council.SetUp();
  ASSERT_TRUE(council.OpenPart(kCouncilPartPoliticalTarget, kCouncilPartPoliticalTarget));
  EXPECT_TRUE(List().IsShown());
  // The press goes in at the council and has to travel down through the control to the list.
  PressThrough(&council, kBit23);
  EXPECT_TRUE(List().IsCandidateTicked(0));
  PressThrough(&council, GetButtonMaskA(pads_));
  // The ticked target has reached the player's record by the time the same press ends the part.
  EXPECT_EQ(GetResourceChoice(GetRealmPlayerRecord(), 0), 6);
  // No part is left open, so the council is free to open another one.
  EXPECT_EQ(council.openChild, kCouncilNoPart);
  EXPECT_EQ(List().showPart.kind, kTransitionFadeOut) << "the council closes the choice";
}

// ------------------------------------------------------------ the check list ---

TEST_F(PoliticalTargets, AFourthTickIsRefusedUntilOneIsTakenBack) {
  // One target more than the three that may be ticked, so the limit can be reached.
  for (const int32_t id : {6, 7, 9, 10}) Target(id, 2, 0, 20);
  ctrl_.Open(1, 0, 0);
  TickRow(0);
  TickRow(1);
  TickRow(2);
  EXPECT_EQ(List().tickedCount, 3);
  TickRow(3);
  EXPECT_FALSE(List().IsCandidateTicked(3)) << "refused";
  EXPECT_EQ(List().tickedCount, 3);
  List().cursor = 3;
  // Row 3 is unticked here and the limit is reached as well, so the press is both held and one too
  // many.
  Press(kBit23, false);
  EXPECT_FALSE(List().IsCandidateTicked(3)) << "a held button toggles nothing";
  // Taking back row 1 brings the count to 2, which makes room for row 3.
  TickRow(1);
  TickRow(3);
  EXPECT_FALSE(List().IsCandidateTicked(1));
  EXPECT_TRUE(List().IsCandidateTicked(3));
  EXPECT_EQ(List().tickedCount, 3);
  TickRow(0);
  TickRow(2);
  TickRow(3);
  EXPECT_EQ(List().tickedCount, 0);
  // Seven accepted toggles leave at least one tick and set 269; the last leaves none and goes back
  // to 272. The refused tick and the held press set no owner, which gives nine entries in all.
  EXPECT_EQ(Calls().owners, (std::vector<int32_t>{272, 269, 269, 269, 269, 269, 269, 269, 272}))
      << "the opening's 272, then one owner per accepted tick";
  EXPECT_EQ(Calls().decided, 0) << "ticking reports code 4, which stores nothing";
}

TEST_F(PoliticalTargets, TheCursorWalksTheCandidateRowsAndWrapsOnAFreshPressOnly) {
  // Three of the six rows are filled, so the cursor's range is 0..2 and the wrap must skip the
  // empty rows.
  for (const int32_t id : {6, 7, 9}) Target(id, 2, 0, 20);
  ctrl_.Open(1, 0, 0);
  Press(kPadUp, false);
  EXPECT_EQ(List().cursor, 0) << "no wrap while held";
  // A fresh press at the edge wraps, and within the range a held button moves one row a step. The
  // cursor runs 0, 2, 2, 0, then 1, 2, and back to 1.
  Press(kPadUp);
  EXPECT_EQ(List().cursor, 2) << "to the last candidate row";
  Press(kPadDown, false);
  EXPECT_EQ(List().cursor, 2);
  Press(kPadDown);
  EXPECT_EQ(List().cursor, 0);
  Press(kPadDown, false);
  Press(kPadDown, false);
  EXPECT_EQ(List().cursor, 2);
  Press(kPadUp, false);
  EXPECT_EQ(List().cursor, 1);
}

TEST_F(PoliticalTargets, ConfirmingStoresTheTickedTargetsAndPaysTheirGrants) {
  GetRealmCalendarBlock()->monthCount = 10;
  realm_world::InfluenceAt(kSide)->state.counts[0] = 100;
  // Stays unticked. Its 200 for counter 1 is the one grant of that kind here, so any change of
  // counter 1 would show that an unticked row was paid.
  Target(0, 2, 0, 20, {100, 200, 300}, 10);
  Target(8, 2, 0, 20, {0, 0, 1000}, 10);
  Target(12, 2, 0, 20, {50, 0, 0}, 10);
  // Id 12 is offered while a land of the influence is in disorder.
  GetLandRecord(4)->adjustment = -20;
  ctrl_.Open(1, 0, 0);
  ASSERT_EQ(List().CountCandidates(), 3);
  EXPECT_FALSE(List().OnDecide()) << "nothing ticked";
  // Cancel and decide are both pressed with nothing ticked, and neither may reach the owner.
  Press(GetButtonMaskB(pads_));
  PressDecide();
  EXPECT_EQ(Calls().decided, 0) << "neither cancel nor an empty confirm ends the list";

  // Indexed by target id; 12 is the highest id offered here. It undoes the random order of the
  // draw, so the test can tick by id.
  int32_t rowOf[21] = {};
  for (int32_t row = 0; row < 3; ++row) rowOf[List().GetCandidateId(row)] = row;
  // Id 12 is ticked before id 8 whatever their rows are, so the checks below can tell filling by
  // row from filling by tick order.
  TickRow(rowOf[12]);
  TickRow(rowOf[8]);
  // Copied after the ticks and just before the confirm, so the differences below come from the
  // confirm alone.
  const CounterBlock before = *GetPlayerPurse();
  PressDecide();
  ASSERT_EQ(Calls().decided, 1);

  // The ticked rows in row order fill the slots from the front.
  const int32_t first = std::min(rowOf[8], rowOf[12]);
  const int32_t second = std::max(rowOf[8], rowOf[12]);
  const RealmPlayerRecord* player = GetRealmPlayerRecord();
  for (const int32_t row : {first, second}) {
    const int32_t slot = row == first ? 0 : 1;
    const int32_t id = List().GetCandidateId(row);
    EXPECT_EQ(GetResourceChoice(player, slot), id);
    EXPECT_EQ(GetResourceValueA(player, slot), List().GetCandidatePoints(row));
    EXPECT_EQ(GetResourceValueB(player, slot), List().GetCandidateAmount(row));
    EXPECT_EQ(List().chosenId[slot], id);
    // The two ids use different counters: one of them starts and the other is set to -1. Id 8
    // takes the first, starting at its amount, and id 12 the second, starting at 1.
    if (id == 8) {
      EXPECT_EQ(GetResourceByteD(player, slot), List().GetCandidateAmount(row)) << "the first counter counts down";
      EXPECT_EQ(GetResourceByteE(player, slot), -1);
    } else {
      EXPECT_EQ(GetResourceByteE(player, slot), 1) << "the second counter counts down";
      EXPECT_EQ(GetResourceByteD(player, slot), -1);
    }
  }
  // The slot nobody filled is reset as well, with -1 for the id and the amount but 0 for the
  // points.
  EXPECT_EQ(GetResourceChoice(player, 2), -1);
  EXPECT_EQ(GetResourceValueA(player, 2), 0);
  EXPECT_EQ(GetResourceValueB(player, 2), -1);
  EXPECT_EQ(List().chosenId[2], -1);
  const CounterBlock after = *GetPlayerPurse();
  // Band 2 grants 125 percent, rounded up to hundreds.
  EXPECT_EQ(after.counter0 - before.counter0, 100) << "id 12's 62";
  // Id 0 was offered but not ticked, so its grant for this counter is not paid.
  EXPECT_EQ(after.counter1 - before.counter1, 0);
  EXPECT_EQ(after.counter2 - before.counter2, 1300) << "id 8's 1,250";

  ctrl_.Open(0, 0, 0);
  EXPECT_EQ(Calls().releases, std::vector<bool>{false}) << "the help message closes in its own time";
  EXPECT_EQ(List().showPart.kind, kTransitionFadeOut) << "the list closes";
  EXPECT_EQ(ctrl_.helpWindow.showPart.kind, kTransitionFadeOut) << "and its help";
}

TEST_F(PoliticalTargets, GrantsIntoAFullPurseStopAtItsLimit) {
  // In band 2 the 900 becomes 1125 and rounds up to 1200. Added to 999500 that would be 1000700,
  // past the limit.
  Target(6, 2, 0, 20, {0, 0, 900}, 10);
  *GetPlayerPurse() = CounterBlock{0, 0, 999500};
  ctrl_.Open(1, 0, 0);
  TickRow(0);
  PressDecide();
  EXPECT_EQ(GetPlayerPurse()->counter2, 999999);
}

TEST_F(PoliticalTargets, AccessorsIgnoreRowsOutsideTheList) {
  CDominyPoliticalTargetSelectWindow& list = List();
  list.ResetCandidates();
  // The first index on either side of the valid rows 0..5.
  for (const int32_t row : {-1, 6}) {
    // The writes are dropped, and reading such a row gives the empty answers: -1 for the id, 0 for
    // amount and points, null for the grant.
    list.SetCandidateId(row, 3);
    list.SetCandidateAmount(row, 3);
    list.SetCandidatePoints(row, 3);
    list.SetCandidateGrant(row, 3, 3, 3);
    EXPECT_EQ(list.GetCandidateId(row), -1);
    EXPECT_EQ(list.GetCandidateAmount(row), 0);
    EXPECT_EQ(list.GetCandidatePoints(row), 0);
    EXPECT_EQ(list.GetCandidateGrant(row), nullptr);
    EXPECT_FALSE(list.IsCandidateTicked(row));
  }
  // Each counter is checked by itself. A value out of range becomes 0, not the nearest limit, and
  // the 5 between two bad values is kept.
  list.SetCandidateGrant(0, 1000000, 5, -1000000);
  EXPECT_EQ(list.GetCandidateGrant(0)->counter0, 0) << "out of the purse's range";
  EXPECT_EQ(list.GetCandidateGrant(0)->counter1, 5);
  EXPECT_EQ(list.GetCandidateGrant(0)->counter2, 0);
}

// --------------------------------------------------------------- the summary ---

TEST_F(PoliticalTargets, TheSummaryShowsEachSlotsState) {
  RealmPlayerRecord* player = GetRealmPlayerRecord();
  *GetPlayerPurse() = CounterBlock{0, 0, 700};
  struct Slot {
    int32_t id, amount, points;
    // -1 means that the slot does not use this counter. The loop stores them as bytes D and E.
    int8_t counter1, counter2;
  };
  struct Case {
    const char* name;
    Slot slot;
    int32_t id, stateRow;
  };
  // Without a running counter the amount is compared with the purse's 700: 700 is reached and 701
  // is not. With a counter the state depends on its reaching 0, and the amount does not matter.
  const Case cases[] = {
      {"an amount reached", {1, 700, 40, -1, -1}, 1, 781},
      {"an amount short", {1, 701, 40, -1, -1}, 1, 436},
      {"a first counter at 0", {7, 2, 40, 0, -1}, 7, 780},
      {"a first counter running", {7, 2, 40, 1, -1}, 7, 436},
      {"a second counter at 0", {15, 1, 40, -1, 0}, 15, 780},
      {"no target", {-1, -1, 0, -1, -1}, -1, -1},
  };
  CDominyPoliticalTargetConfirmWindow summary;
  summary.SetUp();
  EXPECT_EQ(summary.width, 504.0f);
  // The content after the set-up and before any activation: the slot's own index as the id, and no
  // state. Activate replaces both from the player's record.
  EXPECT_EQ(summary.slots[2].id, 2);
  EXPECT_EQ(summary.slots[2].stateRow, -1);
  for (const Case& c : cases) {
    // Slot 1 is rewritten in full for every case, so nothing carries over from the case before.
    SetResourceChoice(player, 1, c.slot.id);
    SetResourceValueB(player, 1, c.slot.amount);
    SetResourceValueA(player, 1, c.slot.points);
    SetResourceByteD(player, 1, c.slot.counter1);
    SetResourceByteE(player, 1, c.slot.counter2);
    summary.Activate(0);
    EXPECT_EQ(summary.slots[1].id, c.id) << c.name;
    EXPECT_EQ(summary.slots[1].amount, c.slot.amount) << c.name;
    EXPECT_EQ(summary.slots[1].points, c.slot.points) << c.name;
    EXPECT_EQ(summary.slots[1].stateRow, c.stateRow) << c.name;
  }
  // Written past the setter, as a value that only the raw byte can bring in. The summary must give
  // it no state.
  player->resources.choices[0] = 40;  // a byte outside the ids
  summary.Activate(0);
  EXPECT_EQ(summary.slots[0].stateRow, -1);
}

// ------------------------------------------------------------ the evaluation ---

std::vector<std::string>& Notices() {
  // Reachable from the hook, which captures nothing. It is cleared at the start of each case.
  static std::vector<std::string> notices;
  return notices;
}

TEST_F(PoliticalTargets, TheEvaluationCopiesTheSlotsAndCongratulatesOnlyWhenEveryHeldTargetWasAchieved) {
  RealmPlayerRecord* player = GetRealmPlayerRecord();
  ui_->openFrameNotice = [](const char* text, int32_t) {
    Notices().emplace_back(text);
    return true;
  };
  struct Case {
    const char* name;
    int32_t ids[3];
    uint8_t achieved[3];
    int32_t earned;
    bool notice;
  };
  // The slots are worth 10, 20 and 30 points. With the middle slot empty the sum is 10 + 30 = 40,
  // whatever that slot's goal byte says.
  const Case cases[] = {
      {"one of three achieved", {1, 7, 15}, {0, 1, 0}, 20, false},
      {"all three achieved", {1, 7, 15}, {1, 1, 1}, 60, true},
      {"no target held", {-1, -1, -1}, {1, 0, 1}, 0, true},
      {"an empty slot achieved counts nothing", {1, -1, 15}, {1, 1, 1}, 40, true},
      {"an empty slot missed blocks nothing", {1, -1, 15}, {1, 0, 1}, 40, true},
  };
  CDominyEvaluationWindow window;
  EXPECT_EQ(window.width, 350.0f);
  EXPECT_EQ(window.height, 400.0f);
  for (const Case& c : cases) {
    Notices().clear();
    for (int32_t k = 0; k < 3; ++k) {
      SetResourceChoice(player, k, c.ids[k]);
      // Points and amounts differ from slot to slot, so a mixed-up index in the copy would show.
      SetResourceValueA(player, k, 10 * (k + 1));
      SetResourceValueB(player, k, 100 + k);
      // An achieved goal is stored as 1, 6 or 11 depending on the slot. The window has to turn
      // each into 1, so a plain copy of the byte would fail for slots 1 and 2.
      GetCouncilRecord()->goalAchieved[k] = c.achieved[k] != 0 ? static_cast<uint8_t>(5 * k + 1) : 0;
    }
    window.Activate(0);
    for (int32_t k = 0; k < 3; ++k) {
      EXPECT_EQ(window.targetId[k], c.ids[k]) << c.name;
      EXPECT_EQ(window.points[k], 10 * (k + 1)) << c.name;
      EXPECT_EQ(window.amount[k], 100 + k) << c.name;
      EXPECT_EQ(window.achieved[k], c.achieved[k]) << c.name << " any non-zero goal byte is achieved";
    }
    EXPECT_EQ(window.EarnedPoints(), c.earned) << c.name;
    // Also checks that the notice opens at most once and with the right text. Holding no target at
    // all counts as having missed none.
    EXPECT_EQ(Notices(), c.notice ? std::vector<std::string>{GetSystemText(2226)} : std::vector<std::string>{})
        << c.name;
  }
  EXPECT_TRUE(window.OnDecide()) << "a decide always ends it";
}

TEST_F(PoliticalTargets, TheEarnedSumOfCorruptSavedPointsSaturatesInsteadOfWrapping) {
  CDominyEvaluationWindow window;
  for (int32_t k = 0; k < 3; ++k) {
    window.targetId[k] = k;
    window.achieved[k] = 1;
  }
  const int32_t big = std::numeric_limits<int32_t>::max();
  window.points[0] = big;
  window.points[1] = big;
  window.points[2] = 5;
  // The true sum, twice the maximum plus 5, does not fit 32 bits and stops at the upper limit.
  EXPECT_EQ(window.EarnedPoints(), big);
  window.points[0] = std::numeric_limits<int32_t>::min();
  window.points[1] = std::numeric_limits<int32_t>::min();
  // Slot 2 still holds 5. Clamping after each addition would end at the minimum plus 5, so the
  // result shows that the whole sum is made first and clamped once.
  EXPECT_EQ(window.EarnedPoints(), std::numeric_limits<int32_t>::min());
}

// ---------------------------------------------------------------- drawing ---

// System rows read "S" + their number, except the description of id 6.
class PoliticalTargetDrawing : public command_world::CommandDrawWorld {
 protected:
  // The description of id 6 carries a placeholder, so a drawn text shows whether the amount was
  // put in.
  PoliticalTargetDrawing() { systemRows_[3024] = "Win %d battles"; }
};

TEST_F(PoliticalTargetDrawing, TheListShowsCandidateRowsTheTickedSumAndHidesEmptyRows) {
  using residence_panels::Text;
  CDominyPoliticalTargetSelectWindow list;
  list.ResetCandidates();
  // Rows 0 and 1 share an id and differ in amount and points, so their texts can differ only
  // through those.
  list.SetCandidateId(0, 6);
  list.SetCandidateAmount(0, 2);
  list.SetCandidatePoints(0, 150);
  list.SetCandidateId(1, 6);
  list.SetCandidateAmount(1, 5);
  list.SetCandidatePoints(1, 100);
  // The list is not driven by the pad here, so the tick and the count have to be set together by
  // hand.
  list.ticked[0] = 1;
  list.tickedCount = 1;
  list.DrawContents();
  EXPECT_EQ(Text(list.prims.headerTexts[0]), "S774");
  EXPECT_EQ(Text(list.prims.headerTexts[1]), "S710");
  EXPECT_EQ(Text(list.prims.rows[0].text), "Win 2 battles") << "the description carries the amount";
  EXPECT_EQ(Text(list.prims.rows[0].points), "150");
  EXPECT_EQ(Text(list.prims.rows[1].text), "Win 5 battles");
  for (int32_t row = 2; row < kPoliticalTargetRows; ++row) {
    EXPECT_TRUE(list.prims.rows[row].text.IsHidden()) << row;
    EXPECT_TRUE(list.prims.rows[row].tick.IsHidden()) << row;
    EXPECT_TRUE(list.prims.rows[row].points.IsHidden()) << row;
  }
  EXPECT_EQ(Text(list.prims.footerTexts[0]), "S122");
  // Row 1 has another 100 points but no tick, so 250 would mean that every candidate was added up.
  EXPECT_EQ(Text(list.prims.footerTexts[1]), "150") << "only the ticked rows count";

  // The next opening fills a row that was empty: its frame is no longer
  // greyed.
  const PrimColor grey = ToLinearColor(128, 128, 128, 255);
  // This records the state the second draw has to undo; without it the check for white would prove
  // nothing.
  EXPECT_EQ(list.prims.rows[2].frames[0].colour.r, grey.r) << "an empty row is greyed";
  list.SetCandidateId(2, 6);
  list.DrawContents();
  const PrimColor white = ToLinearColor(255, 255, 255, 255);
  // Every frame of the row is checked, since the grey is a lasting colour on each primitive and
  // has to be reset on each.
  for (const CPrimStretch9& frame : list.prims.rows[2].frames) {
    EXPECT_EQ(frame.colour.r, white.r);
    EXPECT_EQ(frame.colour.g, white.g);
    EXPECT_EQ(frame.colour.b, white.b);
  }
  EXPECT_FALSE(list.prims.rows[2].text.IsHidden());
}

TEST_F(PoliticalTargetDrawing, TheSummaryShowsDescriptionsAndStatesOfTheHeldTargets) {
  using residence_panels::Text;
  CDominyPoliticalTargetConfirmWindow summary;
  summary.SetUp();
  // The fields are id, amount, state row and points, so this slot reads "Win 3 battles" with the
  // state text 780.
  summary.slots[0] = PoliticalTargetConfirmSlot{6, 3, 780, 40};
  summary.slots[1] = PoliticalTargetConfirmSlot{6, 4, 436, 40};
  summary.slots[2] = PoliticalTargetConfirmSlot{-1, 0, -1, 0};
  summary.DrawContents();
  EXPECT_EQ(Text(summary.prims.texts[0]), "S774");
  EXPECT_EQ(Text(summary.prims.texts[1]), "S713");
  EXPECT_EQ(Text(summary.prims.texts[2]), "Win 3 battles");
  EXPECT_EQ(Text(summary.prims.texts[3]), "Win 4 battles");
  // In the text array 0 and 1 are headings, 2..4 the descriptions and 5..7 the states. An empty
  // slot blanks its description but hides its state.
  EXPECT_EQ(Text(summary.prims.texts[4]), "") << "an empty slot has no description";
  EXPECT_EQ(Text(summary.prims.texts[5]), "S780");
  EXPECT_EQ(Text(summary.prims.texts[6]), "S436");
  EXPECT_TRUE(summary.prims.texts[7].IsHidden()) << "nor a state";
  ReleasePoliticalTargetConfirmPrims(&summary.prims);
  // The release must clear every text of the window, the blank and hidden ones included.
  for (const CPrimFont& text : summary.prims.texts) EXPECT_EQ(text.string, nullptr) << "no hold on the text arena";
}

TEST_F(PoliticalTargetDrawing, TheEvaluationShowsEachRowsResultAndTheEarnedSum) {
  using residence_panels::Text;
  CDominyEvaluationWindow window;
  // Row 2 is marked achieved and has 70 points but no target, so it has to stay out of both the
  // rows and the sum.
  const int32_t ids[3] = {6, 6, -1};
  const int32_t points[3] = {150, 90, 70};
  const uint8_t achieved[3] = {1, 0, 1};
  for (int32_t k = 0; k < 3; ++k) {
    window.targetId[k] = ids[k];
    window.points[k] = points[k];
    // Amounts 2, 3 and 4, so the two descriptions of the same id can be told apart.
    window.amount[k] = k + 2;
    window.achieved[k] = achieved[k];
  }
  window.DrawContents();
  EXPECT_EQ(Text(window.prims.headerTexts[0]), "S774");
  EXPECT_EQ(Text(window.prims.headerTexts[1]), "S710");
  EXPECT_EQ(Text(window.prims.rows[0].texts[0]), "Win 2 battles");
  EXPECT_EQ(Text(window.prims.rows[0].texts[1]), "150");
  // An achieved row shows system text 2237 and a missed one 2238.
  EXPECT_EQ(Text(window.prims.rows[0].texts[2]), "S2237");
  EXPECT_EQ(Text(window.prims.rows[1].texts[0]), "Win 3 battles");
  EXPECT_EQ(Text(window.prims.rows[1].texts[1]), "0") << "a missed target earns nothing";
  EXPECT_EQ(Text(window.prims.rows[1].texts[2]), "S2238");
  for (const CPrimFont& text : window.prims.rows[2].texts) EXPECT_TRUE(text.IsHidden()) << "a row without a target";
  EXPECT_EQ(Text(window.prims.footerTexts[0]), "S710");
  // The missed row's 90 and the empty row's 70 are left out, so the footer equals row 0's points.
  EXPECT_EQ(Text(window.prims.footerTexts[1]), "150") << "only achieved rows with a target count";
}

}  // namespace political_target_windows_test
