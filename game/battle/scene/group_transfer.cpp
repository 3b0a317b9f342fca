/*
 * Moves members between battle groups and builds new groups from the gaps of old ones. A member is
 * either bound, with a unit and a pool entry, or a reserve that exists only as an occupied bit, a
 * count and strength. The occupied mask, bound mask, unit count and pool entries describe the same
 * members, so the code changes them together. A transfer copies the source's state, clears the
 * target's member fields, moves bound members one by one, turns to reserves if none arrived, then
 * settles the source's losses. Recruiting fills a target with the slots its source lacks, as
 * reserves.
 */
#include "game/battle/scene/group_transfer.h"

// Sections: helpers, member entries, copies, moves, recruits.

#include <algorithm>
#include <cmath>
#include <iterator>
#include <numbers>

#include "engine/core/shared_random.h"
#include "game/battle/ai/group_results_contact.h"
#include "game/battle/mode/battle_record_defaults.h"
#include "game/battle/scene/unit_binding.h"
#include "game/battle/scene/unit_defeat.h"
#include "game/battle/script/battle_tables.h"
#include "game/battle/sim/army_placement.h"
#include "game/battle/sim/battle_sim_block.h"
#include "game/battle/sim/group_ai_record.h"
#include "game/battle/sim/unit_behaviour_states.h"
#include "game/battle/sim/unit_runtime_record.h"
#include "game/data/state/character_record.h"

namespace {

// ------------------------------------------------------------------ helpers ---

constexpr int32_t kNoClass = 255;
constexpr int32_t kLeaderRowClass = 1;

// An out-of-range slot gives 0 instead of an undefined shift; MoveMember uses that 0 as its test
// for a bad slot.
uint32_t SlotBit(int32_t slot) { return slot >= 0 && slot < kGroupMaskSlots ? 1u << slot : 0u; }

// The result is always 0..255, with 255 for no class, so MoveGroupSoldiers can index its cursor
// array with it unchecked.
int32_t RowClass(int32_t row) {
  if (row < 0 || row > kLastMasterRow) return kNoClass;
  const int32_t value = GetCharacterField(GetCharacterRecord(GetCharacterTable(), row), CHARACTER_BYTE32);
  return value >= 0 && value < kNoClass ? value : kNoClass;
}

// The soldier class of slot `slot` (1..29) of a group: the class byte of
// the master row its soldier type gives the slot; 255 when there is none.
int32_t SlotClass(const BattleGroupRecord& group, int32_t slot) {
  // The group's weapon class picks the row of the type table. Slot 1 reads that row's first
  // officer word, and slot 0 has no class here because it is the leader's.
  if (group.weaponClass < 0 || group.weaponClass >= kGroupTypeRows) return kNoClass;
  if (slot < 1 || slot > kGroupTypeOfficerRows) return kNoClass;
  return RowClass(GetBattleTables().groupTypes[group.weaponClass].words[kGroupTypeFirstOfficer + slot - 1]);
}

int32_t TypeMembers(int32_t type) {
  if (type < 0 || type >= kGroupTypeRows) return 0;
  return std::clamp(GetBattleTables().groupTypes[type].words[kGroupTypeLevel], 0, kGroupMaskSlots);
}
int32_t TypeStrength(int32_t type) {
  if (type < 0 || type >= kGroupTypeRows) return 0;
  return GetBattleTables().groupTypes[type].words[kGroupTypeValueA];
}

// The list position of unit `unit`'s entry; -1 when the group lists none.
int32_t FindEntry(const BattleGroupRecord& group, int32_t unit) {
  // Lookup takes two levels: the index list names pool positions, and the pool entry there holds
  // the unit in word 0 and its slot in word 2. Both the count and each position are checked, so a
  // bad value is skipped rather than read out of bounds.
  const int32_t listed = std::clamp(group.indexCount, 0, kGroupPoolEntries);
  for (int32_t i = 0; i < listed; ++i) {
    const int32_t e = group.indexEntries[i];
    if (e >= 0 && e < kGroupPoolEntries && group.entries[e].words[0] == unit) return i;
  }
  return -1;
}

// Holds the count between 0 and the group's size: 30 of 30 plus one stays 30, and 0 less one stays
// 0. A negative size is treated as 0, since clamp needs its limits in order.
int32_t CountAdd(const BattleGroupRecord& group, int32_t delta) {
  return std::clamp(group.unitCount + delta, 0, std::max(group.size, 0));
}

// Brings an angle into the range above -pi up to and including pi: 3.5 becomes about -2.78, and
// -pi becomes pi. An infinite angle would never leave the loops, so any value that is not finite
// returns 0 first.
float WrapHeading(float angle) {
  constexpr float kPi = std::numbers::pi_v<float>;
  constexpr float kTwoPi = 2.0f * kPi;
  if (!std::isfinite(angle)) return 0.0f;
  while (angle > kPi) angle -= kTwoPi;
  while (angle <= -kPi) angle += kTwoPi;
  return angle;
}

}  // namespace

