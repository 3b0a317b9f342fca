/*
 * Computes shader inputs and camera values for sky, stars and ocean as plain functions that keep
 * no state between calls. The sky functions turn the eye height into sphere coefficients and the
 * camera's matrices into a screen-to-direction matrix. The ocean functions derive a lifted camera
 * with fitted clip planes, the factors that turn stored depth into reciprocal distance, and the
 * normal-map frame for a time.
 */
#include "engine/scene/nature/sky_shader_terms.h"

#include <algorithm>
#include <cmath>

#include "engine/core/math/math_constants.h"
#include "engine/core/math/matrix_product.h"
#include "engine/scene/camera.h"

namespace hxgl {

namespace {

S_VECTOR4 Sub(const S_VECTOR4& a, const S_VECTOR4& b) { return {a.x - b.x, a.y - b.y, a.z - b.z, 0.0f}; }
float Dot(const S_VECTOR4& a, const S_VECTOR4& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
// The negated test sends a NaN length to the fallback as well as a zero one. The fallback is
// returned as it is, so the caller has to pass a usable direction.
S_VECTOR4 Unit(const S_VECTOR4& v, const S_VECTOR4& fallback) {
  const float length = std::sqrt(Dot(v, v));
  if (!(length > 0.0f)) return fallback;
  return {v.x / length, v.y / length, v.z / length, 0.0f};
}

}  // namespace

S_VECTOR4 AtmosphereShellTerms(float planetRadius, float thickness, float eyeHeight) {
  const float c = planetRadius + eyeHeight;
  const float e = thickness - eyeHeight;
  // As c + e = R + H, the third term equals (R + H)^2 - c^2 without subtracting two huge squares.
  // For R = 6378000, H = 10000 and an eye at 0, it is 2 * 6378000 * 10000 + 10000^2 = 1.2766e11.
  return {-c, c * c, 2.0f * c * e + e * e, 0.0f};
}

void BuildSkyMatrix(const S_MATRIX44& view, const S_MATRIX44& projection, S_MATRIX44* out) {
  S_MATRIX44 cameraToWorld;
  MatrixInverseOrthonormal(&cameraToWorld, &view);
  // Dropping the translation leaves a pure rotation, so the result gives directions that do not
  // depend on where the camera stands.
  cameraToWorld.m[3][0] = cameraToWorld.m[3][1] = cameraToWorld.m[3][2] = 0.0f;
  const float p00 = projection.m[0][0], p11 = projection.m[1][1], p22 = projection.m[2][2];
  const float p23 = projection.m[2][3], p32 = projection.m[3][2];
  // Vectors are rows here: projection gives z' = z * p22 + p32 and w' = z * p23, and these entries
  // solve that pair for z and 1. P00, P11, P23 and P32 must not be zero.
  S_MATRIX44 inverse{};
  inverse.m[0][0] = 1.0f / p00;
  inverse.m[1][1] = 1.0f / p11;
  inverse.m[2][3] = 1.0f / p32;
  inverse.m[3][2] = 1.0f / p23;
  inverse.m[3][3] = -p22 / (p32 * p23);
  MatrixProduct(out, &inverse, &cameraToWorld);
}

void BuildOceanRefractionCamera(const S_CAMERA& scene, float seaLevel, float refractionIndex,
                                float fieldOfViewScale, float waveAmplitude, OceanRefractionCamera* out) {
  const float n = refractionIndex;
  // Only the height above the sea is scaled: with the sea at 0, an index of 1.33 lifts an eye at
  // 10 to 13.3. The target moves by the same rule, so the view gets steeper when the index is
  // above 1.
  out->eye = {scene.eye.x, seaLevel + (scene.eye.y - seaLevel) * n, scene.eye.z, 1.0f};
  out->target = {scene.target.x, seaLevel + (scene.target.y - seaLevel) * n, scene.target.z, 1.0f};
  out->fieldOfView = fieldOfViewScale * scene.fieldOfView;
  out->aspect = scene.aspect;
  // Up: perpendicular to the scene camera's view in its vertical plane.
  const S_VECTOR4 view = Unit(Sub(scene.target, scene.eye), {0.0f, 0.0f, 1.0f, 0.0f});
  const S_VECTOR4 y{0.0f, 1.0f, 0.0f, 0.0f};
  const float along = Dot(y, view);
  // Removes from the y axis its part along the view. Looking straight up or down leaves nothing,
  // and the scene camera's own up vector steps in.
  out->up = Unit({y.x - along * view.x, y.y - along * view.y, y.z - along * view.z, 0.0f},
                 Unit(scene.up, {0.0f, 0.0f, 1.0f, 0.0f}));
  out->direction = Unit(Sub(out->target, out->eye), view);

  const float height = out->eye.y - (seaLevel + waveAmplitude);
  // The angle between the refracted view and straight down.
  const float downAngle = std::acos(std::clamp(-out->direction.y, -1.0f, 1.0f));
  const float halfFov = out->fieldOfView / 2.0f;
  // With the eye not above the highest wave, or the lower edge of the view at or above the
  // horizon, there is no water distance to fit. The scene's near plane and its scaled far plane
  // are used instead.
  if (height <= 0.0f || downAngle - halfFov >= kHalfPi) {
    out->nearPlane = scene.nearPlane;
    out->farPlane = n * scene.farPlane;
    return;
  }
  // Half the angle across the picture's diagonal, since the corners reach further from the axis
  // than the edges.
  const float corner = std::atan(std::tan(halfFov) * std::sqrt(scene.aspect * scene.aspect + 1.0f));
  // The corner ray nearest to straight down meets the wave level at height / cos(downAngle -
  // corner), and cos(corner) projects that onto the view axis. Looking straight down this comes to
  // height itself.
  out->nearPlane = height * std::cos(corner) / std::cos(downAngle - corner);
  // The top edge of the scene camera's near rectangle.
  const float sceneHalf = scene.fieldOfView / 2.0f;
  const float reach = scene.nearPlane * std::tan(sceneHalf);
  const S_VECTOR4 top{scene.eye.x + scene.nearPlane * view.x + reach * out->up.x,
                      scene.eye.y + scene.nearPlane * view.y + reach * out->up.y,
                      scene.eye.z + scene.nearPlane * view.z + reach * out->up.z, 1.0f};
  out->farPlane = Dot(Sub(top, out->eye), out->direction);
}

bool ComputeOceanDepthFactors(float nearPlane, float farPlane, float depthMin, float depthMax,
                              bool floatDepth, float* out) {
  if (!(nearPlane > 0.0f) || !(farPlane > 0.0f) || depthMax == depthMin) return false;
  const float f = 1.0f / (depthMax - depthMin);
  // x and y make x * depth + y the reciprocal of the view distance: 1 / near at depthMin and 1 /
  // far at depthMax. For planes 1 and 100 over 0..1, x = -0.99 and y = 1, so depth 1 gives 0.01.
  const float x = ((nearPlane - farPlane) / (nearPlane * farPlane)) * f;
  const float y = ((farPlane - nearPlane) * depthMin * f / farPlane + 1.0f) / nearPlane;
  if (floatDepth) {
    out[0] = x;
    out[1] = 0.0f;
    out[2] = 0.0f;
  } else {
    // The weights that spread the depth over three 8-bit channels.
    out[0] = x * 0.99609375f;
    out[1] = x * 0.0038909912f;
    out[2] = x * 0.0000152587890625f;
  }
  out[3] = y;
  return true;
}

uint32_t OceanNormalMapFrame(double time, uint32_t frames, float rate) {
  if (frames == 0 || !(rate > 0.0f) || !std::isfinite(time)) return 0;
  const double loop = static_cast<double>(frames) / rate;
  double position = std::fmod(time, loop);
  // fmod keeps the sign of the time, so negative times are moved up by one loop. With 8 frames at
  // rate 4 the loop is 2 seconds, and -0.5 becomes 1.5, which is frame 6.
  if (position < 0.0) position += loop;
  const double frame = std::floor(position * rate);
  // Rounding can put the position right at the loop's end, which would give frame `frames`; the
  // clamp holds it to the last one.
  return static_cast<uint32_t>(std::clamp(frame, 0.0, static_cast<double>(frames - 1)));
}

}  // namespace hxgl
