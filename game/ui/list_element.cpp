/*
 * Hands out consecutive elements from one lent block by moving a shared fill mark forward; lending
 * the same pool again puts the mark back, so elements taken earlier can be handed out again.
 */
#include "game/ui/list_element.h"

void SetListElementPool(CListElement* pool, uint32_t capacity) {
  InfoMenuShared& shared = GetInfoMenuShared();
  shared.pool = pool;
  shared.capacity = pool != nullptr ? capacity : 0;
  shared.spare[0] = shared.spare[1] = 0;
  shared.fill = kInfoMenuSharedStart;
}

CListElement* AllocateListElements(uint32_t count) {
  InfoMenuShared& shared = GetInfoMenuShared();
  if (shared.pool == nullptr) return nullptr;
  // In 64 bits: a count near 2^32 must not wrap past the capacity.
  if (static_cast<uint64_t>(shared.fill) + count > shared.capacity) return nullptr;
  CListElement* first = shared.pool + shared.fill;
  shared.fill += count;
  return first;
}
