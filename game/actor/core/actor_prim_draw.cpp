#include "game/actor/core/actor_prim_draw.h"

#include "engine/scene/model_draw.h"
#include "game/render/frame/prim_draw_run.h"
#include "game/render/frame/shader_slot_table.h"

namespace {

void RunActor(const PrimDrawContext* context, const PrimSetEntry* entries, uint32_t count, uint32_t pass,
              bool direct) {
  if (context == nullptr || context->shaders == nullptr || context->shaders->scene == nullptr) return;
  // One draw state per run call; the runs reset its work words per group.
  hxgl::S_SG_PRIMSET drawState{};
  drawState.pass = pass;
  if (direct) {
    CSceneCoordinatorTemplate::DrawRunDirect(context->shaders->scene, entries, count, &drawState,
                                             &DrawActorPrimEntry);
  } else {
    CSceneCoordinatorTemplate::DrawRun(context->shaders->scene, entries, count, &drawState, &DrawActorPrimEntry);
  }
}

}  // namespace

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
  RunActor(context, entries, count, pass, false);
}

void RunActorPrimsDirect(const PrimDrawContext* context, const PrimSetEntry* entries, uint32_t count,
                         uint32_t pass) {
  RunActor(context, entries, count, pass, true);
}

void InstallActorDrawRuns(PrimDrawContext* context) {
  if (context == nullptr) return;
  context->stridedRun = &RunActorPrims;
  context->directRun = &RunActorPrimsDirect;
}
