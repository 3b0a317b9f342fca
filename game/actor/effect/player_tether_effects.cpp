/*
 * Starts one side's tether effects and stores their handles in the shared link record. All checks
 * come first, then the old effects are cleared, then the new handles are written. The actor
 * manager's side reaches this through the service installed at the end.
 */
#include "game/actor/effect/player_tether_effects.h"

#include "engine/core/math/matrix44.h"
#include "game/actor/core/act_data.h"
#include "game/actor/core/actor_manager.h"
#include "game/actor/core/actor_queries.h"
#include "game/actor/core/actor_services.h"
#include "game/actor/core/player_link_records.h"
#include "game/actor/core/player_links.h"

namespace {

constexpr uint32_t kNoHandle = 0xFFFFFFFFu;

// The low 24 bits are the actor index: handle 0x03000012 looks up actor 18, once the whole handle
// has passed the alive check.
CActDataBase* LiveActor(uint32_t handle) {
  return handle != kNoHandle && IsActorHandleAlive(handle) ? ActorAt(static_cast<int32_t>(handle & 0xFFFFFFu))
                                                           : nullptr;
}

// Gives 0, the handle of a refused effect, when no span can be made between the two models.
uint32_t StartBeam(CActDataBase* player, CActDataBase* target, int32_t node) {
  hxgl::S_MATRIX44 span;
  if (!MakeTetherBeamSpan(player, target, node, &span)) return 0;
  return GetActorServices().createEffect(kTetherBeamEffect, &span);
}

uint32_t StartSpark(CActDataBase* actor, int32_t node) {
  CActModelObjectBase* object = actor->GetModel()->GetModelObject();
  if (object == nullptr) return 0;
  const hxgl::S_VECTOR4 zero{0.0f, 0.0f, 0.0f, 1.0f};
  return GetActorServices().playEffectOnModelAtOffset(&zero, kTetherNodeEffect, object, node, 1.0f);
}

}  // namespace

TetherStart StartPlayerTetherEffects(PlayerLinkRecords* records, int32_t side) {
  if (records == nullptr || (side != 0 && side != 1)) return TetherStart::kBadSide;
  CActDataBase* player = ActorAt(GetPlayerActorIndex(side));
  if (player == nullptr) return TetherStart::kNoPlayer;
  CActDataBase* target = LiveActor(records->targetHandle[side]);
  if (target == nullptr) return TetherStart::kNoTarget;
  // Kept behind the checks so that a failed start leaves the running effects alone, and ahead of
  // the starts because the handle fields are overwritten next.
  ClearPlayerLinkEffects(records, side);
  for (int32_t i = 0; i < 2; ++i) records->linkEffect[side][i] = StartBeam(player, target, kTetherBeamNodes[i]);
  // With the beam's effect not loaded the sparks are still asked for.
  records->actionEffect[side][0] = StartSpark(player, kTetherBeamNodes[0]);
  records->actionEffect[side][1] = StartSpark(player, kTetherBeamNodes[1]);
  records->actionEffect[side][2] = StartSpark(target, kTetherBeamNodes[0]);
  records->actionEffect[side][3] = StartSpark(target, kTetherBeamNodes[1]);
  // Taken over even when some of the starts gave 0.
  records->partnerHandle[side] = records->targetHandle[side];
  return TetherStart::kStarted;
}

// The service drops the TetherStart result, so its callers don't learn why nothing started.
void InstallPlayerTetherServices(ActorServices* services) {
  if (services == nullptr) return;
  services->startLinkEffects = [](PlayerLinkRecords* records, int32_t side) {
    StartPlayerTetherEffects(records, side);
  };
}
