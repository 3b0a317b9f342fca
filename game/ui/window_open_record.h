#pragma once
// WindowOpenRecord: the open record at the head of each frame indicator and
// of the windows that take the keyboard and pad away from the running
// screen. It holds the open/close animation state and, for a window of
// kind 1, the screen's message owner while the window has it: opening such
// a window takes the owner (and closes the speaker panel that names it),
// closing it gives the owner back.
//
// Stepped by the thread that steps the screen.

#include <cstdint>

#include "game/ui/ui_state.h"

// The window kinds 0..4 (the wait cursor's placements); kind 1 takes the
// screen's message owner while it is open.
inline constexpr int32_t kWindowKinds = 5;
inline constexpr int32_t kWindowKindTakesOwner = 1;

struct WindowOpenRecord {
  int32_t state = kUiHidden;  // kUiHidden, kUiOpening, kUiClosing, kUiShown
  int32_t counter = 0;        // ticks in the opening or closing state
  int32_t blink = 0;          // the animation phase while shown, 0..119
  int32_t delay = 0;          // ticks the wait cursor has waited to appear
  int32_t kind = 0;
  uint8_t skipDelay = 0;      // the wait cursor appears without its delay
  // The screen had a message owner when the window opened, and which.
  uint8_t savedOwned = 0;
  int32_t savedOwnerId = -1;
};

// Nothing for a window that is shown or opening. Otherwise an instant open,
// or one from hidden, starts the counter, the phase and the delay afresh (a
// window caught while closing keeps them); the window is shown at once when
// instant, else opening; a kind 0..4 is stored (another keeps the old one);
// then SaveMessageOwner.
void OpenWindowRecord(WindowOpenRecord* record, int32_t kind, bool instant);
// Nothing for a window that is hidden or closing. Otherwise an instant
// close, or one from shown, restarts the counter and the delay (a window
// caught while opening keeps them); hidden at once when instant, else
// closing; then RestoreMessageOwner.
void CloseWindowRecord(WindowOpenRecord* record, bool instant);
// Forgets any saved owner; for kind 1 with a screen running, remembers
// whether it had a message owner, and when it had, takes it: the owner is
// saved, the speaker panel is hidden and the screen is left without one.
void SaveMessageOwner(int32_t kind, WindowOpenRecord* record);
// For a record of kind 1 that saved an owner, gives it back to the running
// screen (CFrame::SetMessageOwner with `immediate`).
void RestoreMessageOwner(WindowOpenRecord* record, bool immediate);
// One step of `ticks`: opening becomes shown after 12 ticks; closing
// becomes hidden (and forgets its kind) after 8; shown advances the phase
// modulo 120; a state past shown is hidden.
void StepWindowRecord(WindowOpenRecord* record, int32_t ticks);
