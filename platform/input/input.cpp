// The input object: enumeration of the pads and creation of device objects.

#include <vector>

#include "pf/input.h"
#include "platform/input/device_registry.h"
#include "platform/input/input_device.h"

namespace pf::input {

namespace {

// Pads are enumerated by copying their descriptions out of the registry before the first callback
// runs, and device objects are built around a shared Device looked up by id. The input object
// holds no state of its own, so what a caller configures or reads afterwards goes through the
// device object it was given.
class CInput final : public CInput8 {
 public:
  HResult EnumGamepads(bool attachedOnly, bool forceFeedbackOnly, EnumCallback callback,
                       void* context) override;
  HResult CreateDevice(InstanceId instance, CInputDevice8** out) override;
};

HResult CInput::EnumGamepads(bool attachedOnly, bool forceFeedbackOnly, EnumCallback callback,
                             void* context) {
  if (!callback) return E_INVALIDARG;
  // Listed from a snapshot, without any lock: the callback creates devices.
  std::vector<DeviceInstance> listed;
  for (const auto& pad : internal::Pads()) {
    if (forceFeedbackOnly && pad->desc.actuators == 0) continue;
    // A listed pad can still be unplugged before the callback reaches it; CreateDevice checks
    // again and returns kErrUnplugged then.
    if (attachedOnly && internal::Unplugged(*pad)) continue;
    internal::DescribeDevice(*pad, &listed.emplace_back());
  }
  for (const DeviceInstance& device : listed) {
    if (!callback(device, context)) break;
  }
  return S_OK;
}

HResult CInput::CreateDevice(InstanceId instance, CInputDevice8** out) {
  if (!out) return E_INVALIDARG;
  *out = nullptr;
  std::shared_ptr<internal::Device> device = internal::FindDevice(instance);
  if (!device) return kErrDeviceNotReg;
  // FindDevice also returns unplugged pads, so a known but absent pad is told apart from an id
  // that names nothing.
  if (internal::Unplugged(*device)) return kErrUnplugged;
  *out = new internal::CDeviceObject(std::move(device));
  return S_OK;
}

}  // namespace

HResult CInput8::Create(CInput8** out) {
  if (!out) return E_INVALIDARG;
  *out = new CInput;
  return S_OK;
}

}  // namespace pf::input
