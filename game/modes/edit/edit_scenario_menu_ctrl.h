#pragma once
// The scenario editor's top controller: the five-item scenario menu, the
// land map it shares with every sub-editor, the explanation panel and the
// ruler overview, the quit question and the save of the finished scenario.
// The menu's rules (OnScenarioMenuEvent, the save check) are
// edit_scenario_map's; this controller opens and closes the windows.
//
// Threads: the thread that steps the edit screens.

#include <cstdint>

#include "game/data/state/edit_scenario_header.h"
#include "game/modes/edit/edit_scenario_area_ctrl.h"
#include "game/modes/edit/edit_scenario_map.h"
#include "game/modes/edit/edit_scenario_panels.h"
#include "game/modes/edit/edit_scenario_texts.h"
#include "game/modes/edit/edit_scenario_union_ctrl.h"
#include "game/realm/strategy/land_map.h"
#include "game/ui/command_menus.h"
#include "game/ui/window.h"

inline constexpr int32_t kScenarioMenuMessage = 153;
inline constexpr int32_t kScenarioMenuMessageResource = 26043;
inline constexpr int32_t kHelpScenarioMenu = 255;

// The write of the edited scenario, run by the scenario file list that
// owns the editor: `start` copies the realm tables into the scenario
// source and starts the write of the scenario file; `poll` steps it and
// answers 0 while it runs, 1 once it succeeded and -1 once it failed.
// Without `start` there is no save manager: the save ends at once and the
// menu is back in front.
struct ScenarioSaveOperations {
  void* owner = nullptr;
  void (*start)(void* owner) = nullptr;
  int32_t (*poll)(void* owner) = nullptr;
};

// The write through the scenario edit file: StartEditScenarioSave, then
// PollEditScenarioFile until the write has ended. A write that could not
// start (no save manager, or one still busy) ends at once as failed.
ScenarioSaveOperations GetEditScenarioFileSave();

// How the editor ended, for its owner's end callback.
inline constexpr int32_t kScenarioEditQuit = 0;
inline constexpr int32_t kScenarioEditSaved = 1;

class CEditScenarioMenuCtrl : public CCtrlWindow {
 public:
  // The menu, the area menu, the roster, the title and explanation
  // editors, the two panels and the map as children (the editors hidden),
  // placed; the menu in front and listened to; the
  // explanation panel shown, the ruler overview hidden; the panels show
  // the scenario's title and explanation.
  void SetUp() override;
  // The saving flag cleared, the colour refresh on, the map's draw context
  // given back, the children removed.
  void TearDown() override;
  // The land colours while the refresh is on; the save while saving.
  void OnUpdate() override;

  // 1 decide (the item under the cursor), 2 the quit question, 3 the
  // panels swapped, 11 the cursor to the finish item.
  void OnMenuEvent(int32_t event);
  // A sub-editor ended: the menu, the panels (with the scenario's texts
  // again) and the map as the menu shows them, the sub-editor closed;
  // screen message 153, help 255.
  void ReturnToScenarioMenu();
  void OnMessageAnswer(int32_t answer);
  // Item 4: the lands checked, the save started.
  void SaveEditedScenario();
  // One frame of the running save.
  void PollScenarioSave();

  CEditScenarioMenuState state;
  CEditScenarioMenu menu;
  CEditScenarioAreaMenuCtrl area;
  CEditScenarioUnionMenuCtrl roster;
  CEditScenarioTitleCtrl titleEditor;
  CEditScenarioExplainCtrl explanationEditor;
  CEditScenarioScenarioExplWin explanation;
  CEditScenarioRulerInfoWin rulers;
  CEditScenarioLandMap map;
  ScenarioLandColours colours;
  // The scenario edit file's write unless the owner installs another.
  ScenarioSaveOperations save = GetEditScenarioFileSave();
  // kScenarioEditQuit or kScenarioEditSaved once the editor ended.
  int32_t result = kScenarioEditQuit;

 private:
  void MenuInFront(bool active);
  void PlaceMapForMenu();
  // The panels point at copies of the scenario header's title and
  // explanation, each cut before its last byte: the header's bytes come
  // from scenario files and need not hold a zero.
  void ShowScenarioTexts();

  char title_[kEditScenarioTitleBytes] = {};
  char explanationText_[kEditScenarioSettingBytes] = {};
};
