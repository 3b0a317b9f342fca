#pragma once
// CActFuncStatusSpiritBase: the spirit function of a unit without a spirit
// gauge: nothing changes, the level is 0.

#include <cstdint>

class CActFuncStatusSpiritBase {
 public:
  virtual ~CActFuncStatusSpiritBase() = default;
  virtual void Reset() {}
  virtual void StartTimer(float) {}
  virtual bool StepTimer(float) { return true; }
  virtual bool IsTimerActive() { return false; }
  virtual void Add(float, bool) {}
  virtual void Fill() {}
  virtual int32_t GetMaxLevel() { return 0; }
  virtual int32_t GetLevel() { return 0; }
  virtual void GetLevelTo(int32_t* out) { *out = -1; }
  virtual void SetLevel(int32_t) {}
  virtual bool IsEmpty() { return false; }
  virtual bool IsEnabled() { return false; }
};
