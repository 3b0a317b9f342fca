/*
 * Answers small questions about battle records and makes small changes to them, so that callers
 * need no null or range checks of their own. The tests walk from a unit to its group and on to
 * that group's army, and a missing step ends in false. The context forms reduce to the unit forms,
 * and those share the bit test and the walk helpers. Posts turn a unit or mount index into an
 * actor index and pass on the actor's answer. Nothing here takes a lock or keeps state between
 * calls.
 */
#include "game/battle/sim/record_operations.h"

#include "engine/core/math/math_constants.h"
#include "game/actor/core/act_module_action_base.h"
#include "game/battle/mode/battle_none_values.h"
#include "game/battle/sim/army_ai_record.h"
#include "game/battle/sim/battle_sim_block.h"
#include "game/battle/sim/group_ai_record.h"
#include "game/battle/sim/mount_record.h"
#include "game/battle/sim/unit_runtime_record.h"
#include "game/battle/sim/unit_runtime_setup.h"

namespace {

// The mounts' actors follow the units' in the actor table.
// Second flag word bit 15: the unit takes no event 15 (the gated post
// answers yes for it).
constexpr int32_t kUnitGatedEventBit = 15;
constexpr int32_t kGatedEvent = 15;
constexpr int32_t kFallbackFirstEvent = 5;
constexpr int32_t kFallbackSecondEvent = 39;
constexpr int32_t kMountEvent = 0;
// The unit's first flag word bit 22 keeps the army's state 4 from holding.
constexpr int32_t kUnitArmyState4Exempt = 22;
// The group's flag bit 10 keeps its army's state 4 from holding.
constexpr int32_t kGroupArmyState4Exempt = 10;
constexpr uint32_t kGroupAiFlag2 = 0x2u;
constexpr uint32_t kGroupAiFlag40000 = 0x40000u;
constexpr uint32_t kMountTurnBits = kMountKeepTurnTarget | kMountKeepPadBits;

// Shifting a 32-bit word by a negative amount or by 32 or more is undefined in C++, so such a bit
// is answered as clear before the shift is made.
bool HasBit(uint32_t word, int32_t bit) { return bit >= 0 && bit < 32 && ((word >> bit) & 1u) != 0; }

bool IsActiveUnit(const UnitRuntimeRecord* record) {
  return record != nullptr && (record->flags & kUnitRuntimeActive) != 0;
}

const UnitRuntimeRecord* ContextUnit(const BehaviourContext* context) {
  return context != nullptr ? context->current : nullptr;
}

// A result that is not null proves that the record and its group are not null either, so callers
// may read the record after testing the army alone.
const ArmyAiRecord* HostArmyOf(const UnitRuntimeRecord* record) {
  return record != nullptr && record->group != nullptr ? record->group->army : nullptr;
}

const ArmyAiRecord* GroupArmyOf(const GroupAiRecord* record) {
  return record != nullptr ? record->army : nullptr;
}

}  // namespace

// --------------------------------------------------------- actor event posts

bool PostUnitActorEvent(const UnitRuntimeRecord* record, int32_t code) {
  // The unit number is used directly as the actor index, and mount actors start right after the
  // units, so a number of 150 would reach the first mount instead of failing.
  if (record == nullptr || record->unit < 0 || record->unit >= kSimUnits) return false;
  return QueryActorActionState(record->unit, code);
}

bool PostContextActorEvent(const BehaviourContext* context, int32_t code) {
  return PostUnitActorEvent(ContextUnit(context), code);
}

bool PostUnitActorEventWithFallback(const UnitRuntimeRecord* record) {
  // The second event is posted only after the first is refused, so a unit never takes both in one
  // call.
  return PostUnitActorEvent(record, kFallbackFirstEvent) || PostUnitActorEvent(record, kFallbackSecondEvent);
}

bool PostUnitActorEventGated(const UnitRuntimeRecord* record) {
  if (record == nullptr) return false;
  // A true answer here means the caller should go on as if the event had been taken; it cannot
  // tell this from a real post.
  if (HasBit(record->flags2, kUnitGatedEventBit)) return true;
  return PostUnitActorEvent(record, kGatedEvent);
}

bool PostMountActorEvent(const MountRecord* record) {
  if (record == nullptr || record->mount < 0 || record->mount >= kSimMounts) return false;
  // Mount 0 posts to actor 150 and mount 149 to actor 299.
  return QueryActorActionState(kFirstMountActor + record->mount, kMountEvent);
}

// ------------------------------------------------------- unit runtime tests

