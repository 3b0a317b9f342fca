#include "game/stage/stage_wind_update.h"

#include <algorithm>
#include <cmath>

#include "engine/core/math/math_constants.h"
#include "engine/core/shared_random.h"
#include "game/stage/stage_env_requests.h"
#include "game/stage/stage_services.h"
#include "game/stage/stage_wind.h"

namespace {

// Game-mode flags under which every gust and turn is short and fixed.
constexpr uint32_t kModeFixedWind = 0x20 | 0x40;

// The strong-weather preset and the calm one.
constexpr int32_t kStrongLevel = 4;
constexpr int32_t kStrongRow = 2;
constexpr int32_t kCalmLevel = 0;
constexpr int32_t kCalmRow = 8;

bool IsStrongWeather(int32_t mode) { return mode == 5 || mode == 12 || mode == 18 || mode == 20; }

// A new duration and fade outside the fixed modes: the draw scaled by the
// interval when that is over 0.1 s, else 0.1 s; the fade a further draw of
// up to 0.6 of it.
void DrawPeriod(float interval, float* duration, float* fade) {
  const float drawn = RandomFloat(1.0f) * interval;
  *duration = drawn > 0.1f ? drawn : 0.1f;
  *fade = *duration * RandomFloat(0.6f);
}

// A period started again: time 0, and a duration of 0.05 s with a fade of
// 0.015 s in the fixed modes, else drawn (DrawPeriod).
void StartPeriod(bool fixed, float interval, float* time, float* duration, float* fade) {
  *time = 0.0f;
  *duration = 0.05f;
  *fade = 0.015f;
  if (!fixed) DrawPeriod(interval, duration, fade);
}

// How far a change has blended in at `time`: 0 until the fade is over,
// then rising to 1 at the period's end (1 when the fade fills the period).
float BlendProgress(float time, float fade, float duration) {
  const float span = duration - fade;
  return span > 0.0f ? std::clamp((time - fade) / span, 0.0f, 1.0f) : 1.0f;
}

hxgl::S_VECTOR4 TurnRow(int32_t row, float t) {
  const hxgl::S_VECTOR4 d = GetStageWindDirection(row);
  float x = d.x;
  float y = d.y;
  float z = d.z;
  // About x by a tenth, about y by the whole turn, about z by a tenth.
  const float a = 0.1f * t;
  float ny = y * std::cos(a) - z * std::sin(a);
  float nz = y * std::sin(a) + z * std::cos(a);
  y = ny;
  z = nz;
  float nx = x * std::cos(t) + z * std::sin(t);
  nz = -x * std::sin(t) + z * std::cos(t);
  x = nx;
  z = nz;
  nx = x * std::cos(a) - y * std::sin(a);
  ny = x * std::sin(a) + y * std::cos(a);
  return hxgl::S_VECTOR4{nx, ny, z, d.w};
}

}  // namespace

void StepStageWindGust(StageWindGust* gust, int32_t level, int32_t row, float step) {
  if (gust == nullptr) return;
  const StageWindLevel& params = GetStageWindLevel(level);
  const bool fixed = (GetStageServices().gameModeFlags() & kModeFixedWind) != 0;
  gust->gustTime += step;
  gust->directionTime += step;

  if (gust->gustDuration <= gust->gustTime) {
    const float multiplier = fixed ? 0.01f : 1.0f + RandomFloatSigned(params.variation) / 100.0f;
    gust->previousStrength = gust->targetStrength;
    gust->targetStrength = params.strength * multiplier;
    StartPeriod(fixed, params.interval, &gust->gustTime, &gust->gustDuration, &gust->gustFade);
    gust->strength = gust->previousStrength;
  } else if (gust->gustTime < gust->gustFade) {
    gust->strength = gust->previousStrength;
  } else {
    const float t = BlendProgress(gust->gustTime, gust->gustFade, gust->gustDuration);
    const float ease = (1.0f - std::cos(hxgl::kPi * t)) * 0.5f;
    gust->strength = gust->previousStrength + ease * (gust->targetStrength - gust->previousStrength);
  }

  if (gust->directionPeriod <= gust->directionTime) {
    const float jitter = GetStageWindJitter(row);
    const float t = fixed ? jitter * hxgl::kPi / 200.0f : RandomFloatSigned(jitter / 100.0f) * hxgl::kPi;
    gust->previousDirection = gust->currentDirection;
    gust->currentDirection = TurnRow(row, t);
    StartPeriod(fixed, params.interval, &gust->directionTime, &gust->directionPeriod, &gust->directionFade);
    gust->direction = gust->previousDirection;
  } else if (gust->directionTime < gust->directionFade) {
    gust->direction = gust->previousDirection;
  } else {
    const float t = BlendProgress(gust->directionTime, gust->directionFade, gust->directionPeriod);
    const hxgl::S_VECTOR4& a = gust->previousDirection;
    const hxgl::S_VECTOR4& b = gust->currentDirection;
    gust->direction = hxgl::S_VECTOR4{a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t,
                                      a.w + (b.w - a.w) * t};
  }

  const hxgl::S_VECTOR4& d = gust->direction;
  gust->windVector = hxgl::S_VECTOR4{d.x * gust->strength, d.y * gust->strength, d.z * gust->strength, d.w};
}

void UpdateStageWind(StageWind* wind, float step) {
  if (wind == nullptr) return;
  wind->time += step;
  const int32_t views = GetStageServices().secondViewActive() ? 2 : 1;
  for (int32_t v = 0; v < views; ++v) {
    if (IsStrongWeather(GetStageViewWeatherMode(v))) {
      ApplyWindPreset(wind, v, kStrongLevel, kStrongRow);
    } else if (wind->preset[v] != kCalmLevel || wind->direction[v] != kCalmRow) {
      StageWindGust& gust = wind->gusts[v];
      gust.gustTime = 1.0f;
      gust.gustDuration = 1.0f;
      gust.directionTime = 1.0f;
      gust.directionPeriod = 1.0f;
      ApplyWindPreset(wind, v, kCalmLevel, kCalmRow);
    }
    StepStageWindGust(&wind->gusts[v], wind->preset[v], wind->direction[v], step);
  }
}
