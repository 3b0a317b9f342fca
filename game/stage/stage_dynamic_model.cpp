/*
 * Keeps a pool in which dynamically loaded models share one vertex stream and one index stream
 * instead of owning their own. SetUpDynamicModelPool makes the streams, texture slots, override
 * records and model list; loading then appends each buffer behind the last one by moving two
 * cursors. ResetDynamicModelPool rewinds the cursors and keeps the storage, while
 * ReleaseDynamicModelPool frees it. The pool's `allocator` field doubles as the sign that it is
 * set up.
 */
#include "game/stage/stage_dynamic_model.h"

#include <new>

#include "engine/core/files/input_stream.h"
#include "engine/core/memory/alloc_tag.h"
#include "engine/core/memory/dx9_system.h"
#include "engine/core/memory/i_memory_allocator.h"
#include "engine/gfx/dx9_graphics_device.h"
#include "engine/gfx/dx9_index_stream.h"
#include "engine/gfx/dx9_tex_context.h"
#include "engine/gfx/dx9_tex_slot.h"
#include "engine/gfx/dx9_vertex_stream.h"

namespace {

constexpr AllocTag kTextureSlotTag = MakeAllocTag(ALLOC_KIND_GRAPHICS_RESOURCE);
// Index format code of the shared stream (16-bit indices).
constexpr uint32_t kIndexFormat16 = 1;

// Constructs the items in place, so pointer arrays start out null and a release can walk an array
// that was only partly filled.
template <typename T>
T* AllocArray(hxgl::IMemoryAllocator* allocator, uint32_t count) {
  void* memory = allocator->AllocAligned(static_cast<uint32_t>(sizeof(T)) * count, 16, kGameWorkTag);
  if (memory == nullptr) return nullptr;
  T* items = static_cast<T*>(memory);
  for (uint32_t i = 0; i < count; ++i) new (&items[i]) T();
  return items;
}

// Reads `bytes` of `input` into the shared stream at byte `offset`; on a
// whole read the stream gains the reference the model's buffer holds.
template <typename Stream>
bool ReadIntoSharedStream(Stream* target, uint64_t offset, uint64_t bytes, hxgl::IInputStream* input,
                          uint32_t* bytesRead) {
  void* base = nullptr;
  target->Lock(&base);
  if (base == nullptr) return false;
  *bytesRead = input->Read(static_cast<uint8_t*>(base) + offset, 0, static_cast<uint32_t>(bytes));
  // Unlocked before the length is checked, so a short read doesn't leave the stream locked.
  target->Unlock();
  // A short read takes no reference and the caller's cursor stays put, so the next load writes
  // over the partial bytes.
  if (*bytesRead != bytes) return false;
  target->AddRef();
  return true;
}

// Lets go of each texture before the record is blanked, as blanking alone would lose the held
// pointer. The array itself stays for reuse.
void ReleaseOverrides(CStageDynamicModel* pool) {
  for (uint32_t i = 0; pool->overrides != nullptr && i < pool->overrideCount; ++i) {
    hxgl::HoldTexContext(&pool->overrides[i].texture, nullptr);
    pool->overrides[i] = StageDynamicOverride{};
  }
}

}  // namespace

CStageDynamicModel::~CStageDynamicModel() {
  // Returns early for a pool that was not set up, which is why the model list is released
  // separately; after a full release the second call finds an empty list.
  ReleaseDynamicModelPool(this);
  ReleaseModelList(&modelList);
}

bool CStageDynamicModel::CreateVertexStream(hxgl::S_MODEL_VERTEX_BUFFER* out, uint32_t* bytesRead,
                                            const hxgl::S_MODEL_VERTEX_BUFFER_HEADER* header,
                                            hxgl::IInputStream* stream, hxgl::CDX9GraphicsDevice* /*device*/) {
  *bytesRead = 0;
  if (vertexStream == nullptr || header == nullptr || stream == nullptr) return false;
  // Worked out in 64 bits so that a large count times stride can't wrap and slip past the capacity
  // check.
  const uint64_t bytes = uint64_t{header->vertexCount} * header->stride;
  if (bytes == 0 || uint64_t{vertexBytesUsed} + bytes > vertexCapacity) return false;
  if (!ReadIntoSharedStream(vertexStream, vertexBytesUsed, bytes, stream, bytesRead)) return false;
  *out = {header->stride, vertexBytesUsed, vertexStream};
  // With 64,000 bytes used, 1,000 vertices of stride 32 are placed at byte 64,000 and move the
  // cursor to 96,000.
  vertexBytesUsed += *bytesRead;
  return true;
}

