#pragma once
// The free mode's battle and officer lists, in the least form that their
// shared pieces need: the event battle select window's list and the
// scenario its explanation shows, and the officer list of an army battle's
// position window. The list windows around the list data, their
// explanations and drawing come with the free mode's screens.
//
// Both read the item under the cursor as the list has it mid-scroll
// (GetListCursorItem), so the screen follows the cursor while it moves.
//
// Threads: the thread that steps the screen.

#include <cstdint>

#include "game/ui/list_model/ui_list_tmpl.h"
#include "game/ui/window.h"

inline constexpr int32_t kFreeScenarioItems = 256;
inline constexpr int32_t kFreeOfficerItems = 2103;
inline constexpr int32_t kFreeListLines = 10;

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

class CFreeCharacterSelectListWin : public CUIWindow {
 public:
  // The officer list's data (person ids 0..2102).
  CUiListTmpl<kFreeOfficerItems, kFreeListLines> list;
};

// The officer under the cursor when it is one of the stock officers
// 0..849 (created officers are not offered here); -1 otherwise.
int32_t GetFreeCharacterSelectOfficer(const CFreeCharacterSelectListWin* window);
