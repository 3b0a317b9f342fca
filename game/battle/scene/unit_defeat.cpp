#include "game/battle/scene/unit_defeat.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>

#include "game/actor/collision/act_collide_damage.h"
#include "game/actor/core/act_module_action_base.h"
#include "game/actor/core/actor_kind_choice.h"
#include "game/actor/core/actor_queries.h"
#include "game/actor/core/actor_removal.h"
#include "game/actor/core/actor_spawn_objects.h"
#include "game/battle/ai/army_ai_goals.h"
#include "game/battle/ai/battle_ai_services.h"
#include "game/battle/ai/group_combat_values.h"
#include "game/battle/ai/group_results_contact.h"
#include "game/battle/behaviour/heading_place_services.h"
#include "game/battle/behaviour/record_sync.h"
#include "game/battle/event/battle_event_system.h"
#include "game/battle/event/battle_notices.h"
#include "game/battle/mode/battle_values.h"
#include "game/battle/mode/game_mode_state.h"
#include "game/battle/mode/officer_master_rows.h"
#include "game/battle/scene/army_task.h"
#include "game/battle/scene/battle_data_setup.h"
#include "game/battle/scene/battle_scene_services.h"
#include "game/battle/scene/strength_rules.h"
#include "game/battle/sim/defeat_statistics.h"
#include "engine/core/shared_random.h"
#include "game/battle/sim/army_act_check.h"
#include "game/battle/sim/army_ai_record.h"
#include "game/battle/sim/battle_sim_block.h"
#include "game/battle/sim/mount_record.h"
#include "game/battle/sim/route_table_build.h"
#include "game/battle/sim/unit_runtime_record.h"
#include "game/battle/stratagem/stratagem_activation.h"
#include "game/battle/stratagem/stratagem_board.h"
#include "game/data/state/battle_request.h"
#include "game/data/state/battle_setup.h"
#include "game/data/state/character_record.h"
#include "game/data/state/game_progress_data.h"
#include "game/data/state/item_record.h"
#include "game/render/view/view_module_defeat.h"
#include "game/render/view/view_module_slots.h"

namespace {

// Master-row type codes of the special rows whose kills a player counts
// apart.
constexpr int32_t kSpecialRowFirstType = 184;
constexpr int32_t kSpecialRowLastType = 197;
// Rows whose officer index is below this are the low officers.
constexpr int32_t kLowOfficerRowLimit = 100;

// The army leaving the field takes state word 4.
constexpr int32_t kArmyStateLeaving = 4;

// A full turn in radians, as the item drops take it.
constexpr float kFullTurn = 6.2831855f;

bool IsBattleUnit(int32_t unit) { return unit >= 0 && unit < kBattleUnits; }

BattleGroupRecord* DefeatGroup(const UnitDefeatScope& scope, int32_t group) {
  if (scope.block == nullptr || group < 0 || group >= kBattleGroups) return nullptr;
  return &scope.block->groups[group];
}

BattleArmyRecord* DefeatArmy(const UnitDefeatScope& scope, int32_t army) {
  if (scope.block == nullptr || army < 0 || army >= kBattleArmies) return nullptr;
  return &scope.block->armies[army];
}

void StepAfterLoss(const UnitDefeatScope& scope, int32_t group) {
  if (scope.ops.stepGroupAfterLoss != nullptr) scope.ops.stepGroupAfterLoss(group);
}

uint32_t LowSlotMask(int32_t slots) { return slots >= 32 ? ~0u : (1u << slots) - 1u; }

// Drops the group's reserve soldiers (a slot held without a unit). With
// `armyFalls` a dropped leader only marks the group leaderless, as the
// army it would take off the field is already falling.
bool DropReserveMembers(const UnitDefeatScope& scope, int32_t groupIndex, bool armyFalls, bool quiet) {
  BattleGroupRecord* group = DefeatGroup(scope, groupIndex);
  if (group == nullptr) return false;
  const int32_t n = GroupSlotCount(*group);
  bool dropped = false;
  for (int32_t j = 0; j < n; ++j) {
    const uint32_t bit = 1u << j;
    if ((group->occupiedMask & bit) == 0 || (group->boundMask & bit) != 0) continue;
    group->occupiedMask &= ~bit;
    dropped = true;
    if (j != kGroupLeaderSlot) {
      group->unitCount = std::clamp(group->unitCount - 1, 0, n);
      group->reserveCount = std::clamp(group->reserveCount - 1, 0, kGroupMostReserve);
      continue;
    }
    if (armyFalls) {
      group->flags |= kGroupLeaderless;
      group->unit = kBattleNoUnit;
    } else {
      HandleGroupDefeat(scope, groupIndex, kBattleNoGroup, quiet);
    }
    group->boundMask &= ~bit;
  }
  return dropped;
}

// A garrison's fallen guard wears its base down, while the base stands in
// the battle world and is held by the guard's side.
void LowerGarrisonBase(const UnitDefeatScope& scope, int32_t army, const BattleUnitRecord& unit) {
  const int32_t b = BaseIndexFromArmy(army);
  if (b == kBattleNoBase || scope.ops.masterRowClass == nullptr) return;
  BattleBaseRecord& base = scope.block->bases[b];
  if (!IsBaseValid(base) || base.owner != unit.side) return;
  const int32_t c = scope.ops.masterRowClass(unit.masterRow);
  if (c != 20 && c != 21) return;
  const int64_t lowered = int64_t{base.strength} - kGuardLossDurability;
  const int64_t kept = std::max<int64_t>(std::min<int64_t>(lowered, base.strengthMax), kBaseStrengthFloor);
  base.strength = static_cast<int32_t>(kept);
}

// The unit in slot `slot` is lost to group `groupIndex`: the slot leaves
// both masks (the leader's slot leaves the group leaderless), the count
// drops by one within 0..the group's size, and the group AI is told.
void LoseGroupSlot(const UnitDefeatScope& scope, int32_t groupIndex, int32_t slot) {
  BattleGroupRecord* group = DefeatGroup(scope, groupIndex);
  if (group == nullptr) return;
  const uint32_t bit = slot >= 0 && slot < kGroupMaskSlots ? 1u << slot : 0u;
  group->occupiedMask &= ~bit;
  group->boundMask &= ~bit;
  if (slot == kGroupLeaderSlot) group->unit = kBattleNoUnit;
  group->unitCount = std::min(group->size, std::max(group->unitCount - 1, 0));
  StepAfterLoss(scope, groupIndex);
}

// The unit's actor out of play and its runtime record back to a unit
// without an actor.
void DespawnAndReset(const UnitDefeatScope& scope, int32_t unit) {
  if (scope.ops.despawnActor != nullptr) scope.ops.despawnActor(unit);
  if (scope.ops.runtimeRecord != nullptr && scope.ops.resetRuntimeRecord != nullptr) {
    if (UnitRuntimeRecord* runtime = scope.ops.runtimeRecord(unit)) scope.ops.resetRuntimeRecord(runtime, unit);
  }
}

int32_t Parameter(const UnitDefeatScope& scope, int32_t word) {
  return scope.ops.battleParameter != nullptr ? scope.ops.battleParameter(word) : 0;
}

SideSetupEntry* ReturnEntry(const UnitDefeatScope& scope, int32_t army) {
  if (scope.block == nullptr || army < 0 || army >= kArmiesWithReturn) return nullptr;
  return &scope.block->sideSetup[army];
}

const BattleSideRecord* SideOf(const UnitDefeatScope& scope, int32_t side) {
  return side >= 0 && side < kBattleDataSides ? &scope.block->sides[side] : nullptr;
}

// An army of the side's list that still fights beside the beaten officer's:
// not one of the side's held-back armies, one with a set-up entry, and
// when it left the field (without being out) only in a mode that brings it
// back.
bool CountsAsFighting(const UnitDefeatScope& scope, int32_t army) {
  if (army == 9 || army == 10 || army == 29 || army == 30 || army >= kArmiesWithReturn) return false;
  const uint32_t flags = scope.block->armies[army].flags;
  if ((flags & (kArmyFlagOut | kArmyFlagDefeatedOut | kArmyFlagWithdrawn)) == 0) return true;
  const int32_t mode = scope.block->sideSetup[army].retreatMode;
  return (flags & kArmyFlagOut) == 0 && (mode == kRetreatToBase || mode == kRetreatAway);
}

// Gives back a base the beaten officer's army claimed or held.
void ReleaseClaimedBase(const UnitDefeatScope& scope, uint8_t* slot) {
  if (*slot < kBattleBases) {
    BattleBaseRecord& base = scope.block->bases[*slot];
    base.holderTick = -1;
    base.holderArmy = kBattleNoArmy;
  }
  *slot = kBattleNoBase;
}

bool IsKeyArmy(const BattleSideRecord& side, int32_t army) {
  return army <= kLastKeyArmyKept && IsSideKeyArmy(side, army);
}

// The entry's revive points spent: none left, or the cap when it is
// below 0.
void SpendRevivePoints(SideSetupEntry* entry) { entry->revivePoints = std::min(entry->reviveCap, 0); }

void SetRetreatMode(BattleArmyRecord* army, SideSetupEntry* entry, int32_t mode) {
  army->retreatMode = mode;
  entry->retreatMode = mode;
}

}  // namespace

