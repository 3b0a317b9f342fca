// Effector rows and DOF weighting of the link tree.
//
//   1. Gathering.
//   2. DOF weights and bias.
//   3. Goals turned into velocities.
//   4. Velocity rows.

#include <algorithm>
#include <cmath>

#include "engine/core/math/quaternion.h"
#include "engine/physics/ik/fb_ik_link_tree.h"

namespace hxgl {
namespace {

// Limits farther away than this (15 degrees) do not stiffen a DOF.
constexpr float kLimitMargin = 0.2617994f;
// Twist relaxation asks for at most this angle (27 degrees) at a time.
constexpr float kTwistClamp = 0.47123894f;
// Orientation goals ask for at most this angle (18 degrees) at a time.
constexpr float kOrientationClamp = 0.31415927f;

// Component `bit` of v under the selection: world or along its axis.
float Selected(const S_VECTOR4& v, const FbIkAxisSelection& selection, int32_t bit) {
  // The axes are used as given, so a non-unit axis scales its component; the plain case indexes x,
  // y and z as consecutive floats.
  if (selection.useAxes != 0) return Vec3Dot(&v, &selection.axes[bit]);
  return (&v.x)[bit];
}

bool IsSelected(const FbIkAxisSelection& selection, int32_t bit) {
  return ((selection.mask >> bit) & 1) != 0;
}

}  // namespace

// --- 1. Gathering ---

bool CFbIkLinkTree::GatherEffectorRows(const FbIkEffector* list, int32_t count) {
  // Clearing comes before the early returns, so a caller that gets false does not find rows of an
  // earlier gather.
  ClearRows();
  if (dofCount == 0) return false;
  if (plainWeights != 0) {
    for (int32_t i = 0; i < dofCount; ++i) dofWeights.data[i] = dofBaseWeights[i];
  } else if (limitBias != 0 || twistRelaxation != 0) {
    // Weights and bias have to be settled before the first effector is appended, because
    // WriteGoalRows subtracts the motion of the bias under the damped solver.
    PrepareDofWeights(weightingTimeStep);
  } else {
    for (int32_t i = 0; i < dofCount; ++i) {
      dofWeights.data[i] = dofBaseWeights[i];
      bias.data[i] = 0.0f;
    }
  }
  // A count of zero succeeds without rows, even with a null list, and the weights above are still
  // refreshed.
  if (count > 0 && list == nullptr) return false;
  for (int32_t k = 0; k < count; ++k) {
    if (!AppendEffectorRows(list[k])) {
      // The gather is all or nothing: one effector with a bad link or kind also drops the rows of
      // those before it.
      ClearRows();
      return false;
    }
  }
  return true;
}

// --- 2. DOF weights and bias ---

void CFbIkLinkTree::PrepareDofWeights(float dt) {
  // Both arrays hold six entries and are indexed by DOF below, so a joint must not report more
  // than six DOFs.
  float values[6];
  uint8_t flags[6];
  for (int32_t l = 0; l < linkCount; ++l) {
    CFbIkLink* link = links[l];
    CFbIkJoint* joint = link->joint;
    if (joint == nullptr) continue;
    S_BONE_TRANSFORM boneFrame;
    S_BONE_TRANSFORM parentFrame;
    link->GetBoneFrames(&boneFrame, &parentFrame);
    const int32_t n = joint->GetDofCount();
    const bool twist = joint->twistFlag != 0 && twistRelaxation != 0;
    S_VECTOR4 relax = {0, 0, 0, 0};
    // Limits are evaluated only for links that are not strict. For a strict link values and flags
    // are not filled, so the DOF loop below must leave before it reads them.
    if (link->strict == 0) {
      joint->EvaluateLimits(&boneFrame, &parentFrame, 1.0f, dt, 0);
      joint->GetLimitState(values, flags);
      if (twist) {
        S_VECTOR4 axis;
        float angle;
        joint->GetTwist(&boneFrame, &parentFrame, &axis, &angle);
        // The clamp comes before the division by dt, so it bounds the speed too: with gain 1 and
        // dt 0.02 a twist of 1 radian asks for 0.471 / 0.02, about 23.6 radians per second. dt
        // must not be zero.
        angle = std::clamp(angle, -kTwistClamp, kTwistClamp);
        Vec4Scale(&relax, &axis, twistRelaxationGain * angle / dt);
      }
    } else if (twist) {
      S_VECTOR4 axis;
      float angle;
      joint->GetTwist(&boneFrame, &parentFrame, &axis, &angle);
      Vec4Scale(&relax, &axis, angle / dt);
    }
    for (int32_t k = 0; k < n; ++k) {
      const int32_t i = firstDof[l] + k;
      uint8_t rotational = 0;
      S_VECTOR4 axis;
      joint->GetDofAxis(&boneFrame, &parentFrame, k, &rotational, &axis);
      const float base = dofBaseWeights[i];
      // Twist and limit corrections are angular, so a translational DOF keeps its base weight and
      // gets no bias.
      if (rotational == 0) {
        bias.data[i] = 0.0f;
        dofWeights.data[i] = base;
        continue;
      }
      // Each rotational DOF takes the part of the relaxation velocity that lies along its own
      // axis; without twist relaxation relax is zero and so is this term.
      bias.data[i] = Vec3Dot(&axis, &relax);
      if (link->strict != 0) {
        dofWeights.data[i] = base;
        continue;
      }
      // The flag decides how values[k] is read: set, it is a correction added to the bias; clear,
      // its magnitude is the distance to the limit used for the weight.
      if (limitBias != 0 && flags[k] != 0) bias.data[i] += values[k];
      const float x = flags[k] != 0 ? 0.0f : std::fabs(values[k]);
      // The factor falls linearly from 4 at the limit to 1 at the margin. Half the margin away,
      // 0.1309, gives 1 + 3 * 0.5 = 2.5 times the base weight; a flagged DOF counts as distance 0
      // and gets 4.
      dofWeights.data[i] = (1.0f + 3.0f * (1.0f - std::min(x, kLimitMargin) / kLimitMargin)) * base;
    }
  }
  // This runs after the loop because it overrides what the loop wrote: for a free root entries 3
  // to 5 lose their limit bias along with the twist relaxation.
  if (linkCount > 0 && links[0]->joint->kind == FB_IK_JOINT_FREE && rootTwistRelaxation == 0 &&
      links[0]->strict == 0) {
    bias.data[3] = bias.data[4] = bias.data[5] = 0.0f;
  }
}

// --- 3. Goals turned into velocities ---

bool CFbIkLinkTree::AppendEffectorRows(const FbIkEffector& effector) {
  const CFbIkLink* link = GetLink(effector.link);
  if (link == nullptr) return false;
  const float dt = effectorTimeStep;
  switch (effector.kind) {
    case FB_IK_EFFECTOR_POSITION: {
      const S_VECTOR4 c = EffectorWorldPoint(link, effector.localPoint);
      S_VECTOR4 v = {effector.goal.x - c.x, effector.goal.y - c.y, effector.goal.z - c.z, 0.0f};
      // The error becomes a velocity: 0.1 units off with rate 0.5 and dt 0.02 asks for 0.1 * 25 =
      // 2.5 units per second. The cap below shortens the vector but keeps its direction, and a
      // maxGoalSpeed of zero or less turns it off.
      Vec4Scale(&v, &v, effector.rate / dt);
      const float speed = Vec3Length(&v);
      if (maxGoalSpeed > 0.0f && speed > maxGoalSpeed) Vec4Scale(&v, &v, maxGoalSpeed / speed);
      FbIkEffector velocity = effector;
      velocity.goal = v;
      velocity.kind = FB_IK_EFFECTOR_LINEAR_VELOCITY;
      return AppendVelocityRows(velocity, false);
    }
    case FB_IK_EFFECTOR_ORIENTATION: {
      S_VECTOR4 current;
      QuatMul(&current, &pose->GetWorldTransform(link->bone)->rotation, &effector.localRotation);
      S_VECTOR4 difference;
      QuatDifference(&current, &effector.goal, &difference);
      S_VECTOR4 axis;
      float angle;
      QuatToAxisAngle(&axis, &difference, &angle);
      S_VECTOR4 w = {0, 0, 0, 0};
      // Below this angle the axis means little, so the goal stays zero. The rows are still
      // appended and then ask the link not to turn.
      if (angle >= kFbIkSmallLength) {
        angle = std::clamp(angle, 0.0f, kOrientationClamp);
        Vec4Scale(&w, &axis, angle * effector.rate / dt);
        w.w = 0.0f;
      }
      FbIkEffector velocity = effector;
      velocity.goal = w;
      velocity.kind = FB_IK_EFFECTOR_ANGULAR_VELOCITY;
      return AppendVelocityRows(velocity, true);
    }
    case FB_IK_EFFECTOR_LINEAR_VELOCITY: return AppendVelocityRows(effector, false);
    case FB_IK_EFFECTOR_ANGULAR_VELOCITY: return AppendVelocityRows(effector, true);
    default: return false;
  }
}

// --- 4. Velocity rows ---

bool CFbIkLinkTree::AppendVelocityRows(const FbIkEffector& effector, bool angular) {
  const CFbIkLink* link = GetLink(effector.link);
  if (link == nullptr) return false;
  const FbIkAxisSelection& selection = effector.selection;
  const int32_t m = FbIkSelectedCount(selection);
  int32_t r0 = 0;
  if (!AppendRows(m, &r0)) return false;
  // An empty selection is a success, not an error, so it does not make the gather drop the other
  // effectors.
  if (m == 0) return true;
  // Linear rows are divided by the longest link's length, which puts them on a scale comparable
  // with angular rows. With a longest link of 0.5 the factor is 2 times the weight. The goal
  // passed to WriteGoalRows must carry the same factor.
  const float s = angular ? effector.weight : inverseLongestLink * effector.weight;
  const int32_t d = dofCount;
  // Only columns of DOFs on the chain are written below; the rest must read zero, since those DOFs
  // cannot move this link.
  std::fill(effectorJacobian.data, effectorJacobian.data + 3 * d, 0.0f);
  const S_VECTOR4 p = EffectorWorldPoint(link, effector.localPoint);
  // The chain from the effector's link to the root; parents come earlier,
  // so the walk always ends.
  for (const CFbIkLink* l = link; l != nullptr;
       l = l->parent < l->index ? GetLink(l->parent) : nullptr) {
    S_BONE_TRANSFORM boneFrame;
    S_BONE_TRANSFORM parentFrame;
    l->GetBoneFrames(&boneFrame, &parentFrame);
    const S_VECTOR4 anchor = AnchorWorld(l->joint, boneFrame);
    const S_VECTOR4 lever = {p.x - anchor.x, p.y - anchor.y, p.z - anchor.z, 0.0f};
    const int32_t n = l->joint->GetDofCount();
    for (int32_t k = 0; k < n; ++k) {
      const int32_t c = firstDof[l->index] + k;
      uint8_t rotational = 0;
      S_VECTOR4 axis;
      l->joint->GetDofAxis(&boneFrame, &parentFrame, k, &rotational, &axis);
      S_VECTOR4 col = {0, 0, 0, 0};
      if (angular) {
        if (rotational != 0) col = {axis.x, axis.y, axis.z, 0.0f};
      } else if (rotational != 0) {
        // Turning about the axis moves the point by axis x lever: axis (0,0,1) with lever (2,0,0)
        // gives (0,2,0) per radian.
        Vec3Cross(&col, &axis, &lever);
      } else {
        col = {axis.x, axis.y, axis.z, 0.0f};
      }
      // This copy keeps the full column, without weight or selection, and is overwritten by the
      // next appended goal.
      effectorJacobian.At(0, c) = col.x;
      effectorJacobian.At(1, c) = col.y;
      effectorJacobian.At(2, c) = col.z;
      int32_t row = r0;
      for (int32_t bit = 0; bit < 3; ++bit) {
        // The row advances only for selected bits, in the order WriteGoalRows uses: mask 5 puts x
        // in r0 and z in r0 + 1.
        if (IsSelected(selection, bit)) jacobian.At(row++, c) = Selected(col, selection, bit) * s;
      }
    }
  }
  S_VECTOR4 goal = effector.goal;
  goal.w = 0.0f;
  WriteGoalRows(r0, selection, goal,
                angular ? effector.weight : effector.weight * inverseLongestLink);
  return true;
}

// Call this only once the jacobian rows from r0 on are filled, because the damped branch
// multiplies them by the bias.
void CFbIkLinkTree::WriteGoalRows(int32_t r0, const FbIkAxisSelection& selection,
                                  const S_VECTOR4& goal, float scale) {
  // The damped least-squares rows ask for the goal minus the motion the
  // bias already makes; the constrained solve tracks the bias itself.
  int32_t row = r0;
  for (int32_t bit = 0; bit < 3; ++bit) {
    if (!IsSelected(selection, bit)) continue;
    float e = Selected(goal, selection, bit) * scale;
    // The jacobian already holds the row scale, so both terms are in the same units: a scaled goal
    // of 2 with a bias motion of 0.5 leaves an error of 1.5.
    if (solverKind == FB_IK_SOLVER_DAMPED) {
      float cb = 0.0f;
      // Only enabled DOFs take their bias: a disabled one never moves.
      for (int32_t c = 0; c < dofCount; ++c) {
        if (dofEnabled[c] != 0) cb += jacobian.At(row, c) * bias.data[c];
      }
      e -= cb;
    }
    error.data[row] = e;
    ++row;
  }
}

// Builds rows from a ready 3 x D matrix instead of walking a chain. The scale is applied to each
// column first, so the selected entries need no further factor, and WriteGoalRows applies the same
// scale to the goal.
bool CFbIkLinkTree::AppendProjectedRows(const IkMatrix& source, float scale,
                                        const FbIkAxisSelection& selection, const S_VECTOR4& goal) {
  const int32_t m = FbIkSelectedCount(selection);
  int32_t r0 = 0;
  if (!AppendRows(m, &r0)) return false;
  if (m == 0) return true;
  const int32_t d = dofCount;
  for (int32_t c = 0; c < d; ++c) {
    const S_VECTOR4 col = {source.At(0, c) * scale, source.At(1, c) * scale,
                           source.At(2, c) * scale, 0.0f};
    effectorJacobian.At(0, c) = col.x;
    effectorJacobian.At(1, c) = col.y;
    effectorJacobian.At(2, c) = col.z;
    int32_t row = r0;
    for (int32_t bit = 0; bit < 3; ++bit) {
      if (IsSelected(selection, bit)) jacobian.At(row++, c) = Selected(col, selection, bit);
    }
  }
  WriteGoalRows(r0, selection, goal, scale);
  return true;
}

}  // namespace hxgl
