/*
 * Implements a doubly linked list over a fixed pool of nodes, so pushing and removing allocate
 * nothing. Free nodes are tracked by index in a ring: PushBack takes the index at the ring's head,
 * and Remove queues the freed one at its back, so a node is reused only after those already
 * waiting. The sentinel closes the links into a circle, which spares linking and unlinking a
 * special case at either end. Init or AllocZeroedVec4Array has to supply storage before a push can
 * succeed.
 */
#include "engine/core/pooled_list.h"

#include <cstring>

void PooledList::Init(PooledListNode* nodeStorage, uint32_t* ringStorage,
                      uint32_t capacityIn) {
  const bool usable = nodeStorage != nullptr && ringStorage != nullptr;
  nodes = usable ? nodeStorage : nullptr;
  capacity = usable ? capacityIn : 0;
  spare = 0;
  // The ring borrows its memory from the caller or from the list's own block, so ownsBuffer stays
  // false and the ring is not freed separately.
  freeRing = PointerArray<uint32_t>{nullptr, 0, 0, 0, false};
  if (usable) InitPointerArray(ringStorage, &freeRing, capacity);
  ResetLinkedPool(this);
}

void ResetLinkedPool(PooledList* list) {
  // With both links on the sentinel itself, the first PushBack finds a valid old tail to link
  // behind.
  list->sentinel = PooledListNode{0, &list->sentinel, &list->sentinel};
  list->count = 0;
  list->cursor = nullptr;
  for (uint32_t i = 0; i < list->capacity && list->nodes != nullptr; ++i) {
    // Null links are what mark a node as free for IsLinkedNode.
    list->nodes[i] = PooledListNode{0, nullptr, nullptr};
  }
  PointerArray<uint32_t>& ring = list->freeRing;
  ring.size = 0;
  ring.head = 0;
  if (ring.buffer == nullptr) return;
  memset(ring.buffer, 0, sizeof(uint32_t) * ring.capacity);
  for (uint32_t i = 0; i < list->capacity && i < ring.capacity; ++i) ring.buffer[ring.size++] = i;
}

bool AllocZeroedVec4Array(uint32_t capacity, PooledList* list, void* buffer) {
  void* owned = nullptr;
  if (buffer == nullptr) {
    // Allocated before the old pool is released, so a failure leaves the list and its nodes
    // untouched.
    owned = AllocPointerArrayStorage(capacity, kPooledListElementBytes);
    if (owned == nullptr) return false;
    buffer = owned;
  }
  FreeLinkedPool(list);
  memset(buffer, 0, static_cast<size_t>(capacity) * kPooledListElementBytes);
  auto* nodeStorage = static_cast<PooledListNode*>(buffer);
  // With 8-byte pointers a node takes 24 bytes, so for capacity 10 the ring starts at byte 240 of
  // a 280-byte block.
  auto* ringStorage = reinterpret_cast<uint32_t*>(nodeStorage + capacity);
  list->Init(nodeStorage, ringStorage, capacity);
  // Stays null for a caller's buffer, which keeps FreeLinkedPool from handing that buffer to the
  // heap.
  list->ownedStorage = owned;
  return true;
}

void FreeLinkedPool(PooledList* list) {
  if (list->ownedStorage != nullptr) FreePointerArrayStorage(list->ownedStorage);
  list->ownedStorage = nullptr;
  list->Init(nullptr, nullptr, 0);
}

// The first node's removal: its cursor rule (the next node, null once the
// list is empty) is Remove's for a node at the head.
PooledList::Value PooledList::PopFront() { return count == 0 ? 0 : Remove(sentinel.next); }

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

namespace {

// A node of this list's pool that is linked: inside the pool and with both
// links set (a free node's links are cleared).
bool IsLinkedNode(const PooledList& list, const PooledListNode* node) {
  if (node == nullptr || list.nodes == nullptr || node < list.nodes || node >= list.nodes + list.capacity) {
    return false;
  }
  return node->previous != nullptr && node->next != nullptr;
}

}  // namespace

PooledListNode* PooledList::InsertBefore(PooledListNode* position, Value value) {
  if (position == nullptr || (position != &sentinel && !IsLinkedNode(*this, position))) return nullptr;
  if (position == &sentinel) return PushBack(value);
  // PushBack makes the capacity and ring checks and takes the node, so a refusal comes before any
  // link has changed.
  PooledListNode* node = PushBack(value);
  if (node == nullptr) return nullptr;
  // Taken off the tail again and linked in front of `position`.
  node->previous->next = &sentinel;
  sentinel.previous = node->previous;
  node->previous = position->previous;
  node->next = position;
  position->previous->next = node;
  position->previous = node;
  if (cursor == nullptr) cursor = sentinel.next;
  return node;
}

PooledList::Value PooledList::Remove(PooledListNode* node) {
  if (count == 0 || !IsLinkedNode(*this, node)) return 0;
  const Value value = node->value;
  // Runs while the node's links are still intact. For the only node, sentinel.next is that node
  // itself; the count test below then turns the cursor into null.
  if (cursor == node) cursor = node->next == &sentinel ? sentinel.next : node->next;
  node->previous->next = node->next;
  node->next->previous = node->previous;
  --count;
  if (count == 0) cursor = nullptr;
  else if (cursor == node) cursor = sentinel.next;
  const uint32_t index = static_cast<uint32_t>(node - nodes);
  *node = PooledListNode{0, nullptr, nullptr};
  if (freeRing.buffer != nullptr && freeRing.capacity != 0 && freeRing.size < freeRing.capacity) {
    // The slot just past the queued entries, wrapping: with capacity 4, head 3 and size 2, slots 3
    // and 0 are in use and the index goes to slot 1.
    freeRing.buffer[(freeRing.head + freeRing.size) % freeRing.capacity] = index;
    ++freeRing.size;
  }
  return value;
}

PooledList::Value PooledList::GetAt(uint32_t n) const {
  const PooledListNode* node = sentinel.next;
  for (uint32_t k = 0; k < count && node != nullptr && node != &sentinel; ++k, node = node->next) {
    if (k == n) return node->value;
  }
  return 0;
}

uint32_t PooledList::IndexOf(Value value) const {
  const PooledListNode* node = sentinel.next;
  for (uint32_t k = 0; k < count && node != nullptr && node != &sentinel; ++k, node = node->next) {
    if (node->value == value) return k;
  }
  return 0;
}
