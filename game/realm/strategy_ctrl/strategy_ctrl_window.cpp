#include "game/realm/strategy_ctrl/strategy_ctrl_window.h"

// Sections: placing, the window, the side windows, input and update, the
// listeners, the handed-over command.

#include "engine/core/pad_state_block.h"
#include "game/app/frame.h"
#include "game/app/save_requests.h"
#include "game/battle/mode/game_mode_state.h"
#include "game/data/state/realm_player_record.h"
#include "game/data/tables/text_tables.h"
#include "game/realm/realm_accessors.h"
#include "game/realm/weapon_index.h"
#include "game/ui/pad_event.h"
#include "game/ui/shared_ui_records.h"

namespace {

// Screen-guide entries: the strategy screen, the status control.
constexpr int32_t kGuideStrategy = 25;
constexpr int32_t kGuideStatus = 7;
// The guide each category shows when it is chosen.
constexpr int32_t kCategoryGuides[] = {10, 8, 13, 45, 3, 46, 23, 9, 14};
constexpr int32_t kCategoryCount = static_cast<int32_t>(sizeof(kCategoryGuides) / sizeof(kCategoryGuides[0]));
// The opening ticks of an instant category menu, past which a decide acts.
constexpr int32_t kCategoryOpenTicks = kCommandMenuOpenTicks;
// Command 48 has no command tutorial.
constexpr int32_t kNoTutorialCommand = 48;
// Positions that have goal panels (-1, no player officer, counts as one).
constexpr int32_t kLastGoalPosition = 6;
// Map modes and the map's scale on this screen.
constexpr int32_t kMapDisplay = 0;
constexpr int32_t kMapPowerView = 2;
constexpr int32_t kMapTrendMode = 2;
constexpr uint8_t kMapScale = 80;
// Show kinds of the side windows.
constexpr int32_t kSideShowKind = 6;
constexpr int32_t kSideHideKind = 19;
constexpr int32_t kCategoryOpenKind = 1;
constexpr int32_t kCategoryCloseKind = 14;
// The answers of the turn-end question.
constexpr int32_t kAnswerYes = 2;
constexpr int32_t kAnswerNo = 3;
// The save request kind of the quick save: a save of the realm game with
// the indicator.
constexpr int32_t kQuickSaveKind = 2;
// A view key press.
constexpr int32_t kViewSound = 0;

CStrategyCtrlWindow* Self(void* window) { return static_cast<CStrategyCtrlWindow*>(window); }

// ------------------------------------------------------------------- placing

void PlaceWindow(CDominyWindowBase* window, float left, float top) {
  window->x = left;
  window->y = top;
  for (CWindowAnim* part : {&window->freezePart, &window->showPart}) {
    part->pivotX = left;
    part->pivotY = top;
    part->pivotWidth = window->width;
    part->pivotHeight = window->height;
  }
}

int32_t PlayerPosition() {
  const int32_t officer = GetPlayerOfficerIndex();
  return officer >= 0 ? GetOfficerPosition(officer) : -1;
}

bool HasGoalPanels(int32_t position) { return position <= kLastGoalPosition; }
// Emperors and rulers plan the term; the others are shown the invasion
// plan of their influence instead.
bool HasPlanPanel(int32_t position) { return position == 0 || position == 1; }

}  // namespace

// ---------------------------------------------------------------- the window

