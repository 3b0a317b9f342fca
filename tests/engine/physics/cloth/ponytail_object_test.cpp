#include "engine/physics/cloth/ponytail_object.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "engine/physics/cloth/cloth_set.h"
#include "engine/physics/cloth/cloth_strand.h"
#include "tests/engine/physics/cloth/cloth_test_support.h"

namespace {

namespace dw = datawriters;
using hxgl::CPonytailObject;
using hxgl::PonytailJoint;
using hxgl::S_VECTOR4;

constexpr float kPonytailPi = 3.1415927f;

// A chain laid out along +x in its bind pose: joint k on node k + 1, each
// bind record one rest length further along the previous joint's x.
dw::PonytailSpec PonytailChain(uint32_t joints, float length = 10.0f) {
  dw::PonytailSpec spec;
  for (uint32_t k = 0; k < joints; ++k) spec.joints.push_back({static_cast<int32_t>(k + 1), length, 1.0f, 1.0f});
  return spec;
}

class PonytailTest : public ::testing::Test {
 protected:
  void TearDown() override {
    for (hxgl::ClothSet* set : sets_) hxgl::DestroyClothSet(set);
    model_.ReleaseResources();
    if (data_ != nullptr) data_->Release();
    EXPECT_EQ(allocator_.LiveBlocks(), 0);
  }
  // The model maps nodes 0..15 to slots 0..15; bone k + 1 moves one rest
  // length along x.
  CPonytailObject* Make(const dw::PonytailSpec& spec) {
    cloth_test::ClothModelSpec model;
    model.nodeMaps = {{}};
    for (uint16_t i = 0; i < 16; ++i) model.nodeMaps[0].push_back(i);
    model.bones.resize(16);
    for (size_t k = 0; k < spec.joints.size(); ++k) {
      model.bones[k + 1].translation = {k == 0 ? 0.0f : spec.joints[k - 1].restLength, 0, 0, 1};
    }
    model.ponytailRecords = {dw::PonytailRecord(spec)};
    data_ = cloth_test::LoadClothModel(model, &allocator_);
    if (data_ == nullptr) return nullptr;
    attachments_.HangOn(data_);
    model_.SetModelData(data_);
    hxgl::ClothSet* set = hxgl::ClothSet::Create(&allocator_, &model_, &owner_);
    if (set == nullptr) return nullptr;
    sets_.push_back(set);
    return set->ponytailCount == 1 ? set->ponytails[0] : nullptr;
  }

