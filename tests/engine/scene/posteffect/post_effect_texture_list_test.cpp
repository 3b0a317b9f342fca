/*
 * Takes a two-entry texture list, built in memory the test owns, through filling, refusal when
 * full, replacement by id, lookup and release. The reference counts of two textures show which
 * entries hold them.
 */
#include "engine/scene/posteffect/post_effect_texture_list.h"

#include <gtest/gtest.h>

#include <vector>

#include "engine/gfx/dx9_texture.h"
#include "engine/scene/posteffect/hash_name.h"
#include "tests/engine/gfx/gfx_device_fixture.h"

namespace hxgl {
namespace {

class PostEffectTextureListTest : public test::GfxDeviceTest {};

TEST_F(PostEffectTextureListTest, SetReplacesByIdAndHoldsReferences) {
  ASSERT_NE(MakeDevice(), nullptr);
  CDX9Texture* a = device_->CreateSurfaceTexture(64, 64, 1, 1, 0, 0);
  CDX9Texture* b = device_->CreateSurfaceTexture(32, 32, 1, 1, 0, 0);
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  std::vector<uint8_t> memory(CPostEffectTextureList::SizeFor(2) + 16);
  // Rounds up to a 16-byte boundary: a remainder of 8 adds 8, a remainder of 0 adds (16 - 0) % 16
  // = 0. The 16 spare bytes allocated above cover the shift.
  void* aligned = memory.data() + (16 - reinterpret_cast<uintptr_t>(memory.data()) % 16) % 16;
  CPostEffectTextureList* list = CPostEffectTextureList::Construct(aligned, 2);
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(FindTextureById(list, CPostEffectTextureList::kUnusedId), nullptr);

  EXPECT_TRUE(list->Set(3, "texScene", a, "INPUT_SCENE"));
  EXPECT_TRUE(list->Set(5, "texWork", a, nullptr));
  // One from creation plus one for each of the two entries.
  EXPECT_EQ(a->GetRefCount(), 3);
  EXPECT_FALSE(list->Set(7, "texMore", b, nullptr));  // full
  EXPECT_EQ(b->GetRefCount(), 1);
  EXPECT_TRUE(list->Set(5, "texWork2", b, nullptr));  // replaces, no new entry
  EXPECT_EQ(list->Used(), 2u);
  EXPECT_EQ(a->GetRefCount(), 2);
  EXPECT_EQ(b->GetRefCount(), 2);
  EXPECT_EQ(FindTextureById(list, 5), b);
  EXPECT_EQ(FindTextureById(list, 3), a);
  EXPECT_EQ(FindTextureById(list, 4), nullptr);
  EXPECT_EQ(list->Find(5)->nameHash, HashName("texWork2"));
  ASSERT_NE(list->FindBySemantic(HashName("INPUT_SCENE")), nullptr);
  EXPECT_EQ(list->FindBySemantic(HashName("INPUT_SCENE"))->id, 3u);
  // Entry 5 was set without a semantic, yet a zero hash does not find it.
  EXPECT_EQ(list->FindBySemantic(0), nullptr);

  list->Release();  // in place: drops the textures, frees nothing
  EXPECT_EQ(a->GetRefCount(), 1);
  EXPECT_EQ(b->GetRefCount(), 1);
  a->Release();
  b->Release();
}

}  // namespace
}  // namespace hxgl
