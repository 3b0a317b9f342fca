/*
 * Keeps one shared block of pad state and turns device reads into held, pressed, released and
 * repeat bits, stick axes and motor commands. UpdateInput is the per-frame step: it reads the
 * pads, derives edges from last frame's held bits, checks the button combination and drives
 * vibration. BuildPadStates comes after it and maps the raw bits and axes to logical ones. The
 * clearing functions let one reader consume input before others see it. The accessors accept a
 * null block or a bad pad index and answer with a neutral value.
 */
#include "engine/core/pad_state_block.h"

// Sections: helpers, the block and its lifetime, the frame steps, sticks,
// vibration, consuming input, settings and accessors.

#include <atomic>
#include <cstring>

#include "engine/core/frame_timer.h"
#include "engine/core/i_pad_devices.h"
#include "engine/core/memory/program_heap.h"

namespace {

// ----------------------------------------------------------------- helpers ---

constexpr uint32_t kRawButtonBits[kRawButtonCount] = {
    0x1,     0x2,     0x4,     0x8,      0x10,     0x20,     0x40,     0x80,
    0x10000, 0x20000, 0x40000, 0x80000, 0x100000, 0x200000, 0x400000, 0x800000};

// A held button repeats once its hold timer reaches 16 ticks, then every 4.
constexpr int32_t kRepeatDelayTicks = 16;
constexpr int32_t kRepeatIntervalTicks = 4;

// Compared with a squared distance, which saves the root. Offsets (45, 45) give 4050 and fall
// inside 4096; (46, 45) give 4141 and stay.
constexpr int32_t kDeadZoneRadiusSquared = 64 * 64;
// Both limits are inclusive: 62 and 192 already count as a direction, 63 to 191 do not.
constexpr int32_t kStickLow = 62;
constexpr int32_t kStickHigh = 192;
// Inverting an axis reflects it about the centre, so 127 stays 127.
constexpr int32_t kInvertBase = 254;
// Logical button n reports its press in bit n and its hold in bit 23 + n, so the two groups stay
// apart only while n is below 23.
constexpr int32_t kHeldShift = 23;

// Stored with release and loaded with acquire, so a thread that sees the pointer also sees the
// initialised block.
std::atomic<PadStateBlock*> g_block{nullptr};

bool IsPadIndex(int32_t pad) { return pad >= 0 && pad < kPadCount; }

// The common guard of the per-pad functions: a null block or an index out of range gives null,
// which they treat as nothing to do.
PadRecord* PadOf(PadStateBlock* block, int32_t pad) {
  return block != nullptr && IsPadIndex(pad) ? &block->pads[pad] : nullptr;
}
const PadRecord* PadOf(const PadStateBlock* block, int32_t pad) {
  return block != nullptr && IsPadIndex(pad) ? &block->pads[pad] : nullptr;
}

int32_t Clamp(int32_t v, int32_t lo, int32_t hi) { return v < lo ? lo : v > hi ? hi : v; }

// Both axes snap together or not at all, so a small offset on one axis survives while the other is
// pushed far.
void CentreStick(int32_t* x, int32_t* y) {
  const int32_t dx = *x - kAxisRest;
  const int32_t dy = *y - kAxisRest;
  if (dx * dx + dy * dy < kDeadZoneRadiusSquared) {
    *x = kAxisRest;
    *y = kAxisRest;
  }
}

// Runs the hold and repeat timers of every button; returns the bits whose
// auto-repeat fires this frame.
uint32_t StepAutoRepeat(PadRecord* pad, int32_t tick) {
  uint32_t fired = 0;
  for (int32_t i = 0; i < kRawButtonCount; ++i) {
    int32_t& hold = pad->holdTimers[i];
    int32_t& again = pad->repeatTimers[i];
    if ((pad->held & kRawButtonBits[i]) == 0) {
      hold = 0;
      again = 0;
      continue;
    }
    // The timer stops growing once it reaches the delay, and from then on the second timer runs.
    // At 1 tick a frame a button fires on its 16th held frame, then on the 20th and 24th.
    if (hold < kRepeatDelayTicks) {
      hold += tick;
      if (hold >= kRepeatDelayTicks) fired |= kRawButtonBits[i];
    } else {
      again += tick;
      if (again >= kRepeatIntervalTicks) {
        fired |= kRawButtonBits[i];
        // Ticks beyond the interval are dropped: at 3 ticks a frame the timer goes 3, 6, fires and
        // restarts from 0, so it fires every second frame.
        again = 0;
      }
    }
  }
  return fired;
}

// Logical state is rebuilt from the raw state every frame.
void ClearLogicalState(PadRecord* pad) {
  pad->logicalMask = 0;
  for (int32_t& axis : pad->logicalAxes) axis = kAxisRest;
}

// At rest and reported absent, vibration included.
void DisconnectPad(PadStateBlock* block, int32_t p) {
  // ResetPad leaves these two flags alone. With the capability cleared, UpdateVibrationCaps treats
  // a returning pad as newly capable and clears its motors.
  ResetPad(block, p);
  block->pads[p].connected = 0;
  block->pads[p].vibrationCapable = 0;
}

// One pad's device read: connected with this frame's held bits, or at rest.
void ReadPad(PadStateBlock* block, IPadDevices* devices, const PadQueryRecord& query,
             int32_t p) {
  PadRecord& pad = block->pads[p];
  RawPadRecord raw{};
  // An absent pad is not read at all; a nonzero result from the read counts as a failure.
  if (query.present[p] == 0 || devices->ReadPadDevice(&raw, p) != 0) {
    DisconnectPad(block, p);
    return;
  }
  pad.connected = 1;
  // A device that answered without new data keeps last frame's held bits.
  if (raw.state != kRawPadAnswered) return;

  // Sticks are 0..255; a device reporting more is held to that range.
  pad.rawAxes[0] = Clamp(raw.leftX, 0, 255);
  pad.rawAxes[1] = Clamp(raw.leftY, 0, 255);
  pad.rawAxes[2] = Clamp(raw.rightX, 0, 255);
  pad.rawAxes[3] = Clamp(raw.rightY, 0, 255);
  // Must follow the clamping and precede StickDirectionBits, which reads the adjusted axes.
  ApplyStickDeadZone(&pad);
  // Lays the two button bytes out as kRawButtonBits expects, A in bits 0 to 7 and B in bits 16 to
  // 23: A = 0x81 with B = 0x02 gives 0x20081.
  uint32_t held = (uint32_t{raw.buttonsB} & 0xFFu) << 16 | (uint32_t{raw.buttonsA} & 0xFFu);
  // From here on a stick direction cannot be told from a button, so it gets edges and auto-repeat
  // too.
  if (block->stickAsButtons != 0) held |= StickDirectionBits(&pad);
  pad.held = held;
}

// True on the frame the second of the two buttons goes down, in either order, or when both go down
// together. Keeping both down does not repeat it.
bool PressesCombination(const PadRecord& pad) {
  return ((pad.held & kComboButtonFirst) != 0 && (pad.pressed & kComboButtonSecond) != 0) ||
         ((pad.held & kComboButtonSecond) != 0 && (pad.pressed & kComboButtonFirst) != 0);
}

// Clears the record only; the device is told to stop by the next UpdateVibration that finds the
// pad capable.
void StopMotors(PadRecord* pad) {
  pad->motorTimers[0] = 0;
  pad->motorTimers[1] = 0;
  pad->motorStrengths[0] = 0;
  pad->motorStrengths[1] = 0;
}

}  // namespace

