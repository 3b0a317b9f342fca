// The full-body IK link tree: the arm milestone (reaching with LU and SOR,
// pointing at an unreachable goal), building and its failures, and the
// tree's reference counting and refused allocations.

#include "engine/physics/ik/fb_ik_link_tree.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "engine/physics/ik/fb_ik_dynamic_link_tree.h"
#include "tests/engine/physics/ik/fb_ik_tree_fixture.h"

namespace hxgl::test {
namespace {

// Rescales by length over the vector's own length, so the input need not be a unit vector but must
// not be zero, which would divide by zero. The w of the result is 0.
S_VECTOR4 LinkTreeScaled(S_VECTOR4 direction, float length) {
  const float n = Vec3Length(&direction);
  return {direction.x * length / n, direction.y * length / n, direction.z * length / n, 0.0f};
}

// The fixture's arm with its base fixed (MakeFixedArm).
using FbIkArmTest = FbIkTreeTest;

TEST_F(FbIkArmTest, ReachesAGoalOffItsPlaneWithLuAndSor) {
  // The goal lies 44 from the origin, inside the arm's full reach of 55, so the arm has to bend to
  // meet it instead of just straightening.
  const S_VECTOR4 goal = LinkTreeScaled({0.3f, -0.5f, 0.8f, 0.0f}, 0.8f * 55.0f);
  // Each solver gets a newly built arm, so SOR does not start from the pose LU has already solved.
  for (const int32_t solver : {FB_IK_LINEAR_LU, FB_IK_LINEAR_SOR}) {
    SCOPED_TRACE(solver == FB_IK_LINEAR_LU ? "LU" : "SOR");
    CFbIkDynamicLinkTree* tree = MakeFixedArm(goal);
    ASSERT_NE(tree, nullptr);
    tree->linearSolver = solver;
    const S_VECTOR4 base = tree->pose->GetWorldTransform(0)->translation;
    float distance = ArmDistance(ArmTip(tree), goal);
    // Stops at the first solve that brings the tip within 0.1. If 30 solves are not enough, the
    // loop ends quietly and the check after it fails.
    for (int32_t solve = 0; solve < 30 && distance >= 0.1f; ++solve) {
      ASSERT_TRUE(tree->Solve());
      distance = ArmDistance(ArmTip(tree), goal);
    }
    EXPECT_LT(distance, 0.1f);
    // The base never moves: its DOFs are disabled.
    EXPECT_EQ(ArmDistance(tree->pose->GetWorldTransform(0)->translation, base), 0.0f);
    EXPECT_EQ(tree->step.data[0], 0.0f);
  }
}

TEST_F(FbIkArmTest, PointsAtAnUnreachableGoalWithTheErrorFallingEverySolve) {
  // These components have a length of about 0.996, so they are normalised here. The dot product at
  // the end reads as a cosine only if both vectors are unit length.
  const S_VECTOR4 direction = LinkTreeScaled({0.2f, 0.6f, -0.77f, 0.0f}, 1.0f);
  const S_VECTOR4 goal = LinkTreeScaled(direction, 80.0f);
  CFbIkDynamicLinkTree* tree = MakeFixedArm(goal);
  ASSERT_NE(tree, nullptr);
  float distance = ArmDistance(ArmTip(tree), goal);
  for (int32_t solve = 0; solve < 30; ++solve) {
    ASSERT_TRUE(tree->Solve());
    const float now = ArmDistance(ArmTip(tree), goal);
    // Falls every solve until the arm lies straight (25 short of the goal).
    if (distance > 25.0f + 1e-4f) {
      // Strictly less is asked only while there is still distance to gain. Near 25 the tip can no
      // longer approach, and rounding alone could make two solves equal.
      EXPECT_LT(now, distance) << "solve " << solve;
    }
    // No pose of a rigid arm brings the tip nearer than 80 - 55 = 25, so a smaller distance would
    // mean that a bone had stretched. The 1e-3 allows for rounding.
    EXPECT_GE(now, 25.0f - 1e-3f);
    distance = now;
  }
  const S_VECTOR4 tip = ArmTip(tree);
  const S_VECTOR4 pointing = LinkTreeScaled(tip, 1.0f);
  // A cosine above 0.999 means the arm points within about 2.6 degrees of the goal. The length
  // check that follows is needed as well, since a folded arm could point the right way too.
  EXPECT_GT(Vec3Dot(&pointing, &direction), 0.999f);
  EXPECT_NEAR(Vec3Length(&tip), 55.0f, 0.5f);
}

// ------------------------------------------------------------ building ---

TEST_F(FbIkTreeTest, OneBoneGivesAFreeJointWithTheRootTranslationWeights) {
  CPose* pose = MakePose(FbIkArmBones());
  const FbIkDynamicLinkDesc mass = FbIkFixtureMass(1, 2.0f, 0.0f);
  CFbIkDynamicLinkTree* tree = MakeTree();
  ASSERT_NE(tree, nullptr);
  // The only link is bone 1, not the pose's base, so a bone index and a link index can't be mixed
  // up unnoticed: bone 1 must map to link 0 and bone 0 to no link.
  const int32_t bone = 1;
  FbIkTreeSettings settings = FbIkActorSettings();
  settings.rootRotationWeight = 0.25f;
  // The joint table may be null here because the first listed bone takes a free joint and needs no
  // descriptor.
  ASSERT_TRUE(tree->Init(&mass, 1, nullptr, pose, &bone, 1, settings));
  EXPECT_EQ(tree->dofCount, 6);
  EXPECT_EQ(tree->enabledDofCount, 6);
  EXPECT_EQ(tree->linkCount, 1);
  EXPECT_EQ(tree->GetLink(0)->joint->kind, FB_IK_JOINT_FREE);
  EXPECT_EQ(tree->GetLink(0)->parent, -1);
  // The first three DOFs of a free joint are translations and the last three rotations. The
  // rotations show the 0.25 set above.
  const float expected[6] = {0.001f, 0.005f, 0.001f, 0.25f, 0.25f, 0.25f};
  for (int32_t i = 0; i < 6; ++i) EXPECT_EQ(tree->dofBaseWeights[i], expected[i]) << i;
  EXPECT_EQ(tree->boneToLink[0], -1);
  EXPECT_EQ(tree->boneToLink[1], 0);
  EXPECT_EQ(tree->dampingReference, 30.0f);
  // No link to measure.
  EXPECT_EQ(tree->inverseLongestLink, 1.0e20f);
  EXPECT_EQ(tree->inverseHeaviestMass, 0.5f);
  EXPECT_EQ(tree->jacobian.cols, 6);
  // Room for 6 rows of 6 columns is there from the build on, before a row is appended.
  EXPECT_GE(tree->jacobian.capacity, 36);
  EXPECT_EQ(tree->momentumJacobian.rows, 3);
}

TEST_F(FbIkTreeTest, CoincidentBonesKeepTheInfiniteInverseLength) {
  // Base and shoulder lie at the same place; the forearm is 30 away.
  CFbIkDynamicLinkTree* two = MakeBuiltTree(
      {{0, 1}, {FbIkFixtureJoint(FB_IK_JOINT_BALL, 1)}, FbIkArmTree().masses},
      MakePose(FbIkArmBones()));
  ASSERT_NE(two, nullptr);
  EXPECT_EQ(two->inverseLongestLink, 1.0e20f);
  CFbIkDynamicLinkTree* arm = MakeArmTree();
  ASSERT_NE(arm, nullptr);
  // With the forearm linked there is one length above zero, 30, and it replaces the 1e20 that the
  // two coincident bones left in place.
  EXPECT_FLOAT_EQ(arm->inverseLongestLink, 1.0f / 30.0f);
  // Free, ball and hinge joints take 6, 3 and 1 DOFs in link order, so the elbow's single DOF has
  // index 9. Other tests of this arm rely on that index.
  EXPECT_EQ(arm->dofCount, 6 + 3 + 1);
  EXPECT_EQ(arm->firstDof[2], 9);
  EXPECT_EQ(arm->GetLink(2)->parent, 1);
}

// Each case spoils one thing in the arm's otherwise valid input, so a failure points at one check
// in Init. Whatever stage it fails at, the tree must end up as empty as before the call.
TEST_F(FbIkTreeTest, BadBuildInputFailsAndLeavesTheTreeReset) {
  struct Case {
    const char* name;
    std::vector<int32_t> bones;
    std::vector<FbIkJointDesc> joints;
    // Passing 2 instead of 3 hides the last mass entry, which leaves bone 2 without one while the
    // table itself stays intact.
    int32_t massCount;  // entries of the arm's table
  };
  FbIkJointDesc unknown = FbIkFixtureJoint(FB_IK_JOINT_HINGE, 2);
  unknown.kind = 7;
  const FbIkJointDesc ball = FbIkFixtureJoint(FB_IK_JOINT_BALL, 1);
  const FbIkJointDesc hinge = FbIkFixtureJoint(FB_IK_JOINT_HINGE, 2);
  const Case cases[] = {
      {"missing descriptor", {0, 1, 2}, {ball, FbIkFixtureJoint(FB_IK_JOINT_HINGE, 5)}, 3},
      {"entry descending from no earlier one", {1, 0, 2}, {ball, hinge}, 3},
      {"entry whose linked ancestor comes later", {0, 2, 1}, {ball, hinge}, 3},
      {"bone listed twice", {0, 1, 1}, {ball, hinge}, 3},
      {"bone outside the pose", {0, 1, 9}, {ball, hinge}, 3},
      {"bone without a dynamic descriptor", {0, 1, 2}, {ball, hinge}, 2},
      {"unknown joint kind", {0, 1, 2}, {ball, unknown}, 3},
  };
  CPose* pose = MakePose(FbIkArmBones());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CFbIkDynamicLinkTree* tree = MakeTree();
    ASSERT_NE(tree, nullptr);
    EXPECT_FALSE(tree->Init(FbIkArmTree().masses.data(), c.massCount, c.joints.data(), pose,
                            c.bones.data(), static_cast<int32_t>(c.bones.size()),
                            FbIkActorSettings()));
    EXPECT_EQ(tree->pose, nullptr);
    EXPECT_EQ(tree->linkCount, 0);
    EXPECT_EQ(tree->dofCount, 0);
    EXPECT_EQ(tree->linkStorage, nullptr);
    EXPECT_EQ(tree->jointStorage, nullptr);
    EXPECT_EQ(tree->workBlock, nullptr);
    // The pose is shared by all cases, so a reference kept by one failed build would show here and
    // in each case after it.
    EXPECT_EQ(pose->GetRefCount(), 1);
    EXPECT_FALSE(tree->Solve());
  }
}

TEST_F(FbIkTreeTest, ASecondBuildReleasesTheFirstPoseAndChunks) {
  CPose* first = MakePose(FbIkArmBones());
  CPose* second = MakePose(IkHumanoidBones());
  CFbIkDynamicLinkTree* tree = MakeBuiltTree(FbIkArmTree(), first);
  ASSERT_NE(tree, nullptr);
  // One reference belongs to the fixture and one to the tree.
  EXPECT_EQ(first->GetRefCount(), 2);
  CDataChunk* links = tree->linkStorage;
  // The extra reference keeps the chunk alive through the rebuild, so its count can still be read
  // afterwards. A count of 1 then proves that the tree has let go of it.
  links->AddRef();
  ASSERT_TRUE(tree->Init(FbIkHumanoidTree().masses.data(),
                         static_cast<int32_t>(FbIkHumanoidTree().masses.size()),
                         FbIkHumanoidTree().joints.data(), second, FbIkHumanoidTree().bones.data(),
                         20, FbIkActorSettings()));
  EXPECT_EQ(first->GetRefCount(), 1);
  EXPECT_EQ(second->GetRefCount(), 2);
  EXPECT_EQ(links->GetRefCount(), 1);
  links->Release();
  EXPECT_EQ(tree->dofCount, 51);
  EXPECT_EQ(tree->linkCount, 20);
  // Building again over the same pose keeps it alive throughout.
  ASSERT_TRUE(tree->Init(FbIkHumanoidTree().masses.data(), 20, FbIkHumanoidTree().joints.data(),
                         second, FbIkHumanoidTree().bones.data(), 20, FbIkActorSettings()));
  EXPECT_EQ(second->GetRefCount(), 2);
}

TEST_F(FbIkTreeTest, EachRefusedAllocationFailsWithNothingLeaked) {
  CPose* pose = MakePose(IkHumanoidBones());
  const FbIkTreeFixtureData& data = FbIkHumanoidTree();
  // Creation: the tree object, then its mutex record.
  for (int32_t k = 1; k <= 2; ++k) {
    // Taken before the refusal is armed, so a tree object left behind when its mutex record is
    // refused would show as one block too many.
    const int32_t live = allocator_.LiveBlocks();
    allocator_.RefuseAllocation(k);
    EXPECT_EQ(CFbIkDynamicLinkTree::Create(&allocator_), nullptr) << k;
    EXPECT_EQ(allocator_.LiveBlocks(), live) << k;
  }
  allocator_.RefuseAllocation(0);
  // Building: every allocation in turn. What a failed build took must be
  // back once its tree goes (checked at the end).
  bool built = false;
  // Refuses the first allocation of a build, then the second, and so on. A build that makes n
  // allocations first succeeds at k = n + 1, which ends the loop; the bound of 40 stops it if no
  // build ever succeeds.
  for (int32_t k = 1; !built && k < 40; ++k) {
    CFbIkDynamicLinkTree* tree = MakeTree();
    ASSERT_NE(tree, nullptr);
    // Armed only after MakeTree, so k counts the allocations of Init and not those that create the
    // tree.
    allocator_.RefuseAllocation(k);
    built = tree->Init(data.masses.data(), 20, data.joints.data(), pose, data.bones.data(), 20,
                       FbIkActorSettings());
    // Disarmed before the next round, or a refusal that was not used up could hit the creation of
    // the next tree.
    allocator_.RefuseAllocation(0);
    if (!built) {
      EXPECT_EQ(tree->pose, nullptr) << k;
      EXPECT_EQ(pose->GetRefCount(), 1) << k;
    }
  }
  EXPECT_TRUE(built);
}

TEST_F(FbIkTreeTest, TreesNameThemselvesAndCountTheirKind) {
  CFbIkDynamicLinkTree* tree = MakeArmTree();
  ASSERT_NE(tree, nullptr);
  EXPECT_STREQ(tree->GetTypeName(), "CFbIkDynamicLinkTree");
  EXPECT_EQ(tree->GetTreeKind(), 2);
  EXPECT_FALSE(tree->IsSafe());
  EXPECT_EQ(tree->GetObjectSize(), sizeof(CFbIkDynamicLinkTree));
  // A size that is a multiple of 16 keeps links laid end to end on 16-byte boundaries, provided
  // the first one starts on such a boundary.
  EXPECT_EQ(tree->GetLinkSize() % 16, 0u);
  EXPECT_STREQ(tree->GetDynamicLink(1)->GetTypeName(), "CFbIkDynamicLink");
  EXPECT_EQ(tree->GetLink(1)->GetSize(), tree->GetLinkSize());
  EXPECT_NE(tree->mutexRecord, nullptr);
  EXPECT_NE(tree->worker, nullptr);  // started with the tree
  // The arm has links 0 to 2, so 3 is the first index past the end and gives null.
  EXPECT_EQ(tree->GetLink(3), nullptr);
}

TEST_F(FbIkTreeTest, RowsAppendAndClearAndFramesReadThePose) {
  CFbIkDynamicLinkTree* tree = MakeArmTree();
  ASSERT_NE(tree, nullptr);
  int32_t first = -1;
  ASSERT_TRUE(tree->AppendRows(2, &first));
  EXPECT_EQ(first, 0);
  // Marks the last column of the last row, where a wrong row stride or a short copy during a later
  // append would show.
  tree->jacobian.At(1, 9) = 5.0f;
  // Appending no rows succeeds and reports the current row count, which is the index the next real
  // append starts at.
  ASSERT_TRUE(tree->AppendRows(0, &first));
  EXPECT_EQ(first, 2);
  ASSERT_TRUE(tree->AppendRows(1, &first));
  EXPECT_EQ(first, 2);
  EXPECT_EQ(tree->jacobian.At(1, 9), 5.0f);  // kept
  EXPECT_EQ(tree->jacobian.At(2, 9), 0.0f);  // new rows are zero
  EXPECT_EQ(tree->error.rows, 3);
  const float* buffer = tree->jacobian.data;
  tree->ClearRows();
  EXPECT_EQ(tree->jacobian.rows, 0);
  EXPECT_EQ(tree->error.rows, 0);
  EXPECT_EQ(tree->jacobian.data, buffer);  // the capacity stays

  // The base bone has no pose parent: its parent frame is the identity.
  S_BONE_TRANSFORM boneFrame;
  S_BONE_TRANSFORM parentFrame;
  tree->GetLink(0)->GetBoneFrames(&boneFrame, &parentFrame);
  EXPECT_EQ(parentFrame.rotation.w, 1.0f);
  EXPECT_EQ(parentFrame.scale.x, 1.0f);
  EXPECT_EQ(parentFrame.translation.x, 0.0f);
  tree->GetLink(2)->GetBoneFrames(&boneFrame, &parentFrame);
  EXPECT_EQ(boneFrame.translation.x, 30.0f);
  // The parent frame of link 2 is compared bit for bit with the world transform of bone 1, so it
  // has to be a copy and not a recomputed value.
  EXPECT_EQ(std::memcmp(&parentFrame, tree->pose->GetWorldTransform(1), sizeof parentFrame), 0);
}

TEST_F(FbIkTreeTest, UnlinkedBonesTakeTheSourcesLocals) {
  CFbIkDynamicLinkTree* tree = MakeHumanoidTree();
  ASSERT_NE(tree, nullptr);
  CPose* source = MakePose(IkHumanoidBones());
  // Every local of the source differs from the tree's.
  for (int32_t b = 0; b < source->GetBoneCount(); ++b) {
    S_BONE_TRANSFORM local = source->GetLocalArray()[b];
    // The offset is 0.01 for bone 0 and grows by 0.01 a bone, so no bone is left equal to the
    // source by chance and a local taken from the wrong bone is noticed.
    local.translation.x += 0.01f * static_cast<float>(b + 1);
    source->SetLocalTransform(b, &local);
  }
  tree->CopyUnlinkedLocals(source);
  CPose* pose = tree->pose;
  for (int32_t b = 0; b < pose->GetBoneCount(); ++b) {
    // The local is brought up to date before it is read from the array, since a bone's world
    // transform may be the newer of the two.
    pose->UpdateLocalTransform(b);
    // Bone 0 is expected to keep its own local whether or not it has a link; the others are copied
    // only when they have none.
    const bool copied = b > 0 && tree->boneToLink[b] == -1;
    const float expected = source->GetLocalArray()[b].translation.x;
    if (copied) {
      EXPECT_FLOAT_EQ(pose->GetLocalArray()[b].translation.x, expected) << b;
    } else {
      EXPECT_NE(pose->GetLocalArray()[b].translation.x, expected) << b;
    }
  }
  // A finger follows its hand's new place in the tree's pose.
  const S_BONE_TRANSFORM* finger = pose->GetWorldTransform(21);
  S_BONE_TRANSFORM expected = source->GetLocalArray()[21];
  // Puts the source's finger local under the tree's own hand, bone 19. Using the source's hand
  // instead would give the place the finger must not have.
  TransformConcat(&expected, pose->GetWorldTransform(19), &expected);
  EXPECT_NEAR(finger->translation.x, expected.translation.x, 1e-5f);
}

}  // namespace
}  // namespace hxgl::test
