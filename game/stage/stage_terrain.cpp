#include "game/stage/stage_terrain.h"

#include <initializer_list>
#include <new>

#include "engine/core/memory/alloc_tag.h"
#include "engine/core/memory/dx9_critical_section.h"
#include "engine/core/memory/exclusive_safe_memory_allocator.h"
#include "engine/core/memory/program_heap.h"
#include "engine/gfx/dx9_tex_context.h"
#include "engine/scene/terrain/terrain.h"
#include "game/actor/collision/collision_world_context.h"
#include "game/render/frame/render_queue.h"
#include "game/stage/stage_ground_maps.h"
#include "game/stage/stage_shader.h"
#include "game/stage/stage_root.h"

bool PrepareStageTerrain(StageTerrain* terrain) {
  if (terrain == nullptr) return false;
  ReleaseStageTerrain(terrain);
  // Without an engine system object the allocator serialises on the global
  // resource lock instead.
  (void)EnsureLock(&terrain->resourceLock);
  terrain->heap = NewOnProgramHeap<hxgl::CExclusiveSafeMemoryAllocator>(terrain->resourceLock);
  terrain->arena = GetProgramHeap().heap.AllocAligned(kStageTerrainHeapBytes, 16);
  if (terrain->heap == nullptr || terrain->arena == nullptr ||
      !terrain->heap->InitOver(terrain->arena, kStageTerrainHeapBytes)) {
    ReleaseStageTerrain(terrain);
    return false;
  }
  terrain->allocator = terrain->heap;
  void* records = terrain->heap->AllocAligned(static_cast<uint32_t>(sizeof(StageShader) * kStageTerrainShaderCount),
                                              16, kGameWorkTag);
  if (records == nullptr) {
    ReleaseStageTerrain(terrain);
    return false;
  }
  terrain->shaders = static_cast<StageShader*>(records);
  for (int32_t i = 0; i < kStageTerrainShaderCount; ++i) new (&terrain->shaders[i]) StageShader();
  return true;
}

void ReleaseStageTerrainData(StageTerrain* terrain) {
  if (terrain == nullptr) return;
  // The body goes on the physics world's removal list first: it stands on
  // the terrain's ground, and an id left behind would keep a body of a
  // stage that is gone. Ids beyond the world's table were never bodies.
  if (terrain->physicsBody >= 0 && terrain->physicsBody < kCollisionIdCount) {
    QueueCollisionRelease(terrain->physicsBody);
  }
  // The texture pair goes back to the terrain's allocator; the active
  // set's env map and pattern map texture lose their contexts with it.
  ReleaseStageTexturePair(terrain->texturePair, terrain->allocator);
  terrain->texturePair = nullptr;
  ReleaseStageEnvMap(GetCurStageSetSlot2());
  ReleaseStagePatternMap(GetCurStageSetSlot3());
  // The render queue's terrain lists point into the terrain's nodes.
  if (terrain->terrain != nullptr) {
    if (RenderQueue* queue = GetRenderQueue()) queue->ReleaseTerrainLists();
  }
  ReleaseAndClear(&terrain->terrain);
  for (hxgl::CDX9TexContext** texture : {&terrain->textureA, &terrain->textureB}) {
    if (*texture != nullptr && (*texture)->DropRef() == 1) (*texture)->Destroy();
    *texture = nullptr;
  }
  terrain->physicsBody = -1;
}

void ReleaseStageTerrain(StageTerrain* terrain) {
  if (terrain == nullptr) return;
  if (terrain->heap == nullptr && terrain->arena == nullptr && terrain->resourceLock == nullptr) return;
  ReleaseStageTerrainData(terrain);
  if (terrain->shaders != nullptr) {
    for (int32_t i = 0; i < kStageTerrainShaderCount; ++i) EmptyStageShader(&terrain->shaders[i]);
    terrain->heap->Free(terrain->shaders);
    terrain->shaders = nullptr;
  }
  if (terrain->heap != nullptr) {
    terrain->heap->Detach();
    // The allocator's destructor drops its reference on the lock.
    DeleteOnProgramHeap(terrain->heap);
    terrain->heap = nullptr;
  }
  if (terrain->arena != nullptr) GetProgramHeap().heap.Free(terrain->arena);
  terrain->arena = nullptr;
  ReleaseAndClear(&terrain->resourceLock);
  *terrain = StageTerrain{};
  terrain->farValue = kStageTerrainFarValue;
}
