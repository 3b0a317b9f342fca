/*
 * Tracks, once per Think, how an officer stands to a ladder and to a requested mount, and keeps
 * the answers as modes and flags for the query methods. The climb record moves from none to ladder
 * found, approaching and on ladder, driven by the action module's states; leaving those states
 * clears it. The mount side is worked out on request: SetMountTarget raises a bit and the next
 * Think answers it. The ladder's user count is shared with other actors, so a count raised on
 * entry has to be lowered on leaving or on Reset. Start fills in the actor's identity, which the
 * mount evaluation needs.
 */
#include "game/actor/behaviour/act_module_behavior_npc.h"

#include <cmath>
#include <numbers>

#include "game/actor/core/act_data.h"
#include "game/actor/core/act_module_action_base.h"
#include "game/actor/core/act_module_collision_base.h"
#include "game/actor/core/act_module_position_base.h"
#include "game/actor/core/act_module_status_base.h"
#include "game/actor/core/actor_manager.h"
#include "game/actor/core/actor_queries.h"
#include "game/actor/core/actor_services.h"

namespace {

// The action states the climb follows: on the ladder, and the approach.
constexpr int32_t kActionOnLadder = 1;
constexpr int32_t kActionApproachLadder = 27;
constexpr int32_t kLastLadderNumber = 64;
constexpr float kLadderReach = 300.0f;  // horizontal distance to the ladder's line
constexpr float kNearTop = 100.0f;
constexpr float kNearBottom = 120.0f;
constexpr int32_t kSiegeMachineKind = 44;
constexpr uint32_t kSiegeArmyFlags = 0x40000 | 0x2;
constexpr int32_t kFirstMountableRouteState = 24;  // a route node state below refuses a mount
constexpr int32_t kMountActorFirst = 150;
constexpr uint8_t kMountTypeA = 0x40;
constexpr uint8_t kMountTypeB = 0x20;

bool IsLadderNumber(int32_t ladder) { return ladder >= 0 && ladder <= kLastLadderNumber; }

// A ladder the stage still has.
bool LadderPresent(int32_t ladder) {
  // The range test comes first, so an out-of-range number is not passed to the service.
  return IsLadderNumber(ladder) && GetActorServices().ladderState(ladder) >= 0;
}

// A unit (0..149), a base (150..299) or a behaviour value (525..576) is no
// mount kept between requests.
bool IsTransientTarget(int32_t target) {
  return (target >= 0 && target <= 299) || (target >= 525 && target <= 576);
}

// The actor stands on a route node the mount refuses.
bool OnRefusedRouteNode(CActModuleStatusBase* status) {
  // Neither a negative node nor a negative state refuses the mount. States 0 to 23 refuse it, and
  // 24 is the first that allows it.
  const int32_t node = status->GetGridValue();
  if (node < 0) return false;
  const int32_t state = GetActorServices().routeNodeState(node);
  return state >= 0 && state < kFirstMountableRouteState;
}

// The player's siege machine: free of an operator, its army set up for
// siege, not on a refused route node.
bool IsSpecialMountReady(CActDataBase* target, int32_t targetIndex) {
  CActModuleStatusBase* status = target->GetStatus();
  if (status->GetRider() != nullptr) return false;
  if (targetIndex >= kMountActorFirst) return false;
  const ActorServices& services = GetActorServices();
  const int32_t army = services.actorArmy(targetIndex, false);
  ActorLoaderArmyRecord record;
  if (army < 0 || !services.loaderArmyRecord(army, &record)) return false;
  // Both bits have to be set, so the masked value is compared with the whole mask instead of with
  // zero.
  if ((record.flagsA & kSiegeArmyFlags) != kSiegeArmyFlags) return false;
  return !OnRefusedRouteNode(status);
}

}  // namespace

void InitIdentityRotations(ClimbRecord* record) { *record = ClimbRecord{}; }

// Finds the point by height alone: the fraction t of the ladder's rise is applied to all three
// coordinates, so a leaning ladder works too. With bottom.y 0, top.y 400 and position.y 100, t is
// 0.25. A position below the bottom gives t = 0, one above the top gives t = 1, and a ladder
// without height gives its bottom point.
hxgl::S_VECTOR4 ProjectOntoLadder(const ClimbRecord& record, const hxgl::S_VECTOR4& position) {
  float c = position.y - record.bottom.y;
  const float b = record.top.y - record.bottom.y;
  if (b * c < 0.0f) c = 0.0f;
  if (std::fabs(b) < std::fabs(c)) c = b;
  float t = b != 0.0f ? c / b : 0.0f;
  t = t < 0.0f ? 0.0f : (t > 1.0f ? 1.0f : t);
  return hxgl::S_VECTOR4{record.bottom.x + t * (record.top.x - record.bottom.x),
                         record.bottom.y + t * (record.top.y - record.bottom.y),
                         record.bottom.z + t * (record.top.z - record.bottom.z), 1.0f};
}

