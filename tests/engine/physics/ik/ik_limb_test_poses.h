#pragma once
// IkLimbPoseTest: poses built straight from the IK test skeleton tables
// (no model behind them), in a chosen unit, for the limb solver, the limb
// chain and the foot placement tests.

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "engine/core/math/pose.h"
#include "tests/engine/physics/ik/ik_skeleton_fixture.h"
#include "tests/support/test_allocator.h"

namespace hxgl::test {

inline S_VECTOR4 LimbTestAxisAngle(float ax, float ay, float az, float angle) {
  const float s = std::sin(angle * 0.5f);
  return {ax * s, ay * s, az * s, std::cos(angle * 0.5f)};
}

class IkLimbPoseTest : public ::testing::Test {
 protected:
  void TearDown() override {
    for (CPose* pose : poses_) pose->Release();
    EXPECT_EQ(allocator_.LiveBlocks(), 0);
  }

  // The skeleton's bind pose with its offsets times `unit`; released at the
  // end.
  CPose* TablePose(const std::vector<IkSkeletonBone>& bones, float unit) {
    const int32_t n = static_cast<int32_t>(bones.size());
    CPose* pose = CPose::Create(&allocator_, n);
    EXPECT_NE(pose, nullptr);
    if (pose == nullptr) return nullptr;
    poses_.push_back(pose);
    std::vector<S_BONE_TRANSFORM> locals;
    std::vector<int32_t> parents;
    for (const IkSkeletonBone& b : bones) {
      locals.push_back({{b.x * unit, b.y * unit, b.z * unit, 0.0f},
                        LimbTestAxisAngle(b.ax, b.ay, b.az, b.angle),
                        {1.0f, 1.0f, 1.0f, 1.0f}});
      parents.push_back(b.parent);
    }
    pose->SetLocalTransforms(locals.data(), parents.data());
    return pose;
  }
  CPose* ArmPose() { return TablePose(IkArmBones(), 1.0f); }
  // The humanoid in centimetres with both knees bent by 0.4 rad about their
  // X axes (inside the actor's knee range), ankles about 12 above bone 0.
  CPose* LegsPose() {
    CPose* pose = TablePose(IkHumanoidBones(), 100.0f);
    if (pose == nullptr) return nullptr;
    for (int32_t knee : {5, 6}) {
      S_BONE_TRANSFORM local = pose->GetLocalArray()[knee];
      local.rotation = LimbTestAxisAngle(1, 0, 0, 0.4f);
      pose->SetLocalTransform(knee, &local);
    }
    return pose;
  }
  CPose* CopyOf(CPose* pose) {
    CPose* copy = CPose::Create(&allocator_, pose->GetBoneCount());
    EXPECT_NE(copy, nullptr);
    if (copy == nullptr) return nullptr;
    poses_.push_back(copy);
    copy->CopyFrom(pose);
    return copy;
  }
  // Every world transform, brought up to date.
  static std::vector<S_BONE_TRANSFORM> Worlds(CPose* pose) {
    std::vector<S_BONE_TRANSFORM> out;
    for (int32_t i = 0; i < pose->GetBoneCount(); ++i) out.push_back(*pose->GetWorldTransform(i));
    return out;
  }
  static void ExpectWorldsNear(const std::vector<S_BONE_TRANSFORM>& a,
                               const std::vector<S_BONE_TRANSFORM>& b, float tolerance) {
    ASSERT_EQ(a.size(), b.size());
    for (size_t i = 0; i < a.size(); ++i) {
      const float* x = &a[i].translation.x;
      const float* y = &b[i].translation.x;
      for (int k = 0; k < 12; ++k) EXPECT_NEAR(x[k], y[k], tolerance) << "bone " << i << " float " << k;
    }
  }

  TestAllocator allocator_;
  std::vector<CPose*> poses_;
};

inline void ExpectLimbVec3Near(const S_VECTOR4& a, const S_VECTOR4& b, float tolerance,
                               const char* what) {
  EXPECT_NEAR(a.x, b.x, tolerance) << what;
  EXPECT_NEAR(a.y, b.y, tolerance) << what;
  EXPECT_NEAR(a.z, b.z, tolerance) << what;
}

}  // namespace hxgl::test
