/*
 * Carries one view's shadow casters from the camera to the display lists of the block open for
 * writing. The three entry points run in order for a view: PrepareShadowView hands the shadow
 * channel a job, CollectShadowCasters waits for it and sorts the resulting lists into the view's
 * coordinators, and FillShadowDisplayLists registers those coordinators as display lists. The
 * steps are linked by the block's pending flag in the render queue, which is set once the channel
 * takes a job and tells the collection whether there is an event to wait for. When a step gives up
 * early, the later ones find emptied coordinators and produce empty lists.
 */
#include "game/render/manager/shadow_casters.h"

#include <algorithm>
#include <cstring>

#include "engine/core/math/matrix44.h"
#include "engine/core/math/matrix_product.h"
#include "engine/core/threads/cascade_lsp_shadow_map_channel.h"
#include "engine/core/threads/shadow_map_channel_result.h"
#include "engine/gfx/cascade_lsp_shadow_mapper.h"
#include "game/render/frame/display_list.h"
#include "game/render/frame/render_frame_services.h"
#include "game/render/frame/render_queue.h"
#include "game/render/frame/shadow_caster_list.h"
#include "game/render/frame/shadow_channel.h"
#include "game/render/manager/render_mgr.h"
#include "game/render/manager/scene_draw_mgr.h"
#include "game/render/manager/shadow_views.h"
#include "pf/os/wait.h"

namespace {

// The channel's camera block: eye, target, field of view, aspect, near,
// far and the mapper's two warp thresholds.
hxgl::S_SHADOW_CAMERA_BLOCK ShadowCameraBlock(const hxgl::S_CAMERA& camera,
                                              const hxgl::CCascadeLSPShadowMapper& mapper) {
  hxgl::S_SHADOW_CAMERA_BLOCK block{};
  // The order is the layout of the block, since the floats are copied over it as they stand; the
  // 1.0 after eye and target makes each a homogeneous point.
  const float values[14] = {camera.eye.x,         camera.eye.y,       camera.eye.z,      1.0f,
                            camera.target.x,      camera.target.y,    camera.target.z,   1.0f,
                            camera.fieldOfView,   camera.aspect,      camera.nearPlane,  camera.farPlane,
                            mapper.warpThreshold, mapper.nearThreshold};
  std::memcpy(block.values, values, sizeof values);
  return block;
}

// The view's casters as the result's candidate slots, each with its
// matrix after the result's cascade matrices; the slots past them null.
void FillCandidates(hxgl::CShadowMapChannelResult* result, const ShadowSubmissionBlock& casters) {
  void** candidates = result->GetCandidates();
  hxgl::S_MATRIX44* matrices = result->GetMatrices() + result->GetMatrixCapacity();
  const uint32_t slots = result->GetObjectCapacity();
  // Casters beyond the result's slots are dropped without notice, so the order of collection
  // decides which ones survive a full result.
  const uint32_t count = std::min(casters.count, slots);
  for (uint32_t j = 0; j < count; ++j) {
    // The slot points into the submission block rather than at a copy, and CollectShadowCasters
    // reads the casters back through such pointers, so the entries must stay in place until then.
    candidates[j] = const_cast<ShadowSubmission*>(&casters.entries[j]);
    matrices[j] = casters.matrices[j];
  }
  // Clears what an earlier, longer list left behind: with 10 casters after a job of 30, slots 10
  // to 29 would otherwise still hold old pointers.
  for (uint32_t j = count; j < slots; ++j) candidates[j] = nullptr;
}

// A view's cascades lie side by side: view 0 has indices 0 and 1, view 1 has 2 and 3.
uint32_t CoordinatorIndex(uint32_t view, uint32_t cascade) { return view * kShadowCascades + cascade; }

// The view's coordinators with nothing to hand over.
void EmptyViewCoordinators(SceneDrawMgr* manager, uint32_t view) {
  for (uint32_t c = 0; c < kShadowCascades; ++c) {
    for (CSceneCoordinatorTemplate* coordinator :
         {static_cast<CSceneCoordinatorTemplate*>(&manager->actorShadowCoordinators[CoordinatorIndex(view, c)]),
          static_cast<CSceneCoordinatorTemplate*>(&manager->stageShadowCoordinators[CoordinatorIndex(view, c)])}) {
      // Zeroing the counts is enough to make the lists empty; the records themselves are left
      // untouched.
      coordinator->opaqueTotal = 0;
      coordinator->translucentTotal = 0;
      coordinator->recordCount = 0;
    }
  }
}

}  // namespace

uint32_t ShadowCasterColour(int32_t kind) {
  if (kind == 0 || kind == 1) return static_cast<uint32_t>(kind);
  // Kind 2 gives 0 and kind 3 gives 1, the same two values as kinds 0 and 1.
  if (kind == 2 || kind == 3) return static_cast<uint32_t>(kind - 2);
  return 0;
}

