/*
 * Steps, draws and reports the choices of two small windows and looks up one category caption.
 * Presses move a cursor through StepFileWindowCursor, while decide and cancel store the outcome in
 * the window's fields before calling the owner back, so the owner can read them during the
 * callback. Drawing lays the labels out again from the current cursor and queues the window's
 * primitives as one contiguous range. The load window also needs SetEntries, since its SetUp
 * resets the cursor but not the list.
 */
#include "game/modes/edit/edit_bushou_file_windows.h"

// Sections: the command grid, the load window, the category tabs.

#include <algorithm>

#include "game/app/edit_work_accessors.h"
#include "game/data/state/edit_officer_record.h"
#include "game/data/state/game_progress_data.h"
#include "game/ui/draw_list_2d.h"
#include "game/ui/emit_2d.h"
#include "game/ui/font_system.h"
#include "game/ui/ui_state.h"
#include "game/ui/window.h"
#include "game/ui/window_sheet.h"

namespace {

constexpr float kFileWindowGlyph = 24.0f;
constexpr int32_t kFileWindowShadow = 14;

}  // namespace

// The layout context starts from zero on every call, so no setting carries over from one label to
// the next. Showing the font at the end undoes the hiding done by the constructors and for unused
// entries.
void LayOutFileWindowLabel(CPrimFont* font, float x, float y, int32_t colour, const char* text, bool centred) {
  TextLayoutContext context{};
  SetTextStyle(&context, TextPoint{x, y}, TextPoint{kFileWindowGlyph, kFileWindowGlyph}, colour, 0, kFileWindowShadow);
  if (centred) context.alignment = TEXT_ALIGN_CENTRE;
  font->SetString(&context, text != nullptr ? text : "", false, 0.0f);
  font->SetHidden(false);
}

// With last = 4, a step down from 4 goes to 0 on a fresh press and stays at 4 otherwise.
bool StepFileWindowCursor(int32_t* value, int32_t last, int32_t step, bool fresh) {
  // An empty list passes last = -1, and there is no position to move to.
  if (last < 0) return false;
  const int32_t next = *value + step;
  if (next >= 0 && next <= last) {
    *value = next;
    return true;
  }
  if (!fresh) return false;
  const int32_t wrapped = step < 0 ? last : 0;
  // With a single entry the wrap lands where the cursor already is, which counts as not moved.
  if (wrapped == *value) return false;
  *value = wrapped;
  return true;
}

// ========================================================== the command grid

int32_t GetFileCommandLabelRow(int32_t command) {
  // Commands 7 and 8 show rows 82 and 81: the write command sits before
  // the read command on the grid.
  constexpr int32_t kRows[kFileCommandCount] = {74, 75, 76, 77, 78, 79, 80, 82, 81, 83};
  return command >= 0 && command < kFileCommandCount ? kRows[command] : -1;
}

CEditBushouFileCommandSelectWin::CEditBushouFileCommandSelectWin() { InitCommandGridPrims(this); }

void CEditBushouFileCommandSelectWin::SetUp() {
  column = 0;
  row = 0;
  command = -1;
}

void CEditBushouFileCommandSelectWin::DrawContents() { DrawFileCommandGrid(this); }

bool CEditBushouFileCommandSelectWin::HasValidCursor() const {
  return column >= 0 && column < kFileCommandColumns && row >= 0 && row < kFileCommandRows;
}

bool CEditBushouFileCommandSelectWin::OnDecide() {
  if (!HasValidCursor()) return false;
  // Commands are numbered down the columns: column 1, row 2 gives 1 x 5 + 2 = 7. The drawing loop
  // uses the same formula for cells and labels, so both have to change together. The value is
  // stored before the callback because the owner reads it from there.
  command = column * kFileCommandRows + row;
  CallWindowCallback(this);
  return true;
}

bool CEditBushouFileCommandSelectWin::OnCancel() {
  command = -1;
  CallWindowCallback(this);
  return true;
}

// Up and down keep the column: from row 0 a fresh up press goes to row 4 of the same column, not
// to the neighbouring one.
bool CEditBushouFileCommandSelectWin::OnUp(bool fresh) { return StepFileWindowCursor(&row, kFileCommandRows - 1, -1, fresh); }
bool CEditBushouFileCommandSelectWin::OnDown(bool fresh) { return StepFileWindowCursor(&row, kFileCommandRows - 1, 1, fresh); }
bool CEditBushouFileCommandSelectWin::OnLeft(bool fresh) {
  return StepFileWindowCursor(&column, kFileCommandColumns - 1, -1, fresh);
}
bool CEditBushouFileCommandSelectWin::OnRight(bool fresh) {
  return StepFileWindowCursor(&column, kFileCommandColumns - 1, 1, fresh);
}

void InitCommandGridPrims(CEditBushouFileCommandSelectWin* window) {
  if (window == nullptr) return;
  window->frame.SetHidden(true);
  for (auto& pair : window->cells) {
    pair[0].SetHidden(true);
    pair[1].SetHidden(true);
  }
  for (CPrimFont& label : window->labels) label.SetHidden(true);
}

