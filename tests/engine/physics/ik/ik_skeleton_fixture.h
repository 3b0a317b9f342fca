#pragma once
// IkSkeletonTest: the skeletons the IK tests pose, as model objects over
// models loaded from written "_M1G" files, each with its node records (a
// pose buffer reset to the bind pose) and a CPose of the same bone count.
//
//   Arm (3 bones): shoulder 0, elbow 1, wrist 2, hanging down -Y.
//   Humanoid (27 bones): root 0, pelvis 1, spine 2, 9, chest 10, neck 11,
//   head 12; legs 3, 5, 7, 25 (left) and 4, 6, 8, 26 (right: thigh, shin,
//   foot, toe); clavicles 13, 14, arms 15, 17, 19, 21, 23 and 16, 18, 20,
//   22, 24 (upper arm, forearm, hand, finger, held prop).
//
// Bones carry small rotations about different axes so that world and local
// transforms differ in every component. Everything taken is checked to be
// given back at the end.

#include <cmath>
#include <memory>
#include <vector>

#include "engine/core/math/pose.h"
#include "engine/scene/skeleton.h"
#include "tests/engine/physics/ik/ik_skeleton_bones.h"
#include "tests/engine/gfx/gfx_device_fixture.h"
#include "tests/engine/scene/model_test_support.h"
#include "tests/support/test_allocator.h"
#include "tools/data_writers/m1g_writer.h"

namespace hxgl::test {

// A skeleton's model object with its bone matrices, its node records and
// the pose buffer over them.
struct IkTestModel {
  CModelObject object;
  std::vector<S_MATRIX44> matrices;  // root matrix first
  std::vector<S_POSE_RECORD> records;
  S_POSE_BUFFER buffer = {};
};

class IkSkeletonTest : public GfxDeviceTest {
 protected:
  void SetUp() override {
    GfxDeviceTest::SetUp();
    ASSERT_NE(MakeDevice(), nullptr);
  }
  void TearDown() override {
    for (CPose* pose : poses_) pose->Release();
    for (auto& model : models_) model->object.ReleaseResources();
    models_.clear();
    EXPECT_EQ(allocator_.LiveBlocks(), 0);
    GfxDeviceTest::TearDown();
  }

  // The model of `bones` with its records at the bind pose; null (and a
  // failed test) when the model cannot be loaded.
  IkTestModel* MakeModel(const std::vector<IkSkeletonBone>& bones) {
    datawriters::M1gFile file = datawriters::SampleM1g();
    datawriters::M1gSkeleton skeleton;
    for (size_t i = 0; i < bones.size(); ++i) {
      const IkSkeletonBone& b = bones[i];
      datawriters::M1gBone bone;
      bone.parent = b.parent;
      bone.translation = {b.x, b.y, b.z, 1.0f};
      const float s = std::sin(b.angle * 0.5f);
      bone.rotation = {b.ax * s, b.ay * s, b.az * s, std::cos(b.angle * 0.5f)};
      skeleton.bones.push_back(bone);
      skeleton.nodeMap.push_back(static_cast<uint16_t>(i));
    }
    file.skeletons = {skeleton};
    CModelData* data = LoadTestModel(file, device_, &allocator_);
    EXPECT_NE(data, nullptr);
    if (data == nullptr) return nullptr;
    auto& model = models_.emplace_back(std::make_unique<IkTestModel>());
    const size_t n = bones.size();
    model->matrices.assign(n + 1, TestTranslation(0, 0, 0));
    model->object.SetModelData(data);
    data->Release();
    model->object.SetBoneMatrices(model->matrices.data(), static_cast<int32_t>(n));
    model->records.assign(n, S_POSE_RECORD{});
    model->buffer = {&model->object, model->records.data()};
    ResetPoseToBind(&model->buffer);
    return model.get();
  }
  IkTestModel* MakeArm() { return MakeModel(IkArmBones()); }
  IkTestModel* MakeHumanoid() { return MakeModel(IkHumanoidBones()); }

  // A pose of n bones, released at the end.
  CPose* MakePose(int32_t n) {
    CPose* pose = CPose::Create(&allocator_, n);
    EXPECT_NE(pose, nullptr);
    if (pose != nullptr) poses_.push_back(pose);
    return pose;
  }

  TestAllocator allocator_;
  std::vector<std::unique_ptr<IkTestModel>> models_;
  std::vector<CPose*> poses_;
};

}  // namespace hxgl::test
