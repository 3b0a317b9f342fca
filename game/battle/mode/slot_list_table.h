#pragma once
// The slot list table: six rings of 16 slots. A slot is 28 bytes and the
// link to the next slot of its ring (the last slot links back to the
// first); after the rings, one head per ring points at its first slot.
// The slots' readers give the bytes their roles; a constructed slot has
// its bytes 0, 20, 21 and 24 at 128 (no route node) and the others 0.

#include <cstdint>

inline constexpr int32_t kSlotListRings = 6;
inline constexpr int32_t kSlotListRingSlots = 16;
inline constexpr int32_t kSlotListSlotBytes = 28;
inline constexpr uint8_t kSlotListNone = 128;

struct SlotListSlot {
  uint8_t bytes[kSlotListSlotBytes];
  SlotListSlot* next;
};

struct SlotListTable {
  SlotListSlot rings[kSlotListRings][kSlotListRingSlots];
  SlotListSlot* heads[kSlotListRings];
};

// The six rings built: every slot's bytes as above, each slot linked to the
// next of its ring and the last back to the first, each head at its ring's
// first slot. Nothing for null.
void ConstructSlotListTable(SlotListTable* table);
