/*
 * Tests the container that holds a model's cloth objects: when a set is made, which objects a
 * variation lets step, and how requests, data changes, scratch buffers and bone palettes pass
 * through it. The fixture loads model data, shows it on a model and makes the set from that; tests
 * then put small recording kinds into the set's arrays and read their counters. A step runs either
 * directly with Update or in phases, where StartStep publishes results and captures poses and
 * Simulate works from those captures. Reference counts and live allocator blocks are checked too,
 * so the order of release matters.
 */
#include "engine/physics/cloth/cloth_set.h"

#include <gtest/gtest.h>

#include "engine/physics/cloth/cloth_model_object.h"
#include "engine/physics/cloth/cloth_work_buffer.h"
#include "engine/scene/model_object.h"
#include "tests/engine/physics/cloth/cloth_test_support.h"
#include "tests/support/test_allocator.h"

namespace {

using cloth_test::TestClothKind;
using cloth_test::TestPonytailKind;
using hxgl::ClothSet;
using hxgl::S_MATRIX44;

class ClothSetTest : public ::testing::Test {
 protected:
  void TearDown() override {
    // The set goes first, as its objects can still refer to the model's data; the models'
    // references follow, then the one kept for each loaded block. Only after that should no block
    // be live. set_ is null in tests that made no set or already destroyed it.
    hxgl::DestroyClothSet(set_);
    model_.ReleaseResources();
    sub_.ReleaseResources();
    for (hxgl::CModelData* d : loaded_) d->Release();
    EXPECT_EQ(allocator_.LiveBlocks(), 0);
  }
  hxgl::CModelData* Load(const cloth_test::ClothModelSpec& spec) {
    hxgl::CModelData* data = cloth_test::LoadClothModel(spec, &allocator_);
    // loaded_ keeps the reference that came with loading, so a test never releases the data
    // itself, and the counts it checks include this one.
    if (data != nullptr) loaded_.push_back(data);
    return data;
  }
  // The model shows `data`; its set is made from it.
  ClothSet* MakeSet(const cloth_test::ClothModelSpec& spec) {
    model_.SetModelData(Load(spec));
    set_ = ClothSet::Create(&allocator_, &model_, &owner_);
    return set_;
  }
  TestClothKind* PutCloth(uint32_t i, int32_t node = 0, uint32_t scratch = 0) {
    TestClothKind* kind = TestClothKind::Create(set_, model_.modelData, &owner_, node, 0, scratch);
    // The set now owns the object. An earlier occupant of the entry would be overwritten without
    // being freed, so fill only empty ones.
    set_->cloths[i] = kind;
    return kind;
  }

