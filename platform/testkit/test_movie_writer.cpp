/*
 * Builds a whole movie file in memory: one header, the frames back to back, then the audio bytes,
 * with no padding or index between them. Spec values go into the header unchecked, so it can
 * disagree with the data that follows.
 */
#include "platform/testkit/test_movie_writer.h"

#include <cstring>

#include "platform/movie/test_movie_file.h"

namespace pf::testkit {

std::vector<uint8_t> TestMovieFrame(uint32_t width, uint32_t height, uint32_t index) {
  std::vector<uint8_t> frame(size_t{width} * height * 3);
  for (uint32_t y = 0; y < height; ++y) {
    for (uint32_t x = 0; x < width; ++x) {
      // With width 8, the pixel at row 1, column 2 starts at byte (8 + 2) * 3 = 30.
      uint8_t* p = &frame[(size_t{y} * width + x) * 3];
      p[0] = static_cast<uint8_t>(index);
      p[1] = static_cast<uint8_t>(y);
      p[2] = static_cast<uint8_t>(x);
    }
  }
  return frame;
}

std::string WriteTestMovie(const TestMovieSpec& spec) {
  using movie::internal::TestMovieHeader;
  // Explicit frames win: their number replaces frameCount, which is then ignored.
  const uint32_t count =
      spec.frames.empty() ? spec.frameCount : static_cast<uint32_t>(spec.frames.size());
  TestMovieHeader h{};
  std::memcpy(h.magic, movie::internal::kTestMovieMagic, sizeof h.magic);
  h.version = movie::internal::kTestMovieVersion;
  h.width = spec.width;
  h.height = spec.height;
  h.rateNumerator = spec.rateNumerator;
  h.rateDenominator = spec.rateDenominator;
  h.frameCount = count;
  h.audioSampleRate = spec.sampleRate;
  h.audioChannels = spec.channels;
  h.audioBitsPerSample = spec.bitsPerSample;
  h.audioBytes = spec.audioBytes;

  std::string bytes(reinterpret_cast<const char*>(&h), sizeof h);
  for (uint32_t i = 0; i < count; ++i) {
    const std::vector<uint8_t> frame =
        spec.frames.empty() ? TestMovieFrame(spec.width, spec.height, i) : spec.frames[i];
    bytes.append(reinterpret_cast<const char*>(frame.data()), frame.size());
  }
  // The byte value wraps: i = 37 gives 259, stored as 3.
  for (uint32_t i = 0; i < spec.audioBytes; ++i) bytes.push_back(static_cast<char>(i * 7));
  return bytes;
}

}  // namespace pf::testkit
