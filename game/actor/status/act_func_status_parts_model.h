#pragma once
// CActFuncStatusPartsModel: the 14 part ids of a model built from parts
// (-1: none); no single model id.

#include "game/actor/status/act_func_status_model_base.h"

class CActFuncStatusPartsModel : public CActFuncStatusModelBase {
 public:
  void Reset() override {
    for (int32_t& id : partIds) id = -1;
  }
  void SetPartId(int32_t part, int32_t id) override {
    if (IsStatusModelPart(part)) partIds[part] = id;
  }
  void SetId(int32_t) override {}
  int32_t GetPartId(int32_t part) override { return IsStatusModelPart(part) ? partIds[part] : -1; }
  int32_t GetId() override { return -1; }
  int32_t GetPartVariant(int32_t) override { return 0; }

  int32_t partIds[kStatusModelParts] = {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1};
};
