#pragma once
// A doubly linked list whose nodes come from a fixed pool, with a ring of
// free node indices. Used by the actor, battle and event code for lists that
// never grow past a capacity fixed at set-up.
//
// The list object's first member is a node that serves as the sentinel: its
// previous link is the tail and its next link the head, so the last node's
// next is the list itself and walking from the head ends back at the list.

#include <cstdint>

#include "engine/core/pointer_array.h"

struct PooledListNode {
  uintptr_t value;  // a pointer or a small number, as the owner chooses
  PooledListNode* previous;
  PooledListNode* next;
};

class PooledList {
 public:
  using Value = uintptr_t;

  PooledList() = default;
  // The sentinel links point into the object itself.
  PooledList(const PooledList&) = delete;
  PooledList& operator=(const PooledList&) = delete;

  // Sets the list up empty over caller storage of `capacity` nodes and
  // `capacity` ring entries; every node index starts out free, in order.
  // Without storage the list gets capacity 0 and refuses every push.
  void Init(PooledListNode* nodeStorage, uint32_t* ringStorage, uint32_t capacity);

  // Links a node holding `value` at the tail and returns it. Null, with
  // nothing changed, when the list is full, when no free index is left in
  // the ring, or when the ring hands out an index outside the pool.
  PooledListNode* PushBack(Value value);

  // Unlinks the first node and returns its value; 0, with nothing changed,
  // for an empty list. A cursor on that node moves to the next one (null
  // once the list is empty); the node's index goes back to the free ring
  // unless the ring is full.
  Value PopFront();

  // Links a node holding `value` just before `position` (a linked node or
  // the sentinel, which means the tail). Null, nothing changed, as for
  // PushBack, or when `position` is null.
  PooledListNode* InsertBefore(PooledListNode* position, Value value);

  // Unlinks `node` and returns its value; 0 for a null node or one that is
  // not linked in this list. A cursor on the node moves to its next, or to
  // the first node when the next is the sentinel (null once the list is
  // empty). The node's index goes back to the free ring unless it is full.
  Value Remove(PooledListNode* node);

  // The value of the n-th node from the head; 0 past the end.
  Value GetAt(uint32_t n) const;
  // The position of the first node holding `value`; 0 also when none does.
  uint32_t IndexOf(Value value) const;

  // Null for an empty list.
  PooledListNode* Front() const { return count == 0 ? nullptr : sentinel.next; }
  PooledListNode* Tail() const { return count == 0 ? nullptr : sentinel.previous; }
  const PooledListNode* End() const { return &sentinel; }

  PooledListNode sentinel{};  // value word unused; previous = tail, next = head
  PooledListNode* nodes = nullptr;
  uint32_t capacity = 0;
  uint32_t count = 0;
  uint32_t spare = 0;
  // Free node indices, queued: size entries from head on, wrapping.
  PointerArray<uint32_t> freeRing{nullptr, 0, 0, 0, false};
  PooledListNode* cursor = nullptr;  // iteration position of the list's owner
  void* ownedStorage = nullptr;      // program-heap block of AllocZeroedVec4Array
};

// Storage bytes of one element: its node and its free-ring entry.
inline constexpr uint32_t kPooledListElementBytes = sizeof(PooledListNode) + sizeof(uint32_t);

// Empties the list over the storage it has: nodes zeroed, no cursor, the
// sentinel linked to itself, and the ring refilled with every node index
// in order (0, 1, 2, ...), so the next pushes use the nodes from the front.
void ResetLinkedPool(PooledList* list);

// Sets a list of `capacity` elements up over `buffer` (capacity x
// kPooledListElementBytes bytes: the nodes first, the ring after them), or
// over a zeroed 16-byte aligned program-heap block when `buffer` is null,
// which the list then owns. False, the list left as it was, when that
// block cannot be had.
bool AllocZeroedVec4Array(uint32_t capacity, PooledList* list, void* buffer);
// Gives an owned block back to the program heap and leaves the list empty
// with capacity 0; a caller's buffer is only let go of.
void FreeLinkedPool(PooledList* list);
