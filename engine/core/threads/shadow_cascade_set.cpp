/*
 * Tests object boxes against shadow cascades and gathers what the passing ones cover. A box test
 * multiplies the object's matrix by a light matrix, has the mapper table turn the product into
 * eight corners, and on a pass folds them into the cascade's running values. The frustum and
 * far-depth tests feed the extent, while the rectangle test and the plain caster test feed the
 * caster bounds. These values only widen, so ResetShadowCascade has to run before a new round of
 * tests. No lock is taken here.
 */
#include "engine/core/threads/shadow_cascade_set.h"

#include <cmath>

#include "engine/core/threads/cascade_shadow_mapper_ops.h"

namespace hxgl {

namespace {

// Corners with a depth this close to zero are left out of the x/z and y/z ratios, where the
// division would give huge or infinite values.
constexpr float kExtentMinDepth = 1.1920929e-5f;
constexpr int32_t kBoxCorners = 8;

// The eight corners of the box through object * light, or false without a
// mapper table.
bool LightSpaceCorners(const CascadeShadowMapperOps* ops, const S_MATRIX44* object, const S_MATRIX44* light,
                       S_VECTOR4 corners[kBoxCorners]) {
  if (ops == nullptr) return false;
  S_MATRIX44 product;
  MatrixMultiply4x4(&product, object, light);
  ops->boxCorners(&product, corners);
  return true;
}

void TakeCorners(S_SHADOW_CASCADE* cascade, const S_VECTOR4 corners[kBoxCorners],
                 float* depth) {
  // Starting at farDepth caps the reported depth: with farDepth 10, corners from 5 to 12 report 5,
  // and corners all beyond 10 report 10.
  float nearest = cascade->farDepth;
  for (int32_t i = 0; i < kBoxCorners; ++i) {
    nearest = std::fmin(nearest, corners[i].z);
    GrowLightSpaceExtent(&cascade->extent, &corners[i]);
  }
  *depth = nearest;
  cascade->hasExtent = 1;
}

}  // namespace

// --- Reset and splits ---

void ResetShadowCascade(S_SHADOW_CASCADE* cascade) {
  // The box starts inside out, minimum above maximum, so the first caster replaces both sides.
  // Until hasCasters is set the two values describe no box.
  cascade->casterMin = S_VECTOR4{kShadowBoundsHuge, kShadowBoundsHuge, kShadowBoundsHuge, 1.0f};
  cascade->casterMax =
      S_VECTOR4{-kShadowBoundsHuge, -kShadowBoundsHuge, -kShadowBoundsHuge, 1.0f};
  // Zero is the neutral start for the two ratios, which are maxima of absolute values; the depth
  // pair starts inverted like the caster bounds.
  cascade->extent = S_VECTOR4{0.0f, 0.0f, kShadowBoundsHuge, -kShadowBoundsHuge};
  cascade->nearestDepth = kShadowDepthFar;
  cascade->hasCasters = 0;
  cascade->hasExtent = 0;
}

bool SetCascadeSplits(S_SHADOW_CASCADE_SET* set, int32_t count,
                      const S_SHADOW_CASCADE_VALUES* values) {
  if (set == nullptr || values == nullptr) return false;
  if (count < 1 || count > kMaxShadowCascades) return false;
  set->count = count;
  float previous = values[0].split;
  // Splits 10, 5, 30 are stored as 10, 10, 30. Records past count keep their old split.
  for (int32_t i = 0; i < count; ++i) {
    // fmax also keeps a NaN split from breaking the order: the previous
    // split stands in for it.
    const float split = i == 0 ? values[0].split : std::fmax(values[i].split, previous);
    set->cascades[i].split = split;
    previous = split;
  }
  return true;
}

// --- Vector and bounds helpers ---

S_VECTOR4* Vec3Min(S_VECTOR4* out, const S_VECTOR4* a, const S_VECTOR4* b) {
  // Built in a local first, so out may be the same vector as a or b, as the running bounds below
  // need. fmin drops a NaN operand in favour of the other one.
  const S_VECTOR4 r{std::fmin(a->x, b->x), std::fmin(a->y, b->y), std::fmin(a->z, b->z),
                    std::fmin(a->w, b->w)};
  *out = r;
  return out;
}

S_VECTOR4* Vec3Max(S_VECTOR4* out, const S_VECTOR4* a, const S_VECTOR4* b) {
  const S_VECTOR4 r{std::fmax(a->x, b->x), std::fmax(a->y, b->y), std::fmax(a->z, b->z),
                    std::fmax(a->w, b->w)};
  *out = r;
  return out;
}

void ObjectBoundingSphere(const S_MATRIX44* world, S_VECTOR4* centre, float* radius) {
  const float (*m)[4] = world->m;
  *centre = S_VECTOR4{m[3][0], m[3][1], m[3][2], 1.0f};
  // The summed rows lead from the centre to one corner of a box spanning -1 to 1. With rows at
  // right angles all eight corners lie that far out: row lengths 1, 2 and 2 give sqrt(1 + 4 + 4) =
  // 3.
  const float x = m[0][0] + m[1][0] + m[2][0];
  const float y = m[0][1] + m[1][1] + m[2][1];
  const float z = m[0][2] + m[1][2] + m[2][2];
  *radius = std::sqrt(x * x + y * y + z * z);
}

void GrowLightSpaceExtent(S_VECTOR4* extent, const S_VECTOR4* corner) {
  const float z = corner->z;
  if (std::fabs(z) > kExtentMinDepth) {
    extent->x = std::fmax(extent->x, std::fabs(corner->x / z));
    extent->y = std::fmax(extent->y, std::fabs(corner->y / z));
  }
  // Depth grows even when the ratios were skipped. After a reset, corner (4, -6, 2) gives ratios 2
  // and 3 and a depth range of 2 to 2.
  extent->z = std::fmin(extent->z, z);
  extent->w = std::fmax(extent->w, z);
}

S_MATRIX44* MatrixMultiply4x4(S_MATRIX44* out, const S_MATRIX44* a, const S_MATRIX44* b) {
  // The product is collected in a local because out may be a or b, whose elements are still being
  // read.
  S_MATRIX44 r;
  for (int32_t i = 0; i < 4; ++i) {
    for (int32_t j = 0; j < 4; ++j) {
      float sum = 0.0f;
      for (int32_t k = 0; k < 4; ++k) sum += a->m[i][k] * b->m[k][j];
      r.m[i][j] = sum;
    }
  }
  *out = r;
  return out;
}

// --- Box tests against a cascade ---

bool BoxInLightFrustum(const S_MATRIX44* object, const S_MATRIX44* light,
                       S_SHADOW_CASCADE* cascade, float* depth) {
  const CascadeShadowMapperOps* ops = cascade->ops;
  if (ops == nullptr) return false;
  S_MATRIX44 product;
  MatrixMultiply4x4(&product, object, light);
  S_VECTOR4 centre;
  float radius = 0.0f;
  ObjectBoundingSphere(&product, &centre, &radius);
  // The sphere is tested before the corners are built, and a miss leaves both the extent and the
  // caller's depth untouched.
  if (!ops->sphereInDepthRange(&centre, radius, cascade->nearDepth, cascade->farDepth)) {
    return false;
  }
  S_VECTOR4 corners[kBoxCorners];
  ops->boxCorners(&product, corners);
  TakeCorners(cascade, corners, depth);
  return true;
}

bool BoxBeforeFarValue(const S_MATRIX44* object, const S_MATRIX44* light,
                       S_SHADOW_CASCADE* cascade, float* depth) {
  S_VECTOR4 corners[kBoxCorners];
  if (!LightSpaceCorners(cascade->ops, object, light, corners)) return false;
  bool before = false;
  // One corner at or before farDepth is enough, and nearDepth plays no part. With farDepth 10,
  // corners from 9 to 15 pass. The extent is touched only after this loop, so a rejected box
  // cannot widen it.
  for (int32_t i = 0; i < kBoxCorners; ++i) {
    if (corners[i].z <= cascade->farDepth) before = true;
  }
  if (!before) return false;
  TakeCorners(cascade, corners, depth);
  return true;
}

bool BoxInLightRectangle(S_SHADOW_CASCADE* cascade, const S_MATRIX44* object, float* depth) {
  S_VECTOR4 corners[kBoxCorners];
  if (!LightSpaceCorners(cascade->ops, object, &cascade->lightMatrix, corners)) return false;
  S_VECTOR4 boxMin{kShadowBoundsHuge, kShadowBoundsHuge, kShadowBoundsHuge, 1.0f};
  S_VECTOR4 boxMax{-kShadowBoundsHuge, -kShadowBoundsHuge, -kShadowBoundsHuge, 1.0f};
  for (int32_t i = 0; i < kBoxCorners; ++i) {
    S_VECTOR4 corner = corners[i];
    // Vec3Min and Vec3Max also compare w, so it is set to 1 to keep the w of the bounds at 1.
    corner.w = 1.0f;
    Vec3Min(&boxMin, &boxMin, &corner);
    Vec3Max(&boxMax, &boxMax, &corner);
  }
  // Written so that a NaN depth fails too.
  if (!(boxMin.z < cascade->farDepth)) return false;
  // Overlap is the smaller right edge minus the larger left edge. A box from 2 to 8 against a
  // rectangle from 5 to 20 gives 3; a box from 0 to 4 gives -1 and fails, as does one that only
  // touches, with 0.
  const float width = std::fmin(boxMax.x, cascade->rect.z) - std::fmax(boxMin.x, cascade->rect.x);
  const float height = std::fmin(boxMax.y, cascade->rect.w) - std::fmax(boxMin.y, cascade->rect.y);
  if (!(width > 0.0f && height > 0.0f)) return false;
  // The whole box is merged, not just its overlap, so the caster bounds can reach outside the
  // rectangle.
  Vec3Min(&cascade->casterMin, &cascade->casterMin, &boxMin);
  Vec3Max(&cascade->casterMax, &cascade->casterMax, &boxMax);
  *depth = boxMin.z;
  cascade->hasCasters = 1;
  return true;
}

// --- Caster test and light direction ---

bool PlainCasterTest(float* depth, S_SHADOW_CASCADE* cascade, const S_MATRIX44* object) {
  const CascadeShadowMapperOps* ops = cascade->ops;
  if (ops == nullptr) return false;
  // Neutral start values: a bound that projectCaster leaves unwritten changes nothing when merged
  // below.
  S_VECTOR4 boxMin{kShadowBoundsHuge, kShadowBoundsHuge, kShadowBoundsHuge, 1.0f};
  S_VECTOR4 boxMax{-kShadowBoundsHuge, -kShadowBoundsHuge, -kShadowBoundsHuge, 1.0f};
  float nearest = kShadowDepthFar;
  if (!ops->projectCaster(&nearest, cascade, object, &boxMin, &boxMax)) return false;
  Vec3Min(&cascade->casterMin, &cascade->casterMin, &boxMin);
  Vec3Max(&cascade->casterMax, &cascade->casterMax, &boxMax);
  *depth = nearest;
  if (cascade->setup != nullptr && cascade->setup->keepNearestDepth != 0.0f) {
    cascade->nearestDepth = std::fmin(cascade->nearestDepth, nearest);
  }
  cascade->hasCasters = 1;
  return true;
}

void CheckLightDirection(S_SHADOW_CASCADE_SET* set, float c) {
  const float a = std::fabs(c);
  set->belowThresholdB = a < set->directionThresholdB ? 1 : 0;
  set->belowThresholdA = a < set->directionThresholdA ? 1 : 0;
  // fmax guards the root when rounding puts |c| just above 1. A cosine of 0.6 gives 0.8. Otherwise
  // warpSine keeps its earlier value, so read it only while belowThresholdB is set.
  if (set->belowThresholdB != 0) set->warpSine = std::sqrt(std::fmax(0.0f, 1.0f - c * c));
}

}  // namespace hxgl
