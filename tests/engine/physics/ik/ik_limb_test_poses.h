#pragma once
// IkLimbPoseTest: poses built straight from the IK test skeleton tables
// (no model behind them) for the limb solver, the limb chain and the foot
// placement tests: the arm, and the humanoid's legs in centimetres.

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "engine/core/math/pose.h"
#include "tests/engine/physics/ik/fb_ik_tree_data.h"
#include "tests/engine/physics/ik/ik_actor_leg_setup.h"
#include "tests/engine/physics/ik/ik_skeleton_bones.h"
#include "tests/support/test_allocator.h"

namespace hxgl::test {

class IkLimbPoseTest : public ::testing::Test {
 protected:
  void TearDown() override {
    for (CPose* pose : poses_) pose->Release();
    EXPECT_EQ(allocator_.LiveBlocks(), 0);
  }

  // The skeleton's bind pose; released at the end.
  CPose* TablePose(const std::vector<IkSkeletonBone>& bones) {
    CPose* pose = CPose::Create(&allocator_, static_cast<int32_t>(bones.size()));
    EXPECT_NE(pose, nullptr);
    if (pose == nullptr) return nullptr;
    poses_.push_back(pose);
    FbIkSetPoseFromBones(pose, bones);
    return pose;
  }
  CPose* ArmPose() { return TablePose(IkArmBones()); }
  CPose* LegsPose() { return TablePose(IkActorLegsBones()); }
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
