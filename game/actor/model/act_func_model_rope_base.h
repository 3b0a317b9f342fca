#pragma once
// CActFuncModelRopeBase: the rope object of weapon model templates whose
// weapon has no flexible part. It holds nothing and changes no pose;
// CActFuncModelRope overrides it.

#include <cstdint>

class CActModelObjectBase;
class CActModuleStatusBase;

class CActFuncModelRopeBase {
 public:
  CActFuncModelRopeBase() = default;
  virtual ~CActFuncModelRopeBase() = default;

  // Binds the rope to the weapon's Status module when its model is loaded.
  virtual void Init(CActModuleStatusBase* /*status*/) {}
  virtual void Release() {}
  // Bends the model object's bones after animation; true when it changed
  // the pose.
  virtual bool Update(CActModelObjectBase* /*object*/, int32_t /*detail*/) { return false; }
};
