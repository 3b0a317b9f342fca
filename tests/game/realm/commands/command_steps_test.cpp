// The step factory and the influence and resource steps over a small
// realm: which step class each kind builds, which influences each mode
// lists, marks and refuses, and what the resource step makes of the
// amounts the player chose.

#include "game/realm/commands/command_step_factory.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <set>
#include <vector>

#include "engine/core/pad_state_block.h"
#include "game/data/state/battle_request.h"
#include "game/data/state/battle_setup.h"
#include "game/data/state/counter_block.h"
#include "game/data/state/influence_record.h"
#include "game/data/state/land_record.h"
#include "game/data/state/realm_table2_record.h"
#include "game/realm/commands/dominy_cmd_elem_battle.h"
#include "game/realm/commands/dominy_cmd_elem_bushou.h"
#include "game/realm/commands/dominy_cmd_elem_community.h"
#include "game/realm/commands/dominy_cmd_elem_influence.h"
#include "game/realm/commands/dominy_cmd_elem_plant.h"
#include "game/realm/commands/dominy_cmd_elem_request.h"
#include "game/realm/commands/dominy_cmd_elem_resource.h"
#include "game/realm/player_purse.h"
#include "game/realm/realm_accessors.h"
#include "game/realm/realm_services.h"
#include "game/ui/ui_services.h"
#include "tests/game/realm/commands/step_world.h"
#include "tests/support/scoped_services.h"

