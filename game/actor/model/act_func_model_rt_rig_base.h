#pragma once
// CActFuncModelRtRigBase: the real-time rig request object of model
// templates that have no rig. It holds nothing and every operation does
// nothing; CActFuncModelRtRig overrides them.

#include <cstdint>

class CActFuncModelRtRigBase {
 public:
  CActFuncModelRtRigBase() = default;
  virtual ~CActFuncModelRtRigBase() = default;

  // The rig of the character's model: appearance row `row`, costume
  // `costume`, `boneCount` bones, edit index `editIndex`.
  virtual void Setup(int32_t /*row*/, int32_t /*costume*/, int32_t /*boneCount*/, int32_t /*editIndex*/) {}
  virtual void Reset() {}
  // Posts this frame's job over the saved pose (48 bytes per bone).
  virtual void Request(void* /*savedPose*/) {}
  virtual void ForgetJob() {}
};
