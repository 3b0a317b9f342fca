/*
 * Draws the windows that choose exchange tags and the lines and column heads of the download
 * lists, and turns list events into calls on the exchange machine. The tag values live in the
 * controller; its window edits them in place through a pointer and reports decide or cancel by
 * callback, which the controller passes on to its own listener. SetUp has to run before Open,
 * since it adds the window and hands it that pointer. List lines keep no copy of an entry: each
 * draw gathers its texts from the machine and the ranking manager.
 */
#include "game/modes/edit/edit_exchange_windows.h"

// Sections: the tag windows, the tag controllers, the download list lines,
// the download lists.

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "game/app/ranking_manager.h"
#include "game/data/tables/text_tables.h"
#include "game/modes/edit/edit_bushou_file_windows.h"
#include "game/ui/pad_event.h"
#include "game/ui/draw_list_2d.h"
#include "game/ui/font_system.h"
#include "game/ui/ui_state.h"
#include "game/ui/window.h"
#include "game/ui/window_sheet.h"

namespace {

// ========================================================== the tag windows

constexpr float kTagIndent = 24.0f;
constexpr float kTagValueColumn = 220.0f;
constexpr float kTagLineStep = 40.0f;
constexpr float kTagWindowWidth = 460.0f;
// The cursor frames stand 8 above the row's labels, inside the frame's
// sides.
constexpr float kTagCursorInset = 12.0f;
constexpr float kTagCursorRise = 8.0f;

}  // namespace

// The primitives start hidden, so nothing shows before DrawContents has laid them out.
CEditULDLTagSelWin::CEditULDLTagSelWin(int32_t kind) : kind_(kind) {
  frame.SetHidden(true);
  for (CPrimStretch9& cursor : cursorFrames) cursor.SetHidden(true);
  for (int32_t r = 0; r < kExchangeTagRowsMax; ++r) {
    captions[r].SetHidden(true);
    values[r].SetHidden(true);
  }
}

// Clears the tag pointer too, and a window without tags draws nothing and steps no value. The
// controller therefore sets the pointer after this call.
void CEditULDLTagSelWin::SetUp() {
  row = 0;
  blink = 0;
  active = 0;
  tags = nullptr;
  for (uint8_t& on : enabled) on = 1;
}

// Puts the cursor on the first enabled row; with every row disabled it stays where it was.
void CEditULDLTagSelWin::OnActivate() {
  for (int32_t r = 0; r < GetRows(); ++r) {
    if (enabled[r] != 0) {
      row = r;
      return;
    }
  }
}

void CEditULDLTagSelWin::OnUpdate() { blink = StepPhase(blink, kFileWindowBlinkTicks); }

void CEditULDLTagSelWin::DrawContents() {
  const int32_t rows = GetRows();
  if (tags == nullptr || rows == 0) {
    frame.SetHidden(true);
    for (CPrimStretch9& cursor : cursorFrames) cursor.SetHidden(true);
  } else {
    // One indent above and one below the rows: three rows give 48 + 120 = 168, two give 128, one
    // gives 88.
    const float height = 2.0f * kTagIndent + kTagLineStep * static_cast<float>(rows);
    SetupSheetSprite141(&frame, Point2D{x, y}, Point2D{kTagWindowWidth, height});
    // With the cursor on row 1 this is y + 24 + 40 - 8 = y + 56, just above that row's labels at y
    // + 64.
    const float cursorY = y + kTagIndent + kTagLineStep * static_cast<float>(row) - kTagCursorRise;
    SetupCursorFramePair(cursorFrames, blink, Point2D{x + kTagCursorInset, cursorY},
                         Point2D{kTagWindowWidth - 2.0f * kTagCursorInset, kTagLineStep});
  }
  // Runs over the maximum rather than the kind's rows, because the draw entry below spans all of
  // them and an unused row has to be hidden explicitly.
  for (int32_t r = 0; r < kExchangeTagRowsMax; ++r) {
    if (tags == nullptr || r >= rows) {
      captions[r].SetHidden(true);
      values[r].SetHidden(true);
      continue;
    }
    const float line = y + kTagIndent + kTagLineStep * static_cast<float>(r);
    // The chosen row's value is lit for the first half of the blink period only; its caption keeps
    // the plain colour.
    const bool lit = r == row && blink < kFileWindowBlinkTicks / 2;
    LayOutFileWindowLabel(&captions[r], x + kTagIndent, line, kFileWindowOtherColour,
                          GetSystemText(GetExchangeTagCaptionText(kind_, r)));
    LayOutFileWindowLabel(&values[r], x + kTagValueColumn, line, lit ? kFileWindowChosenColour : kFileWindowOtherColour,
                          GetSystemText(GetExchangeTagLabelText(kind_, r, tags[r])));
  }
  // The entry is a pointer range from the frame to one past the last value, so it depends on the
  // order in which the class declares these members.
  if (!Is2DDrawListFull()) PushDrawEntry(&frame, &values[kExchangeTagRowsMax - 1] + 1, kDrawLayerAll);
}

