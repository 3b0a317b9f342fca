#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <utility>
#include <vector>

#include "sound/hxsl/hxsl_device_core.h"
#include "sound/hxsl/hxsl_fx_biquad.h"
#include "sound/hxsl/hxsl_se_voice.h"
#include "sound/hxsl/hxsl_stream_voice_output.h"
#include "tests/sound/hxsl/core_fixture.h"

namespace {

// 16-bit mono PCM of a sine at `hz`, one second at 48 kHz.
std::vector<int16_t> VoiceSine(double hz) {
  std::vector<int16_t> samples(48000);
  for (size_t i = 0; i < samples.size(); ++i) {
    samples[i] = static_cast<int16_t>(16000.0 * std::sin(2.0 * M_PI * hz * static_cast<double>(i) / 48000.0));
  }
  return samples;
}

pf::audio::WaveFormatEx VoicePcmMono() {
  pf::audio::WaveFormatEx f;
  f.formatTag = pf::audio::kFormatPcm;
  f.channels = 1;
  f.samplesPerSec = 48000;
  f.blockAlign = 2;
  f.avgBytesPerSec = 96000;
  f.bitsPerSample = 16;
  return f;
}

// Runs a step once from inside a processing pass (a voice callback runs on
// the pass thread), where the audio layer refuses to destroy voices.
class FxVoicePassStep final : public pf::audio::IVoiceCallback {
 public:
  explicit FxVoicePassStep(std::function<void()> step) : step_(std::move(step)) {}
  void OnVoiceProcessingPassStart(uint32_t) override {}
  void OnVoiceProcessingPassEnd() override {
    if (step_) std::exchange(step_, nullptr)();
  }
  void OnStreamEnd() override {}
  void OnBufferStart(void*) override {}
  void OnBufferEnd(void*) override {}
  void OnLoopEnd(void*) override {}
  void OnVoiceError(void*, pf::HResult) override {}

 private:
  std::function<void()> step_;
};

class FxVoiceTest : public CoreFixture {
 protected:
  void SetUp() override { ASSERT_EQ(Create(ShellSettings()), hxsl::kHxslOk); }

  void Play(pf::audio::CSourceVoice* voice, const std::vector<int16_t>& samples) {
    pf::audio::AudioBuffer buffer;
    buffer.audioBytes = static_cast<uint32_t>(samples.size() * 2);
    buffer.audioData = reinterpret_cast<const uint8_t*>(samples.data());
    ASSERT_EQ(voice->SubmitSourceBuffer(&buffer), pf::S_OK);
    ASSERT_EQ(voice->Start(), pf::S_OK);
  }
  // The mastering output's level (dB) over the next `passes` passes, after
  // two passes for the filter to settle.
  double NextLevelDb(uint32_t passes) {
    capture_.RenderQuanta(2);
    const size_t from = capture_.Master().size();
    capture_.RenderQuanta(passes);
    const std::vector<float> out = capture_.Master();
    double sum = 0.0;
    for (size_t i = from; i < out.size(); ++i) sum += static_cast<double>(out[i]) * out[i];
    return 10.0 * std::log10(sum / static_cast<double>(out.size() - from) + 1e-30);
  }
  // Runs `step` inside the next pass, from a voice of its own.
  void RunInPass(std::function<void()> step) {
    FxVoicePassStep callback(std::move(step));
    pf::audio::CEngine* engine = capture_.Engine();
    const pf::audio::WaveFormatEx format = VoicePcmMono();
    pf::audio::CSourceVoice* carrier = nullptr;
    ASSERT_EQ(engine->CreateSourceVoice(&carrier, &format, 0, 2.0f, &callback, nullptr, nullptr), pf::S_OK);
    const std::vector<int16_t> quiet(4800, 0);
    Play(carrier, quiet);
    capture_.RenderQuanta(1);
    carrier->DestroyVoice();
  }
  // The parameter calls on one voice.
  std::vector<pf::audio::AudioCall> EffectCalls(const pf::audio::CVoice* voice) {
    std::vector<pf::audio::AudioCall> calls;
    for (const pf::audio::AudioCall& c : capture_.VoiceLog()) {
      if (c.op == "SetEffectParameters" && c.voice == voice->Id()) calls.push_back(c);
    }
    return calls;
  }
};

TEST_F(FxVoiceTest, ASoundEffectVoicesLowPassCutsHighSoundsAndSwitchesOff) {
  hxsl::SeVoiceOutput output;
  const pf::audio::WaveFormatEx format = VoicePcmMono();
  ASSERT_EQ(output.Setup(core_, &format, 0, 1.0f, 0, nullptr, 0), pf::S_OK);
  // Set-up switched the filter off: the block {0, 1, 0, 0, 0, 0} went out.
  pf::audio::CSourceVoice* voice = output.inUse;
  ASSERT_NE(voice, nullptr);
  std::vector<pf::audio::AudioCall> calls = EffectCalls(voice);
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].target, 0u);
  EXPECT_EQ(calls[0].result, pf::S_OK);
  EXPECT_EQ(calls[0].values, (std::vector<float>{0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f}));

  const std::vector<int16_t> sine = VoiceSine(8000.0);
  Play(output.inUse, sine);
  const double open = NextLevelDb(10);
  ASSERT_EQ(output.SetLowPass(500, 0), pf::S_OK);
  const double cut = NextLevelDb(10);
  EXPECT_LT(cut, open - 40.0) << "8 kHz is more than five octaves above the cutoff";
  hxsl::BiquadParams expected;
  ASSERT_TRUE(hxsl::DesignBiquad(hxsl::kDesignLowPass, 500.0f * hxsl::kInvBusRate, 0.70710677f, 1.0f, &expected));
  calls = EffectCalls(voice);
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_EQ(calls[1].values[1], expected.b0);
  EXPECT_EQ(calls[1].values[4], expected.a1);
  ASSERT_EQ(output.SetLowPass(0, 0), pf::S_OK);
  EXPECT_NEAR(NextLevelDb(10), open, 0.1);
  // A cutoff the design refuses (w at or past 1) sends nothing.
  EXPECT_EQ(output.SetLowPass(48000, 0), 1);
  EXPECT_EQ(EffectCalls(voice).size(), 3u);
  output.ReleaseVoices();
  hxsl::SeVoiceOutput none;
  EXPECT_EQ(none.SetLowPass(1000, 0), 1) << "no voice";
}

