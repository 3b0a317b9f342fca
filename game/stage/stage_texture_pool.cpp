/*
 * Keeps square device textures in four size classes, made in advance, and copies stage textures
 * into free ones. CreateStageTexturePool lays out the slots, makes their textures and adds a white
 * default texture. PlaceTextureInPool looks for a free slot of the image's size, moving to smaller
 * mip levels when there is none, and LoadPoolSlotLevel uploads the chosen level chain and marks
 * the slot used. A slot's size is its nominal edge, which stays the same when reduced texture
 * quality makes the actual texture smaller. The pool's allocator field also tells whether it owns
 * the slot array.
 */
#include "game/stage/stage_texture_pool.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "engine/core/memory/alloc_tag.h"
#include "engine/core/memory/dx9_system.h"
#include "engine/core/memory/resource.h"
#include "engine/gfx/dx9_graphics_device.h"
#include "engine/gfx/dx9_tex_context.h"
#include "engine/gfx/dx9_texture.h"
#include "engine/gfx/texture_level_helpers.h"
#include "game/stage/stage_root.h"
#include "pf/gfx.h"

namespace {

// One past the last slot of each size class (32, 64, 128, 256): the
// classes are laid out from the largest down.
struct Partition {
  int32_t end256, end128, end64, end32;
};
// By class from 256 down, the large layout has 16, 32, 256 and 1800 slots, and the small one 8,
// 16, 32 and 128.
constexpr Partition kLargePartition = {16, 48, 304, 2104};
constexpr Partition kSmallPartition = {8, 24, 56, 184};

constexpr uint32_t kDefaultEdge = 4;
constexpr uint32_t kDefaultFormat = 1;  // A8R8G8B8, every bit set

// The ends ascend, so the first match decides: in the large layout index 16 is the first 128 slot
// and index 304 the first 32 slot.
int32_t SizeOfIndex(const Partition& p, int32_t i) {
  if (i < p.end256) return 256;
  if (i < p.end128) return 128;
  if (i < p.end64) return 64;
  return 32;
}

// The texture-quality divisor: 1, 2 or 4.
int32_t QualityDivisor() { return 1 << hxgl::CurrentTextureQuality(); }

// Rounds down, so 48 gives 5; both 0 and 1 give 0.
int32_t Log2(uint32_t v) {
  int32_t n = 0;
  while (v > 1) {
    v >>= 1;
    ++n;
  }
  return n;
}

hxgl::CDX9Texture* MakeDefaultTexture(hxgl::CDX9GraphicsDevice* device) {
  hxgl::CDX9Texture* texture = device->CreateTexture(kDefaultEdge, kDefaultEdge, kDefaultFormat);
  if (texture == nullptr) return nullptr;
  void* bits = nullptr;
  const int32_t pitch = texture->Lock(&bits);
  // A row takes 16 bytes, so a smaller pitch would make the rows overlap. The texture is unlocked
  // here just when the lock gave bits.
  if (bits == nullptr || pitch < static_cast<int32_t>(kDefaultEdge * 4)) {
    if (bits != nullptr) texture->Unlock();
    texture->Release();
    return nullptr;
  }
  // Filled row by row because the pitch may be wider than the 16 bytes of texels.
  for (uint32_t row = 0; row < kDefaultEdge; ++row) {
    std::memset(static_cast<uint8_t*>(bits) + size_t{row} * static_cast<uint32_t>(pitch), 0xFF, kDefaultEdge * 4);
  }
  texture->Unlock();
  return texture;
}

// The context is given the address of the slot inside the texture. The release paths drop the
// context first and the texture after it.
hxgl::CDX9TexContext* MakeOneEntryContext(hxgl::CDX9Texture* texture) {
  hxgl::CDX9TexContext* context = hxgl::CDX9TexContext::Create(hxgl::GetSystemAllocator(), 1);
  if (context != nullptr) context->SetSlot(0, &texture->slot);
  return context;
}

// The pool's default texture and its context dropped, under the device's
// lock.
void DropDefaultTexture(StageTexturePool* pool) {
  hxgl::CDX9DeviceLockScope hold(hxgl::GetGraphicsDevice());
  hxgl::HoldTexContext(&pool->defaultContext, nullptr);
  ReleaseAndClear(&pool->defaultTexture);
}

}  // namespace

