#pragma once
// hxgl::CMemoryAllocator: the binned, tagged heap laid over a caller's
// arena; no lock of its own.
//
// Sections: set-up and detaching, the allocator operations, inspection.
//
// Layout of the arena: the bin table (one 32-bit word per bin) at the base,
// then, aligned, the blocks back to back up to `end`. A block header takes
// header-size bytes, of which the first 16 are used:
//   word 0  the physically preceding block (0 for the first)
//   word 1  payload bytes, positive while free, negated while used
//   word 2  free: previous block in its bin   used: tag kind
//   word 3  free: next block in its bin       used: tag detail
// Links are offsets from the arena base (0 = none) so that the header stays
// 16 bytes on a 64-bit build. A free block of payload s is filed in bin
// min((s >> bin shift) + 1, bin count) - 1. Allocation looks at the highest
// non-empty bin only.
//
// Under AddressSanitizer (arena_poison.h) the bin table, the first two
// header words of every block and all free space are poisoned; a used
// block's tag and payload are open.

#include <cstdint>

#include "engine/core/memory/i_memory_allocator.h"

namespace hxgl {

class CMemoryAllocator : public IMemoryAllocator {
 public:
  // The settings of every heap in the program.
  static constexpr uint32_t kAlignmentShift = 4;
  static constexpr uint32_t kBinShift = 4;
  static constexpr uint32_t kBinCount = 16;

  // Not set up: every operation fails or returns 0.
  CMemoryAllocator() = default;
  ~CMemoryAllocator() override = default;

  // See InitBinnedHeap. False (and not set up) for a null arena, an
  // alignment shift outside 2..16, no bins, or an arena too small for the
  // bin table and one header.
  bool Init(void* arena, uint32_t alignmentShift, uint32_t arenaSize, uint32_t binShift,
            uint32_t binCount);
  // See ResetBinnedHeap.
  void Reset();
  // Init with the program's settings.
  bool InitOver(void* arena, uint32_t arenaSize);
  // Writes 0 into the arena word: the heap is not set up from here on and
  // its blocks are forgotten. The arena is plain memory of its owner again
  // (under AddressSanitizer, every byte the heap covered is open again).
  void Detach();
  bool IsSetUp() const { return arena_ != nullptr; }
  void* GetArena() const { return arena_; }
  // Bytes from the arena base to the end of the last block.
  uint32_t GetArenaBytes() const { return arena_ == nullptr ? 0 : end_; }
  // Gives the last block back when it is free, header and payload: the
  // heap then ends where that block began and never grows again. The bytes
  // given back; 0 when the last block is used or the heap is not set up.
  uint32_t TrimFreeEnd();
  // Copies the bin table, headers and blocks (GetArenaBytes bytes) to
  // `newArena`, which may overlap the old place, and works there from now
  // on: links are offsets from the base, so nothing inside changes. The new
  // base must sit at the old one's offset modulo the alignment; pointers
  // the callers hold into the blocks move by the distance.
  void MoveArena(void* newArena);

  uint32_t GetMaxFreeBlockSize() override;
  uint32_t GetUsedSizeByTag(uint32_t kind) override;
  uint32_t GetUsedSize() override;
  uint32_t GetHeapSize() override;
  void* Alloc(uint32_t size, AllocTag tag) override;
  void* AllocAligned(uint32_t size, uint32_t alignment, AllocTag tag) override;
  void* Realloc(void* pointer, uint32_t size, AllocTag tag) override;
  void* ReallocAligned(void* pointer, uint32_t size, uint32_t alignment, AllocTag tag) override;
  void Free(void* pointer) override;
  int32_t GetUsedBlockCount() override;
  uint32_t GetPeakUsedSize() override;
  void ResetPeakUsedSize() override;
  uint32_t GetBlockSize(const void* pointer) override;
  bool IsThreadSafe() override;
  AllocTag* GetBlockTag(void* pointer) override;
  IMemoryAllocator* GetBaseAllocator() override;

  uint32_t GetAlignment() const { return alignment_; }
  uint32_t GetHeaderSize() const { return headerSize_; }
  uint32_t GetBinCount() const { return binCount_; }
  uint32_t GetTopBin() const { return topBin_; }
  // Bin a free block of this payload is filed in.
  uint32_t BinOf(uint32_t payload) const;
  // Walks every block and bin and checks links, sizes and the used count.
  bool Verify() const;

 private:
  uint32_t Word(uint32_t offset) const;
  void SetWord(uint32_t offset, uint32_t v);
  uint32_t PhysPrev(uint32_t b) const { return Word(b); }
  int32_t Payload(uint32_t b) const { return static_cast<int32_t>(Word(b + 4)); }
  uint32_t BinPrev(uint32_t b) const { return Word(b + 8); }
  uint32_t BinNext(uint32_t b) const { return Word(b + 12); }
  void SetPhysPrev(uint32_t b, uint32_t v) { SetWord(b, v); }
  void SetPayload(uint32_t b, int32_t v) { SetWord(b + 4, static_cast<uint32_t>(v)); }
  void SetBinPrev(uint32_t b, uint32_t v) { SetWord(b + 8, v); }
  void SetBinNext(uint32_t b, uint32_t v) { SetWord(b + 12, v); }
  uint32_t BinHead(uint32_t bin) const { return Word(4 * bin); }
  void SetBinHead(uint32_t bin, uint32_t v) { SetWord(4 * bin, v); }

  void Unlink(uint32_t b);
  void File(uint32_t b);
  bool FindTopBin(uint32_t* bin);
  uint64_t RoundSize(uint32_t size) const;
  void* Take(uint32_t b, uint32_t size, AllocTag tag);
  uint32_t UsedBlockOf(const void* pointer) const;

  uint32_t alignment_ = 0;
  uint32_t heapSize_ = 0;
  uint32_t headerSize_ = 0;
  uint8_t* arena_ = nullptr;
  uint32_t firstBlock_ = 0;  // offsets from the arena base
  uint32_t end_ = 0;
  uint32_t binShift_ = 0;
  uint32_t binCount_ = 0;
  uint32_t topBin_ = 0;
  uint32_t peak_ = 0;
  uint32_t used_ = 0;
};

// Sets `heap` up over the arena; used := peak := 0; then ResetBinnedHeap.
bool InitBinnedHeap(void* arena, uint32_t alignmentShift, CMemoryAllocator* heap,
                    uint32_t arenaSize, uint32_t binShift, uint32_t binCount);
// Empties a set-up heap into one free block; does nothing when not set up.
void ResetBinnedHeap(CMemoryAllocator* heap);

}  // namespace hxgl
