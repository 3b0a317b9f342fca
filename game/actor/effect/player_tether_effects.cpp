#include "game/actor/effect/player_tether_effects.h"

#include <cmath>

#include "engine/core/math/matrix44.h"
#include "game/actor/core/act_data.h"
#include "game/actor/core/actor_manager.h"
#include "game/actor/core/actor_queries.h"
#include "game/actor/core/actor_services.h"
#include "game/actor/core/player_link_records.h"

namespace {

constexpr uint32_t kNoHandle = 0xFFFFFFFFu;
constexpr int32_t kTetherNodes[2] = {19, 20};

CActDataBase* LiveActor(uint32_t handle) {
  return handle != kNoHandle && IsActorHandleAlive(handle) ? ActorAt(static_cast<int32_t>(handle & 0xFFFFFFu))
                                                           : nullptr;
}

// The node matrix's fourth row is its translation (w 1).
const hxgl::S_VECTOR4& NodePoint(CActDataBase* actor, int32_t node) {
  return *reinterpret_cast<const hxgl::S_VECTOR4*>(actor->GetModel()->GetNodeMatrix(node)->m[3]);
}

// The beam's placement from one node to the other: stretched by their
// distance and turned from the first toward the second.
uint32_t StartBeam(CActDataBase* player, CActDataBase* target, int32_t node) {
  const hxgl::S_VECTOR4 from = NodePoint(player, node);
  const hxgl::S_VECTOR4 to = NodePoint(target, node);
  const float dx = to.x - from.x, dy = to.y - from.y, dz = to.z - from.z;
  hxgl::S_MATRIX44 span;
  if (!MakeSpanTransform(&from, &to, std::sqrt(dx * dx + dy * dy + dz * dz), &span)) return 0;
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
  ClearPlayerLinkEffects(records, side);
  for (int32_t i = 0; i < 2; ++i) records->linkEffect[side][i] = StartBeam(player, target, kTetherNodes[i]);
  // With the beam's effect not loaded the sparks are still asked for.
  records->actionEffect[side][0] = StartSpark(player, kTetherNodes[0]);
  records->actionEffect[side][1] = StartSpark(player, kTetherNodes[1]);
  records->actionEffect[side][2] = StartSpark(target, kTetherNodes[0]);
  records->actionEffect[side][3] = StartSpark(target, kTetherNodes[1]);
  records->partnerHandle[side] = records->targetHandle[side];
  return TetherStart::kStarted;
}

void InstallPlayerTetherServices(ActorServices* services) {
  if (services == nullptr) return;
  services->startLinkEffects = [](PlayerLinkRecords* records, int32_t side) {
    StartPlayerTetherEffects(records, side);
  };
}
