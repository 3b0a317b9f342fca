/*
 * Answers the battle AI's questions about a unit: its target, kind, role, side, army order and
 * army slot, and what stands near a grid cell. The answers come along two paths, from the runtime
 * record through its group to the army AI record, or by its unit index to the battle unit record
 * and on to the master row. A broken link on either path mostly ends in a neutral answer such as
 * false, -1 or a none value, so callers need not check the links first. A few functions write
 * instead: a unit's maximum strength, a mark on its flags and an army's slot entry.
 */
#include "game/battle/sim/unit_target_queries.h"

#include <algorithm>
#include <initializer_list>

#include "engine/core/math/math_constants.h"
#include "game/battle/mode/battle_data_block.h"
#include "game/battle/mode/battle_geometry.h"
#include "game/battle/sim/battle_sim_block.h"
#include "game/battle/sim/battle_sim_services.h"
#include "game/battle/sim/unit_runtime_setup.h"
#include "game/data/state/character_record.h"

namespace {

// The army AI record's flag the alternate rules read.
constexpr uint32_t kArmyAiHoldsGuard = 0x800000u;
// The unit's own flag that keeps an army of order 9 from the type-9 rule.
constexpr uint32_t kUnitExemptFromType9 = 0x800000u;
// Slots belong to armies 100..139 and are indexed by army minus 100: army 100 has records[0], army
// 139 has records[39].
constexpr int32_t kFirstSlotArmy = 100;
constexpr int32_t kSlotArmies = 40;
constexpr int32_t kSlotFull = 100;
// Bit 3 of the master row's first flag byte keeps an army's slot from
// opening full.
constexpr uint32_t kRowSlotHeld = 0x8u;

// Null counts as inactive, so a target link can be passed in unchecked.
bool IsActive(const UnitRuntimeRecord* record) {
  return record != nullptr && (record->flags & kUnitRuntimeActive) != 0;
}

const BattleUnitRecord* UnitRecordOf(const UnitRuntimeRecord* record) {
  return record != nullptr ? GetUnitRecord(record->unit) : nullptr;
}

// Null when the record, its group or the group's army link is missing; a non-null answer therefore
// also proves that record is not null, which several callers below rely on.
const ArmyAiRecord* ArmyAiOf(const UnitRuntimeRecord* record) {
  return record != nullptr && record->group != nullptr ? record->group->army : nullptr;
}

// The -1 for a missing army matches none of the orders 9, 16 and 17 compared in this code.
int32_t ArmyOrderOf(const UnitRuntimeRecord* record) {
  const ArmyAiRecord* ai = ArmyAiOf(record);
  return ai != nullptr ? ai->order : -1;
}

bool KindIn(const UnitRuntimeRecord* record, std::initializer_list<int32_t> kinds) {
  if (record == nullptr) return false;
  for (const int32_t kind : kinds) {
    if (record->kind == kind) return true;
  }
  return false;
}

bool RoleIn(const UnitRuntimeRecord* record, std::initializer_list<int32_t> roles) {
  if (record == nullptr) return false;
  for (const int32_t role : roles) {
    if (record->role == role) return true;
  }
  return false;
}

// Master row codes outside 0..254 are folded into -1, the same answer as for a missing unit or
// row, so the range tests built on this fail without a check of their own.
int32_t UnitTypeCode(int32_t unit) {
  const BattleUnitRecord* record = GetUnitRecord(unit);
  if (record == nullptr) return -1;
  const CharacterRecord* row = GetCharacterRecord(GetCharacterTable(), record->masterRow);
  if (row == nullptr || row->typeCode < 0 || row->typeCode > 254) return -1;
  return row->typeCode;
}

// Two pi is also what the runtime record holds as "no turn limit", so a class outside the list, or
// a null record, reads as unrestricted.
float ArcOrNone(const UnitRuntimeRecord* record, std::initializer_list<int32_t> classes, float arc) {
  if (record == nullptr) return hxgl::kTwoPi;
  for (const int32_t c : classes) {
    if (record->kindByte == c) return arc;
  }
  return hxgl::kTwoPi;
}

// The escort record that is army `army`'s slot; null outside 100..139.
const EscortRecord* ArmySlotOf(int32_t army) {
  const BattleSimBlock* block = GetBattleSimBlock();
  if (block == nullptr || army < kFirstSlotArmy || army >= kFirstSlotArmy + kSlotArmies) return nullptr;
  return &block->escorts.records[army - kFirstSlotArmy];
}

// The none value lies outside 100..139, so ArmySlotOf turns it into a null slot.
int32_t ArmyOfUnit(const UnitRuntimeRecord* record) {
  const ArmyAiRecord* ai = ArmyAiOf(record);
  return ai != nullptr ? ai->army : kBattleNoArmy;
}

// The bit is looked up in flags2, not flags, and an inactive record fails whatever its bits say.
bool IsActiveWithSecondFlag(const UnitRuntimeRecord* record, uint32_t bit) {
  return IsActive(record) && (record->flags2 & bit) != 0;
}

}  // namespace

