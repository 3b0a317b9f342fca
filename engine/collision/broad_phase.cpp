/*
 * Finds the pairs of objects whose boxes overlap and of which at least one has moved. Run
 * refreshes the boxes of dirty objects, splits the area they cover into regions along one
 * horizontal axis and cells along the other, copies each box into the regions it touches and
 * sweeps every cell into its own pair list. A grid of slab bitsets over the bounds of all boxes
 * narrows the candidates in the serial pass. Entries, bitsets and object array share one index, so
 * RemoveIndex has to accompany a removal. Resolve follows Run and clears the moved marks that the
 * sweep reads.
 */
#include "engine/collision/broad_phase.h"

// Sections: storage; removal and resolve; slab queries; the pass
// (refresh, bounds, statistics, split, distribution, sweep).

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <thread>

#include "engine/collision/collision_object.h"
#include "engine/collision/collision_system.h"
#include "engine/core/memory/i_memory_allocator.h"

// With OpenMP the parallel pass forks a team for its loops; without it the
// same loops run on the calling thread. Every loop writes disjoint data
// (its own half of the objects, its own cell, its own slab axis), so the
// pairs do not depend on the thread count.
#ifdef _OPENMP
#include <omp.h>
#define CE_PARALLEL_FOR _Pragma("omp parallel for schedule(static)")
#else
#define CE_PARALLEL_FOR
#endif

