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
#include "tests/engine/gfx/gfx_device_fixture.h"
#include "tests/engine/scene/model_test_support.h"
#include "tests/support/test_allocator.h"
#include "tools/data_writers/m1g_writer.h"

namespace hxgl::test {

// Parent and offset of one bone of a test skeleton; the rotation is a turn
// of `angle` about (ax, ay, az).
struct IkSkeletonBone {
  int32_t parent;
  float x, y, z;
  float ax, ay, az, angle;
};

inline const std::vector<IkSkeletonBone>& IkArmBones() {
  static const std::vector<IkSkeletonBone> bones = {
      {-1, 0.2f, 1.4f, 0.0f, 0, 0, 1, 0.3f},
      {0, 0.0f, -0.3f, 0.0f, 1, 0, 0, 0.5f},
      {1, 0.0f, -0.25f, 0.0f, 0, 1, 0, 0.2f},
  };
  return bones;
}

inline const std::vector<IkSkeletonBone>& IkHumanoidBones() {
  static const std::vector<IkSkeletonBone> bones = {
      {-1, 0.0f, 0.0f, 0.0f, 0, 1, 0, 0.1f},      // 0 root
      {0, 0.0f, 1.0f, 0.0f, 1, 0, 0, 0.05f},      // 1 pelvis
      {1, 0.0f, 0.1f, 0.0f, 1, 0, 0, -0.05f},     // 2 spine
      {1, 0.1f, -0.05f, 0.0f, 0, 0, 1, 0.1f},     // 3 left thigh
      {1, -0.1f, -0.05f, 0.0f, 0, 0, 1, -0.1f},   // 4 right thigh
      {3, 0.0f, -0.45f, 0.0f, 1, 0, 0, 0.2f},     // 5 left shin
      {4, 0.0f, -0.45f, 0.0f, 1, 0, 0, 0.25f},    // 6 right shin
      {5, 0.0f, -0.42f, 0.0f, 1, 0, 0, -0.2f},    // 7 left foot
      {6, 0.0f, -0.42f, 0.0f, 1, 0, 0, -0.15f},   // 8 right foot
      {2, 0.0f, 0.15f, 0.0f, 0, 1, 0, 0.05f},     // 9 spine 2
      {9, 0.0f, 0.15f, 0.0f, 0, 1, 0, -0.05f},    // 10 chest
      {10, 0.0f, 0.12f, 0.0f, 1, 0, 0, 0.1f},     // 11 neck
      {11, 0.0f, 0.1f, 0.02f, 1, 0, 0, -0.1f},    // 12 head
      {10, 0.05f, 0.1f, 0.0f, 0, 0, 1, 0.2f},     // 13 left clavicle
      {10, -0.05f, 0.1f, 0.0f, 0, 0, 1, -0.2f},   // 14 right clavicle
      {13, 0.15f, 0.0f, 0.0f, 0, 0, 1, -1.2f},    // 15 left upper arm
      {14, -0.15f, 0.0f, 0.0f, 0, 0, 1, 1.2f},    // 16 right upper arm
      {15, 0.28f, 0.0f, 0.0f, 0, 1, 0, 0.3f},     // 17 left forearm
      {16, -0.28f, 0.0f, 0.0f, 0, 1, 0, -0.3f},   // 18 right forearm
      {17, 0.25f, 0.0f, 0.0f, 1, 0, 0, 0.1f},     // 19 left hand
      {18, -0.25f, 0.0f, 0.0f, 1, 0, 0, -0.1f},   // 20 right hand
      {19, 0.08f, 0.0f, 0.0f, 0, 0, 1, 0.4f},     // 21 left finger
      {20, -0.08f, 0.0f, 0.0f, 0, 0, 1, -0.4f},   // 22 right finger
      {19, 0.05f, -0.03f, 0.0f, 0, 1, 0, 1.0f},   // 23 left prop
      {20, -0.05f, -0.03f, 0.0f, 0, 1, 0, -1.0f}, // 24 right prop
      {7, 0.0f, -0.05f, 0.12f, 1, 0, 0, 0.3f},    // 25 left toe
      {8, 0.0f, -0.05f, 0.12f, 1, 0, 0, 0.3f},    // 26 right toe
  };
  return bones;
}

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
