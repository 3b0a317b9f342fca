#pragma once
// hxgl::CSystemCallBack: the interface through which the system object
// calls back a library when it releases its resources (device reset or
// shutdown), so the library can drop what it built on them.

namespace hxgl {

class CSystemCallBack {
 public:
  // Slot 0.
  virtual ~CSystemCallBack() = default;
  // Slot 1: runs on the thread that releases the system's resources.
  virtual void OnRelease() = 0;

  CSystemCallBack(const CSystemCallBack&) = delete;
  CSystemCallBack& operator=(const CSystemCallBack&) = delete;

 protected:
  CSystemCallBack() = default;
};

}  // namespace hxgl