// The result is stored before the callback, because the controller's OnWindowEnded reads active
// from inside that call.
bool CEditULDLTagSelWin::OnDecide() {
  active = 1;
  CallWindowCallback(this);
  return true;
}

bool CEditULDLTagSelWin::OnCancel() {
  active = 0;
  CallWindowCallback(this);
  return true;
}

// Moves to the next enabled row, passing over disabled ones: with row 1 disabled, down from row 0
// tries 1, then settles on 2. The row changes only when an enabled one is found, so a false return
// leaves the cursor in place.
bool CEditULDLTagSelWin::StepRow(int32_t step, bool fresh) {
  const int32_t rows = GetRows();
  int32_t next = row;
  // At most one pass over the rows: past an end only on a fresh press.
  for (int32_t tried = 0; tried < rows; ++tried) {
    if (!StepFileWindowCursor(&next, rows - 1, step, fresh)) return false;
    if (next == row) return false;
    if (enabled[next] != 0) {
      row = next;
      return true;
    }
  }
  return false;
}

// A fresh press is passed on as the wrap flag, so a held key stops at the end of the cycle and a
// new press goes round. In a download window for officers, right on row 0 at value 2 wraps to 0
// when fresh and stays at 2 when held.
bool CEditULDLTagSelWin::StepValue(int32_t delta, bool fresh) {
  if (tags == nullptr || row < 0 || row >= GetRows()) return false;
  return StepExchangeTag(kind_, row, &tags[row], delta, upload != 0, fresh);
}

bool CEditULDLTagSelWin::OnUp(bool fresh) { return StepRow(-1, fresh); }
bool CEditULDLTagSelWin::OnDown(bool fresh) { return StepRow(1, fresh); }
bool CEditULDLTagSelWin::OnLeft(bool fresh) { return StepValue(-1, fresh); }
bool CEditULDLTagSelWin::OnRight(bool fresh) { return StepValue(1, fresh); }

// ====================================================== the tag controllers

CEditULDLTagSelCtrl::CEditULDLTagSelCtrl(CEditULDLTagSelWin* window, int32_t kind, bool upload)
    : window_(window), kind_(kind), upload_(upload) {
  // The initial values are filled here and not in SetUp or Open, so tags chosen earlier are still
  // there when the window is opened again.
  FillExchangeTagInitial(kind, tags);
}

void CEditULDLTagSelCtrl::SetUp() {
  // The check lets SetUp run again without adding the window twice.
  if (!IsChild(window_)) AddChild(window_);
  window_->SetUp();
  // The window works directly on this controller's array, so a changed value is in tags at once,
  // even if the window is then cancelled.
  window_->tags = tags;
  window_->upload = upload_ ? 1 : 0;
  PlaceDominyWindow(window_, kExchangeTagWindowX, kExchangeTagWindowY);
  window_->hidden = 1;
  SetWindowCallback(window_, this, [](void* self) { static_cast<CEditULDLTagSelCtrl*>(self)->OnWindowEnded(); });
}

