/*
 * Pushes points that lie inside a box measured from a gust part. Attach takes the part's inverse
 * matrix and forward axis and reads the box size, SetState switches the wind, and Update computes
 * the push of the frame. HitTest uses that stored push, so it depends on Update having run while
 * blowing. IsPlayerInActiveGust asks the same test for the player's position.
 */
#include "game/stage/gimmick/gimmick_gust.h"

#include <algorithm>
#include <cmath>

#include "engine/core/math/easing.h"
#include "engine/core/math/quaternion.h"
#include "game/stage/gimmick/gimmick_actor_targets.h"
#include "game/stage/gimmick/gimmick_services.h"

using hxgl::S_VECTOR4;

namespace {

constexpr GimmickRequest kGustRequests[] = {
    {CGimmickGust::kStateCalm, CGimmickGust::kStateCalm},
    {CGimmickGust::kStateBlowing, CGimmickGust::kStateBlowing},
};

void StartGustEffects(CGimmickBasic* gimmick) {
  StartGimmickEffect(gimmick, kGimmickAllParts, false, kGimmickAllSlots);
}

}  // namespace

CGimmickGust::~CGimmickGust() { strength = 0.0f; }

void CGimmickGust::Attach(StageObjectRecord* newOwner) {
  CGimmickBasic::Attach(newOwner);
  state = kStateCalm;
  strength = 0.0f;
  effects = GimmickEffectGate{};
  width = length = 0.0f;
  // Without a gust part, or with a flattened one, there is no frame to
  // measure in: the box holds nothing.
  const StageObjectPart* part = GetGimmickPart(this, 0);
  // Returning here leaves width and length at 0, which HitTest treats as a miss.
  if (part == nullptr || hxgl::MatrixInverseAffine(&part->worldMatrix, &inverseFrame) == nullptr) return;
  const S_VECTOR4 forward{0.0f, 0.0f, 1.0f, 0.0f};
  hxgl::QuatRotateVec3(&direction, &forward, &part->rotation);
  direction.w = 0.0f;
  const int32_t row =
      newOwner != nullptr && newOwner->definition != nullptr ? newOwner->definition->parameterNumber : -1;
  float w = 0.0f;
  float l = 0.0f;
  // The size is taken over only when both values are finite; otherwise the box stays empty.
  if (row >= 0 && GetGimmickServices().gustParameters(row, &w, &l) && std::isfinite(w) && std::isfinite(l)) {
    width = w;
    length = l;
  }
}

void CGimmickGust::Activate() {
  // SetState stops the running effects; the assignment after it makes the gust calm whatever the
  // state was.
  if (state == kStateBlowing) SetState(kStateCalm);
  state = kStateCalm;
}

void CGimmickGust::Reset() {
  CGimmickBasic::Reset();
  // The frame and direction keep their old values, but with a zero width and length HitTest
  // returns false before using them.
  strength = width = length = 0.0f;
  effects = GimmickEffectGate{};
}

bool CGimmickGust::GetSaveState(GimmickSaveRecord* out) {
  return PutGimmickStateRecord(state, out);
}

bool CGimmickGust::RestoreState(const GimmickSaveRecord* record) {
  return ApplyGimmickStateRecord(this, record);
}

void CGimmickGust::Update(float dt) {
  if (state != kStateBlowing) return;
  // The push is per frame, not per second: a frame of 1/60 s gives 1500 / 60 = 25 units.
  strength = dt * kPushPerSecond;
  StepGimmickEffectGate(this, &effects, StartGustEffects);
}

bool CGimmickGust::HitTest(S_VECTOR4* outForce, S_VECTOR4* outCopy, const S_VECTOR4* point,
                           const S_VECTOR4* vector, int32_t) {
  if (state != kStateBlowing || point == nullptr) return false;
  if (width <= 0.0f || length <= 0.0f) return false;
  S_VECTOR4 local;
  // In the part's frame, x is the offset across the gust and z the distance in front of it. Height
  // is not tested. With width 400, x may run from -200 to 200.
  hxgl::TransformPoint(&inverseFrame, point, &local);
  // Asked as "inside" so that a point that is not a number is outside.
  const bool inside = std::fabs(local.x) <= width * 0.5f && local.z >= 0.0f && local.z <= length;
  if (!inside) return false;
  // A box no longer than the full-push depth blows at full strength all
  // through (the fade would divide by nothing or by a negative depth).
  const float fadeDepth = length - kFullPushDepth;
  // For length 3000 the fade covers 2000 units: z = 500 clamps to f = 0 and full push, z = 2000
  // gives f = 0.5, and z = 3000 gives f = 1 and no push.
  const float f = fadeDepth > kGimmickReachEpsilon ? std::clamp((local.z - kFullPushDepth) / fadeDepth, 0.0f, 1.0f)
                                                   : 0.0f;
  float push = EaseOutLerp(strength, 0.0f, f);
  if (local.z < kFullPushDepth && vector != nullptr) {
    // Near the part the push is at least as long as the caller's vector: with strength 25 and a
    // vector (30, 0, 40) it becomes 50.
    push = std::max(push, std::sqrt(vector->x * vector->x + vector->y * vector->y + vector->z * vector->z));
  }
  const S_VECTOR4 force{direction.x * push, direction.y * push, direction.z * push, 0.0f};
  if (outForce != nullptr) *outForce = force;
  if (outCopy != nullptr) *outCopy = force;
  return true;
}

bool CGimmickGust::SetState(int32_t newState) {
  if (newState == state) return true;
  switch (newState) {
    case kStateCalm:
      if (state != kStateBlowing) return false;
      StopGimmickEffect(this, kGimmickAllSlots, kGimmickAllParts);
      break;
    case kStateBlowing:
      if (state != kStateCalm) return false;
      // No effect is started here; Update hands StartGustEffects to the effect gate, which works
      // from this flag.
      effects.suspended = 1;
      break;
    default:
      return false;
  }
  state = newState;
  return true;
}

bool CGimmickGust::IsRequestReached(int32_t request) { return IsGimmickRequestReached(this, kGustRequests, request); }

bool CGimmickGust::ApplyRequest(int32_t request) { return ApplyGimmickRequest(this, kGustRequests, request); }

bool IsPlayerInActiveGust(const StageGimmickSet* set) {
  if (set == nullptr) return false;
  S_VECTOR4 player;
  if (!GetGimmickPlayerPosition(0, &player)) return false;
  const S_VECTOR4 still{};
  for (int32_t i = 0; i < set->shipsHarboursGusts.count; ++i) {
    CGimmickBasic* gimmick = set->shipsHarboursGusts.items[i];
    // The list is shared with ships and harbours, so other kinds are passed over.
    if (gimmick == nullptr || gimmick->kind != kGimmickKindGust) continue;
    S_VECTOR4 force;
    S_VECTOR4 copy;
    if (gimmick->HitTest(&force, &copy, &player, &still, -1)) return true;
  }
  return false;
}
