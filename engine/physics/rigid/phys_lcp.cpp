/*
 * Solves a rigid-body island's constraints by repeated sweeps over one-dimensional rows,
 * correcting one impulse at a time and applying each change to both bodies' velocity records
 * straight away. Setup counts the rows and has a single buffer carved into the arrays that the
 * other steps share through the solver. LoadBodiesAndRows writes into those arrays, so it must
 * come after Setup and, as the row builders read the step parameters, after SetStepParameters.
 * SolvePasses then runs a biased pass, hands its impulses back to the constraints and, unless
 * singlePass is set, follows with an unbiased pass.
 */
#include "engine/physics/rigid/phys_lcp.h"

#include <algorithm>
#include <cmath>

#include "engine/core/math/matrix44.h"
#include "engine/physics/rigid/phys_array.h"
#include "engine/physics/rigid/phys_constraint.h"
#include "engine/physics/rigid/phys_entity.h"
#include "engine/physics/rigid/phys_integration.h"
#include "engine/physics/rigid/phys_scene.h"

namespace hxgl {

namespace {

constexpr float kLightMass = 1.1920929e-5f;
constexpr float kWeightless = 1e20f;
constexpr float kWarmFactor = 0.85f;
constexpr float kWarmCut = 1.4210855e-10f;
constexpr int32_t kJointRows = 6;
constexpr int32_t kContactRows = 3;

// a += s x (the six used floats of `response`).
void AddScaled(float* record, float s, const float* response) {
  for (int32_t k = 0; k < 6; ++k) record[k] += s * response[k];
}

}  // namespace

// --- 2. The solver ---

uint32_t LcpWorkBytes(int32_t rows, int32_t bodies, int32_t constraints) {
  // Each row needs the 40 floats of LcpRow and one impulse, each body two 8-float velocity
  // records, an inverse mass and nine inertia floats, each constraint one first-row index. The
  // factors must match the carving in AllocateWork. Six rows, two bodies and one constraint give
  // 246 + 52 + 1 = 299 words, or 1196 bytes, rounded up to 1200.
  const uint32_t words = 41u * static_cast<uint32_t>(rows) + 26u * static_cast<uint32_t>(bodies) +
                         static_cast<uint32_t>(constraints);
  return (words * 4u + 15u) & ~15u;
}

int32_t ConstraintRowCount(const CPhysConstraint* constraint) {
  if (constraint->kind >= 0 && constraint->kind <= 4) return kJointRows;
  return constraint->kind == PHYS_CONSTRAINT_CONTACT ? kContactRows : 0;
}

CPhysLcpBase::~CPhysLcpBase() {
  if (buffer != nullptr && allocator != nullptr) allocator->Free(buffer);
}

bool CPhysLcpBase::AllocateWork(int32_t rowTotal, int32_t bodies, int32_t constraints) {
  const uint32_t bytes = LcpWorkBytes(rowTotal, bodies, constraints);
  // A buffer that is big enough is carved again: a steady scene's steps
  // allocate nothing.
  if (buffer == nullptr || bytes > bufferCapacity) {
    if (buffer != nullptr) allocator->Free(buffer);
    buffer = allocator->AllocAligned(bytes, 16, kPhysicsTag);
    // The capacity keeps the real size of the block, while bufferSize follows the current layout,
    // so a smaller island lowers only the latter.
    bufferCapacity = buffer != nullptr ? bytes : 0;
  }
  rowCapacity = rowTotal;
  velocityCapacity = biasedVelocityCapacity = kLcpVelocityStride * bodies;
  inverseMassCapacity = bodies;
  inverseInertiaCapacity = 9 * bodies;
  constraintCapacity = constraints;
  bufferSize = static_cast<int32_t>(bytes);
  if (buffer == nullptr) {
    rows = nullptr;
    velocities = biasedVelocities = inverseMasses = inverseInertias = impulses = nullptr;
    firstRows = nullptr;
    bufferSize = 0;
    return false;
  }
  // Rows come first and so start on the block's 16-byte boundary. Nothing is cleared here: a
  // reused buffer holds old values until loading and the passes overwrite them.
  float* f = static_cast<float*>(buffer);
  rows = reinterpret_cast<LcpRow*>(f);
  f += 40 * rowTotal;
  velocities = f;
  f += kLcpVelocityStride * bodies;
  biasedVelocities = f;
  f += kLcpVelocityStride * bodies;
  inverseMasses = f;
  f += bodies;
  inverseInertias = f;
  f += 9 * bodies;
  impulses = f;
  f += rowTotal;
  firstRows = reinterpret_cast<int32_t*>(f);
  return true;
}

bool CPhysLcp::Setup(const PhysSolverIsland& island) {
  int32_t total = 0;
  for (int32_t k = 0; k < island.entryCount; ++k) total += ConstraintRowCount(island.entries[k].constraint);
  rowCount = total;
  constraintCount = island.entryCount;
  bodyCount = island.bodyCount;
  rowCursor = 0;
  return AllocateWork(total, island.bodyCount, island.entryCount);
}

void SweepRows(CPhysLcpBase* solver, float* v, bool retainImpulses) {
  float* impulses = solver->impulses;
  for (int32_t i = 0; i < solver->rowCount; ++i) {
    LcpRow& row = solver->rows[i];
    if (row.normalRow >= 0) {
      // The bounds follow the normal row's impulse as it stands at this moment, so they are worked
      // out again in every sweep. An impulse of 10 with friction 0.5 gives -5 to 5.
      const float b = std::fabs(impulses[row.normalRow] * row.friction);
      row.upper = b;
      row.lower = -b;
    }
    const float lambda = impulses[i];
    float* a = v + kLcpVelocityStride * row.bodyA;
    float* c = v + kLcpVelocityStride * row.bodyB;
    const float target = solver->biasedPass != 0 ? row.biasedTarget : row.unbiasedTarget;
    float jv = 0.0f;
    for (int32_t k = 0; k < 6; ++k) jv += row.jacobian[k] * a[k];
    for (int32_t k = 0; k < 6; ++k) jv += row.jacobian[6 + k] * c[k];
    // Jacobian and targets are already divided by D + cfm, so the result is an impulse without
    // further scaling. Without retention, lambda 2, target -1 and jv 0.5 give x = 2.5; if the
    // bounds allow that, delta is 0.5.
    const float x = (retainImpulses ? row.retention * lambda : lambda) - target - jv;
    // Crossed bounds give the lower one.
    const float clamped = std::max(row.lower, std::min(row.upper, x));
    impulses[i] = clamped;
    const float delta = clamped - lambda;
    // Only the change in impulse is applied, and at once, so the next row that shares a body
    // already sees it.
    AddScaled(a, delta, row.response);
    AddScaled(c, delta, row.response + 6);
  }
}

bool CPhysLcp::Solve() {
  float* v = PassVelocities();
  const int32_t floats = kLcpVelocityStride * bodyCount;
  if (warmStart != 0) {
    ApplyWarmStart(this);
  } else if (biasedPass != 0) {
    // A cold start clears the impulses together with the velocity changes; otherwise the impulses
    // copied in by loading would count as already applied when a row works out its delta.
    std::fill(impulses, impulses + rowCount, 0.0f);
    std::fill(v, v + floats, 0.0f);
  } else {
    std::copy(biasedVelocities, biasedVelocities + floats, v);
  }
  for (int32_t sweep = 0; sweep < iterationCount; ++sweep) SweepRows(this, v, false);
  return true;
}

// --- 3. The island and the step ---

void WorldInverseInertia(const CPhysEntity* entity, float out[9]) {
  S_MATRIX44 inverse;
  ComputeWorldInverseInertia(entity, &inverse);
  for (int32_t r = 0; r < 3; ++r) {
    for (int32_t c = 0; c < 3; ++c) out[3 * r + c] = inverse.m[r][c];
  }
}

void SetStepParameters(const CPhysScene* scene, CPhysLcpBase* solver) {
  // The next lines read solver->dt, so it is set first, and subStepCount must not be 0. A time
  // step of 0.02 in 2 substeps gives dt 0.01; an errorReduction of 0.2 then gives a biasRate of
  // 20.
  solver->dt = scene->timeStep / static_cast<float>(scene->subStepCount);
  solver->biasRate = scene->errorReduction / solver->dt;
  solver->allowedPenetration = scene->penetrationOption != 0 ? scene->allowedPenetration : 0.0f;
  solver->restingSpeed = -(solver->dt * scene->gravityMagnitude);
  solver->lengthScale = scene->lengthScale;
  solver->warmResetSpeedSquared = 0.1f * scene->lengthScale * scene->lengthScale;
  solver->singlePassOption = scene->singlePassOption;
  solver->massWeightingOption = scene->massWeightingOption;
  solver->basisReuseOption = scene->basisReuseOption;
}

void LoadBodiesAndRows(CPhysLcpBase* solver, const PhysSolverIsland& island) {
  for (int32_t i = 0; i < island.bodyCount; ++i) {
    const CPhysEntity* body = island.bodies[i];
    WorldInverseInertia(body, solver->InverseInertia(i));
    float inverse = 0.0f;
    // Bodies that are not awake and dynamic, or have no motion, keep an inverse mass of 0. A mass
    // below kLightMass gets a fixed large inverse, which avoids dividing by zero.
    if (body->IsAwakeDynamic() && body->motion != nullptr) {
      const float mass = body->motion->mass;
      inverse = mass < kLightMass ? kWeightless : 1.0f / mass;
    }
    solver->inverseMasses[i] = inverse;
  }
  int32_t total = 0;
  for (int32_t k = 0; k < island.entryCount; ++k) {
    const PhysIslandEntry& entry = island.entries[k];
    CPhysConstraint* constraint = entry.constraint;
    // The cursor and body indices are set before BuildRows runs. Each constraint starts where the
    // previous one ended: a contact, a joint and a contact begin at rows 0, 3 and 9. The impulses
    // are copied after the call, so whatever BuildRows leaves in the constraint is what the solver
    // starts from.
    solver->rowCursor = total;
    solver->firstRows[k] = total;
    constraint->bodyIndexA = entry.BodyA();
    constraint->bodyIndexB = entry.BodyB();
    const int32_t n = constraint->BuildRows(solver);
    for (int32_t r = 0; r < n; ++r) solver->impulses[total + r] = constraint->impulses[r];
    total += n;
  }
}

void ApplyWarmStart(CPhysLcpBase* solver) {
  const int32_t floats = kLcpVelocityStride * solver->bodyCount;
  if (solver->biasedPass == 0) {
    for (int32_t i = 0; i < solver->bodyCount; ++i) {
      std::copy(solver->BiasedVelocity(i), solver->BiasedVelocity(i) + 6, solver->Velocity(i));
    }
    return;
  }
  std::fill(solver->biasedVelocities, solver->biasedVelocities + floats, 0.0f);
  for (int32_t i = 0; i < solver->rowCount; ++i) {
    const LcpRow& row = solver->rows[i];
    float w = kWarmFactor * solver->impulses[i];
    // The cut applies after scaling, so an impulse of 2 contributes 1.7, while a product within
    // kWarmCut of zero adds nothing to either body.
    if (-kWarmCut < w && w < kWarmCut) w = 0.0f;
    AddScaled(solver->BiasedVelocity(row.bodyA), w, row.response);
    AddScaled(solver->BiasedVelocity(row.bodyB), w, row.response + 6);
  }
}

void StoreImpulses(const CPhysLcpBase* solver, const PhysIslandEntry* entries, int32_t entryCount) {
  for (int32_t k = 0; k < entryCount; ++k) {
    const int32_t first = solver->firstRows[k];
    // The last constraint has no successor, so its rows end at rowCount. The entries must be in
    // the order used for loading, or impulses would go to the wrong constraints.
    const int32_t end = k + 1 < entryCount ? solver->firstRows[k + 1] : solver->rowCount;
    CPhysConstraint* constraint = entries[k].constraint;
    for (int32_t r = first; r < end && r - first < 6; ++r) constraint->impulses[r - first] = solver->impulses[r];
  }
}

void SolvePasses(CPhysLcp* solver, const PhysSolverIsland& island, int32_t iterations, uint8_t warmStart) {
  solver->warmStart = warmStart;
  solver->iterationCount = iterations;
  solver->biasedPass = 1;
  solver->Solve();
  // Stored before the second pass, because that pass goes on changing the same impulse array.
  StoreImpulses(solver, island.entries, island.entryCount);
  if (solver->singlePass != 0) return;
  // The unbiased pass gets half the sweeps but at least 4: 10 iterations give 5, and 6 give 4.
  solver->iterationCount = std::max(iterations / 2, 4);
  solver->biasedPass = 0;
  solver->Solve();
}

}  // namespace hxgl
