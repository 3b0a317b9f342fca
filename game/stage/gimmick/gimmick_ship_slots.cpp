/*
 * Files the ships of a stage into slots and lays the lowered ramps of linked ships so that they
 * meet. A record is filled in steps: SetupShipSlots gets the buffers, RegisterShip stores each
 * ship by its group and member, and MarkEmptyShipSlots decides which slots take part. After that
 * JoinAllShipRamps works only on slots with configuration 0 and active 1. The buffers hold plain
 * pointers, so releasing a slot frees the array and leaves the ships alone. The record's allocator
 * both gives and takes back the buffers, so it must not change while a slot still holds one.
 */
#include "game/stage/gimmick/gimmick_ship_slots.h"

#include <algorithm>
#include <bitset>
#include <cmath>

#include "engine/core/math/math_constants.h"
#include "engine/core/memory/alloc_tag.h"
#include "engine/core/memory/allocator_objects.h"
#include "engine/core/memory/i_memory_allocator.h"
#include "game/stage/gimmick/gimmick_ship_basic.h"

// Buffer pointers are overwritten without being freed, so a record that already holds buffers has
// to go through ReleaseShipSlotRecord first. The allocator word is left as it is.
void InitShipSlotRecord(ShipSlotRecord* record) {
  if (record == nullptr) return;
  for (int32_t i = 0; i < kShipSlotCount; ++i) {
    record->slots[i] = ShipSlot{};
    record->slots[i].number = i;
  }
}

int32_t ShipSlotBufferSize(int32_t configuration) { return configuration == 0 ? kShipSlotPositions : 0; }

bool SetupShipSlots(ShipSlotRecord* record, const int8_t configuration[kShipSlotCount]) {
  if (record == nullptr || configuration == nullptr) return false;
  bool ok = true;
  for (int32_t i = 0; i < kShipSlotCount; ++i) {
    ShipSlot& slot = record->slots[i];
    const int32_t value = configuration[i];
    if (value != kShipSlotUnused) {
      const int32_t size = ShipSlotBufferSize(value);
      // A buffer the slot already has is kept together with its entries, so a repeated setup
      // neither loses it nor clears it.
      if (size > 0 && slot.buffer == nullptr) {
        void* memory = record->allocator != nullptr
                           ? record->allocator->AllocAligned(static_cast<uint32_t>(size * sizeof(CGimmickShipBasic*)),
                                                             16, kGameWorkTag)
                           : nullptr;
        slot.buffer = static_cast<CGimmickShipBasic**>(memory);
        if (slot.buffer != nullptr) {
          std::fill(slot.buffer, slot.buffer + size, nullptr);
        } else {
          ok = false;
        }
      }
    }
    // The configuration is stored even when the allocation failed, so configuration 0 does not
    // prove that a buffer exists; users of the buffer test it separately. Active goes back to 0 so
    // that MarkEmptyShipSlots can decide anew.
    slot.configuration = value;
    slot.active = 0;
    slot.secondWord = 0;
    slot.linkWord = -1;
  }
  return ok;
}

bool CanRegisterShip(const ShipSlotRecord* record, GimmickKind kind, int32_t slot) {
  if (record == nullptr || slot < 0 || slot >= kShipSlotCount) return false;
  if (record->slots[slot].configuration != 0) return false;
  return IsShipGimmickClass(GimmickClassOfKind(kind));
}

bool IsNonChainShipKind(GimmickKind kind) {
  return kind == kGimmickKindMoveShip || kind == kGimmickKindDummyShip || kind == kGimmickKindHarbor;
}