// ------------------------------------------------ the block and its lifetime ---

PadStateBlock* CreatePadStateBlock() {
  PadStateBlock* block = g_block.load(std::memory_order_acquire);
  if (block != nullptr) return block;
  block = NewOnProgramHeap<PadStateBlock>();
  if (block == nullptr) return nullptr;
  // Filled in before it is published, so no other thread can load a half-set block.
  InitPadStateBlock(block);
  g_block.store(block, std::memory_order_release);
  return block;
}

void DestroyPadStateBlock() {
  // The pointer is taken out first, so a second call deletes nothing. Pointers obtained earlier
  // are invalid afterwards.
  DeleteOnProgramHeap(g_block.exchange(nullptr, std::memory_order_acq_rel));
}

PadStateBlock* GetPadStateBlock() { return g_block.load(std::memory_order_acquire); }

void InitPadStateBlock(PadStateBlock* block) {
  if (block == nullptr) return;
  // Zeroed records count as disconnected until a device read says otherwise.
  memset(block->pads, 0, sizeof block->pads);
  block->buttonMaskA = kDefaultButtonMaskA;
  block->buttonMaskB = kDefaultButtonMaskB;
  block->combinationSuppressed = 0;
  block->combinationEnabled = 0;
  // While this is 0, BuildPadStates leaves the logical masks empty, whatever the maps hold.
  block->bindingsEnabled = 0;
  block->analogAxesEnabled = 1;
  block->analogCompanion = 1;
  block->stickAsButtons = 1;
  block->combinationLatch = 0;
  block->saveBusy = 0;
  block->inputHold = 0;
  for (int32_t p = 0; p < 2; ++p) {
    block->padEnabled[p] = 1;
    block->padEnabledChanged[p] = 0;
  }
}

