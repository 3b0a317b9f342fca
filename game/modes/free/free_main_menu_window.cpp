/*
 * Runs the free menu as a chain of child windows in which one holds the input at a time. A child
 * reports through a callback or an event handler, and the matching method closes it, stores its
 * answer and opens the next one. The army entries lead to the army sheet, the others to a scenario
 * choice and then the event sheet. Both sheets share the land window and the costume list, so
 * battleType, previewFromEventList and the land window's callback record which side is in use.
 * OnUpdate steps the online prompts and the delayed officer preview.
 */
#include "game/modes/free/free_main_menu_window.h"

#include "game/app/frame.h"
#include "game/data/state/battle_request.h"
#include "game/modes/free/free_battle_settings.h"
#include "game/modes/free/free_battle_setup.h"
#include "game/modes/edit/model_viewer_context.h"
#include "game/data/tables/text_tables.h"
#include "game/modes/gallery/screens/gallery_chara.h"
#include "game/ui/list_data_base.h"
#include "game/ui/ui_state.h"

// Sections: set-up and tear-down, opening, the battle type, the army sheet,
// the event sheet, the update.

namespace {

// Deactivation kinds of the children: the menu closes at once, the sheets
// and select windows with their closing animation.
constexpr int32_t kMenuOpenKind = kTransitionOpenAtOnce;
constexpr int32_t kMenuCloseKind = kTransitionFadeOut;

// The children report through plain function pointers. SetUp registers `this` as their target,
// which is what makes the cast back to the menu valid here and in the forwarders below.
void OnBattleTypeEvent(void* target, int32_t event) {
  static_cast<CFreeMainMenuWindow*>(target)->OnBattleTypeMenu(event);
}
void OnArmySettings(void* window) { static_cast<CFreeMainMenuWindow*>(window)->OnArmySettingsResult(); }
void OnEventSettings(void* window) { static_cast<CFreeMainMenuWindow*>(window)->OnEventSettingsResult(); }
void OnEventSelect(void* window) {
  auto* menu = static_cast<CFreeMainMenuWindow*>(window);
  menu->OnEventBattleSelected(menu->eventSelect.chosenScenario);
}
void OnRequestSelect(void* window) {
  auto* menu = static_cast<CFreeMainMenuWindow*>(window);
  menu->OnRequestBattleSelected(menu->requestSelect.chosenScenario);
}

void OnArmyLand(void* window) { static_cast<CFreeMainMenuWindow*>(window)->OnArmyLandChosen(); }
void OnPositions(void* window) { static_cast<CFreeMainMenuWindow*>(window)->OnPositionResult(); }
void OnArmyOfficerEvent(void* target, int32_t event) {
  static_cast<CFreeMainMenuWindow*>(target)->OnArmyOfficerChosen(event);
}
// SetUp does not register this one: OpenLandSelect puts it in the place of OnArmyLand when the
// event sheet asks for a land.
void OnEventLand(void* window) { static_cast<CFreeMainMenuWindow*>(window)->OnEventLandChosen(); }
void OnEventOfficerEvent(void* target, int32_t event) {
  static_cast<CFreeMainMenuWindow*>(target)->OnEventOfficerChosen(event);
}
void OnCostumeList(void* window) { static_cast<CFreeMainMenuWindow*>(window)->OnCostumeListClosed(); }
// Whatever the player answered, the online handlers read it from the
// message window; the menu only learns that an answer came.
void OnFreeMenuAskAnswered(void* window) { static_cast<CFreeMainMenuWindow*>(window)->menuStep = kFreeMenuStepAnswered; }

// Where the character lists stand on the screen.
constexpr float kCharaListX = 97.0f;
constexpr float kCharaListY = 136.0f;
// The officer list opens at once and steps aside while another window
// takes the pads.
constexpr int32_t kOfficerListOpenKind = 5;
constexpr int32_t kOfficerListCloseKind = 18;
// The costume list opens like the officer lists and closes with the
// inactive look of the menus.
constexpr int32_t kCostumeListCloseKind = 14;
// The help on the officers with costumes, and on the others.
constexpr int32_t kOfficerCostumeHelp = 95;
// The list events that count as a cursor move. Each hides the preview and starts its delay again.
constexpr int32_t kOfficerCursorMoves[] = {5, 6, 13, 14, 15, 16};

// The model viewer shows the officer under a character list's cursor;
// anything else on a line (the random line) shows nothing.
void ShowPreviewOfficer(int32_t officer) {
  // The early return changes neither `visible` nor the person, so an empty display rests on an
  // earlier PreviewOff.
  if (officer < 0 || officer > kViewerLastOfficer) return;
  ModelViewerContext* viewer = GetModelViewerContext();
  viewer->visible = 1;
  SetViewerPerson(viewer, officer, false, false);
}
// The display off while the cursor moves or the list closes; the model
// stays loaded.
void PreviewOff() { GetModelViewerContext()->visible = 0; }

void Help(int32_t id) { SetCurFrameMessageOwner(id, false); }
void OfficerHelp(int32_t item) { Help(item >= 0 && item < kFreeMainOfficers ? kOfficerCostumeHelp : kFreeMenuHelp); }
void Guide(int32_t id) { SetScreenGuide(id, 0, -1); }

}  // namespace

