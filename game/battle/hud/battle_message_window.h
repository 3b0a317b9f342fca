#pragma once
// BattleMessageWindow: the battle's message window, where the event
// script's message lines appear. A framed message box (CFreeWin) with the
// words the script reads: the busy word, non-zero from the moment a line
// is handed over until the box has closed again (the script's commands
// wait on it), the window selector of the line and the line's text. A line
// opens the box, stays kBattleMessageHoldTicks once it is open, then the
// box closes by itself; the player presses nothing, since his buttons
// fight the battle meanwhile.
//
// Sections: the record, showing and closing, the per-frame step and draw.
//
// Threads: the thread that steps the battle scene (the event runner and
// the HUD update and draw).

#include <cstdint>

#include "game/ui/free_win.h"

// The text area: at most 119 bytes and a terminator, as the script's
// message record holds.
inline constexpr int32_t kBattleMessageWindowTextBytes = 120;
// A line is laid out at most this wide.
inline constexpr float kBattleMessageTextWidth = 768.0f;
// Ticks an open box holds its line before it closes: as long as the
// subtitle windows of spoken lines stay shown.
inline constexpr int32_t kBattleMessageHoldTicks = 128;

// ------------------------------------------------------------------ the record

struct BattleMessageWindow {
  CFreeWin box;
  int32_t busy = 0;
  int32_t windowSelector = 0;
  char text[kBattleMessageWindowTextBytes] = {};
  // Ticks the box has been open with its current line.
  int32_t heldTicks = 0;
};

// Battle start: closed at once, not busy, no text.
void ResetBattleMessageWindow(BattleMessageWindow* window);

// ------------------------------------------------------- showing and closing

// Writes the line into the window (selector, text cut to 119 bytes, busy)
// and opens its box around it, centred on the screen. A line handed over
// while another shows takes its place and holds from the start again.
// Nothing for a null window; a null text shows the empty line.
void ShowBattleMessage(BattleMessageWindow* window, int32_t windowSelector, const char* text);
// The event scene's start: the line goes at once and the window is no
// longer busy. Nothing for a null window.
void CloseBattleMessageWindow(BattleMessageWindow* window);
// The busy word is non-zero; false for a null window.
bool IsBattleMessageWindowBusy(const BattleMessageWindow* window);

// ----------------------------------------------------- the per-frame step and draw

// Once a frame by the frame's `ticks`: the box's opening and closing, the
// hold of an open box, and the busy word cleared once the box is closed.
void StepBattleMessageWindow(BattleMessageWindow* window, int32_t ticks);
// Queues the box while it shows (nothing when closed or null).
void DrawBattleMessageWindow(BattleMessageWindow* window);
