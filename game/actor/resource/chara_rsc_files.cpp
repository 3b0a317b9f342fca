/*
 * Turns resource ids into archive file ids by plain arithmetic, and lends the temporary memory one
 * file is read into. Each id function searches a small table of ranges and adds the offset of the
 * range that holds the id; an id outside them takes a default offset or, for the Human textures,
 * one fixed file. AllocRscFileBuffer records which allocator gave the memory and FreeRscFileBuffer
 * relies on that record, so a filled buffer must be freed before it is filled again.
 */
#include "game/actor/resource/chara_rsc_files.h"

#include "engine/core/memory/alloc_tag.h"
#include "engine/core/memory/exclusive_safe_memory_allocator.h"
#include "engine/core/memory/i_memory_allocator.h"
#include "engine/core/memory/program_heap.h"

namespace {

struct FileRange {
  int32_t first;
  int32_t last;
  int32_t offset;
};

template <size_t N>
int32_t MapRanges(const FileRange (&ranges)[N], int32_t id, int32_t otherwise) {
  // Ranges include both ends and need no sorting, but they must not overlap, since the first match
  // wins. Pair 6,892 gives 6,892 + 10,896 = 17,788; pair 0 lies in no range and gives 1,919.
  for (const FileRange& range : ranges) {
    if (id >= range.first && id <= range.last) return id + range.offset;
  }
  return id + otherwise;
}

constexpr FileRange kPairFiles[] = {
    {6892, 8123, 10896},   {8124, 8153, 26429},   {8154, 9945, 26459},   {10102, 12149, 8918},
    {12150, 12169, 38818}, {12170, 13341, 38838}, {9946, 10101, -1115},  {14642, 23442, -5655},
    {23443, 23462, -14632}, {26687, 30060, 28920}, {30061, 30288, 29352}, {30289, 40848, 30344},
    {40849, 41840, 18792}, {41890, 42389, 30620}, {42440, 42489, 30570},
};
constexpr int32_t kPairFileOtherwise = 1919;

constexpr FileRange kMotionFiles[] = {
    {671, 739, 36182}, {740, 838, 38591}, {880, 1039, 52177}, {840, 879, 21642}, {1040, 1276, 21482},
};
constexpr int32_t kMotionFileOtherwise = 21811;

constexpr FileRange kTextureFiles[] = {{43591, 43774, 28255}};
constexpr FileRange kPartTextureFiles[] = {
    {43137, 43148, 28116}, {43149, 43468, 28881}, {43469, 43540, 15512}, {43541, 43590, 27652}};
constexpr int32_t kTextureFileOtherwise = -2171;

// Equal to 6,819 + 16,257, so texture 6,819 lands on the shared file as well; 6,820 and 6,821 map
// to the two files after it.
constexpr int32_t kHumanSharedTextureFile = 23076;
constexpr FileRange kHumanTextureFiles[] = {{6819, 6821, 16257}};

}  // namespace

int32_t GetPairFileId(int32_t pair) { return MapRanges(kPairFiles, pair, kPairFileOtherwise); }

int32_t GetMotionFileId(int32_t motion) { return MapRanges(kMotionFiles, motion, kMotionFileOtherwise); }

int32_t GetTextureFileId(int32_t texture) { return MapRanges(kTextureFiles, texture, kTextureFileOtherwise); }

int32_t GetPartTextureFileId(int32_t texture) {
  return MapRanges(kPartTextureFiles, texture, kTextureFileOtherwise);
}

int32_t GetHumanTextureFileId(int32_t texture) {
  for (const FileRange& range : kHumanTextureFiles) {
    if (texture >= range.first && texture <= range.last) return texture + range.offset;
  }
  return kHumanSharedTextureFile;
}

void* AllocRscFileBuffer(RscFileBuffer* buffer, uint32_t size) {
  if (buffer == nullptr || size == 0) return nullptr;
  ProgramHeap& heap = GetProgramHeap();
  if (hxgl::IMemoryAllocator* engine = heap.slot.allocator) {
    if (void* data = engine->Alloc(size, kGameWorkTag)) {
      buffer->kind = RscFileBuffer::kEngine;
      buffer->data = data;
      return data;
    }
  }
  void* data = heap.heap.AllocAligned(size, 16);
  if (data == nullptr) return nullptr;
  buffer->kind = RscFileBuffer::kProgramHeap;
  buffer->data = data;
  return data;
}

void FreeRscFileBuffer(RscFileBuffer* buffer) {
  if (buffer == nullptr) return;
  if (buffer->data != nullptr) {
    if (buffer->kind == RscFileBuffer::kEngine) {
      if (hxgl::IMemoryAllocator* engine = GetProgramHeap().slot.allocator) engine->Free(buffer->data);
    } else if (buffer->kind == RscFileBuffer::kProgramHeap) {
      GetProgramHeap().heap.Free(buffer->data);
    }
  }
  // Emptied so that a second call on the same buffer frees nothing.
  buffer->kind = RscFileBuffer::kNone;
  buffer->data = nullptr;
}
