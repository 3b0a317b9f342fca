#pragma once
// The sends a playing voice joins the mixing graph with, and the two ways
// a mono voice (a sound effect's, a mono stream's) is put on the 8-channel
// bus: on one speaker, or panned.

#include <cstdint>

#include "pf/audio.h"

namespace hxsl {

class CHxslDeviceCore;

// Up to three send descriptors: send 0 an 8-channel bus (main or group),
// send 1 a 2-channel reverb voice, send 2 the 1-channel detector bus. A
// descriptor whose voice is null is skipped by every matrix operation and
// left out of the engine's send list.
struct OutputRoute {
  struct Send {
    uint32_t flags = 0;
    pf::audio::CVoice* voice = nullptr;
  };
  Send sends[3];
  uint32_t count = 0;

  // The sends whose voice exists, for the engine (at most three).
  uint32_t ToSends(pf::audio::SendDescriptor out[3]) const;
};

// The eight speaker bits in bus order: front left, front right, centre,
// low frequency, back left, back right, side left, side right.
inline constexpr uint32_t kSpeakerBits[8] = {0x1, 0x2, 0x4, 0x8, 0x10, 0x20, 0x200, 0x400};

// A mono voice on speaker `bit`: its 1 x 8 bus row (1.0 at the speaker, the
// low-frequency level at 0x8) and its (left, right) pair towards the
// 2-channel reverb. False, nothing written, for a bit that names no speaker.
bool PlaceOnSpeaker(uint32_t bit, float lowFrequencyLevel, float row[8], float* left, float* right);

// The pan law of a mono voice on no single speaker: x -1 left .. 1 right,
// y -1 front .. 1 back, `spread` 0..1 towards the centre speaker. Writes the
// 1 x 8 bus row and the (left, right) pair towards the reverb.
void PanOnBus(float x, float y, float spread, float lowFrequencyLevel, float row[8], float* left, float* right);

}  // namespace hxsl
