/*
 * Runs the influence editing of a scenario by tying the map, the placement panel, the officer list
 * and the officer card to state transitions that live in free functions. A map event goes to
 * OnInfluenceMapEvent, and its outcome is carried out here as sound, help, notice, question or the
 * opening of the placement window. Input then passes from map to placement to officer list and
 * back the same way. Handlers check state.mode, inputChild and question to drop events that do not
 * belong to the current step; a pending question holds them off until OnMessageAnswer clears it.
 * StartInfluenceEditor must supply the map first.
 */
#include "game/modes/edit/edit_scenario_alliance_ctrl.h"

#include "game/data/state/influence_record.h"
#include "game/realm/realm_accessors.h"
#include "game/ui/pad_event.h"
#include "game/ui/screen_message.h"

void CEditScenarioAllianceCtrl::SetUp() {
  state = CEditScenarioAllianceState{};
  SetUpEditorWindows(&landOfficers, &placement, &officerList, &card);
  // Only the editor's own windows are hooked up here; the map is handed over later, so
  // StartInfluenceEditor does its own ListenToMap.
  Listen<CEditScenarioAllianceCtrl, &CEditScenarioAllianceCtrl::OnPlacementEvent>(&placement);
  Listen<CEditScenarioAllianceCtrl, &CEditScenarioAllianceCtrl::OnOfficerListEvent>(&officerList);
  ResetPlacement(&placement);
  FillLandOfficers(&landOfficers, -1, kLandListInfluence);
}

void CEditScenarioAllianceCtrl::TearDown() {
  state.pickedInfluence = -1;
  state.pickedOfficer = -1;
  TearDownEditorWindows();
}

bool CEditScenarioAllianceCtrl::OnInput() {
  // The range test relies on the order of the mode values. Page keys count only while the map
  // itself has the input, so they cannot turn the land's officer page under an open placement
  // window.
  if (state.mode < kAllianceBrowse || state.mode > kAllianceLandLordPicked || map == nullptr ||
      inputChild != map) {
    return false;
  }
  const int32_t step = ReadPageKeys();
  if (step == 0) return false;
  TurnLandOfficerPage(&landOfficers, step);
  PlayUiSe(kUiSeCursor);
  return true;
}

void CEditScenarioAllianceCtrl::OnUpdate() {
  if (!state.mapUpdate || state.mode == kAllianceIdle || map == nullptr) return;
  RefreshInfluenceMap(&state, &colours);
  ShowScenarioLandColours(map, colours);
}

void CEditScenarioAllianceCtrl::StartInfluenceEditor(CEditScenarioLandMap* landMap) {
  map = landMap;
  // The leading :: below picks the free function that prepares the state; without it the name
  // would find this member, which takes a map.
  question = 0;
  ::StartInfluenceEditor(&state);
  ListenToMap();
  PlaceScenarioMap(map, kScenarioMapEditorX, kScenarioMapEditorY, kScenarioMapEditorWidth, kScenarioMapEditorHeight,
                   kScenarioMapEditorScale, true);
  if (map != nullptr) SetLandMaskAll(map, true);
  RefreshLandOfficers();
  landOfficers.Activate(kTransitionOpenAtOnce);
  SetInputChild(map);
  ShowScreenMessage(kInfluenceEditorMessage, kInfluenceEditorMessageResource);
  const int32_t land = MapLand();
  SetScenarioHelp(land >= 0 && GetLandHolderInfluence(land) >= 0 ? kHelpBrowseOwn : kHelpBrowseUnheld);
}

void CEditScenarioAllianceCtrl::ResetInfluenceEditor() {
  ::ResetInfluenceEditor(&state);
  question = 0;
  ResetScreenMessage();
  CloseEditorWindows();
}

void CEditScenarioAllianceCtrl::RefreshLandOfficers() { FillLandOfficers(&landOfficers, MapLand(), kLandListInfluence); }

void CEditScenarioAllianceCtrl::OnMapEvent(int32_t event) {
  if (question != 0) return;
  // Kept so that the placement window opens only on the step into placement mode, not at each
  // later event in that mode.
  const int32_t before = state.mode;
  const InfluenceMapOutcome outcome = ::OnInfluenceMapEvent(&state, &placement, event, MapLand());
  if (outcome.sound >= 0) PlayUiSe(outcome.sound);
  if (outcome.refreshLand) RefreshLandOfficers();
  if (outcome.help >= 0) SetScenarioHelp(outcome.help);
  if (outcome.text != 0) ShowScenarioNotice(outcome.text);
  if (outcome.question != 0) Ask(outcome.question);
  if (outcome.ended) {
    CallWindowCallback(this);
    return;
  }
  if (state.mode == kAlliancePlacement && before != kAlliancePlacement) OpenPlacementWindow();
}

void CEditScenarioAllianceCtrl::OpenPlacementWindow() {
  const int32_t land = placement.land;
  const int32_t influence = GetLandHolderInfluence(land);
  officerList.SetFilterParamAt(kEditSnrLandSlot, land);
  // An influence outside 0..kInfluenceCount - 1 is filtered as -1. Both filters have to be set
  // before RebuildList reads them.
  officerList.SetFilterParamAt(kEditSnrInfluenceSlot, influence >= 0 && influence < kInfluenceCount ? influence : -1);
  officerList.RebuildList();
  placement.focused = true;
  placement.Activate(kTransitionOpenAtOnce);
  card.Activate(kTransitionOpenAtOnce);
  ShowSlotOnCard();
  SetInputChild(&placement);
}

