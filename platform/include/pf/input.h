#pragma once
// The input group: the keyboard and game pads behind a DirectInput-8-shaped
// interface, with buffered events, device states and a constant-force
// vibration effect.
//
// Sections:
//   1. Results
//   2. Numbers: cooperative levels, data offsets, key codes, device types
//   3. Records: events, the pad state, device and object descriptions,
//      effect parameters
//   4. CInput8: enumeration and device creation
//   5. CInputDevice8: one device as the program sees it
//   6. CInputEffect8: a constant force on a pad's actuators
//
// Devices. The system keyboard always exists (kSysKeyboard). Pads come and
// go with the backend; they are listed in the order they were attached.
// Every CreateDevice gives a new device object with its own data format,
// cooperative level, buffer, axis ranges and acquisition; the objects of
// one device share its state (keys, buttons, POVs, axes).
//
// Events. A change of a key, button, POV or axis reaches every device
// object of that device which is acquired at that moment, as one
// InputEvent. An event that changes nothing (a key reported down while it
// is down) is not an event. Objects that are not acquired miss it, but the
// device state still changes, so GetDeviceState after a new Acquire reads
// the device as it is. Event data:
//   - keyboard: offset = the key code (kDik...), data 0x80 down, 0 up;
//   - pad button i: offset kOffsetButton0 + i, data 0x80 down, 0 up;
//   - first POV: offset kOffsetPov0, data the angle in hundredths of a degree
//     clockwise from up (0..35,999), kPovCentred when centred;
//   - axis i (lX, lY, lZ, lRx, lRy, lRz, slider 0, slider 1): offset 4 i,
//     data the position scaled to the object's range (int32 bits).
// The timestamp is pf::os::TickCount() at arrival; sequence numbers count
// every event of every device, starting at 1, and only grow.
//
// Buffer. An object holds at most its buffer size of events (SetBufferSize;
// 0 = unbuffered); later arrivals are dropped and the next GetDeviceData
// returns S_FALSE. A dropped event never comes back. Acquire empties it.
//
// Acquisition. A foreground object (kCoopForeground) is acquired only while
// its window is pf::wnd::GetForegroundWindow(). The calls that read, acquire
// or configure it, its effects' calls and every event arriving for it check
// that first; once the window is no longer in front the object is unacquired,
// its buffer emptied, the first call that needs acquisition fails with
// kErrInputLost and later ones with kErrNotAcquired, and Acquire fails
// (kErrOtherAppHasPrio) until the window is active again. A deactivation
// undone before the object's next call or event goes unnoticed.
//
// Unplugged pads. Once a pad is unplugged every call on its device objects
// and effects fails with kErrUnplugged (after the argument checks; AddRef
// and Release still work), and EnumGamepads with attachedOnly no longer
// lists it.
//
// Polling rounds. A device's poll number counts its polling rounds from 1,
// from the start of the process or the last sandbox reset (the test kit's
// scripts key events to it): a round begins at each Poll call, and at a
// GetDeviceData call when no Poll came since that device's previous
// GetDeviceData (calls refused for their arguments begin none). The rounds of
// a device count over all its objects. A round begins before the call checks
// acquisition, so a failing Poll still counts; the events due in it arrive at
// its start.
//
// Threads. Backends deliver events on the main thread (in the pump) or, for
// scripted events, at the start of a round; each device keeps its state
// and its objects' buffers under its own lock, so devices may be polled and
// read from any thread (the thread that steps the frame) while events
// arrive. One object is used by one thread at a time.
//
// Backend. PF_INPUT (pf::Config::input) selects it; "script" and the empty
// default give the script backend (pf::testkit::InputScript drives it:
// pads, events keyed by poll number, recorded vibration). Other names also
// give it until a backend of that name exists.

#include <cstddef>
#include <cstdint>
#include <span>

#include "pf/com.h"
#include "pf/result.h"
#include "pf/wnd.h"