// A wave of another format makes a second voice beside the reserved one;
// each keeps a filter of its own, so the reserved voice's filter still runs.
TEST_F(FxVoiceTest, TheReservedAndTheCreatedVoiceEachRunTheirOwnFilter) {
  hxsl::SeVoiceOutput output;
  const pf::audio::WaveFormatEx pcm = VoicePcmMono();
  ASSERT_EQ(output.Setup(core_, &pcm, 0, 1.0f, 0, nullptr, 0), pf::S_OK);
  pf::audio::CSourceVoice* reserved = output.reserved;
  pf::audio::WaveFormatEx floats = pcm;
  floats.formatTag = pf::audio::kFormatFloat;
  floats.bitsPerSample = 32;
  floats.blockAlign = 4;
  floats.avgBytesPerSec = 48000 * 4;
  ASSERT_EQ(output.Setup(core_, &floats, 0, 1.0f, 0, nullptr, 0), pf::S_OK);
  ASSERT_NE(output.created, nullptr);
  ASSERT_NE(output.created, reserved);
  auto* first = reinterpret_cast<hxsl::CHxslFXBiquadFilter*>(output.filterMemory[0]);
  auto* second = reinterpret_cast<hxsl::CHxslFXBiquadFilter*>(output.filterMemory[1]);
  EXPECT_EQ(first->RefCount(), 1u) << "held by the reserved voice alone";
  EXPECT_EQ(second->RefCount(), 1u);
  EXPECT_TRUE(first->IsLocked());
  const std::vector<int16_t> sine = VoiceSine(8000.0);
  Play(reserved, sine);
  const double open = NextLevelDb(5);
  const hxsl::BiquadParams lowPass = [] {
    hxsl::BiquadParams p;
    hxsl::DesignFilter({hxsl::kDesignLowPass, 300.0f, 0.7f, 1.0f}, &p);
    return p;
  }();
  ASSERT_EQ(reserved->SetEffectParameters(0, &lowPass, sizeof lowPass), pf::S_OK);
  EXPECT_LT(NextLevelDb(5), open - 40.0);
  // Another wave for a second made voice: the first made voice goes before
  // its filter's place is built again.
  const size_t voices = capture_.Engine()->Voices().size();
  ASSERT_EQ(output.Setup(core_, &floats, 0, 1.0f, 0, nullptr, 0), pf::S_OK);
  EXPECT_EQ(capture_.Engine()->Voices().size(), voices);
  EXPECT_EQ(second->RefCount(), 1u);
  output.ReleaseVoices();
}

