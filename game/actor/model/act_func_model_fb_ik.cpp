// The full-body IK objects' own steps: the mode, the effector records and
// the world overrides. The solve, the hold and the pool hand-over are the
// solver's.

#include <cmath>
#include <cstdint>

#include "engine/core/math/math_constants.h"
#include "engine/physics/ik/fb_ik_link_tree.h"
#include "game/actor/model/act_func_model_fb_ik_base.h"
#include "game/actor/model/act_func_model_fb_ik_common.h"
#include "game/actor/model/act_func_model_fb_ik_horse.h"
#include "game/actor/model/act_func_model_fb_ik_inter.h"
#include "game/actor/model/act_func_model_fb_ik_player.h"

int32_t FbIkModeOfCharacter(int32_t a) {
  if (a >= 0 && a <= 99) return 0;
  if ((a >= 107 && a <= 122) || (a >= 215 && a <= 222)) return 2;
  return 1;
}

bool CActFuncModelFbIkBase::IsFbIkReady() {
  return setUp != 0 && linkTree != nullptr && linkTree->tree != nullptr && linkTree->tree->links != nullptr &&
         poseA != nullptr && poseC != nullptr && mode >= 0 && mode <= 2;
}

namespace {

void StartFade(int32_t* state, float* fadeLeft, float fadeLength) {
  if (*state != FB_IK_EFFECTOR_IDLE) return;
  *state = FB_IK_EFFECTOR_FADING_IN;
  *fadeLeft = fadeLength;
}

// trunc(v) as a 32-bit whole number. A float beyond its range has no such
// value (the cast alone would be undefined): it stops at the range's ends,
// and a value that is no number is kept as 0.
int32_t TruncatedWord(float v) {
  if (std::isnan(v)) return 0;
  constexpr float kAbove = 2147483648.0f;  // 2^31
  if (v >= kAbove) return INT32_MAX;
  if (v < -kAbove) return INT32_MIN;
  return static_cast<int32_t>(std::trunc(v));
}

void FadeOut(int32_t* state) {
  if (*state != FB_IK_EFFECTOR_IDLE && *state != FB_IK_EFFECTOR_FINISHED) *state = FB_IK_EFFECTOR_FADING_OUT;
}

}  // namespace

void SetFbIkEffectorRecords(uint32_t partMask, const hxgl::S_VECTOR4* target, const hxgl::S_VECTOR4* extra,
                            bool storeZw, FbIkEffectorRecord* reach, FbIkGoalRecord* goal,
                            hxgl::S_VECTOR4 mainGoal[2]) {
  // A set without its target vector has nothing to aim at.
  if (target == nullptr) return;
  const hxgl::S_VECTOR4 noExtra{};
  const hxgl::S_VECTOR4& more = extra != nullptr ? *extra : noExtra;
  if ((partMask & kFbIkMaskReach) != 0) {
    reach->valueA = TruncatedWord(target->x);
    reach->valueB = TruncatedWord(target->y);
    if (storeZw) {
      reach->targetZ = target->z;
      reach->targetW = target->w;
      reach->cleared[0] = 0.0f;
      reach->cleared[1] = 0.0f;
    }
    StartFade(&reach->state, &reach->fadeLeft, reach->fadeLength);
  } else if ((partMask & kFbIkMaskGoal) != 0) {
    goal->target[0] = target->x;
    goal->target[1] = target->y;
    goal->target[2] = target->z;
    StartFade(&goal->state, &goal->fadeLeft, goal->fadeLength);
    goal->extra[0] = more.x;
    goal->extra[1] = more.y;
    goal->cleared[0] = 0.0f;
    goal->cleared[1] = 0.0f;
  } else {
    mainGoal[0] = *target;
    mainGoal[1] = more;
  }
}

void ReleaseFbIkEffectorRecords(uint32_t partMask, int32_t kind, FbIkEffectorRecord* reach, FbIkGoalRecord* goal) {
  if (kind == 8 && (partMask & kFbIkMaskReach) != 0) FadeOut(&reach->state);
  if (kind == 9 && (partMask & kFbIkMaskGoal) != 0) FadeOut(&goal->state);
}

void CopyFbIkGoal(const hxgl::S_VECTOR4* goal, const hxgl::S_VECTOR4* offset, hxgl::S_VECTOR4 out[2]) {
  if (goal != nullptr) out[0] = *goal;
  if (offset != nullptr) out[1] = *offset;
}

// ------------------------------------------------------------------ Common

void CActFuncModelFbIkCommon::FilterPartMask(uint32_t* mask) {
  if ((*mask & kFbIkMaskLook) != 0 && IsGoalInactive()) *mask &= ~kFbIkMaskLook;
  if ((*mask & kFbIkMaskReach) != 0 && reach.state == FB_IK_EFFECTOR_FINISHED) *mask &= ~kFbIkMaskReach;
}

// ------------------------------------------------------------------ Player

void CActFuncModelFbIkPlayer::Release() {
  for (uint8_t& b : block) b = 0;
}

void CActFuncModelFbIkPlayer::ApplyWorldOverride(uint32_t partMask, hxgl::S_MATRIX44* world) {
  if ((partMask & kFbIkMaskPlayerOverride) == 0 || slotState < 1 || slotState > 4) return;
  keptTranslation = hxgl::S_VECTOR4{world->m[3][0], world->m[3][1], world->m[3][2], world->m[3][3]};
  *world = savedWorld;
}

void CActFuncModelFbIkPlayer::FilterPartMask(uint32_t* mask) {
  if (reach.state == FB_IK_EFFECTOR_FINISHED) *mask &= ~kFbIkMaskReach;
  if (slotState == kSlotDone) *mask &= ~kFbIkMaskPlayerOverride;
}

// ------------------------------------------------------------------- Inter

void CActFuncModelFbIkInter::SetFbIkControl(float x) {
  // Two tests, not one and its else: a weight that is no number passes
  // neither and changes nothing.
  const float size = std::fabs(x);
  if (size <= hxgl::kSmallLength) {
    pendingWord = -1;
  } else if (size > hxgl::kSmallLength && pendingWord != 0) {
    pendingWord = 0;
    blendTarget = x;
    blendState = 1;
  }
}

// ------------------------------------------------------------------- Horse

void CActFuncModelFbIkHorse::ApplyWorldOverride(uint32_t partMask, hxgl::S_MATRIX44* world) {
  if ((partMask & kFbIkMaskHorseOverride) == 0) {
    hxgl::MatrixRotateY(&storedWorld, world, hxgl::kPi);
    return;
  }
  hxgl::S_MATRIX44 turned;
  hxgl::MatrixRotateY(&turned, &storedWorld, hxgl::kPi);
  hxgl::S_VECTOR4 angles{};
  hxgl::MatrixToEuler(&angles, &turned);
  angles.x = -angles.x;
  angles.z = -angles.z;
  hxgl::S_MATRIX44 rebuilt;
  MakeEulerRotationMatrix(&rebuilt, &angles);
  for (int32_t c = 0; c < 4; ++c) rebuilt.m[3][c] = world->m[3][c];
  *world = rebuilt;
}
