#include "engine/core/pooled_list.h"

void PooledList::Init(PooledListNode* nodeStorage, uint32_t* ringStorage,
                      uint32_t capacityIn) {
  sentinel = PooledListNode{0, &sentinel, &sentinel};
  const bool usable = nodeStorage != nullptr && ringStorage != nullptr;
  nodes = usable ? nodeStorage : nullptr;
  capacity = usable ? capacityIn : 0;
  count = 0;
  spare = 0;
  cursor = nullptr;
  freeRing = PointerArray<uint32_t>{nullptr, 0, 0, 0, false};
  if (!usable) return;
  InitPointerArray(ringStorage, &freeRing, capacity);
  for (uint32_t i = 0; i < capacity; ++i) {
    nodes[i] = PooledListNode{0, nullptr, nullptr};
    freeRing.buffer[i] = i;
  }
  freeRing.size = capacity;
}

PooledListNode* PooledList::PushBack(Value value) {
  if (count >= capacity || nodes == nullptr || sentinel.previous == nullptr) {
    return nullptr;
  }
  // An empty ring while the list is not full means the ring and the list
  // disagree; any index taken now may already be linked, and linking it a
  // second time would loop the list.
  if (freeRing.buffer == nullptr || freeRing.size == 0 ||
      freeRing.head >= freeRing.capacity) {
    return nullptr;
  }
  const uint32_t index = freeRing.buffer[freeRing.head];
  if (index >= capacity) return nullptr;
  freeRing.head = (freeRing.head + 1) % freeRing.capacity;
  --freeRing.size;

  const bool wasEmpty = count == 0;
  PooledListNode* node = &nodes[index];
  PooledListNode* oldTail = sentinel.previous;
  node->value = value;
  node->previous = oldTail;
  node->next = &sentinel;
  oldTail->next = node;
  sentinel.previous = node;
  ++count;
  if (wasEmpty) cursor = sentinel.next;
  return node;
}
