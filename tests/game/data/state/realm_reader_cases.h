#pragma once
// The readers of the realm master file and of the scenario files' officer
// entry tables as one table of cases: what each moves, what it consumes and
// which record bytes its table leaves out. Shared by the reader and the
// master file tests.

#include <cstdint>
#include <ostream>
#include <span>
#include <vector>

#include "game/data/state/officer_start_values.h"
#include "game/data/state/realm_master_readers.h"
#include "game/data/state/realm_table2_record.h"
#include "game/data/state/realm_work_tables.h"
#include "game/data/state/scenario_table_readers.h"
#include "game/data/state/strategy_event_record.h"
#include "game/data/state/weapon_kind_table.h"
#include "game/data/state/work_record24.h"
#include "game/data/state/work_record28.h"
#include "game/data/state/work_record8.h"
#include "game/data/state/work_record96.h"
#include "game/data/state/work_value_record.h"

class CArchive;

namespace realmcases {

using Bytes = std::vector<uint8_t>;
using Reader = bool (*)(CArchive*, void*);

// Each reader over an untyped destination, so that one table drives them.
template <typename T, bool (*Read)(CArchive*, T*)>
bool Typed(CArchive* archive, void* destination) {
  return Read(archive, static_cast<T*>(destination));
}

inline bool Entries850(CArchive* archive, void* destination) {
  auto* entries = static_cast<ScenarioOfficerEntry*>(destination);
  return ReadScenarioOfficerEntries(archive, std::span(entries, destination ? 850 : 0));
}
inline bool Entries326(CArchive* archive, void* destination) {
  auto* entries = static_cast<ScenarioOfficerEntry*>(destination);
  return ReadScenarioLateOfficerEntries(archive, std::span(entries, destination ? 326 : 0));
}

struct ReaderCase {
  const char* name;
  int32_t table;  // of the realm master file; -1 for the others
  Reader read;
  uint32_t destinationBytes;
  uint32_t recordBytes;
  uint32_t records;
  uint32_t consumed;  // stream bytes of the whole table
  // Offsets within each record that the table does not hold. Destination
  // bytes past the last record are never touched either.
  std::vector<uint32_t> skipped;
};

// Parameterised tests name a case by its reader.
inline void PrintTo(const ReaderCase& c, std::ostream* os) { *os << c.name; }

inline const ReaderCase kReaders[] = {
    {"Table0",
     0,
     Typed<RealmTable0, ReadRealmTable0>,
     sizeof(RealmTable0),
     80,
     100,
     7500,
     {1, 31, 74, 75, 79}},
    {"Table1",
     1,
     Typed<RealmTable1, ReadRealmRecords3>,
     sizeof(RealmTable1),
     36,
     3,
     102,
     {2, 3}},
    {"Table2",
     2,
     Typed<RealmTable2, ReadRealmRecords24>,
     sizeof(RealmTable2),
     36,
     24,
     840,
     {27}},
    {"Table3",
     3,
     Typed<WorkRecord220Table, ReadRealmTable3>,
     sizeof(WorkRecord220Table),
     220,
     100,
     20500,
     {2, 3, 6, 7, 26, 27, 59, 79, 99, 115, 186, 187, 189, 190, 191}},
    {"Table4",
     4,
     Typed<EventRunTable, ReadRealmTable4>,
     sizeof(EventRunTable),
     20,
     256,
     4096,
     {2, 3, 7, 19}},
    {"Table5",
     5,
     Typed<RealmTable5, ReadRealmTable5>,
     sizeof(RealmTable5),
     20,
     10,
     200,
     {}},
    {"Table6",
     6,
     Typed<RealmTable6, ReadRealmRecords64>,
     sizeof(RealmTable6),
     80,
     64,
     4736,
     {10, 11, 21, 22, 23, 79}},
    {"Table7", 7, Typed<RealmTable7, ReadRealmTable7>, sizeof(RealmTable7), 12, 16, 192, {}},
    {"Table8",
     8,
     Typed<RealmTable8, ReadRealmTable8>,
     sizeof(RealmTable8),
     20,
     1024,
     20480,
     {}},
    {"Table9",
     9,
     Typed<RealmTable9, ReadRealmTable9>,
     sizeof(RealmTable9),
     4,
     512,
     1536,
     {1}},
    {"Table10",
     10,
     Typed<RealmTable10, ReadRealmTable10>,
     sizeof(RealmTable10),
     12,
     400,
     4000,
     {2, 3}},
    {"Table11",
     11,
     Typed<WorkRecord96Table, ReadRealmTable11>,
     sizeof(WorkRecord96Table),
     96,
     256,
     20480,
     {3, 11, 15, 23, 27, 35, 39, 47, 51, 59, 63, 71, 75, 83, 87, 95}},
    {"Table12",
     12,
     Typed<WorkRecord8Table, ReadRealmTable12>,
     sizeof(WorkRecord8Table),
     8,
     100,
     800,
     {}},
    {"Table13",
     13,
     Typed<RealmTable13, ReadRealmTable13>,
     sizeof(RealmTable13),
     12,
     40,
     360,
     {9, 10, 11}},
    {"Table14",
     14,
     Typed<RealmTable14, ReadRealmTable14>,
     sizeof(RealmTable14),
     4,
     576,
     1728,
     {3}},
    {"Table15",
     15,
     Typed<WorkRecord28Table, ReadRealmTable15>,
     sizeof(WorkRecord28Table),
     28,
     256,
     6144,
     {2, 3, 26, 27}},
    {"Table16",
     16,
     Typed<WeaponKindTable, ReadRealmTable16>,
     sizeof(WeaponKindTable),
     4,
     81,
     81,
     {1, 2, 3}},
    {"Table17",
     17,
     Typed<WorkRecord24Table, ReadRealmRecords32>,
     sizeof(WorkRecord24Table),
     24,
     32,
     768,
     {}},
    {"Table18",
     18,
     Typed<WorkValueTable, ReadRealmTable18>,
     sizeof(WorkValueTable),
     28,
     4,
     100,
     {13, 14, 15}},
    {"Table19",
     19,
     Typed<RealmTable19, ReadRealmTable19>,
     sizeof(RealmTable19),
     12,
     10,
     120,
     {}},
    {"WorkRecord220",
     -1,
     Typed<WorkRecord220, ReadWorkRecord220>,
     sizeof(WorkRecord220),
     220,
     1,
     205,
     {2, 3, 6, 7, 26, 27, 59, 79, 99, 115, 186, 187, 189, 190, 191}},
    {"ScenarioEntries",
     -1,
     Entries850,
     850 * sizeof(ScenarioOfficerEntry),
     20,
     850,
     15300,
     {18, 19}},
    {"ScenarioLateEntries",
     -1,
     Entries326,
     326 * sizeof(ScenarioOfficerEntry),
     20,
     326,
     5868,
     {18, 19}},
};

// Bytes 1..200 (never 0xEE, the tests' marker of untouched bytes), no byte
// equal to its neighbours; `seed` shifts the sequence.
inline Bytes Pattern(uint32_t size, uint32_t seed = 0) {
  Bytes bytes(size);
  for (uint32_t i = 0; i < size; ++i) {
    bytes[i] = static_cast<uint8_t>(((i + seed) * 37 + 11) % 200 + 1);
  }
  return bytes;
}

}  // namespace realmcases
