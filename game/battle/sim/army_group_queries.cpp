/*
 * Answers questions about armies, groups, bases and sides: whether one is available, matches a
 * side or state, leads or stands on a node, and how many do. Records are reached by index through
 * the getters, and a lookup that finds nothing gives false, zero or the matching "no" value. The
 * walkers pass a caller-owned counter, list or query from one record to the next, so its count and
 * capacity must be set before the walk. ReduceGroupValues, ApplyPersonToArmy and MarkArmyAiValue
 * are the ones that change battle state.
 */
#include "game/battle/sim/army_group_queries.h"

#include <algorithm>

#include "game/battle/mode/battle_data_block.h"
#include "game/battle/mode/battle_value_helpers.h"
#include "game/battle/mode/battle_values.h"
#include "game/battle/mode/officer_master_rows.h"
#include "game/battle/script/battle_tables.h"
#include "game/battle/sim/army_act_check.h"
#include "game/battle/sim/battle_point_queries.h"
#include "game/battle/sim/battle_sim_block.h"
#include "game/battle/sim/battle_sim_services.h"
#include "game/battle/sim/group_ai_record.h"
#include "game/data/state/character_record.h"

namespace {

// Any of the three low bits takes an army off the field. Some queries test only the first and
// third, so an army with just 0x2 set passes those and fails the ones using this mask.
constexpr uint32_t kArmyOffField = 0x7u;
constexpr uint32_t kArmyFirstOut = 0x1u;
constexpr uint32_t kArmyThirdOut = 0x4u;
constexpr uint32_t kArmyMarked = 0x8u;
constexpr uint32_t kArmyStateShift = 0x10u;
constexpr uint32_t kArmyBlocked = 0x40000u;
// Second flag word bits.
constexpr uint32_t kArmy2Special = 0x2u;
// One of these bits is enough to refuse an army, whereas kArmy2Pair below must be matched with
// both bits set.
constexpr uint32_t kArmy2Unavailable = 0x10000u | 0x200u | 0x100u;
constexpr uint32_t kArmy2Pair = 0x40000u | 0x2u;
constexpr uint32_t kArmy2Band = 0x10000u | 0x20000u;
constexpr uint32_t kArmy2SideZeroHeld = 0x40000u;
// Bit 1 of the master row's first flag byte: the officer may join a side.
constexpr uint32_t kRowJoins = 0x2u;
constexpr int32_t kLastOfficer = 2102;
constexpr int32_t kNoBaseKind = 5;
constexpr uint32_t kBaseFlagged = 0x1u;
constexpr int32_t kFormationCount = 64;
// Bounds for leaderFactor, which is held in thousandths: 500 is 0.5 and 1000 is 1.0.
constexpr int32_t kLeaderFactorFloor = 500;
constexpr int32_t kLeaderFactorCeiling = 1000;
// occupiedMask and boundMask hold one bit per slot. Slot numbers must stay below 32, since a
// longer shift of a 32-bit word is undefined.
constexpr int32_t kGroupSlotBits = 32;

const CharacterRecord* RowOf(const BattleArmyRecord& army) {
  return GetCharacterRecord(GetCharacterTable(), army.masterRow);
}

// An army with no AI record reads as order 0, so order tests treat it as having none of the orders
// they look for.
int32_t OrderOf(int32_t army) {
  const ArmyAiRecord* ai = GetArmyAiRecord(army);
  return ai != nullptr ? ai->order : 0;
}

// Must be checked before army.side is used as an index into the block's sides.
bool HasSide(const BattleArmyRecord& army) { return IsSide(army.side); }

const BattleGroupRecord* ActiveGroupOf(const BattleArmyRecord* army) {
  return army != nullptr ? GetGroupRecord(GetArmyCurrentGroup(*army)) : nullptr;
}

const BattleArmyRecord* ArmyOfGroup(const BattleGroupRecord* group) {
  return group != nullptr ? GetArmyRecord(group->army) : nullptr;
}

// Goes back from an AI record to the army record through the index the AI record stores.
const BattleArmyRecord* ArmyOfAi(const ArmyAiRecord* army) {
  return army != nullptr ? GetArmyRecord(army->army) : nullptr;
}

// The army's side must already have passed HasSide, because it indexes the sides unchecked. A
// sideValue above 2 matches either side; otherwise it is compared with the side record's
// sideIndex, not with the army's side number.
bool SideMatches(const BattleArmyRecord& army, int32_t sideValue) {
  const BattleDataBlock* block = GetBattleDataBlock();
  return block != nullptr && (sideValue > 2 || sideValue == block->sides[army.side].sideIndex);
}

// Both bounds are included. Armies without the special bit fail whatever their row's type, so a
// type in range is not enough.
bool ArmyMasterTypeIn(const GroupAiRecord* group, int16_t low, int16_t high) {
  const BattleArmyRecord* army = group != nullptr ? ArmyOfAi(group->army) : nullptr;
  if (army == nullptr || (army->flagsB & kArmy2Special) == 0) return false;
  const CharacterRecord* row = RowOf(*army);
  return row != nullptr && row->typeCode >= low && row->typeCode <= high;
}

// The list holds bytes, so a negative node or one above 255 is never found. A count of zero or
// less finds nothing.
bool IsNodeListed(const uint8_t* nodes, int32_t count, int32_t node) {
  for (int32_t i = 0; i < count; ++i) {
    if (nodes[i] == node) return true;
  }
  return false;
}

}  // namespace

