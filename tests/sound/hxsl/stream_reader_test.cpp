/*
 * Checks three streaming audio readers (WAV, Ogg Vorbis and xWMA) by playing built files into a
 * fake voice and comparing the submitted bytes with known data. A test builds an image in memory
 * and opens it either from memory, where no ring is used, or from a sandbox drive, where data
 * arrives through a ring. After opening, a seek picks the start, and reads are repeated until the
 * last buffer; a read with nothing ready yet is retried after a short sleep. The fixture owns
 * files, rings and readers, so raw pointers stay valid for the whole test.
 */
#include <gtest/gtest.h>
#include <vorbis/vorbisfile.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "platform/testkit/sandbox.h"
#include "sound/hxsl/hxsl_str_readers.h"
#include "tools/data_writers/stream_file_writer.h"

namespace {

using hxsl::CHxslStrFile;
using hxsl::StreamReaderHolder;

// Copies the samples in the machine's own byte order, two bytes each, so frame offsets in the
// expected data are sample index times channels times 2.
std::vector<uint8_t> SampleBytes(const std::vector<int16_t>& samples) {
  std::vector<uint8_t> out(samples.size() * 2);
  std::memcpy(out.data(), samples.data(), out.size());
  return out;
}

// The voice side: keeps every submitted buffer's bytes and flags.
class RecordingQueue : public hxsl::IStreamBufferQueue {
 public:
  // The bytes are copied at submission because callers pass the same scratch buffer to read after
  // read. The `data` pointer kept in `submitted` may therefore point at later contents; compare
  // `bytes` instead. Flags and play ranges stay as submitted.
  pf::HResult SubmitSourceBuffer(const hxsl::StreamSourceBuffer& buffer) override {
    submitted.push_back(buffer);
    bytes.insert(bytes.end(), buffer.data, buffer.data + buffer.bytes);
    return pf::S_OK;
  }
  // Holds one entry per accepted buffer, in order, so its size is the number of submissions.
  // Pointers inside an entry, such as `wma`, are borrowed from the reader.
  std::vector<hxsl::StreamSourceBuffer> submitted;
  std::vector<uint8_t> bytes;
};

// What one playback produced. `ended` stays false when the time limit passes or a read fails, so a
// test can tell a complete stream from one that merely stopped. `loopJumps` counts buffers flagged
// with a jump.
struct PlayResult {
  std::vector<uint8_t> bytes;
  int loopJumps = 0;
  bool ended = false;
};

// Reads buffers until the last one, waiting while the ring has no data yet.
PlayResult PlayThrough(hxsl::CHxslStrReaderBase* reader, int32_t loopCounter, uint32_t capacity = 4096) {
  // The loop counter is a by-value parameter whose address goes to the reader, so whatever the
  // reader does to it lasts across the reads of this one playback and does not reach the caller.
  PlayResult result;
  RecordingQueue queue;
  std::vector<uint8_t> buffer(capacity);
  hxsl::StreamBufferRecord record;
  // A bounded wait: a stream that never reaches its last buffer fails.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  // The time limit is tested between reads, so running out of time leaves `ended` false and
  // returns whatever was submitted so far.
  while (!result.ended && std::chrono::steady_clock::now() < deadline) {
    const pf::HResult hr = reader->Read(&queue, buffer.data(), capacity, &record, &loopCounter);
    // S_FALSE means that nothing was submitted this time, not that the stream failed. The short
    // sleep gives the side filling the ring a chance to run instead of spinning on the reader.
    if (hr == pf::S_FALSE) {
      std::this_thread::sleep_for(std::chrono::microseconds(200));
      continue;
    }
    // Any other result is final. Leaving the loop here keeps the partial bytes and leaves `ended`
    // false, so the comparison in the test reports the failure.
    if (hr != pf::S_OK) break;
    if ((record.flags & hxsl::kBufferLoopJump) != 0) ++result.loopJumps;
    // The end is marked twice: in the record for the caller and in the submitted buffer for the
    // voice. Checking the voice's flag here covers every test that plays to the end through this
    // helper.
    if ((record.flags & hxsl::kBufferLast) != 0) {
      result.ended = true;
      EXPECT_EQ(queue.submitted.back().flags, hxsl::kBufferEndOfStream);
    }
  }
  result.bytes = queue.bytes;
  return result;
}

// The reference decode of Ogg data: vorbisfile over the bytes in memory.
struct MemorySource {
  // Borrowed, not copied: the vector must outlive the decoder that reads through this source.
  const std::vector<uint8_t>* data;
  size_t at = 0;
};
// Follows the contract of `fread`: clips the request to what is left, advances, and returns whole
// items rather than bytes. With 100 bytes left, a request for 4096 items of size 1 copies 100 and
// returns 100; the next returns 0, which vorbisfile takes as the end.
size_t RefRead(void* out, size_t size, size_t count, void* s) {
  auto* src = static_cast<MemorySource*>(s);
  const size_t n = std::min(size * count, src->data->size() - src->at);
  std::memcpy(out, src->data->data() + src->at, n);
  src->at += n;
  return n / size;
}
// Follows the contract of `fseek`, with the base taken from the start, the current position or the
// end. Returning 0 tells vorbisfile that the source can seek, which it needs in order to find the
// stream's length when opening.
int RefSeek(void* s, ogg_int64_t offset, int whence) {
  auto* src = static_cast<MemorySource*>(s);
  const int64_t base = whence == SEEK_SET ? 0 : whence == SEEK_CUR ? static_cast<int64_t>(src->at)
                                                                   : static_cast<int64_t>(src->data->size());
  src->at = static_cast<size_t>(base + offset);
  return 0;
}
// Must agree with `RefSeek`: vorbisfile seeks to the end and then asks for the position to learn
// the size of the data.
long RefTell(void* s) { return static_cast<long>(static_cast<MemorySource*>(s)->at); }

// Decodes independently of the readers under test, to 16-bit signed little-endian samples, the
// layout the tests compare against. Data that cannot be opened gives an empty vector, so callers
// check the size before trusting a comparison.
std::vector<uint8_t> ReferenceDecode(const std::vector<uint8_t>& ogg) {
  MemorySource source{&ogg};
  OggVorbis_File vf;
  // There is no close callback because the bytes belong to the caller; `ov_clear` then frees the
  // decoder's own state and leaves the source alone.
  const ov_callbacks callbacks = {RefRead, RefSeek, nullptr, RefTell};
  std::vector<uint8_t> out;
  if (ov_open_callbacks(&source, &vf, nullptr, 0, callbacks) != 0) return out;
  char chunk[4096];
  int section = 0;
  // `ov_read` returns 0 at the end and a negative value for a hole or an error, and both stop the
  // loop. A damaged stream thus decodes short, which the test with a hole relies on to prove that
  // the damage is real.
  long n = 0;
  while ((n = ov_read(&vf, chunk, sizeof(chunk), 0, 2, 1, &section)) > 0) out.insert(out.end(), chunk, chunk + n);
  ov_clear(&vf);
  return out;
}

// Hands out raw pointers to files and holders that it keeps until the test ends. Both kinds of
// object sit behind `unique_ptr`, so growing the vectors does not move them, and one test can open
// many files and readers side by side.
class StreamReaderTest : public ::testing::Test {
 protected:
  // The file on drive G: (ring mode) or in memory (direct mode).
  CHxslStrFile* FileOf(const std::vector<uint8_t>& bytes, bool onDrive) {
    // The file is added before its name is formed, so the first file of a test becomes s1.bin. A
    // test that rewrites a file later rebuilds the name from the same `files_.size()` and must do
    // so before opening another.
    files_.push_back(std::make_unique<CHxslStrFile>());
    CHxslStrFile* file = files_.back().get();
    if (onDrive) {
      // What is written under data/ in the sandbox is what the reader opens as drive G:, so the
      // two paths below must carry the same name.
      const std::string name = "s" + std::to_string(files_.size()) + ".bin";
      EXPECT_TRUE(sandbox_.WriteFile("data/" + name, std::string(bytes.begin(), bytes.end())));
      EXPECT_EQ(file->OpenFile(("G:\\" + name).c_str(), nullptr), hxsl::kStrFileOk);
    } else {
      // The file gets a pointer into this kept copy, so a temporary may be passed in. When `kept_`
      // grows, its inner vectors are moved and their heap blocks stay where they are, so earlier
      // pointers remain valid.
      kept_.push_back(bytes);
      EXPECT_EQ(file->OpenMemory(kept_.back().data(), kept_.back().size()), hxsl::kStrFileOk);
    }
    return file;
  }

