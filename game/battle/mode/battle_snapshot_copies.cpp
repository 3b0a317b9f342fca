/*
 * Turns battle records into fixed-size byte snapshots and back, and copies a few plain records
 * whole. The snapshot functions check their pointers and the room given, then write field by field
 * through a SaveEntryWriter and answer with its Clean. The slot queue restore accepts one queue
 * form: distinct slot numbers first, then the slot count as filler, which is also how the writer
 * pads a short queue. The one state kept here is the 6 by 6 table.
 */
#include "game/battle/mode/battle_snapshot_copies.h"

#include <cstring>

#include "game/battle/mode/fixed_containers.h"
#include "game/battle/mode/save_entry_io.h"

namespace {

// One mover for both directions, so the snapshot is written and read in
// the same places and widths.
template <typename Io, typename Table>
void MoveEntryTable(Io& io, Table& table) {
  for (auto& entry : table.entries) {
    // The order and widths of these calls are the snapshot's layout, so a change to one moves
    // everything after it, in both directions at once.
    io.I32(entry.mode);
    io.I32(entry.row);
    io.I32(entry.key);
    io.I32(entry.key2);
    for (auto& b : entry.data) io.U8(b);
  }
  for (auto& w : table.words) io.I32(w);
}

// The check RestoreEntryTable hands to ReadSaveEntry: a row is either kWorkEntryNoRow or an index
// below kWorkEntryMasterRows. Modes, keys and data bytes are not checked.
bool EntryRowsInRange(const BattleWorkEntryTable& table) {
  for (const BattleWorkEntry& entry : table.entries) {
    if (entry.row != kWorkEntryNoRow && (entry.row < 0 || entry.row >= kWorkEntryMasterRows)) return false;
  }
  return true;
}

// A slot queue record's slots byte by byte, then its queue's slot numbers
// from the head (numbers outside 0..count-1 skipped), filled up to count
// entries with count itself; `put` writes one number at the record's width.
template <typename Record, typename Put>
void WriteSlotsAndQueue(SaveEntryWriter& io, const Record& record, int32_t count, Put put) {
  for (const auto& slot : record.slots) {
    for (const uint8_t& b : slot) io.U8(b);
  }
  const PointerArray<int32_t>& ring = record.queue;
  int32_t written = 0;
  // Capping at the capacity keeps the walk from going round the ring twice, and a capacity of 0
  // gives no passes, so the modulo below never divides by zero.
  const uint32_t queued = ring.size < ring.capacity ? ring.size : ring.capacity;
  for (uint32_t i = 0; i < queued && written < count; ++i) {
    const int32_t slot = ring.buffer[(ring.head + i) % ring.capacity];
    // With count 8 and a ring holding 3, 9, 5, the 9 is skipped and the numbers written are 3, 5,
    // 8, 8, 8, 8, 8, 8.
    if (slot < 0 || slot >= count) continue;
    put(io, slot);
    ++written;
  }
  for (; written < count; ++written) put(io, count);
}

}  // namespace

bool SnapshotEntryTable(const BattleWorkEntryTable* table, uint8_t* dst, uint32_t bytes) {
  if (table == nullptr || dst == nullptr || bytes < kEntryTableSnapshotBytes) return false;
  SaveEntryWriter io(dst, kEntryTableSnapshotBytes);
  // MoveEntryTable takes its table by mutable reference because it also serves reading, so the
  // const source is copied first.
  BattleWorkEntryTable copy = *table;
  MoveEntryTable(io, copy);
  return io.Clean();
}

bool RestoreEntryTable(BattleWorkEntryTable* table, const uint8_t* src, uint32_t bytes) {
  if (src == nullptr || bytes < kEntryTableSnapshotBytes) return false;
  return ReadSaveEntry(src, kEntryTableSnapshotBytes, table,
                       [](SaveEntryReader& io, BattleWorkEntryTable& copy) { MoveEntryTable(io, copy); },
                       EntryRowsInRange);
}

bool SnapshotSlotQueue8(const SlotQueueRecord8* record, uint8_t* dst, uint32_t bytes) {
  if (record == nullptr || dst == nullptr || bytes < kSlotQueue8SnapshotBytes) return false;
  const PointerArray<int32_t>& ring = record->queue;
  // An empty ring may come without a buffer, since the walk then never touches it; one that claims
  // entries may not.
  if (ring.buffer == nullptr && ring.size != 0) return false;
  SaveEntryWriter io(dst, kSlotQueue8SnapshotBytes);
  WriteSlotsAndQueue(io, *record, kQueueSlots8, [](SaveEntryWriter& w, int32_t slot) { w.I32(slot); });
  return io.Clean();
}

bool SnapshotSlotQueue80(const SlotQueueRecord80* record, uint8_t* dst, uint32_t bytes) {
  if (record == nullptr || dst == nullptr || bytes < kSlotQueue80SnapshotBytes) return false;
  const PointerArray<int32_t>& ring = record->queue;
  if (ring.buffer == nullptr && ring.size != 0) return false;
  SaveEntryWriter io(dst, kSlotQueue80SnapshotBytes);
  WriteSlotsAndQueue(io, *record, kQueueSlots80,
                     [](SaveEntryWriter& w, int32_t slot) { w.U8(static_cast<uint8_t>(slot)); });
  for (const SlotQueueByteList& list : record->lists) {
    // The count is clamped to the list's room, and places past it get the end value, so leftover
    // bytes behind the count never reach the snapshot.
    const int32_t count = list.count < 0 ? 0 : (list.count > kQueue80ListBytes ? kQueue80ListBytes : list.count);
    for (int32_t i = 0; i < kQueue80ListBytes; ++i) io.U8(i < count ? list.entries[i] : kQueue80ListEnd);
  }
  return io.Clean();
}

