#pragma once
// Effect::CEffFixedSizeAllocator: the game's engine effect objects each live
// in a fixed block of one arena. A block is reserved before an engine object
// is built; the object and everything it allocates while it is built are
// carved from that block front to back; the object's own free (the first
// pointer the block handed out) frees the whole block.
//
// Block layout, back to back from the arena start, (block size + 16) bytes
// each: a 16-byte header (used bytes at 0, reserved byte at 4), then the
// data.

#include <cstdint>

#include "engine/core/memory/i_memory_allocator.h"

namespace Effect {

class CEffFixedSizeAllocator : public hxgl::IMemoryAllocator {
 public:
  static constexpr uint32_t kHeaderBytes = 16;
  static constexpr uint32_t kSceneBlockSize = 30720;
  static constexpr uint32_t kSceneArenaBytes = 0x400000;

  CEffFixedSizeAllocator() = default;
  // The arena belongs to the root: nothing is returned.
  ~CEffFixedSizeAllocator() override = default;

  // Lays the blocks over `arena` (16-byte aligned; null detaches): block
  // count = arena bytes / (block size + 16). Every block starts free; the
  // arena is zeroed.
  void SetArena(void* arena, uint32_t arenaBytes);
  // Lays the arena's blocks out again for the new size (all free and
  // zeroed), so that no block reaches past the arena's end.
  void SetBlockSize(uint32_t blockSize);

  // Reserves the first free block and makes it current; false when none is
  // free.
  bool BeginBlock();
  // Gives the current block back without freeing its contents: its used
  // bytes stay until it is freed or the allocator is reset.
  void EndBlock();
  // Every block free and zeroed, current block 0.
  void Reset();

  uint32_t GetMaxFreeBlockSize() override { return blockSize_; }
  uint32_t GetUsedSizeByTag(uint32_t) override { return 0; }
  uint32_t GetUsedSize() override { return usedBlocks_ * blockSize_; }
  uint32_t GetHeapSize() override { return arena_ != nullptr ? arenaSize_ : 0; }
  void* Alloc(uint32_t size, AllocTag tag) override;
  void* AllocAligned(uint32_t, uint32_t, AllocTag) override { return nullptr; }
  void* Realloc(void*, uint32_t, AllocTag) override { return nullptr; }
  void* ReallocAligned(void*, uint32_t, uint32_t, AllocTag) override { return nullptr; }
  void Free(void* pointer) override;
  int32_t GetUsedBlockCount() override { return static_cast<int32_t>(usedBlocks_); }
  uint32_t GetPeakUsedSize() override { return 0; }
  void ResetPeakUsedSize() override {}
  uint32_t GetBlockSize(const void*) override { return 0; }
  bool IsThreadSafe() override { return false; }
  AllocTag* GetBlockTag(void*) override { return nullptr; }
  hxgl::IMemoryAllocator* GetBaseAllocator() override { return nullptr; }

  void* GetArena() const { return arena_; }
  uint32_t GetBlockCount() const { return blockCount_; }
  uint32_t GetCurrentBlock() const { return currentBlock_; }
  uint32_t GetUsedBlocks() const { return usedBlocks_; }
  uint32_t GetFreeBlocks() const { return blockCount_ - usedBlocks_; }
  // Data start of block i; null past the block count.
  uint8_t* BlockData(uint32_t i) const;
  // The used bytes and reserved byte of block i's header (0 past the count).
  uint32_t BlockUsedBytes(uint32_t i) const;
  bool IsBlockReserved(uint32_t i) const;

 private:
  uint8_t* Header(uint32_t i) const;
  uint64_t Stride() const { return uint64_t{blockSize_} + kHeaderBytes; }

  uint32_t arenaSize_ = 0;
  uint8_t* arena_ = nullptr;
  uint32_t blockSize_ = 1;
  uint32_t blockCount_ = 0;
  uint32_t currentBlock_ = 0;
  uint32_t usedBlocks_ = 0;
};

}  // namespace Effect