namespace {

using step_world::StepArea;

// Opens command steps in a small realm, sends them the events that their windows and maps would
// send, and reads what they wrote to the shared selection and told the listener. Entering a step
// builds it and reads the realm and the definition row, so such data has to be in place before
// Enter. Activate opens the step's windows, cursor events update its panels, and decide or cancel
// reaches the listener unless the step holds it back. The fixture keeps one current step; tests
// that open several call DropStep in between.
class CommandSteps : public step_world::StepWorld {};

TEST_F(CommandSteps, TheFactoryBuildsTheClassOfEachKind) {
  auto area = std::make_unique<StepArea>();
  struct Case {
    int32_t kind;
    int32_t classKind;  // -1: no step
  };
  // Several kinds share a class: 0 and 1, 4 and 13, 7 and 15, and the officer kinds 3, 16 and 17.
  // The entries with -1 are kinds for which no step is built, including numbers on both sides of
  // the range.
  const Case cases[] = {
      {0, kResourceStepClassKind},   {1, kResourceStepClassKind},  {3, kOfficerStepClassKind},
      {5, kCommunityStepClassKind},  {7, kBattleSelectStepClassKind}, {15, kBattleSelectStepClassKind},
      {14, kBattleCheckStepClassKind},
      {4, kInfluenceStepClassKind},  {13, kInfluenceStepClassKind}, {16, kOfficerStepClassKind},
      {11, kPlantLocationStepClassKind}, {12, kPlantStepClassKind}, {6, kHandleStepClassKind}, {8, kRequestStepClassKind},
      {17, kOfficerStepClassKind},   {2, -1}, {9, -1}, {10, -1}, {18, -1}, {-1, -1},
  };
  for (const Case& c : cases) {
    CDominyCmdElemBase* step = BuildCommandStep(c.kind, 4, area->bytes);
    // The pointer has to be null exactly when the table expects no step. ASSERT stops the test
    // here, before a wrong pointer is used below.
    ASSERT_EQ(step != nullptr, c.classKind >= 0) << c.kind;
    if (step == nullptr) continue;
    EXPECT_EQ(step->stepClassKind, c.classKind) << c.kind;
    // The step lives in the area's bytes, so it is ended by an explicit destructor call. A delete
    // would try to free memory that was not allocated for it, and leaving the call out would let
    // the next case build over a live object.
    step->~CDominyCmdElemBase();
  }
  // The mode reaches the classes that take one.
  auto* officer = static_cast<CDominyCmdElemBushouCost*>(BuildCommandStep(17, 7, area->bytes));
  EXPECT_EQ(officer->officerMode, 7);
  officer->~CDominyCmdElemBushouCost();
  auto* influence = static_cast<CDominyCmdElemInfluence*>(BuildCommandStep(13, 5, area->bytes));
  EXPECT_EQ(influence->influenceMode, 5);
  influence->~CDominyCmdElemInfluence();
  // Kind 3 does have a class, so the null comes from the missing storage.
  EXPECT_EQ(BuildCommandStep(3, 0, nullptr), nullptr);
}

// ----------------------------------------------------------- influence step

// Land 3 (the player's) is held by influence 0, land 7 by influence 1;
// influence 2 is a vagabond band (its ruler 50 in position 7).
class InfluenceStep : public step_world::StepWorld {
 protected:
  // A land is held by an officer, and his influence holds it through him. Officer 50 needs three
  // settings to lead a vagabond band: his service, his position 7 and the leader field of
  // influence 2.
  void SetUp() override {
    StepWorld::SetUp();
    SetLandHolder(3, 20);
    SetLandHolder(7, 40);
    Serve(50, 2);
    SetOfficerPosition(50, 7);
    SetInfluenceLeader(GetInfluenceRecord(GetInfluenceTable(), 2), 50);
  }
  // The cast relies on kind 4 building an influence step, which the factory test checks. The same
  // holds for the Enter helpers of the other fixtures.
  CDominyCmdElemInfluence* Enter(int32_t mode, uint32_t options = 0) {
    return static_cast<CDominyCmdElemInfluence*>(EnterStep(4, mode, options));
  }
  static InfluenceState* Campaign(int32_t influence) {
    return GetInfluenceState(GetInfluenceRecord(GetInfluenceTable(), influence));
  }
};

TEST_F(InfluenceStep, ModesAndTheVagabondOptionChooseTheListedInfluences) {
  struct Case {
    int32_t mode;
    uint32_t options;
    std::set<int32_t> listed;
  };
  // Modes 0 and 2 list the player's own influence, 3 and 6 the foreign one, 4 both. Option bit 6
  // adds the vagabond band, so mode 3 grows from {1} to {1, 2}. Modes outside the range fall back
  // to its ends: 9 behaves as 6 and -1 as 0.
  const Case cases[] = {
      {0, 0, {0}},           {2, 0, {0}},       {3, 0, {1}},    {3, 1u << 6, {1, 2}},
      {4, 0, {0, 1}},        {4, 1u << 6, {0, 1, 2}},           {6, 0, {1}},
      {5, 0, {}},  // its choice type lists nothing
      {9, 0, {1}},   // clamped to the filter's range: type 6, without its refusal
      {-1, 0, {0}},  // clamped to type 0
  };
  for (const Case& c : cases) {
    DropStep();
    // The listed ids are compared as a set, so their order in the list is not checked.
    EXPECT_EQ(Listed(Enter(c.mode, c.options)->list.Data()), c.listed) << "mode " << c.mode;
  }
}

TEST_F(InfluenceStep, Mode4MarksEveryLandAndTheCursorInfluencesLandsAreShown) {
  CDominyCmdElemInfluence* step = Enter(4);
  for (int32_t land = 0; land < 24; ++land) EXPECT_TRUE(IsLandGlowing(&step->landMap.view, land)) << land;
  ASSERT_EQ(step->CursorInfluence(), 0);
  EXPECT_TRUE(IsLandSelectable(&step->landMap.view, 3));
  EXPECT_FALSE(IsLandSelectable(&step->landMap.view, 7));
  EXPECT_EQ(step->influencePanel.influence, 0);
  // The influence under the cursor is already in the selection on entry, before any decision.
  EXPECT_EQ(selection_->elementResults[0].influence, 0);

  // Moving the list's selection does not tell the step anything here; the test sends the cursor
  // event itself. The step then moves the selectable lands, the panel and the result from
  // influence 0 to influence 1.
  UiListBase::SelectId(step->list.Data(), 1);
  step->OnListEvent(kStepEventCursorFirst);
  EXPECT_TRUE(IsLandSelectable(&step->landMap.view, 7));
  EXPECT_FALSE(IsLandSelectable(&step->landMap.view, 3));
  EXPECT_EQ(selection_->elementResults[0].influence, 1);
  EXPECT_EQ(step->influencePanel.influence, 1);

  step->OnListEvent(kStepEventDecide);
  EXPECT_EQ(listener_.decided, 1);
  EXPECT_EQ(selection_->elementResults[0].influence, 1);
  EXPECT_EQ(step->RefusalText(), kInfluenceRefused);
}

TEST_F(InfluenceStep, Mode2MarksOnlyThePlayersLands) {
  // The player's own influence holds land 3 alone in this fixture, so neither the foreign land 7
  // nor the unheld land 0 may glow.
  CDominyCmdElemInfluence* step = Enter(2);
  EXPECT_TRUE(IsLandGlowing(&step->landMap.view, 3));
  EXPECT_FALSE(IsLandGlowing(&step->landMap.view, 7));
  EXPECT_FALSE(IsLandGlowing(&step->landMap.view, 0)) << "a land without a holder is nobody's";
}

TEST_F(InfluenceStep, Mode6RefusesTheTargetHolderUntilTheCampaignSetsOut) {
  // The campaign of influence 0 now aims at land 7, which influence 1 holds. That makes influence
  // 1 the entry to refuse.
  Campaign(0)->landBytes[1] = 7;
  CDominyCmdElemInfluence* step = Enter(6);
  EXPECT_TRUE(Refused(step->list.Data(), 1));
  DropStep();
  // A nonzero count lifts the refusal. The step is dropped and entered again so that it sees the
  // changed campaign.
  Campaign(0)->counts[1] = 1;
  EXPECT_FALSE(Refused(Enter(6)->list.Data(), 1));
  DropStep();
  // Brings back the state that mode 6 refused, so that the missing refusal in mode 4 is due to the
  // mode.
  Campaign(0)->counts[1] = 0;
  EXPECT_FALSE(Refused(Enter(4)->list.Data(), 1)) << "only mode 6 refuses";
}

// ------------------------------------------------------------ community step

// The player stands on land 3 (held by influence 0's officer 20), the
// player's influence holds land 9 as well.
class CommunityStep : public step_world::StepWorld {
 protected:
  // Lands 3 and 9 are held by different officers of the same influence. This gives the map one
  // target under the cursor and one to move to.
  void SetUp() override {
    StepWorld::SetUp();
    SetLandHolder(3, 20);
    SetLandHolder(9, 21);
  }
  CDominyCmdElemCommunity* Enter(int32_t mode) { return static_cast<CDominyCmdElemCommunity*>(EnterStep(5, mode)); }
};

TEST_F(CommunityStep, TheModesLandsBecomeTheMapsTargetsAndADecideWritesTheLand) {
  CDominyCmdElemCommunity* step = Enter(6);
  EXPECT_EQ(step->landMap.cursorLand, 3) << "the cursor starts on the player's land";
  EXPECT_EQ(step->landMap.mode, 1);
  for (int32_t land = 0; land < 24; ++land) {
    EXPECT_EQ(IsLandSelectable(&step->landMap.view, land), land == 3 || land == 9) << land;
  }
  // Activation writes the land under the cursor to the selection, so a result exists before the
  // first cursor move.
  step->Activate();
  EXPECT_EQ(selection_->elementResults[0].land, 3);
  // Setting the cursor changes the map alone. The step takes the new land over when the cursor
  // event arrives.
  step->landMap.cursorLand = 9;
  step->OnMapEvent(kStepEventCursorFirst);
  EXPECT_EQ(selection_->elementResults[0].land, 9);
  step->OnMapEvent(kStepEventDecide);
  EXPECT_EQ(listener_.decided, 1);
  EXPECT_EQ(selection_->elementResults[0].land, 9);
  step->OnMapEvent(kStepEventCancel);
  EXPECT_EQ(listener_.cancelled, 1);
}

TEST_F(CommunityStep, TheLandsPagesAndGaugesFollowTheCursor) {
  // Land 3 starts at level 2 and the definition adds 3, so the gauges should read 2 and 5. Land 9
  // is left at 0 and should read 0 and 3.
  GetLandRecord(3)->bytes[0] = 2;
  Word(216, 3);  // the definition's development change
  // The side record is written for land 9, not for the land on which the cursor starts, so its
  // items can appear only after the cursor has moved.
  RealmTable2Record* side = GetRealmTable2Record(GetRealmTable2(), 9);
  ASSERT_NE(side, nullptr);
  side->two[0] = 5;
  side->two[1] = 6;
  side->words[0] = 12;
  CDominyCmdElemCommunity* step = Enter(6);
  step->Activate();
  EXPECT_EQ(step->regionInfo.land, 3);
  EXPECT_EQ(step->developmentGauges[0].values[0], 2) << "the level now";
  EXPECT_EQ(step->developmentGauges[1].values[0], 5) << "the level after the command";
  step->landMap.cursorLand = 9;
  step->OnMapEvent(kStepEventCursorFirst);
  EXPECT_EQ(step->regionInfo.land, 9);
  EXPECT_EQ(step->developmentGauges[0].values[0], 0);
  EXPECT_EQ(step->developmentGauges[1].values[0], 3);
  EXPECT_EQ(step->regionItems.data.items[0], 5) << "the items page reads the land's side record";
  EXPECT_EQ(step->regionItems.data.items[1], 6);
  EXPECT_EQ(step->regionItems.data.stratagems[0], 12);
}

TEST_F(CommandSteps, TheCommunityStepIsBuiltWithItsMapAndPanelsClosed) {
  auto area = std::make_unique<StepArea>();
  // Built directly through the factory and never entered, so the values checked below are those of
  // construction.
  auto* step = static_cast<CDominyCmdElemCommunity*>(BuildCommandStep(5, 17, area->bytes));
  ASSERT_NE(step, nullptr);
  EXPECT_EQ(step->communityMode, 17);
  EXPECT_EQ(step->chosenLand, -1);
  EXPECT_EQ(step->landMap.cursorMovable, 1);
  EXPECT_EQ(step->landMap.extra, 0);
  for (const int32_t word : step->spareWords) EXPECT_EQ(word, -1);
  EXPECT_FALSE(step->landOfficers.IsShown());
  EXPECT_EQ(step->landOfficers.land, -1);
  EXPECT_FALSE(step->regionInfo.IsShown());
  EXPECT_FALSE(step->regionItems.IsShown());
  for (const CDominyDamagePredictionWindow& gauge : step->developmentGauges) EXPECT_FALSE(gauge.IsShown());
  EXPECT_FALSE(step->landMap.IsShown());
  step->~CDominyCmdElemCommunity();
}

TEST_F(CommunityStep, AnotherLandIsRefusedWithTheModesReason) {
  CDominyCmdElemCommunity* step = Enter(0);
  // Land 9 belongs to the player's influence and is a target in mode 6. In mode 0 it is not, so
  // both the text and the map refuse it.
  step->landMap.cursorLand = 9;
  EXPECT_EQ(step->RefusalText(), 2369);
  EXPECT_TRUE(step->landMap.IsDecideRefused()) << "the map refuses a land outside the targets";
}

TEST_F(CommunityStep, OnlyTheCampaignTargetModeAsksForItsHintsWithTheLandsItOffers) {
  static std::vector<uint32_t> asked;
  // The list is static and outlives the test, so it is emptied in case the test runs more than
  // once in a process.
  asked.clear();
  ScopedServices<&GetRealmServices, &InstallRealmServices> realm;
  realm->showCampaignTutorialHints = [](uint32_t lands) {
    asked.push_back(lands);
    return true;
  };
  // Mode 10 comes last on purpose: after the loop the current step is the one that asked, and its
  // selectable lands can be compared with the lands that were passed on.
  for (const int32_t mode : {0, 6, 9, 11, 12, 10}) {
    DropStep();
    Enter(mode);
  }
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(asked[0], static_cast<CDominyCmdElemCommunity*>(step_)->selectableLands);
}

// The officer list panel (kind 1) over the map's pad dispatch. Nine more
// officers of influence 0 stand in land 3, so the player's land lists 14
// officers over two pages.
class CommunityOfficerPanel : public CommunityStep {
 protected:
  // Builds on the community realm and adds pad input and a record of the sounds played. The pad
  // block has to exist before the button masks can be set in it.
  void SetUp() override {
    CommunityStep::SetUp();
    pads_ = CreatePadStateBlock();
    ASSERT_NE(pads_, nullptr);
    SetButtonMasks(pads_, kDecideMask, kCancelMask);
    Sounds().clear();
    ui_->playSystemSe = [](int32_t id, float) { Sounds().push_back(id); };
    // Five officers already stand in land 3. These nine bring the list to 14 and so onto a second
    // page.
    for (int32_t officer = 100; officer < 109; ++officer) {
      Serve(officer, 0);
      SetOfficerPosition(officer, 6);
      SetOfficerLand(officer, 3);
    }
  }
  // The pad block is destroyed before the realm, in the reverse order of SetUp.
  void TearDown() override {
    DestroyPadStateBlock();
    CommunityStep::TearDown();
  }
  // Mode 6 (the lands of the player's influence: 3 and 9) with the panels
  // `first` and `second`, activated.
  CDominyCmdElemCommunity* Open(int32_t first, int32_t second) {
    CDominyCmdElemCommunity* step = Enter(6);
    // The panels are replaced between Enter and Activate because activation opens the first of
    // them. The third place stays without a panel.
    step->panelKinds[0] = first;
    step->panelKinds[1] = second;
    step->panelKinds[2] = -1;
    step->Activate();
    return step;
  }
  // One press through the map's own dispatch.
  bool Press(CDominyCmdElemCommunity* step, uint32_t buttons) {
    // The button counts as pressed for one dispatch and is cleared afterwards, so a later dispatch
    // does not see the same press again. The return value says whether anything handled it.
    pads_->pads[0].pressed = buttons;
    const bool handled = step->landMap.DispatchPadInput();
    pads_->pads[0].pressed = 0;
    return handled;
  }
  static std::vector<int32_t>& Sounds() {
    static std::vector<int32_t> sounds;
    return sounds;
  }

