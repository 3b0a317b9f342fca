#pragma once
// The line controls of the generic list (list_ctrl.h): a small chain of
// them shows the entries around the cursor and is reused as the list
// scrolls. Each line carries the button header: `id` is the entry it
// shows (-1 none), `link` the list's notification pair and `owner` the
// list. The list writes the flag bits every frame; a screen's line class
// says what a record looks like (SetData, Layout) and how big a line is.

#include <cstdint>

#include "game/ui/button.h"
#include "game/ui/emit_2d.h"
#include "game/ui/pad_event.h"
#include "game/ui/prim_stretch9.h"

class CListBase;

// Bits the list sets on its lines, beside those of CPadEvent.
inline constexpr uint32_t kListLineChecked = kButtonDecided;  // bit 2
inline constexpr uint32_t kListLineFocused = kButtonFocused;  // bit 4

class CListLineBase : public CPadEvent {
 public:
  CListLineBase() = default;
  CListLineBase(const CListLineBase&) = delete;
  CListLineBase& operator=(const CListLineBase&) = delete;

  virtual void ClearState() { state = 0; }      // slot 2
  virtual void SetData(void* record) = 0;       // slot 3
  virtual void Layout() = 0;                    // slot 4
  virtual void Draw() {}                        // slot 5: queues the line
  virtual Point2D GetSize() const = 0;          // slot 6: width, height
  virtual float GetHeight() const { return GetSize().y; }  // slot 7
  virtual float GetYOffset() const { return 0.0f; }       // slot 8

  bool IsActive() const { return (flags & kPadEventActive) != 0; }
  // Plays the pending sound (Dispatch); after a decide the decided bits go
  // unless `keep`, and the list's notification runs even for a disabled
  // line: the list decides what a decide on a disabled entry means.
  void Notify(bool keep);

  float x = 0.0f;
  float y = 0.0f;
  CListBase* owner = nullptr;
  uint8_t spare = 0;
  uint32_t state = 0;
};

// The height of the highlighted row frame over a line `lineHeight` high:
// 52 over lines 40 or 52 high, 60 over 64, 78 over 78, 32 over any other.
float ListLineCursorHeight(float lineHeight);

// A line drawn as up to three frame pieces, which its Layout sets up.
class CListLineCtrl : public CListLineBase {
 public:
  // Slot 4, the list-line cursor: the blink counter moves on by the frame
  // step (modulo 60) unless the owning list holds its blink, and the
  // pieces become the highlighted row frame 19 in from the line's left
  // edge, 38 narrower than the line and ListLineCursorHeight high,
  // blinking while the line has the focus bit.
  void Layout() override;
  void Draw() override;

  CPrimStretch9 pieces[3];
  int32_t cursorBlink = 0;
};
