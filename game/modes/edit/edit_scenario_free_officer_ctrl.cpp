/*
 * Lets the player add free officers to a land of the scenario map and remove them again. Focus
 * moves along a chain from the map to the free-officer window and on to the officer list; each
 * window's handler drops events unless its own window is inputChild and no question is open.
 * StartFreeOfficerEditor has to hand over the map before any of this works. Edits reach the realm
 * at once, so OnMapEvent takes a backup before the window opens and OnMessageAnswer restores it
 * after a confirmed cancel.
 */
#include "game/modes/edit/edit_scenario_free_officer_ctrl.h"

#include "game/ui/pad_event.h"
#include "game/ui/screen_message.h"

void CEditScenarioFreeOfficerCtrl::SetUp() {
  SetUpEditorWindows(&landOfficers, &freeOfficers, &officerList, &card);
  Listen<CEditScenarioFreeOfficerCtrl, &CEditScenarioFreeOfficerCtrl::OnFreeOfficerWindowEvent>(&freeOfficers);
  Listen<CEditScenarioFreeOfficerCtrl, &CEditScenarioFreeOfficerCtrl::OnFreeOfficerListEvent>(&officerList);
  FillLandOfficers(&landOfficers, -1, kLandListFree);
  // Land -1 is no valid land, and FillLandOfficers answers it by falling back to
  // kLandListInfluence; the free mode therefore has to be set again after the call.
  landOfficers.listMode = kLandListFree;
}

void CEditScenarioFreeOfficerCtrl::TearDown() { TearDownEditorWindows(); }

bool CEditScenarioFreeOfficerCtrl::OnInput() {
  if (map == nullptr || inputChild != map) return false;
  // Reached only with the map in focus; true is answered only when a page key was taken.
  const int32_t step = ReadPageKeys();
  if (step == 0) return false;
  TurnLandOfficerPage(&landOfficers, step);
  PlayUiSe(kUiSeCursor);
  return true;
}

void CEditScenarioFreeOfficerCtrl::RefreshLandOfficers() { FillLandOfficers(&landOfficers, MapLand(), kLandListFree); }

void CEditScenarioFreeOfficerCtrl::StartFreeOfficerEditor(CEditScenarioLandMap* landMap) {
  // Set first, since the placing, the land mask and the focus below all work on this member.
  map = landMap;
  question = 0;
  listFocus = false;
  ListenToMap();
  PlaceScenarioMap(map, kScenarioMapEditorX, kScenarioMapEditorY, kScenarioMapEditorWidth, kScenarioMapEditorHeight,
                   kScenarioMapEditorScale, true);
  if (map != nullptr) SetLandMaskAll(map, true);
  RefreshLandOfficers();
  landOfficers.Activate(kTransitionOpenAtOnce);
  SetInputChild(map);
  ShowScreenMessage(kFreeOfficerEditorMessage, kFreeOfficerEditorMessageResource);
  SetScenarioHelp(kHelpFreeOfficerMap);
}

void CEditScenarioFreeOfficerCtrl::ResetFreeOfficerEditor() {
  question = 0;
  listFocus = false;
  ResetScreenMessage();
  CloseEditorWindows();
}

void CEditScenarioFreeOfficerCtrl::ShowEntryOnCard() {
  card.Show(GetFreeOfficerUnderCursor(&freeOfficers), -1, -1, -1);
}

void CEditScenarioFreeOfficerCtrl::OnMapEvent(int32_t event) {
  if (question != 0 || inputChild != map) return;
  if (event == 1) {
    const int32_t land = MapLand();
    if (land < 0) return;
    // One backup per entered land: a confirmed cancel undoes all additions and removals made since
    // then, not just the last one.
    BackupOfficerPlacement(&backup);
    SetFreeOfficerLand(&freeOfficers, land);
    freeOfficers.focused = true;
    freeOfficers.Activate(kTransitionOpenAtOnce);
    card.Activate(kTransitionOpenAtOnce);
    ShowEntryOnCard();
    SetInputChild(&freeOfficers);
    SetScenarioHelp(kHelpFreeOfficerWindow);
  } else if (event == 2) {
    CallWindowCallback(this);
  } else if (event >= 13 && event <= 16) {
    RefreshLandOfficers();
  }
}

void CEditScenarioFreeOfficerCtrl::CloseFreeOfficerWindow() {
  freeOfficers.focused = false;
  freeOfficers.Deactivate(kTransitionCloseAtOnce);
  if (officerList.IsShown()) officerList.Deactivate(kTransitionCloseAtOnce);
  card.Deactivate(kTransitionCloseAtOnce);
  listFocus = false;
  // The land officers window holds its own list of numbers, so it is filled again to show the
  // edits, or the placement just restored.
  RefreshLandOfficers();
  SetInputChild(map);
  SetScenarioHelp(kHelpFreeOfficerMap);
}

void CEditScenarioFreeOfficerCtrl::OnFreeOfficerWindowEvent(int32_t event) {
  if (question != 0 || inputChild != &freeOfficers) return;
  switch (event) {
    case 1:
      officerList.RebuildList();
      officerList.Activate(kTransitionOpenAtOnce);
      freeOfficers.focused = false;
      listFocus = true;
      SetInputChild(&officerList);
      card.Show(officerList.GetCurrentItem(), -1, -1, -1);
      SetScenarioHelp(kHelpFreeOfficerMap);
      return;
    case 2:
      Ask(kTextCancelPlacement);
      return;
    case 3:
      if (RemoveFreeOfficer(&freeOfficers)) ShowEntryOnCard();
      return;
    case 5:
    case 6:
      TurnFreeOfficerPage(&freeOfficers, event == 5 ? -1 : 1);
      ShowEntryOnCard();
      return;
    case 11:
      CloseFreeOfficerWindow();
      return;
    case 13:
    case 14:
      MoveFreeOfficerColumn(&freeOfficers, event == 13 ? -1 : 1);
      ShowEntryOnCard();
      return;
    default:
      return;
  }
}

void CEditScenarioFreeOfficerCtrl::OnFreeOfficerListEvent(int32_t event) {
  if (question != 0 || inputChild != &officerList) return;
  if (event == 1 || event == 2) {
    // A refused officer only changes the sound. The list closes and the focus returns to the
    // free-officer window just as after a cancel.
    if (event == 1 && !AddFreeOfficer(&freeOfficers, officerList.GetCurrentItem())) PlayUiSe(kUiSeRefused);
    officerList.Deactivate(kTransitionCloseAtOnce);
    FillFreeOfficers(&freeOfficers);
    freeOfficers.focused = true;
    listFocus = false;
    SetInputChild(&freeOfficers);
    ShowEntryOnCard();
    SetScenarioHelp(kHelpFreeOfficerWindow);
    return;
  }
  if (event == 5 || event == 6 || (event >= 13 && event <= 16)) card.Show(officerList.GetCurrentItem(), -1, -1, -1);
}

void CEditScenarioFreeOfficerCtrl::OnMessageAnswer(int32_t answer) {
  const int32_t asked = question;
  // Cleared before the answer is judged, so a no also ends the question; while it is set, the map
  // and window handlers ignore every event.
  question = 0;
  if (asked != kTextCancelPlacement || answer != kScenarioAnswerYes || inputChild != &freeOfficers) return;
  RestoreOfficerPlacement(&backup);
  CloseFreeOfficerWindow();
}
