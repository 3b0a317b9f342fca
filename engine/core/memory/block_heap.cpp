// CBlockHeap
//
// Sections: header words, the free-space summary, allocation, release,
// lock, inspection.
//
// The free-space summary. The arena is cut into chunks of kChunkBytes; a
// block belongs to the chunk its header starts in. For every chunk the
// summary keeps the size of its largest free block, where its first block
// starts, how many free blocks start in it, their bytes and, when there is
// one, where it is (its size is then the chunk's free bytes); above that,
// in levels of thirty-two 16-bit entries (one cache line each), the largest
// size class (16-byte steps) of every run of chunks. Only the levels up to
// the first that holds the tail's chunk in one group are kept, so a heap
// used near its start climbs few. First fit from the rover reads the
// blocks of the rover's own chunk (none when it has one free block), then
// climbs the levels until a run to the right reaches the class of a block
// larger than request + 16, descends into the first such chunk, checks its
// exact largest size (a class holds sizes up to 15 bytes apart, so a
// request off a 16-byte step may still miss) and goes to its one free
// block, or reads its blocks up to the first large enough: a few cache
// lines whatever the number of blocks. No block in a skipped chunk is
// large enough, so the block found is exactly the one a walk over every
// block from the rover would take. A change of a block touches its chunk
// and, where a largest class changes, the levels above; only a chunk that
// loses its largest free block while keeping others is read again block by
// block. The block taken is only written, never read, when it is its
// chunk's one free block.
//
// Finding a block on free. The block for a user address is normally the
// header just below it; when the address was raised for alignment by at
// least 4 bytes, the header's offset is kept in the 4 bytes below the
// address. Either candidate is accepted only when it is a real header:
// on a 16-byte boundary, where every block of 16-byte requests starts, the
// summary keeps a bit per boundary that says whether a block starts there,
// so only the candidate's own header is read (user field and size); any
// other candidate must have links on both sides that agree. Otherwise the
// heap is searched backwards from the tail, so an address that matches no
// block is still ignored. The neighbours' headers are asked for together
// with the block's own, before they are needed to merge.
//
// Under AddressSanitizer (arena_poison.h) headers, free blocks and the
// bytes of a block beyond what its caller asked for are poisoned.

#include "engine/core/memory/block_heap.h"

#include <climits>
#include <cstring>
#include <new>
#include <vector>

#include "engine/core/memory/arena_poison.h"
#include "engine/core/memory/dx9_critical_section.h"
#include "pf/os/interlocked.h"
#include "pf/os/system.h"

// Every x86-64 processor has SSE2; the summary compares a group of sizes
// at once with it.
#if !defined(__SSE2__)
#error "the block heap's free-space summary needs SSE2"
#endif
#include <emmintrin.h>

