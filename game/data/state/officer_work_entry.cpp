/*
 * Initialises, reads and writes the 20-byte working entry. The two init functions write the unset
 * values straight into the members, while later reads and writes by field id go through kTable,
 * whose rows give the place, width and accepted values of a field. The last two helpers work on
 * other records and bypass that table.
 */
#include "game/data/state/officer_work_entry.h"

#include <cstring>

#include "game/data/state/master_field.h"
#include "game/data/state/officer_record.h"

namespace {

using E = OfficerWorkEntry;

// Rows stand in OFFICER_WORK_FIELD_ID order. VALUE_B is capped from above with no lower limit of
// 0, so -5 is stored while 180 is ignored.
constexpr MasterField kFields[OFFICER_WORK_FIELD_COUNT] = {
    /* OFFICER */ MasterStoredSet<int16_t>(offsetof(E, officer), 0, kLastOfficer,
                                          MASTER_WRITE_RANGE_OR_NONE),
    /* VALUE_A */ MasterStored<uint16_t>(offsetof(E, valueA)),
    /* VALUE_B */ MasterStoredSet<int16_t>(offsetof(E, valueB), 0, 179, MASTER_WRITE_UP_TO),
    /* VALUE_C */ MasterStored<int16_t>(offsetof(E, valueC)),
    /* WORD */ MasterStored<int16_t>(offsetof(E, words), 3),
    /* BYTE_A */ MasterStoredSet<int8_t>(offsetof(E, byteA), 0, 3, MASTER_WRITE_RANGE_OR_NONE),
    /* BYTE_B */ MasterStoredSet<uint8_t>(offsetof(E, byteB), 0, 63, MASTER_WRITE_RANGE),
};
constexpr MasterFieldTable<OfficerWorkEntry, OFFICER_WORK_FIELD_ID, OFFICER_WORK_FIELD_COUNT>
    kTable{kFields};

}  // namespace

void InitOfficerWorkEntry(OfficerWorkEntry* entry) {
  if (entry == nullptr) return;
  std::memset(entry, 0, sizeof *entry);
  entry->officer = -1;
  entry->valueB = -1;
  for (int16_t& word : entry->words) word = -1;
  entry->byteA = -1;
  // 255 lies outside the 0..63 that the BYTE_B row accepts, so a caller cannot unset the byte
  // through SetOfficerWorkField.
  entry->byteB = 255;
}

void InitOfficerWorkEntryWithValueA(OfficerWorkEntry* entry) {
  InitOfficerWorkEntry(entry);
  if (entry != nullptr) entry->valueA = kOfficerWorkValueAStart;
}

OfficerWorkEntry* GetOfficerWorkEntry(OfficerWorkEntry* entries, int32_t count, int32_t position) {
  if (entries == nullptr || position < 0 || position >= count) return nullptr;
  return &entries[position];
}

int32_t GetOfficerWorkField(const OfficerWorkEntry* entry, OFFICER_WORK_FIELD_ID id,
                            int32_t element) {
  return kTable.Get(entry, id, element);
}
void SetOfficerWorkField(OfficerWorkEntry* entry, OFFICER_WORK_FIELD_ID id, int32_t value,
                         int32_t element) {
  kTable.Set(entry, id, value, element);
}

void ClearWorkRecord24Bytes(void* record) {
  if (record != nullptr) std::memset(record, 0, 24);
}

void SetOfficerWorkWord(OfficerWorkWordBlock* block, int32_t element, int32_t value) {
  // The limits span both readings of 16 bits: -1 is stored as 65535 and 40000 as itself.
  if (block == nullptr || element < 0 || element >= 1000 || value < INT16_MIN || value > UINT16_MAX) return;
  block->words[element] = static_cast<uint16_t>(value);
}
