#include <gtest/gtest.h>

#include <bit>
#include <vector>

#include "sound/hxsl/hxsl_device_core.h"
#include "tests/sound/hxsl/core_fixture.h"

namespace {

using pf::audio::CVoice;

const float kFoldLevel = std::bit_cast<float>(0x3F34FDF4u);

class MasteringGraphTest : public CoreFixture {};

TEST_F(MasteringGraphTest, TheShellsSettingsBuildMasterMainGroupAndDetector) {
  ASSERT_EQ(Create(ShellSettings()), hxsl::kHxslOk);
  pf::audio::CEngine* engine = capture_.Engine();
  ASSERT_NE(engine, nullptr);
  const std::vector<CVoice*> voices = engine->Voices();
  ASSERT_EQ(voices.size(), 4u);
  CVoice* master = core_->masteringVoice;
  CVoice* main = core_->mainBus;
  CVoice* group = core_->groupBuses[0];
  CVoice* detector = core_->detectorBus;
  EXPECT_EQ(voices, (std::vector<CVoice*>{master, main, group, detector}));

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
  EXPECT_EQ(main->ProcessingStage(), 0x0F000000u);
  EXPECT_EQ(main->Sends(), std::vector<CVoice*>{master});
  group->GetVoiceDetails(&details);
  EXPECT_EQ(details.inputChannels, 8u);
  EXPECT_EQ(group->ProcessingStage(), 0x0A000000u);
  EXPECT_EQ(group->Sends(), std::vector<CVoice*>{main});
  detector->GetVoiceDetails(&details);
  EXPECT_EQ(details.inputChannels, 1u);
  EXPECT_EQ(detector->ProcessingStage(), 0x08000000u);
  EXPECT_TRUE(detector->Sends().empty());
  EXPECT_EQ(core_->groupBuses[1], nullptr);
  // No effect processor exists yet, so no voice carries one.
  for (const int32_t index : core_->effectIndices) EXPECT_EQ(index, -1);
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
  EXPECT_EQ(core_->detectorBus, nullptr);
  EXPECT_EQ(capture_.Engine()->Voices().size(), 2u);
}

TEST_F(MasteringGraphTest, AStereoDeviceFoldsAnEightChannelLayout) {
  hxsl::DeviceSettings settings = ShellSettings();
  settings.channelCount = 8;
  ASSERT_EQ(Create(settings), hxsl::kHxslOk);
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
      EXPECT_EQ(call.result, pf::S_OK);
      destroyed.push_back(std::to_string(call.voice));
    }
  }
  // Detector, group, main bus, master.
  EXPECT_EQ(destroyed, (std::vector<std::string>{"4", "3", "2", "1"}));
  engine->Release();
}

struct FoldCase {
  uint32_t requested;
  uint32_t device;
  uint32_t mask;
  // (destination, source) pairs at 1.0; the 0.707 ones listed apart.
  std::vector<std::pair<uint32_t, uint32_t>> full;
  std::vector<std::pair<uint32_t, uint32_t>> folded;
};

TEST(DownmixMatrix, EachLayoutFoldsAsTheTableSays) {
  enum { FL, FR, C, LFE, BL, BR, SL, SR };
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
    std::vector<float> levels(8 * c.device, -1.0f);
    ASSERT_TRUE(hxsl::BuildDownmixMatrix(c.requested, c.device, c.mask, levels.data()));
    std::vector<float> expected(8 * c.device, 0.0f);
    for (auto [d, s] : c.full) expected[d * 8 + s] = 1.0f;
    for (auto [d, s] : c.folded) expected[d * 8 + s] = kFoldLevel;
    EXPECT_EQ(levels, expected) << c.requested << " on " << c.device;
  }
  std::vector<float> levels(8, 0.0f);
  EXPECT_FALSE(hxsl::BuildDownmixMatrix(2, 1, 0x4, levels.data())) << "a mono device cannot be folded to";
}

TEST_F(MasteringGraphTest, AMonoDeviceFailsTheBuild) {
  capture_.SetDevice(1, 0x4);
  EXPECT_EQ(Create(ShellSettings()), hxsl::kHxslPlatformFailure);
  EXPECT_TRUE(pf::audio::LiveEngines().empty());
}

}  // namespace
