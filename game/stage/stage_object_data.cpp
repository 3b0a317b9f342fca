#include "game/stage/stage_object_data.h"

// Sections: the record, reading and checking, building the definitions,
// header and sub-entry queries.

#include <bit>
#include <cstdint>
#include <cstring>
#include <new>

#include "engine/core/memory/alloc_tag.h"
#include "engine/core/memory/memory_allocator.h"

static_assert(std::endian::native == std::endian::little);

namespace {

uint16_t U16(const uint8_t* p) {
  uint16_t v;
  std::memcpy(&v, p, 2);
  return v;
}
int16_t I16(const uint8_t* p) {
  int16_t v;
  std::memcpy(&v, p, 2);
  return v;
}
uint32_t U32(const uint8_t* p) {
  uint32_t v;
  std::memcpy(&v, p, 4);
  return v;
}
int32_t I32(const uint8_t* p) {
  int32_t v;
  std::memcpy(&v, p, 4);
  return v;
}
hxgl::S_VECTOR4 Vec4(const uint8_t* p) {
  hxgl::S_VECTOR4 v;
  std::memcpy(&v, p, 16);
  return v;
}

template <typename T>
T* AllocArray(hxgl::IMemoryAllocator* allocator, uint32_t count) {
  const uint64_t bytes = static_cast<uint64_t>(sizeof(T)) * count;
  if (count == 0 || bytes > UINT32_MAX) return nullptr;
  void* block = allocator->AllocAlignedZeroed(static_cast<uint32_t>(bytes), 16, kGameWorkTag);
  if (block == nullptr) return nullptr;
  T* items = static_cast<T*>(block);
  for (uint32_t i = 0; i < count; ++i) new (&items[i]) T{};
  return items;
}

void FreeBlock(hxgl::IMemoryAllocator* allocator, void* block) {
  if (block != nullptr && allocator != nullptr) allocator->Free(block);
}

// A run [first, first + count) inside a table of `size` records.
bool RunFits(uint32_t first, uint32_t count, uint32_t size) { return first <= size && count <= size - first; }

OBJECT_DATA_RESULT CopyBlocks(const uint8_t* image, uint32_t size, StageObjectData* data) {
  uint32_t at = kObjectDataHeaderBytes;
  for (int32_t b = 0; b < kObjectDataBlockCount; ++b) {
    if (size - at < kObjectDataBlockHeaderBytes) return OBJECT_DATA_TRUNCATED;
    const uint32_t bytes = U32(image + at + 8);
    at += kObjectDataBlockHeaderBytes;
    if (bytes > size - at) return OBJECT_DATA_TRUNCATED;
    if (bytes != 0) {
      auto* copy = static_cast<uint8_t*>(data->allocator->AllocAligned(bytes, 16, kGameWorkTag));
      if (copy == nullptr) return OBJECT_DATA_NO_MEMORY;
      std::memcpy(copy, image + at, bytes);
      data->blocks[b] = copy;
      data->blockSizes[b] = bytes;
    }
    at += bytes;
  }
  return OBJECT_DATA_OK;
}

OBJECT_DATA_RESULT CheckCounts(const StageObjectData* data) {
  const uint32_t groups = U16(data->header + 8);
  if (data->blockSizes[0] % kObjectPartRecordBytes != 0 || data->blockSizes[2] % kObjectPlacementRecordBytes != 0 ||
      data->blockSizes[3] % kObjectCollisionRecordBytes != 0 ||
      data->blockSizes[1] / kObjectGroupRecordBytes < groups) {
    return OBJECT_DATA_BAD_COUNT;
  }
  return OBJECT_DATA_OK;
}

OBJECT_DATA_RESULT BuildGroup(const uint8_t* r, uint32_t partRecords, StageObjectDefinition* definition,
                              StageObjectPlacement* placement) {
  const uint32_t first = U32(r + 48);
  const uint32_t count = U16(r + 52);
  if (!RunFits(first, count, partRecords)) return OBJECT_DATA_BAD_INDEX;
  const int16_t kind = I16(r + 54);
  const auto side = static_cast<int8_t>(r[57]);
  if (kind < -1 || kind > 58 || side < -1 || side > 3 || r[58] > 5) return OBJECT_DATA_BAD_VALUE;
  definition->gimmickKind = kind;
  definition->durabilityClass = static_cast<int8_t>(r[56]);
  definition->targetSide = side;
  definition->hitFilter = r[58];
  definition->pointMode = static_cast<int8_t>(r[59]);
  definition->referencePoint = Vec4(r + 32);
  definition->parameterNumber = I16(r + 62);
  placement->linkId = I16(r + 64);
  placement->param1 = static_cast<int8_t>(r[66]);
  placement->param2 = r[67];
  placement->index = I32(r + 68);
  return OBJECT_DATA_OK;
}

OBJECT_DATA_RESULT BuildPart(const StageObjectData* data, const uint8_t* r, int32_t n) {
  const uint32_t placements = data->blockSizes[2] / kObjectPlacementRecordBytes;
  const uint32_t collisions = data->blockSizes[3] / kObjectCollisionRecordBytes;
  const uint8_t slots = r[70];
  const uint32_t firstPlacement = U32(r + 72);
  const uint32_t shapeCount = U16(r + 76);
  const uint32_t boxCount = U16(r + 78);
  const uint32_t firstShape = U32(r + 80);
  const uint32_t firstBox = U32(r + 84);
  if (r[57] > 15 || r[66] > 4 || slots > kStagePartEffectSlots) return OBJECT_DATA_BAD_VALUE;
  // A part with effect slots but no placements puts every slot at its
  // origin; one with placements must find them all.
  if ((firstPlacement != 0xFFFFFFFFu && !RunFits(firstPlacement, slots, placements)) ||
      !RunFits(firstShape, shapeCount, collisions) || !RunFits(firstBox, boxCount, collisions)) {
    return OBJECT_DATA_BAD_INDEX;
  }
  StagePartDefinition& part = data->partDefinitions[n];
  part.position = Vec4(r + 0);
  part.collisionOption = static_cast<int8_t>(r[56]);
  part.material = r[57];
  part.lodClass = static_cast<int8_t>(r[58]);
  part.debrisClass = r[59];
  part.debrisFlags = U32(r + 60);
  part.obstacle = r[64];
  part.kind = r[66];
  part.countByte = static_cast<int8_t>(r[67]);
  part.farCollision = r[71];
  StagePartEffectDefinition& effects = data->effectDefinitions[n];
  effects.effectSlotCount = slots;
  effects.placements =
      firstPlacement != 0xFFFFFFFFu && slots != 0 ? &data->effectPlacements[firstPlacement] : nullptr;
  StagePartCollisionData& collision = data->collisionData[n];
  collision.shapes = shapeCount != 0 ? &data->shapes[firstShape] : nullptr;
  collision.shapeCount = static_cast<int32_t>(shapeCount);
  collision.boxes = boxCount != 0 ? &data->boxes[firstBox] : nullptr;
  collision.boxCount = static_cast<int32_t>(boxCount);
  return OBJECT_DATA_OK;
}

OBJECT_DATA_RESULT BuildDefinitions(StageObjectData* data) {
  hxgl::IMemoryAllocator* allocator = data->allocator;
  const uint32_t groups = U16(data->header + 8);
  const uint32_t parts = data->blockSizes[0] / kObjectPartRecordBytes;
  const uint32_t placements = data->blockSizes[2] / kObjectPlacementRecordBytes;
  const uint32_t collisions = data->blockSizes[3] / kObjectCollisionRecordBytes;
  data->objectDefinitions = AllocArray<StageObjectDefinition>(allocator, groups);
  data->placements = AllocArray<StageObjectPlacement>(allocator, groups);
  data->partDefinitions = AllocArray<StagePartDefinition>(allocator, parts);
  data->effectDefinitions = AllocArray<StagePartEffectDefinition>(allocator, parts);
  data->collisionData = AllocArray<StagePartCollisionData>(allocator, parts);
  data->effectPlacements = AllocArray<StagePartEffectPlacement>(allocator, placements);
  data->shapes = AllocArray<StagePartShape>(allocator, collisions);
  data->boxes = AllocArray<StagePartBox>(allocator, collisions);
  if ((groups != 0 && (data->objectDefinitions == nullptr || data->placements == nullptr)) ||
      (parts != 0 && (data->partDefinitions == nullptr || data->effectDefinitions == nullptr ||
                      data->collisionData == nullptr)) ||
      (placements != 0 && data->effectPlacements == nullptr) ||
      (collisions != 0 && (data->shapes == nullptr || data->boxes == nullptr))) {
    return OBJECT_DATA_NO_MEMORY;
  }
  for (uint32_t i = 0; i < placements; ++i) {
    const uint8_t* r = data->blocks[2] + i * kObjectPlacementRecordBytes;
    data->effectPlacements[i].position = Vec4(r);
    data->effectPlacements[i].rotation = Vec4(r + 16);
  }
  // Every collision record is read both ways; a part's runs say which it
  // is.
  for (uint32_t i = 0; i < collisions; ++i) {
    const uint8_t* r = data->blocks[3] + i * kObjectCollisionRecordBytes;
    data->shapes[i].offset = Vec4(r);
    data->shapes[i].templateKind = I32(r + 16);
    data->boxes[i].centre = Vec4(r);
    data->boxes[i].size = Vec4(r + 16);
  }
  for (uint32_t i = 0; i < parts; ++i) {
    const OBJECT_DATA_RESULT result = BuildPart(data, data->blocks[0] + i * kObjectPartRecordBytes,
                                                static_cast<int32_t>(i));
    if (result != OBJECT_DATA_OK) return result;
  }
  uint64_t named = 0;
  for (uint32_t g = 0; g < groups; ++g) named += U16(data->blocks[1] + g * kObjectGroupRecordBytes + 52);
  if (named > kObjectDataMaxEntries) return OBJECT_DATA_BAD_COUNT;
  for (uint32_t g = 0; g < groups; ++g) {
    const OBJECT_DATA_RESULT result = BuildGroup(data->blocks[1] + g * kObjectGroupRecordBytes, parts,
                                                 &data->objectDefinitions[g], &data->placements[g]);
    if (result != OBJECT_DATA_OK) return result;
  }
  data->groupCount = static_cast<int32_t>(groups);
  data->partCount = static_cast<int32_t>(parts);
  return OBJECT_DATA_OK;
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
  FreeBlock(allocator, data->objectDefinitions);
  FreeBlock(allocator, data->placements);
  FreeBlock(allocator, data->partDefinitions);
  FreeBlock(allocator, data->effectDefinitions);
  FreeBlock(allocator, data->collisionData);
  FreeBlock(allocator, data->effectPlacements);
  FreeBlock(allocator, data->shapes);
  FreeBlock(allocator, data->boxes);
  *data = StageObjectData{};
  data->allocator = allocator;
}

void InitObjectDataRecord(StageObjectData* data, hxgl::IMemoryAllocator* allocator) {
  if (data == nullptr) return;
  ReleaseObjectDataRecord(data);
  data->allocator = allocator;
}

// --- reading and checking ---

OBJECT_DATA_RESULT ReadObjectData(const uint8_t* image, uint32_t size, StageObjectData* data) {
  if (data == nullptr) return OBJECT_DATA_NO_MEMORY;
  ReleaseObjectDataRecord(data);
  if (data->allocator == nullptr) return OBJECT_DATA_NO_MEMORY;
  if (image == nullptr || size < kObjectDataHeaderBytes) return OBJECT_DATA_TRUNCATED;
  if (U32(image) != kObjectDataMagic || U16(image + 4) != kObjectDataVersion) return OBJECT_DATA_BAD_MAGIC;
  std::memcpy(data->header, image, kObjectDataHeaderBytes);
  data->hasHeader = true;
  OBJECT_DATA_RESULT result = CopyBlocks(image, size, data);
  if (result == OBJECT_DATA_OK) result = CheckCounts(data);
  if (result == OBJECT_DATA_OK) result = BuildDefinitions(data);
  if (result != OBJECT_DATA_OK) ReleaseObjectDataRecord(data);
  return result;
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
  if (static_cast<uint32_t>(n) >= data->blockSizes[1] / kObjectGroupRecordBytes) return nullptr;
  return data->blocks[1] + static_cast<uint32_t>(n) * kObjectGroupRecordBytes;
}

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
