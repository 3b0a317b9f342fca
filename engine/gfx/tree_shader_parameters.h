#pragma once
// The tree parameters that the tree shaders and the tree shadow-map shader
// share: the names of own entries 0 to 9, their defaults and the setter
// the stage renderer feeds once a frame.

#include <cstdint>

#include "engine/core/math/vector4.h"
#include "engine/gfx/shader_register_block.h"

namespace hxgl {

enum TREE_PARAM_ID : int32_t {
  TREE_WIND_DIR = 0,
  TREE_WIND_POWER,
  TREE_BOX_OFFSET,
  TREE_HEIGHT_OFFSET,
  TREE_PHASE,
  TREE_ATTRIBUTE1,
  TREE_ATTRIBUTE2,
  TREE_LEAF_CARD_DIR,
  TREE_SCALE,
  TREE_ENABLE_DETAIL,
  TREE_PARAM_COUNT,
};

// The nine values of the stage's tree environment the shaders take.
struct S_TREE_PARAMS {
  S_VECTOR4 windDirection;
  float windPower;
  float boxOffset;
  float heightOffset;
  S_VECTOR4 phase;
  S_VECTOR4 attribute1;
  S_VECTOR4 attribute2;
  S_VECTOR4 leafCardDirection;
  float scale;
};

// Entries 0 to 9 at index 0.
const S_SHADER_REG_NAME_NODE* TreeParameterNames();
// The ten defaults into `block` (a changed entry only).
void StoreTreeDefaults(ShaderRegisterBlock* block);
// Entries 0 to 8 from `params` (a changed entry only).
void StoreTreeParams(ShaderRegisterBlock* block, const S_TREE_PARAMS& params);

}  // namespace hxgl
