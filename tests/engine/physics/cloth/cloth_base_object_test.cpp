#include "engine/physics/cloth/cloth_base_object.h"

#include <gtest/gtest.h>

#include <cmath>

#include "engine/physics/cloth/cloth_set.h"
#include "engine/physics/cloth/cloth_work_buffer.h"
#include "engine/scene/model_object.h"
#include "tests/engine/physics/cloth/cloth_test_support.h"
#include "tests/support/test_allocator.h"

namespace {

using cloth_test::FakeModelAttachment;
using cloth_test::TestClothKind;
using hxgl::ClothFrameMotion;
using hxgl::S_MATRIX44;

// Leaves w out, so whatever a vector carries there cannot affect a length check.
float BaseLength(const hxgl::S_VECTOR4& v) { return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z); }

// A set record that only lends its allocator, and one model data.
class ClothBaseObjectTest : public ::testing::Test {
 protected:
  void SetUp() override {
    set_.allocator = &allocator_;
    data_ = cloth_test::LoadClothModel(spec_, &allocator_);
    ASSERT_NE(data_, nullptr);
  }
  void TearDown() override {
    if (object_ != nullptr) object_->Release();
    // The attachment tables are locals of the tests and are gone by now, so the model data must
    // not keep pointing at one when it is released.
    data_->clothAttachmentGroups = nullptr;
    data_->Release();
    EXPECT_EQ(allocator_.LiveBlocks(), 0);
  }
  // Only the latest object is remembered for TearDown. A test that makes several must release each
  // one and null object_ before the next call, or the earlier one leaks.
  TestClothKind* Make(int32_t node = 1, uint32_t attachments = 0) {
    object_ = TestClothKind::Create(&set_, data_, &owner_, node, attachments);
    return object_;
  }

  cloth_test::ClothModelSpec spec_;
  TestAllocator allocator_;
  hxgl::ClothSet set_{};
  hxgl::CModelData* data_ = nullptr;
  FakeModelAttachment owner_;
  TestClothKind* object_ = nullptr;
};

TEST_F(ClothBaseObjectTest, StartsWithItsDefaultsAndHoldsTheModelData) {
  TestClothKind* o = Make();
  ASSERT_NE(o, nullptr);
  EXPECT_EQ(o->GetFlags(), 13u);
  EXPECT_EQ(o->solverMode, 2);
  EXPECT_EQ(o->gravity.y, -980.0f);
  EXPECT_EQ(o->teleportWarmUpScale, -1.0f);
  // One reference is the fixture's own, the other is held by the cloth object.
  EXPECT_EQ(data_->GetRefCount(), 2);
  EXPECT_EQ(o->GetAttachmentCapacity(), 0u);
  EXPECT_NE(o->GetSnapshotBuffer(0), o->GetSnapshotBuffer(1));
}

// The same jump is run with and without the hard limit flag. With it the call fails and the
// caller's motion stays untouched; without it the call succeeds with the acceleration cut down to
// a bounded length.
TEST_F(ClothBaseObjectTest, ViolentFrameMotionResetsOrIsSaturated) {
  struct Case {
    bool hardLimit;
    bool expected;
  };
  for (const Case& c : {Case{true, false}, Case{false, true}}) {
    SCOPED_TRACE(c.hardLimit);
    TestClothKind* o = Make();
    if (!c.hardLimit) o->ClearFlags(hxgl::CLOTH_FLAG_HARD_LIMIT);
    o->SetFrame(nullptr);
    ClothFrameMotion motion{};
    bool teleported = true;
    ASSERT_TRUE(o->ComputeFrameMotion(nullptr, &motion, 1.0f / 60, 60.0f, &teleported));
    EXPECT_FALSE(teleported);
    // 10 m in one 1/60 s step: |a| = 1000 x 3600.
    owner_.matrices[1] = cloth_test::Translation(1000, 0, 0);
    // A marker value no real result here would have, so the failing case can show that nothing was
    // written.
    motion.linearAcceleration = {-1, -1, -1, -1};
    EXPECT_EQ(o->ComputeFrameMotion(nullptr, &motion, 1.0f / 60, 60.0f, &teleported), c.expected);
    if (c.expected) {
      // The raw value would be 3,600,000, so landing between 7000 and 7200 shows the saturation at
      // work, with the direction still along x.
      EXPECT_GT(motion.linearAcceleration.x, 7000.0f);
      EXPECT_LE(BaseLength(motion.linearAcceleration), 7200.0f);
      // Rotated into the moved frame, which only translated.
      EXPECT_NEAR(motion.gravityMinusAcceleration.y, -980.0f, 1e-3f);
    } else {
      EXPECT_EQ(motion.linearAcceleration.x, -1.0f);  // not written
    }
    object_->Release();
    object_ = nullptr;
    owner_.matrices.clear();
  }
}

