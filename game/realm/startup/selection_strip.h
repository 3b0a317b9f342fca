#pragma once
// SelectionStrip: the state of a horizontal strip of selectable entries
// with a scrolling window of `visible` entries, an open/close transition, a
// second fade (the sub-state) and a fade-in counter per shown entry. The
// owning window embeds it after its own primitives and draws from it; the
// strip itself draws nothing.
//
// The fade counters belong to the window's places: place k holds entry
// top + k, so an entry has the counter of its place while that is one of
// the first kSelectionStripFades places, shown or not (a place at or past
// `visible` is not drawn; its counter climbs back to lit while open).
// Entries above the top or kSelectionStripFades or more places below it,
// and -1, touch no counter.
//
// Stepped by the thread that steps the owning screen.

#include <cstdint>

inline constexpr int32_t kSelectionStripFades = 9;
// A fade counter runs from 0 (just changed) up to this (fully lit).
inline constexpr int32_t kSelectionStripLit = 12;
// The blink repeats every this many frames.
inline constexpr int32_t kSelectionStripBlinkCycle = 120;
// Where the blink jumps when the selection moves.
inline constexpr int32_t kSelectionStripBlinkRestart = 10;

enum SELECTION_STRIP_STATE_ID : int32_t {
  SELECTION_STRIP_CLOSED = 0,
  SELECTION_STRIP_OPENING = 1,
  SELECTION_STRIP_CLOSING = 2,
  SELECTION_STRIP_OPEN = 3,
  // Set from open when a selection scrolls the window; the owner sets the
  // strip open again once its scroll has run.
  SELECTION_STRIP_SCROLLING = 11,
};

enum SELECTION_STRIP_SUB_STATE_ID : int32_t {
  SELECTION_STRIP_SUB_IDLE = 0,
  SELECTION_STRIP_SUB_FADING_IN = 1,
  SELECTION_STRIP_SUB_FADING_OUT = 2,
  SELECTION_STRIP_SUB_SHOWN = 3,
};

struct SelectionStrip {
  int32_t spare = 0;
  int32_t state = SELECTION_STRIP_CLOSED;
  int32_t count = 2;    // entries
  int32_t visible = 2;  // entries shown at once
  int32_t x = 0;
  int32_t y = 0;
  float width = 0.0f;
  int32_t top = 0;          // first shown entry
  int32_t previousTop = 0;  // top before the last selection
  int32_t stateTimer = 0;   // frames in the current state
  int32_t spareWord = 0;
  int32_t current = -1;   // selected entry
  int32_t held = -1;      // entry kept lit
  int32_t previous = -1;  // entry selected before
  int32_t other = -1;     // a further entry kept lit
  int32_t cursorTimer = 0;  // frames since the selection changed
  int32_t blink = 0;        // 0 .. kSelectionStripBlinkCycle - 1
  int32_t fades[kSelectionStripFades] = {};
  uint8_t blinkStop[2] = {};  // either keeps the blink at 0
  uint8_t selectedOnce = 0;   // set by the first selection
  int32_t mark = -1;          // entry with a pending mark
  int32_t markTimer = 0;
  uint8_t resetFlag = 0;
  int32_t subState = SELECTION_STRIP_SUB_IDLE;
  int32_t subTimer = 0;  // 0..8
  int32_t dirty = 0;     // set by Open and Close
  int32_t value = 0;     // the owner's

  // Every word its initial value, at (x, y) with `width`; the state, the
  // spare word after the timer, the reset flag and the value are kept.
  void Init(int32_t atX, int32_t atY, float stripWidth);
  // Selects `entry` and scrolls the window just enough to show it; an open
  // strip that scrolls becomes SELECTION_STRIP_SCROLLING. From the second
  // selection on, the new and the previous entry fade in again (neither
  // when held, the previous one also not when it is the new one) and the
  // blink restarts at 10. Returns the new top; an entry outside
  // 0..count-1 changes nothing and returns the top.
  int32_t Select(int32_t entry);
  void Open();
  void Close();
  // No entry selected; the first blink stop and the reset flag cleared.
  void ResetSelection();
  void ClearMark();
  // Lights current and previous (which 0) or held and other (which 1) at
  // once.
  void LightCurrent(int32_t which);
  void SetValue(int32_t ownerValue);
  // One frame of `advance` frames (1 or 2; a negative advance counts as 0).
  void Step(int32_t advance);

  // The fade counter of `entry`'s place, or null when it has none.
  int32_t* FadeOf(int32_t entry);
};
