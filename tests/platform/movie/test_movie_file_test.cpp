// The test container: what the writer writes reads back exactly, and every
// damaged header, size and count is refused before anything is read.

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "platform/movie/test_movie_file.h"
#include "platform/testkit/sandbox.h"
#include "platform/testkit/test_movie_writer.h"

namespace pf::movie::internal {
namespace {

using testkit::TestMovieSpec;
using testkit::WriteTestMovie;

// Bytes that stay in memory stand in for a file: their length is passed both as the span's and as
// the separate size argument, so the two agree. Callers that only want the error leave `layout`
// null, and the result goes to `scratch`.
TestMovieError Parse(const std::string& bytes, TestMovieLayout* layout = nullptr) {
  TestMovieLayout scratch;
  return ParseTestMovie(
      std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()),
      bytes.size(), layout ? layout : &scratch);
}

// Overwrites four bytes in place, in the host's byte order, and never grows the string: offset + 4
// must not pass its end. A damage that both patches and shortens must keep the patched field
// inside.
void Put32(std::string& bytes, size_t offset, uint32_t v) { std::memcpy(&bytes[offset], &v, 4); }

TEST(TestMovieFileTest, WrittenFileReadsBackByteExact) {
  testkit::Sandbox sandbox;
  TestMovieSpec spec;  // 3 frames of 8 x 4 at 25 frames per second
  spec.sampleRate = 22050;
  spec.channels = 2;
  spec.bitsPerSample = 16;
  // Ten whole sample frames of 2 channels x 2 bytes. A count that is no multiple of 4 would be
  // refused as kBadAudio.
  spec.audioBytes = 40;
  ASSERT_TRUE(sandbox.WriteFile("data/RES/H00000.bin", WriteTestMovie(spec)));

  TestMovieError error;
  uint32_t missing = 0;
  std::unique_ptr<ISource> movie = OpenTestMovie("./RES/H00000.bin", &error, &missing);
  ASSERT_NE(movie, nullptr) << static_cast<int>(error);
  const SourceInfo& info = movie->Info();
  EXPECT_EQ(info.width, 8u);
  EXPECT_EQ(info.height, 4u);
  EXPECT_EQ(info.rateNumerator, 25u);
  EXPECT_EQ(info.rateDenominator, 1u);
  EXPECT_EQ(info.frameCount, 3u);
  EXPECT_EQ(info.audio.sampleRate, 22050u);
  EXPECT_EQ(info.audio.channels, 2u);
  EXPECT_EQ(info.audio.bitsPerSample, 16u);
  EXPECT_EQ(info.audio.bytes, 40u);

  // One frame is 96 bytes: three per pixel, rows of 24 bytes with no padding. The buffer is
  // reused, so each ReadFrame has to replace what the frame before left there.
  std::vector<uint8_t> frame(8 * 4 * 3);
  for (uint32_t i = 0; i < 3; ++i) {
    ASSERT_TRUE(movie->ReadFrame(i, frame.data()));
    EXPECT_EQ(frame, testkit::TestMovieFrame(8, 4, i)) << "frame " << i;
  }
  // Frames are numbered 0 to 2. The file does go on after them with 40 bytes of sound, which must
  // not be handed out as a fourth frame.
  EXPECT_FALSE(movie->ReadFrame(3, frame.data()));
}

TEST(TestMovieFileTest, OpenTellsMissingFilesAndFoldersFromDamagedOnes) {
  testkit::Sandbox sandbox;
  // Writing this file also creates the RES folder, which the first open below needs to find. Its
  // four bytes are short of the 40-byte header, hence kTooShort.
  ASSERT_TRUE(sandbox.WriteFile("data/RES/bad.bin", "PFMV"));
  TestMovieError error;
  uint32_t missing = 0;
  EXPECT_EQ(OpenTestMovie("./RES/none.bin", &error, &missing), nullptr);
  // 2 tells of a missing file in a folder that exists, 3 of a missing folder.
  EXPECT_EQ(missing, 2u);
  EXPECT_EQ(OpenTestMovie("./NOFOLDER/none.bin", &error, &missing), nullptr);
  EXPECT_EQ(missing, 3u);
  EXPECT_EQ(OpenTestMovie("./RES/bad.bin", &error, &missing), nullptr);
  // `missing` still holds 3 from the call before, so 0 shows that it is written for a file that
  // was found, too. Only then does the test look at `error`.
  EXPECT_EQ(missing, 0u);
  EXPECT_EQ(error, TestMovieError::kTooShort);
}

// Offsets of the header fields the cases damage.
constexpr size_t kVersion = 4, kWidth = 8, kHeight = 12, kNumerator = 16, kDenominator = 20,
                 kFrameCount = 24, kAudioRate = 28, kAudioBytes = 36;

// One way to spoil a good file, and the error it must give. The lambdas capture nothing, so they
// convert to plain function pointers.
struct Damage {
  const char* name;
  void (*damage)(std::string& bytes);
  TestMovieError expected;
};

// Each row starts from 3 frames of 8 x 4: 40 + 3 x 96 = 328 bytes. Some edits break several rules
// at once, and `expected` then fixes which check answers first: a zero width also leaves the file
// length wrong, yet must give kBadSize. A frame count of 4 needs 384 bytes where 288 follow the
// header, hence kTruncated.
const Damage kDamages[] = {
    {"empty", [](std::string& b) { b.clear(); }, TestMovieError::kTooShort},
    {"header cut", [](std::string& b) { b.resize(39); }, TestMovieError::kTooShort},
    {"wrong magic", [](std::string& b) { b[3] = 'X'; }, TestMovieError::kBadMagic},
    {"version 2", [](std::string& b) { Put32(b, kVersion, 2); }, TestMovieError::kBadVersion},
    {"zero width", [](std::string& b) { Put32(b, kWidth, 0); }, TestMovieError::kBadSize},
    {"zero height", [](std::string& b) { Put32(b, kHeight, 0); }, TestMovieError::kBadSize},
    // 2^31 x 2 pixels: w x h wraps to 0 in 32 bits.
    {"w x h wraps 32 bits",
     [](std::string& b) { Put32(b, kWidth, 0x80000000u), Put32(b, kHeight, 2); },
     TestMovieError::kBadSize},
    // 0x55555556 x 1 pixels: x 3 wraps to 2 in 32 bits.
    {"w x 3 wraps 32 bits",
     [](std::string& b) { Put32(b, kWidth, 0x55555556u), Put32(b, kHeight, 1); },
     TestMovieError::kBadSize},
    {"w x h x 3 wraps 64 bits",
     [](std::string& b) { Put32(b, kWidth, 0xFFFFFFFFu), Put32(b, kHeight, 0xFFFFFFFFu); },
     TestMovieError::kBadSize},
    {"zero rate", [](std::string& b) { Put32(b, kNumerator, 0); }, TestMovieError::kBadRate},
    {"zero denominator", [](std::string& b) { Put32(b, kDenominator, 0); },
     TestMovieError::kBadRate},
    {"1001 frames per second", [](std::string& b) { Put32(b, kNumerator, 1001); },
     TestMovieError::kBadRate},
    {"duration past the clock",
     [](std::string& b) { Put32(b, kNumerator, 1), Put32(b, kDenominator, 0xFFFFFFFFu); },
     TestMovieError::kBadRate},
    {"no frames", [](std::string& b) { Put32(b, kFrameCount, 0), b.resize(40); },
     TestMovieError::kNoFrames},
    {"last frame truncated", [](std::string& b) { b.pop_back(); }, TestMovieError::kTruncated},
    {"count beyond the file", [](std::string& b) { Put32(b, kFrameCount, 4); },
     TestMovieError::kTruncated},
    // 0xFFFFFFFF frames of 96 bytes: the product needs 39 bits.
    {"count beyond 32-bit sizes", [](std::string& b) { Put32(b, kFrameCount, 0xFFFFFFFFu); },
     TestMovieError::kTruncated},
    {"bytes after the frames", [](std::string& b) { b.push_back(0); },
     TestMovieError::kTrailing},
    {"sound bytes without a format", [](std::string& b) { Put32(b, kAudioBytes, 4); },
     TestMovieError::kBadAudio},
    {"sound without channels",
     [](std::string& b) { Put32(b, kAudioRate, 44100); }, TestMovieError::kBadAudio},
};

TEST(TestMovieFileTest, DamagedFilesAreRefused) {
  const std::string good = WriteTestMovie(TestMovieSpec{});
  // The untouched file has to pass first; otherwise an error below could come from the writer and
  // not from the damage.
  ASSERT_EQ(Parse(good), TestMovieError::kOk);
  for (const Damage& c : kDamages) {
    // A fresh copy for each row, as the edits change lengths as well as fields.
    std::string bytes = good;
    c.damage(bytes);
    EXPECT_EQ(Parse(bytes), c.expected) << c.name;
  }
}

// `bytes` is the length the header claims, while `present` shifts the real end of the file: 1000
// with -990 leaves 10 bytes of sound.
struct SoundCase {
  const char* name;
  uint32_t rate;
  uint16_t channels, bits;
  uint32_t bytes;
  int32_t present;  // bytes actually written minus `bytes`
  TestMovieError expected;
};

// The refused formats keep the rest plausible, so that one rule is tested at a time: 18 bytes are
// one whole sample frame of 9 x 2 bytes, and only the channel count is wrong. With 2 x 2 bytes, 6
// bytes end in half a sample frame.
TEST(TestMovieFileTest, SoundTrackFormatAndLengthAreChecked) {
  const SoundCase cases[] = {
      {"16-bit stereo", 48000, 2, 16, 64, 0, TestMovieError::kOk},
      {"8-bit mono", 8000, 1, 8, 3, 0, TestMovieError::kOk},
      {"12-bit samples", 48000, 1, 12, 6, 0, TestMovieError::kBadAudio},
      {"9 channels", 48000, 9, 16, 18, 0, TestMovieError::kBadAudio},
      {"rate over 384 kHz", 384001, 1, 16, 2, 0, TestMovieError::kBadAudio},
      {"half a sample frame", 48000, 2, 16, 6, 0, TestMovieError::kBadAudio},
      {"sound past the end", 48000, 1, 16, 1000, -990, TestMovieError::kTruncated},
      {"bytes after the sound", 48000, 1, 16, 4, 1, TestMovieError::kTrailing},
  };
  for (const SoundCase& c : cases) {
    TestMovieSpec spec;
    spec.sampleRate = c.rate;
    spec.channels = c.channels;
    spec.bitsPerSample = c.bits;
    spec.audioBytes = c.bytes;
    std::string bytes = WriteTestMovie(spec);
    // The sound lies last, so resizing cuts it or adds a zero byte behind it. The sum is signed
    // because `present` can be negative: 1328 - 990 = 338.
    bytes.resize(static_cast<size_t>(static_cast<int64_t>(bytes.size()) + c.present));
    TestMovieLayout layout;
    EXPECT_EQ(Parse(bytes, &layout), c.expected) << c.name;
    if (c.expected == TestMovieError::kOk) {
      // Sound starts right behind the header and the three frames, at 328.
      EXPECT_EQ(layout.audioOffset, 40u + 3 * 96u) << c.name;
      EXPECT_EQ(layout.info.audio.bytes, c.bytes) << c.name;
    }
  }
}

// Times count 100 ns units: frame x 10,000,000 x denominator / numerator. FrameAt has to allow for
// the rounding in FrameTime: plain division of 333,666 x 30000 by 1001 x 10,000,000 gives 0.99999,
// which would round down to frame 0.
TEST(TestMovieFileTest, FrameTimesAndTheFrameAtATime) {
  SourceInfo ntsc;
  ntsc.rateNumerator = 30000;
  ntsc.rateDenominator = 1001;
  ntsc.frameCount = 100;
  EXPECT_EQ(FrameTime(ntsc, 1), 333'666);  // 333,666.67 rounded down
  EXPECT_EQ(FrameTime(ntsc, 3), 1'001'000);
  EXPECT_EQ(FrameAt(ntsc, 333'665), 0u);
  EXPECT_EQ(FrameAt(ntsc, 333'666), 1u);  // the frame starts at its rounded time
  EXPECT_EQ(FrameAt(ntsc, 1'000'999), 2u);
  EXPECT_EQ(FrameAt(ntsc, 1'001'000), 3u);
  // The last frame is 99; at the end time the result is the frame count itself, not the last
  // index.
  EXPECT_EQ(FrameAt(ntsc, FrameTime(ntsc, 100)), 100u);  // the end
  EXPECT_EQ(FrameAt(ntsc, -5), 0u);

  // Products past 64 bits stay exact.
  SourceInfo slow;
  slow.rateNumerator = 1;
  slow.rateDenominator = 0xFFFFFFFFu;
  slow.frameCount = 1;
  // Widened before multiplying, since the product would wrap in 32 bits.
  EXPECT_EQ(FrameTime(slow, 1), int64_t{0xFFFFFFFF} * 10'000'000);
}

}  // namespace
}  // namespace pf::movie::internal
