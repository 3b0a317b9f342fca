// The output block of a sound-effect voice on the capture output: making
// or reusing its mono voice, the routes it joins, its placement on one
// speaker or by the pan law, and its reverb and detector sends.

#include <gtest/gtest.h>

#include "sound/hxsl/hxsl_device_core.h"
#include "sound/hxsl/hxsl_se_voice.h"
#include "tests/sound/hxsl/core_fixture.h"

namespace {

pf::audio::WaveFormatEx SeOutputPcm(uint16_t channels, uint32_t rate) {
  pf::audio::WaveFormatEx f;
  f.formatTag = pf::audio::kFormatPcm;
  f.channels = channels;
  f.samplesPerSec = rate;
  f.bitsPerSample = 16;
  f.blockAlign = static_cast<uint16_t>(2 * channels);
  f.avgBytesPerSec = rate * f.blockAlign;
  return f;
}

class SeVoiceOutputTest : public CoreFixture {
 protected:
  void SetUp() override {
    ASSERT_EQ(Create(ShellSettings()), hxsl::kHxslOk);
    ASSERT_NE(core_->mainBus, nullptr);
    ASSERT_NE(core_->reverb.voiceA, nullptr);
  }
  void TearDown() override { output_.ReleaseVoices(); }

  void MainRow(float row[8]) const { output_.inUse->GetOutputMatrix(core_->mainBus, 1, 8, row); }
  void ReverbPair(float pair[2]) const { output_.inUse->GetOutputMatrix(core_->reverb.voiceA, 1, 2, pair); }

