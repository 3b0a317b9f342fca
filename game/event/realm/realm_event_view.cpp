/*
 * Switches the first camera and the player views between an event's whole picture and normal play.
 * PrepareEventScreen and RestorePlayerView size camera slot 0 through one helper: the first asks
 * for full height, the second lets the split-screen flags choose. Nothing is saved on the way in,
 * so the restore works out each side's view from the current flags, actors and weapon state, and
 * places the camera last.
 */
#include "game/event/realm/realm_event_view.h"

#include <cstdint>

#include "game/actor/core/actor_manager.h"
#include "game/actor/core/actor_queries.h"
#include "game/battle/mode/game_mode_state.h"
#include "game/event/demo/demo_step_helpers.h"
#include "game/render/frame/render_frame_services.h"
#include "game/render/manager/render_mgr.h"
#include "game/render/view/camera_view.h"
#include "game/render/view/view_module_slots.h"
#include "game/render/view/view_services.h"

namespace {

// Game-mode flags: the split screen (first word 1 unless 0x800000 is
// also set) and the second word's event screens.
constexpr uint32_t kModeSplitScreen = 0x1;
constexpr uint32_t kModeSplitScreenOff = 0x800000;
constexpr uint32_t kModeBEventScreens = kModeBDemoRun | kModeBDemoFrame;
// View kinds of a side: the game's own camera and the siege-weapon view.
constexpr int32_t kViewGameCamera = 0;
constexpr int32_t kViewSiegeWeapon = 3;
constexpr float kBehindRaise = 1000.0f;

// The first camera over the whole picture height, or its upper half.
void SetFirstCameraHeight(bool half) {
  RenderMgr* manager = GetRenderMgr();
  if (manager == nullptr) return;
  int32_t width = 0;
  int32_t height = 0;
  GetRenderFrameServices().renderSize(&width, &height);
  CView& camera = manager->cameraSlots[0];
  // Starts from a copy of the current lens so that fields not set here keep their values. A 1920
  // by 1080 render size gives a height of 540 for the half picture and 1080 for the whole.
  CameraLens lens = camera.lens;
  lens.x = 0.0f;
  lens.y = 0.0f;
  lens.width = static_cast<float>(width);
  lens.height = half ? static_cast<float>(height) / 2.0f : static_cast<float>(height);
  camera.SetLens(lens);
  camera.fullHeight = half ? 0 : 1;
}

bool SideActorExists(int32_t side) { return ActorAtIndex(GetActorManager(), GetPlayerActorIndex(side)) != nullptr; }

}  // namespace

bool IsEventSplitScreen() {
  return TestGameModeFlags(kModeSplitScreen, 0) && !TestGameModeFlags(kModeSplitScreenOff, 0);
}

void PrepareEventScreen() {
  if (IsEventSplitScreen()) {
    if (ViewModuleSlots* slots = GetViewModuleSlots()) slots->pendingKind[0] = -1;
  }
  SetFirstCameraHeight(false);
}

void RestorePlayerView(const hxgl::S_VECTOR4* position) {
  SetFirstCameraHeight(IsEventSplitScreen());
  if (ViewModuleSlots* slots = GetViewModuleSlots()) {
    const int32_t weapon = GetViewServices().listedWeaponState();
    const bool weaponView = weapon >= 0 && weapon <= 3;
    for (int32_t side = 0; side < kViewModuleSlotCount; ++side) {
      // Without an active second view the loop ends here, so only side 0 gets a request.
      if (side == 1 && !IsSplitViewActive(1)) break;
      if (SideActorExists(side) && weaponView) {
        RequestViewModule(slots, side, kViewSiegeWeapon, 1);
      } else {
        RequestViewModule(slots, side, kViewGameCamera, 0);
      }
    }
  }
  if (TestGameModeFlags(kModeRealmEventPlayer, kModeBEventScreens)) return;
  // Needed even when a position is given, because the facing below is still read from side 0's
  // actor.
  if (!SideActorExists(0)) return;
  // A copy, so the raise changes neither the caller's position nor the actor's.
  hxgl::S_VECTOR4 target = position != nullptr ? *position : *GetBoundActorPosition(0);
  target.y += kBehindRaise;
  PlaceCameraBehind(0, target, GetBoundActorDirection(0));
}
