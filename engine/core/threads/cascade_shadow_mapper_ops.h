#pragma once
// hxgl::CascadeShadowMapperOps: what the cascaded shadow-map worker and its
// channel need of the graphics code's shadow mapper. The graphics code
// hands the table to the channel when it creates it; a channel without
// one declines every job (its result is still signalled, with no lists)
// and its ApplyResult refuses.
//
// Every entry must be set for the table to be taken.

#include <cstdint>

#include "engine/core/math/matrix44.h"
#include "engine/core/math/vector4.h"
#include "engine/core/threads/shadow_map_records.h"

namespace hxgl {

class CShadowMapper;
struct S_SHADOW_CASCADE;
struct S_SHADOW_CASCADE_SET;

struct CascadeShadowMapperOps {
  // The frusta of the cascades in use, from the job's camera and the split
  // distances; fills the mapper's values of each cascade record (light
  // matrix, depth range, rectangle). `matrices` is the result's array.
  void (*computeFrusta)(S_SHADOW_CASCADE_SET* set, const S_SHADOW_JOB_PARAMS* job,
                        S_MATRIX44* matrices);
  // The cascade's light matrix into `out`: warped with variant below 2,
  // warped with variant 2 or more, uniform.
  void (*buildWarpedMatrix)(S_SHADOW_CASCADE* cascade, S_MATRIX44* out);
  void (*buildWarpedMatrix2)(S_SHADOW_CASCADE* cascade, S_MATRIX44* out);
  void (*buildUniformMatrix)(S_SHADOW_CASCADE* cascade, S_MATRIX44* out);
  // After the last cascade: the split record Output copies.
  void (*finish)(S_SHADOW_CASCADE_SET* set, S_SHADOW_SPLIT_RECORD* out);
  // The warped caster tests (variant below 2, 2 or more): true when the
  // object casts into the cascade, with its nearest depth.
  bool (*warpedCasterTest)(float* depth, S_SHADOW_CASCADE* cascade, const S_MATRIX44* object);
  bool (*warpedCasterTest2)(float* depth, S_SHADOW_CASCADE* cascade, const S_MATRIX44* object);
  // The object's box projected into the cascade's light space: true when it
  // reaches the cascade, with its nearest depth and its light-space box.
  bool (*projectCaster)(float* depth, S_SHADOW_CASCADE* cascade, const S_MATRIX44* object,
                        S_VECTOR4* boxMin, S_VECTOR4* boxMax);
  // True when the sphere reaches the depth range [nearDepth, farDepth].
  bool (*sphereInDepthRange)(const S_VECTOR4* centre, float radius, float nearDepth,
                             float farDepth);
  // The unit box's eight corners transformed by `m`.
  void (*boxCorners)(const S_MATRIX44* m, S_VECTOR4* corners);

  // The mapper's own fields, written by ApplyResult.
  void (*setCascadeMatrices)(CShadowMapper* mapper, const S_MATRIX44* matrices, int32_t count);
  void (*setSplitRecord)(CShadowMapper* mapper, const S_SHADOW_SPLIT_RECORD* splits);
  uint32_t (*getCascadeMask)(const CShadowMapper* mapper);
  void (*setCascadeMask)(CShadowMapper* mapper, uint32_t mask);
  // Places the cascades of `mask` in the shadow texture; the tiles of the
  // cascades missing from it arrive as {0, 0, 1, 1}.
  void (*buildTileLayout)(CShadowMapper* mapper, uint32_t mask,
                          S_SHADOW_TILE tiles[kMaxShadowCascades]);
  void (*markChanged)(CShadowMapper* mapper);
};

// True for a table with every entry set; a channel treats any other table
// (or null) as none.
bool IsCompleteShadowMapperOps(const CascadeShadowMapperOps* ops);

}  // namespace hxgl
