#pragma once
// CResourceSelectWindow: the amounts of the three purse resources that a
// command spends. One row per resource the owner enables, in resource kind
// order 0, 1, 2, and a confirm row after them. Up and down walk the rows
// and the confirm row, wrapping only on a fresh press; left and right
// change the amount of the row under the cursor by 1, or, linked, every
// row at once by its own step. Amounts stay within 0..what the player
// holds. Decide is taken only on the confirm row. It reports decide (1),
// cancel (2), cursor moves (13, 14) and amount changes (15, 16) to its
// owner's listener.
//
// Every per-resource array is in purse order: index 0, 1, 2 holds resource
// kind 0, 2, 1 (the layout of a purse), so the rows in kind order are
// purse indices 0, 2, 1.
//
// Threads: the thread that steps the residence screens.

#include <cstdint>

#include "game/ui/dominy_window.h"
#include "game/ui/prim_font.h"
#include "game/ui/prim_sprt.h"
#include "game/ui/prim_stretch9.h"

inline constexpr int32_t kResourceKinds = 3;

class CResourceSelectWindow : public CDominyWindowBase {
 public:
  CResourceSelectWindow() : CDominyWindowBase(false) {}

  // Slot 14: the amounts 0 and the cursor on the first row.
  void SetUp() override;
  // At (300, 200) whatever the window's place: the panel, a frame, icon
  // and amount per row (colour 13 on the cursor row) and the confirm row.
  void DrawContents() override;

  // Only on the confirm row.
  bool OnDecide() override { return cursor == selectableCount; }
  bool OnCancel() override { return true; }
  bool OnUp(bool fresh) override;
  bool OnDown(bool fresh) override;
  // Nothing on the confirm row; otherwise AdjustAmounts(-1 / +1).
  bool OnLeft(bool) override { return AdjustAmounts(-1); }
  bool OnRight(bool) override { return AdjustAmounts(1); }

  // The rows from the enable bytes: purse indices 0, 2, 1 in that order,
  // each when enabled; the count is their number.
  void BuildResourceRows();
  // One step in direction d (-1, +1). Alone: the amount under the cursor
  // by d within 0..available. Linked: every row by d x its step, capped at
  // the largest multiple of the step not above what the player holds; one
  // row that cannot move (or a step below 1) leaves every amount as it
  // was. True when the amounts changed.
  bool AdjustAmounts(int32_t d);

  // The resource (purse index 0..2) under the cursor; -1 on the confirm
  // row or with no rows.
  int32_t CursorResource() const;
  // The amount of resource r raised or lowered by `delta`, kept within
  // 0..available[r] (0 when the player holds less than nothing); false
  // when nothing changed.
  bool ChangeAmountOf(int32_t resource, int32_t delta);

  int32_t amounts[kResourceKinds] = {0, 0, 0};
  // What the player holds: the most each amount may reach.
  int32_t available[kResourceKinds] = {0, 0, 0};
  // The price of each resource, which is also its step when linked.
  int32_t prices[kResourceKinds] = {0, 0, 0};
  // The purse index of each row, -1 past the last.
  int32_t selectable[kResourceKinds] = {-1, -1, -1};
  int32_t selectableCount = 0;
  // Row 0..count - 1, or count for the confirm row.
  int32_t cursor = 0;
  uint8_t enabled[kResourceKinds] = {1, 1, 1};
  uint8_t linked = 0;

  CPrimStretch9 panel;
  CPrimStretch9 rowFrames[kResourceKinds];
  CPrimSprt icons[kResourceKinds];
  CPrimFont amountFonts[kResourceKinds];
  CPrimFont confirmFont;
};
