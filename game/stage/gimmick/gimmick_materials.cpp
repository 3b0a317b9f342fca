/*
 * Holds a fixed table of hit feedback and physics values and looks up one row by material index.
 * The rows are positional, so their order is the index.
 */
#include "game/stage/gimmick/gimmick_materials.h"

namespace {

constexpr GimmickMaterial kMaterials[kGimmickMaterialCount] = {
    {-1, -1, 0.001f, 0.9f, 0.0f},     // 0
    {-1, -1, 0.003f, 0.9f, 0.05f},    // 1
    {-1, -1, 0.003f, 0.9f, 0.0f},     // 2
    {-1, -1, 0.003f, 0.8f, 0.0f},     // 3
    {636, 1461, 0.003f, 0.9f, 0.1f},  // 4
    {-1, -1, 0.0006f, 0.9f, 0.0f},    // 5
    {-1, -1, 0.0006f, 0.9f, 0.0f},    // 6
    {-1, -1, 0.0004f, 0.9f, 0.0f},    // 7
    {-1, -1, 0.0015f, 0.9f, 0.0f},    // 8
    {-1, -1, 0.0006f, 0.9f, 0.0f},    // 9
    {-1, 1463, 0.0009f, 0.9f, 0.1f},  // 10
    {621, 1462, 0.0007f, 0.9f, 0.2f}, // 11
    {621, 1462, 0.0008f, 0.9f, 0.2f}, // 12
    {636, 1461, 0.003f, 0.9f, 0.05f}, // 13
    {67, 1464, 0.003f, 0.9f, 0.05f},  // 14
    {-1, -1, 0.001f, 0.9f, 0.05f},    // 15
};

}  // namespace

const GimmickMaterial& GetGimmickMaterial(int32_t material) {
  // An index such as -1 or 16 gets row 0, so the reference is always valid; it points into static
  // storage and never expires.
  if (material < 0 || material >= kGimmickMaterialCount) return kMaterials[0];
  return kMaterials[material];
}
