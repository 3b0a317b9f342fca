#pragma once
// The tint presets the motion-node action shows its added states and its
// hold with: a colour (values above 1 are glow) and an intensity that
// pulses with the state's age.

#include <cstdint>

inline constexpr int32_t kTintPresetCount = 19;

// Fills `tint` with preset 0..18 at time `t` (frames); presets 0, 1, 2
// and 10 also set `scale` and `weight`. A preset outside 0..18 leaves all
// three as they are.
void GetPresetTint(int32_t preset, float* scale, float tint[4], float t, float* weight);
