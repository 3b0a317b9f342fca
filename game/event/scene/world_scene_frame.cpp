#include "game/event/scene/world_scene_frame.h"

#include "engine/core/pad_state_block.h"
#include "engine/gfx/dx9_graphics_device.h"
#include "game/app/game_system.h"
#include "game/app/render_systems.h"
#include "game/app/scene_common.h"
#include "game/app/scene_main.h"
#include "game/app/scene_render_systems.h"
#include "game/battle/scene/battle_data_setup.h"
#include "game/event/realm/realm_event_player.h"
#include "game/event/scene/demo_system.h"
#include "game/render/frame/render_queue.h"
#include "game/ui/loading_windows.h"

namespace {

// The loading window's gauge once the last job has finished, in quarters.
constexpr int32_t kLoadingQuartersFull = 4;

}  // namespace

void SetUpWorldSceneFrame(CSceneMain* frame, BackReadJob firstLoad, uint32_t priority) {
  SetupSceneCommon(frame);
  if (BattleDataBlock* block = AllocBattleData()) SetupBattleData(block);
  RequestBackRead(0, firstLoad, nullptr, priority);
}

void StartWorldSceneFrame(CSceneMain* frame) {
  frame->StartCommon();
  if (const GameSystem* system = GetGameSystem(); system == nullptr || !system->IsQuitting()) {
    frame->BuildRenderResources();
  }
  if (DemoSystem::IsDemoType12ActiveOrKind014()) return;
  if (PadStateBlock* pads = GetPadStateBlock()) SetBindingsEnabled(pads, 1);
}

void ReleaseWorldSceneFrame() {
  if (hxgl::CDX9GraphicsDevice* device = hxgl::GetGraphicsDevice()) device->ReleaseBoundObjects();
  if (RenderQueue* queue = GetRenderQueue()) queue->ResetDrawItems();
  ReleaseWorldSystems();
  ReleaseBattleDataBlock(true);
  CSceneMain::ReleaseCommon();
  ReleaseSceneRenderSystems();
}

bool EndLoadBehindLoadingWindow(CFrame* frame, BackReadJob job, int32_t missingCode) {
  const uint32_t state = GetBackReadResult(0, job);
  if (state == kBackReadFree) {
    frame->resultCode.store(missingCode);
    // Left showing, the window would outlive the frame: the next scene
    // would take it as already up and never put it in its own slots.
    if (GetLoadingWindow() != nullptr) HideLoadingWindow();
    return false;
  }
  if (state != kBackReadDone) return false;
  SetLoadingProgress(kLoadingQuartersFull);
  // The player (or the window itself) closes the loading window.
  if (IsLoadingShown() && GetLoadingWinState().closing == 0) return false;
  // Closing the wait cursor's record gives the message owner it saved back
  // to the frame; a realm event that keeps the owner takes it over instead.
  if (!DemoSystem::IsDemoType12ActiveOrKind014()) frame->HideInfoIndicator(false);
  if (GetLoadingWindow() != nullptr) HideLoadingWindow();
  return true;
}

void StepWorldSceneFrame(CSceneMain* frame) {
  // The record states in which the playing frame gives the owner back.
  constexpr uint32_t kOwnerReturnStates =
      (1u << 1) | (1u << 3) | (1u << 4) | (1u << 5) | (1u << 7) | (1u << 8) | (1u << 10) | (1u << 11);
  const int32_t ownerState = frame->infoIndicator.state;
  const int32_t realmState = gDemoRequest != nullptr ? gDemoRequest->state : kRealmEventIdle;
  const bool ownerWaits = ownerState >= 0 && ownerState < 32 && (kOwnerReturnStates & (1u << ownerState)) != 0;
  // The realm player keeps the owner while it waits for its loader or
  // after a scene switch; a starting event keeps it too.
  if (ownerWaits && !DemoSystem::IsDemoType12ActiveOrKind41213() && realmState != kRealmEventWaitLoader &&
      realmState != kRealmEventWaitAfterSwitch) {
    frame->HideInfoIndicator(false);
  }
  SceneWorldStep(frame);
}