bool PrepareShadowView(SceneDrawMgr* manager, uint32_t view) {
  RenderMgr* renderMgr = GetRenderMgr();
  if (manager == nullptr || renderMgr == nullptr || view >= kShadowViews) return false;
  // 1.
  std::memset(manager->scratch, 0, sizeof manager->scratch);
  manager->drawCount = 0;
  // 2-3.
  hxgl::CCamera& camera = manager->shadowCamera;
  // Works on a copy, so the flags cleared and matrices rebuilt below leave the camera slot as it
  // was.
  camera = static_cast<const hxgl::CCamera&>(renderMgr->cameraSlots[view]);
  camera.projectionDirty = 1;
  // The flag came with the copy: a slot whose view is up to date keeps its matrix, while the
  // projection below is rebuilt on each call.
  if (camera.viewDirty != 0) {
    camera.viewDirty = 0;
    camera.UpdateView();
  }
  camera.projectionDirty = 0;
  camera.UpdateProjection();
  // Needs both factors current, so it follows the two updates.
  hxgl::MatrixProduct(&camera.params.viewProjection, &camera.params.view, &camera.params.projection);
  // 4.
  hxgl::MatrixInverseOrthonormal(&manager->viewMatrices[view], &camera.params.view);
  // 5.
  SetShadowsOnFromSettings(manager);
  // 6.
  return SetUpShadowChannelView(manager, view, camera);
}

bool SetUpShadowChannelView(SceneDrawMgr* manager, uint32_t view, const hxgl::CCamera& camera) {
  RenderQueue* queue = GetRenderQueue();
  uint32_t b = 0;
  if (manager == nullptr || view >= kShadowViews || !OpenShadowWriteBlock(queue, &b)) return false;
  // 1.
  hxgl::CCascadeLSPShadowMapChannel* channel = queue->GetShadowChannel();
  hxgl::CShadowMapChannelResult* result = queue->GetShadowResult(b);
  // A mapper of another type gives null here and the view is refused, since the warp thresholds
  // are read from this type.
  auto* mapper = dynamic_cast<hxgl::CCascadeLSPShadowMapper*>(queue->GetShadowMapper(b));
  if (channel == nullptr || result == nullptr || mapper == nullptr) return false;
  // A job still out on this block's result is waited for first: its
  // worker must not write the candidates filled below.
  if (queue->IsShadowJobPending(b)) {
    pf::os::WaitOne(result->GetEvent(), pf::os::kInfinite);
    queue->SetShadowJobPending(b, false);
  }
  // 2.
  SetMapperCascades(mapper, kShadowCascades);
  hxgl::S_SHADOW_CASCADE_SETTINGS settings{};
  SetCascadeSplits(&settings, kShadowCascades, manager->viewCascade[view]);
  // 3.
  if (!channel->AttachResult(result, &settings)) return false;
  // 4.
  BuildShadowFrustum(&manager->shadowFrustum, camera.params, manager, view);
  // 5.
  manager->shadowFar = manager->cascadeFar[view][b];
  // 6. With shadows off the job still runs over no casters: the cascades
  // are fitted and every list is empty.
  ShadowSubmissionBlock& casters = GetSceneShadowSubmissionBlock();
  casters.Clear();
  // The block was cleared beforehand, so with shadows off the count is 0 and FillCandidates nulls
  // each slot.
  if (manager->shadowsOn != 0) GetRenderFrameServices().collectShadowCasters(view, &casters);
  FillCandidates(result, casters);
  // 7.
  hxgl::S_SHADOW_LIGHT_BLOCK light{};
  // Without a light no job is submitted and the pending flag stays false, so the collection
  // returns with empty coordinators instead of waiting.
  if (!GetRenderFrameServices().shadowLightDirection(view, light.values)) return false;
  const hxgl::S_SHADOW_CAMERA_BLOCK cameraBlock = ShadowCameraBlock(camera.params, *mapper);
  if (!channel->SubmitJob(&light, &cameraBlock)) return false;
  queue->SetShadowJobPending(b, true);
  return true;
}

