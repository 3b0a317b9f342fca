#pragma once
// CActFuncModelIkBase: the limb IK object of model templates whose actors
// plant no limbs, and the interface CActFuncModelIk overrides. Every
// operation does nothing.

#include <cstdint>

class CActModuleModelBase;

class CActFuncModelIkBase {
 public:
  CActFuncModelIkBase() = default;
  virtual ~CActFuncModelIkBase() = default;

  // The limb IK of character id `a` over a skeleton of `boneCount` bones;
  // `module` is the model module the solver's callbacks receive.
  virtual void Setup(int32_t /*a*/, int32_t /*boneCount*/, CActModuleModelBase* /*module*/) {}
  virtual void Release() {}
  virtual void ApplyLimbIk() {}
};
