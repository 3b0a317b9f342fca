// The sound layer's root: start-up, first loading and the frame update's
// gate, shutdown, the option volumes, the listener.

#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "engine/core/frame_timer.h"
#include "sound/front_end/sound_in_memory_stream_player.h"
#include "sound/hxsl/hxsl_se_manager.h"
#include "sound/managers/bgm_manager.h"
#include "sound/managers/se_manager.h"
#include "sound/managers/sound_manager.h"
#include "sound/managers/sound_managers.h"
#include "sound/managers/voice_manager.h"
#include "tests/sound/managers/sound_device_fixture.h"

namespace {

// These tests drive the sound layer's root through its life: creation, first loading, frame
// updates and release. The managers are reached through global getters, so each test begins with
// none and the fixture releases whatever it made. Option volumes come from this array through a
// service callback, which lets a test change a setting without telling the layer. Much of the
// checking turns on one gate: until the first loading has set the root's ready flag, a frame
// update neither steps the managers nor applies requested volumes.
int32_t g_optionVolumes[3] = {15, 15, 15};

// Adds to the device fixture an option-volume source and an archive with one sound bank, but
// creates no managers, so each test picks its own start-up path.
class SoundManagerTest : public SoundDeviceFixture {
 protected:
  void SetUp() override {
    SoundDeviceFixture::SetUp();
    // The array outlives each test, so values left by the previous one must be put back to full,
    // 15 of 15.
    g_optionVolumes[0] = g_optionVolumes[1] = g_optionVolumes[2] = 15;
    soundServices_->optionVolume = [](int32_t channel) { return g_optionVolumes[channel]; };
    datawriters::LinkDataArchiveWriter writer;
    writer.AddStored(30416, SoundBankFile(18));
    ASSERT_TRUE(WriteArchive(writer));
    ASSERT_TRUE(InitFileSystem());
  }
  void TearDown() override {
    // The managers hold blocks from the sound device's allocator, so they go before the base
    // fixture takes the device down.
    ReleaseSoundManagers();
    SoundDeviceFixture::TearDown();
  }
};

TEST_F(SoundManagerTest, OptionVolumesAreClampedToFifteenthsAndReachTheManagers) {
  struct Case {
    int32_t stored;
    float volume;
  };
  // The setting is clamped to 0..15 and then divided by 15: -3 gives 0, 7 gives 7/15, and 20
  // counts as 15 and gives 1.
  const Case cases[] = {{-3, 0.0f}, {0, 0.0f}, {7, 7.0f / 15.0f}, {15, 1.0f}, {20, 1.0f}};
  for (const Case& c : cases) {
    g_optionVolumes[0] = g_optionVolumes[1] = g_optionVolumes[2] = c.stored;
    EXPECT_FLOAT_EQ(GetSeVolumeSetting(), c.volume) << c.stored;
    EXPECT_FLOAT_EQ(GetBgmVolumeSetting(), c.volume) << c.stored;
    EXPECT_FLOAT_EQ(GetVoiceVolumeSetting(), c.volume) << c.stored;
  }
  ApplyVolumeSettings();  // no managers: nothing to do
  ASSERT_TRUE(InitSoundManagers());
  // Three different values expose swapped channels: index 0 is music (9/15 = 0.6), 1 sound effects
  // (6/15 = 0.4) and 2 voices (12/15 = 0.8).
  g_optionVolumes[0] = 9;
  g_optionVolumes[1] = 6;
  g_optionVolumes[2] = 12;
  ApplyVolumeSettings();
  EXPECT_FLOAT_EQ(GetBgmManager()->GetVolumeSetting(), 0.6f);
  EXPECT_FLOAT_EQ(GetSeVolume(), 0.4f);
  EXPECT_FLOAT_EQ(GetSeManager()->GetLibraryManager()->Scheduler().Master().current, 0.4f);
  EXPECT_FLOAT_EQ(GetVoiceManager()->volume, 0.8f);
}

// Another thread (the save thread's system-data load) only asks; the
// volumes change at the next frame update once the layer is ready.
TEST_F(SoundManagerTest, RequestedVolumesApplyAtTheNextUpdateOnceReady) {
  ASSERT_TRUE(InitSoundManagers());
  g_optionVolumes[0] = 6;
  g_optionVolumes[1] = 3;
  g_optionVolumes[2] = 9;
  std::thread other([] { RequestVolumeSettings(); });
  // Joining first makes sure the request has been made, so the unchanged 1.0 below shows that
  // asking alone applies nothing.
  other.join();
  EXPECT_FLOAT_EQ(GetSeVolume(), 1.0f);
  UpdateSoundManagers();
  EXPECT_FLOAT_EQ(GetSeVolume(), 1.0f) << "not ready yet";
  LoadSoundManagersInitialData();
  // The request survived the update that came too early and is applied here: 3/15 = 0.2 for sound
  // effects.
  UpdateSoundManagers();
  EXPECT_FLOAT_EQ(GetSeVolume(), 0.2f);
  EXPECT_FLOAT_EQ(GetVoiceManager()->volume, 0.6f);
  EXPECT_FLOAT_EQ(GetBgmManager()->GetVolumeSetting(), 0.4f);
  g_optionVolumes[1] = 15;
  UpdateSoundManagers();
  EXPECT_FLOAT_EQ(GetSeVolume(), 0.2f) << "one request, one application";
}

TEST_F(SoundManagerTest, StartUpMakesTheFourManagersAndTheFrameUpdateWaitsForTheFirstLoading) {
  EXPECT_EQ(GetListenerPosition().w, 1.0f) << "(0, 0, 0, 1) without a manager";
  ASSERT_TRUE(CreateSoundManagers());
  CSoundManager* root = GetSoundManager();
  ASSERT_NE(root, nullptr);
  EXPECT_NE(GetBgmManager(), nullptr);
  EXPECT_NE(GetSeManager(), nullptr);
  EXPECT_NE(GetVoiceManager(), nullptr);
  ASSERT_NE(GetVoicePlayer(), nullptr);
  EXPECT_EQ(GetVoicePlayer()->GetRefCount(), 1);
  ASSERT_NE(GetSoundArenaAllocator(), nullptr);
  EXPECT_TRUE(GetSoundArenaAllocator()->IsSetUp());
  EXPECT_EQ(reinterpret_cast<uintptr_t>(GetSoundArenaAllocator()->GetArena()) % 16, 0u);
  EXPECT_FLOAT_EQ(root->listener.front.z, 1.0f);
  EXPECT_FLOAT_EQ(root->listener.top.y, 1.0f);
  EXPECT_FLOAT_EQ(root->listener.distanceScale, 0.01f);
  EXPECT_FALSE(root->ready);

  // Before the first loading the managers are not stepped.
  ASSERT_TRUE(SetFrameRate(1));
  // Playing an effect sets its cooldown to 2, and that count shows whether an update stepped the
  // managers: it stays 2 before loading and drops to 1 after.
  ASSERT_TRUE(GetSeManager()->LoadBank(0, 0, 0));
  ASSERT_TRUE(PlayUiSe1());
  UpdateSoundManagers();
  EXPECT_EQ(GetSeManager()->Cooldown(1), 2);
  LoadSoundManagersInitialData();
  EXPECT_TRUE(root->ready);
  UpdateSoundManagers();
  EXPECT_EQ(GetSeManager()->Cooldown(1), 1);
  // At 30 frames per second every count falls by 2.
  ASSERT_TRUE(SetFrameRate(2));
  ASSERT_TRUE(PlaySe(2, nullptr, 0, 1.0f, 0.0f, 0.0f));
  UpdateSoundManagers();
  EXPECT_EQ(GetSeManager()->Cooldown(2), 0);
  ASSERT_TRUE(SetFrameRate(1));

  const hxsl::Vec4 at{3.0f, 4.0f, 5.0f, 1.0f};
  SetListener(root, at, {}, {0.0f, 0.0f, 1.0f, 0.0f}, {0.0f, 1.0f, 0.0f, 0.0f});
  EXPECT_FLOAT_EQ(GetListenerPosition().y, 4.0f);
}

// The start-up puts the output chain's presets on the library device
// before anything plays: the main limiter (sent and enabled), group bus
// 0's limiter, the speech detector's ducking, and the panner's distance.
TEST_F(SoundManagerTest, StartUpPutsTheOutputChainsPresetsOnTheLibraryDevice) {
  hxsl::CHxslDeviceCore* core = device_->GetCore();
  ASSERT_NE(core, nullptr);
  ASSERT_TRUE(CreateSoundManagers());
  EXPECT_EQ(std::vector<float>(core->mainLimiterBlock, core->mainLimiterBlock + 5),
            (std::vector<float>{0.02f, -1.0f, 0.01f, 0.1f, 1.0f}));
  const int32_t limiter = core->effectIndices[hxsl::kEffectMainLimiter];
  // A negative index must stop the test here, because the cast below would turn it into a huge
  // unsigned one.
  ASSERT_GE(limiter, 0);
  bool enabled = false;
  core->mainBus->GetEffectState(static_cast<uint32_t>(limiter), &enabled);
  EXPECT_TRUE(enabled);
  EXPECT_EQ(std::vector<float>(core->groupBlocks[0], core->groupBlocks[0] + 6),
            (std::vector<float>{0.6666667f, -24.0f, 0.1f, 1.0f, 1.0f, 1.0f}));
  EXPECT_EQ(core->duckingBlock[0], -12.0f);
  EXPECT_EQ(core->panner.panRadius, 250.0f);
  EXPECT_EQ(core->panner.panCentre.z, 250.0f) << "radius x factor 1";
}

// Counts the allocator's live blocks around a start-up and release with no loading between; the
// check that the count rose keeps the final equality from passing on an empty start-up.
TEST_F(SoundManagerTest, ShutdownReleasesEverythingAlsoBeforeTheFirstLoading) {
  const int32_t before = allocator_.LiveBlocks();
  ASSERT_TRUE(InitSoundManagers());
  EXPECT_GT(allocator_.LiveBlocks(), before);
  ReleaseSoundManagers();
  EXPECT_EQ(GetSoundManager(), nullptr);
  EXPECT_EQ(GetVoiceManager(), nullptr);
  EXPECT_EQ(GetSeManager(), nullptr);
  EXPECT_EQ(GetBgmManager(), nullptr);
  EXPECT_EQ(allocator_.LiveBlocks(), before) << "every block went back to the sound device";
  ReleaseSoundManagers();  // twice: nothing left to do

  // Without a sound manager nothing is stepped, even with the others.
  ASSERT_TRUE(CreateSeManager());
  ASSERT_TRUE(SetFrameRate(1));
  ASSERT_TRUE(GetSeManager()->LoadBank(0, 0, 0));
  ASSERT_TRUE(PlayUiSe3());
  UpdateSoundManagers();
  EXPECT_EQ(GetSeManager()->Cooldown(3), 2);
}

TEST_F(SoundManagerTest, WithoutASoundDeviceOnlyTheRootIsMissing) {
  device_->Release();
  device_ = nullptr;
  // Start-up reports failure yet leaves the sound-effect and voice managers alive, so a release is
  // still needed afterwards; TearDown does it.
  EXPECT_FALSE(InitSoundManagers());
  EXPECT_EQ(GetSoundManager(), nullptr);
  EXPECT_NE(GetSeManager(), nullptr);
  EXPECT_NE(GetVoiceManager(), nullptr);
  EXPECT_EQ(GetVoicePlayer(), nullptr);
  EXPECT_EQ(GetSoundArenaAllocator(), nullptr);
}

}  // namespace
