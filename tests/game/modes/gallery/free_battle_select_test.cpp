// The free mode's event battle list: which items the explanation takes,
// also while the cursor is moving.

#include "game/modes/gallery/free_battle_select.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace {

// The list showing `item` under its cursor: the first position holds it.
template <typename List>
void PutUnderCursor(List* list, int32_t item) {
  list->count = 3;
  list->cursor = 0;
  list->scrollState = kListScrollIdle;
  list->itemTable[0] = item;
  list->itemTable[1] = 500;
}

TEST(FreeEventBattleSelect, OnlyEventBattlesBecomeTheShownScenario) {
  struct Case {
    int32_t item, shown;
  };
  const Case cases[] = {
      {10, 10}, {39, 39}, {120, 120}, {255, 255},            // event battles
      {9, 255}, {40, 255}, {119, 255}, {256, 255}, {-1, 255},  // others keep the last one
      {25, 25},
  };
  CUiFreeEventBattleSelectWin window;
  for (const Case& c : cases) {
    PutUnderCursor(&window.list, c.item);
    EXPECT_EQ(UpdateFreeEventExplain(&window), c.item);
    EXPECT_EQ(window.shownScenario, c.shown) << c.item;
  }
  EXPECT_EQ(UpdateFreeEventExplain(nullptr), -1);
}

TEST(FreeEventBattleSelect, ADownwardScrollShowsTheArrivingItem) {
  CUiFreeEventBattleSelectWin window;
  PutUnderCursor(&window.list, 12);
  window.list.itemTable[1] = 130;
  window.list.scrollState = kListScrollDown;
  window.list.scrollStage = 2;
  EXPECT_EQ(UpdateFreeEventExplain(&window), 130);
  EXPECT_EQ(window.shownScenario, 130);
}

}  // namespace
