#pragma once
// CDictBaseWindow: the base of every dictionary window. Its owner and back
// callback are the CUIWindow pair (userData, callback): an entry window
// calls its owner's callback when the user cancels in it. The chain to the
// next window is CWindow::next.
//
// Slots as the dictionary windows use them: 13 (OnOpen) set-up (for the
// entry windows run only by the menu's set-up), 14 (OnClose) tear-down (by
// the menu's tear-down), 15 update hook, 16 and 17 draw hooks before and
// after the frame primitives, 18 open or close, 19 spare.
//
// Threads: the thread that steps the screen.

#include <cstdint>

#include "game/ui/emit_2d.h"
#include "game/ui/font_system.h"
#include "game/ui/prim_sprt.h"
#include "game/ui/window.h"

// Help texts (message owners) of the entry windows: the entry under the
// cursor has related entries, or it has none (or there is no entry).
inline constexpr int32_t kDictMessageRelated = 85;
inline constexpr int32_t kDictMessagePlain = 14;
// The related button's pad bit (pressed), in every entry window.
inline constexpr uint32_t kDictRelatedButton = 0x100000;
// The slides every dictionary window opens and closes with.
inline constexpr int32_t kDictOpenMotion = 0;
inline constexpr int32_t kDictCloseMotion = 1;

class CDictBaseWindow : public CPartWindow {
 public:
  using CUIWindow::Open;

  // Slot 18. Open: at rest at once when immediate, else opening over 12
  // ticks (nothing while opening already). Close: closed at once when
  // immediate, else closing over 8 ticks (nothing while closing already).
  virtual void OpenClose(bool open, bool immediate);
  // Slot 19: spare.
  virtual void Spare() {}

  // Calls the owner's back callback with the owner.
  void GoBack() { CallWindowCallback(this); }

  uint8_t busy = 0;
};

// The related-entries window the menu lends its entry windows; null when
// `window` has no menu as owner (its back callback is not the menu's) or
// the menu has none.
CDictBaseWindow* GetDictRelatedWindow(const CDictBaseWindow* window);

// Lays `text` (empty when null) into `count` glyph sprites at `position`
// with glyph size `glyph`, colour style `style` and `alignment`, fitted to
// `width`, and shows them; a `wrapWidth` above 0 wraps the text at that
// width with 4 pixels between lines.
void LayOutDictTextCells(CPrimSprt* cells, int32_t count, const char* text, Point2D position, TextPoint glyph,
                         int32_t style, int32_t alignment, float width, float wrapWidth = 0.0f);
