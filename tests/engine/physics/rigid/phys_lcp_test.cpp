#include "engine/physics/rigid/phys_lcp.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "engine/physics/rigid/phys_constraint.h"
#include "tests/engine/physics/rigid/phys_fixture.h"
#include "tests/support/test_allocator.h"

namespace {

using hxgl::CPhysContactConstraint;
using hxgl::CPhysEntity;
using hxgl::LcpRow;
using hxgl::S_VECTOR4;

// Two unit-mass spheres of radius 0.5 on the x axis, one contact between
// them with the normal +x from A towards B; the island built by hand.
class LcpTest : public PhysFixture {
 protected:
  void SetUp() override {
    PhysFixture::SetUp();
    MakeScene();
    a_ = Add(false, 0.0f);
    b_ = Add(false, 1.0f);
    ASSERT_NE(a_, nullptr);
    ASSERT_NE(b_, nullptr);
  }
  // anchors A (0.5 + overlap / 2) and B (0.5 - overlap / 2).
  CPhysContactConstraint* Contact(float overlap = 0.0f) {
    hxgl::PhysContactPoint point = {};
    point.pointA = {0.5f + 0.5f * overlap, 0, 0, 1};
    point.pointB = {0.5f - 0.5f * overlap, 0, 0, 1};
    point.normal = {1, 0, 0, 0};
    point.featureA = 2;
    point.featureB = 2;
    contact_ = scene_->AddContactConstraints(a_, b_, &point, 1);
    entry_ = hxgl::PackIslandEntry(contact_, 0, 1, hxgl::PHYS_CONSTRAINT_CONTACT);
    return contact_;
  }
  hxgl::PhysSolverIsland Island(bool withContact = true) {
    return {bodies_, 2, withContact ? &entry_ : nullptr, withContact ? 1 : 0};
  }
  // Set up, parameters, rows.
  void Load(hxgl::CPhysLcp* solver) {
    ASSERT_TRUE(solver->Setup(Island()));
    hxgl::SetStepParameters(scene_, solver);
    hxgl::LoadBodiesAndRows(solver, Island());
  }
  // Unscaled target of a row: what the builder wrote before FinishRows.
  static float Unscaled(float target, const LcpRow& row) { return target / row.inverseMass; }

