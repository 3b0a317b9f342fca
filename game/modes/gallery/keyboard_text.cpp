/*
 * Edits the keyboard's text as a fixed row of two-byte cells, moves the focus between its keys and
 * lays out its bar and frame. A key press looks up a character, from the candidate group or from
 * the key set's table, and both routes end in InsertKeyboardChar, which shifts the cells and
 * advances the cursor. Unused cells hold the full-width space, so the row keeps its length and
 * GetKeyboardText has to drop the padding. The keyboard calls these functions through the table
 * filled at the end.
 */
#include "game/modes/gallery/keyboard_text.h"

#include <cstdarg>
#include <cstring>

#include "engine/core/format_text.h"

#include "game/ui/keyboard_win.h"
#include "game/ui/ui_state.h"
#include "game/ui/widget_frames.h"
#include "game/ui/window_sheet.h"
#include "pf/os/codepage.h"

// Sections: the text buffer, inserts, commands and moves, drawing and the
// display, services.

// -------------------------------------------------------------- the text buffer ---

void ClearKeyboardText(CKeyboardWin* keyboard) {
  if (keyboard == nullptr) return;
  SetKeyboardText(keyboard, "");
  // SetKeyboardText leaves the cursor alone, so it is put back here; otherwise the next insert
  // would land in the middle of the blank row.
  keyboard->cursor = 0;
}

int32_t GetKeyboardText(const CKeyboardWin* keyboard, int32_t size, char* buffer) {
  if (buffer == nullptr || size <= 0) return 0;
  // The copy below writes character pairs and no terminator: the zeros set here end the text
  // wherever it stops.
  std::memset(buffer, 0, static_cast<size_t>(size));
  if (keyboard == nullptr) return 0;
  const int32_t bytes = KeyboardMaxLength(keyboard->kind) * 2;
  const char* text = keyboard->text;
  int32_t out = 0;
  int32_t i = 0;
  while (i < bytes && text[i] != '\0') {
    // A byte that starts no complete pair is stepped over alone, so the scan finds the next lead
    // byte even after a stray single byte.
    if (!pf::os::IsTextLeadByte(static_cast<uint8_t>(text[i])) || i + 1 >= bytes || text[i + 1] == '\0') {
      ++i;
      continue;
    }
    if (IsKeyboardSpaceCell(&text[i])) {
      // Looks past the run of spaces to decide whether it is padding. With the cells X, space, Y,
      // space, space the first run ends at Y and is copied; the second reaches the end of the
      // cells and stops the copy.
      int32_t j = i;
      while (j + 1 < bytes && IsKeyboardSpaceCell(&text[j])) j += 2;
      if (j + 1 >= bytes || text[j] == '\0') break;
    }
    // A character goes in whole, with room for the terminator.
    if (out + 2 >= size) break;
    buffer[out++] = text[i];
    buffer[out++] = text[i + 1];
    i += 2;
  }
  return out;
}

int32_t SetKeyboardText(CKeyboardWin* keyboard, const char* text) {
  if (keyboard == nullptr) return 0;
  const int32_t cells = KeyboardMaxLength(keyboard->kind);
  // The whole buffer is zeroed, not just the cells, because nothing below writes the terminator
  // after the last cell.
  std::memset(keyboard->text, 0, sizeof(keyboard->text));
  const auto* p = reinterpret_cast<const uint8_t*>(text != nullptr ? text : "");
  int32_t cell = 0;
  while (*p != 0 && cell < cells) {
    // The test of the second byte keeps a lead byte at the very end from pairing with the
    // terminator, which would carry the scan past the string.
    if (pf::os::IsTextLeadByte(*p) && p[1] != 0) {
      keyboard->text[cell * 2] = static_cast<char>(p[0]);
      keyboard->text[cell * 2 + 1] = static_cast<char>(p[1]);
      ++cell;
      p += 2;
    } else {
      ++p;
    }
  }
  for (; cell < cells; ++cell) PutKeyboardSpaceCell(&keyboard->text[cell * 2]);
  return KeyboardBufferBytes(keyboard->kind) - 1;
}

