#pragma once
// The capture output's controls, for the test kit: the passes it drives,
// the engines alive, the device the engines report and the call log
// switch. Product code includes pf/audio.h only.

#include <cstdint>
#include <vector>

#include "pf/audio.h"

namespace pf::audio {

// The capture output: `count` processing passes on every engine alive
// (each pass is one 480-frame quantum). Each engine is held by a reference
// for the passes, so one released meanwhile goes when they end.
void RunCapturePasses(uint32_t count);

// Engines alive in the process. Only for reading while
// the caller knows the engines stay (a release elsewhere frees them).
std::vector<CEngine*> LiveEngines();

// The capture output device the engines report (tests change it; the
// default is stereo, front left and right, 48 kHz).
struct CaptureDevice {
  uint32_t channels = 2;
  uint32_t channelMask = 0x3;
  uint32_t sampleRate = 48000;
  bool present = true;  // false: no output device (GetDeviceDetails and mastering fail)
};
void SetCaptureDevice(const CaptureDevice& device);
CaptureDevice GetCaptureDevice();

// Every engine's call log records calls while this is on (off at start).
void SetCallLogging(bool on);
// Engines keep their mastering output while this is on (off at start), so
// a game run does not grow it.
void SetMasterCapture(bool on);

}  // namespace pf::audio
