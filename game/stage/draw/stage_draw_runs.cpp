#include "game/stage/draw/stage_draw_runs.h"

#include "game/render/frame/prim_draw_run.h"
#include "game/render/frame/shader_slot_table.h"

namespace {

void RunStage(const PrimDrawContext* context, const PrimSetEntry* entries, uint32_t count, uint32_t pass,
              bool direct) {
  if (context == nullptr || context->shaders == nullptr || context->shaders->scene == nullptr) return;
  // One draw state per run call; the runs reset its work words per group.
  hxgl::S_SG_PRIMSET drawState{};
  drawState.pass = pass;
  if (direct) {
    CSceneCoordinatorTemplate::DrawRunDirect(context->shaders->scene, entries, count, &drawState,
                                             &DrawStagePrimEntry);
  } else {
    CSceneCoordinatorTemplate::DrawRun(context->shaders->scene, entries, count, &drawState, &DrawStagePrimEntry);
  }
}

}  // namespace

void RunStagePrims(const PrimDrawContext* context, const PrimSetEntry* entries, uint32_t count, uint32_t pass) {
  RunStage(context, entries, count, pass, false);
}

void RunStagePrimsDirect(const PrimDrawContext* context, const PrimSetEntry* entries, uint32_t count,
                         uint32_t pass) {
  RunStage(context, entries, count, pass, true);
}

PrimDrawContext StageDrawContextFor(hxgl::CDX9GraphicsDevice* device) {
  PrimDrawContext context;
  context.device = device;
  context.shaders = &GetShaderSlotTable();
  context.stridedRun = &RunStagePrims;
  context.directRun = &RunStagePrimsDirect;
  return context;
}
