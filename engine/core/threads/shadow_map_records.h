#pragma once
// Records the cascaded shadow-map channel hands between the renderer, its
// worker thread and the shadow mapper.
//
//   1. Limits and the allocation kind.
//   2. Per-cascade settings and the parameter area of a result.
//   3. The job.
//   4. Depth keys and tiles.
//
// None of these is read from a file; the byte sizes matter because the
// renderer fills them in place and the result's parameter area is a fixed
// 296-byte block.

#include <cstddef>
#include <cstdint>

#include "engine/core/math/matrix44.h"
#include "engine/core/math/vector4.h"
#include "engine/core/memory/alloc_tag.h"
#include "engine/core/threads/work_channel_block.h"

namespace hxgl {

class CShadowMapChannelResult;

// --- 1. Limits and the allocation kind ---

inline constexpr int32_t kMaxShadowCascades = 4;
// Cascades in use when nothing else has been said.
inline constexpr int32_t kDefaultShadowCascades = 2;
// The only job mode the cascaded worker computes.
inline constexpr int32_t kShadowJobModeCascaded = 1;
// Reset values of the caster bounds and of the nearest caster depth.
inline constexpr float kShadowBoundsHuge = 3.3e33f;
inline constexpr float kShadowDepthFar = 3.4028235e38f;

// --- 2. Per-cascade settings and the parameter area ---

// Four values per cascade as the shadow mapper keeps them. The split is the
// cascade's far distance along the view; the others are the mapper's.
struct S_SHADOW_CASCADE_VALUES {
  float split;
  float mapperValue0;
  float mapperValue1;
  // Not 0: the cascade keeps the depth of its nearest caster.
  float keepNearestDepth;
};
static_assert(sizeof(S_SHADOW_CASCADE_VALUES) == 16);

// The shadow mapper's cascade settings, as the renderer passes them to
// AttachResult.
struct S_SHADOW_CASCADE_SETTINGS {
  int32_t cascadeCount;
  uint32_t enabledMask;   // bit i: cascade i may receive casters
  uint32_t warpVariant;   // below 2 and 2 or more pick the warped tests
  uint8_t lightSpacePerspective;  // 0: uniform cascades, plain caster test
  uint8_t mapperFlag;
  uint8_t pad[2];
  S_SHADOW_CASCADE_VALUES cascades[kMaxShadowCascades];
};
static_assert(sizeof(S_SHADOW_CASCADE_SETTINGS) == 80);
static_assert(offsetof(S_SHADOW_CASCADE_SETTINGS, lightSpacePerspective) == 12);
static_assert(offsetof(S_SHADOW_CASCADE_SETTINGS, cascades) == 16);

// What End hands from the mapper to Output: the split distances as the
// shaders read them.
struct S_SHADOW_SPLIT_RECORD {
  float values[8];
};
static_assert(sizeof(S_SHADOW_SPLIT_RECORD) == 32);

// The 296-byte parameter area of a result: the settings the worker reads
// when it takes a job, then what Output writes back beside the matrices.
struct S_SHADOW_PARAM_AREA {
  S_SHADOW_CASCADE_SETTINGS settings;
  int32_t outCascadeCount;
  uint32_t outCastersMask;
  S_SHADOW_SPLIT_RECORD outSplits;
  uint8_t reserved[176];
};
static_assert(sizeof(S_SHADOW_PARAM_AREA) == 296);
static_assert(offsetof(S_SHADOW_PARAM_AREA, outCascadeCount) == 80);
static_assert(offsetof(S_SHADOW_PARAM_AREA, outSplits) == 88);

// --- 3. The job ---

// The renderer's camera and light parameters (84 floats). Floats 3 and 7
// are w components of points and are forced to 1.
struct S_SHADOW_CAMERA_BLOCK {
  float values[84];
};
static_assert(sizeof(S_SHADOW_CAMERA_BLOCK) == 336);

// The light: float 3 is the w of a direction and is forced to 0.
struct S_SHADOW_LIGHT_BLOCK {
  float values[8];
};
static_assert(sizeof(S_SHADOW_LIGHT_BLOCK) == 32);

// Everything of a job but the result it fills; the worker keeps a copy.
struct S_SHADOW_JOB_PARAMS {
  S_SHADOW_CAMERA_BLOCK camera;
  int32_t mode;
  // Object slot j's world matrix is the result's matrix at this index + j.
  int32_t firstObjectMatrix;
  uint32_t word2;
  int32_t sortFlag;
  S_SHADOW_LIGHT_BLOCK light;
};
static_assert(sizeof(S_SHADOW_JOB_PARAMS) == 384);
static_assert(offsetof(S_SHADOW_JOB_PARAMS, mode) == 336);
static_assert(offsetof(S_SHADOW_JOB_PARAMS, sortFlag) == 348);
static_assert(offsetof(S_SHADOW_JOB_PARAMS, light) == 352);

// One entry of the job ring.
struct S_SHADOW_JOB {
  S_SHADOW_JOB_PARAMS params;
  CShadowMapChannelResult* result;
};

// --- 4. Depth keys and tiles ---

// One caster on its way through the depth sort.
struct S_SHADOW_DEPTH_KEY {
  float depth;
  void* object;
};
static_assert(sizeof(S_SHADOW_DEPTH_KEY) == 16);

// A cascade's place in the shadow texture, in texture units.
struct S_SHADOW_TILE {
  float x;
  float y;
  float width;
  float height;
};
static_assert(sizeof(S_SHADOW_TILE) == 16);

}  // namespace hxgl