void DrawFileCommandGrid(CEditBushouFileCommandSelectWin* window) {
  if (window == nullptr || !window->HasValidCursor()) return;
  const float x = window->x;
  const float y = window->y;
  // Drawing advances the pulse, so it stands still while the cursor is invalid or the window is
  // not drawn.
  window->blink = StepPhase(window->blink, kFileWindowBlinkTicks);
  SetupSheetSprite141(&window->frame, Point2D{x, y}, Point2D{476.0f, 304.0f});
  const CXLSBinary* texts = GetEditDataTextTable();
  for (int32_t c = 0; c < kFileCommandColumns; ++c) {
    for (int32_t r = 0; r < kFileCommandRows; ++r) {
      const int32_t i = c * kFileCommandRows + r;
      const bool chosen = c == window->column && r == window->row;
      const float fc = static_cast<float>(c);
      const float fr = static_cast<float>(r);
      SetupCursorFramePair(window->cells[i], chosen ? window->blink : 0,
                           Point2D{x + 22.0f + 220.0f * fc, y + 22.0f + 52.0f * fr}, Point2D{212.0f, 52.0f});
      // Only the chosen cell pulses.
      window->cells[i][1].SetHidden(!chosen);
      LayOutFileWindowLabel(&window->labels[i], x + 128.0f + 220.0f * fc, y + 36.0f + 52.0f * fr,
                  chosen ? kFileWindowChosenColour : kFileWindowOtherColour, GetEditDataRowText(texts, GetFileCommandLabelRow(i)));
    }
  }
  // The range runs from the frame through the cells to the last label, so those members have to
  // stay adjacent and in this order in the class.
  if (!Is2DDrawListFull()) PushDrawEntry(&window->frame, &window->labels[kFileCommandCount - 1] + 1, kDrawLayerAll);
}

// ============================================================ the load window

CEditBushouLoadSelWin::CEditBushouLoadSelWin() { InitSelectGridPrims(this); }

void InitSelectGridPrims(CEditBushouLoadSelWin* window) {
  if (window == nullptr) return;
  for (CPrimFont& label : window->labels) label.SetHidden(true);
}

void CEditBushouLoadSelWin::SetUp() {
  cursor = 0;
  blink = 0;
  decided = 0;
}

void CEditBushouLoadSelWin::OnUpdate() { blink = StepPhase(blink, kFileWindowBlinkTicks); }

void CEditBushouLoadSelWin::DrawContents() {
  constexpr float kIndent = 24.0f;
  constexpr float kLineStep = 40.0f;
  for (int32_t i = 0; i < kLoadChoiceEntries; ++i) {
    if (i >= count) {
      // All four labels are queued below whatever the count, so an entry left from a longer list
      // has to be hidden.
      labels[i].SetHidden(true);
      continue;
    }
    LayOutFileWindowLabel(&labels[i], x + kIndent, y + kIndent + kLineStep * static_cast<float>(i),
                i == cursor ? kFileWindowChosenColour : kFileWindowOtherColour, entryLabels[i]);
  }
  if (!Is2DDrawListFull()) PushDrawEntry(&labels[0], &labels[kLoadChoiceEntries - 1] + 1, kDrawLayerAll);
}

bool CEditBushouLoadSelWin::OnDecide() {
  decided = 1;
  CallWindowCallback(this);
  return true;
}

bool CEditBushouLoadSelWin::OnCancel() {
  decided = 0;
  CallWindowCallback(this);
  return true;
}

bool CEditBushouLoadSelWin::OnUp(bool fresh) { return StepFileWindowCursor(&cursor, count - 1, -1, fresh); }
bool CEditBushouLoadSelWin::OnDown(bool fresh) { return StepFileWindowCursor(&cursor, count - 1, 1, fresh); }

void CEditBushouLoadSelWin::SetEntries(const char* const* newLabels, const int32_t* newValues, int32_t entryCount) {
  count = std::clamp(entryCount, 0, kLoadChoiceEntries);
  for (int32_t i = 0; i < kLoadChoiceEntries; ++i) {
    const bool given = i < count;
    // Only the pointer is kept, so the caller's text has to outlive its use by the window.
    entryLabels[i] = given && newLabels != nullptr && newLabels[i] != nullptr ? newLabels[i] : "";
    values[i] = given && newValues != nullptr ? newValues[i] : -1;
  }
  // Keeps the cursor on an entry when the list shrinks: cursor 3 with two entries becomes 1. An
  // empty list gives 0, as the inner max stops the upper bound from falling below the lower one.
  cursor = std::clamp(cursor, 0, std::max(count - 1, 0));
}

// ======================================================== the category tabs

int32_t GetEditFileCategoryName(int32_t category, char* out, int32_t outBytes) {
  const GameProgressData* progress = GetGameProgressData();
  if (category < 0 || category >= kProgressTextCount || progress == nullptr) {
    return CopyEditText("", 1, out, outBytes);
  }
  return CopyEditText(progress->copies[0].texts[category], kProgressTextBytes, out, outBytes);
}
