#pragma once
// Drives and watches the script input backend (pf/input.h) in tests.
//
// Poll numbers. Each device counts its own polling rounds, from 1 after
// the sandbox began: a round begins at each Poll call, and at each
// GetDeviceData call with no Poll since the device's previous
// GetDeviceData (pf/input.h, "Polling rounds"). The program's pads call
// Poll then GetDeviceData once a frame and its keyboard GetDeviceData, so
// poll n of every device is the program's n-th input frame, whichever
// thread steps it. Key events follow the keyboard's count; Button, Pov,
// Axis and Unplug follow their pad's.
//
// An event keyed by poll n is reported at the start of that device's n-th
// round, so the read of that round returns it (when the object is
// acquired then). Events of one round are reported in the order they were
// scheduled; events for a round that has begun already wait for the next.
// kNow reports at once, on the calling thread, as a backend that drains
// its events in the main thread's pump does.
//
// Tests that also script the window (WindowScript) mix two clocks: window
// events follow pump numbers (PeekMessage calls), input events poll
// numbers; say which one each event follows.

#include <cstdint>
#include <vector>

#include "pf/input.h"
#include "pf/input/backend.h"
#include "platform/input/script_input.h"

namespace pf::testkit {

class InputScript {
 public:
  using VibrationCall = input::internal::VibrationCall;
  static constexpr uint64_t kNow = 0;

  // Attaches a pad after those attached before it; its index (0 first) or
  // -1 when its counts are out of range (input::PadDesc).
  int32_t AttachPad(const input::PadDesc& pad);
  // The pad's instance, null for an index that names none.
  input::InstanceId Pad(int32_t pad) const;

  // Key `dik` down (0x80) or up (0).
  InputScript& Key(uint64_t poll, uint8_t dik, bool down);
  InputScript& Button(uint64_t poll, int32_t pad, uint32_t button, bool down);
  // The first POV: an angle in hundredths of a degree, or input::kPovCentred.
  InputScript& Pov(uint64_t poll, int32_t pad, uint32_t angle);
  // A position in input::kAxisMin..kAxisMax (0 is the centre).
  InputScript& Axis(uint64_t poll, int32_t pad, uint32_t axis, int32_t position);
  InputScript& Unplug(uint64_t poll, int32_t pad);

  // Rounds begun so far.
  uint64_t KeyboardPolls() const;
  uint64_t PadPolls(int32_t pad) const;
  // Every call on a pad's effects, in call order.
  std::vector<VibrationCall> Vibrations() const;

 private:
  InputScript& Add(uint64_t poll, const input::internal::ScriptEvent& event);
};

}  // namespace pf::testkit