  TestAllocator allocator_;
  cloth_test::FakeModelAttachment owner_;
  cloth_test::AttachmentTable attachments_;
  hxgl::CModelObject model_;
  hxgl::CModelData* data_ = nullptr;
  std::vector<hxgl::ClothSet*> sets_;
};

// A bare joint along x at `origin` for the kernel tests.
PonytailJoint PonytailKernelJoint(const S_VECTOR4& origin, const S_VECTOR4& x, float rest, float current) {
  PonytailJoint j{};
  const S_VECTOR4 y = {-x.y, x.x, 0, 0};  // x lies in the xy plane
  const S_VECTOR4 z = {x.y * y.z - x.z * y.y, x.z * y.x - x.x * y.z, x.x * y.y - x.y * y.x, 0};
  j.frame = {{{x.x, x.y, x.z, 0}, {y.x, y.y, y.z, 0}, {z.x, z.y, z.z, 0}, {origin.x, origin.y, origin.z, 1}}};
  j.RefreshInverse();
  j.restLength = rest;
  j.currentLength = current;
  j.inverseMass = 1.0f;
  return j;
}

float PonytailDistance(const S_VECTOR4& a, const S_VECTOR4& b) {
  return std::sqrt((a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y) + (a.z - b.z) * (a.z - b.z));
}

TEST_F(PonytailTest, SetUpFloorsHalfWidthsAndAveragesInertias) {
  dw::PonytailSpec spec = PonytailChain(2);
  spec.joints[0].halfWidthA = 0.1f;  // mean a 1.2: floor 0.6
  spec.joints[1].halfWidthA = 2.3f;
  spec.joints[0].halfWidthB = 0.2f;  // mean b 0.3: floor 0.5
  spec.joints[1].halfWidthB = 0.4f;
  spec.twistStiffness = 0.5f;
  spec.bendStiffnessY = 2.0f;
  spec.bendStiffnessZ = 3.0f;
  spec.airDrag = 0.1f;
  CPonytailObject* tail = Make(spec);
  ASSERT_NE(tail, nullptr);
  const PonytailJoint& j0 = tail->joints[0];
  const PonytailJoint& j1 = tail->joints[1];
  EXPECT_FLOAT_EQ(j0.halfWidthA, 0.6f);
  EXPECT_FLOAT_EQ(j1.halfWidthA, 2.3f);
  EXPECT_FLOAT_EQ(j0.halfWidthB, 0.5f);
  EXPECT_FLOAT_EQ(j1.halfWidthB, 0.5f);
  EXPECT_FLOAT_EQ(j0.inverseMass, 1.0f / (kPonytailPi * 0.6f * 0.5f));
  EXPECT_FLOAT_EQ(j0.inverseTwistInertia, 4.0f / (kPonytailPi * 0.3f * (0.36f + 0.25f)));
  EXPECT_FLOAT_EQ(j0.twistDamping, 4.0f * 3.0f * j0.inverseMass);
  // Joint 0 on its own inertias; joint 1 on the averages, with the root's
  // stiffness in its damping.
  const float w0 = 1.0f / j0.inverseMass;
  EXPECT_FLOAT_EQ(j0.springGains.y, 2.0f * w0 * 98.0f);
  EXPECT_FLOAT_EQ(j0.dampingGains.y, std::sqrt(4.0f * w0 * j0.springGains.y));
  const float w1 = 2.0f / (j0.inverseMass + j1.inverseMass);
  const float a1 = 2.0f / (j0.inverseTwistInertia + j1.inverseTwistInertia);
  EXPECT_FLOAT_EQ(j1.springGains.z, 3.0f * w1 * 98.0f);
  EXPECT_FLOAT_EQ(j1.springGains.x, 0.5f * a1 * 98.0f);
  EXPECT_FLOAT_EQ(j1.dampingGains.z, std::sqrt(4.0f * w1 * j0.springGains.z));
  EXPECT_FLOAT_EQ(j1.dampingGains.x, std::sqrt(4.0f * a1 * j0.springGains.x));
  const float limitY = 2.0f * std::fmax(j0.dampingGains.y * j0.inverseMass, j1.dampingGains.y * j1.inverseMass);
  EXPECT_FLOAT_EQ(j1.implicitDamping[1], limitY);
  // The bind pose: joint 1 one rest length along joint 0.
  EXPECT_FLOAT_EQ(j1.frame.m[3][0], 10.0f);
  EXPECT_EQ(j1.nodeIndex, 2);
}

TEST_F(PonytailTest, SpheresRelativeMatricesAndTipMatrixFollowTheDescriptor) {
  struct Case {
    uint32_t joints;
    float stiffness;
    uint8_t bits;
    uint8_t keepRelative;
    int32_t tip;
    uint32_t spheres;
    bool relative;
  };
  const Case cases[] = {
      {2, 0.5f, 0x9, 1, -1, 2, true},   // bits 0 and 3: +Y and +Z
      {2, 0.0f, 0x9, 0, -1, 0, false},  // no stiffness, no spheres
      {1, 0.5f, 0xF, 1, 0, 4, false},   // one joint keeps no relative matrices
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.joints * 100 + c.bits);
    TearDown();
    sets_.clear();
    data_ = nullptr;
    dw::PonytailSpec spec = PonytailChain(c.joints);
    spec.sphereStiffness = c.stiffness;
    spec.sphereBits = c.bits;
    spec.keepRelative = c.keepRelative;
    spec.tipNode = c.tip;
    CPonytailObject* tail = Make(spec);
    ASSERT_NE(tail, nullptr);
    EXPECT_EQ(tail->sphereCount, c.spheres);
    EXPECT_EQ(tail->relativeMatrices != nullptr, c.relative);
    const PonytailJoint& root = tail->joints[0];
    if (c.spheres == 2) {
      EXPECT_FLOAT_EQ(tail->spheres[0].centre.y, 10.0f);
      EXPECT_FLOAT_EQ(tail->spheres[1].centre.z, 10.0f);
      EXPECT_FLOAT_EQ(tail->spheres[0].radius, 10.0f * 1.4142135f);
      const float k = 0.5f * 4900.0f / (root.inverseMass * 10.0f);
      EXPECT_FLOAT_EQ(tail->spheres[0].stiffness, k);
      EXPECT_FLOAT_EQ(tail->spheres[0].damping, std::sqrt(k / (4.0f * root.inverseMass)));
    }
    if (c.tip == 0) {
      // The root as the tip node: the last frame with its origin at the
      // segment's end; FollowTip never runs.
      ASSERT_NE(tail->tipMatrix, nullptr);
      EXPECT_FLOAT_EQ(tail->tipMatrix->m[3][0], 10.0f);
      owner_.matrices[0] = cloth_test::Translation(0, 50, 0);
      const hxgl::S_MATRIX44 before = tail->joints[0].frame;
      tail->Update(0.0f, nullptr);
      EXPECT_EQ(std::memcmp(&before, &tail->joints[0].frame, sizeof before), 0);
      owner_.matrices.clear();
    }
  }
}