CFreeMainMenuWindow::CFreeMainMenuWindow() = default;

// ------------------------------------------------------- set-up and tear-down ---

void CFreeMainMenuWindow::SetUp() {
  battleTypeMenu.SetUp();
  positionWin.SetUp();
  eventSelect.SetUp();
  requestSelect.SetUp();
  armySettings.SetUp();
  landSelect.SetUp();
  armyCharaList.SetUp();
  eventSettings.SetUp();
  eventCharaList.SetUp();
  onlineMatchingMenu.SetUp();
  netWaitingWin.SetUp();
  costumeList.SetUp();
  netWaitingWin.x = kFreeNetWaitingX;
  netWaitingWin.y = kFreeNetWaitingY;
  // The three lists share one place because the costume list takes over from the officer list it
  // was opened from.
  CDominyWindowBase* lists[] = {&costumeList, &armyCharaList, &eventCharaList};
  for (CDominyWindowBase* list : lists) {
    list->x = kCharaListX;
    list->y = kCharaListY;
  }

  AddChild(&costumeList);
  AddChild(&battleTypeMenu);
  AddChild(&positionWin);
  AddCtrlChild(&eventSelect);
  AddCtrlChild(&requestSelect);
  AddChild(&armySettings);
  AddCtrlChild(&landSelect);
  AddChild(&armyCharaList);
  AddChild(&eventSettings);
  AddChild(&eventCharaList);
  AddChild(&onlineMatchingMenu);
  AddChild(&netWaitingWin);
  SetInputChild(&battleTypeMenu);

  battleTypeMenu.eventTarget = this;
  battleTypeMenu.eventHandler = &OnBattleTypeEvent;
  SetWindowCallback(&armySettings, this, &OnArmySettings);
  SetWindowCallback(&eventSettings, this, &OnEventSettings);
  SetWindowCallback(&eventSelect, this, &OnEventSelect);
  SetWindowCallback(&requestSelect, this, &OnRequestSelect);
  // Only the starting value: OpenLandSelect sets the callback again each time the window opens.
  SetWindowCallback(&landSelect, this, &OnArmyLand);
  SetWindowCallback(&positionWin, this, &OnPositions);
  SetWindowCallback(&costumeList, this, &OnCostumeList);
  armyCharaList.eventTarget = this;
  armyCharaList.eventHandler = &OnArmyOfficerEvent;
  eventCharaList.eventTarget = this;
  eventCharaList.eventHandler = &OnEventOfficerEvent;
  previewFromEventList = 0;
  previewDelay = 0;
  goToBattle = 0;
  menuStep = kFreeMenuStepIdle;

  // This call is handed the army sheet alone, so the event sheet's share of the settings is copied
  // below.
  RestoreFreeSettings(&armySettings);
  const FreeBattleSettings* settings = GetFreeBattleSettings();
  // Settings that are missing, not valid or left by an army battle are passed over, and the event
  // sheet keeps what its own SetUp gave it.
  if (settings != nullptr && settings->valid == 1 &&
      (settings->mode == kFreeModeEvent || settings->mode == kFreeModeRequest)) {
    eventSettings.difficulty = settings->difficulty;
    eventSettings.allyLevel = settings->allyLevel;
    eventSettings.enemyLevel = settings->enemyLevel;
    // An event or request battle has a single chosen officer, taken from the first slot of army A.
    eventSettings.officer = settings->armyA[0];
  }
}

