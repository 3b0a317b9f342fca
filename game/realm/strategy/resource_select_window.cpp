/*
 * Lets the player choose how much of each enabled resource to spend. BuildResourceRows turns the
 * enable bytes into selectable, and the cursor, the amount changes and the drawing all go through
 * that list, so it has to run again whenever the enable bytes change. Frames, icons and texts are
 * indexed by row, but amounts, prices and holdings by purse index. A cursor equal to
 * selectableCount stands on the confirm row.
 */
#include "game/realm/strategy/resource_select_window.h"

#include <cstdio>

#include "game/data/state/clamped_counter.h"
#include "game/data/tables/text_tables.h"
#include "game/realm/strategy/choice_cursor.h"
#include "game/ui/draw_list_2d.h"
#include "game/ui/window_sheet.h"

namespace {

// Rows run in resource kind order 0, 1, 2, which is purse order 0, 2, 1.
constexpr int32_t kRowOrder[kResourceKinds] = {0, 2, 1};
// The realm icon of the resource at each purse index (kinds 0, 2, 1).
constexpr int32_t kResourceIcons[kResourceKinds] = {12, 10, 11};
constexpr int32_t kIconSheet = WINDOW_SHEET_COMMON;

constexpr float kOriginX = 300.0f;
constexpr float kOriginY = 200.0f;
constexpr float kRowPitch = 42.0f;
constexpr float kTextGlyph = 28.0f;
constexpr float kTextFit = 168.0f;
constexpr int32_t kColourCursor = 13;
constexpr int32_t kColourOther = 1;
constexpr int32_t kConfirmRow = 420;
constexpr int32_t kDrawLayer = 0;

bool IsResource(int32_t r) { return r >= 0 && r < kResourceKinds; }

}  // namespace

// Resets only the amounts and the cursor; rows, prices and holdings stay as they were set.
void CResourceSelectWindow::SetUp() {
  for (int32_t& amount : amounts) amount = 0;
  cursor = 0;
}

void CResourceSelectWindow::BuildResourceRows() {
  selectableCount = 0;
  for (const int32_t resource : kRowOrder) {
    // With purse index 2 disabled, the rows become 0, 1 and then -1.
    if (enabled[resource] != 0) selectable[selectableCount++] = resource;
  }
  for (int32_t i = selectableCount; i < kResourceKinds; ++i) selectable[i] = -1;
}

int32_t CResourceSelectWindow::CursorResource() const {
  // The confirm row fails the last test and yields -1, which is how AdjustAmounts knows to do
  // nothing there.
  if (selectableCount <= 0 || selectableCount > kResourceKinds || cursor < 0 || cursor >= selectableCount) return -1;
  const int32_t resource = selectable[cursor];
  return IsResource(resource) ? resource : -1;
}

bool CResourceSelectWindow::OnUp(bool fresh) {
  // The confirm row is one place past the last resource row.
  return MoveChoiceCursor(&cursor, selectableCount + 1, -1, fresh);
}

bool CResourceSelectWindow::OnDown(bool fresh) { return MoveChoiceCursor(&cursor, selectableCount + 1, 1, fresh); }

bool CResourceSelectWindow::ChangeAmountOf(int32_t resource, int32_t delta) {
  if (!IsResource(resource)) return false;
  const int64_t most = available[resource] > 0 ? available[resource] : 0;
  // Summed in 64 bits so that a large delta cannot overflow before the clamp.
  int64_t next = static_cast<int64_t>(amounts[resource]) + delta;
  next = next < 0 ? 0 : (next > most ? most : next);
  if (next == amounts[resource]) return false;
  amounts[resource] = static_cast<int32_t>(next);
  return true;
}

// Linked changes take two passes: the first works out every new amount in next and returns at the
// first row that cannot move, the second writes. Writing in the first pass would leave the rows
// out of step when a later one is blocked.
bool CResourceSelectWindow::AdjustAmounts(int32_t d) {
  if (CursorResource() < 0) return false;
  if (linked == 0) return ChangeAmountOf(CursorResource(), d);
  const int32_t rows = selectableCount < kResourceKinds ? selectableCount : kResourceKinds;
  int64_t next[kResourceKinds] = {};
  for (int32_t i = 0; i < rows; ++i) {
    const int32_t r = selectable[i];
    if (!IsResource(r)) return false;
    // A row without a step of its own cannot move, and so holds them all.
    const int64_t step = prices[r];
    if (step < 1) return false;
    const int64_t a = amounts[r];
    // What the player holds, rounded down to whole steps; never below 0.
    const int64_t most = available[r] > 0 ? step * (available[r] / step) : 0;
    // Holding 25 with a step of 10, the cap is 20: an amount of 10 goes up to 20, and the next
    // press reaches 30, is cut back to 20 and counts as unable to move.
    int64_t v = a + step * d;
    if (v < 0) v = 0;
    if (v > most) v = most;
    if (v == a) return false;
    next[i] = v;
  }
  for (int32_t i = 0; i < rows; ++i) {
    if (next[i] >= kCounterMin && next[i] <= kCounterMax) amounts[selectable[i]] = static_cast<int32_t>(next[i]);
  }
  return true;
}

void CResourceSelectWindow::DrawContents() {
  // Everything is hidden first, so a row that is no longer enabled does not stay on screen from an
  // earlier draw.
  panel.SetHidden(true);
  for (int32_t i = 0; i < kResourceKinds; ++i) {
    rowFrames[i].SetHidden(true);
    icons[i].SetHidden(true);
    amountFonts[i].SetHidden(true);
  }
  confirmFont.SetHidden(true);

  SetupSheetSprite141(&panel, Point2D{kOriginX, kOriginY}, Point2D{340.0f, 220.0f});
  const int32_t rows = selectableCount < kResourceKinds ? selectableCount : kResourceKinds;
  for (int32_t i = 0; i < rows; ++i) {
    const float dy = kRowPitch * static_cast<float>(i);
    SetupSheetSprite142(&rowFrames[i], Point2D{330.0f, 230.0f + dy}, Point2D{280.0f, 40.0f});
    const int32_t r = selectable[i];
    if (!IsResource(r)) continue;
    SetSheetSprite(&icons[i], kIconSheet, kResourceIcons[r], Point2D{335.0f, 234.0f + dy}, 1.0f);
    char text[16];
    std::snprintf(text, sizeof text, "%d", amounts[r]);
    LayFontText(&amountFonts[i], 540.0f, 238.0f + dy, kTextGlyph, i == cursor ? kColourCursor : kColourOther,
                TEXT_ALIGN_RIGHT, text, kTextFit);
  }
  LayFontText(&confirmFont, 336.0f, 358.0f, kTextGlyph, cursor == selectableCount ? kColourCursor : kColourOther,
              TEXT_ALIGN_LEFT, GetSystemText(kConfirmRow), kTextFit);
  // The range runs from panel to one past confirmFont, so the primitives between them must stay
  // declared in that span.
  if (!Is2DDrawListFull()) PushDrawEntry(&panel, &confirmFont + 1, kDrawLayer);
}
