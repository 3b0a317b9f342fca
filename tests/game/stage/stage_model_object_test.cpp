// The stage model and cloth objects: their pools and defaults, binding
// without taking the model set's references, the draw arena, the cloth
// release of an object set entry, the instance-context tables and the
// motion binding.

#include "game/stage/stage_model_object.h"

#include <gtest/gtest.h>

#include <vector>

#include "engine/gfx/dx9_tex_context.h"
#include "engine/scene/model_data.h"
#include "game/stage/stage_object_set.h"
#include "game/stage/stage_render_handover.h"
#include "platform/testkit/sandbox.h"
#include "tests/engine/core/memory/system_fixture.h"
#include "tests/engine/gfx/recording_test_device.h"
#include "tests/engine/scene/model_test_support.h"
#include "tests/support/test_allocator.h"
#include "tools/data_writers/m1g_writer.h"

namespace {

void ExpectStageObjectDefaults(const CStageModelObject& object) {
  EXPECT_EQ(object.textureRequestId, -1);
  EXPECT_EQ(object.textureRequestSlot, -1);
  EXPECT_EQ(object.stencilValue, 255);
  EXPECT_EQ(object.stencilEnable, 0);
  EXPECT_EQ(object.overrideList, nullptr);
  EXPECT_EQ(object.overrideIndex, 0);
  EXPECT_EQ(object.emissionEnable, 0);
  EXPECT_FLOAT_EQ(object.emissionA, 0.0f);
  for (float c : object.materialColour) EXPECT_FLOAT_EQ(c, 1.0f);
  for (float c : object.controllerColour) EXPECT_FLOAT_EQ(c, 1.0f);
}

TEST(StageModelObjectPoolTest, PoolsHoldConstructedObjectsAndARefusedBlockHoldsNothing) {
  TestAllocator allocator;
  CStageModelObject* models = CreateStageModelObjectPool(&allocator);
  ASSERT_NE(models, nullptr);
  ExpectStageObjectDefaults(models[0]);
  ExpectStageObjectDefaults(models[kStageModelObjectCount - 1]);
  EXPECT_EQ(models[0].secondStateIndex, -1);
  CStageClothModelObject* cloths = CreateStageClothObjectPool(&allocator);
  ASSERT_NE(cloths, nullptr);
  EXPECT_EQ(cloths[63].skinning, 1);
  EXPECT_EQ(cloths[63].word, -1);
  EXPECT_EQ(cloths[63].stencilValue, 255);
  EXPECT_EQ(allocator.Tags().front().kind, kGameWorkTag.kind);
  DestroyStageModelObjectPool(models, &allocator);
  DestroyStageClothObjectPool(cloths, &allocator);
  EXPECT_EQ(allocator.LiveBlocks(), 0);

  allocator.RefuseAllocation(1);
  EXPECT_EQ(CreateStageModelObjectPool(&allocator), nullptr);
  EXPECT_EQ(CreateStageModelObjectPool(nullptr), nullptr);
  EXPECT_EQ(allocator.LiveBlocks(), 0);
}

TEST(StageModelObjectTest, StencilOverrideAndResetSettings) {
  CStageModelObject object;
  SetStageModelStencil(&object, 0);
  EXPECT_EQ(object.stencilValue, 0);
  EXPECT_EQ(object.stencilEnable, 1);

  CStageClothModelObject cloth;
  SetStageClothStencilOne(&cloth);
  EXPECT_EQ(cloth.stencilValue, 1);
  EXPECT_EQ(cloth.stencilEnable, 1);

  TestAllocator allocator;
  hxgl::CDX9TexContext* context = hxgl::CDX9TexContext::Create(&allocator, 2);
  ASSERT_NE(context, nullptr);
  SetStageModelTextureOverride(&object, context);
  object.overrideIndex = 1;
  SetStageModelTextureOverride(&object, context);
  EXPECT_EQ(object.overrideList, context);
  EXPECT_EQ(object.overrideIndex, 0);

  object.emissionEnable = 1;
  object.emissionA = 3.0f;
  object.materialColour[2] = 0.5f;
  object.controllerColour[7] = 0.25f;
  object.textureRequestId = 4;
  object.textureRequestSlot = 2;
  ResetStageModelObject(&object);
  // The switch stays as it was; the value goes back to none.
  EXPECT_EQ(object.stencilEnable, 1);
  object.stencilEnable = 0;
  ExpectStageObjectDefaults(object);
  context->Destroy();
}

TEST(StageModelObjectTest, BindingAndReleaseLeaveTheModelSetsReferences) {
  TestAllocator allocator;
  hxgl::CDX9TexContext* context = hxgl::CDX9TexContext::Create(&allocator, 1);
  ASSERT_NE(context, nullptr);
  int value = 7;
  CStageModelObject object;
  object.stencilValue = 3;
  BindStageModelObject(&object, nullptr, context, &value);
  EXPECT_EQ(object.textureSet, context);
  EXPECT_EQ(object.modelValue, &value);
  EXPECT_EQ(object.stencilValue, 255);
  object.textureRequestId = 9;
  hxgl::S_MATRIX44 bones[3];
  object.SetBoneMatrices(bones, 2);
  object.ReleaseResources();
  // The bones were the old model's: a larger one must not be posed there.
  EXPECT_EQ(object.GetBoneMatrices(), nullptr);
  EXPECT_EQ(object.GetBoneCount(), 0);
  EXPECT_EQ(object.textureSet, nullptr);
  EXPECT_EQ(object.modelValue, nullptr);
  EXPECT_EQ(object.textureRequestId, -1);
  // Binding again and resetting dropped nothing: the context still has the
  // model set's one reference.
  BindStageModelObject(&object, nullptr, context, &value);
  ResetStageModelObject(&object);
  EXPECT_EQ(context->DropRef(), 1);
  context->Destroy();
}

TEST(StageDrawArenaTest, TakesAreAlignedAndAnExactFitIsTheLastOne) {
  alignas(16) uint8_t storage[96];
  StageDrawArena arena;
  arena.base = storage;
  arena.capacity = 80;
  void* a = arena.Take(4);
  ASSERT_EQ(a, storage);
  void* b = arena.Take(64);  // starts at 16, ends at 80: an exact fit
  EXPECT_EQ(b, storage + 16);
  EXPECT_EQ(arena.used, 80u);
  EXPECT_EQ(arena.Take(1), nullptr);
  EXPECT_EQ(arena.used, 80u);
  StageDrawArena empty;
  EXPECT_EQ(empty.Take(1), nullptr);
}

TEST(StageModelObjectTest, ReleasingAnEntryClothObject) {
  StageObjectSet set;
  StageObjectEntry entry;
  // Index -1 does nothing (and needs no pools).
  ReleaseEntryClothObject(&set, &entry);
  EXPECT_EQ(entry.clothObject, -1);

  TestAllocator allocator;
  StageModelObjectPools pools;
  pools.cloths = CreateStageClothObjectPool(&allocator);
  ASSERT_NE(pools.cloths, nullptr);
  set.modelObjects = &pools;
  pools.cloths[5].word = 12;  // not in use: left alone
  entry.clothObject = 5;
  ReleaseEntryClothObject(&set, &entry);
  EXPECT_EQ(entry.clothObject, -1);
  EXPECT_EQ(pools.cloths[5].word, 12);
  // An index outside the pool only forgets the index.
  entry.clothObject = kStageClothObjectCount;
  ReleaseEntryClothObject(&set, &entry);
  EXPECT_EQ(entry.clothObject, -1);
  DestroyStageClothObjectPool(pools.cloths, &allocator);
}

// Objects bound to a model written by the project's own writer.
class StageModelObjectModelTest : public ::testing::Test {
 protected:
  void SetUp() override {
    device_ = MakeRecordingTestDevice("StageModelObjectModelTest", 64, 64);
    ASSERT_NE(device_, nullptr);
    model_ = hxgl::test::LoadTestModel(datawriters::SampleM1g(), device_, &allocator_);
    ASSERT_NE(model_, nullptr);
  }
  void TearDown() override {
    if (model_ != nullptr) model_->Release();
    while (hxgl::GetGraphicsDevice() != nullptr) hxgl::GetGraphicsDevice()->Release();
  }

