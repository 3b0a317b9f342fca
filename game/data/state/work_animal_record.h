#pragma once
// WorkAnimalRecord: a 24-byte work record that names an animal, and
// WorkAnimalEntry, the record with the 32-bit value that follows it.

#include <cstddef>
#include <cstdint>

struct WorkAnimalRecord {
  uint16_t wordA;
  int16_t animal;  // AnimalRecord index 0..279, -1: none
  uint16_t valueA;
  uint16_t valueB;
  int8_t links[4];  // Table35Record index 0..34, -1: none
  uint8_t bytes12[12];
};
static_assert(sizeof(WorkAnimalRecord) == 24);
static_assert(offsetof(WorkAnimalRecord, animal) == 2);
static_assert(offsetof(WorkAnimalRecord, valueA) == 4);
static_assert(offsetof(WorkAnimalRecord, links) == 8);

struct WorkAnimalEntry {
  WorkAnimalRecord record;
  int32_t value;  // 0..89
};
static_assert(sizeof(WorkAnimalEntry) == 28);
static_assert(offsetof(WorkAnimalEntry, value) == 24);

// Cleared, animal -1; nothing for null.
void InitWorkAnimalRecord(WorkAnimalRecord* record);

enum WORK_ANIMAL_FIELD_ID : uint8_t {
  WORK_ANIMAL_WORD_A,   // unsigned, as stored
  WORK_ANIMAL_ANIMAL,   // 0..279, else -1
  WORK_ANIMAL_VALUE_A,  // unsigned, as stored
  WORK_ANIMAL_VALUE_B,  // unsigned, as stored
  WORK_ANIMAL_LINK,     // element 0..3: 0..34, else -1
  WORK_ANIMAL_FIELD_COUNT,
};
// -1 for a null record or an element outside the field.
int32_t GetWorkAnimalField(const WorkAnimalRecord* record, WORK_ANIMAL_FIELD_ID id,
                           int32_t element = 0);
// The value after the record: 0..89, else -1 (also for a null entry).
int32_t GetWorkAnimalEntryValue(const WorkAnimalEntry* entry);
