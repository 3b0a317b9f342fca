#pragma once
// Test control of a movie player's streaming thread: whether it waits (so a
// manual clock may be advanced for its next frame) and whether it is alive.

#include "pf/movie.h"

namespace pf::testkit {

class MovieProbe {
 public:
  // True while the streaming thread is blocked with the time of its next
  // frame (or the end) already fixed, or waits for a command.
  static bool StreamWaiting(movie::CPlayer* player);
  static bool StreamAlive(movie::CPlayer* player);
  // The sample rate of the sound track connected beside the pictures; 0
  // when there is none.
  static uint32_t AudioSampleRate(movie::CPlayer* player);
  // Points `sample` at `size` bytes of `data`, so a renderer may be called
  // directly.
  static void FillSample(movie::CMediaSample* sample, uint8_t* data, uint32_t size);
};

}  // namespace pf::testkit