// --------------------------------------------------------- army availability

bool IsArmyAvailableForSide(int32_t side, int32_t army) {
  const BattleDataBlock* block = GetBattleDataBlock();
  const BattleArmyRecord* record = GetArmyRecord(army);
  if (block == nullptr || record == nullptr || (record->flags & kArmyOffField) != 0) return false;
  const CharacterRecord* row = RowOf(*record);
  // A row the battle script marked (its marker byte) keeps its army out.
  if (row == nullptr || (GetCharacterFlagByte(row, CHARACTER_CLASS_FLAGS) & kRowJoins) == 0 || row->marker != 0) {
    return false;
  }
  if ((record->flagsB & kArmy2Unavailable) != 0) return false;
  // The side matters only to this test. A side out of range skips it and leaves the army available
  // if the other tests pass.
  if (IsSide(side) && IsSideKeyArmy(block->sides[side], army)) return false;
  // Orders 13 to 17 and 20 keep the army out, while 18 and 19 do not.
  const int32_t order = OrderOf(army);
  if ((order >= 13 && order <= 17) || order == 20) return false;
  return (record->flags & kArmyBlocked) == 0;
}

// An army without a side, or with its first or third out bit set, answers true at once; the second
// out bit has no say. Past that, only special armies can answer true, and the order of the
// remaining tests decides the result.
bool CheckArmyFlag2Mode(const BattleArmyRecord* army) {
  if (army == nullptr) return false;
  if (!HasSide(*army) || (army->flags & (kArmyFirstOut | kArmyThirdOut)) != 0) return true;
  if ((army->flagsB & kArmy2Special) == 0) return false;
  const ArmyAiRecord* ai = GetArmyAiRecord(army->index);
  if (ai == nullptr) return false;
  // Tested before the side-zero bit, so a stationary army of side 0 still answers true. Swapping
  // the two lines would turn that answer to false.
  if ((ai->flags & kArmyAiStationary) != 0) return true;
  // Refuses before the order, state and index are looked at, so a side 0 army with this bit gets
  // no benefit from them.
  if ((army->flagsB & kArmy2SideZeroHeld) != 0 && army->side == 0) return false;
  if (ai->order == 16 || ai->order == 17 || ai->state == 17) return true;
  // The range starts at kFirstBaseDefenderArmy, so an army that defends a base passes here on its
  // index alone.
  return army->index >= 120 && army->index <= 139;
}

