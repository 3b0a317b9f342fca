#pragma once
// BattleMessageWindow: the words the event script's message lines write
// and read: the busy word (non-zero from the moment a line is handed over
// until it has gone), the line's window selector and its text. A line
// shows in the talk-line window of the talk system's current side as that
// window's message kind: the window slides in, stays and slides out as it
// does for a spoken line, only stepped by the frame's ticks and without
// waiting on a voice; its draw then comes here (the window's frame and the
// line laid out at most 768 wide) in place of the subtitle's.
//
// Sections: the record, showing and closing, the per-frame step and draw.
//
// Threads: the thread that steps the battle scene (the event runner and
// the HUD update and draw).

#include <cstdint>

#include "game/ui/prim_font.h"
#include "game/ui/prim_stretch3.h"

// The text area: at most 119 bytes and a terminator, as the script's
// message record holds.
inline constexpr int32_t kBattleMessageWindowTextBytes = 120;
// A line is laid out at most this wide.
inline constexpr float kBattleMessageTextWidth = 768.0f;

// ------------------------------------------------------------------ the record

struct BattleMessageWindow {
  // The message's block, queued as one range: the frame, then the line.
  CPrimStretch3 frame;
  CPrimFont glyphs;
  int32_t busy = 0;
  int32_t windowSelector = 0;
  char text[kBattleMessageWindowTextBytes] = {};
  // The talk side whose window shows the line.
  int32_t side = 0;
  // The line's size, laid out at most kBattleMessageTextWidth wide.
  float textWidth = 0.0f;
  float textHeight = 0.0f;
};

// Battle start: not busy, no text.
void ResetBattleMessageWindow(BattleMessageWindow* window);

// ------------------------------------------------------- showing and closing

// Writes the line into the window (selector, text cut to 119 bytes, busy)
// and sets the HUD's talk-line window of the talk system's current side up
// for it: the window slides in from the start, whatever it showed. Nothing
// for a null window, nor without that talk-line window (nothing would
// show, so nothing waits); a null text shows the empty line.
void ShowBattleMessage(BattleMessageWindow* window, int32_t windowSelector, const char* text);
// The event scene's start: the line goes at once and the window is no
// longer busy. Nothing for a null window.
void CloseBattleMessageWindow(BattleMessageWindow* window);
// The busy word is non-zero; false for a null window.
bool IsBattleMessageWindowBusy(const BattleMessageWindow* window);

// ----------------------------------------------------- the per-frame step and draw

// Once a frame after the talk-line windows' step: the busy word is
// cleared once the line's window has closed or a spoken line has taken it.
void StepBattleMessageWindow(BattleMessageWindow* window);
// The draw of the talk-line window of side `side` while it shows the
// line: its frame where the window stands, and once it is shown the line.
void DrawBattleMessageWindow(BattleMessageWindow* window, int32_t side);
