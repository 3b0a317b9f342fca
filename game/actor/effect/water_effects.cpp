/*
 * Turns an actor's wading and airborne states into water effects at the stage surface.
 * MirrorWaterStates has to run before UpdateWaterEffects, because leaving the water shows only in
 * the difference between the flags of the previous call and the action's present state. The
 * caller's water height carries the last surface from one call to the next and is what places the
 * leaving splash.
 */
#include "game/actor/effect/water_effects.h"

#include <cmath>

#include "engine/core/math/math_constants.h"
#include "engine/core/math/vector4.h"
#include "engine/core/shared_random.h"
#include "game/actor/core/act_data.h"
#include "game/actor/core/act_module_action_base.h"
#include "game/actor/core/act_module_position_base.h"
#include "game/actor/core/act_module_status_base.h"
#include "game/actor/core/actor_queries.h"

namespace {

constexpr int32_t kStateWading = 0;
constexpr int32_t kStateAirborne = 3;
constexpr int32_t kStateMoving = 12;
constexpr int32_t kStateNoWater = 15;
constexpr float kWaterPointAhead = 50.0f;
constexpr float kSprayDistance = 50.0f;
constexpr float kSprayHeight = 10.0f;  // +-5 about the surface

CActDataBase* ActorOf(CActModuleEffectBase* module) {
  return module->status != nullptr ? module->status->owner : nullptr;
}

// Whether the motion frame reached a new whole frame divisible by `every`.
bool NewFrameDivisibleBy(const CActModuleActionBase* action, int32_t every) {
  // True once per whole frame: with `every` 6, time 6.2 and step 0.5 go from 5 to 6 and pass,
  // while 6.7 stays within 6 and fails. A step that jumps over a multiple misses it: time 7.1 with
  // step 1.5 goes from 5 to 7.
  const float now = std::floor(action->actionTime);
  const float before = std::floor(action->actionTime - action->frameStep);
  if (!(now > before) || !(now >= 0.0f)) return false;
  return static_cast<int64_t>(now) % every == 0;
}

void PlayAt(CActModuleEffectBase* module, int32_t id, const hxgl::S_VECTOR4& point,
            const hxgl::S_VECTOR4& angles) {
  module->SpawnEffect(id, &point, &angles, nullptr, -1, 1.0f);
}

}  // namespace

WaterStates MirrorWaterStates(CActModuleEffectBase* module, uint32_t* flags) {
  WaterStates states;
  CActDataBase* actor = ActorOf(module);
  if (actor == nullptr) return states;
  CActModuleActionBase* action = actor->GetAction();
  const bool airborne = action->TestActionState(kStateAirborne);
  const bool wading = action->TestActionState(kStateWading);
  // Has to be read before the flags are rewritten below, while they still hold the previous call's
  // wading state.
  states.leftWater = (*flags & kEffectFlagWading) != 0 && !wading;
  *flags = airborne ? (*flags | kEffectFlagAirborne) : (*flags & ~kEffectFlagAirborne);
  *flags = wading ? (*flags | kEffectFlagWading) : (*flags & ~kEffectFlagWading);
  // In the air wins when both states hold, which is how the airborne effect can play on a wading
  // actor.
  states.mode = airborne ? 1 : wading ? 2 : 0;
  return states;
}

void UpdateWaterEffects(CActModuleEffectBase* module, float* waterHeight, const WaterStates& states) {
  CActDataBase* actor = ActorOf(module);
  if (actor == nullptr) return;
  CActModuleActionBase* action = actor->GetAction();
  if (action->TestActionState(kStateNoWater)) return;
  CActModulePositionBase* position = actor->GetPosition();
  const hxgl::S_VECTOR4 angles = position->Rotation;

  // The splash goes at the actor's present x and z but at the surface height stored while it
  // waded. Setting the height back to -1 afterwards means another splash needs a new wading step
  // first.
  if (states.leftWater && *waterHeight >= 0.0f) {
    hxgl::S_VECTOR4 point = position->Position;
    point.y = *waterHeight;
    PlayAt(module, kWaterEffectLeave, point, angles);
    *waterHeight = -1.0f;
  }
  if (!action->TestActionState(kStateWading)) return;

  // The surface is the stage grid's height at the actor; the wake sits
  // ahead of it in its facing.
  const float surface = position->GetGridHeight();
  const hxgl::S_VECTOR4 facing = FacingOfYaw(position->Rotation.y);
  // With a facing of (0, 0, 1), an actor at x 10, z 20 gets the point x 10, z 70.
  const hxgl::S_VECTOR4 waterPoint{position->Position.x + facing.x * kWaterPointAhead, surface,
                                   position->Position.z + facing.z * kWaterPointAhead, 1.0f};
  *waterHeight = surface;
  if (states.mode == 0 || states.mode == 1) {
    PlayAt(module, states.mode == 0 ? kWaterEffectLeave : kWaterEffectAirborne, waterPoint, angles);
  }

  if (action->TestActionState(kStateMoving)) {
    if (!NewFrameDivisibleBy(action, 6)) return;
    hxgl::S_VECTOR4 at = position->Position;
    at.y = surface;
    PlayAt(module, kWaterEffectMoving, at, angles);
    // The draws are made only on frames that passed the test above, in the order chance,
    // direction, height; another order would give other results from the same seed.
    if (RandomPercent(10)) {
      const hxgl::S_VECTOR4 away = FacingOfYaw(RandomFloat(hxgl::kTwoPi));
      const hxgl::S_VECTOR4 spray{at.x + away.x * kSprayDistance, surface + RandomFloatSigned(kSprayHeight),
                                  at.z + away.z * kSprayDistance, 1.0f};
      PlayAt(module, kWaterEffectSpray, spray, angles);
    }
  } else if (NewFrameDivisibleBy(action, 30)) {
    // Standing still, the effect comes every 30 frames instead of 6, and at the point ahead
    // instead of at the actor.
    PlayAt(module, kWaterEffectStill, waterPoint, angles);
  }
}
