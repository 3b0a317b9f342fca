// The model common module's node queries on a real model: the node count
// of the shown detail, and a node's world matrix through the model's node
// map, identity for what the map does not hold. Then pose sharing between
// modules showing real models: the frame's pose-sharing table and the
// pose copied at RegisterToScene.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "engine/core/memory/program_heap.h"
#include "engine/scene/skeleton.h"
#include "game/actor/core/act_module_motion_base.h"
#include "game/actor/core/act_module_status_base.h"
#include "game/actor/core/actor_manager.h"
#include "game/actor/core/model_command_scheduler.h"
#include "game/actor/core/model_object_release_queue.h"
#include "game/actor/skeleton/actor_motion_handle.h"
#include "game/actor/skeleton/actor_skeleton_context.h"
#include "game/actor/skeleton/skeleton_command_queue.h"
#include "game/actor/model/act_module_model_common.h"
#include "game/actor/model/act_module_model_edit.h"
#include "tests/engine/scene/model_test_support.h"
#include "tests/game/actor/model/sample_model_fixture.h"
#include "tools/data_writers/m1g_writer.h"

namespace {

// Only the main model object matters to the node queries.
class NodeQueryModel : public StubCommonModel {
 public:
  void* GetSavedPoseBuffer() override { return savedPose; }
  void* savedPose = nullptr;
};

// The sample model: bone 0 at the origin, bone 1 under it; node 0 -> bone
// 0, node 1 -> bone 1, node 2 unmapped.
class ModelNodeQueryTest : public ActorSampleModelTest {
 protected:
  void SetUp() override {
    ActorSampleModelTest::SetUp();
    model_.object = &object_;
  }

  NodeQueryModel model_;
};

bool IsTranslation(const hxgl::S_MATRIX44* m, float x, float y, float z) {
  return m->m[3][0] == x && m->m[3][1] == y && m->m[3][2] == z && m->m[0][0] == 1.0f;
}

TEST_F(ModelNodeQueryTest, NodesReadTheirBonesThroughTheMap) {
  EXPECT_EQ(model_.GetNodeCount(false), 2);
  EXPECT_EQ(model_.GetNodeCount(true), 2) << "both ask the main object";
  // Without this frame's bone matrices every node reads identity.
  EXPECT_EQ(model_.GetNodeMatrix(1), &CActModuleModelBase::kIdentity);

  std::vector<hxgl::S_MATRIX44> bones = {hxgl::test::TestTranslation(7, 0, 0), hxgl::test::TestTranslation(1, 2, 3),
                                         hxgl::test::TestTranslation(4, 5, 6)};
  object_.SetBoneMatrices(bones.data(), 2);
  EXPECT_TRUE(IsTranslation(model_.GetNodeMatrix(0), 1, 2, 3));
  EXPECT_TRUE(IsTranslation(model_.GetNodeMatrix(1), 4, 5, 6));
  EXPECT_TRUE(IsTranslation(model_.GetNodeMatrix(2), 7, 0, 0)) << "an unmapped node reads the root slot";
  // Ids outside the map, negative ones and the base-model bit are refused.
  for (int32_t node : {3, 1000, -1, static_cast<int32_t>(0x80000000u)}) {
    EXPECT_EQ(model_.GetNodeMatrix(node), &CActModuleModelBase::kIdentity) << node;
  }
  // A detail the model lacks has no skeleton: no nodes.
  object_.meshGroup = 9;
  EXPECT_EQ(model_.GetNodeCount(false), 0);
  EXPECT_EQ(model_.GetNodeMatrix(0), &CActModuleModelBase::kIdentity);
  object_.meshGroup = 0;
  object_.SetBoneMatrices(nullptr, 0);
}

TEST_F(ModelNodeQueryTest, WithoutAModelObjectThereAreNoNodes) {
  model_.object = nullptr;
  EXPECT_EQ(model_.GetNodeCount(false), 0);
  EXPECT_EQ(model_.GetNodeMatrix(0), &CActModuleModelBase::kIdentity);
}

// ------------------------------------------------- designer auxiliary nodes

// The designer's body is the sample model with its node map stretched so
// that two chosen nodes name its two bones; every other node names none.
class DesignerNodesTest : public ActorSampleModelTest {
 protected:
  void SetUp() override {
    ActorSampleModelTest::SetUp();
    if (HasFatalFailure()) return;
    skeleton_ = const_cast<hxgl::S_MODEL_SKELETON*>(object_.GetSkeleton());
    ASSERT_NE(skeleton_, nullptr);
    savedMap_ = skeleton_->nodeMap;
    savedLength_ = skeleton_->mapLength;
    skeleton_->nodeMap = map_;
    skeleton_->mapLength = 95;
    object_.SetBoneMatrices(bones_, 2);
    model_.partSlots[0] = &object_;
  }
  void TearDown() override {
    model_.partSlots[0] = nullptr;
    object_.SetBoneMatrices(nullptr, 0);
    if (skeleton_ != nullptr) {
      skeleton_->nodeMap = savedMap_;
      skeleton_->mapLength = savedLength_;
    }
    ActorSampleModelTest::TearDown();
  }
  void MapNodes(int32_t source, int32_t target) {
    for (uint16_t& n : map_) n = 0xFFFF;
    map_[source] = 0;
    map_[target] = 1;
  }

