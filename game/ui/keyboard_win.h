#pragma once
// The software keyboard: a controller (CKeyboardCtrl) over the keyboard
// window (CKeyboardWin: a command column of five commands and a grid of
// 110 keys) and the input display (CInputDispWindow: the typed text in up
// to 61 cells). The player types Big5 text with the pad: Zhuyin symbols
// and Latin syllable groups open pages of candidate characters, letters,
// digits and symbols go in directly.
//
// Sections: sizes and tables, keys and cells, the keyboard window, the
// input display, the controller.
//
// The text editing, the page bar, the row moves of the key grid, the
// command function and the input display's step belong to the gallery's
// keyboard services (game/modes/gallery/keyboard_text.h), reached through
// UiServices::keyboard. Everything runs on the thread that steps the
// owning screen; counters advance by the frame's ticks.

#include <cstdint>

#include "game/ui/button.h"
#include "game/ui/button_manager.h"
#include "game/ui/dominy_window.h"
#include "game/ui/prim_font.h"
#include "game/ui/prim_sprt.h"
#include "game/ui/prim_stretch3.h"
#include "game/ui/prim_stretch9.h"
#include "game/ui/window.h"

// ----------------------------------------------------------- sizes and tables ---

inline constexpr int32_t kKeyboardKeys = 110;
inline constexpr int32_t kKeyboardColumns = 11;
inline constexpr int32_t kKeyboardRows = 10;
inline constexpr int32_t kKeyboardCommands = 5;
inline constexpr int32_t kKeyboardConfirmCommand = 4;
inline constexpr int32_t kKeyboardMaxChars = 60;
inline constexpr int32_t kKeyboardTextBytes = kKeyboardMaxChars * 2 + 1;
inline constexpr int32_t kKeyboardBlinkTicks = 60;
inline constexpr int32_t kKeyboardCandidateGroups = 34;
inline constexpr int32_t kKeyboardCandidateCodes = 7526;
// The caption rows of the five commands in the system texts.
inline constexpr int32_t kKeyboardCaptionRow = 547;

// The full-width space that marks an empty cell.
inline constexpr uint8_t kFullWidthSpaceLead = 0xA1;
inline constexpr uint8_t kFullWidthSpaceTrail = 0x40;

// An unused text cell holds the full-width space.
bool IsKeyboardSpaceCell(const char* cell);
void PutKeyboardSpaceCell(char* cell);

// Key sets (`mode`).
inline constexpr int32_t kKeySetZhuyin = 0;
inline constexpr int32_t kKeySetSyllables = 1;
inline constexpr int32_t kKeySetZhuyinCandidates = 2;
inline constexpr int32_t kKeySetSyllableCandidates = 3;
inline constexpr int32_t kKeySetLetters = 4;
inline constexpr int32_t kKeySetSymbols = 5;

// Results of the keyboard window.
inline constexpr int32_t kKeyboardRunning = 0;
inline constexpr int32_t kKeyboardConfirmed = 1;
inline constexpr int32_t kKeyboardCancelled = 2;

// Pad bits the keyboard reads beyond the directions.
inline constexpr uint32_t kKeyboardPadStart = 0x8;
inline constexpr uint32_t kKeyboardPadPagePrev = 0x10000;
inline constexpr uint32_t kKeyboardPadPageNext = 0x20000;
inline constexpr uint32_t kKeyboardPadCursorLeft = 0x40000;
inline constexpr uint32_t kKeyboardPadCursorRight = 0x80000;
inline constexpr uint32_t kKeyboardPadDelete = 0x100000;
// The row moves' flag: a move may wrap round its row.
inline constexpr uint32_t kKeyboardWrapAllowed = 0x20;

