/*
 * Carries the player through four stages of focus: the map, the group list, the placement window
 * and the officer chooser. Each window handler first checks that no question is pending and that
 * its own window holds inputChild, so a late or misdirected event changes nothing. Slots are
 * edited only inside the placement window and reach the realm on event 11, whereas dissolving a
 * group from the list takes effect at once. Both a successful apply and a confirmed cancel leave
 * through CloseWanderingPlacement, which undoes what opening and choosing set up.
 */
#include "game/modes/edit/edit_scenario_vagavond_ctrl.h"

#include "game/ui/pad_event.h"
#include "game/ui/screen_message.h"

void CEditScenarioVagavondCtrl::SetUp() {
  SetUpEditorWindows(&groups, &placement, &officerList, &card);
  Listen<CEditScenarioVagavondCtrl, &CEditScenarioVagavondCtrl::OnWanderingGroupEvent>(&groups);
  Listen<CEditScenarioVagavondCtrl, &CEditScenarioVagavondCtrl::OnWanderingPlacementEvent>(&placement);
  Listen<CEditScenarioVagavondCtrl, &CEditScenarioVagavondCtrl::OnWanderingOfficerListEvent>(&officerList);
  ResetWanderingPlacement(&placement);
  // The groups array has no initialiser, so this fill without a land gives it its first defined
  // contents: every entry -1 and count 0.
  FillWanderingGroups(&groups, -1);
}

void CEditScenarioVagavondCtrl::TearDown() { TearDownEditorWindows(); }

void CEditScenarioVagavondCtrl::StartWanderingGroupEditor(CEditScenarioLandMap* landMap) {
  map = landMap;
  question = 0;
  listFocus = false;
  ListenToMap();
  PlaceScenarioMap(map, kScenarioMapEditorX, kScenarioMapEditorY, kScenarioMapEditorWidth, kScenarioMapEditorHeight,
                   kScenarioMapEditorScale, true);
  if (map != nullptr) SetLandMaskAll(map, true);
  FillWanderingGroups(&groups, MapLand());
  groups.Activate(kTransitionOpenAtOnce);
  // The list is visible from here on, but input stays with the map until event 1 hands it over.
  SetInputChild(map);
  ShowScreenMessage(kWanderingEditorMessage, kWanderingEditorMessageResource);
  SetScenarioHelp(kHelpWanderingMap);
}

void CEditScenarioVagavondCtrl::ResetWanderingGroupEditor() {
  question = 0;
  listFocus = false;
  ResetScreenMessage();
  CloseEditorWindows();
}

void CEditScenarioVagavondCtrl::OnMapEvent(int32_t event) {
  if (question != 0 || inputChild != map) return;
  if (event == 1) {
    SetInputChild(&groups);
    SetScenarioHelp(kHelpWanderingGroups);
  } else if (event == 2) {
    CallWindowCallback(this);
  } else if (event >= 13 && event <= 16 && MapLand() != groups.land) {
    // A refill puts the list cursor back on row 0, so moves within the same land skip it.
    FillWanderingGroups(&groups, MapLand());
  }
}

void CEditScenarioVagavondCtrl::ShowSlotOnCard() {
  card.Show(placement.slots[placement.column].officer, placement.slots[0].officer, placement.group,
            placement.column);
}

void CEditScenarioVagavondCtrl::OnWanderingGroupEvent(int32_t event) {
  if (question != 0 || inputChild != &groups) return;
  if (event == 1) {
    // Three outcomes: 0 goes on, a positive value is a text shown as a notice, and -1 stops
    // silently. Founding a group with 30 influences returns 1365, and the focus stays on the list.
    const int32_t refusal = OpenWanderingPlacement(&groups, &placement);
    if (refusal > 0) ShowScenarioNotice(refusal);
    if (refusal != 0) return;
    PlayUiSe(kUiSeDecide);
    officerList.SetFilterParamAt(kEditSnrLandSlot, placement.land);
    // For a new group this value is -1.
    officerList.SetFilterParamAt(kEditSnrInfluenceSlot, placement.group);
    officerList.RebuildList();
    placement.focused = true;
    placement.Activate(kTransitionOpenAtOnce);
    card.Activate(kTransitionOpenAtOnce);
    ShowSlotOnCard();
    SetInputChild(&placement);
    SetScenarioHelp(HasWanderingPlacementOfficer(&placement) ? kHelpWanderingFilled : kHelpWanderingEmpty);
  } else if (event == 2) {
    SetInputChild(map);
    SetScenarioHelp(kHelpWanderingMap);
  } else if (event == 3) {
    DissolveGroupUnderCursor(&groups);
  }
}