  pf::testkit::Sandbox sandbox_;
  SystemArena system_;
  TestAllocator allocator_;
  hxgl::CDX9GraphicsDevice* device_ = nullptr;
  hxgl::CModelData* model_ = nullptr;
};

TEST_F(StageModelObjectModelTest, DrawBuffersFollowTheFirstMeshGroup) {
  const hxgl::S_MESH_GROUP* group = model_->GetGroup(0);
  ASSERT_NE(group, nullptr);
  const uint32_t meshes = group->c1 + group->c2;
  const bool skinned = group->skeleton != nullptr;
  std::vector<uint8_t> storage(4096 + 16);
  StageDrawArena arena;
  arena.base = reinterpret_cast<uint8_t*>((reinterpret_cast<uintptr_t>(storage.data()) + 15) & ~uintptr_t{15});
  arena.capacity = 4096;
  arena.defaultState.words[0] = 0xD;
  hxgl::S_MODEL_RECORD64 state{};
  state.words[0] = 0x5;
  CStageModelObject object;
  BindStageModelObject(&object, model_, nullptr, nullptr);
  ASSERT_TRUE(AllocateModelDrawBuffers(&arena, &object, &state));
  ASSERT_NE(object.materialState, nullptr);
  EXPECT_EQ(object.materialRecordCount, meshes);
  if (skinned) {
    ASSERT_NE(object.secondMaterialState, nullptr);
    EXPECT_EQ(object.secondMaterialState->words[0], 0x5u);
    EXPECT_EQ(object.materialState->words[0], 0xDu);
    EXPECT_EQ(object.secondStateIndex, -1);
  } else {
    EXPECT_EQ(object.materialState->words[0], 0x5u);
  }
  // An arena with room only for the first buffer: the per-material one is
  // refused when the group has meshes.
  StageDrawArena small;
  small.base = arena.base;
  small.capacity = 64;
  EXPECT_EQ(AllocateModelDrawBuffers(&small, &object, &state), meshes == 0);
  object.ReleaseResources();
}

TEST_F(StageModelObjectModelTest, MotionBindingClampsTheFrameOnce) {
  CStageModelObject object;
  StageModelMotionSource motion{model_, 0, 10};
  // No model data yet, or frame 0: nothing bound.
  EXPECT_FALSE(BindStageModelMotion(&object, &motion, 4));
  BindStageModelObject(&object, model_, nullptr, nullptr);
  EXPECT_FALSE(BindStageModelMotion(&object, &motion, 0));
  EXPECT_TRUE(BindStageModelMotion(&object, &motion, 40));
  EXPECT_EQ(object.motionFrame, 9);
  // Bound: true at once, even for frame 0, and the frame stays.
  EXPECT_TRUE(BindStageModelMotion(&object, &motion, 0));
  EXPECT_EQ(object.motionFrame, 9);
  object.ReleaseResources();
}

TEST_F(StageModelObjectModelTest, InstanceContextTables) {
  struct Case {
    int32_t motion;
    int32_t frameCount;
    int32_t frames;
    int32_t perRow;  // contexts made per row
  };
  const Case cases[] = {
      {-1, 10, 20, 0},  // no motion: nothing
      {0, 1, 20, 0},    // one frame: no steps to divide by
      {0, 5, 8, 3},     // 8 / 4 + 1
      {0, 2, 40, 5},    // 41 would run past the row's five
  };
  for (const Case& c : cases) {
    StageModelMotionSource motion{model_, c.motion, c.frameCount};
    StageInstanceContextTable table;
    table.frames = 99;
    const bool made = CreateInstanceContextTable(c.frames, &table, &motion, &allocator_);
    int32_t count = 0;
    for (auto& group : table.contexts) {
      for (auto& row : group) {
        for (hxgl::CModelInstanceContext* context : row) count += context != nullptr ? 1 : 0;
      }
    }
    EXPECT_TRUE(made) << c.frames;
    EXPECT_EQ(count, c.perRow * kInstanceTableGroups * kInstanceTableRows) << c.frames;
    if (c.perRow == 0) {
      EXPECT_EQ(table.frames, 0);
    }
    ReleaseInstanceContextTable(&table);
    EXPECT_EQ(table.frames, 0);
    EXPECT_EQ(table.lastFrame, 0);
    for (auto& group : table.contexts) {
      for (auto& row : group) {
        for (hxgl::CModelInstanceContext* context : row) EXPECT_EQ(context, nullptr);
      }
    }
  }
  // A context that cannot be made fails the table; what was made is given
  // back by the release.
  const int32_t live = allocator_.LiveBlocks();
  StageModelMotionSource motion{model_, 0, 5};
  StageInstanceContextTable table;
  allocator_.RefuseAllocation(4);
  EXPECT_FALSE(CreateInstanceContextTable(8, &table, &motion, &allocator_));
  ReleaseInstanceContextTable(&table);
  EXPECT_EQ(allocator_.LiveBlocks(), live);
}

TEST_F(StageModelObjectModelTest, InstanceContextsGoToThePartAndItsModelsListOfSixteen) {
  CStageModelObject object;
  BindStageModelObject(&object, model_, nullptr, nullptr);
  const StageModelMotionSource motion{model_, 0, 5};
  std::vector<StageObjectEntry> entries(2);
  StageObjectGroup group;
  group.firstEntry = entries.data();
  group.entryCount = 2;
  StageModelInstanceList list;
  const StageInstanceResource resource{&object, &motion, 3, 8, &allocator_};
  const int32_t live = allocator_.LiveBlocks();

  // Outside the group's entries: nothing made.
  EXPECT_FALSE(AddStageInstanceContext(2, &group, &list, resource));
  EXPECT_FALSE(AddStageInstanceContext(-1, &group, &list, resource));
  // A motion that cannot be bound (an object without a model).
  CStageModelObject unbound;
  StageInstanceResource unboundResource = resource;
  unboundResource.object = &unbound;
  EXPECT_FALSE(AddStageInstanceContext(1, &group, &list, unboundResource));
  // No room for the table, or for one of its contexts: nothing kept.
  allocator_.RefuseAllocation(1);
  EXPECT_FALSE(AddStageInstanceContext(1, &group, &list, resource));
  allocator_.RefuseAllocation(3);
  EXPECT_FALSE(AddStageInstanceContext(1, &group, &list, resource));
  EXPECT_EQ(allocator_.LiveBlocks(), live);
  EXPECT_EQ(list.count, 0);
  EXPECT_EQ(entries[1].instanceContexts, nullptr);

  ASSERT_TRUE(AddStageInstanceContext(1, &group, &list, resource));
  EXPECT_EQ(object.motionFrame, 3);
  ASSERT_EQ(list.count, 1);
  EXPECT_EQ(entries[1].instanceContexts, list.contexts[0]);
  EXPECT_EQ(list.contexts[0]->frames, 8);
  EXPECT_EQ(entries[0].instanceContexts, nullptr);

  // A list of sixteen takes no more.
  list.count = kStageModelInstanceContexts;
  EXPECT_FALSE(AddStageInstanceContext(0, &group, &list, resource));
  EXPECT_EQ(entries[0].instanceContexts, nullptr);
  list.count = 1;

  ReleaseStageModelInstanceList(&list, &allocator_);
  EXPECT_EQ(list.count, 0);
  EXPECT_EQ(list.contexts[0], nullptr);
  EXPECT_EQ(allocator_.LiveBlocks(), live);
  object.ReleaseResources();
}

}  // namespace
