#include "game/actor/action/mot_node_state_tints.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>

#include "engine/core/math/math_constants.h"
#include "game/actor/action/act_add_state.h"
#include "game/actor/action/act_module_action_mot_node.h"
#include "game/actor/action/f_rate_controller.h"
#include "game/actor/action/mot_node_added_states.h"
#include "game/actor/core/act_module_status_base.h"

// Sections: the preset table, the presets, the four queries.

namespace {

// ------------------------------------------------------------ the preset table

struct TintPreset {
  float colour[3];
  float low;
  float high;
  float period;  // frames; 0: the intensity is `fixed`
  float fixed;
};

// Presets 0..4, 10 and 11 are computed in GetPresetTint; their rows here
// only keep the colour.
constexpr TintPreset kTintPresets[kTintPresetCount] = {
    {{0.2f, 0.2f, 0.2f}, 0.0f, 0.0f, 0.0f, 5.0f},
    {{4.5f, 4.5f, 2.5f}, 0.0f, 0.0f, 0.0f, 2.0f},
    {{0.0f, 0.0f, 0.0f}, 0.0f, 0.0f, 0.0f, 0.0f},
    {{0.5f, 0.1f, 4.0f}, 0.0f, 0.0f, 0.0f, 1.5f},
    {{80.0f, 10.0f, 2.0f}, 0.0f, 0.0f, 0.0f, 0.0f},
    {{35.6f, 100.6f, 65.2f}, 9.0f, 12.0f, 80.0f, 0.0f},
    {{0.0f, 0.0f, 3.0f}, 0.0f, 5.2f, 130.0f, 0.0f},
    {{9.7f, 5.6f, 2.1f}, 2.0f, 5.0f, 20.0f, 0.0f},
    {{4.0f, 5.5f, 10.0f}, 1.0f, 2.0f, 60.0f, 0.0f},
    {{2.1f, 9.7f, 5.6f}, 5.6f, 9.7f, 20.0f, 0.0f},
    {{0.0f, 0.0f, 0.0f}, 0.0f, 0.0f, 0.0f, 0.0f},
    {{7.0f, 10.0f, 60.0f}, 0.0f, 0.0f, 0.0f, 0.0f},
    {{180.0f, 420.0f, 500.0f}, 2.0f, 4.0f, 90.0f, 0.0f},
    {{80.0f, 10.0f, 2.0f}, 9.0f, 12.0f, 80.0f, 0.0f},
    // Its high intensity is below its low one: it pulses downward.
    {{100.0f, 50.0f, 200.0f}, 30.0f, 10.0f, 30.0f, 0.0f},
    {{20.0f, 20.0f, 15.0f}, 5.0f, 10.0f, 30.0f, 0.0f},
    {{0.1f, 0.0f, 2.0f}, 1.0f, 6.0f, 80.0f, 0.0f},
    {{230.0f, 130.0f, 16.0f}, 7.5f, 13.0f, 40.0f, 0.0f},
    {{20.0f, 175.0f, 85.0f}, 7.5f, 13.0f, 40.0f, 0.0f},
};

// The pulse is read on whole frames, so a tint holds still within a frame.
float PulseIntensity(const TintPreset& p, float t) {
  const float phase = std::fmod(std::trunc(t), p.period);
  return p.low + (1.0f - std::sin(hxgl::kTwoPi * phase / p.period)) * 0.5f * (p.high - p.low);
}

void SetTint(float tint[4], const float colour[3], float intensity) {
  tint[0] = colour[0];
  tint[1] = colour[1];
  tint[2] = colour[2];
  tint[3] = intensity;
}

void ZeroTint(float tint[4]) { std::fill(tint, tint + 4, 0.0f); }

}  // namespace

// ----------------------------------------------------------------- the presets

void GetPresetTint(int32_t preset, float* scale, float tint[4], float t, float* weight) {
  if (preset < 0 || preset >= kTintPresetCount) return;
  const TintPreset& p = kTintPresets[preset];
  switch (preset) {
    case 0:
      SetTint(tint, p.colour, p.fixed);
      *scale = 0.25f;
      *weight = 1.0f;
      return;
    case 1: {
      // Fades in over 3 frames, holds, then fades out from frame 5 to 25.
      float e = 1.0f;
      if (t < 3.0f) {
        e = t / 3.0f;
      } else if (t >= 5.0f && t < 25.0f) {
        e = (25.0f - t) / 20.0f;
      }
      SetTint(tint, p.colour, p.fixed);
      for (int32_t i = 0; i < 4; ++i) tint[i] *= e;
      *scale = 1.0f;
      *weight = 1.0f;
      return;
    }
    case 2:
      ZeroTint(tint);
      *scale = 1.0f;
      *weight = 1.0f;
      return;
    case 3: SetTint(tint, p.colour, p.fixed); return;
    case 4: SetTint(tint, p.colour, std::fmod(t, 0.5f) * 3.0f + 2.0f); return;
    case 10: {
      const float e = std::clamp(t / 20.0f, 0.0f, 1.0f);
      const float f = e * e;
      tint[0] = f;
      tint[1] = 2.0f * f;
      tint[2] = 10.0f * f;
      tint[3] = 12.0f;
      *scale = 1.0f + e;
      *weight = 0.5f * e;
      return;
    }
    case 11: SetTint(tint, p.colour, std::fmod(t, 1.0f) * 3.0f + 2.0f); return;
    default: SetTint(tint, p.colour, PulseIntensity(p, t)); return;
  }
}

