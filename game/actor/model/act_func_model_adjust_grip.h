#pragma once
// CActFuncModelAdjustGrip: the adjuster level of characters that hold a
// weapon by the grip, under the body-type adjuster. It keeps the motion
// adjuster's fields (the status, the word, the motion object and the
// option byte, which the grip uses as a counter) and moves no node itself.

#include <cstdint>

#include "game/actor/model/act_func_model_adjust_add_motion.h"

class CActFuncModelAdjustGrip : public CActFuncModelAdjustAddMotion {
 public:
  CActFuncModelAdjustGrip() = default;
  ~CActFuncModelAdjustGrip() override = default;

  void Setup(CActModuleStatusBase* s, int32_t c) override { CActFuncModelAdjustAddMotion::Setup(s, c); }
  // The status and the counter cleared; the word and the motion object
  // stay.
  void Reset() override { CActFuncModelAdjustAddMotion::Reset(); }
  void Apply(CActModelObjectBase* /*object*/, int32_t /*detail*/) override {}
};
