#pragma once
// What an input backend provides to the input core (pf/input.h), and the
// calls through which it reports devices and their changes. The core owns
// every rule: which object is acquired, what is buffered, how positions
// scale, what an effect call may do; a backend only reports what the
// hardware (or a script) did and drives motors.

#include <cstdint>
#include <string>

#include "pf/input.h"

namespace pf::input {

// A pad as a backend reports it. Counts above kMaxButtons, kMaxPovs,
// kMaxAxes, or actuators above the axes or kMaxActuators, are refused. The
// actuators drive the first axes (X, then Y). Names longer than
// kNameBytes - 1 bytes are cut.
struct PadDesc {
  std::string productName;
  uint32_t buttons = 0;
  uint32_t povs = 0;
  uint32_t axes = 0;
  uint32_t actuators = 0;
};

// One call on an effect, as the core handled it.
struct EffectCall {
  enum class Kind : uint8_t { kCreate, kSetParameters, kStart, kStop, kUnload };
  Kind kind = Kind::kCreate;
  uint32_t flags = 0;       // SetParameters' or Start's flags
  uint32_t iterations = 0;  // Start
  EffectParams params;      // the effect's parameters after the call
  HResult result = S_OK;
};

class IBackend {
 public:
  virtual ~IBackend() = default;
  // A polling round of `device` begins (pf/input.h: "Polling rounds"), on
  // the thread that polls, with no input lock held: the backend reports
  // the events due now.
  virtual void BeginRound(InstanceId device, uint64_t round) = 0;
  // A call on an effect of pad `pad` has been handled (also a refused one,
  // with its result). No input lock is held.
  virtual void EffectCalled(InstanceId pad, const EffectCall& call) = 0;
};

// --- Reports into the core: any thread ---

// A new pad, listed after those attached before it; null when refused.
InstanceId AttachPad(const PadDesc& pad);
// From now on every call on the pad's objects fails.
void UnplugPad(InstanceId pad);
// Changes of the keyboard or a pad; a report that changes nothing, or names
// a control the device lacks, is ignored. Positions are clamped to
// kAxisMin..kAxisMax.
void ReportKey(uint8_t key, bool down);
void ReportButton(InstanceId pad, uint32_t button, bool down);
// The first POV: kPovCentred or 0..35,999 (other angles are ignored).
void ReportPov(InstanceId pad, uint32_t angle);
void ReportAxis(InstanceId pad, uint32_t axis, int32_t position);

// The pad attached `index`-th (0 first) since the last reset, unplugged
// ones included; null when there is none.
InstanceId PadAt(uint32_t index);
// Its attach index, -1 for the keyboard or an unknown instance.
int32_t PadIndex(InstanceId pad);
// Polling rounds the device has begun since the last reset.
uint64_t PollRounds(InstanceId device);

// Back to a fresh start: no pads, a new keyboard, sequence numbers from 1,
// the backend's own state cleared. Device objects kept from before fail as
// unplugged. The test kit's Sandbox calls it.
void ResetForTests();

}  // namespace pf::input
