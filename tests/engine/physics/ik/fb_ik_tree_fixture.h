#pragma once
// FbIkTreeTest: trees over the poses of fb_ik_tree_data.h, built with the
// actor's settings. Every tree and pose made is released at the end, and
// everything the test allocator handed out must have come back.

#include <gtest/gtest.h>

#include <vector>

#include "tests/engine/core/memory/system_fixture.h"
#include "tests/engine/physics/ik/fb_ik_tree_data.h"
#include "tests/support/test_allocator.h"

namespace hxgl::test {

class FbIkTreeTest : public ::testing::Test {
 protected:
  void TearDown() override {
    for (CFbIkDynamicLinkTree* tree : trees_) tree->Release();
    for (CPose* pose : poses_) pose->Release();
    EXPECT_EQ(allocator_.LiveBlocks(), 0);
    EXPECT_EQ(allocator_.BadFrees(), 0);
  }

  CPose* MakePose(const std::vector<IkSkeletonBone>& bones) {
    CPose* pose = CPose::Create(&allocator_, static_cast<int32_t>(bones.size()));
    EXPECT_NE(pose, nullptr);
    if (pose == nullptr) return nullptr;
    FbIkSetPoseFromBones(pose, bones);
    poses_.push_back(pose);
    return pose;
  }

  CFbIkDynamicLinkTree* MakeTree() {
    CFbIkDynamicLinkTree* tree = CFbIkDynamicLinkTree::Create(&allocator_);
    EXPECT_NE(tree, nullptr);
    if (tree != nullptr) trees_.push_back(tree);
    return tree;
  }

  // A tree built over `data` on `pose` with the actor's settings; null
  // (and a failed test) when the build fails.
  CFbIkDynamicLinkTree* MakeBuiltTree(const FbIkTreeFixtureData& data, CPose* pose) {
    CFbIkDynamicLinkTree* tree = MakeTree();
    if (tree == nullptr || pose == nullptr) return nullptr;
    const bool built = tree->Init(data.masses.data(), static_cast<int32_t>(data.masses.size()),
                                  data.joints.data(), pose, data.bones.data(),
                                  static_cast<int32_t>(data.bones.size()), FbIkActorSettings());
    EXPECT_TRUE(built);
    return built ? tree : nullptr;
  }
  CFbIkDynamicLinkTree* MakeArmTree() { return MakeBuiltTree(FbIkArmTree(), MakePose(FbIkArmBones())); }
  // The arm with its base's six DOFs disabled and one position effector
  // (armEffector_) at the forearm's end aiming at `goal`.
  CFbIkDynamicLinkTree* MakeFixedArm(const S_VECTOR4& goal) {
    CFbIkDynamicLinkTree* tree = MakeArmTree();
    if (tree == nullptr) return nullptr;
    for (int32_t i = 0; i < 6; ++i) tree->dofEnabled[i] = 0;
    tree->enabledDofCount = tree->dofCount - 6;
    armEffector_.link = 2;
    armEffector_.localPoint = {25.0f, 0.0f, 0.0f, 0.0f};
    armEffector_.goal = goal;
    tree->effectors = &armEffector_;
    tree->effectorCount = 1;
    return tree;
  }
  // Where the fixed arm's effector point is now.
  S_VECTOR4 ArmTip(CFbIkLinkTree* tree) { return tree->EffectorWorldPoint(tree->GetLink(2), armEffector_.localPoint); }
  static float ArmDistance(const S_VECTOR4& a, const S_VECTOR4& b) {
    const S_VECTOR4 d = {a.x - b.x, a.y - b.y, a.z - b.z, 0.0f};
    return Vec3Length(&d);
  }
  // The humanoid as the actor sets it up: damping reference 50, support
  // links 7 and 8.
  CFbIkDynamicLinkTree* MakeHumanoidTree() {
    CFbIkDynamicLinkTree* tree = MakeBuiltTree(FbIkHumanoidTree(), MakePose(IkHumanoidBones()));
    if (tree != nullptr) {
      tree->dampingReference = 50.0f;
      tree->rootTwistRelaxation = 1;
      tree->supportLinks[0] = 7;
      tree->supportLinks[1] = 8;
    }
    return tree;
  }

  SystemArena system_;
  TestAllocator allocator_;
  std::vector<CFbIkDynamicLinkTree*> trees_;
  FbIkEffector armEffector_;
  std::vector<CPose*> poses_;
};

}  // namespace hxgl::test