namespace pf::input {

// --- 1. Results ---

inline constexpr HResult kErrNotAcquired = static_cast<HResult>(0x8007000Cu);
inline constexpr HResult kErrInputLost = static_cast<HResult>(0x8007001Eu);
inline constexpr HResult kErrOtherAppHasPrio = static_cast<HResult>(0x80070005u);
inline constexpr HResult kErrAcquired = static_cast<HResult>(0x800700AAu);
inline constexpr HResult kErrNotInitialized = static_cast<HResult>(0x80070015u);
inline constexpr HResult kErrDeviceNotReg = static_cast<HResult>(0x80040154u);
inline constexpr HResult kErrUnplugged = static_cast<HResult>(0x80040209u);
inline constexpr HResult kErrNotBuffered = static_cast<HResult>(0x80040207u);
inline constexpr HResult kErrNotExclusiveAcquired = static_cast<HResult>(0x80040205u);
inline constexpr HResult kErrUnsupported = static_cast<HResult>(0x80004001u);
// Success with nothing done (Acquire while acquired, Unacquire while not).
inline constexpr HResult kNoEffect = S_FALSE;
// SetParameters stored the parameters but could not hand them to the device
// (not acquired exclusively).
inline constexpr HResult kDownloadSkipped = 3;

// --- 2. Numbers ---

// SetCooperativeLevel: one of exclusive / non-exclusive, one of foreground /
// background, optionally no-Windows-key (recorded only).
inline constexpr uint32_t kCoopExclusive = 0x01;
inline constexpr uint32_t kCoopNonExclusive = 0x02;
inline constexpr uint32_t kCoopForeground = 0x04;
inline constexpr uint32_t kCoopBackground = 0x08;
inline constexpr uint32_t kCoopNoWinKey = 0x10;

// Data offsets of the pad format (Joystick2State).
inline constexpr uint32_t kOffsetX = 0;
inline constexpr uint32_t kOffsetY = 4;
inline constexpr uint32_t kOffsetZ = 8;
inline constexpr uint32_t kOffsetRx = 12;
inline constexpr uint32_t kOffsetRy = 16;
inline constexpr uint32_t kOffsetRz = 20;
inline constexpr uint32_t kOffsetSlider0 = 24;
inline constexpr uint32_t kOffsetSlider1 = 28;
inline constexpr uint32_t kOffsetPov0 = 32;
inline constexpr uint32_t kOffsetButton0 = 48;
constexpr uint32_t AxisOffset(uint32_t axis) { return 4 * axis; }
constexpr uint32_t PovOffset(uint32_t pov) { return kOffsetPov0 + 4 * pov; }
constexpr uint32_t ButtonOffset(uint32_t button) { return kOffsetButton0 + button; }

inline constexpr uint32_t kMaxAxes = 8;
inline constexpr uint32_t kMaxPovs = 4;
inline constexpr uint32_t kMaxButtons = 128;
inline constexpr uint32_t kMaxActuators = 2;
inline constexpr uint32_t kKeyCount = 256;
// Event data of a control that is down.
inline constexpr uint32_t kDown = 0x80;
inline constexpr uint32_t kPovCentred = 0xFFFF;
// Axis positions as backends report them, and the range an object reports
// them in until SetAxisRange.
inline constexpr int32_t kAxisMin = -32768;
inline constexpr int32_t kAxisMax = 32767;
inline constexpr int32_t kDefaultRangeMin = 0;
inline constexpr int32_t kDefaultRangeMax = 65535;
// Largest SetBufferSize.
inline constexpr uint32_t kMaxBufferSize = 1024;

// Key codes (keyboard data offsets): scan-code set 1, extended keys with
// bit 7.
inline constexpr uint8_t kDikEscape = 0x01;
inline constexpr uint8_t kDik1 = 0x02;
inline constexpr uint8_t kDik2 = 0x03;
inline constexpr uint8_t kDik3 = 0x04;
inline constexpr uint8_t kDik4 = 0x05;
inline constexpr uint8_t kDik5 = 0x06;
inline constexpr uint8_t kDik6 = 0x07;
inline constexpr uint8_t kDik7 = 0x08;
inline constexpr uint8_t kDik8 = 0x09;
inline constexpr uint8_t kDik9 = 0x0A;
inline constexpr uint8_t kDik0 = 0x0B;
inline constexpr uint8_t kDikMinus = 0x0C;
inline constexpr uint8_t kDikEquals = 0x0D;
inline constexpr uint8_t kDikBack = 0x0E;
inline constexpr uint8_t kDikTab = 0x0F;
inline constexpr uint8_t kDikQ = 0x10;
inline constexpr uint8_t kDikW = 0x11;
inline constexpr uint8_t kDikE = 0x12;
inline constexpr uint8_t kDikR = 0x13;
inline constexpr uint8_t kDikT = 0x14;
inline constexpr uint8_t kDikY = 0x15;
inline constexpr uint8_t kDikU = 0x16;
inline constexpr uint8_t kDikI = 0x17;
inline constexpr uint8_t kDikO = 0x18;
inline constexpr uint8_t kDikP = 0x19;
inline constexpr uint8_t kDikLBracket = 0x1A;
inline constexpr uint8_t kDikRBracket = 0x1B;
inline constexpr uint8_t kDikReturn = 0x1C;
inline constexpr uint8_t kDikLControl = 0x1D;
inline constexpr uint8_t kDikA = 0x1E;
inline constexpr uint8_t kDikS = 0x1F;
inline constexpr uint8_t kDikD = 0x20;
inline constexpr uint8_t kDikF = 0x21;
inline constexpr uint8_t kDikG = 0x22;
inline constexpr uint8_t kDikH = 0x23;
inline constexpr uint8_t kDikJ = 0x24;
inline constexpr uint8_t kDikK = 0x25;
inline constexpr uint8_t kDikL = 0x26;
inline constexpr uint8_t kDikSemicolon = 0x27;
inline constexpr uint8_t kDikApostrophe = 0x28;
inline constexpr uint8_t kDikGrave = 0x29;
inline constexpr uint8_t kDikLShift = 0x2A;
inline constexpr uint8_t kDikBackslash = 0x2B;
inline constexpr uint8_t kDikZ = 0x2C;
inline constexpr uint8_t kDikX = 0x2D;
inline constexpr uint8_t kDikC = 0x2E;
inline constexpr uint8_t kDikV = 0x2F;
inline constexpr uint8_t kDikB = 0x30;
inline constexpr uint8_t kDikN = 0x31;
inline constexpr uint8_t kDikM = 0x32;
inline constexpr uint8_t kDikComma = 0x33;
inline constexpr uint8_t kDikPeriod = 0x34;
inline constexpr uint8_t kDikSlash = 0x35;
inline constexpr uint8_t kDikRShift = 0x36;
inline constexpr uint8_t kDikMultiply = 0x37;  // keypad *
inline constexpr uint8_t kDikLMenu = 0x38;     // left Alt
inline constexpr uint8_t kDikSpace = 0x39;
inline constexpr uint8_t kDikCapital = 0x3A;   // Caps Lock
inline constexpr uint8_t kDikF1 = 0x3B;
inline constexpr uint8_t kDikF2 = 0x3C;
inline constexpr uint8_t kDikF3 = 0x3D;
inline constexpr uint8_t kDikF4 = 0x3E;
inline constexpr uint8_t kDikF5 = 0x3F;
inline constexpr uint8_t kDikF6 = 0x40;
inline constexpr uint8_t kDikF7 = 0x41;
inline constexpr uint8_t kDikF8 = 0x42;
inline constexpr uint8_t kDikF9 = 0x43;
inline constexpr uint8_t kDikF10 = 0x44;
inline constexpr uint8_t kDikNumLock = 0x45;
inline constexpr uint8_t kDikScroll = 0x46;
inline constexpr uint8_t kDikNumpad7 = 0x47;
inline constexpr uint8_t kDikNumpad8 = 0x48;
inline constexpr uint8_t kDikNumpad9 = 0x49;
inline constexpr uint8_t kDikSubtract = 0x4A;  // keypad -
inline constexpr uint8_t kDikNumpad4 = 0x4B;
inline constexpr uint8_t kDikNumpad5 = 0x4C;
inline constexpr uint8_t kDikNumpad6 = 0x4D;
inline constexpr uint8_t kDikAdd = 0x4E;       // keypad +
inline constexpr uint8_t kDikNumpad1 = 0x4F;
inline constexpr uint8_t kDikNumpad2 = 0x50;
inline constexpr uint8_t kDikNumpad3 = 0x51;
inline constexpr uint8_t kDikNumpad0 = 0x52;
inline constexpr uint8_t kDikDecimal = 0x53;   // keypad .
inline constexpr uint8_t kDikOem102 = 0x56;
inline constexpr uint8_t kDikF11 = 0x57;
inline constexpr uint8_t kDikF12 = 0x58;
inline constexpr uint8_t kDikKana = 0x70;
inline constexpr uint8_t kDikAbntC1 = 0x73;
inline constexpr uint8_t kDikConvert = 0x79;
inline constexpr uint8_t kDikNoConvert = 0x7B;
inline constexpr uint8_t kDikYen = 0x7D;
inline constexpr uint8_t kDikKanji = 0x94;
inline constexpr uint8_t kDikNumpadEnter = 0x9C;
inline constexpr uint8_t kDikRControl = 0x9D;
inline constexpr uint8_t kDikDivide = 0xB5;    // keypad /
inline constexpr uint8_t kDikSysRq = 0xB7;
inline constexpr uint8_t kDikRMenu = 0xB8;     // right Alt
inline constexpr uint8_t kDikPause = 0xC5;
inline constexpr uint8_t kDikHome = 0xC7;
inline constexpr uint8_t kDikUp = 0xC8;
inline constexpr uint8_t kDikPrior = 0xC9;     // Page Up
inline constexpr uint8_t kDikLeft = 0xCB;
inline constexpr uint8_t kDikRight = 0xCD;
inline constexpr uint8_t kDikEnd = 0xCF;
inline constexpr uint8_t kDikDown = 0xD0;
inline constexpr uint8_t kDikNext = 0xD1;      // Page Down
inline constexpr uint8_t kDikInsert = 0xD2;
inline constexpr uint8_t kDikDelete = 0xD3;
inline constexpr uint8_t kDikLWin = 0xDB;
inline constexpr uint8_t kDikRWin = 0xDC;
inline constexpr uint8_t kDikApps = 0xDD;

// Device types (DeviceCaps::type, DeviceInstance::type).
inline constexpr uint32_t kDevTypeKeyboard = 0x13;
inline constexpr uint32_t kDevTypeGamepad = 0x15;
// DeviceCaps::flags.
inline constexpr uint32_t kCapsAttached = 0x001;
inline constexpr uint32_t kCapsForceFeedback = 0x100;
// DeviceObject::type: an absolute axis, its instance number in bits 8..23,
// and the actuator attribute. Only the low 24 bits name the object.
inline constexpr uint32_t kObjAbsAxis = 0x02;
constexpr uint32_t ObjInstance(uint32_t n) { return (n & 0xFFFF) << 8; }
inline constexpr uint32_t kObjFfActuator = 0x01000000;
// DeviceObject::flags.
inline constexpr uint32_t kObjFlagFfActuator = 0x1;

// --- 3. Records ---

// One buffered event (see the header comment for offsets and data).
struct InputEvent {
  uint32_t offset;
  uint32_t data;
  uint32_t timestamp;  // milliseconds, pf::os::TickCount()
  uint32_t sequence;
};
static_assert(sizeof(InputEvent) == 16);

// The pad data format: the public DIJOYSTATE2 layout. Axes a pad lacks read
// 0, POVs it lacks read kPovCentred, buttons 0x80 down. The velocity,
// acceleration and force axes are part of the layout and always 0.
struct Joystick2State {
  int32_t x, y, z;         // 0
  int32_t rx, ry, rz;      // 12
  int32_t slider[2];       // 24
  uint32_t pov[4];         // 32
  uint8_t buttons[128];    // 48
  int32_t vx, vy, vz;      // 176
  int32_t vrx, vry, vrz;
  int32_t vslider[2];
  int32_t ax, ay, az;      // 208
  int32_t arx, ary, arz;
  int32_t aslider[2];
  int32_t fx, fy, fz;      // 240
  int32_t frx, fry, frz;
  int32_t fslider[2];
};
static_assert(sizeof(Joystick2State) == 272);
static_assert(offsetof(Joystick2State, x) == kOffsetX);
static_assert(offsetof(Joystick2State, rz) == kOffsetRz);
static_assert(offsetof(Joystick2State, slider) == kOffsetSlider0);
static_assert(offsetof(Joystick2State, pov) == kOffsetPov0);
static_assert(offsetof(Joystick2State, buttons) == kOffsetButton0);
static_assert(offsetof(Joystick2State, vx) == 176);
static_assert(offsetof(Joystick2State, vslider) == 200);
static_assert(offsetof(Joystick2State, ax) == 208);
static_assert(offsetof(Joystick2State, fx) == 240);
static_assert(offsetof(Joystick2State, fslider) == 264);

// The keyboard data format: one byte per key code, 0x80 down.
struct KeyboardState {
  uint8_t keys[kKeyCount];
};
static_assert(sizeof(KeyboardState) == 256);

// A device instance (GUID stand-in): unique in the process, never reused.
struct InstanceId {
  uint32_t value = 0;
  explicit operator bool() const { return value != 0; }
  friend bool operator==(InstanceId, InstanceId) = default;
};
inline constexpr InstanceId kSysKeyboard{1};

inline constexpr size_t kNameBytes = 260;

// EnumGamepads and GetDeviceInfo. Names are zero-terminated.
struct DeviceInstance {
  InstanceId instance;
  uint32_t type = 0;  // kDevType...
  char productName[kNameBytes] = {};
  char instanceName[kNameBytes] = {};
};

struct DeviceCaps {
  uint32_t flags = 0;  // kCaps...
  uint32_t type = 0;   // kDevType...
  uint32_t axes = 0;
  uint32_t buttons = 0;  // the keyboard counts every key code
  uint32_t povs = 0;
};

// EnumAxes: one axis object.
struct DeviceObject {
  uint32_t type = 0;    // kObjAbsAxis | ObjInstance(n) [| kObjFfActuator]: SetAxisRange's object
  uint32_t offset = 0;  // its data offset
  uint32_t flags = 0;   // kObjFlagFfActuator when it drives a motor
  const char* name = "";
};

// Effects. The effect type: only the constant force exists.
enum class EffectType : uint32_t { kConstantForce = 1 };
inline constexpr EffectType kConstantForce = EffectType::kConstantForce;

// EffectParams::flags: the only accepted combination is both bits.
inline constexpr uint32_t kEffObjectOffsets = 0x02;
inline constexpr uint32_t kEffCartesian = 0x10;
// SetParameters flags: which fields apply, and what to do after.
inline constexpr uint32_t kEpDuration = 0x0001;
inline constexpr uint32_t kEpSamplePeriod = 0x0002;
inline constexpr uint32_t kEpGain = 0x0004;
inline constexpr uint32_t kEpTriggerButton = 0x0008;
inline constexpr uint32_t kEpTriggerRepeatInterval = 0x0010;
inline constexpr uint32_t kEpAxes = 0x0020;
inline constexpr uint32_t kEpDirection = 0x0040;
inline constexpr uint32_t kEpTypeSpecificParams = 0x0100;  // the magnitude
// Every field above: the envelope (0x80) and start delay (0x200) do not
// exist here.
inline constexpr uint32_t kEpKnownParams = 0x017F;
inline constexpr uint32_t kEpStart = 0x20000000;
inline constexpr uint32_t kEpNoRestart = 0x40000000;
inline constexpr uint32_t kEpNoDownload = 0x80000000;
inline constexpr uint32_t kEffectInfinite = 0xFFFFFFFF;
inline constexpr uint32_t kNoTrigger = 0xFFFFFFFF;
inline constexpr int32_t kNominalMax = 10'000;  // gain and magnitude scale

// A constant force: the DIEFFECT fields the program fills, with the
// direction and the force inline.
struct EffectParams {
  uint32_t flags = kEffObjectOffsets | kEffCartesian;
  uint32_t duration = 0;  // microseconds, or kEffectInfinite
  uint32_t samplePeriod = 0;
  uint32_t gain = kNominalMax;            // 0..10,000
  uint32_t triggerButton = kNoTrigger;
  uint32_t triggerRepeatInterval = 0;
  uint32_t axisCount = 0;                 // 1 or 2
  uint32_t axes[kMaxActuators] = {};      // data offsets of the device's axes
  int32_t direction[kMaxActuators] = {};  // cartesian, per axis
  int32_t magnitude = 0;                  // -10,000..10,000
  friend bool operator==(const EffectParams&, const EffectParams&) = default;
};

class CInputDevice8;
class CInputEffect8;

// --- 4. CInput8 ---

class CInput8 : public com::CUnknown {
 public:
  // DirectInput8Create. E_INVALIDARG for a null out.
  static HResult Create(CInput8** out);

