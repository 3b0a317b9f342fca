/*
 * Bounds-checks the entry number, then widens the signed word to 32 bits.
 */
#include "game/data/state/work_word_table40.h"

int32_t GetWorkWordTable40Entry(const WorkWordTable40* table, int32_t entry) {
  if (table == nullptr || entry < 0 || entry >= kWorkWordTable40Count) return -1;
  return table->words[entry];
}
