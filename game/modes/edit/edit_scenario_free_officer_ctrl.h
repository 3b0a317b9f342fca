#pragma once
// The free-officer editor of the scenario area menu: the free officers of
// the land under the map's cursor, the window that adds, replaces and
// removes them, and the officer chooser. Every change is written at once;
// the placement of every officer is backed up when a land is entered so
// that a confirmed cancel puts it back. The rules are
// edit_scenario_wandering's.
//
// Threads: the thread that steps the edit screens.

#include <cstdint>

#include "game/modes/edit/edit_scenario_map.h"
#include "game/modes/edit/edit_scenario_map_ctrl.h"
#include "game/modes/edit/edit_scenario_panels.h"
#include "game/modes/edit/edit_scenario_wandering.h"

inline constexpr int32_t kFreeOfficerEditorMessage = 150;
inline constexpr int32_t kFreeOfficerEditorMessageResource = 26040;
inline constexpr int32_t kHelpFreeOfficerMap = 8;
inline constexpr int32_t kHelpFreeOfficerWindow = 308;

class CEditScenarioFreeOfficerCtrl : public CEditScenarioMapCtrlWindow {
 public:
  // The four windows registered hidden, placed and listened to; the land
  // officers window lists free officers.
  void SetUp() override;
  void TearDown() override;
  // While the map has the focus, the page keys (pad bits 0x40000 and
  // 0x80000) turn the land officers window's page, wrapping.
  bool OnInput() override;

  // On `landMap`: the map reports here in the editor layout with every
  // land shown, the land officers window shows the land under the cursor;
  // screen message 150, help 8.
  void StartFreeOfficerEditor(CEditScenarioLandMap* landMap);
  // The windows closed, the shared message reset (the area menu's reset).
  void ResetFreeOfficerEditor();

  void OnMapEvent(int32_t event) override;
  void OnFreeOfficerWindowEvent(int32_t event);
  void OnFreeOfficerListEvent(int32_t event);
  void OnMessageAnswer(int32_t answer) override;

  CEditKingdomBushouWin landOfficers;
  CEditFreeOfficerSelWin freeOfficers;
  CEditSnrBushouSelListWin officerList;
  CEditCharacterSelectInfoWin card;
  OfficerPlacementBackup backup;
  bool listFocus = false;

 private:
  // The free-officer window closed, the map in front.
  void CloseFreeOfficerWindow();
  void ShowEntryOnCard();
  void RefreshLandOfficers();
};
