#pragma once
// The one-line help windows of the menu and realm screens: a framed text on
// the menu window base that names what the buttons do on the current step.
// They take no input; each screen sets the text and places the window. The
// three kinds differ only in where the text comes from: a system text row,
// a key of the key-help rows, or a text the screen holds.
//
// Threads: the thread that steps the owning screen.

#include <cstdint>

#include "game/ui/dominy_window.h"
#include "game/ui/framed_text_prim.h"

// The key-help rows start here: key k reads system text row 2590 + k.
inline constexpr int32_t kKeyHelpFirstRow = 2590;
inline constexpr float kHelpTextInset = 7.0f;
inline constexpr float kHelpGlyph = 22.0f;
inline constexpr float kHelpFrameHeight = 36.0f;
inline constexpr int32_t kHelpTextColour = 14;

class CHelpMessageWindowBase : public CDominyWindowBase {
 public:
  // Every primitive reset so no laid-out text outlives the window.
  ~CHelpMessageWindowBase() override;

  // The text at (x + 7, y + 7) in 22-point glyphs over a frame as wide as
  // its characters (22 each, 7 of margin on both sides) and 36 high; a
  // window without a text hides both. Either way the pair is queued,
  // unless the 2D draw list is full.
  void DrawContents() override;

  // The text shown; null hides the window's contents (a row past the
  // table is an empty text, and draws the bare frame).
  virtual const char* HelpText() const = 0;

  FramedTextPrim help;
};

// Shows system text row `textId` (-1 none; a row past the table reads the
// empty text).
class CSubOneLineHelpMessageWindow : public CHelpMessageWindowBase {
 public:
  const char* HelpText() const override;

  int32_t textId = -1;
};

// Shows key `key`'s help: system text row 2590 + key (-1 none).
class CSubKeyHelpMessageWindow : public CHelpMessageWindowBase {
 public:
  const char* HelpText() const override;

  int32_t key = -1;
};

// Shows a text the screen holds (empty: none). The screen keeps the text
// alive while the window shows it.
class CSubStrKeyHelpMessageWindow : public CHelpMessageWindowBase {
 public:
  const char* HelpText() const override { return text != nullptr && text[0] != '\0' ? text : nullptr; }

  const char* text = "";
};
