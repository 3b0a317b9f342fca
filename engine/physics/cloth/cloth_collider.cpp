/*
 * Moves collision shapes through the sub-steps of a cloth update and keeps particles out of their
 * solids, working in the cloth's frame. BuildCollider sets up a record from a shape's last and new
 * matrices, and AdvanceCollider moves it one sub-step and keeps the pose before it.
 * ResolveClothContacts pushes particles out along given directions, while CollideClothParticles
 * finds where a particle's path met each shape and applies friction. Both passes pick a kernel by
 * shape kind, and the kernels work in the shape's local space, where a sphere or cylinder has
 * radius 1 and a plane is z = 0. The scratch entry of a particle carries the contact found so far
 * from one collider to the next.
 */
#include "engine/physics/cloth/cloth_collider.h"

#include <cmath>
#include <cstring>

#include "engine/core/math/matrix_product.h"
#include "engine/physics/cloth/cloth_attachment.h"
#include "pf/dx.h"

namespace hxgl {

namespace {

// Views one matrix row as a vector: rows 0 to 2 are the axes, row 3 the translation, since points
// are row vectors multiplied from the left.
const S_VECTOR4& Row(const S_MATRIX44& m, int r) { return *reinterpret_cast<const S_VECTOR4*>(m.m[r]); }

float Dot3(const S_VECTOR4& a, const S_VECTOR4& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

const ClothColliderPose& Current(const ClothCollider* c) { return c->halves[c->currentHalf]; }
// currentHalf is 0 or 1, so the exclusive or selects the other pose, the one held before the last
// advance.
const ClothColliderPose& Previous(const ClothCollider* c) { return c->halves[c->currentHalf ^ 1u]; }

// The point and direction of a projection kernel in the shape's frame.
void ToLocal(const ClothCollider* c, const S_VECTOR4* position, const S_VECTOR4* direction,
             S_VECTOR4* point, S_VECTOR4* localDirection) {
  const S_MATRIX44& inverse = Current(c).inverse;
  // The point takes the translation and the direction does not. The direction is not normalized
  // afterwards, so it carries the shape's inverse scale and the kernels divide by its squared
  // length.
  Vec4Transform(point, &inverse, position);
  Vec3TransformNormal(localDirection, &inverse, direction);
}

void FromLocal(const ClothCollider* c, const S_VECTOR4* point, S_VECTOR4* position) {
  Vec4Transform(position, &Current(c).matrix, point);
}

// The transposed 3x3 part of a pose's inverse, translation (0, 0, 0, 1).
void RotationFromInverse(S_MATRIX44* out, const S_MATRIX44* inverse) {
  // Normals need the inverse transpose rather than the pose itself when the shape is scaled
  // unevenly: a scale of 2 along x must shrink a normal's x part to half. The results are not unit
  // length, so the Normal functions normalize them.
  S_MATRIX44 r;
  MatrixTranspose(&r, inverse);
  // Transposing moved the inverse's translation into the fourth column, where it would leak into
  // w.
  r.m[0][3] = r.m[1][3] = r.m[2][3] = 0.0f;
  r.m[3][0] = r.m[3][1] = r.m[3][2] = 0.0f;
  r.m[3][3] = 1.0f;
  *out = r;
}

bool UsableDirection(const S_VECTOR4& d) { return Dot3(d, d) > 1e-6f; }

S_VECTOR4 Normalized3(const S_VECTOR4& v, float w) {
  const float inverse = 1.0f / std::sqrt(Dot3(v, v));
  return {v.x * inverse, v.y * inverse, v.z * inverse, w};
}

// --- response kernels: one skeleton, four shapes ---

struct Contact {
  S_VECTOR4 point;  // on the unit surface, w = 1
  // Fraction of the path from the previous local point (0) to the current one (1).
  float time;
  bool cap;  // cylinder only: the point lies on a cap
};

// The contact with the unit sphere's surface of a path entering it from
// outside, or (inner) leaving it from inside. A path that started on the
// wrong side, or one too short to give a direction, meets it through the
// previous point at time 0.
bool UnitSphereContact(const S_VECTOR4& c, const S_VECTOR4& r, const S_VECTOR4& d, float tauMax, bool inner,
                       Contact* out) {
  const float cc = Dot3(c, c), rr = Dot3(r, r);
  // tauMax is below 1 only when an earlier collider of this pass left a contact. If the path also
  // ends farther out of the solid than it began, the end point is the better one to project, and
  // no path time is left after it.
  if ((inner ? cc < rr : cc > rr) && tauMax < 1.0f) {
    out->point = Normalized3(c, 1.0f);
    out->time = 1.0f;
    return true;
  }
  const float a = Dot3(d, d), b = Dot3(r, d);
  // Solves |r + tau d| = 1, that is a tau^2 + 2b tau + rr - 1 = 0. With r = (2, 0, 0) and d =
  // (-1.5, 0, 0): a = 2.25, b = -3, disc = 2.25, and the entering root is (3 - 1.5) / 2.25 =
  // 0.667, which gives the point (1, 0, 0).
  const float disc = (1.0f - rr) * a + b * b;
  // The last two tests also guard the division by a and the square root below.
  if ((inner ? rr >= 1.0f : rr <= 1.0f) || a < 1e-6f || disc < 0.0f) {
    out->point = Normalized3(r, 1.0f);
    out->time = 0.0f;
    return true;
  }
  // Entering: the smaller root. Leaving from inside: the larger, which is
  // not negative.
  const float root = std::sqrt(disc);
  const float tau = (inner ? -b + root : -b - root) / a;
  // The earlier collider's contact comes first on the path, so returning false leaves its entry as
  // it is.
  if (tau > tauMax) return false;
  S_VECTOR4 e;
  Vec4MulAdd(&e, &r, &d, tau);
  out->point = Normalized3(e, 1.0f);
  out->time = tau;
  return true;
}

// Respond takes its shape as a type with these static functions. Measure must shrink as a point
// goes deeper into the solid, because Respond uses it to choose between two candidate points.
struct SphereShape {
  static float Measure(const S_VECTOR4& c) { return Dot3(c, c); }
  static bool InSolid(const S_VECTOR4& c) { return Dot3(c, c) <= 1.0f; }
  static bool FindContact(const S_VECTOR4& c, const S_VECTOR4& r, const S_VECTOR4& d, float tauMax,
                          Contact* out) {
    return UnitSphereContact(c, r, d, tauMax, false, out);
  }
  static S_VECTOR4 Normal(const ClothCollider* c, const Contact& k) {
    S_VECTOR4 m;
    // On a unit sphere centred at the origin the surface point is its own normal; w = 0 makes it a
    // direction.
    const S_VECTOR4 n = {k.point.x, k.point.y, k.point.z, 0.0f};
    Vec3TransformNormal(&m, &c->currentRotation, &n);
    return Normalized3(m, 0.0f);
  }
};

// Particles must stay inside: the solid is outside the unit sphere.
struct InnerSphereShape {
  // Negated so that a smaller value still means deeper: here the solid lies outwards.
  static float Measure(const S_VECTOR4& c) { return -Dot3(c, c); }
  static bool InSolid(const S_VECTOR4& c) { return Dot3(c, c) >= 1.0f; }
  static bool FindContact(const S_VECTOR4& c, const S_VECTOR4& r, const S_VECTOR4& d, float tauMax,
                          Contact* out) {
    return UnitSphereContact(c, r, d, tauMax, true, out);
  }
  static S_VECTOR4 Normal(const ClothCollider* c, const Contact& k) { return SphereShape::Normal(c, k); }
};

// The axis runs along local x, the radius is 1 and the caps lie at x = -1 and x = 1.
struct CylinderShape {
  static float Radial(const S_VECTOR4& c) { return c.y * c.y + c.z * c.z; }
  // Squared distances along and across the axis are compared with one limit: (0.5, 0.9, 0) gives
  // 0.81 and is inside, (1.2, 0.1, 0) gives 1.44 and is outside.
  static float Measure(const S_VECTOR4& c) { return std::fmax(c.x * c.x, Radial(c)); }
  static bool InSolid(const S_VECTOR4& c) { return Measure(c) < 1.0f; }
  // The surface point of p: on the round side when it is nearer to it than
  // to a cap plane, else on the cap of its side.
  static void SurfaceOf(const S_VECTOR4& p, Contact* out) {
    // For example (0.3, 0.8, 0) goes to (0.3, 1, 0) on the round side, and (0.9, 0.2, 0) to (1,
    // 0.2, 0) on a cap. The strict comparison keeps points on the axis out of the division; the
    // centre itself goes to the cap at x = 1.
    if (p.x * p.x < Radial(p)) {
      const float inverse = 1.0f / std::sqrt(Radial(p));
      out->point = {p.x, p.y * inverse, p.z * inverse, 1.0f};
      out->cap = false;
    } else {
      out->point = {p.x < 0.0f ? -1.0f : 1.0f, p.y, p.z, 1.0f};
      out->cap = true;
    }
  }
  static bool FindContact(const S_VECTOR4& c, const S_VECTOR4& r, const S_VECTOR4& d, float tauMax,
                          Contact* out) {
    if (Measure(c) > Measure(r) && tauMax < 1.0f) {
      SurfaceOf(c, out);
      out->time = 1.0f;
      return true;
    }
    if (InSolid(r)) {
      SurfaceOf(r, out);
      out->time = 0.0f;
      return true;
    }
    // The same quadratic as for the sphere, but in y and z only, so it describes a cylinder
    // without ends; the caps are checked afterwards.
    const float a = d.y * d.y + d.z * d.z, b = r.y * d.y + r.z * d.z;
    const float disc = (1.0f - Radial(r)) * a + b * b;
    float tau = 0.0f;
    S_VECTOR4 e = r;
    bool roundSide = false;
    // A path along the axis has almost no y and z motion, and one that misses the endless cylinder
    // has no root. Both can then only be tried against a cap.
    if (a >= 1e-6f && disc >= 0.0f) {
      tau = (-b - std::sqrt(disc)) / a;
      Vec4MulAdd(&e, &r, &d, tau);
      roundSide = true;
    }
    // A hit on the round side counts only between the caps. With r = (3, 1.5, 0) and d = (-3,
    // -1.5, 0) it falls at tau = 0.333 with x = 2, so the cap at x = 1 is used instead: tau = (1 -
    // 3) / -3 = 0.667, point (1, 0.5, 0).
    if (std::fabs(d.x) > 1e-6f && (!roundSide || std::fabs(e.x) > 1.0f)) {
      // The path meets the solid through a cap plane.
      const float cap = (roundSide ? e.x : r.x) < 0.0f ? -1.0f : 1.0f;
      tau = (cap - r.x) / d.x;
      Vec4MulAdd(&e, &r, &d, tau);
      if (tau > tauMax) return false;
      out->point = {cap, e.y, e.z, 1.0f};
      out->cap = true;
      out->time = tau;
      return true;
    }
    // Neither the round side nor a cap gave a time, so the previous point is projected as if the
    // contact were there from the start.
    if (!roundSide) {
      SurfaceOf(r, out);
      out->time = 0.0f;
      return true;
    }
    if (tau > tauMax) return false;
    const float inverse = 1.0f / std::sqrt(Radial(e));
    out->point = {e.x, e.y * inverse, e.z * inverse, 1.0f};
    out->cap = false;
    out->time = tau;
    return true;
  }
  static S_VECTOR4 Normal(const ClothCollider* c, const Contact& k) {
    // A cap's normal lies along the axis, with the sign the cap has in point.x; the round side's
    // points straight away from the axis.
    const S_VECTOR4 n = k.cap ? S_VECTOR4{k.point.x, 0.0f, 0.0f, 0.0f}
                              : S_VECTOR4{0.0f, k.point.y, k.point.z, 0.0f};
    S_VECTOR4 m;
    Vec3TransformNormal(&m, &c->currentRotation, &n);
    return Normalized3(m, 0.0f);
  }
};

struct PlaneShape {
  static float Measure(const S_VECTOR4& c) { return c.z; }
  static bool InSolid(const S_VECTOR4& c) { return c.z < 0.0f; }
  static bool FindContact(const S_VECTOR4& c, const S_VECTOR4& r, const S_VECTOR4& d, float tauMax,
                          Contact* out) {
    // The previous point at time 0 stays the answer when the path began behind the plane or does
    // not go down towards it.
    S_VECTOR4 point = r;
    float tau = 0.0f;
    if (c.z > r.z && tauMax < 1.0f) {
      point = c;
      tau = 1.0f;
    } else if (r.z > 0.0f && d.z < -1e-6f) {
      // Starting at height 0.5 and moving by -2 in z, the path reaches the plane at tau = 0.25.
      tau = -r.z / d.z;
      if (tau > tauMax) return false;
      Vec4MulAdd(&point, &r, &d, tau);
    }
    out->point = {point.x, point.y, 0.0f, 1.0f};
    out->time = tau;
    return true;
  }
  static S_VECTOR4 Normal(const ClothCollider* c, const Contact&) {
    // Row 2 is where the pose sends local +z, so currentRotation is not needed here.
    return Normalized3(Row(Current(c).matrix, 2), 0.0f);
  }
};

template <typename Shape>
bool Respond(const ClothCollider* collider, const S_VECTOR4* previous, const S_VECTOR4* position,
             float friction, ClothContactScratch* entry) {
  const ClothColliderPose& now = Current(collider);
  const ClothColliderPose& before = Previous(collider);
  S_VECTOR4 c;
  // The particle's end point is taken into the shape's current pose; its start point goes into the
  // previous pose further down.
  Vec4Transform(&c, &now.inverse, position);
  float tauMax = 1.0f;
  // CollideClothParticles zeroes w before the pass, and writing an entry makes it 1, so w tells
  // whether an earlier collider has already answered for this particle.
  const bool earlier = entry->position.w != 0.0f;
  S_VECTOR4 earlierNormal = {}, earlierPosition = {};
  if (earlier) {
    earlierNormal = {entry->normal[0], entry->normal[1], entry->normal[2], 0.0f};
    earlierPosition = entry->position;
    const S_VECTOR4 at = {entry->position.x, entry->position.y, entry->position.z, 1.0f};
    S_VECTOR4 cEarlier;
    Vec4Transform(&cEarlier, &now.inverse, &at);
    // Of the uncorrected position and the one an earlier collider produced, the deeper is tested.
    // This catches a correction that pushes the particle into this shape. Otherwise only contacts
    // no later than the earlier one may replace it.
    if (Shape::Measure(cEarlier) < Shape::Measure(c)) {
      c = cEarlier;
    } else {
      tauMax = entry->time;
    }
  }
  if (!Shape::InSolid(c)) return false;
  S_VECTOR4 r, d;
  // Using the previous pose here puts the shape's own motion into the path: a particle at rest
  // that is swept over by a moving shape still starts outside and ends inside.
  Vec4Transform(&r, &before.inverse, previous);
  Vec4Sub(&d, &c, &r);
  Contact contact{};
  if (!Shape::FindContact(c, r, d, tauMax, &contact)) return false;

  // How the surface point moved over the sub-step, and the particle's
  // motion relative to it.
  S_VECTOR4 s0, s1, u, g;
  // The same surface point under both poses gives the surface's movement u; subtracting it from
  // the particle's movement leaves g, the motion relative to the surface.
  Vec4Transform(&s0, &before.matrix, &contact.point);
  Vec4Transform(&s1, &now.matrix, &contact.point);
  Vec4Sub(&u, &s1, &s0);
  Vec4Sub(&g, position, previous);
  Vec4SubInPlace(&g, &u);
  const S_VECTOR4 m = Shape::Normal(collider, contact);
  const float approach = -Dot3(g, m);
  float mu = friction;
  if (approach > 0.001f) {
    // friction is the share of sliding that is kept, so 0 sticks. It falls with the squared sine
    // of the angle between the motion and the normal: an approach of 4 in a relative motion of
    // length 5 gives the ratio 0.8 and keeps 0.36 of it, while a head-on hit keeps nothing.
    const float ratio = approach / std::sqrt(Dot3(g, g));
    mu = friction * std::fmax(0.0f, 1.0f - ratio * ratio);
  }
  // The tangential part of the relative motion, damped, plus the surface's.
  S_VECTOR4 v;
  // Adding m times the approach cancels the part of g along the normal, whichever way it points.
  Vec4MulAdd(&v, &g, &m, approach);
  Vec4ScaleInPlace(&v, mu);
  Vec4AddInPlace(&v, &u);

  // The part of the sub-step left after the contact, during which the particle moves on with v.
  float rest = 1.0f - contact.time;
  if (earlier) {
    // Never back through the plane of the contact an earlier collider of
    // this pass found.
    const float toward = -Dot3(v, earlierNormal);
    if (toward > 1e-6f) {
      S_VECTOR4 gap;
      Vec4Sub(&gap, &s1, &earlierPosition);
      const float k = Dot3(gap, earlierNormal);
      // k is the distance still free in front of the earlier plane. With toward = 2, rest = 0.75
      // and k = 0.5 the move would cover 1.5, so rest drops to 0.25; a point already behind the
      // plane gets 0.
      if (k < toward * rest) rest = std::fmax(k, 0.0f) / toward;
    }
  }
  entry->normal[0] = m.x;
  entry->normal[1] = m.y;
  entry->normal[2] = m.z;
  // The contact point's w of 1 passes through the pose into s1, and v adds none when both particle
  // positions have equal w. That is what marks the entry as filled.
  Vec4MulAdd(&entry->position, &s1, &v, rest);
  // Stored in full, not scaled by rest, because the pass derives the new previous position from
  // it.
  entry->displacement = v;
  entry->time = contact.time;
  return true;
}

using ProjectKernel = void (*)(const ClothCollider*, const S_VECTOR4*, S_VECTOR4*);
using ResponseKernel = bool (*)(const ClothCollider*, const S_VECTOR4*, const S_VECTOR4*, float,
                                ClothContactScratch*);

// An unknown kind gives null, and the pass then skips that collider.
ProjectKernel ProjectKernelOf(uint32_t kind) {
  switch (kind) {
    case CLOTH_SHAPE_SPHERE: return &ProjectOutOfSphere;
    case CLOTH_SHAPE_CYLINDER: return &ProjectOutOfCylinder;
    case CLOTH_SHAPE_PLANE: return &ProjectOutOfPlane;
    case CLOTH_SHAPE_INNER_SPHERE: return &ProjectIntoSphere;
    default: return nullptr;
  }
}

ResponseKernel ResponseKernelOf(uint32_t kind) {
  switch (kind) {
    case CLOTH_SHAPE_SPHERE: return &CollideSphere;
    case CLOTH_SHAPE_CYLINDER: return &CollideCylinder;
    case CLOTH_SHAPE_PLANE: return &CollidePlane;
    case CLOTH_SHAPE_INNER_SPHERE: return &CollideInnerSphere;
    default: return nullptr;
  }
}

}  // namespace

// --- 2. Building and advancing ---

void BuildCollider(const S_MATRIX44* inverseWorld, const S_MATRIX44* shapeMatrix,
                   ClothAttachment* attachment, uint32_t steps, float inverseSteps,
                   float stepsPerTime, ClothCollider* out, uint32_t shapeKind) {
  // The record starts at the shape's matrix from the last build, kept in the attachment, and ends
  // at the new one after `steps` advances. inverseSteps has to be 1 / steps.
  out->subStepsRemaining = steps;
  out->currentHalf = 0;
  out->shapeKind = shapeKind;
  S_MATRIX44 local;
  // Shape to world, then world to cloth frame, so the cloth's own motion also shows up as motion
  // of the shape.
  MatrixProduct(&local, shapeMatrix, inverseWorld);
  if (shapeKind == CLOTH_SHAPE_PLANE) {
    const S_VECTOR4 position = Row(local, 3);
    const S_VECTOR4 up = Row(local, 1);
    const S_VECTOR4 dir = Row(local, 2);
    MatrixFromDirUpPos(&local, &position, &up, &dir);
  }
  if (attachment->useCount == 0) {
    // The poses stay unwritten in this case; the passes look at velocityScale before they touch
    // anything else in the record.
    out->velocityScale = kInactiveCollider;
  } else {
    out->velocityScale = stepsPerTime;
    const S_MATRIX44& start = attachment->matrix;
    ClothColliderPose& half = out->halves[0];
    half.matrix = start;
    half.inverse = start;
    MatrixInverseAffine(&start, &half.inverse);
    // Both halves hold the start pose, so before the first advance the surface counts as standing
    // still.
    out->halves[1] = half;
    RotationFromInverse(&out->currentRotation, &half.inverse);
    out->finalMatrix = local;
    S_MATRIX44 delta;
    MatrixProduct(&delta, &half.inverse, &local);
    // The translation is spread over the steps by stepTranslation, so delta keeps only the turn.
    delta.m[3][0] = delta.m[3][1] = delta.m[3][2] = 0.0f;
    delta.m[3][3] = 1.0f;
    S_VECTOR4 move;
    Vec4Sub(&move, &Row(local, 3), &Row(start, 3));
    if (steps <= 1) {
      out->stepRotation = delta;
      out->stepTranslation = move;
    } else {
      ComputeColliderStepRotation(&delta, &out->stepRotation, steps, inverseSteps);
      // A move of 8 over 4 steps gives 2 for each.
      Vec4Scale(&out->stepTranslation, &move, inverseSteps);
    }
  }
  // This must stay last: `start` refers to this same matrix, and the step values are differences
  // from it. It is also stored for an unused attachment, so its next build starts from a recent
  // pose.
  attachment->matrix = local;
}

void AdvanceCollider(ClothCollider* collider) {
  const uint32_t oldHalf = collider->currentHalf;
  const uint32_t newHalf = oldHalf ^ 1u;
  // The half that was current becomes the previous pose and is only read below; the older one is
  // overwritten.
  collider->currentHalf = newHalf;
  const S_MATRIX44& old = collider->halves[oldHalf].matrix;
  ClothColliderPose& pose = collider->halves[newHalf];
  S_MATRIX44 next;
  MatrixMultiply3x3(&next, &collider->stepRotation, &old);
  S_VECTOR4 translation;
  Vec3TransformNormal(&translation, &collider->stepRotation, &Row(old, 3));
  next.m[3][0] = translation.x + collider->stepTranslation.x;
  next.m[3][1] = translation.y + collider->stepTranslation.y;
  next.m[3][2] = translation.z + collider->stepTranslation.z;
  next.m[3][3] = translation.w;
  // With 2 steps the first call leaves 1 and uses the computed pose, the second leaves 0 and takes
  // the final matrix. Further calls stay there, since the count stops at 0.
  if (collider->subStepsRemaining > 0) --collider->subStepsRemaining;
  // The last sub-step lands exactly where the shape is, whatever the
  // rounding of the steps before it.
  pose.matrix = collider->subStepsRemaining == 0 ? collider->finalMatrix : next;
  // The inverse and the normal rotation are derived from the stored matrix, so they have to follow
  // every change to it.
  MatrixInverseAffine(&pose.matrix, &pose.inverse);
  RotationFromInverse(&collider->currentRotation, &pose.inverse);
}

// --- 3. The passes ---

void ResolveClothContacts(uint32_t colliderCount, uint32_t first, uint32_t end,
                          S_VECTOR4* positions, const S_VECTOR4* directions,
                          ClothCollider* colliders, bool advanceColliders) {
  for (uint32_t k = 0; k < colliderCount; ++k) {
    ClothCollider* collider = &colliders[k];
    // Written as a negation so that a NaN scale is skipped as well.
    if (!(collider->velocityScale >= 0.0f)) continue;
    // Each call with the flag set moves the colliders one sub-step, whatever the particle range; a
    // sub-step split into several ranges must set it for one of them only.
    if (advanceColliders) AdvanceCollider(collider);
    const ProjectKernel kernel = ProjectKernelOf(collider->shapeKind);
    if (kernel == nullptr) continue;
    // Positions change in place, so each collider works on what the ones before it left, and the
    // last push stands.
    for (uint32_t i = first; i < end; ++i) kernel(collider, &directions[i], &positions[i]);
  }
}

void CollideClothParticles(uint32_t colliderCount, uint32_t first, uint32_t end,
                           S_VECTOR4* previous, S_VECTOR4* positions,
                           ClothContactScratch* scratch, float friction,
                           ClothCollider* colliders, bool advanceColliders) {
  // Clears the mark of the last pass; a leftover w would be taken for a contact found in this one.
  for (uint32_t i = first; i < end; ++i) scratch[i].position = {0.0f, 0.0f, 0.0f, 0.0f};
  for (uint32_t k = 0; k < colliderCount; ++k) {
    ClothCollider* collider = &colliders[k];
    if (!(collider->velocityScale >= 0.0f)) continue;
    if (advanceColliders) AdvanceCollider(collider);
    const ResponseKernel kernel = ResponseKernelOf(collider->shapeKind);
    if (kernel == nullptr) continue;
    for (uint32_t i = first; i < end; ++i) {
      // The kernels only read the positions and collect their answer in the scratch entry, so each
      // collider sees the particle's original path. The result is applied after the last collider.
      kernel(collider, &previous[i], &positions[i], friction, &scratch[i]);
    }
  }
  for (uint32_t i = first; i < end; ++i) {
    const ClothContactScratch& e = scratch[i];
    if (e.position.w == 0.0f) continue;
    // Moving the previous position too makes the difference between the two equal the damped
    // displacement, so the particle goes on with the motion the contact left it.
    Vec4Sub(&previous[i], &e.position, &e.displacement);
    positions[i] = {e.position.x, e.position.y, e.position.z, 1.0f};
  }
}

// --- 4. The shape kernels ---

void ProjectOutOfSphere(const ClothCollider* collider, const S_VECTOR4* direction,
                        S_VECTOR4* position) {
  S_VECTOR4 c, d;
  ToLocal(collider, position, direction, &c, &d);
  const float cc = Dot3(c, c), dd = Dot3(d, d);
  // The negated tests also turn away NaN values.
  if (!(cc < 1.0f) || !(dd > 1e-6f)) return;
  const float b = Dot3(c, d);
  // From inside there is exactly one positive root, the exit along the direction. For c = (0.5, 0,
  // 0) and d = (2, 0, 0): b = 1, dd = 4, t = (-1 + 2) / 4 = 0.25, which lands on (1, 0, 0).
  const float t = (-b + std::sqrt(b * b + dd * (1.0f - cc))) / dd;
  if (!(t > 0.0f)) return;
  Vec4AddScaled(&c, &d, t);
  FromLocal(collider, &c, position);
}

void ProjectOutOfCylinder(const ClothCollider* collider, const S_VECTOR4* direction,
                          S_VECTOR4* position) {
  S_VECTOR4 c, d;
  ToLocal(collider, position, direction, &c, &d);
  if (!(c.x > -1.0f && c.x < 1.0f) || !UsableDirection(d)) return;
  const float g = c.y * c.y + c.z * c.z;
  const float m = d.y * d.y + d.z * d.z;
  // A direction along the axis never reaches the round side, so the particle stays where it is.
  if (m <= 1e-6f) return;
  const float b = c.y * d.y + c.z * d.z;
  const float disc = m * (1.0f - g) + b * b;
  if (!(disc > m * 0.25f || g < 1.0f)) return;
  // The exit through the round side: from (0, 0.6, 0) along (0, 1, 0), disc is 1 and t is 0.4.
  float t = (std::sqrt(disc) - b) / m;
  if (!(t > 0.0f)) return;
  S_VECTOR4 e;
  Vec4MulAdd(&e, &c, &d, t);
  // A push that would leave through a cap stops on the cap plane.
  if (e.x < -1.0f) {
    t = (-1.0f - c.x) / d.x;
    Vec4MulAdd(&e, &c, &d, t);
  } else if (e.x > 1.0f) {
    // From (0.8, 0, 0) along (1, 1, 0) the round side would be met at x = 1.8; t becomes 0.2 and
    // the particle stops at (1, 0.2, 0). d.x cannot be 0 here, since x went from inside the caps
    // to beyond one.
    t = (1.0f - c.x) / d.x;
    Vec4MulAdd(&e, &c, &d, t);
  }
  FromLocal(collider, &e, position);
}

void ProjectOutOfPlane(const ClothCollider* collider, const S_VECTOR4* direction,
                       S_VECTOR4* position) {
  S_VECTOR4 c, d;
  ToLocal(collider, position, direction, &c, &d);
  if (!(c.z < 0.0f) || !UsableDirection(d)) return;
  // The limits compare z directly, so they mean 45 degrees only for a direction of unit length.
  // One that points steeply into the solid is reversed to lead out of it.
  if (d.z < -0.7071f) {
    d = {-d.x, -d.y, -d.z, -d.w};
  } else if (d.z < 0.7071f) {
    // A direction too flat to the plane is tilted to 45 degrees, so the
    // push stays short.
    const float flat = d.x * d.x + d.y * d.y;
    if (flat > 0.0f) {
      const float k = 1.0f / flat;
      if (d.z < 0.0f) Vec4SubScaled(&c, &c, &d, c.z * d.z * k);
      // Scales the flat part to length 0.7071 to match the z set below: (0.8, 0, 0.6) becomes
      // about (0.7071, 0, 0.7071).
      const float s = std::sqrt(k * 0.50000966f);
      d.x *= s;
      d.y *= s;
    }
    d.z = 0.7071f;
  }
  const float f = d.z;
  // c.z is negative, so t is too, and subtracting t times d moves the point up along d. At depth
  // 0.2 with d.z = 0.8, t is -0.25 and z ends at 0.
  const float t = c.z / f;
  c.x -= t * d.x;
  c.y -= t * d.y;
  c.z -= f * t;
  c.w -= t * d.w;
  FromLocal(collider, &c, position);
}

void ProjectIntoSphere(const ClothCollider* collider, const S_VECTOR4* direction,
                       S_VECTOR4* position) {
  S_VECTOR4 c, d;
  ToLocal(collider, position, direction, &c, &d);
  const float cc = Dot3(c, c), dd = Dot3(d, d);
  if (!(cc > 1.0f) || !(dd > 1e-6f)) return;
  // The nearer root of |c + t d| = 1; straight back towards the centre when
  // the line misses the sphere.
  const float b = Dot3(c, d);
  const float disc = b * b - dd * (cc - 1.0f);
  if (disc < 0.0f) {
    const float inverse = 1.0f / std::sqrt(cc);
    c = {c.x * inverse, c.y * inverse, c.z * inverse, c.w};
  } else {
    const float root = std::sqrt(disc);
    const float t1 = (-b - root) / dd, t2 = (-b + root) / dd;
    // The push may go against the direction: for c = (2, 0, 0) and d = (1, 0, 0) the roots are -3
    // and -1, and -1 brings the particle to (1, 0, 0).
    Vec4AddScaled(&c, &d, std::fabs(t1) <= std::fabs(t2) ? t1 : t2);
  }
  FromLocal(collider, &c, position);
}

// The four Collide functions give each shape's Respond a plain function that the kernel selection
// can point to. True means the entry was rewritten.
bool CollideSphere(const ClothCollider* c, const S_VECTOR4* previous, const S_VECTOR4* position,
                   float friction, ClothContactScratch* entry) {
  return Respond<SphereShape>(c, previous, position, friction, entry);
}
bool CollideCylinder(const ClothCollider* c, const S_VECTOR4* previous, const S_VECTOR4* position,
                     float friction, ClothContactScratch* entry) {
  return Respond<CylinderShape>(c, previous, position, friction, entry);
}
bool CollidePlane(const ClothCollider* c, const S_VECTOR4* previous, const S_VECTOR4* position,
                  float friction, ClothContactScratch* entry) {
  return Respond<PlaneShape>(c, previous, position, friction, entry);
}
bool CollideInnerSphere(const ClothCollider* c, const S_VECTOR4* previous,
                        const S_VECTOR4* position, float friction, ClothContactScratch* entry) {
  return Respond<InnerSphereShape>(c, previous, position, friction, entry);
}

// --- 5. Rotation helpers ---

S_VECTOR4* QuatPow(S_VECTOR4* out, const S_VECTOR4* q, float exponent) {
  const float l = std::sqrt(q->x * q->x + q->y * q->y + q->z * q->z);
  // Too small a turn to divide by its length; it is returned unscaled.
  if (l < 0.000011920929f) {
    *out = *q;
    return out;
  }
  // atan2 gives half the rotation angle, which the exponent scales. A quarter turn has theta = 45
  // degrees; with exponent 0.25 it becomes 11.25, a turn of 22.5 degrees. All of q is read before
  // out is written, so both may be the same object.
  const float theta = std::atan2(l, q->w) * exponent;
  const float s = std::sin(theta) / l;
  *out = {q->x * s, q->y * s, q->z * s, std::cos(theta)};
  return out;
}

void ComputeColliderStepRotation(const S_MATRIX44* delta, S_MATRIX44* out, uint32_t steps,
                                 float inverseSteps) {
  S_MATRIX44 rotation;
  // Only rows 1 and 2 of delta are used; the third axis follows from them.
  MatrixFromYZRows(&rotation, &Row(*delta, 1), &Row(*delta, 2));
  pf::dx::Matrix m;
  static_assert(sizeof m == sizeof rotation);
  // The two matrix types are unrelated, so the bytes are copied rather than cast, and the
  // assertion keeps their sizes equal.
  std::memcpy(&m, &rotation, sizeof m);
  pf::dx::Quaternion dq;
  pf::dx::QuaternionRotationMatrix(&dq, &m);
  S_VECTOR4 q = {dq.x, dq.y, dq.z, dq.w};
  // w is rebuilt from the vector part below as a non-negative number; a
  // quaternion handed out with a negative scalar part is first turned to
  // its twin with a positive one, or the share would turn the other way.
  if (q.w < 0.0f) q = {-q.x, -q.y, -q.z, -q.w};
  const float r = q.x * q.x + q.y * q.y + q.z * q.z;
  // r is the squared sine of half the angle, so turns below roughly 0.11 degrees count as none.
  // The last sub-step takes the final matrix and makes up the difference.
  if (r <= 1e-6f) {
    q = {0.0f, 0.0f, 0.0f, 1.0f};
  } else {
    // Near a half turn rounding can bring r to 1 or more, and the square root in the other branch
    // would have no real value.
    if (1.0f - r <= 0.0f) {
      const float inverse = 1.0f / std::sqrt(r);
      q = {q.x * inverse, q.y * inverse, q.z * inverse, 0.0f};
    } else {
      q.w = std::sqrt(1.0f - r);
    }
    if (steps == 2) {
      // The exact half rotation: the square root of the quaternion.
      const float m2 = std::sqrt((q.w + 1.0f) * 0.5f);
      if (m2 > 1e-6f) {
        // Half-angle formulas: m2 is the new cosine, and the sine part is the old one divided by 2
        // m2. A quarter turn about z with w = 0.7071 gives m2 = 0.9239 and z = 0.3827, a turn of
        // 45 degrees.
        const float s = 0.5f / m2;
        q = {q.x * s, q.y * s, q.z * s, m2};
      } else {
        q = {q.x * 0.70710677f, q.y * 0.70710677f, q.z * 0.70710677f, 0.70710677f};
      }
    } else {
      QuatPow(&q, &q, inverseSteps);
    }
  }
  QuatToMatrix(out, &q);
}

}  // namespace hxgl
