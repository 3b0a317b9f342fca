/*
 * Carves the memory the full-body IK runs on out of the program heap and fills it with poses,
 * index rings, definition tables and per-context state. The main arena is taken first, and its
 * sub-arenas, work buffer, tables and count buffer are cut from it; the common context and each
 * player context open a heap arena of their own. Setup begins with a teardown, so it can be
 * repeated on the same area. Teardown runs from the contents outwards: blocks and poses go back
 * while their allocator still works, then sub-arenas close, then the arena that holds them.
 */
#include "game/actor/core/fb_ik_work_area.h"

#include <cstring>

#include "engine/core/math/pose.h"
#include "engine/core/memory/alloc_tag.h"
#include "engine/core/memory/program_heap.h"
#include "engine/core/memory/resource.h"
#include "engine/physics/ik/fb_ik_allocator.h"
#include "game/data/archive/whole_link_data_file.h"

namespace {

// The three sub-arenas and the work buffer below take 131072 + 204800 + 460800 + 11008 = 807680
// bytes of this, leaving at most 503040 for the definition tables, the count buffer and what the
// IK library allocates. Raising one of them shrinks that remainder.
constexpr uint32_t kMainArenaBytes = 1310720;
constexpr uint32_t kBlocks8Bytes = 131072;
constexpr uint32_t kBlocks15Bytes = 204800;
constexpr uint32_t kPoseMemoryBytes = 460800;
constexpr uint32_t kMainWorkBytes = 11008;
// The second arena and the work buffer both come out of this one: 61440 + 4608 = 66048 of 81920
// bytes. The player context differs: its work buffer is cut from its second arena, beside its
// poses.
constexpr uint32_t kCommonArenaBytes = 81920;
constexpr uint32_t kCommonSecondBytes = 61440;
constexpr uint32_t kCommonWorkBytes = 4608;
constexpr uint32_t kPlayerArenaBytes = 135168;
constexpr uint32_t kPlayerSecondBytes = 102400;
constexpr uint32_t kPlayerWorkBytes = 11008;
constexpr int32_t kCommonPoseNodes = 46;
constexpr int32_t kPoseNodes = 60;

constexpr int32_t kCommonNodeList[kFbIkCommonNodes] = {2,  5,  6,  7,  8,  9,  10, 11, 12, 14, 15,
                                                       16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26};
constexpr int32_t kPlayerSettings[kFbIkPlayerSettings] = {1, 0, 11, 4, 9, 10, 5, 6, 14, 15};

void* TakeBlock(hxgl::IMemoryAllocator* parent, uint32_t size) {
  return parent != nullptr ? parent->AllocAligned(size, 16, kGameWorkTag) : nullptr;
}

// An arena taken whole from the program heap; the allocator stays unset
// (every operation fails) when the heap has no room.
void OpenHeapArena(FbIkArena* arena, uint32_t size) {
  arena->block = static_cast<uint8_t*>(GetProgramHeap().heap.AllocAligned(size, 16));
  if (arena->block != nullptr) arena->allocator.InitOver(arena->block, size);
}

// When the parent never got its block, this request fails too and the child stays unset, so one
// failed heap request passes down to everything cut from it.
void OpenSubArena(FbIkArena* arena, FbIkArena* parent, uint32_t size) {
  arena->block = static_cast<uint8_t*>(TakeBlock(&parent->allocator, size));
  if (arena->block != nullptr) arena->allocator.InitOver(arena->block, size);
}

void CloseHeapArena(FbIkArena* arena) {
  arena->allocator.Detach();
  GetProgramHeap().heap.Free(arena->block);
  arena->block = nullptr;
}

// The parent must still be open here, since the block goes back to it. The allocator is detached
// before its memory is freed.
void CloseSubArena(FbIkArena* arena, FbIkArena* parent) {
  arena->allocator.Detach();
  if (arena->block != nullptr) parent->allocator.Free(arena->block);
  arena->block = nullptr;
}

// A failed request leaves size 0 rather than the size asked for, so the recorded size never
// promises bytes that are not there.
void OpenBuffer(FbIkLinearBuffer* buffer, hxgl::IMemoryAllocator* from, uint32_t size) {
  buffer->data = static_cast<uint8_t*>(TakeBlock(from, size));
  buffer->used = 0;
  buffer->size = buffer->data != nullptr ? size : 0;
}

void CloseBuffer(FbIkLinearBuffer* buffer, hxgl::IMemoryAllocator* from) {
  if (buffer->data != nullptr) from->Free(buffer->data);
  *buffer = FbIkLinearBuffer{};
}

// `from` must be the allocator the record's blocks were taken from. `value` is the idle value to
// leave behind: -1 for the common and player records, 0 for the work area's own.
void EmptyRecord(FbIkWorkRecord* record, hxgl::IMemoryAllocator* from, int32_t value) {
  for (void*& block : record->blocks) {
    if (block != nullptr) from->Free(block);
    block = nullptr;
  }
  ReleaseAndClear(&record->object);
  record->value = value;
}

void ReleasePose(hxgl::CPose* pose) {
  if (pose != nullptr) pose->Release();
}

// Overwrites the ring without releasing what it held, so it must be empty on entry. Create's
// result is pushed unchecked; ReleasePose's null test covers an entry that could not be made.
template <uint32_t N>
void FillPoseRing(FbIkRing<hxgl::CPose*, N>* ring, hxgl::IMemoryAllocator* from, int32_t nodes) {
  *ring = FbIkRing<hxgl::CPose*, N>{};
  while (ring->count < ring->capacity) ring->Push(hxgl::CPose::Create(from, nodes));
}

// Releases just the poses that are in the ring. One still lent out is not reached here, and has to
// come back before the arena it was allocated from closes.
template <uint32_t N>
void EmptyPoseRing(FbIkRing<hxgl::CPose*, N>* ring) {
  hxgl::CPose* pose = nullptr;
  while (ring->Take(&pose)) ReleasePose(pose);
  *ring = FbIkRing<hxgl::CPose*, N>{};
}

template <uint32_t N>
void FillIndexRing(FbIkRing<int32_t, N>* ring) {
  *ring = FbIkRing<int32_t, N>{};
  for (int32_t i = 0; ring->count < ring->capacity; ++i) ring->Push(i);
}

// Copied bytewise because table offsets come from the file and need not be aligned.
int16_t ReadI16(const uint8_t* p) {
  int16_t v;
  std::memcpy(&v, p, 2);
  return v;
}

int32_t ReadI32(const uint8_t* p) {
  int32_t v;
  std::memcpy(&v, p, 4);
  return v;
}

// Reads the definition tables; entries outside the file, a count outside
// 0..12 or a negative row count give empty tables.
void ReadDefinitions(FbIkWorkArea* area, const uint8_t* file, uint32_t size) {
  int32_t largest = 0;
  if (file != nullptr && size >= 4) {
    const int32_t n = ReadI32(file);
    // The count and its 8-byte entries must fit: 12 tables need 4 + 96 = 100 bytes. The sum is
    // 64-bit so it cannot wrap.
    const bool sound = n >= 0 && n <= kFbIkDefinitionTables && 4 + 8 * static_cast<uint64_t>(n) <= size;
    for (int32_t i = 0; sound && i < n; ++i) {
      const int32_t offset = ReadI32(file + 4 + 8 * i);
      // A skipped entry keeps the null table and zero count teardown left, and later tables keep
      // their own index.
      if (offset < 0 || static_cast<uint64_t>(offset) + 2 > size) continue;
      const int32_t rows = ReadI16(file + offset);
      // A table is a 16-bit row count followed by rows of twelve 16-bit numbers, 24 bytes each; 3
      // rows need 2 + 72 = 74 bytes from the offset.
      if (rows <= 0 || static_cast<uint64_t>(offset) + 2 + 24 * static_cast<uint64_t>(rows) > size) continue;
      auto* records = static_cast<FbIkDefinition*>(
          TakeBlock(&area->main.allocator, static_cast<uint32_t>(rows) * sizeof(FbIkDefinition)));
      if (records == nullptr) continue;
      for (int32_t r = 0; r < rows; ++r) {
        const uint8_t* row = file + offset + 2 + 24 * r;
        float f[12];
        int32_t n[12];
        for (int k = 0; k < 12; ++k) {
          n[k] = ReadI16(row + 2 * k);
          f[k] = static_cast<float>(n[k]);
        }
        // Columns are regrouped: 6-8 and 9-11 become the two padded vectors, 0-2 stay integers,
        // 3-5 become floats.
        records[r] = FbIkDefinition{{f[6], f[7], f[8], 0.0f}, {f[9], f[10], f[11], 0.0f}, {n[0], n[1], n[2]},
                                    {f[3], f[4], f[5]}, {0, 0}};
      }
      area->definitions[i] = records;
      area->definitionCounts[i] = rows;
      if (rows > largest) largest = rows;
    }
  }
  // One 32-bit count per row of the largest table plus one more: 10 rows give 44 bytes, and no
  // tables still give 4.
  area->countBuffer =
      static_cast<int32_t*>(TakeBlock(&area->main.allocator, static_cast<uint32_t>(largest) * 4 + 4));
}

}  // namespace

