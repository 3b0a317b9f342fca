#pragma once
// The input devices: up to two game pads and the system keyboard, polled
// once a frame into plain arrays, with the readers the bindings and the
// settings windows use and the pads' constant-force vibration.
//
// Sections: the records, creation and release, polling, the readers,
// vibration.
//
// Threads. Polls and readers run on the thread that steps the frame (the
// main thread or the frame-step worker); ClearInputStates comes from the
// window procedure on the main thread, so it only asks, and the next poll
// clears before it reads anything.

#include <atomic>
#include <cstdint>

#include "pf/input.h"

class CDeviceLostResolver;
struct PadQueryRecord;

// ------------------------------------------------------------- the records ---

inline constexpr int32_t kInputAxisCount = 8;
inline constexpr int32_t kInputPadCapacity = 2;
inline constexpr int32_t kInputEventCapacity = 10;
inline constexpr float kInputDeadZone = 0.4f;
// Device index of no device, in the bindings and the pad-to-device table.
inline constexpr int32_t kNoInputDevice = 10;
inline constexpr int32_t kKeyboardInputDevice = 8;

// Direction-pad bits, as the first direction flags hold them.
inline constexpr uint8_t kPovUp = 1;
inline constexpr uint8_t kPovDown = 2;
inline constexpr uint8_t kPovLeft = 4;
inline constexpr uint8_t kPovRight = 8;

// A high-resolution interval timer on the pf clock.
struct InputTimer {
  int64_t frequency = 0;
  int64_t last = 0;
  double inverseFrequency = 0.0;
  bool valid = false;
};

// One game pad.
struct InputDevice {
  char productName[pf::input::kNameBytes];
  float deadZone;
  // Axis i: lX, lY, lZ, lRz, lRy, lRx, slider 0, slider 1, in -1..1.
  float axes[kInputAxisCount];
  float previousAxes[kInputAxisCount];
  float axisRepeat[kInputAxisCount];         // -1, 0 or 1
  double axisTimers[kInputAxisCount][2];     // positive, negative
  uint8_t pov[pf::input::kMaxPovs];          // only the first is read
  uint8_t previousPov[pf::input::kMaxPovs];
  float buttons[pf::input::kMaxButtons];     // 1.0 down
  float pressed[pf::input::kMaxButtons];
  float released[pf::input::kMaxButtons];
  float previousButtons[pf::input::kMaxButtons];
  float buttonRepeat[pf::input::kMaxButtons];
  double buttonTimers[pf::input::kMaxButtons];
  int32_t axisCount;
  int32_t actuatorCount;
  int32_t buttonCount;
  int32_t povCount;
  InputTimer timer;
  uint8_t vibration;  // 1 with a vibration effect
  uint8_t slot;       // enumeration index, below 7
  uint8_t acquired;   // 1 when the last poll read buffered data
};

// The input state block: keyboard-polled and the two logical pads'
// changed flags (set when a pad's mode changes; see input_maps.h).
struct InputStateBlock {
  uint8_t keyboardPolled;
  uint8_t padChanged[2];
};

struct InputState {
  InputStateBlock block;
  // The device list: item i is the interface and record of game pad i.
  pf::input::CInputDevice8* interfaces[kInputPadCapacity];
  InputDevice* devices[kInputPadCapacity];
  int32_t deviceCount;
  InputDevice records[kInputPadCapacity];
  uint8_t inUse[kInputPadCapacity];
  // The vibration effect of device i, or null.
  pf::input::CInputEffect8* effects[kInputPadCapacity];
  int32_t effectCount;
  pf::input::CInputDevice8* keyboard;
  uint8_t keys[pf::input::kKeyCount];  // bit 7: down
  uint8_t previousKeys[pf::input::kKeyCount];
  uint8_t keyPressed[pf::input::kKeyCount];
  uint8_t keyReleased[pf::input::kKeyCount];
  uint8_t keyRepeat[pf::input::kKeyCount];
  double keyTimers[pf::input::kKeyCount];
  pf::input::InputEvent events[kInputEventCapacity];
  InputTimer keyboardTimer;
  pf::input::EffectParams constantForce;
  // Set by ClearInputStates; the next poll clears first.
  std::atomic<bool> clearRequested;
};

// The state while the input system exists, else null.
InputState* GetInputState();

// ---------------------------------------------------- creation and release ---

// Creates the input interface into the context beside its window; graphics
// start-up calls it first of all input work.
bool CreateDirectInput(CDeviceLostResolver* context);
// Releases the context's input interface (the window's destruction).
void ReleaseDirectInput(CDeviceLostResolver* context);
void EnsureInputState();
// Takes the pads and the keyboard, starts the keyboard timer and gives the
// three input maps their defaults.
void InitInputState();
void ReleaseInputState();
void ReleaseInputDevices();

// ----------------------------------------------------------------- polling ---

void PollInputDevice(int32_t n);
void PollKeyboard();
void PollInputDevices();
// Clears the event buffer, the keys with their timers and every device's
// axes and buttons, before the next poll reads anything.
void ClearInputStates();

// ------------------------------------------------------------- the readers ---

// The device of logical pad `pad` (device list item = pad index), or null.
InputDevice* GetPadInputDevice(int32_t pad);
float GetAxisValue(const InputDevice* device, int32_t n);
// 0..255: mode 0 the positive half, 1 the negative half (0..127), 2 the
// full axis (128 at rest).
int32_t NormalizeAxis(int32_t pad, int32_t mode, int32_t n);
bool IsPadButtonDown(int32_t pad, int32_t n);
bool IsPadDirection(int32_t pad, int32_t n);
// 0 up, 1 down, 2 left, 3 right; 4 when none.
int32_t FirstPadDirection(int32_t pad);
// The first axis out of its dead zone: direction 0 positive, 1 negative.
bool FindActiveAxis(int32_t pad, int32_t* axis, int32_t* direction);
int32_t FindPressedButton(int32_t pad);
bool IsKeyDown(int32_t code);
bool IsKeyPressed(int32_t code);
int32_t FirstPressedKey();  // 256 when none
bool IsAnyKeyDown();
bool IsAnyKeyPressed();
bool HasPadInput(int32_t pad);
void QueryPads(PadQueryRecord* record);

// --------------------------------------------------------------- vibration ---

void SetupConstantForce();
// -1 for a component not given; the push lasts (a + b + 2) frames.
void StartVibration(int32_t pad, int32_t y, int32_t x, int32_t a, int32_t b);
void StopVibration(int32_t pad);
// motors[0] pushes along X, motors[1] along Y, for two frames; both 0 stop.
void ApplyVibration(int32_t pad, const uint8_t motors[2]);
