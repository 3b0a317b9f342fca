// The three readers of the battle snapshot copies over the same input:
// the 20-entry work table's restore, the eight-slot queue record's restore
// and the 30-entry layout table taken from a loaded image. A refused input
// leaves its record as it was; a restored work table holds only master
// rows or none, and a restored record of either kind writes back the
// bytes it was read from.
//
// Input: the bytes as all three readers get them (a work table snapshot
// is 1,612 bytes, a queue record's 640; a layout image is a 16-byte header
// whose fourth word is the entries' offset).

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "game/battle/mode/battle_snapshot_copies.h"
#include "game/battle/mode/fixed_containers.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const uint32_t bytes = size > 0xFFFFFFFFu ? 0xFFFFFFFFu : static_cast<uint32_t>(size);

  BattleWorkEntryTable table;
  std::memset(&table, 0x5A, sizeof table);
  if (RestoreEntryTable(&table, data, bytes)) {
    for (const BattleWorkEntry& entry : table.entries) {
      if (entry.row != kWorkEntryNoRow && (entry.row < 0 || entry.row >= kWorkEntryMasterRows)) std::abort();
    }
    std::vector<uint8_t> again(kEntryTableSnapshotBytes);
    if (!SnapshotEntryTable(&table, again.data(), kEntryTableSnapshotBytes)) std::abort();
    if (std::memcmp(again.data(), data, kEntryTableSnapshotBytes) != 0) std::abort();
  } else {
    for (size_t i = 0; i < sizeof table; ++i) {
      if (reinterpret_cast<const uint8_t*>(&table)[i] != 0x5A) std::abort();
    }
  }

  static int32_t ringStorage[kQueueSlots8];
  SlotQueueRecord8 queue;
  std::memset(queue.slots, 0x3C, sizeof queue.slots);
  InitPointerArray<int32_t>(ringStorage, &queue.queue, kQueueSlots8);
  RingPush(&queue.queue, 5);
  if (RestoreSlotQueue8(&queue, data, bytes)) {
    if (queue.queue.size > static_cast<uint32_t>(kQueueSlots8)) std::abort();
    std::vector<uint8_t> again(kSlotQueue8SnapshotBytes);
    if (!SnapshotSlotQueue8(&queue, again.data(), kSlotQueue8SnapshotBytes)) std::abort();
    if (std::memcmp(again.data(), data, kSlotQueue8SnapshotBytes) != 0) std::abort();
  } else {
    if (queue.slots[0][0] != 0x3C || queue.queue.size != 1 || RingPop(&queue.queue) != 5) std::abort();
  }

  LayoutEntryTable30 layout;
  std::memset(&layout, 0xA5, sizeof layout);
  if (!CopyLayoutEntries30(data, bytes, &layout)) {
    for (size_t i = 0; i < sizeof layout; ++i) {
      if (reinterpret_cast<const uint8_t*>(&layout)[i] != 0xA5) std::abort();
    }
  }
  return 0;
}
