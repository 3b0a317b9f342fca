#pragma once
// The battle clock in the upper right of the screen with the side balance
// gauge under it, and the same clock and gauge as the battle map window's
// header draws them (the time box and the two-side strength box).
//
// Sections: the timer window record and its life, the per-frame values,
// the draws, the shared pieces (clock text, time box, gauge, strength box).
//
// Time is counted in frames of 1/60 s (3,600 a minute). The game-mode
// state gives the elapsed frames, the time limit (none: the clock never
// shows) and the timer mode (1 counts up, other non-zero always shown, 0
// shown only in the last 18,000 frames). Everything runs on the thread
// that steps and draws the battle scene.

#include <cstdint>

#include "game/battle/hud/time_disp_add.h"
#include "game/ui/emit_2d.h"
#include "game/ui/prim_font.h"
#include "game/ui/prim_sprt.h"
#include "game/ui/prim_stretch9.h"

// ------------------------------------------------ the record and its life ---

inline constexpr int32_t kBalanceGaugeSprites = 6;
// The battle kind that shows no balance gauge.
inline constexpr int32_t kBattleKindNoBalanceGauge = 12;
// The clock shows near the end from this many frames left (5 minutes), in
// colour 11 below it and in colour 10 below 10,800 (3 minutes).
inline constexpr uint32_t kClockNearEndFrames = 18000;
inline constexpr uint32_t kClockLastFrames = 10800;

struct BattleTimerWindow {
  BattleTimerWindow();
  // The pop-up's text, then the clock's.
  ~BattleTimerWindow();
  BattleTimerWindow(const BattleTimerWindow&) = delete;
  BattleTimerWindow& operator=(const BattleTimerWindow&) = delete;

  uint8_t shownNearEnd = 1;  // with timer mode 0 the clock shows only while set
  uint8_t balanceGauge = 1;  // the gauge shows while set
  int32_t reserved = 0;
  // Copied every frame from the two sides (shares of 100,000; the second
  // values are kept but not shown).
  int32_t side0Gauge = 0;
  int32_t side0Second = 0;
  int32_t side1Gauge = 0;
  int32_t side1Second = 0;
  uint32_t remainingFrames = 0;  // max(limit - elapsed, 0)
  uint32_t displayFrames = 0;    // elapsed in timer mode 1, else remaining
  // The primitive block, drawn as one range from the frame to the end of
  // the gauge (the gauge's first sprite is its base, the sixth its fill).
  CPrimStretch9 clockFrame;
  CPrimFont clockText;
  CPrimSprt gauge[kBalanceGaugeSprites];
  CTimeDispAdd timeAdded;
};

// The window on the program heap; null when the heap has no room.
BattleTimerWindow* CreateBattleTimerWindow();
// Destroys it and frees its block; nothing for null.
void DestroyBattleTimerWindow(BattleTimerWindow* window);

// At battle start: both flags 1, the reserved word and the six values
// (the sides' four, the remaining and the display frames) 0,
// the pop-up back to idle. Nothing for null.
void ResetBattleTimerWindow(BattleTimerWindow* window);
// After the reset: the gauge off for battle kind 12, on for any other
// kind. Nothing for null.
void ApplyBattleKindToTimerWindow(BattleTimerWindow* window, int32_t battleKind);
// Shows the pop-up for `seconds` of added time: three seconds from now.
void ShowTimeAdded(BattleTimerWindow* window, uint32_t seconds);

// ------------------------------------------------------ per-frame values ---

// Once a frame before the draw: the pop-up's step, the two sides' values
// (0 without a battle data block) and the remaining and display frames
// from the game-mode state.
void UpdateBattleTimerWindow(BattleTimerWindow* window);

// Whether the clock shows: a time limit, and a non-zero timer mode or
// (the near-end flag and at most 18,000 frames left).
bool IsBattleClockVisible(uint32_t timeLimit, int32_t timerMode, bool shownNearEnd, uint32_t remainingFrames);
// The clock's colour in the HUD: 10 below 10,800 frames left, 11 below
// 18,000, else `calmColour` (1 in the HUD, 4 in the time box).
int32_t BattleClockColour(uint32_t remainingFrames, int32_t calmColour);

// ----------------------------------------------------------------- the draws ---

// Nothing in a demo battle (game-mode flag 0x2) or under flag 0x2000000.
// The gauge at (915, 66) when its flag is set (all six sprites shown),
// else hidden; the clock (frame at (786, 64), 129 x 36; text right-aligned
// at (909, 70), glyphs 16 x 24) when it shows, else hidden; then the block
// on the draw list (the override layer, or -1) and the pop-up's draw and
// late draw. Nothing for null.
void DrawBattleTimerWindow(BattleTimerWindow* window);

// ----------------------------------------------------------- shared pieces ---

// The clock text for `frames` laid into `format` (a table row taking three
// texts): minutes (at most 999), seconds and hundredths, each at least two
// zero-padded digits.
// Answers the bytes written into `out` (cut at `size`).
int32_t FormatBattleClock(uint32_t frames, const char* format, char* out, uint32_t size);
// The same with the system text table's time format.
inline constexpr uint32_t kBattleClockTextBytes = 32;
int32_t FormatBattleClock(uint32_t frames, char out[kBattleClockTextBytes]);

// The battle map window's time box: a frame, the label and the time.
struct TimeBoxPrims {
  CPrimStretch9 frame;
  CPrimFont label;
  CPrimFont time;
};
// Sets the box's primitives up at `position` for `remainingFrames`; the
// caller draws them.
void DrawTimeBox(Point2D position, TimeBoxPrims* box, uint32_t remainingFrames);

// The balance gauge: 268 x 12 units; each side's value read as a fraction
// of 100,000 fills from the centre outwards (side 0 to the left, side 1
// to the right); values outside 0..100,000 count as the nearer end. Sets
// the base (window sheet record 225) and the fill (the same part of record
// 226) and shows them; hides the second and fourth sprites.
inline constexpr float kBalanceGaugeWidth = 268.0f;
inline constexpr float kBalanceGaugeHeight = 12.0f;
inline constexpr float kBalanceScale = 100000.0f;
void DrawSideBalanceGauge(Point2D position, CPrimSprt gauge[kBalanceGaugeSprites], int32_t side0Value,
                          int32_t side1Value);

// The battle map window's two-side strength box.
struct SideStrengthBoxPrims {
  CPrimStretch9 frame;
  CPrimSprt centreMark;
  CPrimFont leftName;
  CPrimFont rightName;
  CPrimFont leftValue;
  CPrimFont rightValue;
  CPrimSprt gauge[kBalanceGaugeSprites];
};
// Sets the box up at `position`: the two names (each put into the system
// text table's name format), the two values and the gauge. The caller
// draws it.
void DrawSideStrengthBox(Point2D position, SideStrengthBoxPrims* box, const char* leftName, const char* rightName,
                         int32_t side0Value, int32_t side1Value);
