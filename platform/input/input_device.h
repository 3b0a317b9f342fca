#pragma once
// The input core's device object: CInputDevice8 with its format,
// cooperative level, buffer, axis ranges and acquisition. Not part of the
// platform's interface.

#include <memory>
#include <vector>

#include "pf/input.h"
#include "platform/input/device_registry.h"

namespace pf::input::internal {

class CDeviceObject final : public CInputDevice8 {
 public:
  explicit CDeviceObject(std::shared_ptr<Device> device);
  ~CDeviceObject() override;

  HResult SetDataFormat(DataFormat format) override;
  HResult SetCooperativeLevel(wnd::HWnd window, uint32_t flags) override;
  HResult SetBufferSize(uint32_t events) override;
  HResult SetAxisRange(uint32_t object, int32_t lo, int32_t hi) override;
  HResult GetCapabilities(DeviceCaps* caps) override;
  HResult EnumAxes(EnumAxesCallback callback, void* context) override;
  HResult GetDeviceInfo(DeviceInstance* info) override;
  HResult Acquire() override;
  HResult Unacquire() override;
  HResult Poll() override;
  HResult GetDeviceData(std::span<InputEvent> events, uint32_t* count) override;
  HResult GetDeviceState(uint32_t bytes, void* state) override;
  HResult CreateEffect(EffectType type, const EffectParams* params, CInputEffect8** out) override;

  // --- Called by the device and the effects, under the device's lock ---

  // One change of the device. `axis` is the axis index for an axis change
  // (data is then the position, scaled here to this object's range), else
  // kMaxAxes.
  void Arrive(uint32_t offset, uint32_t data, uint32_t axis, uint32_t timestamp,
              uint32_t sequence);
  // Acquired exclusively, after the foreground check.
  bool ExclusivelyAcquired();

  Device& device() { return *device_; }

 private:
  // Unacquires a foreground object whose window is no longer in front.
  void CheckForeground();
  // The failure for a call that needs acquisition, S_OK when acquired.
  HResult AcquiredResult();
  void EmptyBuffer();

  const std::shared_ptr<Device> device_;
  // Under device_->lock:
  uint32_t format_ = 0;  // 0 until SetDataFormat, else a DataFormat
  uint32_t cooperation_ = kCoopNonExclusive | kCoopBackground;
  wnd::HWnd window_;
  bool acquired_ = false;
  bool lost_ = false;      // unacquired by a window change, not reported yet
  bool overflow_ = false;  // events dropped since the last read
  int32_t rangeLo_[kMaxAxes];
  int32_t rangeHi_[kMaxAxes];
  std::vector<InputEvent> ring_;  // the buffer, sized by SetBufferSize
  size_t head_ = 0;
  size_t queued_ = 0;
};

}  // namespace pf::input::internal