bool CanArmyRespawn(const UnitDefeatScope& scope, int32_t army) {
  const SideSetupEntry* entry = ReturnEntry(scope, army);
  // An entry without points never brings its army back: a cost of 0 (no
  // parameter table) would otherwise return every army without end.
  return entry != nullptr && entry->revivePoints >= std::max(Parameter(scope, kParamReviveCost) / 1000, 1);
}

void HandleOfficerDefeat(const UnitDefeatScope& scope, int32_t groupIndex, int32_t defeaterGroup) {
  const BattleGroupRecord* group = DefeatGroup(scope, groupIndex);
  BattleArmyRecord* army = group != nullptr ? DefeatArmy(scope, group->army) : nullptr;
  if (army == nullptr) return;
  const int32_t c = group->army;
  SideSetupEntry* entry = ReturnEntry(scope, c);
  if (entry == nullptr) {
    army->retreatMode = kRetreatToBase;
    return;
  }
  if ((army->flags & kArmyFlagOut) == 0 && scope.ops.settleArmyObjective != nullptr) {
    const BattleGroupRecord* defeater = DefeatGroup(scope, defeaterGroup);
    const BattleArmyRecord* by = defeater != nullptr ? DefeatArmy(scope, defeater->army) : nullptr;
    const bool byPlayer = by != nullptr && (by->flagsB & kArmyExcluded) != 0;
    scope.ops.settleArmyObjective(c, byPlayer ? kObjectiveBeatenByPlayer : kObjectiveBeaten);
  }
  const BattleSideRecord* side = SideOf(scope, army->side);
  int32_t count = 0;
  RetreatSettings settings;
  if (scope.ops.retreatSettings != nullptr) settings = scope.ops.retreatSettings(c);
  if (side != nullptr) {
    for (int32_t i = 0; i < side->regularArmies.Size(); ++i) {
      const int32_t e = side->regularArmies.entries[i];
      if (e == c || CountsAsFighting(scope, e)) ++count;
      if (e < kArmiesWithReturn && scope.block->sideSetup[e].retreatMode == kRetreatRouted) settings.keep = true;
    }
  }
  for (uint8_t& slot : entry->baseSlots) ReleaseClaimedBase(scope, &slot);
  ReleaseClaimedBase(scope, &entry->heldBase);

  if (settings.minimumArmies < count) {
    // An enemy army at hand that can take up the fight routs the army.
    const BattleSideRecord* other = army->side == 0 || army->side == 1 ? SideOf(scope, 1 - army->side) : nullptr;
    if (!settings.keep && other != nullptr) {
      for (int32_t i = 0; i < other->regularArmies.Size(); ++i) {
        const int32_t e = other->regularArmies.entries[i];
        if (e >= kArmiesWithReturn) continue;
        const float* at = scope.block->armies[e].position;
        const float dx = at[0] - group->position[0];
        const float dz = at[2] - group->position[2];
        if (!(dx * dx + dz * dz <= kRoutDistance * kRoutDistance)) continue;
        if (scope.ops.canArmyAssist != nullptr && scope.ops.canArmyAssist(e, kRoutAssistKind)) {
          SetRetreatMode(army, entry, kRetreatRouted);
          SpendRevivePoints(entry);
          return;
        }
      }
    }
    if (side != nullptr && scope.ops.sideHasReserve != nullptr && scope.ops.sideHasReserve(army->side)) {
      RaiseCapped(&scope.block->retreatCount, kKillCountCap);
    }
    // With points left the army withdraws to a base to come back from.
    if (CanArmyRespawn(scope, c) && (army->flagsB & kArmyNeverWithdraws) == 0) {
      if (side == nullptr || !IsKeyArmy(*side, c)) {
        int32_t base = scope.ops.aiWithdrawBase != nullptr ? scope.ops.aiWithdrawBase(c) : kBattleNoBase;
        if (base < 0 || base >= kBattleBases) {
          const BattleGroupRecord* current = DefeatGroup(scope, army->group);
          const int32_t node = current != nullptr ? current->node : kBattleNoRouteNode;
          base = scope.ops.nearestBaseByRoute != nullptr && node >= 0 && node < kBattleRouteNodes
                     ? scope.ops.nearestBaseByRoute(node)
                     : kBattleNoBase;
        }
        entry->target = static_cast<uint8_t>(base >= 0 && base < kBattleBases ? base : kBattleNoBase);
      }
      SetRetreatMode(army, entry, kRetreatToBase);
      return;
    }
  }
  int32_t mode = kRetreatAway;
  if (!settings.stay && scope.ops.retreatSwitch != nullptr && scope.ops.retreatSwitch()) {
    const int32_t chance = static_cast<int32_t>(static_cast<float>(Parameter(scope, kParamRetreatChanceScaled)) /
                                                1000.0f * 0.05f) +
                           Parameter(scope, kParamRetreatChance) / 1000;
    if (static_cast<int32_t>(NextRandom() % 100u) < chance) mode = kRetreatFlee;
  }
  SetRetreatMode(army, entry, mode);
  SpendRevivePoints(entry);
}

