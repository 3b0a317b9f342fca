// The copy models: a pose slot of the actor manager's store taken at Setup
// by body id (large for ids 0..99, small otherwise) and given back at
// Shutdown, the stored pose written into the skeleton with the frame's
// blocks, and skeleton commands without a hierarchy pass.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include "engine/core/memory/program_heap.h"
#include "game/actor/core/act_main_model_object.h"
#include "game/actor/core/act_module_status_base.h"
#include "game/actor/core/actor_manager.h"
#include "game/actor/core/actor_pose_slots.h"
#include "game/actor/model/act_module_model_copy.h"
#include "game/actor/model/act_module_model_edit_copy.h"
#include "game/actor/model/act_module_model_parts_copy.h"
#include "game/actor/skeleton/actor_skeleton_context.h"
#include "game/actor/skeleton/bone_operation_list.h"
#include "tests/game/actor/model/model_manager_fixture.h"

namespace model_copy_test {

// Drives the copy models through Setup, AllocateFrameBlocks, the skeleton command calls and
// Shutdown, with a status stub whose body id decides which kind of slot is taken. The tests fill
// the slot's entries by hand, then read the result back from matrix arrays lent to a draw object.
// Slots belong to the fixture's manager and are shared between copies, so each test that takes one
// ends with Shutdown. Draw objects are locals the models only borrow, so their pointers are
// cleared before the models go away. Logging and counting stubs show which commands were asked
// for, in what order and on which list.
class BodyStatus : public CActModuleStatusBase {
 public:
  explicit BodyStatus(int32_t id) : body(id) {}
  int32_t GetModelId() override { return body; }
  int32_t body;
};

// Logs the draw commands with how many commands were recorded before them.
template <typename Copy>
class LoggedCopy : public Copy {
 public:
  // Stands in for the real draw recording, so the logged count holds only what the model recorded
  // earlier in the build. A count of 0 therefore proves that nothing, a hierarchy pass included,
  // came before the draw. The list is read during the call because the model puts the old one back
  // afterwards.
  void EnqueueClothAndPaletteOps(CActModelObjectBase* object, ActorSkeletonContext* context) override {
    log.push_back(std::string(object != nullptr ? "draw" : "no object") + " after " +
                  std::to_string(context->commandCount) + " on list " + std::to_string(context->currentList));
  }
  void BuildSecondSkeletonCommands(ActorSkeletonContext*, int32_t, ActorScaleCache*) override {
    log.push_back("second");
  }
  std::vector<std::string> log;
};

using ModelCopyTest = ModelManagerTest;

TEST_F(ModelCopyTest, APersonTakesALargeSlotAndNeverASmallOne) {
  std::vector<std::unique_ptr<BodyStatus>> statuses;
  std::vector<std::unique_ptr<CActModuleModelCopy>> copies;
  // Status and copy live on the heap, so the raw pointers held by the copies and by the test stay
  // valid while the vectors grow.
  auto setUp = [&](int32_t body) {
    statuses.push_back(std::make_unique<BodyStatus>(body));
    copies.push_back(std::make_unique<CActModuleModelCopy>());
    copies.back()->status = statuses.back().get();
    copies.back()->Setup();
    return copies.back().get();
  };
  for (int32_t i = 0; i < kLargePoseSlots; ++i) {
    // Ids run 0, 10, 20 and so on, which are all persons only while kLargePoseSlots is at most 10;
    // an eleventh copy would have id 100 and take a small slot.
    CActModuleModelCopy* copy = setUp(i * 10);
    EXPECT_EQ(copy->poseSlot, i);
    EXPECT_EQ(copy->pose, PoseSlotEntries(&manager_->poseSlots, i));
  }
  CActModuleModelCopy* other = setUp(100);
  // Small slots are numbered on from the large ones, so the first small slot has the index
  // kLargePoseSlots.
  EXPECT_EQ(other->poseSlot, kLargePoseSlots) << "body 100 takes a small slot";
  EXPECT_EQ(statuses.back()->FirstFlags() & 0xD480u, 0u);

  // The large slots are all taken: small ones are free but not for a person.
  CActModuleModelCopy* late = setUp(99);
  EXPECT_EQ(late->poseSlot, -1);
  EXPECT_EQ(late->pose, nullptr);
  // Failing to get a slot sets every bit of this mask in the status flags, whereas the successful
  // Setup above left them all clear.
  EXPECT_EQ(statuses.back()->FirstFlags() & 0xD480u, 0xD480u);

  // Shutdown gives the slot back, its entries at rest, for the next copy.
  copies[3]->pose[0].translation = {5.0f, 6.0f, 7.0f, 1.0f};
  copies[3]->poseEntries = 1;
  copies[3]->Shutdown();
  EXPECT_EQ(copies[3]->poseSlot, -1);
  EXPECT_EQ(copies[3]->pose, nullptr);
  EXPECT_EQ(copies[3]->poseEntries, 0);
  // A slot that is not taken has no entries to look up, even though its index is in range.
  EXPECT_EQ(PoseSlotEntries(&manager_->poseSlots, 3), nullptr);
  CActModuleModelCopy* again = setUp(1);
  // Slot 3 is the only large slot free at this point, so a person can get no other.
  EXPECT_EQ(again->poseSlot, 3);
  EXPECT_EQ(again->pose[0].translation.x, 0.0f);

  // Without a status module no slot is taken.
  CActModuleModelCopy bare;
  bare.Setup();
  EXPECT_EQ(bare.poseSlot, -1);
  // This reaches copy 3 a second time and the late copy that never had a slot, so Shutdown must
  // accept a poseSlot of -1.
  for (auto& copy : copies) copy->Shutdown();
}

TEST_F(ModelCopyTest, StoredEntriesBecomeTheSkeletonsBoneMatrices) {
  BodyStatus status(5);
  CActModuleModelCopy copy;
  copy.status = &status;
  copy.Setup();
  ASSERT_NE(copy.pose, nullptr);
  const float h = std::sqrt(0.5f);
  copy.pose[0] = PoseEntry{{1.0f, 2.0f, 3.0f, 1.0f}, {0.0f, 0.0f, 0.0f, 1.0f}};
  // The quaternion (0, h, 0, h) with h = sin 45° = cos 45° turns by 90 degrees; m[0][2] is 2(xz -
  // wy) = -2 * h * h = -1.
  copy.pose[1] = PoseEntry{{4.0f, 5.0f, 6.0f, 1.0f}, {0.0f, h, 0.0f, h}};
  copy.pose[2] = PoseEntry{{9.0f, 9.0f, 9.0f, 1.0f}, {0.0f, 0.0f, 0.0f, 1.0f}};

  CActMainModelObject object;
  // Element 0 is the root and bone n sits at n + 1, so three bones need four matrices; the count
  // passed on leaves the root out.
  hxgl::S_MATRIX44 rootThenBones[4] = {};
  object.SetBoneMatrices(rootThenBones, 3);
  copy.mainObject = &object;
  copy.poseEntries = 2;
  copy.AllocateFrameBlocks(nullptr);
  const hxgl::S_MATRIX44* bones = object.GetBoneMatrices();
  EXPECT_EQ(bones[0].m[0][0], 1.0f);
  EXPECT_EQ(bones[0].m[3][0], 1.0f);
  EXPECT_EQ(bones[0].m[3][2], 3.0f);
  // A quarter turn about y: the side row points along -z.
  EXPECT_NEAR(bones[1].m[0][2], -1.0f, 1e-6f);
  EXPECT_EQ(bones[1].m[3][1], 5.0f);
  EXPECT_EQ(bones[2].m[3][0], 0.0f) << "only the stored count is written";

  // More entries than bones: the skeleton's count bounds the writing.
  copy.poseEntries = 3;
  object.SetBoneMatrices(rootThenBones, 1);
  // The first pass wrote bone 1 here, so it is cleared to make a write past the single remaining
  // bone visible.
  rootThenBones[2] = {};
  copy.AllocateFrameBlocks(nullptr);
  EXPECT_EQ(rootThenBones[2].m[3][0], 0.0f);
  copy.mainObject = nullptr;
  copy.Shutdown();
}

// A clone may name more bones than its slot keeps: only the slot's own
// entries reach the skeleton, never those of the slot behind it.
TEST_F(ModelCopyTest, AStoredCountPastTheSlotWritesOnlyTheSlotsEntries) {
  BodyStatus status(100);
  CActModuleModelCopy copy;
  copy.status = &status;
  copy.Setup();
  ASSERT_EQ(copy.poseSlot, kLargePoseSlots);
  BodyStatus neighbourStatus(100);
  CActModuleModelCopy neighbour;
  neighbour.status = &neighbourStatus;
  neighbour.Setup();
  // Makes the check below meaningful: one entry past this copy's slot is the neighbour's first, so
  // an unbounded read would bring its 8 into the skeleton.
  ASSERT_EQ(neighbour.pose, copy.pose + kSmallPoseEntries) << "the small slots lie back to back";
  neighbour.pose[0].translation = {8.0f, 8.0f, 8.0f, 1.0f};
  copy.pose[kSmallPoseEntries - 1].translation = {3.0f, 0.0f, 0.0f, 1.0f};

  // Stored count and skeleton both allow seven bones more than the slot holds, leaving the slot's
  // size as the only bound that can stop the writing.
  constexpr int32_t kBones = kSmallPoseEntries + 7;
  std::vector<hxgl::S_MATRIX44> rootThenBones(kBones + 1);
  CActMainModelObject object;
  object.SetBoneMatrices(rootThenBones.data(), kBones);
  copy.mainObject = &object;
  copy.poseEntries = kBones;
  copy.AllocateFrameBlocks(nullptr);
  const hxgl::S_MATRIX44* bones = object.GetBoneMatrices();
  EXPECT_EQ(bones[kSmallPoseEntries - 1].m[3][0], 3.0f);
  EXPECT_EQ(bones[kSmallPoseEntries].m[3][0], 0.0f) << "the neighbour's first entry stays its own";
  EXPECT_EQ(StoredPoseEntries(copy.poseSlot, -4), 0);
  EXPECT_EQ(StoredPoseEntries(-1, 5), 0) << "no slot, no entries";
  EXPECT_EQ(StoredPoseEntries(0, 200), kLargePoseEntries);
  copy.mainObject = nullptr;
  copy.Shutdown();
  neighbour.Shutdown();
}

TEST_F(ModelCopyTest, PartsTakeTheNextEntryAfterTheBody) {
  BodyStatus status(5);
  CActModuleModelPartsCopy copy;
  copy.status = &status;
  copy.Setup();
  ASSERT_NE(copy.pose, nullptr);
  // Entry k carries x = k + 1, so a matrix shows which entry it came from: the body's two bones
  // use entries 0 and 1, the drawn part entry 2 and the last part entry 3.
  for (int32_t k = 0; k < 4; ++k) copy.pose[k].translation = {static_cast<float>(k + 1), 0.0f, 0.0f, 1.0f};
  copy.poseEntries = 4;

  CActMainModelObject body, drawnPart, hiddenPart, lastPart;
  hxgl::S_MATRIX44 bodyBones[3] = {}, drawnBones[2] = {}, hiddenBones[2] = {}, lastBones[2] = {};
  body.SetBoneMatrices(bodyBones, 2);
  drawnPart.SetBoneMatrices(drawnBones, 1);
  hiddenPart.SetBoneMatrices(hiddenBones, 1);
  lastPart.SetBoneMatrices(lastBones, 1);
  copy.partSlots[0] = &body;
  copy.partSlots[2] = &drawnPart;
  copy.partSlots[5] = &hiddenPart;
  copy.partSlots[13] = &lastPart;
  // Detail 0 with limits 0 draws a part; the hidden part has none.
  copy.partLimits[0] = copy.partLimits[2] = copy.partLimits[13] = 0;
  copy.detailIndex = 0;
  copy.AllocateFrameBlocks(nullptr);
  EXPECT_EQ(bodyBones[1].m[3][0], 1.0f);
  EXPECT_EQ(bodyBones[2].m[3][0], 2.0f);
  EXPECT_EQ(drawnBones[1].m[3][0], 3.0f);
  EXPECT_EQ(hiddenBones[1].m[3][0], 0.0f) << "a part not drawn takes no entry";
  EXPECT_EQ(lastBones[1].m[3][0], 4.0f);
  for (auto*& part : copy.partSlots) part = nullptr;
  copy.Shutdown();
}

TEST_F(ModelCopyTest, SkeletonCommandsSkipTheHierarchy) {
  uint8_t buffer[4096];
  ActorSkeletonContext context;
  context.buffer = buffer;
  context.capacity = sizeof(buffer);
  // Starts on a list that neither model uses, so both the switch during the build and the return
  // to 2 afterwards can be seen.
  context.currentList = 2;

  CActMainModelObject object;
  LoggedCopy<CActModuleModelCopy> single;
  single.mainObject = &object;
  single.SetCommandListIndex(1, false);
  single.flags = kModelSkeletonPending;
  single.BuildSkeletonCommands(&context, 0, nullptr);
  EXPECT_EQ(single.log, (std::vector<std::string>{"draw after 0 on list 1"}));
  EXPECT_FALSE(single.IsSkeletonPending());
  EXPECT_EQ(context.currentList, 2);
  single.mainObject = nullptr;

  LoggedCopy<CActModuleModelPartsCopy> parts;
  parts.partSlots[0] = &object;
  // No list index was set on this model, so it draws on list 0; the second skeleton commands must
  // follow the draw.
  parts.BuildSkeletonCommands(&context, 0, nullptr);
  EXPECT_EQ(parts.log, (std::vector<std::string>{"draw after 0 on list 0", "second"}));
  EXPECT_EQ(context.currentList, 2);
  parts.partSlots[0] = nullptr;
}

// Counts the motion steps a model asks of it.
class CountingMotion : public CActModuleMotionBase {
 public:
  // Both kinds of step share one counter, so a single zero rules out either.
  void EnqueueMotion(SkeletonCommandContext*, ActorSkeleton*) override { ++steps; }
  void EnqueueSecondMotion(SkeletonCommandContext*, ActorSkeleton*) override { ++steps; }
  int32_t steps = 0;
};

template <typename Copy>
void SetDrawObject(Copy* copy, CActMainModelObject* object) {
  // The branch is chosen at compile time, because the parts family finds its draw object in
  // partSlots[0] and the other models in mainObject.
  if constexpr (std::is_base_of_v<CActModuleModelParts, Copy>) {
    copy->partSlots[0] = object;
  } else {
    copy->mainObject = object;
  }
}

template <typename Copy>
void ExpectNoMotionWork(const char* what, CActMainModelObject* object) {
  SCOPED_TRACE(what);
  uint8_t buffer[4096];
  ActorSkeletonContext context;
  context.buffer = buffer;
  context.capacity = sizeof(buffer);
  context.currentList = 2;
  auto boneOps = std::make_unique<ActorBoneOpList>();
  CountingMotion motion;
  LoggedCopy<Copy> copy;
  // Loaded flag, motion module, draw object and bone list are all supplied, so finding no work
  // cannot be put down to a missing input.
  copy.flags = kModelLoaded;
  copy.motion = &motion;
  copy.SetCommandListIndex(1, false);
  SetDrawObject(&copy, object);
  // Without this check a draw object stored in the wrong place could let the zero counts below
  // pass for the wrong reason.
  ASSERT_EQ(copy.GetDrawModelObject(), object);
  copy.EnqueueSkeletonOps(&context, boneOps.get());
  // Anything recorded would reset the stored pose the frame blocks wrote.
  EXPECT_EQ(motion.steps, 0);
  EXPECT_EQ(context.commandCount, 0u);
  EXPECT_EQ(context.used, 0u);
  EXPECT_EQ(context.currentList, 2);
  SetDrawObject(&copy, static_cast<CActMainModelObject*>(nullptr));
}

TEST_F(ModelCopyTest, CopiesRecordNoMotionWork) {
  CActMainModelObject object;
  ExpectNoMotionWork<CActModuleModelCopy>("copy", &object);
  ExpectNoMotionWork<CActModuleModelPartsCopy>("parts copy", &object);
  ExpectNoMotionWork<CActModuleModelEditCopy>("designer copy", &object);
}

}  // namespace model_copy_test
