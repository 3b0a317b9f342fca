#pragma once
// The six fixed four-float vectors (scale or colour factors, w 0) that the
// realm and battle code construct by number. Each constant is the float
// nearest to its decimal, written as a float literal so that no double
// rounding can creep in.

#include <cstdint>

#include "engine/core/math/vector4.h"

enum WORK_VECTOR_PRESET_ID : uint8_t {
  WORK_VECTOR_PRESET_0,  // 0.8, 1.0, 1.0, 0.0
  WORK_VECTOR_PRESET_1,  // 0.75, 1.0, 1.0, 0.0
  WORK_VECTOR_PRESET_2,  // 0.8, 1.0, 1.0, 0.0
  WORK_VECTOR_PRESET_3,  // 0.92, 1.0, 1.0, 0.0
  WORK_VECTOR_PRESET_4,  // 0.96, 0.96, 0.96, 0.0
  WORK_VECTOR_PRESET_5,  // 0.92, 0.92, 0.92, 0.0
  WORK_VECTOR_PRESET_COUNT,
};

// Stores preset `id` into `out` and returns `out`; null, storing nothing,
// for a null output or an id outside the presets.
hxgl::S_VECTOR4* ConstructWorkVectorPreset(hxgl::S_VECTOR4* out, int32_t id);
