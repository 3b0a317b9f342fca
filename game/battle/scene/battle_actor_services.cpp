#include "game/battle/scene/battle_actor_services.h"

#include <algorithm>

#include "game/actor/core/actor_services.h"
#include "game/battle/mode/battle_data_block.h"
#include "game/battle/mode/game_mode_state.h"
#include "game/battle/scene/battle_player_block.h"

namespace {

ActorServices g_battleActorServices;
const ActorServices* g_actorServicesBefore = nullptr;

// Unit 0..149's record while it names a unit (its table position after
// the set-up); null otherwise and without a battle.
BattleUnitRecord* LiveUnit(int32_t unit) {
  BattleUnitRecord* record = GetUnitRecord(unit);
  return record != nullptr && record->index != kBattleNoUnit ? record : nullptr;
}

// What the unit statuses read of a unit record: its side, life and the two
// parameters A and B; the other fields keep their "no unit" answers.
bool ReadUnitStatusRecord(int32_t unit, ActorUnitStatusRecord* out) {
  const BattleUnitRecord* record = LiveUnit(unit);
  if (record == nullptr || out == nullptr) return false;
  out->side = record->side;
  out->strength = record->strength;
  out->maxStrength = record->maximumStrength;
  out->paramA = record->floats[0];
  out->paramB = record->floats[1];
  return true;
}

// The life a hit or a cure leaves: at most the maximum, and a remainder
// below 1 is none.
float AddUnitStrength(int32_t unit, float amount) {
  BattleUnitRecord* record = LiveUnit(unit);
  if (record == nullptr) return 0.0f;
  float value = std::min(record->strength + amount, record->maximumStrength);
  if (!(value >= 1.0f)) value = 0.0f;
  record->strength = value;
  return value;
}

void SetUnitStrength(int32_t unit, float value) {
  if (BattleUnitRecord* record = LiveUnit(unit)) record->strength = value;
}

}  // namespace

void InstallBattleActorServices() {
  // A second installation would remember the battle's own set as the one
  // to put back, and the set before it would be lost for good.
  if (g_actorServicesBefore != nullptr) return;
  g_actorServicesBefore = &GetActorServices();
  g_battleActorServices = *g_actorServicesBefore;
  g_battleActorServices.battlePlayerRecord = &ReadActorBattlePlayerRecord;
  g_battleActorServices.sideHostileMask = &GetSideHostileMask;
  g_battleActorServices.unitStatusRecord = &ReadUnitStatusRecord;
  g_battleActorServices.addUnitStrength = &AddUnitStrength;
  g_battleActorServices.setUnitStrength = &SetUnitStrength;
  g_battleActorServices.gameModeSelector = &GetGameModeValue12;
  InstallActorServices(&g_battleActorServices);
}

void RestoreBattleActorServices() {
  if (g_actorServicesBefore == nullptr) return;
  if (&GetActorServices() == &g_battleActorServices) InstallActorServices(g_actorServicesBefore);
  g_actorServicesBefore = nullptr;
}