namespace {

constexpr uint32_t kObjectExtraBytes = 32;
constexpr uint32_t kAlignmentSlackBytes = 30;
constexpr uint32_t kBackLinkBytes = 4;

constexpr uint32_t kChunkShift = 9;
constexpr uint32_t kChunkBytes = 1u << kChunkShift;
// Entries per summary group: thirty-two 16-bit size classes fill one cache
// line.
constexpr uint32_t kGroupShift = 5;
constexpr uint32_t kGroup = 1u << kGroupShift;
constexpr uint32_t kCacheLine = 64;
// Chunks of a 4 GiB arena need five levels: the levels end with the first
// that fits in one group.
constexpr uint32_t kMaxLevels = 6;

uint32_t ChunkOf(uint32_t b) { return b >> kChunkShift; }
// The block-start bits: one per 16 bytes, a 32-bit word per chunk.
constexpr uint32_t kStartShift = 4;
constexpr uint32_t kStartMask = (1u << kStartShift) - 1;
uint32_t StartBit(uint32_t b) { return 1u << ((b >> kStartShift) & 31); }
uint32_t Larger(uint32_t a, uint32_t b) { return a > b ? a : b; }
uint32_t Smaller(uint32_t a, uint32_t b) { return a < b ? a : b; }

// Size classes: the levels keep a chunk's largest free size as the number
// of 16-byte steps it reaches into, ceil(size / 16), held at kTopClass for
// 512 KiB and more. Class 0 is no free block. Classes fit a signed 16-bit
// lane, so the processor compares and maxes them directly.
constexpr uint32_t kTopClass = 0x7FFF;
constexpr uint32_t kTopClassBytes = (kTopClass - 1) << 4;
uint32_t ClassOf(uint32_t size) { return size > kTopClassBytes ? kTopClass : (size + 15) >> 4; }
// The class every block larger than `limit` reaches: a chunk below it holds
// no such block. Above it every block is larger than the limit; in it, for
// a limit off a 16-byte step or past the top class, only the chunk's exact
// largest size tells.
uint32_t ClassAbove(uint32_t limit) { return Smaller((uint64_t{limit} + 16) >> 4, kTopClass); }

// Bit i set for each entry i of a group of classes at or above `cls`.
uint32_t GroupEntriesFrom(const uint16_t* group, uint32_t cls) {
  const __m128i* lanes = reinterpret_cast<const __m128i*>(group);
  if (__builtin_expect(cls <= 0x7F, 1)) {
    // Requests under 2 KiB: packing the entries to signed bytes clamps the
    // classes above 127, which are all large enough, and leaves the rest
    // as they are, so half the comparisons do.
    const __m128i bound = _mm_set1_epi8(static_cast<char>(cls - 1));
    const __m128i low = _mm_packs_epi16(_mm_load_si128(lanes + 0), _mm_load_si128(lanes + 1));
    const __m128i high = _mm_packs_epi16(_mm_load_si128(lanes + 2), _mm_load_si128(lanes + 3));
    const uint32_t lowBits = static_cast<uint32_t>(_mm_movemask_epi8(_mm_cmpgt_epi8(low, bound)));
    const uint32_t highBits = static_cast<uint32_t>(_mm_movemask_epi8(_mm_cmpgt_epi8(high, bound)));
    return lowBits | highBits << 16;
  }
  const __m128i bound = _mm_set1_epi16(static_cast<int16_t>(cls - 1));
  const __m128i a = _mm_cmpgt_epi16(_mm_load_si128(lanes + 0), bound);
  const __m128i b = _mm_cmpgt_epi16(_mm_load_si128(lanes + 1), bound);
  const __m128i c = _mm_cmpgt_epi16(_mm_load_si128(lanes + 2), bound);
  const __m128i d = _mm_cmpgt_epi16(_mm_load_si128(lanes + 3), bound);
  const uint32_t low = static_cast<uint32_t>(_mm_movemask_epi8(_mm_packs_epi16(a, b)));
  const uint32_t high = static_cast<uint32_t>(_mm_movemask_epi8(_mm_packs_epi16(c, d)));
  return low | high << 16;
}

// The largest class of a group once entry `lane` holds `value`. The group
// is read before that entry is written: a narrow store followed by a wide
// load of the same bytes would stall the processor.
uint32_t GroupLargestWith(const uint16_t* group, uint32_t lane, uint32_t value) {
  // All ones but for the lane's entry.
  alignas(16) static constexpr uint16_t kKeep[2 * kGroup - 1] = {
      0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF,
      0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF,
      0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0,      0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF,
      0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF,
      0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF};
  const __m128i* keep = reinterpret_cast<const __m128i*>(kKeep + (kGroup - 1 - lane));
  const __m128i* lanes = reinterpret_cast<const __m128i*>(group);
  const auto entries = [&](int i) { return _mm_and_si128(_mm_load_si128(lanes + i), _mm_loadu_si128(keep + i)); };
  __m128i m = _mm_max_epi16(_mm_max_epi16(entries(0), entries(1)), _mm_max_epi16(entries(2), entries(3)));
  m = _mm_max_epi16(m, _mm_shuffle_epi32(m, 0x4E));
  m = _mm_max_epi16(m, _mm_shuffle_epi32(m, 0xB1));
  m = _mm_max_epi16(m, _mm_shufflelo_epi16(m, 0xB1));
  return Larger(static_cast<uint32_t>(_mm_extract_epi16(m, 0)), value);
}

// The header fields of the blocks of one arena. Headers sit wherever the
// requests put them (raw requests need not be multiples of 16), so every
// word is read unaligned; and they are poisoned under the sanitizer, so
// every word is read unchecked. Hot paths copy the base into one of these
// first: a store into the arena could otherwise change the heap's own
// fields as far as the compiler knows, and each access would load them
// again.
struct Headers {
  uint8_t* base;
  uint32_t Word(uint32_t offset) const { return hxgl::LoadArenaWord(base + offset); }
  void SetWord(uint32_t offset, uint32_t v) const { hxgl::StoreArenaWord(base + offset, v); }
  uint32_t Prev(uint32_t b) const { return Word(b + 0); }
  uint32_t Next(uint32_t b) const { return Word(b + 4); }
  uint32_t User(uint32_t b) const { return Word(b + 8); }
  uint32_t Size(uint32_t b) const { return Word(b + 12); }
  void SetPrev(uint32_t b, uint32_t v) const { SetWord(b + 0, v); }
  void SetNext(uint32_t b, uint32_t v) const { SetWord(b + 4, v); }
  void SetUser(uint32_t b, uint32_t v) const { SetWord(b + 8, v); }
  void SetSize(uint32_t b, uint32_t v) const { SetWord(b + 12, v); }
  // Asks for block b's header ahead of its use, so that the cache misses of
  // one operation overlap instead of following one another. A prefetch
  // never faults, so kNoBlock (4 GiB past the base) needs no test: the
  // address is formed as an integer, outside any object.
  void Prefetch(uint32_t b) const { __builtin_prefetch(reinterpret_cast<const void*>(reinterpret_cast<uintptr_t>(base) + b)); }
  void SetHeader(uint32_t b, uint32_t prev, uint32_t next, uint32_t user, uint32_t size) const {
    SetPrev(b, prev);
    SetNext(b, next);
    SetUser(b, user);
    SetSize(b, size);
  }
};

}  // namespace

struct CBlockHeap::Guard {
  explicit Guard(const CBlockHeap& heap) : lock(heap.GetLock()) {
    if (lock != nullptr) lock->Enter();
  }
  ~Guard() {
    if (lock != nullptr) lock->Leave();
  }
  Guard(const Guard&) = delete;
  Guard& operator=(const Guard&) = delete;
  hxgl::CDX9CriticalSection* lock;
};

