#pragma once
// The scenario area menu: influences and lands, wandering groups, free
// officers, with the clear question (button 3) and the random spread of
// the unheld lands (button 4). It hands the shared land map to the editor
// it opens and takes it back when that editor ends. The menu's rules are
// edit_scenario_map's (OnScenarioAreaMenuEvent and its neighbours).
//
// Threads: the thread that steps the edit screens.

#include <array>
#include <cstdint>

#include "game/modes/edit/edit_scenario_alliance_ctrl.h"
#include "game/modes/edit/edit_scenario_free_officer_ctrl.h"
#include "game/modes/edit/edit_scenario_map.h"
#include "game/modes/edit/edit_scenario_map_ctrl.h"
#include "game/modes/edit/edit_scenario_vagavond_ctrl.h"
#include "game/ui/command_menus.h"

inline constexpr int32_t kAreaMenuMessage = 152;
inline constexpr int32_t kAreaMenuMessageResource = 26042;

class CEditScenarioAreaMenuCtrl : public CEditScenarioMapCtrlWindow {
 public:
  // The menu (shown) and the three editors (hidden) as children; the menu
  // reports to OnMenuEvent, the editors' ends to ReturnToScenarioAreaMenu.
  void SetUp() override;
  void TearDown() override;
  // The land colours follow the realm while the colour refresh is on.
  void OnUpdate() override;

  // The area menu in front on `landMap` (the map in the editor layout,
  // showing only); screen message 152, help 264.
  void OpenScenarioAreaMenu(CEditScenarioLandMap* landMap);
  // The colour refresh off, the shared message and the help line reset,
  // the menu inactive.
  void CloseScenarioAreaMenu();

  void OnMenuEvent(int32_t event);
  // An editor ended: it is reset and the menu is back in front.
  void ReturnToScenarioAreaMenu();
  void OnMessageAnswer(int32_t answer) override;

  CEditScenarioAreaMenuState state;
  CEditScenarioAreaMenuWindow menu;
  CEditScenarioAllianceCtrl influences;
  CEditScenarioFreeOfficerCtrl freeOfficers;
  CEditScenarioVagavondCtrl wandering;
  ScenarioLandColours colours;

 private:
  void MenuInFront();
  // The editors in the order of the menu's items.
  std::array<CEditScenarioMapCtrlWindow*, 3> Editors() { return {&influences, &wandering, &freeOfficers}; }
};
