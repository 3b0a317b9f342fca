#include "engine/physics/cloth/skinned_cloth_object.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "engine/core/math/matrix_product.h"
#include "engine/physics/cloth/cloth_set.h"
#include "tests/engine/physics/cloth/cloth_test_support.h"

namespace {

namespace dw = datawriters;
using hxgl::CSkinnedClothObject;
using hxgl::S_MATRIX44;
using hxgl::S_VECTOR4;

constexpr float kSkinnedH = 1.0f / 60.0f;
constexpr float kSkinnedDrop = 980.0f * kSkinnedH * kSkinnedH;  // one step of free fall from rest

// A 3 x 3 sheet, 10 cm apart: the top row fixed and skinned to nodes 10,
// 11 and 12 (placed at their rest positions), rows 1 and 2 simulated;
// vertex i drives node i.
dw::SkinnedClothSpec SkinnedSheet() {
  dw::SkinnedClothSpec spec;
  spec.shape.columns = 3;
  spec.shape.rows = 3;
  for (int32_t i = 0; i < 9; ++i) spec.drivenNodes.push_back(i);
  for (uint32_t c = 0; c < 3; ++c) spec.skins.push_back({c, {{static_cast<int32_t>(10 + c), 1.0f}}});
  spec.ranges = {{3, 8}};
  return spec;
}

class SkinnedClothTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (uint32_t c = 0; c < 3; ++c) owner_.matrices[10 + c] = cloth_test::Translation(10.0f * c, 0, 0);
  }
  void TearDown() override { Clear(); }
  void Clear() {
    for (hxgl::ClothSet* set : sets_) hxgl::DestroyClothSet(set);
    sets_.clear();
    model_.SetParent(nullptr);
    model_.ReleaseResources();
    sub_.ReleaseResources();
    for (hxgl::CModelData* d : loaded_) d->Release();
    loaded_.clear();
    EXPECT_EQ(allocator_.LiveBlocks(), 0);
  }
  hxgl::ClothSet* MakeSet(const dw::SkinnedClothSpec& spec) {
    cloth_test::ClothModelSpec model;
    model.nodeMaps = {{}};
    for (uint16_t i = 0; i < 16; ++i) model.nodeMaps[0].push_back(i);
    model.nodeMaps[0][2] = 0xFFFF;  // node 2 has no slot
    model.skinnedRecords = {dw::SkinnedClothRecord(spec)};
    hxgl::CModelData* data = cloth_test::LoadClothModel(model, &allocator_);
    if (data == nullptr) return nullptr;
    loaded_.push_back(data);
    model_.SetModelData(data);
    hxgl::ClothSet* set = hxgl::ClothSet::Create(&allocator_, &model_, &owner_);
    if (set != nullptr) sets_.push_back(set);
    return set;
  }
  CSkinnedClothObject* Make(const dw::SkinnedClothSpec& spec) {
    hxgl::ClothSet* set = MakeSet(spec);
    return set != nullptr && set->skinnedCount == 1 ? set->skinned[0] : nullptr;
  }

  TestAllocator allocator_;
  cloth_test::FakeModelAttachment owner_;
  hxgl::CModelObject model_;
  hxgl::CModelObject sub_;
  std::vector<hxgl::CModelData*> loaded_;
  std::vector<hxgl::ClothSet*> sets_;
};