// Asked from the pass thread, the audio layer keeps the old voice: its
// chain still runs the filter, so the filter's place is not built again
// (which would leave two voices on one object) and the call fails.
TEST_F(FxVoiceTest, AVoiceTheLayerKeepsKeepsItsFilter) {
  pf::audio::WaveFormatEx floats = VoicePcmMono();
  floats.formatTag = pf::audio::kFormatFloat;
  floats.bitsPerSample = 32;
  floats.blockAlign = 4;
  floats.avgBytesPerSec = 48000 * 4;
  {
    SCOPED_TRACE("sound-effect voice");
    hxsl::SeVoiceOutput output;
    const pf::audio::WaveFormatEx pcm = VoicePcmMono();
    ASSERT_EQ(output.Setup(core_, &pcm, 0, 1.0f, 0, nullptr, 0), pf::S_OK);
    ASSERT_EQ(output.Setup(core_, &floats, 0, 1.0f, 0, nullptr, 0), pf::S_OK);
    pf::audio::CSourceVoice* created = output.created;
    auto* filter = reinterpret_cast<hxsl::CHxslFXBiquadFilter*>(output.filterMemory[1]);
    const size_t voices = capture_.Engine()->Voices().size();
    pf::HResult inPass = pf::S_OK;
    RunInPass([&] { inPass = output.Setup(core_, &floats, 0, 1.0f, 0, nullptr, 0); });
    EXPECT_EQ(inPass, pf::E_FAIL);
    EXPECT_EQ(output.created, created);
    EXPECT_EQ(capture_.Engine()->Voices().size(), voices);
    EXPECT_EQ(filter->RefCount(), 1u) << "held by the kept voice alone";
    EXPECT_TRUE(filter->IsLocked());
    // Off the pass thread the voice goes and the next one is made.
    ASSERT_EQ(output.Setup(core_, &floats, 0, 1.0f, 0, nullptr, 0), pf::S_OK);
    EXPECT_EQ(capture_.Engine()->Voices().size(), voices);
    output.ReleaseVoices();
  }
  {
    SCOPED_TRACE("stream voice");
    hxsl::StreamFormat format;
    format.tag = hxsl::kFormatTagPcm;
    format.channels = 1;
    format.samplesPerSecond = 48000;
    format.bitsPerSample = 16;
    format.blockAlign = 2;
    format.bytesPerSecond = 96000;
    hxsl::StreamVoiceOutput output;
    ASSERT_EQ(output.Create(core_, &format, 0x4, false, 1, 0, false, nullptr), pf::S_OK);
    pf::audio::CSourceVoice* voice = output.Voice();
    auto* filter = reinterpret_cast<hxsl::CHxslFXBiquadFilter*>(output.filterMemory[0]);
    pf::HResult inPass = pf::S_OK;
    RunInPass([&] { inPass = output.Create(core_, &format, 0x4, false, 1, 0, false, nullptr); });
    EXPECT_EQ(inPass, pf::E_FAIL);
    EXPECT_EQ(output.Voice(), voice);
    EXPECT_EQ(filter->RefCount(), 1u);
    EXPECT_TRUE(filter->IsLocked());
    EXPECT_EQ(output.SetFilter(0, {hxsl::kDesignPassThrough, 0.0f, 0.0f, 0.0f}), pf::S_OK)
        << "the kept voice is still the block's";
    output.DestroyVoice();
  }
}

TEST_F(FxVoiceTest, AStreamVoiceCarriesItsMeterAndTwoFilters) {
  hxsl::StreamFormat format;
  format.tag = hxsl::kFormatTagPcm;
  format.channels = 1;
  format.samplesPerSecond = 48000;
  format.bitsPerSample = 16;
  format.blockAlign = 2;
  format.bytesPerSecond = 96000;
  hxsl::StreamVoiceOutput plain;
  ASSERT_EQ(plain.Create(core_, &format, 0, false, 1, 0, false, nullptr), pf::S_OK);
  EXPECT_EQ(plain.meterIndex, -1);
  EXPECT_EQ(plain.filterIndices[0], 0);
  EXPECT_EQ(plain.filterIndices[1], 1);
  float peak = 0.0f;
  float rms = 0.0f;
  EXPECT_EQ(plain.GetMeterLevels(&peak, &rms), pf::E_FAIL);
  plain.DestroyVoice();

  hxsl::StreamVoiceOutput metered;
  ASSERT_EQ(metered.Create(core_, &format, 0x4, false, 1, 0, true, nullptr), pf::S_OK);
  EXPECT_EQ(metered.meterIndex, 0);
  EXPECT_EQ(metered.filterIndices[0], 1);
  EXPECT_EQ(metered.filterIndices[1], 2);
  const std::vector<int16_t> sine = VoiceSine(8000.0);
  Play(metered.Voice(), sine);
  const double open = NextLevelDb(5);
  ASSERT_EQ(metered.GetMeterLevels(&peak, &rms), pf::S_OK);
  // Six samples a cycle: the largest sits at sin(pi/3) of the amplitude.
  EXPECT_NEAR(peak, 16000.0f / 32768.0f * 0.8660254f, 0.001f);
  EXPECT_NEAR(rms, 16000.0f / 32768.0f / std::sqrt(2.0f), 0.01f);

  // Filter 1 low-passes far below the tone; filter 0
  // stays open; a design refused sends nothing; index 2 is no filter.
  ASSERT_EQ(metered.SetFilter(1, {hxsl::kDesignLowPass, 200.0f, 0.7071f, 1.0f}), pf::S_OK);
  EXPECT_LT(NextLevelDb(5), open - 40.0);
  ASSERT_EQ(metered.SetFilter(1, {hxsl::kDesignPassThrough, 0.0f, 0.0f, 0.0f}), pf::S_OK);
  EXPECT_NEAR(NextLevelDb(5), open, 0.1);
  EXPECT_EQ(metered.SetFilter(0, {hxsl::kDesignLowPass, 10.0f, 0.7071f, 1.0f}), pf::S_FALSE);
  EXPECT_EQ(metered.SetFilter(2, {hxsl::kDesignPassThrough, 0.0f, 0.0f, 0.0f}), pf::E_INVALIDARG);
  metered.DestroyVoice();
  EXPECT_EQ(metered.SetFilter(0, {hxsl::kDesignPassThrough, 0.0f, 0.0f, 0.0f}), pf::S_FALSE);
}

}  // namespace
