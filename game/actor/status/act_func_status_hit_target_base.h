#pragma once
// CActFuncStatusHitTargetBase: the target function of a unit that aims at
// nothing: no target actor, no point (the shared no-point (0, 0, 0, 1)).

#include "engine/core/math/vector4.h"

class CActDataBase;

inline constexpr hxgl::S_VECTOR4 kStatusNoTargetPoint{0.0f, 0.0f, 0.0f, 1.0f};

class CActFuncStatusHitTargetBase {
 public:
  virtual ~CActFuncStatusHitTargetBase() = default;
  virtual void Reset() {}
  virtual void SetTarget(CActDataBase*) {}
  virtual CActDataBase* GetTarget() { return nullptr; }
  virtual void ClearTarget() {}
  virtual bool IsEnabled() { return false; }
  virtual void SetPoint(const hxgl::S_VECTOR4*) {}
  virtual const hxgl::S_VECTOR4* GetPoint() { return &kStatusNoTargetPoint; }
  virtual bool HasPoint() { return false; }
};
