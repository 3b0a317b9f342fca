/*
 * Zeroes the caller's credit text record, header and area, in a single pass.
 */
#include "game/modes/credit_text_record.h"

#include <cstring>

void ResetCreditTextRecord(CreditTextRecord* record) {
  if (record == nullptr) return;
  std::memset(record, 0, sizeof *record);
}
