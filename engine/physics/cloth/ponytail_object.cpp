/*
 * Simulates a chain of jointed segments hanging from a model node, in sub-steps of fixed length.
 * Create checks the descriptor and sizes one allocation, which the constructor divides up and
 * fills from the bind pose; Update then resets, steps or just follows the model. In a sub-step the
 * forces are gathered in one array and integrated into end velocities, the chain solver corrects
 * these to hold the rest lengths, collisions adjust them, and then the frames move from root to
 * tip. Joint k + 1 starts where joint k ends, and inverseFrame has to be refreshed after a frame
 * changes.
 */
#include "engine/physics/cloth/ponytail_object.h"

// Sections: joints, descriptor, joint kernels, creation and construction,
// update and step, forces, reset.

#include <bit>
#include <cmath>
#include <cstring>
#include <new>

#include "engine/core/math/matrix_product.h"
#include "engine/core/math/quaternion.h"
#include "engine/physics/cloth/cloth_kernels.h"
#include "engine/physics/cloth/cloth_particle_math.h"
#include "engine/physics/cloth/cloth_set.h"
#include "engine/physics/cloth/cloth_work_buffer.h"
#include "engine/scene/model_attachment.h"

namespace hxgl {

namespace {

using clothmath::kIdentity;
using clothmath::Unit;

using clothmath::Add;
using clothmath::Cross;
using clothmath::Dot;
using clothmath::Length;
using clothmath::Scale;
using clothmath::Sub;
using clothmath::WordFloat;

constexpr float kPi = 3.1415927f;
constexpr uint32_t kMaxJoints = 1024;
// Sub-steps one update runs at the most (a longer hitch drops the time
// beyond them).
constexpr uint32_t kMaxSubSteps = 64;
constexpr uint32_t kNoSlot = 0xFFFF;

void SetRow(S_MATRIX44* m, int r, const S_VECTOR4& v, float w) {
  m->m[r][0] = v.x;
  m->m[r][1] = v.y;
  m->m[r][2] = v.z;
  m->m[r][3] = w;
}

// The bind matrix of a node from variation 0's node map; the identity for
// a node the map does not hold (no bind record to read).
S_MATRIX44 BindMatrix(const CModelData* data, int32_t node) {
  const S_MESH_GROUP* group = data != nullptr ? data->GetGroup(0) : nullptr;
  const S_MODEL_SKELETON* skeleton = group != nullptr ? group->skeleton : nullptr;
  // A node of -1 becomes the largest unsigned value, so it fails the mapLength test below and gets
  // the identity.
  const uint32_t n = static_cast<uint32_t>(node);
  if (skeleton == nullptr || skeleton->nodeMap == nullptr || skeleton->bones == nullptr || n >= skeleton->mapLength) {
    return kIdentity;
  }
  const uint16_t slot = skeleton->nodeMap[n];
  if (slot == kNoSlot || slot >= skeleton->boneCount) return kIdentity;
  const S_MODEL_BONE& bone = skeleton->bones[slot];
  const S_VECTOR4 scale = {bone.scale[0], bone.scale[1], bone.scale[2], 1.0f};
  const S_VECTOR4 rotation = {bone.rotation[0], bone.rotation[1], bone.rotation[2], bone.rotation[3]};
  const S_VECTOR4 translation = {bone.translation[0], bone.translation[1], bone.translation[2], 1.0f};
  S_MATRIX44 out;
  MatrixFromScaleQuatTrans(&out, &scale, &rotation, &translation);
  return out;
}

// The rows of a chain system whose constraint k acts along unit(k), with
// right-hand side rhs(k); solved in place. False for a singular system.
template <typename UnitOf, typename Rhs>
bool SolveChainRows(const PonytailJoint* joints, uint32_t count, ClothTridiagonalRow* rows, bool pinned, UnitOf unit,
                    Rhs rhs) {
  // Constraint k ties the end of joint k to the end of joint k - 1, so its diagonal is the sum of
  // their inverse masses. Joint 0 starts at the fixed root, which adds nothing. Each unit is
  // worked out once and carried over to the next row as u.
  S_VECTOR4 u = unit(0);
  for (uint32_t k = 0; k < count; ++k) {
    const S_VECTOR4 next = k + 1 < count ? unit(k + 1) : S_VECTOR4{0, 0, 0, 0};
    const float mass = joints[k].inverseMass;
    const float before = k > 0 ? joints[k - 1].inverseMass : 0.0f;
    // A pinned end does not move: its own inverse mass drops out.
    rows[k].b = pinned && k + 1 == count && k > 0 ? before : before + mass;
    // The matrix is symmetric: row k - 1 has already worked out the same product of inverse mass
    // and unit directions. This copy must be taken before SolveTridiagonal, which overwrites c.
    rows[k].a = k > 0 ? rows[k - 1].c : 0.0f;
    rows[k].c = k + 1 < count ? -mass * Dot(u, next) : 0.0f;
    rows[k].d = rhs(k);
    u = next;
  }
  // A straight pinned chain is singular. With two joints of inverse mass 1 the rows have b = 1, 1
  // and off-diagonals -1, so the second pivot is 1 - 1 = 0 and the callers leave the velocities
  // alone.
  return SolveTridiagonal(rows, count);
}

}  // namespace

// ----------------------------------------------------------------- joints ---

S_VECTOR4 PonytailJoint::EndPoint() const {
  return {frame.m[3][0] + frame.m[0][0] * currentLength, frame.m[3][1] + frame.m[0][1] * currentLength,
          frame.m[3][2] + frame.m[0][2] * currentLength, 1.0f};
}

// Neither this nor Aim refreshes the inverse, so a caller that goes on to use inverseFrame has to
// call RefreshInverse itself.
void PonytailJoint::SetOrigin(const S_VECTOR4& p) {
  frame.m[3][0] = p.x;
  frame.m[3][1] = p.y;
  frame.m[3][2] = p.z;
  frame.m[3][3] = 1.0f;
}

void PonytailJoint::RefreshInverse() { MatrixInverseOrthonormal(&inverseFrame, &frame); }

// Points axis 0 at the target and turns the other two axes by the same rotation, which keeps the
// frame square without adding twist. The direction is taken from the current origin, so the origin
// must be set first.
void PonytailJoint::Aim(const S_VECTOR4& target) {
  const S_VECTOR4 d = Sub(target, Origin());
  const float length = Length(d);
  currentLength = length > 1e-6f ? length : 1e-6f;
  // Too close to the origin to give a direction: the axes stay.
  if (!(length > 1e-6f)) return;
  const S_VECTOR4 u = Scale(d, 1.0f / length);
  const S_VECTOR4 x = Axis(0);
  S_VECTOR4 q, y = Axis(1), z = Axis(2);
  QuatFromTwoVectors(&u, &x, &q);
  QuatRotateVec3(&y, &y, &q);
  QuatRotateVec3(&z, &z, &q);
  SetRow(&frame, 0, u, 0.0f);
  SetRow(&frame, 1, y, 0.0f);
  SetRow(&frame, 2, z, 0.0f);
}

// On entry *next is the segment's end, on return its new position. The joint's own origin must
// already have moved, because both the stretch limit and the new direction are measured from it.
void PonytailJoint::Advance(S_VECTOR4* next, float h, float stretchLimit) {
  const S_VECTOR4 origin = Origin();
  S_VECTOR4 p = {next->x + endVelocity.x * h, next->y + endVelocity.y * h, next->z + endVelocity.z * h, 1.0f};
  const S_VECTOR4 d = Sub(p, origin);
  const float length = Length(d);
  const float limit = restLength * stretchLimit;
  // The end is pulled back along its own direction. With a rest length of 10 and a limit of 1.2,
  // an end 15 away is scaled by 12 / 15 and lands 12 away; endVelocity itself is not changed.
  if (length > limit) p = clothmath::Point(Add(origin, Scale(d, limit / length)));
  Aim(p);
  S_MATRIX44 turned;
  // Twist turns the frame about the segment's own axis, so it comes after Aim has fixed that axis.
  MatrixPreRotateX(&turned, &frame, h * twistRate);
  frame = turned;
  RefreshInverse();
  *next = p;
}

void PonytailJoint::Integrate(const PonytailForce& force, float h) {
  // The damping is implicit: dividing by 1 + h x damping shrinks the rate towards zero and cannot
  // flip its sign, however strong the damping. With no torque, a rate of 3 and h x damping = 0.5
  // gives 2.
  twistRate = (twistRate + h * force.twistTorque * inverseTwistInertia) / (1.0f + h * twistDamping);
  clothmath::AddScaledTo(&endVelocity, force.force, h * inverseMass);
}

// Combines a spring on the rotation error with a damper on the relative turning speed. The twist
// part is returned and the bend part goes to *out as a vector across the segment; the callers
// choose the signs and turn the bend into forces.
float PonytailJoint::AngularResponse(const S_VECTOR4& p, const S_MATRIX44& error, S_VECTOR4* out, float twist,
                                     float h) const {
  const S_VECTOR4 r = RotationVectorFromMatrix(&error);
  // The cross product is perpendicular to the segment, so it holds no turning about axis 0; that
  // share is added through `twist`. inverseFrame brings the result into the joint's axes, where
  // the gains apply, and so must be up to date.
  S_VECTOR4 w = clothmath::TransformDirection(Cross(Axis(0), p), inverseFrame);
  w.x += twist;
  w.x /= 1.0f + h * implicitDamping[0];
  w.y /= 1.0f + h * implicitDamping[1];
  w.z /= 1.0f + h * implicitDamping[2];
  const float tx = springGains.x * r.x + dampingGains.x * w.x;
  const float ty = springGains.y * r.y + dampingGains.y * w.y;
  const float tz = springGains.z * r.z + dampingGains.z * w.z;
  *out = Add(Scale(Axis(1), ty), Scale(Axis(2), tz));
  return tx;
}

// ------------------------------------------------------------- descriptor ---

PonytailDescriptorView PonytailDescriptorView::From(const S_MODEL_PONYTAIL_RECORD* d) {
  // The view keeps pointers into the descriptor, and Reset and RefreshSkipMask read joint entries
  // through it later, so the descriptor must outlive the object.
  const uint32_t* w = d->words;
  PonytailDescriptorView v{};
  v.rootNode = static_cast<int32_t>(w[0]);
  v.tipNode = static_cast<int32_t>(w[1]);
  v.jointCount = w[2];
  v.groupCount = w[3];
  v.gravityScale = WordFloat(w[4]);
  v.airDrag = WordFloat(w[5]);
  v.sphereStiffness = WordFloat(w[6]);
  v.twistStiffness = WordFloat(w[7]);
  v.bendStiffnessY = WordFloat(w[8]);
  v.bendStiffnessZ = WordFloat(w[9]);
  v.stretchLimit = WordFloat(w[10]);
  v.collisionParameter = WordFloat(w[11]);
  v.baseRate = WordFloat(w[12]);
  // Word 13 packs byte-sized fields. A value of 0x05000104 gives subSteps 4, keepRelative 1 and
  // sphereBits 5; bits 16 to 23 are not read here.
  v.subSteps = static_cast<uint8_t>(w[13]);
  v.keepRelative = static_cast<uint8_t>(w[13] >> 8);
  v.sphereBits = static_cast<uint8_t>(w[13] >> 24);
  v.warmUpTime = WordFloat(w[14]);
  v.warmUpStep = WordFloat(w[15]);
  v.gustAmount = WordFloat(w[16]);
  v.gustRate = WordFloat(w[17]);
  v.joints = d->arrays[0];
  v.groups = reinterpret_cast<const uint32_t*>(d->arrays[1]);
  return v;
}

PonytailJointEntry PonytailDescriptorView::Joint(uint32_t k) const {
  PonytailJointEntry e;
  // The entries are copied out of a byte array, so their address need not be aligned for the
  // struct. k is not checked against jointCount.
  std::memcpy(&e, joints + sizeof(PonytailJointEntry) * k, sizeof e);
  return e;
}

// ---------------------------------------------------------- joint kernels ---

void SetPonytailBindFrames(PonytailJoint* joints, const PonytailDescriptorView& d, const CModelData* data) {
  // The order has to be root first, since each bind matrix is relative to the joint before and is
  // multiplied by that joint's finished frame. Twist rates and lengths are not touched; Reset sets
  // those itself.
  for (uint32_t k = 0; k < d.jointCount; ++k) {
    PonytailJoint& j = joints[k];
    const S_MATRIX44 bind = BindMatrix(data, d.Joint(k).node);
    if (k == 0) {
      j.frame = bind;
    } else {
      MatrixProduct(&j.frame, &bind, &joints[k - 1].frame);
    }
    j.RefreshInverse();
    j.endVelocity = {0, 0, 0, 0};
  }
}

void SetUpPonytailJoints(PonytailJoint* joints, const PonytailDescriptorView& d, const CModelData* data,
                         float airDrag) {
  const uint32_t n = d.jointCount;
  if (n == 0) return;
  float meanA = 0, meanB = 0;
  for (uint32_t k = 0; k < n; ++k) {
    meanA += d.Joint(k).halfWidthA;
    meanB += d.Joint(k).halfWidthB;
  }
  meanA /= static_cast<float>(n);
  meanB /= static_cast<float>(n);
  // Very thin joints are raised to half the mean width, and the mean counts as at least 1. A mean
  // of 4 gives a floor of 2, a mean of 0.4 a floor of 0.5, so the divisions by width below cannot
  // meet zero.
  const float floorA = (meanA > 1.0f ? meanA : 1.0f) * 0.5f;
  const float floorB = (meanB > 1.0f ? meanB : 1.0f) * 0.5f;
  SetPonytailBindFrames(joints, d, data);
  for (uint32_t k = 0; k < n; ++k) {
    const PonytailJointEntry e = d.Joint(k);
    PonytailJoint& j = joints[k];
    j.restLength = e.restLength;
    j.halfWidthA = e.halfWidthA > floorA ? e.halfWidthA : floorA;
    j.halfWidthB = e.halfWidthB > floorB ? e.halfWidthB : floorB;
    j.currentLength = e.restLength;
    const float a = j.halfWidthA, b = j.halfWidthB;
    // Mass is the area of an ellipse with these half widths, and the twist inertia is that mass
    // times (a² + b²) / 4. Length plays no part. For a = b = 1 the inverses are about 0.318 and
    // 0.637.
    j.inverseMass = 1.0f / (kPi * a * b);
    j.inverseTwistInertia = 4.0f / (kPi * a * b * (a * a + b * b));
    // Inertias averaged with the joint before (the root's own for joint 0).
    const float averageTwist =
        k == 0 ? 1.0f / j.inverseTwistInertia : 2.0f / (j.inverseTwistInertia + joints[k - 1].inverseTwistInertia);
    // This is a harmonic mean, which leans towards the lighter joint: masses 1 and 3 give 2 / (1 +
    // 1/3) = 1.5, not 2.
    const float averageMass = k == 0 ? 1.0f / j.inverseMass : 2.0f / (j.inverseMass + joints[k - 1].inverseMass);
    j.springGains = {d.twistStiffness * averageTwist * 98.0f, d.bendStiffnessY * averageMass * 98.0f,
                     d.bendStiffnessZ * averageMass * 98.0f, 1.0f};
    // The damping of each joint uses the root's stiffness with the joint's own averaged inertia,
    // in the critical damping form 2√(mk). For joint 0 the reference reads the gains assigned just
    // above, so that assignment must stay first.
    const S_VECTOR4& k0 = joints[0].springGains;
    j.dampingGains = {std::sqrt(4.0f * averageTwist * k0.x), std::sqrt(4.0f * averageMass * k0.y),
                      std::sqrt(4.0f * averageMass * k0.z), 1.0f};
    j.twistDamping = 4.0f * airDrag * j.inverseMass;
    j.twistRate = 0.0f;
    j.nodeIndex = e.node;
  }
  // Turns the damping gains into rates by multiplying with the inverse inertias, and keeps twice
  // the larger rate of the joint and the one before it. AngularResponse divides by 1 + h x this,
  // so a stiff damper on a light joint does not overshoot.
  for (uint32_t k = 0; k < n; ++k) {
    for (int axis = 0; axis < 3; ++axis) {
      float largest = 0.0f;
      for (uint32_t i = k > 0 ? k - 1 : 0; i <= k; ++i) {
        const PonytailJoint& j = joints[i];
        const float value = axis == 0   ? j.dampingGains.x * j.inverseTwistInertia
                            : axis == 1 ? j.dampingGains.y * j.inverseMass
                                        : j.dampingGains.z * j.inverseMass;
        if (value > largest) largest = value;
      }
      joints[k].implicitDamping[axis] = 2.0f * largest;
    }
  }
}

// Adds to forces that must already be filled in. Each joint is compared with the one before it,
// the root with its rest pose, and the response goes to the neighbours with opposite signs so that
// the bending does not push the chain as a whole.
void ApplyPonytailBending(const S_MATRIX44& rootRestFrame, const PonytailJoint* joints, uint32_t count,
                          PonytailForce* forces, float h, const S_MATRIX44* relative) {
  if (count == 0) return;
  S_MATRIX44 error;
  S_VECTOR4 r;
  // rootRestFrame holds the inverse of the root's bind frame, so the product is the turn away from
  // rest. The root's response counts double.
  MatrixProduct(&error, &joints[0].frame, &rootRestFrame);
  const float root = joints[0].AngularResponse(joints[0].endVelocity, error, &r, joints[0].twistRate, h);
  forces[0].twistTorque -= 2.0f * root;
  clothmath::AddScaledTo(&forces[0].force, Cross(r, joints[0].Axis(0)), -2.0f);
  for (uint32_t k = 1; k < count; ++k) {
    const PonytailJoint& j = joints[k];
    const PonytailJoint& before = joints[k - 1];
    // With relative matrices the product is the identity when the two joints stand as they did in
    // the bind pose, so the chain returns to its modelled curve. Without them it is the identity
    // when both frames line up, so the chain tends to straighten.
    if (relative != nullptr) {
      S_MATRIX44 kept;
      MatrixProduct(&kept, &j.frame, &relative[k - 1]);
      MatrixProduct(&error, &kept, &before.inverseFrame);
    } else {
      MatrixProduct(&error, &j.frame, &before.inverseFrame);
    }
    const S_VECTOR4 p = Sub(j.endVelocity, before.endVelocity);
    const float twist = j.AngularResponse(p, error, &r, j.twistRate - before.twistRate, h);
    forces[k].twistTorque -= twist;
    forces[k - 1].twistTorque += twist;
    const S_VECTOR4 fk = Cross(r, j.Axis(0));
    clothmath::AddScaledTo(&forces[k].force, fk, -1.0f);
    clothmath::AddScaledTo(&forces[k - 1].force, fk, 1.0f);
    // The opposite turn acts on the segment before, whose ends are those of joints k - 1 and k -
    // 2. For k = 1 that segment starts at the fixed root, which takes the reaction, so there is no
    // force to store.
    const S_VECTOR4 fb = Cross(r, before.Axis(0));
    clothmath::AddScaledTo(&forces[k - 1].force, fb, -1.0f);
    if (k >= 2) clothmath::AddScaledTo(&forces[k - 2].force, fb, 1.0f);
  }
}

// Changes the end velocities so that the segments, predicted h ahead, come back to about their
// rest lengths. Positions stay as they are until AdvanceChain. All segments are solved together,
// since moving one end changes two lengths.
void SolvePonytailChain(PonytailJoint* joints, uint32_t count, ClothTridiagonalRow* rows, float h, bool pinned) {
  if (count == 0 || !(h > 0.0f)) return;
  // The predicted segment of joint k after h.
  auto segment = [&](uint32_t k) {
    const PonytailJoint& j = joints[k];
    S_VECTOR4 v = j.endVelocity;
    if (k > 0) v = Sub(v, joints[k - 1].endVelocity);
    return Add(Scale(j.Axis(0), j.currentLength), Scale(v, h));
  };
  auto unit = [&](uint32_t k) {
    const S_VECTOR4 s = segment(k);
    const float length = Length(s);
    // A prediction shorter than 0.001 gives no usable direction, so the present axis stands in.
    return length < 0.001f ? joints[k].Axis(0) : Scale(s, 1.0f / length);
  };
  if (count == 1) {
    // A single pinned joint has both ends fixed, so no velocity can correct its length.
    if (pinned) return;
    PonytailJoint& j = joints[0];
    const S_VECTOR4 s = segment(0);
    const float ss = Dot(s, s);
    if (ss < 1e-6f) {
      // The predicted segment has collapsed to almost nothing; adding currentLength / h along the
      // axis predicts the present segment again.
      clothmath::AddScaledTo(&j.endVelocity, j.Axis(0), j.currentLength / h);
    } else {
      const float length = std::sqrt(ss);
      // Example: a rest length of 10, a predicted 12 and h = 0.5 give a factor of -1/3, a speed
      // change of 4 backwards, which over h shortens the segment by 2.
      clothmath::AddScaledTo(&j.endVelocity, s, (j.restLength - length) / h / length);
    }
    return;
  }
  const bool solved = SolveChainRows(joints, count, rows, pinned, unit, [&](uint32_t k) {
    return (Length(segment(k)) - joints[k].restLength) / h;
  });
  if (!solved) return;
  // From the tip down, so that each unit is taken from velocities not yet
  // changed; the one above is carried along.
  S_VECTOR4 above = {0, 0, 0, 0};
  for (uint32_t k = count; k-- > 0;) {
    const S_VECTOR4 u = unit(k);
    const float next = k + 1 < count ? rows[k + 1].d : 0.0f;
    // A pinned end keeps its velocity, but its unit is still carried up so that the joint before
    // receives the reaction.
    if (!(pinned && k + 1 == count)) {
      const S_VECTOR4 impulse = Sub(Scale(u, rows[k].d), Scale(above, next));
      clothmath::AddScaledTo(&joints[k].endVelocity, impulse, -joints[k].inverseMass);
    }
    above = u;
  }
}

void RemovePonytailStretchSpeed(PonytailJoint* joints, uint32_t count, ClothTridiagonalRow* rows, bool pinned) {
  if (count == 0) return;
  if (count == 1) {
    // A lone joint loses just the part of its speed that would shorten the segment; outward speed
    // stays.
    if (!pinned) ClampBackwardSpeed(joints[0].endVelocity, joints[0], &joints[0].endVelocity);
    return;
  }
  // Makes the relative speed along each axis zero after the frames have moved. The axes do not
  // depend on the velocities, so unlike in SolvePonytailChain the results can be applied in either
  // direction.
  const bool solved = SolveChainRows(
      joints, count, rows, pinned, [&](uint32_t k) { return joints[k].Axis(0); },
      [&](uint32_t k) {
        const S_VECTOR4 x = joints[k].Axis(0);
        if (k == 0) return Dot(x, joints[0].endVelocity);
        // A pinned end counts as standing still, so just the motion of the joint before is left in
        // the relative speed.
        if (pinned && k + 1 == count) return -Dot(x, joints[k - 1].endVelocity);
        return Dot(x, Sub(joints[k].endVelocity, joints[k - 1].endVelocity));
      });
  if (!solved) return;
  for (uint32_t k = 0; k < count; ++k) {
    if (pinned && k + 1 == count) break;
    const float next = k + 1 < count ? rows[k + 1].d : 0.0f;
    const S_VECTOR4 above = k + 1 < count ? joints[k + 1].Axis(0) : S_VECTOR4{0, 0, 0, 0};
    const S_VECTOR4 impulse = Sub(Scale(joints[k].Axis(0), rows[k].d), Scale(above, next));
    clothmath::AddScaledTo(&joints[k].endVelocity, impulse, -joints[k].inverseMass);
  }
}

void ClampBackwardSpeed(const S_VECTOR4& velocity, const PonytailJoint& joint, S_VECTOR4* out) {
  const S_VECTOR4 x = joint.Axis(0);
  const float c = Dot(x, velocity);
  // The copy lets `velocity` and `out` be the same vector, as RemovePonytailStretchSpeed passes
  // them.
  S_VECTOR4 v = velocity;
  if (c < 0.0f) clothmath::AddScaledTo(&v, x, -c);
  *out = v;
}

// Replaces the end velocities with those that carry each end, in one step of h, onto a chain of
// rest-length segments. A root of rest length 10 stretched to 13 with h = 0.1 gets -30 along its
// axis, which moves its end back by 3. An h of zero gives zero velocities.
void StraightenPonytailChain(PonytailJoint* joints, uint32_t count, float h, const S_VECTOR4& tip) {
  if (count == 0) return;
  const float k = h > 0.0f ? 1.0f / h : 0.0f;
  PonytailJoint& root = joints[0];
  root.endVelocity = Scale(root.Axis(0), (root.restLength - root.currentLength) * k);
  S_VECTOR4 p = Add(root.Origin(), Scale(root.Axis(0), root.restLength));
  // p is the planned end of the joint before. Each call moves it one rest length towards where
  // this segment ends now, so corrections made nearer the root carry on down the chain.
  auto stepTowards = [&](const PonytailJoint& j, const S_VECTOR4& target) {
    const S_VECTOR4 d = Sub(target, p);
    const float dd = Dot(d, d);
    p = Add(p, dd > 1e-6f ? Scale(d, j.restLength / std::sqrt(dd)) : Scale(j.Axis(0), j.restLength));
  };
  for (uint32_t j = 1; j + 1 < count; ++j) {
    const S_VECTOR4 end = joints[j + 1].Origin();
    stepTowards(joints[j], end);
    joints[j].endVelocity = Scale(Sub(p, end), k);
  }
  if (count >= 2) {
    stepTowards(joints[count - 1], tip);
    joints[count - 1].endVelocity = Scale(Sub(p, tip), k);
  }
}

void CollidePonytailJoints(PonytailJoint* joints, uint32_t count, ClothCollider* colliders, uint32_t colliderCount,
                           ClothContactScratch* scratch, S_VECTOR4* ends, float h, float friction, S_VECTOR4* tip,
                           bool pinned) {
  if (count == 0 || !(h > 0.0f)) return;
  // Segment k ends at the origin of joint k + 1, the last at the tip (a
  // pinned tip does not collide).
  const uint32_t endCount = pinned ? count - 1 : count;
  // `ends` must hold 2 x count vectors: the present ends first, then the ends predicted from the
  // velocities.
  S_VECTOR4* previous = ends;
  S_VECTOR4* predicted = ends + count;
  for (uint32_t k = 0; k < endCount; ++k) {
    const S_VECTOR4 e = k + 1 < count ? joints[k + 1].Origin() : clothmath::Point(*tip);
    previous[k] = e;
    predicted[k] = clothmath::Point(Add(e, Scale(joints[k].endVelocity, h)));
  }
  CollideClothParticles(colliderCount, 0, endCount, previous, predicted, scratch, friction, colliders, true);
  for (uint32_t k = 0; k < endCount; ++k) {
    // A zero w marks an end that the collision pass left without a contact, so its velocity and
    // position stay as they were.
    if (scratch[k].position.w == 0.0f) continue;
    // The contact may have moved both points, so the velocity is rebuilt from their difference and
    // the starting point is written back. The axes and lengths do not match the moved origins
    // until AdvanceChain aims the joints again.
    joints[k].endVelocity = Scale(Sub(predicted[k], previous[k]), 1.0f / h);
    if (k + 1 < count) {
      joints[k + 1].SetOrigin(previous[k]);
      joints[k + 1].RefreshInverse();
    } else {
      *tip = clothmath::Point(previous[k]);
    }
  }
}

void ResolvePonytailContacts(PonytailJoint* joints, uint32_t count, ClothCollider* colliders, uint32_t colliderCount,
                             const S_VECTOR4& tip, bool pinned) {
  if (count == 0) return;
  S_VECTOR4 t = clothmath::Point(tip);
  for (uint32_t c = 0; c < colliderCount; ++c) {
    ClothCollider* collider = &colliders[c];
    // Colliders with a negative or NaN velocityScale are passed over before they are advanced.
    if (!(collider->velocityScale >= 0.0f)) continue;
    AdvanceCollider(collider);
    // The root's own origin is not resolved because it is attached to the model. Results are
    // stored at once, so the next collider starts from the positions this one left.
    for (uint32_t k = 0; k + 1 < count; ++k) {
      PonytailJoint& next = joints[k + 1];
      S_VECTOR4 origin = next.Origin();
      const S_VECTOR4 direction = next.Axis(1);
      ResolveClothContacts(1, 0, 1, &origin, &direction, collider, false);
      next.SetOrigin(origin);
      next.RefreshInverse();
    }
    if (!pinned) {
      PonytailJoint& last = joints[count - 1];
      const S_VECTOR4 direction = last.Axis(1);
      ResolveClothContacts(1, 0, 1, &t, &direction, collider, false);
      last.Aim(t);
      last.RefreshInverse();
    }
  }
}

// ----------------------------------------------- creation and construction ---

CPonytailObject* CPonytailObject::Create(ClothSet* set, const S_MODEL_PONYTAIL_RECORD* descriptor, CModelData* data,
                                         IModelAttachment* owner, CModelData* subData) {
  if (set == nullptr || descriptor == nullptr) return nullptr;
  const PonytailDescriptorView view = PonytailDescriptorView::From(descriptor);
  const uint32_t n = view.jointCount;
  if (n == 0 || n > kMaxJoints || view.joints == nullptr) return nullptr;
  if (view.groupCount > 0 && view.groups == nullptr) return nullptr;
  // The rate is sub-steps per second and Step takes h = 1 / rate, so zero, negative, NaN and
  // infinite rates are refused here.
  const float rate = static_cast<float>(view.subSteps) * view.baseRate;
  if (!(rate > 0.0f) || !std::isfinite(rate)) return nullptr;
  for (uint32_t k = 0; k < n; ++k) {
    const PonytailJointEntry e = view.Joint(k);
    // Rest lengths are divided by later and must be positive. The widths need only be finite,
    // since SetUpPonytailJoints raises small ones to a floor.
    if (!(e.restLength > 0.0f) || !std::isfinite(e.restLength)) return nullptr;
    if (!std::isfinite(e.halfWidthA) || !std::isfinite(e.halfWidthB)) return nullptr;
  }
  const bool relative = view.keepRelative != 0 && n >= 2;
  // Only the low four bits choose spheres; sphereBits 5 gives two.
  const uint32_t spheres = view.sphereStiffness > 0.0f ? std::popcount(uint32_t{view.sphereBits} & 15u) : 0u;
  const uint32_t header = RoundUp16(sizeof(CPonytailObject));
  // These sizes and conditions must match the way the constructor divides the memory: joints,
  // relative matrices, tip matrix, spheres. Three joints with relative matrices and a tip need 2 x
  // 64 + 64 = 192 bytes beyond the joints. The sum is 64-bit so that it does not wrap.
  const uint64_t derived = uint64_t{header} + RoundUp16(sizeof(PonytailJoint) * uint64_t{n}) +
                           (relative ? 64ull * (n - 1) : 0ull) + (view.tipNode != -1 ? 64ull : 0ull) +
                           RoundUp16(sizeof(PonytailSphere) * uint64_t{spheres});
  return CreateKind<CPonytailObject>(set, derived, view.groupCount, view.groups, data, descriptor, view, data,
                                     owner, subData);
}

CPonytailObject::CPonytailObject(uint32_t size, uint32_t derivedSize, ClothSet* set,
                                 const S_MODEL_PONYTAIL_RECORD* d, const PonytailDescriptorView& v, CModelData* data,
                                 IModelAttachment* ownerModel, CModelData* subData, uint8_t* arrays)
    : CClothBaseObject(size, derivedSize, set, data, ownerModel, v.rootNode, subData), descriptor(d), view(v) {
  const uint32_t n = v.jointCount;
  rate = static_cast<float>(v.subSteps) * v.baseRate;
  airDrag = v.airDrag * 30.0f;
  warmUpTime = v.warmUpTime;
  warmUpStep = v.warmUpStep;
  collisionParameter = v.collisionParameter;
  stretchLimit = v.stretchLimit;
  gustAmount = v.gustAmount;
  gustRate = v.gustRate;

  jointCount = n;
  joints = reinterpret_cast<PonytailJoint*>(arrays);
  std::memset(static_cast<void*>(joints), 0, sizeof(PonytailJoint) * n);
  arrays += RoundUp16(sizeof(PonytailJoint) * uint64_t{n});
  if (v.keepRelative != 0 && n >= 2) {
    relativeMatrices = reinterpret_cast<S_MATRIX44*>(arrays);
    arrays += 64u * (n - 1);
  }
  if (v.tipNode != -1) {
    tipMatrix = reinterpret_cast<S_MATRIX44*>(arrays);
    arrays += 64u;
  }
  spheres = reinterpret_cast<PonytailSphere*>(arrays);

  SelectAttachmentGroups(v.groupCount, v.groups);
  SetUpPonytailJoints(joints, v, data, airDrag);
  // Taken while the joints still stand in the bind pose that SetUpPonytailJoints gave them. There
  // is one matrix per neighbouring pair, which ApplyPonytailBending looks up as k - 1.
  for (uint32_t k = 0; relativeMatrices != nullptr && k + 1 < n; ++k) {
    MatrixProduct(&relativeMatrices[k], &joints[k + 1].inverseFrame, &joints[k].frame);
  }
  gravity = {0.0f, -v.gravityScale * 980.0f, 0.0f, 0.0f};

  const PonytailJoint& root = joints[0];
  if (v.sphereStiffness > 0.0f) {
    const float length = root.restLength, w = root.inverseMass;
    const float k = v.sphereStiffness * 4900.0f / (w * length);
    // c equals √(km) / 2 for the mass m = 1 / w, a quarter of the critical damping.
    const float c = std::sqrt(k / (4.0f * w));
    // The centres lie one root length from the root's origin, to its sides. The resting end is
    // then √2 x length from each centre, which is exactly the radius, so there is no push at rest
    // and a swing towards a centre enters its sphere.
    const S_VECTOR4 offsets[4] = {Scale(root.Axis(1), length), Scale(root.Axis(1), -length),
                                  Scale(root.Axis(2), -length), Scale(root.Axis(2), length)};
    for (uint32_t bit = 0; bit < 4; ++bit) {
      if ((v.sphereBits & (1u << bit)) == 0) continue;
      spheres[sphereCount++] = {clothmath::Point(Add(root.Origin(), offsets[bit])), 0, k, c, length * 1.4142135f};
    }
  }
  // This has to be the bind pose's inverse, copied before any step turns the root.
  rootRestFrame = root.inverseFrame;

  if (tipMatrix != nullptr) {
    const PonytailJoint& last = joints[n - 1];
    if (v.tipNode == v.rootNode || ownerModel == nullptr) {
      *tipMatrix = last.frame;
    } else {
      // Expresses the last joint's bind frame relative to the tip node, so that multiplying by the
      // node's current matrix later gives where the end should be held.
      S_MATRIX44 rootState, tipState, tipInverse = kIdentity, placed;
      ownerModel->GetNodeState(static_cast<uint32_t>(v.rootNode), &rootState);
      ownerModel->GetNodeState(static_cast<uint32_t>(v.tipNode), &tipState);
      MatrixInverseAffine(&tipState, &tipInverse);
      MatrixProduct(&placed, &last.frame, &rootState);
      MatrixProduct(tipMatrix, &placed, &tipInverse);
    }
    // The tip matrix's origin is the end of the last segment.
    for (int c = 0; c < 3; ++c) tipMatrix->m[3][c] += tipMatrix->m[0][c] * last.restLength;
  }

  // The two costs mirror the nested pushes in Step: one block for colliders, forces, contacts and
  // ends, then the rows. The attachment capacity is used rather than the present count. A change
  // to the pushes in Step needs the same change here.
  const uint32_t attachments = GetAttachmentCapacity();
  scratchReservation =
      ClothWorkBuffer::PushCost(static_cast<uint32_t>(sizeof(ClothCollider)) * attachments + 112u * n) +
      ClothWorkBuffer::PushCost(16u * n + 16u);
  countsAsWorkBufferUser = set->ReserveScratch(scratchReservation);
}

void CPonytailObject::RefreshSkipMask() {
  CClothBaseObject::RefreshSkipMask();
  if (view.tipNode != -1) MarkNodeSkips(view.tipNode);
  for (uint32_t k = 0; k < view.jointCount; ++k) MarkNodeSkips(view.Joint(k).node);
}

// -------------------------------------------------------- update and step ---

void CPonytailObject::Update(float dt, const ClothPoseSnapshot* snapshot) {
  // A pending reset is acted on only when time passes. With dt = 0 the chain just follows its
  // frame, and its tip where it has one to follow.
  if (dt > 0.0f && (GetFlags() & CLOTH_FLAG_RESET) != 0) {
    Reset(snapshot, false);
  } else if (dt > 0.0f && solverMode != 0) {
    Step(dt, snapshot);
  } else {
    FollowFrame(snapshot, dt);
    if (FollowsTip()) FollowTip(snapshot, dt);
  }
}

void CPonytailObject::TipNodeMatrix(const ClothPoseSnapshot* snapshot, S_MATRIX44* out) const {
  *out = kIdentity;
  // When a snapshot is given the owner is not asked, even if the snapshot has no slot for the
  // node; the identity is then returned.
  if (snapshot != nullptr) {
    S_MATRIX44* palette = nullptr;
    const int32_t slot = SnapshotPaletteSlot(snapshot, view.tipNode, &palette);
    if (slot >= 0) MatrixAffineCopy(out, &palette[slot]);
  } else if (owner != nullptr) {
    owner->GetNodeMatrix(static_cast<uint32_t>(view.tipNode), out);
  }
}

S_VECTOR4 CPonytailObject::TipTarget(const ClothPoseSnapshot* snapshot) const {
  S_MATRIX44 node;
  TipNodeMatrix(snapshot, &node);
  const S_VECTOR4 origin = {tipMatrix->m[3][0], tipMatrix->m[3][1], tipMatrix->m[3][2], 1.0f};
  // The point goes from the tip node to the world and then into the cloth's own space, where the
  // joints live.
  return clothmath::TransformPoint(clothmath::TransformPoint(origin, node), inverseWorldMatrix);
}

void CPonytailObject::FollowTip(const ClothPoseSnapshot* snapshot, float dt) {
  if (tipMatrix == nullptr || jointCount == 0) return;
  PonytailJoint& last = joints[jointCount - 1];
  const S_VECTOR4 target = TipTarget(snapshot);
  // With no time passing there is no speed to work out, so just the pose changes and endVelocity
  // stays.
  if (dt == 0.0f) {
    last.Aim(target);
    last.RefreshInverse();
    return;
  }
  const S_VECTOR4 oldVelocity = last.endVelocity;
  // The speed is measured from the old end point, so it must be taken before Aim moves that end.
  const S_VECTOR4 velocity = Scale(Sub(target, last.EndPoint()), 1.0f / dt);
  last.Aim(target);
  last.RefreshInverse();
  last.endVelocity = velocity;
  const S_VECTOR4 acceleration = Scale(Sub(oldVelocity, velocity), 1.0f / dt);
  CheckLinearLimit(&acceleration);
}

void CPonytailObject::AdvanceChain(float h, S_VECTOR4* tip, bool pinned) {
  const uint32_t n = jointCount;
  // Runs from root to tip because each joint needs its new origin before it advances. The origin
  // of joint k + 1 is also the end of joint k, which is how a position corrected by a collision
  // gets into the move.
  for (uint32_t k = 0; k + 1 < n; ++k) {
    S_VECTOR4 next = joints[k + 1].Origin();
    joints[k].Advance(&next, h, stretchLimit);
    joints[k + 1].SetOrigin(next);
  }
  PonytailJoint& last = joints[n - 1];
  if (!pinned) {
    last.Advance(tip, h, stretchLimit);
    return;
  }
  // A pinned joint is aimed at the pin whatever its velocity, and its length is not limited here;
  // the overstretch test in Step acts on it in the next sub-step.
  last.Aim(*tip);
  S_MATRIX44 turned;
  MatrixPreRotateX(&turned, &last.frame, h * last.twistRate);
  last.frame = turned;
  last.RefreshInverse();
}

void CPonytailObject::Step(float dt, const ClothPoseSnapshot* snapshot) {
  const uint32_t n = jointCount;
  ClothFrameMotion motion;
  bool teleported = false;
  // When no frame motion is to be had, the chain starts again from the bind pose instead of being
  // stepped.
  if (!ComputeFrameMotion(snapshot, &motion, dt, 1.0f / dt, &teleported)) {
    Reset(snapshot, teleported);
    return;
  }
  const float h = 1.0f / rate;
  const uint32_t stepCount = clothmath::TakeDueSteps(rate, &timeRemainder, dt, kMaxSubSteps);
  if (stepCount == 0) return;
  // The tip and the colliders are given the time really simulated, not dt. At a rate of 120 with 3
  // steps due that is 0.025 seconds.
  const float stepped = static_cast<float>(stepCount) * h;
  if (FollowsTip()) FollowTip(snapshot, stepped);

  ClothWorkBuffer* buffer = clothSet->workBuffer;
  const bool colliding = HasActiveAttachments();
  const uint32_t colliderCount = colliding ? GetAttachmentCount() : 0;
  const uint32_t colliderBytes = static_cast<uint32_t>(sizeof(ClothCollider)) * colliderCount;
  // When nothing collides no room is reserved for contacts and ends, so the `contacts` and `ends`
  // pointers set below lie past the block and may be used only under `colliding`.
  const uint32_t contactBytes = colliding ? (static_cast<uint32_t>(sizeof(ClothContactScratch)) + 32u) * n : 0u;
  auto* block =
      buffer != nullptr ? static_cast<uint8_t*>(buffer->Push(colliderBytes + 32u * n + contactBytes)) : nullptr;
  if (block == nullptr) return;
  auto* colliders = reinterpret_cast<ClothCollider*>(block);
  auto* forces = reinterpret_cast<PonytailForce*>(block + colliderBytes);
  auto* contacts = reinterpret_cast<ClothContactScratch*>(block + colliderBytes + 32u * n);
  auto* ends = reinterpret_cast<S_VECTOR4*>(block + colliderBytes + 32u * n + sizeof(ClothContactScratch) * n);
  if (colliding) PrepareColliders(snapshot, colliders, stepped, stepCount);
  // The rows are a second push on top of the first block. If it fails, that block must be popped
  // before leaving, or the shared stack would stay raised.
  auto* rows = static_cast<ClothTridiagonalRow*>(buffer->Push(16u * n + 16u));
  if (rows == nullptr) {
    buffer->Pop();
    return;
  }

  const bool pinned = Pinned();
  S_VECTOR4 tip = joints[n - 1].EndPoint();
  S_MATRIX44 tipFrame = kIdentity;
  if (pinned) {
    S_MATRIX44 node, placed;
    TipNodeMatrix(snapshot, &node);
    MatrixProduct(&placed, tipMatrix, &node);
    MatrixProduct(&tipFrame, &placed, &inverseWorldMatrix);
  }
  for (uint32_t s = 0; s < stepCount; ++s) {
    bool overstretched = false;
    // One joint past the limit puts the whole chain into recovery for this sub-step; forces and
    // simulatedTime are left out of it.
    for (uint32_t k = 0; k < n && !overstretched; ++k) {
      overstretched = joints[k].currentLength > joints[k].restLength * stretchLimit;
    }
    if (overstretched) {
      // Pulled back to the rest lengths instead of feeling forces.
      for (uint32_t k = 0; k < n; ++k) {
        joints[k].twistRate = 0.0f;
        // With the velocities cleared, the pinned solve yields just the length corrections.
        // StraightenPonytailChain overwrites the velocities itself, so a free chain needs no
        // clearing.
        if (pinned) joints[k].endVelocity = {0, 0, 0, 0};
      }
      if (pinned) {
        SolvePonytailChain(joints, n, rows, h, true);
      } else {
        StraightenPonytailChain(joints, n, h, tip);
      }
    } else {
      simulatedTime += h;
      // This call assigns the forces and the ones after it add to them, so it must come first.
      AddJointForces(forces, motion);
      AddSphereForces(forces);
      ApplyPonytailBending(rootRestFrame, joints, n, forces, h, relativeMatrices);
      if (pinned) ApplyTipSpring(forces, tipFrame, h);
      for (uint32_t k = 0; k + 1 < n; ++k) joints[k].Integrate(forces[k], h);
      PonytailJoint& last = joints[n - 1];
      if (pinned) {
        // Its end stays on the pin: only the twist integrates.
        PonytailForce twistOnly = forces[n - 1];
        twistOnly.force = {0, 0, 0, 0};
        last.Integrate(twistOnly, h);
      } else {
        last.Integrate(forces[n - 1], h);
      }
      // Solving after integration corrects the velocities that already contain this sub-step's
      // forces, so the lengths hold for the positions about to be reached.
      SolvePonytailChain(joints, n, rows, h, pinned);
    }
    // Contacts come after the length solve so that the solver cannot push an end back into a
    // collider before the frames move.
    if (colliding) {
      CollidePonytailJoints(joints, n, colliders, colliderCount, contacts, ends, h, collisionParameter, &tip, pinned);
    }
    AdvanceChain(h, &tip, pinned);
    RemovePonytailStretchSpeed(joints, n, rows, pinned);
    // Carries the frame's motion forward to the next sub-step. Drag uses velocity minus
    // externalForce, so without gusts taking acceleration x h from the latter has the same effect
    // as adding it to the velocity.
    clothmath::AddScaledTo(&motion.externalForce, motion.linearAcceleration, -h);
    clothmath::AddScaledTo(&motion.angularVelocity, motion.angularAcceleration, h);
  }
  buffer->Pop();
  buffer->Pop();
  // Repeated small rotations let the axes drift, while RefreshInverse relies on them being
  // orthonormal. Axis 0 keeps its direction and the other two are rebuilt around it.
  for (uint32_t k = 0; k < n; ++k) {
    PonytailJoint& j = joints[k];
    const S_VECTOR4 x = Unit(j.Axis(0));
    const S_VECTOR4 y = Unit(Cross(j.Axis(2), x));
    const S_VECTOR4 z = Unit(Cross(x, y));
    SetRow(&j.frame, 0, x, 0.0f);
    SetRow(&j.frame, 1, y, 0.0f);
    SetRow(&j.frame, 2, z, 0.0f);
    j.frame.m[3][3] = 1.0f;
    j.RefreshInverse();
  }
}

// ----------------------------------------------------------------- forces ---

void CPonytailObject::AddJointForces(PonytailForce* forces, const ClothFrameMotion& motion) const {
  const S_VECTOR4& omega = motion.angularVelocity;
  const S_VECTOR4& wind = motion.externalForce;
  // Moves the noise pattern along with the wind in world space, so gusts travel down the chain as
  // simulatedTime grows.
  const S_VECTOR4 gustOrigin = Scale(clothmath::TransformDirection(wind, worldMatrix), -simulatedTime);
  const bool gusts = Dot(wind, wind) > 1e-6f && gustAmount > 0.0f;
  for (uint32_t k = 0; k < jointCount; ++k) {
    const PonytailJoint& j = joints[k];
    S_VECTOR4 w = wind;
    if (gusts) {
      const S_VECTOR4 at =
          Scale(Add(clothmath::TransformPoint(j.Origin(), worldMatrix), gustOrigin), gustRate * 0.01f);
      const float e = GradientNoise3(at.x, at.y, at.z);
      // Strengthening may use the full amount, but weakening is capped at 1. For e = -1 and an
      // amount of 3 the factor is 1 - 1 = 0, where the uncapped amount would give -2 and reverse
      // the wind.
      const float t = e >= 0.0f ? gustAmount : (gustAmount < 1.0f ? gustAmount : 1.0f);
      w = Scale(w, 1.0f + e * t);
    }
    const S_VECTOR4 x = j.EndPoint();
    const S_VECTOR4& v = j.endVelocity;
    // The joints are simulated in the moving frame of the model, so the frame's own motion appears
    // as extra accelerations: here gravity less the linear acceleration and the Euler term, then
    // the centrifugal and Coriolis terms.
    S_VECTOR4 f = Sub(motion.gravityMinusAcceleration, Cross(motion.angularAcceleration, x));
    f = Sub(f, Cross(omega, Cross(omega, x)));
    f = Sub(f, Scale(Cross(omega, v), 2.0f));
    const S_VECTOR4 r = Sub(Add(Add(motion.velocity, Cross(omega, x)), v), w);
    const S_VECTOR4 y = j.Axis(1), z = j.Axis(2);
    // Speed across the segment is weighted with the half width on the other axis, the side it
    // shows to the air. Motion along the segment meets no drag.
    const S_VECTOR4 drag = Add(Scale(y, j.halfWidthB * Dot(r, y)), Scale(z, j.halfWidthA * Dot(r, z)));
    // f is an acceleration and is multiplied by the mass, but the drag is not, so lighter joints
    // are blown about more.
    forces[k].force = Sub(Scale(f, 1.0f / j.inverseMass), Scale(drag, airDrag));
    forces[k].twistTorque = 0.0f;
  }
}

void CPonytailObject::AddSphereForces(PonytailForce* forces) const {
  const PonytailJoint& root = joints[0];
  // The end is taken at the rest length, not the current one, so stretching alone cannot bring it
  // into a sphere.
  const S_VECTOR4 end = Add(root.Origin(), Scale(root.Axis(0), root.restLength));
  for (uint32_t s = 0; s < sphereCount; ++s) {
    const PonytailSphere& sphere = spheres[s];
    const S_VECTOR4 e = Sub(end, sphere.centre);
    const float ee = Dot(e, e);
    // An end outside the sphere feels nothing, and one exactly on the centre has no direction to
    // be pushed in, so both are passed over before the division.
    if (!(ee < sphere.radius * sphere.radius) || !(ee > 0.0f)) continue;
    const float length = std::sqrt(ee);
    const S_VECTOR4 u = Scale(e, 1.0f / length);
    // The push grows with depth: 2 inside the surface gives 2 x stiffness. Moving outwards reduces
    // it through the damping term.
    const float f = (sphere.radius - length) * sphere.stiffness - Dot(root.endVelocity, u) * sphere.damping;
    clothmath::AddScaledTo(&forces[0].force, u, f);
  }
}

void CPonytailObject::ApplyTipSpring(PonytailForce* forces, const S_MATRIX44& tipFrame, float h) const {
  const uint32_t n = jointCount;
  const PonytailJoint& last = joints[n - 1];
  S_MATRIX44 error;
  // The target is measured from the joint here, the reverse of ApplyPonytailBending, so the
  // velocity and twist rate go in negated and the results are added instead of subtracted. As at
  // the root, the response counts double.
  MatrixProduct(&error, &tipFrame, &last.inverseFrame);
  const S_VECTOR4 p = Scale(last.endVelocity, -1.0f);
  S_VECTOR4 q;
  const float twist = last.AngularResponse(p, error, &q, -last.twistRate, h);
  forces[n - 1].twistTorque += 2.0f * twist;
  // The spring's bend acts on the last joint's origin, the end of the
  // joint before (its own end is pinned).
  if (n >= 2) clothmath::AddScaledTo(&forces[n - 2].force, Cross(q, last.Axis(0)), 2.0f);
}

// ------------------------------------------------------------------ reset ---

void CPonytailObject::Reset(const ClothPoseSnapshot* snapshot, bool teleported) {
  const uint32_t n = jointCount;
  ResetFrameAndAttachments(snapshot);
  SetPonytailBindFrames(joints, view, modelData);
  for (uint32_t k = 0; k < n; ++k) {
    joints[k].twistRate = 0.0f;
    joints[k].currentLength = joints[k].restLength;
  }
  const bool pinned = Pinned();
  ClothWorkBuffer* buffer = clothSet->workBuffer;
  const bool colliding = collisionsEnabled != 0 && HasActiveAttachments() && buffer != nullptr;
  const uint32_t colliderCount = colliding ? GetAttachmentCount() : 0;
  const uint32_t colliderBytes = static_cast<uint32_t>(sizeof(ClothCollider)) * colliderCount;
  if (colliding) {
    auto* colliders = static_cast<ClothCollider*>(buffer->Push(colliderBytes));
    if (colliders != nullptr) {
      // Prepared for a single step of one second, which is also the h of the pinned placement
      // below.
      PrepareColliders(snapshot, colliders, 1.0f, 1);
      ResolvePonytailContacts(joints, n, colliders, colliderCount, joints[n - 1].EndPoint(), pinned);
      buffer->Pop();
    }
  }
  if (pinned && buffer != nullptr) {
    S_VECTOR4 target = TipTarget(snapshot);
    PonytailJoint& last = joints[n - 1];
    // The solver needs the last segment's real direction and length to the pin, so the joint is
    // aimed before the solve.
    last.Aim(target);
    last.RefreshInverse();
    auto* rows = static_cast<ClothTridiagonalRow*>(buffer->Push(16u * n + 16u));
    if (rows != nullptr) {
      // The bind pose left the velocities at zero, and with h = 1 a velocity equals a
      // displacement. The solve, the collisions and AdvanceChain therefore act as one move that
      // fits the chain between root and pin.
      SolvePonytailChain(joints, n, rows, 1.0f, true);
      if (colliding) {
        const uint32_t contactBytes = (static_cast<uint32_t>(sizeof(ClothContactScratch)) + 32u) * n;
        auto* block = static_cast<uint8_t*>(buffer->Push(colliderBytes + contactBytes));
        if (block != nullptr) {
          auto* colliders = reinterpret_cast<ClothCollider*>(block);
          auto* contacts = reinterpret_cast<ClothContactScratch*>(block + colliderBytes);
          auto* ends = reinterpret_cast<S_VECTOR4*>(block + colliderBytes + sizeof(ClothContactScratch) * n);
          // The earlier colliders were popped with their block, so they are prepared again here.
          PrepareColliders(snapshot, colliders, 1.0f, 1);
          CollidePonytailJoints(joints, n, colliders, colliderCount, contacts, ends, 1.0f, collisionParameter, &target,
                                true);
          buffer->Pop();
        }
      }
      AdvanceChain(1.0f, &target, true);
      buffer->Pop();
    }
    // These velocities were displacements for placing the chain, not motion, and would fling it
    // off in the first real step.
    for (uint32_t k = 0; k + 1 < n; ++k) joints[k].endVelocity = {0, 0, 0, 0};
  }
  // The warm-up runs ordinary steps against the same snapshot, so the chain can settle under its
  // forces before it is next updated.
  clothmath::RunWarmUp(warmUpTime, warmUpStep, teleported, teleportWarmUpScale,
                       [&] { Step(warmUpStep, snapshot); });
  SetFlags(CLOTH_FLAG_FRAME_SET);
}

}  // namespace hxgl
