#include "game/app/scene_frame_submission.h"

#include "game/actor/core/actor_draw_lists.h"
#include "game/actor/core/actor_manager.h"
#include "game/app/frame.h"
#include "game/app/game_system.h"
#include "game/app/scene_render_systems.h"
#include "game/battle/mode/game_mode_state.h"
#include "game/effect/battle_fx_shared.h"
#include "game/render/frame/frame_submission.h"
#include "game/render/frame/render_frame_services.h"
#include "game/render/frame/render_queue.h"
#include "game/render/light/light_manager.h"
#include "game/stage/stage_draw_lists.h"
#include "game/stage/stage_lighting.h"
#include "game/stage/stage_root.h"
#include "game/stage/stage_settings.h"

namespace {

// With a stage set, each copied view's light parameter set is the one the
// stage environment made for that view this step: the drawer's stage
// hand-over (sun, light-map colours, planes, sky, water, post effects)
// reads block R's copy, not the live record the next step rewrites. An
// event scene may put its own set over a view's and its colour into the
// light-map colour 1. Without a stage only the cameras and the fixed first
// values go over.
void CopyViewsToFrameBlock(RenderQueue* queue, const FrameCameraSlots& slots) {
  const StageSettings* stage = GetCurStageSetSlot4();
  if (stage == nullptr) {
    CopyCamerasToFrameBlock(queue->GetWriteIndex(), queue, slots);
    return;
  }
  FrameLightParamSources sources;
  for (uint32_t view = 0; view < kRenderQueueViews && view < static_cast<uint32_t>(kStageViewCount); ++view) {
    sources.stageSets[view] = &stage->views[view].baseSet;
  }
  const RenderFrameServices& services = GetRenderFrameServices();
  for (uint32_t view = 0; view < kRenderQueueViews; ++view) {
    sources.overrides[view] = services.eventLightParamOverride(view);
  }
  sources.eventEnvironmentMode = services.eventEnvironmentMode(sources.eventColour);
  sources.battleFxExists = GetBattleFxShared() != nullptr;
  CopyFrameStateToFrameBlock(queue->GetWriteIndex(), queue, slots, sources);
}

}  // namespace

void SubmitSceneFrame() {
  SubmitSceneFrameFor(GetGameSystem()->currentFrame.load(std::memory_order_acquire));
}

void SubmitSceneFrameFor(CFrame* screen) {
  RenderQueue* queue = GetRenderQueue();
  if (screen == nullptr || queue == nullptr || queue->GetIndices().frameOpen == 0) return;
  SceneRenderSystems* systems = GetSceneRenderSystems();
  FrameCameraSlots slots;
  ISceneCameraSlots* cameras = SceneCameraSlotsOf(systems);
  const bool haveSlots = cameras != nullptr;
  if (haveSlots) cameras->ReadCameraSlots(&slots);
  ISceneDrawMgr* drawMgr = SceneDrawMgrOf(systems);
  ActorManager* actors = GetActorManager();
  // The light manager's sets of this step go into block W before the
  // views: the stage's ambient colour and sun, which each view's stage
  // lighting writes, stay on top of them.
  CaptureLightsIntoWriteBlock();
  for (uint32_t view = 0; haveSlots && view < kRenderQueueViews; ++view) {
    if (!IsFrameViewShown(slots, view)) continue;
    const int32_t v = static_cast<int32_t>(view);
    if (actors != nullptr) SubmitActorViewDrawLists(v, &actors->drawSet);
    // The stage worker that sorted these lists is idle by now: the views'
    // preparation waited for it.
    SubmitStageDisplayLists(GetCurStageSetSlot6(), v);
    ApplyStageLighting(SelectStageLightSet(systems->stageSets, queue), v, queue);
    if (drawMgr != nullptr) drawMgr->SubmitViewDisplayLists(v);
    RecordFrameViewport(queue, view, slots.slots[view]);
  }
  ModeSnapshot clear{};
  const GameModeState* state = GetGameModeState();
  clear.flagsA = state->flagsA.load(std::memory_order_relaxed);
  clear.flagsB = state->flagsB.load(std::memory_order_relaxed);
  clear.oneShot = screen->extraPassRequest;
  screen->extraPassRequest = 0;
  // The cameras and the 2D copies are taken before the block is published:
  // once it is, the drawer may take it at any time.
  if (haveSlots) CopyViewsToFrameBlock(queue, slots);
  PublishFrameBlockWithCameras(queue, nullptr, true, clear);
}