// Follows the base to its guard army. The base must have an owner, the army must be on the field
// and its AI record must carry the engaged flag.
bool IsGarrisonArmyReady(int32_t base) {
  const BattleBaseRecord* record = GetBaseRecord(base);
  if (record == nullptr || !IsSide(record->owner)) return false;
  const BattleArmyRecord* army = GetArmyRecord(record->guardArmy);
  if (army == nullptr || (army->flags & kArmyOffField) != 0) return false;
  const ArmyAiRecord* ai = GetArmyAiRecord(record->guardArmy);
  return ai != nullptr && (ai->flags & kArmyAiEngaged) != 0;
}

// The IsSide test keeps an out-of-range side from equalling the owner of a base that nobody holds.
bool IsBaseFlagForSide(const BattleBaseRecord* base, int32_t side) {
  return base != nullptr && base->kind != kNoBaseKind && IsSide(side) && base->owner == side &&
         (base->baseFlags & kBaseFlagged) != 0;
}

// The mode does not affect the answer: both lists must hold at least one army.
bool BaseAiCountsNonZero(const BaseAiRecord* record, int32_t mode) {
  static_cast<void>(mode);
  return record != nullptr && record->firstArmies.count != 0 && record->secondArmies.count != 0;
}

bool HasActiveGroupLeader(int32_t army) {
  const BattleArmyRecord* record = GetArmyRecord(army);
  if (record == nullptr || !HasSide(*record) || (record->flags & (kArmyFirstOut | kArmyThirdOut)) != 0) {
    return false;
  }
  // The group's lead unit must be a real unit index. An army with only the second out bit set
  // still gets this far.
  const BattleGroupRecord* group = ActiveGroupOf(record);
  return group != nullptr && group->unit >= 0 && group->unit < kBattleUnits;
}

// Does not look at the out bits, so a marked army that is off the field still matches.
// IsArmySideMatchB is the one that requires it to be on the field.
bool IsArmySideMatchA(int32_t army, int32_t sideValue) {
  const BattleArmyRecord* record = GetArmyRecord(army);
  return record != nullptr && HasSide(*record) && (record->flags & kArmyMarked) != 0 && SideMatches(*record, sideValue);
}

bool IsArmySideMatchB(int32_t army, int32_t sideValue) {
  const BattleArmyRecord* record = GetArmyRecord(army);
  return record != nullptr && HasSide(*record) && (record->flags & kArmyOffField) == 0 &&
         SideMatches(*record, sideValue);
}

// Counts side 1's regular list only; the special and second lists are left out. An army counts
// when it is on the field and its row's officer lies in 0..2102, both ends included.
int32_t CountSecondSideOfficers() {
  const BattleDataBlock* block = GetBattleDataBlock();
  if (block == nullptr) return 0;
  const auto& list = block->sides[1].regularArmies;
  int32_t count = 0;
  for (int32_t i = 0; i < list.Size(); ++i) {
    const BattleArmyRecord* army = GetArmyRecord(list.entries[i]);
    if (army == nullptr || !HasSide(*army) || (army->flags & kArmyOffField) != 0) continue;
    const CharacterRecord* row = RowOf(*army);
    if (row != nullptr && row->officer >= 0 && row->officer <= kLastOfficer) ++count;
  }
  return count;
}

int32_t FindSideArmyByMasterRow(int32_t side, int32_t row) {
  const BattleDataBlock* block = GetBattleDataBlock();
  if (block == nullptr || !IsSide(side)) return kBattleNoArmy;
  const auto& list = block->sides[side].regularArmies;
  // The first match in list order wins, and armies off the field are matched too.
  for (int32_t i = 0; i < list.Size(); ++i) {
    const BattleArmyRecord* army = GetArmyRecord(list.entries[i]);
    if (army != nullptr && army->masterRow == row) return list.entries[i];
  }
  return kBattleNoArmy;
}

// ------------------------------------------------------- army state and side

