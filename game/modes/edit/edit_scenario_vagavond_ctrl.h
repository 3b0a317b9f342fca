#pragma once
// The wandering-group editor of the scenario area menu: the group list of
// the land under the map's cursor, the group's placement window and the
// officer chooser. The group rules are edit_scenario_wandering's; this
// controller routes the windows' events to them and moves the focus
// between the map, the group list, the placement window and the chooser.
//
// Threads: the thread that steps the edit screens.

#include <cstdint>

#include "game/modes/edit/edit_scenario_map_ctrl.h"
#include "game/modes/edit/edit_scenario_panels.h"
#include "game/modes/edit/edit_scenario_wandering.h"

inline constexpr int32_t kWanderingEditorMessage = 149;
inline constexpr int32_t kWanderingEditorMessageResource = 26039;
inline constexpr int32_t kHelpWanderingMap = 8;
inline constexpr int32_t kHelpWanderingGroups = 306;
inline constexpr int32_t kHelpWanderingFilled = 308;
inline constexpr int32_t kHelpWanderingEmpty = 319;

class CEditScenarioVagavondCtrl : public CEditScenarioMapCtrlWindow {
 public:
  // The four windows registered hidden, placed and listened to.
  void SetUp() override;
  void TearDown() override;

  // On `landMap`: the map reports here in the editor layout with every
  // land shown, the group list shows the land under the cursor without
  // the focus; screen message 149, help 8.
  void StartWanderingGroupEditor(CEditScenarioLandMap* landMap);
  // The windows closed, the shared message reset (the area menu's reset).
  void ResetWanderingGroupEditor();

  void OnMapEvent(int32_t event) override;
  void OnWanderingGroupEvent(int32_t event);
  void OnWanderingPlacementEvent(int32_t event);
  void OnWanderingOfficerListEvent(int32_t event);
  void OnMessageAnswer(int32_t answer) override;

  CEditEditVagavondInfluenceWin groups;
  CEditBushouVagavondPositionWin placement;
  CEditSnrBushouSelListWin officerList;
  CEditCharacterSelectInfoWin card;
  bool listFocus = false;

 private:
  // The placement window closed: its officers shown in the chooser again,
  // the chooser's filters back to any, the group list refilled in front.
  void CloseWanderingPlacement();
  void ShowSlotOnCard();
};
