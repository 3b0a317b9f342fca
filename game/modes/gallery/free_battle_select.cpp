/*
 * Reads the battle list's cursor item and keeps the last event battle shown.
 */
#include "game/modes/gallery/free_battle_select.h"

int32_t UpdateFreeEventExplain(CUiFreeEventBattleSelectWin* window) {
  if (window == nullptr) return -1;
  const int32_t item = GetListCursorItem(&window->list);
  if (IsFreeEventScenario(item)) window->shownScenario = item;
  return item;
}
