#pragma once
// CActFuncStatusSukumiBase: the weapon-affinity function of a unit outside
// the affinity: no type (-1). Arguments: player slot, actor index,
// character id, side.

#include <cstdint>

class CActFuncStatusSukumiBase {
 public:
  virtual ~CActFuncStatusSukumiBase() = default;
  virtual void Reset() {}
  virtual void UpdateAffinity(int32_t, int32_t) {}
  virtual int32_t GetAffinityType(int32_t, int32_t) { return -1; }
  virtual bool IsEnabled(int32_t) { return false; }
};