TEST_F(PonytailTest, AJointNodeOutsideTheNodeMapTakesTheIdentity) {
  dw::PonytailSpec spec = PonytailChain(2);
  spec.joints[0].node = 40;  // past the map
  CPonytailObject* tail = Make(spec);
  ASSERT_NE(tail, nullptr);
  for (int r = 0; r < 4; ++r) {
    for (int c = 0; c < 4; ++c) EXPECT_EQ(tail->joints[0].frame.m[r][c], r == c ? 1.0f : 0.0f);
  }
  // A descriptor without a positive rate is refused.
  TearDown();
  sets_.clear();
  data_ = nullptr;
  spec.baseRate = 0.0f;
  EXPECT_EQ(Make(spec), nullptr);
}

TEST(PonytailKernels, ChainKernelsProjectStraightenAndClamp) {
  const float h = 0.1f;
  hxgl::ClothTridiagonalRow rows[4];
  // A single joint whose predicted segment vanishes is pushed out along
  // its axis at l0 / h.
  PonytailJoint one = PonytailKernelJoint({0, 0, 0, 1}, {1, 0, 0, 0}, 10.0f, 10.0f);
  one.endVelocity = {-100.0f, 0, 0, 0};
  hxgl::SolvePonytailChain(&one, 1, rows, h, false);
  EXPECT_FLOAT_EQ(one.endVelocity.x, 0.0f);
  // Pinned, it keeps its velocity.
  one.endVelocity = {-100.0f, 0, 0, 0};
  hxgl::SolvePonytailChain(&one, 1, rows, h, true);
  EXPECT_FLOAT_EQ(one.endVelocity.x, -100.0f);

  // The post-pass removes a backward end velocity exactly, keeps a forward one.
  one.endVelocity = {-3.0f, 2.0f, 0, 0};
  hxgl::RemovePonytailStretchSpeed(&one, 1, rows, false);
  EXPECT_EQ(one.endVelocity.x, 0.0f);
  EXPECT_EQ(one.endVelocity.y, 2.0f);
  one.endVelocity = {3.0f, 2.0f, 0, 0};
  hxgl::RemovePonytailStretchSpeed(&one, 1, rows, false);
  EXPECT_EQ(one.endVelocity.x, 3.0f);

  // An overstretched two-joint chain: end velocities that restore both
  // rest lengths in h.
  PonytailJoint two[2] = {PonytailKernelJoint({0, 0, 0, 1}, {1, 0, 0, 0}, 10.0f, 12.0f),
                          PonytailKernelJoint({12, 0, 0, 1}, {0, -1, 0, 0}, 10.0f, 13.0f)};
  const S_VECTOR4 tip = {12, -13, 0, 1};
  hxgl::StraightenPonytailChain(two, 2, h, tip);
  const S_VECTOR4 end0 = {12 + h * two[0].endVelocity.x, h * two[0].endVelocity.y, 0, 1};
  const S_VECTOR4 end1 = {tip.x + h * two[1].endVelocity.x, tip.y + h * two[1].endVelocity.y, 0, 1};
  EXPECT_NEAR(PonytailDistance(end0, {0, 0, 0, 1}), 10.0f, 1e-4f);
  EXPECT_NEAR(PonytailDistance(end1, end0), 10.0f, 1e-4f);

  // The chain kernel on a stretched free chain: after h both segments are
  // at their rest lengths along the predicted directions.
  PonytailJoint free[2] = {PonytailKernelJoint({0, 0, 0, 1}, {1, 0, 0, 0}, 10.0f, 10.0f),
                           PonytailKernelJoint({10, 0, 0, 1}, {0, -1, 0, 0}, 10.0f, 10.0f)};
  free[1].endVelocity = {0, -20.0f, 0, 0};
  hxgl::SolvePonytailChain(free, 2, rows, h, false);
  const S_VECTOR4 e0 = {10 + h * free[0].endVelocity.x, h * free[0].endVelocity.y, 0, 1};
  const S_VECTOR4 e1 = {10 + h * free[1].endVelocity.x, -10 + h * free[1].endVelocity.y, 0, 1};
  EXPECT_NEAR(PonytailDistance(e0, {0, 0, 0, 1}), 10.0f, 0.05f);
  EXPECT_NEAR(PonytailDistance(e1, e0), 10.0f, 0.05f);

  // A straight chain pinned at both ends is singular: nothing changes.
  PonytailJoint straight[2] = {PonytailKernelJoint({0, 0, 0, 1}, {1, 0, 0, 0}, 10.0f, 10.0f),
                               PonytailKernelJoint({10, 0, 0, 1}, {1, 0, 0, 0}, 10.0f, 10.0f)};
  straight[0].endVelocity = {5.0f, 0, 0, 0};
  hxgl::SolvePonytailChain(straight, 2, rows, h, true);
  EXPECT_EQ(straight[0].endVelocity.x, 5.0f);
  // Nearly straight it is solvable and stays finite: the stretching part
  // of the velocity goes.
  straight[0].endVelocity = {5.0f, 1.0f, 0, 0};
  hxgl::SolvePonytailChain(straight, 2, rows, h, true);
  EXPECT_TRUE(std::isfinite(straight[0].endVelocity.x) && std::isfinite(straight[0].endVelocity.y));
  EXPECT_NEAR(straight[0].endVelocity.x, 0.0f, 0.01f);

  // An end stops exactly at rest x the stretch factor.
  PonytailJoint fast = PonytailKernelJoint({0, 0, 0, 1}, {1, 0, 0, 0}, 10.0f, 10.0f);
  fast.endVelocity = {0, 500.0f, 0, 0};
  S_VECTOR4 next = {10, 0, 0, 1};
  fast.Advance(&next, h, 1.1f);
  EXPECT_NEAR(fast.currentLength, 11.0f, 1e-4f);
  EXPECT_NEAR(PonytailDistance(next, {0, 0, 0, 1}), 11.0f, 1e-4f);
  // Aiming at the origin keeps the axes.
  const hxgl::S_MATRIX44 before = fast.frame;
  fast.Aim(fast.Origin());
  EXPECT_EQ(std::memcmp(&before, &fast.frame, sizeof before), 0);
  EXPECT_FLOAT_EQ(fast.currentLength, 1e-6f);
}

