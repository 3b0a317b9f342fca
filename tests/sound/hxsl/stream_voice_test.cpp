/*
 * These tests drive the streamed-sound code from the arithmetic of a fade ramp, through the
 * speaker and send matrices of a voice, up to whole streams played from wave images. In the
 * playback tests a holder opens and seeks a reader, the stream is initialised with the core and
 * started, and sound then advances only as the test renders quanta. A refill thread works beside
 * the test thread, so state events arrive from both and are collected under a lock. A hand-written
 * failing reader and a bare voice context cover the error end and the buffer bookkeeping.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <mutex>
#include <new>
#include <vector>

#include "platform/testkit/clock.h"
#include "sound/hxsl/hxsl_device_core.h"
#include "sound/hxsl/hxsl_output_route.h"
#include "sound/hxsl/hxsl_str_reader.h"
#include "sound/hxsl/hxsl_xa2_stream.h"
#include "tests/sound/hxsl/core_fixture.h"
#include "tools/data_writers/stream_file_writer.h"

namespace {

using hxsl::FadeRamp;

TEST(StreamFadeRamp, CurvesRunFromTheirStartToTheirEndValue) {
  const float pi = 3.14159265358979323846f;
  struct Case {
    uint32_t curve;
    float from, to;
    uint32_t at;  // of a 1000-unit ramp
    float expected;
  };
  // Curve 2 takes the sine of the interpolated value, not of the elapsed fraction: from 1 to 0 at
  // 250 the straight line gives 0.75, and sin(0.75 * pi / 2) is about 0.924. Curve 3 has covered a
  // quarter of its range at half time, so 0 to 2 gives 0.5. Curve 4 is an S shape, about 0.146 at
  // a quarter of the time.
  const Case cases[] = {
      {1, 0.0f, 1.0f, 250, 0.25f},
      {2, 1.0f, 0.0f, 250, std::sin((1.0f - 0.25f) * pi / 2.0f)},
      {2, 0.0f, 1.0f, 500, std::sin(0.5f * pi / 2.0f)},
      {3, 0.0f, 2.0f, 500, 0.5f},
      {4, 0.0f, 1.0f, 250, (std::sin((0.25f - 0.5f) * pi) + 1.0f) * 0.5f},
      {9, 1.0f, 0.5f, 500, 0.75f},  // unknown curves are linear
      {1, 0.2f, 0.8f, 1000, 0.8f},
  };
  for (const Case& c : cases) {
    FadeRamp ramp;
    ramp.curve = c.curve;
    ramp.duration = 1000.0f;
    // A start time other than zero proves that Step measures the time since the start and does not
    // use the absolute value it is passed.
    ramp.startTime = 5000;
    ramp.from = ramp.current = c.from;
    ramp.to = c.to;
    FadeRamp::Step(&ramp, 5000 + c.at);
    EXPECT_NEAR(ramp.current, c.expected, 1e-6f) << c.curve << " " << c.at;
    // A ramp marks itself finished by clearing its duration, so the duration must still be
    // positive at 250 or 500 and be zero at 1000.
    EXPECT_EQ(ramp.duration > 0.0f, c.at < 1000) << c.curve;
  }
  // Paused and finished ramps do not move; an accumulating ramp adds.
  FadeRamp ramp;
  ramp.duration = 100.0f;
  ramp.to = 1.0f;
  ramp.paused = 1;
  EXPECT_FALSE(FadeRamp::Step(&ramp, 50));
  ramp.paused = 0;
  // In this mode the second argument is the time passed since the last step, not a clock reading.
  // With a duration of 100, two steps of 30 add 0.3 each and give 0.6; a step of 60 would reach
  // 1.2 and is held at the end value 1.0, after which Step reports nothing to do.
  ramp.accumulate = 1;
  EXPECT_TRUE(FadeRamp::Step(&ramp, 30));
  EXPECT_TRUE(FadeRamp::Step(&ramp, 30));
  EXPECT_NEAR(ramp.current, 0.6f, 1e-6f);
  EXPECT_TRUE(FadeRamp::Step(&ramp, 60));
  EXPECT_EQ(ramp.current, 1.0f);
  EXPECT_FALSE(FadeRamp::Step(&ramp, 60));
}

// The fixture outlives the streams declared in a test body, so the pointer to it that they hold
// for the state callback stays valid until their threads are done.
class StreamVoiceTest : public CoreFixture {
 protected:
  StreamVoiceTest() {
    // The refill thread and the stop wait on real time-outs.
    pf::testkit::Clock::SetMode(pf::ClockMode::kReal);
  }

  void StartCore() { ASSERT_EQ(Create(ShellSettings()), hxsl::kHxslOk); }

  // Builds a 16-bit, 48 kHz format whose sizes follow from the channel count: 6 channels give a
  // block of 12 bytes and 576000 bytes per second. Above two channels the extensible tag is used,
  // and then the extra fields must be filled as well.
  static hxsl::StreamFormat Pcm(uint16_t channels) {
    hxsl::StreamFormat f;
    f.tag = channels > 2 ? hxsl::kFormatTagExtensible : hxsl::kFormatTagPcm;
    f.channels = channels;
    f.samplesPerSecond = 48000;
    f.bitsPerSample = 16;
    f.blockAlign = static_cast<uint16_t>(channels * 2);
    f.bytesPerSecond = f.blockAlign * 48000u;
    if (channels > 2) {
      // The extensible form carries 22 bytes after the basic header: the valid bits, the channel
      // mask and the sub-format.
      f.extraSize = 22;
      f.validBits = 16;
      pf::audio::MakeSubFormat(hxsl::kFormatTagPcm, f.subFormat);
    }
    return f;
  }

  // Called on the caller's and the refill thread.
  static void OnState(uint32_t event, uint32_t state, void* user) {
    auto* self = static_cast<StreamVoiceTest*>(user);
    std::lock_guard<std::mutex> hold(self->eventsLock_);
    self->events_.push_back({event, state});
  }
  // Returns a copy taken under the lock, so a test can walk the events while the refill thread may
  // still be adding to the list.
  std::vector<std::pair<uint32_t, uint32_t>> Events() {
    std::lock_guard<std::mutex> hold(eventsLock_);
    return events_;
  }

  // Renders passes until the stream has stopped (bounded).
  void RenderUntilStopped(hxsl::CHxslXA2Stream& stream) {
    // An error ends the wait as well as a stop. Rendering consumes the queued buffers, while the
    // short real sleep gives the refill thread time to queue more; without it the passes could run
    // far ahead of the reader. The 4000 rounds keep a stream that never ends from hanging the
    // test, and the caller's check of the state then fails.
    for (int i = 0; i < 4000 && stream.State() != hxsl::kStreamStopped && stream.State() != hxsl::kStreamError; ++i) {
      capture_.RenderQuanta(4);
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  }

  std::mutex eventsLock_;
  std::vector<std::pair<uint32_t, uint32_t>> events_;
};

TEST_F(StreamVoiceTest, TheOutputTakesUpToTwelveChannelsInEqualGroups) {
  StartCore();
  struct Case {
    uint16_t channels;
    uint32_t groups;
    pf::HResult result;
  };
  // An even split is not enough: 6 channels in 2 groups divide into threes and are still refused,
  // as are 9 or 12 channels in a single group. Accepted here are groups of two (10/5 and 2/1) and
  // of six (12/2).
  const Case cases[] = {{12, 2, pf::S_OK}, {9, 1, pf::E_FAIL}, {6, 2, pf::E_FAIL}, {12, 1, pf::E_FAIL},
                        {10, 5, pf::S_OK}, {13, 1, pf::E_FAIL}, {4, 3, pf::E_FAIL}, {2, 1, pf::S_OK}};
  for (const Case& c : cases) {
    hxsl::StreamVoiceOutput output;
    const hxsl::StreamFormat format = Pcm(c.channels);
    EXPECT_EQ(output.Create(core_, &format, 0, false, c.groups, 0, false, nullptr), c.result)
        << c.channels << "/" << c.groups;
    // A refused format must leave no voice behind, so the voice exists exactly when Create
    // succeeded.
    EXPECT_EQ(output.Voice() != nullptr, c.result == pf::S_OK);
    EXPECT_EQ(output.meterIndex, -1);
  }
  hxsl::StreamVoiceOutput output;
  const hxsl::StreamFormat format = Pcm(2);
  EXPECT_EQ(output.Create(nullptr, &format, 0, false, 1, 0, false, nullptr), pf::E_INVALIDARG);
}

TEST_F(StreamVoiceTest, ALayoutStreamsSideChannelsReachTheBusesBackSpeakersByTheDefaultMix) {
  StartCore();
  hxsl::StreamVoiceOutput output;
  const hxsl::StreamFormat format = Pcm(6);
  ASSERT_EQ(output.Create(core_, &format, 0, true, 1, 0, false, nullptr), pf::S_OK);
  // 0x60F is front left and right, centre, low frequency and the two side speakers, so the stream
  // really has side channels and no back ones.
  EXPECT_EQ(output.channelMask, 0x60Fu);
  float levels[8 * 6] = {};
  output.Voice()->GetOutputMatrix(core_->mainBus, 6, 8, levels);
  // The matrix has one row for each bus speaker and one column for each stream channel, so the
  // centre (speaker 2) from channel 1 is levels[13]. The channels come in the stream's own order,
  // left, centre, right, side left, side right, low frequency, which is not the bus order.
  auto at = [&](uint32_t speaker, uint32_t channel) { return levels[speaker * 6 + channel]; };
  EXPECT_EQ(at(0, 0), 1.0f);  // front left
  EXPECT_EQ(at(2, 1), 1.0f);  // centre
  EXPECT_EQ(at(1, 2), 1.0f);  // front right
  EXPECT_EQ(at(4, 3), 1.0f);  // side left onto back left
  EXPECT_EQ(at(5, 4), 1.0f);  // side right onto back right
  EXPECT_EQ(at(6, 3), 0.0f);
  EXPECT_EQ(at(3, 5), 1.0f);  // low frequency
  // The send matrix folds the channels to two: the centre at 0.7071 on both.
  EXPECT_FLOAT_EQ(output.sendMatrix[1], 0.70710677f);
  // The send matrix also has six columns to a row, so index 7 is the centre channel in the
  // right-hand row.
  EXPECT_FLOAT_EQ(output.sendMatrix[6 + 1], 0.70710677f);
  EXPECT_EQ(output.sendMatrix[5], 0.0f);  // the low-frequency channel is dropped
  // The mix in force, in the caller's order, changes nothing.
  float callerDefault[64] = {};
  for (int i = 0; i < 4; ++i) callerDefault[i * 8 + i] = 1.0f;
  // Rows are the speakers that sound and columns what they take. Rows 4 and 5 take columns 6 and 7
  // and the other way round, which is the side-to-back exchange already checked above.
  callerDefault[4 * 8 + 6] = callerDefault[5 * 8 + 7] = callerDefault[6 * 8 + 4] = callerDefault[7 * 8 + 5] = 1.0f;
  // SetSpeakerMix returns 1 when the mix equals the one in force and 0 when it differs.
  EXPECT_EQ(output.SetSpeakerMix(callerDefault), 1);
  float swapped[64] = {};
  for (int i = 0; i < 8; ++i) swapped[i * 8 + i] = 1.0f;
  swapped[0] = 0.0f;
  swapped[1] = 1.0f;  // front left takes front right
  EXPECT_EQ(output.SetSpeakerMix(swapped), 0);
  output.Voice()->GetOutputMatrix(core_->mainBus, 6, 8, levels);
  // Channel 2 is the stream's front right, so the caller's row 0, column 1 has been translated
  // through both channel orders.
  EXPECT_EQ(at(0, 2), 1.0f);
  EXPECT_EQ(output.SetSpeakerMix(nullptr), 0);
}

TEST_F(StreamVoiceTest, MonoStreamsSitOnASpeakerOrFollowThePanLaw) {
  StartCore();
  const hxsl::StreamFormat format = Pcm(1);
  hxsl::StreamVoiceOutput centre;
  // 0x4 is the front centre speaker bit. The bus gets the whole signal on that one speaker, while
  // the two-channel send gets it at 0.7071 on both sides, which keeps the power equal.
  ASSERT_EQ(centre.Create(core_, &format, 0x4, false, 1, 0, false, nullptr), pf::S_OK);
  EXPECT_FLOAT_EQ(centre.sendMatrix[0], 0.70710677f);
  EXPECT_FLOAT_EQ(centre.sendMatrix[1], 0.70710677f);
  float row[8] = {};
  centre.Voice()->GetOutputMatrix(core_->mainBus, 1, 8, row);
  EXPECT_EQ(row[2], 1.0f);
  EXPECT_EQ(centre.SetPan(0.5f), pf::S_FALSE);  // placed on a speaker: no pan

  hxsl::StreamVoiceOutput panned;
  ASSERT_EQ(panned.Create(core_, &format, 0, false, 1, 0, false, nullptr), pf::S_OK);
  ASSERT_EQ(panned.SetPan(-1.0f), pf::S_OK);
  panned.Voice()->GetOutputMatrix(core_->mainBus, 1, 8, row);
  EXPECT_FLOAT_EQ(row[0], 1.0f);
  EXPECT_NEAR(row[1], 0.0f, 1e-7f);
  // Positive x is right and positive y is back, so this corner should leave the front silent. The
  // front weight is a cosine in floating point and only comes near zero, hence the tolerances.
  ASSERT_EQ(panned.SetPan2D(1.0f, 1.0f, true), pf::S_OK);
  panned.Voice()->GetOutputMatrix(core_->mainBus, 1, 8, row);
  EXPECT_NEAR(row[1], 0.0f, 1e-6f);  // front weight cos(pi/2)
  EXPECT_NEAR(row[7], 1.0f, 1e-6f);  // all at the back right side
  EXPECT_EQ(row[3], 1.0f);           // the low-frequency level
  // The detector bus hears the mono stream at 1.0.
  float detector = 0.0f;
  panned.Voice()->GetOutputMatrix(core_->detectorBus, 1, 1, &detector);
  EXPECT_EQ(detector, 0.0f);  // route kind 0 has no detector send
  hxsl::StreamVoiceOutput detected;
  // The route kind is the only argument that differs from the panned voice: kind 2 adds the
  // detector send that kind 0 lacks.
  ASSERT_EQ(detected.Create(core_, &format, 0, false, 1, 2, false, nullptr), pf::S_OK);
  detected.Voice()->GetOutputMatrix(core_->detectorBus, 1, 1, &detector);
  EXPECT_EQ(detector, 1.0f);
}

// The mono stream's placements share the sound effects' speaker table and
// pan law: a speaker bit, the plain 2D pan (no spread) and the centre 2D pan
// (full spread onto the centre speaker), each read back from the bus and
// the reverb voice.
TEST_F(StreamVoiceTest, MonoStreamsTakeTheSoundEffectsPlacementAndPanLaw) {
  StartCore();
  ASSERT_NE(core_->reverb.voiceA, nullptr);
  const hxsl::StreamFormat format = Pcm(1);
  const float h = 0.70710677f;
  const float c8 = 0.92387953f;  // cos(pi/8)
  const float s8 = 0.38268343f;  // sin(pi/8)
  struct Case {
    uint32_t speakerBit;  // 0: panned
    float x, y;
    bool centre;
    float row[8];         // FL FR FC LFE BL BR SL SR
    float left, right;    // towards the reverb, before its level
  };
  // In the row for x -0.5, y 0 with the centre in use, front and back each weigh h. The front half
  // is shared by left and centre, h * h = 0.5 each. The back half is panned between the sides at
  // an angle of pi/8, giving h * c8 and h * s8. The reverb sees only the left-right pan, c8 and
  // s8, without the front-back weight. The low-frequency level stays at 1 for panned streams, but
  // a stream placed on that speaker sends nothing to the reverb.
  const Case cases[] = {
      {0x400, 0, 0, false, {0, 0, 0, 0, 0, 0, 0, 1}, 0, 1},
      {0x10, 0, 0, false, {0, 0, 0, 0, 1, 0, 0, 0}, 1, 0},
      {0x8, 0, 0, false, {0, 0, 0, 1, 0, 0, 0, 0}, 0, 0},
      {0x4, 0, 0, false, {0, 0, 1, 0, 0, 0, 0, 0}, h, h},
      {0, 0.0f, -1.0f, false, {h, h, 0, 1, 0, 0, 0, 0}, h, h},
      {0, 0.5f, -1.0f, true, {0, h, h, 1, 0, 0, 0, 0}, s8, c8},
      {0, -0.5f, 0.0f, true, {0.5f, 0, 0.5f, 1, 0, 0, h * c8, h * s8}, c8, s8},
      {0, 1.0f, 1.0f, false, {0, 0, 0, 1, 0, 0, 0, 1}, 0, 1},
  };
  for (const Case& c : cases) {
    hxsl::StreamVoiceOutput output;
    ASSERT_EQ(output.Create(core_, &format, c.speakerBit, false, 1, 0, false, nullptr), pf::S_OK);
    // The level is set after Create, so it reaches the voice only when the matrices are next
    // applied; the pan at x 0.5 then shows 0.5 * c8, about 0.462, on the right.
    output.reverbLevel = 0.5f;
    if (c.speakerBit == 0) {
      ASSERT_EQ(output.SetPan2D(c.x, c.y, c.centre), pf::S_OK) << c.x << " " << c.y;
    } else {
      // A stream placed on a speaker refuses the pan call, so the new reverb level has to be
      // pushed out explicitly.
      output.ApplyMatrices();
      EXPECT_EQ(output.SetPan2D(c.x, c.y, c.centre), pf::S_FALSE) << "placed on a speaker: no pan";
    }
    float row[8] = {};
    output.Voice()->GetOutputMatrix(core_->mainBus, 1, 8, row);
    for (int i = 0; i < 8; ++i) EXPECT_NEAR(row[i], c.row[i], 1e-6f) << c.speakerBit << " " << c.x << " @" << i;
    float reverb[2] = {};
    output.Voice()->GetOutputMatrix(core_->reverb.voiceA, 1, 2, reverb);
    EXPECT_NEAR(reverb[0], 0.5f * c.left, 1e-6f) << c.speakerBit << " " << c.x;
    EXPECT_NEAR(reverb[1], 0.5f * c.right, 1e-6f) << c.speakerBit << " " << c.x;
  }
}

TEST_F(StreamVoiceTest, TheMainRouteWithoutAMainBusHasNoOutputAndNoDetector) {
  StartCore();
  ASSERT_NE(core_->mainBus, nullptr);
  hxsl::OutputRoute route;
  const uint32_t withBus = core_->GetOutputRoute(2, &route);
  // The returned value is the number of sends: main bus and reverb, plus the detector when the
  // core has one.
  EXPECT_EQ(withBus, core_->detectorBus != nullptr ? 3u : 2u);
  pf::audio::CVoice* const bus = core_->mainBus;
  core_->mainBus = nullptr;
  EXPECT_EQ(core_->GetOutputRoute(2, &route), 2u);
  // The bus is put back before the checks, so the core is whole again when the fixture tears it
  // down.
  core_->mainBus = bus;
  // The same route object was filled with the bus present, so the empty slots also show that no
  // entry is left over from the first call. The reverb send keeps slot 1 even though slot 0 is
  // empty.
  EXPECT_EQ(route.sends[0].voice, nullptr);
  EXPECT_EQ(route.sends[2].voice, nullptr);
  EXPECT_EQ(route.sends[1].voice, core_->reverb.voiceA);
}

TEST_F(StreamVoiceTest, GroupVolumesSetOneGroupsChannels) {
  StartCore();
  const hxsl::StreamFormat format = Pcm(4);
  hxsl::StreamVoiceOutput output;
  ASSERT_EQ(output.Create(core_, &format, 0, false, 2, 0, false, nullptr), pf::S_OK);
  // Four channels in two groups make pairs, so group 1 is channels 2 and 3; the first pair must
  // stay at 1.0.
  output.SetGroupVolume(1, 0.25f);
  output.SetGroupVolume(2, 0.5f);  // no such group
  float volumes[4] = {};
  output.Voice()->GetChannelVolumes(4, volumes);
  EXPECT_EQ(volumes[0], 1.0f);
  EXPECT_EQ(volumes[1], 1.0f);
  EXPECT_EQ(volumes[2], 0.25f);
  EXPECT_EQ(volumes[3], 0.25f);
}

TEST_F(StreamVoiceTest, AStreamShorterThanOneBufferPlaysOnceDrainsAndStops) {
  StartCore();
  datawriters::WavImage image;
  image.channels = 1;
  image.rate = 48000;
  // The image holds bytes, two for each 16-bit sample: 4800 mono samples are 9600 bytes, a tenth
  // of a second.
  image.samples.resize(4800 * 2);
  const std::vector<int16_t> tone = datawriters::MakeTestTone(4800, 1, 48000);
  std::memcpy(image.samples.data(), tone.data(), image.samples.size());
  const std::vector<uint8_t> wav = datawriters::BuildWavFile(image);
  hxsl::CHxslStrFile file;
  ASSERT_EQ(file.OpenMemory(wav.data(), wav.size()), hxsl::kStrFileOk);
  hxsl::StreamReaderHolder holder;
  ASSERT_EQ(holder.Open(&file, 0, 0), pf::S_OK);
  ASSERT_EQ(holder.Seek(0, 0), pf::S_OK);
  hxsl::CHxslXA2Stream stream;
  // Starting before Init is refused, and the holder can still be used for the real start below.
  EXPECT_EQ(stream.Start(&holder, 1.0f, 0, 0, 0), pf::CO_E_NOTINITIALIZED);
  ASSERT_EQ(stream.Init(core_), pf::S_OK);
  stream.SetStateCallback(&StreamVoiceTest::OnState, this);
  ASSERT_EQ(stream.Start(&holder, 1.0f, 0, 0, 0), pf::S_OK);
  EXPECT_EQ(stream.State(), hxsl::kStreamPlaying);
  EXPECT_EQ(stream.SetLoopCount(3), pf::S_FALSE);  // no loop to count
  RenderUntilStopped(stream);
  EXPECT_EQ(stream.State(), hxsl::kStreamStopped);
  // Once the thread is joined no further event can arrive, so the list read next is final.
  EXPECT_EQ(stream.Stop(), pf::S_OK);  // joins the refill thread
  const auto events = Events();
  // Guards front() and back(), which need a list that is not empty, and asks for separate start
  // and stop events.
  ASSERT_GE(events.size(), 2u);
  EXPECT_EQ(events.front(), (std::pair<uint32_t, uint32_t>{0, 1}));
  EXPECT_EQ(events.back(), (std::pair<uint32_t, uint32_t>{0, 0}));
  // The stream was heard.
  float peak = 0.0f;
  for (const float s : capture_.Master()) peak = std::max(peak, std::fabs(s));
  EXPECT_GT(peak, 0.05f);
  // Stopping a stream that is already stopped also succeeds.
  EXPECT_EQ(stream.Stop(), pf::S_OK);
}

TEST_F(StreamVoiceTest, ALoopingRingStreamSignalsEachLoopThenPlaysToItsEnd) {
  StartCore();
  datawriters::WavImage image;
  image.channels = 2;
  image.rate = 48000;
  const std::vector<int16_t> tone = datawriters::MakeTestTone(24000, 2, 48000);
  image.samples.resize(tone.size() * 2);
  std::memcpy(image.samples.data(), tone.data(), image.samples.size());
  image.loop = true;
  image.loopStart = 12000;
  // The loop end is the last sample inside the loop, not one past it: the tone has 24000 frames,
  // numbered 0 to 23999.
  image.loopEnd = 23999;
  const std::vector<uint8_t> wav = datawriters::BuildWavFile(image);
  ASSERT_TRUE(sandbox_.WriteFile("data/loop.wav", std::string(wav.begin(), wav.end())));
  hxsl::CHxslStrFile file;
  ASSERT_EQ(file.OpenFile("G:\\loop.wav", nullptr), hxsl::kStrFileOk);
  // The ring must outlive the holder that points into it, so it is declared first. It is larger
  // than the sample data, which takes 24000 frames * 4 bytes = 96000 bytes.
  std::vector<uint8_t> ring(200000);
  hxsl::StreamReaderHolder holder;
  holder.ringMemory = ring.data();
  holder.ringSize = static_cast<uint32_t>(ring.size());
  ASSERT_EQ(holder.Open(&file, 0, 0), pf::S_OK);
  ASSERT_EQ(holder.Seek(0, 0), pf::S_OK);
  hxsl::CHxslXA2Stream stream;
  ASSERT_EQ(stream.Init(core_), pf::S_OK);
  stream.SetStateCallback(&StreamVoiceTest::OnState, this);
  // With this flag Start fills the buffers but does not run the voice, so the position stays at 0
  // until the voice itself is started below.
  ASSERT_EQ(stream.Start(&holder, 1.0f, 2, hxsl::kStreamStartPrepared, 0), pf::S_OK);
  EXPECT_EQ(stream.State(), hxsl::kStreamPrepared);
  int32_t counter = 0;
  // Seeded with 1 so that the 0 expected below proves GetStatus wrote it.
  uint32_t position = 1;
  EXPECT_EQ(stream.GetStatus(&counter, &position, nullptr), hxsl::kStreamPrepared);
  EXPECT_EQ(position, 0u);
  ASSERT_EQ(stream.Output().Voice()->Start(), pf::S_OK);
  RenderUntilStopped(stream);
  EXPECT_EQ(stream.State(), hxsl::kStreamStopped);
  ASSERT_EQ(stream.Stop(), pf::S_OK);
  int loops = 0;
  for (const auto& e : Events()) loops += e.first == hxsl::kStreamEventLooped ? 1 : 0;
  EXPECT_EQ(loops, 2);
  EXPECT_EQ(stream.State(), hxsl::kStreamStopped);
  stream.GetStatus(&counter, nullptr, nullptr);
  EXPECT_EQ(counter, 0);
}

TEST_F(StreamVoiceTest, StoppingAPlayingStreamEndsItWithoutAnError) {
  StartCore();
  datawriters::WavImage image;
  image.channels = 1;
  image.rate = 48000;
  // Four seconds of mono 16-bit sound, 384000 bytes, so the stream is still far from its end when
  // it is stopped.
  image.samples.assign(48000 * 2 * 4, 0);
  image.samples[10] = 0x40;
  const std::vector<uint8_t> wav = datawriters::BuildWavFile(image);
  hxsl::CHxslStrFile file;
  ASSERT_EQ(file.OpenMemory(wav.data(), wav.size()), hxsl::kStrFileOk);
  hxsl::StreamReaderHolder holder;
  ASSERT_EQ(holder.Open(&file, 0, 0), pf::S_OK);
  ASSERT_EQ(holder.Seek(2, 0), pf::S_OK);
  hxsl::CHxslXA2Stream stream;
  ASSERT_EQ(stream.Init(core_), pf::S_OK);
  stream.SetStateCallback(&StreamVoiceTest::OnState, this);
  ASSERT_EQ(stream.Start(&holder, 0.5f, 0, 0, 0), pf::S_OK);
  capture_.RenderQuanta(10);
  uint64_t samples = 0;
  uint32_t position = 0;
  EXPECT_EQ(stream.GetStatus(nullptr, &position, &samples), hxsl::kStreamPlaying);
  // Ten quanta of 480 samples, 10 ms each at 48 kHz, have been played.
  EXPECT_EQ(samples, 4800u);
  // The position is in ten-thousandths of the whole stream: 4800 of 192000 samples give 250.
  EXPECT_EQ(position, 4800u * 10000 / 192000);
  EXPECT_EQ(stream.SetPitch(1.0f), pf::S_OK);
  EXPECT_EQ(stream.Output().pitch, 1.0f);
  EXPECT_EQ(stream.Stop(), pf::S_OK);
  EXPECT_EQ(stream.State(), hxsl::kStreamStopped);
  EXPECT_EQ(stream.Output().Voice(), nullptr);
  // Stop has released the voice, so a volume change has nothing to act on and reports S_FALSE
  // instead of failing.
  EXPECT_EQ(stream.SetVolume(1.0f), pf::S_FALSE);
  for (const auto& e : Events()) EXPECT_NE(e.second, hxsl::kStreamError);
}

// A reader that gives a few buffers of silence, then fails for good (its
// data gone, a packet past the table).
class FailingForGoodReader final : public hxsl::CHxslStrReaderBase {
 public:
  // The base gets no file, since Produce makes the data itself. The format and the length are set
  // here because Open does nothing; twenty seconds is long enough that the failure comes well
  // before the natural end.
  explicit FailingForGoodReader(int goodReads) : CHxslStrReaderBase(nullptr, 0), goodReads_(goodReads) {
    format_.tag = hxsl::kFormatTagPcm;
    format_.channels = 1;
    format_.samplesPerSecond = 48000;
    format_.bitsPerSample = 16;
    format_.blockAlign = 2;
    format_.bytesPerSecond = 96000;
    totalSamples_ = 48000 * 20;
  }
  pf::HResult Open(hxsl::CHxslStrFile*, uint64_t, uint32_t) override { return pf::S_OK; }
  void Close() override {}
  pf::HResult SetLoop(uint32_t, uint32_t) override { return pf::S_OK; }
  pf::HResult Read(hxsl::IStreamBufferQueue* voice, uint8_t* buffer, uint32_t capacity,
                   hxsl::StreamBufferRecord* record, int32_t* loopCounter) override {
    // The count is compared before it is raised, so with goodReads of 4 calls one to four succeed
    // and the fifth and all later ones fail. Good reads go through the base class, which fills the
    // buffer by way of Produce.
    if (reads_++ >= goodReads_) return pf::E_FAIL;
    return CHxslStrReaderBase::Read(voice, buffer, capacity, record, loopCounter);
  }
  pf::HResult SubmitWhole(hxsl::IStreamBufferQueue*, hxsl::StreamBufferRecord*) override { return pf::S_FALSE; }
  uint32_t GetLoopSize() const override { return 0; }
  uint32_t GetLoopStart() const override { return 0; }
  uint32_t GetLayoutFlag() const override { return 0; }
  uint32_t GetChannelGroups() const override { return 1; }

 protected:
  // Fills the whole request and never comes up short, so the stream cannot take a short read for
  // its end.
  int64_t Produce(uint8_t* out, uint32_t bytes) override {
    std::memset(out, 0, bytes);
    return bytes;
  }
  bool PositionDecoder(uint32_t) override { return true; }

 private:
  int goodReads_;
  int reads_ = 0;
};

TEST_F(StreamVoiceTest, AReaderThatFailsForGoodEndsTheStreamInError) {
  StartCore();
  hxsl::StreamReaderHolder holder;
  // The reader is built in place inside the holder's storage, so a class that outgrew it would
  // overwrite what lies beyond.
  static_assert(sizeof(FailingForGoodReader) <= sizeof(holder.storage));
  holder.reader = new (holder.storage) FailingForGoodReader(4);
  hxsl::CHxslXA2Stream stream;
  ASSERT_EQ(stream.Init(core_), pf::S_OK);
  stream.SetStateCallback(&StreamVoiceTest::OnState, this);
  ASSERT_EQ(stream.Start(&holder, 1.0f, 0, 0, 0), pf::S_OK);
  EXPECT_EQ(stream.State(), hxsl::kStreamPlaying);
  // The primed buffers play out; the next read fails and the stream ends
  // instead of retrying for ever (bounded wait).
  RenderUntilStopped(stream);
  EXPECT_EQ(stream.State(), hxsl::kStreamError);
  // The error must be the last event reported, with no ordinary stop after it.
  EXPECT_EQ(Events().back(), (std::pair<uint32_t, uint32_t>{hxsl::kStreamEventState, hxsl::kStreamError}));
  EXPECT_EQ(stream.Stop(), pf::S_OK);
}

TEST(StreamVoiceContextRecords, EveryEndedBufferIsDoneAndOnlyAStartedOneCountsItsSamples) {
  hxsl::CHxslXA2Stream::StreamingVoiceContext context;
  // The context is used without a voice, so the semaphore is made by hand, with a count of 0 and a
  // maximum of 5, enough for the three ends below.
  context.bufferEnd.emplace(0, 5);
  // A buffer the voice ends without having started it (flushed while queued).
  hxsl::StreamBufferRecord queued;
  // A record's state goes from 1 (queued) to 2 (started) to 3 (done). This one skips 2, so it must
  // be marked done without its 500 samples being counted as played.
  queued.state.store(1);
  queued.sampleCount = 500;
  queued.endPosition = 900;
  context.OnBufferEnd(&queued);
  EXPECT_EQ(queued.state.load(), 3u);
  EXPECT_EQ(context.lastSamples.load(), 0u);
  EXPECT_EQ(context.lastEnd.load(), 0u);
  // A started one records its samples and end as the last completed.
  hxsl::StreamBufferRecord started;
  started.state.store(1);
  started.sampleCount = 700;
  started.endPosition = 1600;
  context.OnBufferStart(&started);
  EXPECT_EQ(started.state.load(), 2u);
  context.OnBufferEnd(&started);
  EXPECT_EQ(started.state.load(), 3u);
  EXPECT_EQ(context.lastSamples.load(), 700u);
  EXPECT_EQ(context.lastEnd.load(), 1600u);
  // Each end, with or without a record, is counted once on the semaphore.
  context.OnBufferEnd(nullptr);
  // An end without a record clears the last sample count, so the 700 of the earlier buffer does
  // not linger.
  EXPECT_EQ(context.lastSamples.load(), 0u);
  // The three ends were the unstarted buffer, the started one and the one without a record.
  EXPECT_EQ(context.bufferEnd->Count(), 3);
}

}  // namespace
