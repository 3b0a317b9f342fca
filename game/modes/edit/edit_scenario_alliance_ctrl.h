#pragma once
// The influence editor of the scenario area menu: on the land map the
// player founds influences, picks one to spread it over further lands,
// move its capital, step its type or dissolve it, and places a land's
// officers through the placement window and the officer chooser. The map
// rules themselves (OnInfluenceMapEvent, the placement window's slots) are
// edit_scenario_map's; this controller routes the windows' events to them
// and moves the focus between the map, the placement window and the list.
//
// Threads: the thread that steps the edit screens.

#include <cstdint>

#include "game/modes/edit/edit_scenario_map.h"
#include "game/modes/edit/edit_scenario_map_ctrl.h"
#include "game/modes/edit/edit_scenario_panels.h"

inline constexpr int32_t kInfluenceEditorMessage = 151;
inline constexpr int32_t kInfluenceEditorMessageResource = 26041;

class CEditScenarioAllianceCtrl : public CEditScenarioMapCtrlWindow {
 public:
  // The state reset, the four windows registered hidden and placed, their
  // listeners installed and the chooser built with its filters at their
  // defaults.
  void SetUp() override;
  // The picks cleared, the windows removed.
  void TearDown() override;
  // In modes 0..2 with the map in front, the page keys (pad bits 0x40000
  // and 0x80000) turn the land officers window's page, wrapping.
  bool OnInput() override;
  // The map follows the editor's mode while the map-update flag is set.
  void OnUpdate() override;

  // Mode 0 on `landMap`: the map reports here in the editor layout with
  // every land shown, the land officers window shows the land under the
  // cursor; screen message 151, help 301 or 265.
  void StartInfluenceEditor(CEditScenarioLandMap* landMap);
  // Idle, nothing picked, the windows closed (the area menu's reset).
  void ResetInfluenceEditor();

  void OnMapEvent(int32_t event) override;
  void OnPlacementEvent(int32_t event);
  void OnOfficerListEvent(int32_t event);
  void OnMessageAnswer(int32_t answer) override;

  CEditScenarioAllianceState state;
  CEditKingdomBushouWin landOfficers;
  CEditBushouPositionWin placement;
  CEditSnrBushouSelListWin officerList;
  CEditCharacterSelectInfoWin card;
  ScenarioLandColours colours;

 private:
  void RefreshLandOfficers();
  void OpenPlacementWindow();
  // The placement window closed: its officers shown in the list again,
  // the list's land and influence filters back to any, the map in front.
  void ClosePlacementWindow();
  void ShowSlotOnCard();
  void HelpForPlacement() const;
};