TEST_F(PonytailTest, WarmUpRunsItsStepsOnlyWhenItHasTime) {
  struct Case {
    float time, step, simulated;
  };
  const Case cases[] = {{0.0f, 0.25f, 0.0f}, {0.5f, 0.25f, 0.5f}};
  for (const Case& c : cases) {
    TearDown();
    sets_.clear();
    data_ = nullptr;
    dw::PonytailSpec spec = PonytailChain(2);
    spec.warmUpTime = c.time;
    spec.warmUpStep = c.step;
    CPonytailObject* tail = Make(spec);
    ASSERT_NE(tail, nullptr);
    tail->Update(1.0f / 60.0f, nullptr);  // the first update resets
    EXPECT_NEAR(tail->simulatedTime, c.simulated, 1e-4f);
  }
}

TEST_F(PonytailTest, AFreeChainHangsStillAndStaysOrthonormal) {
  dw::PonytailSpec spec = PonytailChain(6, 5.0f);
  spec.airDrag = 0.5f;
  spec.bendStiffnessY = 0.01f;
  spec.bendStiffnessZ = 0.01f;
  spec.twistStiffness = 0.01f;
  CPonytailObject* tail = Make(spec);
  ASSERT_NE(tail, nullptr);
  for (int i = 0; i < 300; ++i) tail->Update(1.0f / 60.0f, nullptr);
  for (uint32_t k = 0; k < tail->jointCount; ++k) {
    const PonytailJoint& j = tail->joints[k];
    SCOPED_TRACE(k);
    // Within 1 degree of straight down, slower than 1 cm/s.
    EXPECT_LT(j.frame.m[0][1], -std::cos(kPonytailPi / 180.0f));
    const S_VECTOR4& v = j.endVelocity;
    EXPECT_LT(std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z), 1.0f);
    for (int a = 0; a < 3; ++a) {
      for (int b = 0; b < 3; ++b) {
        const float dot =
            j.frame.m[a][0] * j.frame.m[b][0] + j.frame.m[a][1] * j.frame.m[b][1] + j.frame.m[a][2] * j.frame.m[b][2];
        EXPECT_NEAR(dot, a == b ? 1.0f : 0.0f, 1e-4f);
      }
    }
  }
}

