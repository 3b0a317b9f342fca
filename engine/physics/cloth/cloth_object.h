#pragma once
// hxgl::CClothObject: a mass-spring cloth patch (a skirt panel, a cape, a
// flag), one per 120-byte cloth descriptor of the model data.
//
// Sections: the constraint records, the descriptor view, the object.
//
// Particles live in the frame of one model node. The first m particles
// are anchored: skinned to model nodes every update and moved
// kinematically. The free ones feel gravity, wind with gusts, air drag,
// the inertia of the moving frame, straightness springs, shear quads,
// anchor planes, the strand projections and the model's collision shapes.
// The renderer reads the positions through a pair of render buffers.
//
// Solver modes (the base's solver mode): 0 only follows the frame, 1 one
// variable step per update without spring forces, anything else fixed
// sub-steps at the descriptor's rate with spring forces (at most 64 per
// update: a longer hitch drops the time beyond them).
//
// One allocation: the object, its three particle arrays, the spring, quad
// and plane arrays (each rounded up to 16 bytes), then the base's tail.
// Every temporary array of a step comes from the set's work buffer.

#include <atomic>
#include <cstdint>

#include "engine/physics/cloth/cloth_base_object.h"
#include "engine/physics/cloth/cloth_collider.h"
#include "engine/physics/cloth/cloth_strand.h"
#include "engine/scene/model_data.h"

namespace hxgl {

// --- The constraint records ---

struct ClothStraightSpring {
  int16_t a;
  int16_t b;
  int16_t middle;
  float k;
  float c;
};

struct ClothShearQuad {
  int16_t i;
  int16_t right;
  int16_t down;
  int16_t diagonal;
  float c1, c2, c3, c4;  // side-sum to diagonal ratios
  float k;
  float c;
};

struct ClothAnchorPlane {
  uint16_t anchored;
  uint16_t partner;
  uint16_t pairA;
  uint16_t pairB;
  float k;
  float c;
};

// The 48-byte anchor skin record of the mass-spring and Verlet descriptors.
struct ClothAnchorSkin {
  float restNormal[4];
  float weights[4];
  uint32_t weightCount;
  uint8_t anchors[4];  // entries of the cloth's anchor list
  uint32_t reserved[2];
};
static_assert(sizeof(ClothAnchorSkin) == 48);

// --- The descriptor view ---

// The fields of a 120-byte cloth descriptor, decoded.
struct ClothDescriptorView {
  int32_t node;
  uint32_t particles;
  uint32_t anchored;
  uint32_t startsA;
  uint32_t startsB;
  uint32_t groupCount;
  uint32_t anchorList;
  float gravityScale;
  float dragA;
  float dragB;
  float stiffnessH;  // the stored values are x 4,900
  float stiffnessV;
  float stiffnessS;
  float strandLimitFactor;
  float collisionParameter;
  float baseRate;
  uint32_t subSteps;
  bool planes;
  float warmUpTime;
  float warmUpStep;
  float gustAmount;
  float gustRate;
  float firstStrandParameter;
  const S_VECTOR4* rest;
  const ClothNeighbourRecord* neighbours;
  const ClothAnchorSkin* skins;
  const uint32_t* strandStarts;
  const uint32_t* groups;

  static ClothDescriptorView From(const S_MODEL_CLOTH_RECORD* d);
};

// Constraint capacities a descriptor asks for.
struct ClothConstraintCounts {
  uint32_t springs;
  uint32_t quads;
  uint32_t planes;
};

// --- The object ---

class CClothObject : public CClothBaseObject {
 public:
  // Null when the descriptor is refused (indices out of range, strands
  // that do not end, no positive rate, more particles than the 16-bit
  // records hold) or there is no memory; the set then keeps a null entry.
  static CClothObject* Create(ClothSet* set, const S_MODEL_CLOTH_RECORD* descriptor, CModelData* data,
                              IModelAttachment* owner, CModelData* subData);
  // What the descriptor's neighbour records build (before the rest-length
  // checks, which may leave entries out).
  static ClothConstraintCounts CountConstraints(const ClothDescriptorView& d);

