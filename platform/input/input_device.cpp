// The device object: configuration, acquisition, the event buffer, reads.
//
//   1. Life cycle and configuration
//   2. Descriptions
//   3. Acquisition
//   4. Polling and reading
//   5. Arrivals (called by the device)

#include "platform/input/input_device.h"

#include <algorithm>
#include <cstring>

#include "platform/input/input_effect.h"

namespace pf::input::internal {

namespace {

using Lock = std::lock_guard<std::mutex>;

// Gives each client its own view of a shared device: format, cooperative level and buffer size
// change only while unacquired, Acquire opens the way for reads, and changes of the device land in
// a ring through Arrive. A format must be set before Acquire, and a buffer size before
// GetDeviceData. Losing the foreground is noticed lazily, when CheckForeground runs inside a call
// or an arrival. The device's lock guards this state and is released before the backend is called,
// because reports take the same lock.
constexpr uint32_t kCoopKnown =
    kCoopExclusive | kCoopNonExclusive | kCoopForeground | kCoopBackground | kCoopNoWinKey;

const char* const kAxisNames[kMaxAxes] = {"X Axis",     "Y Axis",     "Z Axis", "X Rotation",
                                          "Y Rotation", "Z Rotation", "Slider", "Slider"};

uint32_t StateBytes(uint32_t format) {
  switch (static_cast<CInputDevice8::DataFormat>(format)) {
    case CInputDevice8::kKeyboard:
      return sizeof(KeyboardState);
    case CInputDevice8::kJoystick2:
      return sizeof(Joystick2State);
  }
  return 0;
}

}  // namespace

// --- 1. Life cycle and configuration ---

CDeviceObject::CDeviceObject(std::shared_ptr<Device> device) : device_(std::move(device)) {
  std::fill(std::begin(rangeLo_), std::end(rangeLo_), kDefaultRangeMin);
  std::fill(std::begin(rangeHi_), std::end(rangeHi_), kDefaultRangeMax);
  Lock hold(device_->lock);
  device_->objects.push_back(this);
}

CDeviceObject::~CDeviceObject() {
  // The device's list holds raw pointers, so the object has to leave it under the lock before its
  // memory goes; arrivals run under the same lock and never meet a dead entry.
  Lock hold(device_->lock);
  auto& objects = device_->objects;
  objects.erase(std::remove(objects.begin(), objects.end(), this), objects.end());
}

HResult CDeviceObject::SetDataFormat(DataFormat format) {
  const DataFormat own = device_->keyboard ? kKeyboard : kJoystick2;
  if (format != own) return E_INVALIDARG;
  Lock hold(device_->lock);
  if (device_->unplugged) return kErrUnplugged;
  // Runs before the acquired_ test, so an object whose window has gone behind counts as unacquired
  // and can be configured without an Unacquire.
  CheckForeground();
  if (acquired_) return kErrAcquired;
  format_ = static_cast<uint32_t>(format);
  return S_OK;
}

HResult CDeviceObject::SetCooperativeLevel(wnd::HWnd window, uint32_t flags) {
  const uint32_t access = flags & (kCoopExclusive | kCoopNonExclusive);
  const uint32_t focus = flags & (kCoopForeground | kCoopBackground);
  // Exactly one access flag and one focus flag must be given: both together, or neither, equal no
  // single constant and fail. Foreground also needs a window to compare against.
  if ((flags & ~kCoopKnown) != 0 || (access != kCoopExclusive && access != kCoopNonExclusive) ||
      (focus != kCoopForeground && focus != kCoopBackground) ||
      (focus == kCoopForeground && !window)) {
    return E_INVALIDARG;
  }
  Lock hold(device_->lock);
  if (device_->unplugged) return kErrUnplugged;
  CheckForeground();
  if (acquired_) return kErrAcquired;
  cooperation_ = flags;
  window_ = window;
  return S_OK;
}

HResult CDeviceObject::SetBufferSize(uint32_t events) {
  if (events > kMaxBufferSize) return E_INVALIDARG;
  Lock hold(device_->lock);
  if (device_->unplugged) return kErrUnplugged;
  CheckForeground();
  if (acquired_) return kErrAcquired;
  // Sized once here, so arrivals never allocate.
  ring_.assign(events, InputEvent{});
  // The old indices may lie beyond the new size, so they restart with it. A size of zero leaves
  // the ring empty and turns buffering off: Arrive drops changes and GetDeviceData returns
  // kErrNotBuffered.
  head_ = 0;
  queued_ = 0;
  overflow_ = false;
  return S_OK;
}

HResult CDeviceObject::SetAxisRange(uint32_t object, int32_t lo, int32_t hi) {
  if (lo >= hi) return E_INVALIDARG;
  // The low 24 bits name the object; attribute bits above do not.
  constexpr uint32_t kIdBits = 0x00FFFFFF;
  uint32_t axis = 0;
  // Running off the end leaves `axis` equal to the axis count, which the test below takes as not
  // found. The description never changes, so the search needs no lock.
  while (axis < device_->desc.axes &&
         (AxisObjectType(*device_, axis) & kIdBits) != (object & kIdBits)) {
    ++axis;
  }
  if (device_->keyboard || axis == device_->desc.axes) return E_INVALIDARG;
  Lock hold(device_->lock);
  if (device_->unplugged) return kErrUnplugged;
  // Allowed while acquired. Events already queued keep the scaling they arrived with, while
  // GetDeviceState applies the new range at once.
  rangeLo_[axis] = lo;
  rangeHi_[axis] = hi;
  return S_OK;
}

// --- 2. Descriptions ---

HResult CDeviceObject::GetCapabilities(DeviceCaps* caps) {
  if (!caps) return E_INVALIDARG;
  if (Unplugged(*device_)) return kErrUnplugged;
  const PadDesc& d = device_->desc;
  *caps = DeviceCaps{};
  caps->flags = kCapsAttached | (d.actuators > 0 ? kCapsForceFeedback : 0);
  caps->type = device_->keyboard ? kDevTypeKeyboard : kDevTypeGamepad;
  caps->axes = d.axes;
  caps->buttons = device_->keyboard ? kKeyCount : d.buttons;
  caps->povs = d.povs;
  return S_OK;
}

HResult CDeviceObject::EnumAxes(EnumAxesCallback callback, void* context) {
  if (!callback) return E_INVALIDARG;
  if (Unplugged(*device_)) return kErrUnplugged;
  // Without the lock: the callback sets ranges.
  for (uint32_t axis = 0; axis < device_->desc.axes; ++axis) {
    DeviceObject object;
    object.type = AxisObjectType(*device_, axis);
    object.offset = AxisOffset(axis);
    // The first axes are the ones with motors: on a pad with 6 axes and 2 actuators, axes 0 and 1
    // get the flag.
    object.flags = axis < device_->desc.actuators ? kObjFlagFfActuator : 0;
    object.name = kAxisNames[axis];
    if (!callback(object, context)) break;
  }
  return S_OK;
}

HResult CDeviceObject::GetDeviceInfo(DeviceInstance* info) {
  if (!info) return E_INVALIDARG;
  if (Unplugged(*device_)) return kErrUnplugged;
  DescribeDevice(*device_, info);
  return S_OK;
}

// --- 3. Acquisition ---

void CDeviceObject::CheckForeground() {
  if (!acquired_ || !(cooperation_ & kCoopForeground)) return;
  if (wnd::GetForegroundWindow() == window_) return;
  // Remembers that the caller did not ask for this, so AcquiredResult can tell a loss from a plain
  // unacquired object. The queued events go too.
  acquired_ = false;
  lost_ = true;
  EmptyBuffer();
}

HResult CDeviceObject::AcquiredResult() {
  CheckForeground();
  if (acquired_) return S_OK;
  if (lost_) {
    // The loss is reported once; a further call without a new Acquire gets kErrNotAcquired.
    lost_ = false;
    return kErrInputLost;
  }
  return kErrNotAcquired;
}

bool CDeviceObject::ExclusivelyAcquired() {
  CheckForeground();
  return acquired_ && (cooperation_ & kCoopExclusive);
}

void CDeviceObject::EmptyBuffer() {
  head_ = 0;
  queued_ = 0;
  overflow_ = false;
}

HResult CDeviceObject::Acquire() {
  Lock hold(device_->lock);
  if (device_->unplugged) return kErrUnplugged;
  if (format_ == 0) return kErrNotInitialized;
  // Must precede the acquired_ test, or an object that lost its window would be told kNoEffect
  // while it no longer receives anything.
  CheckForeground();
  if (acquired_) return kNoEffect;
  if ((cooperation_ & kCoopForeground) && wnd::GetForegroundWindow() != window_) {
    return kErrOtherAppHasPrio;
  }
  acquired_ = true;
  lost_ = false;
  // Unacquire leaves queued events in place, so they are dropped here and a new acquisition starts
  // with an empty buffer.
  EmptyBuffer();
  return S_OK;
}

HResult CDeviceObject::Unacquire() {
  Lock hold(device_->lock);
  if (device_->unplugged) return kErrUnplugged;
  CheckForeground();
  // An explicit Unacquire cancels a loss not yet reported: the next read returns kErrNotAcquired,
  // not kErrInputLost.
  lost_ = false;
  if (!acquired_) return kNoEffect;
  acquired_ = false;
  return S_OK;
}

// --- 4. Polling and reading ---

HResult CDeviceObject::Poll() {
  uint64_t round = 0;
  {
    Lock hold(device_->lock);
    round = ++device_->rounds;
    device_->polledSinceRead = true;
  }
  // No lock is held here: the backend may report changes from inside this call, and those take the
  // device's lock, which is not recursive.
  Backend().BeginRound(device_->id, round);
  // The state is judged after the round, so an unplug reported during it already shows in this
  // call's result.
  Lock hold(device_->lock);
  if (device_->unplugged) return kErrUnplugged;
  return AcquiredResult();
}

HResult CDeviceObject::GetDeviceData(std::span<InputEvent> events, uint32_t* count) {
  // `*count` is the capacity on entry and the number delivered on return, 0 on failure. Asking for
  // zero events is valid even with a null span; it still reports and clears an overflow.
  if (!count || *count > events.size() || (*count > 0 && !events.data())) {
    if (count) *count = 0;
    return E_INVALIDARG;
  }
  const uint32_t wanted = *count;
  *count = 0;
  uint64_t round = 0;
  {
    Lock hold(device_->lock);
    // A Poll and the read after it share one round. From a fresh device, Poll, read, read uses
    // rounds 1, 1 and 2. The flag belongs to the device, so a Poll through another of its objects
    // counts as well.
    if (device_->polledSinceRead) {
      device_->polledSinceRead = false;  // the Poll began this round
    } else {
      round = ++device_->rounds;
    }
  }
  if (round != 0) Backend().BeginRound(device_->id, round);
  Lock hold(device_->lock);
  if (device_->unplugged) return kErrUnplugged;
  // Tested before AcquiredResult, so an unbuffered object does not use up its one kErrInputLost
  // here.
  if (ring_.empty()) return kErrNotBuffered;
  const HResult acquired = AcquiredResult();
  if (Failed(acquired)) return acquired;
  const size_t n = std::min<size_t>(wanted, queued_);
  for (size_t i = 0; i < n; ++i) {
    events[i] = ring_[head_];
    // With 4 slots and head_ at 3, reading two events takes slots 3 and 0 and leaves head_ at 1.
    head_ = (head_ + 1) % ring_.size();
  }
  queued_ -= n;
  *count = static_cast<uint32_t>(n);
  // The read still delivers its events; S_FALSE only says that later ones were dropped since the
  // last successful read.
  const bool dropped = overflow_;
  overflow_ = false;
  return dropped ? S_FALSE : S_OK;
}

HResult CDeviceObject::GetDeviceState(uint32_t bytes, void* state) {
  if (!state) return E_INVALIDARG;
  Lock hold(device_->lock);
  // Without a format the size cannot be checked. Such an object can never have been acquired, so
  // the call fails below anyway.
  if (format_ != 0 && bytes != StateBytes(format_)) return E_INVALIDARG;
  if (device_->unplugged) return kErrUnplugged;
  const HResult acquired = AcquiredResult();
  if (Failed(acquired)) return acquired;
  if (device_->keyboard) {
    std::memcpy(state, device_->keys, sizeof(KeyboardState));
    return S_OK;
  }
  Joystick2State js{};
  for (uint32_t axis = 0; axis < device_->desc.axes; ++axis) {
    const int32_t value = ScaleAxis(device_->axes[axis], rangeLo_[axis], rangeHi_[axis]);
    // Written at the same offset that EnumAxes and the events give for this axis, so all three
    // agree.
    std::memcpy(reinterpret_cast<uint8_t*>(&js) + AxisOffset(axis), &value, sizeof(value));
  }
  for (uint32_t pov = 0; pov < kMaxPovs; ++pov) {
    js.pov[pov] = pov < device_->desc.povs ? device_->povs[pov] : kPovCentred;
  }
  std::memcpy(js.buttons, device_->buttons, sizeof(js.buttons));
  std::memcpy(state, &js, sizeof(js));
  return S_OK;
}

HResult CDeviceObject::CreateEffect(EffectType type, const EffectParams* params,
                                    CInputEffect8** out) {
  if (!out) return E_INVALIDARG;
  *out = nullptr;
  if (type != kConstantForce) return E_INVALIDARG;
  // Null parameters are accepted and give an effect with default values, to be filled in by
  // SetParameters.
  if (params && !EffectParamsValid(*device_, *params, kEpKnownParams, 0)) return E_INVALIDARG;
  if (Unplugged(*device_)) return kErrUnplugged;
  if (device_->keyboard || device_->desc.actuators == 0) return kErrUnsupported;
  const EffectParams initial = params ? *params : EffectParams{};
  *out = NewEffect(this, initial);
  EffectCall call;
  call.kind = EffectCall::Kind::kCreate;
  call.params = initial;
  // Only a successful creation is reported; the failures above return without the backend hearing
  // of them.
  Backend().EffectCalled(device_->id, call);
  return S_OK;
}

// --- 5. Arrivals ---

void CDeviceObject::Arrive(uint32_t offset, uint32_t data, uint32_t axis, uint32_t timestamp,
                           uint32_t sequence) {
  // An arrival can be what discovers the lost foreground; the change is then dropped along with
  // the queue.
  CheckForeground();
  if (!acquired_ || ring_.empty()) return;
  // A full ring drops the newest change and keeps the older ones, so what is queued stays in order
  // without gaps.
  if (queued_ == ring_.size()) {
    overflow_ = true;
    return;
  }
  if (axis < kMaxAxes) {
    data = static_cast<uint32_t>(
        ScaleAxis(static_cast<int32_t>(data), rangeLo_[axis], rangeHi_[axis]));
  }
  // With 4 slots, head_ at 3 and 2 queued, the event goes to slot 1.
  ring_[(head_ + queued_) % ring_.size()] = InputEvent{offset, data, timestamp, sequence};
  ++queued_;
}

}  // namespace pf::input::internal
