#pragma once
// PadStateBlock: the pad states built once a frame from the input devices,
// read by the windows and the player's actor: per pad the buttons held,
// newly pressed, released and auto-repeated, the sticks with a dead zone,
// vibration timers, and the logical pad that the user's input maps make of
// it (23 logical buttons, four axes).
//
// Sections: records, the block and its lifetime, the frame steps, sticks,
// vibration, consuming input, settings and accessors.
//
// Durations are ticks of 1/60 s; each frame adds the current ticks per frame
// (1 at 60 frames per second, 2 at 30), so the repeat rhythm is the same in
// time at either rate. The records keep last frame's held bits and the timers
// between frames: pressed, released and repeat only mean something when
// UpdateInput runs once per frame. The block is used by the thread that steps
// the frame (the main thread or the frame-step worker, which hand over
// through the worker's idle flag); only the global pointer is shared freely.
//
// Every function takes the block and ignores a null block or a pad outside
// 0..1; getters then give 0 (127 for axes).

#include <cstddef>
#include <cstdint>

// ----------------------------------------------------------------- records ---

inline constexpr int32_t kRawButtonCount = 16;
inline constexpr int32_t kAxisRest = 127;

// Raw button bits: the low byte is the device's first button byte, bits 16..23
// its second. The right stick can add the direction bits.
inline constexpr uint32_t kPadUp = 0x10;
inline constexpr uint32_t kPadRight = 0x20;
inline constexpr uint32_t kPadDown = 0x40;
inline constexpr uint32_t kPadLeft = 0x80;
inline constexpr uint32_t kPadDirectionBits = kPadUp | kPadRight | kPadDown | kPadLeft;
// The two buttons of the combination that latches.
inline constexpr uint32_t kComboButtonFirst = 0x1;
inline constexpr uint32_t kComboButtonSecond = 0x8;

inline constexpr uint32_t kDefaultButtonMaskA = 0x200000;
inline constexpr uint32_t kDefaultButtonMaskB = 0x400000;

struct PadRecord {
  // Bits 0..22: logical buttons newly pressed; bits 23..45: held (23 + n).
  uint64_t logicalMask;
  int32_t logicalAxes[4];  // 0..255, centre 127
  uint32_t held;
  uint32_t pressed;   // held now and not last frame
  uint32_t released;  // held last frame and not now
  uint32_t repeat;    // pressed, plus the auto-repeats firing this frame
  int32_t holdTimers[kRawButtonCount];
  int32_t repeatTimers[kRawButtonCount];
  int32_t rawAxes[4];  // left x, left y, right x, right y; 0..255
  int32_t motorTimers[2];
  uint8_t motorStrengths[2];
  uint8_t connected;  // 1 when the device answered this frame
  uint8_t vibrationCapable;
  uint32_t previousHeld;  // last frame's held bits, for the edges
};
// Windows test the pressed word as the block's eighth 32-bit word.
static_assert(offsetof(PadRecord, logicalAxes) == 8);
static_assert(offsetof(PadRecord, pressed) == 28);
static_assert(offsetof(PadRecord, holdTimers) == 40);
static_assert(offsetof(PadRecord, rawAxes) == 168);
static_assert(offsetof(PadRecord, motorStrengths) == 192);

struct PadStateBlock {
  PadRecord pads[2];
  uint32_t buttonMaskA;  // set together, read one by one by the window code
  uint32_t buttonMaskB;
  uint8_t combinationSuppressed;
  uint8_t combinationEnabled;
  uint8_t bindingsEnabled;
  uint8_t analogAxesEnabled;
  uint8_t analogCompanion;  // set together with analogAxesEnabled
  uint8_t stickAsButtons;   // the right stick adds direction bits
  uint8_t combinationLatch;
  uint8_t saveBusy;  // set when a save request starts
  // The input hold: while it is set neither player's pad is enabled. Each
  // change of a pad's enable flag is marked for the readers that react to
  // it (they clear the mark).
  uint8_t inputHold;
  uint8_t padEnabled[2];
  uint8_t padEnabledChanged[2];
};
static_assert(offsetof(PadStateBlock, pads) == 0);

// ------------------------------------------------ the block and its lifetime ---

// Creates the block on the program heap and initialises it; nothing when it
// exists already. Returns the block, or null when the heap has no room.
PadStateBlock* CreatePadStateBlock();
// Destroys the block and clears the global.
void DestroyPadStateBlock();
// The global block, or null.
PadStateBlock* GetPadStateBlock();

// Both pad records zeroed; masks 0x200000 and 0x400000; combination
// suppressed 0, enabled 0; bindings 0; analog axes 1 and its companion 1;
// right stick as direction buttons 1; latch 0; save busy 0; no input hold,
// both pads enabled, no change marked.
void InitPadStateBlock(PadStateBlock* block);

// Sets (hold true) or releases the input hold: both pads' enable flags
// become 0 (1 on release), and a pad whose flag changed is marked.
// Nothing for a null block.
void SetPadInputHold(PadStateBlock* block, bool hold);