// ------------------------------------------------------ target and flag tests

bool IsTargetActive(const UnitRuntimeRecord* record) { return record != nullptr && IsActive(record->target); }

// This and the tests below look at the record passed in, not at the unit it targets. Bit 0 is
// kUnitRuntimeHoldsGroupTarget.
bool TargetFlagBit0(const UnitRuntimeRecord* record) { return IsActiveWithSecondFlag(record, 1u << 0); }
bool TargetFlagBit2(const UnitRuntimeRecord* record) { return IsActiveWithSecondFlag(record, 1u << 2); }
bool TargetFlagBit3(const UnitRuntimeRecord* record) { return IsActiveWithSecondFlag(record, 1u << 3); }
bool TargetFlagBit8(const UnitRuntimeRecord* record) { return IsActiveWithSecondFlag(record, 1u << 8); }
bool TargetFlagBit9(const UnitRuntimeRecord* record) { return IsActiveWithSecondFlag(record, 1u << 9); }
bool TargetFlagBit10(const UnitRuntimeRecord* record) { return IsActiveWithSecondFlag(record, 1u << 10); }
bool TargetFlagBit12(const UnitRuntimeRecord* record) { return IsActiveWithSecondFlag(record, 1u << 12); }

// The target only has to be active; the role is read from the record itself. Role 4 with an active
// target gives 93, while role 3, or role 4 without an active target, gives 0.
int32_t GetTargetRoleCode(const UnitRuntimeRecord* record) {
  if (!IsTargetActive(record)) return 0;
  if (RoleIn(record, {0, 5, 8, 10, 11})) return 72;
  if (RoleIn(record, {1, 4})) return 93;
  if (RoleIn(record, {7, 12})) return 101;
  return 0;
}

// --------------------------------------------------------------- unit records

int32_t GetTargetUnitValue(const UnitRuntimeRecord* record) {
  // Reads the record's own unit, not its target's. A 0 can mean a missing unit as well as a stored
  // 0.
  const BattleUnitRecord* unit = UnitRecordOf(record);
  return unit != nullptr ? unit->word30 : 0;
}

int32_t GetTargetUnitSide(const UnitRuntimeRecord* record) {
  const BattleUnitRecord* unit = UnitRecordOf(record);
  return unit != nullptr ? unit->side : kBattleNoSide;
}

// False also when either unit record is missing, so a false answer does not prove that the two
// share a side.
bool UnitSideDiffers(const UnitRuntimeRecord* a, const UnitRuntimeRecord* b) {
  const BattleUnitRecord* first = UnitRecordOf(a);
  const BattleUnitRecord* second = UnitRecordOf(b);
  return first != nullptr && second != nullptr && first->side != second->side;
}

// The floor is applied on writing: 0.5 is stored as 1, 250 as 250.
void SetUnitMaxStrength(int32_t unit, float value) {
  BattleUnitRecord* record = GetUnitRecord(unit);
  if (record == nullptr) return;
  // A maximum below 1 (or not a number) would divide the strength ratios
  // by zero.
  record->maximumStrength = value >= 1.0f ? value : 1.0f;
}

// Class byte 5 gives 2000; other classes and a null record give -1, which callers must tell apart
// from a real range.
float GetUnitRangeParam(const UnitRuntimeRecord* record) {
  constexpr int32_t kLongReachClass = 5;
  return record != nullptr && record->kindByte == kLongReachClass ? 2000.0f : -1.0f;
}

// Minus 45 degrees in radians for classes 1, 7 and 8. The fallback is positive, so the sign
// differs between the two answers.
float GetUnitArcParamA(const UnitRuntimeRecord* record) { return ArcOrNone(record, {1, 7, 8}, -0.7853982f); }

// 27 degrees in radians; class 20 is listed here but not in the arc above.
float GetUnitArcParamB(const UnitRuntimeRecord* record) { return ArcOrNone(record, {1, 7, 8, 20}, 0.47123888f); }

