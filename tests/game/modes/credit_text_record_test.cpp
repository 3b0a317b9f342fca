// The title credit text record's reset: the header and the whole area
// cleared to their last byte, and no record to reset.

#include "game/modes/credit_text_record.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

namespace {

TEST(CreditTextRecord, AResetClearsTheHeaderAndTheWholeArea) {
  auto record = std::make_unique<CreditTextRecord>();
  std::memset(record.get(), 0xA5, sizeof *record);
  ResetCreditTextRecord(record.get());
  for (int32_t word : record->header) ASSERT_EQ(word, 0);
  for (uint32_t i = 0; i < kCreditTextAreaBytes; ++i) ASSERT_EQ(record->area[i], 0) << i;
  ResetCreditTextRecord(nullptr);  // nothing to reset
}

}  // namespace