TEST_F(PonytailTest, APinnedTipStaysOnItsMovingNode) {
  dw::PonytailSpec spec = PonytailChain(3);
  spec.tipNode = 5;
  spec.airDrag = 0.05f;
  spec.bendStiffnessY = 0.01f;
  spec.bendStiffnessZ = 0.01f;
  owner_.matrices[5] = cloth_test::Translation(0, 0, 0);
  CPonytailObject* tail = Make(spec);
  ASSERT_NE(tail, nullptr);
  for (int i = 0; i < 120; ++i) {
    owner_.matrices[5] = cloth_test::Translation(-0.05f * static_cast<float>(i), -0.1f * static_cast<float>(i), 0);
    tail->Update(1.0f / 60.0f, nullptr);
    const S_VECTOR4 target = tail->TipTarget(nullptr);
    const S_VECTOR4 end = tail->joints[2].EndPoint();
    ASSERT_LT(PonytailDistance(end, target), 0.01f) << i;
  }
}

TEST_F(PonytailTest, BendingSpringsBringAKickedChainBackToItsBindShape) {
  dw::PonytailSpec spec = PonytailChain(6, 5.0f);
  spec.gravityScale = 0.0f;
  spec.airDrag = 0.05f;
  spec.bendStiffnessY = 1.0f;
  spec.bendStiffnessZ = 1.0f;
  spec.keepRelative = 1;
  CPonytailObject* tail = Make(spec);
  ASSERT_NE(tail, nullptr);
  tail->Update(1.0f / 60.0f, nullptr);
  tail->joints[5].endVelocity = {0, 0, 200.0f, 0};
  tail->joints[3].endVelocity = {0, 0, -100.0f, 0};
  for (int i = 0; i < 600; ++i) tail->Update(1.0f / 60.0f, nullptr);
  for (uint32_t k = 0; k < tail->jointCount; ++k) EXPECT_NEAR(tail->joints[k].frame.m[0][0], 1.0f, 1e-3f) << k;
}

TEST_F(PonytailTest, AChainSwungIntoASphereNeverEndsInsideIt) {
  // A sphere of radius 6 under the chain's swing.
  attachments_.AddGroup(1, {{hxgl::CLOTH_SHAPE_SPHERE, 0}});
  hxgl::S_MATRIX44 local = cloth_test::Translation(10.0f, -14.0f, 0.0f);
  local.m[0][0] = local.m[1][1] = local.m[2][2] = 6.0f;
  *attachments_.Item(0, 0) = {hxgl::CLOTH_SHAPE_SPHERE, 0, {}, local};
  dw::PonytailSpec spec = PonytailChain(4, 5.0f);
  spec.attachmentGroups = {0};
  spec.airDrag = 0.05f;
  CPonytailObject* tail = Make(spec);
  ASSERT_NE(tail, nullptr);
  ASSERT_EQ(tail->GetAttachmentCount(), 1u);
  const S_VECTOR4 centre = {10.0f, -14.0f, 0.0f, 1.0f};
  float closest = 1e9f;
  for (int i = 0; i < 180; ++i) {
    tail->Update(1.0f / 60.0f, nullptr);
    for (uint32_t k = 0; k < tail->jointCount; ++k) {
      const float d = PonytailDistance(tail->joints[k].EndPoint(), centre);
      closest = std::fmin(closest, d);
      // The stretch clamp after the collision may leave an end a little
      // inside the surface, never deeper than 2 mm.
      ASSERT_GT(d, 6.0f - 0.2f) << "update " << i << " joint " << k;
    }
  }
  EXPECT_LT(closest, 6.5f);  // the chain did reach the sphere
}

}  // namespace