bool CStageDynamicModel::CreateIndexStream(hxgl::S_MODEL_INDEX_BUFFER* out, uint32_t* bytesRead,
                                           const hxgl::S_MODEL_INDEX_BUFFER_HEADER* header,
                                           hxgl::IInputStream* stream, hxgl::CDX9GraphicsDevice* /*device*/) {
  *bytesRead = 0;
  if (indexStream == nullptr || header == nullptr || stream == nullptr) return false;
  if (header->widthBits != 16 && header->widthBits != 32) return false;
  const uint32_t width = header->widthBits / 8;
  const uint64_t bytes = uint64_t{header->indexCount} * width;
  // The cursor counts indices while the capacity is in bytes. With 300 indices used, a 16-bit
  // buffer is read in at byte 600 and `out` records 300 as its start.
  const uint64_t offset = uint64_t{width} * indicesUsed;
  if (bytes == 0 || offset + bytes > indexCapacity) return false;
  if (!ReadIntoSharedStream(indexStream, offset, bytes, stream, bytesRead)) return false;
  *out = {indicesUsed, indexStream};
  indicesUsed += header->indexCount;
  return true;
}

void ReleaseModelList(StageDynamicModelList* list) {
  if (list == nullptr) return;
  for (uint32_t i = 0; list->models != nullptr && i < list->count; ++i) {
    if (list->models[i] != nullptr) list->models[i]->Release();
    list->models[i] = nullptr;
  }
  if (list->models != nullptr && list->allocator != nullptr) list->allocator->Free(list->models);
  // A null array makes AddDynamicModel refuse models until the pool is set up again.
  list->models = nullptr;
  list->count = 0;
}

bool AddDynamicModel(CStageDynamicModel* pool, hxgl::CModelData* model) {
  if (pool == nullptr || model == nullptr) return false;
  StageDynamicModelList& list = pool->modelList;
  if (list.models == nullptr || list.count >= list.capacity) return false;
  // The list holds its own reference, dropped by ReleaseModelList. A model added twice takes two
  // places and two references.
  model->AddRef();
  list.models[list.count++] = model;
  return true;
}

void ReleaseDynamicModelPool(CStageDynamicModel* pool) {
  // Without an allocator there is nothing set up, so a repeated release does nothing.
  if (pool == nullptr || pool->allocator == nullptr) return;
  hxgl::IMemoryAllocator* allocator = pool->allocator;
  ReleaseOverrides(pool);
  if (pool->overrides != nullptr) allocator->Free(pool->overrides);
  pool->overrides = nullptr;
  hxgl::CDX9GraphicsDevice* device = hxgl::GetGraphicsDevice();
  {
    // The lock covers the streams, slots and texture context; the plain arrays are freed outside
    // it.
    hxgl::CDX9DeviceLockScope hold(device);
    // Drops the pool's own references only; buffers read into the streams hold further ones.
    ReleaseAndClear(&pool->indexStream);
    ReleaseAndClear(&pool->vertexStream);
    for (uint32_t i = 0; pool->textureSlots != nullptr && i < pool->textureCount; ++i) {
      // Taken out of the context before it is freed, so the context never points at a dead slot.
      if (pool->textureContext != nullptr) pool->textureContext->SetSlot(i, nullptr);
      if (pool->textureSlots[i] != nullptr && device != nullptr) device->GetAllocator()->Free(pool->textureSlots[i]);
      pool->textureSlots[i] = nullptr;
    }
    hxgl::HoldTexContext(&pool->textureContext, nullptr);
  }
  if (pool->textureSlots != nullptr) allocator->Free(pool->textureSlots);
  pool->textureSlots = nullptr;
  if (pool->textureWords != nullptr) allocator->Free(pool->textureWords);
  pool->textureWords = nullptr;
  ReleaseModelList(&pool->modelList);
  pool->poolIndex = -1;
  pool->vertexBytesUsed = pool->indicesUsed = pool->frameWord = pool->lastWord = 0;
  // Cleared last, marking the pool as not set up.
  pool->allocator = nullptr;
}