// The most characters input kind `kind` takes: 6, 1, 10, 60, 13, 3, 21 for
// kinds 0..6; 60 for no kind (-1) and any other value.
int32_t KeyboardMaxLength(int32_t kind);
// The text bytes of input kind `kind` with the terminator (2 x length + 1).
int32_t KeyboardBufferBytes(int32_t kind);
// The number of entries of key set `mode` (44, 88, -, -, 77, 220; 0 for the
// candidate sets and other values).
int32_t KeySetSize(int32_t mode);
// Entry `index` of key set `mode` (0, 1, 4 or 5): one character or
// syllable, "" for an empty key or outside the set.
const char* KeySetEntry(int32_t mode, int32_t index);
// The candidate group of key `key` in set 0 or 1; -1 for a key without one.
int32_t KeyCandidateGroup(int32_t mode, int32_t key);
// The size of candidate group `group` (0..33) and the first candidate
// index of it; 0 outside.
int32_t CandidateGroupSize(int32_t group);
int32_t CandidateGroupStart(int32_t group);

// ------------------------------------------------------------- keys and cells ---

inline constexpr uint8_t kCharaBtnHidden = 0x80;
inline constexpr int32_t kCharaBtnTextBytes = 8;

class CKeyboardWin;

// A key of the grid: a blinking frame while focused and its character or
// syllable.
class CCharaBtn : public CButton {
 public:
  void Update() override;
  void Draw() override;

  bool IsHidden() const { return (keyFlags & kCharaBtnHidden) != 0; }
  // Copies `text` (at most 7 bytes kept); an empty text hides the key.
  void SetText(const char* text);

  CPrimStretch9 frames[3];
  CPrimFont font;
  uint8_t keyFlags = kCharaBtnHidden;
  int32_t phase = 0;
  // The key set shown (mode 1 centres the syllables over two keys).
  int32_t mode = 0;
  char text[kCharaBtnTextBytes] = {};
};

// A cell of the input display: one glyph, and two blinking cursor sprites
// while it has the focus.
class CKeyBtn : public CButton {
 public:
  CKeyBtn();
  void Update() override;
  void Draw() override;

  CPrimFont glyph;
  float glyphSize = 24.0f;
  int32_t phase = 0;
  CPrimSprt cursor[2];
  // One double-byte character and its terminator; empty shows nothing.
  char text[3] = {};
};

// ------------------------------------------------------------ the keyboard window ---

class CKeyboardWin : public CDominyWindowBase {
 public:
  CKeyboardWin();
  ~CKeyboardWin() override;

  // Slot 8: as opening, without rebuilding the keys.
  void Reset() override;
  void OnUpdate() override;
  void DrawContents() override;
  // The window's input step (slot 6): the command column's while `area` is
  // 0, the key grid's while it is 1. True when something was taken.
  bool Input() override;
  bool HandleKeyboardInput();

  // Opening by kind: the position, the text cleared, the commands and keys
  // built, the command column focused on command 0, mode 0 shown.
  void OpenKeyboard(int32_t inputKind);
  // Shows the set of command 0..3 (modes 0, 1, 4, 5): page state cleared.
  void ShowKeySet(int32_t commandIndex);
  // Writes the 110 keys from the current set at `pageOffset`.
  void FillKeys();
  // Cancel: the cancel sound unless `silent`, then candidates back to
  // their source set, else the key grid back to the command column, else
  // result 2. Pair 1 of both managers runs it silently: the managers' pad
  // step has played the sound already.
  void Cancel(bool silent = false);
  // The key decide function (pair 0 of the key manager).
  void DecideKey();
  // Whether every key must refuse: the cursor at the maximum length or the
  // last cell not the full-width space.
  bool IsTextFull() const;
  // Deletes the character at the cursor (sound 3), or refuses (sound 7).
  void DeleteChar();
  // Moves the text cursor by -1 or +1 within 0 and the character limit.
  void MoveCursor(int32_t step);
  // The focus of the key grid onto key `index` (-1: none), with the
  // cursor sound and the key's notification unless `silent`.
  void FocusKey(int32_t index, bool silent);
  // The command column's focus onto command `index`, silently.
  void FocusCommand(int32_t index);
  // Turns by `step` pages (wrapping); false when there is one page.
  bool TurnPage(int32_t step);
  // Opens the candidates of `group` as mode `mode` (2 or 3) from key
  // `source`.
  void OpenCandidates(int32_t group, int32_t mode, int32_t source);
  // Back from candidates (mode 2 or 3) to their source set.
  void CloseCandidates();
  // Whether a candidate page is shown (modes 2 and 3).
  bool ShowsCandidates() const { return mode == kKeySetZhuyinCandidates || mode == kKeySetSyllableCandidates; }
  bool IsKeyVisible(int32_t index) const;
  // Ends the keyboard with `value` and calls the owner's callback.
  void Finish(int32_t value);
  // One step up or down the key grid from `key`, skipping hidden keys; a
  // move past the top or bottom turns the page on a `fresh` press only.
  void MoveVertical(bool up, bool fresh);
  // Where a page turn lands in `column`: the lowest (up) or highest (down)
  // visible key, else the rightmost visible key of the top row; -1 none.
  int32_t LandingKey(int32_t column, bool up) const;

