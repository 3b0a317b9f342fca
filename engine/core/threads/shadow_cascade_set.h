#pragma once
// hxgl::S_SHADOW_CASCADE_SET: the cascades a cascaded shadow-map worker
// computes, and the operations on its cascade records that the worker and
// the shadow mapper's own caster tests share.
//
//   1. The records.
//   2. Reset and splits.
//   3. Vector and bounds helpers.
//   4. Box tests against a cascade.
//   5. Caster test and light direction.
//
// The box tests and the caster test call the shadow mapper table of the
// cascade they test (cascade_shadow_mapper_ops.h); without one they fail.

#include <cstdint>

#include "engine/core/math/matrix44.h"
#include "engine/core/math/vector4.h"
#include "engine/core/threads/shadow_map_records.h"

namespace hxgl {

struct CascadeShadowMapperOps;

// --- 1. The records ---

struct S_SHADOW_CASCADE {
  // Filled by the shadow mapper: the light matrix (the cascade matrix the
  // result carries), the cascade's rectangle in light space {x0, y0, x1, y1}
  // and its depth range.
  S_MATRIX44 lightMatrix;
  S_VECTOR4 rect;
  float nearDepth;
  float farDepth;
  // Copied from the settings when a job is taken.
  float split;
  float values[3];
  // Light-space bounds of this frame's casters.
  S_VECTOR4 casterMin;
  S_VECTOR4 casterMax;
  // {max |x/z|, max |y/z|, min z, max z} over the corners seen.
  S_VECTOR4 extent;
  float nearestDepth;
  uint8_t hasCasters;
  uint8_t hasExtent;
  int32_t index;
  // The cascade's entry in the settings of the job being computed; null
  // while the cascade is not linked to a job.
  const S_SHADOW_CASCADE_VALUES* setup;
  // The shadow mapper's operations the box and caster tests call, given by
  // the worker that owns the cascade; null: none, every test fails.
  const CascadeShadowMapperOps* ops;
};

struct S_SHADOW_CASCADE_SET {
  S_SHADOW_CASCADE cascades[kMaxShadowCascades];
  int32_t count = kDefaultShadowCascades;
  uint32_t enabledMask = 0;
  // Written by the caster tests while the worker collects.
  uint32_t castersMask = 0;
  uint32_t warpVariant = 0;
  uint8_t lightSpacePerspective = 0;
  uint8_t mapperFlag = 0;
  // Light direction against the view: thresholds on |cos| and what the
  // last check found.
  float directionThresholdA = 0.0f;
  float directionThresholdB = 0.0f;
  uint8_t belowThresholdA = 0;
  uint8_t belowThresholdB = 0;
  float warpSine = 0.0f;
};

// --- 2. Reset and splits ---

// Bounds to +-3.3e33 (w = 1), extent to {0, 0, +3.3e33, -3.3e33}, nearest
// depth to the largest float, flags cleared. Setup and mapper values stay.
void ResetShadowCascade(S_SHADOW_CASCADE* cascade);

// Sets the count and each cascade's split to the larger of its value and
// the previous cascade's, so splits never decrease. A count outside
// 1..4, or null arguments, changes nothing and returns false.
bool SetCascadeSplits(S_SHADOW_CASCADE_SET* set, int32_t count,
                      const S_SHADOW_CASCADE_VALUES* values);

// --- 3. Vector and bounds helpers ---

// Component-wise minimum and maximum, w included.
S_VECTOR4* Vec3Min(S_VECTOR4* out, const S_VECTOR4* a, const S_VECTOR4* b);
S_VECTOR4* Vec3Max(S_VECTOR4* out, const S_VECTOR4* a, const S_VECTOR4* b);

// Centre = the translation row; radius = the length of rows 0 + 1 + 2.
void ObjectBoundingSphere(const S_MATRIX44* world, S_VECTOR4* centre, float* radius);

// Grows {max |x/z|, max |y/z|, min z, max z} by a light-space corner. The
// ratios are taken only when |z| > 1.1920929e-5.
void GrowLightSpaceExtent(S_VECTOR4* extent, const S_VECTOR4* corner);

// v * a * b over four components.
S_MATRIX44* MatrixMultiply4x4(S_MATRIX44* out, const S_MATRIX44* a, const S_MATRIX44* b);

// --- 4. Box tests against a cascade ---

// The object's unit box through object * light: fails when its bounding
// sphere misses the cascade's depth range; otherwise every corner grows the
// extent, `depth` is the smallest corner depth (starting at the far
// depth) and the cascade is marked as having an extent.
bool BoxInLightFrustum(const S_MATRIX44* object, const S_MATRIX44* light,
                       S_SHADOW_CASCADE* cascade, float* depth);

// Passes when any corner of the box through object * light is not beyond
// the cascade's far depth; then depth and extent as above.
bool BoxBeforeFarValue(const S_MATRIX44* object, const S_MATRIX44* light,
                       S_SHADOW_CASCADE* cascade, float* depth);

// Projects the box into the cascade's light space. Fails when its nearest
// depth is not in front of the far depth, or when its x and y ranges do not
// overlap the cascade's rectangle with a positive area; on a pass the
// caster bounds grow, `depth` is the nearest depth and the cascade has
// casters.
bool BoxInLightRectangle(S_SHADOW_CASCADE* cascade, const S_MATRIX44* object, float* depth);

// --- 5. Caster test and light direction ---

// The test for casters without light-space perspective: the mapper's
// projection decides; a pass grows the caster bounds, reports the box's
// nearest depth, lowers the nearest caster depth when the cascade's setup
// keeps it, and marks the cascade as having casters.
bool PlainCasterTest(float* depth, S_SHADOW_CASCADE* cascade, const S_MATRIX44* object);

// Records |c| < threshold B and |c| < threshold A for the cosine c between
// the light and the view, and with the first the sine sqrt(1 - c^2).
void CheckLightDirection(S_SHADOW_CASCADE_SET* set, float c);

}  // namespace hxgl