void CFreeMainMenuWindow::TearDown() {
  // The casts give the children, which are of different classes, the one element type that a
  // braced list in a range-for needs.
  for (CWindow* child : {static_cast<CWindow*>(&battleTypeMenu), static_cast<CWindow*>(&positionWin),
                         static_cast<CWindow*>(&eventSelect),
                         static_cast<CWindow*>(&requestSelect), static_cast<CWindow*>(&armySettings),
                         static_cast<CWindow*>(&landSelect), static_cast<CWindow*>(&armyCharaList),
                         static_cast<CWindow*>(&eventSettings), static_cast<CWindow*>(&eventCharaList),
                         static_cast<CWindow*>(&onlineMatchingMenu), static_cast<CWindow*>(&netWaitingWin),
                         static_cast<CWindow*>(&costumeList)}) {
    RemoveChild(child);
  }
  ClearWindowCallback(&costumeList);
  eventSelect.TearDown();
  requestSelect.TearDown();
  landSelect.TearDown();
  // Focus may have made any of the detached windows the input child, so it is cleared without a
  // test.
  ClearInputChild();
  previewFromEventList = 0;
  previewPending = 0;
  previewDelay = 0;
}

// ------------------------------------------------------------------- opening ---

void CFreeMainMenuWindow::Open(int32_t open, int32_t guide, int32_t) {
  // Only the battle type menu is switched here. The sheets, select windows and lists open later,
  // from the events it reports.
  if (open != 0) {
    battleTypeMenu.Activate(kMenuOpenKind);
    battleTypeMenu.SetCursorLook(true);
  } else {
    battleTypeMenu.Deactivate(kTransitionCloseAtOnce);
    battleTypeMenu.SetCursorLook(false);
  }
  if (guide != 0) {
    Guide(kFreeMenuGuide);
    Help(kFreeMenuHelp);
  }
}

// Moves the input but shows and hides nothing, so each caller pairs it with an Open or Activate of
// the same window.
void CFreeMainMenuWindow::Focus(CUIWindow* window) {
  SetInputChild(window);
  window->SetFocusWindow(true);
}

// CFreeFrame starts closing on this call and reads goToBattle only some updates later, to pick its
// ending. Each caller therefore sets goToBattle first, and it must keep its value afterwards.
void CFreeMainMenuWindow::ReportToOwner() {
  if (callback != nullptr) callback(userData);
}

// The common way back to the first menu: from the army sheet, and from an event or request choice
// that reported no scenario.
void CFreeMainMenuWindow::ReturnToBattleTypeMenu() {
  battleTypeMenu.Activate(kMenuOpenKind);
  battleTypeMenu.SetCursorLook(true);
  Focus(&battleTypeMenu);
  Guide(kFreeMenuGuide);
  Help(kFreeMenuHelp);
}

// ----------------------------------------------------------- the battle type ---

void CFreeMainMenuWindow::OnBattleTypeMenu(int32_t event) {
  if (event == 2) {
    // Backing out here leaves free mode: with 0 the frame ends with kFreeFrameLeave.
    goToBattle = 0;
    ReportToOwner();
    return;
  }
  if (event != 1) return;
  const int32_t entry = battleTypeMenu.GetCurrentItem();
  // Tested before battleType is written, so a line outside the entries leaves the menu open and
  // the type as it was.
  if (entry < kFreeBattleArmyA || entry > kFreeBattleRequest) return;
  battleType = entry;
  battleTypeMenu.Deactivate(kMenuCloseKind);
  battleTypeMenu.SetCursorLook(false);
  switch (entry) {
    case kFreeBattleArmyA:
    case kFreeBattleArmyB:
      GetBattleRequest()->battleId = static_cast<int16_t>(entry);
      Focus(&armySettings);
      // The sheet and the position window get the same comparison, so they agree on the player's
      // side.
      OpenFreeSettingsWindow(&armySettings, true, entry == kFreeBattleArmyA);
      PreparePositionWindow(&positionWin, entry == kFreeBattleArmyA);
      break;
    case kFreeBattleEvent:
      eventSelect.Open(1, 0, 1);
      Focus(&eventSelect);
      break;
    default:
      requestSelect.Open(1, 0, 1);
      Focus(&requestSelect);
      break;
  }
}

