/*
 * Draws the meshes of actor display lists, one entry at a time. InstallActorDrawRuns puts two run
 * functions into a draw context; each passes DrawActorPrimEntry to RunPrimEntries as the per-entry
 * draw.
 */
#include "game/actor/core/actor_prim_draw.h"

#include "engine/scene/model_draw.h"
#include "game/actor/core/act_main_model_object.h"
#include "game/actor/core/actor_manager.h"
#include "game/actor/core/actor_render_params.h"
#include "game/render/frame/palette_snapshots.h"
#include "game/render/frame/prim_draw_run.h"

void DrawActorPrimEntry(const PrimSetEntry* entry, hxgl::S_SG_PRIMSET* drawState, hxgl::CDX9GraphicsDevice* device,
                        hxgl::CShader* shader) {
  if (entry == nullptr || entry->record == nullptr || entry->mesh == nullptr || drawState == nullptr) return;
  // Recorded before the kind is tested, so an entry of another kind still updates the draw state
  // although it draws nothing.
  RecordPrimEntry(entry, drawState);
  const int16_t kind = entry->mesh->kind;
  if (kind < 0 || kind > 2) return;
  // Only the actor lists draw with this, but a list may still carry an
  // engine object that is not one of the actor's render objects.
  if (auto* object = dynamic_cast<CActMainModelObject*>(entry->record->modelObject)) {
    ActorManager* manager = GetActorManager();
    ApplyActorParams(manager != nullptr ? &manager->drawSet : nullptr, object, shader, entry->mesh,
                     RenderFrameBeingDrawn(), device);
  }
  // The snapshot is looked up for kind 1 only, and finding it picks the skinned draw; a skinned
  // mesh without one goes through the general mesh draw.
  if (kind == 1 && FindPaletteSnapshot(entry->record->skin, entry->mesh, shader)) {
    hxgl::DrawSkinnedModelMeshes(drawState, device, shader);
  } else {
    hxgl::DrawModelMeshes(drawState, device, shader);
  }
}

void RunActorPrims(const PrimDrawContext* context, const PrimSetEntry* entries, uint32_t count, uint32_t pass) {
  RunPrimEntries(context, entries, count, pass, false, &DrawActorPrimEntry);
}

void RunActorPrimsDirect(const PrimDrawContext* context, const PrimSetEntry* entries, uint32_t count,
                         uint32_t pass) {
  // The two runs differ only in this flag: true for the direct run, false for the strided one.
  RunPrimEntries(context, entries, count, pass, true, &DrawActorPrimEntry);
}

void InstallActorDrawRuns(PrimDrawContext* context) {
  if (context == nullptr) return;
  context->stridedRun = &RunActorPrims;
  context->directRun = &RunActorPrimsDirect;
}
