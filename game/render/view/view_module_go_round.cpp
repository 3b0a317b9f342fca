/*
 * Swings a camera round a fixed point for a limited number of ticks. Enter saves the pose, and in
 * one case the lens, before it computes the starting eye and target; Apply orbits the eye about
 * the target until the ticks run out and then requests kind 0 for the slot. Leave relies on what
 * Enter saved: kind 8 puts back the lens alone, while the other kind puts back the eye and target.
 */
#include "game/render/view/view_module_go_round.h"

#include <cmath>

#include "engine/core/math/vector_rotation.h"
#include "game/actor/core/act_module_action_base.h"
#include "game/actor/core/actor_manager.h"
#include "game/actor/core/actor_queries.h"
#include "game/battle/mode/game_mode_state.h"
#include "game/render/view/view_module_helpers.h"
#include "game/render/view/view_module_slots.h"
#include "game/render/view/view_services.h"

namespace {

constexpr float kGoRoundTicks = 100.0f;
// A hundred steps of this size add up to 2 pi, one full circle.
constexpr float kGoRoundAngleStep = 0.0628318563f;  // 3.6 degrees
// The linked two-player battle keeps its split screen through the turn.
constexpr uint32_t kLinkedBattleFlag = 0x800000;

}  // namespace

void CViewModuleGoRound::Enter(uint8_t) {
  if (camera == nullptr) return;
  // Saved before anything below moves the camera, since ResetCamera replaces the pose and Leave
  // may need this one.
  previousTarget = camera->params.target;
  previousEye = camera->params.eye;
  angleStep = kGoRoundAngleStep;
  ticksLeft = kGoRoundTicks;
  distancePreset = 0;
  const ViewServices& services = GetViewServices();
  if (kind == 8 && !TestGameModeFlags(kLinkedBattleFlag, 0) && services.focusActorPlayerIndex() == 1 &&
      camera->fullHeight == 0) {
    savedLens = CameraLens{camera->fieldOfViewDegrees, camera->params.nearPlane, camera->params.farPlane,
                           camera->viewport[0],        camera->viewport[1],      camera->viewport[2],
                           camera->viewport[3]};
    // Leave restores the lens on this mark alone, so a turn that never took the whole screen
    // leaves the lens untouched.
    lensSaved = 1;
    ResetCamera(camera, nullptr);
  }
  // The pose from before the reset: the reset's own pose looks at the world
  // origin, which a turn without a living focus actor would circle.
  hxgl::S_VECTOR4 target = previousTarget;
  hxgl::S_VECTOR4 eye = previousEye;
  float distance = GetViewDistancePreset(distancePreset).minDistance;
  if (kind == 8) {
    // The low 24 bits of the handle are the actor's id.
    const uint32_t handle = static_cast<uint32_t>(services.focusActorHandle(slot));
    const int32_t focused = static_cast<int32_t>(handle & 0xffffff);
    if (IsActorHandleAlive(handle) && focused < 150) {
      const hxgl::S_VECTOR4 player = services.boundActorPosition(slot);
      const hxgl::S_VECTOR4 other = *GetActorPosition(focused);
      target = {(player.x + other.x) * 0.5f, (player.y + other.y) * 0.5f + 90.0f, (player.z + other.z) * 0.5f,
                1.0f};
      const float dx = other.x - player.x;
      const float dy = other.y - player.y;
      const float dz = other.z - player.z;
      const float half = std::sqrt(dx * dx + dy * dy + dz * dz) * 0.5f;
      // The two cases meet where the preset distance equals half the gap. With a preset of 300,
      // actors 400 apart give 200 + 300 = 500, and actors 1000 apart give 1000.
      distance = distance > half ? half + distance : 2.0f * half;
    }
    // From behind the player, along its facing.
    const hxgl::S_VECTOR4 back{0.0f, 0.0f, -distance, 0.0f};
    hxgl::S_VECTOR4 offset;
    RotateVectorAboutY(&offset, &back, services.boundActorRotation(slot).y);
    eye = {target.x + offset.x, target.y + offset.y, target.z + offset.z, target.w};
  } else {
    target = services.actorAnchorPoint(slot);
  }
  SetCameraPose(this, eye, target);
}

void CViewModuleGoRound::Apply() {
  if (camera == nullptr) return;
  const float step = FrameStep();
  // At a frame step of 1 the count falls from 100 to 1 over 99 orbiting calls; the hundredth call
  // does not orbit but requests the follow camera.
  if (ticksLeft > step) {
    ticksLeft -= step;
    // A copy, so that the pivot stays put while OrbitCamera works on the camera.
    const hxgl::S_VECTOR4 pivot = camera->params.target;
    OrbitCamera(this, &pivot, angleStep, 0.0f);
    return;
  }
  ticksLeft = 0.0f;
  RequestViewModule(GetViewModuleSlots(), slot, 0, 1);
}

void CViewModuleGoRound::Commit() {
  if (camera != nullptr) camera->UpdateMatrices(0);
}

void CViewModuleGoRound::Leave() {
  if (camera == nullptr) return;
  if (kind == 8) {
    // The camera keeps its pose; the old lens comes back with the next
    // reset of the active cameras.
    if (!TestGameModeFlags(kLinkedBattleFlag, 0) && slot == 0 && lensSaved != 0) {
      camera->SetLens(savedLens);
      lensSaved = 0;
    }
    return;
  }
  SetCameraPose(this, previousEye, previousTarget);
}

bool CViewModuleGoRound::IsNearTarget(const hxgl::S_VECTOR4* point, float value, int32_t id) {
  if (kind != 8 || camera == nullptr) return false;
  if (id < 150 && QueryActorActionState(id, 0x24)) return false;
  const hxgl::S_VECTOR4& target = camera->params.target;
  return HorizontalDistance(&target, point) <= HorizontalDistance(&target, &camera->params.eye) + value;
}

void RequestGoRoundView(ViewModuleSlots* slots, int32_t slot) {
  RequestViewModule(slots, slot, 8, 1);
  if (GetViewServices().battleHasSecondPlayer()) RequestViewModule(slots, 1, 0, 1);
}

void RequestGoRoundAnchorView(ViewModuleSlots* slots, int32_t slot) { RequestViewModule(slots, slot, 9, 1); }