  CPhysEntity* a_ = nullptr;
  CPhysEntity* b_ = nullptr;
  CPhysEntity* bodies_[2] = {nullptr, nullptr};
  CPhysContactConstraint* contact_ = nullptr;
  hxgl::PhysIslandEntry entry_ = {};
};

TEST_F(LcpTest, WorkBufferHoldsEveryArrayInOneAlignedBlock) {
  bodies_[0] = a_, bodies_[1] = b_;
  // Exactly touching: the contact keeps the normal from A towards B.
  ASSERT_EQ(Contact()->normal.x, 1.0f);
  EXPECT_EQ(hxgl::LcpWorkBytes(3, 2, 1), 704u);  // (123 + 52 + 1) words
  EXPECT_EQ(hxgl::LcpWorkBytes(1, 1, 1), 272u);  // 68 words, rounded up to 16 bytes
  hxgl::CPhysLcp solver(&physAllocator_);
  ASSERT_TRUE(solver.Setup(Island()));
  EXPECT_EQ(solver.rowCount, 3);
  EXPECT_EQ(solver.bodyCount, 2);
  EXPECT_EQ(solver.bufferSize, 704);
  EXPECT_EQ(reinterpret_cast<uintptr_t>(solver.buffer) % 16, 0u);
  EXPECT_EQ(physAllocator_.Tags().back().kind, 22u);
  EXPECT_EQ(static_cast<void*>(solver.rows), solver.buffer);
  EXPECT_EQ(solver.velocities, reinterpret_cast<float*>(solver.buffer) + 120);
  EXPECT_EQ(reinterpret_cast<float*>(solver.firstRows), reinterpret_cast<float*>(solver.buffer) + 175);
  // A buffer big enough is carved again without an allocation.
  void* const kept = solver.buffer;
  const size_t allocations = physAllocator_.Tags().size();
  ASSERT_TRUE(solver.Setup(Island(false)));
  ASSERT_TRUE(solver.Setup(Island()));
  EXPECT_EQ(solver.buffer, kept);
  EXPECT_EQ(physAllocator_.Tags().size(), allocations);
  // A refused allocation leaves no buffer; the next Setup succeeds.
  hxgl::CPhysLcp fresh(&physAllocator_);
  physAllocator_.RefuseAllocation(1);
  EXPECT_FALSE(fresh.Setup(Island()));
  EXPECT_EQ(fresh.buffer, nullptr);
  EXPECT_EQ(fresh.rows, nullptr);
  EXPECT_TRUE(fresh.Setup(Island()));
}

TEST_F(LcpTest, RowFrictionBounceAndBias) {
  bodies_[0] = a_, bodies_[1] = b_;
  Contact();
  const float resting = 9.8f / 60.0f;
  struct Case {
    const char* name;
    float frictionA, frictionB, restA, restB, approach;
    float friction, unbiased;
  } cases[] = {
      {"friction 0.3 and 0.6", 0.3f, 0.6f, 0, 0, 0, 0.6f, 0},
      {"friction -1 on one", -1.0f, 0.6f, 0, 0, 0, 0.0f, 0},
      {"restitution 0.5 and 0.2", 0, 0, 0.5f, 0.2f, 2.0f, 0.0f, -2.0f - 0.4f},
      {"slower than the resting speed", 0, 0, 0.5f, 0.2f, 0.5f * resting, 0.0f, -0.5f * resting},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    a_->friction = c.frictionA, b_->friction = c.frictionB;
    a_->restitution = c.restA, b_->restitution = c.restB;
    a_->linearVelocity = {c.approach, 0, 0, 0};
    contact_->basisComputed = 0;
    hxgl::CPhysLcp solver(&physAllocator_);
    Load(&solver);
    const LcpRow* rows = solver.rows;
    EXPECT_FLOAT_EQ(rows[1].friction, c.friction);
    EXPECT_FLOAT_EQ(rows[2].friction, c.friction);
    EXPECT_EQ(rows[1].normalRow, 0);
    EXPECT_EQ(rows[0].lower, 0.0f);
    EXPECT_EQ(rows[0].upper, 1e20f);
    EXPECT_NEAR(Unscaled(rows[0].unbiasedTarget, rows[0]), c.unbiased, 1e-5f);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(rows[i].contact, 1);
  }
  a_->linearVelocity = {0, 0, 0, 0};

  // Deep in with the single-pass option: the bias stops at 10 x resting.
  scene_->singlePassOption = 1;
  scene_->DeleteConstraints(contact_, 1);
  Contact(0.5f);
  hxgl::CPhysLcp solver(&physAllocator_);
  Load(&solver);
  EXPECT_FLOAT_EQ(Unscaled(solver.rows[0].biasedTarget, solver.rows[0]), -10.0f * resting);
  EXPECT_FLOAT_EQ(contact_->separation, -0.5f);
  EXPECT_FLOAT_EQ(hxgl::ContactValueA(contact_), -0.5f);
  scene_->singlePassOption = 0;
  contact_->basisComputed = 0;
  Load(&solver);
  EXPECT_NEAR(Unscaled(solver.rows[0].biasedTarget, solver.rows[0]), -(0.5f - 0.005f) * 0.8f * 60.0f, 1e-3f);

  // No contact response on one side: nothing to push, no friction.
  b_->contactResponse = 0;
  a_->friction = b_->friction = 0.5f;
  Load(&solver);
  EXPECT_EQ(solver.rows[0].lower, 0.0f);
  EXPECT_EQ(solver.rows[0].upper, 0.0f);
  EXPECT_EQ(solver.rows[1].friction, 0.0f);
}

TEST_F(LcpTest, BasisWeightsReuseAndWarmReset) {
  bodies_[0] = a_, bodies_[1] = b_;
  Contact();
  hxgl::CPhysLcp solver(&physAllocator_);
  // Resting: any unit tangent, orthonormal.
  Load(&solver);
  const S_VECTOR4 n = contact_->normal, t1 = contact_->tangent1, t2 = contact_->tangent2;
  auto dot = [](const S_VECTOR4& x, const S_VECTOR4& y) { return x.x * y.x + x.y * y.y + x.z * y.z; };
  EXPECT_NEAR(dot(t1, t1), 1.0f, 1e-6f);
  EXPECT_NEAR(dot(t2, t2), 1.0f, 1e-6f);
  EXPECT_NEAR(dot(n, t1), 0.0f, 1e-6f);
  EXPECT_NEAR(dot(n, t2), 0.0f, 1e-6f);
  EXPECT_NEAR(dot(t1, t2), 0.0f, 1e-6f);

  // Mass weights by contact depth: the shallower body counts 5/7.
  struct Weights {
    int16_t depthA, depthB;
    float wA, wB;
  } weights[] = {{1, 2, 0.7142857f, 1.0f}, {3, 3, 1.0f, 1.0f}, {0x7fff, 0x7fff, 1.0f, 1.0f}, {4, 0x7fff, 0.7142857f, 1.0f}};
  for (const Weights& w : weights) {
    a_->contactDepth = w.depthA, b_->contactDepth = w.depthB;
    Load(&solver);
    EXPECT_EQ(solver.rows[0].weightA, w.wA) << w.depthA << " " << w.depthB;
    EXPECT_EQ(solver.rows[0].weightB, w.wB) << w.depthA << " " << w.depthB;
  }
  a_->contactDepth = b_->contactDepth = 0x7fff;

  // The basis is reused only with its two flags and the option.
  b_->linearVelocity = {-0.2f, 0, 0, 0};
  for (int flags = 0; flags < 8; ++flags) {
    contact_->basisComputed = 1;
    contact_->normalSpeed = 0.0f;
    contact_->basisValid = (flags & 1) ? 1 : 0;
    contact_->basisComputed = (flags & 2) ? 1 : 0;
    scene_->basisReuseOption = (flags & 4) ? 1 : 0;
    Load(&solver);
    EXPECT_EQ(contact_->normalSpeed, flags == 7 ? 0.0f : -0.2f) << flags;
    EXPECT_EQ(hxgl::ContactValueB(contact_), flags == 7 ? 0.0f : -0.2f) << flags;
  }
  scene_->basisReuseOption = 1;

  // Warm impulses go when vn^2 > 0.1 L L (L = 1): 0.3 keeps them, 0.33 not.
  for (float speed : {0.3f, 0.33f}) {
    contact_->basisComputed = 0;
    contact_->impulses[0] = 5.0f;
    b_->linearVelocity = {-speed, 0, 0, 0};
    Load(&solver);
    EXPECT_EQ(contact_->impulses[0], speed < 0.31f ? 5.0f : 0.0f) << speed;
    EXPECT_EQ(solver.impulses[0], contact_->impulses[0]);
  }
}

TEST_F(LcpTest, IslandWithoutRowsLeavesZeroVelocityChanges) {
  bodies_[0] = a_, bodies_[1] = b_;
  hxgl::CPhysLcp solver(&physAllocator_);
  ASSERT_TRUE(solver.Setup(Island(false)));
  hxgl::SetStepParameters(scene_, &solver);
  for (uint8_t warm : {uint8_t{0}, uint8_t{1}}) {
    std::fill(solver.velocities, solver.velocities + 16, 7.0f);
    hxgl::SolvePasses(&solver, Island(false), 10, warm);
    for (int k = 0; k < 2; ++k) {
      for (int f = 0; f < 6; ++f) {
        EXPECT_EQ(solver.Velocity(k)[f], 0.0f);
        EXPECT_EQ(solver.BiasedVelocity(k)[f], 0.0f);
      }
    }
  }
  // Unbiased sweeps: half the count, at least four.
  EXPECT_EQ(solver.iterationCount, 5);
  hxgl::SolvePasses(&solver, Island(false), 1, 1);
  EXPECT_EQ(solver.iterationCount, 4);
}

TEST_F(LcpTest, FrictionWithoutNormalImpulseClampsToZeroAndCrossedBoundsTakeTheLower) {
  bodies_[0] = a_, bodies_[1] = b_;
  Contact();
  a_->friction = b_->friction = 0.8f;
  // Separating and sliding: no normal impulse, so no friction.
  b_->linearVelocity = {1.0f, 0, 2.0f, 0};
  hxgl::CPhysLcp solver(&physAllocator_);
  Load(&solver);
  hxgl::SolvePasses(&solver, Island(), 10, 0);
  EXPECT_EQ(solver.impulses[0], 0.0f);
  EXPECT_EQ(solver.impulses[1], 0.0f);
  EXPECT_EQ(solver.impulses[2], 0.0f);
  EXPECT_EQ(solver.rows[1].upper, 0.0f);

  solver.rows[0].lower = 1.0f;
  solver.rows[0].upper = -1.0f;
  solver.warmStart = 0;
  solver.biasedPass = 1;
  solver.iterationCount = 1;
  solver.Solve();
  EXPECT_EQ(solver.impulses[0], 1.0f);
}

TEST_F(LcpTest, WarmStartTakesEightyFivePercentAndCutsTinyImpulses) {
  bodies_[0] = a_, bodies_[1] = b_;
  Contact();
  contact_->impulses[0] = 1.0f;
  contact_->impulses[1] = 1e-10f;   // 0.85e-10: cut
  contact_->impulses[2] = 2e-10f;   // 1.7e-10: kept
  hxgl::CPhysLcp solver(&physAllocator_);
  Load(&solver);
  solver.biasedPass = 1;
  hxgl::ApplyWarmStart(&solver);
  EXPECT_EQ(solver.impulses[1], 1e-10f);  // the impulses keep their values
  const LcpRow* rows = solver.rows;
  for (int f = 0; f < 6; ++f) {
    const float want = 0.85f * 1.0f * rows[0].response[f] + 0.85f * 2e-10f * rows[2].response[f];
    EXPECT_FLOAT_EQ(solver.BiasedVelocity(0)[f], want) << f;
  }
  // The unbiased pass starts from the biased result.
  solver.BiasedVelocity(1)[2] = 3.0f;
  solver.biasedPass = 0;
  hxgl::ApplyWarmStart(&solver);
  EXPECT_EQ(solver.Velocity(1)[2], 3.0f);
}

TEST_F(LcpTest, SinglePassStoresTheBiasedImpulsesAndStops) {
  bodies_[0] = a_, bodies_[1] = b_;
  Contact(0.2f);
  hxgl::CPhysLcp solver(&physAllocator_);
  Load(&solver);
  solver.singlePass = 1;
  std::fill(solver.velocities, solver.velocities + 16, 7.0f);
  hxgl::SolvePasses(&solver, Island(), 10, 0);
  EXPECT_GT(contact_->impulses[0], 0.0f);
  EXPECT_EQ(contact_->impulses[0], solver.impulses[0]);
  EXPECT_EQ(solver.iterationCount, 10);
  EXPECT_EQ(solver.biasedPass, 1);
  EXPECT_EQ(solver.Velocity(0)[0], 7.0f);  // no second pass touched it
}

// Two unit masses meeting head on at 1 each, restitution 0: afterwards
// they no longer approach.
TEST_F(LcpTest, HeadOnContactStopsTheApproach) {
  bodies_[0] = a_, bodies_[1] = b_;
  Contact();
  a_->linearVelocity = {1.0f, 0, 0, 0};
  b_->linearVelocity = {-1.0f, 0, 0, 0};
  hxgl::CPhysLcp solver(&physAllocator_);
  Load(&solver);
  hxgl::SolvePasses(&solver, Island(), 10, 1);
  const float va = a_->linearVelocity.x + solver.Velocity(0)[0];
  const float vb = b_->linearVelocity.x + solver.Velocity(1)[0];
  EXPECT_NEAR(vb - va, 0.0f, 1e-4f);
  EXPECT_NEAR(va, 0.0f, 1e-4f);  // equal masses share the stop
  EXPECT_GT(contact_->impulses[0], 0.0f);
}

}  // namespace
