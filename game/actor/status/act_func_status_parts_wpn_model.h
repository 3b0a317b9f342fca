#pragma once
// CActFuncStatusPartsWpnModel: a weapon built from parts: 14 part ids (-1:
// none) and a variant byte per part (255: none).

#include "game/actor/status/act_func_status_wpn_model_base.h"

class CActFuncStatusPartsWpnModel : public CActFuncStatusWpnModelBase {
 public:
  void Reset() override {
    for (int32_t& id : partIds) id = -1;
    for (uint8_t& variant : variants) variant = 255;
  }
  void SetPartId(int32_t part, int32_t id) override {
    if (IsStatusModelPart(part)) partIds[part] = id;
  }
  void SetId(int32_t) override {}
  // Only the low byte is kept.
  void SetPartVariant(int32_t part, int32_t variant) override {
    if (IsStatusModelPart(part)) variants[part] = static_cast<uint8_t>(variant & 0xFF);
  }
  int32_t GetPartId(int32_t part) override { return IsStatusModelPart(part) ? partIds[part] : -1; }
  int32_t GetId() override { return -1; }
  int32_t GetPartVariant(int32_t part) override { return IsStatusModelPart(part) ? variants[part] : -1; }

  int32_t partIds[kStatusModelParts] = {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1};
  uint8_t variants[kStatusModelParts] = {255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255};
};
