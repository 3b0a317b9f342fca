#pragma once
// Heights and normals of the statistical ocean's surface, read from the
// wave patch's finished grid: two cheap bilinear look-ups on the regular
// sample lattice, and two that walk the choppy-displaced grid to the cell
// really lying over a point, optionally fading the waves out towards the
// far distance ahead of a camera. The ocean's query slots answer through
// these. Nothing is allocated and no lock is taken.

#include "engine/core/math/vector4.h"
#include "engine/scene/nature/choppy_water_tile.h"

namespace hxgl {

struct S_CAMERA;

// What a query reads: the finished 19 x 19 grid, the patch size, the sea
// level added to every height and the far distance d of the fading.
struct OceanSurfaceView {
  const OceanGridVertex* grid;
  float sizeX;
  float sizeZ;
  float seaLevel;
  float farDistance;
};

// Slot 5: y = sea level + the bilinear height at (x, z); returns y.
float OceanBilinearHeight(const OceanSurfaceView& view, S_VECTOR4* position);
// Slot 6: as slot 5, and the blended normal (w = 0).
float OceanBilinearHeightAndNormal(const OceanSurfaceView& view, S_VECTOR4* position, S_VECTOR4* normal);
// Slots 7 and 8 (normal null for 7): true and y (and the normal, w = 1)
// written when the point was found on the displaced surface within 17
// cells; false with both untouched otherwise. With a camera the waves fade
// linearly to nothing at the far distance ahead of its eye.
bool OceanSurfaceHeight(const OceanSurfaceView& view, S_VECTOR4* position, S_VECTOR4* normal,
                        const S_CAMERA* camera);
// Slot 9: the smaller of |max y| and |min y| of the finished box.
float OceanWaveAmplitude(const OceanGridBox& box);

}  // namespace hxgl