void SetPadInputHold(PadStateBlock* block, bool hold) {
  if (block == nullptr) return;
  block->inputHold = hold ? 1 : 0;
  const uint8_t enabled = hold ? 0 : 1;
  for (int32_t p = 0; p < 2; ++p) {
    // Compared before the new value is written. The flag is raised on a real change only and is
    // not lowered here, so repeating a call keeps an earlier change visible.
    if (block->padEnabled[p] != enabled) block->padEnabledChanged[p] = 1;
    block->padEnabled[p] = enabled;
  }
}

// Puts the pad at rest but leaves its connected and vibration-capable flags as they are;
// DisconnectPad clears those as well.
void ResetPad(PadStateBlock* block, int32_t pad) {
  PadRecord* record = PadOf(block, pad);
  if (record == nullptr) return;
  ClearLogicalState(record);
  for (int32_t& axis : record->rawAxes) axis = kAxisRest;
  record->held = 0;
  record->pressed = 0;
  record->released = 0;
  record->repeat = 0;
  // At rest nothing was held either, so a button still down when the pad
  // comes back counts as a new press and no release is reported for it.
  record->previousHeld = 0;
  memset(record->holdTimers, 0, sizeof record->holdTimers);
  memset(record->repeatTimers, 0, sizeof record->repeatTimers);
  StopMotors(record);
}

void ResetPadRepeat(PadStateBlock* block, int32_t pad) {
  if (block == nullptr || pad < 0) return;
  for (int32_t p = 0; p < kPadCount; ++p) {
    // An index of kPadCount or more selects all pads; a negative one was turned away above. A
    // button still down then waits the full delay again before it repeats.
    if (pad < kPadCount && p != pad) continue;
    PadRecord& record = block->pads[p];
    record.repeat = 0;
    memset(record.holdTimers, 0, sizeof record.holdTimers);
    memset(record.repeatTimers, 0, sizeof record.repeatTimers);
  }
}

void ResetPads(PadStateBlock* block) {
  if (block == nullptr) return;
  for (int32_t p = 0; p < kPadCount; ++p) DisconnectPad(block, p);
}

// ---------------------------------------------------------- the frame steps ---

void UpdateInput(PadStateBlock* block) {
  if (block == nullptr) return;
  // The latch lasts from one update to the next.
  block->combinationLatch = 0;

  IPadDevices* devices = GetPadDevices();
  devices->PollInputDevices();
  if (devices->IsKeyboardBufferEnabled()) devices->RefreshKeyboardBuffer();

  PadQueryRecord query{};
  // When the query fails nothing is known about any pad, so all of them are disconnected.
  if (devices->QueryPadDevices(&query) != 0) {
    ResetPads(block);
    return;
  }
  // During a reset the pads go to rest but stay marked as connected, and the frame ends before any
  // edge or vibration step.
  if ((query.status & kPadQueryResetting) != 0) {
    StopVibration(block, kPadCount);
    ResetPad(block, 0);
    ResetPad(block, 1);
    return;
  }

  const int32_t tick = GetCurrentTicksPerFrame();
  for (int32_t p = 0; p < kPadCount; ++p) {
    ReadPad(block, devices, query, p);
    PadRecord& pad = block->pads[p];
    // Needs this frame's held bits, so it follows ReadPad.
    const uint32_t fired = StepAutoRepeat(&pad, tick);
    // Held 0x5 after 0x3 gives pressed 0x4 and released 0x2. previousHeld may be overwritten only
    // once both edges are taken.
    pad.pressed = pad.held & ~pad.previousHeld;
    pad.released = pad.previousHeld & ~pad.held;
    // The first press counts as a repeat as well, so a menu can read this one field for both.
    pad.repeat = pad.pressed | fired;
    pad.previousHeld = pad.held;
    ClearLogicalState(&pad);
  }

  for (int32_t p = 0; p < kPadCount; ++p) {
    if (!PressesCombination(block->pads[p])) continue;
    if (devices->IsCombinationBlocked(p)) continue;
    // Suppression wins over enabling, and a latch already set by another pad is not set again.
    if (block->combinationSuppressed != 0 || block->combinationEnabled == 0 ||
        block->combinationLatch != 0) {
      continue;
    }
    block->combinationLatch = 1;
  }
  // Comes before the vibration step, so capable pads are told to stop in this same frame.
  if (block->combinationLatch != 0) StopVibration(block, kPadCount);

  for (int32_t p = 0; p < kPadCount; ++p) {
    if (block->pads[p].connected == 0) continue;
    // The capability goes first, because UpdateVibration does nothing for a pad not marked
    // capable.
    UpdateVibrationCaps(block, p);
    UpdateVibration(block, p);
  }
}

