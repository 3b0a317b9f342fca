#pragma once
// A used edit officer with values of its own, for the tests of the
// officer files and of the exchange.

#include <cstdint>

#include <gtest/gtest.h>

#include "game/app/edit_table_access.h"
#include "game/data/state/edit_officer_record.h"

// Slot n of the edit table made a used officer named `name`, with a body
// shape, a voice pitch, an ability type, a slider and a character link
// that differ from a fresh record's.
inline EditOfficerRecord* MakeUsedEditOfficer(int32_t n, const char* name) {
  EditOfficerRecord* record = GetEditTableOfficer(n);
  EditOfficer::InitWithParts(record);
  SetEditOfficerInUse(&record->data, true);
  EXPECT_TRUE(SetEditOfficerName(&record->data, name));
  record->data.selector = 5;
  record->data.option103 = static_cast<uint8_t>(-4);
  record->data.officerClass = 9;
  record->data.bodySteps[3] = 7;
  record->data.reference = 12;
  return record;
}
