#pragma once
// Test helpers of the model module suites: a common module whose own slots
// do nothing and whose main (and draw) model object is `object`, and a
// fixture that shows the sample model (two bones: bone 0 at the origin,
// bone 1 at (0, 1, 0) under it) through an actor model object. What the
// model took is checked to be given back at the end.

#include <gtest/gtest.h>

#include "game/actor/core/model_object_release_queue.h"
#include "game/actor/model/act_module_model_common.h"
#include "tests/engine/gfx/gfx_device_fixture.h"
#include "tests/engine/scene/model_test_support.h"
#include "tests/support/test_allocator.h"
#include "tools/data_writers/m1g_writer.h"

class StubCommonModel : public CActModuleModelCommon {
 public:
  void BeginSkeletonCommands(ActorSkeletonContext*, int32_t) override {}
  void EnqueueClothAndPaletteOps(CActModelObjectBase*, ActorSkeletonContext*) override {}
  void ReleaseModelObjects() override {}
  void AllocateSecondFrameBlocks(FrameArena*) override {}
  void BuildSecondSkeletonCommands(ActorSkeletonContext*, int32_t, ActorScaleCache*) override {}
  void SetModelStencilTag(int32_t) override {}
  void SetModelDirtSlot(int32_t) override {}
  void SetModelRimSlot(int32_t) override {}
  void SetModelShadeSlot(int32_t) override {}
  void UpdateDetailLevel() override {}
  void UpdateSecondModelState() override {}
  CActModelObjectBase* GetModelObject() override { return object; }
  CActModelObjectBase* GetDrawModelObject() override { return object; }

  CActModelObjectBase* object = nullptr;
};

class ActorSampleModelTest : public hxgl::test::GfxDeviceTest {
 protected:
  void SetUp() override {
    GfxDeviceTest::SetUp();
    ASSERT_NE(MakeDevice(), nullptr);
    hxgl::CModelData* data = hxgl::test::LoadTestModel(datawriters::SampleM1g(), device_, &allocator_);
    ASSERT_NE(data, nullptr);
    object_.SetModelData(data);
    data->Release();
  }
  void TearDown() override {
    object_.ReleaseResources();
    EXPECT_EQ(allocator_.LiveBlocks(), 0);
    GfxDeviceTest::TearDown();
  }

  TestAllocator allocator_;
  CActModelObjectBase object_;
};