TEST_F(SkinnedClothTest, StepsFollowTheRateOneAtMostPerUpdate) {
  struct Case {
    float dt;
    std::vector<int> steps;  // per update after the reset
  };
  const Case cases[] = {
      {kSkinnedH, {1, 1, 1}},
      {2.0f * kSkinnedH, {1, 1, 1}},  // the remainder grows by 1/60 each
      {0.5f * kSkinnedH, {1, 0}},     // 0.5 rounds up, leaving -1/120
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.dt);
    Clear();
    CSkinnedClothObject* cloth = Make(SkinnedSheet());
    ASSERT_NE(cloth, nullptr);
    cloth->Update(kSkinnedH, nullptr);  // the reset ends with one step
    EXPECT_NEAR(cloth->simulatedTime, kSkinnedH, 1e-6f);
    EXPECT_NEAR(cloth->timeRemainder, 0.0f, 1e-6f);
    float simulated = cloth->simulatedTime, remainder = 0.0f;
    for (int steps : c.steps) {
      cloth->Update(c.dt, nullptr);
      simulated += steps * kSkinnedH;
      remainder += c.dt - steps * kSkinnedH;
      EXPECT_NEAR(cloth->simulatedTime, simulated, 1e-5f);
      EXPECT_NEAR(cloth->timeRemainder, remainder, 1e-5f);
    }
  }
  // dt 0 only follows the frame.
  CSkinnedClothObject* cloth = sets_.back()->skinned[0];
  std::vector<S_VECTOR4> positions(cloth->positions, cloth->positions + 9);
  std::vector<S_MATRIX44> matrices(cloth->vertexMatrices, cloth->vertexMatrices + 9);
  cloth->Update(0.0f, nullptr);
  EXPECT_EQ(std::memcmp(positions.data(), cloth->positions, sizeof(S_VECTOR4) * 9), 0);
  EXPECT_EQ(std::memcmp(matrices.data(), cloth->vertexMatrices, sizeof(S_MATRIX44) * 9), 0);
}

TEST_F(SkinnedClothTest, WarmUpCallsTheStepUntilItsTimeIsCovered) {
  dw::SkinnedClothSpec spec = SkinnedSheet();
  spec.warmUpTime = 0.5f;
  spec.warmUpStep = 0.25f;
  CSkinnedClothObject* cloth = Make(spec);
  ASSERT_NE(cloth, nullptr);
  cloth->Update(kSkinnedH, nullptr);
  // Two warm-up calls and the final one, each one fixed step.
  EXPECT_NEAR(cloth->simulatedTime, 3.0f * kSkinnedH, 1e-6f);
  EXPECT_NEAR(cloth->timeRemainder, 2.0f * (0.25f - kSkinnedH), 1e-5f);
}

TEST_F(SkinnedClothTest, IterationsFixedVerticesAndBlendWeights) {
  struct Case {
    uint8_t iterations;
    float blend;      // < 0: no blend chunk
    bool topInRange;  // the fixed top row simulated too
    float freeDrop;   // of vertex 3 in the second update; < 0: 10 cm under vertex 0
  };
  const Case cases[] = {
      {0, -1.0f, false, kSkinnedDrop},  // no constraint: free fall
      {1, -1.0f, false, -1.0f},         // pulled back under its fixed neighbour
      {0, 1.0f, true, kSkinnedDrop},    // weight 1 keeps the simulated position
      {0, 0.0f, true, 0.0f},            // weight 0 restores the position before the step
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.iterations * 10 + c.blend);
    Clear();
    dw::SkinnedClothSpec spec = SkinnedSheet();
    spec.iterations = c.iterations;
    if (c.topInRange) spec.ranges = {{0, 8}};
    if (c.blend >= 0.0f) spec.chunks = {dw::SkinnedBlendChunk(std::vector<float>(9, c.blend))};
    CSkinnedClothObject* cloth = Make(spec);
    ASSERT_NE(cloth, nullptr);
    cloth->Update(kSkinnedH, nullptr);
    const float top = cloth->positions[0].y, free = cloth->positions[3].y;
    cloth->Update(kSkinnedH, nullptr);
    // A fixed vertex in a range is integrated, never constrained, never
    // blended; outside the ranges it stays where skinning puts it.
    EXPECT_NEAR(cloth->positions[0].y, c.topInRange ? top - kSkinnedDrop : 0.0f, 1e-4f);
    if (c.freeDrop < 0.0f) {
      EXPECT_NEAR(cloth->positions[0].y - cloth->positions[3].y, 10.0f, 1e-3f);
    } else {
      EXPECT_NEAR(cloth->positions[3].y, free - c.freeDrop, 1e-4f);
    }
  }
}

