#include "game/battle/event/event_conditions.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "engine/core/files/le_bytes.h"
#include "game/actor/core/act_data.h"
#include "game/actor/core/act_module_action_base.h"
#include "game/actor/core/actor_queries.h"
#include "game/battle/event/army_commands.h"
#include "game/battle/event/battle_event_services.h"
#include "game/battle/event/battle_event_system.h"
#include "game/battle/event/event_operands.h"
#include "game/battle/mode/battle_data_block.h"
#include "game/battle/mode/battle_record_accessors.h"
#include "game/battle/mode/game_mode_state.h"
#include "game/battle/sim/battle_sim_block.h"
#include "game/data/state/battle_setup.h"
#include "game/data/state/character_record.h"
#include "game/data/state/game_state_root.h"

// Kinds whose inputs still answer their defaults (BattleEventServices
// names what each waits for): 120, 130, 140 and 10003 read the players'
// counters A and B, which read 0; 220 reads the army's counter, which reads
// 0. Kinds 370, 500 and 520 ask the stage set's objects and the realm
// battle set-up's two bytes through the services the battle scene installs.

namespace {

struct ConditionLength {
  int32_t kind;
  int32_t words;
};

constexpr ConditionLength kConditionLengths[] = {
    {0, 4},      {10, 6},     {20, 5},     {30, 4},     {40, 2},    {50, 2},     {60, 2},     {70, 2},
    {80, 2},     {90, 2},     {100, 4},    {110, 3},    {120, 4},   {130, 4},    {140, 5},    {150, 4},
    {160, 3},    {170, 4},    {180, 5},    {190, 4},    {200, 3},   {210, 3},    {220, 5},    {230, 6},
    {240, 8},    {250, 7},    {260, 4},    {270, 6},    {280, 5},   {290, 8},    {300, 4},    {310, 8},
    {320, 7},    {330, 5},    {340, 6},    {350, 5},    {360, 4},   {370, 4},    {380, 4},    {390, 4},
    {400, 3},    {410, 5},    {420, 5},    {430, 3},    {440, 5},   {450, 3},    {460, 4},    {470, 3},
    {480, 3},    {490, 3},    {500, 3},    {510, 3},    {520, 3},   {530, 4},    {540, 3},    {550, 5},
    {560, 3},    {2000, 4},   {3000, 3},   {3010, 6},   {3020, 4},  {3030, 2},   {4000, 4},   {9980, 5},
    {9990, 3},   {10000, 4},  {10001, 6},  {10002, 4},  {10003, 5}, {kConditionAllOf, 4}, {kConditionAnyOf, 4},
};

constexpr uint32_t kModeTwoPlayers = 0x1 | 0x800000;
constexpr uint32_t kModeConditionB = 0x8000;   // kind 50
constexpr uint32_t kModeTallyShown = 0x2000000;  // kind 4000
constexpr int32_t kPlayerArmy = 120;
constexpr int32_t kLastBattleKind = 11;
constexpr uint32_t kModeBasesDecidedB = 0x200;  // kind 550, flag word B
constexpr int32_t kBaseStateTaken = 3;

// The conditions call their record operands words.
int32_t Word(const uint8_t* record, int32_t index) { return Operand(record, index); }

uint32_t Holds(bool holds) { return holds ? 3u : 0u; }

// Army parameters: 121..216 name no army.
int32_t ArmyParameter(int32_t army) { return army >= 121 && army <= 216 ? kBattleNoArmy : army; }

int32_t PlayerCount() { return EventBattleHasTwoPlayers() ? 2 : 1; }

// `test` on army A, or with A = 120 on each player's army (the mask of the
// players for which it holds).
template <typename Test>
uint32_t ForArmyOrPlayers(int32_t army, Test test) {
  if (army != kPlayerArmy) return Holds(test(ArmyParameter(army)));
  uint32_t mask = 0;
  for (int32_t player = 0; player < PlayerCount(); ++player) {
    if (test(GetBattleEventServices().playerArmy(player))) mask |= 1u << player;
  }
  return mask;
}

// Status 0..3 of an army by its first flag word: 0 in play (0x1, 0x2 and
// 0x4 clear), 1..3 that flag set; any other status none.
bool FlagsShowStatus(uint32_t flags, int32_t status) {
  switch (status) {
    case 0: return (flags & 0x7) == 0;
    case 1: return (flags & 0x1) != 0;
    case 2: return (flags & 0x2) != 0;
    case 3: return (flags & 0x4) != 0;
    default: return false;
  }
}

// Status B of an army: 0 in play, 1..3 its first flag 0x1, 0x2, 0x4, 4 no
// side; a removed army (0x10) counts as 2 and 3.
bool ArmyStatusIs(int32_t army, int32_t status) {
  const BattleArmyRecord* record = GetArmyRecord(army);
  if (record == nullptr || !IsSide(record->side)) return status == 4;
  if ((record->flags & 0x10) != 0 && (status == 2 || status == 3)) return true;
  return FlagsShowStatus(record->flags, status);
}

// Kind 200: the army, its active group and the group's leader unit are in
// play.
bool ArmyInPlay(int32_t army) {
  const BattleArmyRecord* record = GetArmyRecord(army);
  if (record == nullptr || !IsSide(record->side) || (record->flags & 0x5) != 0) {
    return false;
  }
  const BattleGroupRecord* group = GetGroupRecord(record->group);
  if (group == nullptr || group->army < 0 || group->army >= kBattleArmies || (group->flags & 0x5) != 0) return false;
  const BattleUnitRecord* leader = GetUnitRecord(group->unit);
  return IsUnitAssigned(leader) && (leader->flags & 0x1) == 0;
}

// Kind 550: whether side A's bases are decided and owned. Mode 0: owned
// when the side holds its home base. Other modes: decided (not owned) once
// a base in the world stands taken (state 3) in a battle kind the side
// attacks in (side 0 odd kinds to 9, side 1 even kinds and 11); game-mode
// flag 0x200 (word B) decides it owned. Test 0: decided, not owned; 1:
// owned; 2: undecided.
uint32_t BaseOwnership(int32_t side, int32_t mode, int32_t test) {
  const int32_t kind = GetBattleSetupKind();
  bool undecided = true;
  bool owned = false;
  if (kind >= 0 && kind <= kLastBattleKind) {
    if (mode == 0) {
      const BattleSideRecord* record = GetSideRecord(side);
      const BattleBaseRecord* base = record != nullptr ? GetBaseRecord(record->homeBase) : nullptr;
      undecided = false;
      owned = base != nullptr && base->owner == side;
    } else if (TestGameModeFlags(0, kModeBasesDecidedB)) {
      undecided = false;
      owned = true;
    } else if ((side == 0 && kind % 2 == 1 && kind <= 9) || (side == 1 && (kind % 2 == 0 || kind == 11))) {
      for (int32_t base = 0; base < kBattleBases && undecided; ++base) {
        const BattleBaseRecord* record = GetBaseRecord(base);
        if (record != nullptr && IsBaseValid(*record) && record->state == kBaseStateTaken) undecided = false;
      }
    }
  }
  switch (test) {
    case 0: return Holds(!undecided && !owned);
    case 1: return Holds(owned && !undecided);
    case 2: return Holds(undecided);
    default: return 0;
  }
}

// Kind 540: side A is threatened: in a battle kind, a neighbour of its
// home base stands in the world and is held by the other side.
bool SideThreatened(int32_t side) {
  const int32_t kind = GetBattleSetupKind();
  if (kind < 0 || kind > kLastBattleKind) return false;
  const BattleSideRecord* record = GetSideRecord(side);
  const BattleBaseRecord* home = record != nullptr ? GetBaseRecord(record->homeBase) : nullptr;
  if (home == nullptr || !IsBaseValid(*home)) return false;
  for (uint8_t neighbour : home->neighbours) {
    const BattleBaseRecord* base = neighbour < kBattleBases ? GetBaseRecord(neighbour) : nullptr;
    if (base != nullptr && IsBaseValid(*base) && base->owner >= 0 && base->owner < kBattleDataSides &&
        base->owner != side) {
      return true;
    }
  }
  return false;
}

// Kind 150: army B is in play on side 0 as a player-led army (second
// flags 0x40000 and 0x2) and its active group's leader is the unit of
// player A (0 or 1, below the player count: 3 or 0); any other A gives the
// mask of the players whose unit leads it.
uint32_t ArmyLedByPlayer(int32_t player, int32_t army) {
  const BattleArmyRecord* record = GetArmyRecord(ArmyParameter(army));
  if (record == nullptr || !IsSide(record->side) || (record->flags & 0x10) != 0 ||
      (record->flagsB & 0x40000) == 0 || (record->flagsB & 0x2) == 0 || record->side != 0) {
    return 0;
  }
  const BattleGroupRecord* group = GetGroupRecord(record->group);
  const int32_t leader = group != nullptr ? group->unit : kBattleNoUnit;
  if (leader < 0 || leader >= kBattleUnits) return 0;
  uint32_t mask = 0;
  for (int32_t p = 0; p < PlayerCount(); ++p) {
    const int32_t unit = GetBattleEventServices().playerUnit(p);
    if (unit >= 0 && unit < kBattleUnits && unit == leader) mask |= 1u << p;
  }
  if (player == 0 || player == 1) return Holds((mask & (1u << player)) != 0);
  return mask;
}

// Kind 180: the army's health in percent: 0 without a side, removed
// (0x10) or outside (0x2); 100 when out of play (0x1); else its active
// group's health in thousandths (the group's leader factor) as percent.
// A damaged factor is held to 0..1000.
int32_t ArmyHealthPercent(int32_t army) {
  const BattleArmyRecord* record = GetArmyRecord(army);
  if (record == nullptr || !IsSide(record->side) || (record->flags & (0x10 | 0x2)) != 0) return 0;
  if ((record->flags & 0x1) != 0) return 100;
  const BattleGroupRecord* group = GetGroupRecord(record->group);
  if (group == nullptr) return 0;
  return std::clamp(group->leaderFactor, 0, kGroupMostLeaderFactor) * 100 / 1000;
}

// Kind 300: whether army A (100..139, in play) has reached its goal: the
// escort record of the army (record army - 100) is done when its progress
// passed 99. With a leader unit in its active group the leader's own army,
// reached through its unit and group AI records, decides instead: it holds
// unless that army is one of 100..139 whose record is active (kind not 0)
// below 100. `keep` 0 turns the answer round. Without the simulation
// block nothing holds.
uint32_t ArmyProgressReached(int32_t army, int32_t keep) {
  const int32_t index = ArmyParameter(army);
  const BattleSimBlock* sim = GetBattleSimBlock();
  if (sim == nullptr || index < kSimEscortFirstArmy || index >= kSimEscortFirstArmy + kSimEscortRecords) return 0;
  const BattleArmyRecord* record = GetArmyRecord(index);
  if (record == nullptr || !IsArmyOnField(*record)) return 0;
  const BattleGroupRecord* group = GetGroupRecord(record->group);
  const int32_t leader = group != nullptr ? group->unit : kBattleNoUnit;
  bool reached = false;
  if (leader < 0 || leader >= kBattleUnits) {
    reached = sim->escorts.records[index - kSimEscortFirstArmy].progress > 99;
  } else {
    const UnitRuntimeRecord* unit = GetUnitRuntimeRecord(leader);
    const GroupAiRecord* groupAi = unit != nullptr ? unit->group : nullptr;
    const int32_t leaderArmy = groupAi != nullptr && groupAi->army != nullptr ? groupAi->army->army : kBattleNoArmy;
    reached = true;
    if (leaderArmy >= kSimEscortFirstArmy && leaderArmy < kSimEscortFirstArmy + kSimEscortRecords) {
      const EscortRecord& escort = sim->escorts.records[leaderArmy - kSimEscortFirstArmy];
      reached = !(escort.kind != 0 && escort.progress < 100);
    }
  }
  return Holds(keep == 0 ? !reached : reached);
}

// The character row of player `player`'s officer; -1 without one.
int32_t PlayerCharacterRow(int32_t player) {
  return GetRootOfficerCharacter(GetBattleEventServices().playerOfficer(player));
}

// Kind 190: the officer of army A is character row `row`. With A = 120 each
// player's officer (the mask of the players); otherwise an army on a side
// and not out (first flags 0x1, 0x4): its officer row, or for a player's
// army (second flag 0x100) that player's officer's row. A row outside the
// table is none and matches nothing.
uint32_t ArmyOfficerIs(int32_t army, int32_t row) {
  const auto matches = [row](int32_t candidate) {
    return candidate >= 0 && candidate < kCharacterCount && candidate == row;
  };
  if (army == kPlayerArmy) {
    uint32_t mask = 0;
    for (int32_t p = 0; p < PlayerCount(); ++p) {
      if (matches(PlayerCharacterRow(p))) mask |= 1u << p;
    }
    return mask;
  }
  const int32_t index = ArmyParameter(army);
  const BattleArmyRecord* record = GetArmyRecord(index);
  if (record == nullptr || !IsSide(record->side) || (record->flags & 0x5) != 0) return 0;
  int32_t officerRow = record->masterRow;
  if ((record->flagsB & kPlayersArmy) != 0) {
    officerRow = -1;
    for (int32_t p = 0; p < PlayerCount(); ++p) {
      if (GetBattleEventServices().playerArmy(p) == index) {
        officerRow = PlayerCharacterRow(p);
        break;
      }
    }
  }
  return Holds(matches(officerRow));
}

// Kind 470: the army stands on a side, is not removed (flag 0x10) and its
// AI record's step timer still runs.
bool ArmyAiActive(int32_t army) {
  const BattleArmyRecord* record = GetArmyRecord(army);
  const BattleSimBlock* sim = GetBattleSimBlock();
  if (record == nullptr || sim == nullptr || army >= kSimArmies || !IsSide(record->side) ||
      (record->flags & 0x10) != 0) {
    return false;
  }
  return sim->armies[army].stepTimer != 0;
}

// Kinds 10000 and 10002: the army is in play on side `side`.
bool ArmyOnSide(int32_t army, int32_t side) {
  const BattleArmyRecord* record = GetArmyRecord(army);
  return record != nullptr && (record->flags & kArmyOutOfPlay) == 0 && record->side == side;
}

// Where an army stands: the zone cells are 4,000 world units wide (32 x
// 32 over the battlefield), the grid cells 1,000.
constexpr float kZoneCellUnits = 4000.0f;
constexpr float kGridCellUnits = 1000.0f;
constexpr uint32_t kArmyRemoved = 0x10;
constexpr uint32_t kArmyOutside = 0x2;

// The second player's army while it has no side: the kinds that name it
// do not hold.
bool IsSecondPlayerArmyWithoutSide(int32_t army) {
  if (army != GetBattleEventServices().playerArmy(1)) return false;
  const BattleArmyRecord* record = GetArmyRecord(army);
  return record == nullptr || !IsSide(record->side);
}

// The armies the position kinds never see: a removed army, and the second
// player's army while it has no side.
bool ArmyExcluded(int32_t army, const BattleArmyRecord& record) {
  return (record.flags & kArmyRemoved) != 0 || IsSecondPlayerArmyWithoutSide(army);
}

// The army of the distance kinds: on a side, not excluded, in play.
const BattleArmyRecord* ArmyInField(int32_t army) {
  const BattleArmyRecord* record = GetArmyRecord(army);
  if (record == nullptr || ArmyExcluded(army, *record) || !IsArmyOnField(*record)) return nullptr;
  return record;
}

// Truncated toward zero; a damaged position (not a number, or past the
// int32 range) is held at the range's ends instead of making the
// conversion undefined.
int32_t TruncateToInt32(float value) {
  if (!(value > -2147483648.0f)) return INT32_MIN;
  if (value >= 2147483648.0f) return INT32_MAX;
  return static_cast<int32_t>(value);
}

// The horizontal distance of two armies in hundreds of world units.
int32_t HundredsApart(const BattleArmyRecord& a, const BattleArmyRecord& b) {
  const float dx = a.position[0] - b.position[0];
  const float dz = a.position[2] - b.position[2];
  return TruncateToInt32(std::sqrt(dx * dx + dz * dz) / 100.0f);
}

int32_t CellOf(float coordinate, float cellUnits) { return TruncateToInt32(coordinate / cellUnits); }

// Whether the army's cell lies in the rectangle (inclusive); an army
// marked outside (first flag 0x2) is outside.
bool StandsInCellRect(const BattleArmyRecord& record, float cellUnits, int32_t x0, int32_t z0, int32_t x1,
                      int32_t z1) {
  const int32_t x = CellOf(record.position[0], cellUnits);
  const int32_t z = CellOf(record.position[2], cellUnits);
  return (record.flags & kArmyOutside) == 0 && x >= x0 && x <= x1 && z >= z0 && z <= z1;
}

// Kinds 240, 280 and 290: StandsInCellRect, inverted by `invert` 1; an
// excluded army fails either way.
bool ArmyInCellRect(int32_t army, float cellUnits, int32_t x0, int32_t z0, int32_t x1, int32_t z1, int32_t invert) {
  const BattleArmyRecord* record = GetArmyRecord(army);
  if (record == nullptr || ArmyExcluded(army, *record)) return false;
  const bool inside = StandsInCellRect(*record, cellUnits, x0, z0, x1, z1);
  return invert == 1 ? !inside : inside;
}

// The region of grid cell (row, column): the event commands' cell area,
// signed, so a cell without one (128) is negative; -1 without a battle.
int32_t CellRegion(int32_t row, int32_t column, int32_t special) {
  uint8_t byte = 0;
  if (!EventCellAreaByte(column, row, special, &byte)) return -1;
  return static_cast<int8_t>(byte);
}

// The region an army stands in: its active group's route node; without a
// group the no-node value, which no cell's signed byte can equal (a -1
// would match a cell byte of 255).
int32_t ArmyRegion(const BattleArmyRecord& record) {
  const BattleGroupRecord* group = GetGroupRecord(record.group);
  return group != nullptr ? group->node : kBattleNoRouteNode;
}

// Kind 250 for one army: not excluded, in the region (`invert` 1: not in
// it); an army outside (second flag 0x2) passes exactly when inverted.
bool ArmyInRegion(int32_t army, int32_t region, int32_t invert) {
  const BattleArmyRecord* record = GetArmyRecord(army);
  if (record == nullptr || ArmyExcluded(army, *record)) return false;
  if ((record->flagsB & 0x2) != 0) return invert == 1;
  const bool inside = ArmyRegion(*record) == region;
  return invert == 1 ? !inside : inside;
}

// `test` on each army of side `side`'s army list; true at the first that
// passes.
template <typename Test>
bool AnyArmyOfSide(int32_t side, Test test) {
  const BattleSideRecord* record = GetSideRecord(side);
  if (record == nullptr) return false;
  for (int32_t i = 0; i < record->regularArmies.Size(); ++i) {
    if (test(static_cast<int32_t>(record->regularArmies.entries[i]))) return true;
  }
  return false;
}

// Kind 270: army A, not of side `side` and not excluded, stands within
// the distance of some army of that side's list.
bool ArmyNearSide(int32_t army, int32_t side, int32_t reference, int32_t op) {
  const BattleArmyRecord* record = GetArmyRecord(army);
  if (record == nullptr || record->side == side || ArmyExcluded(army, *record)) return false;
  return AnyArmyOfSide(side, [&](int32_t other) {
    const BattleArmyRecord* near = GetArmyRecord(other);
    return near != nullptr && CompareEventValue(HundredsApart(*record, *near), reference, op);
  });
}

// Kind 310: some army of the side's list stands (or, `notIn` 1, does not
// stand) in the zone-cell rectangle; one marked outside is outside.
bool SideArmyInZoneRect(int32_t side, int32_t x0, int32_t z0, int32_t x1, int32_t z1, int32_t notIn) {
  return AnyArmyOfSide(side, [&](int32_t army) {
    const BattleArmyRecord* record = GetArmyRecord(army);
    if (record == nullptr) return false;
    const bool inside = StandsInCellRect(*record, kZoneCellUnits, x0, z0, x1, z1);
    return notIn == 1 ? !inside : inside;
  });
}

// The character row the side counts never include: the armies it leads
// are not counted.
constexpr int32_t kUncountedCharacterRow = 2050;

// Kind 340: whether the army counts for status `status` (0 in play, 1..3
// first flags 0x1, 0x2, 0x4): armies outside (second flag 0x2) and those
// whose officer row is the uncounted row (by the row's own index; a row
// without a record counts) never do.
bool ArmyCountsForStatus(int32_t army, int32_t status) {
  const BattleArmyRecord* record = GetArmyRecord(army);
  if (record == nullptr || (record->flagsB & 0x2) != 0) return false;
  const CharacterTable* characters = GetCharacterTable();
  const CharacterRecord* row = characters != nullptr && record->masterRow >= 0 && record->masterRow < kCharacterCount
                                   ? GetCharacterRecord(characters, record->masterRow)
                                   : nullptr;
  if (row != nullptr && row->index == kUncountedCharacterRow) return false;
  return FlagsShowStatus(record->flags, status);
}

int32_t CountSideArmies(int32_t side, int32_t status) {
  int32_t count = 0;
  AnyArmyOfSide(side, [&](int32_t army) {
    if (ArmyCountsForStatus(army, status)) ++count;
    return false;
  });
  return count;
}

// Kind 440: the height (position y, truncated) of player `player`'s
// character (0 or 1: that player; any other: each player in turn) against
// the reference; it holds at the first player that passes. A player
// without a unit or whose unit has no actor stands at height 0; a player
// who does not play (the second in a one-player battle) is not tested.
bool PlayerHeightPasses(int32_t player, int32_t reference, int32_t op) {
  const bool one = player == 0 || player == 1;
  if (one && player >= PlayerCount()) return false;
  const int32_t first = one ? player : 0;
  const int32_t last = one ? player : PlayerCount() - 1;
  for (int32_t p = first; p <= last; ++p) {
    const int32_t unit = GetBattleEventServices().playerUnit(p);
    const int32_t height = unit >= 0 && unit < kBattleUnits ? TruncateToInt32(GetActorPosition(unit)->y) : 0;
    if (CompareEventValue(height, reference, op)) return true;
  }
  return false;
}

// Kind 320: some army of the side's list, not marked outside (first flag
// 0x2), is (`notIn` 0) or is not (1) in the region.
bool SideArmyInRegion(int32_t side, int32_t region, int32_t notIn) {
  return AnyArmyOfSide(side, [&](int32_t army) {
    const BattleArmyRecord* record = GetArmyRecord(army);
    if (record == nullptr || (record->flags & kArmyOutside) != 0) return false;
    const bool inside = ArmyRegion(*record) == region;
    return notIn == 1 ? !inside : inside;
  });
}

// Kind 110: army A is in some playing player's defeated-army set.
bool ArmyMarkedByPlayer(int32_t army) {
  const int32_t index = ArmyParameter(army);
  if (IsSecondPlayerArmyWithoutSide(index)) return false;
  for (int32_t p = 0; p < PlayerCount(); ++p) {
    if (GetBattleEventServices().playerArmyMarked(p, index)) return true;
  }
  return false;
}

// Counter A (0) or B (1) summed over the players.
constexpr int32_t kPlayerCounterA = 0;
constexpr int32_t kPlayerCounterB = 1;
int64_t PlayersCounterSum(int32_t which) {
  int64_t sum = 0;
  for (int32_t p = 0; p < PlayerCount(); ++p) sum += GetBattleEventServices().playerCounter(p, which);
  return sum;
}

// Down to a multiple of 100 (toward minus infinity).
int64_t HundredsFloor(int64_t value) {
  const int64_t rest = value % 100;
  return value - (rest < 0 ? rest + 100 : rest);
}

// Kind 10003: player A's counter B against B, both in whole hundreds.
bool PlayerCounterHundreds(int32_t player, int32_t reference, int32_t op) {
  if (player < 0 || player >= PlayerCount()) return false;
  return CompareEventValue(HundredsFloor(GetBattleEventServices().playerCounter(player, kPlayerCounterB)),
                           HundredsFloor(reference), op);
}

// Kind 260: army B was taken off the field by army A; with A = 120 the
// mask of the players whose army (a real one) did it.
uint32_t ArmyDefeatedBy(int32_t army, int32_t defeated) {
  const BattleArmyRecord* record = GetArmyRecord(ArmyParameter(defeated));
  if (army == kPlayerArmy) {
    uint32_t mask = 0;
    for (int32_t p = 0; p < PlayerCount(); ++p) {
      const int32_t own = GetBattleEventServices().playerArmy(p);
      if (record != nullptr && own >= 0 && own < kBattleArmies && record->defeatingArmy == own) mask |= 1u << p;
    }
    return mask;
  }
  const int32_t index = ArmyParameter(army);
  if (IsSecondPlayerArmyWithoutSide(index)) return 0;
  return Holds(record != nullptr && record->defeatingArmy == index);
}

// Kinds 430 and 450: the army on a side, not out (first flags 0x1, 0x4)
// and not a player's (second flag 0x100), with its AI record under `order`.
const ArmyAiRecord* ArmyUnderOrder(int32_t army, int32_t order) {
  const BattleArmyRecord* record = GetArmyRecord(army);
  if (record == nullptr || !IsSide(record->side) || (record->flags & 0x5) != 0 ||
      (record->flagsB & kPlayersArmy) != 0) {
    return nullptr;
  }
  const ArmyAiRecord* ai = GetArmyAiRecord(army);
  return ai != nullptr && ai->order == order ? ai : nullptr;
}

// The leader unit of the army's active group; 150 without one.
int32_t ArmyLeaderUnit(int32_t army) {
  const BattleArmyRecord* record = GetArmyRecord(army);
  const BattleGroupRecord* group = record != nullptr ? GetGroupRecord(record->group) : nullptr;
  const int32_t unit = group != nullptr ? group->unit : kBattleNoUnit;
  return unit >= 0 && unit < kBattleUnits ? unit : kBattleNoUnit;
}

// The army orders and unit action kinds the arrival kinds look for.
constexpr int32_t kOrderTakePosition = 20;
constexpr int32_t kOrderHalt = 17;
constexpr int32_t kStateHoldPosition = 17;
constexpr int32_t kActionAtPosition = 55;
constexpr int32_t kActionHeld = 1;
constexpr uint8_t kRoleHeld = 22;
constexpr uint64_t kActionFlagHeld = 0x1000;

// Kind 430: the army sent to take a position has arrived. A leader unit
// stands there (action kind 55) and its actor moves along no axis (an
// actor that is not there moves neither); without one the AI record holds
// the position (state 17) exactly at its move goal: point (x, z), node and
// heading.
bool ArmyArrived(int32_t army) {
  const ArmyAiRecord* ai = ArmyUnderOrder(army, kOrderTakePosition);
  if (ai == nullptr) return false;
  const int32_t leader = ArmyLeaderUnit(army);
  if (leader != kBattleNoUnit) {
    const UnitRuntimeRecord* unit = GetUnitRuntimeRecord(leader);
    if (unit == nullptr || unit->kind != kActionAtPosition) return false;
    CActDataBase* actor = ActorAt(leader);
    if (actor == nullptr) return true;
    const hxgl::S_VECTOR4* velocity = actor->GetPosition()->GetVelocity();
    return !(velocity->x > 0.0f || velocity->y > 0.0f || velocity->z > 0.0f);
  }
  return ai->state == kStateHoldPosition && ai->position.x == ai->moveGoal.x && ai->position.z == ai->moveGoal.z &&
         ai->node == ai->moveGoalNode && ai->heading == ai->moveGoalHeading;
}

// Kind 450: the halted army's leader is held: role 22 in action kind 1,
// its actor in action state 43 or 44 with action flag 0x1000.
bool ArmyLeaderHeld(int32_t army) {
  if (ArmyUnderOrder(army, kOrderHalt) == nullptr) return false;
  const int32_t leader = ArmyLeaderUnit(army);
  const UnitRuntimeRecord* unit = leader != kBattleNoUnit ? GetUnitRuntimeRecord(leader) : nullptr;
  if (unit == nullptr || unit->role != kRoleHeld || unit->kind != kActionHeld) return false;
  CActDataBase* actor = ActorAt(leader);
  return actor != nullptr && (QueryActorActionState(leader, 43) || QueryActorActionState(leader, 44)) &&
         (actor->GetAction()->actionFlags & kActionFlagHeld) != 0;
}

// Kind 560: a new or waiting record of the stratagem board (state 0 or 1)
// runs a gathering stratagem (activation mode 0) cast by `caster`.
constexpr int32_t kStratagemBoardRecords = 20;
constexpr int32_t kStratagemIdCount = 128;
bool CasterGathering(int32_t caster) {
  const BattleEventServices& services = GetBattleEventServices();
  for (int32_t i = 0; i < kStratagemBoardRecords; ++i) {
    int32_t state = -1, stratagem = -1, by = -1;
    if (!services.stratagemRecord(i, &state, &stratagem, &by)) continue;
    if ((state == 0 || state == 1) && stratagem >= 0 && stratagem < kStratagemIdCount && by == caster &&
        services.stratagemActivationMode(stratagem) == 0) {
      return true;
    }
  }
  return false;
}

int32_t BasesOwnedBy(int32_t side) {
  int32_t count = 0;
  for (int32_t base = 0; base < kBattleBases; ++base) {
    const BattleBaseRecord* record = GetBaseRecord(base);
    if (record != nullptr && IsBaseValid(*record) && record->owner == side) ++count;
  }
  return count;
}

uint32_t TimerSeconds(const EventTimerBlock& clock, int32_t timer) {
  return timer >= 0 && timer < kEventTimers ? clock.timers[timer] / 60 : 0;
}

int32_t Variable(const EventTimerBlock& clock, int32_t index, int32_t limit) {
  return index >= 0 && index < limit ? clock.variables[index] : 0;
}

int32_t CurrentTally() {
  const BattleDataBlock* block = GetBattleDataBlock();
  return block != nullptr ? GetTallyOfCurrent(&block->tallies) : 0;
}

const uint8_t* Evaluate(BattleEventSystem* system, const uint8_t* record, const uint8_t* end, uint32_t* result,
                        int32_t depth);

// Kinds 99998 (all of) and 99999 (any of) over their sub-records.
uint32_t EvaluateCompound(BattleEventSystem* system, const uint8_t* record, const uint8_t* subEnd, bool allOf,
                          int32_t depth) {
  const int32_t subRecords = Word(record, 2);
  uint32_t mask = allOf ? 3u : 0u;
  const uint8_t* sub = record + 16;
  for (int32_t i = 0; i < subRecords; ++i) {
    if (allOf ? mask == 0 : mask != 0) break;
    if (sub == nullptr || sub >= subEnd) break;
    uint32_t subResult = mask;
    const uint8_t* next = Evaluate(system, sub, subEnd, &subResult, depth + 1);
    mask = allOf ? mask & subResult : mask | subResult;
    // A record of an unknown kind does not move on: every further walk
    // would test it again.
    if (next == sub) break;
    sub = next;
  }
  return mask;
}

// ------------------------------------ the evaluators on the event state and
// the battle records
//
// Each takes the condition record (kind, negate word, then its arguments)
// and answers 3 when it holds, 0 when not (EventCondPlayerSide also 1 or
// 2). The preparation's run (kEventPreparationRun) is the state in which
// the course-dependent kinds do not hold.

bool PreparationRun(const BattleEventSystem& system) {
  return (system.script->flagWord & kEventPreparationRun) != 0;
}

// Kind 20: script variable w1 (one of 46; another index reads 0) against
// w2 by code w3.
uint32_t EventCondCounter(BattleEventSystem* system, const uint8_t* r) {
  if (PreparationRun(*system)) return 0;
  return Holds(CompareEventValue(Variable(system->clock, Word(r, 2), kEventVariables), Word(r, 3), Word(r, 4)));
}

// Kind 30: bit (w1 mod 32) of the switch word set (w2 not 0) or clear.
uint32_t EventCondFlagWordBit(BattleEventSystem* system, const uint8_t* r) {
  if (PreparationRun(*system)) return 0;
  const bool set = (system->clock.switchWord & (1u << (static_cast<uint32_t>(Word(r, 2)) % 32))) != 0;
  return Holds(set ? Word(r, 3) != 0 : Word(r, 3) == 0);
}

// Kind 60.
uint32_t EventCondNotSuspended(BattleEventSystem* system, const uint8_t*) { return Holds(!PreparationRun(*system)); }

// Kind 70: the battle-begin run; holding marks the flag word so the
// runner knows a condition asked for it.
uint32_t EventCondTrigger8(BattleEventSystem* system, const uint8_t*) {
  BattleEventBlock& block = *system->script;
  if ((block.flagWord & kEventBeginRun) == 0) return 0;
  block.flagWord |= kEventMarkBeginRun;
  return 3;
}

// Kind 100: the first player (player 0 tested first) whose side is w1;
// with w2 0 or 1 the condition holds when that is the player, otherwise
// the answer is that player's bit. No player: 0.
uint32_t EventCondPlayerSide(BattleEventSystem*, const uint8_t* r) {
  const int32_t side = Word(r, 2);
  const int32_t player = Word(r, 3);
  for (int32_t p = 0; p < kBattleDataSides; ++p) {
    if (GetBattleEventServices().playerSide(p) != side) continue;
    if (player == 0 || player == 1) return Holds(player == p);
    return 1u << p;
  }
  return 0;
}

// Kind 160: an army below 120 on a side, not removed (0x10), with its
// ready flag 0x4000.
uint32_t EventCondArmyReady(BattleEventSystem*, const uint8_t* r) {
  const int32_t army = Word(r, 2);
  const BattleArmyRecord* record = army >= 0 && army < kPlayerArmy ? GetArmyRecord(army) : nullptr;
  return Holds(record != nullptr && IsSide(record->side) && (record->flags & kArmyRemoved) == 0 &&
               (record->flags & 0x4000) != 0);
}

// Kind 330: the side's home area entry, the word the script compares,
// against w2 by code w3.
uint32_t EventCondSideValue(BattleEventSystem*, const uint8_t* r) {
  const BattleSideRecord* side = GetSideRecord(Word(r, 2));
  return Holds(side != nullptr && CompareEventValue(side->homeArea, Word(r, 3), Word(r, 4)));
}

// Kind 360: base w1 is held by side w2.
uint32_t EventCondBaseSide(BattleEventSystem*, const uint8_t* r) {
  const BattleBaseRecord* base = GetBaseRecord(Word(r, 2));
  return Holds(base != nullptr && base->owner == Word(r, 3));
}

// Kind 370: the stage object entry w1's test is true (w2 not 0) or false.
uint32_t EventCondStageObjectState(BattleEventSystem*, const uint8_t* r) {
  const bool set = GetBattleEventServices().testStageObject(Word(r, 2));
  return Holds(set ? Word(r, 3) != 0 : Word(r, 3) == 0);
}

// Kind 400: the music the BGM manager plays or is about to play is w1.
uint32_t EventCondMusicIs(BattleEventSystem*, const uint8_t* r) {
  int32_t music = -1;
  return Holds(GetBattleEventServices().currentMusic(&music) && music == Word(r, 2));
}

// Kind 470.
uint32_t EventCondArmyActive(BattleEventSystem*, const uint8_t* r) {
  return Holds(ArmyAiActive(ArmyParameter(Word(r, 2))));
}

// Kind 500: the realm battle set-up's first flag byte is set (w1 not 0)
// or clear.
uint32_t EventCondSetupFlagA(BattleEventSystem*, const uint8_t* r) {
  const bool set = GetBattleEventServices().battleSetupByte(0) != 0;
  return Holds(set ? Word(r, 2) != 0 : Word(r, 2) == 0);
}

// Kind 520: the realm battle set-up's second byte is w1.
uint32_t EventCondSetupByteB(BattleEventSystem*, const uint8_t* r) {
  return Holds(GetBattleEventServices().battleSetupByte(1) == Word(r, 2));
}

// Kind 530: side 0's balance against side 1's plus w1, by code w2.
uint32_t EventCondSideBalance(BattleEventSystem*, const uint8_t* r) {
  const BattleSideRecord* side0 = GetSideRecord(0);
  const BattleSideRecord* side1 = GetSideRecord(1);
  return Holds(side0 != nullptr && side1 != nullptr &&
               CompareEventValue(side0->rating, int64_t{side1->rating} + Word(r, 2), Word(r, 3)));
}

// Kind 10000: army w1 (121..216 none) in play on side w2.
uint32_t EventCondArmyOnSide(BattleEventSystem* system, const uint8_t* r) {
  return Holds(!PreparationRun(*system) && ArmyOnSide(ArmyParameter(Word(r, 2)), Word(r, 3)));
}

// Kind 10002: the same with w1 a plain army index (121..216 name those
// armies).
uint32_t EventCondArmyOnSideRaw(BattleEventSystem* system, const uint8_t* r) {
  return Holds(!PreparationRun(*system) && Word(r, 2) >= 0 && ArmyOnSide(Word(r, 2), Word(r, 3)));
}

// The kind's own test; 0 for a kind whose test is not built (a kind outside
// the length table never gets here).
uint32_t TestKind(BattleEventSystem* system, const uint8_t* r, int32_t kind) {
  BattleEventBlock& block = *system->script;
  const EventTimerBlock& clock = system->clock;
  const bool suspended = PreparationRun(*system);
  const GameModeState* mode = GetGameModeState();
  switch (kind) {
    case 0: {
      if (suspended) return 0;
      const bool set = TestEventFlag(clock, Word(r, 2));
      return Holds(set ? Word(r, 3) != 0 : Word(r, 3) == 0);
    }
    case 10:
      if (suspended) return 0;
      return Holds(CompareEventValue(TimerSeconds(clock, Word(r, 2)), int64_t{Word(r, 3)} * 60 + Word(r, 4),
                                     Word(r, 5)));
    case 20: return EventCondCounter(system, r);
    case 30: return EventCondFlagWordBit(system, r);
    case 40:
    case 460: return 3;
    case 50:
      if (!TestGameModeFlags(kModeConditionB, 0)) return 0;
      block.flagWord |= kEventMarkModeFlag;
      return 3;
    case 60: return EventCondNotSuspended(system, r);
    case 70: return EventCondTrigger8(system, r);
    case 80: block.flagWord |= kEventMarkConditionB; return 3;
    case 90: return Holds(EventBattleHasTwoPlayers());
    case 100: return EventCondPlayerSide(system, r);
    case 110: return Holds(ArmyMarkedByPlayer(Word(r, 2)));
    case 120:
      return Holds(CompareEventValue(PlayersCounterSum(kPlayerCounterB), Word(r, 2), Word(r, 3)));
    case 130:
      return Holds(CompareEventValue(PlayersCounterSum(kPlayerCounterA), Word(r, 2), Word(r, 3)));
    case 140:
      if (suspended) return 0;
      return Holds(CompareEventValue(PlayersCounterSum(kPlayerCounterB),
                                     int64_t{Variable(clock, Word(r, 2), kEventVariables)} + Word(r, 3), Word(r, 4)));
    case 150: return ArmyLedByPlayer(Word(r, 2), Word(r, 3));
    case 160: return EventCondArmyReady(system, r);
    case 170: {
      const int32_t status = Word(r, 3);
      return ForArmyOrPlayers(Word(r, 2), [status](int32_t army) { return ArmyStatusIs(army, status); });
    }
    case 180: {
      const int32_t reference = Word(r, 3), op = Word(r, 4);
      return ForArmyOrPlayers(Word(r, 2),
                              [&](int32_t army) { return CompareEventValue(ArmyHealthPercent(army), reference, op); });
    }
    case 190: return ArmyOfficerIs(Word(r, 2), Word(r, 3));
    case 200: return Holds(Word(r, 2) == kPlayerArmy || ArmyInPlay(ArmyParameter(Word(r, 2))));
    case 210: return Holds(TestArmyReady(Word(r, 2)));
    case 220: {
      const int32_t reference = Word(r, 3), op = Word(r, 4);
      return ForArmyOrPlayers(Word(r, 2), [&](int32_t army) {
        const BattleArmyRecord* record = GetArmyRecord(army);
        return record != nullptr && IsSide(record->side) &&
               CompareEventValue(GetBattleEventServices().armyCounter(army), reference, op);
      });
    }
    case 230: {
      const BattleArmyRecord* a = ArmyInField(ArmyParameter(Word(r, 2)));
      const BattleArmyRecord* b = ArmyInField(ArmyParameter(Word(r, 3)));
      return Holds(a != nullptr && b != nullptr && CompareEventValue(HundredsApart(*a, *b), Word(r, 5), Word(r, 4)));
    }
    case 240: {
      const int32_t x0 = Word(r, 3), z0 = Word(r, 4), x1 = Word(r, 5), z1 = Word(r, 6), invert = Word(r, 7);
      return ForArmyOrPlayers(Word(r, 2), [&](int32_t army) {
        return ArmyInCellRect(army, kZoneCellUnits, x0, z0, x1, z1, invert);
      });
    }
    case 280: {
      const int32_t x = Word(r, 3), z = Word(r, 4);
      return ForArmyOrPlayers(Word(r, 2),
                              [&](int32_t army) { return ArmyInCellRect(army, kGridCellUnits, x, z, x, z, 0); });
    }
    case 290: {
      const int32_t b = Word(r, 3), c = Word(r, 4), d = Word(r, 5), e = Word(r, 6), invert = Word(r, 7);
      return ForArmyOrPlayers(Word(r, 2), [&](int32_t army) {
        return ArmyInCellRect(army, kGridCellUnits, std::min(b, d), std::min(c, e), std::max(b, d), std::max(c, e),
                              invert);
      });
    }
    case 250: {
      const int32_t region = CellRegion(Word(r, 3), Word(r, 4), Word(r, 5));
      if (region < 0) return 0;
      const int32_t invert = Word(r, 6);
      return ForArmyOrPlayers(Word(r, 2), [&](int32_t army) { return ArmyInRegion(army, region, invert); });
    }
    case 270: {
      const int32_t side = Word(r, 3), reference = Word(r, 4), op = Word(r, 5);
      return ForArmyOrPlayers(Word(r, 2), [&](int32_t army) { return ArmyNearSide(army, side, reference, op); });
    }
    case 260: return ArmyDefeatedBy(Word(r, 2), Word(r, 3));
    case 300: return ArmyProgressReached(Word(r, 2), Word(r, 3));
    case 310:
      return Holds(SideArmyInZoneRect(Word(r, 2), Word(r, 3), Word(r, 4), Word(r, 5), Word(r, 6), Word(r, 7)));
    case 320: {
      const int32_t region = CellRegion(Word(r, 3), Word(r, 4), Word(r, 5));
      return Holds(SideArmyInRegion(Word(r, 2), region, Word(r, 6)));
    }
    case 340: return Holds(CompareEventValue(CountSideArmies(Word(r, 2), Word(r, 3)), Word(r, 4), Word(r, 5)));
    case 350: return Holds(CompareEventValue(BasesOwnedBy(Word(r, 2)), Word(r, 3), Word(r, 4)));
    case 360: return EventCondBaseSide(system, r);
    case 330: return EventCondSideValue(system, r);
    case 370: return EventCondStageObjectState(system, r);
    case 400: return EventCondMusicIs(system, r);
    case 470: return EventCondArmyActive(system, r);
    case 500: return EventCondSetupFlagA(system, r);
    case 520: return EventCondSetupByteB(system, r);
    case 530: return EventCondSideBalance(system, r);
    case 380: return Holds(CompareEventValue(mode->modeLevel.load(std::memory_order_relaxed), Word(r, 2), Word(r, 3)));
    case 390: return Holds(CompareEventValue(mode->modeNumber.load(std::memory_order_relaxed), Word(r, 2), Word(r, 3)));
    case 410:
      if (suspended) return 0;
      return Holds(CompareEventValue(TimerSeconds(clock, Word(r, 2)),
                                     int64_t{Variable(clock, Word(r, 3), kEventVariables)} * 60, Word(r, 4)));
    case 420:
      if (suspended) return 0;
      return Holds(CompareEventValue(Variable(clock, Word(r, 2), 30), Word(r, 3), Word(r, 4)));
    case 430: return Holds(ArmyArrived(ArmyParameter(Word(r, 2))));
    case 450: return Holds(ArmyLeaderHeld(ArmyParameter(Word(r, 2))));
    case 440: return Holds(PlayerHeightPasses(Word(r, 2), Word(r, 3), Word(r, 4)));
    case 480:
    case 2000:
    case 3000:
    case 3010:
    case 3020:
    case 3030:
    case 9980: return 0;
    case 490: return Holds(Word(r, 2) == 4);
    case 540: return Holds(SideThreatened(Word(r, 2)));
    case 550: return BaseOwnership(Word(r, 2), Word(r, 3), Word(r, 4));
    case 560: return Holds(CasterGathering(Word(r, 2)));
    case 510: return Holds(mode->extraIdB.load(std::memory_order_relaxed) == Word(r, 2));
    case 4000: return Holds(CompareBattleTally(Word(r, 2), Word(r, 3)));
    case 9990: return Holds(mode->stageId.load(std::memory_order_relaxed) == Word(r, 2));
    case 10000: return EventCondArmyOnSide(system, r);
    case 10002: return EventCondArmyOnSideRaw(system, r);
    case 10003: return Holds(PlayerCounterHundreds(Word(r, 2), Word(r, 3), Word(r, 4)));
    case 10001: {
      const BattleArmyRecord* a = GetArmyRecord(ArmyParameter(Word(r, 2)));
      const BattleArmyRecord* b = GetArmyRecord(ArmyParameter(Word(r, 3)));
      return Holds(!suspended && a != nullptr && b != nullptr &&
                   CompareEventValue(HundredsApart(*a, *b), Word(r, 4), Word(r, 5)));
    }
    default: return 0;
  }
}

const uint8_t* Evaluate(BattleEventSystem* system, const uint8_t* record, const uint8_t* end, uint32_t* result,
                        int32_t depth) {
  if (record == nullptr) {
    *result = EventBattleHasTwoPlayers() ? 3u : 1u;
    return nullptr;
  }
  if (end - record < 4) {
    *result = 0;
    return nullptr;
  }
  const int32_t kind = Word(record, 0);
  const int32_t words = EventConditionWords(kind);
  if (words == 0) return record;
  if (end - record < 4 * words) {
    *result = 0;
    return nullptr;
  }
  const uint8_t* next = record + 4 * words;
  uint32_t mask = 0;
  if (kind == kConditionAllOf || kind == kConditionAnyOf) {
    const uint32_t subWords = LoadLe32(record + 12);
    if (depth >= kConditionMaxDepth || subWords > uint64_t(end - next) / 4) {
      *result = 0;
      return nullptr;
    }
    next += 4 * subWords;
    mask = EvaluateCompound(system, record, next, kind == kConditionAllOf, depth);
  } else {
    mask = TestKind(system, record, kind);
  }
  if (Word(record, 1) != 0) {
    mask ^= 3u;
    // With two players a condition negated for one of them holds for none.
    if (EventBattleHasTwoPlayers() && (mask == 1 || mask == 2)) mask = 0;
  }
  if (!EventBattleHasTwoPlayers()) mask &= ~2u;
  *result = mask;
  return next;
}

}  // namespace