bool ArmyStateMatches(int32_t army, int32_t code) {
  const BattleArmyRecord* record = GetArmyRecord(army);
  if (record == nullptr) return false;
  // An army without a side matches code 4 and nothing else, whatever its flags.
  if (!HasSide(*record)) return code == 4;
  // With this bit set the low bits are ignored: the army matches codes 2 and 3 and fails the rest,
  // including 0.
  if ((record->flags & kArmyStateShift) != 0) return code == 2 || code == 3;
  // Each code tests its own bit, so one army can match several: flags 0x3 match both 1 and 2.
  switch (code) {
    case 0:
      return (record->flags & kArmyOffField) == 0;
    case 1:
      return (record->flags & 0x1u) != 0;
    case 2:
      return (record->flags & 0x2u) != 0;
    case 3:
      return (record->flags & 0x4u) != 0;
    default:
      return false;
  }
}

// Gives each army a single class, the lowest out bit winning: flags 0x6 count as class 2, not 3.
// ArmyStateMatches would accept both codes. An army whose row is missing is still counted.
void CountArmyByStateClass(const BattleArmyRecord* army, ArmyStateCounter* counter) {
  constexpr int16_t kUncountedRowKind = 2050;
  if (army == nullptr || counter == nullptr || (army->flagsB & kArmy2Special) != 0) return;
  const CharacterRecord* row = RowOf(*army);
  if (row != nullptr && row->kind == kUncountedRowKind) return;
  int32_t stateClass = 0;
  if ((army->flags & 0x1u) != 0) {
    stateClass = 1;
  } else if ((army->flags & 0x2u) != 0) {
    stateClass = 2;
  } else if ((army->flags & 0x4u) != 0) {
    stateClass = 3;
  }
  if (stateClass == counter->code) ++counter->count;
}

// Both bits are required; 0x40000 without the special bit answers false.
bool IsArmyFlag2Pair(const BattleGroupRecord* group) {
  const BattleArmyRecord* army = ArmyOfGroup(group);
  return army != nullptr && (army->flagsB & kArmy2Pair) == kArmy2Pair;
}

bool IsArmyFlag2Band(const BattleGroupRecord* group) {
  const BattleArmyRecord* army = ArmyOfGroup(group);
  return army != nullptr && (army->flagsB & kArmy2Band) != 0;
}

bool IsArmyCountBelow64(const ArmyAiRecord* army) {
  const BattleArmyRecord* record = ArmyOfAi(army);
  return record != nullptr && record->countWord < kFormationCount;
}

bool IsArmyFlag8(const ArmyAiRecord* army) {
  const BattleArmyRecord* record = ArmyOfAi(army);
  return record != nullptr && (record->flags & kArmyMarked) != 0;
}

// Climbs from the unit through its group's and army's AI records to the army record, and tests the
// second out bit alone.
bool IsUnitArmyFlagBit1(const UnitRuntimeRecord* record) {
  const BattleArmyRecord* army =
      record != nullptr && record->group != nullptr ? ArmyOfAi(record->group->army) : nullptr;
  return army != nullptr && (army->flags & 0x2u) != 0;
}

bool IsArmyMasterType191Or192(const GroupAiRecord* group) { return ArmyMasterTypeIn(group, 191, 192); }

bool IsArmyMasterType189(const GroupAiRecord* group) { return ArmyMasterTypeIn(group, 189, 189); }

bool IsArmyMasterType185(const GroupAiRecord* group) { return ArmyMasterTypeIn(group, 185, 185); }

int32_t GetAiArmySide(const ArmyAiRecord* army) {
  const BattleArmyRecord* record = ArmyOfAi(army);
  return record != nullptr && HasSide(*record) ? record->side : kBattleNoSide;
}

int32_t GetGroupArmySide(const BattleGroupRecord* group) {
  const BattleArmyRecord* record = ArmyOfGroup(group);
  return record != nullptr && HasSide(*record) ? record->side : kBattleNoSide;
}

// Returns the side record's sideIndex, the value SideMatches compares with. GetAiArmySide and
// GetGroupArmySide return the army's side number instead, so the results must not be mixed.
int32_t GetArmySideFirstValue(const BattleArmyRecord* army) {
  const BattleDataBlock* block = GetBattleDataBlock();
  if (block == nullptr || army == nullptr || !HasSide(*army)) return kBattleNoSide;
  return block->sides[army->side].sideIndex;
}

