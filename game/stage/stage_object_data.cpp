/*
 * Turns a stage's object file image into a record that owns aligned copies of its blocks, and
 * answers queries on it. ReadObjectData empties the record, checks the header, copies the blocks
 * and then derives the sub-entry map from the group records. AllocateObjectDataSources comes after
 * it, since it sizes the per-group arrays from the copied header. Memory goes back through the
 * allocator stored in the record, which a release keeps for the next read.
 */
#include "game/stage/stage_object_data.h"

// Sections: the record, reading and checking, header and sub-entry queries.

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <new>

#include "engine/core/memory/alloc_tag.h"
#include "engine/core/memory/memory_allocator.h"

// The readers below copy raw bytes without swapping, which gives the file's values only on a
// little-endian machine.
static_assert(std::endian::native == std::endian::little);

namespace {

uint16_t U16(const uint8_t* p) {
  uint16_t v;
  std::memcpy(&v, p, 2);
  return v;
}
uint32_t U32(const uint8_t* p) {
  uint32_t v;
  std::memcpy(&v, p, 4);
  return v;
}

template <typename T>
T* AllocArray(hxgl::IMemoryAllocator* allocator, uint32_t count) {
  // The product is formed in 64 bits so that a huge count is refused instead of wrapping to a
  // small block. A count of 0 also gives null, so callers must look at the count to tell empty
  // from failed.
  const uint64_t bytes = static_cast<uint64_t>(sizeof(T)) * count;
  if (count == 0 || bytes > UINT32_MAX) return nullptr;
  void* block = allocator->AllocAlignedZeroed(static_cast<uint32_t>(bytes), 16, kGameWorkTag);
  if (block == nullptr) return nullptr;
  T* items = static_cast<T*>(block);
  // Zeroed memory is not the initial state of these records: a group source, for example, starts
  // with battleWord -1 and a rotation w of 1.
  for (uint32_t i = 0; i < count; ++i) new (&items[i]) T{};
  return items;
}

void FreeBlock(hxgl::IMemoryAllocator* allocator, void* block) {
  if (block != nullptr && allocator != nullptr) allocator->Free(block);
}

void FreeSources(StageObjectData* data) {
  hxgl::IMemoryAllocator* allocator = data->allocator;
  FreeBlock(allocator, data->groupSources);
  FreeBlock(allocator, data->objectDefinitions);
  FreeBlock(allocator, data->placements);
  FreeBlock(allocator, data->partSources);
  FreeBlock(allocator, data->partDefinitions);
  FreeBlock(allocator, data->effectDefinitions);
  FreeBlock(allocator, data->collisionData);
  data->groupSources = nullptr;
  data->objectDefinitions = nullptr;
  data->placements = nullptr;
  data->partSources = nullptr;
  data->partDefinitions = nullptr;
  data->effectDefinitions = nullptr;
  data->collisionData = nullptr;
  data->partCount = 0;
}

OBJECT_DATA_RESULT CopyBlocks(const uint8_t* image, uint32_t size, StageObjectData* data) {
  uint32_t at = kObjectDataHeaderBytes;
  for (int32_t b = 0; b < kObjectDataBlockCount; ++b) {
    // The offset never passes size, so this unsigned difference cannot wrap. With a first block of
    // 100 bytes, its header lies at 16, its data at 32 and the next header at 132.
    if (size - at < kObjectDataBlockHeaderBytes) return OBJECT_DATA_TRUNCATED;
    const uint32_t bytes = U32(image + at + 8);
    at += kObjectDataBlockHeaderBytes;
    if (bytes > size - at) return OBJECT_DATA_TRUNCATED;
    if (bytes != 0) {
      auto* copy = static_cast<uint8_t*>(data->allocator->AllocAligned(bytes, 16, kGameWorkTag));
      if (copy == nullptr) return OBJECT_DATA_NO_MEMORY;
      std::memcpy(copy, image + at, bytes);
      // Stored at once, so that the caller can still release this block when a later one fails. An
      // empty block keeps a null pointer and size 0.
      data->blocks[b] = copy;
      data->blockSizes[b] = bytes;
    }
    at += bytes;
  }
  return OBJECT_DATA_OK;
}

void MarkSubEntries(StageObjectData* data) {
  const uint32_t groups = U16(data->header + 8);
  for (uint32_t g = 0; g < groups; ++g) {
    // Relies on ReadObjectData having checked that blocks[1] holds as many records as the header
    // names; nothing here tests the bounds.
    const uint8_t* record = data->blocks[1] + g * kObjectGroupRecordBytes;
    for (int32_t i = 0; i < kObjectSubEntryCount; ++i) {
      const uint8_t* sub = record + kObjectSubEntryOffset + static_cast<uint32_t>(i) * kObjectSubEntryBytes;
      if (U16(sub) != kObjectSubEntryMapped) continue;
      const uint32_t bit = U16(sub + 2);  // 16 bits always fall inside the map
      // Bit 515, for example, is bit 3 of byte 64.
      data->subEntryMap[bit / 8] = static_cast<uint8_t>(data->subEntryMap[bit / 8] | (1u << (bit % 8)));
    }
  }
}

}  // namespace

// --- the record ---

void ReleaseObjectDataRecord(StageObjectData* data) {
  if (data == nullptr) return;
  hxgl::IMemoryAllocator* allocator = data->allocator;
  for (uint8_t*& block : data->blocks) {
    FreeBlock(allocator, block);
    block = nullptr;
  }
  FreeSources(data);
  *data = StageObjectData{};
  data->allocator = allocator;
}

