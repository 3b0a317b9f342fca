// The actor render objects: their start values, the per-frame setters
// writing only the block being built, the pool take and the release that
// gives the block back clean, the cloth binding, and the dirt object's
// textures handed to the dirt shader.

#include "game/actor/core/act_main_model_object.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "engine/core/memory/program_heap.h"
#include "engine/gfx/dx9_tex_context.h"
#include "engine/gfx/dx9_tex_slot.h"
#include "engine/gfx/shader.h"
#include "engine/physics/cloth/cloth_model_object.h"
#include "engine/physics/cloth/cloth_set.h"
#include "game/actor/core/actor_shader_entries.h"
#include "game/actor/core/actor_shaders.h"
#include "game/render/frame/render_queue.h"
#include "tests/engine/core/memory/system_fixture.h"
#include "tests/engine/physics/cloth/cloth_test_support.h"
#include "tests/support/test_allocator.h"
#include "tools/data_writers/lhsq_writer.h"

namespace {

// A free list of `count` blocks as the work memory lays it out: each free
// block's first word links to the next.
class BlockPool {
 public:
  explicit BlockPool(int32_t count) : blocks_(count) {
    for (int32_t i = count - 1; i >= 0; --i) {
      void* block = blocks_[i].bytes;
      std::memcpy(block, &queue.freeList, sizeof(void*));
      queue.freeList = block;
    }
  }
  void* Block(int32_t i) { return blocks_[i].bytes; }

  ModelObjectReleaseQueue queue;  // never started: releases are immediate