// ------------------------------------------------------------ the active group

int32_t GetActiveGroupLeadUnit(const BattleArmyRecord* army) {
  const BattleGroupRecord* group = ActiveGroupOf(army);
  return group != nullptr ? group->unit : kBattleNoUnit;
}

int32_t GetActiveGroupRouteNode(const BattleArmyRecord* army) {
  const BattleGroupRecord* group = ActiveGroupOf(army);
  return group != nullptr ? group->node : kBattleNoRouteNode;
}

// Turns thousandths into a fraction: a leaderFactor of 750 gives 0.75. The cast comes before the
// division, which would otherwise drop the fraction.
float GetActiveGroupScaledValue(const BattleArmyRecord* army) {
  const BattleGroupRecord* group = ActiveGroupOf(army);
  return group != nullptr ? static_cast<float>(group->leaderFactor) / 1000.0f : 0.0f;
}

bool IsArmysActiveGroup(const BattleGroupRecord* group) {
  const BattleArmyRecord* army = ArmyOfGroup(group);
  if (army == nullptr || (army->flags & kArmyThirdOut) != 0) return false;
  // The active group id reads 0 for a list position past the list's end,
  // so an army that has run past its list still leads with group 0 when
  // that group is its own.
  return GetArmyActiveGroupId(*army) == group->index;
}

int32_t GetGroupArmyIndex(const BattleGroupRecord* group) { return group != nullptr ? group->army : kBattleNoArmy; }

// The first unit's army must have order 7 with a player's army as its target; the other unit must
// then be that same player's linked unit.
bool IsType7PlayerLinked(const UnitRuntimeRecord* record, const UnitRuntimeRecord* other) {
  constexpr int32_t kFollowOrder = 7;
  if (record == nullptr || other == nullptr || record->group == nullptr || record->group->army == nullptr) {
    return false;
  }
  const ArmyAiRecord& army = *record->group->army;
  if (army.order != kFollowOrder) return false;
  const BattleSimServices& services = GetBattleSimServices();
  const int32_t players = services.playerCount();
  // Without the player records the players' armies are the first two.
  const int32_t firstArmy = players >= 1 ? services.playerArmy(0) : 0;
  // The fallback is per player: with one player, a target of army 1 still resolves to the second.
  // If both indices are equal, the first player is taken.
  const int32_t secondArmy = players >= 2 ? services.playerArmy(1) : 1;
  int32_t player = -1;
  if (army.orderTargetArmy == firstArmy) {
    player = 0;
  } else if (army.orderTargetArmy == secondArmy) {
    player = 1;
  } else {
    return false;
  }
  return services.playerLinkedUnit(player) == other->unit;
}

void CountGroupsAtNodeBase(const BattleGroupRecord* group, GroupBaseCounter* counter) {
  if (group == nullptr || counter == nullptr) return;
  // A node out of range is read as node 0, so such a group counts towards the base of node 0.
  const BattleRouteNodeRecord* node = GetRouteNodeRecord(group->node >= 0 && group->node < kBattleRouteNodes ? group->node : 0);
  if (node != nullptr && node->base == counter->base) ++counter->count;
}

void AppendArmyIfGroupAtNode(const BattleArmyRecord* army, ArmyNodeList* list) {
  if (army == nullptr || list == nullptr || list->armies == nullptr) return;
  // A full list drops further armies without any sign to the caller. The negative test matters
  // because count is the index written to.
  if (GetActiveGroupRouteNode(army) != list->node || list->count < 0 || list->count >= list->capacity) return;
  list->armies[list->count++] = army->index;
}