// ----------------------------------------------------------- member entries ---

int32_t FindGroupMemberUnit(const BattleGroupRecord& group, int32_t slot) {
  // Searches by slot where FindEntry searches by unit, and returns the unit itself. A reserve
  // member has no pool entry, so its slot gives kBattleNoUnit.
  const int32_t listed = std::clamp(group.indexCount, 0, kGroupPoolEntries);
  for (int32_t i = 0; i < listed; ++i) {
    const int32_t e = group.indexEntries[i];
    if (e >= 0 && e < kGroupPoolEntries && group.entries[e].words[2] == slot) return group.entries[e].words[0];
  }
  return kBattleNoUnit;
}

// ------------------------------------------------------------------- copies ---

void CopyGroupState(int32_t target, int32_t source) {
  BattleGroupRecord* to = GetGroupRecord(target);
  const BattleGroupRecord* from = GetGroupRecord(source);
  // Copying a group onto itself must stop here, because the end of the copy empties the target's
  // pool.
  if (to == nullptr || from == nullptr || to == from) return;
  for (int32_t i = 0; i < 4; ++i) to->position[i] = from->position[i];
  to->occupiedMask = from->occupiedMask;
  // The bound bits arrive without the pool entries they stand for, so callers have to clear this
  // mask before the target is used; both callers below do.
  to->boundMask = from->boundMask;
  to->heading = from->heading;
  to->size = from->size;
  to->unitCount = from->unitCount;
  to->weaponClass = from->weaponClass;
  to->masterRow = from->masterRow;
  to->leaderFactor = from->leaderFactor;
  to->strength = from->strength;
  to->strengthMax = from->strengthMax;
  to->army = from->army;
  to->node = from->node;
  to->flags = from->flags;
  to->reserveCount = from->reserveCount;
  to->cost = from->cost;
  // The unit and the member entries stay with the source, since a unit is to be listed in one
  // group at a time. Whatever the target listed before is dropped.
  to->unit = kBattleNoUnit;
  EmptyGroupPool(to);
}

// -------------------------------------------------------------------- moves ---

bool MoveMember(int32_t source, int32_t unit, int32_t target, int32_t targetSlot, int32_t sourceSlot) {
  // All checks come before the first change, so a false result leaves both groups as they were.
  BattleGroupRecord* a = GetGroupRecord(source);
  BattleGroupRecord* b = GetGroupRecord(target);
  if (a == nullptr || b == nullptr || a == b) return false;
  if (SlotBit(targetSlot) == 0 || SlotBit(sourceSlot) == 0 || unit < 0 || unit >= kBattleUnits) return false;
  if (FindEntry(*a, unit) < 0) return false;
  // The target's pool takes the entry first: a full pool keeps the member
  // where it was rather than losing it.
  if (!AppendGroupPoolEntry(b, unit, target, targetSlot)) return false;
  RemoveGroupMember(a, unit);
  // The slot comes from the caller, not from the pool entry. It must be the slot the unit really
  // held, or the mask loses a different member.
  a->occupiedMask &= ~SlotBit(sourceSlot);
  a->boundMask &= ~SlotBit(sourceSlot);
  a->unitCount = CountAdd(*a, -1);
  b->occupiedMask |= SlotBit(targetSlot);
  b->boundMask |= SlotBit(targetSlot);
  b->flags = static_cast<uint8_t>(b->flags & ~kGroupEmpty);
  b->unitCount = CountAdd(*b, 1);
  // A group whose AI is already active keeps its state when one more member joins; an inactive one
  // is reset before the unit gets it as host.
  const GroupAiRecord* ai = GetGroupAiRecord(target);
  if (ai != nullptr && (ai->flags & kGroupAiActive) == 0) ResetGroupAiRecord(target);
  // The host change also restarts the unit's standing check and drops
  // the destination it had in its old group.
  SetUnitHost(GetUnitRuntimeRecord(unit), GetGroupAiRecord(target));
  // The unit's own record names its group and slot too: the defeat and
  // the strength rules find the member through it.
  if (BattleUnitRecord* record = GetUnitRecord(unit)) {
    record->group = target;
    record->word30 = targetSlot;
  }
  return true;
}