void SetUpFbIkPoseRings(FbIkWorkArea* area) {
  hxgl::IMemoryAllocator* from = &area->poseMemory.allocator;
  for (auto& ring : area->poses8) FillPoseRing(&ring, from, kPoseNodes);
  for (auto& ring : area->poses15) FillPoseRing(&ring, from, kPoseNodes);
}

void TearDownFbIkPoseRings(FbIkWorkArea* area) {
  for (auto& ring : area->poses8) EmptyPoseRing(&ring);
  for (auto& ring : area->poses15) EmptyPoseRing(&ring);
}

void SetUpFbIkCommonContext(FbIkCommonContext* context) {
  TearDownFbIkCommonContext(context);
  OpenHeapArena(&context->base, kCommonArenaBytes);
  OpenSubArena(&context->second, &context->base, kCommonSecondBytes);
  OpenBuffer(&context->work, &context->base.allocator, kCommonWorkBytes);
  for (FbIkWorkRecord& record : context->records) record.value = -1;
  std::memcpy(context->nodes, kCommonNodeList, sizeof kCommonNodeList);
  context->angle = -1.5707964f;
  context->distance = 200.0f;
  // The ring starts with two zeros in it, so values can be taken before anything is put back.
  context->values = FbIkRing<int32_t, 2>{};
  context->values.Push(0);
  context->values.Push(0);
  for (auto& ring : context->poses) FillPoseRing(&ring, &context->second.allocator, kCommonPoseNodes);
  context->word = 0;
}

