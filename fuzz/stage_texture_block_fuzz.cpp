// Stage texture blocks as the model set's texture loader reads them: the
// header, table and entries checked against the image, the level data
// copied into the loader's buffer, one texture made on the process's
// graphics device (the recording device) per entry and its levels filled
// from the running position. Whatever the loader made is released after
// each input, and a refused block must leave no texture behind unreleased.
//
// Input: the block image.

#include <cstdint>
#include <cstdlib>
#include <vector>

#include "fuzz/support/fuzz_world.h"
#include "game/stage/stage_texture_block.h"

namespace {

constexpr size_t kLargestFile = 1u << 20;
constexpr uint32_t kObjects = 64;
constexpr uint32_t kBufferBytes = 1u << 20;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > kLargestFile) return 0;
  fuzz::EnsureWorld();
  (void)fuzz::GraphicsDevice("StageTextureBlockFuzz");
  static std::vector<StageTextureObject> objects(kObjects);
  static std::vector<hxgl::CDX9Texture*> created(kObjects, nullptr);
  static std::vector<uint8_t> buffer(kBufferBytes);
  StageTextureLoader loader;
  loader.objects = objects.data();
  loader.capacity = kObjects;
  loader.buffer = buffer.data();
  loader.bufferSize = kBufferBytes;
  loader.created = created.data();
  loader.createdCapacity = kObjects;
  const bool ok = LoadStageTextureBlock(data, static_cast<uint32_t>(size), &loader);
  if (loader.createdCount > loader.createdCapacity) __builtin_trap();
  if (ok) {
    for (uint32_t i = 0; i < loader.createdCount; ++i) {
      if (objects[i].texture == nullptr) __builtin_trap();
    }
  }
  ClearStageTextureLoader(&loader);
  return 0;
}
