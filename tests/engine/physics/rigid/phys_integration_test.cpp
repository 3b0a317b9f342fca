// Prediction and integration of single bodies: drags, the force without
// dt, spin limits and damping, rest counters, the rotation step, pose
// locks, the two integration modes and the world inertia of bodies that do
// not move.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <new>

#include "engine/core/math/quaternion.h"
#include "engine/physics/rigid/phys_entity.h"
#include "engine/physics/rigid/phys_integration.h"

namespace {

using hxgl::S_VECTOR4;

constexpr float kIntegrationDt = 1.0f / 60.0f;
const S_VECTOR4 kNoGravity = {0.0f, 0.0f, 0.0f, 0.0f};

// A dynamic entity outside any scene: mass 2, inertia (1, 2, 3).
class IntegrationBody {
 public:
  explicit IntegrationBody(bool isStatic = false) {
    const uint32_t bytes = hxgl::CPhysEntity::AllocationSize(isStatic);
    memory_ = ::operator new(bytes, std::align_val_t(16));
    hxgl::S_PHYS_ENTITY_DESC desc{};
    desc.position = {0.0f, 0.0f, 0.0f, 1.0f};
    desc.orientation = {0.0f, 0.0f, 0.0f, 1.0f};
    desc.bodyFrame = {0.0f, 0.0f, 0.0f, 1.0f};
    desc.inertia = {1.0f, 2.0f, 3.0f, 0.0f};
    desc.mass = 2.0f;
    desc.staticFlag = isStatic ? 1 : 0;
    entity = new (memory_) hxgl::CPhysEntity(desc);
  }
  ~IntegrationBody() {
    entity->~CPhysEntity();
    ::operator delete(memory_, std::align_val_t(16));
  }
  IntegrationBody(const IntegrationBody&) = delete;
  IntegrationBody& operator=(const IntegrationBody&) = delete;

  hxgl::PhysMotionState* Motion() const { return entity->motion; }
  // Unbiased then biased linear velocity change along y, no spin change.
  void SetChanges(float unbiasedY, float biasedY) const {
    float changes[12] = {};
    changes[1] = unbiasedY;
    changes[7] = biasedY;
    std::memcpy(Motion()->scratch, changes, sizeof(changes));
  }

  hxgl::CPhysEntity* entity;

 private:
  void* memory_;
};

float IntegrationSpeed(const S_VECTOR4& v) { return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z); }

TEST(PhysIntegration, ForceAppliedWithoutDtTurnsTheDragOffAndIsCleared) {
  struct Case {
    const char* name;
    S_VECTOR4 force;
    float quadratic, quadraticThreshold, linear, linearThreshold;
    float speedBefore;
    float speedAfter;
  };
  const Case cases[] = {
      // Force / mass with no dt; strong drags ignored because of the force.
      {"force", {20.0f, 0.0f, 0.0f, 0.0f}, 100.0f, 0.0f, 100.0f, 0.0f, 10.0f, 20.0f},
      {"no drag", {}, 0.0f, 0.0f, 0.0f, 0.0f, 10.0f, 10.0f},
      // Each drag removes at most the speed above its threshold.
      {"quadratic capped", {}, 100.0f, 4.0f, 0.0f, 0.0f, 10.0f, 4.0f},
      {"linear capped", {}, 0.0f, 0.0f, 100.0f, 6.0f, 10.0f, 6.0f},
      // 1 - 0.01 x 36 / 10 = 0.964.
      {"quadratic", {}, 0.01f, 4.0f, 0.0f, 0.0f, 10.0f, 9.64f},
      // 1 - 0.1 x 4 / 10 = 0.96.
      {"linear", {}, 0.0f, 0.0f, 0.1f, 6.0f, 10.0f, 9.6f},
      {"below both thresholds", {}, 100.0f, 20.0f, 100.0f, 20.0f, 10.0f, 10.0f},
  };
  for (const Case& c : cases) {
    IntegrationBody body;
    hxgl::PhysMotionState* m = body.Motion();
    m->force = c.force;
    m->quadraticDrag = c.quadratic;
    m->quadraticDragThreshold = c.quadraticThreshold;
    m->linearDrag = c.linear;
    m->linearDragThreshold = c.linearThreshold;
    body.entity->linearVelocity = {c.speedBefore, 0.0f, 0.0f, 0.0f};
    hxgl::PredictLinear(body.entity, kIntegrationDt, &kNoGravity);
    EXPECT_NEAR(IntegrationSpeed(body.entity->linearVelocity), c.speedAfter, 1e-4f) << c.name;
    EXPECT_EQ(m->force.x, 0.0f) << c.name;
    EXPECT_EQ(m->scratch[0].x, c.speedBefore) << c.name;  // kept for the row builders
  }
}