bool ScheduleArmyRespawn(const UnitDefeatScope& scope, int32_t army, int32_t group, int32_t defeaterGroup) {
  if (scope.block == nullptr || army < 0 || army >= kArmiesWithReturn) return false;
  HandleOfficerDefeat(scope, group, defeaterGroup);
  if (!CanArmyRespawn(scope, army)) return false;
  SideSetupEntry& entry = scope.block->sideSetup[army];
  const int32_t cost = Parameter(scope, kParamReviveCost) / 1000;
  // Wide: a negative cost from the parameter table must not wrap the sum.
  const int64_t left = std::max<int64_t>(0, int64_t{entry.revivePoints} - cost);
  entry.revivePoints = static_cast<int32_t>(std::min<int64_t>(entry.reviveCap, left));
  const int32_t spread = Parameter(scope, kParamRespawnSpread) / 1000;
  // Two draws of the spread, the first before the second; none below 2.
  const uint32_t m = spread > 1 ? static_cast<uint32_t>(spread) : 0u;
  const int64_t first = RandomInt(m);
  const int64_t second = RandomInt(m);
  const int64_t seconds = int64_t{Parameter(scope, kParamRespawnDelay) / 1000} + first + second;
  const int64_t now = scope.ops.tickCounter != nullptr ? scope.ops.tickCounter() : 0;
  // A negative delay comes back at once; a far one stops at the counter's end.
  const int64_t at = std::clamp<int64_t>(now + std::max<int64_t>(seconds, 0) * 60, 0, kGameModeFrameCounterMax);
  entry.respawnTick = static_cast<uint32_t>(at);
  return true;
}

DefeatFlagRecord DefeatFlagsOf(const DamageKillRecord& info, bool officerKind) {
  DefeatFlagRecord flags{};
  const auto put = [&flags](size_t at, uint8_t value) {
    if (at < static_cast<size_t>(kDefeatFlagBytes)) flags.bytes[at] = value;
  };
  put(offsetof(DamageKillRecord, valid), info.valid);
  put(offsetof(DamageKillRecord, victimSpecial), info.victimSpecial);
  put(offsetof(DamageKillRecord, attackClass4), info.attackClass4);
  put(offsetof(DamageKillRecord, attackClass7), info.attackClass7);
  put(offsetof(DamageKillRecord, attackClass5), info.attackClass5);
  put(offsetof(DamageKillRecord, attackClass3), info.attackClass3);
  put(offsetof(DamageKillRecord, victimMotionBit12), info.victimMotionBit12);
  for (size_t i = 0; i < 3; ++i) put(offsetof(DamageKillRecord, victimStateBytes) + i, info.victimStateBytes[i]);
  put(offsetof(DamageKillRecord, victimRiding), info.victimRiding);
  put(offsetof(DamageKillRecord, attackClass1), info.attackClass1);
  put(offsetof(DamageKillRecord, attackClass2), info.attackClass2);
  put(offsetof(DamageKillRecord, masterLifeLow), info.masterLifeLow);
  put(offsetof(DamageKillRecord, masterSpecialClass4), info.masterSpecialClass4);
  put(offsetof(DamageKillRecord, victimState53), info.victimState53);
  put(offsetof(DamageKillRecord, victimState54), info.victimState54);
  put(offsetof(DamageKillRecord, chainAttack), info.chainAttack);
  put(offsetof(DamageKillRecord, victimTest300), info.victimTest300);
  put(offsetof(DamageKillRecord, victimTest600), info.victimTest600);
  put(offsetof(DamageKillRecord, anyStateByte), info.anyStateByte);
  if (officerKind) flags.bytes[kDefeatOfficerKindByte] = 1;
  return flags;
}

void RemoveGroupMember(BattleGroupRecord* group, int32_t unit) {
  const int32_t listed = std::clamp(group->indexCount, 0, kGroupPoolEntries);
  for (int32_t i = 0; i < listed; ++i) {
    const int32_t e = group->indexEntries[i];
    if (e < 0 || e >= kGroupPoolEntries || group->entries[e].words[0] != unit) continue;
    for (int32_t k = i; k + 1 < listed; ++k) group->indexEntries[k] = group->indexEntries[k + 1];
    group->indexEntries[listed - 1] = -1;
    group->indexCount = listed - 1;
    group->next[e] = group->freeHead;
    group->freeHead = e;
    group->entryCount = std::clamp(group->entryCount - 1, 0, kGroupPoolEntries);
    return;
  }
}

int32_t CountPlayerKill(BattlePlayerRecord* player) {
  if (player == nullptr) return 0;
  // A count outside 0..9999 (a corrupt record) reads as its nearest bound.
  const int32_t old = std::clamp(player->killCount, 0, kKillCountCap);
  player->killCount = std::min(old + 1, kKillCountCap);
  const int32_t hundreds = player->killCount / kKillMilestoneStep;
  return hundreds != old / kKillMilestoneStep ? hundreds * kKillMilestoneStep : 0;
}

bool HasStratagemOnArmy(const StratagemBoard* board, int32_t army) {
  return army >= 0 && army < kBattleArmies && HasActiveEntryForKey(board, army);
}

