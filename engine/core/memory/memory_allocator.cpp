// hxgl::CMemoryAllocator
//
// Sections: words and bins, set-up, allocation, release and reallocation,
// inspection.

#include "engine/core/memory/memory_allocator.h"

#include <cstring>

#include "engine/core/memory/arena_poison.h"

namespace hxgl {

namespace {

constexpr uint32_t kTagKindMask = kAllocKindCompareMask;
// Payload words are signed 32-bit, so a heap cannot span more than this.
constexpr uint64_t kMaxHeapBytes = 0x7FFFFFFFu;

// Both helpers need a power-of-two alignment: 20 aligned to 16 gives 32 up and 16 down. They work
// in 64 bits so that a size near 4 GiB does not wrap.
uint64_t AlignUp(uint64_t value, uint64_t alignment) { return (value + alignment - 1) & ~(alignment - 1); }
uint64_t AlignDown(uint64_t value, uint64_t alignment) { return value & ~(alignment - 1); }

// memmove over bytes the sanitizer may see as closed (headers, free space,
// or the old place of a moved arena).
HX_UNCHECKED_ARENA_ACCESS void MoveArenaBytes(uint8_t* to, const uint8_t* from, uint32_t n) {
  // The direction matters when the ranges overlap: moving down copies from the front and moving up
  // from the back, so each source byte is read before it is overwritten.
  if (to < from) {
    for (uint32_t i = 0; i < n; ++i) to[i] = from[i];
  } else {
    for (uint32_t i = n; i > 0; --i) to[i - 1] = from[i - 1];
  }
}

}  // namespace

// -------------------------------------------------------- words and bins ---

// Bin table and headers are word-aligned for every accepted alignment
// shift, but the arena base given by the caller need not be; and they are
// poisoned under the sanitizer. The unchecked word accessors serve both.
uint32_t CMemoryAllocator::Word(uint32_t offset) const { return LoadArenaWord(arena_ + offset); }

void CMemoryAllocator::SetWord(uint32_t offset, uint32_t v) { StoreArenaWord(arena_ + offset, v); }

// The last bin is open-ended. With binShift_ 10 and four bins, payload 5000 gives 4 + 1 = 5,
// capped to 4, so bin 3; payload 900 goes to bin 0.
uint32_t CMemoryAllocator::BinOf(uint32_t payload) const {
  uint64_t index = (uint64_t{payload} >> binShift_) + 1;
  if (index > binCount_) index = binCount_;
  return index == 0 ? 0 : static_cast<uint32_t>(index - 1);
}

// Takes a free block out of its bin's list. Call it before changing the block's payload, because
// for a list head the bin is found from that payload.
void CMemoryAllocator::Unlink(uint32_t b) {
  const uint32_t prev = BinPrev(b);
  const uint32_t next = BinNext(b);
  if (prev != 0) SetBinNext(prev, next); else SetBinHead(BinOf(static_cast<uint32_t>(Payload(b))), next);
  if (next != 0) SetBinPrev(next, prev);
}

// Puts a free block at the head of its bin, so the most recently filed block is tried first. The
// payload must already be set, since it picks the bin.
void CMemoryAllocator::File(uint32_t b) {
  const uint32_t bin = BinOf(static_cast<uint32_t>(Payload(b)));
  const uint32_t head = BinHead(bin);
  SetBinPrev(b, 0);
  SetBinNext(b, head);
  if (head != 0) SetBinPrev(head, b);
  SetBinHead(bin, b);
  if (bin > topBin_) topBin_ = bin;
}

// Lowers the stored top bin past empty bins; false when every bin is empty.
bool CMemoryAllocator::FindTopBin(uint32_t* bin) {
  // topBin_ is only an upper bound: File raises it but Unlink leaves it alone, so emptied bins are
  // skipped here, and the lower value is stored for the next search.
  for (uint32_t i = topBin_;; --i) {
    if (BinHead(i) != 0) {
      *bin = i;
      return true;
    }
    if (i == 0) {
      topBin_ = 0;
      return false;
    }
    topBin_ = i - 1;
  }
}

// A request of 0 still gets one alignment unit. The result is 64-bit because 0xFFFFFFFF rounds up
// to 0x100000000.
uint64_t CMemoryAllocator::RoundSize(uint32_t size) const {
  const uint64_t rounded = AlignUp(size, alignment_);
  return rounded == 0 ? alignment_ : rounded;
}

// ---------------------------------------------------------------- set-up ---

bool CMemoryAllocator::Init(void* arena, uint32_t alignmentShift, uint32_t arenaSize,
                            uint32_t binShift, uint32_t binCount) {
  // Everything is cleared before the arguments are checked, so a failed call leaves a heap without
  // an arena, even if it was set up before.
  arena_ = nullptr;
  used_ = peak_ = 0;
  alignment_ = heapSize_ = headerSize_ = firstBlock_ = end_ = 0;
  binShift_ = binCount_ = topBin_ = 0;
  // At least one bin is required, which also keeps the first block above offset 0; the block links
  // rely on 0 meaning no block.
  if (arena == nullptr || alignmentShift < 2 || alignmentShift > 16 || binCount == 0) return false;

  const uint64_t alignment = uint64_t{1} << alignmentShift;
  // The smallest multiple of the alignment that holds 16 bytes: 16 for alignments 4, 8 and 16, and
  // 32 for alignment 32.
  const uint64_t header = (alignment + 15) & ~(alignment - 1);
  const uint64_t base = reinterpret_cast<uintptr_t>(arena);
  // The bin table of one word per bin comes first. The address is aligned, not the offset: base
  // 0x1004 with four bins and alignment 16 gives first 0x1020, so firstBlock_ is 28.
  const uint64_t first = AlignUp(base + 4 * uint64_t{binCount}, alignment);
  const uint64_t endAddress = base + arenaSize;
  if (first + header > endAddress) return false;
  uint64_t heapSize = AlignDown(endAddress - first, alignment);
  if (heapSize > kMaxHeapBytes) heapSize = AlignDown(kMaxHeapBytes, alignment);

  alignment_ = static_cast<uint32_t>(alignment);
  headerSize_ = static_cast<uint32_t>(header);
  // A shift below the alignment's would only leave bins unused, as payloads are multiples of the
  // alignment. From 32 up every payload falls in bin 0.
  binShift_ = binShift > alignmentShift ? (binShift > 32 ? 32 : binShift) : alignmentShift;
  binCount_ = binCount;
  firstBlock_ = static_cast<uint32_t>(first - base);
  heapSize_ = static_cast<uint32_t>(heapSize);
  end_ = firstBlock_ + heapSize_;
  arena_ = static_cast<uint8_t*>(arena);
  Reset();
  return true;
}

// Turns the whole heap back into one free block, keeping the arena and its settings. Pointers
// handed out earlier become invalid without being freed one by one.
void CMemoryAllocator::Reset() {
  if (arena_ == nullptr) return;
  // Bin table, headers and free space are closed to the sanitizer; Take
  // opens each block's tag and payload.
  PoisonArenaBytes(arena_, end_);
  used_ = peak_ = 0;
  for (uint32_t i = 0; i < binCount_; ++i) SetBinHead(i, 0);
  SetPhysPrev(firstBlock_, 0);
  SetPayload(firstBlock_, static_cast<int32_t>(heapSize_ - headerSize_));
  // File only ever raises topBin_, so it has to start from 0 here.
  topBin_ = 0;
  File(firstBlock_);
}

// Opens the arena to the sanitizer again for its next user, so the arena must still be mapped when
// this runs.
void CMemoryAllocator::Detach() {
  if (arena_ != nullptr) UnpoisonArenaBytes(arena_, end_);
  arena_ = nullptr;
}

// Cuts a free last block off the heap and returns its size with header, or 0 when the last block
// is in use. A free payload of 4080 under a 16-byte header gives 4096.
uint32_t CMemoryAllocator::TrimFreeEnd() {
  if (arena_ == nullptr || end_ == firstBlock_) return 0;
  // Headers link only to the block below, so the last block is found by walking up from the first.
  uint32_t last = firstBlock_;
  for (uint32_t b = firstBlock_; b < end_;) {
    last = b;
    const int32_t payload = Payload(b);
    b += headerSize_ + static_cast<uint32_t>(payload < 0 ? -payload : payload);
  }
  const int32_t payload = Payload(last);
  if (payload < 0) return 0;
  Unlink(last);
  const uint32_t bytes = headerSize_ + static_cast<uint32_t>(payload);
  end_ = last;
  heapSize_ -= bytes;
  return bytes;
}

// Links are offsets from arena_, so they survive the move unchanged. Pointers held by callers do
// not and must be shifted by the same distance; payloads stay aligned only if that distance is a
// multiple of their alignment.
void CMemoryAllocator::MoveArena(void* newArena) {
  if (arena_ == nullptr || newArena == nullptr || newArena == arena_) return;
  auto* to = static_cast<uint8_t*>(newArena);
  MoveArenaBytes(to, arena_, end_);
  arena_ = to;
  // The new place is closed like a fresh heap's, then each used block's
  // tag and payload opened as Take opens them.
  PoisonArenaBytes(arena_, end_);
  for (uint32_t b = firstBlock_; b < end_;) {
    const int32_t payload = Payload(b);
    const uint32_t bytes = static_cast<uint32_t>(payload < 0 ? -payload : payload);
    if (payload < 0) {
      UnpoisonArenaBytes(arena_ + b + 8, sizeof(AllocTag));
      UnpoisonArenaBytes(arena_ + b + headerSize_, bytes);
    }
    b += headerSize_ + bytes;
  }
}

bool CMemoryAllocator::InitOver(void* arena, uint32_t arenaSize) {
  return Init(arena, kAlignmentShift, arenaSize, kBinShift, kBinCount);
}

bool InitBinnedHeap(void* arena, uint32_t alignmentShift, CMemoryAllocator* heap,
                    uint32_t arenaSize, uint32_t binShift, uint32_t binCount) {
  return heap != nullptr && heap->Init(arena, alignmentShift, arenaSize, binShift, binCount);
}

void ResetBinnedHeap(CMemoryAllocator* heap) {
  if (heap != nullptr) heap->Reset();
}

// ------------------------------------------------------------ allocation ---

// Hands out free block b (already out of its bin) for `size` payload bytes,
// splitting off the rest when it holds more than a header.
void* CMemoryAllocator::Take(uint32_t b, uint32_t size, AllocTag tag) {
  const uint32_t payload = static_cast<uint32_t>(Payload(b));
  const uint32_t need = headerSize_ + size;
  // Sizes are multiples of the alignment, so a split leaves at least one unit of payload. With a
  // 16-byte header, taking 64 from 256 leaves a free block of 176; taking 64 from 80 leaves
  // nothing past a header, so the whole 80 is handed out.
  if (need < payload) {
    const uint32_t rest = b + need;
    SetPhysPrev(rest, b);
    SetPayload(rest, static_cast<int32_t>(payload - need));
    const uint32_t after = rest + headerSize_ + (payload - need);
    if (after < end_) SetPhysPrev(after, rest);
    // A negative payload marks the block as used; zero or more means free.
    SetPayload(b, -static_cast<int32_t>(size));
    File(rest);
  } else {
    SetPayload(b, -static_cast<int32_t>(payload));
  }
  // Counts the payload really given, including an unsplit remainder, but no headers.
  used_ += static_cast<uint32_t>(-Payload(b));
  if (used_ > peak_) peak_ = used_;
  SetWord(b + 8, tag.kind);
  SetWord(b + 12, tag.detail);
  // The tag is handed out too (GetBlockTag); the first header words stay
  // closed, so a read past the block below stops there.
  UnpoisonArenaBytes(arena_ + b + 8, sizeof(AllocTag));
  UnpoisonArenaBytes(arena_ + b + headerSize_, static_cast<uint32_t>(-Payload(b)));
  return arena_ + b + headerSize_;
}

void* CMemoryAllocator::Alloc(uint32_t size, AllocTag tag) {
  if (arena_ == nullptr) return nullptr;
  const uint64_t rounded = RoundSize(size);
  // Rejects requests larger than the heap while still in 64 bits, so the later casts of rounded
  // lose nothing.
  if (rounded + headerSize_ > heapSize_) return nullptr;
  uint32_t bin;
  if (!FindTopBin(&bin)) return nullptr;
  // Takes the first fit in the highest filled bin. Lower bins hold only smaller blocks, so when
  // nothing here fits, nothing there would.
  for (uint32_t b = BinHead(bin); b != 0; b = BinNext(b)) {
    if (static_cast<uint32_t>(Payload(b)) >= rounded) {
      Unlink(b);
      return Take(b, static_cast<uint32_t>(rounded), tag);
    }
  }
  return nullptr;
}

// Finds a block in the top bin whose payload can start at the wanted address, leaving the part
// below that address as a free block of its own. Alignments up to the heap's, 0 included, go to
// Alloc.
void* CMemoryAllocator::AllocAligned(uint32_t size, uint32_t alignment, AllocTag tag) {
  if (arena_ == nullptr) return nullptr;
  if (alignment <= alignment_) return Alloc(size, tag);
  if ((alignment & (alignment - 1)) != 0) return nullptr;
  const uint64_t rounded = RoundSize(size);
  const uint64_t need = headerSize_ + rounded;
  if (need > heapSize_) return nullptr;
  uint32_t bin;
  if (!FindTopBin(&bin)) return nullptr;

  const uint64_t base = reinterpret_cast<uintptr_t>(arena_);
  for (uint32_t b = BinHead(bin); b != 0; b = BinNext(b)) {
    const uint64_t payload = static_cast<uint32_t>(Payload(b));
    if (payload < rounded) continue;
    const uint64_t user = base + b + headerSize_;
    // With a 16-byte header, user 0x1010 and alignment 64 give aligned 0x1040 and gap 48: the
    // front keeps a free payload of 32, and the new header sits at 0x1030.
    uint64_t aligned = AlignUp(user, alignment);
    uint64_t gap = aligned - user;
    // A gap too small to hold a free header moves the block one more
    // header up.
    if (gap > 0 && gap < headerSize_) {
      // With heap alignment 8 and a 16-byte header, user 0x1038 and alignment 64 give gap 8, too
      // small; the next try from 0x1048 gives 0x1080 and gap 72.
      aligned = AlignUp(user + headerSize_, alignment);
      gap = aligned - user;
    }
    // The first test keeps the unsigned subtraction from wrapping. What remains must cover a
    // header as well as the rounded size: 80 bytes for a request of 64 with a 16-byte header.
    if (gap > payload || payload - gap < need) continue;

    Unlink(b);
    if (gap == 0) return Take(b, static_cast<uint32_t>(rounded), tag);
    const uint32_t moved = b + static_cast<uint32_t>(gap);
    // A gap of exactly one header leaves a free block with payload 0, which later merges like any
    // other.
    SetPayload(b, static_cast<int32_t>(gap - headerSize_));
    File(b);
    SetPhysPrev(moved, b);
    SetPayload(moved, static_cast<int32_t>(payload - gap));
    const uint32_t after = moved + headerSize_ + static_cast<uint32_t>(payload - gap);
    // Needed here because Take relinks the block above only when it splits.
    if (after < end_) SetPhysPrev(after, moved);
    return Take(moved, static_cast<uint32_t>(rounded), tag);
  }
  return nullptr;
}

// ------------------------------------------ release and reallocation ---

// The header of a used block whose payload starts at `pointer`, or 0 when
// the address is not one this heap handed out (or was freed already).
uint32_t CMemoryAllocator::UsedBlockOf(const void* pointer) const {
  if (arena_ == nullptr || pointer == nullptr) return 0;
  const uint8_t* p = static_cast<const uint8_t*>(pointer);
  // The lowest valid pointer is the first block's payload; anything lower would make the
  // subtraction below reach under the first header.
  if (p < arena_ + firstBlock_ + headerSize_ || p >= arena_ + end_) return 0;
  const uint32_t b = static_cast<uint32_t>(p - arena_) - headerSize_;
  if ((b - firstBlock_) % alignment_ != 0) return 0;
  const int32_t payload = Payload(b);
  // INT32_MIN is refused because it cannot be negated in 32 bits.
  if (payload >= 0 || payload == INT32_MIN) return 0;
  const uint64_t next = uint64_t{b} + headerSize_ + static_cast<uint32_t>(-payload);
  if (next > end_) return 0;
  const uint32_t prev = PhysPrev(b);
  // Only the first block has no block below it, and a link below must point to a lower offset. The
  // block above must in turn name this one.
  if (b == firstBlock_ ? prev != 0 : (prev == 0 || prev >= b)) return 0;
  if (next < end_ && PhysPrev(static_cast<uint32_t>(next)) != b) return 0;
  return b;
}

// Merges the block with free neighbours on both sides before filing it, so two free blocks never
// lie next to each other. Pointers that UsedBlockOf rejects are ignored.
void CMemoryAllocator::Free(void* pointer) {
  uint32_t b = UsedBlockOf(pointer);
  if (b == 0) return;
  const uint32_t payload = static_cast<uint32_t>(-Payload(b));
  PoisonArenaBytes(arena_ + b, uint64_t{headerSize_} + payload);
  used_ -= payload;
  const uint32_t next = b + headerSize_ + payload;

  const uint32_t prev = PhysPrev(b);
  if (prev != 0 && Payload(prev) >= 0) {
    // The lower neighbour leaves its bin before it grows, as its new payload may belong to another
    // one. With 16-byte headers, 32 below and 64 freed make 112; a free 176 above then makes 304.
    Unlink(prev);
    SetPayload(prev, Payload(prev) + static_cast<int32_t>(payload + headerSize_));
    if (next < end_) SetPhysPrev(next, prev);
    b = prev;
  } else {
    SetPayload(b, static_cast<int32_t>(payload));
  }

  const uint32_t above = b + headerSize_ + static_cast<uint32_t>(Payload(b));
  if (above < end_ && Payload(above) >= 0) {
    Unlink(above);
    SetPayload(b, Payload(b) + Payload(above) + static_cast<int32_t>(headerSize_));
    const uint32_t after = b + headerSize_ + static_cast<uint32_t>(Payload(b));
    if (after < end_) SetPhysPrev(after, b);
  }
  File(b);
}

// Grows by moving, never into a free neighbour, so old and new block both count towards the peak.
// Size 0 does not free: the block is kept and gets the new tag.
void* CMemoryAllocator::Realloc(void* pointer, uint32_t size, AllocTag tag) {
  if (arena_ == nullptr) return nullptr;
  if (pointer == nullptr) return Alloc(size, tag);
  const uint32_t b = UsedBlockOf(pointer);
  if (b == 0) return nullptr;
  const uint32_t payload = static_cast<uint32_t>(-Payload(b));
  // Blocks never shrink: a smaller request keeps the block and its size.
  if (payload >= size) {
    SetWord(b + 8, tag.kind);
    SetWord(b + 12, tag.detail);
    return pointer;
  }
  void* moved = Alloc(size, tag);
  // On failure the old block stays valid and still belongs to the caller.
  if (moved == nullptr) return nullptr;
  std::memcpy(moved, pointer, payload);
  Free(pointer);
  return moved;
}

void* CMemoryAllocator::ReallocAligned(void* pointer, uint32_t size, uint32_t alignment, AllocTag tag) {
  if (arena_ == nullptr) return nullptr;
  if (pointer == nullptr) return AllocAligned(size, alignment, tag);
  const uint32_t b = UsedBlockOf(pointer);
  if (b == 0) return nullptr;
  const uint32_t payload = static_cast<uint32_t>(-Payload(b));
  // Alignment 0 asks for nothing. A misaligned block is moved even when it is large enough.
  const bool aligned = alignment == 0 || reinterpret_cast<uintptr_t>(pointer) % alignment == 0;
  if (payload >= size && aligned) {
    SetWord(b + 8, tag.kind);
    SetWord(b + 12, tag.detail);
    return pointer;
  }
  void* moved = AllocAligned(size, alignment, tag);
  if (moved == nullptr) return nullptr;
  // A move made only for alignment may go to a smaller block, hence the lesser of the two sizes.
  std::memcpy(moved, pointer, payload < size ? payload : size);
  Free(pointer);
  return moved;
}

// ------------------------------------------------------------ inspection ---

uint32_t CMemoryAllocator::GetMaxFreeBlockSize() {
  if (arena_ == nullptr) return 0;
  for (uint32_t i = topBin_;; --i) {
    uint32_t largest = 0;
    bool any = false;
    for (uint32_t b = BinHead(i); b != 0; b = BinNext(b)) {
      any = true;
      const uint32_t payload = static_cast<uint32_t>(Payload(b));
      if (payload > largest) largest = payload;
    }
    if (any) return largest;
    if (i == 0) return 0;
  }
}

// Walks every block, so the cost grows with their number. Kinds are compared only in the bits of
// kTagKindMask, and payloads are summed without headers.
uint32_t CMemoryAllocator::GetUsedSizeByTag(uint32_t kind) {
  if (arena_ == nullptr) return 0;
  uint64_t total = 0;
  for (uint32_t b = firstBlock_; b < end_;) {
    const int32_t payload = Payload(b);
    const uint32_t bytes = static_cast<uint32_t>(payload < 0 ? -payload : payload);
    if (payload < 0 && ((Word(b + 8) ^ kind) & kTagKindMask) == 0) total += bytes;
    b += headerSize_ + bytes;
  }
  return static_cast<uint32_t>(total);
}

int32_t CMemoryAllocator::GetUsedBlockCount() {
  if (arena_ == nullptr) return -1;
  int32_t count = 0;
  for (uint32_t b = firstBlock_; b < end_;) {
    const int32_t payload = Payload(b);
    if (payload < 0) ++count;
    b += headerSize_ + static_cast<uint32_t>(payload < 0 ? -payload : payload);
  }
  return count;
}

uint32_t CMemoryAllocator::GetUsedSize() { return arena_ == nullptr ? 0 : used_; }
uint32_t CMemoryAllocator::GetHeapSize() { return arena_ == nullptr ? 0 : heapSize_; }
uint32_t CMemoryAllocator::GetPeakUsedSize() { return arena_ == nullptr ? 0 : peak_; }

void CMemoryAllocator::ResetPeakUsedSize() {
  if (arena_ != nullptr) peak_ = used_;
}

// Gives the block's real payload, which can exceed the request: 50 bytes at alignment 16 report at
// least 64.
uint32_t CMemoryAllocator::GetBlockSize(const void* pointer) {
  const uint32_t b = UsedBlockOf(pointer);
  return b == 0 ? 0 : static_cast<uint32_t>(-Payload(b));
}

// Nothing here takes a lock; CLockedAllocatorTmpl wraps this heap where threads share it.
bool CMemoryAllocator::IsThreadSafe() { return false; }

// Points into the block's header, so writing through it changes the tag that GetUsedSizeByTag
// compares. It holds only while the block stays allocated and the arena in place.
AllocTag* CMemoryAllocator::GetBlockTag(void* pointer) {
  const uint32_t b = UsedBlockOf(pointer);
  return b == 0 ? nullptr : reinterpret_cast<AllocTag*>(arena_ + b + 8);
}

IMemoryAllocator* CMemoryAllocator::GetBaseAllocator() { return this; }

// Checks the heap in two passes without changing it: first the blocks in address order against the
// links and used_, then the bins against the blocks. A heap without an arena passes.
bool CMemoryAllocator::Verify() const {
  if (arena_ == nullptr) return true;
  uint64_t used = 0;
  uint32_t freeBlocks = 0;
  uint32_t prev = 0;
  uint32_t b = firstBlock_;
  while (b < end_) {
    if (PhysPrev(b) != prev) return false;
    const int32_t payload = Payload(b);
    const uint32_t bytes = static_cast<uint32_t>(payload < 0 ? -payload : payload);
    if (bytes % alignment_ != 0) return false;
    if (payload < 0) used += bytes; else ++freeBlocks;
    prev = b;
    b += headerSize_ + bytes;
  }
  // The walk must land exactly on end_; overshooting means a wrong payload on the way.
  if (b != end_ || used != used_ || peak_ < used_) return false;
  uint32_t filed = 0;
  for (uint32_t i = 0; i < binCount_; ++i) {
    uint32_t back = 0;
    for (uint32_t f = BinHead(i); f != 0; f = BinNext(f)) {
      // Each filed block must be free, sit in the bin its payload selects and link back to the one
      // before it.
      if (Payload(f) < 0 || BinOf(static_cast<uint32_t>(Payload(f))) != i || BinPrev(f) != back) return false;
      if (i > topBin_) return false;
      back = f;
      ++filed;
    }
  }
  // Equal counts show that no free block is missing from the bins.
  return filed == freeBlocks;
}

}  // namespace hxgl
