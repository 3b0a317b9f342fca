#pragma once
// CActFuncStatusAwakeBase: the awakening function of a unit that cannot
// awaken. The gauge lives in the player's battle record; the actor keeps
// only the awakening hit count. Arguments end with the actor index and
// the character id.

#include <cstdint>

class CActFuncStatusAwakeBase {
 public:
  virtual ~CActFuncStatusAwakeBase() = default;
  virtual void Reset() {}
  virtual void Start(int32_t, int32_t) {}
  virtual bool AddGauge(float, int32_t, int32_t) { return false; }
  virtual bool Step(bool, int32_t, int32_t) { return true; }
  virtual bool IsAwake(int32_t, int32_t) { return false; }
  virtual bool IsGaugeEmpty(int32_t, int32_t) { return false; }
  virtual bool IsGaugeFull(int32_t, int32_t) { return false; }
  virtual bool IsEnabled() { return false; }
  virtual void ClearCount() {}
  virtual void AddCount(int32_t) {}
  virtual int32_t GetCount() { return 0; }
};