TEST(PhysIntegration, PredictionAddsGravityTimesDtAndSkipsBodiesThatDoNotMove) {
  IntegrationBody moving;
  IntegrationBody asleep;
  asleep.entity->sleeping = 1;
  const S_VECTOR4 gravity = {0.0f, -980.0f, 0.0f, 0.0f};
  moving.Motion()->angularMomentum = {3.0f, 0.0f, 0.0f, 0.0f};
  for (IntegrationBody* body : {&moving, &asleep}) {
    hxgl::PredictLinear(body->entity, kIntegrationDt, &gravity);
    hxgl::PredictAngular(body->entity);
  }
  EXPECT_FLOAT_EQ(moving.entity->linearVelocity.y, -980.0f / 60.0f);
  EXPECT_FLOAT_EQ(moving.entity->angularVelocity.x, 3.0f);  // momentum / moment 1
  EXPECT_EQ(asleep.entity->linearVelocity.y, 0.0f);
  EXPECT_EQ(asleep.entity->angularVelocity.x, 0.0f);
}

TEST(PhysIntegration, SpinLimitZeroingAndDamping) {
  // A spin whose float square is exactly the rest limit.
  float exact = std::sqrt(hxgl::kPhysRestSpinSquared);
  bool found = false;
  for (int k = 0; k < 64 && !found; ++k) {
    for (float candidate : {exact, std::nextafter(exact, 1.0f), std::nextafter(exact, 0.0f)}) {
      if (candidate * candidate == hxgl::kPhysRestSpinSquared) {
        exact = candidate;
        found = true;
        break;
      }
    }
    if (!found) exact = std::nextafter(exact, k % 2 == 0 ? 1.0f : 0.0f);
  }
  ASSERT_TRUE(found);
  struct Case {
    const char* name;
    float spin;
    float maxSpeed;
    float damping;
    float expected;
  };
  const Case cases[] = {
      {"exactly the rest limit is kept", exact, -1.0f, -1.0f, exact * 0.99f},
      {"below it is zeroed", std::nextafter(exact, 0.0f), -1.0f, -1.0f, 0.0f},
      {"negative maximum means 8 pi", 100.0f, -1.0f, -1.0f, 25.13274f * 0.99f},
      {"own maximum and damping", 100.0f, 10.0f, 0.5f, 5.0f},
      {"default damping", 1.0f, -1.0f, -1.0f, 0.99f},
  };
  for (const Case& c : cases) {
    IntegrationBody body;
    body.Motion()->maxAngularSpeed = c.maxSpeed;
    body.Motion()->angularDamping = c.damping;
    body.entity->angularVelocity = {c.spin, 0.0f, 0.0f, 0.0f};
    hxgl::UpdateAfterIntegration(body.entity);
    EXPECT_FLOAT_EQ(body.entity->angularVelocity.x, c.expected) << c.name;
    // Momentum follows the new spin (moment 1 about x).
    EXPECT_FLOAT_EQ(body.Motion()->angularMomentum.x, c.expected) << c.name;
  }
}

