#pragma once
// What a playing demo's lighting does to the views: the weight that hands
// the picture back to the game's lighting over the entry's last 60
// frames, and the fog distances blended toward the game's defaults.

struct DemoSceneEntry;

// Frames over which an entry hands the lighting back before its end.
inline constexpr float kDemoLightingHandBackFrames = 60.0f;

// The blend weight of the entry's lighting: the first lighting track's
// override weight while its override byte is set; otherwise
// (end - current) / 60 within the last 60 frames, else 1. 0 for a null
// entry.
float DemoLightingWeight(const DemoSceneEntry* entry);

// Blends the six fog values toward their defaults with weight `x`: a
// positive value v becomes x v + (1 - x) default, 0 or less the default;
// the far values are then kept at least 1000 beyond their near values.
void BlendDemoFogDistances(float* near1, float* far1, float* far2, float* near2, float* limit, float* density,
                           float x);
