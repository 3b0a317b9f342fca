#include "game/battle/scene/battle_actor_services.h"

#include "game/actor/core/actor_services.h"
#include "game/battle/mode/battle_data_block.h"
#include "game/battle/mode/game_mode_state.h"
#include "game/battle/scene/battle_data_setup.h"
#include "game/battle/scene/battle_player_block.h"
#include "game/battle/scene/services_overlay.h"
#include "game/battle/scene/unit_strength.h"
#include "game/battle/sim/route_table_build.h"

namespace {

ServicesOverlay<ActorServices> g_battleActorServices(&GetActorServices, &InstallActorServices);

// What the unit statuses read of a unit record: its side, life and the two
// parameters A and B; the other fields keep their "no unit" answers.
bool ReadUnitStatusRecord(int32_t unit, ActorUnitStatusRecord* out) {
  const BattleUnitRecord* record = GetLiveUnitRecord(unit);
  if (record == nullptr || out == nullptr) return false;
  out->side = record->side;
  out->strength = record->strength;
  out->maxStrength = record->maximumStrength;
  out->paramA = record->floats[0];
  out->paramB = record->floats[1];
  return true;
}

}  // namespace

void InstallBattleActorServices() {
  g_battleActorServices.Install([](ActorServices& services) {
    services.battlePlayerRecord = &ReadActorBattlePlayerRecord;
    services.sideHostileMask = &GetSideHostileMask;
    services.unitStatusRecord = &ReadUnitStatusRecord;
    services.addUnitStrength = &AddUnitStrength;
    services.setUnitStrength = &SetUnitStrength;
    services.gameModeSelector = &GetGameModeValue12;
    services.nearestBaseByRoute = [](int32_t node) {
      return FindNearestBaseByRoute(GetBattleDataBlock(), GetRouteTableState(), node);
    };
  });
}

void RestoreBattleActorServices() { g_battleActorServices.Restore(); }