void AppendGroupIfNodeListed(const BattleGroupRecord* group, GroupNodeList* list) {
  if (group == nullptr || list == nullptr || list->nodes == nullptr || list->groups == nullptr) return;
  if ((group->flags & (kGroupOut | kGroupEmpty)) != 0 || !IsNodeListed(list->nodes, list->nodeCount, group->node)) {
    return;
  }
  if (list->count < 0 || list->count >= list->capacity) return;
  list->groups[list->count++] = static_cast<int16_t>(group->index);
}

// ---------------------------------------------------------------- groups

bool IsGroupFlag4(const GroupAiRecord* group) {
  const BattleGroupRecord* record = group != nullptr ? GetGroupRecord(group->group) : nullptr;
  return record != nullptr && (record->flags & kGroupEmpty) != 0;
}

bool HasFreeMemberSlot(const BattleGroupRecord* group) {
  if (group == nullptr) return false;
  // The clamp keeps the shift below within the mask. With size 3 and mask 0b101, slot 1 is free
  // and the answer is true; a size of zero has no free slot.
  const int32_t slots = std::clamp(group->size, 0, kGroupSlotBits);
  for (int32_t i = 0; i < slots; ++i) {
    if ((group->occupiedMask & (1u << i)) == 0) return true;
  }
  return false;
}

// Compares the strength per reserve member with the full strength per slot beside the leader's.
// Strength 500 over a reserveCount of 3 gives 166, strengthMax 1000 over 5 other slots gives 200,
// and the ratio is 0.83. Both divisions drop their remainder. A size of zero must leave first,
// since size - 1 would wrap to a huge number.
float GroupStrengthRatio(const BattleGroupRecord* group) {
  if (group == nullptr || group->size == 0) return 0.0f;
  // The words are read as unsigned, as the group's set-up stores them; a
  // group of one slot has no share beyond its leader's.
  const uint32_t lost = static_cast<uint32_t>(group->reserveCount);
  const uint32_t perLost = lost != 0 ? static_cast<uint32_t>(group->strength) / lost : 0u;
  const uint32_t others = static_cast<uint32_t>(group->size) - 1u;
  if (others == 0) return 0.0f;
  const uint32_t perSlot = static_cast<uint32_t>(group->strengthMax) / others;
  if (perSlot == 0) return 0.0f;
  return static_cast<float>(perLost) / static_cast<float>(perSlot);
}

float GetGroupWord7(const GroupAiRecord* group) {
  const BattleGroupRecord* record = group != nullptr ? GetGroupRecord(group->group) : nullptr;
  return record != nullptr ? record->value : 0.0f;
}

// The percentage is taken from the full value, not the current one, and a result is stored only
// when it is lower. A negative percentage therefore changes nothing, and a leaderFactor already at
// or below the floor stays as it is.
void ReduceGroupValues(BattleGroupRecord* group, int32_t percent) {
  if (group == nullptr) return;
  // Wide arithmetic: the percentage comes from the event script's data and
  // may be any 32-bit value.
  if (group->leaderFactor > 0) {
    // With leaderFactor 900, 20 percent cuts 200 and leaves 700; 50 percent would leave 400 and is
    // held at 500. The ceiling matters only for a factor above 1000: 1500 cut by 10 percent is
    // 1400 and is stored as 1000.
    const int64_t cut = int64_t{percent} * 1000 / 100;
    const int64_t candidate = std::max<int64_t>(group->leaderFactor - cut, kLeaderFactorFloor);
    if (candidate < group->leaderFactor) {
      group->leaderFactor = static_cast<int32_t>(std::min<int64_t>(candidate, kLeaderFactorCeiling));
    }
  }
  if (group->strength > 0) {
    // The floor is one point of strength per slot. With strengthMax 800 and size 6, 25 percent
    // cuts 200: strength 500 becomes 300, while 150 would fall to -50 and becomes 6.
    const int64_t cut = static_cast<int64_t>(percent) * std::max(group->strengthMax, 0) / 100;
    const int64_t candidate = std::max<int64_t>(group->strength - cut, group->size);
    if (candidate < group->strength) {
      group->strength = static_cast<int32_t>(std::min<int64_t>(candidate, group->strengthMax));
    }
  }
}

