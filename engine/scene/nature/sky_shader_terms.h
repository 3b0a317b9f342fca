#pragma once
// The numbers the sky, star and ocean shaders load from the camera and the
// scene, kept apart from the shader classes so that each is computed in one
// place: the atmosphere-shell terms of the sky plane and the stars, the sky
// matrix, the ocean's refraction camera and depth-encoding factors, and the
// frame of an animated normal-map list.

#include <cstdint>

#include "engine/core/math/matrix44.h"
#include "engine/core/math/vector4.h"

namespace hxgl {

struct S_CAMERA;

// The planet the sky and the stars are drawn around.
inline constexpr float kSkyPlanetRadius = 6378000.0f;
inline constexpr float kSkyAtmosphereThickness = 10000.0f;

// (-c, c^2, 2ce + e^2, 0) with c = R + eye height and e = H - eye height:
// the coefficients of a view ray's meeting with the outer atmosphere sphere
// of radius R + H around the planet's centre.
S_VECTOR4 AtmosphereShellTerms(float planetRadius, float thickness, float eyeHeight);

// Inverse projection x camera-to-world rotation: maps a screen position to
// a world direction. The inverse projection is built from P00, P11, P22,
// P23 and P32 of a perspective projection.
void BuildSkyMatrix(const S_MATRIX44& view, const S_MATRIX44& projection, S_MATRIX44* out);

// The camera the refraction map is rendered from: eye and target lifted
// above the sea level by the refraction index, the field of view scaled,
// and a near and far plane that hold the water between the highest wave
// and the scene camera's near rectangle.
struct OceanRefractionCamera {
  S_VECTOR4 eye;
  S_VECTOR4 target;
  S_VECTOR4 up;
  S_VECTOR4 direction;  // unit, eye to target (entry 12)
  float nearPlane;
  float farPlane;
  float fieldOfView;
  float aspect;
};
void BuildOceanRefractionCamera(const S_CAMERA& scene, float seaLevel, float refractionIndex,
                                float fieldOfViewScale, float waveAmplitude, OceanRefractionCamera* out);

// Entry 9 of the ocean shader for a depth range c0..c1 of the device: x and
// y of the depth mapping, x spread over three 8-bit channels unless the
// depth map is a float format (then (x, 0, 0, y)). False, with nothing
// written, for an empty depth range or a near or far plane not above 0.
bool ComputeOceanDepthFactors(float nearPlane, float farPlane, float depthMin, float depthMax,
                              bool floatDepth, float* out);

// The frame of a list of `frames` normal maps played at `rate` frames a
// second: floor(fmod(time, frames / rate) * rate), within 0..frames-1.
uint32_t OceanNormalMapFrame(double time, uint32_t frames, float rate);

}  // namespace hxgl