  hxgl::S_MODEL_SKELETON* skeleton_ = nullptr;
  uint16_t* savedMap_ = nullptr;
  uint16_t savedLength_ = 0;
  uint16_t map_[95] = {};
  // The root, then bones 0 and 1.
  hxgl::S_MATRIX44 bones_[3] = {};
  CActModuleModelEdit model_;
};

// A quarter turn about x with a translation (the source), and the
// adjustment: a quarter turn about y.
constexpr hxgl::S_MATRIX44 kSourceNode{{{1, 0, 0, 0}, {0, 0, 1, 0}, {0, -1, 0, 0}, {1, 2, 3, 1}}};
constexpr hxgl::S_MATRIX44 kAdjustment{{{0, 0, -1, 0}, {0, 1, 0, 0}, {1, 0, 0, 0}, {0, 0, 0, 1}}};

bool SameMatrix(const hxgl::S_MATRIX44& a, const hxgl::S_MATRIX44& b) {
  for (int32_t r = 0; r < 4; ++r) {
    for (int32_t c = 0; c < 4; ++c) {
      if (std::fabs(a.m[r][c] - b.m[r][c]) > 1e-6f) return false;
    }
  }
  return true;
}

TEST_F(DesignerNodesTest, AuxiliaryNodesCopyOrTurnTheirSources) {
  model_.adjustMatrix = kAdjustment;
  const int32_t copied[][2] = {{15, 85}, {16, 90}, {17, 87}, {18, 92}, {3, 89}, {4, 94}};
  for (const auto& [from, to] : copied) {
    SCOPED_TRACE(to);
    MapNodes(from, to);
    bones_[0] = hxgl::S_MATRIX44{};
    bones_[1] = kSourceNode;
    bones_[2] = hxgl::S_MATRIX44{};
    model_.FinishFrame();
    EXPECT_TRUE(SameMatrix(bones_[2], kSourceNode));
    EXPECT_TRUE(SameMatrix(bones_[0], hxgl::S_MATRIX44{})) << "the root is never written";
  }
  // Adjustment on the left: the source's rows turned, its translation kept.
  const hxgl::S_MATRIX44 turned{{{0, 1, 0, 0}, {0, 0, 1, 0}, {1, 0, 0, 0}, {1, 2, 3, 1}}};
  const int32_t adjusted[][2] = {{17, 86}, {18, 91}, {5, 88}, {6, 93}};
  for (const auto& [from, to] : adjusted) {
    SCOPED_TRACE(to);
    MapNodes(from, to);
    bones_[1] = kSourceNode;
    bones_[2] = hxgl::S_MATRIX44{};
    model_.UpdateAuxiliaryNodes();
    EXPECT_TRUE(SameMatrix(bones_[2], turned));
  }
}

TEST(DesignerModel, TheHierarchyScaleIsTheDesignersOwn) {
  CActModuleModelEdit model;
  EXPECT_EQ(model.GetHierarchyScale(nullptr), nullptr);
  const hxgl::S_VECTOR4 scales[2] = {{1.0f, 1.0f, 1.0f, 1.0f}, {2.0f, 2.0f, 2.0f, 1.0f}};
  model.boneScales = scales;
  // Whatever the scale percents, the designer's array is answered.
  model.scalePercent = 50;
  EXPECT_EQ(model.GetHierarchyScale(nullptr), scales);
}

TEST_F(DesignerNodesTest, UnmappedNodesAreNeitherReadNorWritten) {
  // Only the source is mapped: the target would be the root matrix.
  MapNodes(15, 0);
  map_[0] = 0xFFFF;
  bones_[0] = hxgl::S_MATRIX44{};
  bones_[1] = kSourceNode;
  model_.UpdateAuxiliaryNodes();
  EXPECT_TRUE(SameMatrix(bones_[0], hxgl::S_MATRIX44{}));
  // Only the target is mapped.
  MapNodes(0, 85);
  map_[0] = 0xFFFF;
  bones_[2] = kSourceNode;
  model_.UpdateAuxiliaryNodes();
  EXPECT_TRUE(SameMatrix(bones_[2], kSourceNode));
  // Without a body nothing happens.
  model_.partSlots[0] = nullptr;
  model_.UpdateAuxiliaryNodes();
}

// ------------------------------------------------------------ pose sharing

// A motion that plays one motion at one frame and records the facial track
// it is asked to apply.
class SharedPoseMotion : public CActModuleMotionBase {
 public:
  void ApplyFacialTrack(const hxgl::S_MODEL_SKELETON* skeleton, hxgl::S_POSE_RECORD* pose) override {
    facialSkeleton = skeleton;
    facialPose = pose;
  }
  float GetFrame(bool) override { return frame; }
  const ActorMotionData* GetMotion() override { return motion; }
  const ActorMotionData* motion = nullptr;
  float frame = 0.0f;
  const hxgl::S_MODEL_SKELETON* facialSkeleton = nullptr;
  hxgl::S_POSE_RECORD* facialPose = nullptr;
};

// Two more objects on the sample model (one of them on a copy loaded apart)
// and an actor manager for the frame's pose-sharing table.
class ModelPoseSharingTest : public ModelNodeQueryTest {
 protected:
  static constexpr uint32_t kArenaBytes = 16 * 1024 * 1024;
  void SetUp() override {
    ModelNodeQueryTest::SetUp();
    hxgl::CModelData* other = hxgl::test::LoadTestModel(datawriters::SampleM1g(), device_, &allocator_);
    ASSERT_NE(other, nullptr);
    sameObject_.SetModelData(object_.modelData);
    otherObject_.SetModelData(other);
    other->Release();
    ASSERT_TRUE(GetProgramHeap().heap.Init(Arena(), kArenaBytes));
    manager_ = CreateActorManager();
    ASSERT_NE(manager_, nullptr);
    for (NodeQueryModel* m : {&model_, &same_, &other_}) {
      m->status = &status_;
      m->motion = &motion_;
      m->category = 0;
    }
    status_.kind = 10;
    same_.object = &sameObject_;
    other_.object = &otherObject_;
  }
  void TearDown() override {
    DestroyActorSystem();
    ResetActorSystem();
    sameObject_.ReleaseResources();
    otherObject_.ReleaseResources();
    ModelNodeQueryTest::TearDown();
  }
  static uint8_t* Arena() {
    alignas(16) static uint8_t arena[kArenaBytes];
    return arena;
  }
  PoseSharingTable& Table() { return manager_->frame.scheduler.poseSharing; }