bool HandleUnitDefeat(const UnitDefeatScope& scope, int32_t unit, int32_t defeater, const DamageKillRecord* info,
                      bool quiet) {
  BattleDataBlock* block = scope.block;
  if (block == nullptr || !IsBattleUnit(unit)) return false;
  BattleUnitRecord& record = block->units[unit];
  BattleGroupRecord* group = DefeatGroup(scope, record.group);
  if (group == nullptr || (record.flags & kUnitFlagDefeated) != 0) return false;

  const int32_t defeaterGroup = IsBattleUnit(defeater) ? block->units[defeater].group : kBattleNoGroup;
  // A player's own unit: its records are left to the player's death
  // sequence, which brings the player back while its army may return.
  const int32_t fallenPlayer = FindPlayerIndexByThirdRef(unit, scope.players);
  if (fallenPlayer >= 0) {
    BattlePlayerRecord& fallen = scope.players->players[fallenPlayer];
    if (fallen.unitFell != 0) return false;
    fallen.unitFell = 1;
    HandleOfficerDefeat(scope, record.group, defeaterGroup);
    // In the battles whose player may not fall the battle ends at once:
    // nothing is counted and the player's stratagems run on.
    const int32_t battle = scope.ops.battleNumber != nullptr ? scope.ops.battleNumber() : -1;
    if (battle >= kFirstPlayerEndsBattle && battle <= kLastPlayerEndsBattle) {
      if (scope.ops.postPlayerDefeated != nullptr) scope.ops.postPlayerDefeated(fallenPlayer);
      return true;
    }
    RaiseCapped(&block->playerDefeatCount, kKillCountCap);
    if (scope.ops.cancelArmyStratagems != nullptr) scope.ops.cancelArmyStratagems(fallen.army);
    if (CanArmyRespawn(scope, fallen.army)) {
      // The player comes back at its side's home base.
      const BattleSideRecord* side = SideOf(scope, fallen.side);
      const int32_t home = side != nullptr ? side->homeBase : kBattleNoBase;
      hxgl::S_VECTOR4 at{0.0f, 0.0f, 0.0f, 1.0f};
      if (home >= 0 && home < kBattleBases) {
        const float* p = block->bases[home].position;
        at = hxgl::S_VECTOR4{p[0], p[1], p[2], 1.0f};
      }
      if (scope.ops.requestPlayerRespawn != nullptr) scope.ops.requestPlayerRespawn(fallenPlayer, at);
      return true;
    }
    if (scope.ops.postPlayerDefeated != nullptr) scope.ops.postPlayerDefeated(fallenPlayer);
    return true;
  }

  const int32_t army = group->army;
  const BattleArmyRecord* armyRecord = DefeatArmy(scope, army);
  UnitRuntimeRecord* runtime = scope.ops.runtimeRecord != nullptr ? scope.ops.runtimeRecord(unit) : nullptr;
  // The mission follows the unit that leads its target army's active group.
  if (army == kMissionTargetArmy && armyRecord != nullptr && armyRecord->group == record.group &&
      runtime != nullptr && (runtime->flags & kUnitRuntimeActive) != 0 &&
      (runtime->flags2 & kUnitRuntimeMissionLeader) != 0 && scope.ops.postMissionEnd != nullptr) {
    scope.ops.postMissionEnd();
  }
  record.flags |= kUnitFlagDefeated;
  if (runtime != nullptr) {
    runtime->flags |= kUnitRuntimeDefeated;
    // The attackers the unit kept are forgotten.
    EmptyAttackerList(&runtime->list);
    if (scope.ops.releaseRuntimeTargets != nullptr) scope.ops.releaseRuntimeTargets(runtime);
  }
  if (armyRecord != nullptr && (armyRecord->flags & kArmyFlagGarrison) != 0) LowerGarrisonBase(scope, army, record);
  const bool leader = record.word30 == kGroupLeaderSlot;
  if (leader) HandleGroupDefeat(scope, record.group, defeaterGroup, quiet);
  DecideUnitDropItem(block, scope.players, unit, defeater, info, scope.ops.drops);

  // The kill is credited only to a player's unit, and only when player 0's
  // side does not count the defeater's side among its enemies.
  if (!IsBattleUnit(defeater) || scope.players == nullptr) return true;
  if (TestSideFlagBit(scope.players, 0, block->units[defeater].side)) return true;
  // A defeater linked to another actor (a vehicle and its driver) credits
  // the linked actor's player instead.
  int32_t credited = defeater;
  int32_t linked = -1;
  if (scope.ops.actorLinkedIndex != nullptr && scope.ops.actorLinkedIndex(defeater, &linked)) credited = linked;
  const int32_t p = FindPlayerIndexByThirdRef(credited, scope.players);
  if (p < 0) {
    ReleasePlayerFollowers(scope.players, army, p, scope.ops.kills.records);
    return true;
  }
  BattlePlayerRecord& player = scope.players->players[p];
  KillCountOps kills = scope.ops.kills;
  kills.postKillMilestone = scope.ops.postKillMilestone;
  CountPlayerKillOf(scope.players, p, kills);
  const CharacterRecord* row = GetCharacterRecord(GetCharacterTable(), record.masterRow);
  if (row != nullptr && row->typeCode >= kSpecialRowFirstType && row->typeCode <= kSpecialRowLastType) {
    CountSpecialRowKill(&player);
  }
  // A kill the player's own actor answers (its action event 15) counts
  // apart.
  if (scope.ops.postActorActionEvent != nullptr && scope.ops.postActorActionEvent(player.unit, kKillActionEvent)) {
    CountEventKindKill(&player);
  }
  if (info != nullptr && info->victimSpecial != 0) RaiseCapped(&player.infoKills, kKillCountCap);
  // Player 0's special kills count in the game's progress.
  GameProgressCopy* progress = p == 0 && scope.ops.liveProgress != nullptr ? scope.ops.liveProgress() : nullptr;
  const bool progressKills = scope.ops.modeFlags != nullptr && scope.ops.modeFlags(kModeProgressKills);
  if (progress != nullptr && progressKills && info != nullptr && info->victimTest300 != 0) {
    if (progress->word36292 < UINT16_MAX) ++progress->word36292;
    if (scope.ops.unlockAchievement != nullptr) scope.ops.unlockAchievement(kAchievementSpecialKills);
  }
  const bool officerRow = record.masterRow >= 0 && record.masterRow <= kLastOfficerRow;
  // Player 0 beating an officer whose army has a stratagem of its own
  // waiting to act.
  if (p == 0 && officerRow &&
      scope.ops.stratagemOnArmy != nullptr && scope.ops.stratagemOnArmy(army) &&
      scope.ops.unlockAchievement != nullptr) {
    scope.ops.unlockAchievement(kAchievementOfficerMidStratagem);
  }
  // A beaten low or playable officer marks the statistics' copy of the
  // defeat flags.
  bool officerKind = false;
  if (row != nullptr && row->officer >= 0 && row->officer < kLowOfficerRowLimit) {
    RaiseCapped(&player.lowOfficerKills, kOfficerKillCap);
    officerKind = true;
    if (progress != nullptr && progressKills && player.score >= kProgressScoreFirst &&
        player.score <= kProgressScoreLast) {
      SetProgressFlagByte(progress, row->officer, kProgressOfficerBeatenBit, true);
    }
  } else if (row != nullptr && IsPlayableOfficerRow(*row)) {
    RaiseCapped(&player.playableKills, kOfficerKillCap);
    officerKind = true;
  }
  bool newOfficer = false;
  if (officerRow) {
    RaiseCapped(&player.officerKills, kOfficerKillCap);
    RaiseCapped(&block->officerDefeatCount, kKillCountCap);
    // One player, or player 0 while the mode shows only its view, sees the
    // beaten officer.
    const bool onePlayer = PlayerCountOf(*scope.players) == 1;
    const bool firstView = p == 0 && scope.ops.modeFlags != nullptr && scope.ops.modeFlags(kModeSinglePlayerView);
    if ((onePlayer || firstView) && scope.ops.requestDefeatCamera != nullptr) scope.ops.requestDefeatCamera(unit);
    newOfficer = AddDefeatedOfficer(&player, record.masterRow);
    if (player.trophies[0] == 0) player.trophies[0] = player.trophies[1];
  }
  if (leader && armyRecord != nullptr && armyRecord->group == record.group &&
      (armyRecord->flagsB & kArmyListRegular) != 0) {
    if ((armyRecord->flags & kArmyFlagGarrison) == 0) player.defeatedArmies[army / 32] |= 1u << (army % 32);
    if (newOfficer) player.leaderDefeats = std::clamp(player.leaderDefeats, 0, kKillCountCap - 1) + 1;
  }
  if (TestSideFlagBit(scope.players, p, player.streakSide)) {
    const int32_t raise = officerRow ? kStreakOfficerKill : kStreakKill;
    player.killStreak = static_cast<int32_t>(std::clamp<int64_t>(int64_t{player.killStreak} + raise, 0, INT32_MAX));
  }
  if (player.killStreak != 0) player.streakCopy = player.streakLimit;
  if (scope.ops.recordDefeatStatistics != nullptr) {
    if (info != nullptr) {
      const DefeatFlagRecord flags = DefeatFlagsOf(*info, officerKind);
      scope.ops.recordDefeatStatistics(army, &flags);
    } else {
      scope.ops.recordDefeatStatistics(army, nullptr);
    }
  }
  ReleasePlayerFollowers(scope.players, army, p, scope.ops.kills.records);
  return true;
}