// The player argument is a player number, not a unit index; playerUnit translates it after the
// range check against playerCount.
bool IsUnitTargetingPlayer(int32_t unit, int32_t player) {
  const BattleSimServices& services = GetBattleSimServices();
  if (player < 0 || player >= services.playerCount()) return false;
  const BattleUnitRecord* record = GetUnitRecord(unit);
  // A unit without a valid group or side, or already defeated, is refused before its runtime
  // record is consulted, so a leftover target link does not count.
  if (record == nullptr || !InRange(record->group, 0, kBattleGroups - 1) || !IsSide(record->side) ||
      (record->flags & kUnitFlagDefeated) != 0) {
    return false;
  }
  const UnitRuntimeRecord* runtime = GetUnitRuntimeRecord(unit);
  if (runtime == nullptr || runtime->target == nullptr) return false;
  return IsUnitTargetingUnit(runtime, services.playerUnit(player));
}

// Compares unit indices rather than record pointers; an index outside the battle's units is
// refused first.
bool IsUnitTargetingUnit(const UnitRuntimeRecord* record, int32_t unit) {
  return record != nullptr && record->target != nullptr && InRange(unit, 0, kBattleUnits - 1) &&
         record->target->unit == unit;
}

bool IsUnitActorModeAtLeast(const UnitRuntimeRecord* record, uint32_t n) {
  if (record == nullptr || !InRange(record->unit, 0, kSimUnits - 1)) return false;
  // The comparison is unsigned, so a mode of -1 would count as 4294967295 and pass for any n.
  return static_cast<uint32_t>(GetBattleSimServices().actorMode(record->unit)) >= n;
}

// Turns the mount index into its actor index: mount 3 gives actor 153. A mount byte of kSimMounts
// or more gives -1.
int32_t GetUnitLink(int32_t unit) {
  const UnitRuntimeRecord* record = GetUnitRuntimeRecord(unit);
  if (record == nullptr || record->mount >= kSimMounts) return -1;
  return kFirstMountActor + record->mount;
}

void MarkUnitRuntime80000(int32_t unit) {
  UnitRuntimeRecord* record = GetUnitRuntimeRecord(unit);
  // An inactive record is left unmarked. ResetUnitRuntimeRecord clears the mark along with the
  // other flags.
  if (IsActive(record)) record->flags |= kUnitRuntimeMarked;
}

bool IsUnitTypeCode184To197(int32_t unit) {
  const int32_t code = UnitTypeCode(unit);
  return code >= 184 && code <= 197;
}

// Codes 205 to 207 fall in the gap between the two ranges; 205 has its own test below.
bool IsUnitTypeCode198To204Or208To217(int32_t unit) {
  const int32_t code = UnitTypeCode(unit);
  return (code >= 198 && code <= 204) || (code >= 208 && code <= 217);
}

bool IsUnitTypeCode205(int32_t unit) { return UnitTypeCode(unit) == 205; }

bool IsUnitTypeCode183(int32_t unit) { return UnitTypeCode(unit) == 183; }

// Differs from IsUnitUsable in its route: it starts from the group AI record the unit is linked
// to, not from the battle unit's group, and also needs the group and army AI records to be active.
bool IsHostGroupArmyActive(const UnitRuntimeRecord* record) {
  constexpr uint8_t kGroupGone = kGroupOut | kGroupEmpty;
  if (record == nullptr) return false;
  // An inactive record passes without any group or army, while a null one has already failed.
  if (!IsActive(record)) return true;
  const GroupAiRecord* host = record->group;
  if (host == nullptr || (host->flags & kGroupAiActive) == 0) return false;
  const BattleGroupRecord* group = GetGroupRecord(host->group);
  // Either the out or the empty bit is enough to fail the group.
  if (group == nullptr || !InRange(group->army, 0, kBattleArmies - 1) || (group->flags & kGroupGone) != 0) {
    return false;
  }
  return host->army != nullptr && (host->army->flags & kArmyAiActive) != 0;
}

// --------------------------------------------------------- action kinds, roles

bool IsActionKindSetA(const UnitRuntimeRecord* record) {
  return KindIn(record, {17, 18, 19, 30, 39, 47, 48, 64, 65, 85});
}

bool IsActionKindSetB(const UnitRuntimeRecord* record) { return KindIn(record, {10, 11, 12, 35}); }

bool IsActionKindSetC(const UnitRuntimeRecord* record) { return KindIn(record, {7, 136}); }

bool IsActionKindSetD(const UnitRuntimeRecord* record) {
  return KindIn(record, {14, 15, 16, 37, 43, 44, 45, 57, 58, 59});
}

bool IsActionKindSetE(const UnitRuntimeRecord* record) { return KindIn(record, {33, 34, 46, 52, 56}); }