// SetFrame drops the stored velocities and marks the frame as just set. The next step consumes
// that mark and reports no acceleration, even though the frame both turns and moves in between.
TEST_F(ClothBaseObjectTest, AfterSetFrameTheNextAccelerationsAreZero) {
  TestClothKind* o = Make();
  owner_.matrices[1] = cloth_test::Translation(0, 0, 0);
  ClothFrameMotion motion{};
  bool teleported;
  // Get the frame moving, then set it elsewhere.
  owner_.matrices[1] = cloth_test::Translation(5, 0, 0);
  ASSERT_TRUE(o->ComputeFrameMotion(nullptr, &motion, 0.1f, 10.0f, &teleported));
  EXPECT_NE(motion.linearAcceleration.x, 0.0f);
  hxgl::MatrixRotationZ(&owner_.matrices[1], 0.5f);
  o->SetFrame(nullptr);
  EXPECT_EQ(o->frameVelocity.x, 0.0f);
  hxgl::MatrixRotationZ(&owner_.matrices[1], 0.9f);
  owner_.matrices[1].m[3][1] = 3.0f;
  ASSERT_TRUE(o->ComputeFrameMotion(nullptr, &motion, 0.1f, 10.0f, &teleported));
  EXPECT_EQ(BaseLength(motion.linearAcceleration), 0.0f);
  EXPECT_EQ(BaseLength(motion.angularAcceleration), 0.0f);
  EXPECT_EQ(o->GetFlags() & hxgl::CLOTH_FLAG_FRAME_SET, 0u);
  // The frame did move, so the step after that sees accelerations again.
  ASSERT_TRUE(o->ComputeFrameMotion(nullptr, &motion, 0.1f, 10.0f, &teleported));
  // The matrix is unchanged since the last call, so the velocity falls back to zero, and that
  // change is itself an acceleration.
  EXPECT_NE(BaseLength(motion.linearAcceleration), 0.0f);
}

TEST_F(ClothBaseObjectTest, TheTeleportFlagIsConsumedOnce) {
  TestClothKind* o = Make();
  o->RequestTeleport(0.25f);
  EXPECT_EQ(o->teleportWarmUpScale, 0.25f);
  owner_.matrices[1] = cloth_test::Translation(0, 50, 0);
  ClothFrameMotion motion{};
  bool teleported = false;
  ASSERT_TRUE(o->ComputeFrameMotion(nullptr, &motion, 1.0f / 60, 60.0f, &teleported));
  EXPECT_TRUE(teleported);
  // The jump is not felt: the frame was stored before the motion was taken.
  EXPECT_EQ(motion.linearAcceleration.y, 0.0f);
  ASSERT_TRUE(o->ComputeFrameMotion(nullptr, &motion, 1.0f / 60, 60.0f, &teleported));
  EXPECT_FALSE(teleported);
}

TEST_F(ClothBaseObjectTest, FollowFrameDerivesTheFrameVelocities) {
  TestClothKind* o = Make();
  o->SetFrame(nullptr);
  S_MATRIX44 turned;
  hxgl::MatrixRotationY(&turned, 0.2f);
  turned.m[3][0] = 3.0f;
  owner_.matrices[1] = turned;
  o->FollowFrame(nullptr, 0.5f);
  EXPECT_NEAR(o->frameVelocity.x, 6.0f, 1e-5f);
  EXPECT_NEAR(o->frameAngularVelocity.y, 0.4f, 3e-3f);
  EXPECT_EQ(o->GetFlags() & hxgl::CLOTH_FLAG_FRAME_SET, 0u);
  // The inverse turns the negated translation back by the rotation, so x is -3 cos(0.2), about
  // -2.94, and not plainly -3.
  EXPECT_NEAR(o->inverseWorldMatrix.m[3][0], -3.0f * std::cos(0.2f), 1e-5f);
}