void HandleGroupDefeat(const UnitDefeatScope& scope, int32_t groupIndex, int32_t defeaterGroup, bool quiet) {
  BattleGroupRecord* group = DefeatGroup(scope, groupIndex);
  if (group == nullptr || (group->flags & (kGroupOut | kGroupLeaderless | kGroupEmpty)) != 0) return;
  const int32_t army = group->army;
  BattleArmyRecord* armyRecord = DefeatArmy(scope, army);
  if (armyRecord == nullptr) return;
  if ((armyRecord->flagsB & kArmyExcluded) == 0) {
    group->flags |= kGroupLeaderless;
    group->unit = kBattleNoUnit;
    // A beaten officer's army decides whether it comes back before its
    // notice is told.
    if (!quiet) {
      const bool officer = IsOfficerRow(group->masterRow);
      if (officer) {
        ScheduleArmyRespawn(scope, army, groupIndex, defeaterGroup);
        if (scope.ops.postGroupDefeatNotice != nullptr) scope.ops.postGroupDefeatNotice(groupIndex, defeaterGroup);
        // A player whose own group beat an officer's may be called on.
        const int32_t caller = FindPlayerIndexBySecondRef(defeaterGroup, scope.players);
        if (caller >= 0) TryPlayerCall(scope.players, caller, scope.ops.kills.records);
      } else if (!officer && army >= kFirstNoticedReinforcementArmy && army <= kLastNoticedReinforcementArmy &&
                 scope.ops.postReinforcementDefeat != nullptr) {
        scope.ops.postReinforcementDefeat(groupIndex);
      }
    }
  }
  if ((armyRecord->flagsB & kArmyKeepsOnGroupLoss) != 0 || armyRecord->group != groupIndex) return;
  const BattleGroupRecord* defeater = DefeatGroup(scope, defeaterGroup);
  const int32_t defeaterArmy = defeater != nullptr ? defeater->army : kBattleNoArmy;
  // A voice of a falling army of the other sides led by a row of type 16
  // is not followed any more.
  const CharacterRecord* leaderRow = GetCharacterRecord(GetCharacterTable(), armyRecord->masterRow);
  if (armyRecord->side != 0 && Character::IsTypeCode16(leaderRow)) {
    scope.block->focusArmy = kBattleNoArmy;
  }
  if (scope.players != nullptr) {
    // Only player 0 while the mode shows its view alone.
    const bool firstOnly = scope.ops.modeFlags != nullptr && scope.ops.modeFlags(kModeSinglePlayerView);
    const int32_t players = firstOnly ? 1 : kBattlePlayerCount;
    for (int32_t i = 0; i < players; ++i) {
      BattlePlayerRecord& player = scope.players->players[i];
      // A follow of the beaten army keeps its target: the defeat's end
      // releases it and counts its success.
      if (player.targetArmy == army && player.orderKind != 0) player.targetArmy = kBattleNoArmy;
    }
  }
  armyRecord->state = kArmyStateLeaving;
  HandleArmyDefeat(scope, army, defeaterArmy);
  ResetDefeatedPlayerTargets(scope.players, scope.ops.kills.records);
}

void HandleArmyDefeat(const UnitDefeatScope& scope, int32_t army, int32_t defeaterArmy) {
  BattleArmyRecord* record = DefeatArmy(scope, army);
  if (record == nullptr) return;
  record->flagsB &= ~kArmyClearedOnDefeat;
  if (scope.ops.modeFlags != nullptr && scope.ops.modeFlags(kModeArmyDefeatHeld)) return;
  record->flags |= kArmyFlagDefeatedOut;
  record->defeatingArmy = defeaterArmy;
  // The mount the army rode is free for another owner; one already taken
  // by another army stays with it.
  const int32_t mount = scope.ops.takeArmyMount != nullptr ? scope.ops.takeArmyMount(army) : kUnitNoMount;
  if (mount >= 0 && mount < kUnitNoMount && scope.ops.mountRecord != nullptr) {
    MountRecord* ridden = scope.ops.mountRecord(mount);
    if (ridden != nullptr && ridden->ownerArmy == army) {
      ridden->ownerArmy = kBattleNoArmy;
      ridden->ownerUnit = kBattleNoUnit;
    }
  }
  // A listed army that falls untested costs its side morale, more when an
  // officer led it.
  if ((record->flags & kArmyFlagHeld) == 0 && (record->flagsB & kArmyListRegular) != 0) {
    const bool officer = record->masterRow >= 0 && record->masterRow < kCharacterCount;
    if (record->side >= 0 && record->side < kBattleDataSides) {
      AddSideMorale(&scope.block->sides[record->side], officer ? -kArmyLossMoraleOfficer : -kArmyLossMorale);
    }
  }
  const int32_t count = std::clamp(record->groupCount, 0, kArmyGroupListCapacity);
  for (int32_t i = 0; i < count; ++i) {
    const int32_t g = record->groupList[i];
    const BattleGroupRecord* group = DefeatGroup(scope, g);
    if (group == nullptr || (group->flags & kGroupEmpty) != 0) continue;
    DropReserveMembers(scope, g, true, true);
    // Every reserve slot is gone: a count left over from a record out of
    // step with its masks would still lend soldiers to a recruit.
    DefeatGroup(scope, g)->reserveCount = 0;
    StepAfterLoss(scope, g);
  }
  // An army that returns to its route sends its AI back to the route's
  // start, unless it is already out or withdrawn.
  if ((record->flagsB & kArmyReturnsToRoute) != 0 && (record->flags & (kArmyFlagOut | kArmyFlagWithdrawn)) == 0 &&
      scope.ops.resetArmyRouteState != nullptr) {
    scope.ops.resetArmyRouteState(record, army, kArmyRouteStart);
  }
}