void MoveGroupSoldiers(int32_t source, int32_t target) {
  BattleGroupRecord* q = GetGroupRecord(source);
  BattleGroupRecord* p = GetGroupRecord(target);
  if (q == nullptr || p == nullptr || q == p) return;
  // Only a bound leader goes this way, with its slot set in both masks. A leader held as a reserve
  // is left for MoveLeaderAndMembers.
  if ((q->flags & kGroupLeaderless) == 0 && (q->occupiedMask & 1u) != 0 && (q->boundMask & 1u) != 0) {
    p->masterRow = q->masterRow;
    p->leaderFactor = q->leaderFactor;
    const int32_t leader = FindGroupMemberUnit(*q, kGroupLeaderSlot);
    // A leader that arrives leads: the target is no longer leaderless.
    if (leader != kBattleNoUnit && MoveMember(source, leader, target, kGroupLeaderSlot, kGroupLeaderSlot)) {
      p->flags = static_cast<uint8_t>(p->flags & ~kGroupLeaderless);
    }
    p->unit = q->unit;
    q->unit = kBattleNoUnit;
  }
  // Where the search for each soldier class goes on: after the last slot
  // given to that class (-1: the class was not met yet). Slot 0 is the
  // leader's and never a soldier's.
  int32_t cursor[kNoClass + 1];
  // Every cursor starts at 0 and the search below raises it to 1, so the first soldier of a class
  // looks from slot 1.
  std::fill(std::begin(cursor), std::end(cursor), 0);
  const int32_t last = GroupSlotCount(*q);
  for (int32_t slot = 1; slot < last; ++slot) {
    const uint32_t bit = SlotBit(slot);
    if ((q->occupiedMask & bit) == 0 || (q->boundMask & bit) == 0) continue;
    // A full target ends the whole pass; the soldiers not yet reached stay in the source.
    if (p->unitCount >= p->size) break;
    const int32_t unit = FindGroupMemberUnit(*q, slot);
    if (unit == kBattleNoUnit) continue;
    const int32_t soldierClass = SlotClass(*q, slot);
    const int32_t room = GroupSlotCount(*p);
    // Looks for a free slot of the same class in the target. If a class 4 soldier gets slot 3, the
    // next of class 4 looks from slot 4, while other classes keep their own cursors. Slots already
    // passed were taken or of another class, so none is missed. A soldier without a matching slot
    // stays in the source.
    for (int32_t m = std::max(cursor[soldierClass], 1); m < room; ++m) {
      if ((p->occupiedMask & SlotBit(m)) != 0 || SlotClass(*p, m) != soldierClass) continue;
      cursor[soldierClass] = m + 1;
      MoveMember(source, unit, target, m, slot);
      break;
    }
  }
}

