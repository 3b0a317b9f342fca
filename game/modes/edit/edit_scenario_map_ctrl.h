#pragma once
// The common base of the scenario editor's map controllers and what they
// share: the land map in the editor's layout, the land colours put on the
// map, and the notices, questions and help lines they show.
//
// Threads: the thread that steps the edit screens.

#include <cstdint>

#include "game/modes/edit/edit_scenario_map.h"
#include "game/modes/edit/edit_scenario_panels.h"
#include "game/realm/strategy/land_map.h"
#include "game/ui/window.h"

// The map's layouts: the editors' large one and the scenario menu's.
inline constexpr float kScenarioMapEditorX = 505.0f;
inline constexpr float kScenarioMapEditorY = 154.0f;
inline constexpr float kScenarioMapEditorWidth = 552.0f;
inline constexpr float kScenarioMapEditorHeight = 436.0f;
inline constexpr float kScenarioMapMenuX = 688.0f;
inline constexpr float kScenarioMapMenuY = 58.0f;
inline constexpr float kScenarioMapMenuWidth = 442.0f;
inline constexpr float kScenarioMapMenuHeight = 348.0f;
inline constexpr int32_t kScenarioMapEditorScale = 100;
inline constexpr int32_t kScenarioMapMenuScale = 75;

// Message answers: 2 confirms, 3 declines.
inline constexpr int32_t kScenarioAnswerYes = 2;
inline constexpr int32_t kScenarioAnswerNo = 3;

// The map at (x, y) with its size, drawn at `scale` percent; `select`
// makes it take decide on every land (the editors), else it only shows.
void PlaceScenarioMap(CEditScenarioLandMap* map, float x, float y, float width, float height, int32_t scale,
                      bool select);
// The colours as the map draws them: the lands of the mask drawn held in
// their colour, the highlight mask pulsing while highlighting is on. The
// map keeps them: its own update no longer colours the lands.
void ShowScenarioLandColours(CEditScenarioLandMap* map, const ScenarioLandColours& colours);

// System text `text` in a notice the player confirms.
void ShowScenarioNotice(int32_t text);
// Help line `line` of the running screen (-1 none).
void SetScenarioHelp(int32_t line);

class CEditScenarioMapCtrlWindow : public CCtrlWindow {
 public:
  // The map the controller works on; the scenario menu owns it.
  CEditScenarioLandMap* map = nullptr;
  // The system text asked and not answered yet, 0 none.
  int32_t question = 0;

  // The answer to the question asked (2 yes, 3 no).
  virtual void OnMessageAnswer(int32_t answer) { (void)answer; }

 protected:
  // The land under the map's cursor, -1 without a map.
  int32_t MapLand() const;
  // The map reports its events to OnMapEvent of this controller.
  void ListenToMap();
  virtual void OnMapEvent(int32_t event) { (void)event; }
  // Asks system text `text` yes or no; the answer comes to
  // OnMessageAnswer. Without a screen to ask on nothing is asked.
  void Ask(int32_t text);
  // The same for a question of another table: `text` is asked and `id`
  // (not 0) stands for it in `question` until the answer.
  void AskText(int32_t id, const char* text);

  // An editor's four windows registered as hidden children and placed: the
  // two that take turns at (97, 136), the chooser at (97, 138), built with
  // its land and influence filters at any, and the card at (905, 200).
  void SetUpEditorWindows(CDominyWindowBase* first, CDominyWindowBase* second, CEditSnrBushouSelListWin* chooser,
                          CEditCharacterSelectInfoWin* card);
  // The four windows closed, or removed from the children.
  void CloseEditorWindows();
  void TearDownEditorWindows();
  // Window `window` reports its events to `Handler` of controller `Ctrl`.
  template <class Ctrl, void (Ctrl::*Handler)(int32_t)>
  void Listen(CDominyWindowBase* window) {
    window->eventTarget = this;
    window->eventHandler = [](void* target, int32_t event) {
      (static_cast<Ctrl*>(static_cast<CEditScenarioMapCtrlWindow*>(target))->*Handler)(event);
    };
  }
  // -1 or 1 while the page-back or page-forward key (pad bits 0x40000 and
  // 0x80000) is pressed or repeating on pad 0; 0 otherwise.
  static int32_t ReadPageKeys();

 private:
  CDominyWindowBase* editorWindows_[4] = {};
};