TEST_F(SkinnedClothTest, SkinningChunksFramesAndCoincidentLinks) {
  dw::SkinnedClothSpec spec = SkinnedSheet();
  // Vertex 4 copies vertex 1.
  spec.skins.push_back({4, {{1, -1.0f}}});
  spec.chunks = {dw::SkinnedBlendChunk(std::vector<float>(9, 1.0f)), {0x12345678u, {1, 2, 3, 4}},
                 dw::SkinnedBlendChunk(std::vector<float>(9, 0.5f))};
  owner_.matrices[11] = {{{0, 1, 0, 0}, {-1, 0, 0, 0}, {0, 0, 1, 0}, {10, 5, 0, 1}}};
  CSkinnedClothObject* cloth = Make(spec);
  ASSERT_NE(cloth, nullptr);
  // The last blend-weight chunk counts.
  ASSERT_NE(cloth->blendWeights, nullptr);
  float weight;
  std::memcpy(&weight, cloth->blendWeights, sizeof weight);
  EXPECT_EQ(weight, 0.5f);
  std::vector<S_VECTOR4> p(9), n(9);
  cloth->SkinVertices(p.data(), n.data(), nullptr);
  EXPECT_FLOAT_EQ(p[1].x, 10.0f);
  EXPECT_FLOAT_EQ(p[1].y, 5.0f);
  EXPECT_FLOAT_EQ(n[1].z, 1.0f);  // the node's third row
  EXPECT_EQ(std::memcmp(&p[4], &p[1], sizeof p[1]), 0);
  EXPECT_EQ(std::memcmp(&n[4], &n[1], sizeof n[1]), 0);

  // Coincident linked vertices: the moved one goes the rest length along x.
  cloth->Update(kSkinnedH, nullptr);
  cloth->positions[4] = cloth->positions[3];
  cloth->positions[5] = cloth->positions[3];
  cloth->positions[5].x += 20.0f;
  const float x = cloth->positions[3].x;
  cloth->parameters.stiffnessV = 0.0f;
  cloth->SolveConstraints();
  EXPECT_FLOAT_EQ(cloth->positions[4].x - cloth->positions[3].x, 10.0f);
  EXPECT_FLOAT_EQ(cloth->positions[3].x, x);

  // The sheet's reference frame: Y down the strands, Z = left x down.
  EXPECT_FLOAT_EQ(cloth->referenceFrame.m[1][1], -1.0f);
  EXPECT_FLOAT_EQ(cloth->referenceFrame.m[2][2], 1.0f);
}

TEST_F(SkinnedClothTest, ARestPoseWithoutLeftOrDownLinksHasTheIdentityFrame) {
  for (uint32_t columns : {1u, 3u}) {
    Clear();
    dw::SkinnedClothSpec spec = SkinnedSheet();
    spec.shape.columns = columns;
    spec.shape.rows = columns == 1 ? 3 : 1;
    spec.skins.clear();
    spec.ranges = {{0, 2}};
    spec.twist[2] = 1.0f;  // the angle limit needs the frame
    CSkinnedClothObject* cloth = Make(spec);
    ASSERT_NE(cloth, nullptr);
    for (int r = 0; r < 4; ++r) {
      for (int c = 0; c < 4; ++c) EXPECT_EQ(cloth->referenceFrame.m[r][c], r == c ? 1.0f : 0.0f);
    }
    cloth->Update(kSkinnedH, nullptr);
    for (uint32_t i = 0; i < 3; ++i) EXPECT_TRUE(std::isfinite(cloth->positions[i].y));
    // Without neighbours along one direction the matrices keep the identity.
    EXPECT_EQ(cloth->vertexMatrices[1].m[0][0], 1.0f);
    EXPECT_EQ(cloth->vertexMatrices[1].m[3][0], 0.0f);
  }
}