void TearDownFbIkCommonContext(FbIkCommonContext* context) {
  for (FbIkWorkRecord& record : context->records) EmptyRecord(&record, &context->base.allocator, -1);
  for (auto& ring : context->poses) EmptyPoseRing(&ring);
  CloseBuffer(&context->work, &context->base.allocator);
  CloseSubArena(&context->second, &context->base);
  CloseHeapArena(&context->base);
}

// Unlike the common setup, this does not tear down first: the context must be new or already torn
// down, or its arena and poses are lost.
void SetUpFbIkPlayerContext(FbIkPlayerContext* context) {
  OpenHeapArena(&context->base, kPlayerArenaBytes);
  OpenSubArena(&context->second, &context->base, kPlayerSecondBytes);
  OpenBuffer(&context->work, &context->second.allocator, kPlayerWorkBytes);
  for (hxgl::CPose*& pose : context->poses) pose = hxgl::CPose::Create(&context->second.allocator, kPoseNodes);
  context->record = FbIkWorkRecord{};
  context->record.value = -1;
  std::memcpy(context->settings, kPlayerSettings, sizeof kPlayerSettings);
  context->enabled = 1;
}

void TearDownFbIkPlayerContext(FbIkPlayerContext* context) {
  for (hxgl::CPose*& pose : context->poses) {
    ReleasePose(pose);
    pose = nullptr;
  }
  // The record's blocks belong to the second arena, so this and the buffer come before that arena
  // closes.
  EmptyRecord(&context->record, &context->second.allocator, -1);
  CloseBuffer(&context->work, &context->second.allocator);
  CloseSubArena(&context->second, &context->base);
  CloseHeapArena(&context->base);
  context->enabled = 0;
}