void InitObjectDataRecord(StageObjectData* data, hxgl::IMemoryAllocator* allocator) {
  if (data == nullptr) return;
  // The old contents go back to the old allocator before the new one is set, so the record must
  // already be constructed, not raw memory.
  ReleaseObjectDataRecord(data);
  data->allocator = allocator;
}

bool AllocateObjectDataSources(StageObjectData* data, int32_t partCount) {
  if (data == nullptr || data->allocator == nullptr || partCount < 0) return false;
  FreeSources(data);
  hxgl::IMemoryAllocator* allocator = data->allocator;
  const uint32_t groups = GetObjectDataHeaderWord(data, 8);
  const auto parts = static_cast<uint32_t>(partCount);
  data->groupSources = AllocArray<StageObjectGroupSource>(allocator, groups);
  data->objectDefinitions = AllocArray<StageObjectDefinition>(allocator, groups);
  data->placements = AllocArray<StageObjectPlacement>(allocator, groups);
  data->partSources = AllocArray<StagePartSource>(allocator, parts);
  data->partDefinitions = AllocArray<StagePartDefinition>(allocator, parts);
  data->effectDefinitions = AllocArray<StagePartEffectDefinition>(allocator, parts);
  data->collisionData = AllocArray<StagePartCollisionData>(allocator, parts);
  // A null array is a failure only where its count is not 0; without groups or parts the call
  // succeeds with null arrays.
  if ((groups != 0 && (data->groupSources == nullptr || data->objectDefinitions == nullptr ||
                       data->placements == nullptr)) ||
      (parts != 0 && (data->partSources == nullptr || data->partDefinitions == nullptr ||
                      data->effectDefinitions == nullptr || data->collisionData == nullptr))) {
    FreeSources(data);
    return false;
  }
  data->partCount = partCount;
  return true;
}

// --- reading and checking ---

OBJECT_DATA_RESULT ReadObjectData(const uint8_t* image, uint32_t size, StageObjectData* data) {
  if (data == nullptr) return OBJECT_DATA_NO_MEMORY;
  // Released before the image is checked, so a refused file also costs the record its former
  // contents.
  ReleaseObjectDataRecord(data);
  if (data->allocator == nullptr) return OBJECT_DATA_NO_MEMORY;
  if (image == nullptr || size < kObjectDataHeaderBytes) return OBJECT_DATA_TRUNCATED;
  if (U32(image) != kObjectDataMagic || U16(image + 4) != kObjectDataVersion) return OBJECT_DATA_BAD_MAGIC;
  std::memcpy(data->header, image, kObjectDataHeaderBytes);
  data->hasHeader = true;
  OBJECT_DATA_RESULT result = CopyBlocks(image, size, data);
  // Only whole records count: a block of 1500 bytes holds two, so a group count of 3 is refused.
  // Surplus records are accepted.
  if (result == OBJECT_DATA_OK && data->blockSizes[1] / kObjectGroupRecordBytes < U16(data->header + 8)) {
    result = OBJECT_DATA_BAD_COUNT;
  }
  if (result != OBJECT_DATA_OK) {
    ReleaseObjectDataRecord(data);
    return result;
  }
  MarkSubEntries(data);
  return OBJECT_DATA_OK;
}

// --- header and sub-entry queries ---

bool IsObjectDataValid(const StageObjectData* data) {
  return data != nullptr && data->hasHeader && U32(data->header) == kObjectDataMagic &&
         U16(data->header + 4) == kObjectDataVersion;
}

uint16_t GetObjectDataHeaderWord(const StageObjectData* data, uint32_t byte) {
  if (data == nullptr || !data->hasHeader || (byte != 6 && byte != 8 && byte != 10 && byte != 12)) return 0;
  return U16(data->header + byte);
}

const uint8_t* GetObjectGroupRecord(const StageObjectData* data, int32_t n) {
  if (data == nullptr || data->blocks[1] == nullptr || n < 0) return nullptr;
  // The bound is the block's size, not the header's group count, so records beyond that count can
  // be reached.
  if (static_cast<uint32_t>(n) >= data->blockSizes[1] / kObjectGroupRecordBytes) return nullptr;
  return data->blocks[1] + static_cast<uint32_t>(n) * kObjectGroupRecordBytes;
}

bool TestObjectSubEntryBit(const StageObjectData* data, uint32_t bit) {
  if (data == nullptr) return false;
  bit = std::min(bit, kObjectSubEntryMapBits - 1);
  return (data->subEntryMap[bit / 8] >> (bit % 8) & 1u) != 0;
}

// The scans share i, so each run starts where the one before stopped. Kinds 0 0 1 1 1 2 4 4 give
// 0, 2, 2, 3, 5, 1, 6, 2. Kinds out of order are not searched for: if a 2 comes first and a 1
// follows, the run of kind 1 has length 0.
void CountGroupSubEntryRuns(uint8_t out[8], const uint8_t* groupRecord) {
  auto kind = [groupRecord](int32_t i) {
    return U16(groupRecord + kObjectSubEntryOffset + static_cast<uint32_t>(i) * kObjectSubEntryBytes);
  };
  int32_t i = 0;
  while (i < kObjectSubEntryCount && kind(i) == 0) ++i;
  out[0] = 0;
  out[1] = out[2] = static_cast<uint8_t>(i);
  const auto run = [&](uint16_t k) {
    int32_t length = 0;
    while (i < kObjectSubEntryCount && kind(i) == k) {
      ++i;
      ++length;
    }
    return static_cast<uint8_t>(length);
  };
  out[3] = run(1);
  out[4] = static_cast<uint8_t>(i);
  out[5] = run(2);
  out[6] = static_cast<uint8_t>(i);
  out[7] = run(4);
}
