/*
 * Carries bodies through a step in two halves, before and after the velocity solve. Prediction
 * saves the old velocities in the scratch block, then applies gravity, forces and accumulated
 * momentum. Integration reads the solver's velocity changes from that same block, moves the pose,
 * and finally overwrites the block with the write-back pose, so the order is fixed. Angular
 * momentum is what persists between steps: angular velocity is rebuilt from it through the world
 * inverse inertia, and any direct change to the velocity has to be written back to it.
 */
#include "engine/physics/rigid/phys_integration.h"

#include <cmath>
#include <cstring>

#include "engine/core/math/quaternion.h"
#include "engine/physics/rigid/phys_entity.h"
#include "engine/physics/rigid/phys_island.h"

namespace hxgl {

namespace {

constexpr float kInfiniteInertia = 1e20f;
constexpr float kDragEpsilon = 1.1920929e-5f;
constexpr float kDefaultMaxSpin = 25.13274f;  // 8 pi rad/s
constexpr float kDefaultAngularDamping = 0.99f;
constexpr float kDefaultRestEnergy = 0.005f;

// The solve's velocity changes as the scratch block holds them: unbiased
// linear and angular, then biased linear and angular.
struct VelocityChanges {
  // The twelve floats are packed without w padding, so the groups straddle the scratch vectors:
  // the first vector's w holds the x of the unbiased angular change.
  float unbiased[6];
  float biased[6];
};
static_assert(sizeof(VelocityChanges) == sizeof(PhysMotionState::scratch));

VelocityChanges ReadChanges(const PhysMotionState* motion) {
  VelocityChanges changes;
  // A copy is needed because the write-back pose later replaces the scratch contents.
  std::memcpy(&changes, motion->scratch, sizeof(changes));
  return changes;
}

// out = M x v over x, y, z; w 0.
S_VECTOR4 Apply(const S_MATRIX44& m, const S_VECTOR4& v) {
  S_VECTOR4 out;
  out.x = m.m[0][0] * v.x + m.m[0][1] * v.y + m.m[0][2] * v.z;
  out.y = m.m[1][0] * v.x + m.m[1][1] * v.y + m.m[1][2] * v.z;
  out.z = m.m[2][0] * v.x + m.m[2][1] * v.y + m.m[2][2] * v.z;
  out.w = 0.0f;
  return out;
}

void AddThree(S_VECTOR4* v, const float* d) {
  v->x += d[0];
  v->y += d[1];
  v->z += d[2];
}

// Sum over the principal axes (the rotation's rows) of moment(a) a a^T.
template <typename Moment>
void RotatedDiagonal(const PhysMotionState* motion, Moment moment, S_MATRIX44* out) {
  std::memset(out, 0, sizeof(*out));
  S_MATRIX44 rotation;
  QuatToMatrix(&rotation, &motion->orientation);
  const float moments[3] = {moment(motion->inertia.x), moment(motion->inertia.y), moment(motion->inertia.z)};
  for (int32_t axis = 0; axis < 3; ++axis) {
    const float* a = rotation.m[axis];
    for (int32_t r = 0; r < 3; ++r) {
      // Each axis adds its moment along its own direction. If the first principal axis points
      // along world y, its moment lands in element [1][1]. The fourth row and column stay zero.
      for (int32_t c = 0; c < 3; ++c) out->m[r][c] += a[r] * a[c] * moments[axis];
    }
  }
}

bool Moves(const CPhysEntity* entity) { return entity->IsAwakeDynamic() && entity->motion != nullptr; }

}  // namespace

// --- 1. World inertia and angular momentum ---

void ComputeWorldInertia(const CPhysEntity* entity, S_MATRIX44* out) {
  if (!Moves(entity)) {
    for (auto& row : out->m) {
      // The off-diagonal elements are filled too, so this matrix is a marker for an immovable body
      // and not a tensor to invert; ComputeWorldInverseInertia gives zero for the same bodies.
      for (float& element : row) element = kInfiniteInertia;
    }
    return;
  }
  RotatedDiagonal(entity->motion, [](float moment) { return moment; }, out);
}

void ComputeWorldInverseInertia(const CPhysEntity* entity, S_MATRIX44* out) {
  if (!Moves(entity)) {
    std::memset(out, 0, sizeof(*out));
    return;
  }
  // A zero moment yields a zero inverse instead of a division by zero, so the body cannot spin
  // about that axis: moments (2, 0, 4) become (0.5, 0, 0.25).
  RotatedDiagonal(entity->motion, [](float moment) { return moment > 0.0f ? 1.0f / moment : 0.0f; }, out);
}

// PredictAngular rebuilds the angular velocity from the momentum, so a spin written directly to
// the entity lasts only if this runs first. A sleeping body gets the filled matrix, and its
// momentum comes out zero only because its velocity is zero.
void UpdateAngularMomentum(CPhysEntity* entity) {
  if (entity->motion == nullptr) return;
  S_MATRIX44 inertia;
  ComputeWorldInertia(entity, &inertia);
  entity->motion->angularMomentum = Apply(inertia, entity->angularVelocity);
}

// --- 2. Prediction ---

void PredictIslandBodies(PhysIsland* island, float dt, const S_VECTOR4* gravity) {
  for (int32_t i = 0; i < island->bodyEntities.count; ++i) {
    CPhysEntity* entity = island->bodyEntities.items[i];
    if (!Moves(entity)) continue;
    PredictLinear(entity, dt, gravity);
    PredictAngular(entity);
  }
}

void PredictLinear(CPhysEntity* entity, float dt, const S_VECTOR4* gravity) {
  if (!Moves(entity)) return;
  PhysMotionState* m = entity->motion;
  S_VECTOR4& v = entity->linearVelocity;
  // Saved before anything is added, so the scratch block holds the velocity from before this step.
  m->scratch[0] = v;
  const S_VECTOR4& f = m->force;
  // A body without mass takes no force (it would turn the velocity into
  // NaN); the solver treats it as weightless anyway.
  const bool massive = m->mass > 0.0f;
  // Gravity is scaled by dt but the accumulated force is not, so it acts as an impulse: 10 on a
  // mass of 2 adds 5 to the velocity whatever the step length.
  v.x += gravity->x * dt + (massive ? f.x / m->mass : 0.0f);
  v.y += gravity->y * dt + (massive ? f.y / m->mass : 0.0f);
  v.z += gravity->z * dt + (massive ? f.z / m->mass : 0.0f);
  v.w += gravity->w * dt + (massive ? f.w / m->mass : 0.0f);
  // Drag applies only on steps without an accumulated force; gravity does not count as one, so a
  // falling body is still slowed.
  if (std::sqrt(Vec3Dot(&f, &f)) == 0.0f) {
    const float s = std::sqrt(Vec3Dot(&v, &v));
    float factor = 1.0f;
    const float e1 = s - m->quadraticDragThreshold;
    if (m->quadraticDrag > 0.0f && e1 > kDragEpsilon) {
      // The cap e1 / s stops drag from taking the speed below the threshold. At speed 10 with
      // threshold 4, a drag of 0.1 removes min(0.36, 0.6) and leaves 6.4; a drag of 0.5 hits the
      // cap and leaves 4.
      factor = 1.0f - std::fmin(m->quadraticDrag * e1 * e1 / s, e1 / s);
    }
    const float e2 = s - m->linearDragThreshold;
    // Measured from the same undamped speed s, so the two losses add up rather than compound.
    if (m->linearDrag > 0.0f && e2 > kDragEpsilon) factor -= std::fmin(m->linearDrag * e2 / s, e2 / s);
    if (factor != 1.0f) {
      v.x *= factor;
      v.y *= factor;
      v.z *= factor;
      v.w *= factor;
    }
  }
  // Cleared last, since f refers to this field; a force therefore lasts for one prediction.
  m->force = {};
}

void PredictAngular(CPhysEntity* entity) {
  if (!Moves(entity)) return;
  PhysMotionState* m = entity->motion;
  m->scratch[1] = entity->angularVelocity;
  S_MATRIX44 inverse;
  ComputeWorldInverseInertia(entity, &inverse);
  // Torques went into the momentum, so this one product brings in both them and the current
  // orientation's inertia.
  entity->angularVelocity = Apply(inverse, m->angularMomentum);
}

// --- 3. Integration ---

void IntegratePose(CPhysEntity* entity, float dt) {
  // A locked pose stays put, but the callers still update the velocities.
  if (entity->poseLocked != 0 || entity->motion == nullptr) return;
  const PhysMotionState* m = entity->motion;
  const S_VECTOR4& v = entity->linearVelocity;
  const S_VECTOR4& w = entity->angularVelocity;
  const S_VECTOR4 position = {m->centreOfMass.x + v.x * dt, m->centreOfMass.y + v.y * dt,
                              m->centreOfMass.z + v.z * dt, 1.0f};
  const float h = dt * 0.5f;
  const float theta = std::sqrt(Vec3Dot(&w, &w)) * h;
  // theta is half the turn angle, and k is sin(theta) / theta with a series near zero to avoid
  // dividing by it. A spin of 2 about z over 0.5 gives theta 0.5 and dq = (0, 0, sin 0.5, cos
  // 0.5), a turn of 1 radian.
  const float k = theta > kPhysRestTolerance ? std::sin(theta) / theta : 1.0f - theta * theta * 0.16666667f;
  const S_VECTOR4 dq = {w.x * h * k, w.y * h * k, w.z * h * k, std::cos(theta)};
  S_VECTOR4 turned;
  // The spin is in world axes, so the increment multiplies on the left. Normalising afterwards
  // keeps rounding from building up over many steps.
  QuatMul(&turned, &dq, &m->orientation);
  S_VECTOR4 orientation;
  Vec4Normalize(&orientation, &turned);
  SetBodyPose(&position, &orientation, entity, false);
}

namespace {

// After the pose: the angular velocity from the kept momentum in the new
// orientation, then the per-step bookkeeping and the write-back pose.
void FinishIntegration(CPhysEntity* entity, const S_VECTOR4& momentum) {
  S_MATRIX44 inverse;
  ComputeWorldInverseInertia(entity, &inverse);
  // The momentum was taken in the old orientation and is kept through the turn, so the velocity
  // changes as the inertia rotates with the body.
  entity->angularVelocity = Apply(inverse, momentum);
  UpdateAfterIntegration(entity);
  UpdateAngularMomentum(entity);
  // Has to come last, as it reuses the scratch block for the final pose.
  ComputeWriteBackPose(entity);
}

}  // namespace

// The biased changes move the pose, while the unbiased ones decide the velocity that remains, so
// the bias shifts the body without adding to its lasting speed.
void IntegrateTwoPass(CPhysEntity* entity, float dt) {
  if (entity->motion == nullptr) return;
  const VelocityChanges d = ReadChanges(entity->motion);
  S_MATRIX44 inertia;
  ComputeWorldInertia(entity, &inertia);
  S_VECTOR4 spun = entity->angularVelocity;
  AddThree(&spun, d.unbiased + 3);
  // Computed before the pose moves, from the unbiased spin. FinishIntegration derives the final
  // angular velocity from it, which is why only the linear bias is taken back below.
  const S_VECTOR4 momentum = Apply(inertia, spun);
  AddThree(&entity->linearVelocity, d.biased);
  AddThree(&entity->angularVelocity, d.biased + 3);
  IntegratePose(entity, dt);
  // With velocity 1, unbiased change 2 and biased change 5, the body moves at 6 and then keeps 6 +
  // (2 - 5) = 3, which is the old velocity plus the unbiased change.
  const float back[3] = {d.unbiased[0] - d.biased[0], d.unbiased[1] - d.biased[1], d.unbiased[2] - d.biased[2]};
  AddThree(&entity->linearVelocity, back);
  FinishIntegration(entity, momentum);
}

// The biased changes serve for both the move and the remaining velocity; the unbiased ones are
// ignored.
void IntegrateSinglePass(CPhysEntity* entity, float dt) {
  if (entity->motion == nullptr) return;
  const VelocityChanges d = ReadChanges(entity->motion);
  AddThree(&entity->linearVelocity, d.biased);
  AddThree(&entity->angularVelocity, d.biased + 3);
  S_MATRIX44 inertia;
  ComputeWorldInertia(entity, &inertia);
  const S_VECTOR4 momentum = Apply(inertia, entity->angularVelocity);
  IntegratePose(entity, dt);
  FinishIntegration(entity, momentum);
}

void UpdateAfterIntegration(CPhysEntity* entity) {
  PhysMotionState* m = entity->motion;
  if (m == nullptr) return;
  S_VECTOR4& w = entity->angularVelocity;
  const float spin = Vec3Dot(&w, &w);
  const float limit = m->maxAngularSpeed < 0.0f ? kDefaultMaxSpin : m->maxAngularSpeed;
  // spin is a squared length, so it is compared with squared limits and the root is taken only
  // when clamping.
  if (spin < kPhysRestSpinSquared) {
    w = {};
  } else {
    if (spin > limit * limit) {
      const float scale = limit / std::sqrt(spin);
      w.x *= scale;
      w.y *= scale;
      w.z *= scale;
    }
    const float damping = m->angularDamping < 0.0f ? kDefaultAngularDamping : m->angularDamping;
    // Damping is applied per call and not scaled by dt. With a limit of 10, a spin of 20 is first
    // clamped to 10 and then damped to 9.9 by the default.
    w.x *= damping;
    w.y *= damping;
    w.z *= damping;
  }
  // Without this the next prediction would bring back the spin from before the clamp and damping.
  UpdateAngularMomentum(entity);
  UpdateKineticEnergy(m, &entity->linearVelocity, &w);
  // The threshold is per unit mass: by default a mass of 2 counts as low energy below 0.01.
  const float rest = (m->restEnergy < 0.0f ? kDefaultRestEnergy : m->restEnergy) * m->mass;
  if (rest > m->kineticEnergy) {
    // Counts consecutive low-energy steps and stops at the limit; a single step at or above the
    // threshold starts it again from zero.
    if (m->lowEnergyCounter < kPhysRestSteps) ++m->lowEnergyCounter;
  } else {
    m->lowEnergyCounter = 0;
  }
  if (m->kineticEnergy > m->previousKineticEnergy) {
    if (m->risingEnergyCounter < kPhysRestSteps) ++m->risingEnergyCounter;
  } else {
    m->risingEnergyCounter = 0;
  }
}

// --- 4. Integration batches ---

void RunIntegrationBatch(const PhysIntegrationBatch* batch) {
  // Each body's work touches only its own state, so the order within a batch does not matter. A
  // job code other than these two leaves the bodies unchanged.
  for (int32_t i = 0; i < batch->bodyCount; ++i) {
    CPhysEntity* entity = batch->bodies[i];
    if (batch->jobCode == PHYS_JOB_PREDICT) {
      PredictLinear(entity, batch->dt, &batch->gravity);
      PredictAngular(entity);
    } else if (batch->jobCode == PHYS_JOB_INTEGRATE) {
      if (batch->singlePass != 0) {
        IntegrateSinglePass(entity, batch->dt);
      } else {
        IntegrateTwoPass(entity, batch->dt);
      }
    }
  }
}

}  // namespace hxgl