// One allocation: this record, then the levels of largest classes (each
// padded with zeros to whole groups, plus one group of zeros past its end,
// and starting on a cache line), then the chunk records. The record itself
// changes only in `levels`, when a new tail chunk needs a level more.
struct CBlockHeap::Summary {
  struct Chunk {
    // Where the first block starts, as its distance from the end of the
    // chunk (so the lowest block has the largest value); 0 when no block
    // starts in the chunk.
    uint16_t first;
    // The number of free blocks that start in the chunk (low bits), and
    // above it the exclusive or of their offsets in the chunk: with one
    // free block, where it is.
    uint16_t free;
    // The bytes of those free blocks: with one, its size.
    uint32_t bytes;
    // The size of the largest of them; 0 with none.
    uint32_t largest;
    // One bit per 16 bytes of the chunk: set where a block starts exactly
    // on that 16-byte boundary. At most one block starts in any 16 bytes
    // (no block is shorter), so a set bit names one header without reading
    // it. Kept here, the bits come in one cache line with the rest of the
    // chunk's record, which a free reads and writes anyway.
    uint32_t starts;
  };
  static_assert(sizeof(Chunk) == 16, "four chunk records to a cache line");

  // What an operation reads: one cache line, copied whole at the start of
  // every operation, so that its stores into the arrays cannot make the
  // compiler load these again (the code is built without strict aliasing,
  // so any store might change the record).
  struct View {
    // Level 0 holds each chunk's largest class, every level above the
    // largest class of each group of the one below.
    uint16_t* largest[kMaxLevels];
    Chunk* chunk;
    // The levels in use: up to the first whose first group holds every
    // chunk up to the tail's (no block starts above the tail). They grow
    // with the tail, to at most allLevels, and never shrink.
    uint32_t levels;

    uint16_t* Group(uint32_t level, uint32_t group) const { return largest[level] + (group << kGroupShift); }
    uint32_t Largest(uint32_t c) const { return chunk[c].largest; }
    uint32_t First(uint32_t c) const;
    uint32_t FreeBlocks(uint32_t c) const;
    uint32_t OnlyFreeBlock(uint32_t c) const;
    bool StartsOnBoundary(uint32_t b) const;
    uint32_t FreeSize(const Headers& h, uint32_t b) const;
    bool IsFree(const Headers& h, uint32_t b) const;
    void AddStart(uint32_t b) const;
    void RemoveStart(uint32_t b, uint32_t next) const;
    void CountFreeBlock(uint32_t b, int delta) const;
    void AddFreeBytes(uint32_t c, uint32_t bytes) const { chunk[c].bytes += bytes; }
    void Raise(uint32_t c, uint32_t size) const;
    void RaiseRest(uint32_t c, uint32_t from, uint32_t size) const;
    void Lower(const Headers& h, uint32_t c, uint32_t size) const;
    uint32_t NextChunkAbove(uint32_t c, uint32_t cls) const;
    uint32_t FitInChunk(const Headers& h, uint32_t from, uint32_t limit) const;
    uint32_t FirstFit(const Headers& h, uint32_t from, uint32_t limit) const;
  };
  static_assert(sizeof(View) <= kCacheLine);
  View hot;
  void* memory;
  uint32_t allLevels;
  uint32_t chunks;
  uint32_t entries[kMaxLevels];  // padded to a multiple of kGroup

  void Cover(uint32_t c);
};

static_assert(kChunkBytes <= 0xFFFFu, "first-block distances are 16 bits");
static_assert(kChunkBytes >> kStartShift == 32, "a chunk's start bits fill one 32-bit word");
// Free blocks are never neighbours and every block has 16 bytes at least,
// so at most kChunkBytes / 32 free blocks start in one chunk.
constexpr uint32_t kFreeCountBits = 6;
static_assert(kChunkBytes / 32 < (1u << kFreeCountBits));
static_assert(kChunkShift + kFreeCountBits <= 16, "a chunk's free blocks are counted in 16 bits");

uint32_t CBlockHeap::ToOffset(const void* header) const {
  const uint8_t* p = static_cast<const uint8_t*>(header);
  if (base_ == nullptr || p < base_ || p >= base_ + size_) return kNoBlock;
  return static_cast<uint32_t>(p - base_);
}

// ------------------------------------------------- free-space summary ---

bool CBlockHeap::MakeSummary(uint32_t size) {
  Summary shape{};
  shape.chunks = static_cast<uint32_t>((uint64_t{size} + kChunkBytes - 1) >> kChunkShift);
  uint64_t bytes = (sizeof(Summary) + kCacheLine - 1) & ~uint64_t{kCacheLine - 1};
  uint64_t offsets[kMaxLevels];
  for (uint32_t count = shape.chunks;; count = (count + kGroup - 1) >> kGroupShift) {
    const uint32_t padded = (count + kGroup - 1) & ~(kGroup - 1);
    offsets[shape.hot.levels] = bytes;
    shape.entries[shape.hot.levels++] = padded;
    // The group of zeros past the end lets a search step one group beyond
    // the last without a test.
    bytes += (uint64_t{padded} + kGroup) * sizeof(uint16_t);
    // The top level is one group, searched whole.
    if (count <= kGroup) break;
  }
  const uint64_t chunkOffset = bytes;
  bytes += uint64_t{shape.chunks} * sizeof(Summary::Chunk);

  // Zeroed memory from the C heap comes as fresh pages for an arena of any
  // size: only the chunks in use are ever backed.
  void* memory = pf::os::GlobalAlloc(static_cast<size_t>(bytes + kCacheLine), true);
  if (memory == nullptr) return false;
  const uintptr_t address = reinterpret_cast<uintptr_t>(memory);
  uint8_t* const aligned = static_cast<uint8_t*>(memory) + ((kCacheLine - address % kCacheLine) % kCacheLine);
  shape.allLevels = shape.hot.levels;
  shape.hot.levels = 1;
  summary_ = new (aligned) Summary(shape);
  summary_->memory = memory;
  for (uint32_t level = 0; level < shape.allLevels; ++level) {
    summary_->hot.largest[level] = reinterpret_cast<uint16_t*>(aligned + offsets[level]);
  }
  summary_->hot.chunk = reinterpret_cast<Summary::Chunk*>(aligned + chunkOffset);
  return true;
}

