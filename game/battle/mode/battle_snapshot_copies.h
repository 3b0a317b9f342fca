#pragma once
// Battle records copied into and out of the battle snapshot, and the small
// copies that move loaded tables into battle records: the 20-entry work
// table and the eight-slot queue record with their restores, the
// eighty-slot queue record, the word blocks, the six-part
// record, the 30-entry layout table taken from a loaded image, the 64-row
// node table and the process-wide 6 x 6 table.
//
// Sections: the 20-entry work table, the eight-slot queue record, the
// six-part record, loaded tables.
//
// Snapshot images are little-endian and keep their byte layout
// (save_entry_io.h). The three readers here take outside data: each reads
// into a copy and takes it only when every size, offset and index is in
// range, so a damaged image leaves the record as it was.

#include <cstdint>

#include "engine/core/pointer_array.h"

// ------------------------------------------------------ the 20-entry work table
// An entry names a row of the 128-row master table (-1: none) with its
// mode word and two keys; the rest of its 80 bytes is the entry's own.
inline constexpr int32_t kWorkEntries = 20;
inline constexpr int32_t kWorkEntryMasterRows = 128;
inline constexpr int32_t kWorkEntryNoRow = -1;
inline constexpr int32_t kWorkEntryTailWords = 3;
struct BattleWorkEntry {
  int32_t mode;
  int32_t row;
  int32_t key;
  int32_t key2;
  uint8_t data[64];
};
static_assert(sizeof(BattleWorkEntry) == 80);
struct BattleWorkEntryTable {
  BattleWorkEntry entries[kWorkEntries];
  int32_t words[kWorkEntryTailWords];
};
inline constexpr uint32_t kEntryTableSnapshotBytes = kWorkEntries * 80 + kWorkEntryTailWords * 4;  // 1,612

// The 20 entries as they are, then the three words. False (nothing
// written) without a table or destination, or for a destination shorter
// than kEntryTableSnapshotBytes.
bool SnapshotEntryTable(const BattleWorkEntryTable* table, uint8_t* dst, uint32_t bytes);
// The snapshot back into `table`. False, the table as it was, for a short
// or null image or an entry whose row is neither a master row nor -1.
bool RestoreEntryTable(BattleWorkEntryTable* table, const uint8_t* src, uint32_t bytes);

// ---------------------------------------------------- the eight-slot queue record
// Eight slots of 76 bytes and the ring of queued slot numbers (0..7).
inline constexpr int32_t kQueueSlots8 = 8;
inline constexpr uint32_t kQueueSlot8Bytes = 76;
struct SlotQueueRecord8 {
  uint8_t slots[kQueueSlots8][kQueueSlot8Bytes];
  PointerArray<int32_t> queue;
};
inline constexpr uint32_t kSlotQueue8SnapshotBytes = kQueueSlots8 * kQueueSlot8Bytes + kQueueSlots8 * 4;  // 640

// The slots, then the queued slot numbers oldest first with the rest 8.
// The ring is read in place, never drained, so the record keeps its ring
// (head included); a queued number outside 0..7 is not written. A ring
// without storage writes an empty queue. False (nothing written) without a
// record or room, or for a ring that counts entries but has no storage.
bool SnapshotSlotQueue8(const SlotQueueRecord8* record, uint8_t* dst, uint32_t bytes);
// The snapshot back into `record`: the slots, and the ring refilled from
// its head with the stored numbers. False, the record as it was, for a
// short or null image, a ring with room for fewer than eight, or a queue
// list that is not distinct slot numbers followed only by 8s.
bool RestoreSlotQueue8(SlotQueueRecord8* record, const uint8_t* src, uint32_t bytes);

