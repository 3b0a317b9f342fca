/*
 * Builds a slot list table in place, closing each ring and setting its head.
 */
#include "game/battle/mode/slot_list_table.h"

namespace {

// The bytes a constructed slot holds 128 in.
constexpr int32_t kSlotNoneBytes[] = {0, 20, 21, 24};

}  // namespace

void ConstructSlotListTable(SlotListTable* table) {
  if (table == nullptr) return;
  for (int32_t r = 0; r < kSlotListRings; ++r) {
    SlotListSlot* ring = table->rings[r];
    for (int32_t s = 0; s < kSlotListRingSlots; ++s) {
      SlotListSlot& slot = ring[s];
      for (uint8_t& byte : slot.bytes) byte = 0;
      for (int32_t b : kSlotNoneBytes) slot.bytes[b] = kSlotListNone;
      // The remainder wraps slot 15 to slot 0. The links point into this same table, so a bytewise
      // copy would keep the old addresses.
      slot.next = &ring[(s + 1) % kSlotListRingSlots];
    }
    table->heads[r] = &ring[0];
  }
}
