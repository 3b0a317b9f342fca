/*
 * Swings three pieces from a countdown timer, without physics: Update turns the time left into a
 * swing amount, and PoseStoneDevice places the pieces from rest data that Attach recorded, so
 * Attach must run before a pose. A hit only lowers the durability; the next running Update finds
 * the device broken and asks SetState to break it. Once wrecked, Update does nothing but step the
 * effect gate, whose suspended byte SetState sets on the way in so that the smoke can start.
 */
#include "game/stage/gimmick/gimmick_rolling_stone_device.h"

#include <algorithm>
#include <cmath>

#include "engine/core/math/easing.h"
#include "engine/core/math/math_constants.h"
#include "engine/core/math/matrix44.h"
#include "engine/core/math/quaternion.h"
#include "game/stage/gimmick/gimmick_gate_basic.h"
#include "game/stage/gimmick/gimmick_hits.h"
#include "game/stage/gimmick/gimmick_entry_motion.h"
#include "game/stage/gimmick/gimmick_mechanism.h"

using hxgl::S_VECTOR4;

namespace {

constexpr int32_t kArm = 2;
constexpr int32_t kSmokePart = 3;
constexpr int32_t kPieces = 3;

// Codes 2 and 3 are crossed with the state numbers: code 2 sets breaking (3), code 3 sets wrecked
// (2). Code 2 is done in wrecked because SetState never stays in breaking.
constexpr GimmickRequest kDeviceRequests[] = {
    {CGimmickRollingStoneDevice::kStateIdle, CGimmickRollingStoneDevice::kStateIdle},
    {CGimmickRollingStoneDevice::kStateRunning, CGimmickRollingStoneDevice::kStateRunning},
    {CGimmickRollingStoneDevice::kStateBreaking, CGimmickRollingStoneDevice::kStateWrecked},
    {CGimmickRollingStoneDevice::kStateWrecked, CGimmickRollingStoneDevice::kStateWrecked},
};

S_VECTOR4 Conjugate(const S_VECTOR4& q) { return S_VECTOR4{-q.x, -q.y, -q.z, q.w}; }

void StartSmoke(CGimmickBasic* gimmick) { StartGimmickEffect(gimmick, kSmokePart, false, 0); }

}  // namespace

CGimmickRollingStoneDevice::~CGimmickRollingStoneDevice() { effects = GimmickEffectGate{}; }

void CGimmickRollingStoneDevice::Attach(StageObjectRecord* newOwner) {
  CGimmickBasic::Attach(newOwner);
  // The smoke part too, so that all four stay in the gimmicks' group.
  for (int32_t i = 0; i <= kSmokePart; ++i) {
    if (StageObjectPart* piece = GetGimmickPart(this, i)) piece->collisionGroup = kGimmickCollisionGroup;
  }
  if (const StageObjectPart* arm = GetGimmickPart(this, kArm)) {
    armRestPosition = arm->position;
    armRestRotation = arm->rotation;
    hxgl::S_MATRIX44 inverse;
    const bool framed = hxgl::MatrixInverseAffine(&arm->worldMatrix, &inverse) != nullptr;
    const S_VECTOR4 armInverse = Conjugate(arm->rotation);
    for (int32_t i = 0; i < 2; ++i) {
      const StageObjectPart* piece = GetGimmickPart(this, i);
      if (piece == nullptr) continue;
      if (framed) {
        hxgl::TransformPoint(&inverse, &piece->position, &armFramePosition[i]);
      } else {
        armFramePosition[i] = S_VECTOR4{0.0f, 0.0f, 0.0f, 1.0f};
      }
      // The arm's inverse times the piece's rotation, so that multiplying by the arm's rotation in
      // PoseStoneDevice gives the piece's rotation back.
      hxgl::QuatMul(&armRelativeRotation[i], &armInverse, &piece->rotation);
    }
  }
  // Comes after the captures: posing earlier would move the arm to a rest placement not yet
  // recorded, and the captures would then take that.
  PoseStoneDevice(0.0f);
  state = kStateIdle;
  effects = GimmickEffectGate{};
}

void CGimmickRollingStoneDevice::Activate() { SetState(kStateIdle); }

void CGimmickRollingStoneDevice::Reset() {
  CGimmickBasic::Reset();
  effects = GimmickEffectGate{};
}

bool CGimmickRollingStoneDevice::GetSaveState(GimmickSaveRecord* out) {
  if (out == nullptr) return false;
  PutGimmickDurabilityRecord(this, state == kStateBreaking ? kStateWrecked : state, out);
  return true;
}

bool CGimmickRollingStoneDevice::RestoreState(const GimmickSaveRecord* record) {
  if (record == nullptr) return false;
  // A record of no state the device can be in, or with durabilities that
  // are not numbers, is refused before it changes anything.
  const int32_t saved = record->words[0];
  if (saved < kStateIdle || saved > kStateBreaking || !ApplyGimmickDurabilityRecord(this, record)) return false;
  return SetState(saved);
}