void SetUpFbIkWorkAreaFromBytes(FbIkWorkArea* area, const uint8_t* definitions, uint32_t size) {
  if (area == nullptr) return;
  TearDownFbIkWorkArea(area);
  OpenHeapArena(&area->main, kMainArenaBytes);
  OpenSubArena(&area->blocks8, &area->main, kBlocks8Bytes);
  OpenSubArena(&area->blocks15, &area->main, kBlocks15Bytes);
  OpenSubArena(&area->poseMemory, &area->main, kPoseMemoryBytes);
  OpenBuffer(&area->work, &area->main.allocator, kMainWorkBytes);
  if (area->registered == 0) {
    // From here the IK library allocates from the main arena, sharing what the sub-arenas left.
    hxgl::SetFbIkAllocator(&area->main.allocator);
    area->registered = 1;
  }
  for (auto& ring : area->free8) FillIndexRing(&ring);
  FillIndexRing(&area->free15);
  SetUpFbIkPoseRings(area);
  // The rows are converted into the area's own memory, so `definitions` is needed only during this
  // call; SetUpFbIkWorkArea relies on that when its file object goes at return.
  ReadDefinitions(area, definitions, size);
  SetUpFbIkCommonContext(&area->common);
  for (FbIkPlayerContext& player : area->players) SetUpFbIkPlayerContext(&player);
  area->values[0] = area->values[1] = 0;
  area->word = 0;
}

void SetUpFbIkWorkArea(FbIkWorkArea* area) {
  const WholeLinkDataFile file(kFbIkDefinitionFile);
  SetUpFbIkWorkAreaFromBytes(area, file.data(), file.size());
}

// Harmless on null, and it resets pointers, counts and rings as it goes, so a second call finds
// nothing left to release.
void TearDownFbIkWorkArea(FbIkWorkArea* area) {
  if (area == nullptr) return;
  for (FbIkWorkRecord& record : area->work8) EmptyRecord(&record, &area->blocks8.allocator, 0);
  for (FbIkWorkRecord& record : area->work15) EmptyRecord(&record, &area->blocks15.allocator, 0);
  for (FbIkPlayerContext& player : area->players) TearDownFbIkPlayerContext(&player);
  TearDownFbIkCommonContext(&area->common);
  for (int32_t i = 0; i < kFbIkDefinitionTables; ++i) {
    if (area->definitions[i] != nullptr) area->main.allocator.Free(area->definitions[i]);
    area->definitions[i] = nullptr;
    area->definitionCounts[i] = 0;
  }
  if (area->countBuffer != nullptr) area->main.allocator.Free(area->countBuffer);
  area->countBuffer = nullptr;
  TearDownFbIkPoseRings(area);
  for (auto& ring : area->free8) ring = FbIkIndexRing8{};
  area->free15 = FbIkIndexRing15{};
  // The IK library must not allocate from an arena that is about to go.
  if (area->registered != 0 && hxgl::GetFbIkAllocator() == &area->main.allocator) hxgl::SetFbIkAllocator(nullptr);
  area->registered = 0;
  CloseBuffer(&area->work, &area->main.allocator);
  CloseSubArena(&area->poseMemory, &area->main);
  CloseSubArena(&area->blocks15, &area->main);
  CloseSubArena(&area->blocks8, &area->main);
  CloseHeapArena(&area->main);
}