// ------------------------------------------------------------- the army sheet ---

void CFreeMainMenuWindow::OnArmySettingsResult() {
  switch (armySettings.result) {
    case kFreeAttackBack:
      // Back, land and positions each close the sheet before the next window opens, and the way
      // back opens it again.
      OpenFreeSettingsWindow(&armySettings, false, false);
      ReturnToBattleTypeMenu();
      break;
    case kFreeAttackStart:
      // The menu keeps the held second player off: only an officer in the
      // second player's slot makes a two-player battle.
      GetBattleRequest()->pendingFlag = 0;
      // The sheet is not closed on this path, since the owner's callback ends the whole menu under
      // a fade.
      goToBattle = 1;
      ReportToOwner();
      break;
    case kFreeAttackLand:
      OpenFreeSettingsWindow(&armySettings, false, false);
      // Scenario -1 is not 71, so the filter parameter becomes 0 and land 16 stays on offer.
      OpenLandSelect(true, -1, &OnArmyLand);
      break;
    case kFreeAttackPositions:
      OpenFreeSettingsWindow(&armySettings, false, false);
      OpenPositionWindow(&positionWin, true, true, battleType == kFreeBattleArmyA, armySettings.twoPlayers != 0);
      Focus(&positionWin);
      PreparePositionWindow(&positionWin, battleType == kFreeBattleArmyA);
      break;
    default: break;
  }
}

// ---------------------------------------------------------- the positions ---

void CFreeMainMenuWindow::OnPositionResult() {
  // The window steps aside either way: the officer list reopens it once
  // it has its answer.
  OpenPositionWindow(&positionWin, false, false, positionWin.playerInArmyA != 0, positionWin.twoPlayers != 0);
  // Every result other than back goes on to the officer list.
  if (positionWin.result == kFreePositionBack) {
    Focus(&armySettings);
    // No current entry counts as not army A.
    OpenFreeSettingsWindow(&armySettings, true, battleTypeMenu.GetCurrentItem() == kFreeBattleArmyA);
    return;
  }
  Focus(&armyCharaList);
  armyCharaList.Activate(kOfficerListOpenKind);
  // No cursor move has been reported yet, so the officer is shown directly instead of through the
  // delay in StepPreview.
  ShowPreviewOfficer(armyCharaList.GetCurrentItem());
  OfficerHelp(armyCharaList.GetCurrentItem());
}

// Dropping previewPending matters as much as hiding the model: a preview still waiting would turn
// the display on again once its delay ran out, with the list already closed.
void CFreeMainMenuWindow::CloseArmyOfficerList() {
  armyCharaList.Deactivate(kOfficerListCloseKind);
  previewFromEventList = 0;
  previewPending = 0;
  previewDelay = 0;
  PreviewOff();
}

void CFreeMainMenuWindow::ReopenPositions() {
  // Unlike the way in from the army sheet, this does not call PreparePositionWindow, so the window
  // goes on with the officer that PlacePositionOfficer has just been given.
  OpenPositionWindow(&positionWin, true, true, battleType == kFreeBattleArmyA, armySettings.twoPlayers != 0);
  Focus(&positionWin);
}

