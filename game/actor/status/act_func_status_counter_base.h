#pragma once
// CActFuncStatusCounterBase: the counter function of a unit without
// counters: no partners. `which`: false partner A, true partner B.

class CActDataBase;

class CActFuncStatusCounterBase {
 public:
  virtual ~CActFuncStatusCounterBase() = default;
  virtual void Reset() {}
  virtual void SetPartner(CActDataBase*, bool) {}
  virtual CActDataBase* GetPartner(bool) { return nullptr; }
  virtual void ClearPartner(bool) {}
  virtual bool IsEnabled() { return false; }
  virtual bool HasPartner(bool which) { return GetPartner(which) != nullptr; }
};
