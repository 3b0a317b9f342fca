#pragma once
// What the test kit may see of a player's streaming thread. Not part of the
// platform's interface.

#include "pf/movie.h"
#include "platform/movie/source.h"

namespace pf::movie {

// Fills a sample for a renderer call (the player's streaming thread, and
// the test kit for renderer tests).
struct SampleAccess {
  static void Set(CMediaSample& s, uint8_t* data, uint32_t size, int64_t start, int64_t end) {
    s.data_ = data;
    s.size_ = size;
    s.start_ = start;
    s.end_ = end;
  }
};

struct PlayerAccess {
  // True while the streaming thread is blocked waiting for a command or for
  // the time of its next frame, with that time already fixed: a test on the
  // manual clock may then advance it.
  static bool StreamWaiting(CPlayer* player);
  // True while the player has a streaming thread that has not been joined.
  static bool StreamAlive(CPlayer* player);
  // The sound track connected beside the pictures (sample rate 0: none),
  // which the audio group will play.
  static internal::AudioTrack Audio(CPlayer* player);
};

}  // namespace pf::movie
