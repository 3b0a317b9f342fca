#include "game/app/stage_owner_services.h"

#include <cstdint>

#include "engine/core/math/vector4.h"
#include "game/actor/core/actor_queries.h"
#include "game/battle/mode/battle_data_block.h"
#include "game/effect/effect_handles.h"
#include "game/effect/effect_operations.h"
#include "game/render/deferred/deferred_lighting_mgr.h"
#include "game/stage/gimmick/gimmick_parts.h"
#include "game/stage/stage_object_set.h"
#include "game/stage/stage_services.h"

void FillStageOwnerServices(StageServices* services) {
  // A view's player is the actor in that player's battle record; a view
  // without one (no battle, an empty slot) has no position.
  services->playerActorPosition = [](int32_t view, float out[4]) {
    const int32_t actor = GetPlayerActorIndex(view);
    if (out == nullptr || ActorAt(actor) == nullptr) return false;
    const hxgl::S_VECTOR4& at = *GetActorPosition(actor);
    out[0] = at.x;
    out[1] = at.y;
    out[2] = at.z;
    out[3] = 1.0f;
    return true;
  };
  // The stage's bases 0..149 are the battle's unit records: the unit's
  // side holds it, and a defeated unit (flag bit 0) holds nothing. No
  // battle data, no record.
  services->baseOwnerRecord = [](int32_t base, int32_t* ownerSide, uint8_t* flags) {
    const BattleUnitRecord* unit = GetUnitRecord(base);
    if (unit == nullptr || ownerSide == nullptr || flags == nullptr) return false;
    *ownerSide = unit->side;
    *flags = unit->flags;
    return true;
  };
  // The level-of-detail pass turns a part's collision on and off with the
  // same operations the gimmicks use on their own parts.
  services->createPartCollision = &CreatePartCollision;
  services->releasePartCollision = [](StageObjectEntry* part) { (void)ReleasePartCollision(part); };
  // The sun-light record has the layout of the deferred lighting's
  // snow-cover block (direction, four colours, the two fades and the
  // rate); nothing without a manager.
  services->submitSunLight = [](const float* record) { DeferredSetSnowCoverParams(record); };
  // An area sub-effect holds its effect object's handle. The stop fades
  // the effect out, as the sub-effect's end is not an interruption.
  services->effectObjectExists = [](int32_t handle) {
    return handle >= 0 && Effect::FindEffectObject(static_cast<uint32_t>(handle)) != nullptr;
  };
  services->stopEffectObject = [](int32_t handle) {
    if (handle >= 0) Effect::StopEffectByHandle(static_cast<uint32_t>(handle), true);
  };
  services->moveEffectObject = [](int32_t handle, const float position[4]) {
    Effect::CNormalEffectObject* object =
        handle >= 0 ? Effect::FindEffectObject(static_cast<uint32_t>(handle)) : nullptr;
    if (object == nullptr || position == nullptr) return;
    Effect::SetEffectObjectPosition(object, position[0], position[1], position[2], 1.0f);
  };
}