void CollectShadowCasters(SceneDrawMgr* manager, uint32_t view) {
  if (manager == nullptr || view >= kShadowViews) return;
  // Nothing collected for the view until its job's lists are in.
  EmptyViewCoordinators(manager, view);
  RenderQueue* queue = GetRenderQueue();
  uint32_t b = 0;
  // 1.
  if (!OpenShadowWriteBlock(queue, &b)) return;
  hxgl::CCascadeLSPShadowMapChannel* channel = queue->GetShadowChannel();
  hxgl::CShadowMapChannelResult* result = queue->GetShadowResult(b);
  hxgl::CShadowMapper* mapper = queue->GetShadowMapper(b);
  if (channel == nullptr || result == nullptr || mapper == nullptr) return;
  // 2. Only a job handed over is waited for: the event of a block no job
  // was given would never be signalled.
  if (!queue->IsShadowJobPending(b)) return;
  const uint32_t waited = pf::os::WaitOne(result->GetEvent(), pf::os::kInfinite);
  // Cleared before the outcome is checked, so a failed wait or a refused result is not waited for
  // a second time.
  queue->SetShadowJobPending(b, false);
  if (waited != pf::os::kWaitObject0) return;
  if (!channel->ApplyResult(mapper, result)) return;
  // 3-5.
  DrawScratchStack stack{manager->commandBase, manager->commandUsed, manager->commandCapacity};
  const RenderFrameServices& services = GetRenderFrameServices();
  const int32_t* counts = result->GetCasterCounts();
  const int32_t* offsets = result->GetCasterOffsets();
  void* const* lists = result->GetCasters();
  // The cascades share one list array, and this is its full length; the loop below stops there
  // even if an offset and count reach further.
  const uint32_t listRoom = hxgl::kMaxShadowCascades * result->GetObjectCapacity();
  // A third cascade must not get through: for view 0, cascade 2 would give coordinator index 2,
  // which belongs to view 1.
  const uint32_t cascades = std::min<uint32_t>(mapper->cascadeCount, kShadowCascades);
  for (uint32_t c = 0; c < cascades; ++c) {
    // Both coordinators are reset on this stack, so they are sorted before PopTo returns to the
    // mark and the next cascade takes the same words.
    const uint32_t mark = stack.used;
    stack.Take(3);  // the frame header, when it fits
    CSceneCoordinatorTemplate& actors = manager->actorShadowCoordinators[CoordinatorIndex(view, c)];
    CSceneCoordinatorTemplate& stage = manager->stageShadowCoordinators[CoordinatorIndex(view, c)];
    actors.Reset(&stack);
    stage.Reset(&stack);
    // Negative values become 0 before the conversion; -1 would otherwise turn into 4294967295.
    const uint32_t first = static_cast<uint32_t>(std::max(offsets[c], 0));
    const uint32_t count = static_cast<uint32_t>(std::max(counts[c], 0));
    uint32_t common = 0;
    for (uint32_t k = 0; k < count && first + k < listRoom; ++k) {
      const auto* caster = static_cast<const ShadowSubmission*>(lists[first + k]);
      if (caster == nullptr) continue;
      switch (caster->Kind()) {
        case kShadowClassActor:
          // The skip field is honoured for actors and common actors, while stage cloth and stage
          // items are added whatever it holds.
          if (caster->skip == 0) services.addShadowCasterNode(&actors, *caster, 0);
          break;
        case kShadowCasterStageCloth:
          services.addShadowCasterNode(&actors, *caster, 0);
          break;
        case kShadowClassCommon:
          if (caster->skip == 0 && common < kShadowCommonCasterLimit) {
            // Only a node really added counts towards the limit, so a refused caster leaves its
            // place to a later one; the count starts again at 0 for each cascade.
            if (services.addShadowCasterNode(&actors, *caster, ShadowCasterColour(kShadowClassCommon))) ++common;
          }
          break;
        case kShadowCasterStage:
          services.addShadowCasterNode(&stage, *caster, 0);
          break;
        default:
          break;
      }
    }
    DepthBucketSortDisplayList(&stage);
    DepthBucketSortDisplayList(&actors);
    stack.PopTo(mark);
  }
  // The stack was a local copy, so its position has to be written back to the manager.
  manager->commandUsed = stack.used;
}

void FillShadowDisplayLists(uint32_t view, SceneDrawMgr* manager) {
  RenderQueue* queue = GetRenderQueue();
  uint32_t b = 0;
  if (manager == nullptr || view >= kShadowViews || !OpenShadowWriteBlock(queue, &b)) return;
  for (uint32_t k = 0; k < kShadowCascades; ++k) {
    // The actor cloth casters draw skinned: their palettes are copied too.
    queue->RegisterDisplayListWithPalettes(view, kActorShadowListSlot + k,
                                           &manager->actorShadowCoordinators[CoordinatorIndex(view, k)], true);
    queue->RegisterDisplayList(view, kStageShadowListSlot + k,
                               &manager->stageShadowCoordinators[CoordinatorIndex(view, k)]);
  }
  // The coordinators are handed over once: a later fill without a
  // collection in between (a view not prepared that step) gives empty
  // lists, not copies of records whose objects may be gone by then.
  EmptyViewCoordinators(manager, view);
}
