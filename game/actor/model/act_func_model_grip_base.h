#pragma once
// CActFuncModelGripBase: the grip object of weapon model templates whose
// weapon is held in one hand. It holds nothing and changes no pose;
// CActFuncModelGrip overrides it.

#include <cstdint>

class CActModelObjectBase;
class CActModuleStatusBase;

class CActFuncModelGripBase {
 public:
  CActFuncModelGripBase() = default;
  virtual ~CActFuncModelGripBase() = default;

  virtual void Init(CActModuleStatusBase* /*status*/) {}
  virtual void Release() {}
  // Re-poses the weapon between its holder's hands; true when it did.
  virtual bool Update(CActModelObjectBase* /*object*/, int32_t /*detail*/) { return false; }
};
