/*
 * Reads the pairs of signed bytes in the realm's 100-record work table. Both byte getters share
 * one bounds check, while the used-pair tests share one rule for the marker.
 */
#include "game/data/state/work_record8.h"

#include "game/data/state/game_singletons.h"
#include "game/data/state/master_field.h"

namespace {

// The cast matters: a stored 0xFF is -1 as int8_t and would never equal 255 without it. The caller
// keeps pair within 0..3.
bool PairUsed(const WorkRecord8& record, int32_t pair) {
  return static_cast<uint8_t>(record.pairs[pair][0]) != 255;
}

int32_t PairByte(const WorkRecord8* record, int32_t pair, int32_t side) {
  if (record == nullptr || pair < 0 || pair >= 4) return -1;
  return record->pairs[pair][side];
}

}  // namespace

WorkRecord8Table* GetWorkRecord8Table() {
  return static_cast<WorkRecord8Table*>(GetGameSingleton(GAME_SINGLETON_WORK_RECORD8_TABLE));
}
WorkRecord8* GetWorkRecord8(WorkRecord8Table* table, int32_t n) { return MasterRecordAt(table, n); }
const WorkRecord8* GetWorkRecord8(const WorkRecord8Table* table, int32_t n) {
  return MasterRecordAt(table, n);
}

bool IsWorkRecord8FirstPairUsed(const WorkRecord8* record) {
  return record != nullptr && PairUsed(*record, 0);
}

// Looks at all four pairs, so gaps are allowed: with only pairs 0 and 2 used the result is 2,
// which is no bound for pair numbers.
int32_t CountWorkRecord8Pairs(const WorkRecord8* record) {
  if (record == nullptr) return 0;
  int32_t count = 0;
  for (int32_t pair = 0; pair < 4; ++pair) {
    if (PairUsed(*record, pair)) ++count;
  }
  return count;
}

int32_t GetWorkRecord8First(const WorkRecord8* record, int32_t pair) {
  return PairByte(record, pair, 0);
}
int32_t GetWorkRecord8Second(const WorkRecord8* record, int32_t pair) {
  return PairByte(record, pair, 1);
}
