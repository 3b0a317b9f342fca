#pragma once
// hxgl::CPonytailObject: a chain of rigid segments (a ponytail, a braid, a
// tail, a hanging ornament) hanging from one model node, one per 88-byte
// ponytail descriptor. The set writes its joints' frames into the model's
// bone palette after each step.
//
// Sections: the records, the descriptor view, the joint kernels, the
// object.
//
// Each joint is a frame whose X axis runs along its segment; the end of a
// segment moves with a velocity driven by gravity, wind with gusts, drag
// across the segment and the inertia of the moving frame; angular springs
// between neighbours resist bending and twisting; each joint then aims at
// its moved end (clamped to the stretch limit) and twists about its axis.
// The chain kernel keeps every segment at its rest length by a
// mass-weighted projection of the end velocities, solved as a tridiagonal
// system. A pinned tip stays on a second node with a rotational spring
// towards that node's frame; repulsion spheres beside the root keep the
// first segment out of the body.
//
// One allocation: the object, the joints, the relative matrices, the tip
// matrix and the sphere records, then the base's tail. Every scratch array
// of a step comes from the set's work buffer.

#include <cstdint>

#include "engine/core/math/matrix44.h"
#include "engine/core/math/vector4.h"
#include "engine/physics/cloth/cloth_base_object.h"
#include "engine/physics/cloth/cloth_collider.h"
#include "engine/physics/cloth/cloth_strand.h"
#include "engine/scene/model_data.h"

namespace hxgl {

// --- The records ---

struct PonytailForce;

// One segment, in order from the root.
struct PonytailJoint {
  S_MATRIX44 frame;  // rows X (along the segment), Y, Z, origin; in the cloth's frame
  S_MATRIX44 inverseFrame;
  S_VECTOR4 endVelocity;  // of the segment's end point, cm/s
  float restLength;
  float halfWidthA;  // weighs the drag across Z
  float halfWidthB;  // weighs the drag across Y
  float currentLength;
  S_VECTOR4 springGains;   // about X (twist), Y, Z; w 1
  S_VECTOR4 dampingGains;  // about X, Y, Z; w 1
  float implicitDamping[3];
  float twistDamping;
  float twistRate;  // rad/s about X
  float inverseMass;
  float inverseTwistInertia;
  int32_t nodeIndex;  // bit 31: the sub-model's node

  // X <- the unit direction to `target`, Y and Z turned by the same
  // shortest arc; the current length <- the distance (at least 1e-6). A
  // target within 1e-6 of the origin keeps the axes. Origin kept; the
  // inverse frame is the caller's to refresh.
  void Aim(const S_VECTOR4& target);
  // Moves the end to *next + end velocity x h (clamped to rest length x
  // `stretchLimit` from the origin), aims at it, twists by h x twist rate
  // and refreshes the inverse; *next gets the moved end.
  void Advance(S_VECTOR4* next, float h, float stretchLimit);
  void Integrate(const PonytailForce& force, float h);
  // The angular spring-damper of the joint against the rotation error
  // `error` with relative end velocity `p` and twist term `twist`: *out
  // gets the bending torque across the segment (cloth frame); returns the
  // twist torque.
  float AngularResponse(const S_VECTOR4& p, const S_MATRIX44& error, S_VECTOR4* out, float twist, float h) const;
  void RefreshInverse();
  S_VECTOR4 Axis(int row) const { return {frame.m[row][0], frame.m[row][1], frame.m[row][2], 0.0f}; }
  S_VECTOR4 Origin() const { return {frame.m[3][0], frame.m[3][1], frame.m[3][2], 1.0f}; }
  // origin + X x current length.
  S_VECTOR4 EndPoint() const;
  void SetOrigin(const S_VECTOR4& p);
};

// Force on a joint's end and its twist torque, one per joint each sub-step.
struct PonytailForce {
  S_VECTOR4 force;
  float twistTorque;
  float reserved[3];
};
static_assert(sizeof(PonytailForce) == 32);

struct PonytailSphere {
  S_VECTOR4 centre;  // cloth frame
  int32_t joint;     // always 0
  float stiffness;
  float damping;
  float radius;
};

// A joint table entry of the descriptor (32 bytes in the model data).
struct PonytailJointEntry {
  int32_t node;
  uint32_t reserved0[3];
  float restLength;
  float halfWidthA;
  float halfWidthB;
  uint32_t reserved1;
};
static_assert(sizeof(PonytailJointEntry) == 32);

// --- The descriptor view ---

struct PonytailDescriptorView {
  int32_t rootNode;
  int32_t tipNode;  // -1: a free tip
  uint32_t jointCount;
  uint32_t groupCount;
  float gravityScale;
  float airDrag;  // as stored (the object uses x 30)
  float sphereStiffness;
  float twistStiffness;
  float bendStiffnessY;
  float bendStiffnessZ;
  float stretchLimit;
  float collisionParameter;
  float baseRate;
  uint8_t subSteps;
  uint8_t keepRelative;
  uint8_t sphereBits;  // bit 0 +Y, 1 -Y, 2 -Z, 3 +Z
  float warmUpTime;
  float warmUpStep;
  float gustAmount;
  float gustRate;
  const uint8_t* joints;  // jointCount entries of 32 bytes
  const uint32_t* groups;