  hxsl::SeVoiceOutput output_;
};

TEST_F(SeVoiceOutputTest, SetupRefusesWhatCannotPlayAndStoresNoVoice) {
  EXPECT_EQ(output_.Setup(core_, nullptr, 0, 1.0f, 0, nullptr, 0), pf::E_INVALIDARG);
  const pf::audio::WaveFormatEx stereo = SeOutputPcm(2, 48000);
  EXPECT_EQ(output_.Setup(core_, &stereo, 0, 1.0f, 0, nullptr, 0), pf::E_FAIL);
  const pf::audio::WaveFormatEx mono = SeOutputPcm(1, 48000);
  pf::audio::CEngine* const engine = core_->engine;
  core_->engine = nullptr;
  EXPECT_EQ(output_.Setup(core_, &mono, 0, 1.0f, 0, nullptr, 0), pf::CO_E_NOTINITIALIZED);
  core_->engine = engine;
  EXPECT_EQ(output_.reserved, nullptr);
  EXPECT_EQ(output_.created, nullptr);
  EXPECT_EQ(output_.inUse, nullptr);
  // Without a voice nothing is panned or filtered.
  EXPECT_EQ(output_.SetPan(0.0f, 0.0f, 0.0f, 0), 1);
  EXPECT_EQ(output_.SetLowPass(1000, 0), 1);
}

TEST_F(SeVoiceOutputTest, AWaveOfTheSameFormatReusesTheVoiceAtItsRateAndAnotherMakesANewOne) {
  const pf::audio::WaveFormatEx first = SeOutputPcm(1, 48000);
  ASSERT_EQ(output_.Setup(core_, &first, 0, 1.0f, 0, nullptr, 0), pf::S_OK);
  pf::audio::CSourceVoice* const reserved = output_.reserved;
  ASSERT_NE(reserved, nullptr);
  EXPECT_EQ(output_.inUse, reserved);
  const size_t voices = capture_.Engine()->Voices().size();

  // Same tag at another rate, on the group route: the same voice, its
  // sends moved to the group bus and the second reverb voice.
  const pf::audio::WaveFormatEx slower = SeOutputPcm(1, 22050);
  ASSERT_EQ(output_.Setup(core_, &slower, 0, 1.0f, 3, nullptr, 0), pf::S_OK);
  EXPECT_EQ(output_.inUse, reserved);
  EXPECT_EQ(output_.created, nullptr);
  EXPECT_EQ(capture_.Engine()->Voices().size(), voices);
  pf::audio::VoiceDetails details;
  reserved->GetVoiceDetails(&details);
  EXPECT_EQ(details.inputSampleRate, 22050u);
  EXPECT_EQ(output_.routeKind, 3);
  ASSERT_NE(core_->groupBuses[0], nullptr);
  EXPECT_EQ(output_.route.sends[0].voice, core_->groupBuses[0]);
  float row[8] = {};
  reserved->GetOutputMatrix(core_->groupBuses[0], 1, 8, row);
  EXPECT_FLOAT_EQ(row[0], 0.70710677f);  // placed at the centre of the pan
  EXPECT_FLOAT_EQ(row[1], 0.70710677f);

  // Another tag: a voice of its own beside the reserved one.
  pf::audio::WaveFormatEx floats = first;
  floats.formatTag = pf::audio::kFormatFloat;
  floats.bitsPerSample = 32;
  floats.blockAlign = 4;
  floats.avgBytesPerSec = 48000 * 4;
  ASSERT_EQ(output_.Setup(core_, &floats, 0, 1.0f, 3, nullptr, 0), pf::S_OK);
  ASSERT_NE(output_.created, nullptr);
  EXPECT_NE(output_.created, reserved);
  EXPECT_EQ(output_.inUse, output_.created);
  EXPECT_EQ(output_.reserved, reserved);
}

TEST_F(SeVoiceOutputTest, TheDetectorRouteHearsTheVoiceAtFullLevel) {
  const pf::audio::WaveFormatEx mono = SeOutputPcm(1, 48000);
  ASSERT_EQ(output_.Setup(core_, &mono, 0, 1.0f, 2, nullptr, 0), pf::S_OK);
  ASSERT_NE(core_->detectorBus, nullptr);
  float detector = 0.0f;
  output_.inUse->GetOutputMatrix(core_->detectorBus, 1, 1, &detector);
  EXPECT_EQ(detector, 1.0f);
  // The reverb send starts silent: its level is 0 until a sound sets it.
  EXPECT_EQ(output_.reverbLevel, 0.0f);
  float pair[2] = {1.0f, 1.0f};
  ReverbPair(pair);
  EXPECT_EQ(pair[0], 0.0f);
  EXPECT_EQ(pair[1], 0.0f);
}

// The pan law read back from the bus and the reverb voice (level 0.5):
// full left, full right with and without spread, full spread at the left,
// the back, and the low-frequency speaker at the stored level whatever the
// pan.
TEST_F(SeVoiceOutputTest, PanningFollowsThePanLawOnTheBusAndTheReverb) {
  const float h = 0.70710677f;
  struct Case {
    float x, y, spread;
    float row[8];  // FL FR FC LFE BL BR SL SR
    float left, right;
  };
  const Case cases[] = {
      {-1.0f, -1.0f, 0.0f, {1, 0, 0, 0.25f, 0, 0, 0, 0}, 1, 0},
      {1.0f, -1.0f, 0.0f, {0, 1, 0, 0.25f, 0, 0, 0, 0}, 0, 1},
      {1.0f, -1.0f, 1.0f, {0, 1, 0, 0.25f, 0, 0, 0, 0}, 0, 1},
      {-1.0f, -1.0f, 1.0f, {1, 0, 0, 0.25f, 0, 0, 0, 0}, 1, 0},
      {0.0f, -1.0f, 1.0f, {0, 0, 1, 0.25f, 0, 0, 0, 0}, h, h},
      {0.0f, 1.0f, 0.0f, {0, 0, 0, 0.25f, 0, 0, h, h}, h, h},
  };
  const pf::audio::WaveFormatEx mono = SeOutputPcm(1, 48000);
  ASSERT_EQ(output_.Setup(core_, &mono, 0, 0.25f, 0, nullptr, 0), pf::S_OK);
  output_.reverbLevel = 0.5f;
  for (const Case& c : cases) {
    ASSERT_EQ(output_.SetPan(c.x, c.y, c.spread, 0), pf::S_OK) << c.x << " " << c.y << " " << c.spread;
    float row[8] = {};
    MainRow(row);
    for (int i = 0; i < 8; ++i) EXPECT_NEAR(row[i], c.row[i], 1e-6f) << c.x << " " << c.y << " " << c.spread << " @" << i;
    EXPECT_NEAR(output_.reverbLeft, c.left, 1e-6f);
    EXPECT_NEAR(output_.reverbRight, c.right, 1e-6f);
    float pair[2] = {};
    ReverbPair(pair);
    EXPECT_NEAR(pair[0], 0.5f * c.left, 1e-6f);
    EXPECT_NEAR(pair[1], 0.5f * c.right, 1e-6f);
  }
}

TEST_F(SeVoiceOutputTest, AVoiceOnOneSpeakerIsNeverPanned) {
  const pf::audio::WaveFormatEx mono = SeOutputPcm(1, 48000);
  ASSERT_EQ(output_.Setup(core_, &mono, 0x8, 0.5f, 0, nullptr, 0), pf::S_OK);
  float row[8] = {};
  MainRow(row);
  const float expected[8] = {0, 0, 0, 0.5f, 0, 0, 0, 0};
  for (int i = 0; i < 8; ++i) EXPECT_EQ(row[i], expected[i]) << i;
  EXPECT_EQ(output_.reverbLeft, 0.0f);
  EXPECT_EQ(output_.reverbRight, 0.0f);
  EXPECT_EQ(output_.SetPan(-1.0f, 0.0f, 0.0f, 0), 1);
  MainRow(row);
  EXPECT_EQ(row[0], 0.0f) << "the pan changed nothing";
  // The low-frequency speaker sends nothing to the reverb at any level.
  output_.reverbLevel = 1.0f;
  ASSERT_EQ(output_.ApplyReverbSend(0), pf::S_OK);
  float pair[2] = {1.0f, 1.0f};
  ReverbPair(pair);
  EXPECT_EQ(pair[0], 0.0f);
  EXPECT_EQ(pair[1], 0.0f);
}

}  // namespace
