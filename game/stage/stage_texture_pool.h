#pragma once
// StageTexturePool: the model set's pool of square textures (2,104 slots
// on the large stages, 184 on the others) into which the stage's textures
// are placed at the largest mip level that finds a free slot. The pool
// makes every texture once, when it is built, and never afterwards: a
// texture that finds no slot is simply not shown.
//
// Sections: the records, building and releasing, placing a texture, the
// lookups the cloth binding reads.
//
// Slot sizes by index (a large stage is IsBattleStage):
//
//   size   large stages   other stages
//   256    0..15          0..7
//   128    16..47         8..23
//   64     48..303        24..55
//   32     304..2103      56..183
//
// Building and releasing run on the loading thread with the texture and
// context work under the graphics device's lock; the lookups run on the
// stepping and drawing threads once the pool is built.

#include <cstdint>

namespace hxgl {
class CDX9TexContext;
class CDX9Texture;
class IMemoryAllocator;
struct S_DX9_GD_TEX_SLOT;
}  // namespace hxgl

// ------------------------------------------------------------ the records ---
inline constexpr int32_t kStageTexturePoolLargeSlots = 2104;
inline constexpr int32_t kStageTexturePoolSmallSlots = 184;
inline constexpr int32_t kStagePoolSizeClasses = 4;  // 32, 64, 128, 256
inline constexpr int32_t kStagePoolMinEdge = 32;
inline constexpr int32_t kStagePoolMaxEdge = 256;
inline constexpr uint32_t kStagePoolMipLevels = 8;
// The stage's on-demand textures are block-compressed colour maps; a
// source of another format is refused rather than copied with the wrong
// row sizes.
inline constexpr uint32_t kStagePoolTextureFormat = 6;

struct StageTexturePoolSlot {
  // The slot's texture and its one-entry context, whose first entry points
  // at the texture (both reference counted, both null while not made).
  hxgl::CDX9Texture* texture = nullptr;
  hxgl::CDX9TexContext* context = nullptr;
  // Nominal edge in texels (32, 64, 128 or 256); the texture itself is
  // smaller at a reduced texture quality. 0 while not made.
  int32_t size = 0;
  uint8_t inUse = 0;
  // Bit k: a change of kind k (stage_flag_textures.h) is bound at once
  // instead of waiting for the frame block to be drawn.
  uint32_t immediateKinds = 0;
};

struct StageTexturePool {
  StageTexturePoolSlot* slots = nullptr;
  int32_t slotCount = 0;
  // The allocator the slot array came from (null: the array is the
  // caller's, as in the cloth tests).
  hxgl::IMemoryAllocator* allocator = nullptr;
  // The 4 x 4 all-bits-set texture and its one-entry context.
  hxgl::CDX9Texture* defaultTexture = nullptr;
  hxgl::CDX9TexContext* defaultContext = nullptr;
};

// --------------------------------------------------- building, releasing ---
// Releases what the pool held, then takes the slot array from `allocator`
// (2,104 records on a large stage, 184 otherwise; alignment 16, game work
// tag) and makes every slot's texture by the partition above; then the
// default context and texture. False, the pool released, when the array,
// a slot or the default cannot be made (also without a graphics device).
bool CreateStageTexturePool(StageTexturePool* pool, hxgl::IMemoryAllocator* allocator);
// Releases the slot, records `size`, and makes a square texture of edge
// max(32, size / d) with 8 levels (d the texture-quality divisor 1, 2 or 4
// of the graphics settings) and a one-entry context aimed at it; the slot
// is then free. False when either cannot be made (the slot stays empty).
bool CreatePoolSlotTexture(int32_t size, StageTexturePoolSlot* slot);
// Context and texture released; in-use flag and size cleared.
void ReleasePoolSlot(StageTexturePoolSlot* slot);
// The default entry and every slot released and the slot array returned
// to its allocator; nothing for a pool never built.
void ReleaseStageTexturePool(StageTexturePool* pool);
// The default entry and every slot's texture and context released and
// every slot record cleared; the slot array stays for the next build.
void ClearStageTexturePool(StageTexturePool* pool);
// Every slot record's texture, context, size and flag cleared without
// releasing anything (after the owner released them another way).
void ClearPoolFlags(StageTexturePool* pool);
void ClearPoolSlotFlags(StageTexturePoolSlot* slot);

// ------------------------------------------------------ placing a texture ---
// The first free slot of the size's index range; null for sizes below 32
// or above 256 (the class is log2(size / 32), truncating).
StageTexturePoolSlot* FindFreePoolSlot(StageTexturePool* pool, int32_t size);
// Uploads mip level `level` (and the smaller ones the slot's texture has)
// of texture `index` of the "GT1G" image into the slot and marks it in
// use. The entry must be square, of the pool's format, have more than
// `level` levels, and its level's edge must equal the slot's nominal size.
// False, the slot unchanged, otherwise or for a cut image.
bool LoadPoolSlotLevel(StageTexturePoolSlot* slot, const uint8_t* image, uint32_t size, uint32_t level,
                       uint32_t index);
// The image's first texture into the largest free slot: edge e = 2^(its
// width bits), m levels; a free slot of e, else of e / 2 at level 1, and
// so on up to m - 1 halvings. The slot's context, or null when none takes
// it (the caller then draws without that texture).
hxgl::CDX9TexContext* PlaceTextureInPool(const uint8_t* image, uint32_t size, StageTexturePool* pool);

// ------------------------------------------------------------ the lookups ---
// The slot, or null for an index outside the pool.
const StageTexturePoolSlot* GetStageTexturePoolSlot(const StageTexturePool* pool, int32_t slot);
// The slot's texture (its context's first entry); null for an index
// outside the pool or a slot without one.
hxgl::S_DX9_GD_TEX_SLOT* GetStageTexturePoolTexture(const StageTexturePool* pool, int32_t slot);
// The first slot index of a size class (0 = 32 .. 3 = 256) and one past
// its last, by the partition of the pool's slot count.
void GetPoolSizeRange(int32_t slotCount, int32_t sizeClass, int32_t* first, int32_t* end);
