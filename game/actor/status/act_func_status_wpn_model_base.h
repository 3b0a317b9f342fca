#pragma once
// CActFuncStatusWpnModelBase: the model ids of a weapon actor, one model id
// or 14 part ids with a variant byte each.

#include <cstdint>

#include "game/actor/status/act_func_status_model_base.h"

class CActFuncStatusWpnModelBase {
 public:
  virtual ~CActFuncStatusWpnModelBase() = default;
  virtual void Reset() = 0;
  virtual void SetPartId(int32_t part, int32_t id) = 0;
  virtual void SetId(int32_t id) = 0;
  virtual void SetPartVariant(int32_t part, int32_t variant) = 0;
  virtual int32_t GetPartId(int32_t part) = 0;
  virtual int32_t GetId() = 0;
  virtual int32_t GetPartVariant(int32_t part) = 0;
};
