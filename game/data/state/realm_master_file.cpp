#include "game/data/state/realm_master_file.h"

// Sections: the tables in reading order, reading.

#include "game/data/archive/linkdata_container.h"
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

namespace {

// ------------------------------------------- the tables in reading order
struct RealmTableLoad {
  uint32_t table;
  bool (*read)(CArchive* archive);
};

const RealmTableLoad kRealmTables[] = {
    {0, [](CArchive* a) { return ReadRealmTable0(a, GetRealmTable0()); }},
    {1, [](CArchive* a) { return ReadRealmRecords3(a, GetRealmTable1()); }},
    {3, [](CArchive* a) { return ReadRealmTable3(a, GetWorkRecord220Table()); }},
    {4, [](CArchive* a) { return ReadRealmTable4(a, GetEventRunTable()); }},
    {2, [](CArchive* a) { return ReadRealmRecords24(a, GetRealmTable2()); }},
    {5, [](CArchive* a) { return ReadRealmTable5(a, GetRealmTable5()); }},
    {6, [](CArchive* a) { return ReadRealmRecords64(a, GetRealmTable6()); }},
    {7, [](CArchive* a) { return ReadRealmTable7(a, GetRealmTable7()); }},
    {8, [](CArchive* a) { return ReadRealmTable8(a, GetRealmTable8()); }},
    {9, [](CArchive* a) { return ReadRealmTable9(a, GetRealmTable9()); }},
    {10, [](CArchive* a) { return ReadRealmTable10(a, GetRealmTable10()); }},
    {11, [](CArchive* a) { return ReadRealmTable11(a, GetWorkRecord96Table()); }},
    {12, [](CArchive* a) { return ReadRealmTable12(a, GetWorkRecord8Table()); }},
    {13, [](CArchive* a) { return ReadRealmTable13(a, GetRealmTable13()); }},
    {14, [](CArchive* a) { return ReadRealmTable14(a, GetRealmTable14()); }},
    {15, [](CArchive* a) { return ReadRealmTable15(a, GetWorkRecord28Table()); }},
    {16, [](CArchive* a) { return ReadRealmTable16(a, GetWeaponKindTable()); }},
    {17, [](CArchive* a) { return ReadRealmRecords32(a, GetWorkRecord24Table()); }},
    {18, [](CArchive* a) { return ReadRealmTable18(a, GetWorkValueTable()); }},
    {19, [](CArchive* a) { return ReadRealmTable19(a, GetRealmTable19()); }},
};
static_assert(sizeof(kRealmTables) / sizeof(kRealmTables[0]) == kRealmMasterTableCount);

}  // namespace

// --------------------------------------------------------------- reading

uint32_t ReadRealmMasterTables(const LinkDataContainer& container) {
  uint32_t read = 0;
  for (const RealmTableLoad& load : kRealmTables) {
    CArchive archive;
    if (!OpenContainerTable(container, load.table, &archive)) continue;
    if (load.read(&archive)) read |= 1u << load.table;
  }
  return read;
}

uint32_t LoadRealmMasterTables() {
  LinkDataContainer container;
  if (!container.Load(kRealmMasterFileId, 0)) return 0;
  const uint32_t read = ReadRealmMasterTables(container);
  container.Release();
  return read;
}
