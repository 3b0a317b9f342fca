/*
 * Copies textures out of archive containers into textures that already exist. The triple load
 * opens a container's offset table and hands it to the sub-file loop, which borrows pool memory;
 * the single-picture load reads its file whole and needs no pool.
 */
#include "game/app/edit_picture_loads.h"

#include "engine/core/memory/alloc_tag.h"
#include "engine/core/memory/i_memory_allocator.h"
#include "engine/gfx/texture_level_helpers.h"
#include "game/data/archive/linkdata_container.h"
#include "game/data/archive/whole_link_data_file.h"

uint32_t LoadContainerTextures(LinkDataContainer* container, hxgl::CDX9Texture* const* textures,
                               uint32_t n, uint32_t first, hxgl::IMemoryAllocator* pool) {
  if (container == nullptr || textures == nullptr || pool == nullptr) return 0;
  uint32_t filled = 0;
  // Sub-files count from first but textures from 0: with first 12 and n 3, sub-files 12 to 14 go
  // to textures 0 to 2.
  for (uint32_t i = 0; i < n && first + i < container->GetCount(); ++i) {
    const uint32_t size = container->GetSubFileSize(first + i);
    if (size == 0) break;
    // A null buffer would make the read take one from the program heap.
    void* buffer = pool->Alloc(size, kGameWorkTag);
    if (buffer == nullptr) break;
    if (container->ReadSubFile(first + i, buffer, size) == nullptr) {
      pool->Free(buffer);
      break;
    }
    // A mismatch does not end the loop, so the count alone does not tell which textures were
    // filled.
    if (hxgl::LoadGt1gTextureImage(static_cast<uint8_t*>(buffer), size, 0, textures[i],
                                   hxgl::CurrentTextureQuality())) {
      ++filled;
    }
    // Freed on every turn, so the pool holds one sub-file at a time.
    pool->Free(buffer);
  }
  return filled;
}

uint32_t LoadPictureTriple(int32_t fileId, hxgl::CDX9Texture* const row[3],
                           hxgl::IMemoryAllocator* pool) {
  LinkDataContainer container;
  if (!container.LoadOffsetTable(fileId, nullptr)) return 0;
  const uint32_t filled = LoadContainerTextures(&container, row, 3, 0, pool);
  container.Release();
  return filled;
}

bool LoadPictureFile(int32_t fileId, hxgl::CDX9Texture* picture) {
  WholeLinkDataFile file(fileId);
  return file.data() != nullptr &&
         hxgl::LoadGt1gTextureImage(file.data(), file.size(), 0, picture,
                                    hxgl::CurrentTextureQuality());
}
