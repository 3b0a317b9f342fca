/*
 * Two separate services for units: gather slots, in which members of a group assemble against an
 * anchor unit, and a 16 by 16 table of linked lists that sorts units by ground position.
 * StepGatherSlot takes a slot from gathering to started and finally back to free through
 * ResetGatherSlot, judging by its timer, its members and its anchor. The two finders look up a
 * group's slot or a free one that has aged enough. RebucketUnit relinks a unit under the bucket
 * GetUnitBucket computes, and has to be called again after a move for the lists to stay true.
 */
#include "game/battle/behaviour/gather_slots.h"

#include <cmath>

#include "game/actor/core/actor_queries.h"
#include "game/battle/mode/battle_data_block.h"
#include "game/battle/sim/battle_sim_block.h"

namespace {

constexpr float kGatherAnchorArrived = 1000.0f;
constexpr int32_t kGatherSlotKind0 = 0;
constexpr int32_t kGatherSlotKind1 = 1;
constexpr uint8_t kGatherCategoryKind0 = 2;
constexpr uint8_t kGatherCategoryOther = 1;
constexpr int32_t kGatherStartArrivedKind1 = 3;
constexpr float kBucketCellSize = 250.0f;
constexpr int32_t kBucketsPerAxis = 16;

// A member counts only while it is active, still in the slot's group and of the category the kind
// asks for: 2 for kind 0, 1 for the others.
bool IsGatherMemberValid(const GatherSlot& slot, int32_t member) {
  const UnitRuntimeRecord* record = GetUnitRuntimeRecord(member);
  if (record == nullptr || (record->flags & kUnitRuntimeActive) == 0) return false;
  if (record->group == nullptr || record->group->group != slot.group) return false;
  const uint8_t category = slot.kind == kGatherSlotKind0 ? kGatherCategoryKind0 : kGatherCategoryOther;
  return record->officerCategory == category;
}

bool IsAnchorDefeated(int32_t anchor) {
  const BattleUnitRecord* unit = GetUnitRecord(anchor);
  return unit != nullptr && (unit->flags & kUnitFlagDefeated) != 0;
}

void StartGatherSlot(GatherSlot* slot) {
  slot->started = 1;
  // The timer restarts so that the started limit is measured from the start and not from the
  // opening of the slot.
  slot->timer = 0;
}

// The 250-unit cell index of a coordinate, truncated toward zero; a value
// that is not a number or lies far outside any world reads as cell 0.
int32_t BucketCellIndex(float value) {
  const float cell = value / kBucketCellSize;
  // Written as a negated comparison because NaN fails every comparison. The bound also keeps the
  // cast below within the range of int32_t, outside which it is undefined.
  if (!(std::fabs(cell) < 1.0e9f)) return 0;
  return static_cast<int32_t>(cell);
}

}  // namespace

// --------------------------------------------------------------- gather slots

void StepGatherSlot(GatherSlot* slot, int32_t frameTicks) {
  if (slot == nullptr) return;
  // The timer runs before the group test, so free slots age too; FindAgedFreeGroupSlot depends on
  // that.
  slot->timer += static_cast<uint32_t>(frameTicks > 0 ? frameTicks : 0);
  if (slot->group < 0 || slot->group >= kBattleNoGroup) return;
  if (slot->anchorUnit < 0 || slot->anchorUnit >= kBattleNoUnit || IsAnchorDefeated(slot->anchorUnit)) {
    ResetGatherSlot(slot);
    return;
  }
  for (int32_t& member : slot->members) {
    if (member == kBattleNoUnit || IsGatherMemberValid(*slot, member)) continue;
    member = kBattleNoUnit;
    // Keeps the count from being lowered below zero when it disagrees with the member list.
    if (slot->memberCount == 0) continue;
    if (--slot->memberCount == 0) {
      // Return at once: the reset has released the slot, and the tests below are for one in use.
      ResetGatherSlot(slot);
      return;
    }
  }
  if (slot->started != 0) {
    const uint32_t limit = slot->kind == kGatherSlotKind0 ? kGatherStartedLimitKind0 : kGatherStartedLimit;
    if (slot->timer > limit || slot->memberCount == 0) ResetGatherSlot(slot);
    return;
  }
  if (slot->memberCount == 0) return;
  // For kind 1 the gathering is called off when the anchor comes within 1000 of the meeting point
  // on the ground plane, height ignored.
  if (slot->kind == kGatherSlotKind1 && ActorAt(slot->anchorUnit) != nullptr) {
    const hxgl::S_VECTOR4* anchor = GetActorPosition(slot->anchorUnit);
    const float d = std::hypot(anchor->x - slot->meetingPoint.x, anchor->z - slot->meetingPoint.z);
    if (d < kGatherAnchorArrived) {
      ResetGatherSlot(slot);
      return;
    }
  }
  int32_t arrived = 0;
  for (const uint8_t flag : slot->arrived) arrived += flag != 0 ? 1 : 0;
  // With every place arrived the slot starts without waiting for the timer.
  if (arrived == kSimGatherMembers) {
    StartGatherSlot(slot);
    return;
  }
  if (slot->timer <= kGatherWaitLimit) return;
  // Once the wait is over a partial gathering may do: two arrivals start a kind 0 slot but reset a
  // kind 1 slot, which needs three.
  const int32_t needed = slot->kind == kGatherSlotKind1 ? kGatherStartArrivedKind1 : 1;
  if (arrived >= needed) {
    StartGatherSlot(slot);
  } else {
    ResetGatherSlot(slot);
  }
}

