#pragma once
// hxgl::IDX9DeviceLostResolver: told around the reset that recovers a lost
// device, so its owner can drop and rebuild what the reset cannot keep.

namespace hxgl {

class CDX9GraphicsDevice;

class IDX9DeviceLostResolver {
 public:
  // Before the recovery reset (once per attempt).
  virtual void OnDeviceLost(CDX9GraphicsDevice* device) = 0;
  // After a recovery reset that succeeded.
  virtual void OnDeviceReset(CDX9GraphicsDevice* device) = 0;

 protected:
  IDX9DeviceLostResolver() = default;
  ~IDX9DeviceLostResolver() = default;
};

}  // namespace hxgl
