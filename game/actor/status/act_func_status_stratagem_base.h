#pragma once
// CActFuncStatusStratagemBase: no stratagem gauge.

class CActFuncStatusStratagemBase {
 public:
  virtual ~CActFuncStatusStratagemBase() = default;
  virtual void Reset() {}
  virtual bool Add(float) { return false; }
  virtual bool IsEnabled() { return false; }
};