void CFreeMainMenuWindow::OpenCostumeList(int32_t officer, bool fromEventList) {
  // Only the officers 0..99 have costumes.
  if (officer < 0 || officer >= kFreeMainOfficers) return;
  // Also the way back: OnCostumeListClosed reads this to pick the officer list to reopen, so it
  // must not change while the costumes are open.
  previewFromEventList = fromEventList ? 1 : 0;
  previewPending = 0;
  previewDelay = 0;
  // The officer at once: the costumes are tried on his model.
  ShowPreviewOfficer(officer);
  costumeList.Activate(kOfficerListOpenKind);
  Focus(&costumeList);
  SetUpCostumeList(&costumeList, officer);
  SetSelectedGalleryCharacter(officer);
  if (fromEventList) {
    eventCharaList.Deactivate(kOfficerListCloseKind);
  } else {
    armyCharaList.Deactivate(kOfficerListCloseKind);
  }
  Help(kFreeMenuHelp);
}

// Returns to the list named by previewFromEventList. The preview is left alone, so the officer
// whose costumes were tried stays on display until the cursor moves or the list closes.
void CFreeMainMenuWindow::OnCostumeListClosed() {
  costumeList.Deactivate(kCostumeListCloseKind);
  costumeList.SetFocusWindow(false);
  if (previewFromEventList != 0) {
    Focus(&eventCharaList);
    eventCharaList.Activate(kOfficerListOpenKind);
    OfficerHelp(eventCharaList.GetCurrentItem());
  } else {
    Focus(&armyCharaList);
    armyCharaList.Activate(kOfficerListOpenKind);
    OfficerHelp(armyCharaList.GetCurrentItem());
  }
}

void CFreeMainMenuWindow::OnArmyOfficerChosen(int32_t event) {
  if (event == kFreeListEventCostume) {
    OpenCostumeList(armyCharaList.GetCurrentItem(), false);
    return;
  }
  if (event == kFreeListEventDecide || event == kFreeListEventCancel) {
    CloseArmyOfficerList();
    // The officer is placed between closing the list and reopening the positions, so they come
    // back with him in place; a cancel skips this and changes no position. The item is read after
    // Deactivate, which must therefore leave the cursor where it was.
    if (event == kFreeListEventDecide) PlacePositionOfficer(&positionWin, armyCharaList.GetCurrentItem());
    ReopenPositions();
    return;
  }
  // Moves that follow each other faster than the delay load no officer in between, because each
  // one sets the delay back to 0. Events not in the table change nothing.
  for (int32_t move : kOfficerCursorMoves) {
    if (event != move) continue;
    OfficerHelp(armyCharaList.GetCurrentItem());
    previewFromEventList = 0;
    previewPending = 1;
    previewDelay = 0;
    PreviewOff();
    return;
  }
}

// Prepares the one land window for either sheet: hidden stages first, then the filter, then
// opening, and last the callback that takes the answer.
void CFreeMainMenuWindow::OpenLandSelect(bool contentStages, int32_t scenario, CUIWindow::Callback chosen) {
  // The content stages are army battle grounds only; events and requests
  // are fought on the realm's lands.
  CUiListBase* list = landSelect.landList.Data();
  for (int32_t stage = kFreeArmyOnlyStageFirst; list != nullptr && stage <= kFreeArmyOnlyStageLast; ++stage) {
    // Written both ways, so the stages an event battle hid are offered again when an army battle
    // opens the list next.
    SetListBit(*list, list->hiddenBits, stage, !contentStages);
  }
  // Comes after the hidden bits, so the list it rebuilds already reflects them.
  FilterLandList(&landSelect, scenario);
  landSelect.Open(1, 0, 1);
  Focus(&landSelect);
  // Replaces the callback of the previous use; without this an event's land would go to the army
  // sheet.
  SetWindowCallback(&landSelect, this, chosen);
}

// Backing out has no branch of its own: chosenLand is -1 then, and StoreArmyLandChoice leaves it
// to IsFreeStage to judge.
void CFreeMainMenuWindow::OnArmyLandChosen() {
  landSelect.Open(0, 0, 0);
  StoreArmyLandChoice(landSelect.chosenLand);
}

void CFreeMainMenuWindow::StoreArmyLandChoice(int32_t land) {
  Focus(&armySettings);
  // The side comes from the sheet itself, so it survives the trip to the land window.
  OpenFreeSettingsWindow(&armySettings, true, armySettings.playerInArmyA != 0);
  // A land that IsFreeStage refuses leaves the sheet's earlier stage in force.
  if (IsFreeStage(land)) armySettings.stageId = land;
}