void CStrategyCtrlWindow::SetUp() {
  categoryMenu.SetUp();
  categoryMenu.eventTarget = this;
  categoryMenu.eventHandler = &OnCategoryMenuEvent;

  statusCtrl.SetUp();
  SetWindowCallback(&statusCtrl, this, &OnStatusCtrlClosed);

  landMap.SetUp();
  landMap.width = 442.0f;
  landMap.height = 349.0f;
  PlaceWindow(&landMap, 738.0f, 158.0f);
  landMap.mode = kMapDisplay;
  landMap.trendMode = kMapTrendMode;
  landMap.view.zoomPercent = kMapScale;
  landMap.view.showLandIcons = 1;
  landMap.view.showPlate = 1;

  invaderNotice.SetUp();
  PlaceWindow(&invaderNotice, 730.0f, 201.0f);
  planSummary.SetUp();
  PlaceWindow(&planSummary, 854.0f, 171.0f);
  targetSummary.SetUp();
  PlaceWindow(&targetSummary, 720.0f, 391.0f);

  commandMenu.SetUp();
  PlaceWindow(&commandMenu, 241.0f, 161.0f);
  commandMenu.eventTarget = this;
  commandMenu.eventHandler = &OnCommandMenuEvent;

  ClearChildren();
  AddChild(&landMap);
  AddChild(&invaderNotice);
  AddChild(&planSummary);
  AddChild(&targetSummary);
  AddChild(&categoryMenu);
  AddChild(&commandMenu);
  AddCtrlChild(&statusCtrl);
  SetInputChild(&categoryMenu);

  commandBusy = 0;
  helpMessageId = -1;
  SetLayer(0);
  saveDone = 0;
  selectHeld = 0;
  quickSaveRequest = 0;
  handedCommandId = -1;
  handedTurnEnd = 0;
  selectionCommandId = -1;
  selectionAbandoned = nullptr;
}

void CStrategyCtrlWindow::SetLayer(int32_t value) {
  categoryMenu.depth = value;
  commandMenu.depth = value + 1;
}

void CStrategyCtrlWindow::Open(int32_t open, int32_t help, int32_t /*unused*/) {
  commandBusy = 1;
  if (open == 0) {
    CloseScreenGuide(false);
    ReleaseCurFrameMessage(help != 0);
    SetFocusWindow(false);
    commandMenu.Deactivate(kTransitionFadeOut);
    categoryMenu.Deactivate(kCategoryCloseKind);
    ClearInputChild();
    ShowSideWindows(false);
    return;
  }
  // The side may have changed since the residence built the weapon index
  // (an officer joined or left): the commands its traits unlock are taken
  // again before the menus offer them.
  BuildCommandSets(GetWeaponIndex());
  UpdateScreenGuide(kGuideStrategy, 0);
  categoryMenu.SetUp();
  statusCtrl.playerInfo.infoStrip = information;
  statusCtrl.systemInfo.infoStrip = information;
  // A strip left hidden by the command of an earlier turn comes back with
  // the window.
  ShowInformation(true);
  commandBusy = 0;
  displayMode = kStrategyShowMap;
  SetFocusWindow(true);
  SetInputChild(&categoryMenu);
  categoryMenu.Activate(kCategoryOpenKind);
  commandMenu.Activate(kTransitionFadeIn);
  SetCurFrameMessageOwner(kStrategyHelpCategory, help != 0);
  commandMenu.highlight = 0;
  commandMenu.details = 0;
  commandMenu.slideIn = 0;
  ShowSideWindows(true);
}

// ---------------------------------------------------------- the side windows

void CStrategyCtrlWindow::ShowMapNormal() {
  landMap.mode = kMapDisplay;
  landMap.view.showLandIcons = 1;
  landMap.view.showPlate = 1;
  landMap.view.showArrows = 1;
}

void CStrategyCtrlWindow::ShowGoalPanels(bool show) {
  if (!show) {
    // Whatever is open goes, even when the player's position has changed
    // since the panels opened (a command that promoted or dismissed him).
    for (CDominyWindowBase* panel : {static_cast<CDominyWindowBase*>(&planSummary),
                                     static_cast<CDominyWindowBase*>(&invaderNotice),
                                     static_cast<CDominyWindowBase*>(&targetSummary)}) {
      if (panel->IsShown()) panel->Deactivate(kSideHideKind);
    }
    return;
  }
  const int32_t position = PlayerPosition();
  if (!HasGoalPanels(position)) return;
  if (HasPlanPanel(position)) {
    planSummary.Activate(kSideShowKind);
  } else {
    invaderNotice.Activate(kSideShowKind);
  }
  targetSummary.Activate(kSideShowKind);
}

