/*
 * Runs the scenario area menu and lends the one land map to whichever of three editors the player
 * opens. A menu event goes through OnScenarioAreaMenuEvent, and its outcome either starts an
 * editor and gives it the input, ends the controller through its own callback, or puts a question
 * up. An editor's end comes back through its window callback, which resets it and brings the menu
 * to the front again. SetUp has to run before OpenScenarioAreaMenu, since it registers the windows
 * and callbacks.
 */
#include "game/modes/edit/edit_scenario_area_ctrl.h"

#include "game/ui/screen_message.h"

namespace {

constexpr float kAreaMenuX = 97.0f;
constexpr float kAreaMenuY = 136.0f;

}  // namespace

void CEditScenarioAreaMenuCtrl::SetUp() {
  if (!IsChild(&menu)) AddChild(&menu);
  for (CEditScenarioMapCtrlWindow* editor : Editors()) {
    if (!IsChild(editor)) AddCtrlChild(editor);
  }
  menu.SetUp();
  for (CEditScenarioMapCtrlWindow* editor : Editors()) editor->SetUp();
  PlaceDominyWindow(&menu, kAreaMenuX, kAreaMenuY);
  menu.eventTarget = this;
  menu.eventHandler = [](void* target, int32_t event) {
    static_cast<CEditScenarioAreaMenuCtrl*>(target)->OnMenuEvent(event);
  };
  for (CEditScenarioMapCtrlWindow* editor : Editors()) {
    SetWindowCallback(editor, this,
                      [](void* owner) { static_cast<CEditScenarioAreaMenuCtrl*>(owner)->ReturnToScenarioAreaMenu(); });
  }
}

void CEditScenarioAreaMenuCtrl::TearDown() {
  RemoveChild(&menu);
  for (CEditScenarioMapCtrlWindow* editor : Editors()) {
    editor->TearDown();
    RemoveChild(editor);
  }
  ClearInputChild();
}

void CEditScenarioAreaMenuCtrl::OnUpdate() {
  if (!state.colourRefresh || map == nullptr) return;
  RefreshLandColours(&colours);
  // Cleared between the refresh and the show, so the map gets the land colours without a highlight
  // whatever the refresh left in that field.
  colours.highlight = false;
  ShowScenarioLandColours(map, colours);
}

void CEditScenarioAreaMenuCtrl::MenuInFront() {
  menu.Activate(kTransitionOpenAtOnce);
  menu.SetCursorLook(true);
  SetInputChild(&menu);
  if (map != nullptr) {
    map->editing = 0;
    PlaceScenarioMap(map, kScenarioMapEditorX, kScenarioMapEditorY, kScenarioMapEditorWidth, kScenarioMapEditorHeight,
                     kScenarioMapEditorScale, false);
  }
  ShowScreenMessage(kAreaMenuMessage, kAreaMenuMessageResource);
  SetScenarioHelp(kHelpAreaMenu);
}

void CEditScenarioAreaMenuCtrl::OpenScenarioAreaMenu(CEditScenarioLandMap* landMap) {
  map = landMap;
  question = 0;
  StartScenarioAreaMenu(&state);
  MenuInFront();
}

void CEditScenarioAreaMenuCtrl::CloseScenarioAreaMenu() {
  ::CloseScenarioAreaMenu(&state);
  question = 0;
  ResetScreenMessage();
  SetScenarioHelp(-1);
  menu.SetCursorLook(false);
  if (menu.IsShown()) menu.Deactivate(kTransitionCloseAtOnce);
  ClearInputChild();
}

void CEditScenarioAreaMenuCtrl::OnMenuEvent(int32_t event) {
  // Events are dropped while a question waits for its answer or an editor is open, so a late press
  // cannot start a second editor over the first.
  if (question != 0 || state.openEditor != kAreaEditorNone) return;
  const int32_t item = menu.GetCurrentItem();
  const AreaMenuOutcome outcome = OnScenarioAreaMenuEvent(&state, &influences.state, event, item);
  if (outcome.opened != kAreaEditorNone) {
    if (map != nullptr) map->editing = 1;
    menu.SetCursorLook(false);
    menu.Deactivate(kTransitionCloseAtOnce);
    if (outcome.opened == kAreaEditorInfluences) {
      influences.StartInfluenceEditor(map);
    } else if (outcome.opened == kAreaEditorWandering) {
      wandering.StartWanderingGroupEditor(map);
    } else {
      freeOfficers.StartFreeOfficerEditor(map);
    }
    // The opened value indexes Editors(), so its numbering must match that array: 0 influences, 1
    // wandering groups, 2 free officers.
    SetInputChild(Editors()[outcome.opened]);
    return;
  }
  if (outcome.ended) {
    CallWindowCallback(this);
    return;
  }
  if (state.question == 0) return;
  Ask(state.question);
  // Without a screen to ask on, the menu must not wait for an answer.
  if (question == 0) state.question = 0;
}

void CEditScenarioAreaMenuCtrl::OnMessageAnswer(int32_t answer) {
  question = 0;
  ConfirmClearScenarioMap(&state, answer);
}

void CEditScenarioAreaMenuCtrl::ReturnToScenarioAreaMenu() {
  // The state function names the editor that was open, so just that one is reset before the menu
  // takes the map back.
  const int32_t editor = ::ReturnToScenarioAreaMenu(&state, &influences.state);
  if (editor == kAreaEditorInfluences) influences.ResetInfluenceEditor();
  if (editor == kAreaEditorWandering) wandering.ResetWanderingGroupEditor();
  if (editor == kAreaEditorFree) freeOfficers.ResetFreeOfficerEditor();
  MenuInFront();
}
