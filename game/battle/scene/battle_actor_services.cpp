#include "game/battle/scene/battle_actor_services.h"

#include <algorithm>

#include "game/actor/core/actor_queries.h"
#include "game/actor/core/actor_services.h"
#include "game/battle/ai/army_services.h"
#include "game/battle/behaviour/idle_decision.h"
#include "game/battle/behaviour/unit_hits.h"
#include "game/battle/mode/battle_data_block.h"
#include "game/battle/mode/battle_grid_queries.h"
#include "game/battle/mode/game_mode_state.h"
#include "game/battle/scene/battle_actor_side_services.h"
#include "game/battle/scene/battle_data_setup.h"
#include "game/battle/scene/battle_player_block.h"
#include "game/battle/scene/battle_player_records.h"
#include "game/battle/scene/battle_scene_services.h"
#include "game/battle/scene/services_overlay.h"
#include "game/battle/scene/unit_binding.h"
#include "game/battle/scene/unit_defeat.h"
#include "game/battle/scene/unit_strength.h"
#include "game/battle/sim/awake_points.h"
#include "game/battle/sim/route_table_build.h"
#include "game/data/state/character_record.h"
#include "game/data/state/weapon_record.h"

namespace {

ServicesOverlay<ActorServices> g_battleActorServices(&GetActorServices, &InstallActorServices);

// What the unit statuses read of a unit record: its side, its side record's
// own word and first speed factor (the one a unit walks by), life and the
// two parameters A and B; the other fields keep their "no unit" answers.
bool ReadUnitStatusRecord(int32_t unit, ActorUnitStatusRecord* out) {
  const BattleUnitRecord* record = GetLiveUnitRecord(unit);
  if (record == nullptr || out == nullptr) return false;
  out->side = record->side;
  if (record->side == 0 || record->side == 1) {
    if (const BattleSideRecord* side = GetSideRecord(record->side); side != nullptr) {
      out->sideCode = side->sideIndex;
      out->speedFactor = side->speedFactor;
    }
  }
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

// The spawns that show a character as a unit store it as the unit's master
// row, which ReadUnitRecord gives back as its character. Only a unit in
// play and a character with a row (0..2359) are written.
bool WriteUnitCharacter(int32_t unit, int32_t character) {
  BattleUnitRecord* record = GetLiveUnitRecord(unit);
  if (record == nullptr || character < 0 || character >= kCharacterCount) return false;
  record->masterRow = character;
  return true;
}

// What the effect emitters read of an army and a base, and a route node's
// cell count (0 without the battle's block).
bool ReadArmyPlace(int32_t army, ActorArmyPlace* out) {
  const BattleArmyRecord* record = GetArmyRecord(army);
  if (record == nullptr || out == nullptr) return false;
  out->position =
      hxgl::S_VECTOR4{record->position[0], record->position[1], record->position[2], record->position[3]};
  out->side = record->side;
  return true;
}

bool ReadBasePlace(int32_t base, ActorBasePlace* out) {
  const BattleBaseRecord* record = GetBaseRecord(base);
  if (record == nullptr || out == nullptr) return false;
  out->position = hxgl::S_VECTOR4{record->position[0], record->position[1], record->position[2], 1.0f};
  out->side = record->owner;
  out->flags = record->baseFlags;
  out->routeNode = record->routeNode;
  return true;
}

int32_t RouteNodeCellCount(int32_t node) {
  const BattleRouteNodeRecord* record = GetRouteNodeRecord(node);
  return record != nullptr && record->cellCount > 0 ? record->cellCount : 0;
}

// Player 0 or 1's actor index while the player takes part; -1 otherwise.
int32_t PlayerActorIndex(int32_t player) {
  const BattlePlayerRecord* record = GetTakingPartPlayerRecord(player);
  return record != nullptr ? record->actor : -1;
}

bool PlayerCountersEqual(int32_t player) {
  const BattlePlayerRecord* record = GetTakingPartPlayerRecord(player);
  return record != nullptr && record->counters[0] == record->counters[1];
}

// A player's weapon is the one of its weapon slot list at the slot it
// holds; none while that slot names no weapon.
const WeaponRecord* PlayerHeldWeapon(int32_t player) {
  const BattlePlayerRecord* record = GetTakingPartPlayerRecord(player);
  if (record == nullptr || record->heldWeaponSlot > 1) return nullptr;
  return GetWeaponRecord(GetWeaponTable(), record->weaponIds[record->heldWeaponSlot]);
}

int32_t PlayerWeaponSkillLevel(int32_t player, int32_t skill) {
  return FindWeaponSkillLevel(PlayerHeldWeapon(player), skill);
}

// The player record keeps one 16-bit flag word for the words the actors
// read at the unit record's bytes 360 and 362 (their bits do not meet: the
// mount lock 0x2, the retry 0x4000 and the 0x2000 state of the first, the
// unit mark 0x1 of the second), so both offsets read and clear it.
constexpr int32_t kUnitStateWordOffset = 360;
constexpr int32_t kUnitFlagWordOffset = 362;

BattlePlayerRecord* PlayerRecordWithWord(int32_t player, int32_t offset) {
  if (offset != kUnitStateWordOffset && offset != kUnitFlagWordOffset) return nullptr;
  BattlePlayerBlock* block = GetCurrentBattlePlayerBlock();
  if (block == nullptr || player < 0 || player >= PlayerCountOf(*block)) return nullptr;
  return &block->players[player];
}

uint16_t PlayerUnitWord(int32_t player, int32_t offset) {
  const BattlePlayerRecord* record = PlayerRecordWithWord(player, offset);
  return record != nullptr ? record->flagWord : uint16_t{0};
}

void ClearPlayerUnitWordBits(int32_t player, int32_t offset, uint16_t bits) {
  if (BattlePlayerRecord* record = PlayerRecordWithWord(player, offset)) {
    record->flagWord = static_cast<uint16_t>(record->flagWord & ~bits);
  }
}

}  // namespace

void InstallBattleActorServices() {
  g_battleActorServices.Install([](ActorServices& services) {
    services.battlePlayerRecord = &ReadActorBattlePlayerRecord;
    services.playerGauges = &GetTakingPartPlayerGauges;
    services.addAwakePoints = &AddAwakePoints;
    services.isInfoMenuOpen = [] { return GetBattleSceneServices().infoMenuActive(); };
    services.sideHostileMask = &GetSideHostileMask;
    services.unitRecord = &ReadUnitRecord;
    services.setUnitCharacter = &WriteUnitCharacter;
    services.unitStatusRecord = &ReadUnitStatusRecord;
    services.addUnitStrength = &AddUnitStrength;
    services.setUnitStrength = &SetUnitStrength;
    services.gameModeSelector = &GetGameModeValue12;
    services.gridCellInfluence = [](const hxgl::S_VECTOR4* point) {
      return point != nullptr ? GetGridCellInfluence(*point) : kBattleNoRouteNode;
    };
    services.nearestBaseByRoute = [](int32_t node) {
      return FindNearestBaseByRoute(GetBattleDataBlock(), GetRouteTableState(), node);
    };
    // A unit's actor is the unit's own index: a kill defeats the unit; the
    // unit report defeats a unit whose strength ran out and takes a
    // defeated unit that left play out of the battle.
    services.reportKill = [](int32_t victim, int32_t credited, const DamageKillRecord* record) {
      DefeatBattleUnit(victim, credited, record);
    };
    services.reportUnit = [](int32_t unit) { ReportBattleUnit(unit); };
    services.unitBattleStateBits = &GetUnitStatusBits;
    services.recordFirstEngagement = &RecordArmyFirstHit;
    // The effect emitters' armies, bases and route cells; the players as
    // the actor queries, links, contacts and snapshot read them.
    services.armyPlace = &ReadArmyPlace;
    services.basePlace = &ReadBasePlace;
    services.routeNodeCellCount = &RouteNodeCellCount;
    services.playerActorIndex = &PlayerActorIndex;
    services.playerCount = &CurrentBattlePlayerCount;
    services.playerCountersEqual = &PlayerCountersEqual;
    services.sideRelationValue = &GetSideRelationValue;
    services.playerWeaponSkillLevel = &PlayerWeaponSkillLevel;
    services.playerWeaponRecord = &PlayerHeldWeapon;
    // The mount a player's actor rides is the partner of its riding pair.
    services.riddenActorIndex = &GetActorType6Partner;
    services.unitSpeedPercent = &ReadUnitArmySpeed;
    // The player sync's unit words, and its mount call (mode 0, the only
    // one the actors use) as the player records make it.
    services.playerUnitWord = &PlayerUnitWord;
    services.clearPlayerUnitWordBits = &ClearPlayerUnitWordBits;
    services.summonPlayerMount = [](int32_t slot, int32_t) {
      return SummonPlayerMount(GetCurrentBattlePlayerBlock(), slot, GetPlayerRecordOps());
    };
    FillBattleActorSideServices(services);
  });
}

void RestoreBattleActorServices() { g_battleActorServices.Restore(); }
