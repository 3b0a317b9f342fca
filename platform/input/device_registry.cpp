// The input core's devices and the reports that change them.
//
//   1. State
//   2. Devices
//   3. Reports
//   4. Axis helpers

#include "platform/input/device_registry.h"

#include <algorithm>
#include <atomic>
#include <cstring>

#include "pf/os/time.h"
#include "platform/input/input_device.h"
#include "platform/input/script_input.h"
#include "platform/os/immortal.h"

namespace pf::input {

namespace {

using internal::Device;

// --- 1. State ---

struct Registry {
  // When both are needed, this lock is taken before a device's lock, as ResetForTests does. Code
  // that already holds a device lock must not take it, or the two orders can deadlock.
  std::mutex lock;  // guards the list and the keyboard pointer, never a device
  std::shared_ptr<Device> keyboard;
  // Unplugged pads stay in the list, so the indexes PadAt and PadIndex use don't shift until
  // ResetForTests clears it.
  std::vector<std::shared_ptr<Device>> pads;
  // Instance values are never reused, so an object kept past a reset never
  // names a new device.
  uint32_t nextId = 0x100;
  std::atomic<uint32_t> sequence{0};
};

// The id is fixed, so unlike a pad's, it names the new keyboard after a reset.
std::shared_ptr<Device> NewKeyboard() {
  auto keyboard = std::make_shared<Device>();
  keyboard->id = kSysKeyboard;
  keyboard->keyboard = true;
  keyboard->desc.productName = "Keyboard";
  return keyboard;
}

// Never destroyed: the program's exit-time destructors may still release
// their device objects.
Registry& R() {
  Registry& r = os::internal::Immortal<Registry>();
  // The static's initialiser runs once even with several threads calling, so the keyboard is set
  // before R() first returns.
  static const bool started = [&r] {
    r.keyboard = NewKeyboard();
    return true;
  }();
  (void)started;
  return r;
}

std::shared_ptr<Device> Keyboard() {
  Registry& r = R();
  std::lock_guard<std::mutex> hold(r.lock);
  return r.keyboard;
}

// One change of `device`, under its lock: every object gets it.
void Deliver(Device& device, uint32_t offset, uint32_t data, uint32_t axis) {
  // The counter is atomic because the caller holds a device lock and may not take the registry's
  // here. It is shared by all devices; fetch_add returns the old value, so the first change is
  // numbered 1.
  const uint32_t sequence = R().sequence.fetch_add(1, std::memory_order_relaxed) + 1;
  const uint32_t timestamp = os::TickCount();
  for (internal::CDeviceObject* object : device.objects) {
    object->Arrive(offset, data, axis, timestamp, sequence);
  }
}

// The pad `id` names, or null (also for the keyboard).
std::shared_ptr<Device> ReportingPad(InstanceId id) {
  std::shared_ptr<Device> pad = internal::FindDevice(id);
  if (!pad || pad->keyboard) return nullptr;
  return pad;
}

}  // namespace

namespace internal {

// --- 2. Devices ---

std::shared_ptr<Device> FindDevice(InstanceId id) {
  Registry& r = R();
  std::lock_guard<std::mutex> hold(r.lock);
  if (id == kSysKeyboard) return r.keyboard;
  for (const auto& pad : r.pads) {
    if (pad->id == id) return pad;
  }
  return nullptr;
}

// Returns a copy, so the caller can lock each device in turn without holding the registry lock.
std::vector<std::shared_ptr<Device>> Pads() {
  Registry& r = R();
  std::lock_guard<std::mutex> hold(r.lock);
  return r.pads;
}

bool Unplugged(Device& device) {
  std::lock_guard<std::mutex> hold(device.lock);
  return device.unplugged;
}

void DescribeDevice(const Device& device, DeviceInstance* info) {
  *info = DeviceInstance{};
  info->instance = device.id;
  info->type = device.keyboard ? kDevTypeKeyboard : kDevTypeGamepad;
  // AttachPad cut the name to fit.
  const std::string& name = device.desc.productName;
  std::memcpy(info->productName, name.c_str(), name.size() + 1);
  std::memcpy(info->instanceName, name.c_str(), name.size() + 1);
}

// PF_INPUT: only the script backend exists so far, so every name selects it.
IBackend& Backend() { return ScriptBackend(); }

}  // namespace internal

InstanceId AttachPad(const PadDesc& desc) {
  // Actuators sit on the lowest axes (see AxisObjectType), so a pad with 1 axis and 2 actuators is
  // refused with the null id.
  if (desc.buttons > kMaxButtons || desc.povs > kMaxPovs || desc.axes > kMaxAxes ||
      desc.actuators > std::min(desc.axes, kMaxActuators)) {
    return InstanceId{};
  }
  auto pad = std::make_shared<Device>();
  pad->desc = desc;
  // Leaves one byte for the terminating zero that DescribeDevice copies along with the name.
  if (pad->desc.productName.size() >= kNameBytes) pad->desc.productName.resize(kNameBytes - 1);
  Registry& r = R();
  std::lock_guard<std::mutex> hold(r.lock);
  // The id is set before the pad enters the list, so no lookup can meet a pad without one.
  pad->id = InstanceId{r.nextId++};
  r.pads.push_back(pad);
  return pad->id;
}

void UnplugPad(InstanceId id) {
  std::shared_ptr<Device> pad = ReportingPad(id);
  if (!pad) return;
  std::lock_guard<std::mutex> hold(pad->lock);
  // Only marks the pad: lookups still find it, but later reports for it are dropped.
  pad->unplugged = true;
}

InstanceId PadAt(uint32_t index) {
  Registry& r = R();
  std::lock_guard<std::mutex> hold(r.lock);
  return index < r.pads.size() ? r.pads[index]->id : InstanceId{};
}

int32_t PadIndex(InstanceId id) {
  Registry& r = R();
  std::lock_guard<std::mutex> hold(r.lock);
  for (size_t i = 0; i < r.pads.size(); ++i) {
    if (r.pads[i]->id == id) return static_cast<int32_t>(i);
  }
  return -1;
}

uint64_t PollRounds(InstanceId id) {
  std::shared_ptr<Device> device = internal::FindDevice(id);
  if (!device) return 0;
  std::lock_guard<std::mutex> hold(device->lock);
  return device->rounds;
}

void ResetForTests() {
  Registry& r = R();
  {
    std::lock_guard<std::mutex> hold(r.lock);
    // A report that fetched its device just before the reset still holds the old object; the mark
    // makes it return without delivering.
    auto retire = [](Device& device) {
      std::lock_guard<std::mutex> hold(device.lock);
      device.unplugged = true;
    };
    retire(*r.keyboard);
    for (const auto& pad : r.pads) retire(*pad);
    r.pads.clear();
    r.keyboard = NewKeyboard();
    r.sequence.store(0, std::memory_order_relaxed);
  }
  // Runs after the registry lock is released, since that mutex isn't recursive and any lookup made
  // under it would hang.
  internal::ScriptBackend().Reset();
}

// --- 3. Reports ---

void ReportKey(uint8_t key, bool down) {
  std::shared_ptr<Device> keyboard = Keyboard();
  std::lock_guard<std::mutex> hold(keyboard->lock);
  const uint8_t value = down ? kDown : 0;
  if (keyboard->unplugged || keyboard->keys[key] == value) return;
  keyboard->keys[key] = value;
  // kMaxAxes stands for "no axis": real axis numbers are below it.
  Deliver(*keyboard, key, value, kMaxAxes);
}

void ReportButton(InstanceId id, uint32_t button, bool down) {
  std::shared_ptr<Device> pad = ReportingPad(id);
  if (!pad) return;
  std::lock_guard<std::mutex> hold(pad->lock);
  const uint8_t value = down ? kDown : 0;
  // The range test must come before the array read. A repeated state is dropped, so objects see
  // changes only.
  if (pad->unplugged || button >= pad->desc.buttons || pad->buttons[button] == value) return;
  pad->buttons[button] = value;
  Deliver(*pad, ButtonOffset(button), value, kMaxAxes);
}

void ReportPov(InstanceId id, uint32_t angle) {
  std::shared_ptr<Device> pad = ReportingPad(id);
  if (!pad) return;
  // 35,999 is the largest angle taken; 36,000 is dropped, not wrapped to 0.
  if (angle != kPovCentred && angle >= 36'000) return;
  std::lock_guard<std::mutex> hold(pad->lock);
  if (pad->unplugged || pad->desc.povs == 0 || pad->povs[0] == angle) return;
  pad->povs[0] = angle;
  Deliver(*pad, kOffsetPov0, angle, kMaxAxes);
}

void ReportAxis(InstanceId id, uint32_t axis, int32_t position) {
  std::shared_ptr<Device> pad = ReportingPad(id);
  if (!pad) return;
  // Clamping comes before the comparison, so moving further past an end counts as no change.
  position = std::clamp(position, kAxisMin, kAxisMax);
  std::lock_guard<std::mutex> hold(pad->lock);
  if (pad->unplugged || axis >= pad->desc.axes || pad->axes[axis] == position) return;
  pad->axes[axis] = position;
  Deliver(*pad, AxisOffset(axis), static_cast<uint32_t>(position), axis);
}

namespace internal {

// --- 4. Axis helpers ---

int32_t ScaleAxis(int32_t position, int32_t lo, int32_t hi) {
  const int64_t steps = int64_t{kAxisMax} - kAxisMin;  // 65,535
  const int64_t at = int64_t{std::clamp(position, kAxisMin, kAxisMax)} - kAxisMin;
  const int64_t span = int64_t{hi} - lo;
  // Adding half the divisor rounds to nearest. With lo -1000, hi 1000 and at 32,768: (65,536,000 +
  // 32,767) / 65,535 = 1000, giving 0. The product needs 64 bits once span exceeds 32,768.
  return static_cast<int32_t>(lo + (at * span + steps / 2) / steps);
}

// With 2 actuators, axes 0 and 1 carry the actuator flag and the rest don't.
uint32_t AxisObjectType(const Device& pad, uint32_t axis) {
  return kObjAbsAxis | ObjInstance(axis) | (axis < pad.desc.actuators ? kObjFfActuator : 0);
}

}  // namespace internal

}  // namespace pf::input
