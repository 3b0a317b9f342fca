#pragma once
// The per-body arithmetic around a constraint solve: force prediction
// before it, velocity, position and orientation integration after it,
// angular limits, damping, kinetic energy and the rest counters that let
// an island sleep.
//
//   1. World inertia and angular momentum.
//   2. Prediction.
//   3. Integration.
//   4. Integration batches (the jobs of the parallel solver).
//
// The sequential island step and the parallel solver's jobs call the same
// operations in the same order, so both paths give the same bits.

#include <cstdint>

#include "engine/core/math/matrix44.h"
#include "engine/core/math/vector4.h"

namespace hxgl {

class CPhysEntity;
struct PhysIsland;

// Squared spin below which a body stops turning: (pi / 100)^2; the test is
// strict, so exactly this value keeps its spin.
inline constexpr float kPhysRestSpinSquared = 0.0009869605f;
// The quaternion step uses its series below this half angle, and the rest
// test of island sleeping bounds forces and momenta by it.
inline constexpr float kPhysRestTolerance = 0.0011920929f;
// Rest counters saturate here; 6 low-energy steps in a row mean at rest.
inline constexpr uint8_t kPhysRestSteps = 6;

// --- 1. World inertia and angular momentum ---

// R diag(I) R^T in world axes (x, y, z rows and columns; the rest 0). A
// static or sleeping body gives 1e20 in all sixteen elements.
void ComputeWorldInertia(const CPhysEntity* entity, S_MATRIX44* out);
// The same with the reciprocal moments (a zero moment gives no response);
// a static or sleeping body gives the zero matrix.
void ComputeWorldInverseInertia(const CPhysEntity* entity, S_MATRIX44* out);
// Angular momentum = world inertia x angular velocity.
void UpdateAngularMomentum(CPhysEntity* entity);

// --- 2. Prediction ---

// For every body of the island that is neither static nor sleeping,
// PredictLinear then PredictAngular.
void PredictIslandBodies(PhysIsland* island, float dt, const S_VECTOR4* gravity);
// Keeps the velocity in the scratch block, adds gravity x dt and the
// accumulated force / mass (no dt: callers size their forces for it),
// applies the drags when no force was accumulated, clears the force.
void PredictLinear(CPhysEntity* entity, float dt, const S_VECTOR4* gravity);
// Keeps the angular velocity in the scratch block; the angular velocity
// becomes world inverse inertia x angular momentum.
void PredictAngular(CPhysEntity* entity);

// --- 3. Integration ---

// Position and orientation advanced by the current velocities; nothing for
// a pose-locked body.
void IntegratePose(CPhysEntity* entity, float dt);
// The velocity changes of the solve are in the scratch block: the pose
// moves with the biased change, the velocity keeps only the unbiased one.
void IntegrateTwoPass(CPhysEntity* entity, float dt);
// The biased change moves the pose and stays in the velocity.
void IntegrateSinglePass(CPhysEntity* entity, float dt);
// Spin limit and damping, angular momentum, kinetic energy, rest counters.
void UpdateAfterIntegration(CPhysEntity* entity);

// --- 4. Integration batches ---

enum PHYS_INTEGRATION_JOB_ID : int32_t {
  PHYS_JOB_PREDICT = 3,
  PHYS_JOB_INTEGRATE = 4,
};

struct PhysIntegrationBatch {
  int32_t jobCode;
  CPhysEntity* const* bodies;
  int32_t bodyCount;
  float dt;
  S_VECTOR4 gravity;
  uint8_t singlePass;
};

// Code 3 predicts every body of the batch, code 4 integrates it (two pass
// unless the batch is single pass); other codes do nothing.
void RunIntegrationBatch(const PhysIntegrationBatch* batch);

}  // namespace hxgl