// --------------------------------------------------- building, releasing ---

void GetPoolSizeRange(int32_t slotCount, int32_t sizeClass, int32_t* first, int32_t* end) {
  // Class 0 is the 32 texel range and class 3 the 256 one; another class gives an empty range.
  const Partition& p = slotCount >= kStageTexturePoolLargeSlots ? kLargePartition : kSmallPartition;
  int32_t a = 0;
  int32_t b = 0;
  switch (sizeClass) {
    case 3: a = 0, b = p.end256; break;
    case 2: a = p.end256, b = p.end128; break;
    case 1: a = p.end128, b = p.end64; break;
    case 0: a = p.end64, b = p.end32; break;
    default: break;
  }
  // Keeps the range inside a shorter slot array. With 20 slots in the small layout, class 2
  // becomes 8 to 20 and class 1, nominally 24 to 56, becomes empty at 20.
  if (b > slotCount) b = slotCount;
  if (a > b) a = b;
  *first = a;
  *end = b;
}

// Leaves immediateKinds as it is; ClearStageTexturePool resets that field itself.
void ReleasePoolSlot(StageTexturePoolSlot* slot) {
  if (slot == nullptr) return;
  {
    hxgl::CDX9DeviceLockScope hold(hxgl::GetGraphicsDevice());
    hxgl::HoldTexContext(&slot->context, nullptr);
    ReleaseAndClear(&slot->texture);
  }
  slot->inUse = 0;
  slot->size = 0;
}

bool CreatePoolSlotTexture(int32_t size, StageTexturePoolSlot* slot) {
  if (slot == nullptr) return false;
  ReleasePoolSlot(slot);
  // Set before anything can fail, so a slot without a texture may still carry a size.
  // FindFreePoolSlot therefore tests the texture as well.
  slot->size = size;
  hxgl::CDX9GraphicsDevice* device = hxgl::GetGraphicsDevice();
  if (device == nullptr || size <= 0) return false;
  // The divisor shrinks the texture but not slot->size: a 256 slot at divisor 2 gets a 128 texel
  // texture and is still searched for as 256.
  int32_t edge = size / QualityDivisor();
  if (edge < kStagePoolMinEdge) edge = kStagePoolMinEdge;
  hxgl::CDX9DeviceLockScope hold(device);
  // Eight levels, or as many as the edge has (a 32 texel texture has six):
  // the device refuses a longer chain.
  const uint32_t levels = std::min<uint32_t>(kStagePoolMipLevels, static_cast<uint32_t>(Log2(static_cast<uint32_t>(edge))) + 1);
  slot->texture = device->CreateMipTexture(static_cast<uint32_t>(edge), static_cast<uint32_t>(edge), levels,
                                           kStagePoolTextureFormat);
  if (slot->texture == nullptr) return false;
  slot->context = MakeOneEntryContext(slot->texture);
  if (slot->context == nullptr) {
    // A slot must have both or neither, since placing a texture returns the slot's context.
    ReleaseAndClear(&slot->texture);
    return false;
  }
  slot->inUse = 0;
  return true;
}

void ReleaseStageTexturePool(StageTexturePool* pool) {
  if (pool == nullptr) return;
  DropDefaultTexture(pool);
  // With a borrowed array just the default texture is dropped; the slots and their references are
  // left to the caller.
  if (pool->allocator == nullptr) return;  // the slot array is the caller's
  if (pool->slots != nullptr) {
    for (int32_t i = 0; i < pool->slotCount; ++i) ReleasePoolSlot(&pool->slots[i]);
    // The slots were built with placement new, so their destructors are run by hand before the
    // memory goes back.
    for (int32_t i = 0; i < pool->slotCount; ++i) pool->slots[i].~StageTexturePoolSlot();
    pool->allocator->Free(pool->slots);
  }
  pool->slots = nullptr;
  pool->slotCount = 0;
  pool->allocator = nullptr;
}