void CStrategyCtrlWindow::ShowSideWindows(bool show) {
  if (!show) {
    commandMenu.Deactivate(kTransitionFadeOut);
    if (displayMode == kStrategyShowMap) landMap.Deactivate(kSideHideKind);
    if (displayMode == kStrategyShowGoals) ShowGoalPanels(false);
    return;
  }
  commandMenu.Activate(kTransitionFadeIn);
  if (displayMode == kStrategyShowGoals) {
    ShowGoalPanels(true);
    ShowInformation(true);
  }
  if (displayMode != kStrategyShowMap) return;
  landMap.Activate(kSideShowKind);
  ShowMapNormal();
  landMap.cursorLand = GetPlayerLand();
  SetLandMaskAll(&landMap, true);
  ShowInfluenceAttackArrows(&landMap);
  landMap.trendMode = kMapTrendMode;
}

void CStrategyCtrlWindow::CycleDisplayMode() {
  displayMode = (displayMode + 1) % kStrategyDisplayModes;
  const int32_t position = PlayerPosition();
  switch (displayMode) {
    case kStrategyShowGoals:
      landMap.Deactivate(kSideHideKind);
      // Without goal panels the goals mode would show the same nothing as
      // the next one.
      if (!HasGoalPanels(position)) {
        displayMode = kStrategyShowNothing;
        return;
      }
      ShowGoalPanels(true);
      return;
    case kStrategyShowNothing: ShowGoalPanels(false); return;
    default:
      landMap.Activate(kSideShowKind);
      ShowMapNormal();
      return;
  }
}

// --------------------------------------------------------- input and update

bool CStrategyCtrlWindow::OnInput() {
  const PadStateBlock* pads = GetPadStateBlock();
  const uint32_t held = GetHeld(pads, 0);
  const uint32_t pressed = GetPressed(pads, 0);
  const uint32_t down = held | GetRepeat(pads, 0);
  if (commandBusy == 0) {
    if ((held & kStrategyQuickSaveBit) != 0) {
      selectHeld = 1;
      return true;
    }
    if (selectHeld != 0) {
      // Released: the game pauses at the state's next update and the save
      // starts from OnUpdate once it has.
      SetGameFlags(kStrategyPauseFlags, 0);
      ReleaseCurFrameMessage(true);
      selectHeld = 0;
      quickSaveRequest = 1;
      return true;
    }
  }
  if ((pressed & kStrategyPowerViewBit) != 0 && displayMode == kStrategyShowMap) PlayUiSe(kUiSeDecide);
  if ((down & kStrategyPowerViewBit) != 0) {
    if (displayMode == kStrategyShowMap) {
      landMap.mode = kMapPowerView;
      landMap.view.showLandIcons = 0;
      landMap.view.showPlate = 0;
      landMap.view.showArrows = 0;
    }
  } else {
    ShowMapNormal();
  }
  if (commandBusy == 0 && (pressed & kStrategyViewBit) != 0) {
    PlayUiSe(kViewSound);
    viewStep.Call();
    return true;
  }
  return false;
}

void CStrategyCtrlWindow::OnUpdate() {
  const bool paused = TestGameModeFlags(kStrategyPauseFlags, 0);
  if (!paused) {
    if (commandBusy == 0) {
      commandMenu.category = categoryMenu.ItemAt(0);
      commandMenu.RebuildCommandList();
    }
    return;
  }
  if (quickSaveRequest == 0) return;
  // A previous request still finishing refuses the start; it is tried
  // again on the next step.
  if (!StartSaveRequest(kQuickSaveKind, GetSaveRequest(), 0, false)) return;
  saveDone = 1;
  quickSaveRequest = 0;
}

// ------------------------------------------------------------------ the listeners

void CStrategyCtrlWindow::ShowInformation(bool show) {
  if (information != nullptr) information->hidden = show ? 0 : 1;
}

int32_t CStrategyCtrlWindow::CategoryHelpOwner() const {
  return displayMode != kStrategyShowMap ? kStrategyHelpCategoryAlt : kStrategyHelpCategory;
}

int32_t CStrategyCtrlWindow::CommandHelpOwner() const {
  return displayMode != kStrategyShowMap ? kStrategyHelpCommandAlt : kStrategyHelpCommand;
}

void CStrategyCtrlWindow::FocusCommandMenu() {
  SetFocusWindow(true);
  SetInputChild(&commandMenu);
  commandMenu.Activate(kTransitionFadeIn);
  commandBusy = 1;
  commandMenu.hidden = 0;
  commandMenu.highlight = 1;
  commandMenu.details = 1;
  helpMessageId = CommandHelpOwner();
  SetCurFrameMessageOwner(helpMessageId, false);
}

