#pragma once
// SampleSkeletonTest: the sample model (bone 0 at the origin, bone 1 at
// (0, 1, 0) under it; node 0 -> bone 0, node 1 -> bone 1, node 2 unmapped)
// shown by an object with a bone array of its own (root first) and a pose
// buffer of its two bones. Everything the model took is checked to be
// given back at the end.

#include <vector>

#include "engine/scene/skeleton.h"
#include "tests/engine/gfx/gfx_device_fixture.h"
#include "tests/engine/scene/model_test_support.h"
#include "tests/support/test_allocator.h"
#include "tools/data_writers/m1g_writer.h"

namespace hxgl::test {

// The sample model shown by an object, nothing else set on it.
class SampleModelTest : public GfxDeviceTest {
 protected:
  void SetUp() override {
    GfxDeviceTest::SetUp();
    ASSERT_NE(MakeDevice(), nullptr);
    model_ = LoadTestModel(datawriters::SampleM1g(), device_, &allocator_);
    ASSERT_NE(model_, nullptr);
    object_.SetModelData(model_);
    model_->Release();
  }
  void TearDown() override {
    object_.ReleaseResources();
    EXPECT_EQ(allocator_.LiveBlocks(), 0);
    GfxDeviceTest::TearDown();
  }

  TestAllocator allocator_;
  CModelData* model_ = nullptr;  // held by the object
  CModelObject object_;
};

class SampleSkeletonTest : public SampleModelTest {
 protected:
  void SetUp() override {
    SampleModelTest::SetUp();
    if (HasFatalFailure()) return;
    bones_.assign(3, TestTranslation(0, 0, 0));
    object_.SetBoneMatrices(bones_.data(), 2);
  }
  S_POSE_BUFFER Pose() { return {&object_, pose_}; }
  void ResetPose() {
    const S_POSE_BUFFER p = Pose();
    ResetPoseToBind(&p);
  }

  std::vector<S_MATRIX44> bones_;
  S_POSE_RECORD pose_[2] = {};
};

}  // namespace hxgl::test
