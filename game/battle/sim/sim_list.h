#pragma once
// SimList: the list header of the simulation block's index lists (the unit
// runtime records' lists, the base AI records' army lists, the mount list
// and the second index list): elements, capacity, count, whether the
// elements were taken from the engine allocator, and the value an empty
// element holds.
//
// The block's own lists keep their elements inside the block (owned 0);
// only the unit runtime records take theirs on demand (owned 1), and
// those are given back when the block is destroyed.

#include <cstdint>

struct SimList {
  int32_t* elements;
  int32_t capacity;
  int32_t count;
  uint8_t owned;
  // The empty element as two 16-bit words (the base AI army lists: 250, 0).
  uint16_t emptyValue[2];

  // The elements a walk may read: the count cut into 0..capacity.
  int32_t Size() const { return count < 0 ? 0 : (count > capacity ? capacity : count); }
};

// No elements, nothing owned.
void ClearSimList(SimList* list);
// Capacity `capacity` over `storage`, which the list does not own; count 0.
void UseSimListStorage(SimList* list, int32_t* storage, int32_t capacity);
// Room for `capacity` 32-bit elements from the engine allocator (the
// current one, else the system one) as game work memory: the storage of
// the lists that take their own. Null for a capacity outside
// 1..0x3FFFFFFF (the byte count must fit 32 bits) or without room.
void* AllocGameWorkElements(int32_t capacity);
// Capacity `capacity` from the engine allocator, owned, count 0; false
// (list unchanged) when the allocator has no room or the list already
// has elements.
bool AllocSimListElements(SimList* list, int32_t capacity);
// Owned elements returned to the engine allocator; the list is then empty.
void FreeSimList(SimList* list);
// Appends `value`; false when the list is full.
bool PushSimList(SimList* list, int32_t value);
// Removes the first element equal to `value` (the rest shift left); false
// when none is equal.
bool RemoveFromSimList(SimList* list, int32_t value);
