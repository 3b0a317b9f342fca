/*
 * Loads the realm master file's twenty tables into their game-side destinations, and the add-on
 * weapon kinds from their own files. One list drives both the check and the real read, so the two
 * cover the same tables with the same readers. The start-up load runs the check over the whole
 * container first, then the real read, then the add-on kinds; the plain load skips the check and
 * accepts a partial result. Results are bit masks, with a bit for each table or kind stored.
 */
#include "game/data/state/realm_master_file.h"

// Sections: the tables in reading order, reading, the realm's start-up
// load.

#include <memory>

#include "game/data/archive/linkdata_container.h"
#include "game/data/archive/whole_link_data_file.h"
#include "game/data/state/container_table.h"
#include "game/data/state/realm_master_readers.h"
#include "game/data/state/realm_table2_record.h"
#include "game/data/state/realm_work_tables.h"
#include "game/data/state/scenario_table_readers.h"
#include "game/data/state/strategy_event_record.h"
#include "game/data/state/weapon_kind_table.h"
#include "game/data/state/work_record220.h"
#include "game/data/state/work_record24.h"
#include "game/data/state/work_record28.h"
#include "game/data/state/work_record8.h"
#include "game/data/state/work_record96.h"
#include "game/data/state/work_value_record.h"
#include "game/data/tables/serial_stream.h"
#include "game/data/tables/xls_binary.h"

namespace {

// ------------------------------------------- the tables in reading order
struct RealmTableLoad {
  // Serves as the sub-file number in the container, as the bit number in the result mask and as
  // the number reported for a damaged table.
  uint32_t table;
  // Into the destination; false also when it does not exist.
  bool (*read)(CArchive* archive);
  // Into a scratch copy of the destination's type, which the check of the
  // whole file reads into before anything real is touched.
  bool (*check)(CArchive* archive);
};

// The getter and reader are template arguments, so the lambdas capture nothing and convert to the
// plain function pointers the struct holds. The reader must take exactly the type the getter
// returns.
template <typename T, T* (*Get)(), bool (*Read)(CArchive*, T*)>
constexpr RealmTableLoad MakeRealmTableLoad(uint32_t table) {
  return {table, [](CArchive* a) { return Read(a, Get()); },
          [](CArchive* a) {
            // Some destinations are tens of kilobytes: not on a reader's stack.
            auto scratch = std::make_unique<T>();
            return Read(a, scratch.get());
          }};
}

// The position in this list is the reading order, not the table number: table 3 stands at index 2
// and table 2 at index 4. Look a table up by its `table` member, never by index.
const RealmTableLoad kRealmTables[] = {
    MakeRealmTableLoad<RealmTable0, &GetRealmTable0, &ReadRealmTable0>(0),
    MakeRealmTableLoad<RealmTable1, &GetRealmTable1, &ReadRealmRecords3>(1),
    MakeRealmTableLoad<WorkRecord220Table, &GetWorkRecord220Table, &ReadRealmTable3>(3),
    MakeRealmTableLoad<EventRunTable, &GetEventRunTable, &ReadRealmTable4>(4),
    MakeRealmTableLoad<RealmTable2, &GetRealmTable2, &ReadRealmRecords24>(2),
    MakeRealmTableLoad<RealmTable5, &GetRealmTable5, &ReadRealmTable5>(5),
    MakeRealmTableLoad<RealmTable6, &GetRealmTable6, &ReadRealmRecords64>(6),
    MakeRealmTableLoad<RealmTable7, &GetRealmTable7, &ReadRealmTable7>(7),
    MakeRealmTableLoad<RealmTable8, &GetRealmTable8, &ReadRealmTable8>(8),
    MakeRealmTableLoad<RealmTable9, &GetRealmTable9, &ReadRealmTable9>(9),
    MakeRealmTableLoad<RealmTable10, &GetRealmTable10, &ReadRealmTable10>(10),
    MakeRealmTableLoad<WorkRecord96Table, &GetWorkRecord96Table, &ReadRealmTable11>(11),
    MakeRealmTableLoad<WorkRecord8Table, &GetWorkRecord8Table, &ReadRealmTable12>(12),
    MakeRealmTableLoad<RealmTable13, &GetRealmTable13, &ReadRealmTable13>(13),
    MakeRealmTableLoad<RealmTable14, &GetRealmTable14, &ReadRealmTable14>(14),
    MakeRealmTableLoad<WorkRecord28Table, &GetWorkRecord28Table, &ReadRealmTable15>(15),
    MakeRealmTableLoad<WeaponKindTable, &GetWeaponKindTable, &ReadRealmTable16>(16),
    MakeRealmTableLoad<WorkRecord24Table, &GetWorkRecord24Table, &ReadRealmRecords32>(17),
    MakeRealmTableLoad<WorkValueTable, &GetWorkValueTable, &ReadRealmTable18>(18),
    MakeRealmTableLoad<RealmTable19, &GetRealmTable19, &ReadRealmTable19>(19),
};
// This catches a forgotten or extra row, but not a table number that is used twice.
static_assert(sizeof(kRealmTables) / sizeof(kRealmTables[0]) == kRealmMasterTableCount);

}  // namespace

