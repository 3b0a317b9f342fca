/*
 * Keeps one model id for the whole weapon: SetId stores it unchecked, Reset returns it to -1, and
 * the part calls store nothing and answer -1.
 */
#pragma once
// CActFuncStatusWpnModel: a weapon actor's one model id (-1: none).

#include "game/actor/status/act_func_status_wpn_model_base.h"

class CActFuncStatusWpnModel : public CActFuncStatusWpnModelBase {
 public:
  void Reset() override { modelId = -1; }
  void SetPartId(int32_t, int32_t) override {}
  void SetId(int32_t id) override { modelId = id; }
  void SetPartVariant(int32_t, int32_t) override {}
  int32_t GetPartId(int32_t) override { return -1; }
  int32_t GetId() override { return modelId; }
  int32_t GetPartVariant(int32_t) override { return -1; }

  int32_t modelId = -1;
};
