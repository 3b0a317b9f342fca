#pragma once
// The input core's devices: the keyboard and the attached pads, each with
// its state, its lock and its device objects. Not part of the platform's
// interface.

#include <memory>
#include <mutex>
#include <vector>

#include "pf/input.h"
#include "pf/input/backend.h"

namespace pf::input::internal {

class CDeviceObject;

// One device (the hardware). Its identity and description never change;
// everything below `lock` is read and written only under it, including the
// buffers and acquisition of its objects.
struct Device {
  InstanceId id;
  bool keyboard = false;
  PadDesc desc;  // the backend's description (the keyboard: only its name)

  std::mutex lock;
  bool unplugged = false;
  uint64_t rounds = 0;
  // A Poll began the current round and no GetDeviceData has closed it.
  bool polledSinceRead = false;
  int32_t axes[kMaxAxes] = {};  // positions, kAxisMin..kAxisMax
  uint32_t povs[kMaxPovs] = {kPovCentred, kPovCentred, kPovCentred, kPovCentred};
  uint8_t buttons[kMaxButtons] = {};
  uint8_t keys[kKeyCount] = {};
  std::vector<CDeviceObject*> objects;  // alive device objects of this device
};

// The device `id` names (the keyboard or a pad, also an unplugged one), or
// null.
std::shared_ptr<Device> FindDevice(InstanceId id);
// The pads in attach order.
std::vector<std::shared_ptr<Device>> Pads();

// Whether the device is unplugged (takes its lock).
bool Unplugged(Device& device);

// GetDeviceInfo's and EnumGamepads' description of a device.
void DescribeDevice(const Device& device, DeviceInstance* info);

// The configured backend.
IBackend& Backend();

// Position of an axis in the range lo..hi (kAxisMin -> lo, kAxisMax -> hi,
// rounded to nearest).
int32_t ScaleAxis(int32_t position, int32_t lo, int32_t hi);

// The object type of a pad's axis i (EnumAxes, SetAxisRange).
uint32_t AxisObjectType(const Device& pad, uint32_t axis);

}  // namespace pf::input::internal