void MoveLeaderAndMembers(int32_t source, int32_t target) {
  BattleGroupRecord* q = GetGroupRecord(source);
  BattleGroupRecord* p = GetGroupRecord(target);
  if (q == nullptr || p == nullptr || q == p) return;
  // The counterpart for a leader without a unit: occupied but not bound. Only masks, counts and
  // leader values change hands, as there is no pool entry to move.
  if ((q->flags & kGroupLeaderless) == 0 && (q->occupiedMask & 1u) != 0 && (q->boundMask & 1u) == 0) {
    p->occupiedMask |= 1u;
    p->boundMask &= ~1u;
    p->unitCount = CountAdd(*p, 1);
    q->occupiedMask &= ~1u;
    q->boundMask &= ~1u;
    q->unitCount = CountAdd(*q, -1);
    p->masterRow = std::min(q->masterRow, kLastMasterRow);
    p->flags = static_cast<uint8_t>(p->flags & ~kGroupLeaderless);
    p->leaderFactor = std::min(q->leaderFactor, kGroupMostLeaderFactor);
  }
  // Holds one place back while the target has no leader: size 30 with nobody in it leaves room for
  // 29 soldiers, not 30.
  const int32_t room = p->size - p->unitCount - ((p->occupiedMask & 1u) == 0 ? 1 : 0);
  const int32_t n = std::min(room, std::max(q->reserveCount, 0));
  if (n <= 0) return;
  // The strength a reserve soldier of the source carries against the share
  // of the pool a slot holds, in the unsigned arithmetic of the words.
  const auto share = [](const BattleGroupRecord& g) -> uint32_t {
    // Slots without the leader's. A size of 1 or less gives a share of 0 instead of a division by
    // zero.
    const uint32_t slots = static_cast<uint32_t>(g.size - 1);
    return g.size - 1 > 0 ? static_cast<uint32_t>(g.strengthMax) / slots : 0u;
  };
  float f = 0.0f;
  const uint32_t sourceShare = share(*q);
  if (q->reserveCount > 0 && sourceShare != 0) {
    // The ratio of what a source reserve carries to a full slot's share. With size 11 and a
    // maximum of 1000 the share is 100; strength 200 over 4 reserves is 50 each, so f is 0.5, and
    // moving all 4 makes u = 100 * 4 * 0.5 = 200. The inner division drops its remainder.
    f = static_cast<float>(static_cast<uint32_t>(q->strength) / static_cast<uint32_t>(q->reserveCount)) /
        static_cast<float>(sourceShare);
  }
  const int32_t u = static_cast<int32_t>(static_cast<float>(sourceShare) * static_cast<float>(n) * f);
  const int32_t v = static_cast<int32_t>(static_cast<float>(share(*p)) * static_cast<float>(n) * f);

  p->unitCount = std::min(p->size, p->unitCount + n);
  p->reserveCount = std::min(p->reserveCount + n, kGroupMostReserve);
  // Each arriving soldier brings at least 1 strength, even when the ratio comes out as 0. The sum
  // is made in 64 bits so that it cannot overflow before the cap applies.
  p->strength = static_cast<int32_t>(std::min<int64_t>(p->strengthMax, int64_t{p->strength} + std::max(u, n)));
  int32_t given = 0;
  // Reserves fill the lowest free soldier slots whatever their class, unlike the bound soldiers
  // above, and their bound bits stay clear.
  for (int32_t slot = 1; slot < kGroupMaskSlots && given < n; ++slot) {
    const uint32_t bit = SlotBit(slot);
    if ((p->occupiedMask & bit) != 0) continue;
    p->occupiedMask |= bit;
    p->boundMask &= ~bit;
    ++given;
  }
  q->unitCount = std::clamp(q->unitCount - n, 0, std::max(q->size, 0));
  q->reserveCount = std::clamp(q->reserveCount - n, 0, kGroupMostReserve);
  q->leaderFactor = static_cast<int32_t>(
      std::clamp<int64_t>(int64_t{q->leaderFactor} - std::max(v, n), 0, kGroupMostLeaderFactor));
  int32_t taken = 0;
  // Gives up slots from the top down and passes over bound ones. With slots 1 to 5 occupied, 2
  // bound and two to take, 5 and 4 are cleared. The leader's slot 0 is not touched.
  for (int32_t slot = kGroupMaskSlots - 1; slot >= 1 && taken < n; --slot) {
    const uint32_t bit = SlotBit(slot);
    if ((q->occupiedMask & bit) == 0 || (q->boundMask & bit) != 0) continue;
    q->occupiedMask &= ~bit;
    ++taken;
  }
}

