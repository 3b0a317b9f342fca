// The analytic two-segment limb solver.
//
//   1. Helpers.
//   2. Angle helpers.
//   3. Set-up.
//   4. Aim and bend.
//   5. Solve and write-back.

#include "engine/physics/ik/limb_ik_solver.h"

#include <algorithm>
#include <cmath>

#include "engine/core/math/math_constants.h"
#include "engine/core/math/pose.h"
#include "engine/core/math/quaternion.h"
#include "engine/physics/ik/fb_ik_joint.h"

namespace hxgl {
namespace {

// --- 1. Helpers ---

// A pole whose every component lies within this is no pole.
constexpr float kLimbNoPole = 0.0011920929f;

float LimbLength(const S_VECTOR4& v) { return Vec3Length(&v); }
// Rounding can push the dot product of two unit vectors just past 1, where acos gives NaN.
// LimbIkBend also relies on the clamp for goals out of reach.
float LimbClampUnit(float c) { return std::clamp(c, -1.0f, 1.0f); }

// The rotation of a bone relative to the chain bone before it, composed
// from the local rotations along the pose's parent path (stale locals
// re-derived first). `ancestor` -1 composes up to the pose's root.
S_VECTOR4 LimbCurrentRelative(CPose* pose, int32_t bone, int32_t ancestor) {
  S_VECTOR4 q = {0.0f, 0.0f, 0.0f, 1.0f};
  // Walking upwards, each parent's local rotation goes on the left. If bone 3 sits between chain
  // bones 2 and 4, then bone 4 with ancestor 2 gives local(3) * local(4), so bones between the
  // chain bones are accounted for.
  for (int32_t k = bone; k >= 0 && k != ancestor; k = pose->ParentOf(k)) {
    pose->UpdateLocalTransform(k);
    q = FbIkQuatMul(pose->GetLocalArray()[k].rotation, q);
  }
  return q;
}


}  // namespace

// --- 2. Angle helpers ---

S_VECTOR4 PerpendicularInXY(const S_VECTOR4* u) {
  // Swapping x and y and negating one makes the dot product with u zero: (3, 4, 0) gives (0.8,
  // -0.6, 0). A vector with almost no x and y runs along z or is zero, and the X axis serves for
  // it.
  if (std::fabs(u->x) > kSmallLength || std::fabs(u->y) > kSmallLength) {
    const float length = std::sqrt(u->y * u->y + u->x * u->x);
    return {u->y / length, -u->x / length, 0.0f, 0.0f};
  }
  return {1.0f, 0.0f, 0.0f, 0.0f};
}

float AngularDistance(float a, float b) {
  // Takes the short way round: 3 and -3 are 6 apart directly but about 0.28 across the wrap. The
  // angles must lie within one full turn of each other, or the result goes negative.
  const float d = std::fabs(b - a);
  return d > kPi ? kTwoPi - d : d;
}

bool ClampAngleToRange(float* x, float lower, float upper) {
  const float v = *x;
  // A lower limit above the upper one means a range that wraps through pi: with 2.5 and -2.5, the
  // angle 3 is inside and 0 is outside. Without a wrap the lower limit itself counts as outside,
  // so the function returns true for it.
  const bool inside = lower <= upper ? (lower < v && v <= upper) : (v <= upper || v >= lower);
  if (inside) return false;
  *x = AngularDistance(v, upper) <= AngularDistance(v, lower) ? upper : lower;
  return true;
}

// --- 3. Set-up ---

void LimbIkSetupEntry(CPose* pose, LimbIkChainEntry* entry, const S_VECTOR4* axis, bool rootFlag,
                      int32_t a, int32_t b, int32_t c) {
  if (pose == nullptr || entry == nullptr || axis == nullptr || !pose->IsBone(a)) return;
  const S_BONE_TRANSFORM wa = *pose->GetWorldTransform(a);
  const bool hasB = pose->IsBone(b);
  const S_BONE_TRANSFORM* wb = hasB ? pose->GetWorldTransform(b) : nullptr;
  const S_VECTOR4 n = {axis->x, axis->y, axis->z, 0.0f};
  // Points from b to a, or from the world origin to a when there is no b.
  const S_VECTOR4 v = hasB ? FbIkSub3(wa.translation, wb->translation) : FbIkSub3(wa.translation, {});
  // Removes the part of v along the hinge axis, which is correct only for an axis of unit length.
  // With n = (0, 0, 1), v = (3, 0, 4) leaves (3, 0, 0).
  S_VECTOR4 p = FbIkSub3(v, FbIkScale3(n, FbIkDot3(n, v)));
  const float length = LimbLength(p);
  if (length > kSmallLength) {
    p = FbIkScale3(p, 1.0f / length);
  } else {
    // The bone runs along the hinge axis, so it has no direction in the hinge plane. An arbitrary
    // perpendicular stands in and the entry is marked; the other branch leaves valid as it was.
    p = PerpendicularInXY(&n);
    entry->valid = 0;
  }
  // Both entries keep their in-plane direction in the root's space: the
  // root entry is set up with a = root, the middle entry with b = root.
  const S_VECTOR4 spaceRotation =
      rootFlag || !hasB ? wa.rotation : wb->rotation;
  // The conjugate of a unit rotation is its inverse, so p goes from world space into that bone's
  // space. LimbIkBend turns the middle entry's direction back with the root's current rotation.
  entry->inPlaneDirection = FbIkRotate(FbIkConjugate(spaceRotation), p);
  const S_VECTOR4 aInverse = FbIkConjugate(wa.rotation);
  entry->hingeAxis = FbIkRotate(aInverse, n);
  if (c >= 0 && pose->IsBone(c)) {
    // Kept in a's own space, so the offset follows any later rotation of a. SolveLimbIk places the
    // next chain bone with it.
    entry->nextOffset =
        FbIkRotate(aInverse, FbIkSub3(pose->GetWorldTransform(c)->translation, wa.translation));
  } else {
    entry->nextOffset = {0.0f, 0.0f, 0.0f, 0.0f};
  }
}

void LimbIkSetup(CPose* pose, const S_VECTOR4* axis, LimbIkChain* chain) {
  if (pose == nullptr || axis == nullptr || chain == nullptr) return;
  const S_VECTOR4 n = {axis->x, axis->y, axis->z, 0.0f};
  // Directions and offsets are measured from the pose as it stands now, so the chain's bone
  // indices must be filled in and the pose must hold the reference stance before this call.
  const int32_t root = chain->entries[0].bone;
  const int32_t middle = chain->entries[1].bone;
  const int32_t end = chain->entries[2].bone;
  LimbIkSetupEntry(pose, &chain->entries[1], &n, false, middle, root, end);
  const int32_t rootParent = pose->IsBone(root) ? pose->ParentOf(root) : -1;
  LimbIkSetupEntry(pose, &chain->entries[0], &n, true, root, rootParent, middle);
}

// --- 4. Aim and bend ---

void LimbIkAim(const LimbIkGoal* goal, const LimbIkChain* chain, S_BONE_TRANSFORM* frames) {
  const S_VECTOR4 origin = frames[0].translation;
  // The root entry's axis is stored in the root's space, so this is where the hinge points in the
  // world before the aim.
  const S_VECTOR4 d = FbIkRotate(frames[0].rotation, chain->entries[0].hingeAxis);
  S_VECTOR4 axis;
  float angle = 0.0f;
  const S_VECTOR4& pole = goal->poleDirection;
  if (Vec3IsWithin(&pole, kLimbNoPole)) {
    const S_VECTOR4 t = FbIkSub3(goal->position, origin);
    const float distance = LimbLength(t);
    // A goal at the root gives no line to turn the axis against.
    if (distance < kSmallLength) return;
    const S_VECTOR4 dir = FbIkScale3(t, 1.0f / distance);
    axis = FbIkCross3(d, dir);
    const float length = LimbLength(axis);
    if (length > kSmallLength) {
      axis = FbIkScale3(axis, 1.0f / length);
      // Turning by the full angle would lay the hinge axis on the goal direction; a quarter turn
      // less leaves it at right angles, so the goal falls in the bending plane. An axis 60 degrees
      // from the goal line turns by -30 to reach 90.
      angle = std::acos(LimbClampUnit(FbIkDot3(d, dir))) - kHalfPi;
    } else {
      // The axis lies along the goal line, so the cross product names no turning axis. A quarter
      // turn about any perpendicular gives the right angle.
      axis = PerpendicularInXY(&dir);
      angle = kHalfPi;
    }
  } else {
    // A pole of any length names a direction; the cosine below needs it of
    // unit length (each component is above the no-pole bound here).
    const S_VECTOR4 p = FbIkScale3(pole, 1.0f / LimbLength(pole));
    axis = FbIkCross3(d, p);
    const float length = LimbLength(axis);
    // The hinge axis already lies along the pole, in one sense or the other, so there is nothing
    // to turn.
    if (length < kSmallLength) return;
    axis = FbIkScale3(axis, 1.0f / length);
    angle = std::acos(LimbClampUnit(FbIkDot3(d, p)));
    // Past a right angle the axis is laid on the pole's opposite instead, which keeps the turn
    // within 90 degrees: 150 becomes -30. A pole and its negative thus fix the same hinge line.
    if (angle > kHalfPi) angle -= kPi;
  }
  S_VECTOR4 q;
  QuatFromAxisAngle(&q, &axis, angle);
  for (int32_t i = 0; i < 3; ++i) {
    S_BONE_TRANSFORM& f = frames[i];
    // All three frames turn rigidly about the root's position, so the root stays in place and the
    // limb keeps its shape.
    const S_VECTOR4 moved = FbIkRotate(q, FbIkSub3(f.translation, origin));
    f.translation = {origin.x + moved.x, origin.y + moved.y, origin.z + moved.z, f.translation.w};
    S_VECTOR4 rotation = FbIkQuatMul(q, f.rotation);
    Vec4Normalize(&f.rotation, &rotation);
  }
}

void LimbIkBend(const LimbIkChain* chain, const S_VECTOR4* goal, S_BONE_TRANSFORM* frames) {
  const LimbIkChainEntry& middle = chain->entries[1];
  S_BONE_TRANSFORM& f0 = frames[0];
  S_BONE_TRANSFORM& f1 = frames[1];
  const S_VECTOR4 u1 = FbIkSub3(f1.translation, f0.translation);
  const S_VECTOR4 u2 = FbIkSub3(frames[2].translation, f1.translation);
  // The two stored directions live in different spaces: the in-plane one in the root's, the hinge
  // axis in the middle bone's own. Together they span the plane the limb bends in, with e1 as the
  // zero direction for the angles below.
  const S_VECTOR4 e1 = FbIkRotate(f0.rotation, middle.inPlaneDirection);
  const S_VECTOR4 n = FbIkRotate(f1.rotation, middle.hingeAxis);
  const S_VECTOR4 e2 = FbIkCross3(n, e1);
  const S_VECTOR4 t = FbIkSub3(*goal, f0.translation);

  // Only the goal's in-plane part is used, which is why LimbIkAim has to run first. The segment
  // lengths are likewise measured within the plane.
  const float gx = FbIkDot3(t, e1);
  const float gy = FbIkDot3(t, e2);
  const float l1 = std::hypot(FbIkDot3(u1, e1), FbIkDot3(u1, e2));
  const float u2x = FbIkDot3(u2, e1);
  const float u2y = FbIkDot3(u2, e2);
  const float l2 = std::hypot(u2x, u2y);
  // Coincident bones leave no triangle to bend (and would divide by zero).
  if (l1 < kSmallLength || l2 < kSmallLength) return;
  // The present bend: the angle of the second segment from e1, with 0 as a straight limb.
  const float theta = std::atan2(u2y, u2x);

  // Law of cosines for the bend. With both lengths 1 and a goal at squared distance 2, c is 0 and
  // the bend 90 degrees. At distance 3, c would be 3.5; the clamp makes it 1, a straight limb
  // pointing at the goal. A goal too close clamps to -1, fully folded.
  const float c = LimbClampUnit((gx * gx + gy * gy - l1 * l1 - l2 * l2) / (2.0f * l1 * l2));
  const float beta = std::atan2(std::sqrt(1.0f - c * c), c);
  // The limb can reach the goal bent either way. Both candidates are moved to the nearest limit if
  // they are outside.
  float plus = beta;
  float minus = -beta;
  const bool plusOutside = ClampAngleToRange(&plus, middle.lowerLimit, middle.upperLimit);
  const bool minusOutside = ClampAngleToRange(&minus, middle.lowerLimit, middle.upperLimit);
  float bend = 0.0f;
  // With limits 0 to 2.5 and beta 1.57, only plus is inside, so it wins. When both or neither fit,
  // the one nearer the present bend is taken, which avoids a sudden flip of the joint.
  if (plusOutside != minusOutside) {
    bend = plusOutside ? minus : plus;
  } else {
    bend = AngularDistance(plus, theta) < AngularDistance(minus, theta) ? plus : minus;
  }

  // Where the end would lie if the first segment ran along e1 with the new bend; turn is then the
  // angle from there to the goal. For lengths of 1, a bend of 90 degrees reaches (1, 1), so a goal
  // straight along e2 needs a turn of 45.
  const float reachX = l1 + l2 * std::cos(bend);
  const float reachY = l2 * std::sin(bend);
  const float turn = -std::atan2(reachY * gx - reachX * gy, reachX * gx + reachY * gy);

  const float halfTurn = turn * 0.5f;
  const S_VECTOR4 qTurn = {n.x * std::sin(halfTurn), n.y * std::sin(halfTurn),
                           n.z * std::sin(halfTurn), std::cos(halfTurn)};
  // The middle bone's world rotation takes the root's turn as well as the change in bend. From a
  // bend of 30 to 90 degrees with a turn of 45, it turns by 105; h is half of that, as a
  // quaternion needs.
  const float h = (bend - theta + turn) * 0.5f;
  const S_VECTOR4 qMiddle = {n.x * std::sin(h), n.y * std::sin(h), n.z * std::sin(h), std::cos(h)};
  const S_VECTOR4 rootRotation = FbIkQuatMul(qTurn, f0.rotation);
  const S_VECTOR4 middleRotation = FbIkQuatMul(qMiddle, f1.rotation);
  Vec4SafeNormalize(&rootRotation, &f0.rotation);
  Vec4SafeNormalize(&middleRotation, &f1.rotation);
  // The end frame is not touched here: it keeps its rotation from the aim, and SolveLimbIk works
  // out its position afterwards.
  f1.translation = FbIkAdd3(f0.translation, FbIkRotate(qTurn, u1));
}

// --- 5. Solve and write-back ---

bool SolveLimbIk(S_BONE_TRANSFORM* out, const LimbIkChain* chain, const LimbIkGoal* goal,
                 CPose* pose) {
  if (chain == nullptr || goal == nullptr || pose == nullptr) return false;
  const int32_t bones[3] = {chain->entries[0].bone, chain->entries[1].bone,
                            chain->entries[2].bone};
  for (int32_t b : bones) {
    if (!pose->IsBone(b)) return false;
  }
  S_BONE_TRANSFORM working[3];
  // With out given, the solved frames go there and the pose's transforms are not replaced by them.
  S_BONE_TRANSFORM* frames = out != nullptr ? out : working;
  for (int32_t i = 0; i < 3; ++i) frames[i] = *pose->GetWorldTransform(bones[i]);

  LimbIkAim(goal, chain, frames);
  const int32_t rootParent = pose->ParentOf(bones[0]);
  S_VECTOR4 parentRotation = {0.0f, 0.0f, 0.0f, 1.0f};
  if (rootParent >= 0) parentRotation = pose->GetWorldTransform(rootParent)->rotation;
  LimbIkBend(chain, &goal->position, frames);

  // Each bone's rotation relative to the chain bone before it, blended
  // between the pose's and the solved one; then composed back downwards.
  const float w = goal->weight;
  // Slerping relative rotations, not world positions, keeps the segments at full length at a
  // partial weight. Weight 0 gives the pose's own rotations, 1 the solved ones.
  const S_VECTOR4 endRelative =
      FbIkSlerp(LimbCurrentRelative(pose, bones[2], bones[1]),
                FbIkQuatMul(FbIkConjugate(frames[1].rotation), frames[2].rotation), w);
  const S_VECTOR4 middleRelative =
      FbIkSlerp(LimbCurrentRelative(pose, bones[1], bones[0]),
                FbIkQuatMul(FbIkConjugate(frames[0].rotation), frames[1].rotation), w);
  const S_VECTOR4 rootRelative =
      FbIkSlerp(LimbCurrentRelative(pose, bones[0], rootParent),
                FbIkQuatMul(FbIkConjugate(parentRotation), frames[0].rotation), w);

  // Goes from the root down, because each world rotation builds on the finished one above it.
  S_VECTOR4 q = FbIkQuatMul(parentRotation, rootRelative);
  Vec4Normalize(&frames[0].rotation, &q);
  q = FbIkQuatMul(frames[0].rotation, middleRelative);
  Vec4Normalize(&frames[1].rotation, &q);
  q = FbIkQuatMul(frames[1].rotation, endRelative);
  Vec4Normalize(&frames[2].rotation, &q);
  // Positions are rebuilt from the offsets stored at set-up, replacing those of LimbIkBend, so
  // they agree with the blended rotations. The root keeps its position.
  frames[1].translation = FbIkAdd3(
      frames[0].translation, FbIkRotate(frames[0].rotation, chain->entries[0].nextOffset));
  frames[2].translation = FbIkAdd3(
      frames[1].translation, FbIkRotate(frames[1].rotation, chain->entries[1].nextOffset));

  if (out == nullptr) {
    for (int32_t i = 0; i < 3; ++i) pose->SetWorldTransform(bones[i], &frames[i]);
  }
  return true;
}

bool ForwardLimbIkRequest(const LimbIkGoal* goal, const LimbIkChain* chain, CPose* pose,
                          S_BONE_TRANSFORM* out) {
  if (goal == nullptr) return false;
  // The w components are cleared in a copy, so the caller's goal stays unchanged. SolveLimbIk
  // checks the other pointers, and a null out writes the result to the pose.
  LimbIkGoal copy = *goal;
  copy.position.w = 0.0f;
  copy.poleDirection.w = 0.0f;
  return SolveLimbIk(out, chain, &copy, pose);
}

}  // namespace hxgl