  ActorManager* manager_ = nullptr;
  CActModuleStatusBase status_;
  SharedPoseMotion motion_;
  CActModelObjectBase sameObject_;
  CActModelObjectBase otherObject_;
  NodeQueryModel same_;
  NodeQueryModel other_;
};

TEST_F(ModelPoseSharingTest, AModuleTakesThePoseOfOneShowingTheSameModelMotionAndTime) {
  ActorMotionData motionA{}, motionB{};
  motion_.motion = &motionA;
  motion_.frame = 12.0f;
  EXPECT_TRUE(model_.NeedsOwnPose());
  ASSERT_EQ(Table().count, 1);
  EXPECT_EQ(Table().entries[0].model, &model_);
  EXPECT_TRUE(same_.NeedsOwnPose() == false);
  EXPECT_EQ(same_.poseSource, 0);
  EXPECT_FALSE(same_.HasNoPoseSource());
  EXPECT_EQ(Table().count, 1);

  uint8_t saved[2 * sizeof(hxgl::S_POSE_RECORD)] = {};
  struct Case {
    const char* name;
    NodeQueryModel* module;
    const ActorMotionData* motion;
    float frame;
    int32_t detail;
    void* savedPose;
  };
  const Case cases[] = {
      {"another model data", &other_, &motionA, 12.0f, -1, nullptr},
      {"another motion", &same_, &motionB, 12.0f, -1, nullptr},
      {"another time", &same_, &motionA, 12.001f, -1, nullptr},
      {"another detail", &same_, &motionA, 12.0f, 1, nullptr},
      {"a saved pose the source lacks", &same_, &motionA, 12.0f, -1, saved},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Table().count = 1;
    motion_.motion = c.motion;
    motion_.frame = c.frame;
    c.module->detailIndex = c.detail;
    c.module->savedPose = c.savedPose;
    EXPECT_TRUE(c.module->NeedsOwnPose());
    EXPECT_EQ(c.module->poseSource, -1);
    EXPECT_EQ(Table().count, 2) << "it poses itself and offers its pose";
    c.module->detailIndex = -1;
    c.module->savedPose = nullptr;
  }
  // Within the time tolerance the pose is shared.
  Table().count = 1;
  motion_.motion = &motionA;
  motion_.frame = 12.0f + 1e-6f;
  EXPECT_FALSE(same_.NeedsOwnPose());
  // A full table, or one the motion pass has emptied, offers nothing.
  Table().count = kPoseSharingLimit;
  EXPECT_TRUE(same_.NeedsOwnPose());
  DispatchModelWork(&manager_->frame.scheduler, nullptr);
  EXPECT_EQ(Table().count, 0);
  EXPECT_TRUE(same_.NeedsOwnPose());
  EXPECT_EQ(Table().count, 1);
}

TEST_F(ModelPoseSharingTest, TheMotionStepAsksWhetherTheModulePosesItself) {
  ActorMotionData motion{};
  motion_.motion = &motion;
  motion_.frame = 12.0f;
  model_.flags |= kModelLoaded;
  same_.flags |= kModelLoaded;
  alignas(16) uint8_t buffer[1024] = {};
  ActorSkeletonContext context;
  context.buffer = buffer;
  context.capacity = sizeof(buffer);
  ActorBoneOpList boneOps{};
  model_.EnqueueSkeletonOps(&context, &boneOps);
  ASSERT_EQ(Table().count, 1) << "the first module offers its pose";
  EXPECT_TRUE(model_.HasNoPoseSource());
  // The second takes the first's pose: it is copied at RegisterToScene,
  // and the module adds no load to its list.
  same_.EnqueueSkeletonOps(&context, &boneOps);
  EXPECT_FALSE(same_.HasNoPoseSource());
  EXPECT_EQ(same_.poseSource, 0);
  EXPECT_EQ(Table().count, 1);
}

TEST_F(ModelPoseSharingTest, NoMotionNoSelfAndNoStaleSourceShare) {
  // Before a motion plays each module's pose is its own bone operations.
  motion_.motion = nullptr;
  EXPECT_TRUE(model_.NeedsOwnPose());
  EXPECT_TRUE(same_.NeedsOwnPose());
  EXPECT_EQ(same_.poseSource, -1);

  // Asked twice in one pass, a module never takes its own entry.
  ActorMotionData motion{};
  motion_.motion = &motion;
  Table().count = 0;
  EXPECT_TRUE(model_.NeedsOwnPose());
  EXPECT_TRUE(model_.NeedsOwnPose());
  EXPECT_EQ(model_.poseSource, -1);

  // A module that must pose itself forgets the source it took before.
  Table().count = 1;
  ASSERT_FALSE(same_.NeedsOwnPose());
  ASSERT_EQ(same_.poseSource, 0);
  same_.category = 1;
  EXPECT_TRUE(same_.NeedsOwnPose());
  EXPECT_EQ(same_.poseSource, -1);
  same_.category = 0;
  ASSERT_FALSE(same_.NeedsOwnPose());
  status_.kind = 32;  // a kind that always poses itself
  EXPECT_TRUE(same_.NeedsOwnPose());
  EXPECT_EQ(same_.poseSource, -1);
  status_.kind = 10;
}

TEST_F(ModelPoseSharingTest, ASourceIsCheckedAgainWhenThePoseIsCopied) {
  ActorMotionData motion{};
  motion_.motion = &motion;
  std::vector<hxgl::S_MATRIX44> sourceBones(3, hxgl::test::TestTranslation(1, 2, 3));
  std::vector<hxgl::S_MATRIX44> ownBones(3, hxgl::test::TestTranslation(9, 9, 9));
  sameObject_.SetBoneMatrices(ownBones.data(), 2);

  // The source shows fewer bones than the module: only those are copied.
  object_.SetBoneMatrices(sourceBones.data(), 1);
  ASSERT_TRUE(model_.NeedsOwnPose());
  ASSERT_FALSE(same_.NeedsOwnPose());
  same_.RegisterToScene();
  EXPECT_TRUE(IsTranslation(&ownBones[1], 1, 2, 3));
  EXPECT_TRUE(IsTranslation(&ownBones[2], 9, 9, 9)) << "past the source's bones";

  // The source moved to other model data, or another detail, after the
  // search: nothing is copied.
  struct Case {
    const char* name;
    CActModelObjectBase* sourceObject;
    int32_t sourceDetail;
  };
  const Case cases[] = {{"another model", &otherObject_, -1}, {"another detail", &object_, 1}};
  otherObject_.SetBoneMatrices(sourceBones.data(), 2);
  object_.SetBoneMatrices(sourceBones.data(), 2);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ownBones.assign(3, hxgl::test::TestTranslation(9, 9, 9));
    Table().count = 0;
    ASSERT_TRUE(model_.NeedsOwnPose());
    ASSERT_FALSE(same_.NeedsOwnPose());
    model_.object = c.sourceObject;
    model_.detailIndex = c.sourceDetail;
    same_.RegisterToScene();
    EXPECT_TRUE(IsTranslation(&ownBones[1], 9, 9, 9));
    EXPECT_TRUE(IsTranslation(&ownBones[2], 9, 9, 9));
    model_.object = &object_;
    model_.detailIndex = -1;
  }
  object_.SetBoneMatrices(nullptr, 0);
  otherObject_.SetBoneMatrices(nullptr, 0);
  sameObject_.SetBoneMatrices(nullptr, 0);
}