// --------------------------------------------------------------- reading

uint32_t ReadRealmMasterTables(const LinkDataContainer& container) {
  uint32_t read = 0;
  for (const RealmTableLoad& load : kRealmTables) {
    // Each table gets a fresh archive, so a failure in one does not carry over to the next.
    CArchive archive;
    if (!OpenContainerTable(container, load.table, &archive)) continue;
    // If only tables 0, 1 and 3 were read, the mask is 1 + 2 + 8 = 11; all twenty give 0xFFFFF.
    if (load.read(&archive)) read |= 1u << load.table;
  }
  return read;
}

uint32_t LoadRealmMasterTables() {
  LinkDataContainer container;
  // The 0 returned here looks the same as a file that loaded but gave no table.
  if (!container.Load(kRealmMasterFileId, 0)) return 0;
  const uint32_t read = ReadRealmMasterTables(container);
  // The archives read straight from the container's buffer, so it may be released only after the
  // last table is read.
  container.Release();
  return read;
}

// ------------------------------------------------ the realm's start-up load

int32_t FindDamagedRealmMasterTable(const LinkDataContainer& container) {
  // The search follows the reading order, so if tables 2 and 3 are both damaged it reports 3.
  // Destinations are not consulted, and one that does not exist does not count as damage.
  for (const RealmTableLoad& load : kRealmTables) {
    CArchive archive;
    if (!OpenContainerTable(container, load.table, &archive) || !load.check(&archive)) {
      return static_cast<int32_t>(load.table);
    }
  }
  return -1;
}

uint32_t LoadAddOnWeaponKinds(WeaponKindTable* table) {
  if (table == nullptr) return 0;
  uint32_t stored = 0;
  for (int32_t k = 0; k < kAddOnWeaponKindFiles; ++k) {
    // For k = 3 this is file 73,153, which feeds weapon kind 55.
    const WholeLinkDataFile file(kAddOnWeaponKindFileBase + k);
    if (file.data() == nullptr) continue;
    CXLSBinary xl;
    if (!xl.Attach(file.data(), file.size()) || xl.GetRowCount() == 0) continue;
    // A first column of another kind leaves this 0, which is still stored and still sets the bit.
    int32_t value = 0;
    switch (xl.GetColumnKind(0)) {
      // An unsigned cell of 200 ends up as -56 in the entry, the same bits a signed cell of -56
      // gives.
      case XL_KIND_UINT8: value = xl.GetUInt8(0, 0); break;
      case XL_KIND_INT8: value = xl.GetInt8(0, 0); break;
      default: break;
    }
    WeaponKindEntry* entry = GetAddOnWeaponKindEntry(table, kFirstAddOnWeaponKind + k);
    // The entry's first byte as the file gives it: an unsigned cell keeps
    // its bit pattern.
    entry->value = static_cast<int8_t>(static_cast<uint8_t>(value));
    stored |= 1u << k;
  }
  return stored;
}

RealmMasterLoadResult LoadRealmMasterData(bool skipAddOnKinds) {
  RealmMasterLoadResult result;
  LinkDataContainer container;
  // The result starts as REALM_MASTER_MISSING with empty masks, so it can be returned as it
  // stands.
  if (!container.Load(kRealmMasterFileId, 0)) return result;
  result.damagedTable = FindDamagedRealmMasterTable(container);
  // Table 0 is a valid answer, so the test is for 0 and above; -1 alone means the file is whole.
  if (result.damagedTable >= 0) {
    container.Release();
    result.status = REALM_MASTER_DAMAGED;
    return result;
  }
  result.tables = ReadRealmMasterTables(container);
  container.Release();
  // This status says the file passed the check. `tables` can still lack the bit of a table whose
  // destination does not exist.
  result.status = REALM_MASTER_LOADED;
  // Comes after the table reads, table 16 of the weapon kinds among them, so no read in this load
  // can overwrite an add-on kind.
  if (!skipAddOnKinds) result.addOnKinds = LoadAddOnWeaponKinds(GetWeaponKindTable());
  return result;
}