void ApplyPersonToArmy(BattleArmyRecord* army, int32_t person) {
  if (army == nullptr) return;
  const auto isPerson = [](int32_t value) { return value >= 0 && value <= kArmyMostPerson; };
  // The row's person reads -1 for no row or a value outside 0..2269.
  if (isPerson(person) && !isPerson(army->basePerson)) army->basePerson = GetMasterRowPersonId(army->masterRow);
  army->officer = person;
}

void MarkArmyAiValue(int32_t army, int32_t value) {
  ResetArmyRouteState(GetArmyRecord(army), army, value);
}

// ------------------------------------------------------ sums, refs and rows

int32_t ArmyBaseIndex(int32_t group) {
  // The argument is a group, not an army: its AI record leads to the army, whose index gives the
  // base.
  const GroupAiRecord* record = GetGroupAiRecord(group);
  if (record == nullptr || record->army == nullptr) return kBattleNoBase;
  return BaseIndexFromArmy(record->army->army);
}

void MakeArmySideRef(ArmySideRef* out, int32_t army) {
  if (out == nullptr) return;
  const BattleArmyRecord* record = GetArmyRecord(army);
  out->zero = 0;
  out->army = army;
  // The side is copied without a range check, and the army index is kept even when it has no
  // record.
  out->side = record != nullptr ? record->side : kBattleNoSide;
}

void MakeArmySideRefB(ArmySideRef* out, int32_t army) { MakeArmySideRef(out, army); }

void SumMemberCount(const BattleGroupRecord* group, int32_t* sum) {
  if (group != nullptr && sum != nullptr) *sum += group->unitCount;
}

int32_t SumOverArmyGroups(int32_t army) {
  int32_t sum = 0;
  // The lambda must capture nothing, because the walk takes a plain function pointer; the sum
  // reaches it through the data pointer.
  ForEachArmyGroup(
      army, [](int32_t group, void* data) { SumMemberCount(GetGroupRecord(group), static_cast<int32_t*>(data)); },
      &sum);
  return sum;
}

int32_t GroupLostCountAdjusted(const BattleGroupRecord* group) {
  if (group == nullptr) return 0;
  // Adds one when slot 0 is occupied but not bound. With reserveCount 4, occupied 0b111 and bound
  // 0b110, the result is 5.
  const bool leaderUnbound = (group->occupiedMask & 0x1u) != 0 && (group->boundMask & 0x1u) == 0;
  return group->reserveCount + (leaderUnbound ? 1 : 0);
}

const BattleGroupPoolEntry* FindGroupMemberByKey(int32_t key, const BattleGroupRecord* group) {
  // A key past the 32 mask bits names no slot (and would be a shift past
  // the word).
  if (group == nullptr || key < 0 || key >= kGroupSlotBits) return nullptr;
  const uint32_t bit = 1u << key;
  if ((group->occupiedMask & bit) == 0 || (group->boundMask & bit) == 0) return nullptr;
  // Only entries named by the index list are searched, with words[2] as the slot key. The pointer
  // returned leads into the group's own entries, so it lasts no longer than the record.
  const int32_t listed = std::clamp(group->indexCount, 0, kGroupPoolEntries);
  for (int32_t i = 0; i < listed; ++i) {
    const int32_t e = group->indexEntries[i];
    if (e >= 0 && e < kGroupPoolEntries && group->entries[e].words[2] == key) return &group->entries[e];
  }
  return nullptr;
}

int32_t FirstEntryArmy(const EscortTable* table, int32_t entry, int32_t* slot) {
  // Set before any return, so on failure the slot reads one past the last valid one.
  if (slot != nullptr) *slot = kSimEscortSlots;
  if (table == nullptr || entry < 0 || entry >= kSimEscortRecords) return kBattleNoArmy;
  for (int32_t i = 0; i < kSimEscortSlots; ++i) {
    const BattleGroupRecord* group = GetGroupRecord(table->records[entry].slots[i].group);
    if (group == nullptr || GetArmyRecord(group->army) == nullptr) continue;
    if (slot != nullptr) *slot = i;
    return group->army;
  }
  return kBattleNoArmy;
}

