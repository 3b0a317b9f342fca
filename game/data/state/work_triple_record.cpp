/*
 * Sets caller-owned records of three words in place; the two constructors differ only in the first
 * word.
 */
#include "game/data/state/work_triple_record.h"

void ConstructMarkedWorkTripleRecord(WorkTripleRecord* record) {
  if (record == nullptr) return;
  record->words[0] = kWorkTripleRecordMark;
  record->words[1] = 0;
  record->words[2] = 0;
}

void ConstructWorkTripleRecord(WorkTripleRecord* record) {
  if (record == nullptr) return;
  record->words[0] = 0;
  record->words[1] = 0;
  record->words[2] = 0;
}
