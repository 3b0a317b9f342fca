#include "game/modes/edit/edit_scenario_free_officer_ctrl.h"

#include "engine/core/pad_state_block.h"
#include "game/ui/pad_event.h"
#include "game/ui/screen_message.h"

namespace {

constexpr float kFreeWindowX = 97.0f;
constexpr float kFreeWindowY = 136.0f;
constexpr float kFreeListY = 138.0f;
constexpr float kFreeCardX = 905.0f;
constexpr float kFreeCardY = 200.0f;
constexpr uint32_t kFreePadPageBack = 0x40000;
constexpr uint32_t kFreePadPageForward = 0x80000;

}  // namespace

void CEditScenarioFreeOfficerCtrl::SetUp() {
  for (CWindow* window : {static_cast<CWindow*>(&landOfficers), static_cast<CWindow*>(&freeOfficers),
                          static_cast<CWindow*>(&officerList), static_cast<CWindow*>(&card)}) {
    if (!IsChild(window)) AddChild(window);
  }
  PlaceDominyWindow(&landOfficers, kFreeWindowX, kFreeWindowY);
  PlaceDominyWindow(&freeOfficers, kFreeWindowX, kFreeWindowY);
  PlaceDominyWindow(&officerList, kFreeWindowX, kFreeListY);
  PlaceDominyWindow(&card, kFreeCardX, kFreeCardY);
  freeOfficers.eventTarget = this;
  freeOfficers.eventHandler = [](void* target, int32_t event) {
    static_cast<CEditScenarioFreeOfficerCtrl*>(target)->OnFreeOfficerWindowEvent(event);
  };
  officerList.eventTarget = this;
  officerList.eventHandler = [](void* target, int32_t event) {
    static_cast<CEditScenarioFreeOfficerCtrl*>(target)->OnOfficerListEvent(event);
  };
  officerList.SetUp();
  officerList.ResetPlaceFilters();
  FillLandOfficers(&landOfficers, -1, kLandListFree);
  landOfficers.listMode = kLandListFree;
}

void CEditScenarioFreeOfficerCtrl::TearDown() {
  for (CWindow* window : {static_cast<CWindow*>(&landOfficers), static_cast<CWindow*>(&freeOfficers),
                          static_cast<CWindow*>(&officerList), static_cast<CWindow*>(&card)}) {
    RemoveChild(window);
  }
  ClearInputChild();
}

bool CEditScenarioFreeOfficerCtrl::OnInput() {
  if (map == nullptr || inputChild != map) return false;
  const PadStateBlock* pads = GetPadStateBlock();
  const uint32_t pulsed = GetPressed(pads, 0) | GetRepeat(pads, 0);
  const int32_t step = (pulsed & kFreePadPageBack) != 0 ? -1 : ((pulsed & kFreePadPageForward) != 0 ? 1 : 0);
  if (step == 0) return false;
  TurnLandOfficerPage(&landOfficers, step);
  PlayUiSe(kUiSeCursor);
  return true;
}

void CEditScenarioFreeOfficerCtrl::RefreshLandOfficers() { FillLandOfficers(&landOfficers, MapLand(), kLandListFree); }

void CEditScenarioFreeOfficerCtrl::StartFreeOfficerEditor(CEditScenarioLandMap* landMap) {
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
  for (CDominyWindowBase* window : {static_cast<CDominyWindowBase*>(&landOfficers),
                                    static_cast<CDominyWindowBase*>(&freeOfficers),
                                    static_cast<CDominyWindowBase*>(&officerList),
                                    static_cast<CDominyWindowBase*>(&card)}) {
    if (window->IsShown()) window->Deactivate(kTransitionCloseAtOnce);
  }
  ClearInputChild();
}

void CEditScenarioFreeOfficerCtrl::ShowEntryOnCard() {
  card.Show(GetFreeOfficerUnderCursor(&freeOfficers), -1, -1, -1);
}

void CEditScenarioFreeOfficerCtrl::OnMapEvent(int32_t event) {
  if (question != 0 || inputChild != map) return;
  if (event == 1) {
    const int32_t land = MapLand();
    if (land < 0) return;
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

void CEditScenarioFreeOfficerCtrl::OnOfficerListEvent(int32_t event) {
  if (question != 0 || inputChild != &officerList) return;
  if (event == 1 || event == 2) {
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
  question = 0;
  if (asked != kTextCancelPlacement || answer != kScenarioAnswerYes || inputChild != &freeOfficers) return;
  RestoreOfficerPlacement(&backup);
  CloseFreeOfficerWindow();
}
