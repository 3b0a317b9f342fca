// The graph's reverb: the settings' conversion to the native block, the
// voices as the build leaves them, the setter's results and its one
// operation set, and a sound's tail through the reverb send.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "sound/hxsl/hxsl_device_core.h"
#include "sound/hxsl/hxsl_output_route.h"
#include "sound/hxsl/hxsl_reverb.h"
#include "tests/sound/hxsl/core_fixture.h"

namespace {

using pf::audio::CVoice;
using pf::audio::ReverbParameters;

// ------------------------------------------------------------ conversion ---

TEST(ReverbConversion, TheRecordTruncatesScalesAndClampsTheReflections) {
  hxsl::ReverbSettings s;
  // The fractional parts pin truncation toward zero: -450.9 must come out as -450, where rounding
  // or flooring would give -451.
  s.room = -450.9f;
  s.roomHF = -800.2f;
  s.decayHFRatio = 0.9f;
  s.reflections = 500.0f;
  s.reverb = -1200.7f;
  const hxsl::I3dl2Reverb r = hxsl::MakeI3dl2Record(s);
  EXPECT_EQ(r.wetDryMix, 100.0f);
  EXPECT_EQ(r.room, -450);
  EXPECT_EQ(r.roomHF, -800);
  EXPECT_EQ(r.roomRolloffFactor, 0.0f);
  // The record scales the high-frequency ratio by 0.6, so 0.9 becomes 0.54.
  EXPECT_FLOAT_EQ(r.decayHFRatio, 0.54f);
  EXPECT_EQ(r.reflections, 1000) << "500 + 600, held at 1,000";
  EXPECT_EQ(r.reverb, -1200);
  // Reflections are raised by 600 and then capped at 1,000. The pair 399 and 400 brackets the cap:
  // 399 + 600 = 999 passes through, 400 + 600 lands exactly on it.
  EXPECT_EQ(hxsl::ClampReflections(-10000), -9400);
  EXPECT_EQ(hxsl::ClampReflections(399), 999);
  EXPECT_EQ(hxsl::ClampReflections(400), 1000);
  s.room = 3.0e10f;  // beyond int32: held, not undefined
  EXPECT_EQ(hxsl::MakeI3dl2Record(s).room, 1000000000);
}

TEST(ReverbConversion, NativeFieldsFollowTheI3dl2Formula) {
  struct Case {
    const char* what;
    // Rows fill this by position: room, roomHF, decay time, HF ratio, reflections, reflections
    // delay, reverb, reverb delay, diffusion, density, HF reference. Levels are in hundredths of a
    // decibel, delays in seconds.
    hxsl::ReverbSettings settings;
    // Expected native fields.
    float decayTime;
    // Tone steps, with 8 as the flat setting. A scaled ratio below 1 lowers the high gain by 4 x
    // log10(ratio), truncated: preset 2 has 0.5 x 0.6 = 0.3, which gives -2.09, so -2, and 8 - 2 =
    // 6. A ratio above 1 can lower the low gain instead.
    uint8_t lowEqGain, highEqGain;
    // Seconds become milliseconds held to 1..299: 0.1 gives 100, 0.5 is cut to 299 and 0.0 is
    // lifted to 1.
    uint32_t reflectionsDelay;
    // The reverb delay is in milliseconds held to 0..84, so 0.1 s gives 84 and -0.01 s gives 0.
    // Diffusion maps 0..100 onto 0..15: 20 gives 3, 80 gives 12.
    uint8_t reverbDelay, diffusion;
    // Hundredths of a decibel divided by 100. The reflections include the record's lift: preset 0
    // has -1000 + 600 = -400, hence -4.0.
    float roomMain, roomHF, reflectionsGain, reverbGain;
  };
  // The last two rows cover the ends of the ratio. With 5.0 x 0.6 = 3.0 the decay time is
  // multiplied, 2.0 x 3.0 = 6.0. A ratio of 0 has no finite logarithm, so the high gain has to
  // bottom out at 0.
  const Case cases[] = {
      {"the default", hxsl::kDefaultReverbSettings, 1.0f, 8, 6, 20, 40, 15, -100.0f, 0.0f, -94.0f, -100.0f},
      {"preset 0",
       {-450, -800, 6.0f, 0.9f, -1000, 0.1f, 500, 0.05f, 100, 100, 5000},
       6.0f, 8, 7, 100, 50, 15, -4.5f, -8.0f, -4.0f, 5.0f},
      {"preset 2",
       {-450, -1500, 1.8f, 0.5f, -600, 0.2f, -1200, 0.1f, 20, 100, 5000},
       1.8f, 8, 6, 200, 84, 3, -4.5f, -15.0f, 0.0f, -12.0f},
      {"preset 4",
       {-450, -450, 3.0f, 0.85f, 0, 0.179f, -300, 0.1f, 80, 100, 5000},
       3.0f, 8, 7, 179, 84, 12, -4.5f, -4.5f, 6.0f, -3.0f},
      {"highs outlasting 1 kHz: the decay time is theirs, the lows lose steps",
       {-1000, 0, 2.0f, 5.0f, -10000, 0.5f, 0, -0.01f, 100, 100, 5000},
       6.0f, 7, 8, 299, 0, 15, -10.0f, 0.0f, -94.0f, 0.0f},
      {"a ratio of 0 and a reflections delay of 0",
       {0, 0, 1.0f, 0.0f, -10000, 0.0f, 0, 0.0f, 0, 0, 5000},
       1.0f, 8, 0, 1, 0, 0, 0.0f, 0.0f, -94.0f, 0.0f},
  };
  for (const Case& c : cases) {
    const ReverbParameters n = hxsl::ConvertI3dl2ToNative(hxsl::MakeI3dl2Record(c.settings));
    EXPECT_FLOAT_EQ(n.decayTime, c.decayTime) << c.what;
    EXPECT_EQ(n.lowEqGain, c.lowEqGain) << c.what;
    EXPECT_EQ(n.highEqGain, c.highEqGain) << c.what;
    EXPECT_EQ(n.reflectionsDelay, c.reflectionsDelay) << c.what;
    EXPECT_EQ(n.reverbDelay, c.reverbDelay) << c.what;
    EXPECT_EQ(n.earlyDiffusion, c.diffusion) << c.what;
    EXPECT_EQ(n.lateDiffusion, c.diffusion) << c.what;
    EXPECT_FLOAT_EQ(n.roomFilterMain, c.roomMain) << c.what;
    EXPECT_FLOAT_EQ(n.roomFilterHF, c.roomHF) << c.what;
    EXPECT_FLOAT_EQ(n.reflectionsGain, c.reflectionsGain) << c.what;
    EXPECT_FLOAT_EQ(n.reverbGain, c.reverbGain) << c.what;
    EXPECT_EQ(n.wetDryMix, 100.0f) << c.what;
    EXPECT_EQ(n.roomFilterFreq, c.settings.hfReference) << c.what;
    EXPECT_EQ(n.density, c.settings.density) << c.what;
    // What I3DL2 lacks sits at the native defaults.
    EXPECT_EQ(n.rearDelay, 5) << c.what;
    EXPECT_EQ(n.positionLeft, 6) << c.what;
    EXPECT_EQ(n.positionMatrixRight, 27) << c.what;
    EXPECT_EQ(n.lowEqCutoff, 4) << c.what;
    EXPECT_EQ(n.highEqCutoff, 6) << c.what;
    EXPECT_EQ(n.roomSize, 100.0f) << c.what;
    EXPECT_TRUE(pf::audio::ReverbParametersValid(n)) << c.what;
  }
  // Out of every range the native block says so, and the reverb refuses it.
  hxsl::ReverbSettings wild{-20000, 0, 0.05f, 0.5f, 0, 0.02f, 3000, 0.04f, 400, 100, 5000};
  // Reverb 3,000 turns into 30 dB. The conversion doesn't pull such a value back into range, which
  // is why validity is tested on the native block.
  const ReverbParameters n = hxsl::ConvertI3dl2ToNative(hxsl::MakeI3dl2Record(wild));
  EXPECT_FALSE(pf::audio::ReverbParametersValid(n));
  wild.diffusion = -5.0f;
  // 15 x -5 / 100 is -0.75, and the byte ends up as 255, the unsigned form of -1: a negative
  // diffusion wraps instead of stopping at 0.
  EXPECT_EQ(hxsl::ConvertI3dl2ToNative(hxsl::MakeI3dl2Record(wild)).earlyDiffusion, 255);
}

// ----------------------------------------------------------- the graph ---

class ReverbGraphTest : public CoreFixture {
 protected:
  // Reads effect 0, the reverb, as the voice holds it now. A committed change doesn't show here
  // until a pass has run.
  ReverbParameters NativeOf(CVoice* voice) {
    ReverbParameters read;
    EXPECT_EQ(voice->GetEffectParameters(0, &read, sizeof read), pf::S_OK);
    return read;
  }
  std::vector<float> ChannelVolumes(CVoice* voice) {
    // The -1 start values can't be mistaken for a level if the voice writes nothing.
    std::vector<float> v(6, -1.0f);
    voice->GetChannelVolumes(6, v.data());
    return v;
  }
  // The stored settings, as eleven floats.
  std::vector<float> Stored() { return {core_->reverbSettings, core_->reverbSettings + 11}; }
};

TEST_F(ReverbGraphTest, TheBuildLeavesBothVoicesOnTheirBusesAtTheDefaultRoom) {
  ASSERT_EQ(Create(ShellSettings()), hxsl::kHxslOk);
  CVoice* a = core_->reverb.voiceA;
  CVoice* b = core_->reverb.voiceB;
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(a->Sends(), std::vector<CVoice*>{core_->mainBus});
  EXPECT_EQ(b->Sends(), std::vector<CVoice*>{core_->groupBuses[0]});
  const ReverbParameters expected = hxsl::ConvertI3dl2ToNative(hxsl::MakeI3dl2Record(hxsl::kDefaultReverbSettings));
  for (CVoice* voice : {a, b}) {
    pf::audio::VoiceDetails details;
    voice->GetVoiceDetails(&details);
    EXPECT_EQ(details.inputChannels, 2u);
    EXPECT_EQ(voice->OutputChannels(), 6u);
    EXPECT_EQ(voice->ProcessingStage(), 0x08000000u);
    bool enabled = false;
    voice->GetEffectState(0, &enabled);
    EXPECT_TRUE(enabled);
    // Outputs 0..3 to channels 0..3, 4 and 5 to the side pair.
    std::vector<float> matrix(48, -1.0f);
    // Levels are laid out by destination, then source: entry destination x 6 + source. Output 4
    // goes to channel 6 at 6 x 6 + 4 = 40, output 5 to channel 7 at 47, and channels 4 and 5 must
    // stay at 0.
    voice->GetOutputMatrix(voice->Sends()[0], 6, 8, matrix.data());
    std::vector<float> routed(48, 0.0f);
    for (int i = 0; i < 4; ++i) routed[i * 6 + i] = 1.0f;
    routed[6 * 6 + 4] = 1.0f;
    routed[7 * 6 + 5] = 1.0f;
    EXPECT_EQ(matrix, routed);
    const ReverbParameters read = NativeOf(voice);
    EXPECT_EQ(std::memcmp(&read, &expected, sizeof read), 0);
    EXPECT_EQ(ChannelVolumes(voice), std::vector<float>(6, 0.8f)) << "level 1.0 x 0.8";
  }
  EXPECT_EQ(core_->reverbLevel, 1.0f);
  EXPECT_EQ(core_->reverb.on, 1);
  EXPECT_FLOAT_EQ(core_->reverb.channelLevel, 0.8f);

  // Routes send to them: kind 3 through group bus 0 and voice B.
  hxsl::OutputRoute route;
  // The result is the number of sends. The dry bus comes first and the reverb voice second, which
  // is why index 1 is compared.
  EXPECT_EQ(core_->GetOutputRoute(0, &route), 2u);
  EXPECT_EQ(route.sends[1].voice, a);
  EXPECT_EQ(core_->GetOutputRoute(3, &route), 2u);
  EXPECT_EQ(route.sends[1].voice, b);
}

TEST_F(ReverbGraphTest, WithoutGroupsOnlyVoiceAIsMadeAndKindThreeFallsBackToIt) {
  hxsl::DeviceSettings settings = ShellSettings();
  // Voice B sends to group bus 0, so with no groups it has nowhere to go and stays null. The
  // setter below must skip it and still succeed.
  settings.groupCount = 0;
  ASSERT_EQ(Create(settings), hxsl::kHxslOk);
  EXPECT_EQ(core_->reverb.voiceB, nullptr);
  hxsl::OutputRoute route;
  EXPECT_EQ(core_->GetOutputRoute(3, &route), 2u);
  EXPECT_EQ(route.sends[0].voice, core_->mainBus);
  EXPECT_EQ(route.sends[1].voice, core_->reverb.voiceA);
  const hxsl::ReverbSettings hall{-450, -800, 6.0f, 0.9f, -1000, 0.1f, 500, 0.05f, 100, 100, 5000};
  EXPECT_EQ(hxsl::SetReverb(core_, &hall, 0.3f), hxsl::kHxslOk);
  capture_.RenderQuanta(1);
  EXPECT_EQ(NativeOf(core_->reverb.voiceA).decayTime, 6.0f);
}

TEST_F(ReverbGraphTest, SetReverbRefusesBadValuesAndAnUnstartedCoreChangingNothing) {
  ASSERT_EQ(Create(ShellSettings()), hxsl::kHxslOk);
  const std::vector<float> before = Stored();
  pf::audio::CEngine* engine = capture_.Engine();
  engine->ClearCallLog();
  hxsl::ReverbSettings s{-450, -800, 6.0f, 0.9f, -1000, 0.1f, 500, 0.05f, 100, 100, 5000};
  // The level must lie in 0..1. NaN compares false with both bounds, so testing only for below 0
  // or above 1 would let it in.
  EXPECT_EQ(hxsl::SetReverb(core_, &s, 1.5f), hxsl::kHxslBadArgument);
  EXPECT_EQ(hxsl::SetReverb(core_, &s, -0.1f), hxsl::kHxslBadArgument);
  EXPECT_EQ(hxsl::SetReverb(core_, &s, NAN), hxsl::kHxslBadArgument);
  EXPECT_EQ(hxsl::SetReverb(core_, nullptr, 0.5f), hxsl::kHxslBadArgument);
  EXPECT_EQ(hxsl::SetReverb(nullptr, &s, 0.5f), hxsl::kHxslBadArgument);
  hxsl::ReverbSettings notANumber = s;
  notANumber.decayHFRatio = NAN;
  EXPECT_EQ(hxsl::SetReverb(core_, &notANumber, 0.5f), hxsl::kHxslBadArgument);
  notANumber = s;
  // Infinity is refused, although MakeI3dl2Record holds a finite 3.0e10 at its limit.
  notANumber.room = INFINITY;
  EXPECT_EQ(hxsl::SetReverb(core_, &notANumber, 0.5f), hxsl::kHxslBadArgument);
  // 30 dB of reverb: the voices refuse the block, the stored room stays.
  hxsl::ReverbSettings loud = s;
  // The value is finite, so the argument checks pass and the refusal comes from the voices; hence
  // a platform failure instead of a bad argument.
  loud.reverb = 3000.0f;
  EXPECT_EQ(hxsl::SetReverb(core_, &loud, 0.5f), hxsl::kHxslPlatformFailure);
  // Settings and level are stored only once the voices have accepted the block, so a refusal
  // leaves them matching what plays.
  EXPECT_EQ(Stored(), before);
  EXPECT_EQ(core_->reverbLevel, 1.0f);
  for (const pf::audio::AudioCall& call : engine->CallLog()) {
    EXPECT_NE(call.op, "CommitChanges") << "nothing was committed";
    EXPECT_NE(call.op, "SetChannelVolumes");
  }
  EXPECT_EQ(NativeOf(core_->reverb.voiceA).decayTime, 1.0f);

  ASSERT_EQ(core_->Stop(), hxsl::kHxslOk);
  EXPECT_EQ(hxsl::SetReverb(core_, &s, 0.5f), hxsl::kHxslNotStarted);
  EXPECT_EQ(hxsl::SetReverb(core_, &s, 1.5f), hxsl::kHxslBadArgument) << "the level is checked first";
}

TEST_F(ReverbGraphTest, ParametersAndVolumesChangeTogetherInOneCommittedSet) {
  ASSERT_EQ(Create(ShellSettings()), hxsl::kHxslOk);
  pf::audio::CEngine* engine = capture_.Engine();
  engine->ClearCallLog();
  const hxsl::ReverbSettings cave{-1000, -6000, 4.1f, 0.9f, -2000, 0.07f, 1500, 0.025f, 100, 100, 15000};
  ASSERT_EQ(hxsl::SetReverb(core_, &cave, 0.3f), hxsl::kHxslOk);
  EXPECT_EQ(Stored(), (std::vector<float>{-1000, -6000, 4.1f, 0.9f, -2000, 0.07f, 1500, 0.025f, 100, 100, 15000}));
  EXPECT_FLOAT_EQ(core_->reverbLevel, 0.3f);
  EXPECT_FLOAT_EQ(core_->reverb.channelLevel, 0.24f);

  const uint32_t a = core_->reverb.voiceA->Id();
  const uint32_t b = core_->reverb.voiceB->Id();
  std::vector<std::string> calls;
  uint32_t set = 0;
  for (const pf::audio::AudioCall& call : engine->CallLog()) {
    calls.push_back(call.op + " " + std::to_string(call.voice));
    // The first call sets the number and the rest must match it. Zero is ruled out after the loop,
    // because calls made outside any set would otherwise agree with each other.
    if (set == 0) set = call.operationSet;
    EXPECT_EQ(call.operationSet, set) << call.op;
    EXPECT_EQ(call.result, pf::S_OK) << call.op;
  }
  EXPECT_NE(set, 0u);
  // Parameters go to both voices before either volume is touched, so a refused block can stop the
  // change with no volume moved. The commit belongs to no voice and is logged as voice 0.
  EXPECT_EQ(calls, (std::vector<std::string>{"SetEffectParameters " + std::to_string(a),
                                             "SetEffectParameters " + std::to_string(b),
                                             "SetChannelVolumes " + std::to_string(a),
                                             "SetChannelVolumes " + std::to_string(b), "CommitChanges 0"}));
  // Committed sets apply at the next pass: until then the old room plays.
  EXPECT_EQ(NativeOf(core_->reverb.voiceA).decayTime, 1.0f);
  EXPECT_EQ(ChannelVolumes(core_->reverb.voiceB), std::vector<float>(6, 0.8f));
  capture_.RenderQuanta(1);
  for (CVoice* voice : {core_->reverb.voiceA, core_->reverb.voiceB}) {
    EXPECT_FLOAT_EQ(NativeOf(voice).decayTime, 4.1f);
    EXPECT_FLOAT_EQ(NativeOf(voice).reverbGain, 15.0f);
    EXPECT_EQ(ChannelVolumes(voice), std::vector<float>(6, 0.3f * 0.8f));
  }
}

// A click through the main bus and reverb voice A: the default room (every
// gain at -100 dB) leaves no tail; a cave leaves one long after the click.
TEST_F(ReverbGraphTest, ASoundSentToTheReverbLeavesATailOnlyInALiveRoom) {
  // Each call builds its own graph and tears it down, so one room can't leak into the other run.
  // The result is the sum of squared output samples once the dry click is over.
  auto tailEnergy = [this](const hxsl::ReverbSettings* room) {
    hxsl::DeviceSettings settings = ShellSettings();
    EXPECT_EQ(Create(settings), hxsl::kHxslOk);
    if (room != nullptr) {
      EXPECT_EQ(hxsl::SetReverb(core_, room, 1.0f), hxsl::kHxslOk);
    }
    pf::audio::CEngine* engine = capture_.Engine();
    hxsl::OutputRoute route;
    core_->GetOutputRoute(0, &route);
    pf::audio::SendDescriptor sends[3];
    // The list points into the local array, which must live at least until the source voice is
    // created.
    const pf::audio::VoiceSends list{route.ToSends(sends), sends};
    pf::audio::WaveFormatEx mono;
    mono.formatTag = pf::audio::kFormatFloat;
    mono.channels = 1;
    mono.samplesPerSec = 48000;
    mono.bitsPerSample = 32;
    mono.blockAlign = 4;
    mono.avgBytesPerSec = 192000;
    pf::audio::CSourceVoice* source = nullptr;
    EXPECT_EQ(engine->CreateSourceVoice(&source, &mono, 0, 2.0f, nullptr, &list, nullptr), pf::S_OK);
    std::vector<float> click(480, 0.0f);
    click[0] = 1.0f;
    pf::audio::AudioBuffer buffer;
    buffer.audioBytes = 480 * 4;
    // The buffer refers to the vector's memory, so the vector has to outlast the voice.
    buffer.audioData = reinterpret_cast<const uint8_t*>(click.data());
    EXPECT_EQ(source->SubmitSourceBuffer(&buffer), pf::S_OK);
    EXPECT_EQ(source->Start(), pf::S_OK);
    capture_.RenderQuanta(50);
    const std::vector<float> out = engine->MasterOutput();
    double tail = 0.0;
    // Starts at 20 x 480 stereo frames, 19,200 samples or 200 ms at 48 kHz, well after the 10 ms
    // buffer. Squares are summed as doubles, since the silent case must stay below 1e-12.
    for (size_t i = 20 * 480 * 2; i < out.size(); ++i) tail += static_cast<double>(out[i]) * out[i];
    // The source goes first, as its sends still point at the graph's voices.
    source->DestroyVoice();
    Destroy();
    return tail;
  };
  const hxsl::ReverbSettings cave{-1000, -6000, 4.1f, 0.9f, -2000, 0.07f, 1500, 0.025f, 100, 100, 15000};
  // The two bounds lie eight powers of ten apart, so the test tells silence from a tail without
  // fixing the reverb's exact output.
  EXPECT_LT(tailEnergy(nullptr), 1e-12);
  EXPECT_GT(tailEnergy(&cave), 1e-4);
}

}  // namespace
