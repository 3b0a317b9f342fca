/*
 * Lays out and colours the land map for the scenario editor, opens its notices and questions, and
 * gives the map controllers a common way to run their four windows. Map events and question
 * answers come back through plain function pointers that carry the controller as an untyped owner
 * and cast it back before calling its virtual handlers. The map must be set before a controller
 * listens to it, and closing or removing the editor windows works from the pointers stored at
 * setup.
 */
#include "game/modes/edit/edit_scenario_map_ctrl.h"

#include "engine/core/pad_state_block.h"
#include "game/data/tables/text_tables.h"
#include "game/ui/ui_services.h"

namespace {

constexpr float kEditorWindowX = 97.0f;
constexpr float kEditorWindowY = 136.0f;
constexpr float kEditorChooserY = 138.0f;
constexpr float kEditorCardX = 905.0f;
constexpr float kEditorCardY = 200.0f;
constexpr uint32_t kEditorPageBack = 0x40000;
constexpr uint32_t kEditorPageForward = 0x80000;

}  // namespace

void PlaceScenarioMap(CEditScenarioLandMap* map, float x, float y, float width, float height, int32_t scale,
                      bool select) {
  if (map == nullptr) return;
  PlaceDominyWindow(map, x, y);
  map->width = width;
  map->height = height;
  SetZoomPercent(&map->view, scale);
  map->mode = select ? 1 : 0;
}

void ShowScenarioLandColours(CEditScenarioLandMap* map, const ScenarioLandColours& colours) {
  if (map == nullptr) return;
  map->keepColours = 1;
  map->highlightMode = 1;
  // A set bit in the mask makes that land selectable: a mask of 0x5 turns on lands 0 and 2 and
  // turns the others off. The colour is set for each land either way.
  for (int32_t land = 0; land < kScenarioLandCount; ++land) {
    SetLandSelectable(&map->view, land, (colours.mask >> land & 1u) != 0);
    SetLandColour(&map->view, land, colours.colours[land]);
  }
  map->view.showGlow = colours.highlight ? 1 : 0;
  map->view.glowLands = colours.highlight ? colours.highlightMask : 0;
}

void ShowScenarioNotice(int32_t text) { GetUiServices().openFrameNotice(GetSystemText(text), 0); }

void SetScenarioHelp(int32_t line) { GetUiServices().setCurrentMessageOwner(line, false); }

int32_t CEditScenarioMapCtrlWindow::MapLand() const {
  // A cursor outside the land range counts as no land, so callers need to test just for -1 before
  // they index by land.
  if (map == nullptr || map->cursorLand < 0 || map->cursorLand >= kScenarioLandCount) return -1;
  return map->cursorLand;
}

void CEditScenarioMapCtrlWindow::ListenToMap() {
  if (map == nullptr) return;
  map->eventTarget = this;
  map->eventHandler = [](void* target, int32_t event) {
    static_cast<CEditScenarioMapCtrlWindow*>(target)->OnMapEvent(event);
  };
}

void CEditScenarioMapCtrlWindow::Ask(int32_t text) { AskText(text, GetSystemText(text)); }

void CEditScenarioMapCtrlWindow::AskText(int32_t id, const char* text) {
  const UiServices& ui = GetUiServices();
  // When the question cannot be opened, the old value of question stays and no callback is set.
  if (!ui.openFrameQuestion(text, 0, 0)) return;
  question = id;
  ui.setFrameMessageCallback(this, [](void* owner) {
    auto* ctrl = static_cast<CEditScenarioMapCtrlWindow*>(owner);
    const int32_t answer = GetUiServices().frameMessageAnswer();
    ctrl->OnMessageAnswer(answer);
  });
}

void CEditScenarioMapCtrlWindow::SetUpEditorWindows(CDominyWindowBase* first, CDominyWindowBase* second,
                                                    CEditSnrBushouSelListWin* chooser,
                                                    CEditCharacterSelectInfoWin* card) {
  editorWindows_[0] = first;
  editorWindows_[1] = second;
  editorWindows_[2] = chooser;
  editorWindows_[3] = card;
  for (CDominyWindowBase* window : editorWindows_) {
    if (!IsChild(window)) AddChild(window);
  }
  PlaceDominyWindow(first, kEditorWindowX, kEditorWindowY);
  PlaceDominyWindow(second, kEditorWindowX, kEditorWindowY);
  PlaceDominyWindow(chooser, kEditorWindowX, kEditorChooserY);
  PlaceDominyWindow(card, kEditorCardX, kEditorCardY);
  // SetUp must bind the list before the filters are reset, because the reset rebuilds it.
  chooser->SetUp();
  chooser->ResetPlaceFilters();
}

void CEditScenarioMapCtrlWindow::CloseEditorWindows() {
  for (CDominyWindowBase* window : editorWindows_) {
    if (window != nullptr && window->IsShown()) window->Deactivate(kTransitionCloseAtOnce);
  }
  ClearInputChild();
}

void CEditScenarioMapCtrlWindow::TearDownEditorWindows() {
  // The stored pointers are kept after the removal, so the windows must outlive any later call
  // that walks the array.
  for (CDominyWindowBase* window : editorWindows_) {
    if (window != nullptr) RemoveChild(window);
  }
  ClearInputChild();
}

int32_t CEditScenarioMapCtrlWindow::ReadPageKeys() {
  const PadStateBlock* pads = GetPadStateBlock();
  const uint32_t pulsed = GetPressed(pads, 0) | GetRepeat(pads, 0);
  // Back wins when both keys pulse in the same frame: 0xC0000 gives -1.
  if ((pulsed & kEditorPageBack) != 0) return -1;
  return (pulsed & kEditorPageForward) != 0 ? 1 : 0;
}
