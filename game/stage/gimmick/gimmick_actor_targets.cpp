/*
 * Tells gimmicks whether an actor's unit is on the side their owner targets, and where a player
 * is, asking GimmickServices for the facts in both cases.
 */
#include "game/stage/gimmick/gimmick_actor_targets.h"

bool IsGimmickTargetActor(int32_t actor, const StageObjectRecord* owner, GimmickActorFacts* outFacts) {
  GimmickActorFacts facts;
  if (!GetGimmickServices().actorUnit(actor, &facts)) return false;
  if (outFacts != nullptr) *outFacts = facts;
  if (owner == nullptr || owner->definition == nullptr) return false;
  // The neutral flag outranks the unit's own side, so a neutral unit matches only target side byte
  // 1.
  const int32_t side = (facts.unitFlags & kGimmickUnitNeutral) != 0 ? 2 : facts.side;
  switch (owner->definition->targetSide) {
    case 1:
      return true;
    case 2:
      return side == 0;
    case 3:
      return side == 1;
    default:
      return false;
  }
}

bool GetGimmickPlayerPosition(int32_t player, hxgl::S_VECTOR4* out) {
  const GimmickServices& services = GetGimmickServices();
  return services.gameModeFlags(kGimmickCameraModeFlagsA, kGimmickCameraModeFlagsB)
             ? services.cameraPosition(player, out)
             : services.boundActorPosition(player, out);
}