bool RegisterShip(CGimmickBasic* gimmick, ShipSlotRecord* record) {
  // CanRegisterShip also checks the record and the group's range, so it has to pass before the
  // group is used as an index below.
  if (gimmick == nullptr || !CanRegisterShip(record, gimmick->kind, gimmick->group)) return false;
  ShipSlot& slot = record->slots[gimmick->group];
  // The position comes from the stage data: one outside the buffer is
  // refused rather than written past it.
  if (slot.buffer == nullptr || gimmick->member < 0 || gimmick->member >= kShipSlotPositions) return false;
  // A creator table may make a kind as another class: only a ship is filed.
  auto* ship = dynamic_cast<CGimmickShipBasic*>(gimmick);
  if (ship == nullptr) return false;
  // Two ships with the same group and member share one entry, and the one registered last stays.
  slot.buffer[gimmick->member] = ship;
  return true;
}

void MarkEmptyShipSlots(ShipSlotRecord* record) {
  if (record == nullptr) return;
  for (ShipSlot& slot : record->slots) {
    if (slot.configuration != 0) continue;
    const bool empty = slot.buffer == nullptr ||
                       std::all_of(slot.buffer, slot.buffer + kShipSlotPositions, [](auto* s) { return s == nullptr; });
    // The empty mark must be set before ActivateShipSlot, which changes only a slot still at 0: an
    // empty slot stays at -1, while one with ships goes from 0 to 1.
    if (empty) slot.active = -1;
    ActivateShipSlot(&slot);
  }
}

void ActivateShipSlot(ShipSlot* slot) {
  if (slot != nullptr && slot->configuration == 0 && slot->active == 0) slot->active = 1;
}

void ReleaseShipSlot(ShipSlot* slot, hxgl::IMemoryAllocator* allocator) {
  if (slot == nullptr) return;
  if (slot->buffer != nullptr && allocator != nullptr) allocator->Free(slot->buffer);
  // The reset below would put the number back to 0, so it is saved across it. The buffer is freed
  // earlier because the reset also loses its pointer.
  const int32_t number = slot->number;
  *slot = ShipSlot{};
  slot->number = number;
}

void ReleaseShipSlotRecord(ShipSlotRecord* record) {
  if (record == nullptr) return;
  for (int32_t i = 0; i < kShipSlotCount; ++i) {
    record->slots[i].number = i;
    ReleaseShipSlot(&record->slots[i], record->allocator);
  }
}

void ReleaseShipSlotRecord(ShipSlotRecord* record, hxgl::IMemoryAllocator* next) {
  if (record == nullptr) return;
  // The buffers must go back to the allocator they came from, so the release runs before the
  // allocator word is replaced.
  ReleaseShipSlotRecord(record);
  record->allocator = next;
}

void ReleaseShipSlotRecordRecord(hxgl::IMemoryAllocator* allocator, ShipSlotRecord** holder) {
  if (holder == nullptr || *holder == nullptr) return;
  // The buffers are freed through the record's own allocator, which need not be the one passed in
  // here for the record itself.
  ReleaseShipSlotRecord(*holder, nullptr);
  if (allocator == nullptr) {
    *holder = nullptr;
    return;
  }
  DeleteOnAllocator(allocator, holder);
}

