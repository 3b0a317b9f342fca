#pragma once
// hxgl::ClothServices: the cloth code's operations that the cloth workers
// and the model-object channel run, as a table of function pointers that
// the cloth code hands each channel when it creates it (tests hand
// doubles); and the shared-data record a cloth object steps with, whose
// reference count the workers keep.

#include <cstdint>

namespace hxgl {

class IMemoryAllocator;

struct ClothSharedData {
  IMemoryAllocator* allocator;
  void* buffer;
  uint32_t size;
  int32_t refCount;  // interlocked
};

// Interlocked; the last reference frees the buffer through its allocator
// and clears the record. Null is ignored.
void AddRefClothSharedData(ClothSharedData* data);
void ReleaseClothSharedData(ClothSharedData* data);

struct ClothServices {
  // Frees the record's previous buffer and gives it one of `size` bytes
  // from `allocator`; true on success.
  bool (*bind)(ClothSharedData* data, IMemoryAllocator* allocator, uint32_t size);
  ClothSharedData* (*getSharedData)(void* clothObject);
  // Takes a reference on `data` and drops the object's reference on the
  // record it had.
  void (*setSharedData)(void* clothObject, ClothSharedData* data);
  void (*step)(void* clothObject, uint16_t skeletonIndex, float timeStep);
  // Marks every cloth object of a model's cloth set for update.
  void (*beginUpdate)(void* clothSet);
};

// Without a table, or without its bind, step, getSharedData and
// setSharedData entries, no cloth worker can be set up, and a cloth channel
// cannot be created. A model-object channel without a table starts no
// cloth update.

}  // namespace hxgl
