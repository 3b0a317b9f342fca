// Bone pose: creation and failure paths, lazy world and local updates, and
// robustness against bad indices and broken parent links.

#include "engine/core/math/pose.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

#include "engine/core/memory/dx9_system.h"
#include "tests/engine/core/math/math_test_util.h"
#include "tests/support/test_allocator.h"
#include "tests/engine/core/memory/system_fixture.h"

namespace {

using hxgl::CPose;
using hxgl::S_BONE_TRANSFORM;
using hxgl::S_VECTOR4;
using math_test::ExpectVecNear;
using math_test::V;

// Exercises a pose that stores both local and world transforms per bone and brings them up to date
// on demand. Setting a world transform marks that bone's local stale and its descendants' world
// transforms stale; a query then recomputes what it needs from the root down. The flag arrays are
// read directly to see which bones were touched. A parent index counts just when it is lower than
// the child's, which rules out cycles. The remaining tests use a counting allocator to check block
// layout, failed allocations and release.
constexpr float kPoseHalfRoot2 = 0.70710678f;
// A quaternion holds the sine and cosine of half the angle. For a quarter turn that is 45 degrees,
// where both equal 0.7071.
const S_VECTOR4 kPoseQuarterY = {0.0f, kPoseHalfRoot2, 0.0f, kPoseHalfRoot2};
const S_VECTOR4 kPoseQuarterZ = {0.0f, 0.0f, kPoseHalfRoot2, kPoseHalfRoot2};
const S_VECTOR4 kPoseIdentityQ = {0.0f, 0.0f, 0.0f, 1.0f};

S_BONE_TRANSFORM MakeBone(S_VECTOR4 t, S_VECTOR4 q = kPoseIdentityQ, S_VECTOR4 s = V(1, 1, 1, 1)) {
  return {t, q, s};
}

void ExpectTransformNear(const S_BONE_TRANSFORM& expected, const S_BONE_TRANSFORM& actual,
                         float tolerance) {
  ExpectVecNear(expected.translation, actual.translation, tolerance);
  ExpectVecNear(expected.rotation, actual.rotation, tolerance);
  ExpectVecNear(expected.scale, actual.scale, tolerance);
}

// Eight bones in two branches:
//   0 -+- 1 - 2 - 5 - 6
//      +- 3 -+- 4
//            +- 7
// Every bone's local transform is a unit step along its own axis pattern,
// written the way animation does: locals in, world flags set.
class PoseTest : public testing::Test {
 protected:
  // Parents have lower indices than their children, the order the pose relies on. -1 marks the
  // root.
  static constexpr int32_t kParents[8] = {-1, 0, 1, 0, 3, 2, 5, 3};

  void SetUp() override {
    pose_ = CPose::Create(&allocator_, 8);
    ASSERT_NE(pose_, nullptr);
    for (int32_t i = 0; i < 8; ++i) {
      pose_->GetParentArray()[i] = kParents[i];
      // Bone 3, for example, gets the step (3, 1, 0) and a quarter turn about Z, while even bones
      // do not turn. The differing offsets and turns make a wrong parent or a swapped order show
      // up in the result.
      pose_->GetLocalArray()[i] =
          MakeBone(V(static_cast<float>(i), 1, 0, 0), i % 2 != 0 ? kPoseQuarterZ : kPoseIdentityQ);
      // A flag of 1 means stale. World transforms start stale and locals current, so the first
      // query has to compute from the locals.
      pose_->GetWorldDirtyArray()[i] = 1;
      pose_->GetLocalDirtyArray()[i] = 0;
    }
  }
  // The null check is needed because TearDown still runs when the assertion in SetUp fails.
  // Release must report 0, so a test that leaves an extra reference behind fails here.
  void TearDown() override {
    if (pose_ != nullptr) {
      EXPECT_EQ(pose_->Release(), 0);
    }
    EXPECT_EQ(allocator_.LiveBlocks(), 0);
    EXPECT_EQ(allocator_.BadFrees(), 0);
  }

  // The world transform of bone i composed independently of the pose.
  S_BONE_TRANSFORM Expected(int32_t i) const {
    if (i == 0) return pose_->GetLocalArray()[0];
    const S_BONE_TRANSFORM parent = Expected(kParents[i]);
    S_BONE_TRANSFORM out;
    hxgl::TransformConcat(&out, &parent, &pose_->GetLocalArray()[i]);
    return out;
  }