TEST_F(ModelPoseSharingTest, RegisteringCopiesThePoseFromItsSource) {
  ActorMotionData motion{};
  motion_.motion = &motion;
  // Neither keeps a saved pose: the bone world matrices are copied.
  std::vector<hxgl::S_MATRIX44> sourceBones = {hxgl::test::TestTranslation(0, 0, 0), hxgl::test::TestTranslation(1, 2, 3),
                                               hxgl::test::TestTranslation(4, 5, 6)};
  std::vector<hxgl::S_MATRIX44> ownBones(3, hxgl::test::TestTranslation(9, 9, 9));
  object_.SetBoneMatrices(sourceBones.data(), 2);
  sameObject_.SetBoneMatrices(ownBones.data(), 2);
  ASSERT_TRUE(model_.NeedsOwnPose());
  ASSERT_FALSE(same_.NeedsOwnPose());
  same_.RegisterToScene();
  EXPECT_EQ(same_.poseSource, -1);
  EXPECT_TRUE(IsTranslation(&ownBones[1], 1, 2, 3));
  EXPECT_TRUE(IsTranslation(&ownBones[2], 4, 5, 6));
  EXPECT_TRUE(IsTranslation(&ownBones[0], 9, 9, 9)) << "the root slot is the module's own";
  EXPECT_EQ(motion_.facialSkeleton, sameObject_.GetSkeleton());

  // Both keep one: the saved pose is copied, 48 bytes per node.
  hxgl::S_POSE_RECORD sourcePose[2] = {}, ownPose[2] = {};
  sourcePose[1].translation = hxgl::S_VECTOR4{5.0f, 6.0f, 7.0f, 1.0f};
  model_.savedPose = sourcePose;
  same_.savedPose = ownPose;
  Table().count = 0;
  ASSERT_TRUE(model_.NeedsOwnPose());
  ASSERT_FALSE(same_.NeedsOwnPose());
  same_.RegisterToScene();
  EXPECT_EQ(std::memcmp(ownPose, sourcePose, sizeof ownPose), 0);
  EXPECT_EQ(motion_.facialPose, ownPose);

  // A source entry the table no longer holds copies nothing.
  same_.poseSource = 5;
  ownPose[1].translation.x = 0.0f;
  same_.RegisterToScene();
  EXPECT_EQ(same_.poseSource, -1);
  EXPECT_EQ(ownPose[1].translation.x, 0.0f);
  object_.SetBoneMatrices(nullptr, 0);
  sameObject_.SetBoneMatrices(nullptr, 0);
}

}  // namespace