void ResetWithdrawnArmyAi(BattleArmyRecord* army, ArmyAiRecord* ai) {
  if (army != nullptr) army->flags &= ~kArmyFlagHeld;
  if (ai == nullptr || ai->state != kArmyAiStateGuardBase) return;
  ai->state = 0;
  // The goals are rebuilt where the army stands.
  SetArmyOrderGoal(ai->position, ai, ai->node);
  SetArmyStateGoal(ai->position, ai, ai->node);
  ai->stateTargetArmy = kBattleNoArmy;
  ai->stateTargetBase = static_cast<uint8_t>(kBattleNoBase);
  ai->orderTargetArmy = kBattleNoArmy;
  ai->orderTargetBase = static_cast<uint8_t>(kBattleNoBase);
  ai->stepCountdown = 0;
  ai->phaseCounter = 0;
  ai->stepTimer = 0;
}

void ResetWithdrawnArmyAi(int32_t army) {
  BattleDataBlock* block = GetBattleDataBlock();
  BattleArmyRecord* record = block != nullptr && army >= 0 && army < kBattleArmies ? &block->armies[army] : nullptr;
  ResetWithdrawnArmyAi(record, GetArmyAiRecord(army));
}

bool DropAbsentGroupMembers(const UnitDefeatScope& scope, int32_t group) {
  const bool dropped = DropReserveMembers(scope, group, false, true);
  const BattleGroupRecord* record = DefeatGroup(scope, group);
  if (dropped && record != nullptr && (record->flags & kGroupEmpty) == 0) StepAfterLoss(scope, group);
  return dropped;
}

void DisbandGroup(const UnitDefeatScope& scope, int32_t groupIndex) {
  BattleGroupRecord* group = DefeatGroup(scope, groupIndex);
  if (group == nullptr) return;
  if ((group->flags & kGroupLeaderless) == 0) HandleGroupDefeat(scope, groupIndex, kBattleNoGroup, true);
  if ((group->flags & kGroupEmpty) != 0) return;
  group->unitCount = 0;
  StepAfterLoss(scope, groupIndex);
  // The slots are cleared below, so no reserve is left to recruit from.
  group->reserveCount = 0;
  group->unit = kBattleNoUnit;
  const uint32_t keep = ~LowSlotMask(GroupSlotCount(*group));
  group->occupiedMask &= keep;
  group->boundMask &= keep;
}

bool RemoveUnitFromBattle(const UnitDefeatScope& scope, int32_t unit) {
  BattleDataBlock* block = scope.block;
  if (block == nullptr || !IsBattleUnit(unit)) return false;
  BattleUnitRecord& record = block->units[unit];
  const int32_t groupIndex = record.group;
  BattleGroupRecord* group = DefeatGroup(scope, groupIndex);
  if (group == nullptr) return false;
  const int32_t slot = record.word30;
  const uint32_t bit = slot >= 0 && slot < kGroupMaskSlots ? 1u << slot : 0u;
  const BattleArmyRecord* army = DefeatArmy(scope, group->army);
  const bool drops = (record.flags & kUnitFlagDefeated) != 0 ||
                     (army != nullptr && (army->flags & kArmyFlagDefeatedOut) != 0) ||
                     (scope.ops.armyDropsRemovedUnits != nullptr && scope.ops.armyDropsRemovedUnits(group->army));
  if (drops) {
    LoseGroupSlot(scope, groupIndex, slot);
  } else {
    // The soldier goes back to the reserve with its share of strength.
    if (slot != kGroupLeaderSlot) {
      const float ratio = record.maximumStrength > 0.0f ? record.strength / record.maximumStrength : 0.0f;
      const float share =
          group->size > 1 ? static_cast<float>(group->strength) / static_cast<float>(group->size - 1) : 0.0f;
      const int32_t room = std::max(group->strengthMax - std::max(group->strength, 0), 0);
      const float back = std::min(std::max(1.0f, ratio * share), static_cast<float>(room));
      group->strength = std::max(group->strength, 0) + static_cast<int32_t>(back);
      group->reserveCount = std::clamp(group->reserveCount + 1, 0, kGroupMostReserve);
    } else {
      group->unit = kBattleNoUnit;
    }
    group->occupiedMask |= bit;
    group->boundMask &= ~bit;
  }
  RemoveGroupMember(group, unit);
  DespawnAndReset(scope, unit);
  if (scope.players != nullptr) {
    for (BattlePlayerRecord& player : scope.players->players) {
      if (player.lockedUnit == unit) player.lockedUnit = kBattleNoUnit;
      // The unit's index goes back to the pool: a link left on it would
      // name the next unit given that index.
      if (player.linkUnit == unit) player.linkUnit = kBattleNoUnit;
    }
  }
  ReleaseUnit(block, unit);
  return true;
}

bool RemoveUnitIfDefeated(const UnitDefeatScope& scope, int32_t unit) {
  if (scope.block == nullptr || !IsBattleUnit(unit)) return false;
  const BattleUnitRecord& record = scope.block->units[unit];
  if (record.group < 0 || record.group >= kBattleGroups) return false;
  if (record.side != 0 && record.side != 1) return false;
  if ((record.flags & kUnitFlagFixed) != 0 || record.strength > 0.0f) return false;
  RemoveDefeatedUnit(scope, unit);
  return true;
}

void RemoveDefeatedUnit(const UnitDefeatScope& scope, int32_t unit) {
  if (scope.block == nullptr || !IsBattleUnit(unit)) return;
  const int32_t kind = scope.block->units[unit].itemSlots[0];
  if (kind >= 0 && kind <= kMostRemovalEffectKind && scope.ops.playRemovalEffect != nullptr) {
    scope.ops.playRemovalEffect(kind, unit);
  }
  DetachUnit(scope, unit);
}

