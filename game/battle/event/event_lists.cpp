/*
 * Keeps event records in a doubly linked list threaded through fixed arrays by index, with the
 * unused indices on a stack. Insertion pops an index and links it in; removal unlinks it and
 * pushes it back, so other nodes keep their indices. A non-null record pointer marks a node as in
 * use, which is why null events are refused. ResetEventLists must run first, because 0 is a valid
 * index and zeroed links would not read as ends.
 */
#include "game/battle/event/event_lists.h"

void ResetEventLists(ActiveEventLists* lists) {
  lists->head = kEventListNone;
  lists->tail = kEventListNone;
  lists->count = 0;
  // Taken from the back of the free stack: node 0 is handed out first.
  lists->freeCount = kEventListCapacity;
  for (int32_t i = 0; i < kEventListCapacity; ++i) {
    lists->freeIndices[i] = static_cast<int16_t>(kEventListCapacity - 1 - i);
    lists->activeList[i] = nullptr;
    lists->stateList[i] = 0;
    lists->prev[i] = kEventListNone;
    lists->next[i] = kEventListNone;
  }
}

bool IsEventNodeListed(const ActiveEventLists& lists, int32_t node) {
  return node >= 0 && node < kEventListCapacity && lists.activeList[node] != nullptr;
}

int32_t InsertEventNodeBefore(ActiveEventLists* lists, int32_t before, const uint8_t* event, int32_t state) {
  if (event == nullptr || lists->freeCount <= 0) return kEventListNone;
  // Checked before an index is popped, so a refused insert leaves pool and list unchanged.
  if (before != kEventListNone && !IsEventNodeListed(*lists, before)) return kEventListNone;
  const int32_t node = lists->freeIndices[--lists->freeCount];
  lists->activeList[node] = event;
  lists->stateList[node] = state;
  // `after` is the node the new one will follow: inserting node 2 before 1 in the list 0, 1 gives
  // `after` 0 and the order 0, 2, 1.
  const int32_t after = before == kEventListNone ? lists->tail : lists->prev[before];
  lists->prev[node] = static_cast<int16_t>(after);
  lists->next[node] = static_cast<int16_t>(before);
  if (after == kEventListNone) {
    lists->head = node;
  } else {
    lists->next[after] = static_cast<int16_t>(node);
  }
  if (before == kEventListNone) {
    lists->tail = node;
  } else {
    lists->prev[before] = static_cast<int16_t>(node);
  }
  ++lists->count;
  return node;
}

int32_t AppendEventNode(ActiveEventLists* lists, const uint8_t* event, int32_t state) {
  return InsertEventNodeBefore(lists, kEventListNone, event, state);
}

int32_t RemoveEventNode(ActiveEventLists* lists, int32_t node) {
  if (!IsEventNodeListed(*lists, node)) return kEventListNone;
  const int32_t before = lists->prev[node];
  // Both links are read before they are cleared below; this one is also the result, letting a walk
  // continue.
  const int32_t after = lists->next[node];
  if (before == kEventListNone) {
    lists->head = after;
  } else {
    lists->next[before] = static_cast<int16_t>(after);
  }
  if (after == kEventListNone) {
    lists->tail = before;
  } else {
    lists->prev[after] = static_cast<int16_t>(before);
  }
  lists->activeList[node] = nullptr;
  lists->stateList[node] = 0;
  lists->prev[node] = kEventListNone;
  lists->next[node] = kEventListNone;
  // The next insert reuses this index first, so an index kept past removal may then name another
  // record.
  lists->freeIndices[lists->freeCount++] = static_cast<int16_t>(node);
  --lists->count;
  return after;
}

int32_t FirstEventNode(const ActiveEventLists& lists) { return lists.head; }

int32_t NextEventNode(const ActiveEventLists& lists, int32_t node) {
  return IsEventNodeListed(lists, node) ? lists.next[node] : kEventListNone;
}

int32_t EventNodeAt(const ActiveEventLists& lists, int32_t position) {
  if (position < 0) return kEventListNone;
  int32_t node = lists.head;
  // Stops at -1, which must not be used to index `next`.
  for (int32_t i = 0; i < position && node != kEventListNone; ++i) node = lists.next[node];
  return node;
}

int32_t FindEventNode(const ActiveEventLists& lists, const uint8_t* event) {
  for (int32_t node = lists.head; node != kEventListNone; node = lists.next[node]) {
    // Compares addresses, not contents; for a record listed twice, the one nearer the front is
    // found.
    if (lists.activeList[node] == event) return node;
  }
  return kEventListNone;
}

bool RemoveEntry(ActiveEventLists* lists, const uint8_t* event) {
  const int32_t node = event != nullptr ? FindEventNode(*lists, event) : kEventListNone;
  if (node == kEventListNone) return false;
  RemoveEventNode(lists, node);
  return true;
}
