// The officer steps of a selection over a small realm: which officers
// each mode and option lists, what the previous step's choice narrows,
// which lines are refused and why, what a decide writes, the cost step's
// price and the panels.

#include "game/realm/commands/dominy_cmd_elem_bushou.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <set>
#include <string>

#include "game/data/state/strategy_event_record.h"
#include "game/realm/player_purse.h"
#include "game/realm/realm_record_routines.h"
#include "game/realm/screens/realm_text_lookups.h"
#include "tests/game/realm/commands/step_world.h"

namespace {

using step_world::kStepCostA;
using step_world::kStepCostB;
using step_world::kStepRow;

class OfficerSteps : public step_world::StepWorld {
 protected:
  CDominyCmdElemOfficerBase* Enter(int32_t kind, int32_t mode, uint32_t options = 0, int32_t index = 0) {
    return static_cast<CDominyCmdElemOfficerBase*>(EnterStep(kind, mode, options, index));
  }
  static std::set<int32_t> Listed(const CDominyCmdElemOfficerBase* step) { return StepWorld::Listed(step->ListData()); }
  static bool Refused(const CDominyCmdElemOfficerBase* step, int32_t officer) {
    return StepWorld::Refused(step->ListData(), officer);
  }
  // The list's cursor onto `officer`.
  static void Point(CDominyCmdElemOfficerBase* step, int32_t officer) {
    UiListBase::SelectId(step->ListData(), officer);
    ASSERT_EQ(step->CursorOfficer(), officer);
  }
};

// Without options: officers who serve somebody (the free one left out),
// the player left out; then each mode.
TEST_F(OfficerSteps, ModesAndOptionsChooseTheListedOfficers) {
  struct Case {
    const char* name;
    int32_t kind, mode;
    uint32_t options;
    std::set<int32_t> listed;
  };
  const std::set<int32_t> ownInfluence = {11, 20, 21, 22, 23, 24, 25};
  const Case cases[] = {
      {"mode 0", 3, 0, 0, ownInfluence},
      {"mode 0, the player let in", 3, 0, 1u << 9, {10, 11, 20, 21, 22, 23, 24, 25}},
      {"mode 0, no rulers", 3, 0, 1u << 5, {11, 21, 22, 23, 24, 25}},
      {"mode 0, no posts", 3, 0, 1u << 8, {11, 20, 24, 25}},
      {"mode 0, no common officers", 3, 0, 1u << 10, {20, 21, 22, 23}},
      {"mode 1", 3, 1, 0, {40, 41}},
      {"mode 1 with the free", 3, 1, 1u << 4, {40, 41, 60}},
      {"mode 2: the player and his followers", 3, 2, 1u << 9, {10}},
      {"mode -1", 3, -1, 0, {11, 20, 21, 22, 23, 24, 25, 40, 41}},
      {"mode 3 lists as mode 0", 3, 3, 0, ownInfluence},
      {"friendship step, mode 0", 16, 0, 0, ownInfluence},
      {"cost step, mode 1", 17, 1, 0, {40, 41}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DropStep();
    EXPECT_EQ(Listed(Enter(c.kind, c.mode, c.options)), c.listed);
  }
}

TEST_F(OfficerSteps, Mode2FollowsThePlayersCommand) {
  SetOfficerLinkOfficer(24, 10);
  EXPECT_EQ(Listed(Enter(3, 2, 1u << 9)), (std::set<int32_t>{10, 24}));
}

TEST_F(OfficerSteps, Mode7ListsTheOfficersOfTheLandChosenBefore) {
  Descriptor(0, 5, 0);
  selection_->elementResults[0].land = 3;
  // Mode 7 switches filters 1..4 on, so even option 4 lets no free officer
  // in; the player stays out by filter 8.
  EXPECT_EQ(Listed(Enter(3, 7, (1u << 7) | (1u << 4), 1)), (std::set<int32_t>{11, 23, 24}));
}

TEST_F(OfficerSteps, OptionSevenTakesThePreviousInfluenceOrLand) {
  struct Case {
    int32_t previousKind;
    std::set<int32_t> listed;
  };
  selection_->elementResults[0].influence = 1;
  selection_->elementResults[0].land = 2;
  for (const Case& c : {Case{4, {40, 41}}, Case{5, {22, 25}}, Case{8, {11, 20, 21, 22, 23, 24, 25, 40, 41}}}) {
    DropStep();
    Descriptor(0, c.previousKind, 0);
    CDominyCmdElemOfficerBase* step = Enter(3, -1, 1u << 7, 1);
    EXPECT_EQ(Listed(step), c.listed) << "previous kind " << c.previousKind;
    EXPECT_EQ(step->influenceFilter, c.previousKind == 4 ? 1 : -1);
    EXPECT_EQ(step->landFilter, c.previousKind == 5 ? 2 : -1);
  }
  // Without option 7 the previous choice is not read.
  DropStep();
  Descriptor(0, 4, 0);
  EXPECT_EQ(Enter(3, 1, 0, 1)->influenceFilter, -1);
}

TEST_F(OfficerSteps, TheAdoptedBrotherModeListsOnlyItsCandidates) {
  GetRealmOfficer(24)->live.rank = 10;
  GetRealmOfficer(41)->live.rank = 10;  // another influence
  EXPECT_EQ(Listed(Enter(3, 6)), (std::set<int32_t>{24}));
}

TEST_F(OfficerSteps, RefusedLinesAndTheirReasons) {
  // Mode 3: the circle and officers ranked above the player are refused.
  CDominyCmdElemOfficerBase* step = Enter(3, 3);
  for (int32_t officer : {11, 20, 21, 22}) EXPECT_TRUE(Refused(step, officer)) << officer;
  for (int32_t officer : {23, 24, 25}) EXPECT_FALSE(Refused(step, officer)) << officer;
  // Every refused line gives its reason; the others none.
  for (int32_t officer : {11, 20, 22}) {
    Point(step, officer);
    EXPECT_EQ(step->RefusalText(), kOfficerRefusedAbove) << officer;
  }
  Point(step, 24);
  EXPECT_EQ(step->RefusalText(), -1);

  // Mode 4: only the circle, with its own reason.
  DropStep();
  step = Enter(3, 4);
  EXPECT_TRUE(Refused(step, 11));
  EXPECT_FALSE(Refused(step, 20));
  Point(step, 11);
  EXPECT_EQ(step->RefusalText(), kOfficerRefusedCircle);
  Point(step, 20);
  EXPECT_EQ(step->RefusalText(), -1);

  // Mode 0 refuses nothing.
  DropStep();
  step = Enter(3, 0);
  EXPECT_FALSE(Refused(step, 11));
  EXPECT_EQ(step->RefusalText(), -1);
}

TEST_F(OfficerSteps, CursorMovesAndDecideWriteTheOfficer) {
  CDominyCmdElemOfficerBase* step = Enter(3, 1);
  const int32_t first = step->CursorOfficer();
  EXPECT_EQ(selection_->elementResults[0].officer, first) << "Enter takes the first line";
  Point(step, 41);
  step->HandleStepEvent(kStepEventCursorFirst);
  EXPECT_EQ(selection_->elementResults[0].officer, 41);
  EXPECT_EQ(step->chosenOfficer, 41);
  EXPECT_EQ(listener_.decided, 0);
  step->HandleStepEvent(kStepEventDecide);
  EXPECT_EQ(listener_.decided, 1);
  step->HandleStepEvent(kStepEventCancel);
  EXPECT_EQ(listener_.cancelled, 1);
}

// The trait sum of way of life 1 is 5 (ratio 0.5) and of way 2 is 10 or
// more (ratio 1); the player holds 25 of amount 2.
TEST_F(OfficerSteps, TheCostStepPricesAndRefusesByCommand) {
  StrategyEventRecord* ways = GetRealmTable0()->records;
  const uint8_t half[4] = {1, 1, 2, 1};
  const uint8_t full[4] = {5, 5, 5, 5};
  std::memcpy(ways[1].bytes, half, 4);
  std::memcpy(ways[2].bytes, full, 4);
  GetRealmOfficer(40)->master.byteG = 1;
  GetRealmOfficer(41)->master.byteG = 2;
  GetPlayerPurse()->counter2 = 25;
  selection_->selectionCost[0] = 7;
  selection_->selectionCost[2] = 100;
  struct Case {
    int32_t command;
    bool refused40, refused41;
    int32_t cost41;
  };
  for (const Case c : {Case{1, false, true, kStepCostA}, Case{65, false, true, kStepCostA}, Case{3, false, true, kStepCostB},
                       Case{20, false, false, kStepCostB}}) {
    SCOPED_TRACE(c.command);
    DropStep();
    selection_->commandId = c.command == 20 ? kStepRow : c.command;
    if (selection_->commandId != kStepRow) std::memcpy(GetWorkRecord220(GetWorkRecord220Table(), c.command), Row(), sizeof(WorkRecord220));
    CDominyCmdElemOfficerBase* step = Enter(17, 1);
    EXPECT_EQ(Refused(step, 40), c.refused40) << "half of 40 or 30 is within 25";
    EXPECT_EQ(Refused(step, 41), c.refused41);
    Point(step, 41);
    EXPECT_EQ(step->RefusalText(), kOfficerRefusedCost);
    step->OnListEvent(kStepEventDecide);
    const ElementResult& result = selection_->elementResults[0];
    EXPECT_EQ(result.officer, 41);
    EXPECT_EQ(result.amounts[0], 7);
    EXPECT_EQ(result.amounts[2], 100 + c.cost41) << "the officer's cost goes onto amount 2";
  }
}

TEST_F(OfficerSteps, TheCostKeepsWithinThePurseRange) {
  StrategyEventRecord* ways = GetRealmTable0()->records;
  const uint8_t full[4] = {5, 5, 5, 5};
  std::memcpy(ways[2].bytes, full, 4);
  GetRealmOfficer(41)->master.byteG = 2;
  selection_->commandId = 1;
  std::memcpy(GetWorkRecord220(GetWorkRecord220Table(), 1), Row(), sizeof(WorkRecord220));
  selection_->selectionCost[2] = 999990;
  CDominyCmdElemOfficerBase* step = Enter(17, 1);
  Point(step, 41);
  step->OnListEvent(kStepEventDecide);
  EXPECT_EQ(selection_->elementResults[0].amounts[2], 999999);
}

TEST_F(OfficerSteps, PanelsCountOnlyKindsUpToSevenAndTheButtonCyclesThem) {
  CDominyCmdElemOfficerBase* step = Enter(3, 0);
  step->Activate();
  EXPECT_EQ(step->panelCount, 3);
  EXPECT_EQ(step->currentPanel, 0);
  step->HandleStepEvent(kStepEventPanelButton);
  EXPECT_EQ(step->currentPanel, 1);
  step->HandleStepEvent(kStepEventPanelButton);
  step->HandleStepEvent(kStepEventPanelButton);
  EXPECT_EQ(step->currentPanel, 0);

  DropStep();
  Descriptor(0, 3, 0, 8, -1, 20);
  step_ = BuildCommandStep(3, 0, area_->bytes);
  step = static_cast<CDominyCmdElemOfficerBase*>(step_);
  step->SetUpStep();
  step->commandId = kStepRow;
  step->stepIndex = 0;
  step->owner = selection_.get();
  for (int32_t p = 0; p < 3; ++p) step->panelKinds[p] = ReadStepDescriptor(GetCommandDefinition(kStepRow), 0).panelKinds[p];
  step->Enter();
  step->Activate();
  EXPECT_EQ(step->panelCount, 0);
  step->HandleStepEvent(kStepEventPanelButton);
  EXPECT_EQ(step->currentPanel, 0);
}

// The panel button reaches the step only on a fresh press, and only while
// the step offers more than one panel; the plain send-someone list never
// answers it.
TEST_F(OfficerSteps, ThePanelButtonAnswersAFreshPressWhileTheStepOffersPanels) {
  struct Case {
    const char* name;
    int32_t kind;
    bool switchOn, fresh, answers;
  };
  const Case cases[] = {
      {"officer, on, fresh", 3, true, true, true},       {"officer, on, repeat", 3, true, false, false},
      {"officer, off, fresh", 3, false, true, false},    {"friendship, on, fresh", 16, true, true, true},
      {"friendship, off, fresh", 16, false, true, false}, {"cost, on, fresh", 17, true, true, true},
      {"cost, on, repeat", 17, true, false, false},      {"cost, off, fresh", 17, false, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DropStep();
    CDominyCmdElemOfficerBase* step = Enter(c.kind, 0);
    step->EnablePanelButton(c.switchOn);
    EXPECT_EQ(step->ListWindow()->OnPadBit20(c.fresh), c.answers);
  }

  DropStep();
  CDominyCmdElemOfficerBase* step = Enter(3, 0);
  step->Activate();
  ASSERT_EQ(step->panelCount, 3);
  EXPECT_TRUE(step->ListWindow()->OnPadBit20(true)) << "three panels to cycle";
  step->panelKinds[1] = -1;
  step->panelKinds[2] = -1;
  step->RefreshStepPanels();
  EXPECT_FALSE(step->ListWindow()->OnPadBit20(true)) << "a single panel";

  CDominyCommandSelBushouWindow plain;
  EXPECT_FALSE(plain.OnPadBit20(true));
}

TEST_F(OfficerSteps, TheInfluencePanelShowsTheChosenInfluence) {
  Descriptor(0, 4, 0);
  selection_->elementResults[0].influence = 1;
  SetLandHolder(7, 40);
  SetLandHolder(8, 41);
  SetLandHolder(9, 20);
  GetInfluencePurse(1)->counter1 = 321;
  CDominyCmdElemOfficerBase* step = Enter(3, -1, 1u << 7, 1);
  EXPECT_EQ(step->influencePanel.influence, 1);
  EXPECT_EQ(step->influencePanel.funds.counter1, 321);
  EXPECT_EQ(step->influencePanel.officerCount, 2) << "the panel counts the influence's lands";
  for (int32_t land : {7, 8}) {
    EXPECT_TRUE(IsLandGlowing(&step->landMap.view, land));
    EXPECT_TRUE(IsLandGlowing(&step->secondLandMap.view, land));
  }
  EXPECT_FALSE(IsLandGlowing(&step->landMap.view, 9));
}

// Panel kind 5: the heal panel, on the officer under the cursor, shown and
// hidden with its turn like the other panels.
TEST_F(OfficerSteps, TheHealPanelFollowsTheChosenOfficer) {
  // Shown and not on its way out (a hidden panel closes over its frames).
  const auto open = [](const CDominyWindowBase& w) {
    return w.IsShown() && w.showPart.kind < kTransitionFirstClosing;
  };
  CDominyCmdElemOfficerBase* step = Enter(3, 1);
  step->panelKinds[0] = kPanelOfficerHeal;
  step->panelKinds[1] = kPanelLandMap;
  step->panelKinds[2] = -1;
  EXPECT_EQ(step->healPanel.x, 639.0f);
  EXPECT_EQ(step->healPanel.y, 170.0f);
  Point(step, 41);
  step->Activate();
  EXPECT_EQ(step->healPanel.officer, 41);
  EXPECT_TRUE(open(step->healPanel));
  EXPECT_FALSE(open(step->landMap));
  step->HandleStepEvent(kStepEventPanelButton);
  EXPECT_FALSE(open(step->healPanel)) << "the button turns to the next panel";
  EXPECT_TRUE(open(step->landMap));
  step->HandleStepEvent(kStepEventPanelButton);
  EXPECT_TRUE(open(step->healPanel));
  step->HandleStepEvent(kStepEventDecide);
  EXPECT_FALSE(open(step->healPanel)) << "a decide hides the shown panel";
}

// The send list's line reads everything at draw time: the level shows one
// above its byte, the band number only off the middle band, and the
// colours follow the cursor, the refusal and the mark.
TEST_F(OfficerSteps, TheSendLineShowsLevelAndBandAtDrawTime) {
  OfficerRecord* record = GetRealmOfficer(24);
  ASSERT_NE(record, nullptr);
  CUiLineDominyBushouSendDiplo line;
  line.item = static_cast<BUSHOU_ID>(24);
  line.x = 10.0f;
  line.y = 20.0f;
  record->live.level = 0;
  line.Draw();
  EXPECT_STREQ(line.levelText, "1") << "a level byte of 0 shows level 1";
  EXPECT_FALSE(line.prims.positionIcon.IsHidden());
  EXPECT_FALSE(line.prims.levelMark.IsHidden());
  EXPECT_FALSE(line.prims.bandIcon.IsHidden());
  record->live.level = 41;
  line.Draw();
  EXPECT_STREQ(line.levelText, "42") << "read again at every draw";

  realm_world::SetVirtueBands();
  struct Case {
    int16_t virtue;
    int32_t number;
  };
  const Case cases[] = {{-50, 2}, {50, 1}, {150, 0}, {250, 1}, {350, 2}};
  for (const Case& c : cases) {
    record->live.score = c.virtue;
    line.Draw();
    EXPECT_EQ(line.bandNumber, c.number) << c.virtue;
    EXPECT_EQ(line.prims.bandNumber.IsHidden(), c.number == 0) << c.virtue;
  }

  // The draw queues the primitives as one range: no gap between them, the
  // three texts first (name, level, band number), then the three icons.
  const char* first = reinterpret_cast<const char*>(&line.prims.name);
  const auto at = [](const void* p) { return reinterpret_cast<uintptr_t>(p); };
  EXPECT_LT(at(&line.prims.name), at(&line.prims.level));
  EXPECT_LT(at(&line.prims.level), at(&line.prims.bandNumber));
  EXPECT_LT(at(&line.prims.bandNumber), at(&line.prims.positionIcon));
  EXPECT_LT(at(&line.prims.positionIcon), at(&line.prims.levelMark));
  EXPECT_LT(at(&line.prims.levelMark), at(&line.prims.bandIcon));
  EXPECT_EQ(sizeof(SendDiploLinePrims), 3 * sizeof(CPrimSprt) + 3 * sizeof(CPrimFont));
  EXPECT_EQ(reinterpret_cast<const char*>(&line.prims + 1) - first, static_cast<ptrdiff_t>(sizeof(SendDiploLinePrims)));

  SetOfficerPosition(24, 10);
  line.Draw();
  EXPECT_TRUE(line.prims.positionIcon.IsHidden()) << "no icon past position 9";

  line.item = static_cast<BUSHOU_ID>(2103);
  line.Draw();
  EXPECT_EQ(line.bandNumber, 0) << "nothing for an id outside 0..2102";
}

// The cost line prices its officer by the cost mode the step set, shows
// how he stands with the player (nothing on the player's own line), and a
// bad mode changes nothing.
TEST_F(OfficerSteps, TheCostLineFollowsTheCostModeAndLeavesThePlayersStandingEmpty) {
  StrategyEventRecord* ways = GetRealmTable0()->records;
  const uint8_t full[4] = {5, 5, 5, 5};
  std::memcpy(ways[2].bytes, full, 4);
  GetRealmOfficer(41)->master.byteG = 2;
  CUiLineDominyBushouFriendshipAndCost line;
  line.item = static_cast<BUSHOU_ID>(41);
  SetOfficerCostMode(1);
  line.Update();
  EXPECT_EQ(line.cost, kStepCostA) << "mode 1 prices by row 193";
  EXPECT_EQ(line.standing, GetOfficerStandingText(GetRealmOfficer(41)->live.rank));
  line.Draw();
  EXPECT_STREQ(line.costText, std::to_string(kStepCostA).c_str());
  EXPECT_FALSE(line.prims.cost.IsHidden());
  SetOfficerCostMode(0);
  SetOfficerCostMode(2);
  SetOfficerCostMode(-1);
  EXPECT_EQ(GetOfficerCostMode(), 0) << "only 0 and 1 are taken";
  line.Update();
  EXPECT_EQ(line.cost, kStepCostB) << "mode 0 prices by row 192";

  line.item = static_cast<BUSHOU_ID>(10);
  line.standing = "stale";
  line.Update();
  EXPECT_STREQ(line.standing, "") << "the player's own line";
  line.item = static_cast<BUSHOU_ID>(2103);
  line.Update();
  EXPECT_STREQ(line.name, "");
  EXPECT_EQ(line.cost, 0);
}

}  // namespace
