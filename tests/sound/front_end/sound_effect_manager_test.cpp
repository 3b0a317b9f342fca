/*
 * Runs the sound effect manager on a real device over captured output. A bank is built as an
 * image, split into header and data blocks, wrapped as files, loaded as two reference-counted
 * objects and installed at a row and column. Playing it through the library manager and rendering
 * shows that the samples arrive. Reference counts then show when the manager holds a pair and when
 * it lets go.
 */
#include <gtest/gtest.h>

#include "engine/core/files/byte_array_input_stream.h"
#include "platform/testkit/audio_capture.h"
#include "platform/testkit/clock.h"
#include "platform/testkit/sandbox.h"
#include "sound/front_end/sound_device.h"
#include "sound/front_end/sound_effect_manager.h"
#include "tests/support/locked_test_allocator.h"
#include "tools/data_writers/se_bank_writer.h"

namespace {

using ThreadSafeAllocator = LockedTestAllocator;

class SoundEffectManagerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The clock mode is set before the device exists, because creating the device starts the core.
    pf::testkit::Clock::SetMode(pf::ClockMode::kFast);
    hxgl::SoundDeviceCreateParam param;
    param.flags = 0x180000;
    param.groupCount = 1;
    device_ = hxgl::CreateSoundDevice(&param, &allocator_);
    ASSERT_NE(device_, nullptr);
  }
  // The device goes last: managers and bank halves made in a test have to be released in its body,
  // before this runs.
  void TearDown() override { device_->Release(); }
  // The game's settings: 7 rows of 15 banks, 128 voices, 32 + 96 slots.
  static hxsl::SeSettings GameSettings() { return {0, 7, 15, 128, 32, 96}; }
  template <typename T>
  T* LoadFile(const std::vector<uint8_t>& file) {
    // The stream ends with this function and the file bytes with the caller's statement, so the
    // object has to carry its own copy of the content.
    hxgl::CByteArrayInputStream stream;
    stream.Open(file.data(), static_cast<uint32_t>(file.size()));
    return T::Create(device_, &stream, nullptr);
  }

  pf::testkit::Sandbox sandbox_;
  pf::testkit::AudioCapture capture_;
  ThreadSafeAllocator allocator_;
  hxgl::CSoundDevice* device_ = nullptr;
};

TEST_F(SoundEffectManagerTest, ALoadedBankPlaysAndItsHalvesLiveWhileInstalled) {
  hxgl::CSoundEffectManager* manager = hxgl::CSoundEffectManager::Create(device_, GameSettings());
  ASSERT_NE(manager, nullptr);
  datawriters::SeBankImage image;
  datawriters::SeCueImage cue;
  datawriters::SeWaveImage wave;
  // 480 samples at 8000 of 32768 are a level of about 0.24, which leaves room for gain and panning
  // above the 0.1 tested below.
  wave.data = datawriters::Pcm16Bytes(std::vector<int16_t>(480, 8000));
  cue.layers = {wave};
  image.cues = {cue};
  const datawriters::SeBankBlocks blocks = datawriters::BuildSeBank(image);
  auto* header = LoadFile<hxgl::CSoundBankHeaderData>(datawriters::BuildSeBankFile("_HBW", blocks.header));
  auto* data = LoadFile<hxgl::CSoundBankData>(datawriters::BuildSeBankFile("_DBW", blocks.data));
  ASSERT_NE(header, nullptr);
  ASSERT_NE(data, nullptr);
  // Rows and columns count from 0, so 6 and 14 name the last cell of the 7 by 15 table.
  ASSERT_TRUE(manager->LoadBank(6, 14, header, data));
  // One reference belongs to the test and one to the manager, which keeps the half alive while the
  // bank is installed.
  EXPECT_EQ(header->GetRefCount(), 2);
  EXPECT_EQ(manager->HeaderAt(6, 14), header);

  hxsl::SePlayRequest request;
  request.row = 6;
  request.column = 14;
  uint32_t handle = 0;
  ASSERT_EQ(hxsl::SePlay(manager->GetLibraryManager(), &request, &handle), hxsl::kHxslOk);
  // SePlay only files the request with the library; the frame step comes before rendering so that
  // the voice is running when the quantum is taken.
  ASSERT_EQ(hxsl::ProcessFrame(device_->GetCore(), 0), hxsl::kHxslOk);
  capture_.RenderQuanta(1);
  const std::vector<float> out = capture_.Master();
  ASSERT_GE(out.size(), 2u);
  // 960 values are 480 frames of two channels, the length of the wave, so the index counts back
  // from the end of the capture to a point where it should sound.
  EXPECT_GT(out[out.size() - 960], 0.1f) << "the wave reached the output";

  // A header block that is not a bank: refused, and the new halves are
  // not kept; the old pair was let go as well.
  std::vector<uint8_t> bad = blocks.header;
  bad[0] = 'X';
  auto* badHeader = LoadFile<hxgl::CSoundBankHeaderData>(datawriters::BuildSeBankFile("_HBW", bad));
  ASSERT_NE(badHeader, nullptr);
  // The old pair leaves the cell before the new header is judged, so a failed load empties the
  // cell instead of keeping the former bank.
  EXPECT_FALSE(manager->LoadBank(6, 14, badHeader, data));
  EXPECT_EQ(badHeader->GetRefCount(), 1);
  EXPECT_EQ(data->GetRefCount(), 1);
  EXPECT_EQ(header->GetRefCount(), 1);
  EXPECT_EQ(manager->HeaderAt(6, 14), nullptr);
  EXPECT_FALSE(manager->LoadBank(7, 0, header, data)) << "outside the rows";

  // The halves survive a refused load and an unload with the test's own reference, so the same
  // pair can be installed again.
  ASSERT_TRUE(manager->LoadBank(0, 0, header, data));
  EXPECT_TRUE(manager->UnloadBank(0, 0));
  EXPECT_EQ(header->GetRefCount(), 1);
  ASSERT_TRUE(manager->LoadBank(0, 1, header, data));
  EXPECT_EQ(manager->Release(), 0) << "destroying unloads every bank";
  EXPECT_EQ(header->Release(), 0);
  EXPECT_EQ(data->Release(), 0);
  EXPECT_EQ(badHeader->Release(), 0);
  EXPECT_EQ(allocator_.LiveBlocks(), 1) << "only the device is left";
}

TEST_F(SoundEffectManagerTest, SettingsTheLibraryRefusesMakeNoManager) {
  hxsl::SeSettings tooMany = GameSettings();
  // Only the 3D slot count departs from settings that are known to work, so the refusal can come
  // from nothing else.
  tooMany.slots3D = 209;
  EXPECT_EQ(hxgl::CSoundEffectManager::Create(device_, tooMany), nullptr);
  EXPECT_EQ(hxgl::CSoundEffectManager::Create(nullptr, GameSettings()), nullptr);
  EXPECT_EQ(allocator_.LiveBlocks(), 1);
}

}  // namespace
