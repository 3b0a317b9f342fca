#pragma once
// The last step of a battle command: the player chooses
// (CDominyCmdElemBattleBushouSel, step kinds 7 and 15) or checks
// (CDominyCmdElemBattleBushouCheck, kind 14) the officers who go to
// battle. Both open their window with the preset member list of the
// command (by its definition row) and write the final list into the
// step's members. While a battle request waits to be taken over, a decide
// opens the online battle menu instead and commits nothing.
//
// Threads: the thread that steps the residence screens.

#include <cstdint>

#include "game/realm/battle/battle_officer_windows.h"
#include "game/realm/battle/screens/dominy_online_window.h"
#include "game/realm/commands/dominy_cmd_elem_base.h"
#include "game/ui/command_menus.h"

inline constexpr int32_t kBattleSelectStepClassKind = 7;
inline constexpr int32_t kBattleCheckStepClassKind = 14;
// Online window states a menu decide starts: with a value, without.
inline constexpr int32_t kOnlineStateWithValue = 5;
inline constexpr int32_t kOnlineStateWithoutValue = 3;

// The window mode of a command for the selection and for the check (-1:
// the check keeps its mode).
int32_t GetBattleSelectMode(int32_t commandId);
int32_t GetBattleCheckMode(int32_t commandId);
// The selection's and the check's preset of a command at `land`. A check
// opened without a command (-1) shows the members the battle set-up holds
// already (its first side).
void BuildBattleSelectPreset(BattleMemberRecord* record, int32_t commandId, int32_t land);
void BuildBattleCheckPreset(BattleMemberRecord* record, int32_t commandId, int32_t land);

// The residence background the selection window is shown over.
inline constexpr int32_t kBattleWindowBackground = 3;

// Open: the window shown, the command recorded and the command's preset at
// the window's battle land handed to it with its mode; the selection
// window also puts the residence background to kBattleWindowBackground.
// Close: the window hidden, the selection's background back to normal.
void OpenBattleOfficerWindow(CDominyCommandBattleCtrlWindow* window, bool open, int32_t commandId);
void OpenBattleCheckWindow(CDominyCommandAttackBushouCheckCtrlWindow* window, bool open, int32_t commandId);

// What the two steps share: the online window and menu, the battle land.
class CDominyCmdElemBattleBase : public CDominyCmdElemBase {
 public:
  explicit CDominyCmdElemBattleBase(int32_t classKind) : CDominyCmdElemBase(classKind) {}

  // The step's window, the menu (kind 1) and the online window registered.
  void SetUp() override;
  void Activate() override { OpenStepWindow(true); }
  CDominyWindowBase* StepListWindow() override { return Window(); }

  // The window's events: decide (online menu or commit), cancel (back).
  void OnWindowEvent(int32_t code);
  // The online menu's events and the online window's end.
  void OnMenuEvent(int32_t code);
  static void OnOnlineClosed(void* step);

  virtual CDominyWindowBase* Window() = 0;
  virtual void OpenStepWindow(bool open) = 0;
  virtual void Commit() = 0;
  // Whether the key help goes with the window when a decide closes it.
  virtual bool ClosesKeyHelpOnDecide() const { return false; }

  // The battle land 0..179 into the battle set-up.
  void StoreBattleLand();

  int32_t battleLand = -1;
  CDominyOnlineWindow onlineWindow;
  CDominyOnlineBattleMenuWindow onlineMenu;
  WindowHandler handler;
};

class CDominyCmdElemBattleBushouSel : public CDominyCmdElemBattleBase {
 public:
  CDominyCmdElemBattleBushouSel() : CDominyCmdElemBattleBase(kBattleSelectStepClassKind) {}

  // The land of the first earlier land step (else the player's), the
  // window's mode by the command.
  void Enter() override;
  CDominyWindowBase* Window() override { return &battleWindow; }
  // OpenBattleOfficerWindow with the step's command.
  void OpenStepWindow(bool open) override;
  // CommitBattleMembers.
  void Commit() override;
  bool ClosesKeyHelpOnDecide() const override { return true; }

  CDominyCommandBattleCtrlWindow battleWindow;
};

class CDominyCmdElemBattleBushouCheck : public CDominyCmdElemBattleBase {
 public:
  CDominyCmdElemBattleBushouCheck() : CDominyCmdElemBattleBase(kBattleCheckStepClassKind) {}

  // The previous step's land (at step 0 the player's), the mode.
  void Enter() override;
  CDominyWindowBase* Window() override { return &checkWindow; }
  void OpenStepWindow(bool open) override;
  // CommitCheckedMembers.
  void Commit() override;

  CDominyCommandAttackBushouCheckCtrlWindow checkWindow;
};
