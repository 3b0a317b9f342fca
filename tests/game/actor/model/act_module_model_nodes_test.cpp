// The model common module's node queries on a real model: the node count
// of the shown detail, and a node's world matrix through the model's node
// map, identity for what the map does not hold.

#include <gtest/gtest.h>

#include <vector>

#include "game/actor/core/model_object_release_queue.h"
#include "game/actor/model/act_module_model_common.h"
#include "tests/engine/gfx/gfx_device_fixture.h"
#include "tests/engine/scene/model_test_support.h"
#include "tests/support/test_allocator.h"
#include "tools/data_writers/m1g_writer.h"

namespace {

// Only the main model object matters to the node queries.
class NodeQueryModel : public CActModuleModelCommon {
 public:
  void BeginSkeletonCommands(ActorSkeletonContext*, int32_t) override {}
  void EnqueueClothAndPaletteOps(CActModelObjectBase*, ActorSkeletonContext*) override {}
  void InitDrawParameters() override {}
  void CreateModelObjects() override {}
  void ReleaseModelObjects() override {}
  void ResolveModelData() override {}
  void AllocateSecondFrameBlocks(FrameArena*) override {}
  void BuildSecondSkeletonCommands(ActorSkeletonContext*, int32_t, ActorScaleCache*) override {}
  void SetMaterialValue(float) override {}
  void EmitDraw(int32_t, CSceneCoordinatorTemplate*, bool, int32_t, int32_t, int32_t) override {}
  void EmitShadowDraw(int32_t, CSceneCoordinatorTemplate*, bool, int32_t, int32_t, int32_t) override {}
  void SetModelStencilTag(int32_t) override {}
  void SetModelDirtSlot(int32_t) override {}
  void SetModelRimSlot(int32_t) override {}
  void SetModelShadeSlot(int32_t) override {}
  void SetNodeStateAll(int32_t) override {}
  void UpdateDetailLevel() override {}
  void UpdateSecondModelState() override {}
  CActModelObjectBase* GetModelObject() override { return object; }

  CActModelObjectBase* object = nullptr;
};

// The sample model: bone 0 at the origin, bone 1 under it; node 0 -> bone
// 0, node 1 -> bone 1, node 2 unmapped.
class ModelNodeQueryTest : public hxgl::test::GfxDeviceTest {
 protected:
  void SetUp() override {
    GfxDeviceTest::SetUp();
    ASSERT_NE(MakeDevice(), nullptr);
    hxgl::CModelData* data = hxgl::test::LoadTestModel(datawriters::SampleM1g(), device_, &allocator_);
    ASSERT_NE(data, nullptr);
    object_.SetModelData(data);
    data->Release();
    model_.object = &object_;
  }
  void TearDown() override {
    object_.ReleaseResources();
    EXPECT_EQ(allocator_.LiveBlocks(), 0);
    GfxDeviceTest::TearDown();
  }

  TestAllocator allocator_;
  CActModelObjectBase object_;
  NodeQueryModel model_;
};

bool IsTranslation(const hxgl::S_MATRIX44* m, float x, float y, float z) {
  return m->m[3][0] == x && m->m[3][1] == y && m->m[3][2] == z && m->m[0][0] == 1.0f;
}

TEST_F(ModelNodeQueryTest, NodesReadTheirBonesThroughTheMap) {
  EXPECT_EQ(model_.GetNodeCount(false), 2);
  EXPECT_EQ(model_.GetNodeCount(true), 2) << "both ask the main object";
  // Without this frame's bone matrices every node reads identity.
  EXPECT_EQ(model_.GetNodeMatrix(1), &CActModuleModelBase::kIdentity);

  std::vector<hxgl::S_MATRIX44> bones = {hxgl::test::TestTranslation(7, 0, 0), hxgl::test::TestTranslation(1, 2, 3),
                                         hxgl::test::TestTranslation(4, 5, 6)};
  object_.SetBoneMatrices(bones.data(), 2);
  EXPECT_TRUE(IsTranslation(model_.GetNodeMatrix(0), 1, 2, 3));
  EXPECT_TRUE(IsTranslation(model_.GetNodeMatrix(1), 4, 5, 6));
  EXPECT_TRUE(IsTranslation(model_.GetNodeMatrix(2), 7, 0, 0)) << "an unmapped node reads the root slot";
  // Ids outside the map, negative ones and the base-model bit are refused.
  for (int32_t node : {3, 1000, -1, static_cast<int32_t>(0x80000000u)}) {
    EXPECT_EQ(model_.GetNodeMatrix(node), &CActModuleModelBase::kIdentity) << node;
  }
  // A detail the model lacks has no skeleton: no nodes.
  object_.meshGroup = 9;
  EXPECT_EQ(model_.GetNodeCount(false), 0);
  EXPECT_EQ(model_.GetNodeMatrix(0), &CActModuleModelBase::kIdentity);
  object_.meshGroup = 0;
  object_.SetBoneMatrices(nullptr, 0);
}

TEST_F(ModelNodeQueryTest, WithoutAModelObjectThereAreNoNodes) {
  model_.object = nullptr;
  EXPECT_EQ(model_.GetNodeCount(false), 0);
  EXPECT_EQ(model_.GetNodeMatrix(0), &CActModuleModelBase::kIdentity);
}

}  // namespace
