#pragma once
// The title credit screen's text record: thirteen header words (word 0 the
// screen's state of the record) and the area its credit text is built in.
// The screen resets the record and then puts it in state 9.
//
// Threads: the thread that steps the screens.

#include <cstdint>

inline constexpr int32_t kCreditTextHeaderWords = 13;
inline constexpr uint32_t kCreditTextAreaBytes = 10240;

struct CreditTextRecord {
  int32_t header[kCreditTextHeaderWords];
  uint8_t area[kCreditTextAreaBytes];
};
static_assert(sizeof(CreditTextRecord) == 13 * 4 + 10240);

// Every header word and the whole area cleared. Nothing for a null record.
void ResetCreditTextRecord(CreditTextRecord* record);
