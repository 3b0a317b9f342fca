#include "game/render/posteffect/view_camera_params.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// Eye at the origin looking down +z at a target 100 away, the light along
// the view direction (straight into the camera's back), identity
// view-projection so the projected point is the point itself.
ViewCameraInputs StraightCamera() {
  ViewCameraInputs in{};
  in.eye = {0.0f, 0.0f, 0.0f, 1.0f};
  in.target = {0.0f, 0.0f, 100.0f, 1.0f};
  for (int i = 0; i < 4; ++i) in.viewProjection.m[i][i] = 1.0f;
  in.nearPlane = 10.0f;
  in.farPlane = 1000.0f;
  in.fieldOfView = 0.8f;
  in.aperture = 7.5f;
  in.lightDirection[0] = 0.0f;
  in.lightDirection[1] = 0.0f;
  in.lightDirection[2] = 1.0f;
  return in;
}

TEST(ViewCameraParams, KindAndSettingChooseWhatIsWritten) {
  struct Case {
    uint32_t kind;
    int32_t setting;
    uint8_t camera, light, depth, sceneTextures;
  };
  const Case cases[] = {
      {0, 0, 1, 1, 1, 1}, {0, 1, 0, 0, 1, 1}, {0, 2, 0, 0, 1, 1}, {0, 3, 0, 0, 0, 0},
      {1, 0, 1, 1, 1, 0}, {1, 1, 1, 0, 1, 0}, {1, 2, 0, 0, 1, 0}, {1, -1, 0, 0, 0, 0},
      {2, 0, 0, 0, 0, 0},
  };
  for (const Case& c : cases) {
    float override = -1.0f;
    const ViewCameraParamValues v = ComputeViewCameraParams(StraightCamera(), c.kind, c.setting, false, &override);
    SCOPED_TRACE(testing::Message() << "kind " << c.kind << " setting " << c.setting);
    EXPECT_EQ(v.writeCamera, c.camera);
    EXPECT_EQ(v.writeLight, c.light);
    EXPECT_EQ(v.writeDepth, c.depth);
    EXPECT_EQ(v.writeSceneTextures, c.sceneTextures);
  }
}

TEST(ViewCameraParams, ApertureOfEachKind) {
  float override = -1.0f;
  const ViewCameraParamValues kind0 = ComputeViewCameraParams(StraightCamera(), 0, 0, false, &override);
  EXPECT_FLOAT_EQ(kind0.focusDistance, 100.0f);
  EXPECT_FLOAT_EQ(kind0.aperture, 100.0f * 0.01f / 4.6f);
  // The frame flag 0x20 draws kind 0 without depth of field.
  EXPECT_EQ(ComputeViewCameraParams(StraightCamera(), 0, 0, true, &override).aperture, 0.0f);
  // Kind 1 passes the camera view's aperture on, flag or not.
  EXPECT_FLOAT_EQ(ComputeViewCameraParams(StraightCamera(), 1, 1, true, &override).aperture, 7.5f);
}

TEST(ViewCameraParams, PositiveFocusOverrideIsUsedForOneFrame) {
  float override = 250.0f;
  EXPECT_FLOAT_EQ(ComputeViewCameraParams(StraightCamera(), 1, 1, false, &override).focusDistance, 250.0f);
  EXPECT_EQ(override, -1.0f);
  EXPECT_FLOAT_EQ(ComputeViewCameraParams(StraightCamera(), 1, 1, false, &override).focusDistance, 100.0f);
}

TEST(ViewCameraParams, FocusOverrideOfZeroOrBelowIsKept) {
  for (float kept : {0.0f, -5.0f}) {
    float override = kept;
    EXPECT_FLOAT_EQ(ComputeViewCameraParams(StraightCamera(), 0, 0, false, &override).focusDistance, 100.0f);
    EXPECT_EQ(override, kept);
  }
}

TEST(ViewCameraParams, OverrideIsNotSpentWhereNoDistanceIsWritten) {
  // Setting 2 writes no depth-of-field values, so the request waits.
  float override = 250.0f;
  ComputeViewCameraParams(StraightCamera(), 0, 2, false, &override);
  EXPECT_EQ(override, 250.0f);
}

TEST(ViewCameraParams, LightShaftStrengthFollowsTheLightAngle) {
  ViewCameraInputs in = StraightCamera();
  float override = -1.0f;
  // Along the view axis: |d^3| = 1.
  ViewCameraParamValues v = ComputeViewCameraParams(in, 0, 0, false, &override);
  EXPECT_FLOAT_EQ(v.lightShaftPower[0], 0.5f);
  EXPECT_FLOAT_EQ(v.lightShaftPower[2], 0.5f);
  EXPECT_FLOAT_EQ(v.lightShaftPower[3], 5.0f);
  // Perpendicular to the view: no shafts, the w word stays.
  in.lightDirection[0] = 1.0f;
  in.lightDirection[2] = 0.0f;
  v = ComputeViewCameraParams(in, 1, 0, false, &override);
  EXPECT_EQ(v.lightShaftPower[0], 0.0f);
  EXPECT_EQ(v.lightShaftPower[1], 0.0f);
  EXPECT_EQ(v.lightShaftPower[2], 0.0f);
  EXPECT_FLOAT_EQ(v.lightShaftPower[3], 3.0f);
  // At 60 degrees: d = 0.5, kind 1 scales by 0.3.
  in.lightDirection[0] = std::sqrt(3.0f) / 2.0f;
  in.lightDirection[2] = -0.5f;
  v = ComputeViewCameraParams(in, 1, 0, false, &override);
  EXPECT_NEAR(v.lightShaftPower[0], 0.3f * 0.125f, 1e-6f);
}

TEST(ViewCameraParams, LightPositionIsProjectedAndDividedByW) {
  ViewCameraInputs in = StraightCamera();
  in.eye = {10.0f, 20.0f, 30.0f, 1.0f};
  in.target = {10.0f, 20.0f, 130.0f, 1.0f};
  // A projection that doubles w: every component comes out halved.
  in.viewProjection.m[3][3] = 2.0f;
  float override = -1.0f;
  const ViewCameraParamValues v = ComputeViewCameraParams(in, 0, 0, false, &override);
  // P = eye - L x far = (10, 20, 30 - 1000, 1).
  EXPECT_FLOAT_EQ(v.lightViewPos[0], 5.0f);
  EXPECT_FLOAT_EQ(v.lightViewPos[1], 10.0f);
  EXPECT_FLOAT_EQ(v.lightViewPos[2], -485.0f);
}

TEST(ViewCameraParams, BlurWeightsAreANormalisedGaussian) {
  float w[kLightShaftBlurTaps];
  ComputeLightShaftBlurWeights(w);
  float sum = 0.0f;
  for (float x : w) sum += x;
  EXPECT_NEAR(sum, 1.0f, 1e-6f);
  EXPECT_NEAR(w[1] / w[0], std::exp(-0.02f), 1e-6f);
  EXPECT_NEAR(w[15] / w[0], std::exp(-0.02f * 225.0f), 1e-6f);
}

}  // namespace
