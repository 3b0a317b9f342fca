/*
 * Carries small notices and requests from actor code to the battle through the actor services, and
 * works out how an NPC's target stands to it. The forwards check their argument and pass it on,
 * keeping no state. EvaluateTargetRelation works on the caller's entry and clears the evaluate bit
 * when done, so an evaluation runs once for each time the bit is set.
 */
#include "game/actor/core/battle_forwards.h"

#include "game/actor/core/act_data.h"
#include "game/actor/core/act_module_status_base.h"
#include "game/actor/core/actor_queries.h"
#include "game/actor/core/actor_services.h"

namespace {

constexpr int32_t kMachineKind = 44;

bool IsDroppedTarget(int32_t target) {
  return (target >= 0 && target <= 299) || (target >= 525 && target <= 576);
}

// The relation flags of a free mount: which side of it the own actor
// stands on and whether in front.
uint32_t MountFacingFlags(const NpcTargetEntry& entry, CActDataBase* target) {
  const ActorServices& services = GetActorServices();
  const uint32_t tests = services.facingTests(target);
  // The angle is measured against the target's own direction, and also against its drive node's
  // yaw where the service reports one.
  float w = AngleToPoint(GetActorPosition(entry.own), GetActorPosition(entry.target)) - GetActorDirection(entry.target);
  float yaw = 0.0f;
  if (services.driveNodeYaw(target, &yaw)) w -= yaw;
  // One step brings back three angles in (-pi, pi]; the second covers a
  // facing or a node yaw a turn outside it.
  w = WrapAngleOnce(WrapAngleOnce(w));
  const bool front = GetDirectionQuadrant(w) == 0;
  // The sign of the angle picks the side and test bit 0 wins over bit 1. For w >= 0 the result is
  // 0x20, 0x80, or 0x04 with 0x08 added in front; the other side gives 0x10, 0x40, or 0x02 with
  // the same 0x08.
  if (w >= 0.0f) {
    if ((tests & 0x1) != 0) return 1u << 5;
    if ((tests & 0x2) != 0) return 1u << 7;
    return (1u << 2) | (front ? 1u << 3 : 0u);
  }
  if ((tests & 0x1) != 0) return 1u << 4;
  if ((tests & 0x2) != 0) return 1u << 6;
  return (1u << 1) | (front ? 1u << 3 : 0u);
}

}  // namespace

void NotifyUnitLeft(CActDataBase* actor) {
  if (actor == nullptr) return;
  CActModuleStatusBase* status = actor->GetStatus();
  if (status == nullptr || status->index < 0) return;
  GetActorServices().reportUnit(status->index);
}

void ForwardBattleNotice(int32_t value) { GetActorServices().battleNotice(value); }

void BeginSideRequest(int32_t side) {
  if (side < 0 || side >= kBattleSceneSides) return;
  GetActorServices().sideSceneRequest(side, kSideSceneRequest, true);
}

void EndSideRequest(int32_t side) {
  if (side < 0 || side >= kBattleSceneSides) return;
  GetActorServices().sideSceneRequest(side, kSideSceneRequest, false);
}

void EvaluateTargetRelation(NpcTargetEntry* entry) {
  if (entry == nullptr) return;
  if ((entry->flags & kTargetEvaluate) == 0) {
    if (IsDroppedTarget(entry->target)) {
      entry->target = -1;
      entry->flags &= ~kTargetRelationFlags;
    }
    return;
  }
  // Old relation flags go first, so a missing actor or a target that fails the tests ends with
  // none set.
  entry->flags &= ~kTargetRelationFlags;
  CActDataBase* own = ActorAt(entry->own);
  CActDataBase* target = ActorAt(entry->target);
  if (own != nullptr && target != nullptr) {
    const ActorServices& services = GetActorServices();
    CActModuleStatusBase* status = target->GetStatus();
    const int32_t kind = status->kind;
    if (entry->enabled != 0 && kind == kMachineKind && services.driverSeatOpen(target) &&
        !services.actorCommandTest(target)) {
      entry->flags = (entry->flags | 0x100u) & ~kTargetEvaluate;
      return;
    }
    // The tests run in order and stop at the first that fails: a ridden vehicle is ruled out
    // before any service is asked.
    if (IsVehicleKind(kind) && status->GetRider() == nullptr && !services.actorActionBusy(target) &&
        !services.actorCommandTest(target) && !services.sideRelationTest(own, target)) {
      entry->flags |= MountFacingFlags(*entry, target);
    }
  }
  entry->flags &= ~kTargetEvaluate;
}
