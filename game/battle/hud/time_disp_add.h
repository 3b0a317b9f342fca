#pragma once
// CTimeDispAdd: the small pop-up beside the battle clock that shows, for
// three seconds, how much time was just added: a signed minutes text and a
// two-digit seconds text put into the system text table's time format.
//
// A show cycle: the holder sets `seconds`, sets `shownTime` below 180 (0
// for the full three seconds), calls SetText and Open(true); Tick closes
// the pop-up once `shownTime` reaches 180. Reset ends a cycle at once. Runs
// on the thread that steps and draws the battle scene.

#include <cstdint>

#include "game/ui/prim_font.h"
#include "game/ui/window.h"

// How long a pop-up shows, in ticks of 1/60 s.
inline constexpr int32_t kTimeAddedShowTicks = 180;
// The composed text's buffer: at most 23 characters.
inline constexpr uint32_t kTimeAddedTextBytes = 24;
// Minutes above this show as it.
inline constexpr uint32_t kTimeAddedMostMinutes = 999;
// The system text row of the time format (three texts: minutes, seconds,
// and a third field).
inline constexpr int32_t kTimeFormatTextRow = 25;

// The pop-up's text for `seconds` laid into `format` (a table row taking
// three texts): minutes with a forced sign (at most 999), the rest of the
// seconds in two digits and a zero in two digits. `out` holds kTimeAddedTextBytes bytes;
// a null format gives the empty text. Answers the bytes written.
int32_t ComposeTimeAddedText(uint32_t seconds, const char* format, char out[kTimeAddedTextBytes]);

class CTimeDispAdd : public CPartWindow {
 public:
  // Closed (state 6), no text, seconds 0, expired.
  CTimeDispAdd();
  // Drops the text's layout.
  ~CTimeDispAdd() override;

  using CUIWindow::Open;
  // Opening (motion 4 over 12 ticks, counter 0, normal) unless opening
  // already; or closing (motion 3 over 8 ticks) unless closing already.
  // Answers the state: 1 opening or 3 closing.
  int32_t Open(bool show);
  // Seconds 0 and expired (the cycle ends at once).
  void Reset() override;
  // The part-window step runs it every tick while the pop-up is not
  // closed.
  void AfterUpdate() override { Tick(); }
  // `shownTime` grows by the frame's ticks up to 180; at 180 the pop-up
  // closes.
  virtual void Tick();
  // Builds the text from `seconds` at (914, 88), glyphs 14 x 20, colours 3
  // and 14, outlined and right-aligned, with the digit font; shows it.
  virtual void SetText();
  // One draw-list entry for the text, on the list's override layer when
  // there is one; nothing while the list is full.
  virtual void QueueDraw();
  // The part-window draw puts the text inside the slide and fade of the
  // transition; a closed pop-up draws nothing.
  void Prepare() override;
  void QueueContents() override { QueueDraw(); }

  // Back to the idle pop-up: the close hook, closed and still (state 6,
  // counters 0), then Reset; the text hidden.
  void ReturnToIdle();

  CPrimFont text;
  uint32_t seconds = 0;
  int32_t shownTime = kTimeAddedShowTicks;
};
