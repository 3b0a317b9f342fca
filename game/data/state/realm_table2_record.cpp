/*
 * Finds the table singleton, picks one record from it and reads that record's fields through a
 * constant table of offsets and element counts. The getters chain: a null table gives a null
 * record, which reads as -1.
 */
#include "game/data/state/realm_table2_record.h"

#include <cstring>

#include "game/data/state/game_singletons.h"
#include "game/data/state/master_field.h"

namespace {

using R = RealmTable2Record;

// Rows stand in the order of REALM_TABLE2_FIELD_ID, so a new id needs its row at the same
// position. WORD element 3, for example, is the int16_t at byte 28 + 3 * 2 = 34.
constexpr MasterField kFields[REALM_TABLE2_FIELD_COUNT] = {
    /* BYTE12 */ MasterStored<uint8_t>(offsetof(R, byte12)),
    /* FIVE */ MasterStored<int8_t>(offsetof(R, five), 5),
    /* FOUR */ MasterStored<int8_t>(offsetof(R, four), 4),
    /* THREE */ MasterStored<int8_t>(offsetof(R, three), 3),
    /* TWO */ MasterStored<int8_t>(offsetof(R, two), 2),
    /* WORD */ MasterStored<int16_t>(offsetof(R, words), 4),
};
constexpr MasterFieldTable<RealmTable2Record, REALM_TABLE2_FIELD_ID, REALM_TABLE2_FIELD_COUNT>
    kTable{kFields};

}  // namespace

RealmTable2* GetRealmTable2() {
  return static_cast<RealmTable2*>(GetGameSingleton(GAME_SINGLETON_REALM_TABLE2));
}
RealmTable2Record* GetRealmTable2Record(RealmTable2* table, int32_t n) {
  return MasterRecordAt(table, n);
}
const RealmTable2Record* GetRealmTable2Record(const RealmTable2* table, int32_t n) {
  return MasterRecordAt(table, n);
}
// Bytes 12 to 35 keep their values.
void InitRealmTable2Record(RealmTable2Record* record) {
  if (record != nullptr) std::memset(record->head, 0, sizeof record->head);
}

int32_t GetRealmTable2Field(const RealmTable2Record* record, REALM_TABLE2_FIELD_ID id,
                             int32_t element) {
  return kTable.Get(record, id, element);
}