void CEditScenarioAllianceCtrl::ShowSlotOnCard() {
  const int32_t column = placement.column;
  const int32_t influence = GetLandHolderInfluence(placement.land);
  card.Show(placement.slots[column].officer, placement.slots[0].officer, influence, column);
}

void CEditScenarioAllianceCtrl::HelpForPlacement() const {
  SetScenarioHelp(HasPlacementOfficer(&placement) ? kHelpPlacementFilled : kHelpPlacementEmpty);
}

void CEditScenarioAllianceCtrl::ClosePlacementWindow() {
  // The slots still name the placed officers here, so they are given back to the list before
  // ResetPlacement runs.
  for (const PlacementSlot& slot : placement.slots) officerList.Hide(slot.officer, false);
  officerList.ResetPlaceFilters();
  placement.focused = false;
  placement.Deactivate(kTransitionCloseAtOnce);
  if (officerList.IsShown()) officerList.Deactivate(kTransitionCloseAtOnce);
  card.Deactivate(kTransitionCloseAtOnce);
  ResetPlacement(&placement);
  RefreshLandOfficers();
  SetInputChild(map);
}

void CEditScenarioAllianceCtrl::OnPlacementEvent(int32_t event) {
  if (question != 0 || state.mode != kAlliancePlacement) return;
  switch (event) {
    case 1:
      // Officers already in a slot, the current column's included, are left out of the list, so
      // none can be picked twice.
      for (const PlacementSlot& slot : placement.slots) officerList.Hide(slot.officer, true);
      officerList.RebuildList();
      officerList.Activate(kTransitionOpenAtOnce);
      placement.focused = false;
      SetInputChild(&officerList);
      card.Show(officerList.GetCurrentItem(), placement.slots[0].officer, GetLandHolderInfluence(placement.land),
                placement.column);
      return;
    case 2:
      Ask(kTextCancelPlacement);
      return;
    case 3: {
      // Read before the slot is cleared, since the officer must be shown in the list again
      // afterwards.
      const int32_t officer = placement.slots[placement.column].officer;
      if (!ClearPlacementSlot(&placement)) return;
      officerList.Hide(officer, false);
      officerList.RebuildList();
      ShowSlotOnCard();
      HelpForPlacement();
      return;
    }
    case 11:
    case 12: {
      // A refused placement stays open with its slots untouched by this handler.
      if (!ApplyPlacement(&placement)) {
        PlayUiSe(kUiSeRefused);
        return;
      }
      // EndPlacement works on the placement, so it has to come before ClosePlacementWindow resets
      // it.
      const int32_t help = EndPlacement(&state, &placement, event == 12);
      ClosePlacementWindow();
      SetScenarioHelp(help);
      return;
    }
    case 13:
    case 14:
      MovePlacementColumn(&placement, event == 13 ? -1 : 1);
      ShowSlotOnCard();
      return;
    case 15:
    case 16:
      StepPlacementCode(&placement, event == 15 ? -1 : 1);
      ShowSlotOnCard();
      return;
    default:
      return;
  }
}

void CEditScenarioAllianceCtrl::OnOfficerListEvent(int32_t event) {
  if (question != 0 || state.mode != kAlliancePlacement || inputChild != &officerList) return;
  if (event == 1 || event == 2) {
    if (event == 1) {
      // The replaced officer returns to the list only once the new one is accepted. With officer
      // 12 in the slot and 30 picked, 12 is unhidden here and 30 is hidden when event 1 of the
      // placement next opens the list. Event 2 skips this and keeps the slot.
      const int32_t previous = placement.slots[placement.column].officer;
      if (!PutPlacementOfficer(&placement, officerList.GetCurrentItem())) {
        PlayUiSe(kUiSeRefused);
        return;
      }
      officerList.Hide(previous, false);
    }
    officerList.Deactivate(kTransitionCloseAtOnce);
    placement.focused = true;
    SetInputChild(&placement);
    ShowSlotOnCard();
    HelpForPlacement();
    return;
  }
  // Moving through the list only previews the officer on the card; the slot is unchanged.
  if (event == 5 || event == 6 || (event >= 13 && event <= 16)) {
    card.Show(officerList.GetCurrentItem(), placement.slots[0].officer, GetLandHolderInfluence(placement.land),
              placement.column);
  }
}

void CEditScenarioAllianceCtrl::OnMessageAnswer(int32_t answer) {
  // Cleared before the answer is handled, so window events are accepted again whatever the answer
  // was.
  const int32_t asked = question;
  question = 0;
  if (asked == kTextDissolveInfluence) {
    if (ConfirmDissolveInfluence(&state, answer)) {
      RefreshLandOfficers();
      SetScenarioHelp(kHelpBrowseUnheld);
    }
  } else if (asked == kTextCancelPlacement && answer == kScenarioAnswerYes && state.mode == kAlliancePlacement) {
    // Ends the placement without ApplyPlacement, so the chosen slots are dropped; any answer but
    // yes leaves the window open.
    const int32_t help = EndPlacement(&state, &placement, false);
    ClosePlacementWindow();
    SetScenarioHelp(help);
  }
}
