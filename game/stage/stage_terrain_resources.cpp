#include "game/stage/stage_terrain_resources.h"

#include "engine/core/files/byte_array_input_stream.h"
#include "engine/core/memory/dx9_critical_section.h"
#include "engine/gfx/dx9_graphics_device.h"
#include "engine/gfx/dx9_tex_context.h"
#include "engine/scene/terrain/blend_map_terrain.h"
#include "game/data/archive/linkdata_container.h"
#include "game/render/frame/render_queue.h"
#include "game/stage/stage_ground_maps.h"
#include "game/stage/stage_services.h"
#include "game/stage/stage_root.h"
#include "game/stage/stage_shader.h"
#include "game/stage/stage_terrain.h"

namespace {

// The morph start of the terrain's lists (clamped to 1 by the queue).
constexpr float kTerrainListBlend = 10.0f;

hxgl::CDX9TexContext* ReadTexture(const LinkDataContainer& container, uint32_t n) {
  const void* bytes = container.GetSubFile(n);
  const uint32_t size = container.GetSubFileSize(n);
  if (bytes == nullptr || size == 0) return nullptr;
  return GetStageServices().createFilteredTexContext(bytes, size);
}

hxgl::CBlendMapTerrain* ReadTerrain(const LinkDataContainer& container, hxgl::IMemoryAllocator* allocator) {
  const void* bytes = container.GetSubFile(kTerrainSubFileTerrain);
  const uint32_t size = container.GetSubFileSize(kTerrainSubFileTerrain);
  if (bytes == nullptr || size == 0) return nullptr;
  hxgl::CDX9GraphicsDevice* device = hxgl::GetGraphicsDevice();
  hxgl::CDX9CriticalSection* lock = device != nullptr ? device->GetLock() : nullptr;
  hxgl::CByteArrayInputStream stream;
  stream.Open(bytes, size);
  EnterLockOrGlobal(lock);
  hxgl::CBlendMapTerrain* terrain = hxgl::CBlendMapTerrain::CreateFromStream(&stream, device, allocator);
  LeaveLockOrGlobal(lock);
  return terrain;
}

bool LoadSteps(StageTerrain* record, const LinkDataContainer& container) {
  hxgl::CDX9TexContext* a = ReadTexture(container, kTerrainSubFileTextureA);
  hxgl::AdoptTexContext(&record->textureA, a);
  if (a == nullptr) return false;
  hxgl::CDX9TexContext* b = ReadTexture(container, kTerrainSubFileTextureB);
  hxgl::AdoptTexContext(&record->textureB, b);
  if (b == nullptr) return false;

  hxgl::CBlendMapTerrain* terrain = ReadTerrain(container, record->allocator);
  if (terrain == nullptr) return false;
  if (record->terrain != nullptr) record->terrain->Release();
  record->terrain = terrain;

  if (record->shaders != nullptr) {
    for (int32_t k = 0; k < kStageTerrainShaderCount; ++k) {
      const uint32_t n = kTerrainSubFileFirstShader + static_cast<uint32_t>(k);
      if (!CreateStageShader(&record->shaders[k], kStageShaderKindTerrain, kTerrainShaderIndex,
                             container.GetSubFile(n), container.GetSubFileSize(n)) ||
          record->shaders[k].shader == nullptr) {
        return false;
      }
    }
  }

  // The lists the terrain is drawn through, per view and block; a stage
  // loaded without a render queue (a tool, a test) draws nothing.
  if (RenderQueue* queue = GetRenderQueue()) {
    if (!queue->CreateTerrainLists(terrain, kTerrainListBlend)) return false;
  }
  hxgl::HoldTexContext(&terrain->layerTextures, record->textureA);
  hxgl::HoldTexContext(&terrain->secondTextures, record->textureB);
  if (record->shaders != nullptr) terrain->SetShader(record->shaders[0].shader);

  if (StageEnvMap* envMap = GetCurStageSetSlot2()) {
    if (!LoadStageEnvMap(container.GetSubFileSize(kTerrainSubFileEnvMap), container.GetSubFile(kTerrainSubFileEnvMap),
                         envMap)) {
      return false;
    }
  }
  if (StagePatternMap* patternMap = GetCurStageSetSlot3()) {
    if (!LoadStagePatternMap(container.GetSubFileSize(kTerrainSubFilePatternMap),
                             container.GetSubFile(kTerrainSubFilePatternMap), patternMap)) {
      return false;
    }
  }
  return true;
}

}  // namespace

bool LoadStageTerrainResources(StageTerrain* terrain, LinkDataContainer* container) {
  if (container == nullptr) return false;
  const bool loaded = terrain != nullptr && LoadSteps(terrain, *container);
  container->Release();
  return loaded;
}