// Answers one request and lowers kMountEvaluate on each path that handled it, so the side bits
// then stay valid until the next request. A transient target therefore survives only while it is
// requested again before each Think.
void EvaluateMount(MountContext* context) {
  if ((context->flags & kMountEvaluate) == 0) {
    if (IsTransientTarget(context->target)) {
      context->target = -1;
      context->flags &= ~kMountSideBits;
    }
    return;
  }
  // The mask also covers kMountSpecialReady, so no result of the previous target remains when the
  // evaluation stops early.
  context->flags &= ~kMountSideBits;
  CActDataBase* target = ActorAt(context->target);
  CActDataBase* own = ActorAt(context->ownActor);
  if (target == nullptr || own == nullptr) {
    context->flags &= ~kMountEvaluate;
    return;
  }
  CActModuleStatusBase* status = target->GetStatus();
  // A siege machine that is not ready falls through to the ordinary mount test below.
  if (context->isPlayer == 1 && status->kind == kSiegeMachineKind) {
    if (IsSpecialMountReady(target, context->target)) {
      context->flags |= kMountSpecialReady;
      context->flags &= ~kMountEvaluate;
      return;
    }
  }
  const bool mountable = IsVehicleKind(status->kind) && status->GetRider() == nullptr &&
                         (target->GetCollision()->flags & 0x1) == 0 && !OnRefusedRouteNode(status) &&
                         !IsOtherPlayerMountId(own->GetStatus()->PlayerSlotFromFlags(), context->target);
  if (!mountable) {
    context->flags &= ~kMountEvaluate;
    return;
  }
  const uint8_t typeFlags = GetActorServices().mountTypeFlags(context->target);
  // Type A wins when both type bits are set, so a mount gets side bits of one type only.
  const bool typeA = (typeFlags & kMountTypeA) != 0;
  const bool typeB = !typeA && (typeFlags & kMountTypeB) != 0;
  const CActModulePositionBase* mount = target->GetPosition();
  // A mount whose model has a seat bone is sided by that bone's frame: the
  // model's facing turned by the bone's own yaw.
  float seatYaw = 0.0f;
  if (!GetActorServices().driveNodeYaw(target, &seatYaw)) seatYaw = 0.0f;
  // The bearing from the mount to the officer, relative to the seat's facing. With a bearing of
  // 1.0, a mount yaw of 0.4 and a seat yaw of 0.1, a is 0.5 and the positive side is chosen.
  // Exactly 0 counts as positive.
  const float a =
      WrapAngle(AngleToPoint(&mount->Position, &own->GetPosition()->Position) - mount->Rotation.y - seatYaw);
  if (a < 0.0f) {
    context->flags |= typeA ? kMountTypeANegative : (typeB ? kMountTypeBNegative : kMountPlainNegative);
  } else {
    context->flags |= typeA ? kMountTypeAPositive : (typeB ? kMountTypeBPositive : kMountPlainPositive);
  }
  // Added to the side bit, not instead of it, and only for plain mounts.
  if (!typeA && !typeB && GetDirectionQuadrant(a) == 0) context->flags |= kMountInFront;
  context->flags &= ~kMountEvaluate;
}

CActModuleBehaviorNpc::CActModuleBehaviorNpc() { InitIdentityRotations(&climb); }

// The destructor out of line keeps the class's virtual table in this file.
CActModuleBehaviorNpc::~CActModuleBehaviorNpc() = default;

void CActModuleBehaviorNpc::Start() {
  const bool player = (status->FirstFlags() & kStatusPlayerMask) != 0;
  climb.isPlayer = player ? 1 : 0;
  mount.isPlayer = player ? 1 : 0;
  mount.ownActor = status->index;
}

void CActModuleBehaviorNpc::Reset() {
  mount = MountContext{};
  // The count is lowered while the record still holds the ladder number and mode; ClearClimb wipes
  // both.
  if (climb.mode == kClimbOnLadder && LadderPresent(climb.ladder)) GetActorServices().changeLadderUsers(climb.ladder, -1);
  ClearClimb();
}

// The last two calls are virtual, which lets the player class add its work without replacing this
// order.
void CActModuleBehaviorNpc::Think() {
  StepClimb();
  EvaluateMount(&mount);
  ScanNearGimmick();
  ExpirePendingActor();
}

// With one user counted, an officer on the ladder sees no other, while one still approaching does.
bool CActModuleBehaviorNpc::LadderHasOtherUsers() const {
  if (!LadderPresent(climb.ladder)) return false;
  // On the ladder the officer counts itself among its users.
  const int32_t own = climb.mode == kClimbOnLadder ? 1 : 0;
  return GetActorServices().ladderUsers(climb.ladder) > own;
}

bool CActModuleBehaviorNpc::CanStartClimb() { return climb.mode == kClimbApproaching && !LadderHasOtherUsers(); }

bool CActModuleBehaviorNpc::IsNearClimbTop() {
  return climb.mode == kClimbOnLadder && (climb.flags & kClimbNearTop) != 0;
}

bool CActModuleBehaviorNpc::IsNearClimbBottom() {
  return climb.mode == kClimbOnLadder && (climb.flags & kClimbNearBottom) != 0;
}