void CBlockHeap::DropSummary() {
  if (summary_ == nullptr) return;
  void* memory = summary_->memory;
  summary_ = nullptr;
  pf::os::GlobalFree(memory);
}

inline uint32_t CBlockHeap::Summary::View::First(uint32_t c) const {
  const uint32_t distance = chunk[c].first;
  return distance == 0 ? kNoBlock : ((c + 1) << kChunkShift) - distance;
}

inline uint32_t CBlockHeap::Summary::View::FreeBlocks(uint32_t c) const {
  return chunk[c].free & ((1u << kFreeCountBits) - 1);
}

// The free block of a chunk that has exactly one.
inline uint32_t CBlockHeap::Summary::View::OnlyFreeBlock(uint32_t c) const {
  return (c << kChunkShift) + (chunk[c].free >> kFreeCountBits);
}

// A block now starts at b (the rest of a split).
inline void CBlockHeap::Summary::View::AddStart(uint32_t b) const {
  const uint32_t c = ChunkOf(b);
  uint16_t& first = chunk[c].first;
  first = static_cast<uint16_t>(Larger(first, ((c + 1) << kChunkShift) - b));
  if ((b & kStartMask) == 0) chunk[c].starts |= StartBit(b);
}

// Block b is gone (merged into the block below it); `next` follows where it
// was.
inline void CBlockHeap::Summary::View::RemoveStart(uint32_t b, uint32_t next) const {
  const uint32_t c = ChunkOf(b);
  const uint32_t end = (c + 1) << kChunkShift;
  uint16_t& first = chunk[c].first;
  // kNoBlock lies past every chunk's end as well.
  const uint32_t nextFirst = next - (end - kChunkBytes) < kChunkBytes ? end - next : 0;
  first = static_cast<uint16_t>(first == end - b ? nextFirst : first);
  if ((b & kStartMask) == 0) chunk[c].starts &= ~StartBit(b);
}

// Whether a block starts at b, for b on a 16-byte boundary.
inline bool CBlockHeap::Summary::View::StartsOnBoundary(uint32_t b) const {
  return (chunk[ChunkOf(b)].starts & StartBit(b)) != 0;
}

// Whether block b is free. A chunk with no free block or with one answers
// by itself, so the caller need not wait for b's header; only a chunk with
// several (the less common case) reads it.
inline bool CBlockHeap::Summary::View::IsFree(const Headers& h, uint32_t b) const {
  const uint32_t c = ChunkOf(b);
  const uint32_t count = FreeBlocks(c);
  if (__builtin_expect(count > 1, 0)) return h.User(b) == 0;
  return (count == 1) & (OnlyFreeBlock(c) == b);
}

// The size of free block b: the chunk's largest when it is the chunk's
// only free block.
inline uint32_t CBlockHeap::Summary::View::FreeSize(const Headers& h, uint32_t b) const {
  const uint32_t c = ChunkOf(b);
  return FreeBlocks(c) == 1 ? Largest(c) : h.Size(b);
}

// A free block starts at b now (delta 1) or no longer (delta -1).
inline void CBlockHeap::Summary::View::CountFreeBlock(uint32_t b, int delta) const {
  uint16_t& free = chunk[ChunkOf(b)].free;
  free = static_cast<uint16_t>((free + delta) ^ ((b & (kChunkBytes - 1)) << kFreeCountBits));
}

// A free block of `size` bytes starts in chunk c (it is new or it grew).
// Every level is raised, without a test per level: that comparison would go
// either way at random and cost more than the stores.
inline void CBlockHeap::Summary::View::Raise(uint32_t c, uint32_t size) const {
  chunk[c].largest = Larger(chunk[c].largest, size);
  const uint32_t cls = ClassOf(size);
  uint32_t index = c;
  for (uint32_t level = 0; level < levels; ++level) {
    uint16_t& entry = largest[level][index];
    entry = static_cast<uint16_t>(Larger(entry, cls));
    index >>= kGroupShift;
  }
}

// The rest of a split, `size` bytes in chunk c, was cut from a block of
// chunk `from` (c or above it). Every run holding both chunks already
// reaches the class of the block cut, which was larger: only the runs that
// hold c alone need raising. Chunk c's own entry is raised whether or not
// it is `from` (a test would go either way at random); its runs above
// differ from `from`'s only when the split crosses the end of a group of
// chunks, which few do.
inline void CBlockHeap::Summary::View::RaiseRest(uint32_t c, uint32_t from, uint32_t size) const {
  chunk[c].largest = Larger(chunk[c].largest, size);
  const uint32_t cls = ClassOf(size);
  uint16_t& entry = largest[0][c];
  entry = static_cast<uint16_t>(Larger(entry, cls));
  if (__builtin_expect((c ^ from) < kGroup, 1)) return;
  uint32_t index = c >> kGroupShift;
  for (uint32_t level = 1; level < levels; ++level) {
    uint16_t& above = largest[level][index];
    above = static_cast<uint16_t>(Larger(above, cls));
    index >>= kGroupShift;
  }
}

// Chunk c is the tail's now. Levels taken into use are made from the one
// below: no block starts above the old tail, so only their first entry can
// be other than zero.
__attribute__((noinline, cold)) void CBlockHeap::Summary::Cover(uint32_t c) {
  while (hot.levels < allLevels && (c >> (kGroupShift * (hot.levels - 1))) >= kGroup) {
    const uint16_t* group = hot.Group(hot.levels - 1, 0);
    hot.largest[hot.levels][0] = static_cast<uint16_t>(GroupLargestWith(group, 0, group[0]));
    ++hot.levels;
  }
}