  // Makes a holder with a ring of its own. A size of 0 gives a null ring pointer, which is enough
  // for memory files but makes opening a file on a drive fail.
  StreamReaderHolder* Holder(uint32_t ringBytes) {
    holders_.push_back(std::make_unique<StreamReaderHolder>());
    rings_.emplace_back(ringBytes);
    holders_.back()->ringMemory = ringBytes != 0 ? rings_.back().data() : nullptr;
    holders_.back()->ringSize = ringBytes;
    return holders_.back().get();
  }

  // The order of these members matters. They are destroyed from the last to the first, so the
  // holders go while the ring memory, the kept bytes, the files and the sandbox still exist.
  // Moving `holders_` up would let a reader outlive memory it was given.
  pf::testkit::Sandbox sandbox_;
  std::vector<std::unique_ptr<CHxslStrFile>> files_;
  std::vector<std::vector<uint8_t>> kept_;
  std::vector<std::vector<uint8_t>> rings_;
  std::vector<std::unique_ptr<StreamReaderHolder>> holders_;
};

// --- WAV ---

TEST_F(StreamReaderTest, AWavPlaysItsSamplesExactlyFromMemoryAndThroughTheWrappingRing) {
  // 24,000 stereo frames of 4 bytes make 96,000 bytes. At 8000 frames a second, the ring of 16,000
  // usable bytes holds 4000 frames.
  const std::vector<int16_t> tone = datawriters::MakeTestTone(24000, 2, 8000);  // 3 s
  datawriters::WavImage image;
  image.rate = 8000;
  image.samples = SampleBytes(tone);
  const std::vector<uint8_t> wav = datawriters::BuildWavFile(image);
  for (const bool onDrive : {false, true}) {
    // A ring of just over half a second: the 96,000 bytes wrap it many times.
    StreamReaderHolder* holder = Holder(16002);
    ASSERT_EQ(holder->Open(FileOf(wav, onDrive), 0, 0), pf::S_OK);
    ASSERT_EQ(holder->Seek(0, 0), pf::S_OK);
    hxsl::CHxslStrReaderBase* reader = holder->reader;
    // Both passes offer a ring, so it is the kind of file, not the presence of ring memory, that
    // decides whether the ring is used.
    EXPECT_EQ(reader->GetRingState(), onDrive ? hxsl::kRingStreaming : hxsl::kRingNone);
    if (onDrive) {
      EXPECT_EQ(reader->GetRingSize(), 16000u);  // whole frames
    }
    hxsl::StreamInfoRecord info;
    ASSERT_EQ(holder->GetInfo(&info), 1);
    EXPECT_EQ(info.channels, 2);
    EXPECT_EQ(info.marker, 255);
    EXPECT_EQ(info.sampleRate, 8000u);
    EXPECT_EQ(info.totalSamples, 24000u);
    // The index of the last sample, counted from 0, hence one less than the total.
    EXPECT_EQ(info.lastSample, 23999u);
    const PlayResult played = PlayThrough(reader, 0);
    EXPECT_TRUE(played.ended);
    EXPECT_EQ(played.bytes, image.samples) << onDrive;
    // The position has reached the total although the fake voice plays nothing, so here it follows
    // the buffers handed out.
    EXPECT_EQ(reader->GetPlayPosition(), 24000u);
  }
}

TEST_F(StreamReaderTest, AWavLoopRepeatsItsRegionByTheCounterInBothModes) {
  const std::vector<int16_t> tone = datawriters::MakeTestTone(12000, 1, 8000);
  datawriters::WavImage image;
  image.channels = 1;
  image.rate = 8000;
  image.samples = SampleBytes(tone);
  image.loop = true;
  image.loopStart = 3000;
  // The loop end is inclusive: frames 3000 to 9999 are 7000 frames, and 2000 more frames of data
  // follow that must not be heard.
  image.loopEnd = 9999;  // the stream ends after the loop end
  const std::vector<uint8_t> wav = datawriters::BuildWavFile(image);
  // 10,000 mono frames of 2 bytes: one pass from the start up to and including the loop end.
  std::vector<uint8_t> once(image.samples.begin(), image.samples.begin() + 20000);
  std::vector<uint8_t> expected = once;
  // Each repeat starts at byte 6000, which is frame 3000, and adds 14,000 bytes. Two repeats bring
  // the expected data to 20,000 + 2 × 14,000 = 48,000 bytes.
  for (int i = 0; i < 2; ++i) expected.insert(expected.end(), once.begin() + 6000, once.end());
  for (const bool onDrive : {false, true}) {
    // 9000 bytes are less than the 14,000 of one loop pass, so in ring mode a single pass cannot
    // fit and the ring has to wrap inside the loop.
    StreamReaderHolder* holder = Holder(9000);
    ASSERT_EQ(holder->Open(FileOf(wav, onDrive), 0, 0), pf::S_OK);
    hxsl::CHxslStrReaderBase* reader = holder->reader;
    // The total is cut to one past the loop end: 10,000 frames, although the file holds 12,000.
    EXPECT_EQ(reader->GetTotalSamples(), 10000u);
    EXPECT_EQ(reader->GetLoopStart(), 3000u);
    // The WAV reader gives this length in frames; the Vorbis reader gives its loop length in
    // bytes.
    EXPECT_EQ(reader->GetLoopSize(), 7000u);
    ASSERT_EQ(holder->Seek(0, 0), pf::S_OK);
    const PlayResult looped = PlayThrough(reader, 2);
    EXPECT_EQ(looped.loopJumps, 2);
    EXPECT_EQ(looped.bytes, expected) << onDrive;

    // Loop counter 0 plays through the loop end to the end of the data.
    ASSERT_EQ(holder->Seek(0, 0), pf::S_OK);
    // The same reader plays again after a new seek. With no repeats it still stops at frame
    // 10,000, the shortened total, so the result is exactly one pass.
    const PlayResult straight = PlayThrough(reader, 0);
    EXPECT_EQ(straight.loopJumps, 0);
    EXPECT_EQ(straight.bytes, once) << onDrive;
  }
}

TEST_F(StreamReaderTest, ALoopShorterThanABufferJumpsOnceABufferInTheRing) {
  datawriters::WavImage image;
  image.channels = 1;
  image.rate = 8000;
  image.samples = SampleBytes(datawriters::MakeTestTone(5000, 1, 8000));
  image.loop = true;
  image.loopStart = 4900;
  image.loopEnd = 4999;  // 100 frames
  // Starting at frame 4000, the first pass takes 2000 bytes and each 100-frame loop pass 200
  // bytes, so a full ring of 16,000 bytes holds the first pass and 70 repeats.
  StreamReaderHolder* holder = Holder(16000);
  ASSERT_EQ(holder->Open(FileOf(datawriters::BuildWavFile(image), true), 0, 0), pf::S_OK);
  ASSERT_EQ(holder->Seek(0, 4000), pf::S_OK);
  // Let the decode side fill the ring with many passes of the loop.
  for (int i = 0; i < 20000 && holder->reader->GetRingAvailable() < 16000; ++i) {
    std::this_thread::sleep_for(std::chrono::microseconds(100));
  }
  // A buffer of 4096 bytes could take many 200-byte passes at once, but `loopJumps` counts flagged
  // buffers, so three jumps mean three separate buffers. Were passes merged into one buffer, the
  // counter could not be applied to each of them.
  const PlayResult played = PlayThrough(holder->reader, 3);
  // 1000 frames from frame 4000, at byte 8000, followed by three passes from frame 4900, at byte
  // 9800: 2000 + 3 × 200 = 2600 bytes.
  std::vector<uint8_t> expected(image.samples.begin() + 8000, image.samples.end());
  for (int i = 0; i < 3; ++i) expected.insert(expected.end(), image.samples.begin() + 9800, image.samples.end());
  EXPECT_EQ(played.loopJumps, 3);
  EXPECT_EQ(played.bytes, expected);
}

TEST_F(StreamReaderTest, WavHeadersAreCheckedBeforeAnythingIsRead) {
  datawriters::WavImage base;
  base.channels = 1;
  base.rate = 8000;
  base.samples = SampleBytes(datawriters::MakeTestTone(4000, 1, 8000));
  struct Case {
    const char* name;
    // Changes the description before the file is built, so sizes and headers written by the
    // builder follow the change.
    void (*change)(datawriters::WavImage&);
    // Damages the finished bytes, for faults the builder would not produce; null when none is
    // needed. Byte 32, for example, is the block align of the format chunk, where mono 16-bit
    // audio has 2 and the last case writes 7.
    void (*cut)(std::vector<uint8_t>&);
    pf::HResult result;
    uint32_t loopSize;
  };
  const Case cases[] = {
      {"plain", [](datawriters::WavImage&) {}, nullptr, pf::S_OK, 0},
      {"padded chunk before data", [](datawriters::WavImage& w) { w.padChunkBeforeData = true; }, nullptr, pf::S_OK, 0},
      {"float extensible", [](datawriters::WavImage& w) {
         // Doubling the byte count along with the sample width keeps the data at 4000 whole
         // frames, so only the format differs from the plain case.
         w.tag = 3; w.bits = 32; w.extensible = true; w.samples.resize(w.samples.size() * 2); }, nullptr, pf::S_OK, 0},
      {"alternating loop ignored", [](datawriters::WavImage& w) {
         // An unsupported loop type does not refuse the file: it opens as a stream without a loop.
         w.loop = true; w.loopType = 1; w.loopStart = 100; w.loopEnd = 200; }, nullptr, pf::S_OK, 0},
      {"sampler data makes no loop", [](datawriters::WavImage& w) {
         w.loop = true; w.samplerDataSize = 4; w.loopStart = 100; w.loopEnd = 200; }, nullptr, pf::S_OK, 0},
      {"sampler after data unseen", [](datawriters::WavImage& w) {
         // The loop goes unseen when its chunk follows the data chunk, and the file still opens.
         w.loop = true; w.samplerAfterData = true; w.loopStart = 100; w.loopEnd = 200; }, nullptr, pf::S_OK, 0},
      {"loop end at the total lowered", [](datawriters::WavImage& w) {
         // The last valid frame is 3999. A loop end of 4000 is one too high and is lowered to it,
         // which leaves 3999 − 100 + 1 = 3900 frames. A loop start of 4000, in the next case, is
         // refused instead.
         w.loop = true; w.loopStart = 100; w.loopEnd = 4000; }, nullptr, pf::S_OK, 3900},
      {"loop start past the data", [](datawriters::WavImage& w) {
         w.loop = true; w.loopStart = 4000; w.loopEnd = 4100; }, nullptr, pf::E_UNEXPECTED, 0},
      {"loop end before its start", [](datawriters::WavImage& w) {
         w.loop = true; w.loopStart = 300; w.loopEnd = 200; }, nullptr, pf::E_UNEXPECTED, 0},
      {"data before format", [](datawriters::WavImage& w) { w.dataBeforeFormat = true; }, nullptr, pf::E_FAIL, 0},
      {"nine channels", [](datawriters::WavImage& w) { w.channels = 9; }, nullptr, pf::E_UNEXPECTED, 0},
      {"rate too low", [](datawriters::WavImage& w) { w.rate = 999; }, nullptr, pf::E_UNEXPECTED, 0},
      {"odd sample size", [](datawriters::WavImage& w) { w.bits = 12; }, nullptr, pf::E_UNEXPECTED, 0},
      {"10 ms above a buffer", [](datawriters::WavImage& w) {
         // 10 ms here is 2000 frames of 8 × 4 bytes, or 64,000 bytes, more than a buffer may hold.
         // The data is 400 whole frames of 32 bytes, so its size fits the format.
         w.rate = 200000; w.channels = 8; w.bits = 32; w.samples.resize(32 * 400); }, nullptr, pf::E_UNEXPECTED, 0},
      {"no data chunk", [](datawriters::WavImage&) {}, [](std::vector<uint8_t>& b) {
         // 36 bytes are the 12-byte RIFF header plus a format chunk of 8 + 16 bytes, so the file
         // ends just where the next chunk would begin.
         b.resize(36); b[4] = 28; }, pf::E_FAIL, 0},
      {"truncated data", [](datawriters::WavImage&) {}, [](std::vector<uint8_t>& b) { b.resize(b.size() - 1); },
       pf::E_FAIL, 0},
      {"not a wave", [](datawriters::WavImage&) {}, [](std::vector<uint8_t>& b) { std::memcpy(&b[8], "AVI ", 4); },
       pf::E_UNSUPPORTED_TYPE, 0},
      {"block align disagrees", [](datawriters::WavImage&) {}, [](std::vector<uint8_t>& b) { b[32] = 7; },
       pf::E_UNEXPECTED, 0},
  };
  for (const Case& c : cases) {
    datawriters::WavImage image = base;
    c.change(image);
    std::vector<uint8_t> bytes = datawriters::BuildWavFile(image);
    if (c.cut != nullptr) c.cut(bytes);
    // A new reader for each case, so nothing left from one header can affect the next. Memory
    // files need no ring, hence the null pointer and size 0.
    hxsl::CHxslWavStrReader reader(nullptr, 0);
    EXPECT_EQ(reader.Open(FileOf(bytes, false), 0, 0), c.result) << c.name;
    // Checked after failures too: a refused header must not leave a loop length behind.
    EXPECT_EQ(reader.GetLoopSize(), c.loopSize) << c.name;
  }
}

TEST_F(StreamReaderTest, AWholeStreamInTheRingDecodesOnceAndReadsWithoutBeingConsumed) {
  datawriters::WavImage image;
  image.channels = 1;
  image.rate = 8000;
  image.samples = SampleBytes(datawriters::MakeTestTone(8000, 1, 8000));
  // Far more than the 16,000 bytes of the stream, so all that remains after the seek fits in the
  // ring at once. That is the condition for the mode this test covers.
  StreamReaderHolder* holder = Holder(64000);
  ASSERT_EQ(holder->Open(FileOf(datawriters::BuildWavFile(image), true), 0, 0), pf::S_OK);
  hxsl::CHxslStrReaderBase* reader = holder->reader;
  EXPECT_TRUE(reader->IsReady());  // no ring yet: nothing to wait for
  EXPECT_EQ(reader->GetFillRatio(), 0.0f);
  ASSERT_EQ(holder->Seek(1, 500), pf::S_OK);  // 500 ms = sample 4000
  EXPECT_EQ(reader->GetActualStart(), 4000u);
  EXPECT_EQ(reader->GetRingSize(), 8000u);  // exactly the rest
  // Waits at least two seconds in total before giving up; the assertion after the loop then turns
  // a reader that never finishes into a failure.
  for (int i = 0; i < 20000 && reader->GetRingState() != hxsl::kRingFinished; ++i) {
    std::this_thread::sleep_for(std::chrono::microseconds(100));
  }
  ASSERT_EQ(reader->GetRingState(), hxsl::kRingFinished);
  EXPECT_TRUE(reader->IsReady());
  EXPECT_FLOAT_EQ(reader->GetFillRatio(), 1.0f);
  // Buffers of 1000 bytes take the 8000 bytes in eight reads, so the data comes out in pieces
  // rather than in one go.
  const PlayResult played = PlayThrough(reader, 0, 1000);
  EXPECT_EQ(played.bytes, std::vector<uint8_t>(image.samples.begin() + 8000, image.samples.end()));
  // Still the full 8000 bytes after everything was read. A wrapping ring frees space as it is
  // read; one holding the whole stream keeps its contents.
  EXPECT_EQ(reader->GetRingAvailable(), 8000u);
}

TEST_F(StreamReaderTest, TheHolderSeeksBySampleTimeAndFractionAndRefusesTheEnd) {
  datawriters::WavImage image;
  image.channels = 1;
  image.rate = 8000;
  image.samples = SampleBytes(datawriters::MakeTestTone(1000, 1, 8000));
  StreamReaderHolder* holder = Holder(0);
  EXPECT_EQ(holder->Seek(0, 0), pf::E_FAIL);  // no reader
  hxsl::StreamInfoRecord info;
  // A recognisable value set beforehand, so the zero expected below shows that the failing call
  // clears the record rather than leaving it untouched.
  info.totalSamples = 0x5A5A5A5A;
  EXPECT_EQ(holder->GetInfo(&info), 0);
  EXPECT_EQ(info.totalSamples, 0u);
  // A file on a drive without ring memory gets no reader.
  EXPECT_EQ(holder->Open(FileOf(datawriters::BuildWavFile(image), true), 0, 0), pf::E_FAIL);
  // The form type WAVE is in place but the leading magic is wrong, so no reader accepts it. The
  // same holder then opens a good file, which shows that failed opens do not block a later one.
  EXPECT_EQ(holder->Open(FileOf({'J', 'U', 'N', 'K', 0, 0, 0, 0, 'W', 'A', 'V', 'E', 0}, false), 0, 0), pf::E_FAIL);
  ASSERT_EQ(holder->Open(FileOf(datawriters::BuildWavFile(image), false), 0, 0), pf::S_OK);
  // Mode 2 takes its fraction as the bits of a float inside the 32-bit value, so the number is
  // copied bit by bit; a cast would turn 0.25 into 0.
  auto bits = [](float f) {
    uint32_t b = 0;
    std::memcpy(&b, &f, sizeof(b));
    return b;
  };
  // `start` is the position expected after the call. A refused seek must keep the earlier
  // position, so the rows depend on their order: the refusals after 0.25 still expect 250.
  struct Case {
    uint32_t mode;
    uint32_t value;
    pf::HResult result;
    uint32_t start;
  };
  // All modes end in a sample index that must be below the total of 1000. At 8000 Hz, 100 ms is
  // sample 800, while 125 ms is sample 1000 and is refused, as is the fraction 1.0. A negative
  // fraction, a NaN and an unknown mode are refused too.
  const Case cases[] = {
      {0, 999, pf::S_OK, 999},          {0, 1000, pf::E_INVALIDARG, 999},
      {1, 100, pf::S_OK, 800},          {1, 125, pf::E_INVALIDARG, 800},
      {2, bits(0.25f), pf::S_OK, 250},  {2, bits(1.0f), pf::E_INVALIDARG, 250},
      {2, bits(-0.5f), pf::E_INVALIDARG, 250}, {2, 0x7FC00000u, pf::E_INVALIDARG, 250},
      {3, 0, pf::E_INVALIDARG, 250},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(holder->Seek(c.mode, c.value), c.result) << c.mode << " " << c.value;
    EXPECT_EQ(holder->reader->GetActualStart(), c.start) << c.mode << " " << c.value;
  }
  // Under 10 ms of audio per buffer is refused.
  uint8_t small[158];
  hxsl::StreamBufferRecord record;
  int32_t counter = 0;
  // 158 bytes are 79 frames of 2 bytes, one short of the 80 frames that make 10 ms at 8000 Hz; the
  // 160 bytes below are exactly enough.
  EXPECT_EQ(holder->reader->Read(nullptr, small, sizeof(small), &record, &counter), pf::E_FAIL);
  uint8_t enough[160];
  EXPECT_EQ(holder->reader->Read(nullptr, enough, sizeof(enough), &record, &counter), pf::S_FALSE);  // no voice
  // The record is filled in even though no voice took the buffer, so its sample count alone does
  // not show that audio was queued.
  EXPECT_EQ(record.sampleCount, 80u);
}

TEST_F(StreamReaderTest, AWholeMemoryWavIsSubmittedAsOneBufferFromItsStart) {
  datawriters::WavImage image;
  image.channels = 1;
  image.rate = 8000;
  image.samples = SampleBytes(datawriters::MakeTestTone(1000, 1, 8000));
  StreamReaderHolder* holder = Holder(0);
  ASSERT_EQ(holder->Open(FileOf(datawriters::BuildWavFile(image), false), 0, 0), pf::S_OK);
  ASSERT_EQ(holder->Seek(0, 300), pf::S_OK);
  RecordingQueue queue;
  hxsl::StreamBufferRecord record;
  // The buffer covers the data from frame 0, all 2000 bytes, whatever start was chosen. The seek
  // to 300 shows only in the play range: begin at 300 and play the remaining 700 frames.
  ASSERT_EQ(holder->reader->SubmitWhole(&queue, &record), pf::S_OK);
  ASSERT_EQ(queue.submitted.size(), 1u);
  EXPECT_EQ(queue.submitted[0].flags, hxsl::kBufferEndOfStream);
  EXPECT_EQ(queue.submitted[0].bytes, 2000u);
  EXPECT_EQ(queue.submitted[0].playBegin, 300u);
  EXPECT_EQ(queue.submitted[0].playLength, 700u);
  EXPECT_EQ(record.flags, hxsl::kBufferLast);
}

// --- Ogg Vorbis ---

TEST_F(StreamReaderTest, OggVorbisDecodesAsTheReferenceInEveryContainerAndMode) {
  const std::vector<int16_t> tone = datawriters::MakeTestTone(44100, 2, 22050);
  const std::vector<uint8_t> ogg = datawriters::EncodeOggVorbis(tone, 2, 22050);
  ASSERT_FALSE(ogg.empty());
  const std::vector<uint8_t> reference = ReferenceDecode(ogg);
  // Guards the comparisons below: were the reference decode to fail or stop early, its length
  // would not be the full 44,100 stereo frames of 4 bytes.
  ASSERT_EQ(reference.size(), 44100u * 4);
  const std::vector<uint8_t> qovs = datawriters::BuildQovsFile(ogg, {.flags = hxsl::kQovsNoLoop});
  // The container's first bytes are not plain Ogg.
  EXPECT_NE(std::memcmp(qovs.data() + 32, "OggS", 4), 0);
  // The bare Ogg data and the same data in its container must decode to identical samples, in both
  // modes, so one reference serves all four runs.
  for (const auto* data : {&ogg, &qovs}) {
    for (const bool onDrive : {false, true}) {
      StreamReaderHolder* holder = Holder(32768);
      ASSERT_EQ(holder->Open(FileOf(*data, onDrive), 0, 0), pf::S_OK);
      hxsl::CHxslStrReaderBase* reader = holder->reader;
      EXPECT_EQ(reader->GetTotalSamples(), 44100u);
      EXPECT_EQ(reader->GetLoopSize(), 0u);
      EXPECT_EQ(reader->GetFormat()->tag, hxsl::kFormatTagPcm);
      EXPECT_EQ(reader->GetFormat()->blockAlign, 4);
      EXPECT_FLOAT_EQ(reader->GetDuration(), 2.0f);
      ASSERT_EQ(holder->Seek(0, 0), pf::S_OK);
      const PlayResult played = PlayThrough(reader, 0);
      EXPECT_TRUE(played.ended);
      EXPECT_EQ(played.bytes, reference) << (data == &qovs) << onDrive;
      hxsl::StreamBufferRecord record;
      // Vorbis has to be decoded first, so even a stream in memory is not handed over whole. The
      // answer is S_FALSE rather than an error, and no queue is needed to get it.
      EXPECT_EQ(reader->SubmitWhole(nullptr, &record), pf::S_FALSE);
    }
  }
}

TEST_F(StreamReaderTest, VorbisLoopsComeFromTheCommentOrTheContainer) {
  const std::vector<int16_t> tone = datawriters::MakeTestTone(11025, 1, 11025);
  const std::vector<uint8_t> plain = datawriters::EncodeOggVorbis(tone, 1, 11025);
  const std::vector<uint8_t> commented = datawriters::EncodeOggVorbis(tone, 1, 11025, {"TITLE=x", "LOOP=5000"});
  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
    uint32_t loopStart;
    // In bytes, not frames: a loop from frame 5000 to the end of 11,025 mono frames is 6025 × 2 =
    // 12,050 bytes.
    uint32_t loopBytes;
  };
  // A Vorbis loop has only a start and runs to the end of the stream. The container's no-loop flag
  // wins over its loop start. A start of 11,025 equals the total and is dropped without failing
  // the open, whereas the WAV reader refuses such a file.
  const Case cases[] = {
      {"no comment", plain, 0, 0},
      {"comment", commented, 5000, (11025 - 5000) * 2},
      {"container loop", datawriters::BuildQovsFile(plain, {.loopStart = 3000}), 3000, (11025 - 3000) * 2},
      {"container no-loop flag", datawriters::BuildQovsFile(plain, {.loopStart = 3000, .flags = hxsl::kQovsNoLoop}), 0, 0},
      {"container loop past the end", datawriters::BuildQovsFile(plain, {.loopStart = 11025}), 0, 0},
  };
  for (const Case& c : cases) {
    hxsl::CHxslVorbisStrReader reader(nullptr, 0);
    ASSERT_EQ(reader.Open(FileOf(c.bytes, false), 0, 0), pf::S_OK) << c.name;
    EXPECT_EQ(reader.GetLoopStart(), c.loopStart) << c.name;
    EXPECT_EQ(reader.GetLoopSize(), c.loopBytes) << c.name;
  }
  // A looping stream plays its loop region again, seamlessly, in the ring.
  StreamReaderHolder* holder = Holder(8192);
  ASSERT_EQ(holder->Open(FileOf(commented, true), 0, 0), pf::S_OK);
  ASSERT_EQ(holder->Seek(0, 0), pf::S_OK);
  const PlayResult played = PlayThrough(holder->reader, 1);
  const std::vector<uint8_t> once = ReferenceDecode(commented);
  std::vector<uint8_t> expected = once;
  // Frame 5000 starts at byte 10,000. The single repeat adds 12,050 bytes to the 22,050 of the
  // first pass, far more than the 8192 bytes of ring.
  expected.insert(expected.end(), once.begin() + 10000, once.end());
  EXPECT_EQ(played.loopJumps, 1);
  EXPECT_EQ(played.bytes, expected);
}

