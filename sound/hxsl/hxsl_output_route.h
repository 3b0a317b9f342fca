#pragma once
// The sends a playing voice joins the mixing graph with.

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

}  // namespace hxsl