// A free block of `size` bytes in chunk c was handed out, shrank or was
// merged away; the blocks, the free-block count and the free bytes already
// show it. When it was the chunk's largest, the chunk's largest is found
// again (without reading its blocks when at most one free block is left:
// its size is the chunk's free bytes) and the levels above follow as far
// as their largest classes change.
void CBlockHeap::Summary::View::Lower(const Headers& h, uint32_t c, uint32_t size) const {
  if (size != Largest(c)) return;
  const uint32_t freeBlocks = FreeBlocks(c);
  uint32_t largestSize = chunk[c].bytes;
  if (freeBlocks > 1) {
    largestSize = 0;
    for (uint32_t b = First(c); b != kNoBlock && ChunkOf(b) == c; b = h.Next(b)) {
      largestSize = Larger(largestSize, h.User(b) == 0 ? h.Size(b) : 0);
    }
  }
  chunk[c].largest = largestSize;
  uint32_t old = largest[0][c];
  uint32_t value = ClassOf(largestSize);
  uint32_t index = c;
  for (uint32_t level = 0;; ++level) {
    uint16_t& entry = largest[level][index];
    if (level + 1 == levels) {
      entry = static_cast<uint16_t>(value);
      return;
    }
    const uint32_t group = index >> kGroupShift;
    const uint32_t above = largest[level + 1][group];
    // Where the run's largest block lies elsewhere, nothing above changes.
    const uint32_t updated = old < above ? above : GroupLargestWith(Group(level, group), index & (kGroup - 1), value);
    entry = static_cast<uint16_t>(value);
    if (updated == above) return;
    old = above;
    value = updated;
    index = group;
  }
}

// The first chunk above chunk c whose largest class is `cls` or more, or
// kNoBlock.
uint32_t CBlockHeap::Summary::View::NextChunkAbove(uint32_t c, uint32_t cls) const {
  uint32_t level = 0;
  uint32_t index = c + 1;
  // Climb: the rest of index's group, then the groups to its right one
  // level up. A level's last group may be followed by one more, all zeros.
  uint32_t above;
  for (;;) {
    above = GroupEntriesFrom(Group(level, index >> kGroupShift), cls) & (~0u << (index & (kGroup - 1)));
    if (above != 0) break;
    if (++level == levels) return kNoBlock;
    index = (index >> kGroupShift) + 1;
  }
  index = (index & ~(kGroup - 1)) + static_cast<uint32_t>(__builtin_ctz(above));
  // Descend through the first large enough entry of each group.
  while (level-- > 0) {
    index = (index << kGroupShift) + static_cast<uint32_t>(__builtin_ctz(GroupEntriesFrom(Group(level, index), cls)));
  }
  return index;
}

// The first free block larger than `limit` from block `from` to the end of
// from's chunk, or kNoBlock.
inline uint32_t CBlockHeap::Summary::View::FitInChunk(const Headers& h, uint32_t from, uint32_t limit) const {
  const uint32_t c = ChunkOf(from);
  for (uint32_t b = from; b != kNoBlock && ChunkOf(b) == c; b = h.Next(b)) {
    if (h.User(b) == 0 && h.Size(b) > limit) return b;
  }
  return kNoBlock;
}

// The lowest free block at or above `from` larger than `limit`.
inline uint32_t CBlockHeap::Summary::View::FirstFit(const Headers& h, uint32_t from, uint32_t limit) const {
  const uint32_t c = ChunkOf(from);
  if (Largest(c) > limit) {
    // A chunk's only free block is its largest.
    const uint32_t b = FreeBlocks(c) == 1 ? OnlyFreeBlock(c) : FitInChunk(h, from, limit);
    if (b != kNoBlock && b >= from) return b;
  }
  // A chunk of the class may still fall short when the limit is off a
  // 16-byte step or past the top class: the search then goes on, one
  // climb of the levels for each such chunk (few: only chunks whose
  // largest block lies within 15 bytes under the limit, or in the top
  // class, can fall short).
  const uint32_t cls = ClassAbove(limit);
  uint32_t above = c;
  do {
    above = NextChunkAbove(above, cls);
    if (above == kNoBlock) return kNoBlock;
  } while (__builtin_expect(Largest(above) <= limit, 0));
  // Its largest block is large enough: with only one, that is the block.
  return FreeBlocks(above) == 1 ? OnlyFreeBlock(above) : FitInChunk(h, First(above), limit);
}

// ----------------------------------------------------------- allocation ---

CBlockHeap::~CBlockHeap() {
  DropSummary();
  // A late call on a destroyed heap then finds no arena, as on a fresh one.
  base_ = nullptr;
  size_ = 0;
}

bool CBlockHeap::Init(void* arena, uint32_t size, bool arenaIsZeroed) {
  base_ = nullptr;
  size_ = 0;
  rover_ = tail_ = kNoBlock;
  freeBytes_ = 0;
  DropSummary();
  if (arena == nullptr || size < 2 * kHeaderBytes || !MakeSummary(size)) return false;
  base_ = static_cast<uint8_t*>(arena);
  size_ = size;
  hxgl::UnpoisonArenaBytes(base_, size);
  if (!arenaIsZeroed) std::memset(base_, 0, size);
  hxgl::PoisonArenaBytes(base_, size);
  const Headers h{base_};
  h.SetPrev(0, kNoBlock);
  h.SetNext(0, kNoBlock);
  h.SetUser(0, 0);
  h.SetSize(0, size - kHeaderBytes);
  rover_ = tail_ = 0;
  freeBytes_ = size - kHeaderBytes;
  const Summary::View s = summary_->hot;
  s.AddStart(0);
  s.CountFreeBlock(0, 1);
  s.AddFreeBytes(0, size - kHeaderBytes);
  s.Raise(0, size - kHeaderBytes);
  return true;
}

