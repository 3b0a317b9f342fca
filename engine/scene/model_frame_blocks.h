#pragma once
// The per-frame blocks of a model object, taken each frame from a frame
// arena (the render queue's memory of that frame) and never freed one by
// one: the bone matrices, the skinning palette (followed, for motion blur,
// by a copy of last frame's palette) and the extra buffer the stretch
// weights go to.
//
// The bone matrix block holds one matrix more than the skeleton has bones:
// the root matrix slot before bone 0, which unmapped node ids read, so
// that address stays inside the block. The slot is written when the block
// is taken (the object's root matrix, or identity), since the arena hands
// out memory that earlier frames wrote.
//
// The arena is any frame arena with the render queue's two calls:
//   void* Alloc(uint32_t size)                          16-byte aligned
//   bool HasRoomFor(uint32_t first, uint32_t second) const
// A block that does not fit leaves the arena as it was, the object without
// its blocks, and the reservation answers false; the caller then skips the
// object for the frame.
//
// Last frame's palette is copied only from exactly the previous frame, so
// the arena must also say which frame it serves and whether an address
// lies in its memory (the render queue cycles through three blocks, and
// rewrites its own block when it drops a frame: a palette in the block
// being filled was emptied with it):
//   uint32_t FrameStamp() const            one more each frame
//   bool Contains(const void* p) const     p lies in the arena's memory
// CStampedFrameArena adds both to an arena with a base and a capacity.
// Without them no history is kept.

#include <concepts>
#include <cstdint>

#include "engine/scene/model_object.h"

namespace hxgl {

template <typename A>
concept FrameArenaLike = requires(A& arena, const A& view, uint32_t n) {
  { arena.Alloc(n) } -> std::convertible_to<void*>;
  { view.HasRoomFor(n, n) } -> std::convertible_to<bool>;
};

template <typename A>
concept StampedFrameArenaLike = FrameArenaLike<A> && requires(const A& view, const void* p) {
  { view.FrameStamp() } -> std::convertible_to<uint32_t>;
  { view.Contains(p) } -> std::convertible_to<bool>;
};

// A frame arena (with `base` and `capacity`, as the render queue's) and
// the number of the frame it serves.
template <FrameArenaLike A>
class CStampedFrameArena {
 public:
  CStampedFrameArena(A* arena, uint32_t frame) : arena_(arena), frame_(frame) {}
  void* Alloc(uint32_t size) { return arena_ == nullptr ? nullptr : arena_->Alloc(size); }
  bool HasRoomFor(uint32_t first, uint32_t second) const {
    return arena_ != nullptr && arena_->HasRoomFor(first, second);
  }
  uint32_t FrameStamp() const { return frame_; }
  bool Contains(const void* p) const {
    if (arena_ == nullptr || arena_->base == nullptr) return false;
    // Addresses compared as numbers: `p` may lie in memory already freed.
    const uintptr_t at = reinterpret_cast<uintptr_t>(p);
    const uintptr_t base = reinterpret_cast<uintptr_t>(arena_->base);
    return at >= base && at - base < arena_->capacity;
  }

 private:
  A* arena_;
  uint32_t frame_;
};

// The frame a reservation is made for, and whether last frame's palette
// lies in the memory being handed out now; not counted: no history.
struct S_FRAME_STAMP {
  bool counted = false;
  uint32_t frame = 0;
  bool lastPaletteHere = false;
};

template <FrameArenaLike Arena>
S_FRAME_STAMP FrameStampOf(const Arena* arena, const void* lastPalette) {
  if constexpr (StampedFrameArenaLike<Arena>) {
    if (arena != nullptr) {
      return {true, static_cast<uint32_t>(arena->FrameStamp()), lastPalette != nullptr && arena->Contains(lastPalette)};
    }
  }
  return {};
}

// What one reservation takes: the bone matrices, then the palette (none
// for node matrices only), then, with history, last frame's palette.
struct S_MODEL_FRAME_BLOCK_PLAN {
  uint64_t nodeBytes = 0;
  uint64_t paletteBytes = 0;
  const float* previousPalette = nullptr;  // copied behind the new one; null: no history
  bool withPalette = false;
  S_PALETTE_PLACEMENT placement;  // recorded with the new palette