namespace {

bool SnapshotWordBlock(const int32_t* words, uint8_t* dst, uint32_t bytes) {
  if (words == nullptr || dst == nullptr || bytes < kSnapshotWordBlockBytes) return false;
  SaveEntryWriter io(dst, kSnapshotWordBlockBytes);
  for (int32_t i = 0; i < kSnapshotBlockWords; ++i) io.I32(words[i]);
  return io.Clean();
}

}  // namespace

bool SnapshotWordBlockA(const int32_t words[kSnapshotBlockWords], uint8_t* dst, uint32_t bytes) {
  return SnapshotWordBlock(words, dst, bytes);
}
bool SnapshotWordBlockB(const int32_t words[kSnapshotBlockWords], uint8_t* dst, uint32_t bytes) {
  return SnapshotWordBlock(words, dst, bytes);
}

// Everything is read into locals and checked before the record is touched, so a refused snapshot
// leaves slots and queue as they were. The ring needs its own buffer with room for all
// kQueueSlots8 numbers, as every slot may be queued.
bool RestoreSlotQueue8(SlotQueueRecord8* record, const uint8_t* src, uint32_t bytes) {
  if (record == nullptr || src == nullptr || bytes < kSlotQueue8SnapshotBytes) return false;
  PointerArray<int32_t>& ring = record->queue;
  if (ring.buffer == nullptr || ring.capacity < static_cast<uint32_t>(kQueueSlots8)) return false;
  SaveEntryReader io(src, kSlotQueue8SnapshotBytes);
  uint8_t slots[kQueueSlots8][kQueueSlot8Bytes];
  for (auto& slot : slots) {
    for (uint8_t& b : slot) io.U8(b);
  }
  int32_t queued[kQueueSlots8];
  int32_t count = 0;
  bool ended = false;
  bool seen[kQueueSlots8] = {};
  for (int32_t i = 0; i < kQueueSlots8; ++i) {
    int32_t slot = 0;
    io.I32(slot);
    // The slot count itself marks an unused place; after the first one no further slot number is
    // accepted.
    if (slot == kQueueSlots8) {
      ended = true;
      continue;
    }
    // With 8 slots, 3, 5, 8, 8 and so on is accepted, while 3, 8, 5 (a number after the filler)
    // and 3, 3 (a slot queued twice) are refused.
    if (ended || slot < 0 || slot >= kQueueSlots8 || seen[slot]) return false;
    seen[slot] = true;
    queued[count++] = slot;
  }
  if (io.Overrun()) return false;
  std::memcpy(record->slots, slots, sizeof slots);
  // The ring is emptied first, so the pushes rebuild the queue from the start of the buffer in its
  // saved order.
  ring.head = 0;
  ring.size = 0;
  for (int32_t i = 0; i < count; ++i) RingPush(&ring, queued[i]);
  return true;
}

void CopySixPartRecord(SixPartRecord* dst, const SixPartRecord* src) {
  // Copying a record onto itself returns early, as memcpy must not be given overlapping ranges.
  if (dst == nullptr || src == nullptr || dst == src) return;
  for (int32_t i = 0; i < 6; ++i) std::memcpy(dst->parts[i], src->parts[i], sizeof dst->parts[i]);
  std::memcpy(dst->middle, src->middle, sizeof dst->middle);
  dst->word = src->word;
  for (int32_t i = 0; i < 2; ++i) std::memcpy(dst->tail[i], src->tail[i], sizeof dst->tail[i]);
}

bool CopyLayoutEntries30(const uint8_t* image, uint32_t bytes, LayoutEntryTable30* record) {
  if (image == nullptr || record == nullptr || bytes < kLayoutImageHeaderBytes) return false;
  uint32_t offset = 0;
  std::memcpy(&offset, image + kLayoutEntriesOffsetWord, sizeof offset);
  constexpr uint32_t kStored = kLayoutEntries * kLayoutEntryStoredBytes;
  // The order matters: offset > bytes is ruled out before the unsigned subtraction. With 100 bytes
  // and an offset of 120 the difference would wrap to a huge number and pass the size test. An
  // offset inside the header is refused too.
  if (offset < kLayoutImageHeaderBytes || offset > bytes || bytes - offset < kStored) return false;
  return ReadSaveEntry(image + offset, kStored, record,
                       [](SaveEntryReader& io, LayoutEntryTable30& copy) {
                         for (LayoutEntry& entry : copy.entries) {
                           for (int32_t& v : entry.values) io.I32(v);
                           io.I16(entry.value16);
                         }
                       },
                       [](const LayoutEntryTable30&) { return true; });
}

void CopyNodeRows64(NodeRowTable64* record, const int32_t rows[kNodeRows][4]) {
  if (record == nullptr || rows == nullptr) return;
  std::memcpy(record->rows, rows, sizeof record->rows);
}

// The table is all zeros until CopyTable6x6 fills it; callers get a reference to the one shared
// table, so a later copy shows through it.
Table6x6& GetTable6x6() {
  static Table6x6 table = {};
  return table;
}

void CopyTable6x6(const int32_t rows[6][6]) {
  if (rows == nullptr) return;
  // The size comes from the type because `rows` is a pointer here, and sizeof rows would give the
  // pointer's size.
  std::memcpy(GetTable6x6(), rows, sizeof(Table6x6));
}