void DetachUnit(const UnitDefeatScope& scope, int32_t unit) {
  BattleDataBlock* block = scope.block;
  if (block == nullptr || !IsBattleUnit(unit)) return;
  const BattleUnitRecord& record = block->units[unit];
  const int32_t groupIndex = record.group;
  BattleGroupRecord* group = DefeatGroup(scope, groupIndex);
  // A unit without a group holds no slot, entry or actor of the battle.
  if (group == nullptr) return;
  LoseGroupSlot(scope, groupIndex, record.word30);
  RemoveGroupMember(group, unit);
  DespawnAndReset(scope, unit);
  if (scope.players != nullptr) {
    for (BattlePlayerRecord& player : scope.players->players) {
      if (player.unit == unit) player.unit = kBattleNoUnit;
    }
  }
  ReleaseUnit(block, unit);
}

bool ReleaseUnitAssignment(const UnitDefeatScope& scope, int32_t unit) {
  if (scope.block == nullptr || !IsBattleUnit(unit)) return false;
  BattleUnitRecord& record = scope.block->units[unit];
  if ((record.flags & kUnitFlagFixed) != 0) return false;
  if ((record.flags & kUnitFlagDefeated) == 0) HandleUnitDefeat(scope, unit, kBattleNoUnit, nullptr, true);
  if (scope.ops.runtimeRecord != nullptr && scope.ops.releaseRuntimeTargets != nullptr) {
    if (UnitRuntimeRecord* runtime = scope.ops.runtimeRecord(unit)) scope.ops.releaseRuntimeTargets(runtime);
  }
  // A unit taken out without a fight leaves nothing on the ground.
  record.itemSlots[0] = -1;
  record.itemSlots[1] = -1;
  return DropUnitItems(scope, unit);
}

bool SpawnItemDrop(const UnitDefeatScope& scope, int32_t item, const hxgl::S_VECTOR4& position, int32_t owner,
                   float turn) {
  if (item < 0 || item > kMostDropItem || scope.ops.spawnDroppedItem == nullptr) return false;
  if (item >= kFirstTableDropItem) {
    // The row is read as unsigned words: an unloaded row (-1) is not defined.
    const ItemRecord* row = scope.ops.itemRow != nullptr ? scope.ops.itemRow(item) : nullptr;
    if (row == nullptr || static_cast<uint32_t>(row->index) > static_cast<uint32_t>(kMostDropItem) ||
        static_cast<uint16_t>(row->effectKind) > kMostDropItemEffectKind) {
      return false;
    }
  }
  // A NaN turn reads as none.
  const float kept = turn > 0.0f ? std::min(turn, 1.0f) : 0.0f;
  scope.ops.spawnDroppedItem(item, position, kept * kFullTurn, owner);
  return true;
}

bool DropUnitItems(const UnitDefeatScope& scope, int32_t unit) {
  if (scope.block == nullptr || !IsBattleUnit(unit)) return false;
  const BattleUnitRecord& record = scope.block->units[unit];
  if (scope.ops.modeFlags == nullptr || !scope.ops.modeFlags(kModeArmyDefeatHeld)) {
    const int32_t owner = (record.flags & kUnitFlagDropForPlayer0) != 0   ? 0
                          : (record.flags & kUnitFlagDropForPlayer1) != 0 ? 1
                                                                          : -1;
    const int32_t first = record.itemSlots[0];
    const int32_t second = record.itemSlots[1];
    const bool hasFirst = first >= 0 && first <= kMostDropItem;
    const bool hasSecond = second >= 0 && second <= kMostDropItem;
    // The position is read anew for each drop: a spawn may move the actor
    // lists the position comes from.
    const auto dropAt = [&](int32_t item, int32_t forPlayer, float turn) {
      const hxgl::S_VECTOR4* at = scope.ops.actorPosition != nullptr ? scope.ops.actorPosition(unit) : nullptr;
      if (at != nullptr) SpawnItemDrop(scope, item, *at, forPlayer, turn);
    };
    if (hasFirst && hasSecond) {
      dropAt(first, owner, 0.0f);
      dropAt(second, -1, 0.5f);
    } else if (hasFirst) {
      dropAt(first, owner, 1.0f);
    } else if (hasSecond) {
      dropAt(second, -1, 1.0f);
    }
  }
  return RemoveUnitFromBattle(scope, unit);
}

// ------------------------------------------------------------ the product

