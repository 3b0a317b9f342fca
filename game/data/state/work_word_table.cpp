/*
 * Reads one signed word by number; a stored -1 resembles a refusal.
 */
#include "game/data/state/work_word_table.h"

int32_t GetWorkWordTableEntry(const WorkWordTable* table, int32_t entry) {
  if (table == nullptr || entry < 0 || entry >= kWorkWordTableCount) return -1;
  return table->words[entry];
}