TEST_F(StreamReaderTest, MultiChannelVorbisGetsTheDefaultMaskOrTheContainers) {
  const std::vector<int16_t> tone = datawriters::MakeTestTone(2000, 4, 11025);
  const std::vector<uint8_t> ogg = datawriters::EncodeOggVorbis(tone, 4, 11025);
  hxsl::CHxslVorbisStrReader plain(nullptr, 0);
  ASSERT_EQ(plain.Open(FileOf(ogg, false), 0, 0), pf::S_OK);
  EXPECT_EQ(plain.GetFormat()->tag, hxsl::kFormatTagExtensible);
  // Four bits for four channels: 0 and 1 for the front pair, 9 and 10 for the side pair. The
  // container's 0x33 below sets bits 0, 1, 4 and 5 instead, and the format must carry it
  // unchanged.
  EXPECT_EQ(plain.GetFormat()->channelMask, 0x603u);
  EXPECT_EQ(plain.GetLayoutFlag(), 1u);
  EXPECT_EQ(hxsl::SubFormatTag(plain.GetFormat()->subFormat), hxsl::kFormatTagPcm);
  hxsl::CHxslVorbisStrReader grouped(nullptr, 0);
  ASSERT_EQ(grouped.Open(FileOf(datawriters::BuildQovsFile(ogg, {.channelMask = 0x33, .flags = hxsl::kQovsChannelGroups}),
                                false),
                         0, 0),
            pf::S_OK);
  EXPECT_EQ(grouped.GetFormat()->channelMask, 0x33u);
  EXPECT_EQ(grouped.GetChannelGroups(), 2u);
  // The layout flag is 1 with the default mask above and 0 here, where the container brings its
  // own mask and asks for channel groups.
  EXPECT_EQ(grouped.GetLayoutFlag(), 0u);
}