bool CreateStageTexturePool(StageTexturePool* pool, hxgl::IMemoryAllocator* allocator) {
  if (pool == nullptr || allocator == nullptr) return false;
  ReleaseStageTexturePool(pool);
  const bool large = IsCurStageIdIn0To32Or140To149();
  const int32_t count = large ? kStageTexturePoolLargeSlots : kStageTexturePoolSmallSlots;
  void* memory = allocator->AllocAligned(static_cast<uint32_t>(sizeof(StageTexturePoolSlot)) * static_cast<uint32_t>(count),
                                         16, kGameWorkTag);
  if (memory == nullptr) return false;
  pool->slots = static_cast<StageTexturePoolSlot*>(memory);
  for (int32_t i = 0; i < count; ++i) new (&pool->slots[i]) StageTexturePoolSlot();
  pool->slotCount = count;
  // Slots, count and allocator are set before the first texture is made, because
  // ReleaseStageTexturePool needs them to undo a partial build. With a null allocator it would
  // return before freeing the array.
  pool->allocator = allocator;
  const Partition& p = large ? kLargePartition : kSmallPartition;
  for (int32_t i = 0; i < count; ++i) {
    if (!CreatePoolSlotTexture(SizeOfIndex(p, i), &pool->slots[i])) {
      ReleaseStageTexturePool(pool);
      return false;
    }
  }
  hxgl::CDX9GraphicsDevice* device = hxgl::GetGraphicsDevice();
  {
    hxgl::CDX9DeviceLockScope hold(device);
    pool->defaultTexture = MakeDefaultTexture(device);
    if (pool->defaultTexture != nullptr) pool->defaultContext = MakeOneEntryContext(pool->defaultTexture);
  }
  // A missing context covers both failures, the texture's and the context's own; the release drops
  // the texture if it was made.
  if (pool->defaultContext == nullptr) {
    ReleaseStageTexturePool(pool);
    return false;
  }
  return true;
}

// Unlike ReleaseStageTexturePool, this keeps the array and its count and also empties a borrowed
// array. No slot can be found free afterwards until its texture is made again.
void ClearStageTexturePool(StageTexturePool* pool) {
  if (pool == nullptr) return;
  DropDefaultTexture(pool);
  for (int32_t i = 0; pool->slots != nullptr && i < pool->slotCount; ++i) {
    ReleasePoolSlot(&pool->slots[i]);
    pool->slots[i].immediateKinds = 0;
  }
}

// Nulls the pointers without releasing them, unlike ReleasePoolSlot, so the slot's references must
// be held or dropped elsewhere.
void ClearPoolSlotFlags(StageTexturePoolSlot* slot) {
  if (slot == nullptr) return;
  slot->texture = nullptr;
  slot->context = nullptr;
  slot->size = 0;
  slot->inUse = 0;
}

void ClearPoolFlags(StageTexturePool* pool) {
  if (pool == nullptr || pool->slots == nullptr) return;
  for (int32_t i = 0; i < pool->slotCount; ++i) ClearPoolSlotFlags(&pool->slots[i]);
}

// ------------------------------------------------------ placing a texture ---

StageTexturePoolSlot* FindFreePoolSlot(StageTexturePool* pool, int32_t size) {
  if (pool == nullptr || pool->slots == nullptr) return nullptr;
  if (size < kStagePoolMinEdge || size > kStagePoolMaxEdge) return nullptr;
  // Each doubling of the smallest edge moves up one class: the smallest edge is class 0 and four
  // times it is class 2. Sizes in between round down.
  const int32_t sizeClass = Log2(static_cast<uint32_t>(size / kStagePoolMinEdge));
  int32_t first = 0;
  int32_t end = 0;
  GetPoolSizeRange(pool->slotCount, sizeClass, &first, &end);
  for (int32_t i = first; i < end; ++i) {
    // The slot is not reserved here. It stays free until LoadPoolSlotLevel has filled it, so a
    // second search before that returns the same slot.
    if (pool->slots[i].inUse == 0 && pool->slots[i].texture != nullptr) return &pool->slots[i];
  }
  return nullptr;
}

