#pragma once
// The score counter of a view: a number up to 9,999 as digit sprites, a
// first digit list always and a second one while its flag is set. Its
// refresh and push are the HUD's; its placing joins with the player panels.

#include <cstdint>

#include "game/ui/prim_sprt.h"

inline constexpr int32_t kScoreCounterMax = 9999;
inline constexpr int32_t kScoreCounterDigits = 4;
// Sprites per digit list: room for each digit's layers.
inline constexpr int32_t kScoreCounterDigitSprites = 8;

struct ScoreCounter {
  CPrimSprt base;
  CPrimSprt digits[kScoreCounterDigitSprites];
  CPrimSprt secondDigits[kScoreCounterDigitSprites];
  int32_t view = 0;
  uint8_t splitView = 0;
  uint8_t shown = 0;
  // Set: the second digit list is drawn too. Also marks the counter for
  // its refresh.
  int32_t flag = 0;
  int32_t number = 0;
  // Digit sprites in use in each list (1..4).
  int32_t used = 1;
  int32_t secondUsed = 0;
};

// The counter's digits from its number: as many as the number has (held to
// 0..9,999), at least one.
void RefreshScoreCounter(ScoreCounter* counter);
// Each view's counter: marked for refresh, its number the view's player's
// score (held to 0..9,999; 0 while the player's record is not in use), its
// base sprite at its place (one view, or view 0 / 1 of two), its sixteen
// digit sprites on the digit texture, then refreshed.
void ResetScoreCounters(ScoreCounter* const* counters, int32_t count, bool twoViews);
// While shown and not in a demo battle: the refresh, then the first list's
// used sprites and, with the flag set, the second list's.
void DrawScoreCounter(ScoreCounter* counter);
