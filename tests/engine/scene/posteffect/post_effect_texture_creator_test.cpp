/*
 * Checks how the creator serves texture requests by kind: from a reusable pool, from fixed slots
 * or as a fresh texture each time. Requests go through Get, which stores each non-null result in
 * held_ so that its reference lasts until TearDown. That extra reference lets the tests compare
 * pointers and counts even after a slot has been given another texture. A pool texture, once
 * handed out, is not offered again until BeginFrame.
 */
#include "engine/scene/posteffect/post_effect_texture_creator.h"

#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "engine/gfx/dx9_texture.h"
#include "tests/engine/gfx/gfx_device_fixture.h"
#include "tests/support/test_allocator.h"

namespace hxgl {
namespace {

constexpr uint32_t kFormat = 1;         // 32-bit colour
constexpr uint32_t kBadFormat = 0xEE;   // no device format: creation fails

class PostEffectTextureCreatorTest : public test::GfxDeviceTest {
 protected:
  void SetUp() override {
    GfxDeviceTest::SetUp();
    ASSERT_NE(MakeDevice(), nullptr);
    creator_ = CPostEffectTextureCreator::Create(&allocator_, device_);
    ASSERT_NE(creator_, nullptr);
  }
  void TearDown() override {
    for (CDX9Texture* texture : held_) texture->Release();
    if (creator_ != nullptr) creator_->Release();
    // Counted only after the creator is released, since it was created with allocator_.
    EXPECT_EQ(allocator_.LiveBlocks(), 0);
    GfxDeviceTest::TearDown();
  }
  // A texture of `kind`, its reference kept until the end of the test.
  CDX9Texture* Get(uint32_t kind, uint32_t width = 64, uint32_t height = 32,
                   uint32_t format = kFormat, bool targetFlag = true) {
    CDX9Texture* texture = creator_->GetTexture(width, height, format, false, targetFlag, 0, kind);
    // Null is not stored because TearDown dereferences each entry. A texture returned twice is
    // stored twice, giving one Release for each reference obtained.
    if (texture != nullptr) held_.push_back(texture);
    return texture;
  }

  TestAllocator allocator_;
  CPostEffectTextureCreator* creator_ = nullptr;
  std::vector<CDX9Texture*> held_;
};

TEST_F(PostEffectTextureCreatorTest, PoolHandsOutDistinctTargetsPerPreparation) {
  CDX9Texture* a = Get(kPostEffectPoolKind);
  CDX9Texture* b = Get(kPostEffectPoolKind);
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  EXPECT_NE(a, b);
  EXPECT_EQ(a->slot.width, 64);
  EXPECT_EQ(a->slot.height, 32);
  EXPECT_EQ(creator_->FindTexture(64, 32, kFormat, false), nullptr);  // both in use
  creator_->BeginFrame();
  // FindTexture only looks: it returns a without marking it used, so the Get below still receives
  // a.
  EXPECT_EQ(creator_->FindTexture(64, 32, kFormat, false), a);
  EXPECT_EQ(creator_->FindTexture(64, 32, kFormat, true), nullptr);
  EXPECT_EQ(Get(kPostEffectPoolKind), a);
  EXPECT_EQ(Get(kPostEffectPoolKind), b);
  EXPECT_NE(Get(kPostEffectPoolKind, 32, 32), a);  // another size is another target
}

TEST_F(PostEffectTextureCreatorTest, FullPoolReplacesItsFirstSlot) {
  std::set<CDX9Texture*> seen;
  for (uint32_t i = 0; i < kPostEffectPoolSize; ++i) seen.insert(Get(kPostEffectPoolKind));
  ASSERT_EQ(seen.size(), kPostEffectPoolSize);
  // Stays valid after the replacement because held_ has its own reference.
  CDX9Texture* first = creator_->Slot(kPostEffectFixedSlots)->texture;
  CDX9Texture* extra = Get(kPostEffectPoolKind);
  ASSERT_NE(extra, nullptr);
  EXPECT_EQ(seen.count(extra), 0u);
  EXPECT_EQ(creator_->Slot(kPostEffectFixedSlots)->texture, extra);
  // The second texture obtained is still in the second slot, so the replacement touched one slot
  // only.
  EXPECT_EQ(creator_->Slot(kPostEffectFixedSlots + 1)->texture,
            *std::next(held_.begin(), 1));
  EXPECT_EQ(first->GetRefCount(), 1);  // the holder's own reference
}

TEST_F(PostEffectTextureCreatorTest, FixedSlots) {
  EXPECT_EQ(Get(1), nullptr);  // unmanaged and never filled
  CDX9Texture* scene = device_->CreateSurfaceTexture(128, 64, 1, kFormat, 0, 0);
  ASSERT_NE(scene, nullptr);
  ASSERT_TRUE(creator_->SetFixedSlot(0, scene, false));
  EXPECT_FALSE(creator_->SetFixedSlot(3, scene, false));
  EXPECT_EQ(Get(0, 16, 16), scene);  // unmanaged: whatever the request
  // A managed slot follows the request: 128x64 matches the scene texture and returns it, while
  // 32x32 does not, so a new texture takes the slot and the repeated request finds it.
  ASSERT_TRUE(creator_->SetFixedSlot(2, scene, true));
  EXPECT_EQ(Get(2, 128, 64), scene);
  CDX9Texture* replaced = Get(2, 32, 32);
  ASSERT_NE(replaced, nullptr);
  EXPECT_NE(replaced, scene);
  EXPECT_EQ(creator_->Slot(2)->texture, replaced);
  EXPECT_EQ(Get(2, 32, 32), replaced);
  scene->Release();
}

TEST_F(PostEffectTextureCreatorTest, NewKindAndOtherKinds) {
  CDX9Texture* a = Get(kPostEffectNewKind);
  CDX9Texture* b = Get(kPostEffectNewKind);
  CDX9Texture* plain = Get(kPostEffectNewKind, 64, 32, kFormat, false);
  ASSERT_NE(a, nullptr);
  ASSERT_NE(plain, nullptr);
  EXPECT_NE(a, b);
  EXPECT_EQ(a->GetRefCount(), 1);  // the creator keeps none
  EXPECT_NE(a->LevelSurface(0), nullptr);
  EXPECT_EQ(plain->LevelSurface(0), nullptr);
  EXPECT_EQ(Get(5), nullptr);
}

TEST_F(PostEffectTextureCreatorTest, FailedCreationLeavesTheSlot) {
  CDX9Texture* managed = Get(kPostEffectPoolKind);
  ASSERT_NE(managed, nullptr);
  ASSERT_TRUE(creator_->SetFixedSlot(1, managed, true));
  // Width and height match the texture in the slot and only the format differs, so a replacement
  // is attempted; its failure must keep the old texture.
  EXPECT_EQ(Get(1, 64, 32, kBadFormat), nullptr);
  EXPECT_EQ(creator_->Slot(1)->texture, managed);
  EXPECT_EQ(Get(kPostEffectPoolKind, 64, 32, kBadFormat), nullptr);
  EXPECT_EQ(creator_->Slot(kPostEffectFixedSlots)->texture, managed);
  // The first pool slot is in use, so the failed request had this one to fill; it stays empty.
  EXPECT_EQ(creator_->Slot(kPostEffectFixedSlots + 1)->texture, nullptr);
}

}  // namespace
}  // namespace hxgl