void CGimmickRollingStoneDevice::Update(float dt) {
  if (state == kStateWrecked) {
    StepGimmickEffectGate(this, &effects, StartSmoke);
    return;
  }
  if (state != kStateRunning) return;
  if (IsBroken()) {
    SetState(kStateBreaking);
    return;
  }
  timer -= dt;
  // True while the time left is within half a frame of 5 seconds; steps of 1/60 s from 10 reach it
  // after 300 steps.
  if (std::lround(timer * 60.0f) == kStrikeFrame) {
    int32_t attackId = -1;
    hxgl::S_MATRIX44 matrix;
    S_VECTOR4 position;
    if (GetPartLocator(GetGimmickPart(this, 0), 0, &attackId, &matrix, &position)) {
      InflictGimmickDamage(this, attackId, nullptr, &matrix, &position);
    }
    PoseStoneDevice(1.0f);
  } else {
    // Half a sine wave over the cycle: 7.5 s left gives about 0.71, 5 s gives 1, and 2.5 s about
    // 0.71 again. Just below zero the sine turns slightly negative and the pose clamps it to rest.
    PoseStoneDevice(std::sin((1.0f - timer / kCycleSeconds) * hxgl::kPi));
  }
  if (timer < -kGimmickReachEpsilon) {
    PoseStoneDevice(0.0f);
    timer = kCycleSeconds;
  }
}

void CGimmickRollingStoneDevice::OnAttacked(int32_t hit, int32_t part) {
  if (state != kStateRunning) return;
  S_VECTOR4 impulse;
  if (!ApplyGimmickHit(this, 0, hit, part, &impulse)) return;
  for (int32_t i = 0; i < kPieces; ++i) {
    if (StageObjectPart* piece = GetGimmickPart(this, i)) piece->impulse = impulse;
  }
}

bool CGimmickRollingStoneDevice::CanBeAttacked() { return state == kStateRunning; }

bool CGimmickRollingStoneDevice::SetState(int32_t newState) {
  if (newState == state) return true;
  const int32_t from = state;
  switch (newState) {
    case kStateIdle:
      if (from == kStateRunning) {
        PoseStoneDevice(0.0f);
      } else if (from == kStateWrecked) {
        for (int32_t i = 0; i < kPieces; ++i) ShowGimmickPart(this, i);
        Repair();
        // The slot comes before the part here, the reverse of StartGimmickEffect; both are plain
        // integers, so a swap would compile.
        StopGimmickEffect(this, kGimmickAllSlots, kSmokePart);
      } else {
        return false;
      }
      break;
    case kStateRunning:
      if (from != kStateIdle) return false;
      timer = kCycleSeconds;
      break;
    case kStateWrecked:
      if (from != kStateIdle && from != kStateRunning) return false;
      for (int32_t i = 0; i < kPieces; ++i) HideGimmickPart(this, i, true);
      // Back to rest while hidden, so that a later return to idle shows the pieces in place; from
      // idle they already are.
      if (from == kStateRunning) PoseStoneDevice(0.0f);
      effects.suspended = 1;
      break;
    case kStateBreaking:
      if (from != kStateIdle && from != kStateRunning) return false;
      // Broken before the return to rest, so that debris and effects start where the swing had
      // carried the pieces.
      BreakStoneDevice();
      if (from == kStateRunning) PoseStoneDevice(0.0f);
      effects.suspended = 1;
      // Breaking takes no time: the device is a wreck at once.
      state = kStateWrecked;
      return true;
    default:
      return false;
  }
  state = newState;
  return true;
}

bool CGimmickRollingStoneDevice::IsRequestReached(int32_t request) {
  return IsGimmickRequestReached(this, kDeviceRequests, request);
}

bool CGimmickRollingStoneDevice::ApplyRequest(int32_t request) {
  return ApplyGimmickRequest(this, kDeviceRequests, request);
}

void CGimmickRollingStoneDevice::PoseStoneDevice(float x) {
  StageObjectPart* arm = GetGimmickPart(this, kArm);
  if (arm == nullptr) return;
  // The pose is worked out from the rest placement each time, so rounding does not build up over
  // cycles. At x 0.5, c is about 0.293 and the arm turns about 0.054 rad.
  const float c = EaseOutFactor(std::clamp(x, 0.0f, 1.0f));
  arm->position = armRestPosition;
  arm->rotation = TurnAboutLocalX(armRestRotation, c * kPieceAngles[kArm]);
  // The arm's matrix must be rebuilt before the loop, which places pieces 0 and 1 through it.
  RebuildEntryMatrix(arm, true);
  for (int32_t i = 0; i < 2; ++i) {
    StageObjectPart* piece = GetGimmickPart(this, i);
    if (piece == nullptr) continue;
    // The piece's own turn changes only its rotation; its position follows the arm alone.
    const S_VECTOR4 turned = TurnAboutLocalX(armRelativeRotation[i], c * kPieceAngles[i]);
    hxgl::TransformPoint(&arm->worldMatrix, &armFramePosition[i], &piece->position);
    hxgl::QuatMul(&piece->rotation, &arm->rotation, &turned);
    RebuildEntryMatrix(piece, true);
  }
  UpdateObjectBounds(owner);
}

void CGimmickRollingStoneDevice::BreakStoneDevice() {
  HideGimmickPart(this, 0, false);
  // HidePart brings no shake of its own, so the camera shakes once, through piece 0, and not three
  // times.
  for (int32_t i = 1; i < kPieces; ++i) HidePart(GetGimmickPart(this, i), false);
  for (int32_t i = 0; i < kPieces; ++i) StartGimmickEffect(this, i, false, 0);
}
