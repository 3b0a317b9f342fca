// The full-body IK modifiers over a humanoid model: the pool's two tree
// sets and their exhaustion, the pose load and store round trip, the
// dynamic links a solve hands the engine, the look goal's thresholds and
// blend, and a whole Common solve through the IK worker.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "engine/core/math/matrix44.h"
#include "engine/core/math/math_constants.h"
#include "engine/core/math/pose.h"
#include "engine/core/math/quaternion.h"
#include "engine/core/memory/program_heap.h"
#include "engine/physics/ik/fb_ik_allocator.h"
#include "engine/physics/ik/fb_ik_dynamic_link_tree.h"
#include "engine/physics/ik/ik_scratch_region.h"
#include "engine/scene/skeleton.h"
#include "game/actor/core/actor_services.h"
#include "game/actor/core/fb_ik_pool.h"
#include "game/actor/core/fb_ik_work_area.h"
#include "game/actor/core/model_object_release_queue.h"
#include "game/actor/model/act_func_model_fb_ik_common.h"
#include "game/actor/model/act_func_model_fb_ik_horse.h"
#include "game/actor/model/act_func_model_fb_ik_inter.h"
#include "game/actor/model/act_func_model_fb_ik_player.h"
#include "game/actor/model/fb_ik_dynamic_links.h"
#include "tests/engine/gfx/gfx_device_fixture.h"
#include "tests/engine/physics/ik/ik_skeleton_bones.h"
#include "tests/engine/scene/model_test_support.h"
#include "tests/support/scoped_services.h"
#include "tests/support/test_allocator.h"
#include "tools/data_writers/m1g_writer.h"

namespace {

using hxgl::test::IkSkeletonBone;

// The humanoid of the IK tests with its second spine bone (9) hung from the
// pelvis, as the actors' skeletons have it: the IK places it under bone 2
// while it solves and writes it back relative to bone 1.
std::vector<IkSkeletonBone> ActorHumanoidBones() {
  std::vector<IkSkeletonBone> bones = hxgl::test::IkHumanoidBones();
  // The bones are still in metres here, so the 0.1 added to y becomes 10 units once MakeModel
  // scales by 100. Changing the parent without it would lower bone 9 by that much.
  bones[9].parent = 1;
  bones[9].y += 0.1f;  // spine 2 stays where it was above the pelvis
  return bones;
}

// Each test gets a device, a program heap, a work area, a pool over that area and a humanoid model
// in its bind pose. Poses a test takes from LoadedPose are its own to release, or the live-block
// check in TearDown fails.
class FbIkModifierTest : public hxgl::test::GfxDeviceTest {
 protected:
  static constexpr uint32_t kHeapBytes = 3 * 1024 * 1024;

  void SetUp() override {
    GfxDeviceTest::SetUp();
    ASSERT_NE(MakeDevice(), nullptr);
    // The heap has to stand before the work area and the pool are set up, and the area before the
    // pool that is built on it.
    ASSERT_TRUE(GetProgramHeap().heap.Init(Arena(), kHeapBytes));
    area_ = std::make_unique<FbIkWorkArea>();
    SetUpFbIkWorkAreaFromBytes(area_.get(), nullptr, 0);
    pool_ = std::make_unique<FbIkPool>();
    SetUpFbIkPool(pool_.get(), area_.get(), &allocator_);
    MakeModel(ActorHumanoidBones());
  }
  // The order mirrors SetUp: the pool goes before the area it draws on, and the model's resources
  // go before the count of live blocks. Counting any earlier would report blocks that are still
  // properly owned.
  void TearDown() override {
    TearDownFbIkPool(pool_.get());
    TearDownFbIkWorkArea(area_.get());
    // The engine's allocator pointer is global; it is cleared here because allocator_ dies with
    // the fixture.
    hxgl::SetFbIkAllocator(nullptr);
    object_.ReleaseResources();
    // Detaches the heap from the arena, which is static and serves the next test as well.
    GetProgramHeap().heap.Init(nullptr, 0);
    EXPECT_EQ(allocator_.LiveBlocks(), 0);
    GfxDeviceTest::TearDown();
  }
  static uint8_t* Arena() {
    // Static storage keeps three megabytes off the stack. The tests share the one arena, and SetUp
    // starts a new heap over it each time.
    alignas(16) static uint8_t arena[kHeapBytes];
    return arena;
  }

  // Writes the bones into a model file, loads it as the game's data would be, and leaves object_,
  // records_ and ref_ describing the result in its bind pose. A test may call it again for another
  // skeleton after releasing the object's resources.
  void MakeModel(const std::vector<IkSkeletonBone>& bones) {
    datawriters::M1gFile file = datawriters::SampleM1g();
    datawriters::M1gSkeleton skeleton;
    for (size_t i = 0; i < bones.size(); ++i) {
      const IkSkeletonBone& b = bones[i];
      datawriters::M1gBone bone;
      bone.parent = b.parent;
      // The game's units: centimetres.
      bone.translation = {b.x * 100.0f, b.y * 100.0f, b.z * 100.0f, 1.0f};
      // Axis and angle become a quaternion by the half angle: a quarter turn about x gives
      // (0.7071, 0, 0, 0.7071). The axis must have unit length for the result to have it too.
      const float s = std::sin(b.angle * 0.5f);
      bone.rotation = {b.ax * s, b.ay * s, b.az * s, std::cos(b.angle * 0.5f)};
      skeleton.bones.push_back(bone);
      // An identity node map, so the bone numbers used throughout the tests are indices into
      // `bones`.
      skeleton.nodeMap.push_back(static_cast<uint16_t>(i));
    }
    file.skeletons = {skeleton};
    hxgl::CModelData* data = hxgl::test::LoadTestModel(file, device_, &allocator_);
    ASSERT_NE(data, nullptr);
    const size_t n = bones.size();
    matrices_.assign(n + 1, hxgl::test::TestTranslation(0, 0, 0));
    object_.SetModelData(data);
    // Drops the reference the load returned; from here on the object keeps the data alive.
    data->Release();
    object_.SetBoneMatrices(matrices_.data(), static_cast<int32_t>(n));
    // records_ must have its final size before its address goes into the buffer and into ref_.
    // Resizing it later would leave ref_ pointing at freed memory.
    records_.assign(n, hxgl::S_POSE_RECORD{});
    const hxgl::S_POSE_BUFFER buffer{&object_, records_.data()};
    hxgl::ResetPoseToBind(&buffer);
    ref_ = ModelSavedPoseRef{&object_, records_.data()};
  }
  int32_t BoneCount() const { return static_cast<int32_t>(records_.size()); }

  // A pose of the model's bones loaded from its saved pose.
  hxgl::CPose* LoadedPose() {
    // A fresh pose is built from the records as they stand at the call, so one taken before a
    // solve and one taken after it can be compared. The caller releases it.
    hxgl::CPose* pose = hxgl::CPose::Create(&allocator_, BoneCount());
    hxgl::IkScratchRegion scratch{scratch_, 0, sizeof scratch_};
    // Bone 9 is placed under bone 2 in the loaded pose. The scratch is the fixture's own, so this
    // works while the pool's scratch is lent out.
    EXPECT_TRUE(FbIkLoadPose(&ref_, &scratch, pose, 9, 2));
    return pose;
  }

  hxgl::S_VECTOR4 WorldPosition(hxgl::CPose* pose, int32_t bone) {
    return pose->GetWorldTransform(bone)->translation;
  }