bool CActModuleBehaviorNpc::MustLeaveClimb() {
  return climb.mode == kClimbOnLadder && ((climb.flags & kClimbLadderGone) != 0 || LadderHasOtherUsers());
}

void CActModuleBehaviorNpc::GetClimbPoint(hxgl::S_VECTOR4* out, const hxgl::S_VECTOR4* position) {
  *out = ProjectOntoLadder(climb, *position);
}

// The side bits still describe the previous target until the next Think evaluates this one.
void CActModuleBehaviorNpc::SetMountTarget(int32_t actorIndex) {
  mount.target = actorIndex;
  mount.flags |= kMountEvaluate;
}

void CActModuleBehaviorNpc::StepClimb() {
  CActDataBase* actor = status->owner;
  CActModuleActionBase* action = actor->GetAction();
  const hxgl::S_VECTOR4& position = actor->GetPosition()->Position;
  switch (climb.mode) {
    case kClimbApproaching: {
      // Tested before the approach state, because the action may have moved on to the ladder since
      // the last Think. The user count is raised at this transition alone, not on each Think spent
      // climbing.
      if (action->TestActionState(kActionOnLadder)) {
        climb.mode = kClimbOnLadder;
        if (LadderPresent(climb.ladder)) GetActorServices().changeLadderUsers(climb.ladder, 1);
        return;
      }
      if (!action->TestActionState(kActionApproachLadder)) {
        ClearClimb();
        return;
      }
      // Breaks off the approach at a horizontal distance of 300 or more from the ladder's line.
      if (GroundDistance(ProjectOntoLadder(climb, position), position) >= kLadderReach) ClearClimb();
      return;
    }
    case kClimbOnLadder:
      if (action->TestActionState(kActionOnLadder)) {
        RefreshClimbFlags();
      } else {
        LeaveLadder();
      }
      return;
    // Covers no ladder and ladder found. The search repeats on each Think of the approach action,
    // so a found ladder can still become an approach once distance and facing fit.
    default:
      if (action->TestActionState(kActionApproachLadder)) {
        SearchLadder();
      } else if (climb.mode == kClimbLadderFound) {
        ClearClimb();
      }
      return;
  }
}

void CActModuleBehaviorNpc::SearchLadder() {
  if (!TestActorFlags(kActorModeBattle)) return;
  CActModulePositionBase* place = status->owner->GetPosition();
  ActorLadderEntry entry;
  if (!GetActorServices().nearestLadder(&place->Position, climb.isPlayer != 0, &entry)) {
    if (climb.mode != kClimbNone) ClearClimb();
    return;
  }
  climb.bottom = entry.bottom;
  climb.top = entry.top;
  climb.axis = entry.axis;
  climb.ladder = entry.ladder;
  // Set before the tests below, so an officer that fails one of them keeps the ladder as found
  // without approaching it.
  climb.mode = kClimbLadderFound;
  const hxgl::S_VECTOR4 p = ProjectOntoLadder(climb, place->Position);
  if (GroundDistance(p, place->Position) >= kLadderReach) return;
  // Refuses a ladder point more than 90 degrees away from the officer's facing.
  if (std::fabs(WrapAngle(AngleToPoint(&place->Position, &p) - place->Rotation.y)) > std::numbers::pi_v<float> / 2.0f) {
    return;
  }
  // Only the lower half counts as an approach from below. On a ladder from 0 to 400, a point at
  // 100 passes (300 > 100) and one at 300 does not (100 > 300).
  if (std::fabs(climb.top.y - p.y) > std::fabs(p.y - climb.bottom.y)) {
    climb.mode = kClimbApproaching;
    climb.flags |= kClimbApproachRequested;
  }
}

void CActModuleBehaviorNpc::RefreshClimbFlags() {
  climb.flags &= ~(kClimbNearTop | kClimbNearBottom | kClimbLadderGone);
  const hxgl::S_VECTOR4 p = ProjectOntoLadder(climb, status->owner->GetPosition()->Position);
  // The top is tested first and excludes the bottom. On a ladder 200 high, an officer at 110 is 90
  // below the top and gets only the top flag, although it is also within 120 of the bottom.
  if (climb.top.y - p.y < kNearTop) {
    climb.flags |= kClimbNearTop;
  } else if (p.y - climb.bottom.y < kNearBottom) {
    climb.flags |= kClimbNearBottom;
  }
  // A number out of range reads as state -1 and so counts as a ladder that is gone.
  const int32_t state = IsLadderNumber(climb.ladder) ? GetActorServices().ladderState(climb.ladder) : -1;
  if (state < 0 || state == 2 || state == 3) climb.flags |= kClimbLadderGone;
}

void CActModuleBehaviorNpc::LeaveLadder() {
  if (LadderPresent(climb.ladder)) GetActorServices().changeLadderUsers(climb.ladder, -1);
  ClearClimb();
}

// Keeps isPlayer, since Start sets it once and later ladder searches still depend on it.
void CActModuleBehaviorNpc::ClearClimb() {
  const uint8_t player = climb.isPlayer;
  InitIdentityRotations(&climb);
  climb.isPlayer = player;
}
