/*
 * Maintains the table of a thousand wallpaper rows, from blank records through loading to
 * range-checked field reads. A blank record fails IsWallpaperValid, and a loaded one passes once
 * its index and second word are both in range. The row serializer is separate from the table
 * serializer, so one record can also be filled on its own.
 */
#include "game/data/state/wallpaper_record.h"

#include "game/data/state/master_field.h"
#include "game/data/state/officer_record.h"

namespace {

using R = WallpaperRecord;

// Ranged fields read as -1 when the stored number is outside their limits, so a bad value in the
// data does not reach callers as it stands. WORD1 and WORD3 have no such limits.
constexpr MasterField kFields[WALLPAPER_FIELD_COUNT] = {
    /* INDEX */ MasterRange<int32_t>(offsetof(R, index), 0, kWallpaperRecordCount - 1),
    /* WORD1 */ MasterStored<uint16_t>(offsetof(R, word1)),
    /* WORD2 */ MasterRange<int16_t>(offsetof(R, word2), 0, 5),
    /* WORD3 */ MasterStored<int16_t>(offsetof(R, word3)),
    /* WORD4 */ MasterRange<int16_t>(offsetof(R, word4), 0, 3),
    /* OFFICER */ MasterRange<int16_t>(offsetof(R, officer), 0, kLastOfficer),
};
constexpr MasterFieldTable<WallpaperRecord, WALLPAPER_FIELD_ID, WALLPAPER_FIELD_COUNT> kTable{
    kFields};

void InitMaster(WallpaperRecord* record) {
  // The field is unsigned, so this all-ones value is 65535 in memory, and a direct comparison of
  // word1 with -1 is false.
  record->word1 = 0xFFFF;
  record->word2 = -1;
  record->word3 = 0;
  record->word4 = -1;
  record->officer = -1;
  record->pad[0] = record->pad[1] = 0;
}

WallpaperTable* g_wallpaperTable = nullptr;
using Slot = GameStateTableSlot<WallpaperTable, g_wallpaperTable, ConstructWallpaperTable,
                                ResetWallpaperTable>;

}  // namespace

void ConstructWallpaperTable(WallpaperTable* table) {
  if (table == nullptr) return;
  for (WallpaperRecord& record : table->records) {
    record.index = -1;
    InitMaster(&record);
  }
}
void ResetWallpaperTable(WallpaperTable* table) {
  if (table == nullptr) return;
  // The index survives, but word2 returns to -1, so a record that was valid before the reset is no
  // longer valid until it is filled again.
  for (WallpaperRecord& record : table->records) InitMaster(&record);
}
bool AllocateWallpaperTable() { return Slot::Allocate(); }
void ReleaseWallpaperTable() { Slot::Release(); }
WallpaperTable* GetWallpaperTable() { return g_wallpaperTable; }
const GameStateTableOps kWallpaperTableOps = {
    "WallpaperRecord", AllocateWallpaperTable, Slot::ResetIfPresent, ReleaseWallpaperTable,
    nullptr,           nullptr,
};

WallpaperRecord* GetWallpaperRecord(WallpaperTable* table, int32_t n) {
  return MasterRecordAt(table, n);
}
const WallpaperRecord* GetWallpaperRecord(const WallpaperTable* table, int32_t n) {
  return MasterRecordAt(table, n);
}
int32_t GetWallpaperField(const WallpaperRecord* record, WALLPAPER_FIELD_ID id) {
  return kTable.Get(record, id, 0);
}
void SetWallpaperField(WallpaperRecord* record, WALLPAPER_FIELD_ID id, int32_t value) {
  kTable.Set(record, id, value, 0);
}
bool IsWallpaperValid(const WallpaperRecord* record) {
  return GetWallpaperField(record, WALLPAPER_INDEX) >= 0 &&
         GetWallpaperField(record, WALLPAPER_WORD2) >= 0;
}

// Five 16-bit values make the 10-byte row, and their order here is the stream order. A caller that
// fills a record this way must set the index itself, or a constructed record keeps -1 and stays
// invalid.
void SerializeWallpaperRow(CArchive& archive, WallpaperRecord& record) {
  archive.SerializeU16(&record.word1);
  archive.SerializeU16(&record.word2);
  archive.SerializeU16(&record.word3);
  archive.SerializeU16(&record.word4);
  archive.SerializeU16(&record.officer);
}

bool SerializeWallpaperTable(CArchive& archive, WallpaperTable* table) {
  if (table == nullptr) return false;
  return SerializeMasterRows(archive, table->records, [](CArchive& ar, WallpaperRecord& r, int32_t i) {
    r.index = i;
    SerializeWallpaperRow(ar, r);
  });
}