// Models stay in the list, but later loads start again at offset 0 and overwrite the bytes earlier
// models refer to, so those must no longer be drawn.
void ResetDynamicModelPool(CStageDynamicModel* pool) {
  if (pool == nullptr) return;
  pool->vertexBytesUsed = 0;
  pool->indicesUsed = 0;
  ReleaseOverrides(pool);
  pool->frameWord = 0;
  pool->lastWord = 0;
}

bool SetUpDynamicModelPool(CStageDynamicModel* pool, int32_t index, hxgl::IMemoryAllocator* allocator) {
  if (pool == nullptr) return false;
  // Earlier contents are gone even when the set-up then fails.
  ReleaseDynamicModelPool(pool);
  if (allocator == nullptr) allocator = hxgl::GetSystemAllocator();
  hxgl::CDX9GraphicsDevice* device = hxgl::GetGraphicsDevice();
  if (allocator == nullptr || device == nullptr) return false;
  pool->poolIndex = index;
  pool->budget = kDynamicModelBudget;
  pool->vertexCapacity = kDynamicVertexCapacity;
  pool->indexCapacity = kDynamicIndexCapacity;
  pool->textureCount = kDynamicTextureCount;
  pool->overrideCount = kDynamicOverrideCount;
  // Set before the first allocation, because the release on failure does nothing while this is
  // null.
  pool->allocator = allocator;
  pool->modelList.allocator = allocator;
  pool->modelList.capacity = kDynamicModelCapacity;
  pool->modelList.budget = kDynamicModelBudget;
  pool->modelList.models = AllocArray<hxgl::CModelData*>(allocator, kDynamicModelCapacity);
  pool->modelList.count = 0;
  pool->overrides = AllocArray<StageDynamicOverride>(allocator, kDynamicOverrideCount);
  pool->textureSlots = AllocArray<hxgl::S_DX9_GD_TEX_SLOT*>(allocator, kDynamicTextureCount);
  // Two 32-bit words for each texture; the memory comes back raw and is zeroed below.
  void* words = allocator->AllocAligned(kDynamicTextureCount * 8, 16, kGameWorkTag);
  pool->textureWords = static_cast<uint32_t(*)[2]>(words);
  bool ok = pool->modelList.models != nullptr && pool->overrides != nullptr && pool->textureSlots != nullptr &&
            words != nullptr;
  if (ok) {
    for (uint32_t i = 0; i < kDynamicTextureCount; ++i) pool->textureWords[i][0] = pool->textureWords[i][1] = 0;
    hxgl::CDX9DeviceLockScope hold(device);
    pool->textureContext = hxgl::CDX9TexContext::Create(allocator, kDynamicTextureCount);
    ok = pool->textureContext != nullptr;
    for (uint32_t i = 0; ok && i < kDynamicTextureCount; ++i) {
      // Slots come from the device's allocator, not the pool's, and the release returns them to
      // the same one.
      void* slot = device->GetAllocator()->AllocAlignedZeroed(sizeof(hxgl::S_DX9_GD_TEX_SLOT), 16, kTextureSlotTag);
      if (slot == nullptr) {
        ok = false;
        break;
      }
      pool->textureSlots[i] = new (slot) hxgl::S_DX9_GD_TEX_SLOT();
      pool->textureContext->SetSlot(i, pool->textureSlots[i]);
    }
    if (ok) {
      pool->vertexStream = device->CreateVertexStream(nullptr, kDynamicVertexCapacity, 0);
      pool->indexStream = device->CreateIndexStream(0, nullptr, kDynamicIndexCapacity, kIndexFormat16, 0);
      ok = pool->vertexStream != nullptr && pool->indexStream != nullptr;
    }
  }
  // One exit for every failure after the allocator was stored; members not made yet are null and
  // are passed over.
  if (!ok) ReleaseDynamicModelPool(pool);
  return ok;
}
