#pragma once
// CStrategyCtrlWindow: what the player drives in the player phase on the
// residence screen. A controller over the category menu (the nine
// strategy types), the command menu of the chosen category, the status
// control and the land map on the right. Its outputs are realm commands:
// it asks the command rules to build them and tells its owner through its
// listener (acceptListener, called without an argument) once a command
// without selection steps or the turn-end command is made. Besides, it
// cycles the right-hand panel (land map, goals, nothing), shows the map's
// power view while button 19 is held, steps the residence's view, opens
// the status control and starts the quick save.
//
// Sections: the window, its handlers, the handed-over command.
//
// States while open: category menu (commandBusy 0, the command menu
// previews the highlighted category); command menu (commandBusy 1, focus
// on it); command preparation (selection steps running, side windows
// hidden, no menu focused); status control open (game paused); quick save
// (paused until the save has started).
//
// Threads: the thread that steps the residence; nothing is locked.

#include <cstdint>

#include "game/realm/battle/invader_policy_windows.h"
#include "game/realm/screens/political_target_windows.h"
#include "game/realm/screens/strategic_plan_windows.h"
#include "game/realm/screens/status_ctrl_window.h"
#include "game/realm/strategy/land_map.h"
#include "game/realm/strategy_ctrl/strategy_command_menu.h"
#include "game/ui/command_menus.h"
#include "game/ui/window.h"

// Display modes of the right-hand panel.
inline constexpr int32_t kStrategyShowMap = 0;
inline constexpr int32_t kStrategyShowGoals = 1;
inline constexpr int32_t kStrategyShowNothing = 2;
inline constexpr int32_t kStrategyDisplayModes = 3;
// Category menu items with an action of their own.
inline constexpr int32_t kStrategyDirectCategory = 7;
inline constexpr int32_t kStrategyEndTurnCategory = 8;
inline constexpr int32_t kStrategyDirectCommand = 56;
// Help message owners: category menu (map shown / not), command menu
// (map not shown / shown), status control.
inline constexpr int32_t kStrategyHelpCategory = 329;
inline constexpr int32_t kStrategyHelpCategoryAlt = 327;
inline constexpr int32_t kStrategyHelpCommand = 331;
inline constexpr int32_t kStrategyHelpCommandAlt = 330;
inline constexpr int32_t kStrategyHelpStatus = 8;
// Pad bits the window reads itself (pad 0).
inline constexpr uint32_t kStrategyQuickSaveBit = 0x1;
inline constexpr uint32_t kStrategyPowerViewBit = 0x80000;
inline constexpr uint32_t kStrategyViewBit = 0x800000;
// The game-mode pause flags of the quick save and the status control.
inline constexpr uint32_t kStrategyPauseFlags = 0x20u | 0x40u;
// The question asked before the turn ends.
inline constexpr int32_t kStrategyEndTurnText = 2310;

// ---------------------------------------------------------------- the window ---

class CStrategyCtrlWindow : public CCtrlWindow {
 public:
  CStrategyCtrlWindow() = default;
  CStrategyCtrlWindow(const CStrategyCtrlWindow&) = delete;
  CStrategyCtrlWindow& operator=(const CStrategyCtrlWindow&) = delete;

  // Slot 9 (open, help flag, unused). Open: screen guide 25, the
  // categories rebuilt, the map shown, the category menu focused, help
  // owner 329 (with `help` as its flag), the command menu's rows fly in.
  // Closed: the screen guide and help message go, both menus and the side
  // windows are hidden, no menu takes the pad. commandBusy is 1 in both
  // cases until the open finishes.
  void Open(int32_t open, int32_t help, int32_t unused) override;
  // Slot 13: the category menu at `depth`, the command menu one above; the
  // other children keep theirs.
  void SetLayer(int32_t depth) override;
  // Slot 14: the children set up, placed, linked to their listeners and
  // attached (land map, category menu, command menu as windows, the status
  // control as a sub-controller); the category menu takes the pad.
  void SetUp() override;
  // Slot 15: the status control lets go of what it holds.
  void TearDown() override { statusCtrl.TearDown(); }
  // Slot 16: the quick-save button, the power view, the view step.
  bool OnInput() override;
  // Slot 17: the command menu previews the highlighted category, or the
  // quick save starts once the game is paused for it.
  void OnUpdate() override;

  // The right-hand panel and the command menu shown or hidden; the map
  // shows every land and the armies under way.
  void ShowSideWindows(bool show);
  // The next display mode; a player without goal panels (positions 7..9)
  // skips mode 1.
  void CycleDisplayMode();
  void StartDirectCommand();
  void AskEndTurn();

  // --- the listeners (object = the window)
  static void OnCategoryMenuEvent(void* window, int32_t code);
  static void OnCommandMenuEvent(void* window, int32_t code);
  static void OnStatusCtrlClosed(void* window);
  static void OnEndTurnAnswer(void* window);
  // The selection steps' two outcomes: complete (the command is built from
  // them) and abandoned; the residence calls ReturnToCommandMenu as well
  // when the command it took is dropped without leaving the residence.
  static void OnCommandDecided(void* window);
  static void ReturnToCommandMenu(void* window);
  static void OnDirectCommandCancelled(void* window);

  CStrategyTypeMenu categoryMenu;
  CStrategyCommandMenu commandMenu;
  CStatusCtrlWindow statusCtrl;
  CLandMap landMap;
  // The goals panel of positions 2..6 (and of a side without a player
  // officer): the invasion the player's influence plans.
  CDominyInvaderPolicyNoticeWindow invaderNotice;
  // The goals panel of positions 0 and 1: the strategic plan held.
  CDominyStrategicPlanConfirmWindow planSummary;
  // The goals panel of positions 0..6 below the other one: the political
  // targets held.
  CDominyPoliticalTargetConfirmWindow targetSummary;
  int32_t displayMode = kStrategyShowMap;
  uint8_t commandBusy = 0;
  // 330 or 331 once the command menu took the pad, -1 before.
  int32_t helpMessageId = -1;
  // Set when the quick save started; the residence frame clears it.
  uint8_t saveDone = 0;
  uint8_t selectHeld = 0;
  uint8_t quickSaveRequest = 0;
  // The residence's view step (its view index on by one, the scene set up
  // again for it); the owner sets it.
  WindowHandler viewStep;
  // The residence's information strip, given by the owner before it opens
  // the window; not owned. The window hides it while a command is being
  // prepared or the status control is open, and hands it on to the status
  // control's windows that hide it themselves.
  CDominyWindowBase* information = nullptr;

  // --- the handed-over command
  // The command the rules could not build because the command framework
  // (StrategyCommandRules' factory or selection command) is not installed,
  // or, for the turn end, because the pool could not take it: the decided
  // definition id, or the turn-end flag, handed to the owner with the
  // listener call. The owner takes and clears them.
  int32_t handedCommandId = -1;
  uint8_t handedTurnEnd = 0;
  // The definition whose selection steps run (the command menu's, or 56),
  // and the listener that takes the player back when they are abandoned.
  int32_t selectionCommandId = -1;
  void (*selectionAbandoned)(void* window) = nullptr;

 private:
  void ShowMapNormal();
  // The goal panels shown (or closed) for a player who has them.
  void ShowGoalPanels(bool show);
  void FocusCommandMenu();
  void FocusCategoryMenu();
  void PrepareSelection(int32_t k, void (*abandoned)(void*));
  void HandCommand(int32_t k);
  // The information strip drawn (or not); nothing without one.
  void ShowInformation(bool show);
  int32_t CategoryHelpOwner() const;
  int32_t CommandHelpOwner() const;
};
