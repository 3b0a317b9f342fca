/*
 * Runs the state machine shared by the gate classes and places their leaves and collision.
 * Requests, SetOpen, SetClosed and RestoreState all end in SetState, which checks the transition,
 * sets the timer and calls the effect hooks. Update passes the frame to StepGateLeaves first and
 * handles battering only when that returns false. SetPoseRatio does the placing: it asks the
 * derived class for each leaf and its pose, so that class must have its leaves before the first
 * pose.
 */
#include "game/stage/gimmick/gimmick_gate_basic.h"

#include <algorithm>
#include <cmath>

#include "engine/core/math/math_constants.h"
#include "engine/core/math/quaternion.h"
#include "game/stage/gimmick/gimmick_entry_motion.h"
#include "game/stage/gimmick/gimmick_parts.h"
#include "game/stage/gimmick/gimmick_services.h"

using hxgl::S_MATRIX44;
using hxgl::S_VECTOR4;

namespace {

using hxgl::kPi;

// The position in the table is the request code. The first value is the state to enter, the second
// the state in which the request counts as done: code 2 enters closing but is done when closed.
constexpr GimmickRequest kGateRequests[] = {
    {CGimmickGateBasic::kStateClosed, CGimmickGateBasic::kStateClosed},
    {CGimmickGateBasic::kStateOpen, CGimmickGateBasic::kStateOpen},
    {CGimmickGateBasic::kStateClosing, CGimmickGateBasic::kStateClosed},
    {CGimmickGateBasic::kStateOpening, CGimmickGateBasic::kStateOpen},
    {CGimmickGateBasic::kStateHeld, CGimmickGateBasic::kStateHeld},
    {CGimmickGateBasic::kStateBattered, CGimmickGateBasic::kStateBattered},
};

constexpr S_MATRIX44 kIdentity{{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}};

}  // namespace

S_VECTOR4 GateShakePoint(const StageObjectRecord* owner) {
  S_VECTOR4 point{0.0f, 0.0f, 0.0f, 1.0f};
  if (owner == nullptr) return point;
  // Without a reference point the gate shakes from where it stands: the
  // world origin would put nearly every gate out of the shake's reach.
  point = S_VECTOR4{owner->position.x, owner->position.y, owner->position.z, 1.0f};
  const StageObjectDefinition* definition = owner->definition;
  if (definition != nullptr && definition->pointMode == kStageObjectPointModeReference) {
    const S_VECTOR4 local{definition->referencePoint.x, definition->referencePoint.y, definition->referencePoint.z,
                          1.0f};
    hxgl::TransformPoint(&owner->worldMatrix, &local, &point);
  }
  return point;
}

// At x = 0.5 the angle is 90 * cos(45 degrees), about 63.6 degrees, not 45: the leaf turns slowly
// near open and fastest as it nears closed.
float GateSwingAngle(float x) { return kPi * 0.5f * std::cos(x * kPi * 0.5f); }

namespace {

S_VECTOR4 TurnAboutLocalAxis(const S_VECTOR4& rest, const S_VECTOR4& axis, float angle) {
  S_VECTOR4 turn;
  hxgl::QuatFromAxisAngle(&turn, &axis, angle);
  S_VECTOR4 out;
  // The order of the factors matters: with the rest rotation first, the turn is about the part's
  // own axis. Quaternion products do not commute, so swapping them would swing the leaf
  // differently.
  hxgl::QuatMul(&out, &rest, &turn);
  return out;
}

}  // namespace

S_VECTOR4 TurnAboutLocalY(const S_VECTOR4& rest, float angle) {
  return TurnAboutLocalAxis(rest, S_VECTOR4{0.0f, 1.0f, 0.0f, 0.0f}, angle);
}

S_VECTOR4 TurnAboutLocalX(const S_VECTOR4& rest, float angle) {
  return TurnAboutLocalAxis(rest, S_VECTOR4{1.0f, 0.0f, 0.0f, 0.0f}, angle);
}

S_VECTOR4 TurnAboutLocalZ(const S_VECTOR4& rest, float angle) {
  return TurnAboutLocalAxis(rest, S_VECTOR4{0.0f, 0.0f, 1.0f, 0.0f}, angle);
}

