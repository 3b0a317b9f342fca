#include "game/modes/gallery/free_battle_select.h"

namespace {

// Event battles: the story battles and the battles of additional content.
bool IsEventBattle(int32_t id) { return (id >= 10 && id <= 39) || (id >= 120 && id <= 255); }

}  // namespace

int32_t UpdateFreeEventExplain(CUiFreeEventBattleSelectWin* window) {
  if (window == nullptr) return -1;
  const int32_t item = GetListCursorItem(&window->list);
  if (IsEventBattle(item)) window->shownScenario = item;
  return item;
}
