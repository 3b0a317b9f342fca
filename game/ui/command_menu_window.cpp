/*
 * Moves menu cursors and counters and lays out the 20 rows for drawing. The cursor steps answer
 * whether the value really moved, so a caller can tell a move from a blocked press. The open
 * counter then drives the layout: it raises the column, slides the rows in and fades them, while
 * pad 0's cursor sets how far the rows without a picture are turned. The row primitives persist
 * between frames, so each layout writes hidden flags, angle and fade afresh before it queues the
 * block.
 */
#include "game/ui/command_menu_window.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/core/math/math_constants.h"
#include "game/ui/draw_list_2d.h"
#include "game/ui/ui_state.h"
#include "game/ui/widget_frames.h"
#include "game/ui/window_sheet.h"

// Only 0 wraps: with count 5 and `wrap`, 0 becomes 4, but -1 becomes -2.
bool StepIndexUp(int32_t* index, int32_t count, bool wrap) {
  if (index == nullptr) return false;
  const int32_t before = *index;
  // The lowest index has no index below it, and a count under 1 has no last
  // index to wrap to: both stay rather than overflow or leave the range.
  if (*index != 0) {
    if (*index != std::numeric_limits<int32_t>::min()) *index -= 1;
  } else if (wrap && count >= 1) {
    *index = count - 1;
  }
  return *index != before;
}

// `previous` is the index from before the caller's own step, so the answer covers step and wrap
// together: in a list of one, 0 back to 0 is no change.
bool WrapIndexToFirst(int32_t* index, bool wrap, int32_t previous) {
  if (index == nullptr) return false;
  if (wrap) *index = 0;
  return *index != previous;
}

bool StepIndexUpCycle8(int32_t* index) {
  if (index == nullptr) return false;
  const int32_t before = *index;
  *index = *index > 0 ? *index - 1 : 7;
  return *index != before;
}

// Unlike StepIndexUp, a cursor below 0 wraps as 0 does. One past the shown items is not clamped:
// with 3 shown, 5 becomes 4.
bool StepCommandCursorUp(int32_t* cursor, int32_t visibleCount, bool wrap, bool locked) {
  if (cursor == nullptr || locked) return false;
  const int32_t before = *cursor;
  if (*cursor > 0) {
    *cursor -= 1;
  } else if (wrap && visibleCount > 0) {
    *cursor = visibleCount - 1;
  }
  return *cursor != before;
}

// With one shown item the wrap puts 0 on 0 and answers false.
bool StepCommandCursorDown(int32_t* cursor, int32_t visibleCount, bool wrap, bool locked) {
  if (cursor == nullptr || locked) return false;
  const int32_t before = *cursor;
  if (*cursor < visibleCount - 1) {
    *cursor += 1;
  } else if (wrap) {
    *cursor = 0;
  }
  return *cursor != before;
}

// The open counter saturates where the others wrap: 48 plus 5 ticks gives 50, and it stays there
// until OnActivate clears it.
void StepCommandMenuCounters(int32_t* cycle, int32_t* open, int32_t* blink) {
  const int32_t ticks = GetStepTicks();
  *cycle = StepPhase(*cycle, kCommandMenuCycleTicks);
  *open = std::min(*open + ticks, kCommandMenuOpenTicks);
  *blink = StepPhase(*blink, kCommandMenuBlinkTicks);
}

void SetMenuCursorLook(uint8_t mode, bool active, int32_t* state, uint16_t* colour, uint8_t* shown) {
  if (active) {
    *state = mode != 0 ? 11 : 1;
    *colour = mode != 0 ? 0x0C0C : 0x0C00;
    *shown = 1;
  } else {
    *state = mode != 0 ? 24 : 14;
    *colour = mode != 0 ? 0x0008 : 0x0800;
    *shown = mode != 0 ? 0 : 1;
  }
}

int32_t GetMenuCursorKind(bool active) {
  int32_t kind = 0;
  uint16_t colour = 0;
  uint8_t shown = 0;
  SetMenuCursorLook(kCommandMenuWindowMode, active, &kind, &colour, &shown);
  return kind;
}

namespace {

constexpr float kPi = 3.1415927f;
// Rows lie 50 apart; at rest the first item row is at 172 and the column
// rises from 100 lower.
constexpr float kRowPitch = 50.0f;
constexpr float kRowTop = -78.0f;
constexpr float kColumnDrop = 100.0f;
// Rows slide in from 600 left, each starting two ticks after the one above
// it and taking 50/3 ticks.
constexpr float kSlideFrom = -600.0f;
constexpr float kLabelRaise = 18.0f;
constexpr float kHighlightWiden = 10.0f;

// The cosine ease from 0 to 1.
float Ease(float p) { return (1.0f - std::cos(kPi * p)) * 0.5f; }

// The turn of display position k; the lift term cancels between two rows.
float RowAngle(int32_t k, float lift) {
  return (5.0f - 10.0f * static_cast<float>(k) - 60.0f * lift) * hxgl::kDegToRad;
}

void ShowMark(CPrimSprt* mark, int32_t pad, float x, float y, bool locked) {
  const WindowSheetEntry entry = GetWindowSheetEntry(WINDOW_SHEET_MARK, kCommandMenuMarkRecords[pad]);
  mark->SetHidden(false);
  mark->SetSprite(entry.context, entry.record, x, y);
  mark->colour.a = locked ? kCommandMenuLockedMarkAlpha : 255;
}

}  // namespace

