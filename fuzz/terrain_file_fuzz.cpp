// A "QFTQ" terrain file as the stage loader meets it: read with the
// height-map reader installed, its streams and containers made on the
// process's graphics device (the recording device), display lists built
// for a few views and level-of-detail scales, technique ids collected,
// then released. A refused file and a released terrain leave the
// allocator and the device's allocator as they were.
//
// Input: the file image.

#include <cfloat>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "engine/collision/height_field.h"
#include "engine/core/files/byte_array_input_stream.h"
#include "engine/core/memory/i_memory_allocator.h"
#include "engine/gfx/dx9_graphics_device.h"
#include "engine/scene/camera.h"
#include "engine/scene/terrain/blend_map_terrain.h"
#include "engine/scene/terrain/terrain_display_list.h"
#include "engine/scene/terrain/terrain_services.h"
#include "fuzz/support/capped_allocator.h"
#include "fuzz/support/fuzz_world.h"

namespace {

hxgl::CHeightFieldResource* ReadMap(hxgl::IInputStream* stream, hxgl::IMemoryAllocator* allocator) {
  return hxgl::LoadHeightField(stream, allocator);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > UINT32_MAX) return 0;
  hxgl::CDX9GraphicsDevice& device = fuzz::GraphicsDevice("FuzzTerrain");
  static const hxgl::TerrainServices services{&ReadMap};
  hxgl::InstallTerrainServices(&services);
  const int32_t blocksBefore = device.GetAllocator()->GetUsedBlockCount();
  fuzz::CappedAllocator allocator;
  hxgl::CByteArrayInputStream stream;
  stream.Open(data, static_cast<uint32_t>(size));
  hxgl::CBlendMapTerrain* terrain = hxgl::CBlendMapTerrain::CreateFromStream(&stream, &device, &allocator);
  if (terrain != nullptr) {
    hxgl::CTerrainDisplayList* list = hxgl::CTerrainDisplayList::Create(&allocator, terrain->counts.leafNodes);
    const hxgl::S_MATRIX44 world = {{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}};
    hxgl::CCamera camera;
    const float eyes[3][3] = {{0, 50, 80}, {-30, 200, 0}, {7, 2, -9}};
    for (const auto& e : eyes) {
      camera.Setup({e[0], e[1], e[2], 1}, {0, 0, 0, 1}, {0, 1, 0, 0}, 0, 1.1f, 0.5f, 3000, 1.5f, 1);
      for (const float scale : {FLT_MAX, 0.0f, 0.25f, 3.0f}) {
        hxgl::CTerrain::BuildDisplayList(&world, list, terrain, &camera.params, scale);
        for (uint32_t i = 0; list != nullptr && i < list->count; ++i) {
          hxgl::S_VECTOR4 plane;
          hxgl::CTerrainDisplayList::ClassifyPatch(list->entries[i].patch->level, list, &plane, i);
        }
      }
    }
    uint32_t ids[64];
    (void)terrain->CollectTechniqueIds(ids, sizeof ids);
    if (list != nullptr) list->Release();
    terrain->Release();
  }
  hxgl::InstallTerrainServices(nullptr);
  if (allocator.LiveBlocks() != 0 || device.GetAllocator()->GetUsedBlockCount() != blocksBefore) {
    std::fprintf(stderr, "fuzz: the terrain left blocks behind\n");
    std::abort();
  }
  return 0;
}
