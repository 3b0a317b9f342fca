/*
 * Holds the one gallery event table, created on demand and released by hand, and fills it from a
 * loading archive. The readers fetch a whole run of values into a local buffer before they touch
 * the table, so a short archive leaves the target group or list as it was. Lookups check record
 * and index and fall back to a fixed answer.
 */
#include "game/data/state/gallery_event_table.h"

#include <new>

#include "game/data/tables/serial_stream.h"

namespace {

GalleryEventTable* g_table = nullptr;

// The longest run a reader takes: groups A and B together.
constexpr uint32_t kMaxRun = kGalleryGroupSize * 2;
// The closing list passes through the same fixed buffer in ReadValues, so it must not outgrow it.
static_assert(kGalleryClosingCount <= kMaxRun);

// Reads `count` values into `values` only when all of them are there.
bool ReadValues(CArchive* archive, int16_t* values, uint32_t count) {
  // The count test protects the fixed buffer below. An archive that is saving is refused, since
  // these functions only read.
  if (archive == nullptr || !archive->IsLoading() || count > kMaxRun) return false;
  int16_t read[kMaxRun] = {};
  for (uint32_t i = 0; i < count; ++i) {
    if (archive->SerializeU16(&read[i]) == 0) return false;
  }
  for (uint32_t i = 0; i < count; ++i) values[i] = read[i];
  return true;
}

bool IsGroupIndex(int32_t i) { return i >= 0 && i < static_cast<int32_t>(kGalleryGroupSize); }

}  // namespace

// The initialisers zero everything; the loop then sets groups B and C to -1, which leaves groups A
// and D at 0.
GalleryEventTable::GalleryEventTable() : records{}, closing{} {
  for (GalleryEventRecord& record : records) {
    for (uint32_t i = 0; i < kGalleryGroupSize; ++i) {
      record.groupB[i] = -1;
      record.groupC[i] = -1;
    }
  }
}

GalleryEventTable* CreateGalleryEventTable() {
  // A second call returns the existing table with its contents. If the allocation fails the result
  // is null, and a later call tries again.
  if (g_table == nullptr) g_table = new (std::nothrow) GalleryEventTable();
  return g_table;
}

void ReleaseGalleryEventTable() {
  delete g_table;
  // Clearing the pointer lets a later create build a new table. Table and record pointers handed
  // out earlier are dead after this.
  g_table = nullptr;
}

GalleryEventTable* GetGalleryEventTable() { return g_table; }

GalleryEventRecord* GetGalleryEventRecord(GalleryEventTable* table, int32_t r) {
  if (table == nullptr || r < 0 || r >= static_cast<int32_t>(kGalleryRecordCount)) return nullptr;
  return &table->records[r];
}

int32_t GetGalleryGroupA(const GalleryEventRecord* record, int32_t i) {
  return (record != nullptr && IsGroupIndex(i)) ? record->groupA[i] : -1;
}

int32_t GetGalleryGroupC(const GalleryEventRecord* record, int32_t i) {
  return (record != nullptr && IsGroupIndex(i)) ? record->groupC[i] : -1;
}

int32_t GetGalleryGroupBId(const GalleryEventRecord* record, int32_t i) {
  if (record == nullptr || !IsGroupIndex(i)) return -1;
  // The base is added to whatever is stored, so an entry still at -1 gives the base minus 1, while
  // a bad record or index gives plain -1.
  return record->groupB[i] + kGalleryGroupBIdBase;
}

bool IsGalleryGroupDSet(const GalleryEventRecord* record, int32_t i) {
  // Only the exact value 1 counts as set; 2 or -1 reads as not set.
  return record != nullptr && IsGroupIndex(i) && record->groupD[i] == 1;
}

int32_t GetGalleryClosingValue(const GalleryEventTable* table, int32_t i) {
  if (table == nullptr) return 0;
  // An index out of range reads the first closing value instead of failing.
  if (i < 0 || i >= static_cast<int32_t>(kGalleryClosingCount)) i = 0;
  return table->closing[i];
}

bool ReadGalleryGroupsAB(CArchive* archive, GalleryEventRecord* record) {
  if (record == nullptr) return false;
  int16_t values[kGalleryGroupSize * 2];
  if (!ReadValues(archive, values, kGalleryGroupSize * 2)) return false;
  for (uint32_t i = 0; i < kGalleryGroupSize; ++i) {
    // The run holds all of group A and then all of group B, so B's element i sits one group size
    // further on.
    record->groupA[i] = values[i];
    record->groupB[i] = values[kGalleryGroupSize + i];
  }
  return true;
}

bool ReadGalleryGroupC(CArchive* archive, GalleryEventRecord* record) {
  // Reading straight into the record is enough here, because ReadValues writes nothing unless the
  // whole run arrived.
  return record != nullptr && ReadValues(archive, record->groupC, kGalleryGroupSize);
}

bool ReadGalleryGroupD(CArchive* archive, GalleryEventRecord* record) {
  return record != nullptr && ReadValues(archive, record->groupD, kGalleryGroupSize);
}

bool ReadGalleryClosingList(CArchive* archive, GalleryEventTable* table) {
  if (table == nullptr) return false;
  int16_t values[kGalleryClosingCount];
  if (!ReadValues(archive, values, kGalleryClosingCount)) return false;
  for (uint32_t i = 0; i < kGalleryClosingCount; ++i) table->closing[i] = values[i];
  return true;
}