TEST_F(StreamReaderTest, TruncatedOrForeignVorbisDataFailsClearly) {
  const std::vector<uint8_t> ogg = datawriters::EncodeOggVorbis(datawriters::MakeTestTone(22050, 1, 22050), 1, 22050);
  // The first Ogg page has a 28-byte header followed by the 30-byte identification packet, so 40
  // bytes end inside that packet.
  std::vector<uint8_t> headerOnly(ogg.begin(), ogg.begin() + 40);
  std::vector<uint8_t> qovsShort = datawriters::BuildQovsFile(ogg, {});
  qovsShort.resize(qovsShort.size() - 10);  // the header names more than is there
  std::vector<uint8_t> foreign = ogg;
  std::memcpy(foreign.data(), "WXYZ", 4);
  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
    pf::HResult result;
  };
  // Data that starts correctly but is too short gives E_FAIL; data with the wrong magic gives
  // E_UNSUPPORTED_TYPE, so a caller can tell a damaged file from one of another kind.
  const Case cases[] = {
      {"cut inside the headers", headerOnly, pf::E_FAIL},
      {"container shorter than its header says", qovsShort, pf::E_FAIL},
      {"under a header's length", std::vector<uint8_t>(ogg.begin(), ogg.begin() + 20), pf::E_FAIL},
      {"foreign magic", foreign, pf::E_UNSUPPORTED_TYPE},
  };
  for (const Case& c : cases) {
    hxsl::CHxslVorbisStrReader reader(nullptr, 0);
    EXPECT_EQ(reader.Open(FileOf(c.bytes, false), 0, 0), c.result) << c.name;
  }
  // Cut inside the last page: the stream is as long as its last whole page
  // says, and it plays to that end.
  const std::vector<uint8_t> longer =
      datawriters::EncodeOggVorbis(datawriters::MakeTestTone(88200, 1, 22050), 1, 22050);
  // Searches backwards for the page magic, starting at the last position where four bytes still
  // fit, to find where the final page begins.
  size_t lastPage = longer.size() - 4;
  while (lastPage > 0 && std::memcmp(longer.data() + lastPage, "OggS", 4) != 0) --lastPage;
  // Keeps the 27 fixed bytes of the last page's header and three more, so the page is recognisable
  // but incomplete.
  const std::vector<uint8_t> cut(longer.begin(), longer.begin() + static_cast<std::ptrdiff_t>(lastPage + 30));
  StreamReaderHolder* holder = Holder(8192);
  ASSERT_EQ(holder->Open(FileOf(cut, true), 0, 0), pf::S_OK);
  EXPECT_LT(holder->reader->GetTotalSamples(), 88200u);
  EXPECT_GT(holder->reader->GetTotalSamples(), 0u);
  ASSERT_EQ(holder->Seek(0, 0), pf::S_OK);
  const PlayResult played = PlayThrough(holder->reader, 0);
  EXPECT_TRUE(played.ended);
  // Mono, 16 bits: the reported total times 2. Reported length and delivered audio must agree even
  // for the cut file, or playback would wait for samples that do not exist.
  EXPECT_EQ(played.bytes.size(), holder->reader->GetTotalSamples() * 2u);
}

