#pragma once
// hxgl::CVerletClothObject: the light cloth kind, one per 116-byte Verlet
// descriptor of the model data (sleeves, tassels, hair strips).
//
// Sections: the parameter block, the descriptor view, the kernels, the
// object.
//
// A particle grid integrated with position Verlet and kept in shape by
// relaxing distance constraints with stiffness factors in 0..1, plus an
// optional pull of each anchored particle's downward link back to its rest
// direction and two angle limits on every downward link, measured in the
// material frame of the rest grid. At most one fixed step per update; the
// rest of the time waits in the remainder. Anchoring, gravity, wind with
// gusts, air drag, frame inertia and collisions work as for the
// mass-spring cloth.
//
// One allocation: the object, its three particle arrays, then the base's
// tail.

#include <atomic>
#include <cstdint>

#include "engine/physics/cloth/cloth_base_object.h"
#include "engine/physics/cloth/cloth_object.h"
#include "engine/scene/model_data.h"

namespace hxgl {

// --- The parameter block ---

// Descriptor bytes 20..99, as the object keeps them.
struct VerletClothParameters {
  float gravityScale;
  float dragA;
  float dragB;
  float damping;     // the step keeps 1 - damping of the Verlet velocity
  float stiffnessH;  // each clamped to 0..1 where used
  float stiffnessV;
  float stiffnessD;
  float angle1[3];   // lower, upper, softness
  float angle2[3];
  float collisionParameter;
  float rate;
  float warmUpTime;
  float warmUpStep;
  float gustAmount;
  float gustRate;
  uint8_t keepDirection;
  uint8_t reserved0;
  uint8_t iterations;
  uint8_t reserved1;
};
static_assert(sizeof(VerletClothParameters) == 80);

// --- The descriptor view ---

struct VerletDescriptorView {
  int32_t node;
  uint32_t particles;
  uint32_t anchored;
  uint32_t groupCount;
  uint32_t anchorList;
  VerletClothParameters parameters;
  const S_VECTOR4* rest;
  const ClothNeighbourRecord* neighbours;
  const ClothAnchorSkin* skins;
  const uint32_t* groups;

  static VerletDescriptorView From(const S_MODEL_VERLET_RECORD* d);
};

// --- The kernels ---

// b += (d - L) / d x s x (a - b) with d = |a - b|; b.x += L instead when d
// is within +-0.0011920929 (coincident particles part along x).
void ClothPullOne(S_VECTOR4* b, const S_VECTOR4* a, float rest, float stiffness);
// Each end moves half of that correction, in opposite directions; the
// near-zero rule moves b only.
void ClothPullBoth(S_VECTOR4* a, S_VECTOR4* b, float rest, float stiffness);
// The direction a -> b becomes normalise((1 - s) x its unit direction + s x
// target), its length kept; nothing when the length is near zero.
void ClothBlendDirection(S_VECTOR4* b, const S_VECTOR4* a, const S_VECTOR4* target, float weight);
// delta = wrap(angle - rest) to [-pi, pi] clamped to [lower, upper];
// returns angle - wrap(angle - (rest + clamped delta)) x softness.
float ClothClampAngle(float angle, float rest, float lower, float upper, float softness);
// The two angles of a unit direction in a frame (angle 1 = atan2(y, z),
// angle 2 = atan2(sqrt(y^2 + z^2), x)) limited against the rest
// direction's; both directions given in that frame.
void ClothLimitAngles(S_VECTOR4* out, const S_VECTOR4* current, const S_VECTOR4* rest, const float* limit1,
                      const float* limit2);

// What a relaxing pass over a grid reads (the stiffnesses clamped to
// 0..1 by the caller).
struct ClothRelaxParameters {
  float horizontal;
  float vertical;
  float diagonal;
  bool keepDirection;   // a fixed particle turns its downward link to rest
  const float* limit1;  // lower, upper, stiffness (ClothLimitAngles)
  const float* limit2;
  const S_MATRIX44* frame;  // the material frame and its inverse
  const S_MATRIX44* inverseFrame;
};

// One relaxing pass over particles 0..n-1 in order, with records of
// `stride` bytes that start like ClothNeighbourRecord. A particle is fixed
// when its index is below `anchored` or, with `flagOffset` >= 0, when bit
// 0 of the u32 at that offset of its record is set; constraints never
// move a fixed particle. Per particle: the link to the right, the two
// diagonals below, the pull of a fixed particle's downward link to its
// rest direction, the angle limits and the link down.
void RelaxClothGrid(S_VECTOR4* x, const S_VECTOR4* rest, const void* records, uint32_t stride, uint32_t n,
                    uint32_t anchored, int32_t flagOffset, const ClothRelaxParameters& p);
// The material frame of a rest grid: Y the normalised sum of the unit
// links down, Z = A x Y with A the normalised sum of the unit links left,
// X = Y x Z; `normalise` makes X and Z unit too. A grid without left or
// down links, or with the two sums parallel, has no such frame: the
// identity.
void ComputeGridFrame(const S_VECTOR4* rest, const void* records, uint32_t stride, uint32_t n, bool normalise,
                      S_MATRIX44* frame, S_MATRIX44* inverse);

// --- The object ---

class CVerletClothObject : public CClothBaseObject {
 public:
  // Null when the descriptor is refused (indices out of range, no positive
  // rate) or there is no memory; the set then keeps a null entry.
  static CVerletClothObject* Create(ClothSet* set, const S_MODEL_VERLET_RECORD* descriptor, CModelData* data,
                                    IModelAttachment* owner, CModelData* subData);

  void Update(float dt, const ClothPoseSnapshot* snapshot) override;

  void Reset(S_VECTOR4* scratch, const ClothPoseSnapshot* snapshot, bool teleported);
  void Step(S_VECTOR4* scratch, const ClothPoseSnapshot* snapshot, float dt);
  void RelaxConstraints();

  float rate = 0;
  float normalDrag = 0;
  float tangentialDrag = 0;
  float collisionParameter = 0;
  float timeRemainder = 0;
  S_VECTOR4* positions = nullptr;
  S_VECTOR4* previousPositions = nullptr;
  S_VECTOR4* alternatePositions = nullptr;
  const S_MODEL_VERLET_RECORD* descriptor = nullptr;
  VerletDescriptorView view{};
  float warmUpTime = 0;
  float warmUpStep = 0;
  float simulatedTime = 0;
  float gustAmount = 0;
  float gustRate = 0;
  S_MATRIX44 materialFrame;
  S_MATRIX44 inverseMaterialFrame;
  VerletClothParameters parameters{};
  uint32_t scratchReservation = 0;

  // CreateKind constructs through it.
  friend class CClothBaseObject;

 private:
  CVerletClothObject(uint32_t blockSize, uint32_t derivedSize, ClothSet* set, const S_MODEL_VERLET_RECORD* descriptor,
                     const VerletDescriptorView& view, CModelData* data, IModelAttachment* owner, CModelData* subData,
                     uint8_t* arrays);
  void ComputeMaterialFrame();
};

}  // namespace hxgl
