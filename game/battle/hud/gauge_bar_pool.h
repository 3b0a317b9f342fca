#pragma once
// The overhead gauge bars of a player view: a pool of 150 bars, each a
// frame, a background and a fill (and three primitives of the pair
// groups), laid out over a 3D position projected to the screen.

#include <cstdint>

#include "game/ui/prim.h"
#include "game/ui/prim_sprt.h"

inline constexpr int32_t kGaugeBars = 150;
inline constexpr int32_t kGaugeBarPrims = 6;
// The bars' pair groups: six groups of three bars.
inline constexpr int32_t kGaugeBarPairGroups = 6;
inline constexpr int32_t kGaugeBarsPerPairGroup = 3;
// The HUD colour table's first gauge fill entry.
inline constexpr int32_t kGaugeBarFillColours = 18;
// The header bits the pool clears to show a primitive, the outline bits it
// resets and the outline style it sets.
inline constexpr uint32_t kGaugeBarHiddenBits = 0x60000000u;
inline constexpr uint32_t kGaugeBarOutlineMask = 0xE1FFFFFFu;
inline constexpr uint32_t kGaugeBarOutlineBit = 0x1000000u;

struct GaugeBar {
  // 0 the background, 1 the frame, 2 the fill, 3..5 the pair group's.
  CPrimSprt prims[kGaugeBarPrims];
  // The background's and frame's kind bytes.
  uint8_t kinds[2] = {};
};

struct GaugeBarPool {
  // counters[0] is the number of bars in use.
  int32_t counters[3] = {};
  GaugeBar bars[kGaugeBars];
};

// None in use; every bar's background and frame kind 3, coloured from two
// entries of the HUD colour table (opaque black without it) and shown.
void ResetGaugeBarColours(GaugeBarPool* pool);
// The counters cleared; all six primitives of every bar take the battle's
// second colour and outline style 1, the first five shown.
void ResetGaugeBarWidths(GaugeBarPool* pool);
// Each of the six pair groups takes three colours of the HUD colour
// generator, one per bar on its pair primitives, which are shown; the
// bars' own three primitives are hidden.
void ResetGaugeBarPairs(GaugeBarPool* pool);

// One bar centred on (x, y) at `depth`: length L = (maximum x 180 +
// 20,000) / 1,000, x 1.5 with `wide`; the frame one pixel around the
// 3-pixel background, the fill over current / maximum of it (all of it for
// a maximum of 0), coloured by entry 18 + `colour` of the HUD colour table
// (opaque black without it), all at `alpha`. Nothing with 150 in use.
void AddGaugeBar(GaugeBarPool* pool, const float position[3], bool wide, int32_t maximum, int32_t current,
                 int32_t colour, uint8_t alpha);