int32_t EventConditionWords(int32_t kind) {
  for (const ConditionLength& length : kConditionLengths) {
    if (length.kind == kind) return length.words;
  }
  return 0;
}

bool CompareEventValue(int64_t value, int64_t reference, int32_t op) {
  switch (op) {
    case 0: return value < reference;
    case 1: return value <= reference;
    case 2: return value == reference;
    case 3: return value >= reference;
    case 4: return value > reference;
    default: return false;
  }
}

bool EventBattleHasTwoPlayers() { return TestGameModeFlags(kModeTwoPlayers, 0); }

bool TestArmyReady(int32_t army) {
  if (army == kPlayerArmy) return true;
  if ((army >= 121 && army <= 216) || army >= kBattleArmies || army < 0) return false;
  const BattleArmyRecord* record = GetArmyRecord(army);
  if (record == nullptr || !IsSide(record->side)) return false;
  return GetBattleEventServices().armyCharactersReady(army);
}

bool CompareBattleTally(int32_t reference, int32_t op) {
  return TestGameModeFlags(kModeTallyShown, 0) && CompareEventValue(CurrentTally(), reference, op);
}

const uint8_t* EvaluateEventCondition(BattleEventSystem* system, const uint8_t* record, const uint8_t* end,
                                      uint32_t* result) {
  return Evaluate(system, record, end, result, 0);
}