void* CBlockHeap::AllocBlock(uint32_t request) {
  const uint32_t b = TakeBlock(request);
  if (b == kNoBlock) return nullptr;
  hxgl::UnpoisonArenaBytes(base_ + b + kHeaderBytes, request - kHeaderBytes);
  return base_ + b;
}

uint32_t CBlockHeap::TakeBlock(uint32_t request) {
  const Headers h{base_};
  if (base_ == nullptr || request < kHeaderBytes) return kNoBlock;
  // No block exceeds size - 16 bytes, so larger requests fail here, before
  // request + 16 could pass 32 bits.
  if (request >= size_ - 2 * kHeaderBytes) return kNoBlock;
  const uint32_t limit = request + kHeaderBytes;
  Summary::View s = summary_->hot;

  const uint32_t b = s.FirstFit(h, rover_, limit);
  if (b == kNoBlock) return kNoBlock;

  // The block's size and where the next one starts come from the summary
  // where they can: the header is then only written.
  const uint32_t remainder = b + request;
  h.Prefetch(b);
  h.Prefetch(remainder);
  const uint32_t oldSize = s.FreeSize(h, b);
  const uint32_t oldNext = b == tail_ ? kNoBlock : b + oldSize;
  h.Prefetch(oldNext);
  h.SetHeader(remainder, b, oldNext, 0, oldSize - request);
  if (oldNext != kNoBlock) h.SetPrev(oldNext, remainder);
  h.SetNext(b, remainder);
  h.SetUser(b, b + kHeaderBytes);
  h.SetSize(b, request);

  s.AddStart(remainder);
  const uint32_t chunk = ChunkOf(b);
  const uint32_t restChunk = ChunkOf(remainder);
  if (remainder > tail_) {
    tail_ = remainder;
    summary_->Cover(restChunk);
    s.levels = summary_->hot.levels;
  }
  s.CountFreeBlock(b, -1);
  s.CountFreeBlock(remainder, 1);
  s.AddFreeBytes(chunk, 0u - oldSize);
  s.AddFreeBytes(restChunk, oldSize - request);
  // The rest's chunk is raised first: the levels then stop lowering where
  // the rest still counts.
  s.RaiseRest(restChunk, chunk, oldSize - request);
  s.Lower(h, chunk, oldSize);

  rover_ = remainder;
  freeBytes_ -= request;
  return b;
}

// Raises block b's user address to a multiple of `alignment` (an address
// in memory, not an offset) and returns the new user offset.
uint32_t CBlockHeap::RaiseUser(uint32_t b, uint32_t alignment) {
  const Headers h{base_};
  uint32_t user = b + kHeaderBytes;
  const uintptr_t address = reinterpret_cast<uintptr_t>(base_ + user);
  // A power of two needs no division.
  const uint32_t misalign = static_cast<uint32_t>((alignment & (alignment - 1)) == 0 ? address & (alignment - 1) : address % alignment);
  if (misalign != 0) {
    user += alignment - misalign;
    h.SetUser(b, user);
    if (user - (b + kHeaderBytes) >= kBackLinkBytes) h.SetWord(user - kBackLinkBytes, b);
  }
  return user;
}

// The caller's address in block b, with its `bytes` made addressable.
void* CBlockHeap::HandOut(uint32_t b, uint32_t alignment, uint32_t bytes) {
  uint8_t* const user = base_ + RaiseUser(b, alignment);
  hxgl::UnpoisonArenaBytes(user, bytes);
  return user;
}

// The common allocation and Free below are each compiled as one body with
// every step they call (flatten): the steps are short, and the calls
// between them cost a good part of the time.
__attribute__((flatten)) void* CBlockHeap::AllocAligned(uint32_t size, uint32_t alignment) {
  Guard guard(*this);
  if (size == 0 || alignment == 0) return nullptr;
  const uint64_t need = (uint64_t{size} + alignment + kAlignmentSlackBytes) & ~uint64_t{15};
  if (need > 0xFFFFFFFFu || freeBytes_ < need) return nullptr;
  const uint32_t b = TakeBlock(static_cast<uint32_t>(need));
  if (b == kNoBlock) return nullptr;
  return HandOut(b, alignment, size);
}

void* CBlockHeap::AllocArray(uint32_t count, uint32_t elementSize) {
  const uint64_t bytes = uint64_t{count} * elementSize;
  return AllocAligned(bytes > 0xFFFFFFFFu ? kOverflowSize : static_cast<uint32_t>(bytes), 16);
}

void* CBlockHeap::AllocObject(uint32_t objectSize) {
  Guard guard(*this);
  const uint64_t request = uint64_t{objectSize} + kObjectExtraBytes;
  if (request > 0xFFFFFFFFu || freeBytes_ < request) return nullptr;
  const uint32_t b = TakeBlock(static_cast<uint32_t>(request));
  if (b == kNoBlock) return nullptr;
  return HandOut(b, 16, objectSize);
}

// -------------------------------------------------------------- release ---

