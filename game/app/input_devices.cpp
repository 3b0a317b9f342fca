/*
 * Turns DirectInput pads and a keyboard into per-frame state that the game reads by pad index or
 * key code. InitInputState opens the devices through the interface made by CreateDirectInput, so
 * that call has to come first. After that, PollInputDevices is the per-frame step: it applies a
 * pending clear, drains each device's buffered events into levels, press and release edges and
 * repeat pulses, and the readers look only at those stored results. Everything lives in one static
 * InputState reached through an atomic pointer; while it is null, the readers return neutral
 * values. Vibration goes the other way, through one constant-force parameter record shared by the
 * pads.
 */
#include "game/app/input_devices.h"

// Sections: the state, creation and release, polling, the readers,
// vibration.

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/core/i_pad_devices.h"
#include "game/app/device_lost_resolver.h"
#include "game/app/input_maps.h"
#include "pf/os/system.h"
#include "pf/os/time.h"

namespace in = pf::input;

namespace {

// --------------------------------------------------------------- the state ---

InputState g_storage;
// Null until set-up and again after ReleaseInputState. It only ever points at g_storage, so
// clearing it hides the state without freeing memory.
std::atomic<InputState*> g_state{nullptr};

// DirectInput gives force feedback only to an exclusive device. A foreground device loses its
// acquisition when the window loses focus, which is why the polls call Acquire again after a
// failure.
constexpr uint32_t kCoopLevel = in::kCoopExclusive | in::kCoopForeground;
// Stick axes report -255 to 255; ReadAxes divides by the same 255, so the two must change
// together.
constexpr int32_t kAxisRange = 255;
constexpr uint32_t kMaxSlot = 7;
constexpr int32_t kNominal = in::kNominalMax;
// One frame at 60 Hz, in the microseconds that effect durations use.
constexpr uint32_t kFrameMicroseconds = 16'667;

// Repeat: the first press, then once the hold passes `first`, then every
// `next - first` seconds.
struct RepeatRule {
  // Both are hold times in seconds since the press.
  double first;
  double next;
};
// Pulses come at the press, at 0.27 s, then about every 0.07 s. At 60 polls a second that is the
// 1st poll, the 17th, the 21st, and every 5th after it, because a pulse can only fall on a poll.
constexpr RepeatRule kButtonRepeat{0.27, 0.34};
constexpr RepeatRule kKeyRepeat{0.26666, 0.33332};

// Without a high-resolution counter the timers never advance; the hold is
// then marked below zero so that only its first frame repeats.
constexpr double kUntimedHold = -1.0;

// Advances one control's hold timer and tells whether this poll pulses. Call it only while the
// control is held, and put the timer back to 0 on release, because 0 is the mark of a new press.
bool StepRepeat(double* timer, double dt, bool timed, const RepeatRule& rule) {
  double& t = *timer;
  if (t == 0.0) {
    t = timed ? dt : kUntimedHold;
    return true;
  }
  // The timer stays at -1 here, so no further pulse comes until the release puts it back to 0.
  if (!timed) return false;
  if (t < rule.first) {
    t += dt;
    // True on the one step that crosses `first`; from then on the branch below takes over.
    return t >= rule.first;
  }
  t += dt;
  if (t < rule.next) return false;
  // Going back to `first` rather than 0 gives the short interval; 0 would read as a new press.
  // Time past `next` is dropped, not carried over.
  t = rule.first;
  return true;
}

// Resets the timer and begins measuring. Without a high-resolution counter it stays not valid,
// which ReadTimer and StepRepeat both take into account.
void StartTimer(InputTimer* timer) {
  *timer = InputTimer{};
  if (!pf::os::HasQpc()) {
    pf::os::DebugOutput("System does not support high resolution timers\n");
    return;
  }
  timer->frequency = pf::os::QpcFrequency();
  timer->inverseFrequency = 1.0 / static_cast<double>(timer->frequency);
  // Starting from the current count keeps the first ReadTimer from returning the whole time since
  // the counter began.
  timer->last = pf::os::QpcNow();
  timer->valid = true;
}

// Seconds since the previous read. Reading moves the mark, so each poll reads a timer once and
// uses that one value for all its controls.
double ReadTimer(InputTimer* timer) {
  if (!timer->valid) {
    pf::os::DebugOutput("PCTimer class not initialised.\n");
    return 0.0;
  }
  const int64_t now = pf::os::QpcNow();
  const double dt = static_cast<double>(now - timer->last) * timer->inverseFrequency;
  timer->last = now;
  return dt;
}

// Buffered input reports changes only, so a key held across the clear reads as up until its next
// event arrives.
void ClearKeys(InputState* s) {
  std::memset(s->events, 0, sizeof(s->events));
  std::memset(s->keys, 0, sizeof(s->keys));
  std::memset(s->previousKeys, 0, sizeof(s->previousKeys));
  std::memset(s->keyPressed, 0, sizeof(s->keyPressed));
  std::memset(s->keyReleased, 0, sizeof(s->keyReleased));
  std::memset(s->keyRepeat, 0, sizeof(s->keyRepeat));
  std::fill(std::begin(s->keyTimers), std::end(s->keyTimers), 0.0);
}

void InitInputDevice(InputDevice* d) {
  // All-zero bytes also serve as 0.0 for the float and double fields, so levels, edges and hold
  // timers start as released.
  std::memset(static_cast<void*>(d), 0, sizeof(*d));
  d->deadZone = kInputDeadZone;
  d->axisCount = kInputAxisCount;
}

void ApplyClearRequest(InputState* s) {
  // The exchange takes the request exactly once; one made during the clearing stays set for the
  // next poll.
  if (!s->clearRequested.exchange(false, std::memory_order_acq_rel)) return;
  ClearKeys(s);
  for (int32_t i = 0; i < s->deviceCount; ++i) {
    InputDevice* d = s->devices[i];
    // Axes are read back from the device later in the same PollInputDevices, while a held button
    // stays up until its next event.
    std::fill(std::begin(d->axes), std::end(d->axes), 0.0f);
    std::fill(std::begin(d->buttons), std::end(d->buttons), 0.0f);
  }
}

// ---------------------------------------------------- creation and release ---

void ReleaseInterface(in::CInputDevice8*& device) {
  if (device == nullptr) return;
  // DirectInput wants a device unacquired before its last release. The reference parameter lets
  // the caller's own slot be nulled, so a repeated call does nothing.
  device->Unacquire();
  device->Release();
  device = nullptr;
}

// Enumeration callback that opens a pad and gives it a record. It returns true even on failure, so
// one pad that cannot be opened does not end the search for others.
bool AddGamePad(const in::DeviceInstance& instance, void* context) {
  auto* s = static_cast<InputState*>(context);
  in::CInput8* input = GetDeviceContext()->input;
  in::CInputDevice8* device = nullptr;
  if (input->CreateDevice(instance.instance, &device) != pf::S_OK) return true;
  int32_t free = -1;
  for (int32_t i = 0; i < kInputPadCapacity; ++i) {
    if (s->inUse[i] == 0) {
      free = i;
      break;
    }
  }
  if (free < 0 || s->deviceCount >= kInputPadCapacity) {
    // A pad beyond the second is enumerated, not kept.
    device->Release();
    return true;
  }
  // The record comes from the first free slot, while interfaces and devices are packed by
  // deviceCount. The packed position is the pad index used by the readers, the polls and the
  // effects.
  s->inUse[free] = 1;
  InitInputDevice(&s->records[free]);
  s->interfaces[s->deviceCount] = device;
  s->devices[s->deviceCount] = &s->records[free];
  ++s->deviceCount;
  return true;
}

struct AxisRangeContext {
  in::CInputDevice8* device;
  InputDevice* record;
};

// Gives one axis its range and counts the force-feedback actuators, a number StartVibration later
// uses to choose between one motor and two.
bool SetAxisRange(const in::DeviceObject& object, void* context) {
  auto* c = static_cast<AxisRangeContext*>(context);
  if (c->device->SetAxisRange(object.type, -kAxisRange, kAxisRange) != pf::S_OK) return false;
  if ((object.flags & in::kObjFlagFfActuator) != 0) ++c->record->actuatorCount;
  return true;
}

// Callback of the second enumeration. It finds the already opened pad by its instance id and
// attaches one effect to it; devices that match no open pad are passed over.
bool CreateVibrationEffect(const in::DeviceInstance& instance, void* context) {
  auto* s = static_cast<InputState*>(context);
  for (int32_t i = 0; i < s->deviceCount; ++i) {
    in::DeviceInstance info;
    if (s->interfaces[i]->GetDeviceInfo(&info) != pf::S_OK || info.instance != instance.instance) continue;
    // A pad listed twice keeps its first effect, so none is leaked by overwriting.
    if (s->effects[i] != nullptr) return true;
    in::CInputEffect8* effect = nullptr;
    if (s->interfaces[i]->CreateEffect(in::kConstantForce, &s->constantForce, &effect) == pf::S_OK) {
      s->effects[i] = effect;
      // Set only when the effect exists; EffectOf and QueryPads rely on this flag.
      s->devices[i]->vibration = 1;
    }
    return true;
  }
  return true;
}

// Opens the pads, configures each, then adds vibration. It expects empty slots and a zero
// deviceCount, as InitInputState leaves them. No pad is acquired here: the first poll fails,
// acquires it, and data follows on a later poll.
bool EnumerateGamePads(InputState* s) {
  CDeviceLostResolver* context = GetDeviceContext();
  in::CInput8* input = context->input;
  if (input == nullptr) return false;
  input->EnumGamepads(true, false, &AddGamePad, s);
  for (int32_t b = 0; b < s->deviceCount; ++b) {
    in::CInputDevice8* device = s->interfaces[b];
    InputDevice* record = s->devices[b];
    device->SetDataFormat(in::CInputDevice8::kJoystick2);
    device->SetCooperativeLevel(context->window, kCoopLevel);
    // Without a buffer size DirectInput queues no events and GetDeviceData has nothing to give. It
    // must be set before the device is acquired.
    device->SetBufferSize(kInputEventCapacity);
    in::DeviceCaps caps;
    device->GetCapabilities(&caps);
    AxisRangeContext axes{device, record};
    device->EnumAxes(&SetAxisRange, &axes);
    in::DeviceInstance info;
    if (device->GetDeviceInfo(&info) == pf::S_OK) {
      std::memcpy(record->productName, info.productName, sizeof(record->productName));
      record->productName[sizeof(record->productName) - 1] = '\0';
    }
    // The clamps keep later loops inside the fixed button and hat arrays, whatever count the
    // driver reports.
    record->buttonCount = static_cast<int32_t>(std::min<uint32_t>(caps.buttons, in::kMaxButtons));
    record->povCount = static_cast<int32_t>(std::min<uint32_t>(caps.povs, in::kMaxPovs));
    record->deadZone = kInputDeadZone;
    if (static_cast<uint32_t>(b) < kMaxSlot) record->slot = static_cast<uint8_t>(b);
    StartTimer(&record->timer);
  }
  s->effectCount = s->deviceCount;
  // Must come before the enumeration below, whose callback creates the effects from this record.
  SetupConstantForce();
  input->EnumGamepads(true, true, &CreateVibrationEffect, s);
  return true;
}

// On failure s->keyboard stays null and polling skips the keyboard, so the game still runs with
// pads alone.
bool CreateKeyboardDevice(InputState* s) {
  CDeviceLostResolver* context = GetDeviceContext();
  if (context->input == nullptr) return false;
  in::CInputDevice8* keyboard = nullptr;
  if (context->input->CreateDevice(in::kSysKeyboard, &keyboard) != pf::S_OK) return false;
  s->block.keyboardPolled = 0;
  // Format and buffer size come before Acquire, since DirectInput refuses to change them on an
  // acquired device. Acquire is tested with Failed because its S_FALSE, already acquired, is also
  // a success.
  if (keyboard->SetDataFormat(in::CInputDevice8::kKeyboard) != pf::S_OK ||
      keyboard->SetCooperativeLevel(context->window, kCoopLevel) != pf::S_OK ||
      keyboard->SetBufferSize(kInputEventCapacity) != pf::S_OK || pf::Failed(keyboard->Acquire())) {
    // A keyboard set up half-way is not kept.
    keyboard->Release();
    return false;
  }
  s->keyboard = keyboard;
  return true;
}

// ----------------------------------------------------------------- polling ---

void NoData(InputDevice* d) {
  // Rolls the present levels into the previous ones and clears the edges, leaving buttons and hat
  // as they are. A failed poll stops there; a good one runs this first and then applies its
  // events.
  std::memcpy(d->previousButtons, d->buttons, sizeof(d->buttons));
  std::fill(std::begin(d->pressed), std::end(d->pressed), 0.0f);
  std::fill(std::begin(d->released), std::end(d->released), 0.0f);
  std::memcpy(d->previousPov, d->pov, sizeof(d->pov));
}

uint8_t PovBit(uint32_t angle) {
  // Angles are hundredths of a degree clockwise from up. Each quarter includes its lower bound, so
  // 4,500 is right and 31,500 is up again; a diagonal gives one direction, not two.
  if (angle < 4'500 || angle > 31'499) return kPovUp;
  if (angle < 13'500) return kPovRight;
  if (angle < 22'500) return kPovDown;
  return kPovLeft;
}

// The game's axis order over the pad state's fields.
void ReadAxes(InputDevice* d, const in::Joystick2State& state) {
  // The order is fixed by position: index 3 is rz, 4 is ry and 5 is rx. Axis numbers given to
  // GetAxisValue and NormalizeAxis follow it.
  const int32_t fields[kInputAxisCount] = {state.x,  state.y,  state.z,         state.rz,
                                           state.ry, state.rx, state.slider[0], state.slider[1]};
  for (int32_t i = 0; i < kInputAxisCount; ++i) d->axes[i] = static_cast<float>(fields[i]) / 255.0f;
}

bool IsIgnoredKey(uint32_t code) {
  switch (code) {
    case in::kDikCapital: case in::kDikNumLock: case in::kDikScroll: case in::kDikKana:
    case in::kDikAbntC1: case in::kDikConvert: case in::kDikNoConvert: case in::kDikKanji:
    case in::kDikSysRq: case in::kDikPause:
      return true;
    default:
      // Codes from 219 up are dropped along with the keys listed above; they never reach the key
      // tables.
      return code > 218;
  }
}

}  // namespace

// The acquire load pairs with the release stores of the pointer.
InputState* GetInputState() { return g_state.load(std::memory_order_acquire); }

bool CreateDirectInput(CDeviceLostResolver* context) {
  if (context == nullptr) return false;
  // An existing interface counts as success, so graphics start-up can run again without creating a
  // second one.
  if (context->input != nullptr) return true;
  return in::CInput8::Create(&context->input) == pf::S_OK;
}

void ReleaseDirectInput(CDeviceLostResolver* context) {
  if (context == nullptr || context->input == nullptr) return;
  context->input->Release();
  context->input = nullptr;
}

void EnsureInputState() {
  if (GetInputState() != nullptr) return;
  // Stored before InitInputState, whose release step then finds only null device pointers and does
  // nothing.
  g_state.store(&g_storage, std::memory_order_release);
  InitInputState();
}

void InitInputState() {
  InputState* s = &g_storage;
  // A second start-up lets go of the devices of the first.
  if (GetInputState() != nullptr) ReleaseInputDevices();
  g_state.store(s, std::memory_order_release);
  // Old state goes before enumeration, because AddGamePad appends at deviceCount and searches
  // inUse for a free record.
  s->block = InputStateBlock{};
  std::fill(std::begin(s->interfaces), std::end(s->interfaces), nullptr);
  std::fill(std::begin(s->devices), std::end(s->devices), nullptr);
  std::fill(std::begin(s->effects), std::end(s->effects), nullptr);
  std::fill(std::begin(s->inUse), std::end(s->inUse), 0);
  s->deviceCount = 0;
  s->effectCount = 0;
  s->keyboard = nullptr;
  s->clearRequested.store(false, std::memory_order_relaxed);
  EnumerateGamePads(s);
  ClearKeys(s);
  CreateKeyboardDevice(s);
  StartTimer(&s->keyboardTimer);
  SetPad1KeyDefaults();
  SetPadLayoutDefaults(0);
  SetPad2KeyDefaults();
  SetPadLayoutDefaults(1);
  SetKeyboardMapDefaults();
}

// Lets go of effects, pads and keyboard but leaves the state pointer in place, so readers and
// polls simply find no devices. It covers the full capacity and skips null entries, so calling it
// twice is harmless.
void ReleaseInputDevices() {
  InputState* s = GetInputState();
  if (s == nullptr) return;
  for (int32_t i = 0; i < kInputPadCapacity; ++i) {
    if (s->effects[i] != nullptr) {
      // An effect belongs to its device, so it is unloaded and released before the device
      // interface below.
      s->effects[i]->Unload();
      s->effects[i]->Release();
      s->effects[i] = nullptr;
    }
    ReleaseInterface(s->interfaces[i]);
    s->devices[i] = nullptr;
    s->inUse[i] = 0;
  }
  s->deviceCount = 0;
  s->effectCount = 0;
  ReleaseInterface(s->keyboard);
}

void ReleaseInputState() {
  if (GetInputState() == nullptr) return;
  ReleaseInputDevices();
  g_state.store(nullptr, std::memory_order_release);
}

// Polls one pad: events give buttons, edges and hat, a state read gives the axes, and the timers
// then give the repeats.
void PollInputDevice(int32_t n) {
  InputState* s = GetInputState();
  if (s == nullptr || n < 0 || n >= s->deviceCount) return;
  in::CInputDevice8* device = s->interfaces[n];
  InputDevice* d = s->devices[n];
  // Stays 0 unless both device calls below succeed; HasPadInput reads it.
  d->acquired = 0;
  if (pf::Failed(device->Poll())) {
    // Reacquires a lost pad, but this poll still reports no new edges; events are read again from
    // the next poll on.
    device->Acquire();
    NoData(d);
    return;
  }
  std::memset(s->events, 0, sizeof(s->events));
  // Passed in as the room in the buffer and returned as the number of events.
  uint32_t count = kInputEventCapacity;
  if (pf::Failed(device->GetDeviceData(s->events, &count))) {
    device->Acquire();
    NoData(d);
    return;
  }
  d->acquired = 1;
  NoData(d);
  count = std::min<uint32_t>(count, kInputEventCapacity);
  for (uint32_t e = 0; e < count; ++e) {
    const in::InputEvent& event = s->events[e];
    if (event.offset >= in::kOffsetButton0 && event.offset < in::kOffsetButton0 + in::kMaxButtons) {
      const uint32_t button = event.offset - in::kOffsetButton0;
      if (button >= static_cast<uint32_t>(d->buttonCount)) continue;
      const bool down = (event.data & in::kDown) != 0;
      // A quick tap inside one poll sets both pressed and released while the level ends at 0, so
      // only the edges show it. The repeat step below sees the final level and gives no pulse.
      d->buttons[button] = down ? 1.0f : 0.0f;
      (down ? d->pressed : d->released)[button] = 1.0f;
    } else if (event.offset == in::kOffsetPov0) {
      // Only the low word counts, since some drivers report the centre as 65535 and others as -1.
      const uint32_t angle = event.data & 0xFFFF;
      // A direction stays until the pad is centred: turning from up to
      // right without the centre reads both.
      if (angle == in::kPovCentred) {
        d->pov[0] = 0;
      } else {
        d->pov[0] |= PovBit(angle);
      }
    }
  }
  std::memcpy(d->previousAxes, d->axes, sizeof(d->axes));
  in::Joystick2State state;
  // If the state read fails, the axes keep their last values.
  if (device->GetDeviceState(sizeof(state), &state) == pf::S_OK) ReadAxes(d, state);

  const double dt = ReadTimer(&d->timer);
  for (int32_t b = 0; b < d->buttonCount; ++b) {
    if (d->buttons[b] == 0.0f) {
      d->buttonRepeat[b] = 0.0f;
      d->buttonTimers[b] = 0.0;
      continue;
    }
    d->buttonRepeat[b] = StepRepeat(&d->buttonTimers[b], dt, d->timer.valid, kButtonRepeat) ? 1.0f : 0.0f;
  }
  // Each axis has one hold timer per direction. Entering one side zeroes the other's, so flicking
  // from right to left pulses at once, and the sign of axisRepeat tells the side.
  for (int32_t a = 0; a < kInputAxisCount; ++a) {
    const float v = d->axes[a];
    if (v > d->deadZone) {
      d->axisTimers[a][1] = 0.0;
      d->axisRepeat[a] = StepRepeat(&d->axisTimers[a][0], dt, d->timer.valid, kButtonRepeat) ? 1.0f : 0.0f;
    } else if (v < -d->deadZone) {
      d->axisTimers[a][0] = 0.0;
      d->axisRepeat[a] = StepRepeat(&d->axisTimers[a][1], dt, d->timer.valid, kButtonRepeat) ? -1.0f : 0.0f;
    } else {
      d->axisRepeat[a] = 0.0f;
      d->axisTimers[a][0] = 0.0;
      d->axisTimers[a][1] = 0.0;
    }
  }
}

// The keyboard's counterpart of PollInputDevice. It uses the same event buffer, so the polls must
// run one after another.
void PollKeyboard() {
  InputState* s = GetInputState();
  if (s == nullptr || s->keyboard == nullptr) return;
  std::memset(s->events, 0, sizeof(s->events));
  s->block.keyboardPolled = 0;
  uint32_t count = kInputEventCapacity;
  if (pf::Failed(s->keyboard->GetDeviceData(s->events, &count))) {
    s->keyboard->Acquire();
    // Key levels survive a failed read, but edges and repeats are cleared. With the timers at 0, a
    // key still marked down pulses as a new press after recovery.
    std::memcpy(s->previousKeys, s->keys, sizeof(s->keys));
    std::memset(s->keyPressed, 0, sizeof(s->keyPressed));
    std::memset(s->keyReleased, 0, sizeof(s->keyReleased));
    std::memset(s->keyRepeat, 0, sizeof(s->keyRepeat));
    std::fill(std::begin(s->keyTimers), std::end(s->keyTimers), 0.0);
    return;
  }
  if (count > static_cast<uint32_t>(kInputEventCapacity)) return;
  std::memcpy(s->previousKeys, s->keys, sizeof(s->keys));
  std::memset(s->keyPressed, 0, sizeof(s->keyPressed));
  std::memset(s->keyReleased, 0, sizeof(s->keyReleased));
  for (uint32_t e = 0; e < count; ++e) {
    const in::InputEvent& event = s->events[e];
    if (event.offset >= in::kKeyCount || IsIgnoredKey(event.offset)) continue;
    // The low byte holds the whole key state; its kDown bit tells press from release.
    const uint8_t data = static_cast<uint8_t>(event.data);
    s->keys[event.offset] = data;
    ((data & in::kDown) != 0 ? s->keyPressed : s->keyReleased)[event.offset] = 1;
  }
  s->block.keyboardPolled = 1;
  const double dt = ReadTimer(&s->keyboardTimer);
  for (uint32_t k = 0; k < in::kKeyCount; ++k) {
    if ((s->keys[k] & in::kDown) == 0) {
      s->keyRepeat[k] = 0;
      s->keyTimers[k] = 0.0;
      continue;
    }
    s->keyRepeat[k] = StepRepeat(&s->keyTimers[k], dt, s->keyboardTimer.valid, kKeyRepeat) ? 1 : 0;
  }
}

void PollInputDevices() {
  InputState* s = GetInputState();
  if (s == nullptr) return;
  // Done before any device is read, so this poll's events land on the cleared state instead of
  // being wiped.
  ApplyClearRequest(s);
  for (int32_t i = 0; i < s->deviceCount; ++i) PollInputDevice(i);
  if (s->keyboard != nullptr) PollKeyboard();
}

void ClearInputStates() {
  // Only records the request. Readers see the old values until the next PollInputDevices.
  if (InputState* s = GetInputState()) s->clearRequested.store(true, std::memory_order_release);
}

// ------------------------------------------------------------- the readers ---

InputDevice* GetPadInputDevice(int32_t pad) {
  InputState* s = GetInputState();
  if (s == nullptr || pad < 0 || pad >= s->deviceCount) return nullptr;
  return s->devices[pad];
}

// Rescales what lies outside the dead zone so the value starts at 0 at its edge and still reaches
// 1. With a dead zone of 0.2, for example, 0.6 gives 0.5 and -0.6 gives -0.5.
float GetAxisValue(const InputDevice* device, int32_t n) {
  if (device == nullptr || n < 0 || n >= kInputAxisCount) return 0.0f;
  const float v = device->axes[n];
  const float d = device->deadZone;
  if (v > d) return (v - d) / (1.0f - d);
  if (v < -d) return (v + d) / (1.0f - d);
  return 0.0f;
}

// Mode 0 gives the positive half as 0..127, mode 1 the negative half as 0..127, and mode 2 the
// whole axis as 0..255 around 128. For 0.5, mode 0 gives 63 and mode 2 gives 191; for -0.5, mode 1
// gives 63 and mode 2 gives 65.
int32_t NormalizeAxis(int32_t pad, int32_t mode, int32_t n) {
  const InputDevice* device = GetPadInputDevice(pad);
  // A missing pad reads as a centred stick, which in mode 2 is 128.
  if (device == nullptr) return mode == 2 ? 128 : 0;
  const float x = GetAxisValue(device, n);
  switch (mode) {
    case 0:
      if (x >= 1.0f) return 127;
      return x > 0.0f ? static_cast<int32_t>(127.0f * x) : 0;
    case 1:
      if (x <= -1.0f) return 127;
      return x < 0.0f ? static_cast<int32_t>(-127.0f * x) : 0;
    case 2:
      if (x == 0.0f) return 128;
      if (x >= 1.0f) return 255;
      // Full negative is set to 0 here because the formula below would stop at 1.
      if (x <= -1.0f) return 0;
      if (x > 0.0f) return 128 + static_cast<int32_t>(127.0f * x);
      return 128 - static_cast<int32_t>(-127.0f * x);
    default:
      return 0;
  }
}

bool IsPadButtonDown(int32_t pad, int32_t n) {
  const InputDevice* d = GetPadInputDevice(pad);
  return d != nullptr && n >= 0 && n < d->buttonCount && d->buttons[n] != 0.0f;
}

bool IsPadDirection(int32_t pad, int32_t n) {
  const InputDevice* d = GetPadInputDevice(pad);
  return d != nullptr && n >= 0 && n < 8 && (d->pov[0] & (1u << n)) != 0;
}

// The lowest bit wins when two directions are held; 4 means none.
int32_t FirstPadDirection(int32_t pad) {
  for (int32_t n = 0; n < 4; ++n) {
    if (IsPadDirection(pad, n)) return n;
  }
  return 4;
}

// Takes the first axis outside its dead zone in index order, not the one pushed furthest.
// Direction is 0 for positive and 1 for negative; either pointer may be null, and on false neither
// is written.
bool FindActiveAxis(int32_t pad, int32_t* axis, int32_t* direction) {
  const InputDevice* d = GetPadInputDevice(pad);
  if (d == nullptr) return false;
  for (int32_t a = 0; a < d->axisCount; ++a) {
    const float v = GetAxisValue(d, a);
    if (v == 0.0f) continue;
    if (axis != nullptr) *axis = a;
    if (direction != nullptr) *direction = v > 0.0f ? 0 : 1;
    return true;
  }
  return false;
}

// Reads the level, not the press edge, so a held button is returned on every call. The lowest
// index wins; -1 means none.
int32_t FindPressedButton(int32_t pad) {
  const InputDevice* d = GetPadInputDevice(pad);
  if (d == nullptr) return -1;
  for (int32_t b = 0; b < d->buttonCount; ++b) {
    if (d->buttons[b] != 0.0f) return b;
  }
  return -1;
}

bool IsKeyDown(int32_t code) {
  const InputState* s = GetInputState();
  return s != nullptr && code >= 0 && code < 256 && (s->keys[code] & in::kDown) != 0;
}

bool IsKeyPressed(int32_t code) {
  const InputState* s = GetInputState();
  return s != nullptr && code >= 0 && code < 256 && s->keyPressed[code] != 0;
}

// Uses press edges, so a key is found only for the poll in which it went down; 256 means none.
int32_t FirstPressedKey() {
  for (int32_t k = 0; k < 256; ++k) {
    if (IsKeyPressed(k)) return k;
  }
  return 256;
}

bool IsAnyKeyDown() {
  for (int32_t k = 0; k < 256; ++k) {
    if (IsKeyDown(k)) return true;
  }
  return false;
}

bool IsAnyKeyPressed() { return FirstPressedKey() != 256; }

// Tells whether the last poll delivered data, not whether anything is pressed. A working keyboard
// counts for either pad.
bool HasPadInput(int32_t pad) {
  const InputState* s = GetInputState();
  if (s == nullptr || pad < 0 || pad > 1) return false;
  const InputDevice* d = GetPadInputDevice(pad);
  if (d != nullptr && d->acquired != 0) return true;
  return s->keyboard != nullptr && s->block.keyboardPolled != 0;
}

void QueryPads(PadQueryRecord* record) {
  if (record == nullptr) return;
  *record = PadQueryRecord{};
  for (int32_t p = 0; p < kPadCount; ++p) {
    // Both pads are reported present even with no device attached; only the vibration capability
    // depends on the hardware.
    record->present[p] = 1;
    const InputDevice* d = GetPadInputDevice(p);
    record->capability[p] = d != nullptr && d->vibration != 0 ? kPadCanVibrate : 0;
  }
}

// --------------------------------------------------------------- vibration ---

void SetupConstantForce() {
  InputState* s = &g_storage;
  in::EffectParams& p = s->constantForce;
  p = in::EffectParams{};
  p.flags = in::kEffCartesian | in::kEffObjectOffsets;
  // 50 ms, in microseconds; StartVibration replaces it before each start.
  p.duration = 50'000;
  p.samplePeriod = 0;
  p.gain = kNominal;
  p.triggerButton = in::kNoTrigger;
  p.triggerRepeatInterval = 0;
  p.axisCount = 2;
  p.axes[0] = in::kOffsetX;
  p.axes[1] = in::kOffsetY;
  p.direction[0] = 0;
  p.direction[1] = 0;
  // No force at first; the direction and strength are filled in when vibration starts.
  p.magnitude = 0;
}

namespace {

// Gives the effect only for a connected pad whose effect was created; otherwise null, with *device
// left unwritten.
in::CInputEffect8* EffectOf(int32_t pad, InputDevice** device) {
  InputState* s = GetInputState();
  InputDevice* d = GetPadInputDevice(pad);
  if (s == nullptr || d == nullptr || d->vibration == 0 || pad >= s->effectCount) return nullptr;
  *device = d;
  return s->effects[pad];
}

}  // namespace

// For x and y only -1 matters, meaning that motor is not asked for; other values all run at full
// strength. The values a and b add up to the length.
void StartVibration(int32_t pad, int32_t y, int32_t x, int32_t a, int32_t b) {
  InputDevice* d = nullptr;
  in::CInputEffect8* effect = EffectOf(pad, &d);
  if (effect == nullptr) return;
  in::EffectParams& p = GetInputState()->constantForce;
  if (d->actuatorCount == 1) {
    p.direction[0] = 0;
    p.magnitude = kNominal;
  } else {
    if (x != -1) p.direction[0] = kNominal;
    if (y != -1) p.direction[1] = kNominal;
    const double xs = x != -1 ? kNominal : -1.0;
    const double ys = y != -1 ? kNominal : -1.0;
    // One motor gives just over kNominal and two give about 1.41 times it, so the cap makes both
    // cases full strength.
    p.magnitude = static_cast<int32_t>(std::min(static_cast<double>(kNominal), std::sqrt(xs * xs + ys * ys)));
  }
  p.gain = kNominal;
  // ApplyVibration passes -1 and 1 in either order, which gives 2 frames, or 33,334 microseconds.
  p.duration = static_cast<uint32_t>((a + b + 2) * static_cast<int32_t>(kFrameMicroseconds));
  effect->SetParameters(p, in::kEpDuration | in::kEpDirection | in::kEpTypeSpecificParams | in::kEpStart);
}

void StopVibration(int32_t pad) {
  InputDevice* d = nullptr;
  if (in::CInputEffect8* effect = EffectOf(pad, &d)) effect->Stop();
}

// Any nonzero motor byte means on. An effect lasts about two frames, so a steady rumble needs this
// call repeated every frame, while two zeros stop it at once.
void ApplyVibration(int32_t pad, const uint8_t motors[2]) {
  if (motors[0] == 0 && motors[1] == 0) {
    StopVibration(pad);
    return;
  }
  if (motors[0] != 0) StartVibration(pad, -1, motors[0], -1, 1);
  // With both motors on, this second call restarts the same effect with the y direction added to
  // the x set just before.
  if (motors[1] != 0) StartVibration(pad, motors[1], -1, 1, -1);
}
