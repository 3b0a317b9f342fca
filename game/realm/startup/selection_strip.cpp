/*
 * Keeps the selection, scroll window and timers of a strip of entries. Select changes the current
 * entry and moves top just far enough to keep it in the window, while Open and Close only set a
 * state that Step then carries to its end. Fades belong to window rows, not entries, so one
 * entry's fade is reached through FadeOf, whose answer changes with top.
 */
#include "game/realm/startup/selection_strip.h"

#include <cstdint>
#include <initializer_list>

namespace {

constexpr int32_t kStripOpeningFrames = 12;
constexpr int32_t kStripClosingFrames = 8;
constexpr int32_t kStripSubFadeFrames = 8;
constexpr int32_t kStripMarkFrames = 12;

// Counters that only grow are held at their end instead of wrapping.
int32_t StripCounterAdvanced(int32_t counter, int32_t advance) {
  // Comparing against INT32_MAX - advance avoids overflow in the sum, but needs advance >= 0,
  // which Step ensures.
  return counter < INT32_MAX - advance ? counter + advance : INT32_MAX;
}

void LightStripEntry(SelectionStrip* strip, int32_t entry) {
  if (int32_t* fade = strip->FadeOf(entry)) *fade = kSelectionStripLit;
}

void RestartStripEntry(SelectionStrip* strip, int32_t entry) {
  if (int32_t* fade = strip->FadeOf(entry)) *fade = 0;
}

}  // namespace

int32_t* SelectionStrip::FadeOf(int32_t entry) {
  if (entry < 0) return nullptr;
  // Widened to 64 bits so that the subtraction cannot overflow. With top 2, entry 5 uses fades[3];
  // entries outside the fade rows give null, which callers skip.
  const int64_t place = int64_t{entry} - top;
  return place >= 0 && place < kSelectionStripFades ? &fades[place] : nullptr;
}

void SelectionStrip::Init(int32_t atX, int32_t atY, float stripWidth) {
  spare = 0;
  count = 2;
  visible = 2;
  x = atX;
  y = atY;
  width = stripWidth;
  top = 0;
  previousTop = 0;
  stateTimer = 0;
  current = -1;
  held = -1;
  previous = -1;
  other = -1;
  cursorTimer = 0;
  blink = 0;
  for (int32_t& fade : fades) fade = 0;
  blinkStop[0] = 0;
  blinkStop[1] = 0;
  selectedOnce = 0;
  mark = -1;
  markTimer = 0;
  subState = SELECTION_STRIP_SUB_IDLE;
  subTimer = 0;
  dirty = 0;
}

int32_t SelectionStrip::Select(int32_t entry) {
  // An entry out of range changes nothing and returns the present top.
  if (entry < 0 || entry >= count) return top;
  previous = current;
  const int32_t oldTop = top;
  // A window of no entries still shows the selected one.
  const int32_t shown = visible > 0 ? visible : 1;
  int32_t newTop = top;
  if (shown >= count) {
    newTop = 0;
  } else if (entry < top) {
    newTop = entry;
  } else if (int64_t{entry} - top >= shown) {
    // Scrolls down until the entry is the last one shown: with 4 shown, top 0 and entry 5, the new
    // top is 2, showing 2 to 5.
    newTop = entry - shown + 1;
  }
  // shown < count here, so the last full window starts at a positive top.
  if (shown < count && newTop > count - shown) newTop = count - shown;
  if (newTop < 0) newTop = 0;
  previousTop = oldTop;
  top = newTop;
  // While the strip is opening or closing, top still moves but the running state and its timer are
  // kept.
  if (newTop != oldTop && state == SELECTION_STRIP_OPEN) {
    state = SELECTION_STRIP_SCROLLING;
    stateTimer = 0;
  }
  current = entry;
  cursorTimer = 0;
  // The first selection after Init leaves the fades and blink alone.
  if (selectedOnce == 0) {
    selectedOnce = 1;
    return top;
  }
  // Runs after top has moved, so the fade restarted is that of the entry's new row. The held entry
  // keeps its fade.
  if (entry != held) RestartStripEntry(this, entry);
  if (previous != held && previous != current && previous != -1) RestartStripEntry(this, previous);
  blink = kSelectionStripBlinkRestart;
  return top;
}

void SelectionStrip::Open() {
  stateTimer = 0;
  state = SELECTION_STRIP_OPENING;
  subState = SELECTION_STRIP_SUB_IDLE;
  dirty = 1;
}

void SelectionStrip::Close() {
  stateTimer = 0;
  state = SELECTION_STRIP_CLOSING;
  dirty = 1;
}

void SelectionStrip::ResetSelection() {
  // selectedOnce stays set, so the next Select still restarts the fade and blink.
  current = -1;
  cursorTimer = 0;
  blinkStop[0] = 0;
  resetFlag = 0;
}

void SelectionStrip::ClearMark() {
  mark = -1;
  markTimer = 0;
}

void SelectionStrip::LightCurrent(int32_t which) {
  if (which == 0) {
    LightStripEntry(this, current);
    LightStripEntry(this, previous);
  } else if (which == 1) {
    LightStripEntry(this, held);
    LightStripEntry(this, other);
  }
}

void SelectionStrip::SetValue(int32_t ownerValue) { value = ownerValue; }

void SelectionStrip::Step(int32_t advance) {
  if (advance < 0) advance = 0;
  if (state == SELECTION_STRIP_CLOSED) {
    // A closed strip shows its lit entries fully lit when it opens again.
    for (const int32_t entry : {current, previous, held, other}) LightStripEntry(this, entry);
    return;
  }

  if (subState == SELECTION_STRIP_SUB_FADING_IN || subState == SELECTION_STRIP_SUB_FADING_OUT) {
    // Stops exactly at the limit: at 6 with an advance of 3, the timer becomes 8, not 9.
    subTimer = subTimer < kStripSubFadeFrames - advance ? subTimer + advance : kStripSubFadeFrames;
    if (subTimer >= kStripSubFadeFrames) {
      if (subState == SELECTION_STRIP_SUB_FADING_IN) {
        subState = SELECTION_STRIP_SUB_SHOWN;
      } else {
        subState = SELECTION_STRIP_SUB_IDLE;
        blink = 0;
      }
    }
  }

  if (state == SELECTION_STRIP_OPENING) {
    stateTimer = StripCounterAdvanced(stateTimer, advance);
    if (stateTimer >= kStripOpeningFrames) state = SELECTION_STRIP_OPEN;
  } else if (state == SELECTION_STRIP_CLOSING) {
    stateTimer = StripCounterAdvanced(stateTimer, advance);
    if (stateTimer >= kStripClosingFrames) {
      state = SELECTION_STRIP_CLOSED;
      // The step that finishes closing skips the blink and mark updates below.
      return;
    }
  } else if (state == SELECTION_STRIP_OPEN) {
    cursorTimer = StripCounterAdvanced(cursorTimer, advance);
    for (int32_t& fade : fades) fade = fade < kSelectionStripLit - advance ? fade + advance : kSelectionStripLit;
  }

  // Tested after the sub-state update, so a fade-out ending in this step already resumes the blink
  // from 0. Either stop flag holds it at 0.
  if (subState == SELECTION_STRIP_SUB_IDLE) {
    blink = blinkStop[0] != 0 || blinkStop[1] != 0 ? 0 : (blink + advance) % kSelectionStripBlinkCycle;
  }

  if (mark != -1) {
    markTimer = StripCounterAdvanced(markTimer, advance);
    if (markTimer >= kStripMarkFrames) mark = -1;
  }
}
