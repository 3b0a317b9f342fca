#pragma once
// ActiveEventLists: a pooled, doubly linked list of event records with one
// state value per record kept beside it (a queue's cached start result,
// an active event's run state), both in inline storage.
//
// Nodes are pool indices, stable while a record stays listed, so a walk's
// cursor survives removals elsewhere in the list. A full pool drops an
// append silently (the caller sees -1).

#include <cstdint>

#include "engine/core/files/le_bytes.h"

inline constexpr int32_t kEventListCapacity = 512;
inline constexpr int32_t kEventListNone = -1;

struct ActiveEventLists {
  // activeList: the records; stateList: the value kept with each record.
  const uint8_t* activeList[kEventListCapacity];
  int32_t stateList[kEventListCapacity];
  int16_t prev[kEventListCapacity];
  int16_t next[kEventListCapacity];
  int16_t freeIndices[kEventListCapacity];
  int32_t freeCount;
  int32_t head;
  int32_t tail;
  int32_t count;
};

// Empties the lists and puts every node back in the pool.
void ResetEventLists(ActiveEventLists* lists);
// Appends `event` with `state` at the end; the node, or -1 when the pool
// is full.
int32_t AppendEventNode(ActiveEventLists* lists, const uint8_t* event, int32_t state);
// Inserts before node `before` (-1: at the end); the node, or -1 when full.
int32_t InsertEventNodeBefore(ActiveEventLists* lists, int32_t before, const uint8_t* event, int32_t state);
// Unlinks `node` and returns the node that followed it (-1 at the end or
// for a node that is not listed).
int32_t RemoveEventNode(ActiveEventLists* lists, int32_t node);
// The first node, the node after `node` (-1 when none).
int32_t FirstEventNode(const ActiveEventLists& lists);
int32_t NextEventNode(const ActiveEventLists& lists, int32_t node);
// Whether `node` is a listed node.
bool IsEventNodeListed(const ActiveEventLists& lists, int32_t node);
// The node at position `position` from the front; -1 past the end.
int32_t EventNodeAt(const ActiveEventLists& lists, int32_t position);
// The node holding `event`; -1 when it is not listed.
int32_t FindEventNode(const ActiveEventLists& lists, const uint8_t* event);

// The key no entry is removed by (the phases are 0..5).
inline constexpr int32_t kEventNoPhaseKey = 6;

// Unlinks the entry holding `event` with its state; false when it is not
// listed.
bool RemoveEntry(ActiveEventLists* lists, const uint8_t* event);

// Unlinks every entry whose record's second word (the phase the record
// belongs to) is `key`, and tells `onRemoved` (node, the node that followed
// it, record) of each right after its unlinking, so a caller can move a
// cursor past it or give the record back. Nothing for key 6 or an empty
// list. Returns how many left.
template <typename OnRemoved>
int32_t RemoveKeyedEntries(ActiveEventLists* lists, int32_t key, OnRemoved onRemoved) {
  if (key == kEventNoPhaseKey || lists->head == kEventListNone) return 0;
  int32_t removed = 0;
  int32_t node = lists->head;
  while (node != kEventListNone) {
    const uint8_t* event = lists->activeList[node];
    if (static_cast<int32_t>(LoadLe32(event + 4)) != key) {
      node = lists->next[node];
      continue;
    }
    const int32_t after = RemoveEventNode(lists, node);
    onRemoved(node, after, event);
    node = after;
    ++removed;
  }
  return removed;
}
inline int32_t RemoveKeyedEntries(ActiveEventLists* lists, int32_t key) {
  return RemoveKeyedEntries(lists, key, [](int32_t, int32_t, const uint8_t*) {});
}
