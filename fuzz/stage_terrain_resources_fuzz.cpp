// A stage's terrain container as the set loading hands it over: attached
// as a container of offsets and sizes, its textures read as "GT1G"
// containers on the process's graphics device (the recording device), the
// terrain as "QFTQ", its three shaders as "LHSQ" libraries, all into a
// terrain record that is then released. A refused container and a
// released record leave the allocators and the device's allocator as they
// were.
//
// Input: the container image.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "engine/collision/height_field.h"
#include "engine/gfx/dx9_graphics_device.h"
#include "engine/gfx/dx9_tex_context.h"
#include "engine/scene/terrain/terrain_services.h"
#include "fuzz/support/capped_allocator.h"
#include "fuzz/support/fuzz_world.h"
#include "game/data/archive/linkdata_container.h"
#include "game/stage/stage_services.h"
#include "game/stage/stage_shader.h"
#include "game/stage/stage_terrain.h"
#include "game/stage/stage_terrain_resources.h"

namespace {

hxgl::CHeightFieldResource* ReadMap(hxgl::IInputStream* stream, hxgl::IMemoryAllocator* allocator) {
  return hxgl::LoadHeightField(stream, allocator);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > UINT32_MAX) return 0;
  hxgl::CDX9GraphicsDevice& device = fuzz::GraphicsDevice("FuzzStageTerrain");
  static const hxgl::TerrainServices terrainServices{&ReadMap};
  hxgl::InstallTerrainServices(&terrainServices);
  static StageServices stageServices = [] {
    StageServices s;
    s.createFilteredTexContext = [](const void* bytes, uint32_t n) { return hxgl::LoadTexContextFromMemory(bytes, n); };
    return s;
  }();
  InstallStageServices(&stageServices);
  const int32_t blocksBefore = device.GetAllocator()->GetUsedBlockCount();

  // The container refers to its own bytes; a copy keeps the input intact.
  std::vector<uint8_t> image(data, data + size);
  fuzz::CappedAllocator allocator;
  StageShader shaders[kStageTerrainShaderCount];
  StageTerrain record;
  record.shaders = shaders;
  record.allocator = &allocator;
  LinkDataContainer container;
  if (container.Attach(0, image.data(), static_cast<uint32_t>(image.size()))) {
    LoadStageTerrainResources(&record, &container);
  }
  for (StageShader& s : shaders) EmptyStageShader(&s);
  ReleaseStageTerrainData(&record);
  InstallStageServices(nullptr);
  if (allocator.LiveBlocks() != 0 || device.GetAllocator()->GetUsedBlockCount() != blocksBefore) {
    std::fprintf(stderr, "the terrain record leaked\n");
    std::abort();
  }
  return 0;
}
