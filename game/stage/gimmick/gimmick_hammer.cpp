/*
 * Swings a hammer head back and forth and deals damage to actors it touches. SetState shows or
 * hides the parts and restarts the swing, Update moves the head and runs down the hit cooldown,
 * and OnActorTouch strikes when that cooldown is over. The timer and swingPhase together give the
 * head's place in the swing, so they must be set together.
 */
#include "game/stage/gimmick/gimmick_hammer.h"

#include <algorithm>
#include <cmath>

#include "engine/core/math/math_constants.h"
#include "game/stage/gimmick/gimmick_actor_targets.h"
#include "game/stage/gimmick/gimmick_hits.h"
#include "game/stage/gimmick/gimmick_mechanism.h"
#include "game/stage/gimmick/gimmick_services.h"

using hxgl::S_MATRIX44;
using hxgl::S_VECTOR4;

namespace {

constexpr GimmickRequest kHammerRequests[] = {
    {CGimmickHammer::kStateStill, CGimmickHammer::kStateStill},
    {CGimmickHammer::kStateSwinging, CGimmickHammer::kStateSwinging},
};

}  // namespace

CGimmickHammer::~CGimmickHammer() { head = nullptr; }

void CGimmickHammer::Attach(StageObjectRecord* newOwner) {
  CGimmickBasic::Attach(newOwner);
  head = GetGimmickPart(this, 0);
  // Read before Activate poses the head, because PoseHead turns from this rotation and not from
  // the current one.
  if (head != nullptr) headRestRotation = head->rotation;
  PutPartInGimmickGroup(head);
  Activate();
}

void CGimmickHammer::Activate() {
  SetState(kStateStill);
  swingPhase = 1;
  PoseHead(0.0f);
  hitCooldown = 0.0f;
  effects.suspended = 1;
}

void CGimmickHammer::Reset() {
  CGimmickBasic::Reset();
  head = nullptr;
  headRestRotation = S_VECTOR4{0.0f, 0.0f, 0.0f, 1.0f};
  swingPhase = 1;
  hitCooldown = 0.0f;
  effects = GimmickEffectGate{};
}

bool CGimmickHammer::GetSaveState(GimmickSaveRecord* out) {
  return PutGimmickStateRecord(state, out);
}

bool CGimmickHammer::RestoreState(const GimmickSaveRecord* record) {
  return ApplyGimmickStateRecord(this, record);
}

void CGimmickHammer::Update(float dt) {
  if (state != kStateSwinging) return;
  StepHammerSwing(dt);
  hitCooldown = std::max(0.0f, hitCooldown - dt);
  StepGimmickEffectGate(this, &effects, [](CGimmickBasic* g) { StartGimmickEffect(g, 0, true, 0); });
}

void CGimmickHammer::OnActorTouch(int32_t part, int32_t actor, const S_VECTOR4* contact) {
  // The cooldown belongs to the hammer, not to an actor: after one hit, nobody else is struck
  // until it has run out. It counts down only while the hammer swings.
  if (part != 0 || head == nullptr || hitCooldown > kGimmickReachEpsilon) return;
  if (!IsGimmickTargetActor(actor, owner, nullptr)) return;
  int32_t attackId = -1;
  S_MATRIX44 matrix;
  S_VECTOR4 locator;
  if (!GetPartLocator(head, 0, &attackId, &matrix, &locator)) return;
  // An actor whose position is unknown is not struck (rather than at the
  // world origin).
  S_VECTOR4 at{0.0f, 0.0f, 0.0f, 1.0f};
  if (!GetGimmickServices().actorPosition(actor, &at)) return;
  if (contact != nullptr) {
    // The contact is an offset from the actor's position, so it is added to it; without one the
    // hit lands at the position itself.
    at.x += contact->x;
    at.y += contact->y;
    at.z += contact->z;
  }
  // The cooldown starts only when damage was dealt, so a touch without effect does not block the
  // next one.
  if (InflictGimmickDamage(this, attackId, nullptr, &matrix, &at)) hitCooldown = kHitCooldown;
}

bool CGimmickHammer::HasActorTouch() { return true; }

bool CGimmickHammer::SetState(int32_t newState) {
  if (newState == state) return true;
  switch (newState) {
    case kStateStill:
      HideAllParts(owner);
      ReleaseObjectEffects(owner);
      break;
    case kStateSwinging:
      ShowAllParts(owner);
      // Pose, timer and phase all restart together, so the swing sets off from -45 degrees without
      // a jump.
      PoseHead(0.0f);
      timer = kHalfSwingSeconds;
      swingPhase = 1;
      effects.suspended = 1;
      break;
    default:
      return false;
  }
  state = newState;
  return true;
}

// Request 0 is reached when still; every other code (not only 1) when
// swinging.
bool CGimmickHammer::IsRequestReached(int32_t request) {
  return request == 0 ? state == kStateStill : state == kStateSwinging;
}

bool CGimmickHammer::ApplyRequest(int32_t request) { return ApplyGimmickRequest(this, kHammerRequests, request); }

void CGimmickHammer::StepHammerSwing(float dt) {
  // With 1.0 s left, phase 1 poses the head at (1.5 - 1.0) / 1.5 = 0.33 on its way out, and phase
  // 0 at 1.0 / 1.5 = 0.67 on its way back. When the timer goes negative, the head is put exactly
  // at the end of the swing and the overshoot is dropped.
  timer -= dt;
  if (swingPhase == 0) {
    if (timer < 0.0f) {
      swingPhase = 1;
      timer = kHalfSwingSeconds;
      PoseHead(0.0f);
    } else {
      PoseHead(timer / kHalfSwingSeconds);
    }
  } else {
    if (timer < 0.0f) {
      swingPhase = 0;
      timer = kHalfSwingSeconds;
      PoseHead(1.0f);
    } else {
      PoseHead((kHalfSwingSeconds - timer) / kHalfSwingSeconds);
    }
  }
}

void CGimmickHammer::PoseHead(float x) {
  const float r = std::clamp(x, 0.0f, 1.0f);
  // The cosine gives zero speed at both ends: r = 0 gives -45 degrees, 0.5 gives 0 and 1 gives
  // +45.
  const float angle = (1.0f - std::cos(r * hxgl::kPi)) * (hxgl::kPi / 4.0f) - hxgl::kPi / 4.0f;
  TurnMechanismPart(head, headRestRotation, MechanismAxis::kZ, angle);
}
