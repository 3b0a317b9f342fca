/*
 * Keeps bounded arrays of 32-bit values whose elements are either lent by the caller or taken from
 * the engine allocator. The owned byte records which, and freeing returns only elements marked as
 * owned. A list must be cleared before its first allocation, because allocation refuses one whose
 * element pointer is already set.
 */
#include "game/battle/sim/sim_list.h"

#include "engine/core/memory/alloc_tag.h"
#include "engine/core/memory/dx9_system.h"
#include "engine/core/memory/i_memory_allocator.h"
#include "engine/core/memory/release_buffer.h"
#include "game/battle/sim/key_list.h"

void ClearSimList(SimList* list) {
  list->elements = nullptr;
  list->capacity = 0;
  list->count = 0;
  list->owned = 0;
}

void UseSimListStorage(SimList* list, int32_t* storage, int32_t capacity) {
  list->elements = storage;
  // Null storage forces capacity 0, so Size() stays 0 whatever the count says.
  list->capacity = storage == nullptr ? 0 : capacity;
  list->count = 0;
  list->owned = 0;
}

void* AllocGameWorkElements(int32_t capacity) {
  constexpr int32_t kMostElements = 0x3FFFFFFF;
  // 0x3FFFFFFF elements take 0xFFFFFFFC bytes; one more would wrap the 32-bit product to 0.
  if (capacity <= 0 || capacity > kMostElements) return nullptr;
  hxgl::IMemoryAllocator* allocator = hxgl::GetCurrentAllocator();
  if (allocator == nullptr) allocator = hxgl::GetSystemAllocator();
  if (allocator == nullptr) return nullptr;
  return allocator->Alloc(static_cast<uint32_t>(capacity) * static_cast<uint32_t>(sizeof(int32_t)), kGameWorkTag);
}

bool AllocSimListElements(SimList* list, int32_t capacity) {
  if (list->elements != nullptr) return false;
  void* memory = AllocGameWorkElements(capacity);
  if (memory == nullptr) return false;
  list->elements = static_cast<int32_t*>(memory);
  list->capacity = capacity;
  list->count = 0;
  list->owned = 1;
  return true;
}

void FreeSimList(SimList* list) {
  if (list->owned != 0 && list->elements != nullptr) {
    void* elements = list->elements;
    hxgl::ReleaseBufferPtr(&elements);
  }
  ClearSimList(list);
}

bool PushSimList(SimList* list, int32_t value) {
  if (list->elements == nullptr || list->count < 0 || list->count >= list->capacity) return false;
  list->elements[list->count++] = value;
  return true;
}

bool RemoveFromSimList(SimList* list, int32_t value) {
  // The removal works on the clamped size, and count is written back only when a key was found.
  int32_t size = list->Size();
  if (!RemoveFirstKey(list->elements, &size, value)) return false;
  list->count = size;
  return true;
}
