#pragma once
// hxgl::CPhysConstraint and hxgl::CPhysContactConstraint: what ties two
// entities for the solver. Contacts are the only kind made here; each
// holds one contact point and keeps the basis the solver builds its three
// rows on (normal, two tangents, lever arms).

#include <cstdint>

#include "engine/collision/shape_dispatch.h"
#include "engine/core/math/vector4.h"
#include "engine/physics/rigid/phys_pooled_list.h"

namespace hxgl {

class CPhysEntity;
class CPhysLcpBase;
struct PhysGraphEdge;

// A contact point of the narrow phase: point on A, point on B, normal,
// the two shape features. The collision world's contact record is that
// point as it stands.
using PhysContactPoint = S_CE_CONTACT;

enum PHYS_CONSTRAINT_KIND_ID : int32_t {
  PHYS_CONSTRAINT_JOINT_FIRST = 0,  // 0..4: joints
  PHYS_CONSTRAINT_BREAKABLE_JOINT = 1,
  PHYS_CONSTRAINT_CONTACT = 5,
};

class CPhysConstraint {
 public:
  // With `local` the points become body-frame points of their entities
  // (minus the centre of mass, rotated by the inverse orientation);
  // otherwise they are kept as given. w = 0 either way.
  CPhysConstraint(int32_t kind, CPhysEntity* a, CPhysEntity* b, const S_VECTOR4* pointA,
                  const S_VECTOR4* pointB, bool local);
  CPhysConstraint(const CPhysConstraint&) = delete;
  CPhysConstraint& operator=(const CPhysConstraint&) = delete;

  // Slot 0.
  virtual ~CPhysConstraint() = default;
  // Slot 1: true for the joint kinds.
  virtual bool IsJoint() const = 0;
  // Slot 2: writes the constraint's rows at the solver's row cursor and
  // returns how many it wrote.
  virtual int32_t BuildRows(CPhysLcpBase* solver) = 0;
  // Whether a breakable joint's accumulated impulses exceed its limits;
  // only joints that can break answer true.
  virtual bool ExceedsBreakLimits() const { return false; }
  // Whether a joint passes its static partner's pose lock on; only
  // pose-locking joints answer true.
  virtual bool LocksPose() const { return false; }

  S_VECTOR4 anchorA;
  S_VECTOR4 anchorB;
  int32_t kind;
  float impulses[6] = {};  // warm-start values of the rows
  CPhysEntity* entityA;
  CPhysEntity* entityB;
  PhysGraphEdge* edge = nullptr;
  int32_t bodyIndexA = 0;
  int32_t bodyIndexB = 0;
  CPhysPooledList<CPhysConstraint*>::Node* listNode = nullptr;
};

class CPhysContactConstraint : public CPhysConstraint {
 public:
  // The normal is turned when anchor B lies ahead of anchor A along it
  // (a touching point keeps it); both entities count one more contact.
  CPhysContactConstraint(CPhysEntity* a, const PhysContactPoint* point, CPhysEntity* b);
  // Both entities count one contact less.
  ~CPhysContactConstraint() override;
  bool IsJoint() const override { return false; }
  // A normal row and two friction rows.
  int32_t BuildRows(CPhysLcpBase* solver) override;

  S_VECTOR4 normal;
  S_VECTOR4 tangent1 = {};
  S_VECTOR4 tangent2 = {};
  S_VECTOR4 leverArmA = {};
  S_VECTOR4 leverArmB = {};
  float separation = 0.0f;
  float normalSpeed = 0.0f;
  uint8_t matched = 1;
  uint8_t valid = 1;
  uint8_t basisValid = 0;
  uint8_t basisComputed = 0;
  uint32_t featureA;
  uint32_t featureB;
};

// The two values a contact's rows are built from: the separation along the
// normal (negative when the bodies overlap) and the approach speed along it
// as the last row build measured them.
inline float ContactValueA(const CPhysContactConstraint* contact) { return contact->separation; }
inline float ContactValueB(const CPhysContactConstraint* contact) { return contact->normalSpeed; }

// Rows shared by the constraint kinds, written at the solver's row cursor.
//
// For each of the `count` axes: J = (-axis, -(lever A x axis), axis,
// lever B x axis), both targets J . v of the entities' current velocities;
// `speeds` receives the J . v values.
void BuildAxisRows(CPhysLcpBase* solver, const CPhysConstraint* constraint, const S_VECTOR4* axes, int32_t count,
                   const S_VECTOR4& leverA, const S_VECTOR4& leverB, float* speeds);
// Body indices, mass weights, unbounded, no normal row, no softness, no
// friction, not a contact.
void InitRowDefaults(const CPhysConstraint* constraint, CPhysLcpBase* solver, int32_t count);
// Velocity responses, D, 1 / (D + cfm) and D / (D + cfm); the Jacobian and
// both targets divided by (D + cfm).
void FinishRows(CPhysLcpBase* solver, int32_t count);

}  // namespace hxgl