void TransferGroupContents(const UnitDefeatScope& scope, int32_t army, int32_t target, int32_t source) {
  BattleGroupRecord* b = GetGroupRecord(target);
  BattleGroupRecord* c = GetGroupRecord(source);
  if (b == nullptr || c == nullptr || b == c) return;
  // Size, weapon class and strength limit have to be in place first, because MoveGroupSoldiers
  // finds room and matching slots through them.
  CopyGroupState(target, source);
  b->army = std::clamp(army, 0, kBattleNoArmy);
  // The copied masks would show the source's slots as taken in the target too, leaving no room for
  // the members about to move.
  b->occupiedMask = b->boundMask = 0;
  b->unitCount = 0;
  b->leaderFactor = 0;
  b->strength = 0;
  b->reserveCount = 0;
  b->flags = kGroupWaiting;
  MoveGroupSoldiers(source, target);
  // The pool was emptied by the copy, so the units listed now are the ones that just arrived; each
  // loses its handed-over flag.
  const int32_t listed = std::clamp(b->indexCount, 0, kGroupPoolEntries);
  for (int32_t i = 0; i < listed; ++i) {
    const int32_t e = b->indexEntries[i];
    if (e < 0 || e >= kGroupPoolEntries) continue;
    if (UnitRuntimeRecord* runtime = GetUnitRuntimeRecord(b->entries[e].words[0])) {
      runtime->flags &= ~kUnitRuntimeHandedOver;
    }
  }
  // One bound arrival is enough to fail both tests, since MoveMember sets a bound bit and clears
  // the empty flag. The source's reserves then stay where they are.
  if ((b->occupiedMask != 0 && b->boundMask == 0) || ((b->flags & kGroupEmpty) != 0 && (b->occupiedMask & 1u) == 0)) {
    MoveLeaderAndMembers(source, target);
  }
  // MoveLeaderAndMembers changes masks and counts but neither the empty flag nor the AI record, so
  // a target filled by it is brought to life here.
  if ((b->flags & kGroupEmpty) != 0 && b->unitCount > 0) {
    b->flags = static_cast<uint8_t>(b->flags & ~kGroupEmpty);
    const GroupAiRecord* ai = GetGroupAiRecord(target);
    if (ai == nullptr || (ai->flags & kGroupAiActive) == 0) ResetGroupAiRecord(target);
  }
  // No leaderless flag but also no leader in slot 0 means the source has lost its leader without
  // that being handled yet.
  if ((c->flags & kGroupLeaderless) == 0 && (c->occupiedMask & 1u) == 0) {
    HandleGroupDefeat(scope, source, kBattleNoGroup, true);
  }
  // Read after the defeat handling, which works on the same source. Only a source with no members
  // left and not yet marked empty goes on to the loss step.
  if ((c->flags & kGroupEmpty) != 0 || c->unitCount > 0) return;
  StepGroupAfterLoss(source);
}

// ----------------------------------------------------------------- recruits ---

hxgl::S_VECTOR4 PickNodeSpawnPoint(const GroupTransferOps& ops, int32_t node) {
  const BattleRouteNodeRecord* record =
      node >= 0 && node < kBattleRouteNodes ? GetRouteNodeRecord(node) : nullptr;
  if (record == nullptr) return {0.0f, 0.0f, 0.0f, 1.0f};
  const hxgl::S_VECTOR4 centre{record->position[0], record->position[1], record->position[2], 1.0f};
  // A node without a cell list counts as having no cells, and the count is held to the list's
  // capacity so that the draws below stay inside it.
  const int32_t cells = record->cells != nullptr ? std::clamp(record->cellCount, 0, record->cellCapacity) : 0;
  if (cells <= 0) return centre;
  const auto cellAt = [](int32_t code) -> const BattleGridCell* {
    return code >= 0 && code < kBattleGridCells ? GetGridCell(code / kBattleGridSide, code % kBattleGridSide)
                                                : nullptr;
  };
  const BattleGridCell* first = cellAt(record->cells[0]);
  // The kind of the first cell decides for the whole node; no random number is drawn in that case.
  if (first != nullptr && first->kind == kGridCellSurface) return centre;
  // Draws may repeat a cell, so the tries can run out while a free one remains; the node's centre
  // is the answer then. The number of random draws depends on how many cells are refused.
  for (int32_t i = 0; i < std::min(cells, kSpawnPointTries); ++i) {
    const int32_t code = record->cells[RandomInt(static_cast<uint32_t>(cells))];
    if (cellAt(code) == nullptr) continue;
    const int32_t x = code % kBattleGridSide;
    const int32_t z = code / kBattleGridSide;
    if (ops.isCellOccupied != nullptr && ops.isCellOccupied(x, z)) continue;
    // Cells are 1000 units wide and the half step gives the middle: x 3 and z 7 become 3500 and
    // 7500.
    return {static_cast<float>(x * 1000 + 500), 0.0f, static_cast<float>(z * 1000 + 500), 1.0f};
  }
  return centre;
}