void CStrategyCtrlWindow::FocusCategoryMenu() {
  categoryMenu.Activate(kTransitionFadeIn);
  // The instant menu's opening counts as done: a decide acts at once.
  categoryMenu.m_openTimer = kCategoryOpenTicks;
  SetFocusWindow(true);
  SetInputChild(&categoryMenu);
  commandBusy = 0;
  commandMenu.highlight = 0;
  commandMenu.details = 0;
}

void CStrategyCtrlWindow::OnCategoryMenuEvent(void* window, int32_t code) {
  CStrategyCtrlWindow* self = Self(window);
  CStrategyTypeMenu& menu = self->categoryMenu;
  switch (code) {
    case 1: {
      // The first decide of an opening menu only ends the opening.
      if (menu.m_openTimer < kCategoryOpenTicks) {
        menu.m_openTimer = kCategoryOpenTicks;
        return;
      }
      const int32_t category = menu.GetCurrentItem();
      if (category < 0 || category >= kCategoryCount) return;
      SetScreenGuide(kCategoryGuides[category], 0, -1);
      if (category == kStrategyDirectCategory) {
        self->StartDirectCommand();
      } else if (category == kStrategyEndTurnCategory) {
        self->AskEndTurn();
      } else {
        GetStrategyCommandRules().showCategoryHint(category);
        menu.Deactivate(kCategoryCloseKind);
        self->FocusCommandMenu();
      }
      return;
    }
    case 3:
      self->CycleDisplayMode();
      SetCurFrameMessageOwner(self->CategoryHelpOwner(), false);
      return;
    case 11:
      UpdateScreenGuide(kGuideStatus, 0);
      menu.Deactivate(kTransitionFadeOut);
      self->ShowSideWindows(false);
      self->statusCtrl.SetFocusWindow(true);
      self->statusCtrl.Open(1, 0, 0);
      SetCurFrameMessageOwner(kStrategyHelpStatus, false);
      SetGameFlags(kStrategyPauseFlags, 0);
      self->ShowInformation(false);
      return;
    default: return;
  }
}

void CStrategyCtrlWindow::OnStatusCtrlClosed(void* window) {
  CStrategyCtrlWindow* self = Self(window);
  RequestClearGameModeFlags(kStrategyPauseFlags, 0);
  self->statusCtrl.Open(0, 0, 0);
  SetCurFrameMessageOwner(self->CategoryHelpOwner(), false);
  self->categoryMenu.Activate(kTransitionFadeIn);
  self->SetFocusWindow(true);
  self->SetInputChild(&self->categoryMenu);
  UpdateScreenGuide(kGuideStrategy, 0);
  self->ShowSideWindows(true);
  // The strip hidden while the status control was open comes back with
  // the category menu, whatever the right-hand panel shows.
  self->ShowInformation(true);
}

void CStrategyCtrlWindow::OnCommandMenuEvent(void* window, int32_t code) {
  CStrategyCtrlWindow* self = Self(window);
  const StrategyCommandRules& rules = GetStrategyCommandRules();
  const int32_t k = self->commandMenu.GetCurrentCommand();
  switch (code) {
    case 0: ShowCommandRefusal(k); return;
    case 1: {
      StrategyCommandInfo info;
      // An empty list decides no command: nothing to build.
      if (k < 0 || !rules.getCommand(k, &info)) return;
      if (k != kNoTutorialCommand) rules.showCommandTutorial(k);
      self->ShowInformation(false);
      if (info.stepKinds[0] != kStrategyNoStep) {
        self->ShowSideWindows(false);
        self->PrepareSelection(k, &ReturnToCommandMenu);
        return;
      }
      if (rules.createCommand == nullptr) {
        self->ShowSideWindows(false);
        self->HandCommand(k);
        return;
      }
      if (rules.createCommand(k) == nullptr) return;
      self->ShowSideWindows(false);
      self->acceptListener.Call();
      return;
    }
    case 2:
      SetCurFrameMessageOwner(self->CategoryHelpOwner(), false);
      SetScreenGuide(kGuideStrategy, 0, -1);
      self->FocusCategoryMenu();
      self->ShowInformation(true);
      return;
    case 3:
      self->CycleDisplayMode();
      self->helpMessageId = self->CommandHelpOwner();
      SetCurFrameMessageOwner(self->helpMessageId, false);
      return;
    default: return;
  }
}

