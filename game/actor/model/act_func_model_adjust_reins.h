#pragma once
// CActFuncModelAdjustReins: the pose adjuster of horses: it moves the two
// rein end nodes to the rider's hands. It binds only to a mount's status
// (kinds 46, 47, 48 and 90).

#include "game/actor/core/act_module_status_base.h"
#include "game/actor/core/actor_queries.h"
#include "game/actor/model/act_func_model_adjust_base.h"

class CActFuncModelAdjustReins : public CActFuncModelAdjustBase {
 public:
  CActFuncModelAdjustReins() = default;
  ~CActFuncModelAdjustReins() override = default;

  void Setup(CActModuleStatusBase* s, int32_t) override {
    status = s != nullptr && IsVehicleKind(s->kind) ? s : nullptr;
  }

  CActModuleStatusBase* status = nullptr;
};
