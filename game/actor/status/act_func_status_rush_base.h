#pragma once
// CActFuncStatusRushBase: the rush function of a unit without rush: no
// timer, no target.

class CActDataBase;

class CActFuncStatusRushBase {
 public:
  virtual ~CActFuncStatusRushBase() = default;
  virtual void Reset() {}
  virtual void StartTimer(float) {}
  virtual bool StepTimer(float) { return false; }
  virtual bool IsTimerActive() { return false; }
  virtual void SetTarget(CActDataBase*) {}
  virtual CActDataBase* GetTarget() { return nullptr; }
  virtual void ClearTarget() {}
  virtual bool IsEnabled() { return false; }
  virtual bool IsSpare() { return false; }
};
