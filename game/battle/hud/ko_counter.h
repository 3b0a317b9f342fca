#pragma once
// The KO counter of a player (the defeat count in the view's lower right
// corner, its digits rolling in as the count changes, and the milestone
// shown large each time the count passes a multiple of 50) and the combo
// counter's state (shown while the player's current run of hits is above
// 4). The steps take the frame's ticks so that a caller decides the clock.
//
// Sections: the counts, the KO counter, the digit layout, the combo state.

#include <cstdint>

#include "game/battle/hud/hud_prim_groups.h"
#include "game/ui/sprite_sheet.h"

namespace hxgl {
class CDX9TexContext;
}  // namespace hxgl

// ---------------------------------------------------------------- the counts ---

inline constexpr int32_t kHudCountCap = 9999;
// Player 0 or 1's defeat count and combo count, held to 0..9,999.
int32_t GetDefeatCount(int32_t player);
int32_t GetComboCount(int32_t player);

// ------------------------------------------------------------ the KO counter ---

inline constexpr int32_t kKoRollFrames = 16;
inline constexpr int32_t kKoMilestoneFrames = 24;
inline constexpr int32_t kKoMilestoneStep = 50;
inline constexpr int32_t kKoDigits = 4;
inline constexpr int32_t kKoLayers = 4;

struct KoCounter {
  int32_t player = 0;
  // group.first: four digits of four layers (three trailing copies, then
  // the digit) and one spare; group.second: the milestone's four digits of
  // four layers.
  KoCounterGroup group;
  int32_t count = 0;
  int32_t rollTimer = 0;
  uint8_t milestoneShown = 0;
  int32_t spritesUsed = 0;
  // The next multiple of 50 to reach; while shown, the one reached.
  int32_t milestone = kKoMilestoneStep;
  int32_t milestoneTimer = 0;
  uint8_t splitView = 0;
  // The digit strip: ten digits side by side in one record.
  SpriteSheetRecord digitSheet{};
  const hxgl::CDX9TexContext* digitTexture = nullptr;
};

// The battle-start state: the player's defeat count (0 in a new battle,
// the saved one in a resumed one) without a roll, and the next multiple
// of 50 above it waited for.
void ResetKoCounter(KoCounter* counter);
// A changed value (held to 0..9,999) restarts the roll at 16, else the
// roll falls by `ticks` to 0. Reaching the milestone shows it for 24
// ticks; when that runs out the next milestone is the multiple of 50 above
// the count.
void StepKoValue(KoCounter* counter, int32_t value, int32_t ticks);
// StepKoValue with the player's defeat count and the frame's ticks.
void UpdateKoCounter(KoCounter* counter);
// The digit sprites laid out from the count and queued; nothing without a
// counter.
void DrawKoDigits(KoCounter* counter);
// The milestone's sprites laid out and queued while it is shown.
void DrawMilestone(KoCounter* counter);

// --------------------------------------------------------- the digit layout ---

// One layer of a laid-out digit: its rectangle, digit (texture column) and
// alpha 0..255.
struct HudDigitLayer {
  float x0 = 0.0f, y0 = 0.0f, x1 = 0.0f, y1 = 0.0f;
  int32_t digit = 0;
  int32_t alpha = 0;
  uint32_t outputPreset = 0;
};
// The KO digits' layers for a count and roll timer, digit width w and
// height h (one view, or view `player` of two); the units digit's layers
// first. Returns the number written (at most 16).
int32_t LayoutKoDigits(int32_t count, int32_t rollTimer, bool split, int32_t player, float w, float h,
                       HudDigitLayer out[kKoDigits * kKoLayers]);
// The milestone's layers for value m and timer t; at most 16.
int32_t LayoutMilestone(int32_t m, int32_t t, bool split, int32_t player, float w, float h,
                        HudDigitLayer out[kKoDigits * kKoLayers]);

// ---------------------------------------------------------- the combo state ---

inline constexpr int32_t kComboShowAbove = 4;
inline constexpr int32_t kComboOpenTicks = 16;
inline constexpr int32_t kComboShownTicks = 104;
inline constexpr int32_t kComboCloseTicks = 8;
inline constexpr int32_t kComboRollTicks = 8;

struct ComboState {
  // 0 hidden, 1 opening, 3 shown, 2 closing.
  int32_t state = 0;
  int32_t timer = 0;
  int32_t shown = 0;
  int32_t previous = 0;
  int32_t rollTimer = 0;
  // Where the roll starts from; the drawn value is shown + (start - shown)
  // x rollTimer / 8.
  float start = 0.0f;
};
float ComboDrawnValue(const ComboState& combo);
void StepComboValue(ComboState* combo, int32_t value, int32_t ticks);

struct ComboCounter {
  int32_t player = 0;
  ComboCounterGroup group;
  ComboState combo;
};
// StepComboValue with the player's combo count and the frame's ticks.
void UpdateComboCounter(ComboCounter* counter);