S_VECTOR4 PartDataPosition(const StageObjectPart* part) {
  if (part == nullptr || part->definition == nullptr) return S_VECTOR4{0.0f, 0.0f, 0.0f, 1.0f};
  return part->definition->position;
}

CGimmickGateBasic::~CGimmickGateBasic() {
  gateMatrix = kIdentity;
  duration = durationDefault = classDuration_;
  gateIndex = -1;
  heldClosed = false;
}

void CGimmickGateBasic::Attach(StageObjectRecord* newOwner) {
  CGimmickBasic::Attach(newOwner);
  if (newOwner != nullptr) {
    newOwner->flags |= kStageGroupGateOwned;
    hxgl::MatrixFromQuatTrans(&gateMatrix, &newOwner->rotation, &newOwner->position);
  }
  // Written directly, not through SetState, which could pose the leaves through Leaf before the
  // derived Attach has fetched the new ones.
  state = kStateOpen;
  duration = durationDefault = classDuration_;
}

void CGimmickGateBasic::Activate() { SetOpen(true); }

void CGimmickGateBasic::Reset() {
  CGimmickBasic::Reset();
  gateMatrix = kIdentity;
  duration = durationDefault = classDuration_;
  gateIndex = -1;
  heldClosed = false;
}

bool CGimmickGateBasic::GetSaveState(GimmickSaveRecord* out) {
  if (out == nullptr) return false;
  int32_t saved = state;
  if (saved == kStateOpening) saved = kStateOpen;
  if (saved == kStateClosing) saved = kStateClosed;
  out->words[0] = saved;
  // A held gate keeps the pose it was held in; the state alone cannot say
  // which, so the second word does (1 closed).
  out->words[1] = saved == kStateHeld && heldClosed ? 1 : 0;
  return true;
}

bool CGimmickGateBasic::RestoreState(const GimmickSaveRecord* record) {
  if (record == nullptr) return false;
  const int32_t saved = record->words[0];
  // A battered gate is closed, and a held gate keeps its saved pose: the
  // restarted stage's gate takes that pose first, or the battered state
  // would be refused and the held gate left as the restart posed it.
  if (saved == kStateHeld) {
    const bool closed = record->words[1] == 1;
    // A gate already held in the other pose has to leave the held state first, because SetState
    // returns early on an equal state. For words {4, 1} on an open gate, the first call poses it
    // closed and the last one enters held, which sets heldClosed from the state it came from.
    if (state == kStateHeld && heldClosed == closed) return true;
    SetState(closed ? kStateClosed : kStateOpen);
  } else if (saved == kStateBattered && state != kStateBattered) {
    SetState(kStateClosed);
  }
  return SetState(saved);
}

void CGimmickGateBasic::Update(float dt) {
  if (StepGateLeaves(this, dt)) return;
  switch (state) {
    case kStateBattered:
      if (CountDownGimmickTimer(this, dt)) {
        ShakeCamera(kGimmickShakeImpact);
        // Reloading the timer is what makes the thump repeat for as long as the gate stays
        // battered.
        timer = kBatterSeconds;
        // The battle's positional sound: silent while the battle sound is
        // halted, like the battering it belongs to.
        if (owner != nullptr) GetGimmickServices().playPositionalSe(kBatterSoundId, &owner->position, 1.0f, 0);
      }
      break;
    default:
      break;
  }
}

// Returns true when the gate is in the asked state afterwards, and false, with nothing changed,
// when the transition is not allowed. Asking for the current state does nothing, so it neither
// restarts a movement nor poses the leaves again.
bool CGimmickGateBasic::SetState(int32_t newState) {
  if (newState == state) return true;
  const int32_t from = state;
  switch (newState) {
    case kStateOpen:
      // End effects belong to a finished movement. A gate set open at once from closed, held or
      // battered skips them, but its pose is still set.
      if (from == kStateOpening) PlayEndEffects();
      StopMoveEffects();
      SetPoseRatio(0.0f, 0.0f);
      break;
    case kStateClosed:
      if (from == kStateClosing) PlayEndEffects();
      StopMoveEffects();
      SetPoseRatio(1.0f, 1.0f);
      break;
    case kStateClosing:
    case kStateOpening:
      // A movement starts only from the opposite resting state. A closing, held or battered gate
      // therefore refuses to open gradually, though it can be set open at once.
      if (from != (newState == kStateClosing ? kStateOpen : kStateClosed)) return false;
      duration = durationDefault;
      timer = duration;
      StartMoveEffects();
      ShakeCamera(kGimmickShakeRumble);
      break;
    case kStateHeld:
      if (from != kStateOpen && from != kStateClosed) return false;
      heldClosed = from == kStateClosed;
      break;
    case kStateBattered:
      if (from != kStateClosed) return false;
      timer = kBatterSeconds;
      ShakeCamera(kGimmickShakeImpact);
      break;
    default:
      return false;
  }
  // Assigned last, so the effect and pose calls above run while the old state is still in place.
  state = newState;
  return true;
}

