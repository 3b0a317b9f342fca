#pragma once
// The stage's ocean: one engine water surface (the statistical ocean) of
// 10,000 by 10,000 built from the stage's water textures whenever the
// stage's objects are reset on a stage with water.
//
// The values the build gives the surface, as the engine ocean names them:
//   gravity 980 (the wave patch's spectrum rebuilt when it differed) and
//     the wave height 10 (its spectrum constant recomputed when it
//     differed);
//   the first water texture as the normal-map list, drawn 1,000 units far
//     at 15 frames a second; the second as the statistics texture list;
//   wind (0, 0, 200) with the heading computed from it; scroll wrap
//     distances 3,000 and 3,000; statistics height scale 2;
//   colours: deep (0, 0.1, 0.4, 1), surface (0.4, 0.4, 0.5, 100), dark
//     (0.1, 0.1, 0.1, 1), shallow (0.2, 0.3, 0.7, 1); depth fade 100;
//     refraction index 1.333; fresnel bias 0.1 and scale 0.6;
//   the reflection and depth maps the render side shares, while the game
//     shows one view or the second view is not split (game-mode flag 1
//     clear, or 0x800000 set);
//   the stage's water resource, when it names one, as the area texture.
//
// Built and released on the stepping thread, under the render lock: the
// drawing thread may be drawing the previous surface.

#include <cstdint>

namespace hxgl {
class CStatisticalOcean;
class CDX9TexContext;
}  // namespace hxgl

// The stage set's water record as the surface reads it: its water
// resource (texture and kind: 1 or 2, any other kind drawn as 2) and its
// two extents in x and z. The set loading fills it.
struct StageWaterRecord {
  hxgl::CDX9TexContext* texture = nullptr;
  int32_t kind = 0;
  float extentX = 0.0f;
  float extentZ = 0.0f;
};

// The settings' water texture pair and the surface built from it. The
// settings load fills the textures and points at the stage set's water
// record when the set has one; the surface is the build's.
struct StageWaterTexturePair {
  hxgl::CStatisticalOcean* surface = nullptr;
  hxgl::CDX9TexContext* textures[2] = {};
  const StageWaterRecord* waterRecord = nullptr;
  // The surface holds the render side's shared reflection and depth maps.
  uint8_t sharedMapsInUse = 0;
};

// Releases the previous surface and builds a new one as above; false (the
// record without surface) when the engine cannot make one.
bool BuildWaterSurface(StageWaterTexturePair* record);
// The surface released under the render lock; the record keeps its
// textures. Nothing without one.
void ReleaseWaterSurface(StageWaterTexturePair* record);