namespace {

// One lowered ramp pair laid so that the ramps meet.
void JoinPair(CGimmickShipBasic* ship, int32_t k, CGimmickShipBasic* partner, int32_t j) {
  // Each ramp is treated as a length starting at its part's position. When both lengths together
  // exceed the distance d, each gives up half the excess and is turned until its reach along the
  // connecting line is that much shorter. With lengths 5 and 5 and d = 8, the overlap is 1, each
  // reaches 4, and both angles are acos(4/5), about 0.64 rad.
  const StageObjectPart* a = ship->RampPart(k);
  const StageObjectPart* b = partner->RampPart(j);
  const float l1 = GetShipRampHeight(ship, k);
  const float l2 = GetShipRampHeight(partner, j);
  if (a == nullptr || b == nullptr || l1 < kGimmickReachEpsilon || l2 < kGimmickReachEpsilon) return;
  const float dx = b->position.x - a->position.x;
  const float dy = b->position.y - a->position.y;
  const float dz = b->position.z - a->position.z;
  const float d = std::sqrt(dx * dx + dy * dy + dz * dz);
  // Parts at practically the same place give no direction, and d is a divisor below.
  if (d < kGimmickReachEpsilon) return;
  const float h = std::sqrt(dx * dx + dz * dz);
  // Tilt of the connecting line against the horizontal, without a sign: 4 across and 3 up gives
  // acos(4/5), about 0.64 rad. The clamp keeps rounding from pushing the ratio above 1, where acos
  // has no result.
  float slope = std::acos(std::clamp(h / d, 0.0f, 1.0f));
  if (slope > hxgl::kPi) slope -= 2.0f * hxgl::kPi;
  slope = std::clamp(slope, 0.0f, hxgl::kPi * 0.5f);
  // Zero or negative when the ramps cannot overlap; a1 and a2 then stay 0 and only the slope turns
  // the ramps.
  const float overlap = (l1 + l2 - d) * 0.5f;
  float a1 = 0.0f;
  float a2 = 0.0f;
  if (overlap > kGimmickReachEpsilon) {
    a1 = std::acos(std::clamp((l1 - overlap) / l1, 0.0f, 1.0f));
    a2 = std::acos(std::clamp((l2 - overlap) / l2, 0.0f, 1.0f));
  }
  ShipRamp& mine = ship->Ramps()->ramps[k];
  ShipRamp& theirs = partner->Ramps()->ramps[j];
  // The slope enters the two angles with opposite signs because the ramps face each other along
  // one line. At equal heights it is 0, so either branch gives the same result.
  const bool higher = a->position.y > b->position.y;
  mine.angle = higher ? a1 + slope : a1 - slope;
  theirs.angle = higher ? a2 - slope : a2 + slope;
  mine.joined = theirs.joined = 1;
  mine.repose = theirs.repose = 1;
}

}  // namespace

void JoinShipRamps(ShipSlot* slot) {
  if (slot == nullptr || slot->buffer == nullptr) return;
  // One bit for each ramp of each position, at position * kShipRampCount + ramp.
  std::bitset<kShipSlotPositions * kShipRampCount> done;
  for (int32_t a = 0; a < kShipSlotPositions; ++a) {
    CGimmickShipBasic* ship = slot->buffer[a];
    if (ship == nullptr || ship->Ramps() == nullptr) continue;
    for (int32_t k = 0; k < kShipRampCount; ++k) {
      if (done[a * kShipRampCount + k]) continue;
      done[a * kShipRampCount + k] = true;
      const int32_t p = ship->Ramps()->table[k];
      const int32_t j = ship->Ramps()->table[k + kShipRampCount];
      // Links come from the stage data: one outside the slot is skipped.
      if (ship->RampState(k) != kRampLowered || p < 0 || p >= kShipSlotPositions || j < 0 || j >= kShipRampCount) {
        continue;
      }
      // Marks the far end too, so the link back from the partner does not join the pair again.
      // This happens before the partner is examined, so its ramp is not tried later even if the
      // pair is passed over now.
      done[p * kShipRampCount + j] = true;
      CGimmickShipBasic* partner = slot->buffer[p];
      if (partner == nullptr || partner->Ramps() == nullptr || partner->RampState(j) != kRampLowered) continue;
      // One moved ramp is enough to lay the pair again, since JoinPair sets both angles; if
      // neither moved, the earlier angles stand.
      if (ship->Ramps()->ramps[k].moved == 0 && partner->Ramps()->ramps[j].moved == 0) continue;
      JoinPair(ship, k, partner, j);
    }
  }
}

void JoinAllShipRamps(ShipSlotRecord* record) {
  if (record == nullptr) return;
  for (ShipSlot& slot : record->slots) {
    if (slot.configuration == 0 && slot.active == 1) JoinShipRamps(&slot);
  }
}
