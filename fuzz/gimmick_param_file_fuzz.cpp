// Gimmick parameter files as a stage load reads them: loaded into the
// gimmick set's record, then every entry's key looked up in each category
// and every track sampled at a spread of times. A refused file must leave
// the record empty and take no memory; a released one gives it back.
//
// Input: the file image.

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "engine/core/memory/alloc_tag.h"
#include "engine/core/memory/memory_allocator.h"
#include "fuzz/support/fuzz_world.h"
#include "game/stage/gimmick/gimmick_param_file.h"

namespace {

// The set's allocator over an arena of its own, as a stage set has (larger
// than the game's, so that big files load too).
constexpr uint32_t kArenaBytes = 4u << 20;

hxgl::CMemoryAllocator& Allocator() {
  static hxgl::CMemoryAllocator* allocator = [] {
    fuzz::EnsureWorld();
    static uint8_t* arena = static_cast<uint8_t*>(std::aligned_alloc(16, kArenaBytes));
    auto* made = new hxgl::CMemoryAllocator;
    if (!made->InitOver(arena, kArenaBytes)) std::abort();
    return made;
  }();
  return *allocator;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (2u << 20)) return 0;
  hxgl::CMemoryAllocator& allocator = Allocator();
  const uint32_t used = allocator.GetUsedSize();
  GimmickParamFile file;
  const GimmickParamError_ID error =
      LoadGimmickParamFile(&file, data, static_cast<uint32_t>(size), &allocator);
  if (error != GIMMICK_PARAM_OK) {
    if (file.image != nullptr || allocator.GetUsedSize() != used) __builtin_trap();
    return 0;
  }
  volatile float sink = 0.0f;
  for (uint32_t w = 0; w <= file.wordCount; ++w) sink = sink + static_cast<float>(GetGimmickParamWord(&file, w));
  // The keys of the first entries (read from the loaded copy).
  const uint32_t entries = file.entryCount < 64 ? file.entryCount : 64;
  for (uint32_t i = 0; i < entries; ++i) {
    uint32_t key;
    std::memcpy(&key, file.image + kGimmickParamHeaderSize + 4u * file.wordCount + kGimmickParamEntrySize * i + 8,
                sizeof(key));
    sink = sink + GetGimmickParamFloat(&file, key) + static_cast<float>(GetGimmickParamInt(&file, key, 0)) +
           static_cast<float>(GetGimmickParamInt(&file, key, 5)) + GetGimmickParamVector(&file, key).w;
    for (float seconds : {-1.0f, 0.0f, 0.25f, 1.0f, 3.5f, 1e9f, NAN}) {
      hxgl::S_VECTOR4 position{}, rotation{};
      bool hold = false;
      sink = sink + (SampleGimmickTrackA(&file, key, &position, &rotation, &hold, seconds) ? 1.0f : 0.0f);
      sink = sink + (SampleGimmickTrackB(&file, key, &position, &rotation, &hold, seconds) ? 1.0f : 0.0f);
    }
    // Single keys read in place, either side of the track's end.
    for (int32_t k : {-1, 0, 1, kGimmickTrackKeys - 1, kGimmickTrackKeys}) {
      sink = sink + static_cast<float>(GetGimmickTrackKey(&file, key, GIMMICK_PARAM_TRACK_A, k).flags) +
             static_cast<float>(GetGimmickTrackKey(&file, key, GIMMICK_PARAM_TRACK_B, k).flags);
    }
  }
  ReleaseGimmickParamFile(&file, &allocator);
  if (allocator.GetUsedSize() != used) __builtin_trap();
  return 0;
}
