#pragma once
// CActFuncModelIkBase: the leg IK object of model templates whose actors
// plant no feet, and the interface CActFuncModelIk overrides. Every
// operation does nothing.

#include <cstdint>

#include "engine/core/math/matrix44.h"

namespace hxgl {
struct S_POSE_BUFFER;
}  // namespace hxgl

class CActModuleModelBase;

class CActFuncModelIkBase {
 public:
  CActFuncModelIkBase() = default;
  virtual ~CActFuncModelIkBase() = default;

  // The leg IK of character id `a` over a skeleton of `boneCount` bones;
  // `module` is the model module the ground probe receives.
  virtual void Setup(int32_t /*a*/, int32_t /*boneCount*/, CActModuleModelBase* /*module*/) {}
  virtual void Release() {}
  // One frame of the feet on the ground: `skeleton` is the model's local
  // pose (its node records), `placement` the model's world matrix, `mode`
  // the placement mode and `force` a request to start the solver afresh.
  // False when nothing was solved.
  virtual bool ApplyLimbIk(const hxgl::S_MATRIX44* /*placement*/, const hxgl::S_POSE_BUFFER* /*skeleton*/,
                    int32_t /*mode*/, bool /*force*/) {
    return false;
  }
};