TEST_F(StreamReaderTest, AHoleInTheMiddleOfTheVorbisDataPlaysAsSilenceToTheEnd) {
  // Noise over the tone: enough data for several audio pages.
  std::vector<int16_t> tone = datawriters::MakeTestTone(88200, 2, 44100);
  // A fixed seed gives the same noise in every run, so the encoded pages do not change between
  // runs. The unsigned multiplication below wraps by definition.
  uint32_t seed = 12345;
  for (int16_t& v : tone) {
    seed = seed * 1103515245u + 12345u;
    // The remainder lies in 0 to 16,000, so the noise is −8000 to 8000. Added to a halved sample
    // of at most ±16,384 it stays within ±24,384, and the cast to 16 bits loses nothing.
    v = static_cast<int16_t>(v / 2 + static_cast<int32_t>((seed >> 16) % 16001) - 8000);
  }
  for (const bool looped : {false, true}) {
    const std::vector<uint8_t> ogg = datawriters::SpoilMiddleOggPage(
        datawriters::EncodeOggVorbis(tone, 2, 44100, looped ? std::vector<std::string>{"LOOP=40000"}
                                                            : std::vector<std::string>{}));
    // The reference decode stops at the first hole, so a short result confirms that the spoiled
    // page really interrupts the stream. Without this check the test could pass on undamaged data.
    ASSERT_LT(ReferenceDecode(ogg).size(), 88200u * 4) << "no hole made";
    for (const bool onDrive : {false, true}) {
      StreamReaderHolder* holder = Holder(32768);
      ASSERT_EQ(holder->Open(FileOf(ogg, onDrive), 0, 0), pf::S_OK);
      // The total does not shrink because of the hole: all 88,200 frames are still expected.
      ASSERT_EQ(holder->reader->GetTotalSamples(), 88200u);
      ASSERT_EQ(holder->Seek(0, 0), pf::S_OK);
      // With the loop, one repeat from frame 40,000 adds 48,200 frames, so 136,400 frames of 4
      // bytes are expected; without it, 88,200. Audio dropped at the hole would make either length
      // too small.
      const PlayResult played = PlayThrough(holder->reader, looped ? 1 : 0);
      EXPECT_TRUE(played.ended) << looped << onDrive;
      EXPECT_EQ(played.loopJumps, looped ? 1 : 0) << onDrive;
      // The stream keeps its length; a loop pass repeats from its start.
      EXPECT_EQ(played.bytes.size(), (88200u + (looped ? 88200u - 40000u : 0u)) * 4) << looped << onDrive;
    }
  }
}