bool LoadPoolSlotLevel(StageTexturePoolSlot* slot, const uint8_t* image, uint32_t size, uint32_t level,
                       uint32_t index) {
  if (slot == nullptr || slot->texture == nullptr || slot->texture->slot.texture == nullptr) return false;
  const uint8_t* entry = hxgl::GetTextureEntry(image, size, index);
  const uint8_t* data = hxgl::GetEntryData(image, size, index);
  if (entry == nullptr || data == nullptr) return false;
  uint32_t words[2];
  std::memcpy(words, entry, sizeof(words));
  const uint32_t widthBits = (words[0] >> 16) & 0xF;
  const uint32_t heightBits = (words[0] >> 20) & 0xF;
  const uint32_t levels = (words[0] >> 4) & 0xF;
  const uint32_t format = (words[0] >> 8) & 0xFF;
  // The image must be square, and the level must exist and not go past the 1 texel level, which
  // also keeps the shift below from going negative.
  if (widthBits != heightBits || level >= levels || level > widthBits) return false;
  if (format != kStagePoolTextureFormat) return false;
  // The chosen level has to match the nominal edge exactly: a 512 texel image (9 bits) at level 1
  // fits a 256 slot.
  if ((1u << (widthBits - level)) != static_cast<uint32_t>(slot->size)) return false;
  // A reduced texture quality made the slot's texture smaller than its
  // nominal size: its level 0 is that many levels further down.
  const uint32_t edge = slot->texture->slot.width;
  // Counts the doublings from the real edge to the nominal one: a 256 slot with a 64 texel texture
  // gives 2. A 512 texel image placed at level 1 is then uploaded from level 3, which is 64 texels
  // wide.
  uint32_t extra = 0;
  while (edge != 0 && (edge << extra) < static_cast<uint32_t>(slot->size)) ++extra;
  auto* texture = static_cast<pf::gfx::CTexture9*>(slot->texture->slot.texture);
  // This is everything from the entry's data to the end of the image, an upper bound and not the
  // entry's own size.
  const uint32_t dataSize = static_cast<uint32_t>(image + size - data);
  if (!hxgl::UploadTextureLevels(words, data, dataSize, texture, level + extra)) {
    return false;
  }
  // Set after the upload has succeeded, so a failed one leaves the slot free.
  slot->inUse = 1;
  return true;
}

hxgl::CDX9TexContext* PlaceTextureInPool(const uint8_t* image, uint32_t size, StageTexturePool* pool) {
  const uint8_t* entry = hxgl::GetTextureEntry(image, size, 0);
  if (entry == nullptr || pool == nullptr) return nullptr;
  uint32_t word = 0;
  std::memcpy(&word, entry, sizeof(word));
  // Taken from the width alone; LoadPoolSlotLevel refuses an image that is not square.
  int32_t edge = 1 << ((word >> 16) & 0xF);
  const uint32_t levels = (word >> 4) & 0xF;
  StageTexturePoolSlot* slot = FindFreePoolSlot(pool, edge);
  uint32_t level = 0;
  // Halves the edge and goes one level down until a class has room, stopping at the image's last
  // level. If no 256 slot is free, a 256 texel image with two or more levels is tried at 128 from
  // level 1.
  while (slot == nullptr && level + 1 < levels) {
    edge /= 2;
    ++level;
    slot = FindFreePoolSlot(pool, edge);
  }
  if (slot == nullptr) return nullptr;
  if (!LoadPoolSlotLevel(slot, image, size, level, 0)) return nullptr;
  // The slot keeps its reference; the caller gets the pointer without one being added here.
  return slot->context;
}

// ------------------------------------------------------------ the lookups ---

const StageTexturePoolSlot* GetStageTexturePoolSlot(const StageTexturePool* pool, int32_t slot) {
  if (pool == nullptr || pool->slots == nullptr || slot < 0 || slot >= pool->slotCount) return nullptr;
  return &pool->slots[slot];
}

// Does not look at inUse, so a slot that was made but not filled still gives its texture entry.
// Null stands for an index outside the pool or a slot without a context.
hxgl::S_DX9_GD_TEX_SLOT* GetStageTexturePoolTexture(const StageTexturePool* pool, int32_t slot) {
  const StageTexturePoolSlot* entry = GetStageTexturePoolSlot(pool, slot);
  if (entry == nullptr || entry->context == nullptr) return nullptr;
  return entry->context->GetSlot(0);
}
