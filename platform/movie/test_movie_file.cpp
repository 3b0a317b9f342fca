/*
 * Checks an uncompressed movie file's header against the file's length, then reads frames straight
 * from the offsets that header implies. OpenTestMovie reads the first bytes, ParseTestMovie turns
 * them into a layout or an error, and only a layout that passed reaches CTestMovieSource, which
 * computes its read positions from it. FrameTime and FrameAt convert between frame numbers and 100
 * ns stream time using 128-bit intermediates.
 */
#include "platform/movie/test_movie_file.h"

#include <cstring>

#include "pf/os/error.h"
#include "pf/os/file.h"

namespace pf::movie::internal {

namespace {

using Wide = unsigned __int128;

// Cross-multiplies in 64 bits instead of dividing, so no fraction is lost: 2001/2 is 1000.5 frames
// per second and fails as 2001 > 2000, where an integer quotient of 1000 would pass.
bool RateValid(uint32_t numerator, uint32_t denominator) {
  return numerator != 0 && denominator != 0 &&
         uint64_t{numerator} <= uint64_t{denominator} * kMaxFramesPerSecond;
}

bool AudioValid(const TestMovieHeader& h) {
  if (h.audioSampleRate == 0) {
    return h.audioChannels == 0 && h.audioBitsPerSample == 0 && h.audioBytes == 0;
  }
  if (h.audioSampleRate > kMaxAudioSampleRate) return false;
  if (h.audioChannels == 0 || h.audioChannels > kMaxAudioChannels) return false;
  const uint32_t bits = h.audioBitsPerSample;
  if (bits != 8 && bits != 16 && bits != 24 && bits != 32) return false;
  // One sample across all channels, nonzero after the checks above. 16-bit stereo gives 2 x 2 = 4,
  // so 10 bytes of sound are refused, while 0 bytes pass.
  const uint32_t block = h.audioChannels * (bits / 8);
  return h.audioBytes % block == 0;
}

}  // namespace

int64_t FrameTime(const SourceInfo& info, uint64_t frame) {
  // Multiplying first keeps the precision, and the product stays under 2^120. The numerator must
  // not be 0.
  const Wide t = Wide{frame} * info.rateDenominator * 10'000'000u / info.rateNumerator;
  return static_cast<int64_t>(t);
}

uint32_t FrameAt(const SourceInfo& info, int64_t time) {
  if (time <= 0) return 0;
  // At 30/1, time 333333 gives 9999990 / 10000000 = 0, yet FrameTime puts frame 1 at exactly
  // 333333, so the step below corrects the result to 1.
  Wide f = Wide{static_cast<uint64_t>(time)} * info.rateNumerator /
           (Wide{info.rateDenominator} * 10'000'000u);
  if (f >= info.frameCount) return info.frameCount;
  // FrameTime rounds down, so the next frame may start at `time` itself.
  if (FrameTime(info, static_cast<uint64_t>(f) + 1) <= time) ++f;
  return static_cast<uint32_t>(f);
}

TestMovieError ParseTestMovie(std::span<const uint8_t> head, uint64_t fileSize,
                              TestMovieLayout* layout) {
  TestMovieHeader h;
  if (fileSize < sizeof h || head.size() < sizeof h) return TestMovieError::kTooShort;
  std::memcpy(&h, head.data(), sizeof h);
  if (std::memcmp(h.magic, kTestMovieMagic, sizeof h.magic) != 0) {
    return TestMovieError::kBadMagic;
  }
  if (h.version != kTestMovieVersion) return TestMovieError::kBadVersion;

  // w x h x 3 in 64 bits cannot overflow (both sides are 32-bit), but is
  // held to kMaxFrameBytes so frame and sample sizes stay 32-bit.
  const uint64_t pixels = uint64_t{h.width} * h.height;
  if (pixels == 0 || pixels > kMaxFrameBytes / 3) return TestMovieError::kBadSize;
  const uint64_t frameBytes = pixels * 3;

  // Must precede the FrameTime call below, which divides by the numerator.
  if (!RateValid(h.rateNumerator, h.rateDenominator)) return TestMovieError::kBadRate;
  if (h.frameCount == 0) return TestMovieError::kNoFrames;

  SourceInfo info;
  info.width = h.width;
  info.height = h.height;
  info.rateNumerator = h.rateNumerator;
  info.rateDenominator = h.rateDenominator;
  info.frameCount = h.frameCount;
  if (FrameTime(info, h.frameCount) > kMaxDuration) return TestMovieError::kBadRate;

  // frameCount x frameBytes is compared by division, never formed before
  // it is known to fit the file.
  const uint64_t body = fileSize - sizeof h;
  // The size check made frameBytes nonzero. Passing here also keeps audioOffset within fileSize,
  // so the subtraction below cannot wrap. A 2 x 2 movie has 12-byte frames, so a 100-byte file
  // holds at most (100 - 40) / 12 = 5.
  if (h.frameCount > body / frameBytes) return TestMovieError::kTruncated;
  const uint64_t audioOffset = sizeof h + h.frameCount * frameBytes;

  if (!AudioValid(h)) return TestMovieError::kBadAudio;
  if (h.audioBytes > fileSize - audioOffset) return TestMovieError::kTruncated;
  if (audioOffset + h.audioBytes != fileSize) return TestMovieError::kTrailing;

  info.audio.sampleRate = h.audioSampleRate;
  info.audio.channels = h.audioChannels;
  info.audio.bitsPerSample = h.audioBitsPerSample;
  info.audio.bytes = h.audioBytes;
  // Written only on success; after an error the caller's layout is unchanged.
  layout->info = info;
  layout->frameBytes = static_cast<uint32_t>(frameBytes);
  layout->audioOffset = audioOffset;
  return TestMovieError::kOk;
}

namespace {

class CTestMovieSource final : public ISource {
 public:
  // Takes ownership of `file`.
  CTestMovieSource(os::CFile* file, const TestMovieLayout& layout)
      : file_(file), layout_(layout) {}
  const SourceInfo& Info() const override { return layout_.info; }
  bool ReadFrame(uint32_t index, uint8_t* bgr) override {
    if (index >= layout_.info.frameCount) return false;
    uint32_t done = 0;
    // A short read counts as failure, though `bgr` may already be partly overwritten.
    return file_->ReadAt(layout_.FrameOffset(index), bgr, layout_.frameBytes, &done) &&
           done == layout_.frameBytes;
  }

 private:
  std::unique_ptr<os::CFile> file_;
  TestMovieLayout layout_;
};

}  // namespace

std::unique_ptr<ISource> OpenTestMovie(const char* pathCp950, TestMovieError* error,
                                       uint32_t* missing) {
  *error = TestMovieError::kTooShort;
  *missing = 0;
  std::unique_ptr<os::CFile> file(
      os::CFile::Open(pathCp950, os::kGenericRead, os::kShareRead, os::Disposition::kOpenExisting));
  if (!file) {
    const uint32_t e = os::GetLastError();
    // Other open failures leave `*missing` at 0 and report only the preset kTooShort.
    if (e == 2 || e == 3) *missing = e;
    return nullptr;
  }
  uint64_t size = 0;
  uint8_t head[sizeof(TestMovieHeader)] = {};
  uint32_t done = 0;
  if (!file->Size(&size) || !file->ReadAt(0, head, sizeof head, &done)) return nullptr;
  TestMovieLayout layout;
  *error = ParseTestMovie(std::span<const uint8_t>(head, done), size, &layout);
  if (*error != TestMovieError::kOk) return nullptr;
  return std::make_unique<CTestMovieSource>(file.release(), layout);
}

}  // namespace pf::movie::internal
