#pragma once
// hxgl::IModelAttachment: something effects, cameras, collision and other
// models can hang from as from a node: model objects (by node id) and
// cameras (which ignore the id).

#include <cstdint>

#include "engine/core/math/matrix44.h"

namespace hxgl {

class IModelAttachment {
 public:
  // Slot 0.
  virtual ~IModelAttachment() = default;
  // Slot 1: the node's world matrix.
  virtual void GetNodeMatrix(uint32_t node, S_MATRIX44* out) const = 0;
  // Slot 2: the inverse of the node's world matrix; `out` is left as it was
  // when the matrix is singular.
  virtual void GetNodeInverseMatrix(uint32_t node, S_MATRIX44* out) const = 0;
  // Slot 3: out = m x the node's world matrix (row vectors).
  virtual void MultiplyByNodeMatrix(uint32_t node, S_MATRIX44* out, const S_MATRIX44* m) const = 0;
  // Slot 4: the node's bind matrix in model space.
  virtual void GetNodeState(uint32_t node, S_MATRIX44* out) const = 0;
  // Slot 5: where the node's world matrix lives, or null.
  virtual S_MATRIX44* GetNodeMatrixPointer(uint32_t node) = 0;

 protected:
  IModelAttachment() = default;
  IModelAttachment(const IModelAttachment&) = default;
  IModelAttachment& operator=(const IModelAttachment&) = default;
};

}  // namespace hxgl