  static PonytailDescriptorView From(const S_MODEL_PONYTAIL_RECORD* d);
  PonytailJointEntry Joint(uint32_t k) const;
};

// --- The joint kernels ---

// Frames from the bind pose of variation 0 (a node without a bind record:
// the identity), then the physical constants of every joint.
void SetUpPonytailJoints(PonytailJoint* joints, const PonytailDescriptorView& d, const CModelData* data,
                         float airDrag);
// Rebuilds the joint frames alone from the bind pose (for a reset).
void SetPonytailBindFrames(PonytailJoint* joints, const PonytailDescriptorView& d, const CModelData* data);
void ApplyPonytailBending(const S_MATRIX44& rootRestFrame, const PonytailJoint* joints, uint32_t count,
                          PonytailForce* forces, float h, const S_MATRIX44* relative);
// Rest-length projection of the end velocities; `rows` holds count rows.
// A singular system (a straight chain pinned at both ends) changes nothing.
void SolvePonytailChain(PonytailJoint* joints, uint32_t count, ClothTridiagonalRow* rows, float h, bool pinned);
void StraightenPonytailChain(PonytailJoint* joints, uint32_t count, float h, const S_VECTOR4& tip);
void RemovePonytailStretchSpeed(PonytailJoint* joints, uint32_t count, ClothTridiagonalRow* rows, bool pinned);
void ClampBackwardSpeed(const S_VECTOR4& velocity, const PonytailJoint& joint, S_VECTOR4* out);
// `scratch` holds count contact entries and 2 x count vectors.
void CollidePonytailJoints(PonytailJoint* joints, uint32_t count, ClothCollider* colliders, uint32_t colliderCount,
                           ClothContactScratch* scratch, S_VECTOR4* ends, float h, float friction, S_VECTOR4* tip,
                           bool pinned);
void ResolvePonytailContacts(PonytailJoint* joints, uint32_t count, ClothCollider* colliders, uint32_t colliderCount,
                             const S_VECTOR4& tip, bool pinned);

// --- The object ---

class CPonytailObject : public CClothBaseObject {
 public:
  // Null when the descriptor is refused (no joints, no joint table, a
  // rest length that is not positive, no positive rate) or there is no
  // memory; the set then keeps a null entry.
  static CPonytailObject* Create(ClothSet* set, const S_MODEL_PONYTAIL_RECORD* descriptor, CModelData* data,
                                 IModelAttachment* owner, CModelData* subData);

  void Update(float dt, const ClothPoseSnapshot* snapshot) override;
  void RefreshSkipMask() override;  // slot 3

  void Reset(const ClothPoseSnapshot* snapshot, bool teleported);
  void Step(float dt, const ClothPoseSnapshot* snapshot);
  void FollowTip(const ClothPoseSnapshot* snapshot, float dt);
  // The tip matrix's origin through the tip node's current matrix, in the
  // cloth's frame.
  S_VECTOR4 TipTarget(const ClothPoseSnapshot* snapshot) const;

  float rate = 0;
  float timeRemainder = 0;
  float warmUpTime = 0;
  float warmUpStep = 0;
  float airDrag = 0;
  float collisionParameter = 0;
  uint32_t sphereCount = 0;
  const S_MODEL_PONYTAIL_RECORD* descriptor = nullptr;
  PonytailDescriptorView view{};
  uint32_t jointCount = 0;
  PonytailJoint* joints = nullptr;
  PonytailSphere* spheres = nullptr;
  S_MATRIX44* relativeMatrices = nullptr;
  S_MATRIX44* tipMatrix = nullptr;
  float stretchLimit = 0;
  S_MATRIX44 rootRestFrame;
  float simulatedTime = 0;
  float gustAmount = 0;
  float gustRate = 0;
  uint32_t scratchReservation = 0;

 protected:
  // A bare chain with no joints (for test kinds).
  using CClothBaseObject::CClothBaseObject;

  // CreateKind constructs through it.
  friend class CClothBaseObject;

 private:
  CPonytailObject(uint32_t blockSize, uint32_t derivedSize, ClothSet* set, const S_MODEL_PONYTAIL_RECORD* descriptor,
                  const PonytailDescriptorView& view, CModelData* data, IModelAttachment* owner, CModelData* subData,
                  uint8_t* arrays);
  bool Pinned() const { return view.tipNode != -1; }
  bool FollowsTip() const { return tipMatrix != nullptr && view.tipNode != view.rootNode; }
  // The tip node's current matrix (snapshot palette or owner), 3x4.
  void TipNodeMatrix(const ClothPoseSnapshot* snapshot, S_MATRIX44* out) const;
  void AddJointForces(PonytailForce* forces, const ClothFrameMotion& motion) const;
  void AddSphereForces(PonytailForce* forces) const;
  void ApplyTipSpring(PonytailForce* forces, const S_MATRIX44& tipFrame, float h) const;
  // Joints 0..n-2 advance onto their successors; the last one onto *tip
  // (free) or aims at it (pinned).
  void AdvanceChain(float h, S_VECTOR4* tip, bool pinned);
};

}  // namespace hxgl