  // Calls `callback` for each pad, in attach order, until it returns false:
  // only attached ones with attachedOnly, only those with an actuator with
  // forceFeedbackOnly. The callback may create devices. E_INVALIDARG for a
  // null callback.
  using EnumCallback = bool (*)(const DeviceInstance& device, void* context);
  virtual HResult EnumGamepads(bool attachedOnly, bool forceFeedbackOnly, EnumCallback callback,
                               void* context) = 0;
  // A new device object for a pad's instance or kSysKeyboard:
  // kErrDeviceNotReg for an instance that names no device, kErrUnplugged
  // for an unplugged pad, E_INVALIDARG for a null out.
  virtual HResult CreateDevice(InstanceId instance, CInputDevice8** out) = 0;
};

// --- 5. CInputDevice8 ---
//
// Argument errors come first and are E_INVALIDARG; then an unplugged pad
// fails with kErrUnplugged; then the call's own conditions.

class CInputDevice8 : public com::CUnknown {
 public:
  enum class DataFormat : uint32_t { kKeyboard = 1, kJoystick2 = 2 };
  static constexpr DataFormat kKeyboard = DataFormat::kKeyboard;
  static constexpr DataFormat kJoystick2 = DataFormat::kJoystick2;

  // kKeyboard for the keyboard, kJoystick2 for a pad (else E_INVALIDARG);
  // kErrAcquired while acquired.
  virtual HResult SetDataFormat(DataFormat format) = 0;
  // kCoop... flags (see section 2; E_INVALIDARG otherwise); a foreground
  // level needs a window. kErrAcquired while acquired. Until called:
  // non-exclusive, background.
  virtual HResult SetCooperativeLevel(wnd::HWnd window, uint32_t flags) = 0;
  // Events the object holds, 0..kMaxBufferSize (E_INVALIDARG beyond);
  // kErrAcquired while acquired. Starts at 0 (unbuffered).
  virtual HResult SetBufferSize(uint32_t events) = 0;
  // The range of one axis object (DeviceObject::type from EnumAxes);
  // E_INVALIDARG for an object the device lacks or lo >= hi. Positions
  // scale linearly: kAxisMin reads lo, kAxisMax reads hi.
  virtual HResult SetAxisRange(uint32_t object, int32_t lo, int32_t hi) = 0;
  virtual HResult GetCapabilities(DeviceCaps* caps) = 0;
  // Calls `callback` for each axis in data-offset order until it returns
  // false; the first kMaxActuators axes of a force-feedback pad carry the
  // actuator flag.
  using EnumAxesCallback = bool (*)(const DeviceObject& object, void* context);
  virtual HResult EnumAxes(EnumAxesCallback callback, void* context) = 0;
  virtual HResult GetDeviceInfo(DeviceInstance* info) = 0;
  // kErrNotInitialized without a data format; kErrOtherAppHasPrio for a
  // foreground object whose window is not in front; kNoEffect when already
  // acquired. Success empties the buffer.
  virtual HResult Acquire() = 0;
  // kNoEffect when not acquired.
  virtual HResult Unacquire() = 0;
  // Begins a polling round; fails like GetDeviceData when not acquired.
  virtual HResult Poll() = 0;
  // Moves the oldest buffered events, at most *count (in), into `events`
  // and sets *count (out) to how many. E_INVALIDARG for a null count or a
  // count above events.size(); kErrNotBuffered for buffer size 0;
  // kErrInputLost / kErrNotAcquired when not acquired (*count is then 0).
  // S_FALSE when events were dropped since the previous read.
  virtual HResult GetDeviceData(std::span<InputEvent> events, uint32_t* count) = 0;
  // The device state in the object's data format: `bytes` must be its size
  // (272 or 256, else E_INVALIDARG). Fails when not acquired.
  virtual HResult GetDeviceState(uint32_t bytes, void* state) = 0;
  // A constant-force effect on this pad: kErrUnsupported for a device
  // without an actuator; `params` (may be null) are validated as by
  // SetParameters with kEpKnownParams.
  virtual HResult CreateEffect(EffectType type, const EffectParams* params,
                               CInputEffect8** out) = 0;
};

// --- 6. CInputEffect8 ---
//
// Starting and stopping need the pad's object acquired exclusively
// (kErrNotExclusiveAcquired otherwise). Every call is reported to the
// backend, which drives the motors (the script backend records them).

class CInputEffect8 : public com::CUnknown {
 public:
  // Applies the fields `flags` names (E_INVALIDARG for unknown flags, a
  // gain or magnitude out of range, an axis count other than 1 or 2, an
  // axis the pad lacks, EffectParams::flags other than cartesian object
  // offsets), then with kEpStart starts the effect. Without an exclusive
  // acquisition the parameters are kept and the result is kDownloadSkipped,
  // or kErrNotExclusiveAcquired with kEpStart.
  virtual HResult SetParameters(const EffectParams& params, uint32_t flags) = 0;
  // Plays the effect `iterations` times (kEffectInfinite: until stopped).
  virtual HResult Start(uint32_t iterations, uint32_t flags) = 0;
  virtual HResult Stop() = 0;
  // Stops the effect and releases it from the device; it stays usable.
  virtual HResult Unload() = 0;
};

}  // namespace pf::input