__attribute__((noinline, cold)) bool CBlockHeap::IsHeaderOf(uint32_t b, uint32_t userOffset) const {
  const Headers h{base_};
  if (b > userOffset || userOffset - b < kHeaderBytes) return false;
  if (h.User(b) != userOffset) return false;
  const uint32_t size = h.Size(b);
  const uint32_t next = h.Next(b);
  if (size < kHeaderBytes || uint64_t{b} + size != next) return false;
  if (next <= userOffset || uint64_t{next} + kHeaderBytes > size_) return false;
  if (h.Prev(next) != b) return false;
  const uint32_t prev = h.Prev(b);
  if (prev == kNoBlock) return b == 0;
  return prev < b && h.Next(prev) == b;
}

// A block that starts on a 16-byte boundary is known to be one by its bit
// in the summary, and then only its own header is read; any other is
// checked against its neighbours' links.
bool CBlockHeap::IsUsedBlock(uint32_t b, uint32_t userOffset) const {
  const Headers h{base_};
  if ((b & kStartMask) != 0) return IsHeaderOf(b, userOffset);
  if (b > userOffset || userOffset - b < kHeaderBytes) return false;
  if (!summary_->hot.StartsOnBoundary(b) || h.User(b) != userOffset) return false;
  const uint32_t size = h.Size(b);
  return size >= kHeaderBytes && uint64_t{b} + size == h.Next(b) && h.Next(b) > userOffset;
}

uint32_t CBlockHeap::FindUserBlock(uint32_t userOffset) const {
  if (IsUsedBlock(userOffset - kHeaderBytes, userOffset)) return userOffset - kHeaderBytes;
  return FindRaisedUserBlock(userOffset);
}

// An address raised for alignment, or one the heap never handed out: kept
// out of Free's body, so that the common case keeps its values in
// registers.
__attribute__((noinline, cold)) uint32_t CBlockHeap::FindRaisedUserBlock(uint32_t userOffset) const {
  const Headers h{base_};
  if (userOffset >= kHeaderBytes + kBackLinkBytes) {
    const uint32_t candidate = h.Word(userOffset - kBackLinkBytes);
    if (candidate < size_ - kHeaderBytes && IsUsedBlock(candidate, userOffset)) return candidate;
  }
  // The tail is always free, so the search starts below it.
  for (uint32_t b = h.Prev(tail_); b != kNoBlock; b = h.Prev(b)) {
    if (h.User(b) == userOffset) return b;
  }
  return kNoBlock;
}

__attribute__((flatten)) void CBlockHeap::Free(void* pointer) {
  const Headers h{base_};
  Guard guard(*this);
  if (pointer == nullptr || base_ == nullptr) return;
  const uint8_t* p = static_cast<const uint8_t*>(pointer);
  if (p < base_ + kHeaderBytes || p >= base_ + size_) return;
  uint32_t b = FindUserBlock(static_cast<uint32_t>(p - base_));
  if (b == kNoBlock) return;

  const uint32_t size = h.Size(b);
  hxgl::PoisonArenaBytes(base_ + b, size);
  h.SetUser(b, 0);
  freeBytes_ += size;

  // b joins a free block below it and takes in a free block above it (the
  // tail is always free, so a used block has one above). Whether they are
  // free, and the size of the one above, come from the summary where it
  // knows them, and the size of the one below is its distance: their
  // headers, asked for at once, are then only written.
  const Summary::View s = summary_->hot;
  const uint32_t lower = h.Prev(b);
  const uint32_t upper = h.Next(b);
  h.Prefetch(lower);
  h.Prefetch(upper);
  const bool lowerFree = lower != kNoBlock && s.IsFree(h, lower);
  const bool upperFree = s.IsFree(h, upper);
  const uint32_t start = lowerFree ? lower : b;
  uint32_t total = size + (lowerFree ? b - lower : 0);
  uint32_t after = upper;
  uint32_t upperSize = 0;
  if (upperFree) {
    upperSize = s.FreeSize(h, upper);
    total += upperSize;
    after = upper == tail_ ? kNoBlock : upper + upperSize;
    h.Prefetch(after);
    h.SetPrev(upper, 0);
    h.SetSize(upper, 0);
  }
  if (lowerFree || upperFree) {
    h.SetNext(start, after);
    h.SetSize(start, total);
    if (after != kNoBlock) h.SetPrev(after, start); else tail_ = start;
  }

  if (lowerFree) s.RemoveStart(b, after); else s.CountFreeBlock(b, 1);
  s.Raise(ChunkOf(start), total);
  s.AddFreeBytes(ChunkOf(start), size + upperSize);
  if (upperFree) {
    s.RemoveStart(upper, after);
    s.CountFreeBlock(upper, -1);
    s.AddFreeBytes(ChunkOf(upper), 0u - upperSize);
    if (ChunkOf(upper) != ChunkOf(start)) s.Lower(h, ChunkOf(upper), upperSize);
  }

  rover_ = Smaller(rover_, start);
}

// ----------------------------------------------------------------- lock ---

hxgl::CDX9CriticalSection* CBlockHeap::GetLock() const { return pf::os::Load(lock_); }

bool CBlockHeap::CreateLock() {
  hxgl::CDX9CriticalSection* lock = GetLock();
  if (lock == nullptr) {
    EnsureLock(&lock);
    pf::os::Store(lock_, lock);
  }
  return lock != nullptr;
}

void CBlockHeap::ReleaseLock() {
  hxgl::CDX9CriticalSection* lock = GetLock();
  pf::os::Store(lock_, static_cast<hxgl::CDX9CriticalSection*>(nullptr));
  ReleaseAndClear(&lock);
}