void CEditULDLTagSelCtrl::TearDown() { RemoveChild(window_); }

// Zero closes the window and any other value opens it. Closing leaves decided alone, so the answer
// can still be read afterwards; opening clears it so that an old answer is not taken for a new
// one.
void CEditULDLTagSelCtrl::Open(int32_t open, int32_t, int32_t) {
  if (open == 0) {
    window_->SetFocusWindow(false);
    window_->Deactivate(kTransitionCloseAtOnce);
    window_->hidden = 1;
    ClearInputChild();
    return;
  }
  decided = 0;
  window_->hidden = 0;
  window_->Activate(kTransitionOpenAtOnce);
  window_->SetFocusWindow(true);
  SetInputChild(window_);
}

// Copies the answer, 1 for decide and 0 for cancel, before telling the listener, which can then
// read decided. The window is not closed here; that takes Open with 0.
void CEditULDLTagSelCtrl::OnWindowEnded() {
  decided = window_->active;
  CallWindowCallback(this);
}

// ================================================== the download list lines

namespace {

// Detail bytes of the names and titles, and their sizes.
constexpr uint32_t kLineArmyNameDetail = 4;
constexpr uint32_t kLineArmyNameBytes = 13;
constexpr uint32_t kLineTitleDetail = 8;
constexpr uint32_t kLineTitleBytes = 21;
// Where the texts of a line stand, from its left edge: the id, the name
// or title, then one column per tag. The officer's first tag is centred on
// its column. The army's tag takes the column under its head, as the
// officer's last one does.
constexpr float kOfficerLineColumns[2 + kExchangeTagRowsMax] = {22.0f, 238.0f, 430.0f, 490.0f, 574.0f};
// The zero columns belong to tag rows the kind does not have; their text is null, so Draw hides
// them without using the position.
constexpr float kArmyLineColumns[2 + kExchangeTagRowsMax] = {22.0f, 238.0f, 574.0f, 0.0f, 0.0f};
constexpr float kScenarioLineColumns[2 + kExchangeTagRowsMax] = {22.0f, 238.0f, 502.0f, 598.0f, 0.0f};
// Where the column heads of the index stand, over the line texts.
constexpr float kOfficerHeadColumns[] = {36.0f, 283.0f, 401.0f, 476.0f, 573.0f};
constexpr float kArmyHeadColumns[] = {36.0f, 283.0f, 573.0f};
constexpr float kScenarioHeadColumns[] = {36.0f, 250.0f, 501.0f, 597.0f};
constexpr float kLineTop = 14.0f;
constexpr int32_t kLineLayer = 0;
constexpr float kHeadWidth = 682.0f;
constexpr float kScenarioHeadWidth = 706.0f;
constexpr float kHeadHeight = 36.0f;
constexpr float kHeadTop = 7.0f;
constexpr float kHeadGlyph = 22.0f;
constexpr int32_t kHeadColour = 1;
constexpr int32_t kHeadShadow = 14;

const float* LineColumns(int32_t kind) {
  switch (kind) {
    case EDIT_EXCHANGE_OFFICER: return kOfficerLineColumns;
    case EDIT_EXCHANGE_ARMY: return kArmyLineColumns;
    default: return kScenarioLineColumns;
  }
}

// A line's tag text: the label of the value, any value past the named
// ones showing the last named label (a line never shows "any").
int32_t LineTagLabel(int32_t kind, int32_t row, int32_t value) {
  // For an "any" value of 4 the last named label is 3, so 0 to 2 show their own and 3, 7 or -1
  // show label 3. A missing row has "any" -1, which makes this -2 and gives no label.
  const int32_t last = GetExchangeTagAny(kind, row) - 1;
  if (last < 0) return -1;
  return GetExchangeTagLabelText(kind, row, value >= 0 && value < last ? value : last);
}

// Copies a fixed count without looking for a terminator, so the source must hold that many bytes
// and outBytes must be at least 1. With 13 bytes into a 13-byte buffer, 12 are kept and the last
// becomes the terminator.
void CopyTerminated(char* out, uint32_t outBytes, const uint8_t* text, uint32_t bytes) {
  const uint32_t n = std::min(bytes, outBytes - 1);
  std::memcpy(out, text, n);
  out[n] = '\0';
}

}  // namespace

