#pragma once
// The timed banner of a view: a primitive block shown while its active
// byte is set; the HUD update ends it 60 frames after it starts.

#include <cstdint>

#include "game/ui/prim_sprt.h"

struct TimedBanner {
  CPrimSprt prims[3];
  uint8_t splitView = 0;
  uint8_t active = 0;
  int32_t counters[2] = {};
};

// Its block pushed while active and not in a demo battle.
void DrawTimedBanner(TimedBanner* banner);