// -------------------------------------------------- the eighty-slot queue record
// Eighty slots of 96 bytes, the ring of queued slot numbers (0..79) and two
// short byte lists of at most 20 entries.
inline constexpr int32_t kQueueSlots80 = 80;
inline constexpr uint32_t kQueueSlot80Bytes = 96;
inline constexpr int32_t kQueue80ListBytes = 20;
// What fills a byte list's unused tail in the snapshot.
inline constexpr uint8_t kQueue80ListEnd = 40;
struct SlotQueueByteList {
  uint8_t entries[kQueue80ListBytes];
  int32_t count;
};
struct SlotQueueRecord80 {
  uint8_t slots[kQueueSlots80][kQueueSlot80Bytes];
  PointerArray<int32_t> queue;
  SlotQueueByteList lists[2];
};
inline constexpr uint32_t kSlotQueue80SnapshotBytes =
    kQueueSlots80 * kQueueSlot80Bytes + kQueueSlots80 + 2 * kQueue80ListBytes;  // 7,800

// The slots; the queued slot numbers oldest first as bytes, the rest 80;
// then each list's entries with its tail 40. The ring is read in place, so
// the record keeps its ring; a queued number outside 0..79 is not written,
// and a list count outside 0..20 is taken as its nearest bound. False
// (nothing written) without a record or room, or for a ring that counts
// entries but has no storage.
bool SnapshotSlotQueue80(const SlotQueueRecord80* record, uint8_t* dst, uint32_t bytes);

// --------------------------------------------------------------- the word blocks
// Fifty-one consecutive words of a battle work record, little-endian.
inline constexpr int32_t kSnapshotBlockWords = 51;
inline constexpr uint32_t kSnapshotWordBlockBytes = kSnapshotBlockWords * 4;  // 204
// False (nothing written) for a null pointer or a destination shorter than
// kSnapshotWordBlockBytes.
bool SnapshotWordBlockA(const int32_t words[kSnapshotBlockWords], uint8_t* dst, uint32_t bytes);
bool SnapshotWordBlockB(const int32_t words[kSnapshotBlockWords], uint8_t* dst, uint32_t bytes);

// ------------------------------------------------------------ the six-part record
struct SixPartRecord {
  uint8_t parts[6][64];
  uint8_t middle[120];
  uint32_t word;
  uint8_t tail[2][192];
};
static_assert(sizeof(SixPartRecord) == 6 * 64 + 120 + 4 + 2 * 192);
// Part by part, in record order; nothing for a null pointer.
void CopySixPartRecord(SixPartRecord* dst, const SixPartRecord* src);

// ----------------------------------------------------------------- loaded tables
// An entry of the 30-entry layout table: three 32-bit values and a 16-bit
// value, stored packed in 14 bytes.
inline constexpr int32_t kLayoutEntries = 30;
inline constexpr uint32_t kLayoutEntryStoredBytes = 14;
// The image's fourth word holds the offset of the stored entries; the
// image's first 16 bytes are its header.
inline constexpr uint32_t kLayoutEntriesOffsetWord = 12;
inline constexpr uint32_t kLayoutImageHeaderBytes = 16;
struct LayoutEntry {
  int32_t values[3];
  int16_t value16;
};
struct LayoutEntryTable30 {
  LayoutEntry entries[kLayoutEntries];
};
// The 30 entries from the loaded image at the offset its fourth word
// gives. False, the record as it was, for a null or short image or an
// offset inside the header or past the image.
bool CopyLayoutEntries30(const uint8_t* image, uint32_t bytes, LayoutEntryTable30* record);

// The record's 64 rows of four values.
inline constexpr int32_t kNodeRows = 64;
struct NodeRowTable64 {
  int32_t rows[kNodeRows][4];
};
// Nothing for a null pointer.
void CopyNodeRows64(NodeRowTable64* record, const int32_t rows[kNodeRows][4]);

// The process-wide 6 x 6 table (zero until the first copy) and its fill.
using Table6x6 = int32_t[6][6];
Table6x6& GetTable6x6();
void CopyTable6x6(const int32_t rows[6][6]);