// -------------------------------------------------------------- the four queries

namespace {

// The first kind of the list the action holds, or -1; kind 45 counts only
// while the Status module's hold-time test answers and the actor is not
// in the state of query 15.
int32_t FirstHeldKind(CActModuleActionMotNode* action, std::initializer_list<int32_t> kinds) {
  for (int32_t kind : kinds) {
    if (!HasAddState(action, kind)) continue;
    if (kind == 45 && (action->status == nullptr || !action->status->IsHoldTimeAOver() ||
                       action->TestActionState(15))) {
      continue;
    }
    return kind;
  }
  return -1;
}

float ElapsedOf(CActModuleActionMotNode* action, int32_t kind) {
  CActAddStateBase* state = FindAddState(action, kind);
  return state != nullptr ? state->GetElapsed() : 0.0f;
}

// A preset that touches only the tint.
void TintOnly(int32_t preset, float* out, float t) {
  float scale = 0.0f;
  float weight = 0.0f;
  GetPresetTint(preset, &scale, out, t, &weight);
}

constexpr uint32_t kStatusGlowFlag = 0x1000000;

}  // namespace

void CActModuleActionMotNode::GetVectorA(float* out) {
  for (int32_t i = 0; i < 4; ++i) out[i] = std::clamp(aimVector[i], 0.0f, 1.0f);
}

void CActModuleActionMotNode::GetVectorB(float* out) {
  struct Rule {
    std::initializer_list<int32_t> kinds;
    int32_t preset;
  };
  // Earlier rows win; within a row the first kind held gives the time.
  const Rule before[] = {{{7}, 7}, {{8}, 8}, {{9}, 9}, {{1, 50, 5, 34}, 5}, {{26, 52}, 13},
                         {{43, 44, 45, 46, 47}, 14}, {{41}, 15}};
  for (const Rule& rule : before) {
    const int32_t kind = FirstHeldKind(this, rule.kinds);
    if (kind >= 0) return TintOnly(rule.preset, out, ElapsedOf(this, kind));
  }
  CFRateController* controller = rateControllerList[3];
  if (controller != nullptr && controller->IsActive()) return TintOnly(16, out, controller->remaining);
  if (status != nullptr && (status->FirstFlags() & kStatusGlowFlag) != 0) return TintOnly(3, out, 0.0f);
  const Rule after[] = {{{55}, 17}, {{56}, 18}, {{58}, 4}};
  for (const Rule& rule : after) {
    const int32_t kind = FirstHeldKind(this, rule.kinds);
    if (kind >= 0) return TintOnly(rule.preset, out, ElapsedOf(this, kind));
  }
  ZeroTint(out);
}

void CActModuleActionMotNode::GetVectorC(float* out) {
  const int32_t level = GetHoldLevel();
  if (level >= 1 && level <= 3) return TintOnly(11, out, holdTimer);
  int32_t kind = FirstHeldKind(this, {0, 49, 34, 26, 52, 43, 44, 45, 46, 47});
  if (kind >= 0) return TintOnly(4, out, ElapsedOf(this, kind));
  struct Rule {
    int32_t kind;
    int32_t preset;
  };
  for (const Rule& rule : {Rule{55, 17}, Rule{56, 18}, Rule{58, 4}}) {
    if (HasAddState(this, rule.kind)) return TintOnly(rule.preset, out, ElapsedOf(this, rule.kind));
  }
  ZeroTint(out);
}

void CActModuleActionMotNode::GetVectorD(float* out, float* scale, float* weight) {
  const int32_t kind = status != nullptr ? status->kind : -1;
  // The clones: the plain copies are shaded dark, the traced ones keep
  // the shading their own action gives.
  const int32_t group = kind >= 67 && kind <= 86 ? (kind - 67) % 5 : -1;
  if (group == 0 || group == 1) return GetPresetTint(0, scale, out, 0.0f, weight);
  ZeroTint(out);
  if (group >= 2) return;
  *scale = 1.0f;
  *weight = 1.0f;
}