bool GetExchangeLineTexts(int32_t kind, const EditExchangeMachine* machine, int32_t i, ExchangeLineTexts* out) {
  const CRankingManager* ranking = GetRankingManager();
  if (machine == nullptr || out == nullptr || ranking == nullptr || GetExchangeTagRows(kind) == 0 || i < 0 ||
      i >= std::min(machine->entryCount, kExchangeListEntries)) {
    return false;
  }
  // The manager's entries are read afresh on every draw: once it has set up
  // another request, or holds fewer entries than the list was offered, the
  // lines past them show nothing rather than another board's entries.
  const CRankingManager::DownloadParams& download = ranking->GetDownload();
  if (i >= download.requestedCount || i >= std::min(ranking->GetDownloadedCount(), kExchangeListEntries)) return false;
  const int32_t* details = ranking->GetEntryDetails(i);
  const auto* bytes = reinterpret_cast<const uint8_t*>(details);
  // Shows only the low half of a 64-bit id, padded to eight digits: 0x1122334400667788 appears as
  // 00667788.
  std::snprintf(out->id, sizeof out->id, "%08x", static_cast<uint32_t>(ranking->GetEntry(i).user & 0xFFFFFFFFu));
  switch (kind) {
    // Officer names come from the machine's kept list, while army names and scenario titles are
    // read straight from the entry's details.
    case EDIT_EXCHANGE_OFFICER:
      CopyTerminated(out->name, sizeof out->name, reinterpret_cast<const uint8_t*>(machine->entryNames[i]),
                     kExchangeNameBytes);
      break;
    case EDIT_EXCHANGE_ARMY: CopyTerminated(out->name, sizeof out->name, bytes + kLineArmyNameDetail, kLineArmyNameBytes); break;
    default: CopyTerminated(out->name, sizeof out->name, bytes + kLineTitleDetail, kLineTitleBytes); break;
  }
  for (int32_t r = 0; r < kExchangeTagRowsMax; ++r) {
    // Officer tags are detail bytes 0..2, the others the lowest byte of
    // each detail word.
    const int32_t value = kind == EDIT_EXCHANGE_OFFICER ? bytes[r] : bytes[4 * r];
    // The row check also discards bytes that are no tag: for an army, byte 4 read at r = 1 is
    // already the start of the name.
    out->tagLabels[r] = r < GetExchangeTagRows(kind) ? LineTagLabel(kind, r, value) : -1;
  }
  return true;
}

// Columns follow the order of a line's texts, id and name first and then one per tag row, which
// gives 2 + 3 for officers, 2 + 1 for armies and 2 + 2 for scenarios.
int32_t GetExchangeListHeaderText(int32_t kind, int32_t column) {
  constexpr int32_t kOfficer[] = {351, 419, 593, 577, 578};
  constexpr int32_t kArmy[] = {351, 419, 578};
  constexpr int32_t kScenario[] = {351, 131, 103, 578};
  if (column < 0) return -1;
  switch (kind) {
    case EDIT_EXCHANGE_OFFICER: return column < 5 ? kOfficer[column] : -1;
    case EDIT_EXCHANGE_ARMY: return column < 3 ? kArmy[column] : -1;
    case EDIT_EXCHANGE_SCENARIO: return column < 4 ? kScenario[column] : -1;
    default: return -1;
  }
}