  TestAllocator allocator_;
  std::vector<hxgl::CModelData*> loaded_;
  hxgl::CModelObject model_;
  hxgl::CModelObject sub_;
  cloth_test::FakeModelAttachment owner_;
  ClothSet* set_ = nullptr;
};

TEST_F(ClothSetTest, AModelWithoutClothRecordsGetsNoSet) {
  // No set comes from data without cloth records, from a model showing no data, or from no model
  // at all.
  EXPECT_EQ(MakeSet({}), nullptr);
  model_.SetModelData(nullptr);
  EXPECT_EQ(ClothSet::Create(&allocator_, &model_, &owner_), nullptr);
  EXPECT_EQ(ClothSet::Create(&allocator_, nullptr, &owner_), nullptr);
}

TEST_F(ClothSetTest, AVerletOnlyModelGetsEmptyOtherArraysAndNullEntriesForKindsNotMade) {
  cloth_test::ClothModelSpec spec;
  spec.verlets = 2;
  ClothSet* set = MakeSet(spec);
  ASSERT_NE(set, nullptr);
  EXPECT_EQ(set->verletCount, 2u);
  EXPECT_EQ(set->verlets[0], nullptr);
  EXPECT_EQ(set->clothCount + set->ponytailCount + set->skinnedCount, 0u);
  EXPECT_EQ(set->allocator, &allocator_);
  EXPECT_EQ(set->owner, &model_);
  EXPECT_EQ(set->workBuffer, hxgl::ClothWorkBuffer::AcquireDefault());
  EXPECT_EQ(set->workBuffer->allocator, &allocator_);
  // AcquireDefault above took a reference of its own, which has to be given back or the default
  // buffer stays referenced after the set is gone.
  set->workBuffer->Release();
  // Every operation skips the null entries.
  set->Update(0.1f);
  set->Simulate(0, 0.1f);
  set->RequestReset();
  set->PublishResults();
  // No memory for the set: none.
  allocator_.RefuseAllocation(1);
  EXPECT_EQ(ClothSet::Create(&allocator_, &model_, &owner_), nullptr);
}

TEST_F(ClothSetTest, DrawEntriesMarkTheVariationsThatLeaveAClothOut) {
  cloth_test::ClothModelSpec spec;
  spec.cloths = 1;
  // 33 variations: cloth 0 is drawn only by variation 0; variation 32
  // rotates back onto bit 0 and sets it. Cloth 4 is drawn by every other
  // one, and a mesh of another kind with its id does not count.
  spec.variations.assign(33, {});
  spec.variations[0].clothIds = {0};
  // Odd variations draw cloth 4, so the even ones set their bits: 0, 2 and on to 30 make
  // 0x55555555, and variation 32 sets bit 0 again. The even ones also carry id 4 under another
  // kind; were that counted, the mask would be 0.
  for (uint32_t j = 1; j < 33; j += 2) spec.variations[j].clothIds = {4};
  for (uint32_t j = 0; j < 33; j += 2) spec.variations[j].otherKindIds = {4};
  spec.variations[5].clothIds.push_back(hxgl::kClothIdVerletBase + 1);
  model_.SetModelData(Load(spec));
  EXPECT_EQ(ClothSet::DrawEntrySkipMask(&model_, 0), 0xFFFFFFFFu);
  EXPECT_EQ(ClothSet::DrawEntrySkipMask(&model_, 4), 0x55555555u);
  // A Verlet cloth whose id appears nowhere is skipped everywhere.
  EXPECT_EQ(ClothSet::DrawEntrySkipMask(&model_, hxgl::kClothIdVerletBase), 0xFFFFFFFFu);
  EXPECT_EQ(ClothSet::DrawEntrySkipMask(&model_, hxgl::kClothIdVerletBase + 1), ~(1u << 5));
}

TEST_F(ClothSetTest, StepsSkipTheObjectsMaskedOutByTheVariation) {
  cloth_test::ClothModelSpec spec;
  spec.cloths = 2;
  ClothSet* set = MakeSet(spec);
  ASSERT_NE(set, nullptr);
  TestClothKind* a = PutCloth(0);
  TestClothKind* b = PutCloth(1);
  b->skipMask = 1u << 1;
  model_.meshGroup = 33;  // variation 33 tests bit 1
  // 33 modulo 32 is 1, the bit set in b's mask, so only a steps. Update takes the variation from
  // the model and passes no snapshot.
  set->Update(0.25f);
  EXPECT_EQ(a->steps, 1);
  EXPECT_EQ(a->lastSnapshot, nullptr);
  EXPECT_EQ(a->lastDt, 0.25f);
  EXPECT_EQ(b->steps, 0);
  // Simulate takes the variation it is given and steps from snapshots.
  a->CapturePose(&model_);
  b->CapturePose(&model_);
  // Bit 2 is clear in both masks, so both step even though the model still shows variation 33.
  set->Simulate(2, 0.5f);
  EXPECT_EQ(a->steps, 2);
  EXPECT_EQ(a->lastSnapshot, a->GetSnapshotBuffer(0));
  EXPECT_EQ(b->steps, 1);
  EXPECT_EQ(b->lastSnapshot, b->GetSnapshotBuffer(0));
  set->Simulate(1, 0.5f);
  EXPECT_EQ(b->steps, 1);
  set->PublishResults();
  EXPECT_EQ(a->published + b->published, 2);
}

TEST_F(ClothSetTest, StartingAStepPublishesAllAndCapturesOnlyTheObjectsTheGivenVariationShows) {
  cloth_test::ClothModelSpec spec;
  spec.cloths = 2;
  ClothSet* set = MakeSet(spec);
  ASSERT_NE(set, nullptr);
  TestClothKind* shown = PutCloth(0, 1);
  TestClothKind* masked = PutCloth(1, 2);
  masked->skipMask = 1u << 1;
  // The owner shows variation 0, but the worker will step variation 1:
  // the capture follows the variation the step is given, not the owner.
  model_.meshGroup = 0;
  owner_.matrices[1] = cloth_test::Translation(1, 2, 3);
  set->StartStep(1);
  EXPECT_EQ(shown->published, 1);
  EXPECT_EQ(masked->published, 1);
  // The shown object's capture went into its first buffer and points at
  // its node; the masked one captured nothing.
  EXPECT_EQ(shown->GetSnapshotBuffer(0)->clothNodeMatrix, &owner_.matrices[1]);
  // A capture stores the address of the object's node matrix, so null means this buffer was never
  // written.
  EXPECT_EQ(masked->GetSnapshotBuffer(0)->clothNodeMatrix, nullptr);
  set->Simulate(1, 0.5f);
  EXPECT_EQ(shown->lastSnapshot, shown->GetSnapshotBuffer(0));
  EXPECT_EQ(masked->steps, 0);
  // Once the variation shows it, the masked object's first capture is the
  // one its first step reads: its selector never ran ahead.
  model_.meshGroup = 1;
  set->StartStep(0);
  set->Simulate(0, 0.5f);
  EXPECT_EQ(masked->steps, 1);
  EXPECT_EQ(masked->lastSnapshot, masked->GetSnapshotBuffer(0));
  EXPECT_EQ(masked->lastSnapshot->clothNodeMatrix, &owner_.matrices[2]);
  // shown has been captured twice by now, and its second capture went to the other buffer.
  EXPECT_EQ(shown->lastSnapshot, shown->GetSnapshotBuffer(1));
}

TEST_F(ClothSetTest, RequestsReachEveryObjectUnderItsLock) {
  cloth_test::ClothModelSpec spec;
  spec.cloths = 3;
  ClothSet* set = MakeSet(spec);
  ASSERT_NE(set, nullptr);
  TestClothKind* a = PutCloth(0);
  // Entry 1 stays null, so the requests below also have to pass over a gap.
  TestClothKind* c = PutCloth(2);
  for (TestClothKind* o : {a, c}) o->ClearFlags(~0u);
  set->RequestReset();
  set->EnableMotionReset();
  set->Teleport(0.5f);
  set->SetExternalForce(1, 2, 3);
  for (TestClothKind* o : {a, c}) {
    EXPECT_EQ(o->GetFlags(), hxgl::CLOTH_FLAG_RESET | hxgl::CLOTH_FLAG_HARD_LIMIT | hxgl::CLOTH_FLAG_TELEPORT);
    EXPECT_EQ(o->teleportWarmUpScale, 0.5f);
    EXPECT_EQ(o->externalForce.z, 3.0f);
    EXPECT_EQ(o->externalForce.w, 0.0f);
  }
  // Handed to another model: new owner, new provider of the attachments,
  // and a reset.
  hxgl::S_CLOTH_ATTACHMENT_ITEM item{};
  hxgl::ClothAttachment* record;
  ASSERT_TRUE(a->AddAttachment(&item, &owner_, &record));
  a->ClearFlags(~0u);
  hxgl::CModelObject other;
  cloth_test::FakeModelAttachment otherAttachment;
  set->HandOver(&other, &otherAttachment);
  EXPECT_EQ(set->owner, &other);
  EXPECT_EQ(a->owner, &otherAttachment);
  EXPECT_EQ(a->GetAttachments()[0].provider, &otherAttachment);
  EXPECT_EQ(a->GetFlags(), hxgl::CLOTH_FLAG_RESET);
  EXPECT_EQ(c->owner, &otherAttachment);
}

TEST_F(ClothSetTest, SubModelChangesSwapTheDataReferenceAndResetTheObjects) {
  cloth_test::ClothModelSpec spec;
  spec.cloths = 1;
  ClothSet* set = MakeSet(spec);
  ASSERT_NE(set, nullptr);
  // The high bit marks a node of the sub-model, here its node 2.
  TestClothKind* a = PutCloth(0, static_cast<int32_t>(0x80000000u | 2u));
  cloth_test::ClothModelSpec subSpec;
  subSpec.nodeMaps = {{0, 1}};  // no node 2: skipped in its variation
  hxgl::CModelData* subData = Load(subSpec);
  sub_.SetModelData(subData);
  model_.SetParent(&sub_);
  a->ClearFlags(~0u);
  set->SyncSubModel();
  EXPECT_EQ(a->subModelData, subData);
  // The three holders are loaded_, sub_ and now the object; detaching below brings the count back
  // to 2.
  EXPECT_EQ(subData->GetRefCount(), 3);
  EXPECT_EQ(a->GetFlags(), hxgl::CLOTH_FLAG_RESET);
  EXPECT_EQ(a->skipMask, 1u);
  a->ClearFlags(~0u);
  set->SyncSubModel();  // the same data: nothing
  // Syncing unchanged data must not reset, or repeated calls would restart the cloth each time.
  EXPECT_EQ(a->GetFlags(), 0u);
  set->DetachSubModel();
  EXPECT_EQ(a->subModelData, nullptr);
  EXPECT_EQ(subData->GetRefCount(), 2);
  EXPECT_EQ(a->GetFlags(), hxgl::CLOTH_FLAG_RESET);
  model_.SetParent(nullptr);
}

TEST_F(ClothSetTest, SetWorkBufferBindsAnUnboundBufferAndReservesForTheUsers) {
  for (bool users : {false, true}) {
    SCOPED_TRACE(users);
    cloth_test::ClothModelSpec spec;
    spec.cloths = 1;
    ClothSet* set = MakeSet(spec);
    ASSERT_NE(set, nullptr);
    hxgl::ClothWorkBuffer* shared = set->workBuffer;
    if (users) {
      // A request for 100 bytes is enough to make the shared buffer 65536 bytes long.
      TestClothKind* a = PutCloth(0, 0, 100);
      EXPECT_TRUE(a->countsAsWorkBufferUser);
      EXPECT_EQ(set->workBufferUsers, 1u);
      EXPECT_EQ(shared->size, 65536u);
    }
    const int32_t sharedReferences = shared->references;
    // The final 1 is the test's own reference. Without allocator or memory the buffer is unbound
    // until SetWorkBuffer gives it the set's allocator.
    hxgl::ClothWorkBuffer own{nullptr, nullptr, nullptr, 0, 1};
    set->SetWorkBuffer(&own);
    EXPECT_EQ(set->workBuffer, &own);
    EXPECT_EQ(own.references, 2);
    EXPECT_EQ(shared->references, sharedReferences - 1);
    EXPECT_EQ(own.allocator, &allocator_);
    // Memory is taken only when an object of the set needs scratch, so the first pass leaves the
    // buffer bound but empty.
    EXPECT_EQ(own.base != nullptr, users);
    EXPECT_EQ(own.size, users ? 65536u : 0u);
    set->SetWorkBuffer(&own);  // the same: nothing
    EXPECT_EQ(own.references, 2);
    set->SetWorkBuffer(nullptr);  // back to the default
    EXPECT_EQ(set->workBuffer, shared);
    EXPECT_EQ(own.references, 1);
    // Dropping the last reference must also free the memory reserved on the second pass, or
    // TearDown's block count would report it.
    EXPECT_EQ(own.Release(), 0);
    hxgl::DestroyClothSet(set);
    // Keeps TearDown from destroying the same set twice.
    set_ = nullptr;
    // This read depends on the default buffer object staying in place after its last reference is
    // gone.
    EXPECT_EQ(shared->references, 0);
    model_.ReleaseResources();
  }
}

TEST_F(ClothSetTest, PonytailJointsGoToThePaletteSlotsTheirNodesMapTo) {
  cloth_test::ClothModelSpec spec;
  spec.ponytails = 1;
  // Entry n gives the palette slot of node n: node 0 has slot 2, node 2 has slot 0, and 0xFFFF
  // marks node 1 as absent. Slot s lies at bones[1 + s], so three slots need four matrices.
  spec.nodeMaps = {{2, 0xFFFF, 0}};
  ClothSet* set = MakeSet(spec);
  ASSERT_NE(set, nullptr);
  S_MATRIX44 bones[4] = {};
  model_.SetBoneMatrices(bones, 3);
  cloth_test::ClothModelSpec subSpec;
  subSpec.nodeMaps = {{1, 0}};
  sub_.SetModelData(Load(subSpec));
  S_MATRIX44 subBones[3] = {};
  sub_.SetBoneMatrices(subBones, 2);
  model_.SetParent(&sub_);
  // Joints on node 0 (slot 2), node 1 (absent), node 7 (past the map) and
  // the sub-model's node 0 (its slot 1).
  TestPonytailKind* tail = TestPonytailKind::Create(set, model_.modelData, &owner_, {0, 1, 7, static_cast<int32_t>(0x80000000u)});
  ASSERT_NE(tail, nullptr);
  set->ponytails[0] = tail;
  // Joint 0's frame has x = 1 and joint 3's has x = 4, so x tells which joint wrote a slot, while
  // y = 100 shows that the world matrix was applied.
  tail->worldMatrix = cloth_test::Translation(0, 100, 0);
  set->Update(0.1f);
  EXPECT_EQ(tail->steps, 1);
  EXPECT_EQ(bones[1 + 2].m[3][0], 1.0f);  // joint 0's frame x world
  EXPECT_EQ(bones[1 + 2].m[3][1], 100.0f);
  // Slot 0 belongs to node 2, which has no joint. The array starts as zeros, and a written frame
  // would have 1 in this corner.
  EXPECT_EQ(bones[1 + 0].m[3][3], 0.0f);  // untouched
  EXPECT_EQ(subBones[1 + 1].m[3][0], 4.0f);

  // From a snapshot: the palettes and maps the capture recorded.
  S_MATRIX44 later[4] = {};
  tail->CapturePose(&model_);
  // The model switches palettes after the capture, so the step has to write to those the snapshot
  // recorded, and later stays zero.
  model_.SetBoneMatrices(later, 3);
  bones[1 + 2] = {};
  subBones[1 + 1] = {};
  set->Simulate(0, 0.1f);
  EXPECT_EQ(bones[1 + 2].m[3][1], 100.0f);
  EXPECT_EQ(subBones[1 + 1].m[3][0], 4.0f);
  EXPECT_EQ(later[1 + 2].m[3][3], 0.0f);
  model_.SetParent(nullptr);
}

TEST_F(ClothSetTest, AttachingTheSameDataKeepsTheSetAndNewDataRebuildsIt) {
  cloth_test::ClothModelSpec spec;
  spec.verlets = 1;
  hxgl::CModelData* first = Load(spec);
  // The same spec in a separate block: the set is rebuilt because the data is another object, not
  // because its content differs.
  hxgl::CModelData* second = Load(spec);
  hxgl::CModelData* plain = Load({});
  hxgl::CClothModelObject model;
  hxgl::AttachClothToModel(&model, &allocator_, first);
  ClothSet* set = model.clothSet;
  ASSERT_NE(set, nullptr);
  EXPECT_EQ(set->owner, &model);
  hxgl::AttachClothToModel(&model, &allocator_, first);
  EXPECT_EQ(model.clothSet, set);
  // One reference is held by loaded_ and one by the model; the repeated attach added none.
  EXPECT_EQ(first->GetRefCount(), 2);
  hxgl::AttachClothToModel(&model, &allocator_, second);
  // Only non-null is checked, since the new set may get the address the old one had.
  ASSERT_NE(model.clothSet, nullptr);
  EXPECT_EQ(model.modelData, second);
  EXPECT_EQ(first->GetRefCount(), 1);
  hxgl::AttachClothToModel(&model, &allocator_, plain);
  EXPECT_EQ(model.clothSet, nullptr);
  // Attached once more so that ReleaseResources has a set to drop; TearDown does not release this
  // local model.
  hxgl::AttachClothToModel(&model, &allocator_, second);
  ASSERT_NE(model.clothSet, nullptr);
  // Slot 6 takes the set with the rest.
  model.ReleaseResources();
  EXPECT_EQ(model.clothSet, nullptr);
  EXPECT_EQ(model.modelData, nullptr);
}

}  // namespace