// ----------------------------------------------------------- inspection ---

void* CBlockHeap::GetBlockUser(const void* header) const {
  const Headers h{base_};
  const uint32_t b = ToOffset(header);
  if (b == kNoBlock || h.User(b) == 0) return nullptr;
  return base_ + h.User(b);
}

void CBlockHeap::SetBlockUser(void* header, void* user) {
  const Headers h{base_};
  const uint32_t b = ToOffset(header);
  const uint32_t u = ToOffset(user);
  if (b == kNoBlock || u == kNoBlock) return;
  h.SetUser(b, u);
}

uint32_t CBlockHeap::GetBlockSize(const void* header) const {
  const Headers h{base_};
  const uint32_t b = ToOffset(header);
  return b == kNoBlock ? 0 : h.Size(b);
}

void* CBlockHeap::GetRover() const { return base_ == nullptr ? nullptr : base_ + rover_; }
void* CBlockHeap::GetTail() const { return base_ == nullptr ? nullptr : base_ + tail_; }
void* CBlockHeap::GetFirstBlock() const { return base_; }

void* CBlockHeap::GetNextBlock(const void* header) const {
  const Headers h{base_};
  const uint32_t b = ToOffset(header);
  if (b == kNoBlock || h.Next(b) == kNoBlock) return nullptr;
  return base_ + h.Next(b);
}

// Rebuilds the summary from the blocks and compares it word by word,
// padding included.
bool CBlockHeap::VerifySummary() const {
  const Headers h{base_};
  std::vector<uint16_t> largest(summary_->entries[0], 0);
  std::vector<Summary::Chunk> chunks(summary_->chunks, Summary::Chunk{0, 0, 0, 0, 0});
  for (uint32_t b = 0; b != kNoBlock; b = h.Next(b)) {
    const uint32_t chunk = ChunkOf(b);
    if ((b & kStartMask) == 0) chunks[chunk].starts |= StartBit(b);
    if (chunks[chunk].first == 0) chunks[chunk].first = static_cast<uint16_t>(((chunk + 1) << kChunkShift) - b);
    if (h.User(b) != 0) continue;
    chunks[chunk].free = static_cast<uint16_t>((chunks[chunk].free + 1) ^ ((b & (kChunkBytes - 1)) << kFreeCountBits));
    chunks[chunk].largest = Larger(chunks[chunk].largest, h.Size(b));
    chunks[chunk].bytes += h.Size(b);
  }
  for (uint32_t chunk = 0; chunk < summary_->chunks; ++chunk) {
    const Summary::Chunk& kept = summary_->hot.chunk[chunk];
    if (kept.first != chunks[chunk].first || kept.free != chunks[chunk].free || kept.bytes != chunks[chunk].bytes) return false;
    if (kept.largest != chunks[chunk].largest || kept.starts != chunks[chunk].starts) return false;
    largest[chunk] = static_cast<uint16_t>(ClassOf(chunks[chunk].largest));
  }
  const uint32_t top = summary_->hot.levels - 1;
  if (top + 1 < summary_->allLevels && (ChunkOf(tail_) >> (kGroupShift * top)) >= kGroup) return false;
  for (uint32_t level = 0; level < summary_->hot.levels; ++level) {
    if (std::memcmp(largest.data(), summary_->hot.largest[level], largest.size() * sizeof(uint16_t)) != 0) return false;
    if (level + 1 == summary_->hot.levels) break;
    std::vector<uint16_t> above(summary_->entries[level + 1], 0);
    for (size_t i = 0; i < largest.size(); ++i) above[i >> kGroupShift] = static_cast<uint16_t>(Larger(above[i >> kGroupShift], largest[i]));
    largest.swap(above);
  }
  // A new level is built from its first entry up: the levels not in use
  // must still be zero.
  for (uint32_t level = summary_->hot.levels; level < summary_->allLevels; ++level) {
    const uint16_t* words = summary_->hot.largest[level];
    if (std::any_of(words, words + summary_->entries[level], [](uint16_t w) { return w != 0; })) return false;
  }
  // So must the group past each level's end, which searches read.
  for (uint32_t level = 0; level < summary_->allLevels; ++level) {
    const uint16_t* words = summary_->hot.largest[level] + summary_->entries[level];
    if (std::any_of(words, words + kGroup, [](uint16_t w) { return w != 0; })) return false;
  }
  return true;
}

bool CBlockHeap::Verify() const {
  const Headers h{base_};
  if (base_ == nullptr) return true;
  uint64_t usedBytes = 0;
  uint32_t expectedPrev = kNoBlock;
  bool roverSeen = false;
  uint32_t b = 0;
  for (;;) {
    if (uint64_t{b} + kHeaderBytes > size_ || h.Prev(b) != expectedPrev) return false;
    if (b == rover_) roverSeen = h.User(b) == 0;
    if (h.User(b) != 0) {
      usedBytes += h.Size(b);
      // A raw block of only a header has its user address at its end.
      if (h.User(b) < b + kHeaderBytes || h.User(b) > uint64_t{b} + h.Size(b)) return false;
    }
    const uint32_t next = h.Next(b);
    if (next == kNoBlock) break;
    if (h.Size(b) < kHeaderBytes || uint64_t{b} + h.Size(b) != next) return false;
    expectedPrev = b;
    b = next;
  }
  if (b != tail_ || h.User(b) != 0 || !roverSeen) return false;
  if (!VerifySummary()) return false;
  return uint64_t{freeBytes_} + usedBytes == uint64_t{size_} - kHeaderBytes;
}
