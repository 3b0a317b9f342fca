/*
 * Decides whether a stage's height fog is drawn and turns its distances into a linear ramp for the
 * shader; the draw test comes first because it rejects equal start and end, on which the scale
 * would divide by zero.
 */
#include "game/stage/stage_height_fog.h"

#include <cmath>

bool IsHeightFogDrawn(const StageHeightFog& fog) {
  if (std::fabs(fog.colour[3]) <= kHeightFogTolerance) return false;
  if (std::fabs(fog.fogStart - fog.fogEnd) <= kHeightFogTolerance) return false;
  return !(fog.colour[0] == 0.0f && fog.colour[1] == 0.0f && fog.colour[2] == 0.0f);
}

StageHeightFogValues ComputeHeightFogValues(const StageHeightFog& fog, float nearDistance) {
  StageHeightFogValues v;
  v.distance0 = fog.distance0;
  v.distance1 = fog.distance1 > fog.distance0 ? fog.distance1 : fog.distance0;
  v.start = fog.fogStart + nearDistance;
  v.end = nearDistance + fog.fogEnd;
  v.scale = 1.0f / (v.end - v.start);
  // With start 100 and end 300 the scale is 0.005 and the offset -0.5, so distance 200 maps to
  // 0.5.
  v.offset = -v.start * v.scale;
  for (int c = 0; c < 4; ++c) v.colour[c] = fog.colour[c];
  v.mode = 2;
  return v;
}
