#pragma once
// CDominyHonorListWindow: the grid of life titles (honours) of one rank,
// five titles to a row, six rows visible. Set-up and the choice of the
// rank are here; the per-step update that rolls the rows, the pad handling
// and the drawing come with the window's screens.
//
// The list is rebuilt from the life-title table (the realm work table of
// 256 records whose rank word reads -1 outside 0..4); only the first 130
// titles can be listed.
//
// Threads: the thread that steps the screen.

#include <cstdint>

#include "game/ui/dominy_window.h"

inline constexpr int32_t kHonourListItems = 130;
inline constexpr int32_t kHonourListColumns = 5;
inline constexpr int32_t kHonourListVisibleRows = 6;
// The position words the update steps: the cursor, the row offset in
// titles, the top row and the top row before a roll.
inline constexpr int32_t kHonourListPositionWords = 4;
inline constexpr int32_t kHonourListCursorWord = 0;

class CDominyHonorListWindow : public CDominyWindowBase {
 public:
  // Every item empty; the rest waits for set-up.
  CDominyHonorListWindow();

  // Slot 14: the window at rest on rank 0, listing it.
  void SetUp() override;

  // Lists the rank chosen last (wantedRank) and shows it.
  void ShowRank();
  // Fills the items with the titles 0..129 of `rank`, in title order; the
  // other items become -1. The row count follows the count; the position
  // words go back to 0.
  void FilterHonourList(int32_t rank);
  // The title under the cursor; -1 for an empty item or a cursor off the
  // item array.
  int32_t CursorItem() const;

  // Title numbers, -1 for an empty item.
  int32_t items[kHonourListItems];
  int32_t itemCount = 0;
  // Rows of five titles (the last one may be short).
  int32_t rowCount = 0;
  int32_t wantedRank = 0;
  int32_t shownRank = 0;
  // Set whenever the list changed; the update lays the grid out again.
  uint8_t refresh = 0;
  int32_t visibleRows = 0;
  int32_t positionWords[kHonourListPositionWords] = {};
  // The plates' text size, from set-up.
  float textSize = 0.0f;
};