bool TestUnitFlagBit(const UnitRuntimeRecord* record, int32_t bit) {
  return record != nullptr && HasBit(record->flags, bit);
}

bool TestUnitFlag2Bit(const UnitRuntimeRecord* record, int32_t bit) {
  return record != nullptr && HasBit(record->flags2, bit);
}

bool TestActiveUnitFlag2Bit(const UnitRuntimeRecord* record, int32_t bit) {
  // An inactive record may still hold old bits in its second word, so the active bit is asked
  // first.
  return IsActiveUnit(record) && HasBit(record->flags2, bit);
}

void SetUnitFlag11(UnitRuntimeRecord* record) {
  if (record != nullptr) record->flags |= kUnitRuntimeFlag11;
}

bool IsUnitRole(const UnitRuntimeRecord* record, int32_t role) { return record != nullptr && record->role == role; }

bool IsUnitKind(const UnitRuntimeRecord* record, int32_t kind) { return record != nullptr && record->kind == kind; }

bool IsContextUnitRole(const BehaviourContext* context, int32_t role) { return IsUnitRole(ContextUnit(context), role); }

bool IsContextUnitKind(const BehaviourContext* context, int32_t kind) { return IsUnitKind(ContextUnit(context), kind); }

bool HasUnitTarget(const UnitRuntimeRecord* record) { return record != nullptr && record->target != nullptr; }

bool IsHostGroupState(const UnitRuntimeRecord* record, int32_t state) {
  // A unit without a group passes a null group on, and the group test answers false for it.
  return record != nullptr && IsGroupAiState(record->group, state);
}

bool TestHostGroupFlagBit(const UnitRuntimeRecord* record, int32_t bit) {
  return record != nullptr && TestGroupAiFlagBit(record->group, bit);
}

// ---------------------------------------------------------------- army AI

bool IsHostArmyOrder(const UnitRuntimeRecord* record, int32_t order) {
  const ArmyAiRecord* ai = HostArmyOf(record);
  return ai != nullptr && ai->order == order;
}

bool IsContextArmyOrder(const BehaviourContext* context, int32_t order) {
  return IsHostArmyOrder(ContextUnit(context), order);
}

bool IsHostArmyState4Unmarked(const UnitRuntimeRecord* record) {
  const ArmyAiRecord* ai = HostArmyOf(record);
  // The unit's flags are read last, when the army found has already shown that the record exists.
  return ai != nullptr && ai->state == 4 && !HasBit(record->flags, kUnitArmyState4Exempt);
}

bool IsHostArmyFlag11OrKind6(const UnitRuntimeRecord* record) {
  const ArmyAiRecord* ai = HostArmyOf(record);
  if (ai == nullptr) return false;
  // A unit of kind 6 still answers false when it has no army, because the return above comes
  // first.
  return HasBit(ai->flags, 11) || record->kind == 6;
}

bool TestHostArmyFlagBit(const UnitRuntimeRecord* record, int32_t bit) {
  const ArmyAiRecord* ai = HostArmyOf(record);
  return ai != nullptr && HasBit(ai->flags, bit);
}

// --------------------------------------------------------------- group AI

bool TestGroupAiFlagBit(const GroupAiRecord* record, int32_t bit) {
  return record != nullptr && HasBit(record->flags, bit);
}

bool HasGroupAiFlag2Or40000(const GroupAiRecord* record) {
  return record != nullptr && (record->flags & (kGroupAiFlag2 | kGroupAiFlag40000)) != 0;
}

bool IsGroupAiState(const GroupAiRecord* record, int32_t state) { return record != nullptr && record->state == state; }

bool IsGroupAiStateHolding(const GroupAiRecord* record) {
  // Only these three state values count as holding; a new holding state has to be added here by
  // hand.
  return record != nullptr && (record->state == 4 || record->state == 7 || record->state == 9);
}

bool IsGroupArmyOrder(const GroupAiRecord* record, int32_t order) {
  const ArmyAiRecord* ai = GroupArmyOf(record);
  return ai != nullptr && ai->order == order;
}

bool IsGroupArmyState(const GroupAiRecord* record, int32_t state) {
  const ArmyAiRecord* ai = GroupArmyOf(record);
  return ai != nullptr && ai->state == state;
}

bool IsGroupArmyState12Or13(const GroupAiRecord* record) {
  return IsGroupArmyState(record, 12) || IsGroupArmyState(record, 13);
}