  TestAllocator allocator_;
  std::unique_ptr<FbIkWorkArea> area_;
  std::unique_ptr<FbIkPool> pool_;
  CActModelObjectBase object_;
  std::vector<hxgl::S_MATRIX44> matrices_;
  std::vector<hxgl::S_POSE_RECORD> records_;
  ModelSavedPoseRef ref_;
  alignas(16) uint8_t scratch_[8192] = {};
};

// Compares x, y and z; w takes no part.
float Distance(const hxgl::S_VECTOR4& a, const hxgl::S_VECTOR4& b) {
  return std::sqrt((a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y) + (a.z - b.z) * (a.z - b.z));
}

// ------------------------------------------------------------- the pool

TEST(FbIkPoolClassTest, BodyKindsPickTheClassAndTheClassThePool) {
  struct Case {
    int32_t kind;
    int32_t bodyClass;
    int32_t pool;
  };
  // The kinds are the two ends of each range: 0 to 99 is class 0, 100 to 106 class 1, 107 to 122
  // class 2, 123 to 214 class 1, 215 to 222 class 2, and 223 is class 1 again. A negative kind
  // falls into class 1, not class 0.
  const Case cases[] = {{0, 0, 0}, {99, 0, 0}, {100, 1, 1}, {106, 1, 1}, {107, 2, 1}, {122, 2, 1},
                        {123, 1, 1}, {214, 1, 1}, {215, 2, 1}, {222, 2, 1}, {223, 1, 1}, {-1, 1, 1}};
  for (const Case& c : cases) {
    EXPECT_EQ(FbIkBodyClassOf(c.kind), c.bodyClass) << c.kind;
    EXPECT_EQ(FbIkPoolIndexOfClass(FbIkBodyClassOf(c.kind)), c.pool) << c.kind;
  }
  // Classes outside 0 to 2 have no pool, and callers get -1 rather than an index.
  EXPECT_EQ(FbIkPoolIndexOfClass(3), -1);
  EXPECT_EQ(FbIkPoolIndexOfClass(-1), -1);
}

TEST_F(FbIkModifierTest, ClassZeroLendsEightTreesAndANinthRequestGetsNone) {
  hxgl::CPose* pose = LoadedPose();
  std::vector<FbIkTreeRecord*> lent;
  for (int32_t i = 0; i < kFbIkPoolATrees; ++i) {
    FbIkTreeRecord* record = AcquireTree(pool_.get(), pose, 0);
    ASSERT_NE(record, nullptr) << i;
    ASSERT_NE(record->tree, nullptr);
    EXPECT_EQ(record->tree->linkCount, kFbIkHumanLinkCount);
    EXPECT_EQ(record->inUse, 1);
    lent.push_back(record);
  }
  EXPECT_EQ(pool_->pools[0].inUse, kFbIkPoolATrees);
  // An empty pool answers null; it does not grow.
  EXPECT_EQ(AcquireTree(pool_.get(), pose, 0), nullptr);
  // The other classes draw from pool B, which class 0's exhaustion leaves
  // alone.
  FbIkTreeRecord* other = AcquireTree(pool_.get(), pose, 2);
  ASSERT_NE(other, nullptr);
  EXPECT_EQ(other->pool, 1);
  // A tree given back is lent again, the same one: the pool is built once.
  hxgl::CFbIkDynamicLinkTree* third = lent[3]->tree;
  ReturnTree(pool_.get(), lent[3]);
  ReturnTree(pool_.get(), lent[3]);  // twice: the second is ignored
  // A second return that counted would leave the pool at two below its size, and one record could
  // then be lent to two owners.
  EXPECT_EQ(pool_->pools[0].inUse, kFbIkPoolATrees - 1);
  // No pose is needed now: it serves for building the pool, and this pool is already built.
  FbIkTreeRecord* again = AcquireTree(pool_.get(), nullptr, 0);
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(again->tree, third);
  // One tree had been free and it has just been lent, so the double return added no second entry.
  EXPECT_EQ(AcquireTree(pool_.get(), pose, 0), nullptr);
  pose->Release();
}

TEST_F(FbIkModifierTest, PoolBHoldsFifteenTreesForClassesOneAndTwo) {
  hxgl::CPose* pose = LoadedPose();
  int32_t lent = 0;
  // Asks twice more than the pool holds, with i & 1 alternating classes 1 and 2. Both draw on the
  // same count, so the two surplus requests fail whichever class they name.
  for (int32_t i = 0; i < kFbIkPoolBTrees + 2; ++i) {
    if (AcquireTree(pool_.get(), pose, 1 + (i & 1)) != nullptr) ++lent;
  }
  EXPECT_EQ(lent, kFbIkPoolBTrees);
  EXPECT_EQ(pool_->pools[1].inUse, kFbIkPoolBTrees);

  // The trees are left lent on purpose of the count above; tearing the pool down must still free
  // them, as the live-block check shows.
  pose->Release();
}

TEST_F(FbIkModifierTest, APoolThatCannotBeBuiltLendsNothing) {
  // Without a pose there is nothing to build from; a pose too small for
  // the human tree's bones builds no tree.
  EXPECT_EQ(AcquireTree(pool_.get(), nullptr, 0), nullptr);
  // A failed request must leave the pool unbuilt, otherwise later requests would take it for an
  // empty one.
  EXPECT_EQ(pool_->pools[0].built, 0);
  hxgl::CPose* small = hxgl::CPose::Create(&allocator_, 8);
  EXPECT_EQ(AcquireTree(pool_.get(), small, 0), nullptr);
  // Asking again must fail the same way, with nothing half built left over from the first attempt.
  EXPECT_EQ(AcquireTree(pool_.get(), small, 0), nullptr);
  // Class 7 maps to no pool, so it is refused whatever the pose.
  EXPECT_EQ(AcquireTree(pool_.get(), small, 7), nullptr);
  small->Release();
}

TEST_F(FbIkModifierTest, APoseWithoutTheTreesBonesLeavesThePoolToBeBuiltByTheNext) {
  // The first skeleton handed in lacks the hands' links: it builds nothing,
  // and the pool is still built from the next one that has them.
  hxgl::CPose* small = hxgl::CPose::Create(&allocator_, 12);
  EXPECT_EQ(AcquireTree(pool_.get(), small, 1), nullptr);
  // Staying unbuilt is what lets the larger pose below build the pool; a flag set too early would
  // lock it out for good.
  EXPECT_EQ(pool_->pools[1].built, 0);
  small->Release();
  hxgl::CPose* pose = LoadedPose();
  FbIkTreeRecord* record = AcquireTree(pool_.get(), pose, 1);
  ASSERT_NE(record, nullptr);
  EXPECT_NE(record->tree, nullptr);
  ReturnTree(pool_.get(), record);
  pose->Release();
}

TEST_F(FbIkModifierTest, PosesAreLentPerClassAndKindUntilTheRingIsEmpty) {
  std::vector<hxgl::CPose*> taken;
  // Draws until the ring answers null, which is how exhaustion shows.
  for (hxgl::CPose* pose = BorrowPose(pool_.get(), 0, FB_IK_POSE_WORK); pose != nullptr;
       pose = BorrowPose(pool_.get(), 0, FB_IK_POSE_WORK)) {
    taken.push_back(pose);
  }
  EXPECT_EQ(taken.size(), 8u);
  // Pool B's ring is another ring.
  hxgl::CPose* other = BorrowPose(pool_.get(), 1, FB_IK_POSE_WORK);
  EXPECT_NE(other, nullptr);
  ReturnPose(pool_.get(), 1, FB_IK_POSE_WORK, other);
  // Kind 3 is refused as a kind and not for want of poses: of pool A's rings, just the work ring
  // has been drained.
  EXPECT_EQ(BorrowPose(pool_.get(), 0, 3), nullptr);
  // Poses go back with the same class and kind they were borrowed under, since those two choose
  // the ring.
  for (hxgl::CPose* pose : taken) ReturnPose(pool_.get(), 0, FB_IK_POSE_WORK, pose);
  EXPECT_EQ(area_->poses8[FB_IK_POSE_WORK].count, 8u);
}

TEST_F(FbIkModifierTest, ScratchIsLentOnceAndOnlyWhenLargeEnough) {
  hxgl::IkScratchRegion a;
  hxgl::IkScratchRegion b;
  // A refused request must not mark the region as lent, or the next one would fail too.
  EXPECT_FALSE(TakeFbIkScratch(pool_.get(), 1u << 20, &a));
  ASSERT_TRUE(TakeFbIkScratch(pool_.get(), 1024, &a));
  // Sixteen bytes would fit beside the 1024 already taken, but the region is lent as a whole to
  // one borrower at a time.
  EXPECT_FALSE(TakeFbIkScratch(pool_.get(), 16, &b));
  ReleaseFbIkScratch(pool_.get());
  EXPECT_TRUE(TakeFbIkScratch(pool_.get(), 16, &b));
  ReleaseFbIkScratch(pool_.get());
}

TEST_F(FbIkModifierTest, InteractionSlotsRunOutAndComeBack) {
  hxgl::FbIkStepState* slots[kFbIkInteractionSlots];
  for (auto& slot : slots) {
    slot = TakeInteractionSlot(pool_.get());
    ASSERT_NE(slot, nullptr);
  }
  EXPECT_EQ(TakeInteractionSlot(pool_.get()), nullptr);
  ReturnInteractionSlot(pool_.get(), slots[1]);
  // Slot 1 is the one free slot, so it has to be the one that comes back.
  EXPECT_EQ(TakeInteractionSlot(pool_.get()), slots[1]);
}

// ------------------------------------------------- pose load and store

TEST_F(FbIkModifierTest, LoadThenStoreGivesTheSavedPoseBack) {
  // Doubling every component gives quaternions of length 2, which makes the load's normalising
  // visible: the records copied below are of unit length again.
  for (hxgl::S_POSE_RECORD& r : records_) r.rotation = {r.rotation.x * 2, r.rotation.y * 2, r.rotation.z * 2, r.rotation.w * 2};
  const hxgl::S_BONE_TRANSFORM* before = nullptr;
  hxgl::CPose* pose = LoadedPose();
  ASSERT_EQ(pose->GetBoneCount(), BoneCount());
  // Bone 9 now hangs from bone 2 and kept its place in the skeleton.
  EXPECT_EQ(pose->GetParentArray()[9], 2);
  before = pose->GetWorldTransform(9);
  ASSERT_NE(before, nullptr);
  const std::vector<hxgl::S_POSE_RECORD> loaded = records_;  // normalised by the load
  // Clearing the records first means that a bone the store skipped would show up as a difference
  // below.
  for (hxgl::S_POSE_RECORD& r : records_) r = hxgl::S_POSE_RECORD{};
  // Here the 9 and 1 ask for bone 9 to be written relative to bone 1, its parent in the skeleton,
  // although the pose has it under bone 2.
  ASSERT_TRUE(FbIkStorePose(9, pose, 1, &ref_));
  for (int32_t i = 0; i < BoneCount(); ++i) {
    const hxgl::S_POSE_RECORD& a = loaded[i];
    const hxgl::S_POSE_RECORD& b = records_[i];
    EXPECT_NEAR(Distance(a.translation, b.translation), 0.0f, 1e-3f) << i;
    // A quaternion and its negative are the same rotation, so the absolute dot product is compared
    // with 1.
    EXPECT_NEAR(std::fabs(a.rotation.x * b.rotation.x + a.rotation.y * b.rotation.y + a.rotation.z * b.rotation.z +
                          a.rotation.w * b.rotation.w),
                1.0f, 1e-5f)
        << i;
  }
  // The store left the pose's own parents as they were.
  EXPECT_EQ(pose->GetParentArray()[9], 2);
  pose->Release();
}

TEST_F(FbIkModifierTest, APoseOfAnotherSizeIsResizedAndBadInputLoadsNothing) {
  // Sixty bones differ from the model's count, so the load has to resize the pose before filling
  // it.
  hxgl::CPose* pose = hxgl::CPose::Create(&allocator_, 60);
  hxgl::IkScratchRegion scratch{scratch_, 0, sizeof scratch_};
  ASSERT_TRUE(FbIkLoadPose(&ref_, &scratch, pose, 9, 2));
  EXPECT_EQ(pose->GetBoneCount(), BoneCount());
  EXPECT_EQ(scratch.used, 0u);  // the load hands its scratch back
  // A reference without records is refused by the load and the store alike.
  const ModelSavedPoseRef none{&object_, nullptr};
  EXPECT_FALSE(FbIkLoadPose(&none, &scratch, pose, 9, 2));
  EXPECT_FALSE(FbIkStorePose(9, pose, 1, &none));
  // Sixty-four bytes are too few for the load's working data, and it must report that instead of
  // running past the region.
  hxgl::IkScratchRegion tiny{scratch_, 0, 64};
  EXPECT_FALSE(FbIkLoadPose(&ref_, &tiny, pose, 9, 2));
  pose->Release();
}

TEST_F(FbIkModifierTest, TheBindPoseLoadTakesEveryBoneOfTheSkeletonWhateverTheObjectsMatrixCount) {
  // An object with matrices for fewer bones than its skeleton has: the bind
  // pose still holds every skeleton bone, each where the skeleton puts it.
  object_.SetBoneMatrices(matrices_.data(), 10);
  // The records still hold the bind pose that MakeModel wrote, so this pose shows where each bone
  // belongs.
  hxgl::CPose* expected = LoadedPose();
  CActFuncModelFbIkCommon ik;
  ik.pool = pool_.get();
  // Kind 5 is body class 0. The -1 after it means no player slot, and the bone count is that of
  // the skeleton, not the ten matrices set above.
  ik.Setup(&ref_, &object_, nullptr, 5, -1, BoneCount(), -1);
  ASSERT_TRUE(ik.IsFbIkReady());
  ASSERT_EQ(ik.poseA->GetBoneCount(), BoneCount());
  for (int32_t bone = 0; bone < BoneCount(); ++bone) {
    EXPECT_NEAR(Distance(WorldPosition(ik.poseA, bone), WorldPosition(expected, bone)), 0.0f, 1e-3f) << bone;
  }
  expected->Release();
  ik.Release();
}

// -------------------------------------------------------- dynamic links

TEST_F(FbIkModifierTest, RequestsBecomeLinksOfTheirKindsAndBadLinksAddNone) {
  hxgl::CPose* pose = LoadedPose();
  FbIkTreeRecord* record = AcquireTree(pool_.get(), pose, 0);
  ASSERT_NE(record, nullptr);
  // Goals are taken from the tree's own pose, so it must hold the current one before links are
  // built.
  ASSERT_TRUE(record->tree->pose->CopyFrom(pose));
  FbIkRequestEntry entries[kFbIkRequestsPerSolve];
  entries[0].type = FB_IK_REQUEST_HOLD_POSITION;
  entries[0].link = 9;
  entries[1].type = FB_IK_REQUEST_ROTATE;
  entries[1].link = 11;
  entries[1].value = {0.0f, 0.5f, 0.0f, 0.0f};
  entries[2].type = FB_IK_REQUEST_HOLD_ORIENTATION;
  entries[2].link = 18;  // above 17: no link
  const hxgl::S_VECTOR4 rest = FbIkRestCentre(record);
  // The value returned counts the balance entries in `extra`, not the links: it is 2 here beside
  // two links, stays 2 beside three links in the next test, and is 0 below when the extra block is
  // refused.
  EXPECT_EQ(BuildDynamicLinks(&allocator_, record, entries, rest, 0.75f), 2);
  ASSERT_EQ(record->linkCount, 2);
  const hxgl::FbIkEffector& hold = record->links[0];
  EXPECT_EQ(hold.kind, hxgl::FB_IK_EFFECTOR_POSITION);
  EXPECT_EQ(hold.link, 9);
  // A position request without a value pins the bone where it is. kFbIkHumanBones turns the link
  // number into the bone number.
  EXPECT_NEAR(Distance(hold.goal, WorldPosition(record->tree->pose, kFbIkHumanBones[9])), 0.0f, 1e-4f);
  // A link's stiffness weighs its rows against the others'; its weight is
  // the share of its error a step removes (the engine's rate).
  EXPECT_EQ(hold.weight, kFbIkGoalStiffness);
  // The 0.75 passed in reaches the rotation link below; a position hold keeps the full rate of 1.
  EXPECT_EQ(hold.rate, 1.0f);
  const hxgl::FbIkEffector& turn = record->links[1];
  EXPECT_EQ(turn.kind, hxgl::FB_IK_EFFECTOR_ORIENTATION);
  EXPECT_EQ(turn.weight, kFbIkGoalStiffness);
  EXPECT_EQ(turn.rate, 0.75f);
  hxgl::S_VECTOR4 expected;
  const hxgl::S_VECTOR4 angles = {0.0f, 0.5f, 0.0f, 0.0f};
  hxgl::QuatFromEuler(&expected, &angles);
  // The turn is composed with the bone's world rotation, so the goal is a world orientation and
  // not a bare angle. The operands must keep this order, because quaternion products do not
  // commute.
  hxgl::QuatMul(&expected, &record->tree->pose->GetWorldTransform(kFbIkHumanBones[11])->rotation, &expected);
  hxgl::Vec4NormalizeInPlace(&expected);
  EXPECT_NEAR(std::fabs(expected.x * turn.goal.x + expected.y * turn.goal.y + expected.z * turn.goal.z +
                        expected.w * turn.goal.w),
              1.0f, 1e-5f);
  ASSERT_NE(record->extra, nullptr);
  EXPECT_EQ(record->extra[0].kind, hxgl::FB_IK_BALANCE_CENTER_POSITION);
  EXPECT_EQ(record->extra[1].kind, hxgl::FB_IK_BALANCE_ANGULAR_MOMENTUM);
  EXPECT_EQ(record->extra[0].weight, kFbIkCentreStiffness);
  EXPECT_EQ(record->extra[0].gainA, 1.0f);
  EXPECT_EQ(record->extra[1].weight, kFbIkBalanceStiffness);
  // The centre goal is the tree's centre while the pose has not moved.
  const hxgl::S_VECTOR4 centre = record->tree->ComputeWeightedCenter();
  EXPECT_NEAR(Distance(record->extra[0].point, centre), 0.0f, 1e-3f);
  // Freeing also clears the pointer, which lets the refusal below be recognised by null.
  FreeDynamicLinks(&allocator_, record);
  EXPECT_EQ(record->links, nullptr);
  // A refused link block builds nothing; a refused extra block keeps the
  // links without the balance.
  TestAllocator links;
  // The number picks the allocation that fails: 1 refuses the link block, 2 lets that through and
  // refuses the block for the balance entries.
  links.RefuseAllocation(1);
  EXPECT_EQ(BuildDynamicLinks(&links, record, entries, rest, 1.0f), 0);
  EXPECT_EQ(record->links, nullptr);
  links.RefuseAllocation(2);
  EXPECT_EQ(BuildDynamicLinks(&links, record, entries, rest, 1.0f), 0);
  // The links survive the second refusal, so the solve can run on them without the balance.
  EXPECT_EQ(record->linkCount, 2);
  EXPECT_EQ(record->extra, nullptr);
  EXPECT_TRUE(RunIkWorker(&links, record));
  // The worker gave the link block back itself, so a caller must not count on the links after a
  // run.
  EXPECT_EQ(links.LiveBlocks(), 0);
  EXPECT_FALSE(RunIkWorker(&links, nullptr));
  ReturnTree(pool_.get(), record);
  pose->Release();
}

TEST_F(FbIkModifierTest, StifferLinksWeighMoreAndNoLinkAsksForMoreThanAllOfItsError) {
  hxgl::CPose* pose = LoadedPose();
  FbIkTreeRecord* record = AcquireTree(pool_.get(), pose, 0);
  ASSERT_NE(record, nullptr);
  ASSERT_TRUE(record->tree->pose->CopyFrom(pose));
  FbIkRequestEntry entries[kFbIkRequestsPerSolve];
  // The type is left at its default for these two entries; they still become links, as the count
  // of three shows.
  entries[0].link = 9;
  entries[1].link = 10;
  entries[2].type = FB_IK_REQUEST_ROTATE;
  entries[2].link = 11;
  entries[2].value = {0.0f, 0.5f, 0.0f, 0.0f};
  ASSERT_EQ(BuildDynamicLinks(&allocator_, record, entries, FbIkRestCentre(record), 1.0f), 2);
  ASSERT_EQ(record->linkCount, 3);
  // The weights form an order: balance below centre, centre below every link. When goals conflict,
  // the requested links therefore count for most.
  EXPECT_LT(record->extra[1].weight, record->extra[0].weight);
  for (int32_t i = 0; i < record->linkCount; ++i) {
    EXPECT_LT(record->extra[0].weight, record->links[i].weight) << i;
    EXPECT_GT(record->links[i].rate, 0.0f) << i;
    // The rate is the share of the error removed in a step, so anything above 1 would ask for an
    // overshoot.
    EXPECT_LE(record->links[i].rate, 1.0f) << i;
  }
  EXPECT_LE(record->extra[0].gainA, 1.0f);
  FreeDynamicLinks(&allocator_, record);
  ReturnTree(pool_.get(), record);
  pose->Release();
}

// ----------------------------------------------------------- look goal

TEST(FbIkLookTest, SmallAnglesSolveNothing) {
  struct Case {
    float yaw;
    float pitch;
    bool solves;
  };
  // The pitch limit lies between 0.0872 and 0.0873 in either direction. The yaw limit is far
  // smaller: 0.00002 already solves, and 0.0000119 does not.
  const Case cases[] = {{0.0f, 0.0872f, false}, {0.0f, 0.0873f, true},  {0.0f, -0.0872f, false},
                        {0.0f, -0.0873f, true}, {0.00002f, 0.0f, true}, {0.000011920929f, 0.0f, false}};
  for (const Case& c : cases) {
    FbIkLookGoal look;
    // Bounds of 1 on both sides keep the clamp from touching the small pitches under test.
    look.pitchMax = 1.0f;
    look.pitchMin = -1.0f;
    look.valid = 1;
    EXPECT_EQ(AimFbIkLook(&look, c.yaw, c.pitch, 0.0f, 0.0f), c.solves) << c.yaw << " " << c.pitch;
  }
  FbIkLookGoal look;
  look.pitchMax = 0.3f;
  look.pitchMin = -0.2f;
  // Angles this large would solve if `valid` were set. The pitch is clamped all the same, from 0.5
  // to 0.3, so a false result does not mean the goal was left untouched.
  EXPECT_FALSE(AimFbIkLook(&look, 1.0f, 0.5f, 0.0f, 0.0f));  // no target set
  EXPECT_EQ(look.pitch, 0.3f);
  AimFbIkLook(&look, 1.0f, -0.5f, 0.0f, 0.0f);
  EXPECT_EQ(look.pitch, -0.2f);
}

TEST(FbIkLookTest, AFadeInStopsAtItsMaximumAndTheNextFrameGoesIdleWithoutASolve) {
  FbIkLookGoal look;
  // Two steps of 0.125 reach 0.25 exactly, as both are binary fractions; that is why the weight
  // can be compared for equality.
  look.blendMax = 0.25f;
  look.blendState = FB_IK_LOOK_FADING_IN;
  EXPECT_TRUE(StepFbIkLookBlend(&look, 0.125f));
  EXPECT_EQ(look.blendState, FB_IK_LOOK_FADING_IN);
  EXPECT_TRUE(StepFbIkLookBlend(&look, 0.125f));
  EXPECT_EQ(look.blendWeight, 0.25f);
  EXPECT_EQ(look.blendState, FB_IK_LOOK_FADED_IN);
  // The frame that reaches the maximum still solves; it is the one after it that moves to idle and
  // reports nothing to do.
  EXPECT_FALSE(StepFbIkLookBlend(&look, 0.125f));
  EXPECT_EQ(look.blendState, FB_IK_LOOK_IDLE);
  look.blendState = FB_IK_LOOK_FADING_OUT;
  // The step is larger than the whole blend range, so the weight has to stop at 0 instead of going
  // negative.
  EXPECT_TRUE(StepFbIkLookBlend(&look, 1.0f));
  EXPECT_EQ(look.blendWeight, 0.0f);
  EXPECT_EQ(look.blendState, FB_IK_LOOK_FADED_OUT);
}

// ----------------------------------------------------- Common end to end

TEST_F(FbIkModifierTest, CommonTurnsTheHeadWhileTheFeetStay) {
  CActFuncModelFbIkCommon ik;
  ik.pool = pool_.get();
  ik.Setup(&ref_, &object_, nullptr, 5, -1, BoneCount(), -1);
  ASSERT_TRUE(ik.IsFbIkReady());
  EXPECT_EQ(ik.mode, 0);
  EXPECT_EQ(pool_->pools[0].inUse, 1);
  // The limits and the blend weight have to be opened by hand here, since the test drives the look
  // directly and runs no fade.
  ik.look.pitchMax = 1.0f;
  ik.look.pitchMin = -1.0f;
  ik.look.blendWeight = 1.0f;
  // Yaw comes first and pitch second: this asks for a pitch of 0.4, well above the limit.
  ik.SetLookTarget(0.0f, 0.4f, 0.0f, 0.0f);

  hxgl::CPose* before = LoadedPose();
  // Skipped frames and frames without the look solve nothing.
  EXPECT_FALSE(ik.Solve(nullptr, &ref_, nullptr, nullptr, 0, 0, 0, 0, false));
  // The skip flag wins over the look flag when both are given.
  EXPECT_FALSE(ik.Solve(nullptr, &ref_, nullptr, nullptr, 0, 0, 0, kFbIkSolveLookCommon | kFbIkSolveSkip, false));
  // The solve writes its result into the saved records, so each frame carries on from the last and
  // the turn adds up over the four.
  for (int32_t frame = 0; frame < 4; ++frame) {
    ASSERT_TRUE(ik.Solve(nullptr, &ref_, nullptr, nullptr, 0, 0, 0, kFbIkSolveLookCommon, frame == 0)) << frame;
  }
  hxgl::CPose* after = LoadedPose();
  const hxgl::S_VECTOR4 headBefore = before->GetWorldTransform(12)->rotation;
  const hxgl::S_VECTOR4 headAfter = after->GetWorldTransform(12)->rotation;
  const float dot = std::fabs(headBefore.x * headAfter.x + headBefore.y * headAfter.y + headBefore.z * headAfter.z +
                              headBefore.w * headAfter.w);
  // A dot product of 1 would mean an unchanged orientation.
  EXPECT_LT(dot, 0.9999f) << "the head turned";
  for (int32_t foot : {7, 8}) {
    // The feet are goals the solver weighs against others, not fixed points, so they may drift by
    // up to 2 cm.
    EXPECT_LT(Distance(WorldPosition(before, foot), WorldPosition(after, foot)), 2.0f) << foot;
  }
  before->Release();
  after->Release();

  // Too small a look solves nothing.
  ik.SetLookTarget(0.0f, 0.0872f, 0.0f, 0.0f);
  EXPECT_FALSE(ik.Solve(nullptr, &ref_, nullptr, nullptr, 0, 0, 0, kFbIkSolveLookCommon, false));
  ik.Release();
  EXPECT_FALSE(ik.IsFbIkReady());
  EXPECT_EQ(pool_->pools[0].inUse, 0);
  // The work pose has to come back along with the tree, or the ring would run dry after a few
  // models.
  EXPECT_EQ(area_->poses8[FB_IK_POSE_WORK].count, 8u);
}

TEST_F(FbIkModifierTest, ADemoOfTypeSixSolvesAtHalfTheRate) {
  CActFuncModelFbIkCommon ik;
  ik.pool = pool_.get();
  ik.Setup(&ref_, &object_, nullptr, 5, -1, BoneCount(), -1);
  ASSERT_TRUE(ik.IsFbIkReady());
  ik.look.pitchMax = 1.0f;
  ik.look.pitchMin = -1.0f;
  ik.look.blendWeight = 1.0f;
  ik.SetLookTarget(0.3f, 0.3f, 0.0f, 0.0f);
  struct Case {
    int32_t demo;
    float step;
  };
  // Types on either side show that 6 alone changes the step: 1/30 s instead of 1/60 s.
  for (const Case& c : {Case{-1, 1.0f / 60.0f}, Case{6, 1.0f / 30.0f}, Case{7, 1.0f / 60.0f}}) {
    // Scoped inside the loop, so the services are put back after each case.
    ScopedServices<&GetActorServices, &InstallActorServices> services;
    // A lambda without captures can read a static but not a local. The value is assigned
    // separately because a static's initialiser would run for the first case only.
    static int32_t demo;
    demo = c.demo;
    services->demoEventType = [] { return demo; };
    // In the demo the spine keeps its orientation instead of the feet their
    // places; either way the look solves.
    EXPECT_TRUE(ik.Solve(nullptr, &ref_, nullptr, nullptr, 0, 0, 0, kFbIkSolveLookCommon, false)) << c.demo;
    // The tree can be read after the solve because class 0 keeps it between frames.
    EXPECT_FLOAT_EQ(ik.linkTree->tree->effectorTimeStep, c.step) << c.demo;
  }
  ik.Release();
}

TEST_F(FbIkModifierTest, OtherClassesGiveTheirTreeBackEachFrameAndAcquireItAgain) {
  CActFuncModelFbIkCommon ik;
  ik.pool = pool_.get();
  // Kind 150 lies in the range 123 to 214: class 1, served by pool B.
  ik.Setup(&ref_, &object_, nullptr, 150, -1, BoneCount(), -1);
  ASSERT_TRUE(ik.IsFbIkReady());
  EXPECT_EQ(ik.mode, 1);
  EXPECT_EQ(pool_->pools[1].inUse, 1);
  ik.Finish();
  EXPECT_FALSE(ik.IsFbIkReady());
  EXPECT_EQ(pool_->pools[1].inUse, 0);
  // Finish returns the poses as well as the tree, so all 15 source poses are in their ring again.
  EXPECT_EQ(area_->poses15[FB_IK_POSE_SOURCE].count, 15u);
  // Hold borrows a tree and poses anew, without another Setup; it has to come before the next
  // solve of such a class.
  ik.Hold();
  EXPECT_TRUE(ik.IsFbIkReady());
  // Class 0 keeps what it holds.
  CActFuncModelFbIkCommon human;
  human.pool = pool_.get();
  human.Setup(&ref_, &object_, nullptr, 0, -1, BoneCount(), -1);
  human.Finish();
  EXPECT_TRUE(human.IsFbIkReady());
  human.Release();
  ik.Release();
}

TEST_F(FbIkModifierTest, AModifierWithoutPosesStaysNotReadyAndHoldsNothing) {
  // Take every work pose of pool A: the set-up finds none and returns the
  // second and source poses it took.
  std::vector<hxgl::CPose*> taken;
  while (hxgl::CPose* pose = BorrowPose(pool_.get(), 0, FB_IK_POSE_WORK)) taken.push_back(pose);
  CActFuncModelFbIkCommon ik;
  ik.pool = pool_.get();
  ik.Setup(&ref_, &object_, nullptr, 5, -1, BoneCount(), -1);
  EXPECT_FALSE(ik.IsFbIkReady());
  // A set-up that gets some of its poses must return them and clear its pointers, otherwise a
  // later Release would hand them back a second time.
  EXPECT_EQ(ik.poseB, nullptr);
  EXPECT_EQ(area_->poses8[FB_IK_POSE_SECOND].count, 8u);
  // The look flag is given, so it is the missing poses that make this false.
  EXPECT_FALSE(ik.Solve(nullptr, &ref_, nullptr, nullptr, 0, 0, 0, kFbIkSolveLookCommon, true));
  for (hxgl::CPose* pose : taken) ReturnPose(pool_.get(), 0, FB_IK_POSE_WORK, pose);
  // Releasing a modifier that never became ready must do nothing.
  ik.Release();
}

TEST_F(FbIkModifierTest, ASecondSetUpOfAnotherClassGivesThePosesItHeldBackToTheirOwnRings) {
  // With the scratch in use the first set-up loads no bind pose: pool A
  // cannot be built, and the modifier keeps its poses without a tree.
  hxgl::IkScratchRegion busy;
  // Sixteen bytes are enough to occupy the whole scratch, since it has one borrower at a time.
  ASSERT_TRUE(TakeFbIkScratch(pool_.get(), 16, &busy));
  CActFuncModelFbIkCommon ik;
  ik.pool = pool_.get();
  ik.Setup(&ref_, &object_, nullptr, 5, -1, BoneCount(), -1);
  EXPECT_FALSE(ik.IsFbIkReady());
  // The second set-up needs the scratch for its own bind pose, so it is freed first.
  ReleaseFbIkScratch(pool_.get());
  // Set up again as another class: the poses of pool A go back to pool A.
  ik.Setup(&ref_, &object_, nullptr, 150, -1, BoneCount(), -1);
  ASSERT_TRUE(ik.IsFbIkReady());
  EXPECT_EQ(ik.mode, 1);
  // The modifier's class changes during this set-up. The old poses must be returned under the old
  // class, before the new one is stored, or they would land in pool B.
  EXPECT_EQ(area_->poses8[FB_IK_POSE_WORK].count, 8u);
  ik.Release();
  // Checks every ring of both pools: a pose put into the wrong one would leave one ring short or
  // another overfull.
  for (int32_t kind = 0; kind < kFbIkPoseKinds; ++kind) {
    EXPECT_EQ(area_->poses8[kind].count, 8u) << kind;
    EXPECT_EQ(area_->poses15[kind].count, 15u) << kind;
  }
}

// ------------------------------------------------------------- Player

TEST_F(FbIkModifierTest, APlayerSolvesWithItsOwnTreeAndItsRecordsPoses) {
  CActFuncModelFbIkPlayer ik;
  ik.pool = pool_.get();
  // The 1 after the kind is the player slot, which selects the player record to use.
  ik.Setup(&ref_, &object_, nullptr, 5, 1, BoneCount(), -1);
  ASSERT_TRUE(ik.IsFbIkReady());
  FbIkPlayerRecord* record = GetFbIkPlayerRecord(pool_.get(), 1);
  ASSERT_NE(record, nullptr);
  EXPECT_EQ(ik.poseA, record->work);
  // The tree lies inside the record, so it is not the pool's to take back.
  EXPECT_EQ(ik.linkTree, &record->tree);
  EXPECT_EQ(record->constraintOwner, &ik);
  // The pools lend nothing to a player.
  EXPECT_EQ(pool_->pools[0].inUse, 0);
  EXPECT_EQ(area_->poses8[FB_IK_POSE_WORK].count, 8u);

  // No flags: the record is reset and nothing solves.
  record->mode = 3;
  record->values[0] = 1.0f;
  record->values[1] = 4.0f;
  EXPECT_FALSE(ik.Solve(nullptr, &ref_, nullptr, nullptr, 0, 0, 0, 0, false));
  EXPECT_EQ(record->mode, 0);
  EXPECT_EQ(record->resetByte, 1);
  EXPECT_EQ(record->difference, 3.0f);

  // While the record's mode keeps the pose, the source matrix stays.
  hxgl::S_MATRIX44 first = hxgl::test::TestTranslation(1, 2, 3);
  hxgl::S_MATRIX44 second = hxgl::test::TestTranslation(7, 8, 9);
  // The solve returns false but still saves the world matrix, as the record's mode is 0 after the
  // reset above.
  EXPECT_FALSE(ik.Solve(nullptr, &ref_, &first, nullptr, 0, 0, 0, kFbIkSolveCountdown, false));
  EXPECT_EQ(ik.savedWorld.m[3][0], 1.0f);
  // Mode 2 counts as running, so the saved matrix keeps x = 1; mode 5 counts as done, and the
  // second matrix with x = 7 is taken.
  record->mode = 2;
  ik.Solve(nullptr, &ref_, &second, nullptr, 0, 0, 0, kFbIkSolveKeepPlayerPose, false);
  EXPECT_EQ(ik.savedWorld.m[3][0], 1.0f);
  record->mode = 5;
  ik.Solve(nullptr, &ref_, &second, nullptr, 0, 0, 0, kFbIkSolveKeepPlayerPose, false);
  EXPECT_EQ(ik.savedWorld.m[3][0], 7.0f);

  // The post-step reads the same state word: the saved world replaces the
  // model's while the slot runs (1..4), and bit 11 goes once it is done.
  hxgl::S_MATRIX44 model = second;
  uint32_t mask = kFbIkMaskPlayerOverride;
  // The record is still in mode 5 here, which is past the running range, so the model's world
  // stays and the bit is removed from the mask.
  ik.ApplyWorldOverride(mask, &model);
  ik.FilterPartMask(&mask);
  EXPECT_EQ(model.m[3][0], 7.0f) << "a done slot keeps the model's world";
  EXPECT_EQ(mask, 0u);
  record->mode = 2;
  // The saved world is set back to x = 1 so that it differs from the model's 7 and the override
  // can be told apart.
  ik.savedWorld = first;
  mask = kFbIkMaskPlayerOverride;
  ik.ApplyWorldOverride(mask, &model);
  ik.FilterPartMask(&mask);
  EXPECT_EQ(model.m[3][0], 1.0f);
  // The model's own translation is kept aside before the saved world overwrites it.
  EXPECT_EQ(ik.keptTranslation.x, 7.0f);
  EXPECT_EQ(mask, kFbIkMaskPlayerOverride);
  EXPECT_FALSE(ik.IsFbIkPlayerSlotIdle());
  record->mode = CActFuncModelFbIkPlayer::kSlotIdle;
  EXPECT_TRUE(ik.IsFbIkPlayerSlotIdle());
  // Back to a done mode, so the look solves below do not start from the idle state just tested.
  record->mode = 5;

  ik.look.pitchMax = 1.0f;
  ik.look.pitchMin = -1.0f;
  ik.look.blendWeight = 1.0f;
  ik.SetLookTarget(0.6f, 0.0f, 0.0f, 0.0f);
  hxgl::CPose* before = LoadedPose();
  for (int32_t frame = 0; frame < 4; ++frame) {
    EXPECT_TRUE(ik.Solve(nullptr, &ref_, &first, nullptr, 0, 0, 0, kFbIkSolveLookPlayer, frame == 0)) << frame;
  }
  hxgl::CPose* after = LoadedPose();
  // Bone 9 is the upper spine, which takes part of a yaw of 0.6; rotations are compared, as the
  // bone's place may hardly change.
  const hxgl::S_VECTOR4 a = before->GetWorldTransform(9)->rotation;
  const hxgl::S_VECTOR4 b = after->GetWorldTransform(9)->rotation;
  const float dot = std::fabs(a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w);
  EXPECT_LT(dot, 0.9999f) << "the upper spine turned";
  before->Release();
  after->Release();

  ik.Release();
  // Clearing the owner frees the record for another modifier and keeps it from pointing at one
  // that is gone.
  EXPECT_EQ(record->constraintOwner, nullptr);
  EXPECT_FALSE(ik.IsFbIkReady());
}

TEST_F(FbIkModifierTest, APlayerOfAnotherSlotHasNoRecordAndStaysNotReady) {
  CActFuncModelFbIkPlayer ik;
  ik.pool = pool_.get();
  // Player slots 0 and 1 have records, slot 2 has none. The modifier must then stay not ready and
  // borrow nothing from the pools instead.
  ik.Setup(&ref_, &object_, nullptr, 5, 2, BoneCount(), -1);
  EXPECT_FALSE(ik.IsFbIkReady());
  EXPECT_EQ(ik.poseA, nullptr);
  ik.Release();
}

// -------------------------------------------------------------- Inter

TEST_F(FbIkModifierTest, AnInteractionStepsUntilItsProgressReachesOneThenFinishes) {
  CActFuncModelFbIkInter ik;
  ik.pool = pool_.get();
  ik.Setup(&ref_, &object_, nullptr, 5, -1, BoneCount(), -1);
  ASSERT_TRUE(ik.IsFbIkReady());
  // Nothing asked: nothing steps.
  EXPECT_FALSE(ik.Solve(nullptr, &ref_, nullptr, nullptr, 0, 0, 0, 0, false));
  EXPECT_EQ(ik.interactionState, kFbIkInterIdle);

  hxgl::CPose* before = LoadedPose();
  // A request alone changes no state; the next Solve takes a slot and begins. No solve flag is
  // needed, as the calls below pass 0.
  ik.RequestInteraction(0, 0.6f);
  int32_t frames = 0;
  // Starts below any progress, so the first frame's value passes the strictly-rising check.
  float lastProgress = -1.0f;
  // The cap of 200 ends the test if the state never reaches finished.
  while (ik.interactionState != kFbIkInterFinished && frames < 200) {
    // The frame in which the interaction finishes must still report a solve, because its pose was
    // written.
    EXPECT_TRUE(ik.Solve(nullptr, &ref_, nullptr, nullptr, 0, 0, 0, 0, false)) << frames;
    EXPECT_GT(ik.progress, lastProgress) << frames;
    lastProgress = ik.progress;
    if (frames == 0) {
      EXPECT_EQ(ik.interactionState, kFbIkInterStepping);
      EXPECT_TRUE(ik.IsFbIkBlending());
      EXPECT_NE(ik.slot, nullptr);
    }
    ++frames;
  }
  // 0.8 s at 60 steps a second.
  EXPECT_EQ(ik.interactionState, kFbIkInterFinished);
  // 0.8 x 60 = 48 frames, with one either way for rounding in the summed progress.
  EXPECT_GE(frames, 47);
  EXPECT_LE(frames, 49);
  // The slot goes back on the finishing frame, without waiting for Release, so others can start at
  // once.
  EXPECT_EQ(ik.slot, nullptr);
  EXPECT_TRUE(ik.IsFbIkIdle());
  hxgl::CPose* after = LoadedPose();
  // The pose moved while it stepped; the feet stayed near the ground (one
  // damped iteration a frame does not meet every goal exactly).
  float moved = 0.0f;
  // Starts at bone 1, so movement of the root alone would not pass as a moved pose.
  for (int32_t bone = 1; bone < BoneCount(); ++bone) {
    moved = std::fmax(moved, Distance(WorldPosition(before, bone), WorldPosition(after, bone)));
  }
  EXPECT_GT(moved, 0.01f);
  for (int32_t foot : {7, 8}) {
    // Height alone is compared: a foot may slide along the ground.
    EXPECT_LT(std::fabs(WorldPosition(after, foot).y - WorldPosition(before, foot).y), 10.0f) << foot;
  }
  before->Release();
  after->Release();
  // A finished interaction solves nothing more.
  EXPECT_FALSE(ik.Solve(nullptr, &ref_, nullptr, nullptr, 0, 0, 0, 0, false));
  ik.Release();
  EXPECT_EQ(pool_->pools[0].inUse, 0);
}

TEST_F(FbIkModifierTest, AllInteractionSlotsTakenLeavesTheRequestWaiting) {
  std::vector<hxgl::FbIkStepState*> taken;
  while (hxgl::FbIkStepState* s = TakeInteractionSlot(pool_.get())) taken.push_back(s);
  CActFuncModelFbIkInter ik;
  ik.pool = pool_.get();
  ik.Setup(&ref_, &object_, nullptr, 5, -1, BoneCount(), -1);
  ik.RequestInteraction(0, 0.6f);
  // Finding no slot is no error: the solve reports false and the request stays pending for a later
  // frame.
  EXPECT_FALSE(ik.Solve(nullptr, &ref_, nullptr, nullptr, 0, 0, 0, 0, false));
  EXPECT_EQ(ik.interactionState, kFbIkInterIdle);
  EXPECT_EQ(ik.progress, 1.0f);  // still asked for
  ReturnInteractionSlot(pool_.get(), taken[0]);
  // No second RequestInteraction was made; the pending one starts as soon as a slot is free.
  EXPECT_TRUE(ik.Solve(nullptr, &ref_, nullptr, nullptr, 0, 0, 0, 0, false));
  EXPECT_EQ(ik.interactionState, kFbIkInterStepping);
  ik.Release();
  for (hxgl::FbIkStepState* s : taken) ReturnInteractionSlot(pool_.get(), s);
}

// ---------------------------------------------- a skeleton of another size

// The pools' trees are built over the first skeleton handed in; a later
// model whose skeleton has fewer bones (all the tree's bones among them)
// must neither read nor write beyond its own bones, and a modifier that
// cannot solve on it holds none of the pool's shared slots.
TEST_F(FbIkModifierTest, ASmallerSkeletonThanTheTreesSolvesNothingAndHoldsNoSlot) {
  {
    // Build pool A, the player tree and a horse tree over the full humanoid.
    CActFuncModelFbIkCommon common;
    common.pool = pool_.get();
    common.Setup(&ref_, &object_, nullptr, 5, -1, BoneCount(), -1);
    ASSERT_TRUE(common.IsFbIkReady());
    CActFuncModelFbIkPlayer player;
    // Slot 0 is used both here and further down, so the second player meets a tree built over the
    // larger skeleton.
    player.pool = pool_.get();
    player.Setup(&ref_, &object_, nullptr, 5, 0, BoneCount(), -1);
    ASSERT_TRUE(player.IsFbIkReady());
    CActFuncModelFbIkHorse horse;
    horse.pool = pool_.get();
    horse.Setup(&ref_, &object_, nullptr, 300, -1, BoneCount(), -1);
    ASSERT_TRUE(horse.IsFbIkReady());
    // Releasing the modifiers returns the trees without destroying them, which sets up the
    // mismatch the rest of the test needs.
    horse.Release();
    player.Release();
    common.Release();
  }
  std::vector<IkSkeletonBone> bones = ActorHumanoidBones();
  bones.resize(19);  // bones 0..18: every bone of the human tree, no hands
  // The object must let go of the old model first: MakeModel refills matrices_ and records_, which
  // it points into.
  object_.ReleaseResources();
  MakeModel(bones);
  // An ASSERT that fails inside MakeModel leaves only that function, so the result is checked
  // again here.
  ASSERT_EQ(BoneCount(), 19);
  const std::vector<hxgl::S_POSE_RECORD> saved = records_;

  CActFuncModelFbIkCommon common;
  common.pool = pool_.get();
  common.Setup(&ref_, &object_, nullptr, 5, -1, BoneCount(), -1);
  // Limits, weight and angles are all large enough to solve, so a false result must come from the
  // skeleton and not from the look thresholds.
  common.look.pitchMax = 1.0f;
  common.look.pitchMin = -1.0f;
  common.look.blendWeight = 1.0f;
  common.SetLookTarget(0.3f, 0.3f, 0.0f, 0.0f);
  EXPECT_FALSE(common.Solve(nullptr, &ref_, nullptr, nullptr, 0, 0, 0, kFbIkSolveLookCommon, true));

  CActFuncModelFbIkPlayer player;
  player.pool = pool_.get();
  player.Setup(&ref_, &object_, nullptr, 5, 0, BoneCount(), -1);
  player.look.pitchMax = 1.0f;
  player.look.pitchMin = -1.0f;
  player.look.blendWeight = 1.0f;
  player.SetLookTarget(0.6f, 0.0f, 0.0f, 0.0f);
  EXPECT_FALSE(player.Solve(nullptr, &ref_, nullptr, nullptr, 0, 0, 0, kFbIkSolveLookPlayer, true));

  CActFuncModelFbIkHorse horse;
  horse.pool = pool_.get();
  horse.Setup(&ref_, &object_, nullptr, 300, -1, BoneCount(), -1);
  hxgl::S_MATRIX44 world = hxgl::test::TestTranslation(0, 0, 0);
  EXPECT_FALSE(horse.Solve(nullptr, &ref_, &world, nullptr, 0.4f, 0, 0, kFbIkSolveHorse, false));

  CActFuncModelFbIkInter inter;
  inter.pool = pool_.get();
  inter.Setup(&ref_, &object_, nullptr, 5, -1, BoneCount(), -1);
  inter.RequestInteraction(0, 0.6f);
  // Three frames, because the request stays pending and each of them tries again; a slot leaked
  // per attempt would show in the count below.
  for (int32_t frame = 0; frame < 3; ++frame) {
    EXPECT_FALSE(inter.Solve(nullptr, &ref_, nullptr, nullptr, 0, 0, 0, 0, false)) << frame;
  }
  // The interaction could not start: it keeps no slot from the others.
  EXPECT_EQ(inter.slot, nullptr);
  std::vector<hxgl::FbIkStepState*> taken;
  while (hxgl::FbIkStepState* s = TakeInteractionSlot(pool_.get())) taken.push_back(s);
  EXPECT_EQ(static_cast<int32_t>(taken.size()), kFbIkInteractionSlots);
  for (hxgl::FbIkStepState* s : taken) ReturnInteractionSlot(pool_.get(), s);

  // Nothing was solved: the model's pose is as it was.
  for (int32_t i = 0; i < BoneCount(); ++i) {
    // Translations are compared within a tolerance, since a refused solve may still have loaded
    // the pose and rewritten the records.
    EXPECT_NEAR(Distance(saved[i].translation, records_[i].translation), 0.0f, 1e-3f) << i;
  }
  inter.Release();
  horse.Release();
  player.Release();
  common.Release();
  EXPECT_EQ(pool_->pools[0].inUse, 0);
}

// -------------------------------------------------------------- Horse

TEST(FbIkHorseTurnTest, TheTurnIsTheShortWayRoundAndTwoPiMeansNone) {
  const float deg = hxgl::kPi / 180.0f;
  struct Case {
    const char* name;
    float target, yaw, turn;
  };
  // The turn is target minus yaw, brought into the range above -pi up to and including pi: -170 -
  // 170 = -340 degrees, and adding 360 gives +20.
  const Case cases[] = {
      {"170 to -170 turns by +20", -170.0f * deg, 170.0f * deg, 20.0f * deg},
      {"-170 to 170 turns by -20", 170.0f * deg, -170.0f * deg, -20.0f * deg},
      {"a straight turn", 0.5f, 0.25f, 0.25f},
      {"half a turn stays pi", hxgl::kPi, 0.0f, hxgl::kPi},
      {"minus half a turn becomes pi", -hxgl::kPi, 0.0f, hxgl::kPi},
  };
  for (const Case& c : cases) {
    // 99 is no possible turn, so a value left unwritten is noticed.
    float turn = 99.0f;
    ASSERT_TRUE(FbIkHorseTurn(c.target, c.yaw, &turn)) << c.name;
    EXPECT_NEAR(turn, c.turn, 1e-5f) << c.name;
  }
  float turn = 99.0f;
  EXPECT_FALSE(FbIkHorseTurn(hxgl::kTwoPi, 1.0f, &turn));
  // On false the output is untouched; callers must supply their own value for no turn.
  EXPECT_EQ(turn, 99.0f);
  const float big = 2.0f;
  EXPECT_EQ(FbIkHorseSizeFactor(nullptr), 1.0f);
  // The factor grows more slowly than the size: doubling gives 1.48. A missing size counts as 1.
  EXPECT_FLOAT_EQ(FbIkHorseSizeFactor(&big), 1.48f);
  hxgl::S_MATRIX44 world = hxgl::test::TestTranslation(0, 0, 0);
  EXPECT_EQ(FbIkYawOfWorld(world), 0.0f);
  hxgl::MatrixRotateY(&world, &world, 0.5f);
  // The absolute value leaves the sign convention of the yaw open and checks its size.
  EXPECT_NEAR(std::fabs(FbIkYawOfWorld(world)), 0.5f, 1e-5f);
}

TEST(FbIkHorseSpringTest, ASpringAtRestKicksOffByItsErrorThenDampsTowardsItsTarget) {
  FbIkSpringRecord spring;
  EXPECT_EQ(spring.step, 1.0f / 60.0f);
  // 0.2 x sqrt(0.8) = 0.17888544, the figure used in the steps below.
  EXPECT_FLOAT_EQ(spring.damping, 0.2f * std::sqrt(0.8f));
  StepFbIkSpring(&spring);
  EXPECT_EQ(spring.current, 0.0f) << "no error: it stays at rest";
  EXPECT_EQ(spring.velocity, 0.0f);

  spring.target = 1.0f;
  StepFbIkSpring(&spring);
  // The kick: velocity = 1, then 1 + 0.8 x 1 - 0.17888544 x 1.
  EXPECT_FLOAT_EQ(spring.velocity, 1.0f + 0.8f - 0.17888544f);
  // The position advances by the new velocity, not the old one: 1.6211146 / 60 = 0.0270186.
  EXPECT_FLOAT_EQ(spring.current, spring.velocity / 60.0f);
  // Kept before the next step, because both the error and the damping term use the velocity from
  // before it.
  const float moving = spring.velocity;
  StepFbIkSpring(&spring);
  // The error is now 1 - 0.0270186 = 0.9729814, so the velocity becomes 1.6211146 + 0.7783851 -
  // 0.2899938 = 2.1095059.
  const float error = 1.0f - moving / 60.0f;
  EXPECT_FLOAT_EQ(spring.velocity, moving + 0.8f * error - 0.17888544f * moving) << "no second kick while moving";

  // A step within the float step of its target never kicks.
  FbIkSpringRecord near;
  // With a kick this would come out at about 1.62e-6; without one it is 0.8 times the error, 8e-7.
  near.target = 1e-6f;
  StepFbIkSpring(&near);
  EXPECT_FLOAT_EQ(near.velocity, 0.8f * 1e-6f);
}

TEST_F(FbIkModifierTest, AHorseTurnsItsBodyOverItsHoovesAndGivesEverythingBackWhenNotHeld) {
  CActFuncModelFbIkHorse ik;
  ik.pool = pool_.get();
  ik.Setup(&ref_, &object_, nullptr, 300, -1, BoneCount(), -1);
  ASSERT_TRUE(ik.IsFbIkReady());
  // The ring holds two poses when full, so one left means this horse has borrowed one.
  EXPECT_EQ(area_->common.poses[0].count, 1u);
  hxgl::S_MATRIX44 world = hxgl::test::TestTranslation(0, 0, 0);
  // Without its flag a horse solves nothing.
  EXPECT_FALSE(ik.Solve(nullptr, &ref_, &world, nullptr, 0.4f, 0, 0, kFbIkSolveLookCommon, false));
  hxgl::CPose* before = LoadedPose();
  for (int32_t frame = 0; frame < 4; ++frame) {
    ASSERT_TRUE(ik.Solve(nullptr, &ref_, &world, nullptr, 0.4f, 0, 0, kFbIkSolveHorse, false)) << frame;
  }
  // The world has no rotation, so its yaw is 0 and the turn equals the requested 0.4.
  EXPECT_NEAR(ik.turn, 0.4f, 1e-6f);
  EXPECT_EQ(ik.worldChanged, 0);  // the same world every frame
  hxgl::CPose* after = LoadedPose();
  const hxgl::S_VECTOR4 a = before->GetWorldTransform(0)->rotation;
  const hxgl::S_VECTOR4 b = after->GetWorldTransform(0)->rotation;
  EXPECT_LT(std::fabs(a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w), 0.99999f) << "the body turned";
  before->Release();
  after->Release();
  // No turn (2 pi) still solves, holding the pose.
  EXPECT_TRUE(ik.Solve(nullptr, &ref_, &world, nullptr, hxgl::kTwoPi, 0, 0, kFbIkSolveHorse, false));
  EXPECT_EQ(ik.turn, 0.0f);
  // A moved world sets the change flag, even though no turn is asked for.
  hxgl::S_MATRIX44 moved = hxgl::test::TestTranslation(5, 0, 0);
  ik.Solve(nullptr, &ref_, &moved, nullptr, hxgl::kTwoPi, 0, 0, kFbIkSolveHorse, false);
  EXPECT_EQ(ik.worldChanged, 1);

  ik.Finish();
  EXPECT_FALSE(ik.IsFbIkReady());
  EXPECT_EQ(area_->common.poses[0].count, 2u);
  // The horse's tree is free again too, which is what lets Hold take it back below.
  EXPECT_EQ(pool_->horses[0].inUse, 0);
  ik.Hold();
  EXPECT_TRUE(ik.IsFbIkReady());
  ik.Release();
  EXPECT_EQ(area_->common.poses[1].count, 2u);
}

TEST_F(FbIkModifierTest, TwoHorsesTakeBothHorseTreesAndAThirdGetsNone) {
  CActFuncModelFbIkHorse horses[3];
  for (CActFuncModelFbIkHorse& h : horses) {
    h.pool = pool_.get();
    h.Setup(&ref_, &object_, nullptr, 300, -1, BoneCount(), -1);
  }
  EXPECT_TRUE(horses[0].IsFbIkReady());
  EXPECT_TRUE(horses[1].IsFbIkReady());
  EXPECT_FALSE(horses[2].IsFbIkReady());
  // The refused horse holds no pose either, so releasing all three is the same call for each.
  EXPECT_EQ(horses[2].poseA, nullptr);
  for (CActFuncModelFbIkHorse& h : horses) h.Release();
}

// -------------------------------------------------------- re-parenting

TEST_F(FbIkModifierTest, ReparentBoneMovesABoneUnderAnEarlierOneAndRefreshesItsTree) {
  CActFuncModelFbIkCommon ik;
  ik.pool = pool_.get();
  ik.Setup(&ref_, &object_, nullptr, 5, -1, BoneCount(), -1);
  ASSERT_TRUE(ik.IsFbIkReady());
  hxgl::CFbIkDynamicLinkTree* tree = ik.linkTree->tree;
  // The modifier's work pose and the tree's pose must be two objects, or the two passes of the
  // loop below would test the same thing.
  ASSERT_NE(tree->pose, ik.poseA);

  struct Case {
    int32_t bone;
    int32_t parent;
    bool moves;
  };
  // A bone may go under a parent with a lower index, so that parents come before their children in
  // the arrays. Anything else, an unknown bone or parent included, must change nothing.
  const Case cases[] = {
      {19, 10, true},   // the hand under the chest, which precedes it
      {19, 0, true},    // under the root
      {10, 19, false},  // the chest under its own hand: a later bone
      {12, 12, false},  // itself
      {40, 2, false},   // no such bone
      {12, -1, false},
  };
  for (hxgl::CPose* pose : {ik.poseA, tree->pose}) {
    // The cases run in order on one pose, so the second moves bone 19 from under 10 to the root.
    for (const Case& c : cases) {
      SCOPED_TRACE(testing::Message() << "bone " << c.bone << " under " << c.parent
                                      << (pose == tree->pose ? " (tree)" : ""));
      const int32_t* parents = pose->GetParentArray();
      // Bone 40 has no entry in the arrays and must not be read; -2 stands for that, as -1 could
      // be a real parent value.
      const int32_t before = pose->IsBone(c.bone) ? parents[c.bone] : -2;
      const hxgl::S_VECTOR4 at = pose->IsBone(c.bone) ? WorldPosition(pose, c.bone) : hxgl::S_VECTOR4{};
      // Cleared before each case, so that a flag set by the previous one is not taken for this
      // one's.
      tree->centerStale = 0;
      ik.ReparentBone(pose, c.bone, c.parent);
      if (!c.moves) {
        if (pose->IsBone(c.bone)) {
          EXPECT_EQ(parents[c.bone], before);
        }
        EXPECT_EQ(tree->centerStale, 0) << "nothing moved: the tree is left alone";
        continue;
      }
      EXPECT_EQ(parents[c.bone], c.parent);
      // The world transform is kept and the local one marked for recomputing; the other way round,
      // the bone would jump with its new parent.
      EXPECT_EQ(pose->GetLocalDirtyArray()[c.bone], 1) << "the local is re-derived under the new parent";
      EXPECT_NEAR(Distance(WorldPosition(pose, c.bone), at), 0.0f, 1e-3f) << "the bone stays where it was";
      EXPECT_EQ(tree->centerStale, pose == tree->pose ? 1 : 0) << "only the tree's own pose refreshes it";
    }
  }

  // The base object has nothing to re-parent.
  CActFuncModelFbIkBase none;
  hxgl::CPose* pose = LoadedPose();
  const int32_t parent = pose->GetParentArray()[19];
  // The same move, 19 under 10, is accepted by the Common modifier above, so an unchanged parent
  // shows that the base does nothing.
  none.ReparentBone(pose, 19, 10);
  EXPECT_EQ(pose->GetParentArray()[19], parent);
  pose->Release();
  ik.Release();
}

}  // namespace
