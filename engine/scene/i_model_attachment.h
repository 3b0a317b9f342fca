#pragma once
// hxgl::IModelAttachment: node matrix queries by node number. Models and
// cameras answer them, and effect groups both answer them and hang under
// them. Callers rely only on the output matrix and check nothing.

#include <cstdint>

#include "engine/core/math/matrix44.h"

namespace hxgl {

class IModelAttachment {
 public:
  virtual ~IModelAttachment() = default;                                     // slot 0
  // The world matrix of node `node`.
  virtual void GetNodeMatrix(uint32_t node, S_MATRIX44* out) = 0;            // slot 1
  // Its inverse.
  virtual void GetNodeInverseMatrix(uint32_t node, S_MATRIX44* out) = 0;     // slot 2
  // out = m x the node's world matrix.
  virtual void MultiplyByNodeMatrix(uint32_t node, S_MATRIX44* out, const S_MATRIX44* m) = 0;  // slot 3
  virtual void GetNodeState(uint32_t node, S_MATRIX44* out) = 0;             // slot 4
  // The node's stored world matrix, or null when it is computed on demand.
  virtual const S_MATRIX44* GetNodeMatrixPointer(uint32_t node) = 0;         // slot 5
  virtual void ReleaseResources() {}                                         // slot 6

 protected:
  IModelAttachment() = default;
  IModelAttachment(const IModelAttachment&) = default;
  IModelAttachment& operator=(const IModelAttachment&) = default;
};

}  // namespace hxgl