// A voice that refuses the first submission, then takes every other.
class RefusingOnceQueue : public RecordingQueue {
 public:
  // The refusal returns before the base class records anything, so a refused buffer shows up in
  // neither `submitted` nor `bytes`. If the reader skipped the refused audio, the recorded bytes
  // would have a gap.
  pf::HResult SubmitSourceBuffer(const hxsl::StreamSourceBuffer& buffer) override {
    if (refuse) {
      refuse = false;
      return pf::E_INVALIDARG;
    }
    return RecordingQueue::SubmitSourceBuffer(buffer);
  }
  bool refuse = true;
};

TEST_F(StreamReaderTest, ARefusedSubmissionLosesNoAudio) {
  // WAV, both modes: the retry submits what was refused.
  std::vector<int16_t> samples(20000);
  // The product wraps at 16 bits, but because 7 is odd, no value repeats within 65,536 samples.
  // All 20,000 samples are therefore different, and a lost, doubled or misplaced buffer cannot
  // compare equal by chance.
  for (size_t i = 0; i < samples.size(); ++i) samples[i] = static_cast<int16_t>(i * 7);
  datawriters::WavImage image;
  image.channels = 1;
  image.rate = 22050;
  image.samples = SampleBytes(samples);
  const std::vector<uint8_t> wav = datawriters::BuildWavFile(image);
  for (const bool onDrive : {false, true}) {
    StreamReaderHolder* holder = Holder(32768);
    ASSERT_EQ(holder->Open(FileOf(wav, onDrive), 0, 0), pf::S_OK);
    ASSERT_EQ(holder->Seek(0, 0), pf::S_OK);
    RefusingOnceQueue queue;
    std::vector<uint8_t> buffer(4096);
    hxsl::StreamBufferRecord record;
    int32_t counter = 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    pf::HResult hr = pf::S_FALSE;
    // S_FALSE comes before any submission while the ring is still empty, so the loop runs until
    // the first real attempt, the one the voice refuses.
    while ((hr = holder->reader->Read(&queue, buffer.data(), 4096, &record, &counter)) == pf::S_FALSE &&
           std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    EXPECT_EQ(hr, pf::E_INVALIDARG);
    // State 0 marks the record as free again, so the same record can be used for the retry below.
    EXPECT_EQ(record.state.load(), 0u);
    // The retry goes on with the same reader, queue and record and without a new seek: the first
    // accepted buffer has to be the one refused before.
    while ((record.flags & hxsl::kBufferLast) == 0 && std::chrono::steady_clock::now() < deadline) {
      hr = holder->reader->Read(&queue, buffer.data(), 4096, &record, &counter);
      if (hr == pf::S_FALSE) std::this_thread::sleep_for(std::chrono::microseconds(200));
      if (pf::Failed(hr)) break;
    }
    EXPECT_EQ(queue.bytes, image.samples) << onDrive;
  }
}


// --- xWMA ---

datawriters::XwmaImage TenPackets() {
  // Byte counts in the table are running totals, not sizes per packet: 4096, 8192 and so on up to
  // 40,960, which is 10,240 stereo frames of 4 bytes.
  datawriters::XwmaImage image;
  image.channels = 2;
  image.packetBytes = 64;
  for (uint32_t k = 0; k < 10; ++k) image.decodedBytes.push_back((k + 1) * 4096);  // 1024 frames a packet
  image.packets.resize(10 * 64);
  // Fills each packet with its index plus one, so a submitted byte tells which packet it came
  // from: index 0 holds 1s and index 9 holds 10s.
  for (size_t i = 0; i < image.packets.size(); ++i) image.packets[i] = static_cast<uint8_t>(i / 64 + 1);
  return image;
}

TEST_F(StreamReaderTest, XwmaPacketsGoOneABufferFromTheRequestedSample) {
  // The expected numbers follow from 1024 frames a packet: 2500 / 1024 is 2 with 452 left over, so
  // indexes 2 to 9 are sent, eight packets in all.
  const std::vector<uint8_t> bytes = datawriters::BuildXwmaFile(TenPackets());
  for (const bool onDrive : {false, true}) {
    StreamReaderHolder* holder = Holder(4096);
    ASSERT_EQ(holder->Open(FileOf(bytes, onDrive), 0, 0), pf::S_OK);
    hxsl::CHxslStrReaderBase* reader = holder->reader;
    EXPECT_EQ(reader->GetTotalSamples(), 10240u);
    EXPECT_EQ(reader->GetLoopSize(), 0u);
    // Sample 2500 lies in packet 2 (frames 2048..3071): its first 452 frames
    // are skipped by the play begin.
    ASSERT_EQ(holder->Seek(0, 2500), pf::S_OK);
    RecordingQueue queue;
    std::vector<uint8_t> buffer(4096);
    hxsl::StreamBufferRecord record;
    uint32_t packets = 0;
    for (int i = 0; i < 1000 && (record.flags & hxsl::kBufferLast) == 0; ++i) {
      // The loop counter may be null here, as this stream has no loop.
      const pf::HResult hr = reader->Read(&queue, buffer.data(), 4096, &record, nullptr);
      if (hr == pf::S_FALSE) {
        std::this_thread::sleep_for(std::chrono::microseconds(200));
        continue;
      }
      ASSERT_EQ(hr, pf::S_OK);
      ++packets;
    }
    ASSERT_EQ(packets, 8u) << onDrive;
    EXPECT_EQ(queue.submitted[0].playBegin, 452u);
    // Only the first packet is shortened, to 1024 − 452 = 572 frames; the next one starts at 0
    // again, since its play range counts from its own first frame.
    EXPECT_EQ(queue.submitted[0].playLength, 1024u - 452u);
    EXPECT_EQ(queue.submitted[1].playBegin, 0u);
    ASSERT_NE(queue.submitted[0].wma, nullptr);
    EXPECT_EQ(queue.submitted[7].flags, hxsl::kBufferEndOfStream);
    EXPECT_EQ(queue.bytes.front(), 3);  // packet 2's bytes
    EXPECT_EQ(queue.bytes.back(), 10);
    EXPECT_EQ(record.endPosition, 10240u);
    uint8_t small[32];
    EXPECT_EQ(reader->Read(&queue, small, sizeof(small), &record, nullptr), pf::E_FAIL);  // under a packet
  }
}

TEST_F(StreamReaderTest, AnXwmaRingWhoseFileFailsMidwayEndsInAFailure) {
  datawriters::XwmaImage image;
  image.channels = 2;
  image.packetBytes = 64;
  for (uint32_t k = 0; k < 200; ++k) image.decodedBytes.push_back((k + 1) * 4096);
  image.packets.assign(200 * 64, 7);
  const std::vector<uint8_t> bytes = datawriters::BuildXwmaFile(image);
  // The table of 200 entries takes 800 bytes and the packets 12,800, so a ring of 2048 bytes
  // cannot hold the stream and must go back to the file while playing.
  StreamReaderHolder* holder = Holder(2048);
  ASSERT_EQ(holder->Open(FileOf(bytes, true), 0, 0), pf::S_OK);
  // The file loses its second half after the headers were read.
  const std::string name = "data/s" + std::to_string(files_.size()) + ".bin";
  // The seek that starts the ring comes after this rewrite. In the opposite order packets from the
  // second half might already be in the ring, and the failure might not appear.
  ASSERT_TRUE(sandbox_.WriteFile(name, std::string(bytes.begin(), bytes.begin() + bytes.size() / 2)));
  ASSERT_EQ(holder->Seek(0, 0), pf::S_OK);
  RecordingQueue queue;
  std::vector<uint8_t> buffer(4096);
  hxsl::StreamBufferRecord record;
  uint32_t packets = 0;
  pf::HResult hr = pf::S_FALSE;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (std::chrono::steady_clock::now() < deadline) {
    hr = holder->reader->Read(&queue, buffer.data(), 4096, &record, nullptr);
    if (hr == pf::S_FALSE) {
      std::this_thread::sleep_for(std::chrono::microseconds(200));
      continue;
    }
    // Stops at a failure or at the last buffer. Reaching the last buffer would leave the result at
    // S_OK, so the check for E_FAIL below catches a cut stream that pretends to end normally.
    if (hr != pf::S_OK || (record.flags & hxsl::kBufferLast) != 0) break;
    ++packets;
  }
  // The packets read before the failure play; then the stream fails
  // instead of waiting for data that never comes.
  EXPECT_EQ(hr, pf::E_FAIL);
  EXPECT_GT(packets, 0u);
  EXPECT_LT(packets, 200u);
}

TEST_F(StreamReaderTest, XwmaHeadersAndTablesAreChecked) {
  struct Case {
    const char* name;
    void (*change)(datawriters::XwmaImage&);
    pf::HResult result;
  };
  const Case cases[] = {
      {"plain", [](datawriters::XwmaImage&) {}, pf::S_OK},
      {"table after data", [](datawriters::XwmaImage& x) { x.tableAfterData = true; }, pf::E_FAIL},
      {"counts fall", [](datawriters::XwmaImage& x) { x.decodedBytes[4] = 1; }, pf::E_UNEXPECTED},
      {"table and data disagree", [](datawriters::XwmaImage& x) { x.packets.resize(9 * 64); }, pf::E_UNEXPECTED},
      {"not a wma tag", [](datawriters::XwmaImage& x) { x.tag = 1; }, pf::E_UNEXPECTED},
      {"seven channels", [](datawriters::XwmaImage& x) { x.channels = 7; }, pf::E_UNEXPECTED},
      {"packet above a buffer", [](datawriters::XwmaImage& x) {
         // The data is enlarged to ten packets of the new size so that it still matches the
         // ten-entry table, which leaves the packet size as the reason for refusal.
         x.packetBytes = 40000; x.packets.assign(10 * 40000, 1); }, pf::E_UNEXPECTED},
      {"empty table", [](datawriters::XwmaImage& x) { x.decodedBytes.clear(); }, pf::E_FAIL},
  };
  for (const Case& c : cases) {
    // Each case starts from a fresh valid image, so its change is the only difference from the
    // plain one.
    datawriters::XwmaImage image = TenPackets();
    c.change(image);
    hxsl::CHxslWmaStrReader reader(nullptr, 0);
    EXPECT_EQ(reader.Open(FileOf(datawriters::BuildXwmaFile(image), false), 0, 0), c.result) << c.name;
  }
  // A ring no larger than the table is refused.
  std::vector<uint8_t> ring(40);
  // The table has ten entries of 4 bytes, exactly the 40 bytes offered, which leaves no room for a
  // packet. The image itself is valid, so the refusal comes from the ring size.
  hxsl::CHxslWmaStrReader tight(ring.data(), 40);
  EXPECT_EQ(tight.Open(FileOf(datawriters::BuildXwmaFile(TenPackets()), true), 0, 0), pf::E_FAIL);
}

TEST_F(StreamReaderTest, AWholeMemoryXwmaGoesToTheVoiceWithItsPacketTable) {
  const datawriters::XwmaImage image = TenPackets();
  StreamReaderHolder* holder = Holder(0);
  ASSERT_EQ(holder->Open(FileOf(datawriters::BuildXwmaFile(image), false), 0, 0), pf::S_OK);
  ASSERT_EQ(holder->Seek(0, 2500), pf::S_OK);
  RecordingQueue queue;
  hxsl::StreamBufferRecord record;
  ASSERT_EQ(holder->reader->SubmitWhole(&queue, &record), pf::S_OK);
  ASSERT_EQ(queue.submitted.size(), 1u);
  // A reference into the queue's vector, which another accepted submission could move. The refused
  // and retried submissions below go to a queue of their own.
  const hxsl::StreamSourceBuffer& whole = queue.submitted[0];
  EXPECT_EQ(whole.flags, hxsl::kBufferEndOfStream);
  EXPECT_EQ(queue.bytes, image.packets);  // every packet, from the first
  // Because all packets are sent from the first one, the play begin is the full 2500 frames. When
  // packets go one at a time it is only the 452 frames inside the first packet sent.
  EXPECT_EQ(whole.playBegin, 2500u);
  EXPECT_EQ(whole.playLength, 10240u - 2500u);
  // The context carries the address of the record, which ties the submission to it, so the record
  // must live as long as the voice may use the buffer.
  EXPECT_EQ(whole.context, &record);
  ASSERT_NE(whole.wma, nullptr);
  ASSERT_EQ(whole.wma->packetCount, 10u);
  ASSERT_NE(whole.wma->decodedBytes, nullptr);
  // The table is the file's own, which need not be aligned: read by bytes.
  std::vector<uint32_t> table(10);
  std::memcpy(table.data(), whole.wma->decodedBytes, 10 * sizeof(uint32_t));
  EXPECT_EQ(table, image.decodedBytes);
  EXPECT_EQ(record.packetCount, 10u);
  EXPECT_EQ(record.flags, hxsl::kBufferLast);
  EXPECT_EQ(record.sampleCount, 10240u - 2500u);
  EXPECT_EQ(record.endPosition, 10240u);
  // State 1 marks the record as in use by a queued buffer; the refused submission below leaves it
  // at 0.
  EXPECT_EQ(record.state.load(), 1u);

  // A refused submission leaves the record free; the retry queues it.
  RefusingOnceQueue refusing;
  hxsl::StreamBufferRecord retried;
  EXPECT_EQ(holder->reader->SubmitWhole(&refusing, &retried), pf::E_INVALIDARG);
  EXPECT_EQ(retried.state.load(), 0u);
  EXPECT_TRUE(refusing.submitted.empty());
  ASSERT_EQ(holder->reader->SubmitWhole(&refusing, &retried), pf::S_OK);
  EXPECT_EQ(retried.state.load(), 1u);
  ASSERT_EQ(refusing.submitted.size(), 1u);
  EXPECT_EQ(refusing.submitted[0].wma->packetCount, 10u);

  // A stream read from a drive has no whole image to hand over.
  StreamReaderHolder* onDrive = Holder(4096);
  ASSERT_EQ(onDrive->Open(FileOf(datawriters::BuildXwmaFile(image), true), 0, 0), pf::S_OK);
  hxsl::StreamBufferRecord unused;
  EXPECT_EQ(onDrive->reader->SubmitWhole(&queue, &unused), pf::E_FAIL);
  EXPECT_EQ(unused.state.load(), 0u);
}

// Puts an unknown chunk of `bytes` bytes just before the chunk `before`,
// padded to an even size or not, and keeps the RIFF size right.
std::vector<uint8_t> XwmaWithChunkBefore(const char* before, uint32_t bytes, bool padded) {
  std::vector<uint8_t> file = datawriters::BuildXwmaFile(TenPackets());
  // The first chunk follows the 12 bytes of RIFF magic, file size and form type.
  size_t at = 12;
  while (at + 8 <= file.size() && std::memcmp(file.data() + at, before, 4) != 0) {
    uint32_t size = 0;
    std::memcpy(&size, file.data() + at + 4, 4);
    // A chunk takes 8 bytes of header, its data, and one pad byte when the size is odd: a 5-byte
    // chunk moves on by 14. The size field itself does not count the pad.
    at += 8 + size + (size & 1u);
  }
  std::vector<uint8_t> chunk = {'j', 'u', 'n', 'k'};
  // Writes the size from the lowest byte up, as RIFF stores it, without the pad byte even when one
  // is added below.
  for (int i = 0; i < 4; ++i) chunk.push_back(static_cast<uint8_t>(bytes >> (8 * i)));
  // 0xEE occurs in no packet of the image, whose bytes run from 1 to 10, so reading this chunk in
  // place of the data would show in the comparison.
  chunk.insert(chunk.end(), bytes, 0xEE);
  if (padded && (bytes & 1u) != 0) chunk.push_back(0);
  file.insert(file.begin() + static_cast<std::ptrdiff_t>(at), chunk.begin(), chunk.end());
  // RIFF counts the bytes after its first 8, so the inserted chunk has to be included.
  const uint32_t riffSize = static_cast<uint32_t>(file.size() - 8);
  std::memcpy(file.data() + 4, &riffSize, 4);
  return file;
}

TEST_F(StreamReaderTest, XwmaChunksArePaddedToEvenSizesAndMustLieInsideTheFile) {
  const std::vector<uint8_t> plain = datawriters::BuildXwmaFile(TenPackets());
  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
    pf::HResult result;
  };
  // Without its pad byte, the 3-byte chunk leaves the walk one byte too far on, so the data
  // chunk's name is no longer found where it is looked for. Cutting 640 bytes removes all ten
  // 64-byte packets and leaves the bare header of the data chunk.
  const Case cases[] = {
      {"odd chunk padded before the data", XwmaWithChunkBefore("data", 3, true), pf::S_OK},
      {"odd chunk padded before the table", XwmaWithChunkBefore("dpds", 5, true), pf::S_OK},
      {"even chunk before the data", XwmaWithChunkBefore("data", 6, false), pf::S_OK},
      {"odd chunk without its pad", XwmaWithChunkBefore("data", 3, false), pf::E_FAIL},
      {"data cut by the file's end", std::vector<uint8_t>(plain.begin(), plain.end() - 1), pf::E_FAIL},
      {"data header only", std::vector<uint8_t>(plain.begin(), plain.end() - 640), pf::E_FAIL},
      {"format cut by the file's end", std::vector<uint8_t>(plain.begin(), plain.begin() + 30), pf::E_FAIL},
  };
  for (const Case& c : cases) {
    for (const bool onDrive : {false, true}) {
      // Declared before the reader so that it is destroyed after it; the reader holds a raw
      // pointer to this memory.
      std::vector<uint8_t> ring(4096);
      hxsl::CHxslWmaStrReader reader(onDrive ? ring.data() : nullptr, onDrive ? 4096 : 0);
      ASSERT_EQ(reader.Open(FileOf(c.bytes, onDrive), 0, 0), c.result) << c.name << " " << onDrive;
      // A refused file has nothing to play, so the remaining checks apply only to the accepted
      // ones.
      if (c.result != pf::S_OK) continue;
      EXPECT_EQ(reader.GetTotalSamples(), 10240u) << c.name;
      // The packets are the data chunk's, not the inserted chunk's.
      ASSERT_EQ(reader.SetLoop(0, hxsl::kKeepLoopStart), pf::S_OK) << c.name;
      RecordingQueue queue;
      std::vector<uint8_t> buffer(4096);
      hxsl::StreamBufferRecord record;
      pf::HResult hr = pf::S_FALSE;
      for (int i = 0; i < 20000 && hr == pf::S_FALSE; ++i) {
        hr = reader.Read(&queue, buffer.data(), 4096, &record, nullptr);
        if (hr == pf::S_FALSE) std::this_thread::sleep_for(std::chrono::microseconds(100));
      }
      ASSERT_EQ(hr, pf::S_OK) << c.name;
      // A single read returns a single packet: 64 bytes of value 1, the first packet of the
      // original image.
      EXPECT_EQ(queue.bytes, std::vector<uint8_t>(64, 1)) << c.name << " " << onDrive;
    }
  }
}

