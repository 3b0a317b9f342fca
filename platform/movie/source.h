#pragma once
// What a movie source gives the player: the video's size and timing, its
// frames as packed BGR24 rows (top row first), and whether it carries a PCM
// track. The player owns every rule of states, pacing, seeking and events;
// a source only decodes. Not part of the platform's interface.

#include <cstdint>

namespace pf::movie::internal {

struct AudioTrack {
  uint32_t sampleRate = 0;  // 0: no sound
  uint16_t channels = 0;
  uint16_t bitsPerSample = 0;
  uint32_t bytes = 0;
};

struct SourceInfo {
  uint32_t width = 0;
  uint32_t height = 0;
  // Frames per second = rateNumerator / rateDenominator.
  uint32_t rateNumerator = 0;
  uint32_t rateDenominator = 1;
  uint32_t frameCount = 0;
  AudioTrack audio;
};

class ISource {
 public:
  virtual ~ISource() = default;
  virtual const SourceInfo& Info() const = 0;
  // Frame `index` (< frameCount) as width x 3 bytes per row into `bgr`
  // (width x height x 3 bytes). False when the file no longer holds it.
  virtual bool ReadFrame(uint32_t index, uint8_t* bgr) = 0;
};

// Stream time of frame `frame` in 100 ns: frame x denominator x 10^7 /
// numerator, rounded down. Exact for every count a source may report.
int64_t FrameTime(const SourceInfo& info, uint64_t frame);
// The frame shown at stream time `time` (0..duration): the last one whose
// time is not after it; frameCount at the very end.
uint32_t FrameAt(const SourceInfo& info, int64_t time);

}  // namespace pf::movie::internal
