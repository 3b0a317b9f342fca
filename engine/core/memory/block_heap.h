#pragma once
// CBlockHeap: the program heap's block list over one fixed arena.
//
// Sections: block layout, the heap object (set-up, allocation, release,
// lock), inspection for tests and diagnostics.
//
// Blocks lie back to back in address order, each opening with a 16-byte
// header {prev, next, user, size}. The links and the user field are 32-bit
// offsets from the arena base rather than pointers, so that the header keeps
// its 16 bytes on a 64-bit build and every byte count callers rely on holds.
// Allocation is first fit, forward from the rover. The search does not step
// over blocks one by one: a summary of the free space kept beside the arena
// (see block_heap.cpp) leads it to exactly the block a walk over every block
// would find.

#include <cstddef>
#include <cstdint>

namespace hxgl {
class CDX9CriticalSection;
}

class CBlockHeap {
 public:
  // Header of every block, at the block's first byte.
  struct BlockHeader {
    uint32_t prev;  // block below, kNoBlock for the first
    uint32_t next;  // block above, kNoBlock for the tail
    uint32_t user;  // 0 while free; else the offset handed to the caller
    uint32_t size;  // bytes of the block, header included
  };
  static_assert(sizeof(BlockHeader) == 16);
  static_assert(offsetof(BlockHeader, user) == 8);
  static_assert(offsetof(BlockHeader, size) == 12);

  static constexpr uint32_t kHeaderBytes = 16;
  static constexpr uint32_t kNoBlock = 0xFFFFFFFFu;
  // The byte count array allocation passes on when count x size overflows.
  static constexpr uint32_t kOverflowSize = 0xFFFFFFFFu;

  // A zeroed heap has no arena: every allocation fails, every free is
  // ignored.
  CBlockHeap() = default;
  // Returns the summary; the arena belongs to the caller.
  ~CBlockHeap();
  CBlockHeap(const CBlockHeap&) = delete;
  CBlockHeap& operator=(const CBlockHeap&) = delete;

  // Makes the whole arena one free block of size - 16 bytes. The arena is
  // zeroed first unless the caller knows it is zero already: a freshly
  // mapped arena then stays untouched, and so costs no memory, until blocks
  // are handed out. The lock is not touched. False (heap left without an
  // arena) for a null arena, one too small to hold two headers, or when the
  // free-space summary (about 3.5% of the arena's size, taken zeroed from
  // the C heap, so that it too costs memory only where blocks are) cannot
  // be had. Under AddressSanitizer the whole arena is then poisoned: only
  // the bytes handed out are open.
  bool Init(void* arena, uint32_t size, bool arenaIsZeroed = false);

  // The raw first-fit step: `request` is the block size including its
  // header. Takes no lock and does not check the free bytes. Returns the
  // block's header, or null when no free block is larger than request + 16
  // or when the request cannot even hold a header.
  void* AllocBlock(uint32_t request);

  // The general allocation: (size + alignment + 30) rounded down to 16
  // bytes are taken, and the returned address is a multiple of
  // `alignment`. Null for size 0, alignment 0, a need beyond 32 bits, too
  // few free bytes or no fitting block.
  void* AllocAligned(uint32_t size, uint32_t alignment);

  // count x elementSize bytes at alignment 16; a product past 32 bits
  // becomes kOverflowSize, which fails.
  void* AllocArray(uint32_t count, uint32_t elementSize);

  // The singleton pattern: under the lock, when at least objectSize + 32
  // bytes are free, takes a block of objectSize + 32 bytes and raises its
  // user address to a multiple of 16.
  void* AllocObject(uint32_t objectSize);

  // Returns a block; null and addresses this heap never handed out are
  // ignored.
  void Free(void* pointer);

  // The lock serialising AllocAligned, AllocObject and Free. None until
  // subsystem initialisation: only the main thread runs before that.
  bool CreateLock();
  void ReleaseLock();
  hxgl::CDX9CriticalSection* GetLock() const;

  // Header access for callers of AllocBlock.
  void* GetBlockUser(const void* header) const;
  void SetBlockUser(void* header, void* user);
  uint32_t GetBlockSize(const void* header) const;

  void* GetArenaBase() const { return base_; }
  uint32_t GetArenaSize() const { return size_; }
  uint32_t GetFreeBytes() const { return freeBytes_; }
  // Header addresses; null without an arena.
  void* GetRover() const;
  void* GetTail() const;
  void* GetFirstBlock() const;
  void* GetNextBlock(const void* header) const;

  // Walks every block and checks the invariants: blocks back to back, links
  // both ways, tail free, free bytes matching, the rover on a free block,
  // and the free-space summary agreeing with the blocks.
  bool Verify() const;

 private:
  struct Guard;
  struct Summary;

  // The free-space summary.
  bool MakeSummary(uint32_t size);
  void DropSummary();
  bool VerifySummary() const;

  uint32_t TakeBlock(uint32_t request);
  uint32_t FindUserBlock(uint32_t userOffset) const;
  uint32_t FindRaisedUserBlock(uint32_t userOffset) const;
  bool IsUsedBlock(uint32_t b, uint32_t userOffset) const;
  bool IsHeaderOf(uint32_t b, uint32_t userOffset) const;
  uint32_t RaiseUser(uint32_t b, uint32_t alignment);
  void* HandOut(uint32_t b, uint32_t alignment, uint32_t bytes);
  uint32_t ToOffset(const void* header) const;

  hxgl::CDX9CriticalSection* lock_ = nullptr;
  uint8_t* base_ = nullptr;
  uint32_t size_ = 0;
  uint32_t rover_ = kNoBlock;
  uint32_t tail_ = kNoBlock;
  uint32_t freeBytes_ = 0;
  Summary* summary_ = nullptr;
};
