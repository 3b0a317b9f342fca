/*
 * Checks the functions that turn camera, water and timing values into shader constants. They are
 * called with plain numbers and need no device, so the expected values can be worked out beside
 * each call. Results come back by value or through an output argument.
 */
#include "engine/scene/nature/sky_shader_terms.h"

#include <gtest/gtest.h>

#include <cmath>

#include "engine/core/math/matrix_product.h"
#include "engine/scene/camera.h"

namespace {

TEST(SkyShaderTerms, AtmosphereShellAtSeaLevelAndAbove) {
  const float r = hxgl::kSkyPlanetRadius, h = hxgl::kSkyAtmosphereThickness;
  const hxgl::S_VECTOR4 ground = hxgl::AtmosphereShellTerms(r, h, 0.0f);
  EXPECT_EQ(ground.x, -r);
  EXPECT_EQ(ground.y, r * r);
  EXPECT_EQ(ground.z, 2.0f * r * h + h * h);
  EXPECT_EQ(ground.w, 0.0f);
  // Small numbers can be followed by hand: the eye is 104 from the centre and the shell ends at
  // 110, so z is 110 * 110 - 104 * 104 = 1284.
  const hxgl::S_VECTOR4 up = hxgl::AtmosphereShellTerms(100.0f, 10.0f, 4.0f);
  EXPECT_EQ(up.x, -104.0f);
  EXPECT_EQ(up.y, 104.0f * 104.0f);
  EXPECT_EQ(up.z, 2.0f * 104.0f * 6.0f + 36.0f);
}

TEST(SkyShaderTerms, SkyMatrixUndoesTheProjectionAndTurnsToTheWorld) {
  // A perspective projection (near 1, far 1000) and a camera turned a
  // quarter about y, standing away from the origin.
  hxgl::S_MATRIX44 projection{};
  projection.m[0][0] = 1.5f;
  projection.m[1][1] = 2.0f;
  projection.m[2][2] = 1000.0f / 999.0f;
  projection.m[2][3] = 1.0f;
  projection.m[3][2] = -1000.0f / 999.0f;
  hxgl::S_MATRIX44 view{};
  view.m[0][2] = -1.0f;
  view.m[1][1] = 1.0f;
  view.m[2][0] = 1.0f;
  // The camera's position must not reach the result: the sky matrix turns directions and does not
  // move them.
  view.m[3][0] = 5.0f;
  view.m[3][1] = -7.0f;
  view.m[3][3] = 1.0f;
  hxgl::S_MATRIX44 sky;
  hxgl::BuildSkyMatrix(view, projection, &sky);
  // projection x sky = the camera-to-world rotation alone.
  hxgl::S_MATRIX44 product;
  hxgl::MatrixProduct(&product, &projection, &sky);
  // The transpose of the view's rotation, which is also its inverse: the -1 at [0][2] of the view
  // appears at [2][0].
  const float expected[4][4] = {{0, 0, 1, 0}, {0, 1, 0, 0}, {-1, 0, 0, 0}, {0, 0, 0, 1}};
  for (int r = 0; r < 4; ++r) {
    for (int c = 0; c < 4; ++c) EXPECT_NEAR(product.m[r][c], expected[r][c], 1e-5f) << r << c;
  }
}

hxgl::S_CAMERA SkyTermsCamera(float eyeY, float targetY) {
  hxgl::S_CAMERA camera{};
  camera.eye = {0.0f, eyeY, 0.0f, 1.0f};
  camera.target = {0.0f, targetY, 100.0f, 1.0f};
  camera.up = {0.0f, 1.0f, 0.0f, 0.0f};
  camera.nearPlane = 1.0f;
  camera.farPlane = 5000.0f;
  camera.fieldOfView = 1.0f;
  camera.aspect = 1.5f;
  return camera;
}

TEST(SkyShaderTerms, RefractionCameraTakesTheSceneFarPlaneUnlessItLooksDownOnWater) {
  const float n = 1.33299f;
  hxgl::OceanRefractionCamera camera;
  // Looking up: no edge of the view meets the water below; the scene's
  // near plane and n times its far plane.
  hxgl::BuildOceanRefractionCamera(SkyTermsCamera(50.0f, 400.0f), 10.0f, n, 1.0f, 2.0f, &camera);
  // Heights above the water at 10 are stretched by n: the eye at 50 is 40 above it and the target
  // at 400 is 390 above it.
  EXPECT_FLOAT_EQ(camera.eye.y, 10.0f + 40.0f * n);
  EXPECT_FLOAT_EQ(camera.target.y, 10.0f + 390.0f * n);
  EXPECT_EQ(camera.nearPlane, 1.0f);
  EXPECT_FLOAT_EQ(camera.farPlane, 5000.0f * n);
  // Below the highest wave: the same.
  hxgl::BuildOceanRefractionCamera(SkyTermsCamera(11.0f, -300.0f), 10.0f, n, 1.0f, 2.0f, &camera);
  // The wave top is at 10 + 2 = 12, so the eye at 11 is below it.
  EXPECT_EQ(camera.nearPlane, 1.0f);
  // Looking steeply down from above: the near plane touches the wave top
  // at the frustum's corner, the far plane reaches the scene's near
  // rectangle.
  hxgl::BuildOceanRefractionCamera(SkyTermsCamera(60.0f, -300.0f), 10.0f, n, 1.25f, 2.0f, &camera);
  EXPECT_FLOAT_EQ(camera.fieldOfView, 1.25f);
  const float h = 10.0f + 50.0f * n - 12.0f;
  const float down = std::acos(-camera.direction.y);
  const float corner = std::atan(std::tan(0.625f) * std::sqrt(1.5f * 1.5f + 1.0f));
  // The corner ray leans down - corner from the vertical and meets the wave top after h / cos(down
  // - corner); cos(corner) projects that length onto the view axis.
  EXPECT_NEAR(camera.nearPlane, h * std::cos(corner) / std::cos(down - corner), 1e-3f);
  EXPECT_NE(camera.farPlane, 5000.0f * n);
  EXPECT_NEAR(std::sqrt(camera.direction.x * camera.direction.x + camera.direction.y * camera.direction.y +
                        camera.direction.z * camera.direction.z),
              1.0f, 1e-5f);
  // The up vector is perpendicular to the scene view.
  const float vx = 0.0f, vy = -360.0f, vz = 100.0f;
  EXPECT_NEAR(camera.up.x * vx + camera.up.y * vy + camera.up.z * vz, 0.0f, 1e-2f);
}

TEST(SkyShaderTerms, DepthFactorsForTheUnitRangeAndFloatMaps) {
  float f[4];
  ASSERT_TRUE(hxgl::ComputeOceanDepthFactors(1.0f, 100.0f, 0.0f, 1.0f, false, f));
  // A stored depth d gives the distance 1 / (f[3] + x * d): d = 0 gives 1, the near plane, and d =
  // 1 gives 1 / (1 - 0.99) = 100, the far one. The three weights add up to 1, so the depth can be
  // spread over three channels.
  const float x = -99.0f / 100.0f;
  EXPECT_FLOAT_EQ(f[0], x * 0.99609375f);
  EXPECT_FLOAT_EQ(f[1], x * 0.0038909912f);
  EXPECT_FLOAT_EQ(f[2], x * 0.0000152587890625f);
  EXPECT_FLOAT_EQ(f[3], 1.0f);
  ASSERT_TRUE(hxgl::ComputeOceanDepthFactors(2.0f, 10.0f, 0.0f, 1.0f, true, f));
  EXPECT_FLOAT_EQ(f[0], -8.0f / 20.0f);
  EXPECT_EQ(f[1], 0.0f);
  EXPECT_FLOAT_EQ(f[3], 0.5f);
  // The marker shows that a refused call leaves the array as it was; an empty depth range and a
  // near plane of 0 are both refused.
  f[0] = 7.0f;
  EXPECT_FALSE(hxgl::ComputeOceanDepthFactors(1.0f, 100.0f, 0.5f, 0.5f, false, f));
  EXPECT_FALSE(hxgl::ComputeOceanDepthFactors(0.0f, 100.0f, 0.0f, 1.0f, false, f));
  EXPECT_EQ(f[0], 7.0f);
}

TEST(SkyShaderTerms, NormalMapFrameLoopsOverTheList) {
  struct Case {
    double time;
    uint32_t frames;
    float rate;
    uint32_t frame;
  };
  // time * rate is rounded down and wrapped: 0.54 * 15 = 8.1 gives 8, which wraps to 0, and -0.1 *
  // 15 = -1.5 goes down to -2, which wraps to 6. An empty list or a zero rate gives 0.
  const Case cases[] = {{0.0, 8, 15.0f, 0},  {0.1, 8, 15.0f, 1},   {0.5, 8, 15.0f, 7},
                        {0.54, 8, 15.0f, 0}, {-0.1, 8, 15.0f, 6},  {3.0, 0, 15.0f, 0},
                        {3.0, 8, 0.0f, 0},   {1e300, 8, 15.0f, 0}, {2.5, 4, 1.0f, 2}};
  for (const Case& c : cases) {
    const uint32_t frame = hxgl::OceanNormalMapFrame(c.time, c.frames, c.rate);
    EXPECT_LT(frame, std::max(c.frames, 1u));
    // A huge time has to land inside the list, but no particular frame is expected.
    if (c.time != 1e300) {
      EXPECT_EQ(frame, c.frame) << c.time;
    }
  }
}

}  // namespace