bool IsActionKindSetF(const UnitRuntimeRecord* record) {
  // These kinds count without an army. Kinds 83, 84, 107 and 108 need the army AI flag below, so
  // kind 83 with no army link answers false.
  if (KindIn(record, {8, 20, 21, 22, 25, 26, 27, 32, 40, 41, 42, 53, 54, 55, 60, 79, 80, 89})) return true;
  const ArmyAiRecord* ai = ArmyAiOf(record);
  return ai != nullptr && (ai->flags & kArmyAiHoldsGuard) != 0 && KindIn(record, {83, 84, 107, 108});
}

// Maps a role to a behaviour kind; 137 is the record's own "no kind" value. Roles 17, 20 and 21
// lie between mapped ones but have no kind.
int32_t RoleCodeForAction(const UnitRuntimeRecord* record) {
  constexpr int32_t kNoKind = 137;
  if (record == nullptr) return kNoKind;
  if (record->role == 13) return 43;
  if (RoleIn(record, {14, 15, 16, 18, 19})) return 44;
  if (record->role == 22) return 45;
  return kNoKind;
}

bool IsRoleWithArmyType16(const UnitRuntimeRecord* record) {
  // The same seven roles that RoleCodeForAction maps to a kind.
  return RoleIn(record, {13, 14, 15, 16, 18, 19, 22}) && ArmyOrderOf(record) == 16;
}

bool IsRoleWithArmyType17(const UnitRuntimeRecord* record) {
  // A continuous range here, so roles 17, 20 and 21 pass too, unlike in the order 16 test.
  return record != nullptr && record->role >= 13 && record->role <= 22 && ArmyOrderOf(record) == 17;
}

bool IsRoleInSetWhenFlagged(const UnitRuntimeRecord* record) {
  const ArmyAiRecord* ai = ArmyAiOf(record);
  return ai != nullptr && (ai->flags & kArmyAiHoldsGuard) != 0 && RoleIn(record, {0, 7, 11, 12});
}

bool IsRole3ArmyReady(const UnitRuntimeRecord* record) {
  constexpr int32_t kUnreadyState = 10;
  const ArmyAiRecord* ai = ArmyAiOf(record);
  if (ai == nullptr || record->role != 3) return false;
  // Any state but 10 is ready. In state 10 the target army must be one that has a slot: 120
  // passes, 50 does not.
  return ai->state != kUnreadyState || InRange(ai->stateTargetArmy, kFirstSlotArmy, kFirstSlotArmy + kSlotArmies - 1);
}

bool IsNodeStrongAndFree(const UnitRuntimeRecord* record) {
  constexpr int32_t kType9Order = 9;
  constexpr uint32_t kArmyAiNodeBusy = 0x2000000u;
  const ArmyAiRecord* ai = ArmyAiOf(record);
  if (ai == nullptr) return false;
  // A node byte past the table, such as the none value, is replaced by 0, so such a unit is judged
  // by node 0's area.
  const BattleRouteNodeRecord* node = GetRouteNodeRecord(record->node < kBattleRouteNodes ? record->node : 0);
  if (node == nullptr || node->area >= kBattleAreas) return false;
  // A null target is not actor bound, so a unit without a target goes on to the army tests.
  if (IsTargetActorBound(record->target)) return false;
  return ai->order != kType9Order && (ai->flags & kArmyAiNodeBusy) == 0;
}

bool IsType9Unflagged(const UnitRuntimeRecord* record) {
  constexpr int32_t kType9Order = 9;
  const ArmyAiRecord* ai = ArmyAiOf(record);
  // This bit is read from the unit's flags; kArmyAiHoldsGuard has the same value but belongs to
  // the army AI record's flags.
  return ai != nullptr && ai->order == kType9Order && (record->flags & kUnitExemptFromType9) == 0;
}

// ------------------------------------------------------- army slots, planes

bool IsArmySlotClosed(const UnitRuntimeRecord* record) {
  // An army without a slot counts as closed, as does a slot of kind 0 whatever its progress.
  const EscortRecord* slot = ArmySlotOf(ArmyOfUnit(record));
  return slot == nullptr || slot->kind == 0 || slot->progress >= kSlotFull;
}

bool IsArmySlotOpenOr17(const UnitRuntimeRecord* record) {
  const EscortRecord* slot = ArmySlotOf(ArmyOfUnit(record));
  if (slot == nullptr) return false;
  if (slot->kind != 0 && slot->progress < kSlotFull) return true;
  // Order 17 passes even with a full or kind 0 slot, so this test and IsArmySlotClosed can both be
  // true for one unit.
  return ArmyOrderOf(record) == 17;
}

