#pragma once
// The free mode's event battle list, in the least form that its shared
// pieces need: the event battle select window's list and the scenario its
// explanation shows. The list window around the list data, its explanation
// and drawing come with the free mode's screens (the officer lists live
// with them, in game/modes/free).
//
// It reads the item under the cursor as the list has it mid-scroll
// (GetListCursorItem), so the screen follows the cursor while it moves.
//
// Threads: the thread that steps the screen.

#include <cstdint>

#include "game/ui/list_model/ui_list_tmpl.h"
#include "game/ui/window.h"

inline constexpr int32_t kFreeScenarioItems = 256;
inline constexpr int32_t kFreeListLines = 10;

// Event battles are the scenarios 10..39 and 120..255 (the latter
// additional content); request battles are 40..119.
inline constexpr bool IsFreeEventScenario(int32_t id) {
  return (id >= 10 && id <= 39) || (id >= 120 && id <= 255);
}
inline constexpr bool IsFreeRequestScenario(int32_t id) { return id >= 40 && id <= 119; }

class CUiFreeEventBattleSelectWin : public CCtrlWindow {
 public:
  // The scenario list's data (scenario ids 0..255).
  CUiListTmpl<kFreeScenarioItems, kFreeListLines> list;
  // The event battle the explanation shows, -1 before the first.
  int32_t shownScenario = -1;
  // The battle the player decided on, -1 after backing out.
  int32_t chosenScenario = -1;
};

// The item under the cursor; an event battle (10..39 or 120..255) becomes
// the shown scenario, any other item leaves it.
int32_t UpdateFreeEventExplain(CUiFreeEventBattleSelectWin* window);