TEST(PhysIntegration, RestCountersCountToSixAndReset) {
  IntegrationBody body;
  hxgl::PhysMotionState* m = body.Motion();
  for (int k = 0; k < 10; ++k) hxgl::UpdateAfterIntegration(body.entity);
  EXPECT_EQ(m->lowEnergyCounter, 6);
  EXPECT_EQ(m->risingEnergyCounter, 0);
  // Rising energy: every step a little faster, all above the rest energy.
  for (int k = 0; k < 10; ++k) {
    body.entity->linearVelocity = {1.0f + static_cast<float>(k), 0.0f, 0.0f, 0.0f};
    hxgl::UpdateAfterIntegration(body.entity);
  }
  EXPECT_EQ(m->lowEnergyCounter, 0);
  EXPECT_EQ(m->risingEnergyCounter, 6);
  EXPECT_FLOAT_EQ(m->kineticEnergy, 0.5f * 2.0f * 100.0f);
  // Rest energy 0.005 per unit mass: 0.0099 of energy is still at rest.
  body.entity->linearVelocity = {std::sqrt(0.0099f), 0.0f, 0.0f, 0.0f};
  hxgl::UpdateAfterIntegration(body.entity);
  EXPECT_EQ(m->lowEnergyCounter, 1);
  EXPECT_EQ(m->risingEnergyCounter, 0);
}

TEST(PhysIntegration, RotationStepPutsTheIncrementOnTheLeftAndSurvivesNoSpin) {
  IntegrationBody body;
  // Turned a quarter about x first, then spun about y: the increment must
  // act in world axes (on the left).
  const S_VECTOR4 x = {1.0f, 0.0f, 0.0f, 0.0f};
  S_VECTOR4 start;
  hxgl::QuatFromAxisAngle(&start, &x, 1.5707964f);
  const S_VECTOR4 position = {0.0f, 0.0f, 0.0f, 1.0f};
  hxgl::SetBodyPose(&position, &start, body.entity, false);
  body.entity->angularVelocity = {0.0f, 6.0f, 0.0f, 0.0f};
  hxgl::IntegratePose(body.entity, kIntegrationDt);
  const S_VECTOR4 y = {0.0f, 1.0f, 0.0f, 0.0f};
  S_VECTOR4 turn, expected;
  hxgl::QuatFromAxisAngle(&turn, &y, 6.0f * kIntegrationDt);
  hxgl::QuatMul(&expected, &turn, &start);
  const S_VECTOR4 q = body.Motion()->orientation;
  // The axis-angle builder uses the engine's fast sine: close, not exact.
  EXPECT_NEAR(q.x, expected.x, 2e-5f);
  EXPECT_NEAR(q.y, expected.y, 2e-5f);
  EXPECT_NEAR(q.z, expected.z, 2e-5f);
  EXPECT_NEAR(q.w, expected.w, 2e-5f);
  EXPECT_EQ(body.Motion()->conjugate.x, -q.x);
  // No spin: the series branch keeps the orientation and divides by nothing.
  body.entity->angularVelocity = {};
  hxgl::IntegratePose(body.entity, kIntegrationDt);
  EXPECT_NEAR(body.Motion()->orientation.x, q.x, 1e-7f);
  EXPECT_NEAR(body.Motion()->orientation.w, q.w, 1e-7f);
  // A spin just below the series limit gives the same turn as the sine.
  body.entity->angularVelocity = {0.0f, 0.1f, 0.0f, 0.0f};  // theta 0.00083
  hxgl::IntegratePose(body.entity, kIntegrationDt);
  EXPECT_TRUE(std::isfinite(body.Motion()->orientation.w));
}