bool CGimmickGateBasic::IsRequestReached(int32_t request) { return IsGimmickRequestReached(this, kGateRequests, request); }

bool CGimmickGateBasic::ApplyRequest(int32_t request) { return ApplyGimmickRequest(this, kGateRequests, request); }

// On a gate that is already open, the instant form returns true and the gradual one false, since
// opening must start from closed.
bool CGimmickGateBasic::SetOpen(bool instant) { return SetState(instant ? kStateOpen : kStateOpening); }

bool CGimmickGateBasic::SetClosed(bool instant) { return SetState(instant ? kStateClosed : kStateClosing); }

void CGimmickGateBasic::LeafMatrix(int32_t i, float x, S_MATRIX44* out) const {
  S_VECTOR4 position;
  S_VECTOR4 rotation;
  PoseLeaf(i, x, &position, &rotation);
  hxgl::MatrixFromQuatTrans(out, &rotation, &position);
}

S_VECTOR4 CGimmickGateBasic::GatePoint(const S_VECTOR4& local) const {
  const S_VECTOR4 point{local.x, local.y, local.z, 1.0f};
  S_VECTOR4 out;
  hxgl::TransformPoint(&gateMatrix, &point, &out);
  return out;
}

// Example: ratios 0.4 and 1 draw the leaves at 0.4, switch collision on for classes that switch
// it, and then place the collision at the closed pose. With 0.4 and 0.4 the second placing is
// skipped, and switching classes have their collision off.
void CGimmickGateBasic::SetPoseRatio(float visualRatio, float collisionRatio) {
  const float r = std::clamp(visualRatio, 0.0f, 1.0f);
  const float c = std::clamp(collisionRatio, 0.0f, 1.0f);
  const bool together = std::fabs(r - c) <= kGimmickReachEpsilon;
  const int32_t leaves = LeafCount();
  for (int32_t i = 0; i < leaves; ++i) {
    StageObjectPart* leaf = Leaf(i);
    if (leaf == nullptr) continue;
    // The outputs are the leaf's own fields, so a PoseLeaf must start from stored rest data. One
    // that turned leaf->rotation would add every call's turn to the last.
    PoseLeaf(i, r, &leaf->position, &leaf->rotation);
    RebuildEntryMatrix(leaf, together);
  }
  if (SwitchesLeafCollision()) {
    const bool closed = std::fabs(c - 1.0f) <= kGimmickReachEpsilon;
    for (int32_t i = 0; i < leaves; ++i) SetPartCollision(Leaf(i), closed);
  }
  if (!together) {
    for (int32_t i = 0; i < leaves; ++i) {
      StageObjectPart* leaf = Leaf(i);
      if (leaf == nullptr) continue;
      S_MATRIX44 pose;
      // The collision pose goes into a local matrix, which leaves the drawn position and rotation
      // in the leaf untouched.
      LeafMatrix(i, c, &pose);
      SyncPartCollision(leaf, &pose);
    }
  }
  // Every class, the sliding gate too: its open leaves stand 500 units
  // beyond the box of the closed pose, and the drawing culls by the box.
  UpdateObjectBounds(owner);
}

void CGimmickGateBasic::StartMoveEffects() {}

void CGimmickGateBasic::StopMoveEffects() {}

void CGimmickGateBasic::PlayEndEffects() {}

void CGimmickGateBasic::ShakeCamera(int32_t kind) {
  const S_VECTOR4 point = GateShakePoint(owner);
  ShakeCameraAt(&point, kind, duration);
}
