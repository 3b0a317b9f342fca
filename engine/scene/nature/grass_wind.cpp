/*
 * Turns one frame's gust state into the amplitudes and phases that move the grass. In both wind
 * types the ratio of current strength to strongest gust blends between a calm and a full setting,
 * and half the strength, floored at 1, scales the result. Phases accumulate from call to call, so
 * a change of frequency alters the speed without a jump, while amplitudes are worked out afresh.
 * Without wind the amplitudes become 0 and the phases stop advancing.
 */
#include "engine/scene/nature/grass_wind.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

#include "engine/core/math/fast_trig.h"
#include "engine/core/memory/dx9_system.h"
#include "engine/core/memory/i_memory_allocator.h"
#include "engine/scene/camera.h"
#include "engine/scene/nature/nature_alloc.h"

namespace {

constexpr float kTwoPi = 6.28318530717959f;
constexpr float kWeakest = 0.0001f;

float Lerp(const float pair[2], float t) { return pair[0] + (pair[1] - pair[0]) * t; }

// Turns off whole turns while the phase is above `limit`; a phase too large
// for a turn to change it starts again at 0.
float WrapPhase(float phase, float limit) {
  while (phase > limit) {
    const float next = phase - kTwoPi;
    if (next == phase) return 0.0f;
    phase = next;
  }
  return phase;
}

}  // namespace

namespace hxgl::grass {

CWind* CWind::Create(IMemoryAllocator* allocator) {
  IMemoryAllocator* owner = allocator != nullptr ? allocator : GetSystemAllocator();
  void* memory = owner->AllocAlignedZeroed(sizeof(CWind), alignof(CWind), kNatureAllocTag);
  if (memory == nullptr) return nullptr;
  auto* wind = new (memory) CWind();
  // Set after construction, because the member initialiser puts null in this field.
  wind->allocator = owner;
  return wind;
}

void CWind::Destroy() {
  // Read before the destructor ends the object's life; the memory goes back to the allocator that
  // supplied it.
  IMemoryAllocator* owner = allocator;
  this->~CWind();
  owner->Free(this);
}

bool CWind::Update(const WindGustState& gust) {
  direction = gust.direction;
  strength = gust.strength;
  const float m = gust.StrongestGust();
  const float g = gust.strength;
  float frequency = 0.0f;
  // Guards the division as well as the calm case. Strength 4 against a strongest gust of 8 gives s
  // = 0.5 and c = 2, so frequencies 1 and 3 blend to 2 and come out as 4.
  if (m > kWeakest && g > kWeakest) {
    const float s = g / m;
    const float c = std::max(g * 0.5f, 1.0f);
    const float calmFull[2] = {frequencyCalm, frequencyFull};
    const float amplitudes[2] = {amplitudeCalm, amplitudeFull};
    frequency = Lerp(calmFull, s) * c;
    swayAmplitude = c * Lerp(amplitudes, s);
  } else {
    swayAmplitude = 0.0f;
  }
  phase = WrapPhase(phase + gust.frameTime * frequency, kTwoPi);
  return true;
}

}  // namespace hxgl::grass

void GrassWindParams::SetDefaults() {
  const float words[29] = {1, 0, 0, 100, 1, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0};
  std::memcpy(this, words, sizeof words);
}

void GrassWindParams::Reset() {
  std::memset(direction, 0, sizeof(GrassWindParams) - offsetof(GrassWindParams, direction));
}

bool GrassWindParams::Update(const WindGustState& gust, const hxgl::S_CAMERA& camera) {
  std::memcpy(direction, &gust.direction, sizeof direction);
  strength = gust.strength;
  const float m = gust.StrongestGust();
  const float g = gust.strength;
  float t = 0.0f, v = 0.0f;
  if (m > kWeakest && g > kWeakest) {
    // Clamped, unlike the ratio in CWind::Update, so a blend cannot pass its full value.
    t = std::clamp(g / m, 0.0f, 1.0f);
    v = std::max(g * 0.5f, 1.0f);
  }
  const float dt = gust.frameTime;
  // The default masterScale of 100 makes its factor 1 here and 10 in D.
  const float u = masterScale * 0.01f * mainScale;
  const float D = masterScale * 0.1f;
  amplitudes[0] = Lerp(mainBend, t) * u * v;
  amplitudes[1] = u * v * hxgl::FastSin(offsetPhases[0]) * Lerp(mainSway, t);
  phases[0] += dt * v * Lerp(mainFrequency, t);
  // Detail k's amplitude goes to word 45, 47, 48.
  constexpr int kDetailAmplitude[3] = {2, 4, 5};
  for (int k = 0; k < 3; ++k) {
    const GrassWindWave& w = detail[k];
    amplitudes[kDetailAmplitude[k]] = Lerp(w.amplitude, t) * v * D * w.scale;
    phases[k + 1] += dt * v * Lerp(w.frequency, t);
  }
  const float look[3] = {camera.target.x - camera.eye.x, camera.target.y - camera.eye.y,
                         camera.target.z - camera.eye.z};
  const float length = std::sqrt(look[0] * look[0] + look[1] * look[1] + look[2] * look[2]);
  if (length > 0.0f && std::isfinite(length)) {
    viewDirection[0] = look[0] / length;
    viewDirection[1] = look[1] / length;
    viewDirection[2] = look[2] / length;
    viewDirection[3] = 0.0f;
  }
  const float o = phaseOffset;
  // Wrapping at this limit keeps phase plus offset within one turn. With o = 0.25 the limit is
  // 4.712: a phase of 5 becomes -1.283, and adding 1.571 gives 0.288.
  const float wrap = (1.0f - o) * kTwoPi;
  for (int k = 0; k < 4; ++k) {
    // A wrap point at or below 0 would never be left.
    if (wrap > 0.0f) phases[k] = WrapPhase(phases[k], wrap);
    offsetPhases[k] = phases[k] + o * kTwoPi;
  }
  return true;
}