void BuildPadStates(PadStateBlock* block) {
  if (block == nullptr) return;
  IPadDevices* devices = GetPadDevices();
  const bool mapsLoaded = devices->AreInputMapsLoaded();

  for (int32_t p = 0; p < kPadCount; ++p) {
    PadRecord& pad = block->pads[p];
    // Starting from the cleared state makes a second call in the same frame give the same result.
    // Disconnected pads keep this rest state.
    ClearLogicalState(&pad);
    if (pad.connected == 0) continue;

    const LogicalButtonMap* map = mapsLoaded ? devices->GetLogicalButtonMap(p) : nullptr;
    if (block->bindingsEnabled != 0 && map != nullptr) {
      for (int32_t k = 0; k < kRawButtonCount; ++k) {
        const uint32_t n = map->bindings[k];
        // A number out of range leaves the raw button without a logical one.
        if (n >= kLogicalButtonCount) continue;
        if ((pad.pressed & kRawButtonBits[k]) != 0) pad.logicalMask |= uint64_t{1} << n;
        // The shift has to be 64 bits wide: button 9 already reports its hold in bit 32. Raw
        // buttons bound to the same number are merged.
        if ((pad.held & kRawButtonBits[k]) != 0) pad.logicalMask |= uint64_t{1} << (kHeldShift + n);
      }
    }

    // When switched off, the logical axes stay at rest while the raw ones go on changing.
    if (block->analogAxesEnabled != 0) {
      for (int32_t i = 0; i < 4; ++i) pad.logicalAxes[i] = pad.rawAxes[i];
      if (map != nullptr) {
        if (map->invertVertical >= 1) {
          // The clamp catches the one value that leaves the range: 255 becomes -1 and then 0,
          // while 0 becomes 254. Axes 2 and 3 are not inverted.
          pad.logicalAxes[1] = Clamp(kInvertBase - pad.logicalAxes[1], 0, 255);
        }
        if (map->invertHorizontal >= 1) {
          pad.logicalAxes[0] = Clamp(kInvertBase - pad.logicalAxes[0], 0, 255);
        }
      }
    }
  }
}

// ------------------------------------------------------------------- sticks ---

void ApplyStickDeadZone(PadRecord* pad) {
  if (pad == nullptr) return;
  // Each stick is judged by itself, so one may rest while the other moves.
  CentreStick(&pad->rawAxes[0], &pad->rawAxes[1]);
  CentreStick(&pad->rawAxes[2], &pad->rawAxes[3]);
}

uint32_t StickDirectionBits(const PadRecord* pad) {
  if (pad == nullptr) return 0;
  // Axes 2 and 3 belong to the right stick. Each axis is tested separately, so a diagonal sets two
  // bits: x = 62 and y = 200 give left and down.
  const int32_t x = pad->rawAxes[2];
  const int32_t y = pad->rawAxes[3];
  uint32_t bits = 0;
  if (x <= kStickLow) bits |= kPadLeft;
  if (x >= kStickHigh) bits |= kPadRight;
  if (y <= kStickLow) bits |= kPadUp;
  if (y >= kStickHigh) bits |= kPadDown;
  return bits;
}

void SetStickAsButtons(PadStateBlock* block, uint8_t value) {
  if (block == nullptr) return;
  const bool changed = block->stickAsButtons != value;
  block->stickAsButtons = value;
  // Writing the same value again does not reset the devices.
  if (!changed) return;
  IPadDevices* devices = GetPadDevices();
  for (int32_t p = 0; p < kPadCount; ++p) devices->MarkPadDeviceForReset(p);
}

