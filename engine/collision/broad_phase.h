#pragma once
// hxgl::S_CE_BROADPHASE: one axis-aligned box per object of a world and,
// once per pass, the pairs of overlapping boxes of which one object moved.
//
//   1. Records: entries, bit sets, region records, pair lists.
//   2. The broad-phase record.
//
// Two structures work together. A coarse grid of slabs on the horizontal
// axes keeps, per slab, a bit set of the objects that reach into it; bits
// are only added between full rebuilds, so a set never misses an object.
// Each pass splits the region the moved objects span into 8 x 4 cells by
// the mean and spread of their centres, so that the cells get similar
// loads, and sweeps each cell on its own. A pair is reported only in the
// cell that holds the larger of its two minima on both axes, so each pair
// appears exactly once. Pairs go to 32 lists, one per cell.

#include <cstdint>

#include "engine/collision/pairs/geometry_records.h"

namespace hxgl {

class IMemoryAllocator;
class S_CE_OBJECT;
struct S_CE_DIRTY_LIST;

// --- 1. Records ---

struct S_CE_BP_ENTRY {
  float max[3];
  float min[3];
  uint8_t moved;  // 1: the box was refreshed in the current pass
};

struct S_CE_BITSET {
  int32_t bitCount;
  int32_t capacity;  // in bits
  uint32_t* words;
};

// Where a box lies against a range [lo, hi].
enum CE_RANGE_CODE : uint8_t {
  CE_RANGE_INSIDE = 0,
  CE_RANGE_ENDS_ABOVE = 1,
  CE_RANGE_STARTS_BELOW = 9,
  CE_RANGE_SPANS = 10,
};

struct S_CE_REGION_RECORD {
  S_CE_BP_ENTRY entry;
  float key;  // the entry's minimum on the region axis
  uint8_t regionCode;
  uint8_t cellCode;
  uint16_t index;
};

struct S_CE_REGION_LIST {
  int32_t count;
  int32_t capacity;
  S_CE_REGION_RECORD* records;
};

struct S_CE_PAIR_LIST {
  int32_t count;
  int32_t capacity;
  uint32_t* pairs;
};

// Larger index in the low half, smaller in the high half.
inline uint32_t PackPair(uint32_t a, uint32_t b) {
  return a > b ? (b << 16) | a : (a << 16) | b;
}

struct S_CE_OBJECT_ARRAY {
  uint32_t count;
  uint32_t capacity;
  S_CE_OBJECT** objects;
};

struct S_CE_DIRTY_LIST {
  int32_t* indices;
  int32_t count;
  int32_t capacity;
};

inline constexpr int32_t kCeMaxSlabs = 64;
inline constexpr int32_t kCeRegionCount = 8;
inline constexpr int32_t kCeCellRanges = 4;
inline constexpr int32_t kCeCellCount = kCeRegionCount * kCeCellRanges;
inline constexpr int32_t kCePairsPerCell = 4096;

// --- 2. The broad-phase record ---

struct alignas(128) S_CE_BROADPHASE {
  // Clamps the slab counts (0 -> 1, above 64 -> 64, secondary at most
  // primary), empties the boxes and allocates the 32 pair lists. False
  // when that allocation fails.
  bool Init(IMemoryAllocator* allocator, const S_CE_OBJECT_ARRAY* objectArray,
            int32_t primarySlabs, int32_t secondarySlabs, int32_t growth, bool parallelScratch);
  // Frees the storage block and the pair lists.
  void Free();
  // A new storage block for n objects, the dirty list and the slab bits
  // copied over; false (nothing changed) when it cannot be allocated.
  bool Reserve(int32_t n);
  // The pass; false when the storage cannot grow (nothing resolved).
  bool Run();
  // Clears the moved bytes of the listed entries and empties the removed
  // region. The list keeps only the objects still dirty (whose boxes were
  // not finite), so that they are refreshed again at the next pass.
  void Resolve();
  // queryPrimary := objects whose slabs overlap the box on both slab axes;
  // querySecondary := those of the secondary slabs alone.
  void QuerySlabs(const S_CE_AABB* box);
  // Calls visit(index, entry) for every set bit whose entry strictly
  // overlaps the box on all three axes, in ascending index order.
  template <typename Visit>
  void VisitOverlaps(S_CE_BITSET* bits, const S_CE_AABB* box, Visit visit);
  // The removal of object `removed` at index i, with l the last index:
  // entries, dirty items and slab bits of i and l are exchanged and the
  // removed object's box grows the removed region.
  void RemoveIndex(int32_t i, int32_t l, S_CE_OBJECT* removed);
  // Appends to the dirty list; false when it is full.
  bool AppendDirty(int32_t index);

