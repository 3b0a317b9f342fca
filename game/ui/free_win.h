#pragma once
// CFreeWin: the free-form message window. A screen owns two and uses them in
// turn (one closes while the next opens); two more are global, shown over
// every screen. A framed box with a text of up to 256 glyphs, optionally a
// two-choice question or a wait for a button with an animated mark. It owns
// no heap memory: its primitives are plain members, queued as ranges.
//
// Sections: the class (placement and text, dialog and wait, opening and
// closing, the step and the draw), the two global windows.
//
// States: 0 closed, 1 opening, 2 closing, 3 open. The screen base also
// reads 6/9 as closing and 7/10 as waiting, states other users of the
// shared numbering take.

#include <cstdint>

#include "game/ui/prim_sprt.h"
#include "game/ui/prim_stretch9.h"
#include "game/ui/prim_vs_trans_2d.h"
#include "game/ui/ui_state.h"

struct FrameRect {
  float x = 0.0f;
  float y = 0.0f;
  float width = 0.0f;
  float height = 0.0f;
};

// Closing takes 10 ticks here, not the 8 of the other records.
inline constexpr int32_t kFreeWinOpenTicks = 12;
inline constexpr int32_t kFreeWinCloseTicks = 10;
inline constexpr int32_t kFreeWinGlyphs = 256;
inline constexpr int32_t kFreeWinLabelBytes = 32;
// The box's border: the text starts this far in from the top left.
inline constexpr float kFreeWinMargin = 44.0f;
// A decide sound id the window plays in place of the decide sound.
inline constexpr int32_t kFreeWinDecideSoundLimit = 7560;

// Dialog modes (the result word).
enum FREE_WIN_DIALOG_ID : int32_t {
  FREE_WIN_DIALOG_NONE = 0,
  FREE_WIN_DIALOG_ASKING = 1,
  FREE_WIN_DIALOG_FIRST = 2,
  FREE_WIN_DIALOG_SECOND = 3,  // also a plain decide
  FREE_WIN_DIALOG_CANCELLED = 4,
};

// Wait states (the wait mode word).
enum FREE_WIN_WAIT_ID : int32_t {
  FREE_WIN_WAIT_NONE = 0,
  FREE_WIN_WAIT_WAITING = 2,
  FREE_WIN_WAIT_PRESSED = 3,
};

class CFreeWin {
 public:
  using Callback = void (*)(void* object);

  // Transforms at scale 1 and eye height 170, every field clear.
  CFreeWin();
  virtual ~CFreeWin() = default;
  CFreeWin(const CFreeWin&) = default;
  CFreeWin& operator=(const CFreeWin&) = default;

  // --- placement and text
  // Only while the common window sheet is loaded: state, timer, blink and
  // text count 0, dialog and wait cleared, the box set up at the rectangle.
  void SetFrame(float x, float y, float width, float height);
  // The screen base's placement of a window it fills again: as SetFrame,
  // but the state and timer stay (a window still closing finishes its
  // animation before the screen reopens it) and the rectangle is kept
  // even before the sheet is loaded (the box then waits for it).
  void Place(const FrameRect& rect);
  // SetFrame at an empty rectangle; then the drawn and cancel-allowed
  // bytes 0.
  void ResetFrame();
  // Lays `value` out into the glyph sprites at the box's text origin
  // (size 22, colours 1 and 14, lines of 640 spaced 4, wrapping); only the
  // first 256 glyphs show. Answers the glyph count.
  int32_t SetText(const char* value);
  // The same, centred across the box.
  int32_t SetTextCentred(const char* value);

