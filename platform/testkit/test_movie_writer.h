#pragma once
// Writes the project's own movie container (platform/movie/
// test_movie_file.h) for tests and fixtures, and makes frames whose every
// byte tells which frame, row and column it is.

#include <cstdint>
#include <string>
#include <vector>

namespace pf::testkit {

struct TestMovieSpec {
  uint32_t width = 8;
  uint32_t height = 4;
  uint32_t rateNumerator = 25;  // frames per second = numerator / denominator
  uint32_t rateDenominator = 1;
  // Packed BGR24 rows, top first, width x height x 3 bytes each. Empty:
  // `frameCount` pattern frames (TestMovieFrame).
  std::vector<std::vector<uint8_t>> frames;
  uint32_t frameCount = 3;
  // A PCM track when sampleRate is not 0: `audioBytes` bytes of a ramp.
  uint32_t sampleRate = 0;
  uint16_t channels = 0;
  uint16_t bitsPerSample = 0;
  uint32_t audioBytes = 0;
};

// Frame `index` of a width x height movie: blue = index, green = row,
// red = column (each mod 256).
std::vector<uint8_t> TestMovieFrame(uint32_t width, uint32_t height, uint32_t index);

// The file's bytes. Writes what it is given, also sizes and counts the
// reader refuses, so tests can damage a file through its spec.
std::string WriteTestMovie(const TestMovieSpec& spec);

}  // namespace pf::testkit
