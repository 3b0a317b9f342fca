// The model scenes' colour textures: what a creation leaves in the record,
// that a second creation starts afresh, and that a part that cannot be
// made leaves the record empty and not valid.

#include "game/app/colour_table_textures.h"

#include <gtest/gtest.h>

#include <string>

#include "engine/gfx/dx9_format_table.h"
#include "engine/gfx/dx9_graphics_device.h"
#include "engine/gfx/dx9_tex_context.h"
#include "engine/gfx/dx9_texture.h"
#include "tests/engine/core/memory/system_fixture.h"
#include "tests/engine/gfx/recording_test_device.h"

namespace {

class ColourTableTexturesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A window class per test: a class name is registered once.
    const std::string window = std::string("ColourTable") + testing::UnitTest::GetInstance()->current_test_info()->name();
    device_ = MakeRecordingTestDevice(window.c_str(), 64, 36);
    ASSERT_NE(device_, nullptr);
  }
  void TearDown() override {
    ReleaseColourTableTextures(&record_);
    while (hxgl::GetGraphicsDevice() != nullptr) hxgl::GetGraphicsDevice()->Release();
  }

  void ExpectEmpty() const {
    EXPECT_EQ(record_.target, nullptr);
    EXPECT_EQ(record_.table, nullptr);
    EXPECT_EQ(record_.context, nullptr);
    for (const int32_t id : record_.currentIds) EXPECT_EQ(id, -1);
    EXPECT_EQ(record_.valid, 0);
  }

  SystemArena system_;
  hxgl::CDX9GraphicsDevice* device_ = nullptr;
  ColourTableTextures record_;
};

TEST_F(ColourTableTexturesTest, ARenderTargetRowAFiveRowTableAndAContextAimedAtTheRow) {
  // Twice: the second creation gives the first set back and starts the ids
  // and the valid byte afresh.
  for (int32_t round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    record_.currentIds[0] = 7;
    record_.currentIds[2] = 9;
    record_.valid = 1;
    ASSERT_TRUE(CreateColourTableTextures(&record_, hxgl::kTexFormatA8R8G8B8));
    const hxgl::CDX9Texture* a = record_.target;
    const hxgl::CDX9Texture* b = record_.table;
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    ASSERT_NE(record_.context, nullptr);
    EXPECT_EQ(a->slot.width, 256);
    EXPECT_EQ(a->slot.height, 1);
    EXPECT_EQ(a->slot.LevelCount(), 1u);
    EXPECT_EQ(a->inTargetList, 1) << "A is drawn into";
    EXPECT_EQ(a->LevelSurfaceCount(), 1u);
    EXPECT_EQ(b->slot.width, 256);
    EXPECT_EQ(b->slot.height, 5);
    EXPECT_EQ(b->slot.LevelCount(), 1u);
    EXPECT_EQ(b->inTargetList, 0);
    EXPECT_EQ(a->slot.FormatCode(), hxgl::kTexFormatA8R8G8B8);
    EXPECT_EQ(b->slot.FormatCode(), hxgl::kTexFormatA8R8G8B8);
    // A new texture clamps U and V; the row wraps on all three axes and
    // reads as sRGB. B keeps the defaults.
    EXPECT_EQ(a->slot.sampler.address & 0x0FFFu, 0u);
    EXPECT_EQ(a->slot.sampler.srgbRead, 1);
    EXPECT_NE(b->slot.sampler.address & 0x0FFFu, 0u);
    EXPECT_EQ(b->slot.sampler.srgbRead, 0);
    EXPECT_EQ(record_.context->GetSlotCount(), 1u);
    EXPECT_EQ(record_.context->GetSlot(0), &a->slot);
    for (const int32_t id : record_.currentIds) EXPECT_EQ(id, -1);
    EXPECT_EQ(record_.valid, 0) << "nothing drawn into the row yet";
  }
  ReleaseColourTableTextures(&record_);
  ExpectEmpty();
}

TEST_F(ColourTableTexturesTest, WhatCannotBeMadeLeavesTheRecordEmptyAndNotValid) {
  // The asked-for code has no format on this engine: neither texture is
  // made, and the one that was is given back.
  record_.valid = 1;
  record_.currentIds[1] = 3;
  EXPECT_FALSE(CreateColourTableTextures(&record_));
  ExpectEmpty();
  // A set made before is given back by the failed creation too.
  ASSERT_TRUE(CreateColourTableTextures(&record_, hxgl::kTexFormatA8R8G8B8));
  EXPECT_FALSE(CreateColourTableTextures(&record_, kColourTableFormatCode));
  ExpectEmpty();
  // Without a device nothing is made.
  while (hxgl::GetGraphicsDevice() != nullptr) hxgl::GetGraphicsDevice()->Release();
  EXPECT_FALSE(CreateColourTableTextures(&record_, hxgl::kTexFormatA8R8G8B8));
  ExpectEmpty();
  EXPECT_FALSE(CreateColourTableTextures(nullptr));
}

}  // namespace
