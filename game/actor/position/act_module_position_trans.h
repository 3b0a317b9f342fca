#pragma once
// CActModulePositionTrans: the position of flying objects (projectiles,
// thrown objects). The transform step turns the object by angle deltas
// about its own axes and points its velocity along its facing; the owner
// moves it by the velocity and tests rays from the step's start position.

#include "game/actor/core/act_module_position_base.h"

class CActModulePositionTrans : public CActModulePositionBase {
 public:
  CActModulePositionTrans() = default;
  ~CActModulePositionTrans() override;

  void BeginStep() override { SetStepStartPosition(&Position); }
  void Reset() override;
  void SetVelocity(const hxgl::S_VECTOR4* v) override { Velocity = *v; }
  const hxgl::S_VECTOR4* GetVelocity() override { return &Velocity; }
  void SetStepStartPosition(const hxgl::S_VECTOR4* v) override { StepStartPosition = *v; }
  const hxgl::S_VECTOR4* GetStepRotation() override { return &StepRotation; }
  // Velocity := the facing times speed; deltas (each wrapped into (-pi,
  // pi]) turn Rotation unless all are tiny; StepRotation := Rotation.
  void AdvanceTransform(float speed, float d1, float d2, float d3) override;
  void ScaleVelocity(float factor) override;
  const hxgl::S_VECTOR4* GetReferencePosition() override { return &StepStartPosition; }

  hxgl::S_VECTOR4 Velocity{0.0f, 0.0f, 0.0f, 0.0f};
  hxgl::S_VECTOR4 StepRotation{0.0f, 0.0f, 0.0f, 0.0f};
  hxgl::S_VECTOR4 StepStartPosition{0.0f, 0.0f, 0.0f, 0.0f};
};
