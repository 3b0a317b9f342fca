#pragma once
// The stage's height fog of one view: the fog colour and distances the
// environment gives the view, and the values a fog pass hands the height
// fog shader. The pass itself is drawn by the stage's draw passes
// (game/stage/draw/).

#include <cstdint>

struct StageHeightFog {
  float colour[4] = {};  // red, green, blue, alpha
  float distance0 = 0.0f;
  float distance1 = 0.0f;
  // Added to the camera's near distance when used.
  float fogStart = 0.0f;
  float fogEnd = 0.0f;
};

// What one fog pass sets on the shader.
struct StageHeightFogValues {
  float distance0 = 0.0f;
  float distance1 = 0.0f;  // never below distance0
  float start = 0.0f;      // fog start + near
  float end = 0.0f;        // near + fog end
  float scale = 0.0f;      // 1 / (end - start)
  float offset = 0.0f;     // -start x scale
  float colour[4] = {};
  int32_t mode = 2;
};

inline constexpr float kHeightFogTolerance = 1.1920929e-05f;

// False (nothing drawn) when the colour's alpha is within the tolerance of
// 0, when start and end are equal within it, or when red, green and blue
// are all 0.
bool IsHeightFogDrawn(const StageHeightFog& fog);
// The pass values for a camera whose near distance is `nearDistance`.
// Only for a fog IsHeightFogDrawn accepts (its range is not empty).
StageHeightFogValues ComputeHeightFogValues(const StageHeightFog& fog, float nearDistance);