  // --- dialog and wait
  // A two-choice question read from pad `pad`: selection 0 with
  // `firstByDefault`, else 1; the labels from the choice-label rows.
  void OpenDialog(int32_t pad, bool cancelMeansSecond, bool firstByDefault);
  // The screen base's choice arguments: a question when either is set, `a`
  // making cancel take the second choice and `b` selecting the first by
  // default; read from pad 0. Answers 1 for a question, else 0 (no dialog).
  int32_t MakeChoiceLayout(int32_t a, int32_t b);
  // Waits for the decide or cancel button of pad `pad`.
  void StartWait(int32_t pad);
  int32_t GetDialogMode() const { return result; }
  void ClearDialogMode() { result = FREE_WIN_DIALOG_NONE; }
  int32_t GetWaitState() const { return waitMode; }
  void ClearWaitState() { waitMode = FREE_WIN_WAIT_NONE; }
  // Called once at the end of a closing animation (not by an immediate
  // close) while a callback is stored.
  void SetCloseCallback(void* object, Callback function);

  // --- opening and closing
  // Nothing when open; else the callback pair is cleared and the window is
  // open at once or starts opening.
  void Open(bool immediate);
  // Nothing when closed; else closed at once or starts closing.
  void Close(bool immediate);
  bool IsOpen() const { return state != kUiHidden; }
  // The screen base's forms: opening from the start, callback pair
  // cleared, whatever the state; closing unless hidden or closing.
  void StartOpening();
  void StartClosing();

  // --- the step and the draw
  // Every frame by `ticks`: the animations, the dialog's and the wait's
  // buttons, the blink counter.
  void Update(int32_t ticks);
  // Every frame: lays out the transform and the mark, hides the buttons and
  // queues the window. Nothing while closed.
  void Draw();

  bool IsHidden() const { return state == kUiHidden; }
  bool IsClosing() const { return state == 2 || state == 6 || state == 9; }
  bool IsWaiting() const { return state == 3 || state == 7 || state == 10; }
  // In use: anything but hidden, and 4 and 11.
  bool IsInUse() const { return (state >= 1 && state <= 3) || (state >= 5 && state <= 10); }
  // Calls the callback pair when one is stored.
  void CallCallback();

  // The primitives, in the order one range draws them: the box, the two
  // choice buttons (two sprites each), the waiting mark, the glyphs.
  CPrimStretch9 box;
  CPrimSprt buttons[4];
  CPrimSprt mark;
  CPrimSprt glyphs[kFreeWinGlyphs];

  int32_t state = kUiHidden;
  CPrimVSTrans2D transform;
  CPrimVSTrans2D pop;
  int32_t textCount = 0;
  int32_t counter = 0;  // ticks since the last state change
  FrameRect frame;
  float glyphWidth = 22.0f;
  float glyphHeight = 22.0f;
  // The dialog.
  int32_t result = FREE_WIN_DIALOG_NONE;
  int32_t selection = 0;  // 0, 1, or -1 when cancelled
  int32_t presses = 0;
  int32_t pad = 0;
  uint8_t cancelMeansSecond = 0;
  int32_t decideSound = -1;
  // Set when the pad block's decide mask is the confirm-button layout
  // (0x200000); stored only.
  uint8_t confirmLayout = 0;
  // The wait: its state, its frame count and the pad it reads (the
  // screen base's value word).
  int32_t waitMode = FREE_WIN_WAIT_NONE;
  int32_t waitPresses = 0;
  int32_t value = 0;
  void* callbackObject = nullptr;
  Callback callback = nullptr;
  int32_t blink = 0;  // 0..59
  uint8_t drawn = 0;
  char labels[2][kFreeWinLabelBytes] = {};
  uint8_t cancelAllowed = 0;
  // The text last set, for reading back; the caller's memory.
  const char* text = nullptr;

 private:
  int32_t LayOutText(const char* value, float x, float y);
  void UpdateDialog();
  void UpdateWait();
};

// ------------------------------------------------- the two global windows ---

bool CreateGlobalMessageWindows();
void ReleaseGlobalMessageWindows();
// Window 0 or 1; null before creation, after release or for another index.
CFreeWin* GetGlobalMessageWindow(int32_t index);