// --------------------------------------------------------------- vibration ---

void SetMotor(PadStateBlock* block, int32_t pad, int32_t motor, int32_t strength,
              int32_t duration) {
  PadRecord* record = PadOf(block, pad);
  if (record == nullptr || motor < 0 || motor > 1) return;
  // Motor 0 is only on or off, motor 1 has a range: a strength of 200 is stored as 1 for the first
  // and as 200 for the second.
  const int32_t strongest = motor == 0 ? 1 : 255;
  record->motorStrengths[motor] = static_cast<uint8_t>(Clamp(strength, 0, strongest));
  // Counted in ticks, as UpdateVibration takes them off; 0 means the motor does not run.
  record->motorTimers[motor] = duration < 0 ? 0 : duration;
}

void StopVibration(PadStateBlock* block, int32_t pad) {
  if (block == nullptr || pad < 0) return;
  if (pad < kPadCount) {
    StopMotors(&block->pads[pad]);
    return;
  }
  // Reached for an index of kPadCount or more, which callers pass to mean all pads.
  for (PadRecord& record : block->pads) StopMotors(&record);
}

void UpdateVibrationCaps(PadStateBlock* block, int32_t pad) {
  PadRecord* record = PadOf(block, pad);
  if (record == nullptr) return;
  IPadDevices* devices = GetPadDevices();
  PadQueryRecord query{};
  const bool can = devices->QueryPadDevices(&query) == 0 &&
                   (query.capability[pad] & kPadCanVibrate) != 0;
  if (!can) {
    record->vibrationCapable = 0;
    return;
  }
  // Only the change to capable clears the motors, so a request made while the pad could not
  // vibrate does not start late, and a running one is not cut short.
  if (record->vibrationCapable == 0) {
    record->vibrationCapable = 1;
    StopMotors(record);
  }
}

void UpdateVibration(PadStateBlock* block, int32_t pad) {
  PadRecord* record = PadOf(block, pad);
  if (record == nullptr || record->vibrationCapable == 0) return;
  const int32_t tick = GetCurrentTicksPerFrame();
  int32_t value[2] = {0, 0};
  for (int32_t m = 0; m < 2; ++m) {
    int32_t& timer = record->motorTimers[m];
    if (timer == 0) continue;
    value[m] = record->motorStrengths[m];
    // The strength is taken before the timer drops, so the last partial step still counts: 5 ticks
    // at 2 a frame run 5, 3, 1, which is three frames. An extra call in a frame would shorten the
    // vibration.
    timer = timer > tick ? timer - tick : 0;
  }
  IPadDevices* devices = GetPadDevices();
  if (value[0] != 0) devices->SetPadVibration(pad, value[0], -1);
  // Sent on each update in which both motors are idle, not just on the first.
  if (value[0] == 0 && value[1] == 0) devices->StopPadVibration(pad);
  if (value[1] != 0) devices->SetPadVibration(pad, -1, value[1]);
}

// --------------------------------------------------------- consuming input ---

void ClearDirectionBits(PadStateBlock* block, int32_t pad) {
  PadRecord* record = PadOf(block, pad);
  if (record == nullptr) return;
  // previousHeld stays, so a direction still down at the next read is not a new press.
  record->held &= ~kPadDirectionBits;
  record->pressed &= ~kPadDirectionBits;
  record->released &= ~kPadDirectionBits;
  record->repeat &= ~kPadDirectionBits;
  for (int32_t i = 0; i < kRawButtonCount; ++i) {
    if ((kRawButtonBits[i] & kPadDirectionBits) == 0) continue;
    // With its timers at 0, a direction that stays down waits the whole repeat delay again.
    record->holdTimers[i] = 0;
    record->repeatTimers[i] = 0;
  }
}

void ClearAllDirectionBits(PadStateBlock* block) {
  for (int32_t p = 0; p < kPadCount; ++p) ClearDirectionBits(block, p);
}

void ClearLogicalMask(PadStateBlock* block, int32_t pad) {
  // The raw bits remain, so another BuildPadStates can set the mask again.
  if (PadRecord* record = PadOf(block, pad)) record->logicalMask = 0;
}

void ClearPressedAll(PadStateBlock* block) {
  if (block == nullptr) return;
  for (PadRecord& record : block->pads) {
    record.logicalMask = 0;
    // Held and repeat bits stay, and repeat still carries this frame's presses.
    record.pressed = 0;
  }
}

