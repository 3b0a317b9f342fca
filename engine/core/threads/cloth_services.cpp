/*
 * Counts the holders of a cloth data record and, when the last one lets go, returns its buffer to
 * the allocator and clears the buffer fields; the record itself is not freed.
 */
#include "engine/core/threads/cloth_services.h"

#include "engine/core/memory/i_memory_allocator.h"
#include "pf/os/interlocked.h"

namespace hxgl {
void AddRefClothSharedData(ClothSharedData* data) {
  if (data != nullptr) pf::os::InterlockedIncrement(&data->refCount);
}

void ReleaseClothSharedData(ClothSharedData* data) {
  if (data == nullptr) return;
  if (pf::os::InterlockedDecrement(&data->refCount) != 0) return;
  if (data->allocator != nullptr && data->buffer != nullptr) data->allocator->Free(data->buffer);
  data->allocator = nullptr;
  data->buffer = nullptr;
  data->size = 0;
}

}  // namespace hxgl
