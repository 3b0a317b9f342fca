#pragma once
// CActModulePositionMot: the position of actors that move by their motion.
// It keeps the motion position (where the root motion and collision pushes
// want the actor; Position follows it through the action's step) and the
// motion vector.

#include "game/actor/core/act_module_position_base.h"

class CActModulePositionMot : public CActModulePositionBase {
 public:
  CActModulePositionMot() = default;
  ~CActModulePositionMot() override;

  void SetMotionPosition(const hxgl::S_VECTOR4* v) override { MotionPosition = *v; }
  void SetMotionHeight(float y) override { MotionPosition.y = y; }
  void KeepMotionAboveGround() override;
  void PlaceMotionOnGround() override { SetMotionHeight(GetGroundHeight()); }
  void AddMotionOffset(const hxgl::S_VECTOR4* v) override;
  void AddMotionHeight(float dy) override { MotionPosition.y += dy; }
  const hxgl::S_VECTOR4* GetMotionPosition() override { return &MotionPosition; }
  void SetMotionVector(const hxgl::S_VECTOR4* v) override { MotionVector = *v; }
  const hxgl::S_VECTOR4* GetMotionVector() override { return &MotionVector; }
  const hxgl::S_VECTOR4* GetReferencePosition() override { return GetMotionPosition(); }
  // A delta in the model's own frame, negated and turned by the yaw, as a
  // horizontal offset of the motion position.
  void AddLocalMotionOffset(const hxgl::S_VECTOR4* v) override;
  // Turns the motion position about Position on the horizontal plane,
  // keeping its height.
  void RotateMotionAroundPosition(float angle) override;

  hxgl::S_VECTOR4 MotionPosition{0.0f, 0.0f, 0.0f, 1.0f};
  hxgl::S_VECTOR4 MotionVector{0.0f, 0.0f, 0.0f, 1.0f};
};