void DrawCommandMenuRows(CommandMenuItemPrims rows[kCommandMenuRows], const CommandMenuDrawView& view,
                         CommandMenuIconDraw icon, void* menu) {
  const float x = view.left;
  const float w = view.itemWidth;
  const float open = static_cast<float>(view.openTimer);
  // The ease runs over its falling half: open 0 gives Ease(1) = 1, open 50 gives Ease(2) = 0, so
  // row 5 rises from 272 to 172.
  const float lift = Ease(open / 50.0f + 1.0f);
  const float cursorAngle = RowAngle(view.cursor[0], lift);
  for (int32_t i = 0; i < kCommandMenuRows; ++i) {
    CommandMenuItemPrims& row = rows[i];
    // Row 5 starts at tick 10, is at 0.6 by tick 20 and done before tick 27.
    const float progress = std::clamp(1.5f * ((open - static_cast<float>(2 * i)) / 25.0f), 0.0f, 1.0f);
    const float y = kRowPitch * static_cast<float>(i) + kRowTop + kColumnDrop * lift;
    const float slide = kSlideFrom * (1.0f - Ease(progress));
    SetupListRowBar(&row.bar, &row.glow, view.blinkTimer, {x, y}, w, false);
    row.marks[0].SetHidden(true);
    row.marks[1].SetHidden(true);
    CPrimVSTrans2D& t = row.transform;
    t.pivotX = x;
    t.pivotY = y;
    t.pivotWidth = w;
    t.pivotHeight = 0.0f;
    t.offsetX = slide;
    t.offsetY = 0.0f;
    t.enable = 1;
    t.alignX = 1;
    t.is3D = 1;
    t.SetHidden(false);
    // Ten degrees per position: with the cursor at 1, position 3 is turned by -20.
    t.angleA = RowAngle(i - kCommandMenuFirstItemRow, lift) - cursorAngle;
    row.bar.colour.a = kCommandMenuBarAlpha;
    row.closeTransform.SetHidden(false);
    row.closeTransform.enable = 0;
    row.closeTransform.is3D = 1;
    // Half fade and the turn are the defaults of an empty row; a row whose picture is shown
    // overwrites both below, and one without a picture keeps them.
    t.fade = 0.5f * progress;

    const int32_t j = i - kCommandMenuFirstItemRow;
    if (j < 0 || j >= view.visibleCount) {
      row.label.SetHidden(true);
      continue;
    }
    const int32_t item = view.visible[j];
    const bool highlighted =
        (j == view.cursor[0] && view.acceptsPad[0]) || (j == view.cursor[1] && view.acceptsPad[1]);
    // The range test comes first because it guards the index into `greyed`; an item outside it
    // counts as enabled.
    const bool enabled = item < 0 || item >= view.itemCount || view.greyed[item] == 0;
    const Point2D anchor{x + 0.5f * w, y - kLabelRaise};
    if (icon == nullptr || !icon(menu, item, anchor, &row.label, highlighted, enabled)) {
      row.label.SetHidden(true);
      continue;
    }
    row.label.SetHidden(false);
    t.angleA = 0.0f;
    t.fade = progress;
    if (!highlighted) continue;
    // Starting 10 further left and 20 wider keeps the bar centred: 100..340 becomes 90..350.
    SetupListRowBar(&row.bar, &row.glow, view.blinkTimer, {x - kHighlightWiden, y}, w + 2.0f * kHighlightWiden,
                    true);
    if (!view.twoPadMarks) continue;
    const float markX = ((w + x) + 10.0f) - 16.0f;
    // Both cursors can stand on one row, so the marks lie 19 apart vertically.
    if (j == view.cursor[0] && view.acceptsPad[0]) ShowMark(&row.marks[0], 0, markX, y - 6.0f, view.padLocked[0] != 0);
    if (j == view.cursor[1] && view.acceptsPad[1]) ShowMark(&row.marks[1], 1, markX, y + 13.0f, view.padLocked[1] != 0);
  }
  // The end is one past the last closing transform, so the rows must stay one contiguous array,
  // and member order within a row is queue order.
  PushDrawEntry(&rows[0].transform, &rows[kCommandMenuRows - 1].closeTransform + 1, kDrawLayerAll);
}