void StepGatherSlot(BattleSimBlock* block, int32_t slot, int32_t frameTicks) {
  if (block == nullptr || slot < 0 || slot >= kSimGatherSlots) return;
  StepGatherSlot(&block->behaviour.gatherSlots[slot], frameTicks);
}

GatherSlot* FindGroupSlotByKey(BehaviourContext* context, int32_t group, int32_t key) {
  // A free slot holds group 600: asking for that group finds nothing.
  if (context == nullptr || group < 0 || group >= kBattleNoGroup) return nullptr;
  for (GatherSlot& slot : context->gatherSlots) {
    if (slot.group == group && slot.kind == key) return &slot;
  }
  return nullptr;
}

GatherSlot* FindAgedFreeGroupSlot(BehaviourContext* context) {
  if (context == nullptr) return nullptr;
  for (GatherSlot& slot : context->gatherSlots) {
    // Compared unsigned: a damaged negative group names no group either, so
    // its slot is free. A slot released less than a second ago is not
    // taken again yet: its last members may still be walking away.
    if (static_cast<uint32_t>(slot.group) >= static_cast<uint32_t>(kBattleNoGroup) && slot.timer >= kGatherFreeAge) {
      return &slot;
    }
  }
  return nullptr;
}

// ---------------------------------------------------------------- unit buckets

int32_t GetUnitBucket(const UnitRuntimeRecord* record) {
  // Inactive and missing units go to bucket 0, which also holds active units, so a reader of that
  // list has to check the flag.
  if (record == nullptr || (record->flags & kUnitRuntimeActive) == 0) return 0;
  // The unsigned cast makes negative cells wrap: -1 becomes 15. At x 1000 and z -300 the cells are
  // 4 and -1, giving bucket 15 * 16 + 4 = 244. The pattern repeats every 4000 units, so one bucket
  // can hold units far apart.
  const uint32_t x = static_cast<uint32_t>(BucketCellIndex(record->position.x)) % kBucketsPerAxis;
  const uint32_t z = static_cast<uint32_t>(BucketCellIndex(record->position.z)) % kBucketsPerAxis;
  return static_cast<int32_t>(z * kBucketsPerAxis + x);
}

void UnlinkUnitBucket(int32_t unit, UnitBucketTable* table) {
  if (table == nullptr || unit < 0 || unit >= kSimUnits) return;
  UnitBucketNode* node = &table->units[unit];
  // The list head is a node as well, so a unit is taken out without knowing its bucket. Both links
  // end up null, which makes a second call harmless.
  if (node->previous != nullptr) node->previous->next = node->next;
  if (node->next != nullptr) node->next->previous = node->previous;
  node->previous = nullptr;
  node->next = nullptr;
}

void RebucketUnit(int32_t unit, UnitBucketTable* table) {
  if (table == nullptr || unit < 0 || unit >= kSimUnits) return;
  // Unlinking comes first; otherwise the old neighbours would still point at the node after it
  // joins another list.
  UnlinkUnitBucket(unit, table);
  UnitBucketNode* node = &table->units[unit];
  UnitBucketNode* head = &table->heads[GetUnitBucket(node->record)];
  // The node goes in right behind the head, and the old first node is linked before head->next is
  // overwritten.
  node->next = head->next;
  if (head->next != nullptr) head->next->previous = node;
  node->previous = head;
  head->next = node;
}

void RebucketUnit(BattleSimBlock* block, int32_t unit) {
  if (block == nullptr) return;
  RebucketUnit(unit, &block->buckets);
}