  // The decide and cancel bits are given to the pad block in SetUp. The two category bits below
  // are not, so they must match what the dispatch itself looks for.
  static constexpr uint32_t kDecideMask = 0x1u;
  static constexpr uint32_t kCancelMask = 0x2u;
  static constexpr uint32_t kPrevCategory = 0x40000u;
  static constexpr uint32_t kNextCategory = 0x80000u;
  PadStateBlock* pads_ = nullptr;
  ScopedServices<&GetUiServices, &InstallUiServices> ui_;
};

TEST_F(CommunityOfficerPanel, TheListShowsTheLandUnderTheCursorAndTheCategoryButtonsPageIt) {
  CDominyCmdElemCommunity* step = Open(kPanelLandOfficers, 0);
  CKingdomLandBushouWin& list = step->landOfficers;
  ASSERT_TRUE(list.IsShown()) << "the first panel opens with the step";
  EXPECT_EQ(list.land, 3);
  // The officers are sorted by position and not by id: 10 and 23 with position 4, then 11 and 24
  // with 5, the nine new ones with 6, and 60 with position 9 at index 13.
  ASSERT_EQ(list.count, 14);
  // Positions 4 (10, 23), 5 (11, 24), 6 (100..108), 9 (60).
  EXPECT_EQ(list.officers[0], 10);
  EXPECT_EQ(list.officers[1], 23);
  EXPECT_EQ(list.officers[2], 11);
  EXPECT_EQ(list.officers[13], 60);
  EXPECT_TRUE(Press(step, kNextCategory));
  EXPECT_EQ(list.page, 1);
  // One press, one sound. A second entry would mean that the map had also reacted to the button.
  EXPECT_EQ(Sounds(), std::vector<int32_t>{1}) << "the list's page sound; the map's own is silent";
  EXPECT_TRUE(Press(step, kNextCategory));
  EXPECT_EQ(list.page, 0) << "wraps";
  EXPECT_TRUE(Press(step, kPrevCategory));
  EXPECT_EQ(list.page, 1);
  // The panel button turns to the next panel: the list closes and the
  // category buttons stop reaching it.
  step->OnMapEvent(kStepEventPanelButton);
  // The value 14 marks the list as closing and 1 as opened again. With two panels set, the second
  // press of the panel button leads back to the list.
  EXPECT_EQ(list.showPart.kind, 14);
  Sounds().clear();
  EXPECT_FALSE(Press(step, kNextCategory));
  EXPECT_EQ(list.page, 1);
  EXPECT_TRUE(Sounds().empty());
  step->OnMapEvent(kStepEventPanelButton);
  EXPECT_EQ(list.showPart.kind, 1);
  // A cursor move refills the list for the new land.
  step->landMap.cursorLand = 1;
  // Land 1 has two officers, which fit on one page. The page must go back from 1 to 0, or the list
  // would stand on a page that no longer exists.
  step->OnMapEvent(kStepEventCursorFirst);
  EXPECT_EQ(list.land, 1);
  EXPECT_EQ(list.count, 2);
  EXPECT_EQ(list.page, 0);
}

TEST_F(CommunityOfficerPanel, DecideAndCancelThroughTheDispatchCloseTheList) {
  CDominyCmdElemCommunity* step = Open(kPanelLandOfficers, -1);
  step->landMap.cursorLand = 9;
  step->OnMapEvent(kStepEventCursorFirst);
  // The press goes through the map's dispatch, so this covers the way from the button to the step
  // and not just the step's event handler.
  EXPECT_TRUE(Press(step, kDecideMask));
  EXPECT_EQ(listener_.decided, 1);
  EXPECT_EQ(selection_->elementResults[0].land, 9);
  EXPECT_EQ(step->landOfficers.showPart.kind, 14) << "the panel closes with the map";
  EXPECT_EQ(step->landMap.nextCategoryEnabled, 0);
  // The same step is opened again and comes back on land 9, as the cursor keeps its place.
  step->Activate();
  EXPECT_EQ(step->landOfficers.showPart.kind, 1);
  EXPECT_EQ(step->landOfficers.land, 9);
  EXPECT_TRUE(Press(step, kCancelMask));
  EXPECT_EQ(listener_.cancelled, 1);
  EXPECT_EQ(step->landOfficers.showPart.kind, 14);
}

TEST_F(CommunityOfficerPanel, WithoutTheOfficerPanelTheListStaysClosedAndIsNotPaged) {
  // Neither panel is the officer list. The press must go unhandled, and the page event sent
  // directly to the step must not turn the hidden list either.
  CDominyCmdElemCommunity* step = Open(0, 2);
  EXPECT_FALSE(step->landOfficers.IsShown());
  EXPECT_EQ(step->landOfficers.count, 14) << "filled all the same, for when it is shown";
  EXPECT_FALSE(Press(step, kNextCategory));
  step->OnMapEvent(kStepEventNextPage);
  EXPECT_EQ(step->landOfficers.page, 0);
  EXPECT_TRUE(Sounds().empty());
}

// -------------------------------------------------------------- battle steps

TEST(BattleStepTable, EachBattleCommandHasItsWindowModes) {
  struct Case {
    int32_t command, select, check;
  };
  // 255 stands for a command without a selection mode and -1 for one without a check mode. Command
  // 46 has a check alone, 44, 45 and 50 have a selection alone, and 47, 52 and -1 have neither.
  const Case cases[] = {
      {44, 8, -1}, {45, 8, -1}, {46, 255, 6}, {48, 0, 0}, {49, 1, 1}, {50, 10, -1},
      {51, 0, 0},  {53, 2, 2},  {54, 4, 4},   {47, 255, -1}, {52, 255, -1}, {-1, 255, -1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(GetBattleSelectMode(c.command), c.select) << c.command;
    EXPECT_EQ(GetBattleCheckMode(c.command), c.check) << c.command;
  }
}

// Influence 1 (ruler 40) aims at land 5 with commander 41 and officer 24.
class BattleSteps : public step_world::StepWorld {
 protected:
  // Sets up the campaign from which the selection window takes its first members: target land 5,
  // commander 41 and one officer, 24. The remaining officer places are emptied, so the expected
  // list is exactly 41, 24.
  void SetUp() override {
    StepWorld::SetUp();
    InfluenceState* campaign = GetInfluenceState(GetInfluenceRecord(GetInfluenceTable(), 1));
    SetInfluenceLandByte(campaign, 1, 5);
    SetInfluenceStateOfficer(campaign, 41);
    for (int32_t i = 0; i < 9; ++i) SetInfluenceOfficer(campaign, i, i == 0 ? 24 : -1);
    // Command 49 asks for a land first, then the battle officers.
    selection_->commandId = 49;
    selection_->elementResults[0].land = 5;
  }
  // Kind 5 is written as the first step of row 49, so the battle step entered at index 1 has a
  // land step before it. It reads its land from result 0 and commits its members to result 1.
  CDominyCmdElemBattleBushouSel* EnterSelection() {
    auto* row = reinterpret_cast<uint8_t*>(GetWorkRecord220(GetWorkRecord220Table(), 49));
    const int32_t landStep = 5;
    std::memcpy(row + 48, &landStep, sizeof(landStep));
    return static_cast<CDominyCmdElemBattleBushouSel*>(EnterStep(7, 0, 0, 1));
  }
  // Collects the officers in slot order and leaves out empty slots, which hold a negative officer.
  static std::vector<int32_t> Officers(const BattleMemberRecord& record) {
    std::vector<int32_t> officers;
    for (const BattleMemberSlot& slot : record.slots) {
      if (slot.officer >= 0) officers.push_back(slot.officer);
    }
    return officers;
  }
};

TEST_F(BattleSteps, TheSelectionOpensWithTheCampaignAndCommitsTheEntries) {
  CDominyCmdElemBattleBushouSel* step = EnterSelection();
  EXPECT_EQ(step->battleLand, 5) << "the land of the land step before";
  EXPECT_EQ(step->battleWindow.mode, 1);
  // Entering the step also passes the land on to the battle set-up.
  EXPECT_EQ(GetSetupParamSecondWord(GetBattleSetup()), 5);
  step->Activate();
  // The members match the campaign of influence 1, which aims at land 5. Its commander comes
  // before its officer.
  EXPECT_EQ(Officers(step->battleWindow.members), (std::vector<int32_t>{41, 24}));
  EXPECT_EQ(step->battleWindow.totalStrength, SumMemberScores(step->battleWindow.members));

  step->OnWindowEvent(kStepEventDecide);
  EXPECT_EQ(listener_.decided, 1);
  const BattleMemberRecord& members = selection_->elementResults[1].members;
  EXPECT_EQ(Officers(members), (std::vector<int32_t>{41, 24}));
  EXPECT_EQ(members.slots[0].playerMark, kMemberFirstPlayer) << "no player entry: entry 0 is the player's";
  EXPECT_EQ(members.slots[0].role, kMemberRoleGeneral);
  // Only the first entry receives the player mark and the general's role. Slots without an officer
  // keep the mark -1, which tells them apart from an unmarked member with 0.
  EXPECT_EQ(members.slots[1].playerMark, 0);
  EXPECT_EQ(members.slots[1].role, 0);
  EXPECT_EQ(members.slots[2].playerMark, -1);
}

TEST_F(BattleSteps, AWaitingBattleRequestOpensTheOnlineMenuAndCommitsNothing) {
  CDominyCmdElemBattleBushouSel* step = EnterSelection();
  step->Activate();
  // The flag is raised after activation, so it is the decide event that looks at it. The step
  // opens the menu and neither commits members nor tells the listener.
  GetBattleRequest()->pendingFlag = 1;
  step->OnWindowEvent(kStepEventDecide);
  EXPECT_EQ(listener_.decided, 0);
  EXPECT_TRUE(step->onlineMenu.IsShown());
  EXPECT_EQ(selection_->elementResults[1].members.slots[0].officer, -1);
  // The request is withdrawn and the menu cancelled first, which leads back to the window. The
  // second cancel then leaves the step and reaches the listener.
  GetBattleRequest()->pendingFlag = 0;
  step->OnMenuEvent(kStepEventCancel);
  step->OnWindowEvent(kStepEventCancel);
  EXPECT_EQ(listener_.cancelled, 1);
}

TEST_F(BattleSteps, AnUnknownCommandOpensMode255WithoutAPreset) {
  // Command 47 has no entry in the mode table. The step still opens, with mode 255 and an empty
  // list.
  selection_->commandId = 47;
  auto* step = static_cast<CDominyCmdElemBattleBushouSel*>(EnterStep(7, 0));
  step->Activate();
  EXPECT_EQ(step->battleWindow.mode, 255);
  EXPECT_TRUE(Officers(step->battleWindow.members).empty());
  EXPECT_EQ(step->battleLand, 3) << "without a land step: the player's land";
}

TEST_F(BattleSteps, TheCheckTakesThePlayersArmyAndCommitsItWhole) {
  selection_->commandId = 46;
  auto* step = static_cast<CDominyCmdElemBattleBushouCheck*>(EnterStep(14, 0));
  EXPECT_EQ(step->checkWindow.mode, 6);
  EXPECT_EQ(step->checkWindow.pageSetting, 8);
  step->Activate();
  const std::vector<int32_t> army = Officers(step->checkWindow.members);
  // The list must not be empty, as its first entry is read next.
  ASSERT_FALSE(army.empty());
  EXPECT_EQ(army[0], 10) << "the player leads his army";
  step->OnWindowEvent(kStepEventDecide);
  // The check is entered as step 0, so the members go to result 0. They have to arrive unchanged
  // and in the same order.
  EXPECT_EQ(Officers(selection_->elementResults[0].members), army);
  EXPECT_EQ(listener_.decided, 1);
}

// Shown and not on its way out (a closed window fades over its frames).
bool IsOpen(const CDominyWindowBase& w) { return w.IsShown() && w.showPart.kind < kTransitionFirstClosing; }

// A static list that the service callbacks can reach without capturing anything. It keeps its
// contents between tests, so the test clears it first.
std::vector<int32_t>& BackgroundPictures() {
  static std::vector<int32_t> pictures;
  return pictures;
}

TEST_F(BattleSteps, TheSelectionShowsItsBackgroundOnlyWhileOpen) {
  ScopedServices<&GetRealmServices, &InstallRealmServices> realm;
  BackgroundPictures().clear();
  realm->switchBackgroundPicture = [](int32_t kind) { BackgroundPictures().push_back(kind); };
  // A restore is recorded as -1, so the single list shows the order of switching and restoring.
  realm->restoreBackgroundPicture = [] { BackgroundPictures().push_back(-1); };
  CDominyCmdElemBattleBushouSel* step = EnterSelection();
  step->Activate();
  EXPECT_EQ(BackgroundPictures(), (std::vector<int32_t>{kBattleWindowBackground}));
  step->OnWindowEvent(kStepEventCancel);
  EXPECT_EQ(BackgroundPictures(), (std::vector<int32_t>{kBattleWindowBackground, -1})) << "cancel puts it back";
  EXPECT_FALSE(IsOpen(step->battleWindow));
  EXPECT_EQ(listener_.cancelled, 1);
}

TEST_F(BattleSteps, AWaitingRequestPutsTheKeyHelpAwayUntilTheMenuIsCancelled) {
  CDominyCmdElemBattleBushouSel* step = EnterSelection();
  step->Activate();
  // The key help is opened by hand, so there is an open window for the waiting request to put away
  // and for the menu's cancel to bring back.
  step->keyHelpWindow.Activate(1);
  GetBattleRequest()->pendingFlag = 1;
  step->OnWindowEvent(kStepEventDecide);
  EXPECT_FALSE(IsOpen(step->keyHelpWindow)) << "it goes with the closed window";
  EXPECT_FALSE(IsOpen(step->battleWindow));
  GetBattleRequest()->pendingFlag = 0;
  step->OnMenuEvent(kStepEventCancel);
  EXPECT_TRUE(IsOpen(step->keyHelpWindow));
  EXPECT_TRUE(IsOpen(step->battleWindow)) << "the step is back at its window";
}

TEST_F(BattleSteps, TheOnlineMenuStartsTheOnlineWindowOnlyFromAnEntry) {
  CDominyCmdElemBattleBushouSel* step = EnterSelection();
  step->Activate();
  GetBattleRequest()->pendingFlag = 1;
  step->OnWindowEvent(kStepEventDecide);
  ASSERT_TRUE(IsOpen(step->onlineMenu));
  // Empties the menu by its visible count. A decide event without an entry must leave both the
  // menu and the online window as they are.
  step->onlineMenu.m_visibleCount = 0;
  step->OnMenuEvent(kStepEventDecide);
  EXPECT_EQ(step->onlineWindow.state, ONLINE_WINDOW_IDLE) << "no entry: nothing starts";
  EXPECT_TRUE(IsOpen(step->onlineMenu));

  step->onlineMenu.RebuildVisible();
  step->OnMenuEvent(kStepEventDecide);
  // Which state follows depends on the window's own value, so the test works out the expected
  // state from it. The step itself counts as undecided and the listener hears nothing.
  EXPECT_EQ(step->onlineWindow.state, step->onlineWindow.value != 0 ? kOnlineStateWithValue : kOnlineStateWithoutValue);
  EXPECT_FALSE(IsOpen(step->onlineMenu));
  EXPECT_EQ(listener_.decided, 0);
  GetBattleRequest()->pendingFlag = 0;
}

TEST_F(BattleSteps, ACheckWithoutACommandShowsTheMembersTheSetUpHolds) {
  BattleMemberRecord stored;
  InitBattleMemberRecord(&stored);
  // Slots 0, 1 and 19 are used with a gap between them, so the comparison below would notice
  // members being moved together.
  stored.slots[0] = BattleMemberSlot{10, 120, kMemberFirstPlayer, kMemberRoleGeneral};
  stored.slots[1] = BattleMemberSlot{24, 80, 0, 0};
  stored.slots[19] = BattleMemberSlot{41, 7, 0, 0};
  BattleMemberRecord other;
  InitBattleMemberRecord(&other);
  ASSERT_TRUE(WriteBattleMembersToSetup(&stored, &other));

  CDominyCommandAttackBushouCheckCtrlWindow window;
  // Command -1 means that no command is given: the window then takes its members from the battle
  // set-up written above.
  OpenBattleCheckWindow(&window, true, -1);
  EXPECT_TRUE(IsOpen(window));
  EXPECT_EQ(window.commandId, -1);
  for (int32_t i = 0; i < kBattleMemberSlots; ++i) {
    const BattleMemberSlot& got = window.members.slots[i];
    const BattleMemberSlot& want = stored.slots[i];
    EXPECT_EQ(got.officer, want.officer) << i;
    EXPECT_EQ(got.troops, want.troops) << i;
    EXPECT_EQ(got.playerMark, want.playerMark) << i;
    EXPECT_EQ(got.role, want.role) << i;
  }
  // The strength is the sum of the stored troops, 120 + 80 + 7 = 207.
  EXPECT_EQ(window.totalStrength, 207);
  OpenBattleCheckWindow(&window, false, -1);
  EXPECT_FALSE(IsOpen(window));
  // Any other command the table does not list starts from an empty list.
  OpenBattleCheckWindow(&window, true, 47);
  // The window held three members a moment ago, so an empty list shows that they were dropped and
  // not kept.
  EXPECT_EQ(Officers(window.members), std::vector<int32_t>{});
}

// ------------------------------------------------------------ resource step

class ResourceStep : public step_world::StepWorld {
 protected:
  void SetUp() override {
    StepWorld::SetUp();
    *GetInfluencePurse(0) = CounterBlock{500, 300, 200};
    // Cost 10, 50, 20; reward 10, 0, -3 per unit.
    const int32_t cost[3] = {10, 50, 20};
    const int32_t reward[3] = {10, 0, -3};
    // Writes the three costs from byte 8 and the three rewards from byte 120, four bytes apart.
    // They have to be in the row before Enter, which reads the prices.
    for (int32_t i = 0; i < 3; ++i) {
      Word(8 + 4 * i, cost[i]);
      Word(120 + 4 * i, reward[i]);
    }
  }
  CDominyCmdElemResource* Enter(uint32_t options) {
    return static_cast<CDominyCmdElemResource*>(EnterStep(0, 0, options));
  }
};

TEST_F(ResourceStep, EnterReadsThePurseThePricesAndTheSelectableResources) {
  struct Case {
    uint32_t options;
    std::vector<int32_t> selectable;
  };
  // Option bit n makes resource n selectable. Resource 2 comes before resource 1 in the window, so
  // all three bits give the order 0, 2, 1 and not 0, 1, 2.
  for (const Case& c : {Case{0b111, {0, 2, 1}}, Case{0b011, {0, 1}}, Case{0b100, {2}}, Case{0, {}}}) {
    DropStep();
    CDominyCmdElemResource* step = Enter(c.options);
    EXPECT_EQ(std::vector<int32_t>(step->window.selectable, step->window.selectable + step->window.selectableCount),
              c.selectable)
        << c.options;
  }
  CDominyCmdElemResource* step = Enter(0b111);
  EXPECT_EQ(step->window.available[1], 300);
  EXPECT_EQ(step->window.prices[1], 50) << "each resource shown with its own price";
  EXPECT_EQ(step->window.prices[2], 20);
  // The amounts stay within what the player holds.
  EXPECT_TRUE(step->window.ChangeAmountOf(2, 150));
  // A second 150 would make 300, but the purse holds 200 of resource 2, so the amount stops there.
  // The call still returns true because the amount changed; at the limit a further 1 changes
  // nothing and returns false.
  EXPECT_TRUE(step->window.ChangeAmountOf(2, 150));
  EXPECT_EQ(step->window.amounts[2], 200);
  EXPECT_FALSE(step->window.ChangeAmountOf(2, 1));
  // Going down stops at 0 in the same way.
  EXPECT_TRUE(step->window.ChangeAmountOf(2, -500));
  EXPECT_EQ(step->window.amounts[2], 0);
}

TEST_F(ResourceStep, DecideMakesTheCostAndTheUnitReward) {
  struct Case {
    const char* name;
    uint32_t options;
    int32_t chosen1;
    int32_t reward0, reward2;
  };
  // Bit 1 selects resource 1 at a price of 50 and bit 3 switches the unit reward on. An amount of
  // 120 holds two whole units, so the rewards 10 and -3 become 20 and -6. An amount of 40 holds
  // none and gives 0.
  const Case cases[] = {
      {"two units of resource 1", 0b1010, 120, 20, -6},
      {"less than a unit", 0b1010, 40, 0, 0},
      {"without option 3 the definition's reward stays", 0b0010, 120, 7, 7},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DropStep();
    // The rewards start at 7, so a case that leaves them alone can be told from one that writes 0.
    for (int32_t& r : selection_->selectionReward) r = 7;
    CDominyCmdElemResource* step = Enter(c.options);
    // Resource 0 is not selectable in these cases, yet its amount of 5 still goes into the cost.
    // It does not add to the units.
    step->window.amounts[0] = 5;
    step->window.amounts[1] = c.chosen1;
    step->OnWindowEvent(kStepEventDecide);
    EXPECT_EQ(selection_->selectionCost[0], 5);
    EXPECT_EQ(selection_->selectionCost[1], c.chosen1);
    EXPECT_EQ(selection_->elementResults[0].amounts[1], c.chosen1);
    EXPECT_EQ(selection_->selectionReward[0], c.reward0);
    EXPECT_EQ(selection_->selectionReward[2], c.reward2);
  }
  // One decision for each of the three cases above.
  EXPECT_EQ(listener_.decided, 3);
}

// Option n lets resource n be chosen, shown with its own price, and the
// reward counts the units of the resource the player could choose.
TEST_F(ResourceStep, TheResourceAnOptionListsIsTheOnePricedAndRewarded) {
  struct Case {
    uint32_t options;
    int32_t resource;
    int32_t price;
  };
  // Each case has one selectable resource besides bit 3, so the cursor can stand on that resource
  // alone.
  for (const Case& c : {Case{0b1010, 1, 50}, Case{0b1100, 2, 20}, Case{0b1001, 0, 10}}) {
    SCOPED_TRACE(c.options);
    DropStep();
    CDominyCmdElemResource* step = Enter(c.options);
    ASSERT_EQ(step->window.CursorResource(), c.resource);
    EXPECT_EQ(step->window.prices[c.resource], c.price);
    step->window.linked = 1;  // each press moves the row by its price
    // Two presses move the amount by two prices: 100 for resource 1, 40 for resource 2 and 20 for
    // resource 0. It is two units each time, so the reward stays the same for the three resources.
    EXPECT_TRUE(step->window.OnRight(false));
    EXPECT_TRUE(step->window.OnRight(false));
    step->OnWindowEvent(kStepEventDecide);
    EXPECT_EQ(selection_->selectionCost[c.resource], 2 * c.price) << "the chosen resource is spent";
    EXPECT_EQ(selection_->selectionReward[0], 20) << "two units";
    EXPECT_EQ(selection_->selectionReward[2], -6);
  }
}

TEST_F(ResourceStep, AnUnpricedResourceOrAnOversizedRewardGivesNothing) {
  // The cost of resource 1 lies at byte 12. With a price of 0 the units cannot be worked out by
  // division, and the expected reward is 0.
  Word(8 + 4, 0);  // resource 1 has no price
  CDominyCmdElemResource* step = Enter(0b1010);
  step->window.amounts[1] = 100;
  step->OnWindowEvent(kStepEventDecide);
  EXPECT_EQ(selection_->selectionReward[0], 0);

  int32_t out[3];
  const int32_t reward[3] = {900000, -500000, 3};
  // For two units the products are 1800000, -1000000 and 6. The first two are too large in either
  // direction and become 0, while the third is kept: each reward is judged by itself.
  CDominyCmdElemResource::UnitReward(reward, 2, out);
  EXPECT_EQ(out[0], 0);
  EXPECT_EQ(out[1], 0);
  EXPECT_EQ(out[2], 6);
}

TEST_F(ResourceStep, CancelBacksOutAndWritesNothing) {
  CDominyCmdElemResource* step = Enter(0b111);
  // The amount is set in the window before the cancel, so the zeros below show that it was not
  // passed on.
  step->window.amounts[0] = 5;
  step->OnWindowEvent(kStepEventCancel);
  EXPECT_EQ(listener_.cancelled, 1);
  EXPECT_EQ(selection_->elementResults[0].amounts[0], 0);
  EXPECT_EQ(selection_->selectionCost[0], 0);
}

}  // namespace