  uint64_t Total() const { return nodeBytes + paletteBytes * (previousPalette != nullptr ? 2 : 1); }
};

// Bytes of one palette entry in the object's skinning form: 96 for dual
// quaternions with scale (mode 1, scale flag set), 48 otherwise. The mode
// is the low four bits of the object's skinning mode byte.
uint32_t PaletteEntryBytes(const CModelObject& object);
// The palette entries of the object's shown group (its palette total); 0
// without a group. Also the distance from a palette to the copy of last
// frame's behind it, in entries.
uint32_t PaletteEntryCount(const CModelObject& object);
// The extra buffer: 16 bytes per extra node record of the model, 48 when it
// has none.
uint64_t ExtraBufferBytes(const CModelObject& object);

// Both record `detail` as the shown group. Node matrices only: the palette
// and extra buffers are dropped. Skinned: the skinning mode keeps its low
// four bits (the builders dispatch on it); history when the object keeps
// last frame's palette and that palette was laid out for the frame just
// before `now`, outside the memory handed out now, for the same group and
// form.
S_MODEL_FRAME_BLOCK_PLAN PlanNodeMatrices(uint32_t detail, CModelObject* object);
S_MODEL_FRAME_BLOCK_PLAN PlanSkinPalette(uint32_t detail, CModelObject* object, const S_FRAME_STAMP& now);
// Points the object's buffers into `block` (plan.Total() bytes), writes
// the root slot and copies last frame's palette behind the new one; with a
// null block clears them and answers false. The stretch weights are
// dropped either way (they lie in an earlier frame's block).
bool PlaceModelFrameBlock(CModelObject* object, const S_MODEL_FRAME_BLOCK_PLAN& plan, void* block);

// A block of `bytes` from the arena, or null (the arena untouched).
template <FrameArenaLike Arena>
void* TakeModelFrameBlock(Arena* arena, uint64_t bytes) {
  if (arena == nullptr || bytes > UINT32_MAX) return nullptr;
  const uint32_t size = static_cast<uint32_t>(bytes);
  if (!arena->HasRoomFor(size, 0)) return nullptr;
  return arena->Alloc(size);
}

// The bone matrices of group `detail` (64 bytes per bone plus the root
// slot); the palette and extra buffers are cleared.
template <FrameArenaLike Arena>
bool ArenaAllocNodeMatrices(uint32_t detail, Arena* arena, CModelObject* object) {
  if (object == nullptr) return false;
  const S_MODEL_FRAME_BLOCK_PLAN plan = PlanNodeMatrices(detail, object);
  return PlaceModelFrameBlock(object, plan, TakeModelFrameBlock(arena, plan.Total()));
}

// The bone matrices and the palette of group `detail` in one block; with
// history (keepLastPalette and last frame's palette of the same layout)
// the block also holds last frame's palette behind the new one and
// paletteHistory is set.
template <FrameArenaLike Arena>
bool ArenaAllocSkinPalette(uint32_t detail, Arena* arena, CModelObject* object) {
  if (object == nullptr) return false;
  const S_MODEL_FRAME_BLOCK_PLAN plan =
      PlanSkinPalette(detail, object, FrameStampOf(arena, object->GetPaletteBuffer().data()));
  return PlaceModelFrameBlock(object, plan, TakeModelFrameBlock(arena, plan.Total()));
}

// One of the two above (by `skinned`); then, with `extra`, the extra buffer
// as the object's stretch weights (null when it does not fit). The result
// is the first reservation's; after a failed one no extra buffer is taken.
template <FrameArenaLike Arena>
bool ArenaAllocInstanceBuffers(uint32_t detail, Arena* arena, CModelObject* object, bool skinned,
                               bool extra) {
  if (object == nullptr) return false;
  const bool placed = skinned ? ArenaAllocSkinPalette(detail, arena, object)
                              : ArenaAllocNodeMatrices(detail, arena, object);
  if (placed && extra) {
    object->stretchWeights = static_cast<S_VECTOR4*>(TakeModelFrameBlock(arena, ExtraBufferBytes(*object)));
  }
  return placed;
}

}  // namespace hxgl
