#pragma once
// CFreeWin: the free-form message window. A screen owns two and uses them in
// turn; two more are global, shown over every screen. This is the window's
// least form: its states, timers, answer and callback, its frame and text;
// the text layout and the drawing come with the 2D primitives.
//
// States: 0 hidden, 1 opening, 2/6/9 closing, 3/7/10 waiting, others moving.

#include <cstdint>

#include "game/ui/ui_state.h"

struct FrameRect {
  float x = 0.0f;
  float y = 0.0f;
  float width = 0.0f;
  float height = 0.0f;
};

class CFreeWin {
 public:
  using Callback = void (*)(void* object);

  CFreeWin() = default;

  // Places the window at `rect` (an empty rectangle hides nothing: the
  // state stays).
  void Place(const FrameRect& rect) { frame = rect; }
  void SetText(const char* value) { text = value; }
  // Remembers the choice arguments; returns the layout type: 1 with
  // choices (either argument non-zero), else 0.
  int32_t MakeChoiceLayout(int32_t a, int32_t b);
  // Opening and closing animate by `ticks`; an opening window waits (3)
  // once open, a closing one is hidden (0) once closed.
  void Update(int32_t ticks);
  // Starts the closing animation unless hidden or closing already.
  void StartClosing();
  // Opening animation from the start, callback pair cleared.
  void StartOpening();
  void ResetFrame();

  bool IsHidden() const { return state == kUiHidden; }
  bool IsClosing() const { return state == 2 || state == 6 || state == 9; }
  bool IsWaiting() const { return state == 3 || state == 7 || state == 10; }
  // In use: anything but hidden, and 4 and 11.
  bool IsInUse() const { return (state >= 1 && state <= 3) || (state >= 5 && state <= 10); }
  void CallCallback();

  int32_t state = kUiHidden;
  int32_t counter = 0;
  int32_t result = 0;    // 2, 3, 4 = answered
  int32_t waitMode = 0;  // 3 = closes by itself on the next check
  int32_t value = 0;
  void* callbackObject = nullptr;
  Callback callback = nullptr;
  uint8_t confirmLayout = 0;  // the decide mask is the alternative 0x200000
  uint8_t flagA = 0;
  uint8_t flagB = 0;
  int32_t choiceA = 0;
  int32_t choiceB = 0;
  FrameRect frame;
  const char* text = nullptr;
};

// ------------------------------------------------- the two global windows ---

bool CreateGlobalMessageWindows();
void ReleaseGlobalMessageWindows();
// Window 0 or 1; null before creation, after release or for another index.
CFreeWin* GetGlobalMessageWindow(int32_t index);