UnitDefeatScope CurrentUnitDefeatScope() {
  UnitDefeatScope scope;
  scope.block = GetBattleDataBlock();
  scope.players = GetCurrentBattlePlayerBlock();
  scope.ops.runtimeRecord = &GetUnitRuntimeRecord;
  scope.ops.armyDropsRemovedUnits = [](int32_t army) {
    const ArmyAiRecord* record = GetArmyAiRecord(army);
    return record != nullptr && (record->flags & kArmyAiDropsRemovedUnits) != 0;
  };
  scope.ops.releaseRuntimeTargets = &ReleaseRuntimeTargets;
  scope.ops.resetRuntimeRecord = &ResetUnitRuntimeRecord;
  scope.ops.despawnActor = &DespawnActor;
  scope.ops.stepGroupAfterLoss = &StepGroupAfterLoss;
  scope.ops.playRemovalEffect = [](int32_t kind, int32_t unit) {
    const hxgl::S_VECTOR4* at = GetActorPosition(unit);
    const auto play = GetBattleSceneServices().playUnitRemovalEffect;
    if (at != nullptr && play != nullptr) play(kind, *at);
  };
  scope.ops.modeFlags = [](uint32_t mask) { return TestGameModeFlags(mask, 0); };
  scope.ops.actorPosition = &GetActorPosition;
  scope.ops.stratagemOnArmy = [](int32_t army) { return HasStratagemOnArmy(GetStratagemBoard(), army); };
  scope.ops.unlockAchievement = [](int32_t achievement) {
    if (const auto unlock = GetBattleSceneServices().unlockAchievement) unlock(achievement);
  };
  scope.ops.actorLinkedIndex = &GetActorLinkedIndex;
  scope.ops.liveProgress = []() -> GameProgressCopy* {
    GameProgressData* data = GetGameProgressData();
    return data != nullptr ? &data->copies[0] : nullptr;
  };
  scope.ops.postActorActionEvent = &QueryUnitActorActionState;
  scope.ops.resetArmyRouteState = &ResetArmyRouteState;
  scope.ops.mountRecord = &GetMountRecord;
  scope.ops.battleNumber = [] { return static_cast<int32_t>(GetBattleRequest()->battleId); };
  scope.ops.itemRow = [](int32_t item) -> const ItemRecord* { return GetItemRecord(GetItemTable(), item); };
  scope.ops.spawnDroppedItem = [](int32_t item, const hxgl::S_VECTOR4& position, float angle, int32_t owner) {
    SpawnDroppedItem(item, &position, angle, owner, 0);
  };
  scope.ops.masterRowClass = [](int32_t row) -> int32_t {
    const CharacterRecord* record = GetCharacterRecord(GetCharacterTable(), row);
    return record != nullptr && record->byte32 >= 0 && record->byte32 <= kMostMasterRowClass ? record->byte32 : -1;
  };
  scope.ops.postKillMilestone = [](int32_t player, int32_t kills) {
    const BattlePlayerBlock* players = GetCurrentBattlePlayerBlock();
    const BattleUnitRecord* unit = players != nullptr ? GetUnitRecord(players->players[player].unit) : nullptr;
    if (unit == nullptr) return;
    const CharacterRecord* row = GetCharacterRecord(GetCharacterTable(), unit->masterRow);
    const int32_t officer = row != nullptr && row->person < kNoticeOfficerLimit ? row->person : -1;
    const hxgl::S_VECTOR4* at = GetActorPosition(players->players[player].unit);
    const auto cellOf = [](float v) {
      return std::isfinite(v) ? std::clamp(BattleGridIndexOf(v), 0, kBattleGridSide - 1) : 0;
    };
    const int32_t x = at != nullptr ? cellOf(at->x) : 0;
    const int32_t z = at != nullptr ? cellOf(at->z) : 0;
    PostKillMilestoneEvent(GetBattleEventSystem(), player, officer, x, z, kills);
  };
  scope.ops.cancelArmyStratagems = [](int32_t army) { CancelArmyStratagems(GetStratagemBoard(), army); };
  scope.ops.kills.records = GetPlayerRecordOps();
  // Every fiftieth kill the player's weapon skills 45..47 give its actor
  // their items.
  scope.ops.kills.applyKillSkills = &ApplyPlayerAbilityItems;
  // A weapon the player already owns is never dropped for it.
  scope.ops.drops.weaponHeld = [](int32_t weapon) { return IsWeaponFlagSet(weapon) ? 1 : 0; };
  scope.ops.kills.postGreatKill = [](int32_t player, int32_t which) {
    if (which == 0) PostGreatKillEventA(GetBattleEventSystem(), player);
    if (which == 1) PostGreatKillEventB(GetBattleEventSystem(), player);
  };
  scope.ops.postGroupDefeatNotice = [](int32_t group, int32_t defeaterGroup) {
    PostGroupDefeatNotice(GetBattleEventSystem(), group, defeaterGroup);
  };
  scope.ops.postReinforcementDefeat = [](int32_t group) {
    PostReinforcementDefeatNotice(GetBattleEventSystem(), group);
  };
  scope.ops.postMissionEnd = [] {
    // Only the ordinary battles of even type end by their mission; their
    // settings' sub-type byte has no record yet and is not tested.
    const int32_t type = GetBattleSetupKind();
    if (type >= 0 && type <= 10 && type % 2 == 0) PostMissionEndEvent(GetBattleEventSystem(), type);
  };
  scope.ops.postPlayerDefeated = [](int32_t player) {
    PostPlayerDefeatedEvent(GetBattleEventSystem(), player, GetBattleSetupKind());
  };
  scope.ops.battleParameter = [](int32_t word) {
    int32_t value = 0;
    return GetBattleAiServices().tuningParameter(word, &value) ? value : 0;
  };
  scope.ops.tickCounter = [] { return GetGameModeState()->frameCounter.load(std::memory_order_relaxed); };
  scope.ops.settleArmyObjective = [](int32_t army, int32_t state) {
    if (BattleDataBlock* block = GetBattleDataBlock()) UpdateObjectiveMarker(army, kObjectiveArmy, &block->map, state);
  };
  scope.ops.canArmyAssist = &CanArmyAssist;
  scope.ops.nearestBaseByRoute = [](int32_t node) {
    return FindNearestBaseByRoute(GetBattleDataBlock(), GetRouteTableState(), node);
  };
  scope.ops.aiWithdrawBase = [](int32_t army) -> int32_t {
    // The army AI's states that lead it to a base keep that base.
    const ArmyAiRecord* record = GetArmyAiRecord(army);
    if (record == nullptr) return kBattleNoBase;
    const int32_t kind = record->state;
    return kind == 1 || kind == 4 || kind == 6 || kind == 14 ? record->stateTargetBase : kBattleNoBase;
  };
  scope.ops.requestPlayerRespawn = [](int32_t player, const hxgl::S_VECTOR4& at) {
    if (player < 0 || player >= kGameModeSideCount) return;
    // The death sequence of the player's cue brings it back when its
    // countdown runs out.
    SideCueRecord& cue = GetGameModeState()->sideCue[player];
    cue.state.store(kRespawnCueKind, std::memory_order_relaxed);
    cue.counter.store(kRespawnCueTicks, std::memory_order_relaxed);
    cue.flag.store(1, std::memory_order_relaxed);
    cue.x.store(at.x, std::memory_order_relaxed);
    cue.y.store(at.y, std::memory_order_relaxed);
    cue.z.store(at.z, std::memory_order_relaxed);
    cue.w.store(1.0f, std::memory_order_relaxed);
  };
  scope.ops.recordDefeatStatistics = &AddDefeatStatistics;
  // The first camera's close-up of the beaten officer's actor (the unit's
  // index), when the camera can show it.
  scope.ops.requestDefeatCamera = [](int32_t unit) { RequestDefeatView(GetViewModuleSlots(), 0, unit); };
  return scope;
}

bool DefeatBattleUnit(int32_t unit, int32_t defeater, const DamageKillRecord* info) {
  return HandleUnitDefeat(CurrentUnitDefeatScope(), unit, defeater, info, false);
}

bool RemoveBattleUnit(int32_t unit) { return RemoveUnitFromBattle(CurrentUnitDefeatScope(), unit); }

bool ReleaseBattleUnit(int32_t unit) { return ReleaseUnitAssignment(CurrentUnitDefeatScope(), unit); }

bool SpawnBattleItemDrop(int32_t item, const float point[4]) {
  if (point == nullptr) return false;
  const hxgl::S_VECTOR4 at{point[0], point[1], point[2], point[3]};
  return SpawnItemDrop(CurrentUnitDefeatScope(), item, at, -1, 1.0f);
}

bool ReportUnitOutOfPlay(const UnitDefeatScope& scope, int32_t unit) {
  if (scope.block == nullptr || !IsBattleUnit(unit)) return false;
  if ((scope.block->units[unit].flags & kUnitFlagDefeated) == 0) {
    return HandleUnitDefeat(scope, unit, kBattleNoUnit, nullptr, false);
  }
  return RemoveUnitFromBattle(scope, unit);
}

bool ReportBattleUnit(int32_t unit) { return ReportUnitOutOfPlay(CurrentUnitDefeatScope(), unit); }

bool RemoveUnitIfDefeated(int32_t unit) { return RemoveUnitIfDefeated(CurrentUnitDefeatScope(), unit); }

void RemoveDefeatedUnit(int32_t unit) { RemoveDefeatedUnit(CurrentUnitDefeatScope(), unit); }

void DetachUnit(int32_t unit) { DetachUnit(CurrentUnitDefeatScope(), unit); }
