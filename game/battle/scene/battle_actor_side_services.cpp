#include "game/battle/scene/battle_actor_side_services.h"

#include "game/actor/core/actor_services.h"
#include "game/battle/ai/army_services.h"
#include "game/battle/behaviour/grid_point_queries.h"
#include "game/battle/behaviour/idle_decision.h"
#include "game/battle/mode/battle_data_block.h"
#include "game/battle/mode/game_mode_state.h"
#include "game/battle/scene/battle_player_block.h"
#include "game/battle/scene/unit_binding.h"
#include "game/battle/sim/battle_sim_block.h"
#include "game/battle/sim/unit_target_queries.h"

namespace {

constexpr float kModeTicksPerSecond = 60.0f;

const BattleSideRecord* PlayingSide(int32_t side) {
  return side == 0 || side == 1 ? GetSideRecord(side) : nullptr;
}

// The damage reads the side's attack bonus level (the abstract fights'
// level, on the same 100..400 value table).
int32_t SideBonusLevel(int32_t side) {
  const BattleSideRecord* record = PlayingSide(side);
  return record != nullptr ? record->attackBonusLevel : 0;
}

// The second of the side's two speed factors is the one the side's units'
// motion clocks run by; the first paces its groups' march.
float SideTimeFactor(int32_t side) {
  const BattleSideRecord* record = PlayingSide(side);
  return record != nullptr ? record->secondSpeedFactor : 1.0f;
}

// The exact time, not the whole seconds: the 30-second cycle marks fall in
// exactly one frame only on a clock that moves every frame.
float BattleSeconds() { return static_cast<float>(GetModeFrameCounter()) / kModeTicksPerSecond; }

int32_t UnitAffinity(int32_t unit) {
  const BattleUnitRecord* record = GetLiveUnitRecord(unit);
  return record != nullptr ? GetUnitAffinityClass(record) : -1;
}

// An army slot no army uses reads as no record: its holders count as
// absent.
bool ReadLoaderArmyRecord(int32_t army, ActorLoaderArmyRecord* out) {
  const BattleArmyRecord* record = GetArmyRecord(army);
  if (record == nullptr || record->index == kBattleNoArmy || out == nullptr) return false;
  out->position =
      hxgl::S_VECTOR4{record->position[0], record->position[1], record->position[2], record->position[3]};
  out->side = record->side;
  out->charaId = record->masterRow;
  out->flagsA = record->flags;
  out->flagsB = record->flagsB;
  return true;
}

// A unit's actor is the unit's own index, and a unit record names its army
// only through its group: both readings give the group's army.
int32_t UnitActorArmy(int32_t index, bool) {
  const BattleUnitRecord* record = GetLiveUnitRecord(index);
  if (record == nullptr) return -1;
  const BattleGroupRecord* group = GetGroupRecord(record->group);
  return group != nullptr && group->army >= 0 && group->army < kBattleArmies ? group->army : -1;
}

// A mount row 0..127 is the animal number; any other answer is none.
int32_t PlayerMountAnimal(int32_t player) {
  return GetTakingPartPlayerRecord(player) != nullptr ? GetPlayerMountRow(player) : -1;
}

bool SetPlayerWeaponSlot(int32_t player, int32_t weaponSlot) {
  BattlePlayerBlock* block = GetCurrentBattlePlayerBlock();
  if (block == nullptr || player < 0 || player >= PlayerCountOf(*block)) return false;
  if (weaponSlot != 0 && weaponSlot != 1) return false;
  block->players[player].heldWeaponSlot = static_cast<uint8_t>(weaponSlot);
  return true;
}

}  // namespace

void FillBattleActorSideServices(ActorServices& services) {
  // The crossing test's two options are its both-ways look at the cells
  // beside and its neighbour search (the actors set both or neither).
  services.gridCrossingAllowed = &IsAreaCrossingAtCell;
  services.sideBonusLevel = &SideBonusLevel;
  services.sideTimeFactor = &SideTimeFactor;
  services.battleSeconds = &BattleSeconds;
  // A unit's simulation record is its side-unit record: its mount byte
  // names the officer's mount, its flag word takes the hit's mark.
  services.officerMountIndex = &GetUnitLink;
  services.setUnitRecordMark = &MarkUnitRuntime80000;
  // The crews of armies 100..139 are their army slots: a crew is not ready
  // while its slot is open with a count below 100.
  services.armyCrewReady = [](int32_t unit) { return IsArmySlotClosed(GetUnitRuntimeRecord(unit)); };
  // A guarding battle object (kind 44) is the same crew test on its actor
  // index: an object bound to an open slot below 100 does not guard.
  services.isUnitObjectClear = services.armyCrewReady;
  services.unitAffinity = &UnitAffinity;
  // The battle data recomputes a unit's class against the weapon class of
  // the player slot (the unit's formation cycle).
  services.updateUnitAffinity = [](int32_t unit, int32_t playerSlot) { CycleUnitFormation(playerSlot, unit); };
  services.loaderArmyRecord = &ReadLoaderArmyRecord;
  services.actorArmy = &UnitActorArmy;
  services.officerPortraitIndex = &PlayerMountAnimal;
  services.setPlayerWeaponSlot = &SetPlayerWeaponSlot;
}