  CCoverTxtBtn commands[kKeyboardCommands];
  CButtonManager commandManager;
  CCharaBtn keys[kKeyboardKeys];
  CButtonManager keyManager;
  CPrimStretch9 frame;
  CPrimStretch3 pageBar[2];
  CPrimSprt cursorSprite;
  uint8_t pageBarShown = 0;
  // The page bar's blink, 0..59, one step a frame whether the bar shows
  // or not, so the blink runs on unbroken when a second page appears.
  int32_t blinkPhase = 0;
  int32_t area = 0;
  int32_t mode = 0;
  int32_t command = 0;
  int32_t key = 0;
  int32_t pageOffset = 0;
  int32_t page = 0;
  int32_t pageCount = 1;
  int32_t candidateStart = 0;
  int32_t candidateEnd = 0;
  int32_t sourceRow = -1;
  int32_t cursor = 0;
  char text[kKeyboardTextBytes] = {};
  int32_t kind = -1;
  int32_t result = kKeyboardRunning;
  // Set by the kind-1 insert: the one character is in.
  uint8_t textDone = 0;
};

// The furthest the text cursor goes: the keyboard's kind's maximum length
// less 1 (59 without a keyboard or kind).
int32_t GetKeyboardCharLimit(const CKeyboardWin* keyboard);

// ------------------------------------------------------------ the input display ---

inline constexpr int32_t kInputDisplayCells = 61;
inline constexpr int32_t kInputDisplayTextCells = 60;

class CInputDispWindow : public CDominyWindowBase {
 public:
  CInputDispWindow();
  ~CInputDispWindow() override;

  // Slot 18: the gallery's display step (manager, blink and frame counters).
  void OnUpdate() override;
  void DrawContents() override;

  // Places the cells for input kind `inputKind` at the display's position;
  // the first layout also chains them and focuses cell 0.
  void Layout(int32_t inputKind);
  // One cell a double-byte character, ASCII digits as their full-width
  // form, other single bytes skipped; the rest of the cells empty.
  void SetText(const char* text);

  CKeyBtn cells[kInputDisplayCells];
  CButtonManager manager;
  int32_t blinkCounter = 0;
  int32_t frameCounter = 0;
  int32_t kind = -1;
  uint8_t laidOut = 0;
  CPrimStretch9 backdrop;
  CPrimSprt arrows[2];
};

// ---------------------------------------------------------------- the controller ---

class CKeyboardCtrl : public CCtrlWindow {
 public:
  // The control window, then both children.
  CKeyboardCtrl();
  ~CKeyboardCtrl() override;

  // Slot 9: `open` non-zero opens (reset, activate, display opened unless
  // it is open), zero closes (close hook, both deactivated with kind 13).
  void Open(int32_t open, int32_t, int32_t) override;
  // Slot 15: removes both children.
  void TearDown() override;
  // Slot 17: the display follows the typed text and the text cursor.
  void OnUpdate() override;
  // Copies the typed text into the display's cells, except for kind 1.
  void CloseHook();
  // Sets the input kind and lays both windows out for it.
  void OpenKeyboard(int32_t inputKind);

  CKeyboardWin keyboard;
  CInputDispWindow display;

 private:
  // The typed text into the display's cells.
  void ShowTypedText();
};