// Writes into the table handed in, not the simulation block's own. Armies outside 100..139 are
// ignored, because the index would leave the records.
void SetArmySlotEntry(int32_t army, EscortTable* table, bool force) {
  if (table == nullptr || army < kFirstSlotArmy || army >= kFirstSlotArmy + kSlotArmies) return;
  EscortRecord& slot = table->records[army - kFirstSlotArmy];
  const BattleArmyRecord* record = GetArmyRecord(army);
  const CharacterRecord* row =
      record != nullptr ? GetCharacterRecord(GetCharacterTable(), record->masterRow) : nullptr;
  // A missing army record or master row counts as not held, so the slot then opens full.
  const bool held = row != nullptr && (GetCharacterFlagByte(row, CHARACTER_CLASS_FLAGS) & kRowSlotHeld) != 0;
  // Full means kind 2 with progress 100, which IsArmySlotClosed reports as closed; the held case
  // starts at kind 1 with progress 0 and reads as open. Force overrides the held bit.
  if (force || !held) {
    slot.kind = 2;
    slot.progress = kSlotFull;
  } else {
    slot.kind = 1;
    slot.progress = 0;
  }
  slot.startWord = 0;
  slot.army = army;
}

// Counts the side's active units in a square of 21 by 21 coarse cells centred on the given cell,
// walking the hash bucket of each cell.
int32_t CountSideUnitsNear(int32_t cellX, int32_t cellZ, const UnitBucketTable& buckets, int32_t side) {
  constexpr int32_t kReach = 10;
  constexpr int32_t kCoarseCells = 512;
  constexpr int32_t kBucketsPerAxis = 16;
  if (!IsSide(side)) return 0;
  // The window in 64 bits, so that a cell near the 32-bit limits does not
  // wrap into the battlefield; a window wholly outside it is empty.
  const auto clampCell = [](int64_t cell) {
    return static_cast<int32_t>(std::clamp<int64_t>(cell, 0, kCoarseCells - 1));
  };
  const int64_t x0 = int64_t{cellX} - kReach;
  const int64_t z0 = int64_t{cellZ} - kReach;
  // Has to come before the clamping: for cell -50 the window is -60..-40, which would clamp to
  // 0..0 and count the edge cells. Cell 5 gives -5..15 and is cut to 0..15.
  if (x0 + 2 * kReach < 0 || z0 + 2 * kReach < 0 || x0 >= kCoarseCells || z0 >= kCoarseCells) return 0;
  int32_t count = 0;
  for (int32_t z = clampCell(z0); z <= clampCell(z0 + 2 * kReach); ++z) {
    for (int32_t x = clampCell(x0); x <= clampCell(x0 + 2 * kReach); ++x) {
      // Cells 16 apart share a bucket, so x 3 and x 19 lead to the same chain when z is equal. The
      // head itself holds no unit to count; the walk begins at its next link.
      const UnitBucketNode& head = buckets.heads[(z % kBucketsPerAxis) * kBucketsPerAxis + (x % kBucketsPerAxis)];
      int32_t steps = 0;
      // The step limit ends the walk after as many nodes as there are units, even if the chain
      // loops.
      for (const UnitBucketNode* node = head.next; node != nullptr && steps < kSimUnits; node = node->next, ++steps) {
        const UnitRuntimeRecord* record = node->record;
        // InitUnitRuntime sets the re-evaluate bit, so a unit just set up is left out until that
        // bit is cleared.
        if (!IsActive(record) || (record->flags & kUnitRuntimeReevaluate) != 0) continue;
        int32_t recordX = 0;
        int32_t recordZ = 0;
        WorldToCoarseCell(record->position, &recordX, &recordZ);
        // The exact cell match sorts out units from other cells in a shared bucket. It also keeps
        // a unit from being counted twice, since the window is wider than 16 cells and visits some
        // buckets again.
        if (recordX == x && recordZ == z && GetTargetUnitSide(record) == side) ++count;
      }
    }
  }
  return count;
}

// Cells are packed row by row, eight to a byte with the lowest bit first: cell number 13 is bit 5
// of byte 1, mask 0x20. Being set in either of the two cell sets is enough.
bool TestVisibilityBit(int32_t row, int32_t column, const BattleSimBlock& block) {
  if (!InRange(row, 0, kBattleGridSide - 1) || !InRange(column, 0, kBattleGridSide - 1)) return false;
  const int32_t n = row * kBattleGridSide + column;
  const uint8_t mask = static_cast<uint8_t>(1u << (n % 8));
  return (block.cellSets[0][n / 8] & mask) != 0 || (block.cellSets[1][n / 8] & mask) != 0;
}
