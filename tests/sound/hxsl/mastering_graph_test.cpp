/*
 * Builds the device core on a captured audio engine and checks the voice graph it makes: a master,
 * a main bus feeding it, a group bus feeding the main bus, and a detector bus that sends nowhere.
 * Several tests then read the engine's call log to see which parameter blocks the effects accepted
 * and in what order voices were destroyed. In the ducking path, control runs from a rendered
 * quantum to the detector's output and then through ProcessFrame to the group limiter, so
 * rendering has to come before the frame. The downmix table is checked both directly and through a
 * built graph.
 */
#include <gtest/gtest.h>

#include <bit>
#include <vector>

#include "pf/os/interlocked.h"
#include "sound/hxsl/hxsl_device_core.h"
#include "sound/hxsl/hxsl_fx_level.h"
#include "tests/sound/hxsl/core_fixture.h"

namespace {

using pf::audio::CVoice;

// These bits are the float nearest 0.707, not the 0.70710677 expected of the master volume below.
// The matrices are compared exactly, so using the square root of a half here would fail each
// folded cell.
const float kFoldLevel = std::bit_cast<float>(0x3F34FDF4u);

class MasteringGraphTest : public CoreFixture {};

TEST_F(MasteringGraphTest, TheShellsSettingsBuildMasterMainGroupAndDetector) {
  ASSERT_EQ(Create(ShellSettings()), hxsl::kHxslOk);
  pf::audio::CEngine* engine = capture_.Engine();
  ASSERT_NE(engine, nullptr);
  const std::vector<CVoice*> voices = engine->Voices();
  ASSERT_EQ(voices.size(), 6u);
  CVoice* master = core_->masteringVoice;
  CVoice* main = core_->mainBus;
  CVoice* group = core_->groupBuses[0];
  CVoice* detector = core_->detectorBus;
  // The list order matches voice ids 1 to 6, which the shutdown test expects to see destroyed in
  // reverse. A bus stands after the one it sends to, because a send needs a target that already
  // exists.
  EXPECT_EQ(voices, (std::vector<CVoice*>{master, main, group, detector, core_->reverb.voiceA, core_->reverb.voiceB}));

  pf::audio::VoiceDetails details;
  master->GetVoiceDetails(&details);
  EXPECT_EQ(details.inputChannels, 2u);
  EXPECT_EQ(details.inputSampleRate, 48000u);
  EXPECT_EQ(core_->masteringDetails.inputChannels, 2u);
  float volume = 0.0f;
  master->GetVolume(&volume);
  EXPECT_EQ(volume, 0.70710677f);

  main->GetVoiceDetails(&details);
  EXPECT_EQ(details.inputChannels, 8u);
  // Stage numbers rise along the send path: the group's 0x0A000000 is below the main bus's
  // 0x0F000000. The detector has the lowest of the three, 0x08000000.
  EXPECT_EQ(main->ProcessingStage(), 0x0F000000u);
  EXPECT_EQ(main->Sends(), std::vector<CVoice*>{master});
  group->GetVoiceDetails(&details);
  EXPECT_EQ(details.inputChannels, 8u);
  EXPECT_EQ(group->ProcessingStage(), 0x0A000000u);
  EXPECT_EQ(group->Sends(), std::vector<CVoice*>{main});
  detector->GetVoiceDetails(&details);
  EXPECT_EQ(details.inputChannels, 1u);
  EXPECT_EQ(detector->ProcessingStage(), 0x08000000u);
  // The detector's input is measured, not heard, so an added send would leak the speech routed to
  // it into the mix.
  EXPECT_TRUE(detector->Sends().empty());
  EXPECT_EQ(core_->groupBuses[1], nullptr);
  // Equaliser and limiter on the main bus, no meters; the group's limiter
  // alone.
  const int32_t indices[6] = {0, -1, 1, -1, -1, 0};
  // An entry is the effect's position in its own bus's chain, and -1 means it was not built. The
  // group's limiter is therefore 0 again although the main bus also has an effect 0.
  for (int i = 0; i < 6; ++i) EXPECT_EQ(core_->effectIndices[i], indices[i]) << "effect slot " << i;
  // Blocks are filled for group 3 as well, although only group bus 0 exists with these settings.
  EXPECT_EQ(core_->groupBlocks[0][0], 1.0f);
  EXPECT_EQ(core_->groupBlocks[3][4], 1.0f);
  EXPECT_EQ(core_->paramEqBands[3][0], 10000.0f);
  EXPECT_EQ(core_->mainLimiterBlock[4], 1.0f);
  const float reverb[11] = {-10000.0f, 0.0f, 1.0f, 0.5f, -10000.0f, 0.02f, -10000.0f, 0.04f, 100.0f, 100.0f, 5000.0f};
  for (int i = 0; i < 11; ++i) EXPECT_EQ(core_->reverbSettings[i], reverb[i]) << "reverb setting " << i;
  EXPECT_EQ(core_->reverbLevel, 1.0f);
}

TEST_F(MasteringGraphTest, WithoutGroupsThereIsNoDetectorBus) {
  hxsl::DeviceSettings settings = ShellSettings();
  settings.groupCount = 0;
  ASSERT_EQ(Create(settings), hxsl::kHxslOk);
  // The detector's measurement is used to steer group limiters, so with no group bus there is
  // nothing for it to drive.
  EXPECT_EQ(core_->detectorBus, nullptr);
  // Master, main bus and reverb voice A; no reverb voice B without group
  // bus 0.
  EXPECT_EQ(capture_.Engine()->Voices().size(), 3u);
  EXPECT_NE(core_->reverb.voiceA, nullptr);
  EXPECT_EQ(core_->reverb.voiceB, nullptr);
}

TEST_F(MasteringGraphTest, AStereoDeviceFoldsAnEightChannelLayout) {
  hxsl::DeviceSettings settings = ShellSettings();
  settings.channelCount = 8;
  ASSERT_EQ(Create(settings), hxsl::kHxslOk);
  // The -1 fill is a value the matrix must not contain, so a cell the call leaves unwritten shows
  // up in the comparison.
  std::vector<float> levels(16, -1.0f);
  core_->mainBus->GetOutputMatrix(core_->masteringVoice, 8, 2, levels.data());
  const float f = kFoldLevel;
  // FL FR C LFE BL BR SL SR to left, then right; the LFE is dropped.
  const std::vector<float> expected = {1, 0, f, 0, f, 0, f, 0, 0, 1, f, 0, 0, f, 0, f};
  EXPECT_EQ(levels, expected);
}

TEST_F(MasteringGraphTest, ShutdownDestroysEveryVoiceAndTheEngine) {
  ASSERT_EQ(Create(ShellSettings()), hxsl::kHxslOk);
  pf::audio::CEngine* engine = capture_.Engine();
  engine->AddRef();  // to read its log after the core lets go
  Destroy();
  EXPECT_TRUE(engine->Voices().empty());
  std::vector<std::string> destroyed;
  for (const pf::audio::AudioCall& call : engine->CallLog()) {
    if (call.op == "DestroyVoice") {
      // A group bus goes before the main bus and the main bus before the master, so a sender is
      // gone before its target. Checking the result as well as the order catches a destroy that
      // was logged but refused.
      EXPECT_EQ(call.result, pf::S_OK);
      destroyed.push_back(std::to_string(call.voice));
    }
  }
  // Reverb B and A, detector, group, main bus, master.
  EXPECT_EQ(destroyed, (std::vector<std::string>{"6", "5", "4", "3", "2", "1"}));
  // Balances the AddRef above; the engine pointer must not be used after this.
  engine->Release();
}

// One row of the fold table: the layout asked for, the device's channel count and its speaker
// mask. A cell named in neither list must come out as 0.
struct FoldCase {
  uint32_t requested;
  uint32_t device;
  uint32_t mask;
  // (destination, source) pairs at 1.0; the 0.707 ones listed apart.
  std::vector<std::pair<uint32_t, uint32_t>> full;
  std::vector<std::pair<uint32_t, uint32_t>> folded;
};

TEST(DownmixMatrix, EachLayoutFoldsAsTheTableSays) {
  // The enumerators double as source column numbers, so their order must stay the matrix's channel
  // order.
  enum { FL, FR, C, LFE, BL, BR, SL, SR };
  // Channel count alone does not decide the result. On three channels, mask 0x0B sends LFE to
  // output 2 while 0x07 leaves output 2 silent. On eight channels, a request for six puts BL and
  // SL together on output 6, while a request for eight gives them outputs 4 and 6.
  const FoldCase cases[] = {
      {2, 2, 0x3, {{0, FL}, {1, FR}}, {{0, C}, {0, BL}, {0, SL}, {1, C}, {1, BR}, {1, SR}}},
      {8, 3, 0x0B, {{0, FL}, {1, FR}, {2, LFE}}, {{0, C}, {0, BL}, {0, SL}, {1, C}, {1, BR}, {1, SR}}},
      {8, 3, 0x07, {{0, FL}, {1, FR}}, {{0, C}, {0, BL}, {0, SL}, {1, C}, {1, BR}, {1, SR}}},
      {8, 4, 0x33, {{0, FL}, {1, FR}, {2, BL}, {2, SL}, {3, BR}, {3, SR}}, {{0, C}, {1, C}}},
      {6, 5, 0x37, {{0, FL}, {1, FR}, {2, C}, {3, BL}, {3, SL}, {4, BR}, {4, SR}}, {}},
      {6, 6, 0x3F, {{0, FL}, {1, FR}, {2, C}, {3, LFE}, {4, BL}, {4, SL}, {5, BR}, {5, SR}}, {}},
      {6, 8, 0x63F, {{0, FL}, {1, FR}, {2, C}, {3, LFE}, {6, BL}, {6, SL}, {7, BR}, {7, SR}}, {}},
      {8, 8, 0x63F, {{0, FL}, {1, FR}, {2, C}, {3, LFE}, {4, BL}, {5, BR}, {6, SL}, {7, SR}}, {}},
  };
  for (const FoldCase& c : cases) {
    // There are eight source columns per output whatever layout was requested, so even the
    // two-channel case fills 8 * 2 = 16 cells.
    std::vector<float> levels(8 * c.device, -1.0f);
    ASSERT_TRUE(hxsl::BuildDownmixMatrix(c.requested, c.device, c.mask, levels.data()));
    std::vector<float> expected(8 * c.device, 0.0f);
    // Rows are outputs and columns are sources: {2, LFE} lands at 2 * 8 + 3 = 19.
    for (auto [d, s] : c.full) expected[d * 8 + s] = 1.0f;
    for (auto [d, s] : c.folded) expected[d * 8 + s] = kFoldLevel;
    EXPECT_EQ(levels, expected) << c.requested << " on " << c.device;
  }
  std::vector<float> levels(8, 0.0f);
  EXPECT_FALSE(hxsl::BuildDownmixMatrix(2, 1, 0x4, levels.data())) << "a mono device cannot be folded to";
}

TEST_F(MasteringGraphTest, AMonoDeviceFailsTheBuild) {
  // The device has to be changed before Create, because the build reads its channel count and
  // mask.
  capture_.SetDevice(1, 0x4);
  EXPECT_EQ(Create(ShellSettings()), hxsl::kHxslPlatformFailure);
  // A failed build must also give back the engine it had opened, not just report the error.
  EXPECT_TRUE(pf::audio::LiveEngines().empty());
}

}  // namespace

