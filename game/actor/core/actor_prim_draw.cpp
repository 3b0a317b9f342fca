#include "game/actor/core/actor_prim_draw.h"

#include "engine/scene/model_draw.h"
#include "game/render/frame/prim_draw_run.h"

void DrawActorPrimEntry(const PrimSetEntry* entry, hxgl::S_SG_PRIMSET* drawState, hxgl::CDX9GraphicsDevice* device,
                        hxgl::CShader* shader) {
  if (entry == nullptr || entry->record == nullptr || entry->mesh == nullptr || drawState == nullptr) return;
  RecordPrimEntry(entry, drawState);
  switch (entry->mesh->kind) {
    case 0:
    case 1:
    case 2:
      hxgl::DrawModelMeshes(drawState, device, shader);
      break;
    default:
      break;
  }
}

void RunActorPrims(const PrimDrawContext* context, const PrimSetEntry* entries, uint32_t count, uint32_t pass) {
  RunPrimEntries(context, entries, count, pass, false, &DrawActorPrimEntry);
}

void RunActorPrimsDirect(const PrimDrawContext* context, const PrimSetEntry* entries, uint32_t count,
                         uint32_t pass) {
  RunPrimEntries(context, entries, count, pass, true, &DrawActorPrimEntry);
}

void InstallActorDrawRuns(PrimDrawContext* context) {
  if (context == nullptr) return;
  context->stridedRun = &RunActorPrims;
  context->directRun = &RunActorPrimsDirect;
}
