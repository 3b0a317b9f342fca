#pragma once
// CActModulePositionCol: the position of actors that collide without a
// motion position: it keeps the position before the collision step and
// the two collision vectors for the collision step.

#include "game/actor/core/act_module_position_base.h"

// The three vectors the collision step stores and reads back.
struct PositionCollisionVectors {
  hxgl::S_VECTOR4 PreCollisionPosition{0.0f, 0.0f, 0.0f, 1.0f};
  hxgl::S_VECTOR4 CollisionVectorA{0.0f, 0.0f, 0.0f, 1.0f};
  hxgl::S_VECTOR4 CollisionVectorB{0.0f, 0.0f, 0.0f, 1.0f};
};

// Gives a position module the collision vectors' slots.
template <typename X>
class CActPositionCollisionTmpl : public X, public PositionCollisionVectors {
 public:
  void SetPreCollisionPosition(const hxgl::S_VECTOR4* v) override { PreCollisionPosition = *v; }
  const hxgl::S_VECTOR4* GetPreCollisionPosition() override { return &PreCollisionPosition; }
  void SetCollisionVectorA(const hxgl::S_VECTOR4* v) override { CollisionVectorA = *v; }
  const hxgl::S_VECTOR4* GetCollisionVectorA() override { return &CollisionVectorA; }
  void SetCollisionVectorB(const hxgl::S_VECTOR4* v) override { CollisionVectorB = *v; }
  const hxgl::S_VECTOR4* GetCollisionVectorB() override { return &CollisionVectorB; }
};

class CActModulePositionCol : public CActPositionCollisionTmpl<CActModulePositionBase> {
 public:
  CActModulePositionCol() = default;
  ~CActModulePositionCol() override;
};
