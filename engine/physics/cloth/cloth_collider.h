#pragma once
// hxgl::ClothCollider and the collision passes of cloth particles.
//
// Sections: the records, building and advancing, the passes, the shape
// kernels, rotation helpers.
//
// Every shape is a unit shape in its own frame, placed in the cloth's
// frame by an affine matrix: points are tested as point x inverse (row
// vectors) and results carried back with the matrix. A collider knows the
// shape's pose at the start and at the end of an update and moves between
// them in equal sub-steps; it keeps the pose of the previous sub-step in
// the other half, so that the response kernels can tell where the
// surface was when a particle's path began.

#include <cstdint>

#include "engine/core/math/matrix44.h"
#include "engine/core/math/vector4.h"

namespace hxgl {

struct ClothAttachment;

// --- 1. The records ---

enum CLOTH_SHAPE_KIND_ID : uint32_t {
  CLOTH_SHAPE_SPHERE = 0,        // solid |x| < 1
  CLOTH_SHAPE_CYLINDER = 1,      // along x, flat caps at x = -1 and 1
  CLOTH_SHAPE_NONE = 2,          // never collides
  CLOTH_SHAPE_PLANE = 3,         // solid z < 0
  CLOTH_SHAPE_INNER_SPHERE = 4,  // particles must stay inside |x| <= 1
};

struct ClothColliderPose {
  S_MATRIX44 matrix;
  S_MATRIX44 inverse;
};

struct ClothCollider {
  uint32_t subStepsRemaining;
  uint32_t currentHalf;  // the other half holds the previous sub-step's pose
  uint32_t shapeKind;
  float velocityScale;  // steps / covered time; kInactiveCollider when off
  ClothColliderPose halves[2];
  // The rotation that turns local normals into the cloth's frame: the
  // transposed 3x3 part of the current inverse.
  S_MATRIX44 currentRotation;
  S_MATRIX44 finalMatrix;
  S_MATRIX44 stepRotation;
  S_VECTOR4 stepTranslation;
};
static_assert(sizeof(ClothCollider) == 480);

inline constexpr float kInactiveCollider = -1.0f;

// One per particle of a pass with response.
struct ClothContactScratch {
  S_VECTOR4 position;  // w != 0: a contact was found in this pass
  float normal[3];
  float time;  // fraction of the step at which the path met the surface
  S_VECTOR4 displacement;  // the particle's Verlet velocity after the contact
};
static_assert(sizeof(ClothContactScratch) == 48);

// --- 2. Building and advancing ---

// Fills `out` for `steps` sub-steps from the attachment's stored matrix to
// shape x inverseWorld (the shape in the cloth's frame), and stores that
// as the attachment's new matrix (also when its use count is 0, which
// makes the collider inactive).
void BuildCollider(const S_MATRIX44* inverseWorld, const S_MATRIX44* shapeMatrix,
                   ClothAttachment* attachment, uint32_t steps, float inverseSteps,
                   float stepsPerTime, ClothCollider* out, uint32_t shapeKind);

// One sub-step; the last one lands exactly on the final matrix.
void AdvanceCollider(ClothCollider* collider);

// --- 3. The passes ---
// A step that runs several passes advances its colliders with the first
// pass only (`advanceColliders`); the later passes reuse both halves.

// Pushes particles first..end-1 out of every active collider along their
// directions.
void ResolveClothContacts(uint32_t colliderCount, uint32_t first, uint32_t end,
                          S_VECTOR4* positions, const S_VECTOR4* directions,
                          ClothCollider* colliders, bool advanceColliders);

// Finds where each particle's path (previous -> position) met a moving
// shape, puts the particle on the surface and gives it the sliding
// displacement as its new Verlet velocity. `scratch` holds one entry per
// particle index.
void CollideClothParticles(uint32_t colliderCount, uint32_t first, uint32_t end,
                           S_VECTOR4* previous, S_VECTOR4* positions,
                           ClothContactScratch* scratch, float friction,
                           ClothCollider* colliders, bool advanceColliders);

// --- 4. The shape kernels ---
// Projection: moves the position along the direction out of the shape
// (into it for the inner sphere). Response: true when a contact was
// recorded in the scratch entry.

void ProjectOutOfSphere(const ClothCollider* c, const S_VECTOR4* direction, S_VECTOR4* position);
void ProjectOutOfCylinder(const ClothCollider* c, const S_VECTOR4* direction, S_VECTOR4* position);
void ProjectOutOfPlane(const ClothCollider* c, const S_VECTOR4* direction, S_VECTOR4* position);
void ProjectIntoSphere(const ClothCollider* c, const S_VECTOR4* direction, S_VECTOR4* position);

bool CollideSphere(const ClothCollider* c, const S_VECTOR4* previous, const S_VECTOR4* position,
                   float friction, ClothContactScratch* entry);
bool CollideCylinder(const ClothCollider* c, const S_VECTOR4* previous, const S_VECTOR4* position,
                     float friction, ClothContactScratch* entry);
bool CollidePlane(const ClothCollider* c, const S_VECTOR4* previous, const S_VECTOR4* position,
                  float friction, ClothContactScratch* entry);
bool CollideInnerSphere(const ClothCollider* c, const S_VECTOR4* previous,
                        const S_VECTOR4* position, float friction, ClothContactScratch* entry);

// --- 5. Rotation helpers ---

// The rotation applied per sub-step so that `steps` of them make the
// rotation part of `delta`.
void ComputeColliderStepRotation(const S_MATRIX44* delta, S_MATRIX44* out, uint32_t steps,
                                 float inverseSteps);

// The quaternion's rotation angle scaled by `exponent`, same axis.
S_VECTOR4* QuatPow(S_VECTOR4* out, const S_VECTOR4* q, float exponent);

}  // namespace hxgl
