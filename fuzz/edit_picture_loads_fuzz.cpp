// The edit picture system's texture loads as they meet their files: a
// picture container (its sub-files copied into three textures through a
// pool, from the first sub-file and from the input's chosen one), the same
// file as a design triple, and a single picture file, each into small
// existing textures. Every load gives back its pool buffers and its
// program-heap blocks, whatever the files hold.
//
// Input: two parts: the container file, then the picture file. The first
// byte of the picture part also picks the container's first sub-file of
// the second load (0..3).

#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "engine/core/memory/memory_allocator.h"
#include "engine/gfx/dx9_graphics_device.h"
#include "engine/gfx/dx9_texture.h"
#include "fuzz/support/fuzz_world.h"
#include "game/app/edit_picture_loads.h"
#include "game/data/archive/linkdata_container.h"

namespace {

constexpr int32_t kContainerId = 66, kPictureId = 72;

hxgl::IMemoryAllocator& Pool() {
  alignas(16) static uint8_t arena[256 * 1024];
  static hxgl::CMemoryAllocator pool;
  static const bool ready = pool.InitOver(arena, sizeof arena);
  if (!ready) {
    std::fprintf(stderr, "fuzz: the pool could not be made\n");
    std::abort();
  }
  return pool;
}

void CheckPool(int32_t before, const char* load) {
  if (Pool().GetUsedBlockCount() != before) {
    std::fprintf(stderr, "fuzz: %s left blocks in the pool\n", load);
    std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > UINT32_MAX) return 0;
  hxgl::CDX9GraphicsDevice& device = fuzz::GraphicsDevice("FuzzEditPictureLoads");
  // Three 4 x 4 A8R8G8B8 textures and a 4 x 4 block-compressed one, made
  // once as the picture system holds its textures.
  static hxgl::CDX9Texture* const textures[4] = {
      device.CreateTexture(4, 4, 1, 0), device.CreateTexture(4, 4, 1, 0),
      device.CreateTexture(8, 8, 1, 0), device.CreateTexture(4, 4, 6, 0)};
  for (hxgl::CDX9Texture* t : textures) {
    if (t == nullptr) return 0;
  }
  const std::vector<fuzz::Part> parts = fuzz::SplitParts(data, size);
  const fuzz::Part container = parts[0];
  const fuzz::Part picture = parts.size() > 1 ? parts[1] : fuzz::Part{nullptr, 0};

  static fuzz::ArchivePair archive;
  archive = fuzz::ArchivePair::Empty();
  archive.AddStored(kContainerId, container.data, container.size);
  archive.AddStored(kPictureId, picture.data, picture.size);
  if (!fuzz::MountArchive(archive)) return 0;

  fuzz::HeapCheck heap;
  hxgl::IMemoryAllocator* pool = &Pool();
  const int32_t poolBlocks = pool->GetUsedBlockCount();
  {
    LinkDataContainer pictures;
    if (pictures.LoadOffsetTable(kContainerId, nullptr)) {
      (void)LoadContainerTextures(&pictures, textures, 3, 0, pool);
      CheckPool(poolBlocks, "the container loads");
      const uint32_t first = picture.size > 0 ? picture.data[0] % 4u : 1u;
      (void)LoadContainerTextures(&pictures, textures + 1, 3, first, pool);
      CheckPool(poolBlocks, "the container loads from a later sub-file");
    }
    pictures.Release();
  }
  (void)LoadPictureTriple(kContainerId, textures, pool);
  CheckPool(poolBlocks, "the design triple");
  (void)LoadPictureFile(kPictureId, textures[0]);
  (void)LoadPictureFile(kPictureId, textures[3]);
  return 0;
}
