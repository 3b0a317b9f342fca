// Set operations, collisions and worker steps on real cloth objects.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "engine/physics/cloth/cloth_channel.h"
#include "engine/physics/cloth/cloth_object.h"
#include "engine/physics/cloth/cloth_set.h"
#include "engine/physics/cloth/verlet_cloth_object.h"
#include "pf/os/interlocked.h"
#include "tests/engine/core/threads/thread_test_env.h"
#include "tests/engine/physics/cloth/cloth_test_support.h"

namespace {

namespace dw = datawriters;
using hxgl::CClothObject;
using hxgl::ClothSet;
using hxgl::S_MATRIX44;
using hxgl::S_VECTOR4;

constexpr float kSetFrame = 1.0f / 60.0f;

bool SamePositions(const CClothObject* a, const CClothObject* b) {
  return std::memcmp(a->positions, b->positions, sizeof(S_VECTOR4) * a->view.particles) == 0;
}

float MaxGap(const CClothObject* a, const CClothObject* b) {
  float gap = 0;
  for (uint32_t i = 0; i < a->view.particles; ++i) {
    gap = std::fmax(gap, std::fabs(a->positions[i].x - b->positions[i].x));
    gap = std::fmax(gap, std::fabs(a->positions[i].y - b->positions[i].y));
    gap = std::fmax(gap, std::fabs(a->positions[i].z - b->positions[i].z));
  }
  return gap;
}

class ClothSetOpsTest : public ::testing::Test {
 protected:
  void TearDown() override {
    fx_.Clear();
    sub_.ReleaseResources();
    if (subData_ != nullptr) subData_->Release();
    EXPECT_EQ(fx_.allocator.LiveBlocks(), 0);
  }
  CClothObject* Cloth(size_t set) { return fx_.sets[set]->cloths[0]; }