  void Update(float dt, const ClothPoseSnapshot* snapshot) override;

  void Reset(S_VECTOR4* scratch, const ClothPoseSnapshot* snapshot, bool teleported);
  void StepFixed(S_VECTOR4* scratch, const ClothPoseSnapshot* snapshot, float dt);
  void StepVariable(S_VECTOR4* scratch, const ClothPoseSnapshot* snapshot, float dt);

  // Anchored targets into `targets` (m entries) and their unit normals
  // into `normals`; the anchor matrices use the current world matrix.
  void ComputeAnchorTargets(S_VECTOR4* targets, S_VECTOR4* normals, const ClothPoseSnapshot* snapshot);

  float rate = 0;            // steps per second
  float normalDrag = 0;      // (a - b) x 30
  float tangentialDrag = 0;  // b x 30
  float collisionParameter = 0;
  uint32_t strandBytes = 0;  // all strand groups of a step
  uint32_t rowBytes = 0;     // the longest strand's rows
  uint32_t springCount = 0;
  uint32_t quadCount = 0;
  uint32_t planeCount = 0;
  uint32_t scratchReservation = 0;
  const S_MODEL_CLOTH_RECORD* descriptor = nullptr;
  ClothDescriptorView view{};
  ClothStraightSpring* springs = nullptr;
  ClothShearQuad* quads = nullptr;
  ClothAnchorPlane* planes = nullptr;
  float timeRemainder = 0;
  S_VECTOR4* velocities = nullptr;
  S_VECTOR4* positions = nullptr;
  S_VECTOR4* previousPositions = nullptr;
  float warmUpTime = 0;
  float warmUpStep = 0;
  float strandLimit = 0;  // the descriptor's factor - 1
  float firstStrandParameter = 0;
  float simulatedTime = 0;
  float gustAmount = 0;
  float gustRate = 0;

 protected:
  // A bare object with no particles (for kinds built on this one).
  using CClothBaseObject::CClothBaseObject;

  // CreateKind constructs through it.
  friend class CClothBaseObject;

 private:
  CClothObject(uint32_t blockSize, uint32_t derivedSize, ClothSet* set, const S_MODEL_CLOTH_RECORD* descriptor,
               const ClothDescriptorView& view, CModelData* data, IModelAttachment* owner, CModelData* subData,
               const ClothConstraintCounts& capacity, uint8_t* arrays);

  void BuildConstraints(const ClothConstraintCounts& capacity);
  // One sub-step of length h; `springForces` adds springs, quads, planes.
  void SubStep(S_VECTOR4* anchorNormals, S_VECTOR4* forces, ClothContactScratch* contacts,
               ClothCollider* colliders, uint32_t colliderCount, ClothStrandGroup* groups,
               ClothFrameMotion* motion, float h, bool springForces);
  void AddExternalForces(const S_VECTOR4* normals, S_VECTOR4* forces, const ClothFrameMotion& motion);
  void AddConstraintForces(const S_VECTOR4* anchorNormals, S_VECTOR4* forces) const;
  // The first pass projects the lengths of the predicted positions `y`
  // with parameter k; the second (`velocities`) takes the link directions
  // of the new positions `y` and projects the velocities only, so that it
  // moves nothing the collisions placed.
  void StrandPass(ClothStrandGroup* groups, S_VECTOR4* y, float k, bool velocities);
  void LimitStrands(ClothStrandGroup* groups);
  // The shared body of both step modes after the frame motion.
  void RunSteps(S_VECTOR4* scratch, const ClothPoseSnapshot* snapshot, ClothFrameMotion* motion, float dt,
                uint32_t steps, float h, bool springForces);
};

}  // namespace hxgl
