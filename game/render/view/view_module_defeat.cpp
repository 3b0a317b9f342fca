/*
 * Picks a clear camera spot near a player and a chosen actor, holds a short close-up there and
 * then gives the slot back. CanShowDefeatView stores the actor's handle in the slot's
 * defeatTarget, and Enter, IsNearTarget and the helpers read it from there until Leave sets it to
 * -1. The free position is searched twice, once to decide on the request and again in Enter,
 * because the camera and actors may have moved in between. Apply advances ticks, which also limits
 * the slow motion in Update.
 */
#include "game/render/view/view_module_defeat.h"

#include <cmath>

#include "engine/core/math/math_constants.h"
#include "engine/core/math/vector_rotation.h"
#include "game/actor/core/actor_manager.h"
#include "game/actor/core/actor_queries.h"
#include "game/render/view/camera_view.h"
#include "game/render/view/view_module_helpers.h"
#include "game/render/view/view_module_slots.h"
#include "game/render/view/view_services.h"

namespace {

constexpr float kDefeatSlowTicks = 40.0f;
constexpr float kDefeatMaxPairDistance = 900.0f;
constexpr float kDefeatEyeDistance = 500.0f;
// 54.46 and 125.54 degrees off the player-target line.
constexpr float kDefeatNearTurn = 0.95054686f;
// Pi minus the near turn, so the two angles mirror each other across the perpendicular to the
// line.
constexpr float kDefeatFarTurn = 2.1910458f;
constexpr float kQuarterTurn = hxgl::kPi / 2.0f;
// The follow of the player's movement damps steps below 15 units a tick.
constexpr float kDefeatFollowDeadZone = 15.0f;
// The detail scale is 1 at this eye-target distance.
constexpr float kDefeatDetailDistance = 220.0f;

// The offset has no height and turns about Y, so the candidate stays level with `base`.
hxgl::S_VECTOR4 Candidate(const hxgl::S_VECTOR4& base, float angle) {
  const hxgl::S_VECTOR4 ahead{0.0f, 0.0f, kDefeatEyeDistance, 0.0f};
  hxgl::S_VECTOR4 offset;
  RotateVectorAboutY(&offset, &ahead, angle);
  return {base.x + offset.x, base.y + offset.y, base.z + offset.z, base.w};
}

int32_t DefeatTarget(int32_t slot) {
  const ViewModuleSlots* slots = GetViewModuleSlots();
  return slots != nullptr && slot >= 0 && slot < kViewModuleSlotCount ? slots->defeatTarget[slot] : -1;
}

bool IsDefeatTargetAlive(int32_t slot) {
  const int32_t handle = DefeatTarget(slot);
  return handle != -1 && IsActorHandleAlive(static_cast<uint32_t>(handle));
}

// Call only after IsDefeatTargetAlive: the result is dereferenced unchecked, and a slot without a
// target would pass on -1 as a handle.
const hxgl::S_VECTOR4& DefeatTargetAnchor(int32_t slot) {
  return *GetHandleActorAnchorPoint(static_cast<uint32_t>(DefeatTarget(slot)));
}

bool IsBlocked(const hxgl::S_VECTOR4& from, const hxgl::S_VECTOR4& to) {
  hxgl::S_VECTOR4 hit{};
  hxgl::S_VECTOR4 normal{};
  return CastCameraRay(&from, &to, &hit, &normal, 0.0f) || TraceCameraWalls(&from, &to, &hit, &normal, 0.0f);
}

}  // namespace

// Compares the headings from the player to the eye and to the target. An eye within a quarter turn
// of the target's heading gets a spot past the target, otherwise one behind the player. With the
// near turn that is about 291 units beyond the target and 407 to the side; the far turn gives the
// same offsets behind the player. `out` is written only on success.
bool FindDefeatCameraPosition(const hxgl::S_VECTOR4& eye, const hxgl::S_VECTOR4& player,
                              const hxgl::S_VECTOR4& target, hxgl::S_VECTOR4* out) {
  const float tx = target.x - player.x;
  const float ty = target.y - player.y;
  const float tz = target.z - player.z;
  if (std::sqrt(tx * tx + ty * ty + tz * tz) > kDefeatMaxPairDistance) return false;
  const float a = std::atan2(tx, tz);
  const float b = std::atan2(eye.x - player.x, eye.z - player.z);
  const float d = WrapViewAngle(b - a);
  float turn;
  if (d > kQuarterTurn) {
    turn = kDefeatFarTurn;
  } else if (d > 0.0f) {
    turn = kDefeatNearTurn;
  } else if (d > -kQuarterTurn) {
    turn = -kDefeatNearTurn;
  } else {
    turn = -kDefeatFarTurn;
  }
  const hxgl::S_VECTOR4& base = std::fabs(d) < kQuarterTurn ? target : player;
  hxgl::S_VECTOR4 candidate = Candidate(base, a + turn);
  if (!IsEyeClear(&candidate, &player)) {
    // The second try mirrors the turn across the line but keeps the same base.
    candidate = Candidate(base, a - turn);
    if (!IsEyeClear(&candidate, &player)) return false;
  }
  *out = candidate;
  return true;
}

bool CanShowDefeatView(ViewModuleSlots* slots, int32_t slot, int32_t id) {
  if (slots == nullptr || slot < 0 || slot >= kViewModuleSlotCount) return false;
  const CViewModuleBase* module = slots->active[slot];
  if (module == nullptr || module->kind != 0 || module->camera == nullptr) return false;
  const ViewServices& services = GetViewServices();
  if (services.actorActionAnswers(slot, 0x10)) return false;
  // The old target is dropped before the id is checked, so a bad id leaves the slot with none.
  slots->defeatTarget[slot] = -1;
  if (id < 0 || id >= 150) return false;
  uint32_t handle = 0;
  if (!MakeActorHandle(id, &handle)) return false;
  // Stored ahead of the last two checks, so the handle stays in the slot even when they answer
  // false.
  slots->defeatTarget[slot] = static_cast<int32_t>(handle);
  if (!IsActorHandleAlive(handle)) return false;
  hxgl::S_VECTOR4 position;
  return FindDefeatCameraPosition(module->camera->params.eye, services.actorAnchorPoint(slot),
                                  *GetHandleActorAnchorPoint(handle), &position);
}