TEST_F(SkinnedClothTest, WriteBackThroughTheOwnerAndThroughSnapshots) {
  // The set's update writes vertex matrix x world matrix into the slots.
  dw::SkinnedClothSpec spec = SkinnedSheet();
  spec.drivenNodes = {1, 3, 4, 5, 6, 7, 8, 9, 11};
  hxgl::ClothSet* set = MakeSet(spec);
  ASSERT_NE(set, nullptr);
  S_MATRIX44 bones[17] = {};
  model_.SetBoneMatrices(bones, 16);
  owner_.matrices[0] = cloth_test::Translation(0, 100, 0);
  set->Update(kSkinnedH);
  CSkinnedClothObject* cloth = set->skinned[0];
  S_MATRIX44* palette = model_.GetBoneMatrices();
  S_MATRIX44 expected;
  hxgl::MatrixProduct(&expected, &cloth->vertexMatrices[0], &cloth->worldMatrix);
  EXPECT_EQ(std::memcmp(&palette[1], &expected, sizeof expected), 0);
  // Skinned to node 10 at the world's origin, in the frame of node 0
  // 100 cm up: back at the origin in the palette.
  EXPECT_FLOAT_EQ(cloth->vertexMatrices[0].m[3][1], -100.0f);
  EXPECT_NEAR(palette[1].m[3][1], 0.0f, 1e-4f);
  hxgl::MatrixProduct(&expected, &cloth->vertexMatrices[8], &cloth->worldMatrix);
  EXPECT_EQ(std::memcmp(&palette[11], &expected, sizeof expected), 0);

  // Vertex 0 drives node 1 (slot 1), 1 node 2 (no slot), 2 node 40 (past
  // the map), 3 the sub-model's node 0 (its slot 1). Lacking nodes, the
  // set skips this cloth; its own write-backs still run.
  Clear();
  spec.drivenNodes = {1, 2, 40, static_cast<int32_t>(0x80000000u), 4, 5, 6, 7, 8};
  set = MakeSet(spec);
  ASSERT_NE(set, nullptr);
  cloth = set->skinned[0];
  EXPECT_NE(cloth->skipMask & 1u, 0u);
  cloth_test::ClothModelSpec subSpec;
  subSpec.nodeMaps = {{1, 0}};
  hxgl::CModelData* subData = cloth_test::LoadClothModel(subSpec, &allocator_);
  loaded_.push_back(subData);
  sub_.SetModelData(subData);
  S_MATRIX44 subBones[3] = {};
  sub_.SetBoneMatrices(subBones, 2);
  model_.SetParent(&sub_);
  S_MATRIX44 more[17] = {};
  model_.SetBoneMatrices(more, 16);
  palette = model_.GetBoneMatrices();
  cloth->Update(kSkinnedH, nullptr);
  cloth->WriteBones(palette, 16, 0);
  hxgl::MatrixProduct(&expected, &cloth->vertexMatrices[0], &cloth->worldMatrix);
  EXPECT_EQ(std::memcmp(&palette[1], &expected, sizeof expected), 0);
  EXPECT_EQ(palette[2].m[3][3], 0.0f);                 // node 2 unmapped: slot 2 untouched
  EXPECT_EQ(sub_.GetBoneMatrices()[1].m[3][3], 0.0f);  // WriteBones skips sub-model nodes

  // The snapshot path writes the same owner slots and reaches the
  // sub-model's node through its map.
  const S_MATRIX44 owned = palette[1];
  cloth->CapturePose(&model_);
  palette[1] = {};
  cloth->WriteBonesFromSnapshot(cloth->TakePoseSnapshot());
  EXPECT_EQ(std::memcmp(&palette[1], &owned, sizeof owned), 0);
  hxgl::MatrixProduct(&expected, &cloth->vertexMatrices[3], &cloth->worldMatrix);
  EXPECT_EQ(std::memcmp(&sub_.GetBoneMatrices()[1], &expected, sizeof expected), 0);
  EXPECT_EQ(palette[2].m[3][3], 0.0f);
}

}  // namespace
