/*
 * Copies one set-up block into another, member by member, after ruling out null pointers.
 */
#include "game/battle/mode/side_setup_block.h"

#include <cstring>

bool CopySideSetup(const SideSetupBlock* source, SideSetupBlock* target) {
  if (source == nullptr || target == nullptr) return false;
  // memcpy must not be given overlapping memory, so a self-copy ends here.
  if (source == target) return true;
  std::memcpy(target->smallBlocks, source->smallBlocks, sizeof(target->smallBlocks));
  std::memcpy(target->middle, source->middle, sizeof(target->middle));
  target->word = source->word;
  std::memcpy(target->largeBlocks, source->largeBlocks, sizeof(target->largeBlocks));
  return true;
}