 private:
  struct alignas(16) Storage {
    uint8_t bytes[kLargestRenderObjectSize];
  };
  std::vector<Storage> blocks_;
};

void ExpectNoSlots(const CActMainModelObject& object) {
  for (int32_t f = 0; f < kActorFrameBuffers; ++f) {
    SCOPED_TRACE(f);
    EXPECT_EQ(object.stencilTag[f], 0);
    EXPECT_EQ(object.rimSlot[f], kNoActorParamRow);
    EXPECT_EQ(object.shadeSlot[f], kNoActorParamRow);
    EXPECT_EQ(object.colourIndex[f], kNoColourIndex);
    EXPECT_EQ(object.blendSlot[f], kNoActorParamRow);
    EXPECT_EQ(object.controllerSlot[f], kNoActorParamRow);
  }
}

TEST(ActMainModelObjectTest, ThePoolMakesEitherKindUntilItIsEmptyAndTakesReleasedBlocksBack) {
  BlockPool pool(2);
  CActMainModelObject* dirty = TakeRenderObject(&pool.queue, true);
  CActMainModelObject* plain = TakeRenderObject(&pool.queue, false);
  ASSERT_NE(dirty, nullptr);
  ASSERT_NE(plain, nullptr);
  EXPECT_EQ(static_cast<void*>(dirty), pool.Block(0));
  EXPECT_EQ(static_cast<void*>(plain), pool.Block(1));
  EXPECT_EQ(TakeRenderObject(&pool.queue, false), nullptr);
  EXPECT_EQ(TakeRenderObject(nullptr, false), nullptr);

  struct Case {
    CActMainModelObject* object;
    bool dirt;
  };
  for (const Case& c : {Case{dirty, true}, Case{plain, false}}) {
    SCOPED_TRACE(c.dirt);
    EXPECT_EQ(c.object->HasDirt(), c.dirt);
    EXPECT_EQ(dynamic_cast<CActDirtModelObject*>(c.object) != nullptr, c.dirt);
    ExpectNoSlots(*c.object);
  }
  auto* dirt = static_cast<CActDirtModelObject*>(dirty);
  for (uint8_t slot : dirt->dirtSlot) EXPECT_EQ(slot, kNoActorParamRow);
  EXPECT_EQ(dirt->cloth, nullptr);

  // A used object goes back to the list whole: the next take is that block,
  // made anew with every slot none.
  plain->SetStencilTag(3);
  plain->SetColourIndex(12);
  ReleaseModelObject(&pool.queue, plain);
  CActMainModelObject* again = TakeRenderObject(&pool.queue, true);
  EXPECT_EQ(static_cast<void*>(again), pool.Block(1));
  ExpectNoSlots(*again);
  EXPECT_TRUE(again->HasDirt());
}

TEST(ActMainModelObjectTest, SettersWriteOnlyTheBlockBeingBuilt) {
  SystemArena system;
  CActDirtModelObject object;
  // Without a render queue the stepping side builds block 0.
  object.SetRimSlot(4);
  object.SetDirtSlot(9);
  EXPECT_EQ(object.rimSlot[0], 4);
  EXPECT_EQ(object.dirtSlot[0], 9);

  constexpr uint32_t kHeapBytes = 1024 * 1024;
  std::unique_ptr<uint8_t[]> heap(new uint8_t[kHeapBytes]);
  ASSERT_TRUE(GetProgramHeap().heap.Init(heap.get(), kHeapBytes));
  RenderQueue* queue = CreateRenderQueue();
  ASSERT_NE(queue, nullptr);
  const uint32_t built = queue->GetWriteIndex();
  object.SetStencilTag(7);
  object.SetRimSlot(1);
  object.SetShadeSlot(2);
  object.SetColourIndex(899);
  object.SetBlendSlot(5);
  object.SetControllerSlot(6);
  object.SetDirtSlot(8);
  DestroyRenderQueue();
  GetProgramHeap().heap.Init(nullptr, 0);

  for (uint32_t f = 0; f < kActorFrameBuffers; ++f) {
    SCOPED_TRACE(f);
    const bool mine = f == built;
    EXPECT_EQ(object.stencilTag[f], mine ? 7 : 0);
    EXPECT_EQ(object.shadeSlot[f], mine ? 2 : kNoActorParamRow);
    EXPECT_EQ(object.colourIndex[f], mine ? 899 : kNoColourIndex);
    EXPECT_EQ(object.blendSlot[f], mine ? 5 : kNoActorParamRow);
    EXPECT_EQ(object.controllerSlot[f], mine ? 6 : kNoActorParamRow);
    if (f != 0) {
      EXPECT_EQ(object.rimSlot[f], mine ? 1 : kNoActorParamRow);
      EXPECT_EQ(object.dirtSlot[f], mine ? 8 : kNoActorParamRow);
    }
  }
  // Block 0 keeps what was set before the queue existed.
  if (built != 0) {
    EXPECT_EQ(object.rimSlot[0], 4);
  }
}

TEST(ActMainModelObjectTest, TheMainObjectHasNoDirtToSetOrApply) {
  CActMainModelObject object;
  object.SetDirtSlot(3);
  object.SetDirtSource(nullptr);
  object.ApplyDrawParams(nullptr, nullptr, nullptr, 0);
  EXPECT_FALSE(object.HasDirt());
  ExpectNoSlots(object);
}

TEST(ActMainModelObjectTest, ClothIsBoundToTheObjectAndFreedWithItsRelease) {
  TestAllocator allocator;
  {
    cloth_test::ClothModelSpec spec;
    spec.verlets = 2;
    hxgl::CModelData* data = cloth_test::LoadClothModel(spec, &allocator);
    ASSERT_NE(data, nullptr);
    hxgl::CModelObject source;
    cloth_test::FakeModelAttachment owner;
    source.SetModelData(data);
    hxgl::ClothSet* first = hxgl::ClothSet::Create(&allocator, &source, &owner);
    hxgl::ClothSet* second = hxgl::ClothSet::Create(&allocator, &source, &owner);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    const int32_t withBoth = allocator.LiveBlocks();

    BlockPool pool(1);
    CActMainModelObject* object = TakeRenderObject(&pool.queue, false);
    ASSERT_NE(object, nullptr);
    AttachClothInstance(object, first);
    EXPECT_EQ(object->cloth, first);
    EXPECT_EQ(first->owner, object);
    // The same set again stays; another one takes the first one's place
    // and the first is freed.
    AttachClothInstance(object, first);
    EXPECT_EQ(allocator.LiveBlocks(), withBoth);
    AttachClothInstance(object, second);
    EXPECT_EQ(object->cloth, second);
    EXPECT_EQ(second->owner, object);
    EXPECT_LT(allocator.LiveBlocks(), withBoth);
    const int32_t withSecond = allocator.LiveBlocks();

    ReleaseModelObject(&pool.queue, object);
    EXPECT_LT(allocator.LiveBlocks(), withSecond);
    CActMainModelObject* again = TakeRenderObject(&pool.queue, false);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->cloth, nullptr);
    AttachClothInstance(again, nullptr);
    AttachClothInstance(nullptr, nullptr);
    source.ReleaseResources();
    data->Release();
  }
  EXPECT_EQ(allocator.LiveBlocks(), 0);
}

