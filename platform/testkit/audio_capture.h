#pragma once
// Watches and drives the capture sound output (pf/audio.h) in tests.
//
// A capture sets the output device the engines report (stereo by default)
// while it lives and puts the default back when it goes; it also switches
// the engines' call logs on while it lives. The passes it runs stand for
// the output's quanta: they apply committed operation sets, mix the voices
// and run the engines' and voices' callbacks; the mastering output of every
// pass run while the capture lives is kept for reading.

#include <cstdint>
#include <vector>

#include "pf/audio.h"
#include "pf/audio/backend.h"

namespace pf::testkit {

class AudioCapture {
 public:
  AudioCapture();
  ~AudioCapture();
  AudioCapture(const AudioCapture&) = delete;
  AudioCapture& operator=(const AudioCapture&) = delete;

  // The device for engines asked from now on.
  AudioCapture& SetDevice(uint32_t channels, uint32_t channelMask);
  // No output device at all (mastering voices fail).
  AudioCapture& RemoveDevice();

  // `count` quanta on every engine alive.
  void RenderQuanta(uint32_t count);
  // The one engine alive, or null when there is none or more than one.
  audio::CEngine* Engine() const;
  // That engine's mastering output so far: interleaved float frames of the
  // mastering voice's channels, 480 frames a pass (empty without one).
  std::vector<float> Master() const;
  // The call log of that engine (empty without one).
  std::vector<audio::AudioCall> VoiceLog() const;
};

}  // namespace pf::testkit
