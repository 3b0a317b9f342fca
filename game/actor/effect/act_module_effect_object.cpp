/*
 * Carries one effect along with a moving object and plays a one-off splash where it drops through
 * water. StartObjectEffect records the effect id and spawns it, Update moves it to the owner's
 * current place and angles, and Stop ends it. They share runningEffect, where -1 means idle;
 * PlayWaterSplash touches none of that state.
 */
#include "game/actor/effect/act_module_effect_object.h"

#include <cmath>

#include "engine/core/math/matrix44.h"
#include "game/actor/core/act_data.h"
#include "game/actor/core/act_module_model_base.h"
#include "game/actor/core/act_module_position_base.h"
#include "game/actor/core/act_module_status_base.h"
#include "game/actor/core/actor_services.h"

namespace {

constexpr int32_t kLastAttach = 7;

}  // namespace

// The destructor out of line keeps the class's virtual table in this file.
CActModuleEffectObject::~CActModuleEffectObject() = default;

void CActModuleEffectObject::Stop() {
  if (runningEffect != -1) {
    // StopObjectEffect reads runningEffect, so the id may be reset only after this call.
    StopObjectEffect();
    runningEffect = -1;
    runningAttach = -1;
  }
  CActModuleEffectBase::Stop();
}

void CActModuleEffectObject::Update() {
  if (runningEffect == -1 || status == nullptr || status->owner == nullptr) return;
  CActModulePositionBase* position = status->owner->GetPosition();
  MoveEffect(runningEffect, &position->Position, &position->Rotation);
}

void CActModuleEffectObject::StartObjectEffect(int32_t effectNumber, CActModulePositionBase* position, bool, int32_t,
                                               int32_t, float scale, int32_t attach) {
  runningEffect = effectNumber;
  // An attach value outside 0..7 is stored as -1: 7 is kept, 8 is not.
  runningAttach = attach >= 0 && attach <= kLastAttach ? attach : -1;
  if (effectNumber == -1 || position == nullptr) return;
  CActModuleModelBase* model = status != nullptr && status->owner != nullptr ? status->owner->GetModel() : nullptr;
  // A refused request leaves nothing running under the id: the moves and
  // the stop then find no entry of the owner's.
  SpawnEffect(effectNumber, &position->Position, &position->Rotation, model, -1, scale);
}

void CActModuleEffectObject::StopObjectEffect() { StopEffect(runningEffect, 1); }

bool CActModuleEffectObject::PlayWaterSplash(const hxgl::S_VECTOR4& previous, const hxgl::S_VECTOR4& current) {
  const float water = GetActorServices().stageGridHeightAt(&current);
  // The drop must be strict, which also keeps the divisor below from being zero. An object already
  // at or under the surface fails the first test, so one crossing splashes once.
  if (!(previous.y > water && current.y <= water && current.y < previous.y)) return false;
  // Fraction of the step at which the surface is met: falling from y 30 to -10 through water at 0
  // gives -30 / -40 = 0.75.
  const float t = (water - previous.y) / (current.y - previous.y);
  const hxgl::S_VECTOR4 at{previous.x + (current.x - previous.x) * t, water, previous.z + (current.z - previous.z) * t,
                           1.0f};
  // Heading h turns (0, 0, 1) to (sin h, 0, cos h): the horizontal travel.
  const hxgl::S_VECTOR4 angles{0.0f, std::atan2(current.x - previous.x, current.z - previous.z), 0.0f, 0.0f};
  hxgl::S_MATRIX44 placement;
  hxgl::MatrixFromEulerPosUnscaled(&placement, &at, &angles);
  GetActorServices().playEffectOnce(kObjectSplashEffect, &placement);
  return true;
}
