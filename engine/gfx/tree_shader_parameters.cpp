/*
 * Names the ten tree registers and writes their values into a shader's register block.
 * StoreTreeDefaults gives all ten a starting value, and StoreTreeParams later replaces the first
 * nine. Both address entries by TREE_PARAM_ID, counted from the start of the block.
 */
#include "engine/gfx/tree_shader_parameters.h"

namespace hxgl {

const S_SHADER_REG_NAME_NODE* TreeParameterNames() {
  // The order must follow TREE_PARAM_ID, because the setters below reach an entry by its enum
  // value alone.
  static const S_SHADER_REG_NAME names[TREE_PARAM_COUNT] = {
      {"tree_vWindDir", 3, SHADER_REG_FLOAT4, 0},     {"tree_fWindPower", 3, SHADER_REG_FLOAT, 0},
      {"tree_fBoxOffset", 3, SHADER_REG_FLOAT, 0},    {"tree_fHeightOffset", 3, SHADER_REG_FLOAT, 0},
      {"tree_vPhase", 3, SHADER_REG_FLOAT4, 0},       {"tree_vAttribute1", 3, SHADER_REG_FLOAT4, 0},
      {"tree_vAttribute2", 3, SHADER_REG_FLOAT4, 0},  {"tree_vLeafCardDir", 3, SHADER_REG_FLOAT4, 0},
      {"tree_fScale", 3, SHADER_REG_FLOAT, 0},        {"tree_vEnableDetail", 3, SHADER_REG_FLOAT4, 0}};
  static const S_SHADER_REG_NAME_NODE node{nullptr, 0, TREE_PARAM_COUNT, names};
  return &node;
}

void StoreTreeDefaults(ShaderRegisterBlock* block) {
  const float windDirection[4] = {1, 0, 1, 0};
  const float zero[4] = {0, 0, 0, 0};
  SetCachedVec4(block, TREE_WIND_DIR, windDirection);
  SetCachedFloat(block, TREE_WIND_POWER, 1.0f);
  SetCachedFloat(block, TREE_BOX_OFFSET, 0.0f);
  SetCachedFloat(block, TREE_HEIGHT_OFFSET, 0.0f);
  SetCachedVec4(block, TREE_PHASE, zero);
  SetCachedVec4(block, TREE_ATTRIBUTE1, zero);
  SetCachedVec4(block, TREE_ATTRIBUTE2, zero);
  SetCachedVec4(block, TREE_LEAF_CARD_DIR, zero);
  SetCachedFloat(block, TREE_SCALE, 100.0f);
  SetCachedVec4(block, TREE_ENABLE_DETAIL, zero);
}

void StoreTreeParams(ShaderRegisterBlock* block, const S_TREE_PARAMS& p) {
  // Passing the address of x relies on S_VECTOR4 holding its four floats one after another.
  SetCachedVec4(block, TREE_WIND_DIR, &p.windDirection.x);
  SetCachedFloat(block, TREE_WIND_POWER, p.windPower);
  SetCachedFloat(block, TREE_BOX_OFFSET, p.boxOffset);
  SetCachedFloat(block, TREE_HEIGHT_OFFSET, p.heightOffset);
  SetCachedVec4(block, TREE_PHASE, &p.phase.x);
  SetCachedVec4(block, TREE_ATTRIBUTE1, &p.attribute1.x);
  SetCachedVec4(block, TREE_ATTRIBUTE2, &p.attribute2.x);
  SetCachedVec4(block, TREE_LEAF_CARD_DIR, &p.leafCardDirection.x);
  // The detail entry is not part of S_TREE_PARAMS, so this call leaves it at whatever it held,
  // zero after StoreTreeDefaults.
  SetCachedFloat(block, TREE_SCALE, p.scale);
}

}  // namespace hxgl
