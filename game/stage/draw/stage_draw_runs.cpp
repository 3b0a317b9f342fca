/*
 * Bundles the given device, the shared shader slot table's address and the two run functions into
 * a context returned by value.
 */
#include "game/stage/draw/stage_draw_runs.h"

#include "game/render/frame/prim_draw_run.h"
#include "game/render/frame/shader_slot_table.h"

PrimDrawContext StageDrawContextFor(hxgl::CDX9GraphicsDevice* device) {
  PrimDrawContext context;
  context.device = device;
  context.shaders = &GetShaderSlotTable();
  context.stridedRun = &RunStagePrims;
  context.directRun = &RunStagePrimsDirect;
  return context;
}