TEST(PhysIntegration, TwoPassKeepsTheUnbiasedChangeSinglePassTheBiasedOne) {
  struct Case {
    const char* name;
    bool singlePass;
    bool poseLocked;
    float velocityY;
    float movedY;
  };
  // Unbiased change 1, biased change 3: the pose always moves by the
  // biased one, the velocity keeps the unbiased one only in two passes.
  const Case cases[] = {
      {"two pass", false, false, 1.0f, 3.0f * kIntegrationDt},
      {"single pass", true, false, 3.0f, 3.0f * kIntegrationDt},
      {"pose locked", false, true, 1.0f, 0.0f},
  };
  for (const Case& c : cases) {
    IntegrationBody body;
    body.entity->poseLocked = c.poseLocked ? 1 : 0;
    body.SetChanges(1.0f, 3.0f);
    if (c.singlePass) {
      hxgl::IntegrateSinglePass(body.entity, kIntegrationDt);
    } else {
      hxgl::IntegrateTwoPass(body.entity, kIntegrationDt);
    }
    EXPECT_FLOAT_EQ(body.entity->linearVelocity.y, c.velocityY) << c.name;
    EXPECT_FLOAT_EQ(body.Motion()->centreOfMass.y, c.movedY) << c.name;
    // The write-back pose is the new body frame.
    EXPECT_FLOAT_EQ(body.Motion()->scratch[0].y, c.movedY) << c.name;
    EXPECT_EQ(body.Motion()->scratch[0].w, 0.0f) << c.name;
  }
}

TEST(PhysIntegration, WorldInertiaOfBodiesThatDoNotMoveAndOfATurnedBody) {
  IntegrationBody fixed(true);
  IntegrationBody asleep;
  asleep.entity->sleeping = 1;
  for (IntegrationBody* body : {&fixed, &asleep}) {
    hxgl::S_MATRIX44 inertia, inverse;
    hxgl::ComputeWorldInertia(body->entity, &inertia);
    hxgl::ComputeWorldInverseInertia(body->entity, &inverse);
    for (int r = 0; r < 4; ++r) {
      for (int c = 0; c < 4; ++c) {
        EXPECT_EQ(inertia.m[r][c], 1e20f);
        EXPECT_EQ(inverse.m[r][c], 0.0f);
      }
    }
  }
  // Moments (1, 2, 3) turned a quarter about z: world x sees the body's y.
  IntegrationBody turned;
  const S_VECTOR4 z = {0.0f, 0.0f, 1.0f, 0.0f};
  S_VECTOR4 q;
  hxgl::QuatFromAxisAngle(&q, &z, 1.5707964f);
  const S_VECTOR4 position = {0.0f, 0.0f, 0.0f, 1.0f};
  hxgl::SetBodyPose(&position, &q, turned.entity, false);
  hxgl::S_MATRIX44 inertia, inverse;
  hxgl::ComputeWorldInertia(turned.entity, &inertia);
  hxgl::ComputeWorldInverseInertia(turned.entity, &inverse);
  // (The quarter turn is built with the engine's fast sine.)
  EXPECT_NEAR(inertia.m[0][0], 2.0f, 1e-4f);
  EXPECT_NEAR(inertia.m[1][1], 1.0f, 1e-4f);
  EXPECT_NEAR(inertia.m[2][2], 3.0f, 1e-4f);
  EXPECT_NEAR(inertia.m[0][1], 0.0f, 1e-4f);
  EXPECT_NEAR(inverse.m[0][0], 0.5f, 1e-4f);
  EXPECT_NEAR(inverse.m[2][2], 1.0f / 3.0f, 1e-4f);
}

TEST(PhysIntegration, BatchesPredictOrIntegrateByJobCode) {
  IntegrationBody body;
  hxgl::CPhysEntity* bodies[] = {body.entity};
  hxgl::PhysIntegrationBatch batch = {7, bodies, 1, kIntegrationDt, {0.0f, -60.0f, 0.0f, 0.0f}, 0};
  hxgl::RunIntegrationBatch(&batch);
  EXPECT_EQ(body.entity->linearVelocity.y, 0.0f);
  batch.jobCode = hxgl::PHYS_JOB_PREDICT;
  hxgl::RunIntegrationBatch(&batch);
  EXPECT_FLOAT_EQ(body.entity->linearVelocity.y, -1.0f);
  body.SetChanges(1.0f, 3.0f);
  batch.jobCode = hxgl::PHYS_JOB_INTEGRATE;
  batch.singlePass = 1;
  hxgl::RunIntegrationBatch(&batch);
  EXPECT_FLOAT_EQ(body.entity->linearVelocity.y, 2.0f);
  EXPECT_FLOAT_EQ(body.Motion()->centreOfMass.y, 2.0f * kIntegrationDt);
}

}  // namespace
