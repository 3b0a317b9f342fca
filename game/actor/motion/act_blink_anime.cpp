/*
 * Drives a repeating open, closing, opening cycle from one timer. Bind starts it for a model with
 * a supported eye rig, Step moves the timer and at most one phase per call, and Apply turns the
 * current closure into the same offset on both eyelid bones. Time left over at a phase change is
 * carried into the next phase.
 */
#include "game/actor/motion/act_blink_anime.h"

#include "engine/core/shared_random.h"
#include "game/actor/core/act_module_model_base.h"
#include "game/actor/skeleton/bone_operation_list.h"
#include "game/battle/mode/game_mode_state.h"

namespace {

constexpr float kTimerWrap = 2160000.0f;
constexpr float kEyelidTravel = static_cast<float>(-1.5777820348739624);

// The fixed game modes (0x20, 0x40) make every blink alike.
bool BlinkTimingFixed() { return TestGameModeFlags(0x60, 0); }

}  // namespace

void CActBoneAnimationBase::AdvanceTimer(float dt) {
  if (index != 0) return;
  if (kTimerWrap - dt > timer) {
    timer += dt;
  } else {
    timer = 0.0f;
  }
}

void CActBlinkAnime::Reset() {
  CActBoneAnimationBase::Reset();
  phase = -1;
  phaseDuration = 0.0f;
}

void CActBlinkAnime::Bind(CActModuleModelBase* model) {
  kind = model != nullptr ? model->GetSpareId() : -1;
  if (kind >= 0 && kind <= 2) {
    index = 0;
    NextBlinkPhase(true);
  } else {
    Reset();
  }
}

void CActBlinkAnime::Step(float dt) {
  AdvanceTimer(dt);
  // Step only while IsActive: after Reset the timer stands still, but a phaseDuration of 0 passes
  // this test and would draw a random wait.
  if (phaseDuration <= timer) {
    timer -= phaseDuration;
    NextBlinkPhase(false);
  }
}

void CActBlinkAnime::NextBlinkPhase(bool restart) {
  if (restart) {
    phase = kOpen;
    timer = BlinkTimingFixed() ? 90.0f : static_cast<float>(RandomInt(180));
  } else {
    // Adding 4 steps the cycle 0, 1, 2, 0 and also takes the reset value -1 to kOpen.
    phase = (phase + 4) % 3;
  }
  if (phase == kOpen) {
    const int32_t r = BlinkTimingFixed() ? 0 : static_cast<int32_t>(RandomInt(10)) - 5;
    phaseDuration = 180.0f + 10.0f * static_cast<float>(r);
  } else {
    phaseDuration = 8.0f;
  }
  if (phaseDuration < 0.0f) phaseDuration = 0.0f;
}

float CActBlinkAnime::BlinkClosure() const {
  float closure = 0.0f;
  // The factor 0.125 is one over the 8-frame phaseDuration, so the two must change together.
  if (phase == kClosing) closure = timer * 0.125f;
  if (phase == kOpening) closure = 1.0f - timer * 0.125f;
  return closure < 0.0f ? 0.0f : (closure > 1.0f ? 1.0f : closure);
}

void CActBlinkAnime::EyelidVector(hxgl::S_VECTOR4* out) const {
  const float c = BlinkClosure();
  *out = hxgl::S_VECTOR4{0.0f * c, kEyelidTravel * c, 0.0f * c, 0.0f * c};
}

void CActBlinkAnime::Apply(ActorBoneOpList* list) {
  if (phase == kOpen) return;
  static constexpr int32_t kEyelids[3][2] = {{63, 72}, {61, 62}, {65, 73}};
  // After Reset phase is -1, not kOpen, so this test is what stops an unbound blink from indexing
  // the table with -1.
  if (kind < 0 || kind > 2) return;
  hxgl::S_VECTOR4 v;
  EyelidVector(&v);
  AppendBoneOperation(list, v, kEyelids[kind][0], kBoneOpAddVector);
  AppendBoneOperation(list, v, kEyelids[kind][1], kBoneOpAddVector);
}