void CStrategyCtrlWindow::StartDirectCommand() {
  GetStrategyCommandRules().showCategoryHint(kStrategyDirectCategory);
  categoryMenu.Deactivate(kCategoryCloseKind);
  ShowSideWindows(false);
  FocusCommandMenu();
  ShowInformation(false);
  // The command starts without a list: the menu is only there to carry
  // the focus back when the steps are abandoned.
  commandMenu.Deactivate(kTransitionFadeOut);
  PrepareSelection(kStrategyDirectCommand, &OnDirectCommandCancelled);
}

void CStrategyCtrlWindow::AskEndTurn() {
  OpenFrameMessage(GetSystemText(kStrategyEndTurnText), 1, 0, nullptr);
  SetCurFrameMessageCallback(this, &OnEndTurnAnswer);
  ShowSideWindows(false);
}

void CStrategyCtrlWindow::OnEndTurnAnswer(void* window) {
  CStrategyCtrlWindow* self = Self(window);
  switch (GetCurFrameMessageResult()) {
    case kAnswerYes: {
      const StrategyCommandRules& rules = GetStrategyCommandRules();
      // A turn-end command the pool could not take is handed over as well:
      // the control closes on the listener call, and with nothing in the
      // pool the player phase would idle with no window to end the turn.
      if (rules.createTurnEndCommand == nullptr || rules.createTurnEndCommand() == nullptr) self->handedTurnEnd = 1;
      self->ClearInputChild();
      self->acceptListener.Call();
      return;
    }
    case kAnswerNo:
      SetScreenGuide(kGuideStrategy, 0, -1);
      self->ShowSideWindows(true);
      return;
    default: return;
  }
}

void CStrategyCtrlWindow::OnCommandDecided(void* window) {
  CStrategyCtrlWindow* self = Self(window);
  const StrategyCommandRules& rules = GetStrategyCommandRules();
  const int32_t k = self->selectionCommandId;
  if (rules.createCommand == nullptr) {
    self->HandCommand(k);
    return;
  }
  CDominyCmdBase* command = rules.createCommand(k);
  if (command == nullptr) {
    // Nothing reaches the pool, so nothing would take the player on: the
    // steps end as if abandoned, back where they started.
    if (self->selectionAbandoned != nullptr) self->selectionAbandoned(self);
    return;
  }
  rules.takeSelectionResults(command);
  CloseScreenGuide(false);
  self->commandBusy = 1;
  self->SetFocusWindow(true);
  self->ClearInputChild();
}

void CStrategyCtrlWindow::ReturnToCommandMenu(void* window) {
  CStrategyCtrlWindow* self = Self(window);
  self->ShowSideWindows(true);
  self->commandMenu.details = 1;
  self->commandBusy = 1;
  self->SetFocusWindow(true);
  self->SetInputChild(&self->commandMenu);
  self->ShowInformation(true);
  SetCurFrameMessageOwner(self->helpMessageId >= 0 ? self->helpMessageId : kStrategyHelpCommandAlt, false);
}

void CStrategyCtrlWindow::OnDirectCommandCancelled(void* window) {
  CStrategyCtrlWindow* self = Self(window);
  self->commandMenu.details = 1;
  SetCurFrameMessageOwner(self->CategoryHelpOwner(), false);
  self->FocusCategoryMenu();
  self->ShowSideWindows(true);
  self->ShowInformation(true);
}

// --------------------------------------------------------- the handed-over command

void CStrategyCtrlWindow::PrepareSelection(int32_t k, void (*abandoned)(void*)) {
  selectionCommandId = k;
  selectionAbandoned = abandoned;
  const StrategyCommandRules& rules = GetStrategyCommandRules();
  if (rules.startSelection == nullptr) {
    HandCommand(k);
    return;
  }
  rules.startSelection(k, this, &OnCommandDecided, abandoned);
}

void CStrategyCtrlWindow::HandCommand(int32_t k) {
  handedCommandId = k;
  acceptListener.Call();
}