int32_t SetKeyboardTextFormatted(CKeyboardCtrl* owner, const char* format, ...) {
  if (owner == nullptr) return 0;
  // The work buffer is bounded: a format longer than the longest text a
  // keyboard holds is cut, not written past.
  char work[kKeyboardTextBytes] = {};
  va_list args;
  va_start(args, format);
  (void)FormatTextV(work, sizeof(work), format != nullptr ? format : "", args);
  va_end(args);
  // Clearing first is what returns the cursor to 0. If the cut above split a character, its lone
  // lead byte is skipped by SetKeyboardText.
  ClearKeyboardText(&owner->keyboard);
  return SetKeyboardText(&owner->keyboard, work);
}

bool HasPrevCandidates(const CKeyboardWin* keyboard) { return keyboard != nullptr && keyboard->page > 0; }

bool HasNextCandidates(const CKeyboardWin* keyboard) {
  return keyboard != nullptr && keyboard->page + 1 < keyboard->pageCount;
}

// ------------------------------------------------------------------- inserts ---

bool InsertKeyboardChar(CKeyboardWin* keyboard, uint16_t code) {
  if (keyboard == nullptr) return false;
  const int32_t limit = KeyboardMaxLength(keyboard->kind);
  const int32_t at = keyboard->cursor;
  if (at < 0 || at >= limit) return false;
  char* text = keyboard->text;
  // With a limit of 4 and the cursor at 1, (4 - 1 - 1) * 2 = 4 bytes move: cells 1 and 2 go to 2
  // and 3, and the old cell 3 is lost. At the last cell nothing moves and the character replaces
  // what is there.
  std::memmove(&text[(at + 1) * 2], &text[at * 2], static_cast<size_t>((limit - 1 - at) * 2));
  text[at * 2] = static_cast<char>(code >> 8);
  text[at * 2 + 1] = static_cast<char>(code & 0xFF);
  // The cursor stops on the last cell, so further characters overwrite that cell instead of being
  // refused.
  if (at + 1 < limit) keyboard->cursor = at + 1;
  if (keyboard->kind == 1) {
    // One character is the whole text: back to the command column.
    keyboard->textDone = 1;
    keyboard->area = 0;
    keyboard->FocusKey(-1, true);
    // Undoes the lock KeyboardCommand set when it handed the focus to the grid; it comes before
    // the command column takes the focus again.
    keyboard->commandManager.SetLocked(false);
    keyboard->FocusCommand(keyboard->command);
  }
  return true;
}

bool InsertKeyboardCodeChar(CKeyboardWin* keyboard, int32_t key) {
  if (keyboard == nullptr || key < 0 || key >= kKeyboardKeys) return false;
  // The group is half open: with start 100, page offset 20 and key 3 the index is 123, which needs
  // candidateEnd to be at least 124. The lower test catches a negative page offset.
  const int32_t index = keyboard->candidateStart + keyboard->pageOffset + key;
  if (index < keyboard->candidateStart || index >= keyboard->candidateEnd) return false;
  const uint16_t code = GetUiServices().keyboard.candidateCode(index);
  return code != 0 && InsertKeyboardChar(keyboard, code);
}

bool InsertKeyboardTableChar(CKeyboardWin* keyboard, int32_t key) {
  if (keyboard == nullptr || key < 0 || key >= kKeyboardKeys) return false;
  // Read as unsigned bytes, so a lead byte of 0x80 or more is not sign-extended when the code is
  // put together: 0xA1 and 0x40 give 0xA140.
  const auto* entry = reinterpret_cast<const uint8_t*>(KeySetEntry(keyboard->mode, keyboard->pageOffset + key));
  if (!pf::os::IsTextLeadByte(entry[0]) || entry[1] == 0) return false;
  return InsertKeyboardChar(keyboard, static_cast<uint16_t>(entry[0] << 8 | entry[1]));
}

// -------------------------------------------------------- commands and moves ---

void KeyboardCommand(void* window) {
  auto* keyboard = static_cast<CKeyboardWin*>(window);
  if (keyboard == nullptr || keyboard->commandManager.focused == nullptr) return;
  const int32_t id = keyboard->commandManager.focused->id;
  if (id == kKeyboardConfirmCommand) {
    keyboard->Finish(kKeyboardConfirmed);
    return;
  }
  if (id < 0 || id > kKeyboardConfirmCommand) return;
  keyboard->area = 1;
  // The page goes back to the start before the grid is filled, since both inserts add pageOffset
  // to the key pressed.
  keyboard->page = 0;
  keyboard->pageOffset = 0;
  keyboard->FillKeys();
  keyboard->FocusKey(0, true);
  keyboard->commandManager.SetLocked(true);
}