void CEditScenarioVagavondCtrl::CloseWanderingPlacement() {
  // The slots still name the hidden officers here; resetting the placement first would lose those
  // numbers and leave the officers hidden in the chooser.
  for (const WanderingGroupSlot& slot : placement.slots) officerList.Hide(slot.officer, false);
  officerList.ResetPlaceFilters();
  placement.focused = false;
  placement.Deactivate(kTransitionCloseAtOnce);
  if (officerList.IsShown()) officerList.Deactivate(kTransitionCloseAtOnce);
  card.Deactivate(kTransitionCloseAtOnce);
  listFocus = false;
  const int32_t land = groups.land;
  ResetWanderingPlacement(&placement);
  // Refilling makes a newly created group appear and returns the cursor to row 0.
  FillWanderingGroups(&groups, land);
  SetInputChild(&groups);
  SetScenarioHelp(kHelpWanderingGroups);
}

void CEditScenarioVagavondCtrl::OnWanderingPlacementEvent(int32_t event) {
  if (question != 0 || inputChild != &placement) return;
  switch (event) {
    case 1:
      // Officers already in any slot are hidden before the rebuild, so the chooser does not offer
      // them a second time.
      for (const WanderingGroupSlot& slot : placement.slots) officerList.Hide(slot.officer, true);
      officerList.RebuildList();
      officerList.Activate(kTransitionOpenAtOnce);
      placement.focused = false;
      listFocus = true;
      SetInputChild(&officerList);
      card.Show(officerList.GetCurrentItem(), placement.slots[0].officer, placement.group, placement.column);
      return;
    case 2:
      // Nothing closes yet; OnMessageAnswer does that on a yes.
      Ask(kTextCancelPlacement);
      return;
    case 3: {
      // Read before clearing, which wipes the number needed to show the officer in the chooser
      // again.
      const int32_t officer = placement.slots[placement.column].officer;
      if (!ClearWanderingSlot(&placement)) return;
      officerList.Hide(officer, false);
      officerList.RebuildList();
      ShowSlotOnCard();
      return;
    }
    case 11:
      if (!ApplyWanderingPlacement(&placement)) {
        PlayUiSe(kUiSeRefused);
        return;
      }
      CloseWanderingPlacement();
      return;
    case 13:
    case 14:
      MoveWanderingPlacementColumn(&placement, event == 13 ? -1 : 1);
      ShowSlotOnCard();
      return;
    default:
      return;
  }
}

void CEditScenarioVagavondCtrl::OnWanderingOfficerListEvent(int32_t event) {
  if (question != 0 || inputChild != &officerList) return;
  if (event == 1 || event == 2) {
    if (event == 1) {
      // Taken before the slot is overwritten: the replaced officer becomes selectable again, while
      // the new one is hidden the next time the chooser opens.
      const int32_t previous = placement.slots[placement.column].officer;
      if (!PutWanderingSlotOfficer(&placement, officerList.GetCurrentItem())) {
        PlayUiSe(kUiSeRefused);
        return;
      }
      officerList.Hide(previous, false);
    }
    // Choice and cancel share this way back; a cancel arrives with the slots untouched.
    officerList.Deactivate(kTransitionCloseAtOnce);
    placement.focused = true;
    listFocus = false;
    SetInputChild(&placement);
    ShowSlotOnCard();
    SetScenarioHelp(HasWanderingPlacementOfficer(&placement) ? kHelpWanderingFilled : kHelpWanderingEmpty);
    return;
  }
  if (event == 5 || event == 6 || (event >= 13 && event <= 16)) {
    // Browsing only previews the officer on the card; the slot changes on event 1.
    card.Show(officerList.GetCurrentItem(), placement.slots[0].officer, placement.group, placement.column);
  }
}

void CEditScenarioVagavondCtrl::OnMessageAnswer(int32_t answer) {
  // Cleared whatever the answer, because a pending question blocks every window handler; the copy
  // keeps which question was asked.
  const int32_t asked = question;
  question = 0;
  if (asked == kTextCancelPlacement && answer == kScenarioAnswerYes && inputChild == &placement) {
    CloseWanderingPlacement();
  }
}