// A pad back to rest: logical mask 0, every axis 127, button words and timers
// 0, motors 0. ResetPads does both and also clears connected and vibration
// capable.
void ResetPad(PadStateBlock* block, int32_t pad);
void ResetPads(PadStateBlock* block);
// The pad's auto-repeat started again: the repeat word and every button's
// hold and repeat timers 0, so a button still held repeats only after a
// fresh delay. The held and pressed words and last frame's held bits stay,
// so a button held through the call is no new press. Pad 2 or above does
// both pads.
void ResetPadRepeat(PadStateBlock* block, int32_t pad);

// ---------------------------------------------------------- the frame steps ---

// The per-frame step: polls the devices, reads both pads, runs the edges,
// the auto-repeat, the combination latch and the vibration (see the .cpp).
void UpdateInput(PadStateBlock* block);

// Builds the two logical pads from the raw state and the input maps.
void BuildPadStates(PadStateBlock* block);

// ------------------------------------------------------------------- sticks ---

// For each stick, when (x - 127)^2 + (y - 127)^2 < 4,096 (inside radius 64)
// both values become 127.
void ApplyStickDeadZone(PadRecord* pad);

// Direction bits from the right stick: x <= 62 left, x >= 192 right; y <= 62
// up, y >= 192 down.
uint32_t StickDirectionBits(const PadRecord* pad);

// Stores the right-stick-as-direction byte; when it changes, both devices
// are marked to be set up again.
void SetStickAsButtons(PadStateBlock* block, uint8_t value);

// --------------------------------------------------------------- vibration ---

// Motor 0 stores min(strength, 1), motor 1 min(strength, 255); the duration
// in ticks goes to the motor's timer. Negative values count as 0.
void SetMotor(PadStateBlock* block, int32_t pad, int32_t motor, int32_t strength,
              int32_t duration);

// Clears the pad's motor timers and strengths; pad 2 or above clears both
// pads.
void StopVibration(PadStateBlock* block, int32_t pad);

// Asks the device whether it can vibrate: when it newly can, the capable
// byte is set and the motors cleared; when it cannot, the byte is cleared.
void UpdateVibrationCaps(PadStateBlock* block, int32_t pad);

// When the pad is vibration capable, sends this frame's motor values: a
// motor whose timer runs gives its strength and its timer drops by the ticks
// per frame (not below 0); both values 0 stop the device.
void UpdateVibration(PadStateBlock* block, int32_t pad);

// --------------------------------------------------------- consuming input ---

// Removes the direction bits from the pad's held, pressed, released and
// repeat words and zeroes their timers; screens call it after consuming a
// direction. ClearAllDirectionBits does both pads.
void ClearDirectionBits(PadStateBlock* block, int32_t pad);
void ClearAllDirectionBits(PadStateBlock* block);

void ClearLogicalMask(PadStateBlock* block, int32_t pad);
// Clears both pads' logical masks and pressed words.
void ClearPressedAll(PadStateBlock* block);
// Clears both pads' held, pressed and repeat words and their logical
// masks, so that nothing of this frame's input acts after a scene change;
// last frame's held bits stay, so a button still down is no new press.
void ClearPadButtons(PadStateBlock* block);

// Whether pad 0's pressed word has a bit of the first / second button mask.
bool IsMaskAPressed(const PadStateBlock* block);
bool IsMaskBPressed(const PadStateBlock* block);

// ---------------------------------------------------- settings and accessors ---

void SetButtonMasks(PadStateBlock* block, uint32_t maskA, uint32_t maskB);
uint32_t GetButtonMaskA(const PadStateBlock* block);
uint32_t GetButtonMaskB(const PadStateBlock* block);
void SetCombinationSuppressed(PadStateBlock* block, uint8_t value);
void SetCombinationEnabled(PadStateBlock* block, uint8_t value);
bool IsCombinationEnabled(const PadStateBlock* block);
void SetBindingsEnabled(PadStateBlock* block, uint8_t value);
// Sets both analog bytes.
void SetAnalogFlags(PadStateBlock* block, uint8_t value);
bool IsCombinationLatched(const PadStateBlock* block);
// Pad 1's connected byte: whether a second pad is there.
bool IsPadConnected(const PadStateBlock* block);

uint64_t GetLogicalMask(const PadStateBlock* block, int32_t pad);
uint32_t GetHeld(const PadStateBlock* block, int32_t pad);
uint32_t GetPressed(const PadStateBlock* block, int32_t pad);
uint32_t GetReleased(const PadStateBlock* block, int32_t pad);
uint32_t GetRepeat(const PadStateBlock* block, int32_t pad);
// Axis 0..3 of the logical pad / of the raw sticks.
int32_t GetAxis(const PadStateBlock* block, int32_t pad, int32_t axis);
int32_t GetRawAxis(const PadStateBlock* block, int32_t pad, int32_t axis);

// The bit of raw button index 0..15; 0 for any other index.
uint32_t GetRawButtonBit(int32_t index);