bool IsGroupArmyPolicy(const GroupAiRecord* record, int32_t policy) {
  const ArmyAiRecord* ai = GroupArmyOf(record);
  return ai != nullptr && ai->policy == policy;
}

bool IsGroupArmyState4Unmarked(const GroupAiRecord* record) {
  // The state test is false for a null group, and the short circuit then keeps the flags from
  // being read.
  return IsGroupArmyState(record, 4) && !HasBit(record->flags, kGroupArmyState4Exempt);
}

bool TestGroupArmyFlagBit(const GroupAiRecord* record, int32_t bit) {
  const ArmyAiRecord* ai = GroupArmyOf(record);
  return ai != nullptr && HasBit(ai->flags, bit);
}

bool IsGroupArmyFlag11OrOrder9(const GroupAiRecord* record) {
  return TestGroupArmyFlagBit(record, 11) || IsGroupArmyOrder(record, 9);
}

bool IsActiveGroupArmyState10(int32_t group) {
  const GroupAiRecord* record = GetGroupAiRecord(group);
  // The active bit is tested here because a record is fetched by index, and an inactive one may
  // still point to an army.
  return record != nullptr && (record->flags & kGroupAiActive) != 0 && IsGroupArmyState(record, 10);
}

bool TestArmyAiFlag1(int32_t army) {
  const ArmyAiRecord* record = GetArmyAiRecord(army);
  return record != nullptr && HasBit(record->flags, 1);
}

// ----------------------------------------------------------------- mounts

bool IsMountState(const MountRecord* record, int32_t state) { return record != nullptr && record->state == state; }

bool IsMountState2Or3(const MountRecord* record) {
  return record != nullptr && (record->state == 2 || record->state == 3);
}

bool IsMountState6Or9To12(const MountRecord* record) {
  // State 6 stands alone; 7 and 8 are left out, and 9 and 12 are both included.
  return record != nullptr && (record->state == 6 || (record->state >= 9 && record->state <= 12));
}

bool TestMountFlagBit(const MountRecord* record, int32_t bit) { return record != nullptr && HasBit(record->flags, bit); }

void SetMountStateDone(MountRecord* record) {
  if (record != nullptr) record->flags |= kMountStateDone;
}

bool IsMountStrained(const MountRecord* record) { return record != nullptr && record->strain >= 3; }

void CancelMountTurn(MountRecord* record) {
  if (record == nullptr) return;
  // The angle, its two flag bits and both pad words are cleared together, so that no kept pad
  // input outlives the turn it belonged to. The settled turn target is left as it was.
  record->turnTarget = hxgl::kTwoPi;
  record->flags &= ~kMountTurnBits;
  record->padWords[0] = 0;
  record->padWords[1] = 0;
}

uint32_t MountTicksSinceStamp(const MountRecord* record, uint32_t tick) {
  // Unsigned subtraction stays right when the tick counter wraps: stamp 0xFFFFFFF0 and tick 0x10
  // give 0x20, or 32 ticks.
  return record != nullptr ? tick - record->stateEnteredAt : 0;
}

void StampMountState(MountRecord* record, uint32_t tick) {
  if (record != nullptr) record->stateEnteredAt = tick;
}

void DropMountOfInactiveUnit(MountRecord* record) {
  if (record == nullptr) return;
  const UnitRuntimeRecord* served = GetUnitRuntimeRecord(record->ownerUnit);
  // Only a record that exists and is inactive frees the mount, so one that already has no owner
  // passes through unchanged.
  if (served != nullptr && (served->flags & kUnitRuntimeActive) == 0) record->ownerUnit = kBattleNoUnit;
}

// ------------------------------------------------------------ cell planes

void SetCellPlaneBit(BattleSimBlock* block, int32_t plane, int32_t row, int32_t column, bool on) {
  if (block == nullptr || plane < 0 || plane > 1) return;
  if (row < 0 || row >= kSimGridSide || column < 0 || column >= kSimGridSide) return;
  // Row 1, column 3 gives n = 131, which is byte 16 and mask 0x08. IsMarked in the route node
  // cells reads the same layout with z as the row, so the two must change together.
  const int32_t n = row * kSimGridSide + column;
  const auto mask = static_cast<uint8_t>(1u << (n % 8));
  uint8_t& byte = block->cellSets[plane][n / 8];
  // Integer promotion widens the operands to int, hence the casts back to a byte; the other seven
  // cells of the byte keep their bits.
  byte = on ? static_cast<uint8_t>(byte | mask) : static_cast<uint8_t>(byte & ~mask);
}
