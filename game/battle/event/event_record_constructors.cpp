/*
 * Tests a record kind against ranges and exception lists, then stamps it as the record's first
 * word; the other entry points take a condition's kind from a source record or fill the start of a
 * record's body. The two construct calls ask the matching test first, so a refused kind leaves the
 * record as it was. StoreEventWord does the writing without knowing the record's size, so the
 * caller must supply the room.
 */
#include "game/battle/event/event_record_constructors.h"

#include <algorithm>
#include <cstring>
#include <iterator>

namespace {

// Step-10 kinds of the command range 10..1460 that have no record.
constexpr int32_t kCommandGaps[] = {760, 770, 790, 870, 880, 920, 930, 940, 950, 960, 1080, 1130, 1210};
constexpr int32_t kCommandExtras[] = {50000, 50002, 50003, 50004, 50007, 50008, 50009};
constexpr int32_t kConditionExtras[] = {0,    3,    2000, 3000,  3010,  3020,  3030,  4000,
                                        9980, 9990, 10000, 10001, 10002, 10003, 99998, 99999};

// Both ends belong to the range: with 10..1460, kinds 10 and 1460 pass while 15 fails on the
// remainder.
bool IsStepOfTen(int32_t kind, int32_t first, int32_t last) {
  return kind >= first && kind <= last && kind % 10 == 0;
}

template <size_t N>
bool ListHolds(const int32_t (&list)[N], int32_t kind) {
  return std::find(std::begin(list), std::end(list), kind) != std::end(list);
}

void StoreEventWord(uint8_t* record, int32_t word, int32_t value) {
  std::memcpy(record + word * sizeof(int32_t), &value, sizeof value);
}

}  // namespace

bool HasEventCommandConstructor(int32_t kind) {
  if (IsStepOfTen(kind, 10, 1460)) return !ListHolds(kCommandGaps, kind);
  if (IsStepOfTen(kind, 2000, 2040)) return true;
  if (IsStepOfTen(kind, 3000, 3110)) return kind != 3090;
  return ListHolds(kCommandExtras, kind);
}

bool HasEventConditionConstructor(int32_t kind) {
  return IsStepOfTen(kind, 10, 560) || ListHolds(kConditionExtras, kind);
}

bool ConstructEventCommand(uint8_t* record, int32_t kind) {
  if (record == nullptr || !HasEventCommandConstructor(kind)) return false;
  StoreEventWord(record, 0, kind);
  return true;
}

bool ConstructEventCondition(uint8_t* record, int32_t kind) {
  if (record == nullptr || !HasEventConditionConstructor(kind)) return false;
  StoreEventWord(record, 0, kind);
  return true;
}

void ConstructConditionFromSource(uint8_t* record, const uint8_t* source) {
  if (record == nullptr || source == nullptr) return;
  int32_t third = 0;
  // Read before word 0 is written, so `record` and `source` may be the same buffer.
  std::memcpy(&third, source + 2 * sizeof(int32_t), sizeof third);
  StoreEventWord(record, 0, third == 4 ? 3 : 0);
}

void InitEventRecordBody(uint8_t* record, int32_t first, int32_t second) {
  if (record == nullptr) return;
  StoreEventWord(record, 1, 0);
  StoreEventWord(record, 2, first);
  StoreEventWord(record, 3, second);
}

void InitEventRecordBodyLong(uint8_t* record, int32_t first, int32_t second) {
  if (record == nullptr) return;
  InitEventRecordBody(record, first, second);
  // Words 4 and 5 end at byte 24, so the long form needs that much room.
  StoreEventWord(record, 4, 30);
  StoreEventWord(record, 5, 1);
}
