/*
 * Stores a single id and answers -1 to part queries whatever the index; setting a part id is
 * ignored and leaves modelId unchanged.
 */
#pragma once
// CActFuncStatusModel: one model id (-1: none); no parts.

#include "game/actor/status/act_func_status_model_base.h"

class CActFuncStatusModel : public CActFuncStatusModelBase {
 public:
  void Reset() override { modelId = -1; }
  void SetPartId(int32_t, int32_t) override {}
  void SetId(int32_t id) override { modelId = id; }
  int32_t GetPartId(int32_t) override { return -1; }
  int32_t GetId() override { return modelId; }
  int32_t GetPartVariant(int32_t) override { return -1; }

  int32_t modelId = -1;
};
