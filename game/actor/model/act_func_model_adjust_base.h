#pragma once
// CActFuncModelAdjustBase: the interface of the pose adjusters and the eye
// line, the two function objects of a modifier template that edit the pose
// after animation. Every operation does nothing or answers null. The
// adjust and eye-line services (SetAdjustMotions .. SetReinsEvent) are
// shared with the model module, which passes them on.

#include <cstdint>

#include "engine/core/math/matrix44.h"

class CActModelObjectBase;
class CActModuleStatusBase;

// The world matrix of node entry `node` of the object's shown detail; null
// when the detail has no bone there (the root matrix stands in for such a
// node, and moving it would carry the whole model) or the object has no
// bone matrices.
hxgl::S_MATRIX44* AdjustNodeMatrix(CActModelObjectBase* object, int32_t node);
// Rebuilds the object's skin palette after its node matrices were moved;
// nothing for a null object or one without a palette.
void RebuildAdjustedPalette(CActModelObjectBase* object);

class CActFuncModelAdjustBase {
 public:
  CActFuncModelAdjustBase() = default;
  CActFuncModelAdjustBase(const CActFuncModelAdjustBase&) = delete;
  CActFuncModelAdjustBase& operator=(const CActFuncModelAdjustBase&) = delete;

  // Table order.
  virtual ~CActFuncModelAdjustBase() = default;
  // `c` is the status's linked-character value, -1 for none.
  virtual void Setup(CActModuleStatusBase* /*status*/, int32_t /*c*/) {}
  virtual void Reset() {}
  // Moves nodes of the posed model object (world matrices).
  virtual void Apply(CActModelObjectBase* /*object*/, int32_t /*detail*/) {}
  // Builds the pose difference the next ApplyDelta turns the saved pose by.
  virtual void CaptureDelta(CActModelObjectBase* /*object*/) {}
  // Turns the local bone records of the saved pose (48 bytes per bone,
  // `boneCount` of them).
  virtual void ApplyDelta(void* /*savedPose*/, int32_t /*boneCount*/) {}
  // a and b point at motion handles (ActorMotionData).
  virtual void SetAdjustMotions(const void* /*a*/, const void* /*b*/) {}
  virtual void ReplaceAdjustMotions(const void* /*a*/, const void* /*b*/) {}
  virtual void SetAdjustWeight(float) {}
  virtual void SetAdjustOption(bool) {}
  virtual void* GetAdjustMotionObject() { return nullptr; }
  virtual void* GetAdjustMotionPose() { return nullptr; }
  virtual void ResetJiggle() {}
  // Enable byte, second byte and the two target words (-1 none).
  virtual void SetEyeLineTarget(int32_t, int32_t, int32_t, int32_t) {}
  virtual void SetReinsEvent(bool, int32_t) {}
};
