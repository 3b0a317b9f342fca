/*
 * Opens, reads and closes sandbox files through a file device built in a block the fixture
 * supplies. The tests walk one file object through its states (closed, open, closed again) and
 * check the result code of each call in each state, along with the separate error value passed
 * back by pointer. The last test checks the translation from device errors to Win32 codes on its
 * own.
 */
#include "sound/front_end/sound_stream_file.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "engine/core/files/file_device.h"
#include "platform/testkit/sandbox.h"

namespace {

class SoundStreamFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const FileDeviceConfig config{0x20002, 10, 2, 1, 0, 0};
    // The required size depends on the configuration, so the same configuration has to go to both
    // calls.
    const uint32_t size = hxgl::CFileDevice::GetRequiredSize(config);
    block_ = std::calloc(1, size);
    ASSERT_EQ(hxgl::CFileDevice::Create(block_, size, config, &device_), 0);
  }
  void TearDown() override {
    // The device lives inside the block, so its lock is deleted before the memory is freed. The
    // pointer stays null if the creation failed.
    if (device_ != nullptr) device_->DeleteLock();
    std::free(block_);
  }

  pf::testkit::Sandbox sandbox_{pf::testkit::Sandbox::Options{.clock = pf::ClockMode::kReal}};
  void* block_ = nullptr;
  hxgl::CFileDevice* device_ = nullptr;
};

TEST_F(SoundStreamFileTest, DeviceFilesOpenReadAndCloseThroughTheFileDevice) {
  ASSERT_TRUE(sandbox_.WriteFile("data/bgm.bin", "0123456789abcdef"));
  hxgl::CSoundStreamFile file(device_);
  uint32_t error = 99;
  EXPECT_EQ(file.OpenByName("G:\\missing.bin", &error), hxsl::kStrFileOpenFailed);
  EXPECT_NE(error, 0u);
  EXPECT_FALSE(file.IsOpen());
  // A file written under data/ in the sandbox is reached through drive G.
  ASSERT_EQ(file.OpenByName("G:\\bgm.bin", &error), hxsl::kStrFileOk);
  // Success clears the error value that the failed open left behind.
  EXPECT_EQ(error, 0u);
  EXPECT_TRUE(file.IsOpen());
  EXPECT_FALSE(file.IsMemory());
  EXPECT_EQ(file.GetSize(), 16u);
  EXPECT_EQ(file.GetKind(), hxsl::kStrFileFixedDrive);
  EXPECT_EQ(file.OpenByName("G:\\bgm.bin", &error), hxsl::kStrFileAlreadyOpen);
  char out[4] = {};
  // Reads take a length and then an absolute offset: 4 bytes from offset 10 of the 16 are "abcd".
  ASSERT_EQ(file.Read(out, 4, 10, &error), hxsl::kStrFileOk);
  EXPECT_EQ(std::string(out, 4), "abcd");
  // Offset 14 plus 4 bytes ends at 18, past the 16 in the file, so the read fails instead of
  // returning two bytes.
  EXPECT_EQ(file.Read(out, 4, 14, &error), hxsl::kStrFileReadFailed);
  EXPECT_EQ(file.Read(nullptr, 4, 0, &error), hxsl::kStrFileBadArgument);
  EXPECT_FALSE(file.IsInUse());  // a read holds its use only while it runs
  EXPECT_EQ(file.SetDeviceOption(5), hxsl::kStrFileBadArgument);
  EXPECT_EQ(file.SetDeviceOption(2), 0);
  EXPECT_EQ(file.Close(), hxsl::kStrFileOk);
  EXPECT_FALSE(file.IsOpen());
  // The object outlives its file: after Close, calls answer with a code for the closed state.
  EXPECT_EQ(file.Read(out, 4, 0, &error), hxsl::kStrFileNotOpen);
  EXPECT_EQ(file.SetDeviceOption(0), -6);
  EXPECT_EQ(file.GetDeviceState(), 2);
}

TEST_F(SoundStreamFileTest, WithoutAFileDeviceNothingOpens) {
  hxgl::CSoundStreamFile file;  // no system object, so no device
  uint32_t error = 0;
  EXPECT_EQ(file.OpenByName("G:\\bgm.bin", &error), hxsl::kStrFileNoDevice);
  EXPECT_EQ(file.OpenDevice(nullptr, 1, 5, &error), hxsl::kStrFileBadArgument);
}

TEST(SoundStreamFileErrors, DeviceErrorsMapToWin32Codes) {
  const struct {
    int32_t device;
    uint32_t win32;
  } cases[] = {{-34, 183}, {-26, 2}, {-24, 18}, {-5, 4}, {-1, 160}, {0, 0}, {-12, 1359}, {7, 1359}};
  for (const auto& c : cases) EXPECT_EQ(hxgl::FileDeviceErrorToWin32(c.device), c.win32) << c.device;
}

}  // namespace
