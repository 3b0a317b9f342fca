#pragma once
// CStrategyDirectionBattleBushouCheck: the direction manager's child
// controller for the line that has the player confirm the officers of an
// event battle. The attack officer check shows the prepared members; a
// confirmation commits them (the controlling player of side 0's first
// eight slots into the battle set-up) and reports to the owner, or, while
// a battle request waits to be taken over, first goes through the online
// battle menu and the online window, as the battle commands' check step
// does.
//
// Sections: the controller, the preparation.
//
// Threads: the thread that steps the owning screen.

#include <cstdint>

#include "game/realm/battle/battle_officer_windows.h"
#include "game/realm/battle/screens/dominy_online_window.h"
#include "game/ui/command_menus.h"
#include "game/ui/window.h"

// The screen guide entry of the check.
inline constexpr int32_t kDirectionCheckGuide = 3;
// The side 0 slots whose controlling player the check hands on.
inline constexpr int32_t kDirectionCheckSlots = 8;

class CStrategyDirectionBattleBushouCheck : public CCtrlWindow {
 public:
  // Slot 14: the check, the online window and the online menu set up with
  // their handlers; the check and the online window entered, the menu into
  // the first free slot.
  void SetUp() override;
  // Slot 9: the check opened with show kind `kind`, given the focus, and
  // the screen guide's check entry (held by `guide`).
  void Open(int32_t kind, int32_t guide, int32_t) override;

  // The check's listener: a decide confirms the members; nothing else
  // leaves the line.
  void OnCheckEvent(int32_t code);
  // Confirmed: the online menu while a battle request waits, else commit;
  // then the check closes.
  void OnMembersConfirmed();
  // The check's members kept, side 0's controlling players written into
  // the battle set-up, the guide reset, and the owner told.
  void Commit();
  // The online menu's listener: decide on item 0 or 1 starts the online
  // window (state 3 or 5); cancel reopens the check.
  void OnMenuChosen(int32_t code);
  void OnMenuBack();
  // The online window: done commits; back to the check; back to the menu.
  void OnNetworkDone() { Commit(); }
  void OnNetworkToCheck();
  void OnNetworkToMenu();

  CDominyCommandAttackBushouCheckCtrlWindow checkWindow;
  CDominyOnlineWindow onlineWindow;
  CDominyOnlineBattleMenuWindow onlineMenu;
  // The pair the menu's back goes through.
  WindowHandler menuBack;
  // What the last commit wrote: the checked members.
  BattleMemberRecord committed{};

 private:
  void ReopenCheck();
};

// ------------------------------------------------------------- the preparation

// The check's members from side 0 of the battle set-up (officers, troops,
// controlling player and role byte, as the set-up was written from a
// member list), shown in its windows. Nothing without a set-up or a check.
// The manager runs it unless the set-up says its check is prepared.
void PrepareBattleOfficerCheck(CDominyCommandAttackBushouCheckCtrlWindow* check);