TEST_F(ClothBaseObjectTest, EachStepReadsTheCaptureBeforeItWhileTheNextFillsTheOtherBuffer) {
  TestClothKind* o = Make();
  S_MATRIX44 bonesA[3] = {}, bonesB[3] = {};
  hxgl::CModelObject model;
  model.SetModelData(data_);
  model.SetBoneMatrices(bonesA, 2);
  o->CapturePose(&model);  // capture 0
  const hxgl::ClothPoseSnapshot* first = o->GetSnapshotBuffer(0);
  // The palette starts one matrix after the array handed to the model, hence the + 1 here and in
  // the loop.
  EXPECT_EQ(first->ownerPalette, bonesA + 1);
  EXPECT_EQ(first->ownerMapLength, 4u);
  EXPECT_EQ(first->ownerMap[3], 3);
  EXPECT_EQ(first->subPalette, nullptr);
  EXPECT_EQ(first->clothNodeMatrix, &owner_.matrices[1]);
  for (int k = 0; k < 6; ++k) {
    S_MATRIX44* captured = (k % 2 == 0 ? bonesA : bonesB) + 1;
    const hxgl::ClothPoseSnapshot* step = o->TakePoseSnapshot();  // step k
    EXPECT_EQ(step, o->GetSnapshotBuffer(k % 2)) << k;
    EXPECT_EQ(step->ownerPalette, captured) << k;
    // Switching arrays makes each capture differ from the one before it; a capture written into
    // the running step's buffer would change the palette checked below.
    model.SetBoneMatrices(k % 2 == 0 ? bonesB : bonesA, 2);
    o->CapturePose(&model);  // capture k + 1, while step k runs
    EXPECT_EQ(step->ownerPalette, captured) << k;
  }
  model.ReleaseResources();
}

TEST_F(ClothBaseObjectTest, AttachmentsKeepOneRecordPerItemAndProviderAndGrowOutOfTheBuiltInArea) {
  cloth_test::AttachmentTable table;
  // The second number of an item is the node whose matrix places it.
  table.AddGroup(1, {{0, 1}, {1, 2}});
  table.AddGroup(2, {{3, 3}});
  table.HangOn(data_);
  TestClothKind* o = Make(1, 3);
  ASSERT_EQ(o->GetAttachmentCapacity(), 3u);
  // Three items in the selected groups (index 7 names none) fit the
  // built-in area; the kind-1 group comes with the owner at once.
  const uint32_t groups[] = {0, 1, 7};
  o->SelectAttachmentGroups(3, groups);
  hxgl::ClothAttachment* builtIn = o->GetAttachments();
  EXPECT_EQ(o->GetAttachmentCapacity(), 3u);
  EXPECT_EQ(o->GetAttachmentCount(), 2u);
  hxgl::ClothAttachment* record = nullptr;
  // The item and provider pair already has a record, so the call returns false but still hands
  // that record out. The same item with another provider counts as new.
  EXPECT_FALSE(o->AddAttachment(table.Item(0, 1), &owner_, &record));
  EXPECT_EQ(record, &builtIn[1]);
  EXPECT_EQ(o->GetAttachmentCount(), 2u);
  FakeModelAttachment other;
  EXPECT_TRUE(o->AddAttachment(table.Item(0, 1), &other, &record));
  EXPECT_EQ(record, &builtIn[2]);
  EXPECT_EQ(record->useCount, 1u);

  // Full: a refused growth changes nothing.
  allocator_.RefuseAllocation(1);
  EXPECT_FALSE(o->AddAttachment(table.Item(0, 0), &other, &record));
  EXPECT_EQ(record, nullptr);
  EXPECT_EQ(o->GetAttachments(), builtIn);
  EXPECT_EQ(o->GetAttachmentCapacity(), 3u);
  EXPECT_EQ(o->GetAttachmentCount(), 3u);

  // Growth moves the records (to 16) and keeps them.
  ASSERT_TRUE(o->AddAttachment(table.Item(0, 0), &other, &record));
  EXPECT_NE(o->GetAttachments(), builtIn);
  EXPECT_EQ(o->GetAttachmentCapacity(), 16u);
  EXPECT_EQ(o->GetAttachments()[1].item, table.Item(0, 1));
  EXPECT_EQ(o->GetAttachments()[2].provider, &other);
  EXPECT_EQ(o->GetAttachmentCount(), 4u);
  // Kind 2 comes with the provider named, its matrix computed at once
  // when no reset is pending.
  FakeModelAttachment third;
  third.matrices[3] = cloth_test::Translation(0, 0, 7);
  o->ClearFlags(hxgl::CLOTH_FLAG_RESET);
  o->AddAttachmentsOfKind(&third, 2);
  ASSERT_EQ(o->GetAttachmentCount(), 5u);
  EXPECT_EQ(o->GetAttachments()[4].provider, &third);
  EXPECT_EQ(o->GetAttachments()[4].matrix.m[3][2], 7.0f);
  EXPECT_TRUE(o->HasActiveAttachments());
  // Switching collisions off makes the attachments inactive without removing their records.
  o->collisionsEnabled = 0;
  EXPECT_FALSE(o->HasActiveAttachments());

  o->ClearAttachments();
  EXPECT_EQ(o->GetAttachmentCount(), 0u);
  // Clearing gives up the capacity as well as the records.
  EXPECT_EQ(o->GetAttachmentCapacity(), 0u);
}

