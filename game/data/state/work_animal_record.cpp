/*
 * Serves reads of a work record through one descriptor table: a field id picks a row, and the row
 * supplies offset, stored type and, for some fields, a permitted range. The value that follows the
 * record has its own range check.
 */
#include "game/data/state/work_animal_record.h"

#include <cstring>

#include "game/data/state/animal_record.h"
#include "game/data/state/master_field.h"
#include "game/data/state/table35_record.h"

namespace {

using R = WorkAnimalRecord;

constexpr int32_t kLastEntryValue = 89;

// Rows stand in the order of WORK_ANIMAL_FIELD_ID, so a new id needs its row at the same position.
constexpr MasterField kFields[WORK_ANIMAL_FIELD_COUNT] = {
    /* WORD_A */ MasterStored<uint16_t>(offsetof(R, wordA)),
    /* ANIMAL */
    MasterRange<int16_t>(offsetof(R, animal), 0, kAnimalRecordCount - 1, 1, MASTER_WRITE_NONE),
    /* VALUE_A */ MasterStored<uint16_t>(offsetof(R, valueA)),
    /* VALUE_B */ MasterStored<uint16_t>(offsetof(R, valueB)),
    /* LINK */
    MasterRange<int8_t>(offsetof(R, links), 0, kTable35RecordCount - 1, 4, MASTER_WRITE_NONE),
};
constexpr MasterFieldTable<WorkAnimalRecord, WORK_ANIMAL_FIELD_ID, WORK_ANIMAL_FIELD_COUNT>
    kTable{kFields};

}  // namespace

void InitWorkAnimalRecord(WorkAnimalRecord* record) {
  if (record == nullptr) return;
  std::memset(record, 0, sizeof *record);
  // Must follow the clear: 0 is a valid animal index, so a zeroed record would name animal 0.
  record->animal = -1;
}

int32_t GetWorkAnimalField(const WorkAnimalRecord* record, WORK_ANIMAL_FIELD_ID id,
                           int32_t element) {
  return kTable.Get(record, id, element);
}

int32_t GetWorkAnimalEntryValue(const WorkAnimalEntry* entry) {
  // 89 is returned as it is; 90 and -5 both give -1.
  if (entry == nullptr || entry->value < 0 || entry->value > kLastEntryValue) return -1;
  return entry->value;
}