// The dirt object on a dirt entry of a draw set in render mode 2: its dirt
// row of the drawn block and its two textures reach the dirt shader.
class DirtObjectTest : public ::testing::Test {
 protected:
  void SetUp() override {
    library_ = datawriters::BuildLhsq({});
    shader_ = static_cast<CActDirtShader*>(
        CreateDecoratedShaderFromBytesC(library_.data(), static_cast<uint32_t>(library_.size()), true));
    ASSERT_NE(shader_, nullptr);
    set_ = std::make_unique<ActorDrawSet>();
    set_->shaderMode = 2;
    ActorShaderEntry& entry = set_->entries[kDirtEntry];
    entry.shader = shader_;
    entry.type = 5;
    entry.flags = kActorEntryDirt;
    SetUpActorShaderEntry(&entry, 0);
    ASSERT_GE(entry.paramHandleA, 0);
  }
  void TearDown() override {
    set_->entries[kDirtEntry] = ActorShaderEntry{};
    object_.SetDirtSource(nullptr);
    object_.textureSet = nullptr;
    for (hxgl::CDX9TexContext* list : lists_) list->Destroy();
    if (shader_ != nullptr) shader_->Release();
  }
  // A list of `count` slots, each aimed at a texture of its own.
  hxgl::CDX9TexContext* List(uint32_t count) {
    hxgl::CDX9TexContext* list = hxgl::CDX9TexContext::Create(hxgl::GetSystemAllocator(), count);
    for (uint32_t i = 0; i < count; ++i) list->SetSlot(i, &textures_[i]);
    lists_.push_back(list);
    return list;
  }
  float DirtRate() const {
    float v;
    std::memcpy(&v, shader_->ownBlock->Entries()[0].value, 4);
    return v;
  }

  static constexpr int32_t kDirtEntry = 15;
  SystemArena system_;
  std::vector<uint8_t> library_;
  CActDirtShader* shader_ = nullptr;
  std::unique_ptr<ActorDrawSet> set_;
  CActDirtModelObject object_;
  hxgl::S_DX9_GD_TEX_SLOT textures_[6];
  std::vector<hxgl::CDX9TexContext*> lists_;
};

TEST_F(DirtObjectTest, TheFifthModelTextureTilesAndTheDirtSourceMasks) {
  set_->frames[1].dirt[3] = {0.5f, 0.0f, 0.0f, 0.0f};
  object_.dirtSlot[1] = 3;
  struct Case {
    uint32_t modelTextures;  // 0: no list
    uint32_t dirtTextures;   // 0: an empty dirt source
    bool tile;
    bool mask;
  };
  const Case cases[] = {{4, 1, false, true}, {5, 1, true, true}, {6, 0, true, false}, {0, 2, false, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.modelTextures);
    object_.textureSet = c.modelTextures != 0 ? List(c.modelTextures) : nullptr;
    object_.SetDirtSource(List(c.dirtTextures));
    shader_->dirtTileTexture = shader_->dirtMaskTexture = &textures_[5];
    object_.ApplyDrawParams(set_.get(), shader_, nullptr, 4);  // block 4 mod 3
    EXPECT_EQ(DirtRate(), 0.5f);
    EXPECT_EQ(shader_->dirtTileTexture, c.tile ? &textures_[kDirtTileTextureIndex] : nullptr);
    EXPECT_EQ(shader_->dirtMaskTexture, c.mask ? &textures_[0] : nullptr);
  }
}

