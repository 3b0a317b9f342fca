#pragma once
// CActPairStepless: the base of the pair kinds that leave most of the
// frame's steps alone; every step does nothing until the kind overrides it.

#include "game/actor/core/act_pair_base.h"

class CActPairStepless : public CActPairBase {
 public:
  void StepPreAction() override {}      // 14
  void StepAction() override {}         // 15
  void StepLateModel() override {}      // 16
  void StepPrePhysics() override {}     // 17
  void StepPostCollision() override {}  // 18
  void StepFinish() override {}         // 19
  void StepModel() override {}          // 20
  void StepLateFinish() override {}     // 21
};