namespace {

CCharaBtn* KeyInRow(CKeyboardWin* keyboard, uint32_t flags, int32_t direction) {
  if (keyboard == nullptr || keyboard->key < 0 || keyboard->key >= kKeyboardKeys) return nullptr;
  const int32_t row = keyboard->key / kKeyboardColumns;
  const int32_t column = keyboard->key % kKeyboardColumns;
  // At most columns - 1 steps, so the search ends before it comes back to the focused key; a row
  // with no other visible key gives null.
  for (int32_t step = 1; step < kKeyboardColumns; ++step) {
    int32_t c = column + direction * step;
    if (c < 0 || c >= kKeyboardColumns) {
      if ((flags & kKeyboardWrapAllowed) == 0) return nullptr;
      // One added row length is enough, because a step is shorter than the row: column -1 becomes
      // the last column, and the column after the last becomes 0.
      c = (c + kKeyboardColumns) % kKeyboardColumns;
    }
    const int32_t k = row * kKeyboardColumns + c;
    if (keyboard->IsKeyVisible(k)) return &keyboard->keys[k];
  }
  return nullptr;
}

}  // namespace

CCharaBtn* NextKeyInRow(CKeyboardWin* keyboard, uint32_t flags) { return KeyInRow(keyboard, flags, 1); }
CCharaBtn* PrevKeyInRow(CKeyboardWin* keyboard, uint32_t flags) { return KeyInRow(keyboard, flags, -1); }

// ------------------------------------------------------- drawing and the display ---

void LayoutKeyboardPageBar(CKeyboardWin* keyboard) {
  if (keyboard == nullptr) return;
  if (keyboard->pageCount >= 2) {
    const bool wide = keyboard->kind == 3;
    const Point2D at = wide ? Point2D{keyboard->x + 553.0f, keyboard->y + 120.0f}
                            : Point2D{keyboard->x + 507.0f, keyboard->y + 63.0f};
    SetupScrollBar(keyboard->pageBar, keyboard->pageCount, 1, static_cast<float>(keyboard->page),
                   wide ? 390.0f : 432.0f, at);
    keyboard->pageBarShown = 1;
  } else {
    for (CPrimStretch3& bar : keyboard->pageBar) bar.SetHidden(true);
    keyboard->pageBarShown = 0;
  }
  // Steps whether the bar is shown or not, so a second call in a frame would double the blink
  // speed.
  keyboard->blinkPhase = (keyboard->blinkPhase + 1) % kKeyboardBlinkTicks;
}

void LayoutKeyboardFrame(CKeyboardWin* keyboard) {
  if (keyboard == nullptr) return;
  const Point2D size = keyboard->kind == 3 ? Point2D{618.0f, 528.0f} : Point2D{530.0f, 514.0f};
  // Entry 141 of the common sheet.
  SetupSheetFrameAt(&keyboard->frame, 140, {keyboard->x, keyboard->y}, size);
  keyboard->width = size.x;
  keyboard->height = size.y;
}

void FocusInputCell(CInputDispWindow* display, int32_t cell) {
  if (display == nullptr || cell < 0 || cell >= kInputDisplayCells) return;
  display->manager.SetFocus(&display->cells[cell], true);
}

void UpdateInputDisplay(CInputDispWindow* display) {
  if (display == nullptr) return;
  display->manager.Update();
  display->blinkCounter = StepPhase(display->blinkCounter, kKeyboardBlinkTicks);
  display->frameCounter = (display->frameCounter + 1) % kKeyboardBlinkTicks;
}

// ------------------------------------------------------------------ services ---

void FillKeyboardServices(UiKeyboardServices* services) {
  if (services == nullptr) return;
  // The candidate insert also calls candidateCode, which is not set here and must be in place
  // before a candidate key is pressed.
  services->clearText = &ClearKeyboardText;
  services->getText = &GetKeyboardText;
  services->insertCandidate = &InsertKeyboardCodeChar;
  services->insertSetChar = &InsertKeyboardTableChar;
  services->command = &KeyboardCommand;
  services->nextKeyInRow = &NextKeyInRow;
  services->prevKeyInRow = &PrevKeyInRow;
  services->layoutPageBar = &LayoutKeyboardPageBar;
  services->layoutFrame = &LayoutKeyboardFrame;
  services->focusInputCell = &FocusInputCell;
  services->updateInputDisplay = &UpdateInputDisplay;
}
