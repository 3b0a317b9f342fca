// The free mode lists' cursor readings: which items the event battle
// explanation takes, and which officers the character list offers, also
// while the cursor is moving.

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

TEST(FreeCharacterSelect, OffersOnlyStockOfficers) {
  struct Case {
    int32_t item, officer;
  };
  const Case cases[] = {{0, 0}, {849, 849}, {850, -1}, {1699, -1}, {2102, -1}, {-1, -1}};
  CFreeCharacterSelectListWin window;
  for (const Case& c : cases) {
    PutUnderCursor(&window.list, c.item);
    EXPECT_EQ(GetFreeCharacterSelectOfficer(&window), c.officer) << c.item;
  }
  // Mid-scroll upwards from position 1: the item before it.
  PutUnderCursor(&window.list, 17);
  window.list.cursor = 1;
  window.list.scrollState = kListScrollUp;
  window.list.scrollStage = 1;
  EXPECT_EQ(GetFreeCharacterSelectOfficer(&window), 17);
  EXPECT_EQ(GetFreeCharacterSelectOfficer(nullptr), -1);
}

}  // namespace