// ------------------------------------------------------------ the event sheet ---

void CFreeMainMenuWindow::OnEventBattleSelected(int32_t scenario) {
  eventSelect.Open(0, 0, 0);
  // Both 0 and 255 open the sheet; a negative value or 256 leads back to the battle type menu.
  if (scenario >= 0 && scenario <= 255) {
    eventSettings.Open(1, 0, 1);
    Focus(&eventSettings);
    InitFreeEventSettings(&eventSettings, scenario);
    // The persons who may take part can have changed since the menu opened.
    eventCharaList.SetUp();
    return;
  }
  ReturnToBattleTypeMenu();
}

// Request battles share the event sheet, and battleType alone tells later which select window to
// return to and whether a scenario goes to the land filter.
void CFreeMainMenuWindow::OnRequestBattleSelected(int32_t scenario) {
  requestSelect.Open(0, 0, 0);
  if (scenario >= 0 && scenario <= 255) {
    eventSettings.Open(1, 0, 1);
    Focus(&eventSettings);
    InitFreeEventSettings(&eventSettings, scenario);
    return;
  }
  ReturnToBattleTypeMenu();
}

void CFreeMainMenuWindow::OnEventSettingsResult() {
  switch (eventSettings.result) {
    case kFreeEventStart:
      goToBattle = 1;
      ReportToOwner();
      break;
    case kFreeEventBack:
      eventSettings.Open(0, 0, 0);
      // The sheet does not know which window it came from; battleType still holds the entry chosen
      // in the first menu.
      if (battleType == kFreeBattleRequest) {
        Focus(&requestSelect);
        requestSelect.Open(1, 0, 1);
      } else {
        Focus(&eventSelect);
        eventSelect.Open(1, 0, 1);
      }
      Guide(kFreeMenuGuide);
      Help(kFreeMenuHelp);
      break;
    case kFreeEventLand:
      eventSettings.Open(0, 0, 0);
      // A request hands on its scenario, because 71 takes land 16 off the list. An event passes -1
      // and keeps all 24 lands.
      OpenLandSelect(false, battleType == kFreeBattleRequest ? requestSelect.chosenScenario : -1, &OnEventLand);
      Help(kFreeMenuHelp);
      break;
    case kFreeEventOfficer:
      // The sheet is closed while the officer list is up; both deciding and cancelling open it
      // again.
      eventSettings.Open(0, 0, 0);
      Focus(&eventCharaList);
      eventCharaList.Activate(kOfficerListOpenKind);
      ShowPreviewOfficer(eventCharaList.GetCurrentItem());
      OfficerHelp(eventCharaList.GetCurrentItem());
      break;
    default:
      break;
  }
}

void CFreeMainMenuWindow::OnEventLandChosen() {
  landSelect.Open(0, 0, 0);
  StoreEventLandChoice(landSelect.chosenLand);
}

void CFreeMainMenuWindow::CloseEventOfficerList() {
  eventCharaList.Deactivate(kOfficerListCloseKind);
  // The same reset as for the army list: no preview may fall due after the list has closed.
  previewFromEventList = 0;
  previewPending = 0;
  previewDelay = 0;
  PreviewOff();
}

void CFreeMainMenuWindow::OnEventOfficerChosen(int32_t event) {
  if (event == kFreeListEventCostume) {
    OpenCostumeList(eventCharaList.GetCurrentItem(), true);
    return;
  }
  if (event == kFreeListEventDecide) {
    CloseEventOfficerList();
    // Read after the list has closed, as for the army list, so it too relies on the cursor
    // outlasting Deactivate.
    StoreEventOfficerChoice(eventCharaList.GetCurrentItem());
    return;
  }
  if (event == kFreeListEventCancel) {
    CloseEventOfficerList();
    // A cancel reopens the sheet without touching its officer, so the earlier choice stands.
    Focus(&eventSettings);
    eventSettings.Open(1, 0, 1);
    return;
  }
  for (int32_t move : kOfficerCursorMoves) {
    if (event != move) continue;
    OfficerHelp(eventCharaList.GetCurrentItem());
    // The preview follows the cursor only once it has rested.
    previewFromEventList = 1;
    previewPending = 1;
    previewDelay = 0;
    PreviewOff();
    return;
  }
}

