// The 2D shader record: its pixel shader from archive file 40 when the file
// holds code the device takes, an empty record otherwise, and a release that
// leaves nothing behind.

#include "game/ui/ui_pixel_shader.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "engine/gfx/dx9_graphics_device.h"
#include "game/data/archive/linkdata_archive.h"
#include "tests/engine/gfx/recording_test_device.h"
#include "tests/game/data/archive/archive_fixture.h"
#include "tests/game/ui/ui_shader_file_fixture.h"

namespace {

// One row of the test: what the archive holds for the file, whether a device exists, and whether a
// shader should result. Only good code together with a device gives one.
struct ShaderRecordCase {
  const char* name;
  // File 40's bytes; none: the archive does not hold the file.
  std::optional<std::vector<uint8_t>> file;
  bool device;
  bool wantShader;
};

// Keeps the first six bytes of the good code, so the data begins correctly and then breaks off.
std::vector<uint8_t> TruncatedBlob() {
  std::vector<uint8_t> blob = UiPixelShaderBlob();
  blob.resize(6);
  return blob;
}

class ShaderRecordTest : public ArchiveFixture, public ::testing::WithParamInterface<ShaderRecordCase> {
 protected:
  void SetUp() override {
    ArchiveFixture::SetUp();
    datawriters::LinkDataArchiveWriter archive;
    // The file before the shader's is stored in every case, so the archive is never empty and the
    // "missing" case lacks just the one file.
    archive.AddStored(kUiPixelShaderFile - 1, Bytes(16, 0));
    if (GetParam().file.has_value()) archive.AddStored(kUiPixelShaderFile, *GetParam().file);
    ASSERT_TRUE(WriteArchive(archive));
    ASSERT_TRUE(InitFileSystem());
    if (GetParam().device) {
      ASSERT_NE(MakeRecordingTestDevice("ShaderRecordTest"), nullptr);
    }
  }
  void TearDown() override {
    // The record goes before the device, since its shader was made by that device. The test body
    // has already released it, so a second release must do nothing.
    Release2DShaderRecord();
    ShutdownFileSystem();
    while (hxgl::GetGraphicsDevice() != nullptr) hxgl::GetGraphicsDevice()->Release();
  }
};

TEST_P(ShaderRecordTest, MakesTheShaderOnlyFromCodeTheDeviceTakes) {
  // Measured after SetUp, so what the file system and device took is not counted against the
  // record.
  const uint32_t freeBefore = Heap().GetFreeBytes();
  // Creation succeeds in every case; a missing or refused shader shows only in GetUiPixelShader
  // returning null.
  ASSERT_TRUE(Create2DShaderRecord());
  ShaderRecord2D* record = Get2DShaderRecord();
  ASSERT_NE(record, nullptr);
  EXPECT_EQ(GetUiPixelShader() != nullptr, GetParam().wantShader);
  ASSERT_TRUE(Create2DShaderRecord());
  EXPECT_EQ(Get2DShaderRecord(), record) << "a second creation keeps the record";
  Release2DShaderRecord();
  EXPECT_EQ(Get2DShaderRecord(), nullptr);
  EXPECT_EQ(GetUiPixelShader(), nullptr);
  EXPECT_EQ(Heap().GetFreeBytes(), freeBefore) << "the record and the file's read block go back";
}

INSTANTIATE_TEST_SUITE_P(
    Files, ShaderRecordTest,
    ::testing::Values(ShaderRecordCase{"valid", UiPixelShaderBlob(), true, true},
                      ShaderRecordCase{"missing", std::nullopt, true, false},
                      ShaderRecordCase{"garbage", std::vector<uint8_t>(64, 0xAB), true, false},
                      ShaderRecordCase{"truncated", TruncatedBlob(), true, false},
                      ShaderRecordCase{"empty", std::vector<uint8_t>{}, true, false},
                      ShaderRecordCase{"no device", UiPixelShaderBlob(), false, false}),
    [](const ::testing::TestParamInfo<ShaderRecordCase>& info) {
      // Test names allow only letters, digits and underscores, so "no device" becomes "no_device".
      std::string name = info.param.name;
      for (char& c : name) {
        if (c == ' ') c = '_';
      }
      return name;
    });

}  // namespace
