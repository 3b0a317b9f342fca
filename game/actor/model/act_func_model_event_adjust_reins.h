#pragma once
// CActFuncModelEventAdjustReins: the reins adjuster of event scenes: the
// actor whose hands hold the reins is named by the scene (SetReinsEvent).

#include <cstdint>

#include "game/actor/model/act_func_model_adjust_base.h"

class CActFuncModelEventAdjustReins : public CActFuncModelAdjustBase {
 public:
  CActFuncModelEventAdjustReins() = default;
  ~CActFuncModelEventAdjustReins() override = default;

  void Setup(CActModuleStatusBase* s, int32_t) override { status = s; }
  void SetReinsEvent(bool on, int32_t actor) override {
    enabled = on ? 1 : 0;
    holder = actor;
  }

  // While enabled with a holder that is in play: the rein ends go to the
  // holder's hands when it is drawn, and the skin palette is rebuilt.
  void Apply(CActModelObjectBase* object, int32_t detail) override;

  CActModuleStatusBase* status = nullptr;
  int32_t holder = -1;  // the holding actor's index
  uint8_t enabled = 0;
};