  int32_t threadCount;
  IMemoryAllocator* allocator;
  IMemoryAllocator* storageAllocator;
  const S_CE_OBJECT_ARRAY* objects;
  int32_t entryCount;
  int32_t entryCapacity;
  S_CE_BP_ENTRY* entries;
  S_CE_BITSET primarySlabBits[kCeMaxSlabs];
  S_CE_BITSET secondarySlabBits[kCeMaxSlabs];
  S_CE_BITSET queryPrimary;
  S_CE_BITSET querySecondary;
  S_CE_REGION_LIST regions[kCeRegionCount];
  S_CE_PAIR_LIST pairs[kCeCellCount];
  S_CE_REGION_RECORD* cellScratch;  // 32 x entryCapacity, parallel pass only
  uint32_t* pairStorage;
  S_CE_DIRTY_LIST dirty;
  void* storage;
  S_CE_AABB bounds;
  float primaryMin, primaryMax, secondaryMin, secondaryMax;
  S_CE_AABB dirtyBox;
  S_CE_AABB removedBox;
  float primarySize, secondarySize;
  int32_t primaryAxis, secondaryAxis;  // 0 = x, 2 = z
  int32_t parallel;
  int32_t lastRegionAxis;
  int32_t growthStep;
  int32_t primaryCount, secondaryCount;
  bool parallelScratch;  // the storage holds the 32 cell arrays

 private:
  struct Ranges;
  struct SlabAxis {
    S_CE_BITSET* sets;
    int32_t count;
    float min;
    float size;
    int32_t axis;
  };
  SlabAxis GetSlabAxis(bool primary);
  // Sets the team size before a fork.
  void Fork() const;
  void RefreshEntry(int32_t index, S_CE_AABB* into);
  void SetSlabBits(int32_t index, bool primary, bool secondary);
  void Distribute(const Ranges& ranges, int32_t regionAxis, int32_t index);
  void SweepCell(const Ranges& ranges, int32_t regionAxis, int32_t cellAxis, int32_t cell,
                 S_CE_REGION_RECORD* scratch);
};

// The processors OpenMP sees (the thread count of a parallel pass and of
// the job queues).
int32_t ProcessorCount();

// The empty box: maximum -FLT_MAX, minimum FLT_MAX.
void SetEmptyBox(S_CE_AABB* box);

template <typename Visit>
void S_CE_BROADPHASE::VisitOverlaps(S_CE_BITSET* bits, const S_CE_AABB* box, Visit visit) {
  const int32_t wordCount = (bits->bitCount + 31) / 32;
  if (wordCount == 0) return;
  if ((bits->bitCount & 31) != 0) bits->words[wordCount - 1] &= (1u << (bits->bitCount & 31)) - 1u;
  static constexpr uint8_t kDeBruijn[32] = {0,  1,  28, 2,  29, 14, 24, 3,  30, 22, 20,
                                            15, 25, 17, 4,  8,  31, 27, 13, 23, 21, 19,
                                            16, 7,  26, 12, 18, 6,  11, 5,  10, 9};
  const float* qMax = &box->max.x;
  const float* qMin = &box->min.x;
  for (int32_t w = 0; w < wordCount; ++w) {
    uint32_t word = bits->words[w];
    while (word != 0) {
      const uint32_t lowest = word & (0u - word);
      const int32_t index = w * 32 + kDeBruijn[(lowest * 0x077CB531u) >> 27];
      word ^= lowest;
      const S_CE_BP_ENTRY& e = entries[index];
      if (e.min[0] < qMax[0] && qMin[0] < e.max[0] && e.min[1] < qMax[1] && qMin[1] < e.max[1] &&
          e.min[2] < qMax[2] && qMin[2] < e.max[2]) {
        visit(index, e);
      }
    }
  }
}

}  // namespace hxgl
