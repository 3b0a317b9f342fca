/*
 * Places a side's level word, optionally shifted by a random draw, in a band 0..4; RollSideLevel
 * finds the record and RollSideRecordLevel does the arithmetic.
 */
#include "game/battle/mode/side_level.h"

#include "engine/core/shared_random.h"
#include "game/battle/mode/battle_data_block.h"

int32_t RollSideLevel(int32_t side, int32_t mode, int32_t lowestThousandths, int32_t highestThousandths) {
  const BattleSideRecord* record = side == 0 || side == 1 ? GetSideRecord(side) : nullptr;
  return RollSideRecordLevel(record, mode, lowestThousandths, highestThousandths);
}

int32_t RollSideRecordLevel(const BattleSideRecord* record, int32_t mode, int32_t lowestThousandths,
                            int32_t highestThousandths) {
  const int64_t a = lowestThousandths / 1000;
  const int64_t step = (highestThousandths / 1000 - a) / 3;
  int64_t random = 0;
  // A step of 1 could draw nothing but 0, and a step of 0 cannot divide.
  if (step >= 2) random = static_cast<int64_t>(NextRandom()) % step;
  const int64_t v = int64_t{record != nullptr ? record->sideLevel : 0} + int64_t{mode} * random;
  // With a = 10 and step = 10, a v of 25 reaches 20 but not 30 and gives 2.
  if (v >= a + 3 * step) return 4;
  if (v >= a + 2 * step) return 3;
  if (v >= a + step) return 2;
  if (v >= a) return 1;
  return 0;
}