  cloth_test::ClothGridFixture fx_;
  hxgl::CModelObject sub_;
  hxgl::CModelData* subData_ = nullptr;
};

TEST_F(ClothSetOpsTest, RequestResetRebuildsTheRestState) {
  ASSERT_TRUE(fx_.Load({dw::ClothGridRecord(cloth_test::DraggedGrid())}));
  ClothSet* set = fx_.MakeSet();
  set->Update(kSetFrame);
  std::vector<S_VECTOR4> rest(Cloth(0)->positions, Cloth(0)->positions + 64);
  for (uint32_t i = 8; i < 64; ++i) Cloth(0)->positions[i].z += 5.0f;
  set->Update(kSetFrame);
  EXPECT_GT(std::fabs(Cloth(0)->positions[60].z), 1.0f);
  set->RequestReset();
  EXPECT_NE(Cloth(0)->GetFlags() & hxgl::CLOTH_FLAG_RESET, 0u);
  set->Update(kSetFrame);
  EXPECT_EQ(Cloth(0)->GetFlags() & hxgl::CLOTH_FLAG_RESET, 0u);
  for (uint32_t i = 0; i < 64; ++i) EXPECT_NEAR(Cloth(0)->positions[i].z, rest[i].z, 1e-4f) << i;
}

TEST_F(ClothSetOpsTest, ATeleportedJumpResetsNothingAndAddsNoAcceleration) {
  ASSERT_TRUE(fx_.Load({dw::ClothGridRecord(cloth_test::DraggedGrid())}));
  cloth_test::FakeModelAttachment jumping, still, jumpingUnannounced;
  ClothSet* sets[3] = {fx_.MakeSet(&still), fx_.MakeSet(&jumping), fx_.MakeSet(&jumpingUnannounced)};
  for (int u = 0; u < 20; ++u) {
    for (ClothSet* set : sets) set->Update(kSetFrame);
  }
  // A 10 m jump of a still node.
  jumping.matrices[0] = cloth_test::Translation(1000, 0, 0);
  jumpingUnannounced.matrices[0] = jumping.matrices[0];
  sets[1]->Teleport(-1.0f);
  for (uint32_t i = 8; i < 64; ++i) Cloth(2)->positions[i].z += 3.0f;  // undone only by a reset
  for (int u = 0; u < 20; ++u) {
    for (ClothSet* set : sets) set->Update(kSetFrame);
    EXPECT_EQ(Cloth(1)->GetFlags() & (hxgl::CLOTH_FLAG_RESET | hxgl::CLOTH_FLAG_TELEPORT), 0u);
  }
  EXPECT_LT(MaxGap(Cloth(0), Cloth(1)), 1e-3f);
  EXPECT_EQ(Cloth(1)->worldMatrix.m[3][0], 1000.0f);
  // Without the teleport the jump is too violent: the cloth was reset to
  // its rest pose around the new frame.
  EXPECT_LT(MaxGap(Cloth(0), Cloth(2)), 1e-3f);
}

TEST_F(ClothSetOpsTest, AnExternalForceBendsTheClothDownwind) {
  ASSERT_TRUE(fx_.Load({dw::ClothGridRecord(cloth_test::DraggedGrid())}));
  ClothSet* set = fx_.MakeSet();
  set->SetExternalForce(0, 0, 300);
  EXPECT_EQ(Cloth(0)->externalForce.z, 300.0f);
  for (int u = 0; u < 120; ++u) set->Update(kSetFrame);
  for (uint32_t i = 56; i < 64; ++i) EXPECT_GT(Cloth(0)->positions[i].z, 5.0f) << i;
  for (uint32_t i = 0; i < 8; ++i) EXPECT_EQ(Cloth(0)->positions[i].z, 0.0f) << i;
}

TEST_F(ClothSetOpsTest, SubModelsChangeReferencesResetsAndAnchorSkips) {
  // The anchor list names a node of the sub-model that its map lacks.
  fx_.anchors.AddList({static_cast<int32_t>(0x80000005u)});
  ASSERT_TRUE(fx_.Load({dw::ClothGridRecord(cloth_test::DraggedGrid())}));
  cloth_test::ClothModelSpec subSpec;
  subSpec.nodeMaps = {{0, 1}};
  subSpec.variations.resize(2);
  subSpec.cloths = 1;
  subData_ = cloth_test::LoadClothModel(subSpec, &fx_.allocator);
  ASSERT_NE(subData_, nullptr);
  sub_.SetModelData(subData_);
  ClothSet* set = fx_.MakeSet();
  CClothObject* cloth = Cloth(0);
  ASSERT_NE(cloth, nullptr);
  set->Update(kSetFrame);
  EXPECT_EQ(cloth->skipMask & 1u, 0u);
  const int32_t references = subData_->GetRefCount();
  fx_.model.SetParent(&sub_);
  set->SyncSubModel();
  EXPECT_EQ(cloth->subModelData, subData_);
  EXPECT_EQ(subData_->GetRefCount(), references + 1);
  EXPECT_NE(cloth->GetFlags() & hxgl::CLOTH_FLAG_RESET, 0u);
  EXPECT_EQ(cloth->skipMask & 3u, 3u);  // the anchor's node is in no sub-model variation
  set->Update(kSetFrame);
  set->DetachSubModel();
  EXPECT_EQ(cloth->subModelData, nullptr);
  EXPECT_EQ(subData_->GetRefCount(), references);
  EXPECT_NE(cloth->GetFlags() & hxgl::CLOTH_FLAG_RESET, 0u);
  fx_.model.SetParent(nullptr);
}

TEST_F(ClothSetOpsTest, PublishOrderAndVariations) {
  dw::VerletGridSpec verlet;
  verlet.node = 1;
  dw::ClothGridSpec cloth = cloth_test::DraggedGrid();
  cloth.node = 0;
  ASSERT_TRUE(fx_.Load({dw::ClothGridRecord(cloth)}, {dw::VerletGridRecord(verlet)}));
  ClothSet* set = fx_.MakeSet();
  ASSERT_NE(set->verlets[0], nullptr);
  set->Update(kSetFrame);
  // Render buffers exchange with every update and every publish; the
  // new-result flag is raised by the publish and cleared by the update.
  S_VECTOR4* front = Cloth(0)->renderBuffers[0];
  S_VECTOR4* verletFront = set->verlets[0]->renderBuffers[0];
  set->PublishResults();
  EXPECT_EQ(Cloth(0)->newResult.load(), 1u);
  EXPECT_EQ(set->verlets[0]->newResult.load(), 1u);
  EXPECT_EQ(Cloth(0)->renderBuffers[1], front);
  EXPECT_EQ(set->verlets[0]->renderBuffers[1], verletFront);
  // Cloth objects step before Verlet cloths.
  fx_.owner.logQueries = true;
  set->Update(kSetFrame);
  EXPECT_EQ(Cloth(0)->newResult.load(), 0u);
  EXPECT_EQ(Cloth(0)->renderBuffers[0], front);
  ASSERT_FALSE(fx_.owner.queried.empty());
  EXPECT_EQ(fx_.owner.queried.front(), 0u);
  EXPECT_EQ(fx_.owner.queried.back(), 1u);
  // Variation 1 draws neither: nothing steps.
  fx_.model.meshGroup = 1;
  const float time = Cloth(0)->simulatedTime;
  const float verletTime = set->verlets[0]->simulatedTime;
  set->Update(kSetFrame);
  EXPECT_EQ(Cloth(0)->simulatedTime, time);
  EXPECT_EQ(set->verlets[0]->simulatedTime, verletTime);
}

TEST_F(ClothSetOpsTest, ParticlesSwingingRoundASphereStayOutOfIt) {
  // A ball on the cloth's own node, 1 cm in front of the sheet's middle;
  // the node sways and turns, and the cloth swings into and round it.
  constexpr float kRadius = 10.0f;
  dw::ClothGridSpec spec = cloth_test::DraggedGrid();
  spec.attachmentGroups = {0};
  fx_.attachments.AddGroup(1, {{hxgl::CLOTH_SHAPE_SPHERE, 0}});
  S_MATRIX44 ball = cloth_test::Translation(35, -45, 11);
  ball.m[0][0] = ball.m[1][1] = ball.m[2][2] = kRadius;
  *fx_.attachments.Item(0, 0) = {hxgl::CLOTH_SHAPE_SPHERE, 0, {}, ball};
  ASSERT_TRUE(fx_.Load({dw::ClothGridRecord(spec)}));
  ClothSet* set = fx_.MakeSet();
  CClothObject* cloth = Cloth(0);
  ASSERT_EQ(cloth->GetAttachmentCount(), 1u);
  float deepest = 0, bulge = 0;
  for (int u = 0; u < 360; ++u) {
    const float t = static_cast<float>(u) * kSetFrame;
    const float turn = 0.4f * std::sin(2.0f * t);
    const float c = std::cos(turn), s = std::sin(turn);
    fx_.owner.matrices[0] = {{{c, 0, -s, 0}, {0, 1, 0, 0}, {s, 0, c, 0}, {8.0f * std::sin(3.0f * t), 0, 0, 1}}};
    set->Update(kSetFrame);
    // Positions and the ball are both in the node's frame.
    for (uint32_t i = 8; i < 64; ++i) {
      const S_VECTOR4& p = cloth->positions[i];
      const float d = std::sqrt((p.x - 35) * (p.x - 35) + (p.y + 45) * (p.y + 45) + (p.z - 11) * (p.z - 11));
      deepest = std::fmax(deepest, kRadius - d);
      bulge = std::fmax(bulge, p.z);
    }
  }
  EXPECT_LT(deepest, 1.0f);
  // The sheet did swing into the ball.
  EXPECT_GT(bulge, 3.0f);
}

// --- Worker steps ---

class ClothWorkerStepTest : public ThreadTestEnv {
 protected:
  void TearDown() override {
    fx_.Clear();
    EXPECT_EQ(fx_.allocator.LiveBlocks(), 0);
  }
  // Steps `async` on the channel from snapshots, as the game thread queues
  // it: publish, capture, submit, wait.
  void StepOnWorkers(hxgl::CClothChannel* channel, const std::vector<ClothSet*>& async) {
    for (ClothSet* set : async) {
      set->PublishResults();
      set->ForEachObject([this](hxgl::CClothBaseObject* o) { o->CapturePose(&fx_.model); });
    }
    int32_t pending = 0;
    for (ClothSet* set : async) {
      ASSERT_TRUE(hxgl::CClothChannel::SubmitJob(&pending, channel, set, kSetFrame, nullptr, nullptr));
    }
    // Acquire: the workers' reads of the node matrices happen before the
    // next round moves them.
    ASSERT_TRUE(WaitUntil([&] { return __atomic_load_n(&pending, __ATOMIC_ACQUIRE) == 0; }));
  }

