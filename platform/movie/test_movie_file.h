#pragma once
// The project's own uncompressed movie container, read by the test source
// (PF_MOVIE=test) and written by the test kit (platform/testkit/
// test_movie_writer.h). Little-endian:
//
//   0   TestMovieHeader (40 bytes)
//   40  frameCount frames of width x height x 3 bytes: BGR24, rows top
//       first, no row padding
//   ..  audioBytes of interleaved PCM (when audioSampleRate is not 0)
//
// and nothing after. Not part of the platform's interface.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>

#include "platform/movie/source.h"

namespace pf::movie::internal {

inline constexpr char kTestMovieMagic[4] = {'P', 'F', 'M', 'V'};
inline constexpr uint32_t kTestMovieVersion = 1;

struct TestMovieHeader {
  char magic[4];
  uint32_t version;
  uint32_t width;
  uint32_t height;
  uint32_t rateNumerator;  // frames per second = numerator / denominator
  uint32_t rateDenominator;
  uint32_t frameCount;
  uint32_t audioSampleRate;  // 0: no PCM track (the three fields below 0)
  uint16_t audioChannels;
  uint16_t audioBitsPerSample;
  uint32_t audioBytes;
};
static_assert(sizeof(TestMovieHeader) == 40);
static_assert(offsetof(TestMovieHeader, frameCount) == 24);
static_assert(offsetof(TestMovieHeader, audioChannels) == 32);
static_assert(offsetof(TestMovieHeader, audioBytes) == 36);

// Limits the reader holds a file to: a frame and its padded sample stay
// addressable with 32-bit sizes, and every stream time in nanoseconds fits
// 64 bits.
inline constexpr uint64_t kMaxFrameBytes = uint64_t{1} << 30;
inline constexpr uint32_t kMaxFramesPerSecond = 1000;
inline constexpr int64_t kMaxDuration = INT64_MAX / 400;  // 100 ns units
inline constexpr uint32_t kMaxAudioChannels = 8;
inline constexpr uint32_t kMaxAudioSampleRate = 384'000;

enum class TestMovieError : uint8_t {
  kOk,
  kTooShort,    // shorter than the header
  kBadMagic,
  kBadVersion,
  kBadSize,     // a zero side, or a frame over kMaxFrameBytes (w x h x 3 overflows)
  kBadRate,     // zero, over kMaxFramesPerSecond, or a duration over kMaxDuration
  kNoFrames,
  kTruncated,   // the frames or the sound reach past the end of the file
  kBadAudio,    // an impossible PCM format, or bytes not whole sample frames
  kTrailing,    // bytes after the sound
};

struct TestMovieLayout {
  SourceInfo info;
  uint32_t frameBytes = 0;  // width x height x 3
  uint64_t audioOffset = 0;
  uint64_t FrameOffset(uint32_t index) const {
    return sizeof(TestMovieHeader) + uint64_t{index} * frameBytes;
  }
};

// Checks the header in `head` (the first bytes of the file, at least the
// header's 40 unless the file is shorter) against the file's whole length
// and, when it holds, fills `layout`. Every size and count is checked
// before it is used, so a caller that stays inside the layout never reads
// past the end of the file. The fuzz harness's entry point.
TestMovieError ParseTestMovie(std::span<const uint8_t> head, uint64_t fileSize,
                              TestMovieLayout* layout);

// Opens a container by engine path. Null with `*error` set (kTooShort also
// for a file that cannot be read); `*missing` tells a missing file or folder
// (kFileNotFound / kPathNotFound as a Win32 error number, else 0).
std::unique_ptr<ISource> OpenTestMovie(const char* pathCp950, TestMovieError* error,
                                       uint32_t* missing);

}  // namespace pf::movie::internal
