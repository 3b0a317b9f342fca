#pragma once
// CActModulePositionMCol: a motion position that collides: the motion
// position and vector of CActModulePositionMot and the collision vectors.

#include "game/actor/position/act_module_position_col.h"
#include "game/actor/position/act_module_position_mot.h"

class CActModulePositionMCol : public CActPositionCollisionTmpl<CActModulePositionMot> {
 public:
  CActModulePositionMCol() = default;
  ~CActModulePositionMCol() override;
};
