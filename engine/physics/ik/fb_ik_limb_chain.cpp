// One leg of a posed model: foot turn, limb solve and write-back.

#include "engine/physics/ik/fb_ik_limb_chain.h"

#include <algorithm>
#include <cmath>

#include "engine/core/math/math_constants.h"
#include "engine/core/math/pose.h"
#include "engine/core/math/quaternion.h"
#include "engine/physics/ik/fb_ik_joint.h"

namespace hxgl {
namespace {

// A reference axis whose every component lies within this selects the free
// turn.
constexpr float kLimbChainNoAxis = 0.0011920929f;

// Turns a foot onto a ground normal and solves hip, knee and ankle so that the end of the foot
// reaches a target. The descriptor's directions, limits and bones are copied into the chain once,
// which must happen before the first solve. A solve computes the full foot turn, places the ankle
// goal with it, runs the limb solver into the chain's own frames and then writes three bones back
// to the pose. The ankle's position goal uses the full turn, while its rotation uses the turn
// blended by the weight.
S_VECTOR4 LimbChainDirection(const S_VECTOR4& v) { return {v.x, v.y, v.z, 0.0f}; }

// Smith's division (x2 + i y2) / (x1 + i y1): the larger component of the
// divisor is divided out first, so nothing overflows on the way.
void LimbChainComplexDivide(float x2, float y2, float x1, float y1, float* p, float* q) {
  // Dividing by the larger component keeps |r| at most 1. The caller passes unit vectors, so the
  // two components of the divisor are never both 0.
  if (std::fabs(x1) >= std::fabs(y1)) {
    const float r = y1 / x1;
    const float den = x1 + y1 * r;
    *p = (x2 + y2 * r) / den;
    *q = (y2 - x2 * r) / den;
  } else {
    const float r = x1 / y1;
    const float den = x1 * r + y1;
    *p = (x2 * r + y2) / den;
    *q = (y2 * r - x2) / den;
  }
}

}  // namespace

void ConstructLimbChain(FbIkLimbChain* chain) {
  if (chain != nullptr) *chain = FbIkLimbChain{};
}

void FbIkLimbChainInit(FbIkLimbChain* chain, const FbIkLimbDesc* desc, CPose* pose) {
  if (chain == nullptr || desc == nullptr || pose == nullptr) return;
  chain->referenceAxis = LimbChainDirection(desc->referenceAxis);
  chain->turnAxis = LimbChainDirection(desc->turnAxis);
  chain->restNormal = LimbChainDirection(desc->restNormal);
  chain->goal.poleDirection = {0.0f, 0.0f, 0.0f, 0.0f};

  // Without the flag both limits become 0 and entry 1 is marked not valid, whatever limits the
  // descriptor holds.
  const bool knee = desc->kneeFlag != 0;
  const float lower = knee ? desc->kneeLowerLimit : 0.0f;
  const float upper = knee ? desc->kneeUpperLimit : 0.0f;
  LimbIkChainEntry* entries = chain->chain.entries;
  entries[0].bone = desc->bones[0];
  entries[0].lowerLimit = 0.0f;
  entries[0].upperLimit = 0.0f;
  entries[0].valid = 0;
  entries[1].bone = desc->bones[1];
  entries[1].lowerLimit = lower;
  entries[1].upperLimit = upper;
  entries[1].valid = knee ? 1 : 0;
  entries[2].bone = desc->bones[2];
  entries[2].lowerLimit = lower;
  entries[2].upperLimit = upper;
  entries[2].valid = 0;
  for (int32_t i = 0; i < 4; ++i) chain->bones[i] = desc->bones[i];

  const S_BONE_TRANSFORM* kneeFrame = pose->GetWorldTransform(desc->bones[1]);
  if (kneeFrame == nullptr) return;
  // The hinge axis is local to the knee, so the knee's rotation in the pose at this moment carries
  // it into model space for the setup.
  const S_VECTOR4 hinge = FbIkRotate(kneeFrame->rotation, desc->kneeHingeAxis);
  LimbIkSetup(pose, &hinge, &chain->chain);
}

bool FbIkPlaneTurn(const S_VECTOR4* a, const S_VECTOR4* b, const S_VECTOR4* c,
                   const S_VECTOR4* axis, const S_VECTOR4* d, S_VECTOR4* out) {
  // Each vector becomes a 2D point with its c component as x and its b component as y; the part
  // outside that plane is dropped.
  const float x1 = Vec3Dot(c, a);
  const float y1 = Vec3Dot(b, a);
  const float r1 = std::sqrt(x1 * x1 + y1 * y1);
  if (r1 < kSmallLength) return false;
  const float x2 = Vec3Dot(c, d);
  const float y2 = Vec3Dot(b, d);
  const float r2 = std::sqrt(x2 * x2 + y2 * y2);
  if (r2 < kSmallLength) return false;
  const float u1x = x1 / r1, u1y = y1 / r1;
  const float u2x = x2 / r2, u2y = y2 / r2;
  // This is the sine of the angle between the two unit vectors. Near 0 they are parallel or
  // opposite, and *out stays unwritten, so the caller's identity survives.
  const float s = u1x * u2y - u1y * u2x;
  if (std::fabs(s) < kSmallLength) return false;
  float p = 0.0f, q = 0.0f;
  // Complex division subtracts the angles. With a along c and d along b, (0 + i) / (1 + 0i) gives
  // p = 0, q = 1: a turn of 90 degrees, so half is 45 degrees and *out is about 0.707 times the
  // axis with w 0.707. The axis must have unit length.
  LimbChainComplexDivide(u2x, u2y, u1x, u1y, &p, &q);
  const float half = std::atan2(q, p) * 0.5f;
  *out = {axis->x * std::sin(half), axis->y * std::sin(half), axis->z * std::sin(half),
          std::cos(half)};
  return true;
}

bool FbIkLimbChainSolve(const S_VECTOR4* normal, CPose* pose, FbIkLimbChain* chain,
                        const S_VECTOR4* target, float weight) {
  if (normal == nullptr || pose == nullptr || chain == nullptr || target == nullptr) return false;
  if (!pose->IsBone(chain->bones[3]) || !pose->IsBone(chain->bones[2])) {
    return false;
  }
  const S_BONE_TRANSFORM t3 = *pose->GetWorldTransform(chain->bones[3]);
  const S_BONE_TRANSFORM t2 = *pose->GetWorldTransform(chain->bones[2]);
  // Points from the end of the foot to the ankle, so adding it to a position for bone 3 gives one
  // for bone 2.
  const S_VECTOR4 offset = {t2.translation.x - t3.translation.x,
                            t2.translation.y - t3.translation.y,
                            t2.translation.z - t3.translation.z, 0.0f};

  const S_VECTOR4 identity = {0.0f, 0.0f, 0.0f, 1.0f};
  S_VECTOR4 full = identity;
  S_VECTOR4 weighted = identity;
  bool turned = false;
  if (Vec3IsWithin(&chain->referenceAxis, kLimbChainNoAxis)) {
    // Free turn: the shortest arc from the rest normal onto the normal.
    float c = Vec3Dot(&chain->restNormal, normal);
    S_VECTOR4 w;
    Vec3Cross(&w, &chain->restNormal, normal);
    const float length = Vec3Length(&w);
    // Parallel and opposite normals both give a cross product near 0 and no usable axis; the foot
    // then keeps its rotation.
    if (length > kSmallLength) {
      w = {w.x / length, w.y / length, w.z / length, 0.0f};
      // Rounding can push the dot product of unit vectors just past 1, where acos would return
      // NaN.
      c = std::clamp(c, -1.0f, 1.0f);
      QuatFromAxisAngle(&full, &w, std::acos(c));
      turned = true;
    }
  } else {
    // Hinged turn: about the foot's turn axis only, by the angle between
    // the rest normal and the normal seen across that axis.
    const S_VECTOR4 a = FbIkRotate(t3.rotation, chain->referenceAxis);
    const S_VECTOR4 b = FbIkRotate(t3.rotation, chain->turnAxis);
    const float along = Vec3Dot(&a, &b);
    // Removing the part along the turn axis leaves a vector perpendicular to it; together with e
    // it spans the plane in which the turn is measured.
    const S_VECTOR4 cv = {a.x - along * b.x, a.y - along * b.y, a.z - along * b.z, 0.0f};
    const float length = Vec3Length(&cv);
    if (length < kSmallLength) return false;
    const S_VECTOR4 cn = {cv.x / length, cv.y / length, cv.z / length, 0.0f};
    S_VECTOR4 e;
    Vec3Cross(&e, &b, &cn);
    turned = FbIkPlaneTurn(&chain->restNormal, &e, &cn, &b, normal, &full);
  }
  if (turned) weighted = FbIkSlerp(identity, full, weight);

  // The ankle goes where it lies when the foot, turned fully, keeps bone 3
  // at the target.
  const S_VECTOR4 turnedOffset = FbIkRotate(full, offset);
  chain->goal.position = {target->x + turnedOffset.x, target->y + turnedOffset.y,
                          target->z + turnedOffset.z, 0.0f};
  chain->goal.weight = weight;
  if (!SolveLimbIk(chain->solved, &chain->chain, &chain->goal, pose)) return false;

  // Only the position comes from the solver; the ankle keeps its own scale, and its rotation is
  // replaced below by the blended foot turn.
  S_BONE_TRANSFORM ankle = {chain->solved[2].translation, t2.rotation, t2.scale};
  ankle.translation.w = 0.0f;
  const S_VECTOR4 rotation = FbIkQuatMul(weighted, t2.rotation);
  Vec4SafeNormalize(&rotation, &ankle.rotation);
  pose->SetWorldTransform(chain->bones[0], &chain->solved[0]);
  pose->SetWorldTransform(chain->bones[1], &chain->solved[1]);
  pose->SetWorldTransform(chain->bones[2], &ankle);
  return true;
}

}  // namespace hxgl