  cloth_test::ClothGridFixture fx_;
};

TEST_F(ClothWorkerStepTest, WorkerStepsFromSnapshotsEqualTheSynchronousOnes) {
  dw::ClothGridSpec spec = cloth_test::DraggedGrid();
  spec.attachmentGroups = {0};
  fx_.attachments.AddGroup(1, {{hxgl::CLOTH_SHAPE_SPHERE, 2}});
  S_MATRIX44 ball = cloth_test::Translation(35, -40, 8);
  ball.m[0][0] = ball.m[1][1] = ball.m[2][2] = 10.0f;
  *fx_.attachments.Item(0, 0) = {hxgl::CLOTH_SHAPE_SPHERE, 2, {}, ball};
  ASSERT_TRUE(fx_.Load({dw::ClothGridRecord(spec)}));
  // Every node the objects read exists before the workers run.
  for (uint32_t node = 0; node < 3; ++node) fx_.owner.matrices[node] = cloth_test::Translation(0, 0, 0);
  constexpr size_t kPairs = 16;
  std::vector<ClothSet*> sync, async;
  for (size_t i = 0; i < kPairs; ++i) {
    sync.push_back(fx_.MakeSet());
    async.push_back(fx_.MakeSet());
    // Each pair its own wind, so that a shared scratch would show.
    const float wind = 40.0f * static_cast<float>(i);
    sync.back()->SetExternalForce(wind, 0, 100.0f - wind);
    async.back()->SetExternalForce(wind, 0, 100.0f - wind);
  }
  hxgl::CClothChannel* channel = hxgl::CClothChannel::Create(nullptr, {3, 4, {0, 0}, 65536}, nullptr);
  ASSERT_NE(channel, nullptr);
  for (int u = 0; u < 90; ++u) {
    // The node sways; both runs see the same matrices.
    const float t = static_cast<float>(u) * kSetFrame;
    fx_.owner.matrices[0] = cloth_test::Translation(10.0f * std::sin(3.0f * t), 0, 5.0f * std::cos(2.0f * t));
    for (ClothSet* set : sync) set->Update(kSetFrame);
    StepOnWorkers(channel, async);
  }
  channel->Release();
  for (size_t i = 0; i < kPairs; ++i) {
    EXPECT_TRUE(SamePositions(sync[i]->cloths[0], async[i]->cloths[0])) << i;
  }
  EXPECT_FALSE(SamePositions(sync[0]->cloths[0], sync[kPairs - 1]->cloths[0]));
}

}  // namespace