void CFreeMainMenuWindow::StoreEventLandChoice(int32_t land) {
  Focus(&eventSettings);
  eventSettings.Open(1, 0, 1);
  // Unlike the army sheet, a refused land does not keep the earlier stage but sets -1. The write
  // follows Open, so whatever opening does to stageId does not outlast it.
  eventSettings.stageId = IsFreeStage(land) ? land : -1;
}

void CFreeMainMenuWindow::StoreEventOfficerChoice(int32_t officer) {
  // Stored before the sheet opens, so that Open already finds the new officer.
  eventSettings.officer = officer;
  Focus(&eventSettings);
  eventSettings.Open(1, 0, 1);
}

// ------------------------------------------------------------------ the update ---

void CFreeMainMenuWindow::OnUpdate() {
  StepOnline();
  // Runs before the loading message is updated, so on the update in which the delay ends
  // previewPending is already 0 there.
  StepPreview();
  // A preview still waiting for the cursor to rest counts as loading.
  FollowViewerLoading(waitMessage, previewPending != 0);
}

void CFreeMainMenuWindow::StepOnline() {
  // Takes at most one step per update. The steps without a case, such as kFreeMenuStepNetWait and
  // kFreeMenuStepAwaitAnswer, last until something outside this method changes menuStep.
  switch (menuStep) {
    case kFreeMenuStepIdle: {
      // The free menu never holds a second player without an officer.
      BattleRequest* request = GetBattleRequest();
      if (request->pendingFlag != 0) request->pendingFlag = 0;
      return;
    }
    case kFreeMenuStepToMatching:
      onlineMatchingMenu.Activate(kMenuOpenKind);
      Focus(&onlineMatchingMenu);
      Help(kFreeMenuHelp);
      // Going idle at once makes the activation above happen a single time.
      menuStep = kFreeMenuStepIdle;
      netWaitingWin.Deactivate(kTransitionFadeOut);
      return;
    // Holds the matching menu back by one update: this pass only moves the step on, and the next
    // one opens the menu.
    case kFreeMenuStepDelayToMatching: menuStep = kFreeMenuStepToMatching; return;
    case kFreeMenuStepShowWaiting:
      menuStep = kFreeMenuStepNetWait;
      netWaitingWin.Activate(kMenuOpenKind);
      return;
    case kFreeMenuStepAsk:
      netWaitingWin.Activate(kMenuOpenKind);
      (void)OpenFrameMessageAndWait(GetSystemText(kFreeMenuAskText), 0, 0, nullptr);
      // Set once the message has been opened. menuStep then leaves kFreeMenuStepAsk in the same
      // pass, or the next update would open the question again.
      SetCurFrameMessageCallback(this, &OnFreeMenuAskAnswered);
      menuStep = kFreeMenuStepAwaitAnswer;
      return;
    default: return;
  }
}

// Shows the officer under the cursor once the cursor has rested for kFreePreviewDelay ticks. A
// cursor move sets previewPending, and closing the list or opening the costumes clears it.
void CFreeMainMenuWindow::StepPreview() {
  if (previewPending == 0) return;
  if (previewDelay < kFreePreviewDelay) {
    const int32_t delay = previewDelay + GetStepTicks();
    // Added up in 32 bits and capped before the cast, because in a uint8_t alone 250 + 10 would
    // come out as 4 and the wait would start over.
    previewDelay = static_cast<uint8_t>(delay < kFreePreviewDelay ? delay : kFreePreviewDelay);
  }
  // A test of its own rather than an else, so the update that reaches the limit also shows the
  // officer.
  if (previewDelay >= kFreePreviewDelay) {
    previewDue = 1;
    // One rest gives one preview; the next needs another cursor move.
    previewPending = 0;
    previewDelay = 0;
    // The item is read now and not at the move, so the preview matches the line the cursor stands
    // on.
    ShowPreviewOfficer(previewFromEventList != 0 ? eventCharaList.GetCurrentItem() : armyCharaList.GetCurrentItem());
  }
}