// A line without a valid entry returns before anything is pushed, so it leaves its place empty.
void CUiLineDLEdit::Draw() {
  ExchangeLineTexts texts{};
  if (!GetExchangeLineTexts(kind_, machine, item, &texts)) return;
  const int32_t colour = cursor ? kFileWindowChosenColour : kFileWindowOtherColour;
  const float* columns = LineColumns(kind_);
  const char* shown[2 + kExchangeTagRowsMax] = {texts.id, texts.name, nullptr, nullptr, nullptr};
  for (int32_t r = 0; r < kExchangeTagRowsMax; ++r) {
    shown[2 + r] = texts.tagLabels[r] >= 0 ? GetSystemText(texts.tagLabels[r]) : nullptr;
  }
  for (int32_t c = 0; c < 2 + kExchangeTagRowsMax; ++c) {
    if (shown[c] == nullptr) {
      fonts[c].SetHidden(true);
      continue;
    }
    LayOutFileWindowLabel(&fonts[c], x + columns[c], y + kLineTop, colour, shown[c],
                          kind_ == EDIT_EXCHANGE_OFFICER && c == 2);
  }
  if (!Is2DDrawListFull()) PushDrawEntry(&fonts[0], &fonts[2 + kExchangeTagRowsMax - 1] + 1, kLineLayer);
}

// ====================================================== the download lists

EXCHANGE_LIST_EVENT_ID OnExchangeListEvent(EditExchangeMachine* machine, int32_t event, int32_t line) {
  // Event 1 decides and 2 cancels; 13 to 16 are only reported as moves, without touching the
  // machine, so restarting the preview wait is a separate call.
  switch (event) {
    case 1: {
      // The machine judges the decide first, since the sound and the result both depend on whether
      // it took the line.
      const bool taken = DecideExchangeEntry(machine, line);
      PlayUiSe(taken ? kUiSeDecide : kUiSeRefused);
      return taken ? EXCHANGE_LIST_TAKEN : EXCHANGE_LIST_REFUSED;
    }
    // Reports a cancel even when the machine ignores it, which it does in any step but the one
    // offering the list.
    case 2: CancelExchangeList(machine); return EXCHANGE_LIST_CANCELLED;
    case 13:
    case 14:
    case 15:
    case 16: return EXCHANGE_LIST_MOVED;
    default: return EXCHANGE_LIST_IGNORED;
  }
}

void DrawExchangeListHeads(int32_t kind, CPrimStretch9* frame, CPrimFont* heads, int32_t count, float x, float y) {
  if (frame == nullptr || heads == nullptr || count <= 0) return;
  const float* columns = kind == EDIT_EXCHANGE_OFFICER ? kOfficerHeadColumns
                         : kind == EDIT_EXCHANGE_ARMY  ? kArmyHeadColumns
                                                       : kScenarioHeadColumns;
  const float width = kind == EDIT_EXCHANGE_SCENARIO ? kScenarioHeadWidth : kHeadWidth;
  SetupSheetSprite152(frame, Point2D{x, y}, Point2D{width, kHeadHeight});
  for (int32_t c = 0; c < count; ++c) {
    const int32_t row = GetExchangeListHeaderText(kind, c);
    // This test also guards the column table: a column past the kind's has no text row, so
    // columns[c] is not read beyond its end.
    if (row < 0) {
      heads[c].SetHidden(true);
      continue;
    }
    TextLayoutContext context{};
    SetTextStyle(&context, TextPoint{x + columns[c], y + kHeadTop}, TextPoint{kHeadGlyph, kHeadGlyph}, kHeadColour, 0,
                 kHeadShadow);
    heads[c].SetString(&context, GetSystemText(row), false, 0.0f);
    heads[c].SetHidden(false);
  }
  // The range starts at the frame and ends after the last head, so the caller must keep the heads
  // directly behind the frame in memory.
  if (!Is2DDrawListFull()) PushDrawEntry(frame, &heads[count - 1] + 1, kLineLayer);
}
