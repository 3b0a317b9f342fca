#pragma once
// CActModulePositionTransCeil: a flying object under a ceiling of its own,
// taken from the collision surfaces above it when its heights update.

#include "game/actor/position/act_module_position_trans.h"

class CActModulePositionTransCeil : public CActModulePositionTrans {
 public:
  CActModulePositionTransCeil() = default;
  ~CActModulePositionTransCeil() override;

  float GetCeilingHeight() override { return CeilingHeight; }
  void UpdateHeights(const hxgl::S_VECTOR4* position, const hxgl::S_VECTOR4* rotation, float lift,
                     float dy) override;

  float CeilingHeight = 0.0f;
};
