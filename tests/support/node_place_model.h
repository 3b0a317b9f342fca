#pragma once
// NodePlaceModel: a model module whose nodes sit at a place of its own:
// node 19 100 above it, node 20 200 above it, any other node at the place
// itself (the tether beams run between nodes 19 and between nodes 20).

#include <cstdint>

#include "engine/core/math/matrix44.h"
#include "engine/core/math/vector4.h"
#include "game/actor/core/act_module_model_base.h"

class NodePlaceModel : public CActModuleModelBase {
 public:
  const hxgl::S_MATRIX44* GetNodeMatrix(int32_t node) override {
    matrix = hxgl::S_MATRIX44{};
    for (int32_t i = 0; i < 4; ++i) matrix.m[i][i] = 1.0f;
    matrix.m[3][0] = place.x;
    matrix.m[3][1] = place.y + (node == 19 ? 100.0f : node == 20 ? 200.0f : 0.0f);
    matrix.m[3][2] = place.z;
    return &matrix;
  }
  hxgl::S_VECTOR4 place{0.0f, 0.0f, 0.0f, 1.0f};
  hxgl::S_MATRIX44 matrix{};
};
