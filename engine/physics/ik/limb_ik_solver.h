#pragma once
// The analytic two-segment limb solver: a chain of three bones of a pose
// (root, middle, end; hip, knee, ankle) whose middle joint bends about one
// hinge axis. A solve swings the chain about the root to place the hinge
// axis, bends the middle joint by the law of cosines inside its angle range
// and blends the result into the pose by a weight.
//
//   1. Records.
//   2. Set-up.
//   3. Solve and its two steps.
//   4. Angle helpers.
//
// Frames are the pose's world transforms; rotations are Hamilton
// quaternions, the left factor applied last.

#include <cstdint>

#include "engine/core/math/bone_transform.h"
#include "engine/core/math/vector4.h"

namespace hxgl {

class CPose;

// --- 1. Records ---

struct LimbIkChainEntry {
  int32_t bone;
  float lowerLimit;  // radians; read from the middle entry only
  float upperLimit;
  // Cleared by the set-up when the bone's segment runs along the hinge
  // axis; the solve never reads it.
  uint8_t valid;
  S_VECTOR4 hingeAxis;  // in this bone's local space
  // Direction of the segment that ends at this bone, in the root bone's
  // local space (root entry: the segment from the root's pose parent).
  S_VECTOR4 inPlaneDirection;
  // Offset of the next chain bone, in this bone's local space; zero for
  // the end.
  S_VECTOR4 nextOffset;
};

// Root, middle, end.
struct LimbIkChain {
  LimbIkChainEntry entries[3];
};

struct LimbIkGoal {
  S_VECTOR4 position;  // w forced to 0
  // w forced to 0; x, y and z all within +-0.0011920929 mean no pole.
  S_VECTOR4 poleDirection;
  float weight;  // 0 keeps the pose, 1 takes the solved limb
};

// --- 2. Set-up ---

// Fills the vectors of the root and middle entries from the current pose;
// `axis` is the hinge axis in world space (its w is ignored). The caller
// has filled the bone indices, limits and valid flags.
void LimbIkSetup(CPose* pose, const S_VECTOR4* axis, LimbIkChain* chain);
// One entry: bone a, the bone b before it (the segment b -> a) and the
// bone c after it (-1 for none). `rootFlag` says a is the chain's root,
// whose local space receives the in-plane direction; otherwise b's does. A
// b outside the pose counts as the origin.
void LimbIkSetupEntry(CPose* pose, LimbIkChainEntry* entry, const S_VECTOR4* axis, bool rootFlag,
                      int32_t a, int32_t b, int32_t c);

// --- 3. Solve and its two steps ---

// Solves the chain towards the goal. With `out` (three frames: root,
// middle, end) the solved and blended world transforms are left there and
// the pose keeps its transforms; without it they are stored into the pose.
// False, with nothing changed, when a chain bone lies outside the pose.
bool SolveLimbIk(S_BONE_TRANSFORM* out, const LimbIkChain* chain, const LimbIkGoal* goal,
                 CPose* pose);
// The caller's goal with the fourth components of position and pole
// cleared, then SolveLimbIk.
bool ForwardLimbIkRequest(const LimbIkGoal* goal, const LimbIkChain* chain, CPose* pose,
                          S_BONE_TRANSFORM* out);

// Swings the three working frames about the root: with no pole, until the
// world hinge axis is perpendicular to the root-to-goal line; with one,
// onto the pole or its opposite, whichever is nearer.
void LimbIkAim(const LimbIkGoal* goal, const LimbIkChain* chain, S_BONE_TRANSFORM* frames);
// Turns the root and bends the middle frame so the end reaches towards
// `goal`; the end frame is left to the caller. Coincident bones (a segment
// shorter than 1.1920929e-5 in the bend plane) leave the frames as they
// are.
void LimbIkBend(const LimbIkChain* chain, const S_VECTOR4* goal, S_BONE_TRANSFORM* frames);

// --- 4. Angle helpers ---

// A unit vector perpendicular to u in the XY plane: normalise(u.y, -u.x, 0),
// or (1, 0, 0) when u runs along Z.
S_VECTOR4 PerpendicularInXY(const S_VECTOR4* u);
// |b - a|, or 2 pi minus it above pi.
float AngularDistance(float a, float b);
// Inside the range (l < x <= u, or for l > u the wrapped range x <= u or
// x >= l): x unchanged, false. Otherwise x becomes the nearer limit by
// AngularDistance (the upper one on a tie), true.
bool ClampAngleToRange(float* x, float lower, float upper);

}  // namespace hxgl
