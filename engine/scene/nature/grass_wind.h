#pragma once
// The wind the grass shaders read, derived once a frame from the stage's
// WindGustState: hxgl::grass::CWind (strength, direction, one sway
// amplitude and phase) and GrassWindParams (a main bend, a main sway and
// three detail waves, each with its amplitude and phase, and the view
// direction).

#include <cstdint>

#include "engine/core/math/vector4.h"
#include "engine/core/memory/resource.h"
#include "engine/scene/nature/wind_gust_state.h"

namespace hxgl {
class IMemoryAllocator;
struct S_CAMERA;
}  // namespace hxgl

namespace hxgl::grass {

class CWind : public CResource {
 public:
  // A zeroed wind with reference count 1 (tag 27, the system allocator
  // when none is given), or null.
  static CWind* Create(IMemoryAllocator* allocator);
  void Destroy() override;
  int32_t AddRef() { return AddRefUnderGlobalLock(); }
  int32_t Release() { return ReleaseUnderGlobalLock(); }

  // Direction and strength from the gust; s = strength / strongest gust is
  // not clamped. Returns true.
  bool Update(const WindGustState& gust);

  // --- fields, in order ---
  IMemoryAllocator* allocator = nullptr;
  float swayAmplitude = 0.0f;
  S_VECTOR4 direction{};
  float strength = 0.0f;
  float frequencyCalm = 0.0f;
  float frequencyFull = 0.0f;
  float amplitudeCalm = 0.0f;
  float amplitudeFull = 0.0f;
  float phase = 0.0f;  // radians, 0 .. 2 pi

 private:
  CWind() { refCount_ = 1; }
};

}  // namespace hxgl::grass

// A wave's scale, its amplitude at no wind and at full wind, its frequency
// at no wind and at full wind.
struct GrassWindWave {
  float scale;
  float amplitude[2];
  float frequency[2];
};

// The grass wind parameter block, word for word.
struct GrassWindParams {
  // Words 0-25 as the defaults have them, 26-28 zeroed (Update reads them).
  void SetDefaults();
  // Clears the per-frame words 29 to 54.
  void Reset();
  // Returns true. A camera looking nowhere keeps the previous view direction.
  bool Update(const WindGustState& gust, const hxgl::S_CAMERA& camera);

  float renderer0[3];     // 0-2: kept for the grass renderer
  float masterScale;      // 3: d
  float renderer1[3];     // 4-6
  float mainScale;        // 7
  float mainBend[2];      // 8, 9: amplitude at no wind, at full wind
  float mainSway[2];      // 10, 11
  float mainFrequency[2]; // 12, 13
  GrassWindWave detail[3];// 14-28
  float direction[4];     // 29-32
  float strength;         // 33
  float phaseOffset;      // 34: a fraction of a turn
  float offsetPhases[4];  // 35-38
  float phases[4];        // 39-42
  // 43 main bend, 44 main sway, 45 detail 1, 47 detail 2, 48 detail 3;
  // 46, 49 and 50 are not written here.
  float amplitudes[8];    // 43-50
  float viewDirection[4]; // 51-54
};
static_assert(sizeof(GrassWindParams) == 55 * 4);
static_assert(offsetof(GrassWindParams, detail) == 14 * 4);
static_assert(offsetof(GrassWindParams, direction) == 29 * 4);
static_assert(offsetof(GrassWindParams, amplitudes) == 43 * 4);