  TestAllocator allocator_;
  CPose* pose_ = nullptr;
};

TEST_F(PoseTest, RootCopiesBetweenLocalAndWorld) {
  const S_BONE_TRANSFORM* world = pose_->GetWorldTransform(0);
  ExpectTransformNear(pose_->GetLocalArray()[0], *world, 0.0f);

  const S_BONE_TRANSFORM placed = MakeBone(V(9, 8, 7, 0), kPoseQuarterY, V(2, 3, 4, 1));
  pose_->SetWorldTransform(0, &placed);
  // Writing a root's world transform does not update its local at once; it only raises the flag.
  // UpdateLocalTransform then copies the value, as there is no parent to work against, and clears
  // it.
  EXPECT_EQ(pose_->GetLocalDirtyArray()[0], 1);
  pose_->UpdateLocalTransform(0);
  ExpectTransformNear(placed, pose_->GetLocalArray()[0], 0.0f);
  EXPECT_EQ(pose_->GetLocalDirtyArray()[0], 0);
}

TEST_F(PoseTest, QueryRecomputesOnlyThePathToTheBone) {
  const S_BONE_TRANSFORM* world = pose_->GetWorldTransform(5);
  ExpectTransformNear(Expected(5), *world, 1e-5f);
  const int32_t* dirty = pose_->GetWorldDirtyArray();
  // The path to bone 5 is 0, 1, 2, 5, and those four are now current. Bone 6 below it and the
  // branch of 3, 4 and 7 stay stale until something asks for them.
  const int32_t expectedDirty[8] = {0, 0, 0, 1, 1, 0, 1, 1};
  for (int32_t i = 0; i < 8; ++i) EXPECT_EQ(dirty[i], expectedDirty[i]) << "bone " << i;
}

TEST_F(PoseTest, SetBone2ThenReadChild5) {
  const S_BONE_TRANSFORM placed = MakeBone(V(10, 20, 30, 0), kPoseQuarterY, V(1, 1, 1, 1));
  pose_->SetWorldTransform(2, &placed);

  // Only 2's descendants follow it; the other branch is left alone.
  const int32_t* worldDirty = pose_->GetWorldDirtyArray();
  // The bone just placed is current by definition. If it were stale, the next read would rebuild
  // it from its old local and lose the placement.
  EXPECT_EQ(worldDirty[2], 0);
  EXPECT_EQ(worldDirty[5], 1);
  EXPECT_EQ(worldDirty[6], 1);
  EXPECT_EQ(pose_->GetLocalDirtyArray()[2], 1);

  S_BONE_TRANSFORM expected;
  hxgl::TransformConcat(&expected, &placed, &pose_->GetLocalArray()[5]);
  ExpectTransformNear(expected, *pose_->GetWorldTransform(5), 1e-5f);
  ExpectTransformNear(placed, *pose_->GetWorldTransform(2), 0.0f);

  // The local of bone 2 is derived against bone 1's world transform.
  pose_->UpdateLocalTransform(2);
  S_BONE_TRANSFORM again;
  // Composing the parent's world transform with the derived local must lead back to the placement,
  // which checks the inverse without fixing the local's exact values.
  hxgl::TransformConcat(&again, pose_->GetWorldTransform(1), &pose_->GetLocalArray()[2]);
  ExpectTransformNear(placed, again, 1e-5f);
}

TEST_F(PoseTest, ChildPlacedInWorldMovesRigidlyWithAncestorMovedLater) {
  const S_BONE_TRANSFORM child = MakeBone(V(3, 4, 5, 0), kPoseQuarterY);
  pose_->SetWorldTransform(5, &child);
  // Copied by value because the pointer refers to the pose's own storage, which the next placement
  // of bone 2 overwrites.
  const S_BONE_TRANSFORM oldParent = *pose_->GetWorldTransform(2);

  const S_BONE_TRANSFORM moved = MakeBone(V(-6, 0, 2, 0), kPoseQuarterZ);
  pose_->SetWorldTransform(2, &moved);
  // Bone 5 had a world placement and a stale local. Its local must be settled against bone 2's old
  // transform before bone 2 moves; doing it afterwards would measure it from the new place and
  // bone 5 would not follow.
  EXPECT_EQ(pose_->GetLocalDirtyArray()[5], 0);

  // Bone 5 keeps its placement relative to bone 2's old world transform.
  S_BONE_TRANSFORM relative = child;
  hxgl::TransformLocalFromWorld(&relative, &oldParent);
  S_BONE_TRANSFORM expected;
  hxgl::TransformConcat(&expected, &moved, &relative);
  ExpectTransformNear(expected, *pose_->GetWorldTransform(5), 1e-4f);
}

TEST_F(PoseTest, ParentScaleDoublesChildOffsetButNotItsRotation) {
  // Both transforms are copied before the change, since the returned pointers lead to values that
  // are recomputed later.
  const S_BONE_TRANSFORM plain = *pose_->GetWorldTransform(3);
  const S_BONE_TRANSFORM before = *pose_->GetWorldTransform(4);

  S_BONE_TRANSFORM scaled = plain;
  scaled.scale = V(2, 2, 2, 1);
  pose_->SetWorldTransform(3, &scaled);
  const S_BONE_TRANSFORM after = *pose_->GetWorldTransform(4);

  // Bone 3 keeps its translation when its scale changes, so the same reference point serves for
  // the offsets before and after.
  const S_VECTOR4 offsetBefore = V(before.translation.x - plain.translation.x,
                                   before.translation.y - plain.translation.y,
                                   before.translation.z - plain.translation.z);
  const S_VECTOR4 offsetAfter = V(after.translation.x - plain.translation.x,
                                  after.translation.y - plain.translation.y,
                                  after.translation.z - plain.translation.z);
  ExpectVecNear(V(2 * offsetBefore.x, 2 * offsetBefore.y, 2 * offsetBefore.z), offsetAfter,
                1e-5f);
  ExpectVecNear(before.rotation, after.rotation, 1e-6f);
}

TEST_F(PoseTest, DescendantWalkFollowsParentLinks) {
  struct Case {
    int32_t j;
    int32_t b;
    bool descendant;
  };
  // Bone 6 reaches 1 through 5 and 2. A bone is not its own descendant, being an ancestor does not
  // count, and indices outside 0 to 7 give false.
  const Case cases[] = {{5, 2, true}, {6, 1, true}, {7, 0, true}, {4, 1, false},
                        {2, 5, false}, {3, 3, false}, {8, 0, false}, {-1, 0, false}};
  for (const Case& c : cases) {
    EXPECT_EQ(pose_->IsDescendant(c.j, c.b), c.descendant) << c.j << " under " << c.b;
  }
}

TEST(OrderedParentTest, BrokenLinksReadAsNoParent) {
  // 0 <- 1 <- 2; node 3 names itself, node 4 a later node, node 5 hangs
  // under node 4.
  const int32_t parents[] = {7, 0, 1, 3, 5, 4};
  struct Case {
    int32_t node;
    int32_t parent;
  };
  // A link is accepted only if it is at least 0 and lower than the node. Node 0 names 7 and so has
  // no parent, and node 5 may hang under 4. The function receives no count, so the caller must
  // keep the node below the array's end.
  const Case parentCases[] = {{0, -1}, {-3, -1}, {1, 0}, {2, 1}, {3, -1}, {4, -1}, {5, 4}};
  for (const Case& c : parentCases) EXPECT_EQ(hxgl::OrderedParent(parents, c.node), c.parent) << c.node;
  struct Below {
    int32_t j;
    int32_t b;
    bool descendant;
  };
  // The walk stops at the first broken link: 5 leads to 4, 4 names the later node 5, so 0 is never
  // reached. Here the count is passed, and node 6 is refused as out of range.
  const Below belowCases[] = {{2, 0, true}, {2, 1, true}, {3, 0, false}, {5, 4, true},
                              {5, 0, false}, {1, 1, false}, {6, 0, false}, {1, -1, false}};
  for (const Below& c : belowCases) {
    EXPECT_EQ(hxgl::IsOrderedDescendant(parents, 6, c.j, c.b), c.descendant) << c.j << " under " << c.b;
  }
}

TEST_F(PoseTest, CopyFromNeedsTheSameBoneCount) {
  CPose* same = CPose::Create(&allocator_, 8);
  ASSERT_NE(same, nullptr);
  // Bringing one branch up to date first gives the source a mixture of current and stale bones, so
  // the copy has to carry flags as well as transforms.
  pose_->GetWorldTransform(7);
  ASSERT_TRUE(same->CopyFrom(pose_));
  // A bone takes 108 bytes: 48 for each of its two transforms and 4 for each of its two flags and
  // the parent index. The arrays sit in one block from the world array on, so a single comparison
  // covers them.
  const uint32_t arrayBytes = 8 * 108;
  EXPECT_EQ(std::memcmp(same->GetWorldArray(), pose_->GetWorldArray(), arrayBytes), 0);
  EXPECT_EQ(same->Release(), 0);

  CPose* sixty = CPose::Create(&allocator_, 60);
  CPose* sixtyOne = CPose::Create(&allocator_, 61);
  ASSERT_NE(sixty, nullptr);
  ASSERT_NE(sixtyOne, nullptr);
  sixty->GetParentArray()[1] = 0;
  // Both directions are refused, even though 60 bones would fit into 61; the destination is not
  // resized.
  EXPECT_FALSE(sixtyOne->CopyFrom(sixty));
  EXPECT_FALSE(sixty->CopyFrom(sixtyOne));
  EXPECT_FALSE(sixty->CopyFrom(nullptr));
  EXPECT_EQ(sixtyOne->GetParentArray()[1], 0);
  EXPECT_EQ(sixtyOne->GetBoneCount(), 61);
  sixty->GetParentArray()[1] = 0;
  EXPECT_EQ(sixty->Release(), 0);
  EXPECT_EQ(sixtyOne->Release(), 0);
}

TEST_F(PoseTest, BadBoneIndicesAreIgnored) {
  const S_BONE_TRANSFORM placed = MakeBone(V(1, 1, 1, 0));
  // The list takes the first index on either side of the valid range and both integer extremes,
  // where careless index arithmetic would overflow.
  for (int32_t bad : {-1, 8, INT32_MAX, INT32_MIN}) {
    EXPECT_EQ(pose_->GetWorldTransform(bad), nullptr);
    pose_->SetWorldTransform(bad, &placed);
    pose_->UpdateWorldTransform(bad);
    pose_->UpdateLocalTransform(bad);
    pose_->FlushDescendantLocals(bad);
  }
  pose_->SetWorldTransform(1, nullptr);
  // All flags still read 1, so neither the bad indices nor the null transform on valid bone 1
  // changed or computed anything.
  for (int32_t i = 0; i < 8; ++i) EXPECT_EQ(pose_->GetWorldDirtyArray()[i], 1);
}

TEST_F(PoseTest, BrokenParentLinksMakeABoneItsOwnRoot) {
  int32_t* parent = pose_->GetParentArray();
  parent[2] = 2;    // itself
  parent[5] = 6;    // a later bone: with 6 -> 5 this is a cycle
  parent[7] = -40;  // out of range
  for (int32_t i : {2, 5, 7}) {
    // A bone whose link is rejected acts as a root, so its world transform is an exact copy of its
    // local. In the cycle between 5 and 6 only 5 loses its parent, since 5 is lower than 6.
    ExpectTransformNear(pose_->GetLocalArray()[i], *pose_->GetWorldTransform(i), 0.0f);
  }
  // Bone 6 still follows 5, now a root.
  S_BONE_TRANSFORM expected;
  hxgl::TransformConcat(&expected, &pose_->GetLocalArray()[5], &pose_->GetLocalArray()[6]);
  ExpectTransformNear(expected, *pose_->GetWorldTransform(6), 1e-5f);

  const S_BONE_TRANSFORM placed = MakeBone(V(4, 4, 4, 0));
  pose_->SetWorldTransform(1, &placed);
  // Bone 5 used to lie under 1 by way of 2, but that chain is cut, so moving bone 1 must not mark
  // it stale.
  EXPECT_EQ(pose_->GetWorldDirtyArray()[5], 0);
  pose_->UpdateLocalTransform(1);
  pose_->SetWorldTransform(5, &placed);
  pose_->UpdateLocalTransform(5);
  ExpectTransformNear(placed, pose_->GetLocalArray()[5], 0.0f);
}

TEST(PoseCreate, LaysOutOneTaggedBlockAndReleasesEverything) {
  TestAllocator allocator;
  for (int32_t n : {1, 3, 60}) {
    CPose* pose = CPose::Create(&allocator, n);
    ASSERT_NE(pose, nullptr);
    EXPECT_EQ(pose->GetRefCount(), 1);
    EXPECT_FALSE(pose->IsSafe());
    EXPECT_EQ(pose->GetBoneCount(), n);
    EXPECT_EQ(pose->GetAllocator(), &allocator);
    // The block begins with the world array. For 3 bones the locals start at byte 144, the world
    // flags at 288, the local flags at 300 and the parents at 312, ending at 324.
    auto* base = reinterpret_cast<uint8_t*>(pose->GetWorldArray());
    EXPECT_EQ(reinterpret_cast<uintptr_t>(base) % 16, 0u);
    EXPECT_EQ(reinterpret_cast<uint8_t*>(pose->GetLocalArray()), base + 48 * n);
    EXPECT_EQ(reinterpret_cast<uint8_t*>(pose->GetWorldDirtyArray()), base + 96 * n);
    EXPECT_EQ(reinterpret_cast<uint8_t*>(pose->GetLocalDirtyArray()), base + 100 * n);
    EXPECT_EQ(reinterpret_cast<uint8_t*>(pose->GetParentArray()), base + 104 * n);
    EXPECT_EQ(allocator.GetBlockSize(base), hxgl::PoseBoneBlockSize(n));
    EXPECT_EQ(pose->AddRef(), 2);
    EXPECT_EQ(pose->Release(), 1);
    // The pose object and its bone block are separate allocations, and both stay until the last
    // reference goes.
    EXPECT_EQ(allocator.LiveBlocks(), 2);
    EXPECT_EQ(pose->Release(), 0);
    EXPECT_EQ(allocator.LiveBlocks(), 0);
  }
  for (const AllocTag& tag : allocator.Tags()) {
    EXPECT_EQ(tag.kind, 18u);
    EXPECT_EQ(tag.detail, 0u);
  }
  EXPECT_EQ(hxgl::PoseBoneBlockSize(3), 336u);  // 324 rounded up to 16
}

TEST(PoseCreate, RefusedAllocationLeavesNothing) {
  // The first refusal hits one of the two allocations before anything exists; the second comes
  // when one block is already held, and that block has to be given back.
  for (int32_t refused : {1, 2}) {
    TestAllocator allocator;
    allocator.RefuseAllocation(refused);
    EXPECT_EQ(CPose::Create(&allocator, 10), nullptr) << "refusing allocation " << refused;
    EXPECT_EQ(allocator.LiveBlocks(), 0);
    EXPECT_EQ(allocator.BadFrees(), 0);
  }
}

TEST(PoseCreate, RefusedReallocationKeepsTheOldBones) {
  TestAllocator allocator;
  CPose* pose = CPose::Create(&allocator, 4);
  ASSERT_NE(pose, nullptr);
  S_BONE_TRANSFORM* world = pose->GetWorldArray();
  pose->GetParentArray()[3] = 2;

  // The refusal counts from this call, so it hits the next request and not the two already made.
  allocator.RefuseAllocation(1);
  EXPECT_FALSE(pose->AllocateBones(100));
  // The new block must be obtained before the old one is given up. That is why count, pointer and
  // contents all survive the failure.
  EXPECT_EQ(pose->GetBoneCount(), 4);
  EXPECT_EQ(pose->GetWorldArray(), world);
  EXPECT_EQ(pose->GetParentArray()[3], 2);
  EXPECT_EQ(allocator.LiveBlocks(), 2);

  ASSERT_TRUE(pose->AllocateBones(100));
  EXPECT_EQ(pose->GetBoneCount(), 100);
  EXPECT_EQ(allocator.LiveBlocks(), 2);  // the old block went back
  EXPECT_EQ(pose->Release(), 0);
  EXPECT_EQ(allocator.LiveBlocks(), 0);
}

TEST(PoseCreate, RefusesBoneCountsWithoutABlock) {
  TestAllocator allocator;
  // 39,768,216 bones would need more than the allocators' 32-bit sizes.
  for (int32_t n : {0, -1, INT32_MIN, 39768216, INT32_MAX}) {
    EXPECT_EQ(CPose::Create(&allocator, n), nullptr) << n;
    EXPECT_EQ(hxgl::PoseBoneBlockSize(n), 0u) << n;
  }
  EXPECT_EQ(allocator.LiveBlocks(), 0);
  // The largest count that fits: 39,768,215 * 108 = 4,294,967,220, rounded up to 4,294,967,232,
  // still below 2^32. One bone more passes the limit, and a wrapped size would give a block far
  // too small.
  EXPECT_NE(hxgl::PoseBoneBlockSize(39768215), 0u);
}

TEST(PoseCreate, WithoutAllocatorUsesTheSystemObjectOrFails) {
  // The first half needs a process without a system object, so an earlier test that left one
  // behind would be noticed here.
  ASSERT_EQ(hxgl::GetGlobalSystem(), nullptr);
  EXPECT_EQ(CPose::Create(nullptr, 60), nullptr);

  SystemArena system;
  ASSERT_NE(system.system(), nullptr);
  CPose* pose = CPose::Create(nullptr, 60);
  ASSERT_NE(pose, nullptr);
  EXPECT_EQ(pose->GetAllocator(), hxgl::GetSystemAllocator());
  // Measured while the pose is alive, so the lower figure after Release shows that its memory went
  // back to the same allocator. The pose is released before the arena leaves scope.
  const uint32_t used = hxgl::GetSystemAllocator()->GetUsedSize();
  EXPECT_GT(used, 0u);
  EXPECT_EQ(pose->Release(), 0);
  EXPECT_LT(hxgl::GetSystemAllocator()->GetUsedSize(), used);
}

}  // namespace