namespace hxgl {

namespace {

constexpr uint32_t kAlign = 16;

// Rounds up to a multiple of 16: 16 stays 16 and 20 becomes 32. The addition is done in 64 bits so
// that it cannot wrap before the cast.
uint32_t Round16(uint64_t n) { return static_cast<uint32_t>((n + kAlign - 1) & ~uint64_t{kAlign - 1}); }

// Indexes from x, which relies on x, y and z lying next to each other in the vector; 1 is the
// vertical axis here, 0 and 2 the horizontal ones.
float Axis(const S_VECTOR4& v, int32_t axis) { return (&v.x)[axis]; }
float& Axis(S_VECTOR4& v, int32_t axis) { return (&v.x)[axis]; }

void MergeEntry(S_CE_AABB* box, const S_CE_BP_ENTRY& e) {
  for (int32_t a = 0; a < 3; ++a) {
    Axis(box->max, a) = std::max(Axis(box->max, a), e.max[a]);
    Axis(box->min, a) = std::min(Axis(box->min, a), e.min[a]);
  }
}

// The entry of an object whose box was not finite overlaps nothing.
bool IsParked(const S_CE_BP_ENTRY& e) { return e.min[0] == FLT_MAX; }

// Records how a box lies in one range: whether it starts before the range, plus 1 when it reaches
// past the end. A box 5..7 in the range 4.25..6.65 starts inside and adds 1; in 6.65..8.4 it
// starts below and adds nothing.
uint8_t RangeCode(float lo, float hi, float min, float max) {
  const uint8_t below = min < lo ? CE_RANGE_STARTS_BELOW : CE_RANGE_INSIDE;
  const uint8_t above = hi < max ? 1 : 0;
  return static_cast<uint8_t>(below + above);
}

// Boundaries of `count` ranges (count + 1 values) from min, the mean and
// max; the inner ones follow the spread so that a clustered region still
// splits into similar loads. Empty ranges when the mean is not strictly
// inside.
void SplitAxis(float min, float max, float mean, float sigma, int32_t count, float* lo, float* hi) {
  // Written as a negation so that a NaN also ends up here. The inverted ranges match no box, and
  // Run recognises them by their first lower bound exceeding their last upper bound.
  if (!(min < mean && mean < max)) {
    for (int32_t k = 0; k < count; ++k) {
      lo[k] = FLT_MAX;
      hi[k] = -FLT_MAX;
    }
    return;
  }
  const float a = mean - min;
  const float b = max - mean;
  float bounds[kCeRegionCount + 1];
  int32_t n = 0;
  bounds[n++] = min;
  if (count == kCeRegionCount) {
    // With min 0, mean 10, max 20 and sigma 5, the boundaries are 0, 4.25, 6.65, 8.4, 10, 11.6,
    // 13.35, 15.75 and 20. With sigma 10 the outermost offset of 11.5 would leave the box, so each
    // side is cut into quarters instead: 2.5, 5, 7.5 and so on.
    if (1.15f * sigma < a) {
      bounds[n++] = min + (a - 1.15f * sigma);
      bounds[n++] = min + (a - 0.67f * sigma);
      bounds[n++] = min + (a - 0.32f * sigma);
    } else {
      bounds[n++] = min + a / 4.0f;
      bounds[n++] = min + a / 2.0f;
      bounds[n++] = min + 3.0f * a / 4.0f;
    }
    bounds[n++] = mean;
    if (1.15f * sigma < b) {
      bounds[n++] = mean + 0.32f * sigma;
      bounds[n++] = mean + 0.67f * sigma;
      bounds[n++] = mean + 1.15f * sigma;
    } else {
      bounds[n++] = mean + b / 4.0f;
      bounds[n++] = mean + b / 2.0f;
      bounds[n++] = mean + 3.0f * b / 4.0f;
    }
  } else {
    // The short form has one inner boundary on each side of the mean. The same min 0, mean 10, max
    // 20 and sigma 5 give 0, 6.65, 10, 13.35 and 20.
    bounds[n++] = 0.67f * sigma < a ? min + (a - 0.67f * sigma) : min + a / 2.0f;
    bounds[n++] = mean;
    bounds[n++] = 0.67f * sigma < b ? mean + 0.67f * sigma : mean + b / 2.0f;
  }
  bounds[n++] = max;
  // Rounding must never make the boundaries fall back: a box could then
  // start inside two ranges and its pairs be reported twice.
  for (int32_t k = 1; k < n; ++k) bounds[k] = std::max(bounds[k], bounds[k - 1]);
  for (int32_t k = 0; k < count; ++k) {
    lo[k] = bounds[k];
    hi[k] = bounds[k + 1];
  }
}

}  // namespace

int32_t ProcessorCount() {
#ifdef _OPENMP
  return omp_get_num_procs();
#else
  const uint32_t hw = std::thread::hardware_concurrency();
  // The standard library returns 0 when it cannot tell the number, and a thread count of 0 would
  // be of no use.
  return hw == 0 ? 1 : static_cast<int32_t>(hw);
#endif
}

// Sets the team size for the parallel loops the calling thread starts next, which is why Run calls
// it ahead of them. Without OpenMP it does nothing.
void S_CE_BROADPHASE::Fork() const {
#ifdef _OPENMP
  omp_set_num_threads(threadCount);
#endif
}

// The box is inside out, so the first merge takes over the merged box unchanged, and merging an
// empty box into another changes nothing.
void SetEmptyBox(S_CE_AABB* box) {
  box->max = {-FLT_MAX, -FLT_MAX, -FLT_MAX, 0.0f};
  box->min = {FLT_MAX, FLT_MAX, FLT_MAX, 0.0f};
}

// The split of one Run. Region ranges lie on the region axis and cell ranges on the other
// horizontal axis; all regions share the same cell ranges.
struct S_CE_BROADPHASE::Ranges {
  float regionLo[kCeRegionCount];
  float regionHi[kCeRegionCount];
  float cellLo[kCeCellRanges];
  float cellHi[kCeCellRanges];
};

// --- Storage ---

bool S_CE_BROADPHASE::Init(IMemoryAllocator* allocatorIn, const S_CE_OBJECT_ARRAY* objectArray,
                           int32_t primarySlabs, int32_t secondarySlabs, int32_t growth,
                           bool parallelScratchIn) {
  // Overwrites the storage pointers without freeing them, so an object that was already in use
  // needs Free first. Entry storage is not allocated here: with a capacity of 0, the first Run
  // that sees an object calls Reserve.
  threadCount = ProcessorCount();
  allocator = allocatorIn;
  storageAllocator = allocatorIn;
  objects = objectArray;
  entryCount = 0;
  entryCapacity = 0;
  entries = nullptr;
  std::memset(primarySlabBits, 0, sizeof(primarySlabBits));
  std::memset(secondarySlabBits, 0, sizeof(secondarySlabBits));
  queryPrimary = {};
  querySecondary = {};
  std::memset(regions, 0, sizeof(regions));
  cellScratch = nullptr;
  dirty = {nullptr, 0, 0};
  storage = nullptr;
  SetEmptyBox(&bounds);
  SetEmptyBox(&dirtyBox);
  SetEmptyBox(&removedBox);
  primaryMin = primaryMax = secondaryMin = secondaryMax = 0.0f;
  primarySize = secondarySize = 0.0f;
  primaryAxis = 0;
  secondaryAxis = 2;
  parallel = parallelScratchIn ? 1 : 0;
  lastRegionAxis = 3;
  growthStep = growth;
  primaryCount = std::clamp(primarySlabs, 1, kCeMaxSlabs);
  // The secondary axis never gets more slabs than the primary one, which Run lays along the longer
  // side of the bounds. A request for 4 and 8 becomes 4 and 4.
  secondaryCount = std::min(std::clamp(secondarySlabs, 1, kCeMaxSlabs), primaryCount);
  parallelScratch = parallelScratchIn;
  pairStorage = static_cast<uint32_t*>(allocator->Alloc(
      sizeof(uint32_t) * kCePairsPerCell * kCeCellCount, kCollisionTag));
  for (int32_t k = 0; k < kCeCellCount; ++k) {
    pairs[k] = {0, pairStorage == nullptr ? 0 : kCePairsPerCell,
                pairStorage == nullptr ? nullptr : pairStorage + k * kCePairsPerCell};
  }
  return pairStorage != nullptr;
}

// Each block returns to the allocator that supplied it, and the cleared pointers make a second
// call harmless. Entries and bitsets pointed into the freed block, so Init has to run before the
// next pass.
void S_CE_BROADPHASE::Free() {
  if (storage != nullptr) storageAllocator->Free(storage);
  if (pairStorage != nullptr) allocator->Free(pairStorage);
  storage = nullptr;
  pairStorage = nullptr;
}

// Moves all per-object arrays into one new block. The old contents are copied at their old
// capacity, so n must not be below the current entryCapacity. On failure nothing has been changed
// and the old block remains in use.
bool S_CE_BROADPHASE::Reserve(int32_t n) {
  // Packed pairs and region records hold 16-bit indices.
  n = std::min(n, 65536);
  const uint32_t words = static_cast<uint32_t>((n + 31) / 32);
  const int32_t bitSets = primaryCount + secondaryCount + 2;
  const uint32_t entryBytes = Round16(sizeof(S_CE_BP_ENTRY) * uint64_t(n));
  const uint32_t bitBytes = Round16(sizeof(uint32_t) * uint64_t(words));
  const uint32_t regionBytes = Round16(sizeof(S_CE_REGION_RECORD) * uint64_t(n));
  const uint32_t dirtyBytes = Round16(sizeof(int32_t) * uint64_t(n));
  // This sum has to match the walk of p below piece by piece: entries, slab bitsets, the two query
  // bitsets, region lists, dirty list and, for the parallel pass, one scratch area per cell. Every
  // piece is a multiple of 16 bytes, so every piece starts aligned.
  const uint64_t total = uint64_t(entryBytes) + uint64_t(bitBytes) * bitSets +
                         uint64_t(regionBytes) * kCeRegionCount + dirtyBytes +
                         (parallelScratch ? uint64_t(regionBytes) * kCeCellCount : 0);
  if (total > 0x7FFFFFFFu) return false;
  uint8_t* block =
      static_cast<uint8_t*>(storageAllocator->AllocAligned(static_cast<uint32_t>(total), kAlign,
                                                           kCollisionTag));
  if (block == nullptr) return false;
  // Entries and bits past the copied part must start at zero, since a new object's slab bits are
  // only ever added to.
  std::memset(block, 0, total);
  uint8_t* p = block;
  S_CE_BP_ENTRY* newEntries = reinterpret_cast<S_CE_BP_ENTRY*>(p);
  if (entries != nullptr) std::memcpy(newEntries, entries, sizeof(S_CE_BP_ENTRY) * entryCapacity);
  entries = newEntries;
  p += entryBytes;
  auto moveBits = [&](S_CE_BITSET& set) {
    uint32_t* newWords = reinterpret_cast<uint32_t*>(p);
    if (set.words != nullptr) std::memcpy(newWords, set.words, sizeof(uint32_t) * ((set.capacity + 31) / 32));
    set.words = newWords;
    // Capacity is counted in whole words: n = 100 takes 4 words and gives 128 bits.
    set.capacity = static_cast<int32_t>(words * 32);
    p += bitBytes;
  };
  for (int32_t k = 0; k < primaryCount; ++k) moveBits(primarySlabBits[k]);
  for (int32_t k = 0; k < secondaryCount; ++k) moveBits(secondarySlabBits[k]);
  moveBits(queryPrimary);
  moveBits(querySecondary);
  // Region records are not carried over, because Run fills the lists anew each time.
  for (S_CE_REGION_LIST& list : regions) {
    list = {0, n, reinterpret_cast<S_CE_REGION_RECORD*>(p)};
    p += regionBytes;
  }
  int32_t* newDirty = reinterpret_cast<int32_t*>(p);
  if (dirty.indices != nullptr) std::memcpy(newDirty, dirty.indices, sizeof(int32_t) * dirty.count);
  dirty.indices = newDirty;
  dirty.capacity = n;
  p += dirtyBytes;
  cellScratch = parallelScratch ? reinterpret_cast<S_CE_REGION_RECORD*>(p) : nullptr;
  // The old block can go only now, after the last copy out of it.
  if (storage != nullptr) storageAllocator->Free(storage);
  storage = block;
  entryCapacity = n;
  return true;
}

// --- Removal and resolve ---

bool S_CE_BROADPHASE::AppendDirty(int32_t index) {
  // Also refuses before the first Reserve, while the capacity is still 0.
  if (dirty.count >= dirty.capacity) return false;
  dirty.indices[dirty.count++] = index;
  return true;
}

// Removes index i by exchanging it with index l. It must run while the object array still has its
// old order, because the object to be moved is read from position l.
void S_CE_BROADPHASE::RemoveIndex(int32_t i, int32_t l, S_CE_OBJECT* removed) {
  std::swap(entries[i], entries[l]);
  S_CE_OBJECT* last = objects->objects[l];
  // The removed index leaves the list before l is renamed to i. In the other order this search
  // could find the renamed entry and drop the object that stays.
  if (removed->dirty != 0) {
    for (int32_t k = 0; k < dirty.count; ++k) {
      if (dirty.indices[k] == i) {
        dirty.indices[k] = dirty.indices[--dirty.count];
        break;
      }
    }
  }
  if (last->dirty != 0 && i != l) {
    for (int32_t k = 0; k < dirty.count; ++k) {
      if (dirty.indices[k] == l) dirty.indices[k] = i;
    }
  }
  // The box is gathered so that the next Run can tell whether the removed object touched the edge
  // of the bounds, which may then have to shrink.
  S_CE_AABB box;
  ShapeGetAabb(&box, removed);
  for (int32_t a = 0; a < 3; ++a) {
    Axis(removedBox.max, a) = std::max(Axis(removedBox.max, a), Axis(box.max, a));
    Axis(removedBox.min, a) = std::min(Axis(removedBox.min, a), Axis(box.min, a));
  }
  auto swapBits = [&](S_CE_BITSET& set) {
    if (set.words == nullptr) return;
    uint32_t& wi = set.words[i / 32];
    uint32_t& wl = set.words[l / 32];
    // Both bits are read before either word is written, since i and l may share a word. For i = 5
    // and l = 40 they are bit 5 of word 0 and bit 8 of word 1.
    const uint32_t bi = (wi >> (i & 31)) & 1u;
    const uint32_t bl = (wl >> (l & 31)) & 1u;
    wi = (wi & ~(1u << (i & 31))) | (bl << (i & 31));
    wl = (wl & ~(1u << (l & 31))) | (bi << (l & 31));
  };
  for (int32_t k = 0; k < primaryCount; ++k) swapBits(primarySlabBits[k]);
  for (int32_t k = 0; k < secondaryCount; ++k) swapBits(secondarySlabBits[k]);
}

// Ends a pass: without it, objects now at rest would still count as moved and their pairs would be
// reported again. Objects whose dirty flag is still set, such as parked ones, stay in the list and
// are tried again in the next Run.
void S_CE_BROADPHASE::Resolve() {
  int32_t kept = 0;
  for (int32_t k = 0; k < dirty.count; ++k) {
    const int32_t index = dirty.indices[k];
    if (index >= entryCount) continue;
    entries[index].moved = 0;
    if (objects->objects[index]->dirty != 0) dirty.indices[kept++] = index;
  }
  dirty.count = kept;
  SetEmptyBox(&removedBox);
}

// --- Slab queries ---

S_CE_BROADPHASE::SlabAxis S_CE_BROADPHASE::GetSlabAxis(bool primary) {
  return primary ? SlabAxis{primarySlabBits, primaryCount, primaryMin, primarySize, primaryAxis}
                 : SlabAxis{secondarySlabBits, secondaryCount, secondaryMin, secondarySize,
                            secondaryAxis};
}

// Collects the objects whose slabs touch the box: the slabs of one axis are joined with OR, then
// the two axes with AND. Afterwards queryPrimary holds the combined result, while querySecondary
// still holds the secondary axis alone. The answer can include objects that do not touch the box,
// so callers have to test the boxes themselves.
void S_CE_BROADPHASE::QuerySlabs(const S_CE_AABB* box) {
  const int32_t words = (queryPrimary.bitCount + 31) / 32;
  for (const bool primary : {true, false}) {
    const SlabAxis slabs = GetSlabAxis(primary);
    uint32_t* result = primary ? queryPrimary.words : querySecondary.words;
    std::memset(result, 0, sizeof(uint32_t) * words);
    const float boxLo = Axis(box->min, slabs.axis);
    const float boxHi = Axis(box->max, slabs.axis);
    for (int32_t k = 0; k < slabs.count; ++k) {
      const float lo = slabs.min + static_cast<float>(k) * slabs.size;
      if (!(lo < boxHi && boxLo < lo + slabs.size)) continue;
      for (int32_t w = 0; w < words; ++w) result[w] |= slabs.sets[k].words[w];
    }
  }
  for (int32_t w = 0; w < words; ++w) queryPrimary.words[w] &= querySecondary.words[w];
}

// --- The pass ---

void S_CE_BROADPHASE::RefreshEntry(int32_t index, S_CE_AABB* into) {
  S_CE_OBJECT* object = objects->objects[index];
  S_CE_AABB box;
  ShapeGetAabb(&box, object);
  S_CE_BP_ENTRY& e = entries[index];
  bool finite = true;
  for (int32_t a = 0; a < 3; ++a) {
    const float hi = Axis(box.max, a);
    const float lo = Axis(box.min, a);
    // FLT_MAX is refused along with infinities and NaN because it is the mark of a parked entry;
    // no accepted box can be mistaken for one.
    finite = finite && std::isfinite(hi) && std::isfinite(lo) && std::fabs(hi) != FLT_MAX &&
             std::fabs(lo) != FLT_MAX;
  }
  if (!finite) {
    for (int32_t a = 0; a < 3; ++a) e.max[a] = e.min[a] = FLT_MAX;
    e.moved = 0;
    // The flag stays set so that Resolve keeps the object in the dirty list and its box is looked
    // at again.
    object->dirty = 1;
    return;
  }
  for (int32_t a = 0; a < 3; ++a) {
    e.max[a] = Axis(box.max, a);
    e.min[a] = Axis(box.min, a);
  }
  e.moved = 1;
  object->dirty = 0;
  // Only finite boxes reach the dirty box: one parked object must not
  // stretch the region split over the whole float range.
  MergeEntry(into, e);
}

void S_CE_BROADPHASE::SetSlabBits(int32_t index, bool primary, bool secondary) {
  const S_CE_BP_ENTRY& e = entries[index];
  if (IsParked(e)) return;
  const uint32_t bit = 1u << (index & 31);
  const int32_t word = index / 32;
  for (const bool onPrimary : {true, false}) {
    // The two flags let the parallel pass give each axis to one thread, so that no two threads
    // write the same word.
    if (!(onPrimary ? primary : secondary)) continue;
    const SlabAxis slabs = GetSlabAxis(onPrimary);
    for (int32_t k = 0; k < slabs.count; ++k) {
      const float lo = slabs.min + static_cast<float>(k) * slabs.size;
      if (lo < e.max[slabs.axis] && e.min[slabs.axis] < lo + slabs.size) {
        slabs.sets[k].words[word] |= bit;
      }
    }
  }
}

void S_CE_BROADPHASE::Distribute(const Ranges& r, int32_t regionAxis, int32_t index) {
  const S_CE_BP_ENTRY& e = entries[index];
  if (IsParked(e)) return;
  const float min = e.min[regionAxis];
  const float max = e.max[regionAxis];
  // The ranges ascend, so the loop can stop at the first one starting at or past the end of the
  // box. With the boundaries 0, 4.25, 6.65, 8.4, a box 5..7 is copied into regions 1 and 2.
  for (int32_t k = 0; k < kCeRegionCount && r.regionLo[k] < max; ++k) {
    if (!(min < r.regionHi[k])) continue;
    S_CE_REGION_LIST& list = regions[k];
    // Needs no capacity test as long as each index is distributed once per pass: a region then
    // gets at most one record per object.
    S_CE_REGION_RECORD& rec = list.records[list.count++];
    rec.entry = e;
    rec.key = min;
    rec.regionCode = RangeCode(r.regionLo[k], r.regionHi[k], min, max);
    rec.cellCode = 0;
    rec.index = static_cast<uint16_t>(index);
  }
}

void S_CE_BROADPHASE::SweepCell(const Ranges& r, int32_t regionAxis, int32_t cellAxis,
                                int32_t cell, S_CE_REGION_RECORD* scratch) {
  // Cells are numbered region by region: the quotient selects the region, the remainder the range
  // on the other axis.
  const S_CE_REGION_LIST& region = regions[cell / kCeCellRanges];
  const float lo = r.cellLo[cell % kCeCellRanges];
  const float hi = r.cellHi[cell % kCeCellRanges];
  int32_t count = 0;
  for (int32_t k = 0; k < region.count; ++k) {
    const S_CE_REGION_RECORD& rec = region.records[k];
    const float min = rec.entry.min[cellAxis];
    const float max = rec.entry.max[cellAxis];
    if (!(lo < max && min < hi)) continue;
    scratch[count] = rec;
    scratch[count].cellCode = RangeCode(lo, hi, min, max);
    ++count;
  }
  // Sorting by the start on the region axis lets the inner loop below stop at the first box that
  // starts at or past the end of box a.
  std::sort(scratch, scratch + count,
            [](const S_CE_REGION_RECORD& a, const S_CE_REGION_RECORD& b) { return a.key < b.key; });
  S_CE_PAIR_LIST& out = pairs[cell];
  for (int32_t i = 0; i < count; ++i) {
    const S_CE_REGION_RECORD& a = scratch[i];
    const float end = a.entry.max[regionAxis];
    for (int32_t j = i + 1; j < count && scratch[j].key < end; ++j) {
      const S_CE_REGION_RECORD& b = scratch[j];
      // A pair spanning several ranges lies in several cells but must be reported once. Boxes 5..7
      // and 6..9 meet in the regions 4.25..6.65 and 6.65..8.4; the later start, 6, lies in the
      // first, and in the second both boxes started earlier. The same reasoning applies to the
      // cell ranges.
      if (a.regionCode + b.regionCode >= 18 || a.cellCode + b.cellCode >= 18) continue;
      if (!(a.entry.min[cellAxis] < b.entry.max[cellAxis] &&
            b.entry.min[cellAxis] < a.entry.max[cellAxis])) {
        continue;
      }
      if (!(a.entry.min[1] < b.entry.max[1] && b.entry.min[1] < a.entry.max[1])) continue;
      // Two resting boxes are no news, so at least one of the pair must have moved in this pass.
      if ((a.entry.moved | b.entry.moved) == 0) continue;
      // A full list ends the sweep of this cell; its remaining pairs are not reported and Run's
      // result does not show it.
      if (out.count >= kCePairsPerCell) return;
      out.pairs[out.count++] = PackPair(a.index, b.index);
    }
  }
}

bool S_CE_BROADPHASE::Run() {
  // 1-3. Lists, storage, counts.
  for (S_CE_PAIR_LIST& list : pairs) list.count = 0;
  const int32_t n = static_cast<int32_t>(objects->count);
  // The growth step is added so that objects arriving one at a time do not move the whole block
  // each time: 101 objects with a step of 64 reserve 165.
  if (n > entryCapacity && !Reserve(n + growthStep)) return false;
  entryCount = n;
  for (int32_t k = 0; k < primaryCount; ++k) primarySlabBits[k].bitCount = n;
  for (int32_t k = 0; k < secondaryCount; ++k) secondarySlabBits[k].bitCount = n;
  queryPrimary.bitCount = n;
  querySecondary.bitCount = n;
  if (n == 0) return true;
  // Both are needed, because Reserve lays out cellScratch only when parallelScratch was chosen in
  // Init.
  const bool parallelPass = parallel != 0 && parallelScratch;

  // 4. Refresh the moved boxes.
  SetEmptyBox(&dirtyBox);
  if (!parallelPass) {
    for (int32_t k = 0; k < dirty.count; ++k) RefreshEntry(dirty.indices[k], &dirtyBox);
  } else {
    S_CE_AABB halves[2];
    Fork();
    CE_PARALLEL_FOR
    for (int32_t t = 0; t < 2; ++t) {
      SetEmptyBox(&halves[t]);
      const int32_t begin = t == 0 ? 0 : n / 2;
      const int32_t end = t == 0 ? n / 2 : n;
      for (int32_t i = begin; i < end; ++i) {
        if (objects->objects[i]->dirty != 0) RefreshEntry(i, &halves[t]);
      }
    }
    // The halves are merged after the loop has joined, so the threads never write to dirtyBox
    // together.
    for (const S_CE_AABB& half : halves) {
      for (int32_t a = 0; a < 3; ++a) {
        Axis(dirtyBox.max, a) = std::max(Axis(dirtyBox.max, a), Axis(half.max, a));
        Axis(dirtyBox.min, a) = std::min(Axis(dirtyBox.min, a), Axis(half.min, a));
      }
    }
  }

  // 5. Bounds: rebuilt when the moved or removed boxes reach them.
  bool rebuild = false;
  for (int32_t a = 0; a < 3; ++a) {
    // The bounds grow when a moved box passes them and are recomputed when a removed box reached
    // them. An empty removedBox triggers nothing once the bounds hold a box; while the bounds are
    // empty themselves, the <= makes each Run rebuild.
    rebuild = rebuild || Axis(dirtyBox.max, a) > Axis(bounds.max, a) ||
              Axis(dirtyBox.min, a) < Axis(bounds.min, a) ||
              Axis(bounds.max, a) <= Axis(removedBox.max, a) ||
              Axis(removedBox.min, a) <= Axis(bounds.min, a);
  }
  if (rebuild) {
    SetEmptyBox(&bounds);
    for (int32_t i = 0; i < n; ++i) {
      if (!IsParked(entries[i])) MergeEntry(&bounds, entries[i]);
    }
  }

  // 6. Mean and spread of the moved centres.
  double sum[3] = {0.0, 0.0, 0.0};
  double squares[3] = {0.0, 0.0, 0.0};
  int32_t d = 0;
  for (int32_t k = 0; k < dirty.count; ++k) {
    const S_CE_BP_ENTRY& e = entries[dirty.indices[k]];
    if (e.moved == 0) continue;
    ++d;
    for (int32_t a = 0; a < 3; ++a) {
      // Widened before the addition, since the sum of two large floats could overflow.
      const double c = (static_cast<double>(e.max[a]) + e.min[a]) / 2.0;
      sum[a] += c;
      squares[a] += c * c;
    }
  }
  float mean[3] = {0.0f, 0.0f, 0.0f};
  float sigma[3] = {0.0f, 0.0f, 0.0f};
  if (d > 0) {
    for (int32_t a = 0; a < 3; ++a) {
      const double m = sum[a] / d;
      const double v = squares[a] / d - m * m;
      mean[a] = static_cast<float>(m);
      // Rounding can push the variance of nearly equal centres slightly below zero, where the
      // square root would give NaN.
      sigma[a] = v > 0.0 ? static_cast<float>(std::sqrt(v)) : 0.0f;
    }
  }

  // 7. Slab grid over the bounds.
  const bool zLonger = bounds.max.z - bounds.min.z > bounds.max.x - bounds.min.x;
  const int32_t newPrimary = zLonger ? 2 : 0;
  if (rebuild) {
    // A new grid: bits of the old one say nothing about it.
    for (int32_t k = 0; k < primaryCount; ++k) std::memset(primarySlabBits[k].words, 0, sizeof(uint32_t) * ((n + 31) / 32));
    for (int32_t k = 0; k < secondaryCount; ++k) std::memset(secondarySlabBits[k].words, 0, sizeof(uint32_t) * ((n + 31) / 32));
    // The longer horizontal side of the bounds becomes the primary axis, and 2 minus it is the
    // other one. A side of 100 with 10 slabs gives slabs of 10. Without a rebuild the old axes and
    // sizes stay, because the stored bits belong to them.
    primaryAxis = newPrimary;
    secondaryAxis = 2 - newPrimary;
    primaryMin = Axis(bounds.min, primaryAxis);
    primaryMax = Axis(bounds.max, primaryAxis);
    secondaryMin = Axis(bounds.min, secondaryAxis);
    secondaryMax = Axis(bounds.max, secondaryAxis);
    primarySize = (primaryMax - primaryMin) / static_cast<float>(primaryCount);
    secondarySize = (secondaryMax - secondaryMin) / static_cast<float>(secondaryCount);
  }

  // 8. Region split of the moved region.
  const int32_t regionAxis =
      dirtyBox.max.z - dirtyBox.min.z > dirtyBox.max.x - dirtyBox.min.x ? 2 : 0;
  // Chosen from the moved area, not from the bounds, so it may differ from the primary slab axis.
  const int32_t cellAxis = 2 - regionAxis;
  lastRegionAxis = regionAxis;
  Ranges ranges;
  if (d > 0) {
    SplitAxis(Axis(dirtyBox.min, regionAxis), Axis(dirtyBox.max, regionAxis), mean[regionAxis],
              sigma[regionAxis], kCeRegionCount, ranges.regionLo, ranges.regionHi);
    SplitAxis(Axis(dirtyBox.min, cellAxis), Axis(dirtyBox.max, cellAxis), mean[cellAxis],
              sigma[cellAxis], kCeCellRanges, ranges.cellLo, ranges.cellHi);
  } else {
    // Nothing moved: equal arguments fail the strict test in SplitAxis and give empty ranges.
    SplitAxis(0.0f, 0.0f, 0.0f, 0.0f, kCeRegionCount, ranges.regionLo, ranges.regionHi);
    SplitAxis(0.0f, 0.0f, 0.0f, 0.0f, kCeCellRanges, ranges.cellLo, ranges.cellHi);
  }

  // 9-10. Slab bits, distribution, sweep.
  for (S_CE_REGION_LIST& list : regions) list.count = 0;
  // SplitAxis fills either all ranges of an axis or none, so comparing the outermost bounds is
  // enough.
  const bool anyRange = ranges.regionLo[0] <= ranges.regionHi[kCeRegionCount - 1] &&
                        ranges.cellLo[0] <= ranges.cellHi[kCeCellRanges - 1];
  if (!parallelPass) {
    // After a rebuild the cleared grid needs the bits of every object, otherwise only those of the
    // dirty ones. This comes before the early return and the query, both of which count on current
    // bits.
    if (rebuild) {
      for (int32_t i = 0; i < n; ++i) SetSlabBits(i, true, true);
    } else {
      for (int32_t k = 0; k < dirty.count; ++k) SetSlabBits(dirty.indices[k], true, true);
    }
    if (!anyRange) return true;
    S_CE_AABB span;
    // The slabs do not divide the vertical axis, so the span is left open there.
    span.max = {0.0f, FLT_MAX, 0.0f, 0.0f};
    span.min = {0.0f, -FLT_MAX, 0.0f, 0.0f};
    Axis(span.min, regionAxis) = ranges.regionLo[0];
    Axis(span.max, regionAxis) = ranges.regionHi[kCeRegionCount - 1];
    Axis(span.min, cellAxis) = ranges.cellLo[0];
    Axis(span.max, cellAxis) = ranges.cellHi[kCeCellRanges - 1];
    QuerySlabs(&span);
    // Takes the result that is filtered on the region axis. Either one may hold too many objects,
    // through old bits or an unchecked cell axis; Distribute and SweepCell test the boxes again.
    S_CE_BITSET& found = regionAxis == primaryAxis ? queryPrimary : querySecondary;
    const int32_t words = (n + 31) / 32;
    // Bits at n and above can remain from removed objects and would lead to entries past the
    // current count.
    if ((n & 31) != 0) found.words[words - 1] &= (1u << (n & 31)) - 1u;
    for (int32_t w = 0; w < words; ++w) {
      // Clearing the lowest set bit each round visits only the set bits, in ascending index order.
      for (uint32_t word = found.words[w]; word != 0; word &= word - 1) {
        Distribute(ranges, regionAxis, w * 32 + __builtin_ctz(word));
      }
    }
    S_CE_REGION_RECORD* scratch = static_cast<S_CE_REGION_RECORD*>(
        allocator->Alloc(static_cast<uint32_t>(sizeof(S_CE_REGION_RECORD) * n), kCollisionTag));
    if (scratch == nullptr) return false;
    for (int32_t cell = 0; cell < kCeCellCount; ++cell) {
      SweepCell(ranges, regionAxis, cellAxis, cell, scratch);
    }
    allocator->Free(scratch);
    return true;
  }
  if (anyRange) {
    // Stays on one thread because all objects append to the same region lists and counters.
    for (int32_t i = 0; i < n; ++i) Distribute(ranges, regionAxis, i);
    Fork();
    CE_PARALLEL_FOR
    for (int32_t cell = 0; cell < kCeCellCount; ++cell) {
      // Each cell has its own stretch of entryCapacity records, so cells can sort at the same
      // time.
      SweepCell(ranges, regionAxis, cellAxis, cell, cellScratch + cell * entryCapacity);
    }
  }
  Fork();
  CE_PARALLEL_FOR
  for (int32_t t = 0; t < 2; ++t) {
    // This pass does not read the slab bits; it keeps them current for later queries and for a
    // serial pass that may follow.
    for (int32_t i = 0; i < n; ++i) SetSlabBits(i, t == 0, t == 1);
  }
  return true;
}

}  // namespace hxgl