bool RequestDefeatView(ViewModuleSlots* slots, int32_t slot, int32_t id) {
  if (!CanShowDefeatView(slots, slot, id)) return false;
  RequestViewModule(slots, slot, slot == 0 ? 6 : 7, 1);
  return true;
}

void CViewModuleDefeat::Enter(uint8_t) {
  // Starting at the full count makes every early return below end the view at its first Apply;
  // only a found position sets it to 0.
  ticks = kDefeatViewTicks;
  if (camera == nullptr) return;
  // Saved ahead of the other early returns, since Leave puts this pose back however Enter went.
  savedEye = camera->params.eye;
  savedTarget = camera->params.target;
  if (!IsDefeatTargetAlive(slot)) return;
  const ViewServices& services = GetViewServices();
  const hxgl::S_VECTOR4 player = services.actorAnchorPoint(slot);
  const hxgl::S_VECTOR4 target = DefeatTargetAnchor(slot);
  hxgl::S_VECTOR4 eye;
  // Without a free position the close-up ends at its first Apply.
  if (!FindDefeatCameraPosition(camera->params.eye, player, target, &eye)) return;
  playerAnchor = player;
  ticks = 0.0f;
  const hxgl::S_VECTOR4 look{target.x * 0.35f + player.x * 0.65f, target.y * 0.35f + player.y * 0.65f,
                             target.z * 0.35f + player.z * 0.65f, 1.0f};
  SetCameraPose(this, eye, look);
  if (services.postEffectsBuilt()) services.setViewActiveTechnique(slot, 1);
  // Measured after the new pose is set; an eye 440 units from its target gives 2.
  camera->params.further = camera->GetTargetDistance() / kDefeatDetailDistance;
}

void CViewModuleDefeat::Update() {
  if (kind == 6 && ticks < kDefeatSlowTicks) GetViewServices().scaleActorTimeScale(0.5f);
}

void CViewModuleDefeat::Apply() {
  if (camera == nullptr) return;
  // Tested before ticks advances: at a step of 1 the camera follows for 80 calls and the 81st ends
  // the view, unless something blocks it earlier.
  bool ended = ticks >= kDefeatViewTicks;
  if (!ended) {
    const float step = FrameStep();
    ticks += step;
    // Follow the player: small steps are damped quadratically.
    const hxgl::S_VECTOR4 now = GetViewServices().actorAnchorPoint(slot);
    float dx = now.x - playerAnchor.x;
    float dy = now.y - playerAnchor.y;
    float dz = now.z - playerAnchor.z;
    const float length = std::sqrt(dx * dx + dy * dy + dz * dz);
    const float deadZone = kDefeatFollowDeadZone * step;
    // At step 1 a move of 7.5 units is scaled by 0.25 to 1.875. A step of 0 makes the zone 0, so
    // this branch is skipped and nothing divides by it.
    if (length < deadZone) {
      const float k = (length / deadZone) * (length / deadZone);
      dx *= k;
      dy *= k;
      dz *= k;
    }
    // Takes the full new position even after damping, so the held-back part of a small move is
    // dropped and not caught up later.
    playerAnchor = now;
    hxgl::S_VECTOR4 eye = camera->params.eye;
    hxgl::S_VECTOR4 target = camera->params.target;
    eye = {eye.x + dx, eye.y + dy, eye.z + dz, eye.w};
    target = {target.x + dx, target.y + dy, target.z + dz, target.w};
    RaiseAboveTerrain(&eye);
    SetCameraPose(this, eye, target);
    // The pose to return to moves by the same damped step, so it keeps its place relative to the
    // close-up.
    savedEye = {savedEye.x + dx, savedEye.y + dy, savedEye.z + dz, savedEye.w};
    savedTarget = {savedTarget.x + dx, savedTarget.y + dy, savedTarget.z + dz, savedTarget.w};
    // Anything between the look point and the moved eye ends the view early.
    ended = IsBlocked(target, eye);
  }
  if (!ended) return;
  RaiseAboveTerrain(&savedEye);
  ReturnToPreviousView(GetViewModuleSlots(), slot);
}

void CViewModuleDefeat::Commit() {
  if (camera != nullptr) camera->UpdateMatrices(0);
}

void CViewModuleDefeat::Leave() {
  const ViewServices& services = GetViewServices();
  // The technique must be read before it is set to 0 below, or the adaptation would never be
  // reset.
  if (services.viewActiveTechnique(slot) == 1) services.resetViewAdaptation(slot);
  services.setViewActiveTechnique(slot, 0);
  SetCameraPose(this, savedEye, savedTarget);
  ViewModuleSlots* slots = GetViewModuleSlots();
  if (slots != nullptr && slot >= 0 && slot < kViewModuleSlotCount) slots->defeatTarget[slot] = -1;
}

bool CViewModuleDefeat::IsNearTarget(const hxgl::S_VECTOR4* point, float, int32_t id) {
  if (camera == nullptr) return false;
  // The low 24 bits of the handle are compared with the id, so 0x03000007 matches 7.
  if (id <= 149 && IsDefeatTargetAlive(slot) && (DefeatTarget(slot) & 0xffffff) == id) return false;
  return HorizontalDistance(&camera->params.eye, point) <= camera->GetTargetDistance();
}