void ClearPadButtons(PadStateBlock* block) {
  if (block == nullptr) return;
  for (PadRecord& record : block->pads) {
    record.logicalMask = 0;
    // previousHeld and the timers are kept: a button still down comes back as held at the next
    // read, without a new press, and its repeat timing goes on.
    record.held = 0;
    record.pressed = 0;
    record.repeat = 0;
  }
}

bool IsMaskAPressed(const PadStateBlock* block) {
  // Looks at pad 0 only; one matching bit of the mask is enough.
  return block != nullptr && (block->pads[0].pressed & block->buttonMaskA) != 0;
}

bool IsMaskBPressed(const PadStateBlock* block) {
  return block != nullptr && (block->pads[0].pressed & block->buttonMaskB) != 0;
}

// ---------------------------------------------------- settings and accessors ---

void SetButtonMasks(PadStateBlock* block, uint32_t maskA, uint32_t maskB) {
  if (block == nullptr) return;
  block->buttonMaskA = maskA;
  block->buttonMaskB = maskB;
}

uint32_t GetButtonMaskA(const PadStateBlock* block) {
  return block != nullptr ? block->buttonMaskA : 0;
}
uint32_t GetButtonMaskB(const PadStateBlock* block) {
  return block != nullptr ? block->buttonMaskB : 0;
}

void SetCombinationSuppressed(PadStateBlock* block, uint8_t value) {
  if (block != nullptr) block->combinationSuppressed = value;
}
void SetCombinationEnabled(PadStateBlock* block, uint8_t value) {
  if (block != nullptr) block->combinationEnabled = value;
}
bool IsCombinationEnabled(const PadStateBlock* block) {
  return block != nullptr && block->combinationEnabled != 0;
}
void SetBindingsEnabled(PadStateBlock* block, uint8_t value) {
  if (block != nullptr) block->bindingsEnabled = value;
}
void SetAnalogFlags(PadStateBlock* block, uint8_t value) {
  if (block == nullptr) return;
  // Both flags move together; BuildPadStates consults the first.
  block->analogAxesEnabled = value;
  block->analogCompanion = value;
}
bool IsCombinationLatched(const PadStateBlock* block) {
  return block != nullptr && block->combinationLatch != 0;
}
bool IsPadConnected(const PadStateBlock* block) {
  // Tests the second pad, index 1, not the first.
  return block != nullptr && block->pads[1].connected != 0;
}

uint64_t GetLogicalMask(const PadStateBlock* block, int32_t pad) {
  const PadRecord* record = PadOf(block, pad);
  // Presses are in the low bits and holds start at bit 23, as BuildPadStates laid them out.
  return record != nullptr ? record->logicalMask : 0;
}
uint32_t GetHeld(const PadStateBlock* block, int32_t pad) {
  const PadRecord* record = PadOf(block, pad);
  return record != nullptr ? record->held : 0;
}
uint32_t GetPressed(const PadStateBlock* block, int32_t pad) {
  const PadRecord* record = PadOf(block, pad);
  return record != nullptr ? record->pressed : 0;
}
uint32_t GetReleased(const PadStateBlock* block, int32_t pad) {
  const PadRecord* record = PadOf(block, pad);
  return record != nullptr ? record->released : 0;
}
uint32_t GetRepeat(const PadStateBlock* block, int32_t pad) {
  const PadRecord* record = PadOf(block, pad);
  return record != nullptr ? record->repeat : 0;
}
int32_t GetAxis(const PadStateBlock* block, int32_t pad, int32_t axis) {
  const PadRecord* record = PadOf(block, pad);
  // A bad index answers with the rest position, since 0 would read as a stick pushed to its end.
  return record != nullptr && axis >= 0 && axis < 4 ? record->logicalAxes[axis] : kAxisRest;
}
int32_t GetRawAxis(const PadStateBlock* block, int32_t pad, int32_t axis) {
  const PadRecord* record = PadOf(block, pad);
  // These values have passed the clamp and the dead zone but not the inversion, and do not depend
  // on the analog setting.
  return record != nullptr && axis >= 0 && axis < 4 ? record->rawAxes[axis] : kAxisRest;
}

uint32_t GetRawButtonBit(int32_t index) {
  // Index 8 gives 0x10000, because bits 8 to 15 are unused; an index out of range gives 0, which
  // matches no button.
  return index >= 0 && index < kRawButtonCount ? kRawButtonBits[index] : 0;
}