TEST_F(DirtObjectTest, ADirtObjectWithoutARowDrawsCleanNotWithThePreviousActorsDirt) {
  set_->frames[1].dirt[3] = {0.5f, 0.0f, 0.0f, 0.0f};
  object_.dirtSlot[1] = 3;
  object_.textureSet = List(5);
  object_.SetDirtSource(List(1));
  object_.ApplyDrawParams(set_.get(), shader_, nullptr, 1);
  ASSERT_EQ(DirtRate(), 0.5f);
  ASSERT_NE(shader_->dirtMaskTexture, nullptr);

  // The next actor on the shared shader got no row this block (the table
  // was full): no dirt rate, and none of the first actor's textures, whose
  // list may be gone by the time the shader binds them.
  CActDirtModelObject next;
  next.textureSet = List(5);
  next.SetDirtSource(List(1));
  next.ApplyDrawParams(set_.get(), shader_, nullptr, 1);
  EXPECT_EQ(DirtRate(), 0.0f);
  EXPECT_EQ(shader_->dirtTileTexture, nullptr);
  EXPECT_EQ(shader_->dirtMaskTexture, nullptr);
  next.SetDirtSource(nullptr);
  next.textureSet = nullptr;
}

TEST_F(DirtObjectTest, TheDrawnActorsDirtTexturesReachTheDirtSamplersPastItsMaterial) {
  // A pass naming both dirt samplers, at stages 5 and 6.
  datawriters::LhsqLibrary lib;
  lib.passes = {{-1, -1, 0, {{0, 0, 5, -1, "dirtTile"}, {0, 0, 6, -1, "dirtMask"}}}};
  const std::vector<uint8_t> bytes = datawriters::BuildLhsq(lib);
  auto* shader = static_cast<CActDirtShader*>(
      CreateDecoratedShaderFromBytesC(bytes.data(), static_cast<uint32_t>(bytes.size()), true));
  ASSERT_NE(shader, nullptr);
  set_->entries[kDirtEntry].shader = shader;
  set_->frames[0].dirt[2] = {0.5f, 0.0f, 0.0f, 0.0f};
  CActDirtModelObject first;
  CActDirtModelObject second;
  first.dirtSlot[0] = second.dirtSlot[0] = 2;
  first.textureSet = List(5);
  first.SetDirtSource(List(1));
  second.textureSet = List(6);
  second.SetDirtSource(List(2));
  const hxgl::S_SHADER_MATERIAL_TEXTURES material{};
  // Two actors drawn in one pass of the shared shader, each after its
  // values went in, each with its material sent before its mesh.
  shader->Begin();
  shader->BeginPass(0);
  for (CActDirtModelObject* object : {&first, &second}) {
    object->ApplyDrawParams(set_.get(), shader, nullptr, 0);
    shader->SetMaterialDesc(&material, object->textureSet, 0);
    shader->CommitChanges();
    EXPECT_EQ(shader->stageTextures[5], reinterpret_cast<uintptr_t>(object->textureSet->GetSlot(4)));
    EXPECT_EQ(shader->stageTextures[6], reinterpret_cast<uintptr_t>(object->dirtSource->GetSlot(0)));
  }
  shader->EndPass();
  shader->End();
  set_->entries[kDirtEntry].shader = shader_;
  for (CActDirtModelObject* object : {&first, &second}) {
    object->SetDirtSource(nullptr);
    object->textureSet = nullptr;
  }

  // Their lists may be gone by a later run of the shader: one that draws
  // no dirt object binds none of their textures.
  shader->Begin();
  shader->BeginPass(0);
  shader->SetMaterialDesc(&material, nullptr, 0);
  shader->CommitChanges();
  EXPECT_EQ(shader->stageTextures[5], 0u);
  EXPECT_EQ(shader->stageTextures[6], 0u);
  shader->EndPass();
  shader->End();
  shader->Release();
}

TEST_F(DirtObjectTest, TheDirtSourceIsHeldUntilReplacedOrReleased) {
  hxgl::CDX9TexContext* list = List(1);
  object_.SetDirtSource(list);
  EXPECT_EQ(list->GetRefCount(), 2);
  object_.SetDirtSource(nullptr);
  EXPECT_EQ(list->GetRefCount(), 1);
  object_.SetDirtSource(list);
  object_.ReleaseOwnedParts();
  EXPECT_EQ(object_.dirtSource, nullptr);
  EXPECT_EQ(list->GetRefCount(), 1);
}

}  // namespace
