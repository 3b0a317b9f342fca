#include "game/battle/scene/battle_actor_services.h"

#include <algorithm>
#include <limits>

#include "game/actor/core/actor_services.h"
#include "game/battle/mode/battle_data_block.h"
#include "game/battle/mode/game_mode_state.h"
#include "game/battle/scene/battle_player_block.h"
#include "game/battle/scene/services_overlay.h"
#include "game/battle/scene/unit_binding.h"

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

// What the spawn reads of a unit: its master row as its character, its
// group, its actor (the unit's own index while it is bound) and its mount
// row. A unit off the field reads state 2.
bool ReadUnitRecord(int32_t unit, ActorUnitRecord* out) {
  const BattleUnitRecord* record = GetLiveUnitRecord(unit);
  if (record == nullptr || out == nullptr) return false;
  const bool bound = record->group >= 0 && record->group < kBattleNoGroup;
  out->character = record->masterRow;
  out->group = record->group;
  out->state = record->side == 0 || record->side == 1 ? 0 : 2;
  out->actor = bound ? unit : -1;
  out->horse = bound ? GetUnitMountKind(record->group, record->word30) : -1;
  return true;
}

// The highest strength a capped unit may reach: its army's percentage
// below the maximum, never under 1. A unit that is not capped, or whose
// group or army is not in play, has no cap.
float UnitStrengthCap(const BattleUnitRecord& record) {
  constexpr float kNoCap = std::numeric_limits<float>::infinity();
  if ((record.flags & kUnitFlagCapped) == 0) return kNoCap;
  const BattleGroupRecord* group = GetGroupRecord(record.group);
  const BattleArmyRecord* army = group != nullptr ? GetArmyRecord(group->army) : nullptr;
  if (army == nullptr) return kNoCap;
  const float maximum = record.maximumStrength;
  return std::max(maximum - maximum * static_cast<float>(army->capPercent) / 100.0f, 1.0f);
}

// The maximum is tested first so that a maximum below 1 is still reached
// exactly; any other remainder below 1 is none, so a unit never holds a
// fraction of a man. A value that is not a number is none as well.
float ClampUnitStrength(float value, float maximum) {
  if (maximum <= value) return maximum;
  return value >= 1.0f ? value : 0.0f;
}

// The strength before a change, as the same bounds read it.
void KeepPreviousStrength(BattleUnitRecord* record) {
  record->previousStrength = ClampUnitStrength(record->strength, record->maximumStrength);
}

float AddUnitStrength(int32_t unit, float amount) {
  BattleUnitRecord* record = GetLiveUnitRecord(unit);
  if (record == nullptr) return 0.0f;
  KeepPreviousStrength(record);
  const float value = std::min(record->strength + amount, UnitStrengthCap(*record));
  record->strength = ClampUnitStrength(value, record->maximumStrength);
  return record->strength;
}

void SetUnitStrength(int32_t unit, float value) {
  BattleUnitRecord* record = GetLiveUnitRecord(unit);
  if (record == nullptr) return;
  KeepPreviousStrength(record);
  record->strength = ClampUnitStrength(std::min(value, UnitStrengthCap(*record)), record->maximumStrength);
}

}  // namespace

void InstallBattleActorServices() {
  g_battleActorServices.Install([](ActorServices& services) {
    services.battlePlayerRecord = &ReadActorBattlePlayerRecord;
    services.sideHostileMask = &GetSideHostileMask;
    services.unitRecord = &ReadUnitRecord;
    services.unitStatusRecord = &ReadUnitStatusRecord;
    services.addUnitStrength = &AddUnitStrength;
    services.setUnitStrength = &SetUnitStrength;
    services.gameModeSelector = &GetGameModeValue12;
  });
}

void RestoreBattleActorServices() { g_battleActorServices.Restore(); }
