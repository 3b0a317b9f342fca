/*
 * Turns a contact between two entities into rows for the solver. A contact is constructed from one
 * narrow-phase point and keeps its anchors as given; BuildRows derives lever arms, tangents,
 * separation and speeds from them and fills three rows at the solver's row cursor. The shared
 * helpers depend on their order: BuildAxisRows writes Jacobians and raw targets, InitRowDefaults
 * the body indices and weights, and FinishRows reads all of these to scale the rows. The cursor is
 * only read here, so moving it past the rows written is up to the caller.
 */
#include "engine/physics/rigid/phys_constraint.h"

#include <algorithm>
#include <cmath>

#include "engine/collision/pairs/float4_ops.h"
#include "engine/core/math/quaternion.h"
#include "engine/physics/rigid/phys_entity.h"
#include "engine/physics/rigid/phys_lcp.h"

namespace hxgl {

namespace {

S_VECTOR4 Anchor(const CPhysEntity* entity, const S_VECTOR4* point, bool local) {
  if (!local) return {point->x, point->y, point->z, 0.0f};
  const S_VECTOR4 centre = entity->GetBodyPosition();
  const S_VECTOR4 inverse = entity->GetInverseOrientation();
  const S_VECTOR4 relative = {point->x - centre.x, point->y - centre.y, point->z - centre.z, 0.0f};
  S_VECTOR4 out;
  QuatRotateVec3(&out, &relative, &inverse);
  out.w = 0.0f;
  return out;
}

}  // namespace

CPhysConstraint::CPhysConstraint(int32_t kindId, CPhysEntity* a, CPhysEntity* b,
                                 const S_VECTOR4* pointA, const S_VECTOR4* pointB, bool local)
    : anchorA(Anchor(a, pointA, local)),
      anchorB(Anchor(b, pointB, local)),
      kind(kindId),
      entityA(a),
      entityB(b) {}

CPhysContactConstraint::CPhysContactConstraint(CPhysEntity* a, const PhysContactPoint* point,
                                               CPhysEntity* b)
    : CPhysConstraint(PHYS_CONSTRAINT_CONTACT, a, b, &point->pointA, &point->pointB, false),
      featureA(point->featureA),
      featureB(point->featureB) {
  // Turning the normal makes (B - A) . n, the separation in BuildRows, start at or below zero.
  // With A at x = 1, B at x = 0 and a given normal of -x the dot product is -1, so +x is stored.
  const S_VECTOR4 apart = {point->pointA.x - point->pointB.x, point->pointA.y - point->pointB.y,
                           point->pointA.z - point->pointB.z, 0.0f};
  const S_VECTOR4 given = {point->normal.x, point->normal.y, point->normal.z, 0.0f};
  // A point exactly touching ((A - B) . n = 0) keeps its normal: turned
  // round it would pull a resting pair together.
  normal = Vec3Dot(&apart, &given) >= 0.0f ? given : S_VECTOR4{-given.x, -given.y, -given.z, 0.0f};
  ++entityA->contactCount;
  ++entityB->contactCount;
}

// Undoes the constructor's counts, so both entities must still exist when a contact is destroyed.
CPhysContactConstraint::~CPhysContactConstraint() {
  --entityA->contactCount;
  --entityB->contactCount;
}

// --- Rows ---

namespace {

using ce::Add;
using ce::Cross;
using ce::Dot;
using ce::Mul;
using ce::Sub;

constexpr float kUnbounded = 1e20f;
constexpr float kTangentTiny = 0.000011920929f;
constexpr float kLighterWeight = 0.7142857f;  // 5 / 7
// Largest int16_t value: when just one body has it, the other compares as the smaller depth.
constexpr int16_t kNoDepth = 0x7fff;

S_VECTOR4 Vec3(const float* f) { return {f[0], f[1], f[2], 0.0f}; }

void Put(float* f, const S_VECTOR4& v) {
  f[0] = v.x;
  f[1] = v.y;
  f[2] = v.z;
}

// The velocity of an entity's point at lever arm r: v + w x r.
S_VECTOR4 PointVelocity(const CPhysEntity* e, const S_VECTOR4& r) {
  return Add(e->linearVelocity, Cross(e->angularVelocity, r));
}

// J . v, in the order linear A, angular A, linear B, angular B.
float JacobianDotVelocity(const LcpRow& row, const CPhysEntity* a, const CPhysEntity* b) {
  const float* j = row.jacobian;
  const float la = Dot(Vec3(j), a->linearVelocity);
  const float aa = Dot(Vec3(j + 3), a->angularVelocity);
  const float lb = Dot(Vec3(j + 6), b->linearVelocity);
  const float ab = Dot(Vec3(j + 9), b->angularVelocity);
  return la + aa + lb + ab;
}

// 3 x 3 row-major times a vector.
S_VECTOR4 Times(const float* m, const S_VECTOR4& v) {
  return {m[0] * v.x + m[1] * v.y + m[2] * v.z, m[3] * v.x + m[4] * v.y + m[5] * v.z,
          m[6] * v.x + m[7] * v.y + m[8] * v.z, 0.0f};
}

}  // namespace

void BuildAxisRows(CPhysLcpBase* solver, const CPhysConstraint* c, const S_VECTOR4* axes, int32_t count,
                   const S_VECTOR4& leverA, const S_VECTOR4& leverB, float* speeds) {
  for (int32_t i = 0; i < count; ++i) {
    LcpRow& row = solver->rows[solver->rowCursor + i];
    const S_VECTOR4& axis = axes[i];
    // A's half is negated, so J . v is the velocity of B's point relative to A's along the axis.
    // With axis +x, A moving at +2 and B at rest it is -2: negative means approaching.
    Put(row.jacobian, Mul(axis, -1.0f));
    Put(row.jacobian + 3, Mul(Cross(leverA, axis), -1.0f));
    Put(row.jacobian + 6, axis);
    Put(row.jacobian + 9, Cross(leverB, axis));
    const float jv = JacobianDotVelocity(row, c->entityA, c->entityB);
    row.unbiasedTarget = jv;
    row.biasedTarget = jv;
    speeds[i] = jv;
  }
}

void InitRowDefaults(const CPhysConstraint* c, CPhysLcpBase* solver, int32_t count) {
  float weightA = 1.0f, weightB = 1.0f;
  const int16_t depthA = c->entityA->contactDepth, depthB = c->entityB->contactDepth;
  // FinishRows multiplies a body's inverse mass and inertia by its weight, so 5/7 makes it respond
  // less to the same impulse. Depths 1 and 2 give weights 5/7 and 1; equal depths leave both at 1.
  if (solver->massWeightingOption != 0 && !(depthA == kNoDepth && depthB == kNoDepth)) {
    // The body nearer the ground (smaller depth) counts lighter.
    if (depthA < depthB) weightA = kLighterWeight;
    if (depthB < depthA) weightB = kLighterWeight;
  }
  for (int32_t i = 0; i < count; ++i) {
    LcpRow& row = solver->rows[solver->rowCursor + i];
    row.bodyA = c->bodyIndexA;
    row.bodyB = c->bodyIndexB;
    row.weightA = weightA;
    row.weightB = weightB;
    row.lower = -kUnbounded;
    row.upper = kUnbounded;
    row.normalRow = -1;
    row.cfm = 0.0f;
    row.friction = 0.0f;
    row.contact = 0;
  }
}

void FinishRows(CPhysLcpBase* solver, int32_t count) {
  for (int32_t i = 0; i < count; ++i) {
    LcpRow& row = solver->rows[solver->rowCursor + i];
    float* j = row.jacobian;
    float* r = row.response;
    const float massA = solver->inverseMasses[row.bodyA], massB = solver->inverseMasses[row.bodyB];
    Put(r, Mul(Vec3(j), massA * row.weightA));
    Put(r + 3, Mul(Times(solver->InverseInertia(row.bodyA), Vec3(j + 3)), row.weightA));
    Put(r + 6, Mul(Vec3(j + 6), massB * row.weightB));
    Put(r + 9, Mul(Times(solver->InverseInertia(row.bodyB), Vec3(j + 9)), row.weightB));
    // D must be summed from the Jacobian before it is scaled below; the response stays unscaled. D
    // = 2 with cfm = 2 gives a scale of 0.25 and a retention of 0.5. With cfm at 0, at least one
    // body must respond to the row, or the division has a zero divisor.
    float d = 0.0f;
    for (int32_t k = 0; k < 12; ++k) d += j[k] * r[k];
    row.diagonal = d;
    const float scale = 1.0f / (d + row.cfm);
    row.inverseMass = scale;
    row.retention = d * scale;
    for (int32_t k = 0; k < 12; ++k) j[k] *= scale;
    row.unbiasedTarget *= scale;
    row.biasedTarget *= scale;
  }
}

int32_t CPhysContactConstraint::BuildRows(CPhysLcpBase* solver) {
  const CPhysEntity* a = entityA;
  const CPhysEntity* b = entityB;
  // When the basis is reused, the tangents, lever arms, separation and normalSpeed stay as the
  // earlier build left them, while the speeds from BuildAxisRows further down still follow the
  // current velocities.
  if (!(basisValid != 0 && basisComputed != 0 && solver->basisReuseOption != 0)) {
    const S_VECTOR4 worldA = anchorA, worldB = anchorB;
    leverArmA = Sub(worldA, a->GetBodyPosition());
    leverArmB = Sub(worldB, b->GetBodyPosition());
    const S_VECTOR4 relative = Sub(PointVelocity(b, leverArmB), PointVelocity(a, leverArmA));
    const S_VECTOR4 sliding = Sub(relative, Mul(normal, Dot(relative, normal)));
    const float slidingLength = std::sqrt(Dot(sliding, sliding));
    // The first tangent follows the sliding direction, so one friction row faces the slip head on.
    // The limit scales with the relative speed, and <= also catches two bodies at relative rest (0
    // <= 0), which would otherwise divide by zero.
    if (slidingLength <= kTangentTiny * std::sqrt(Dot(relative, relative))) {
      Vec3AnyPerpendicular(&tangent1, &normal);
      tangent1 = Mul(tangent1, 1.0f / std::sqrt(Dot(tangent1, tangent1)));
    } else {
      tangent1 = Mul(sliding, 1.0f / slidingLength);
    }
    tangent2 = Cross(normal, tangent1);
    separation = Dot(Sub(worldB, worldA), normal);
    // The normal row's J . v.
    normalSpeed = Dot(Mul(normal, -1.0f), a->linearVelocity) +
                  Dot(Mul(Cross(leverArmA, normal), -1.0f), a->angularVelocity) + Dot(normal, b->linearVelocity) +
                  Dot(Cross(leverArmB, normal), b->angularVelocity);
    // Squaring drops the warm-start impulses for fast approach and fast parting alike.
    if (normalSpeed * normalSpeed > solver->warmResetSpeedSquared) {
      impulses[0] = impulses[1] = impulses[2] = 0.0f;
    }
    basisComputed = 1;
  }
  const S_VECTOR4 axes[3] = {normal, tangent1, tangent2};
  float speeds[3];
  BuildAxisRows(solver, this, axes, 3, leverArmA, leverArmB, speeds);
  InitRowDefaults(this, solver, 3);
  const int32_t r = solver->rowCursor;
  LcpRow* rows = solver->rows + r;
  for (int32_t i = 0; i < 3; ++i) rows[i].contact = 1;
  const bool responds = a->contactResponse != 0 && b->contactResponse != 0;
  // A lower bound of 0 lets the contact push but not pull. If either body does not respond, both
  // bounds are 0 and leave no room for an impulse, yet the row count stays at three.
  rows[0].lower = 0.0f;
  rows[0].upper = responds ? kUnbounded : 0.0f;
  // The larger coefficient wins, but a negative one on either body turns friction off: 0.3 and 0.6
  // give 0.6, -1 and 0.6 give 0.
  const float friction =
      responds && a->friction >= 0.0f && b->friction >= 0.0f ? std::max(a->friction, b->friction) : 0.0f;
  for (int32_t i = 1; i < 3; ++i) {
    rows[i].normalRow = r;
    rows[i].friction = friction;
  }
  // Only an approach faster than restingSpeed bounces, and the smaller restitution counts: -3 with
  // 0.5 and 0.2 gives 0.6.
  const float bounce =
      normalSpeed < -solver->restingSpeed ? -(normalSpeed * std::min(a->restitution, b->restitution)) : 0.0f;
  float bias = 0.0f;
  // Only overlap beyond the allowance is corrected: separation -0.05, allowance 0.01 and rate 10
  // give a bias of 0.4.
  if (separation < -solver->allowedPenetration) {
    bias = -(separation + solver->allowedPenetration) * solver->biasRate;
    if (solver->singlePassOption != 0) bias = std::min(bias, 10.0f * solver->restingSpeed);
  }
  // The targets are set before FinishRows, which scales them. The larger of bias and bounce is
  // used, not their sum, so a bouncing contact is not pushed apart twice; the unbiased target
  // leaves the overlap correction out.
  rows[0].unbiasedTarget = speeds[0] - bounce;
  rows[0].biasedTarget = speeds[0] - std::max(bias, bounce);
  for (int32_t i = 1; i < 3; ++i) rows[i].unbiasedTarget = rows[i].biasedTarget = speeds[i];
  FinishRows(solver, 3);
  return 3;
}

}  // namespace hxgl
