#pragma once
// CEditMenuCtrl: the edit mode's six-item menu and the six file lists it
// opens (officers, armies, banners, horses, soldiers, scenarios, in menu
// order). While a file list is open the menu is inactive; the list's end
// brings the menu back. The owner callback (the edit frame) runs when the
// menu is cancelled and when the officer list asked for a test battle.
//
// Threads: the thread that steps the edit screens.

#include <cstdint>

#include "game/modes/edit/edit_army_file_sel_ctrl.h"
#include "game/modes/edit/edit_bushou_file_sel_ctrl.h"
#include "game/modes/edit/edit_design_file_sel_ctrl.h"
#include "game/modes/edit/edit_scenario_file_sel_ctrl.h"
#include "game/ui/command_menus.h"
#include "game/ui/window.h"

inline constexpr int32_t kEditMenuItems = 6;
// The menu's events.
inline constexpr int32_t kEditMenuEventDecide = 1;
inline constexpr int32_t kEditMenuEventCancel = 2;
inline constexpr int32_t kEditMenuScreenGuide = 127;
inline constexpr int32_t kEditMenuHelp = 17;
// The menu's place: its position and both anchor points.
inline constexpr float kEditMenuX = 91.0f;
inline constexpr float kEditMenuY = 123.0f;

class CEditMenuCtrl : public CCtrlWindow {
 public:
  // Out of line, with the lists' own: the six lists hold some sixty list
  // windows, and built inline they made every unit that makes the menu
  // compile all of them again.
  CEditMenuCtrl();
  ~CEditMenuCtrl() override;

  // Slot 9. Open: the menu focused and active, guide 127 and help 17.
  // Close: the menu unfocused and inactive, the guide closing, no help.
  void Open(int32_t open, int32_t, int32_t) override;
  // Slot 14: the menu (window child) and the six lists (controller
  // children) entered in menu order; the menu active child and reset, the
  // lists set up, the menu placed at (91, 123); the menu reports to
  // OnMenuEvent, each list's end to OnFileSelectEnded.
  void SetUp() override;
  // Slot 15: nothing.
  void TearDown() override {}

  // Kind 1 (decided): the list of the item under the cursor opened and
  // focused over the inactive menu. Kind 2 (cancelled): the owner callback.
  // Nothing without a current item.
  void OnMenuEvent(int32_t kind);
  // The current item's list closed; the menu active and focused again,
  // guide 127 and help 17; then the owner callback when the officer list
  // asked for a test battle. Nothing without a current item.
  void OnFileSelectEnded();

  // The list of item 0..5; null for another item.
  CCtrlWindow* FileSelector(int32_t item);
  // The officer list's test-battle slot when the item under the cursor is
  // the officers' and the slot is an edit officer 0..849; else -1.
  int32_t GetTestBattleOfficer() const;

  CEditMenu menu;
  CEditBushouFileSelCtrl officers;
  CEditArmyFileSelCtrl armies;
  CEditFlagFileSelCtrl flags;
  CEditHorseFileSelCtrl horses;
  CEditSoldierFileSelCtrl soldiers;
  CEditScenarioFileSelCtrl scenarios;
};
