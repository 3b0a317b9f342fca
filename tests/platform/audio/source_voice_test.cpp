/*
 * Drives source voices through a capture backend and checks the rendered samples, the callback
 * order and the return codes. Small helpers build a wave format, its bytes and a buffer over them.
 * A test then submits the buffer, starts the voice, renders 480-frame quanta and reads the
 * captured output by frame. In the fixture tests the captured output keeps growing, so later
 * checks must offset by the frames already rendered. The last two tests set up their own engine,
 * because their callbacks destroy a voice during a pass or block that pass on a second thread.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <thread>
#include <string>
#include <vector>

#include "pf/audio.h"
#include "pf/audio/backend.h"
#include "platform/testkit/audio_capture.h"
#include "platform/testkit/sandbox.h"

namespace {

using pf::audio::AudioBuffer;
using pf::audio::CEngine;
using pf::audio::CSourceVoice;
using pf::audio::CVoice;
using pf::audio::WaveFormatEx;

// Records the voice callbacks in order.
class RecordingVoiceCallback : public pf::audio::IVoiceCallback {
 public:
  // Pass starts and ends are kept out of events, so the expected event lists hold only what
  // happened to buffers, streams and errors.
  void OnVoiceProcessingPassStart(uint32_t bytes) override { requested.push_back(bytes); }
  void OnVoiceProcessingPassEnd() override { ++passEnds; }
  void OnStreamEnd() override { events.push_back("stream-end"); }
  void OnBufferStart(void* context) override { events.push_back("start:" + Name(context)); }
  void OnBufferEnd(void* context) override { events.push_back("end:" + Name(context)); }
  void OnLoopEnd(void* context) override { events.push_back("loop:" + Name(context)); }
  void OnVoiceError(void*, pf::HResult) override { events.push_back("error"); }
  // The context is read as a C string, so a buffer submitted to a voice with this callback must
  // carry a zero-terminated string or null. A null context shows up as "-".
  static std::string Name(void* context) { return context != nullptr ? static_cast<const char*>(context) : "-"; }

  std::vector<std::string> events;
  std::vector<uint32_t> requested;
  int passEnds = 0;
};

// Block and byte rates are derived from the other arguments: mono 16-bit at 48000 gives a
// blockAlign of 2 and 96000 bytes per second, and stereo gives 4 and 192000. Tests that need a bad
// format change one field afterwards, which leaves the derived ones as they were.
WaveFormatEx PcmFormat(uint16_t channels, uint32_t rate, uint16_t bits = 16) {
  WaveFormatEx f;
  f.formatTag = pf::audio::kFormatPcm;
  f.channels = channels;
  f.samplesPerSec = rate;
  f.blockAlign = static_cast<uint16_t>(channels * bits / 8);
  f.avgBytesPerSec = rate * f.blockAlign;
  f.bitsPerSample = bits;
  return f;
}

// Copies the samples in the host's byte order, two bytes each, so four samples make an 8-byte
// buffer.
std::vector<uint8_t> Pcm16(const std::vector<int16_t>& samples) {
  std::vector<uint8_t> bytes(samples.size() * 2);
  std::memcpy(bytes.data(), samples.data(), bytes.size());
  return bytes;
}

// The buffer only points into bytes, so pass a named vector that outlives its use, not a
// temporary. The play and loop fields keep their defaults, which the tests rely on to play
// everything once. The const_cast only fits the context's type; the callback here just reads the
// string.
AudioBuffer WholeBuffer(const std::vector<uint8_t>& bytes, const char* context, uint32_t flags = 0) {
  AudioBuffer b;
  b.flags = flags;
  b.audioBytes = static_cast<uint32_t>(bytes.size());
  b.audioData = bytes.data();
  b.context = const_cast<char*>(context);
  return b;
}

// Gives each test an engine with a stereo 48000 Hz master, so a source at the same rate and ratio
// 1 maps one sample to one output frame.
class SourceVoiceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(pf::audio::CreateEngine(&engine_), pf::S_OK);
    ASSERT_EQ(engine_->CreateMasteringVoice(&master_, 2, 48000, 0, 0, nullptr), pf::S_OK);
  }
  void TearDown() override {
    // The engine is null if its creation failed in SetUp, and TearDown still runs then. Voices
    // left over by a test are not destroyed one by one before this release.
    if (engine_ != nullptr) engine_->Release();
  }
  // Uses EXPECT because a gtest ASSERT cannot return from a function with a result, so a failed
  // creation hands null to the caller. All voices made here report to the same callback_, and
  // their events mix if a test makes several.
  CSourceVoice* MakeSource(const WaveFormatEx& format, const pf::audio::VoiceSends* sends = nullptr,
                           float maxRatio = 4.0f) {
    CSourceVoice* voice = nullptr;
    EXPECT_EQ(engine_->CreateSourceVoice(&voice, &format, 0, maxRatio, &callback_, sends, nullptr), pf::S_OK);
    return voice;
  }
  // Channel `c` of output frame `f` of everything captured so far.
  float Out(size_t f, size_t c) const { return capture_.Master().at(f * 2 + c); }

  // Members are destroyed in reverse order and only after TearDown, so the capture and the
  // callback both outlive the engine that uses them.
  pf::testkit::Sandbox sandbox_;
  pf::testkit::AudioCapture capture_;
  CEngine* engine_ = nullptr;
  CVoice* master_ = nullptr;
  RecordingVoiceCallback callback_;
};

TEST_F(SourceVoiceTest, AMonoBufferPlaysSampleForSampleOnBothFrontChannelsAndEnds) {
  CSourceVoice* voice = MakeSource(PcmFormat(1, 48000));
  const std::vector<uint8_t> data = Pcm16({16384, -16384, 8192, 32767});
  AudioBuffer buffer = WholeBuffer(data, "a", pf::audio::kEndOfStream);
  ASSERT_EQ(voice->SubmitSourceBuffer(&buffer), pf::S_OK);
  capture_.RenderQuanta(1);
  EXPECT_TRUE(callback_.events.empty()) << "nothing plays before Start";
  // A pass with nothing playing still yields a full quantum of silence: 480 frames of two
  // channels. That is why the voice's first sample is looked for at frame 480 below.
  EXPECT_EQ(capture_.Master().size(), 480u * 2);

  ASSERT_EQ(voice->Start(), pf::S_OK);
  capture_.RenderQuanta(1);
  // Each 16-bit sample is divided by 32768, so 16384 reads as 0.5 and the largest value, 32767,
  // stays just under 1. The fifth entry checks that silence follows the last sample.
  const float expected[] = {0.5f, -0.5f, 0.25f, 32767.0f / 32768.0f, 0.0f};
  for (size_t i = 0; i < 5; ++i) {
    EXPECT_FLOAT_EQ(Out(480 + i, 0), expected[i]) << i;
    EXPECT_FLOAT_EQ(Out(480 + i, 1), expected[i]) << i;
  }
  EXPECT_EQ(callback_.events, (std::vector<std::string>{"start:a", "end:a", "stream-end"}));
  pf::audio::VoiceState state;
  voice->GetState(&state);
  EXPECT_EQ(state.buffersQueued, 0u);
  EXPECT_EQ(state.samplesPlayed, 4u) << "only the samples of buffers count";
  // Two quanta were rendered but one pass end arrived, so the voice gets no pass callbacks before
  // it is started.
  EXPECT_EQ(callback_.passEnds, 1);
}

TEST_F(SourceVoiceTest, VolumesMatricesAndABusShapeWhatReachesTheOutput) {
  CVoice* bus = nullptr;
  ASSERT_EQ(engine_->CreateSubmixVoice(&bus, 2, 48000, 0, 0x0F000000, nullptr, nullptr), pf::S_OK);
  // The descriptor and the send list live on the stack and refer to each other by pointer, so both
  // must stay in place until the voice has been created.
  pf::audio::SendDescriptor toBus{0, bus};
  pf::audio::VoiceSends sends{1, &toBus};
  CSourceVoice* voice = MakeSource(PcmFormat(2, 48000), &sends);
  const std::vector<uint8_t> data = Pcm16({16384, 8192, 16384, 8192});
  AudioBuffer buffer = WholeBuffer(data, "s");
  ASSERT_EQ(voice->SubmitSourceBuffer(&buffer), pf::S_OK);
  // Left goes right at 1.0, right goes left at 0.5.
  const float matrix[] = {0.0f, 0.5f, 1.0f, 0.0f};
  // The matrix has one row per output channel and one column per source channel: output left = 0 x
  // left + 0.5 x right, output right = 1 x left + 0 x right. The two factors differ, so a
  // transposed matrix would give other levels.
  ASSERT_EQ(voice->SetOutputMatrix(bus, 2, 2, matrix), pf::S_OK);
  ASSERT_EQ(voice->SetVolume(0.5f), pf::S_OK);
  ASSERT_EQ(bus->SetVolume(2.0f), pf::S_OK);
  ASSERT_EQ(master_->SetVolume(0.5f), pf::S_OK);
  ASSERT_EQ(voice->Start(), pf::S_OK);
  capture_.RenderQuanta(1);
  // Voice (0.5, 0.25) x 0.5 = (0.25, 0.125); matrix: (0.0625, 0.25); bus x2, master x0.5.
  EXPECT_FLOAT_EQ(Out(0, 0), 0.0625f);
  EXPECT_FLOAT_EQ(Out(0, 1), 0.25f);
  // The four samples are two stereo frames, so frame 2 is the first one after the buffer.
  EXPECT_FLOAT_EQ(Out(2, 0), 0.0f);
}

TEST_F(SourceVoiceTest, TheFrequencyRatioAndTheSourceRateResampleLinearly) {
  struct Case {
    uint32_t rate;
    float ratio;
    std::vector<float> expected;
  };
  // The source samples read as 0, 0.25, 0.5 and 0.75. At ratio 2 the voice steps over 0.25 and
  // 0.75 and is done after two frames. At ratio 0.5 each second frame lies midway between two
  // samples, such as 0.125 between 0 and 0.25.
  const Case cases[] = {
      {48000, 2.0f, {0.0f, 0.5f, 0.0f}},       // every other sample, then the end
      {48000, 0.5f, {0.0f, 0.125f, 0.25f, 0.375f, 0.5f}},
      {24000, 1.0f, {0.0f, 0.125f, 0.25f, 0.375f, 0.5f}},  // half the rate reads as ratio 0.5
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.rate);
    CEngine* engine = nullptr;
    ASSERT_EQ(pf::audio::CreateEngine(&engine), pf::S_OK);
    CVoice* master = nullptr;
    // This master is mono, so index i of its output is frame i. The fixture's Out assumes two
    // channels and would read the wrong samples.
    ASSERT_EQ(engine->CreateMasteringVoice(&master, 1, 48000, 0, 0, nullptr), pf::S_OK);
    CSourceVoice* voice = nullptr;
    const WaveFormatEx format = PcmFormat(1, c.rate);
    ASSERT_EQ(engine->CreateSourceVoice(&voice, &format, 0, 4.0f, nullptr, nullptr, nullptr), pf::S_OK);
    const std::vector<uint8_t> data = Pcm16({0, 8192, 16384, 24576});
    AudioBuffer buffer = WholeBuffer(data, nullptr);
    ASSERT_EQ(voice->SubmitSourceBuffer(&buffer), pf::S_OK);
    ASSERT_EQ(voice->SetFrequencyRatio(c.ratio), pf::S_OK);
    ASSERT_EQ(voice->Start(), pf::S_OK);
    // The old engine of the fixture is alive too; read this one's output.
    pf::audio::RunCapturePasses(1);
    const std::vector<float> out = engine->MasterOutput();
    for (size_t i = 0; i < c.expected.size(); ++i) EXPECT_FLOAT_EQ(out.at(i), c.expected[i]) << i;
    engine->Release();
  }
}

TEST_F(SourceVoiceTest, ALoopPlaysItsRegionCountPlusOneTimesAndAnInfiniteOneUntilStopped) {
  CSourceVoice* voice = MakeSource(PcmFormat(1, 48000));
  const std::vector<uint8_t> data = Pcm16({1000, 2000, 3000, 4000});
  AudioBuffer buffer = WholeBuffer(data, "l");
  // The region is samples 1 and 2. Two repeats after the first run play it three times, and only
  // then does the voice go on to sample 3, the 4000.
  buffer.loopBegin = 1;
  buffer.loopLength = 2;
  buffer.loopCount = 2;
  ASSERT_EQ(voice->SubmitSourceBuffer(&buffer), pf::S_OK);
  ASSERT_EQ(voice->Start(), pf::S_OK);
  capture_.RenderQuanta(1);
  const int16_t expected[] = {1000, 2000, 3000, 2000, 3000, 2000, 3000, 4000, 0};
  for (size_t i = 0; i < std::size(expected); ++i) EXPECT_FLOAT_EQ(Out(i, 0), expected[i] / 32768.0f) << i;
  // The loop event comes at each jump back, so three runs of the region give two events and the
  // last run leaves without one.
  EXPECT_EQ(callback_.events, (std::vector<std::string>{"start:l", "loop:l", "loop:l", "end:l"}));

  callback_.events.clear();
  // A start inside the loop region: the loop still begins at its own begin.
  AudioBuffer inside = buffer;
  inside.playBegin = 2;
  inside.loopCount = 1;
  inside.context = const_cast<char*>("i");
  // The voice was never stopped, so this buffer plays from the first frame of the next quantum
  // without another Start.
  ASSERT_EQ(voice->SubmitSourceBuffer(&inside), pf::S_OK);
  // Captured values divided by two channels give the index of the next frame to be rendered, which
  // is where the new buffer begins.
  const size_t at = capture_.Master().size() / 2;
  capture_.RenderQuanta(1);
  // Play starts at sample 2, the last of the region, then jumps back once to sample 1: 3000, then
  // 2000 and 3000, then 4000 after the region.
  const int16_t fromInside[] = {3000, 2000, 3000, 4000, 0};
  for (size_t i = 0; i < std::size(fromInside); ++i) {
    EXPECT_FLOAT_EQ(Out(at + i, 0), fromInside[i] / 32768.0f) << i;
  }
  callback_.events.clear();
  buffer.loopCount = pf::audio::kLoopInfinite;
  ASSERT_EQ(voice->SubmitSourceBuffer(&buffer), pf::S_OK);
  capture_.RenderQuanta(3);
  // Five quanta have been rendered, so these are the last two frames. The loop alternates 2000 and
  // 3000, and any two neighbours add up to 5000 whichever comes first.
  EXPECT_FLOAT_EQ(Out(5 * 480 - 1, 0) + Out(5 * 480 - 2, 0), 5000 / 32768.0f) << "still inside the loop";
  ASSERT_EQ(voice->Stop(), pf::S_OK);
  const size_t before = callback_.events.size();
  capture_.RenderQuanta(1);
  EXPECT_EQ(callback_.events.size(), before) << "a stopped voice neither plays nor calls back";
  EXPECT_FLOAT_EQ(Out(6 * 480 - 1, 0), 0.0f);
  pf::audio::VoiceState state;
  voice->GetState(&state);
  // Stopping does not drop the buffer: it stays queued and current, with its context, although
  // nothing is heard.
  EXPECT_EQ(state.buffersQueued, 1u);
  EXPECT_EQ(state.currentBufferContext, buffer.context);
}

TEST_F(SourceVoiceTest, StartAndRatioWaitForTheirOperationSet) {
  CSourceVoice* voice = MakeSource(PcmFormat(1, 48000));
  // A constant level interpolates to the same 0.5 at any ratio. The 2000 samples are enough for
  // one quantum at the largest ratio, which uses 1920.
  const std::vector<uint8_t> data = Pcm16(std::vector<int16_t>(2000, 16384));
  AudioBuffer buffer = WholeBuffer(data, "q");
  ASSERT_EQ(voice->SubmitSourceBuffer(&buffer), pf::S_OK);
  // Both calls carry operation set 9, so they return success but have no effect until the commit
  // with the same number. The quantum rendered in between shows that a pass alone does not apply
  // them.
  ASSERT_EQ(voice->Start(0, 9), pf::S_OK);
  ASSERT_EQ(voice->SetFrequencyRatio(100.0f, 9), pf::S_OK);
  capture_.RenderQuanta(1);
  EXPECT_FALSE(voice->IsStarted());
  ASSERT_EQ(engine_->CommitChanges(9), pf::S_OK);
  capture_.RenderQuanta(1);
  EXPECT_TRUE(voice->IsStarted());
  float ratio = 0.0f;
  voice->GetFrequencyRatio(&ratio);
  EXPECT_EQ(ratio, 4.0f) << "clamped to the voice's maximum";
  EXPECT_FLOAT_EQ(Out(480, 0), 0.5f);
  pf::audio::VoiceState state;
  voice->GetState(&state);
  // 480 output frames at the clamped ratio of 4 consume 480 x 4 = 1920 source samples. The same
  // pass therefore applied both the start and the ratio from its first frame.
  EXPECT_EQ(state.samplesPlayed, 1920u);
}

TEST_F(SourceVoiceTest, BadBuffersFormatsAndCallsOutOfOrderAreRefused) {
  CSourceVoice* voice = MakeSource(PcmFormat(1, 48000));
  const std::vector<uint8_t> data = Pcm16({1, 2, 3, 4});
  struct Case {
    const char* name;
    AudioBuffer buffer;
  };
  // Starts each case from a buffer that would be accepted, four 16-bit samples in 8 bytes, so the
  // refusal can only come from the fields the case changes.
  auto with = [&](auto change) {
    AudioBuffer b = WholeBuffer(data, nullptr);
    change(b);
    return b;
  };
  // Positions count samples, of which there are four. Beginning at 4 leaves nothing to play, and 2
  // plus a length of 3 ends at 5. A loop over samples 0 and 1 ends before a play that begins at 3,
  // and a loop from 1 of length 2 ends at 3, past a play of two samples.
  const Case cases[] = {
      {"odd bytes", with([](AudioBuffer& b) { b.audioBytes = 3; })},
      {"no data", with([](AudioBuffer& b) { b.audioData = nullptr; })},
      {"begin past the end", with([](AudioBuffer& b) { b.playBegin = 4; })},
      {"play past the end", with([](AudioBuffer& b) { b.playBegin = 2, b.playLength = 3; })},
      {"loop ending before the play", with([](AudioBuffer& b) { b.playBegin = 3, b.loopLength = 2, b.loopCount = 1; })},
      {"loop past the play", with([](AudioBuffer& b) { b.playLength = 2, b.loopBegin = 1, b.loopLength = 2, b.loopCount = 1; })},
      {"loop count", with([](AudioBuffer& b) { b.loopCount = 256; })},
  };
  for (const Case& c : cases) EXPECT_EQ(voice->SubmitSourceBuffer(&c.buffer), pf::E_INVALIDARG) << c.name;

  AudioBuffer ok = WholeBuffer(data, nullptr);
  // None of the refused buffers may have taken a slot, or this loop would hit the limit early and
  // fail its ASSERT.
  for (uint32_t i = 0; i < pf::audio::kMaxQueuedBuffers; ++i) ASSERT_EQ(voice->SubmitSourceBuffer(&ok), pf::S_OK);
  EXPECT_EQ(voice->SubmitSourceBuffer(&ok), pf::audio::kInvalidCall);
  EXPECT_EQ(voice->SetSourceSampleRate(24000), pf::audio::kInvalidCall) << "buffers are queued";
  ASSERT_EQ(voice->FlushSourceBuffers(), pf::S_OK);
  EXPECT_EQ(voice->SetSourceSampleRate(24000), pf::S_OK);
  // The queue is empty by now, so this refusal is about the rate itself and has a different code
  // from the one for queued buffers.
  EXPECT_EQ(voice->SetSourceSampleRate(999), pf::E_INVALIDARG);
  capture_.RenderQuanta(1);
  // The voice was never started, yet the next pass delivers one end for each flushed buffer and no
  // start events. A client can count on the end call to reclaim its data.
  EXPECT_EQ(callback_.events.size(), pf::audio::kMaxQueuedBuffers) << "every flushed buffer ends";

  CSourceVoice* none = nullptr;
  WaveFormatEx bad = PcmFormat(1, 48000);
  // Only the sample size changes here; blockAlign keeps the value computed for 16 bits.
  bad.bitsPerSample = 12;
  EXPECT_EQ(engine_->CreateSourceVoice(&none, &bad, 0, 2.0f, nullptr, nullptr, nullptr), pf::E_INVALIDARG);
  WaveFormatEx wma = PcmFormat(1, 48000);
  wma.formatTag = 0x161;
  EXPECT_EQ(engine_->CreateSourceVoice(&none, &wma, 0, 2.0f, nullptr, nullptr, nullptr), pf::E_INVALIDARG);
  const WaveFormatEx good = PcmFormat(1, 48000);
  EXPECT_EQ(engine_->CreateSourceVoice(&none, &good, 0, 0.0f, nullptr, nullptr, nullptr), pf::E_INVALIDARG);
  pf::audio::EffectDescriptor effect;
  pf::audio::EffectChain chain{1, &effect};
  EXPECT_EQ(engine_->CreateSourceVoice(&none, &good, 0, 2.0f, nullptr, nullptr, &chain), pf::E_INVALIDARG);
  // The same pointer went through every refused creation above and must still be null.
  EXPECT_EQ(none, nullptr);
  // A source voice is never an output.
  pf::audio::SendDescriptor toVoice{0, voice};
  pf::audio::VoiceSends sends{1, &toVoice};
  EXPECT_EQ(engine_->CreateSourceVoice(&none, &good, 0, 2.0f, nullptr, &sends, nullptr), pf::E_INVALIDARG);
}

TEST_F(SourceVoiceTest, OtherSampleFormatsDecodeToTheSameLevels) {
  struct Case {
    const char* name;
    WaveFormatEx format;
    std::vector<uint8_t> bytes;
    std::vector<float> expected;
  };
  WaveFormatEx floatFormat = PcmFormat(1, 48000, 32);
  floatFormat.formatTag = pf::audio::kFormatFloat;
  std::vector<uint8_t> floats(8);
  const float values[] = {0.75f, -0.25f};
  std::memcpy(floats.data(), values, 8);
  // 8-bit samples are unsigned around 0x80, so 0xC0 gives (192 - 128) / 128 = 0.5. 24-bit samples
  // are signed with the low byte first, so 00 00 40 is 0x400000 / 0x800000 = 0.5 and 00 00 E0 is
  // -0.25.
  const Case cases[] = {
      {"8-bit", PcmFormat(1, 48000, 8), {0x80, 0xC0, 0x00}, {0.0f, 0.5f, -1.0f}},
      {"24-bit", PcmFormat(1, 48000, 24), {0x00, 0x00, 0x40, 0x00, 0x00, 0xE0}, {0.5f, -0.25f}},
      {"float", floatFormat, floats, {0.75f, -0.25f}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CSourceVoice* voice = nullptr;
    ASSERT_EQ(engine_->CreateSourceVoice(&voice, &c.format, 0, 2.0f, nullptr, nullptr, nullptr), pf::S_OK);
    AudioBuffer buffer = WholeBuffer(c.bytes, nullptr);
    ASSERT_EQ(voice->SubmitSourceBuffer(&buffer), pf::S_OK);
    ASSERT_EQ(voice->Start(), pf::S_OK);
    // Earlier cases have already filled the capture, so each case reads from the frame where its
    // own quantum begins.
    const size_t first = capture_.Master().size() / 2;
    capture_.RenderQuanta(1);
    for (size_t i = 0; i < c.expected.size(); ++i) EXPECT_FLOAT_EQ(Out(first + i, 0), c.expected[i]) << i;
    voice->DestroyVoice();
  }
}

TEST_F(SourceVoiceTest, AnAdpcmBlockDecodesFromItsHeaderAndNibbles) {
  pf::audio::AdpcmWaveFormat format;
  format.format.formatTag = pf::audio::kFormatAdpcm;
  format.format.channels = 1;
  format.format.samplesPerSec = 48000;
  // A mono block has a 7-byte header followed by two nibbles per byte. Nine bytes leave two for
  // nibbles, so four frames, and the header itself supplies two more: six per block.
  format.format.blockAlign = 9;
  format.format.bitsPerSample = 4;
  // Bytes after the base format: two 16-bit counts and seven pairs of 16-bit coefficients, 4 + 28
  // = 32.
  format.format.extraSize = 32;
  format.samplesPerBlock = 6;
  format.coefficientCount = 7;
  const int16_t pairs[7][2] = {{256, 0}, {512, -256}, {0, 0}, {192, 64}, {240, 0}, {460, -208}, {392, -232}};
  for (int i = 0; i < 7; ++i) format.coefficients[i] = {pairs[i][0], pairs[i][1]};
  // Predictor 0 (repeat the last sample), delta 16, sample 1 = 100, sample 2 = 0;
  // nibbles +1, 0, -1, 0.
  const std::vector<uint8_t> block = {0, 16, 0, 100, 0, 0, 0, 0x10, 0xF0};
  CSourceVoice* voice = nullptr;
  ASSERT_EQ(engine_->CreateSourceVoice(&voice, &format.format, 0, 2.0f, nullptr, nullptr, nullptr), pf::S_OK);
  AudioBuffer buffer = WholeBuffer(block, nullptr);
  ASSERT_EQ(voice->SubmitSourceBuffer(&buffer), pf::S_OK);
  ASSERT_EQ(voice->Start(), pf::S_OK);
  capture_.RenderQuanta(1);
  // The header's samples come out older first: sample 2, then sample 1. Pair 0 predicts the
  // previous sample, so nibble +1 adds the step of 16 to 100, 0 repeats 116, -1 returns to 100 and
  // 0 repeats that. The step stays at its minimum of 16 throughout.
  const int expected[] = {0, 100, 116, 116, 100, 100, 0};
  for (size_t i = 0; i < std::size(expected); ++i) EXPECT_FLOAT_EQ(Out(i, 0), expected[i] / 32768.0f) << i;

  // A hostile block: the largest step and a run of -8 nibbles, then +7s.
  // The step stays bounded, so the +7s swing to the top instead of the
  // overflowed step's crawl from the bottom.
  voice->DestroyVoice();
  // 17 bytes less the 7-byte header hold 20 nibbles, and the two header samples make 22 frames.
  format.format.blockAlign = 17;
  format.samplesPerBlock = 22;
  std::vector<uint8_t> hostile = {0, 0xFF, 0x7F, 0, 0, 0, 0};
  hostile.insert(hostile.end(), 5, 0x88);
  hostile.insert(hostile.end(), 5, 0x77);
  ASSERT_EQ(engine_->CreateSourceVoice(&voice, &format.format, 0, 2.0f, nullptr, nullptr, nullptr), pf::S_OK);
  const size_t first = capture_.Master().size() / 2;
  buffer = WholeBuffer(hostile, nullptr);
  ASSERT_EQ(voice->SubmitSourceBuffer(&buffer), pf::S_OK);
  ASSERT_EQ(voice->Start(), pf::S_OK);
  capture_.RenderQuanta(1);
  // Frames 0 and 1 are the header's zeros. The ten -8 nibbles fill frames 2 to 11 and clamp at the
  // bottom; the ten +7 nibbles fill 12 to 21 and clamp at the top.
  for (size_t i = 2; i < 12; ++i) EXPECT_FLOAT_EQ(Out(first + i, 0), -1.0f) << i;
  for (size_t i = 12; i < 22; ++i) EXPECT_FLOAT_EQ(Out(first + i, 0), 32767 / 32768.0f) << i;
  voice->DestroyVoice();

  // One frame more than the 17-byte block's nibbles hold.
  CSourceVoice* none = nullptr;
  format.samplesPerBlock = 23;
  EXPECT_EQ(engine_->CreateSourceVoice(&none, &format.format, 0, 2.0f, nullptr, nullptr, nullptr), pf::E_INVALIDARG);
  format.samplesPerBlock = 22;

  format.coefficientCount = 8;
  EXPECT_EQ(engine_->CreateSourceVoice(&none, &format.format, 0, 2.0f, nullptr, nullptr, nullptr), pf::E_INVALIDARG);
}

}  // namespace

namespace {

// Holds the pass inside a voice callback until told to go on.
class BlockingVoiceCallback : public pf::audio::IVoiceCallback {
 public:
  void OnVoiceProcessingPassStart(uint32_t) override {}
  void OnVoiceProcessingPassEnd() override {}
  void OnStreamEnd() override {}
  void OnBufferStart(void*) override {
    entered.store(true);
    while (!release.load()) std::this_thread::yield();
    left.store(true);
  }
  void OnBufferEnd(void*) override {}
  void OnLoopEnd(void*) override {}
  void OnVoiceError(void*, pf::HResult) override {}
  std::atomic<bool> entered{false};
  std::atomic<bool> release{false};
  std::atomic<bool> left{false};
};

// Destroys its own voice from the end of its buffer.
class SelfDestroyingVoiceCallback : public pf::audio::IVoiceCallback {
 public:
  void OnVoiceProcessingPassStart(uint32_t) override {}
  void OnVoiceProcessingPassEnd() override {}
  void OnStreamEnd() override { ++streamEnds; }
  void OnBufferStart(void*) override {}
  void OnBufferEnd(void*) override {
    // A null voice disarms the callback, so the test can later destroy the voice itself without a
    // second call from here.
    if (voice != nullptr) voice->DestroyVoice();
  }
  void OnLoopEnd(void*) override {}
  void OnVoiceError(void*, pf::HResult) override {}
  CSourceVoice* voice = nullptr;
  int streamEnds = 0;
};

TEST(SourceVoicePass, AVoiceCallbackCannotDestroyAVoiceThePassStillCalls) {
  pf::testkit::Sandbox sandbox;
  pf::testkit::AudioCapture capture;
  CEngine* engine = nullptr;
  ASSERT_EQ(pf::audio::CreateEngine(&engine), pf::S_OK);
  CVoice* master = nullptr;
  ASSERT_EQ(engine->CreateMasteringVoice(&master, 2, 48000, 0, 0, nullptr), pf::S_OK);
  SelfDestroyingVoiceCallback callback;
  const WaveFormatEx format = PcmFormat(1, 48000);
  ASSERT_EQ(engine->CreateSourceVoice(&callback.voice, &format, 0, 2.0f, &callback, nullptr, nullptr), pf::S_OK);
  const std::vector<uint8_t> data = Pcm16({1, 2});
  // The end-of-stream flag gives the pass one more callback to make after the buffer's end, so the
  // voice is still needed when OnBufferEnd tries to destroy it.
  AudioBuffer buffer = WholeBuffer(data, nullptr, pf::audio::kEndOfStream);
  ASSERT_EQ(callback.voice->SubmitSourceBuffer(&buffer), pf::S_OK);
  ASSERT_EQ(callback.voice->Start(), pf::S_OK);
  capture.RenderQuanta(1);
  EXPECT_EQ(callback.streamEnds, 1);
  // The master and the source are both still listed.
  EXPECT_EQ(engine->Voices().size(), 2u) << "the destroy from the pass was refused";
  CSourceVoice* voice = callback.voice;
  // Disarm the callback before the real destroy, which now happens outside any pass and does
  // remove the voice.
  callback.voice = nullptr;
  voice->DestroyVoice();
  EXPECT_EQ(engine->Voices().size(), 1u);
  engine->Release();
}

TEST(SourceVoicePass, DestroyingAVoiceWaitsForThePassThatCallsItBack) {
  pf::testkit::Sandbox sandbox;
  pf::testkit::AudioCapture capture;
  CEngine* engine = nullptr;
  ASSERT_EQ(pf::audio::CreateEngine(&engine), pf::S_OK);
  CVoice* master = nullptr;
  ASSERT_EQ(engine->CreateMasteringVoice(&master, 2, 48000, 0, 0, nullptr), pf::S_OK);
  BlockingVoiceCallback callback;
  CSourceVoice* voice = nullptr;
  const WaveFormatEx format = PcmFormat(1, 48000);
  ASSERT_EQ(engine->CreateSourceVoice(&voice, &format, 0, 2.0f, &callback, nullptr, nullptr), pf::S_OK);
  const std::vector<uint8_t> data = Pcm16({1, 2});
  AudioBuffer buffer = WholeBuffer(data, nullptr);
  ASSERT_EQ(voice->SubmitSourceBuffer(&buffer), pf::S_OK);
  ASSERT_EQ(voice->Start(), pf::S_OK);

  // The pass runs on its own thread because the callback blocks it. Waiting for entered makes sure
  // the pass is inside the callback before the destroy begins.
  std::thread pass([] { pf::audio::RunCapturePasses(1); });
  while (!callback.entered.load()) std::this_thread::yield();
  std::atomic<bool> destroyed{false};
  std::thread destroyer([&] {
    voice->DestroyVoice();
    destroyed.store(true);
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  // An EXPECT, since an ASSERT would return with both threads joinable, and their destructors
  // would then end the program.
  EXPECT_FALSE(destroyed.load()) << "the voice stays while its callback runs";
  // Must come before the joins: the pass spins until release is set and the destroyer waits for
  // the pass, so joining either first would hang.
  callback.release.store(true);
  destroyer.join();
  pass.join();
  EXPECT_TRUE(callback.left.load());
  EXPECT_EQ(engine->Voices().size(), 1u);
  engine->Release();
}

}  // namespace