TEST_F(StreamReaderTest, AVorbisStartExactlyAtTheStreamsTotalIsRefused) {
  const std::vector<uint8_t> ogg = datawriters::EncodeOggVorbis(datawriters::MakeTestTone(11025, 1, 11025), 1, 11025);
  hxsl::CHxslVorbisStrReader reader(nullptr, 0);
  ASSERT_EQ(reader.Open(FileOf(ogg, false), 0, 0), pf::S_OK);
  const uint32_t total = reader.GetTotalSamples();
  ASSERT_EQ(total, 11025u);
  // Gives the reader a known start other than 0, so that the check after the refusal can tell an
  // unchanged start from a reset one.
  ASSERT_EQ(reader.SetLoop(1000, hxsl::kKeepLoopStart), pf::S_OK);
  EXPECT_EQ(reader.SetLoop(total, hxsl::kKeepLoopStart), pf::E_FAIL);
  EXPECT_EQ(reader.GetActualStart(), 1000u);  // the refused start changed nothing
  // Decoded to the end, the decoder already sits at the total: still refused.
  ASSERT_EQ(reader.SetLoop(0, hxsl::kKeepLoopStart), pf::S_OK);
  const PlayResult played = PlayThrough(&reader, 0);
  ASSERT_TRUE(played.ended);
  // Tried again after playing to the end, because a seek to the total would now need no movement
  // and could look successful. The range check has to come from the requested sample, not from the
  // decoder's position.
  EXPECT_EQ(reader.SetLoop(total, hxsl::kKeepLoopStart), pf::E_FAIL);
  EXPECT_EQ(reader.SetLoop(total + 1, hxsl::kKeepLoopStart), pf::E_FAIL);
  // The last sample itself is a start.
  EXPECT_EQ(reader.SetLoop(total - 1, hxsl::kKeepLoopStart), pf::S_OK);
  EXPECT_EQ(reader.GetActualStart(), total - 1);
}

}  // namespace
