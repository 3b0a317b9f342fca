#pragma once
// A model node that answers one fixed matrix and remembers the node asked.

#include <cstdint>

#include "engine/core/math/matrix44.h"
#include "engine/scene/model_attachment.h"

namespace Effect {

// A node that answers one fixed matrix.
class FixedNode : public hxgl::IModelAttachment {
 public:
  void GetNodeMatrix(uint32_t node, hxgl::S_MATRIX44* out) const override {
    lastNode = node;
    *out = matrix;
  }
  void GetNodeInverseMatrix(uint32_t, hxgl::S_MATRIX44*) const override {}
  void MultiplyByNodeMatrix(uint32_t, hxgl::S_MATRIX44*, const hxgl::S_MATRIX44*) const override {}
  void GetNodeState(uint32_t, hxgl::S_MATRIX44*) const override {}
  hxgl::S_MATRIX44* GetNodeMatrixPointer(uint32_t) override { return nullptr; }
  hxgl::S_MATRIX44 matrix{};
  mutable uint32_t lastNode = 0;
};

}  // namespace Effect