namespace {

// The last parameter block the graph sent to one voice's effect.
std::vector<float> LastEffectBlock(const std::vector<pf::audio::AudioCall>& log, const CVoice* voice, uint32_t index) {
  // Stays empty when no call matches, so comparing it with an expected block also fails if nothing
  // was sent.
  std::vector<float> last;
  for (const pf::audio::AudioCall& c : log) {
    // The effect's index is logged as the call's target, and refused calls are skipped. Later
    // matches overwrite earlier ones, which leaves the block now in force.
    if (c.op == "SetEffectParameters" && c.voice == voice->Id() && c.target == index && c.result == pf::S_OK) {
      last = c.values;
    }
  }
  return last;
}

}  // namespace

TEST_F(MasteringGraphTest, TheSettingsChooseTheBusEffectsAndTheirMemory) {
  struct Case {
    uint32_t flags;
    uint8_t groups;
    int32_t indices[6];  // EQ, meter before, limiter, meter after, group meter, group limiter
  };
  // Read across the rows, 0x100000 adds the equaliser, 0x080000 the limiter and 0x200000 the
  // meters. By itself 0x200000 gives only the meter after the limiter. With 0x380000 and two
  // groups the main chain counts 0 to 3 and the group chain starts over with meter 0 and limiter
  // 1.
  const Case cases[] = {
      {0, 0, {-1, -1, -1, -1, -1, -1}},
      {0x180000, 1, {0, -1, 1, -1, -1, 0}},
      {0x380000, 2, {0, 1, 2, 3, 0, 1}},
      {0x200000, 0, {-1, -1, -1, 0, -1, -1}},
      {0x080000, 4, {-1, -1, 0, -1, -1, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "flags 0x" << std::hex << c.flags << " groups " << int{c.groups});
    hxsl::DeviceSettings settings = ShellSettings();
    settings.flags = c.flags;
    settings.groupCount = c.groups;
    // The size must be zero exactly when no effect is planned. Groups alone are enough to need
    // memory, since each row with groups has a group limiter.
    EXPECT_EQ(hxsl::GetEffectMemorySize(settings) == 0, c.flags == 0 && c.groups == 0);
    // The block is exactly what the plan reserves: an effect built or run
    // past it is an overrun the sanitizer sees.
    ASSERT_EQ(CreateExact(settings), hxsl::kHxslOk);
    for (int i = 0; i < 6; ++i) EXPECT_EQ(core_->effectIndices[i], c.indices[i]) << "slot " << i;
    // Every chain runs: the buses' effects take parameters at their places.
    const int32_t meter = core_->effectIndices[hxsl::kEffectMeterAfterLimiter];
    // The index is signed, and casting -1 to unsigned would address a huge effect number, so
    // absence is tested first.
    if (meter >= 0) {
      hxsl::LevelMeterResult result;
      EXPECT_EQ(core_->mainBus->GetEffectParameters(static_cast<uint32_t>(meter), &result, sizeof result), pf::S_OK);
    }
    if (c.groups != 0) {
      const float neutral[5] = {1.0f, 0.0f, 0.0f, 0.0f, 1.0f};
      // The highest-numbered group bus is used because its effects would be the first to suffer if
      // the plan counted too few groups.
      EXPECT_EQ(core_->groupBuses[c.groups - 1]->SetEffectParameters(
                    static_cast<uint32_t>(core_->effectIndices[hxsl::kEffectGroupLimiter]), neutral, sizeof neutral),
                pf::S_OK);
    }
    // A few passes run every chain over its bus's own buffers.
    capture_.RenderQuanta(3);
    Destroy();
  }
}

TEST_F(MasteringGraphTest, PresetsReachTheLimitersAndTheDetector) {
  ASSERT_EQ(Create(ShellSettings()), hxsl::kHxslOk);
  // With the shell's flags the equaliser is effect 0 on the main bus and the limiter effect 1; the
  // indices below depend on that. 24 values over four bands make six per band.
  const std::vector<float> eq = LastEffectBlock(capture_.VoiceLog(), core_->mainBus, 0);
  EXPECT_EQ(eq.size(), 24u) << "the equaliser's four bands went out with the build";
  EXPECT_EQ(LastEffectBlock(capture_.VoiceLog(), core_->mainBus, 1),
            (std::vector<float>{1.0f, 0.0f, 0.0f, 0.0f, 1.0f}));

  // The main limiter's preset reaches the voice during the call, with no ProcessFrame in between.
  ASSERT_EQ(hxsl::SetMainLimiterPreset(core_), hxsl::kHxslOk);
  EXPECT_EQ(LastEffectBlock(capture_.VoiceLog(), core_->mainBus, 1),
            (std::vector<float>{0.02f, -1.0f, 0.01f, 0.1f, 1.0f}));
  bool enabled = false;
  core_->mainBus->GetEffectState(1, &enabled);
  EXPECT_TRUE(enabled);
  ASSERT_EQ(hxsl::SetGroupLimiterPreset(core_), hxsl::kHxslOk);
  // This looks at the core's own copy of the block. What the effect receives is checked after
  // ProcessFrame below.
  EXPECT_EQ(core_->groupBlocks[0][1], -24.0f);
  ASSERT_EQ(hxsl::SetDetectorPreset(core_), pf::S_OK);
  // 0.2511886 is 10^(-12/20), the linear amplitude for the -12 that stays in duckingBlock[0].
  EXPECT_EQ(LastEffectBlock(capture_.VoiceLog(), core_->detectorBus, 0), (std::vector<float>{0.2511886f, 0.1f}));
  EXPECT_EQ(core_->duckingBlock[0], -12.0f);

  // Until the detector has measured anything the group limiter gets 1.0
  // first; the rest of the group block follows.
  ASSERT_EQ(hxsl::ProcessFrame(core_, hxsl::kFrameListener), hxsl::kHxslOk);
  EXPECT_EQ(LastEffectBlock(capture_.VoiceLog(), core_->groupBuses[0], 0),
            (std::vector<float>{1.0f, -24.0f, 0.1f, 1.0f, 1.0f}));

  // A graph without the parts.
  hxsl::DeviceSettings bare = ShellSettings();
  bare.flags = 0;
  bare.groupCount = 0;
  ASSERT_EQ(Create(bare), hxsl::kHxslOk);
  // A graph built without the part answers kHxslAbsent, which callers can tell apart from the
  // kHxslBadArgument given for a null core below.
  EXPECT_EQ(hxsl::SetMainLimiterPreset(core_), hxsl::kHxslAbsent);
  EXPECT_EQ(hxsl::SetGroupLimiterPreset(core_), hxsl::kHxslAbsent);
  EXPECT_EQ(hxsl::SetDetectorPreset(core_), hxsl::kHxslAbsent);
  Destroy();
  EXPECT_EQ(hxsl::SetMainLimiterPreset(nullptr), hxsl::kHxslBadArgument);
}

// Speech on route kind 2 reaches the detector bus; once the detector calls
// it loud, the next frame hands the group limiter its ducking ratio.
TEST_F(MasteringGraphTest, LoudSpeechOnTheDetectorRouteDucksTheGroupBus) {
  ASSERT_EQ(Create(ShellSettings()), hxsl::kHxslOk);
  ASSERT_EQ(hxsl::SetGroupLimiterPreset(core_), hxsl::kHxslOk);
  ASSERT_EQ(hxsl::SetDetectorPreset(core_), pf::S_OK);
  pf::audio::CEngine* engine = capture_.Engine();
  pf::audio::WaveFormatEx format;
  format.formatTag = pf::audio::kFormatFloat;
  format.channels = 1;
  format.samplesPerSec = 48000;
  format.blockAlign = 4;
  format.avgBytesPerSec = 48000 * 4;
  format.bitsPerSample = 32;
  // An explicit send list replaces the default route to the master, so the detector is the voice's
  // only destination.
  const pf::audio::SendDescriptor toDetector{0, core_->detectorBus};
  const pf::audio::VoiceSends sends{1, &toDetector};
  pf::audio::CSourceVoice* speech = nullptr;
  ASSERT_EQ(engine->CreateSourceVoice(&speech, &format, 0, 2.0f, nullptr, &sends, nullptr), pf::S_OK);
  const std::vector<float> loud(4800, 0.5f);
  pf::audio::AudioBuffer buffer;
  buffer.audioBytes = static_cast<uint32_t>(loud.size() * 4);
  buffer.audioData = reinterpret_cast<const uint8_t*>(loud.data());
  ASSERT_EQ(speech->SubmitSourceBuffer(&buffer), pf::S_OK);
  ASSERT_EQ(speech->Start(), pf::S_OK);
  capture_.RenderQuanta(1);
  // A steady 0.5 measures as 0.5 after a single quantum, well over the 0.2511886 set by the
  // preset.
  EXPECT_EQ(pf::os::Load(core_->detectorOutput), 0.5f);
  ASSERT_EQ(hxsl::ProcessFrame(core_, hxsl::kFrameListener), hxsl::kHxslOk);
  // Before any measurement the first value was 1.0. It drops only because this frame ran after the
  // quantum that measured the speech.
  EXPECT_EQ(LastEffectBlock(capture_.VoiceLog(), core_->groupBuses[0], 0)[0], 0.6666667f);
  // The voice still sends to the detector bus, so it has to go before the fixture takes the graph
  // down.
  speech->DestroyVoice();
}