int32_t RecruitMissingMembers(const GroupTransferOps& ops, int32_t source, int32_t target, int32_t node) {
  BattleGroupRecord* s = GetGroupRecord(source);
  BattleGroupRecord* t = GetGroupRecord(target);
  // Returns 0 with nothing changed here. A source without gaps also returns 0, but by then the
  // target has been overwritten.
  if (s == nullptr || t == nullptr || s == t) return 0;
  BattleArmyRecord* army = GetArmyRecord(s->army);
  if (army != nullptr) {
    army->recruitGroups[0] = target;
    army->recruitGroups[1] = source;
  }
  CopyGroupState(target, source);
  const hxgl::S_VECTOR4 point = PickNodeSpawnPoint(ops, node);
  if (army != nullptr) {
    // The x difference comes first, so heading 0 looks along positive z and a point straight along
    // positive x gives pi / 2. Without an army the heading copied from the source stays.
    t->heading = WrapHeading(std::atan2(point.x - army->position[0], point.z - army->position[2]));
  }
  t->position[0] = point.x;
  t->position[1] = point.y;
  t->position[2] = point.z;
  t->position[3] = point.w;
  t->unitCount = 0;
  t->reserveCount = 0;
  t->strength = 0;
  // Drops the flags copied from the source except the ones in the mask; the leaderless flag is
  // decided afresh below.
  t->flags = static_cast<uint8_t>(t->flags & kGroupKeptOnRecruit);
  t->node = node >= 0 && node < kBattleNoRouteNode ? node : kBattleNoRouteNode - 1;
  // The recruits come without units: no member of the target has an entry.
  t->boundMask = 0;
  int32_t created = 0;
  // The target takes only what the source lacks: where the source still has its leader, the new
  // group goes without one.
  if ((s->occupiedMask & 1u) != 0) {
    t->flags = static_cast<uint8_t>(t->flags | kGroupLeaderless);
    t->occupiedMask &= ~1u;
  } else {
    // A master row of the leader class is swapped for the fixed recruit row; any other row is used
    // again as it is.
    const int32_t row = RowClass(s->masterRow) == kLeaderRowClass ? kRecruitLeaderRow : s->masterRow;
    t->masterRow = std::min(row, kLastMasterRow);
    t->occupiedMask |= 1u;
    t->unitCount = t->size != 0 ? 1 : 0;
    t->leaderFactor = kGroupMostLeaderFactor;
    created = 1;
  }
  t->unit = kBattleNoUnit;
  int32_t missing = 0;
  // Builds the complement of the source's soldier slots. With 5 slots and 0, 1 and 3 occupied in
  // the source, the target gets 2 and 4, no leader, and missing is 2.
  for (int32_t slot = 1; slot < GroupSlotCount(*t); ++slot) {
    const uint32_t bit = SlotBit(slot);
    if ((s->occupiedMask & bit) != 0) {
      t->occupiedMask &= ~bit;
    } else {
      t->occupiedMask |= bit;
      ++missing;
    }
  }
  if (missing > 0) {
    const int32_t typeCount = TypeMembers(t->weaponClass);
    const int64_t divisor = typeCount > 1 ? typeCount - 1 : 1;
    // A share of the type's full strength, multiplied before dividing to lose less: 2 missing,
    // strength 400 and 5 members give 2 * 400 / 4 = 200. The divisor leaves out the leader and is
    // at least 1, and so is the result.
    const int64_t strength = std::max<int64_t>(1, int64_t{missing} * TypeStrength(t->weaponClass) / divisor);
    t->strength = static_cast<int32_t>(std::min<int64_t>(t->strengthMax, strength));
    t->unitCount = std::min(t->size, t->unitCount + missing);
    // Only soldiers count as reserves; a new leader is in the unit count but not here.
    t->reserveCount = std::min(missing, kGroupMostReserve);
    created += missing;
  }
  // Done without the active test that MoveMember makes: the target is a new group, so AI state
  // left from its earlier use must not carry over.
  ResetGroupAiRecord(target);
  return created;
}