void ForEachSideArmyGroup(const BattleSideRecord* side, void (*step)(int32_t group, void* data), void* data) {
  if (side == nullptr || step == nullptr) return;
  // An army that stands in more than one of the three lists has its groups visited once for each.
  // The size is read again on every turn, so a step that changes a list also changes the walk
  // under way.
  const auto walk = [&](const auto& list) {
    for (int32_t i = 0; i < list.Size(); ++i) ForEachArmyGroup(list.entries[i], step, data);
  };
  walk(side->regularArmies);
  walk(side->specialArmies);
  walk(side->secondArmies);
}

int32_t CountTypedRows(const int32_t pairs[6][2]) {
  constexpr int32_t kPairs = 6;
  if (pairs == nullptr) return 0;
  int32_t used = 0;
  while (used < kPairs && pairs[used][0] != -1) ++used;
  const BattleTables& tables = GetBattleTables();
  // The first row is counted without looking at its type, so even an empty table gives 1. Three
  // used rows with levels 2, 1 and 3 give 2: the first, and the third for being above 1.
  int32_t count = 1;
  for (int32_t i = 1; i < used; ++i) {
    const int32_t type = std::clamp(pairs[i][1], 0, kGroupTypeRows - 1);
    // The unsigned cast makes a negative level count as above 1.
    if (static_cast<uint32_t>(tables.groupTypes[type].words[kGroupTypeLevel]) > 1u) ++count;
  }
  return count;
}

// ------------------------------------------------------- groups on a route

void CollectGroupsOnRoute(const BattleGroupRecord* group, GroupRouteQuery* query) {
  if (group == nullptr || query == nullptr || query->nodes == nullptr || query->units == nullptr) return;
  if ((group->flags & (kGroupOut | kGroupEmpty)) != 0) return;
  const int32_t listed = std::clamp(group->indexCount, 0, kGroupPoolEntries);
  for (int32_t i = 0; i < listed; ++i) {
    const int32_t e = group->indexEntries[i];
    if (e < 0 || e >= kGroupPoolEntries) continue;
    const BattleUnitRecord* unit = GetUnitRecord(group->entries[e].words[0]);
    if (unit == nullptr || (unit->flags & (kUnitFlagFixed | kUnitFlagDefeated)) != 0) continue;
    // Each unit is tested by the cell it stands on, not by its group's node, so a group spread
    // over several nodes may add only some of its units.
    if (!IsNodeListed(query->nodes, query->nodeCount, TestGridCellAtActor(unit))) continue;
    if (query->count < 0 || query->count >= query->capacity) return;
    query->units[query->count++] = group->entries[e].words[0];
  }
}

void ScanGroupsOfSide(int32_t side, GroupRouteQuery* query) {
  const auto collect = [](int32_t group, void* data) {
    CollectGroupsOnRoute(GetGroupRecord(group), static_cast<GroupRouteQuery*>(data));
  };
  // One query serves all three lists, so its count runs on from group to group and its capacity
  // limits the whole side.
  ForEachSideArmyGroup(GetSideRecord(side), collect, query);
}

// ------------------------------------------------------- comparison word

bool CompareArmyValue(int32_t army, const ArmyComparison& comparison) {
  const BattleArmyRecord* record = GetArmyRecord(army);
  // An army without a side fails whatever the comparison code.
  if (record == nullptr || !HasSide(*record)) return false;
  // CompareByOp weighs its second argument against its first.
  return CompareByOp(comparison.value, record->compareValue, comparison.code);
}

bool IsArmyCompareBelowLimit(const ArmyAiContext* context) {
  const BattleArmyRecord* army = context != nullptr ? ArmyOfAi(context->record) : nullptr;
  // Both limits apply: a value of 2 fails even with a compareLimit of 5, and a value of 1 fails
  // with a limit of 1.
  return army != nullptr && army->compareValue < 2 && army->compareValue < army->compareLimit;
}