TEST_F(ClothBaseObjectTest, CollidersAreBuiltFromTheSnapshotsNodeMatrices) {
  cloth_test::AttachmentTable table;
  table.AddGroup(1, {{0, 2}});
  table.HangOn(data_);
  TestClothKind* o = Make(1, 1);
  const uint32_t group = 0;
  o->SelectAttachmentGroups(1, &group);
  owner_.matrices[1] = cloth_test::Translation(10, 0, 0);
  owner_.matrices[2] = cloth_test::Translation(12, 0, 0);
  // Leaves the record at 12 - 10 = 2 in the cloth's frame, the starting position the collider's
  // first half is checked against later.
  o->ResetFrameAndAttachments(nullptr);
  EXPECT_EQ(o->GetFlags() & hxgl::CLOTH_FLAG_RESET, 0u);
  EXPECT_EQ(o->GetAttachments()[0].matrix.m[3][0], 2.0f);  // in the cloth's frame
  hxgl::CModelObject model;
  model.SetModelData(data_);
  o->CapturePose(&model);
  owner_.matrices[2] = cloth_test::Translation(13, 0, 0);
  const hxgl::ClothPoseSnapshot* snapshot = o->TakePoseSnapshot();
  hxgl::ClothCollider collider;
  o->PrepareColliders(snapshot, &collider, 0.5f, 2);
  // The snapshot points at the live matrix the capture found.
  EXPECT_EQ(collider.finalMatrix.m[3][0], 3.0f);
  EXPECT_EQ(collider.halves[0].matrix.m[3][0], 2.0f);
  // Two substeps over 0.5 s give 2 / 0.5 = 4.
  EXPECT_EQ(collider.velocityScale, 4.0f);
  EXPECT_EQ(o->GetAttachments()[0].matrix.m[3][0], 3.0f);
  model.ReleaseResources();
}

TEST_F(ClothBaseObjectTest, ANodeMissingFromEveryMapIsSkippedInEveryVariation) {
  // SetUp's model has the default maps, so it is replaced before any object takes a reference to
  // it.
  data_->Release();
  // A map is indexed by node; 0xFFFF or an index past its end means the node is absent. Node 1 is
  // therefore missing from both maps, and node 2 lies past the end of the second.
  spec_.nodeMaps = {{0, 0xFFFF, 1}, {2, 0xFFFF}};
  spec_.variations = {{0, {}, {}}, {1, {}, {}}, {0, {}, {}}};
  data_ = cloth_test::LoadClothModel(spec_, &allocator_);
  ASSERT_NE(data_, nullptr);
  struct Case {
    int32_t node;
    uint32_t mask;
  };
  // Node 2 is only in map 0 (variations 0 and 2); node 5 is in none.
  for (const Case& c : {Case{1, 7}, Case{2, 2}, Case{5, 7}, Case{0, 0}}) {
    TestClothKind* o = Make(c.node);
    o->RefreshSkipMask();
    // Bit n stands for variation n. Node 2 is missing only from variation 1, which gives 1 << 1 =
    // 2; a node missing from all three gives 1 + 2 + 4 = 7.
    EXPECT_EQ(o->skipMask, c.mask) << c.node;
    object_->Release();
    object_ = nullptr;
  }
}

}  // namespace
