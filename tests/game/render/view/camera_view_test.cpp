// The camera view record's finish: directions from the angles, headings,
// the matrices and the two screen matrices, against values worked out by
// hand; the copy, the angles from a target and the reset on request.

#include "game/render/view/camera_view.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "engine/core/math/matrix_product.h"
#include "game/render/frame/render_frame_services.h"
#include "game/render/frame/render_queue.h"
#include "tests/support/scoped_services.h"

namespace {

constexpr float kPi = std::numbers::pi_v<float>;
constexpr float kNear = 1e-4f;

class CameraViewTest : public ::testing::Test {
 protected:
  void SetUp() override {
    services_->renderSize = [](int32_t* w, int32_t* h) {
      *w = 1920;
      *h = 1080;
    };
  }
  ScopedServices<&GetRenderFrameServices, &InstallRenderFrameServices> services_;
};

// Projects a world point through a world-to-pixels matrix.
void ToPixels(const hxgl::S_MATRIX44& m, float x, float y, float z, float* px, float* py) {
  const hxgl::S_VECTOR4 p{x, y, z, 1.0f};
  hxgl::S_VECTOR4 out;
  hxgl::Vec4Transform(&out, &m, &p);
  *px = out.x / out.w;
  *py = out.y / out.w;
}

TEST_F(CameraViewTest, DirectionsFollowYawThenPitchThenRoll) {
  const float s = std::sqrt(3.0f) / 2.0f;  // cos 30 degrees
  struct Case {
    float pitch, yaw, roll;
    float up[3], forward[3];
  };
  const Case cases[] = {
      {0.0f, 0.0f, 0.0f, {0, 1, 0}, {0, 0, 1}},
      {0.0f, kPi / 2, 0.0f, {0, 1, 0}, {-1, 0, 0}},          // a positive yaw faces -x
      {kPi / 6, 0.0f, 0.0f, {0, s, -0.5f}, {0, 0.5f, s}},     // a positive pitch looks up
      {kPi / 6, kPi / 2, 0.0f, {0.5f, s, 0}, {-s, 0.5f, 0}},  // pitch applied in the turned frame
      {0.0f, 0.0f, kPi / 2, {1, 0, 0}, {0, 0, 1}},            // roll turns up only
      {kPi / 6, 0.0f, kPi / 2, {1, 0, 0}, {0, 0.5f, s}},      // roll before pitch
  };
  for (const Case& c : cases) {
    CView view;
    view.orientation[0] = c.pitch;
    view.orientation[1] = c.yaw;
    view.orientation[2] = c.roll;
    view.UpdateDirections();
    for (int i = 0; i < 3; ++i) {
      EXPECT_NEAR(view.upDirection[i], c.up[i], kNear) << c.pitch << " " << c.yaw << " " << c.roll << " up " << i;
      EXPECT_NEAR(view.forwardDirection[i], c.forward[i], kNear) << c.pitch << " " << c.yaw << " forward " << i;
    }
    EXPECT_EQ(view.upDirection[3], 0.0f);
    EXPECT_EQ(view.forwardDirection[3], 0.0f);
  }
}

TEST_F(CameraViewTest, FinishDerivesHeadingsMatricesAndBothScreens) {
  CView view;
  // The upper half of a 1920 x 1080 picture.
  const CameraLens lens{60.0f, 10.0f, 1000.0f, 0.0f, 0.0f, 1920.0f, 540.0f};
  ResetCamera(&view, &lens);
  EXPECT_EQ(view.fullHeight, 0);
  view.params.eye = {0.0f, 100.0f, 0.0f, 1.0f};
  view.params.target = {0.0f, 0.0f, 100.0f, 1.0f};
  view.viewDirty = 1;
  view.projectionDirty = 1;
  view.UpdateAnglesFromTarget();
  EXPECT_NEAR(view.orientation[0], -kPi / 4, kNear);
  EXPECT_NEAR(view.orientation[1], 0.0f, kNear);
  view.UpdateMatrices(0);

  // The target stays where the module put it; the directions follow the
  // angles.
  EXPECT_EQ(view.params.target.z, 100.0f);
  const float h = std::sqrt(0.5f);
  EXPECT_NEAR(view.forwardDirection[1], -h, kNear);
  EXPECT_NEAR(view.forwardDirection[2], h, kNear);
  EXPECT_NEAR(view.upDirection[1], h, kNear);
  EXPECT_NEAR(view.upDirection[2], h, kNear);
  // The eye seen from the target: 45 degrees up, looking back along -z.
  EXPECT_NEAR(view.headingPitch, kPi / 4, kNear);
  EXPECT_NEAR(std::fabs(view.headingYaw), kPi, kNear);
  EXPECT_NEAR(view.params.fieldOfView, 1.0471975f, kNear);
  EXPECT_EQ(view.viewDirty, 0);
  EXPECT_EQ(view.projectionDirty, 0);
  EXPECT_NEAR(view.params.projection.m[1][1], std::sqrt(3.0f), kNear);
  EXPECT_NEAR(view.params.projection.m[0][0], std::sqrt(3.0f) * 540.0f / 1920.0f, kNear);

  // Inverse view x view is the identity.
  hxgl::S_MATRIX44 product;
  hxgl::MatrixProduct(&product, &view.inverseView, &view.params.view);
  for (int r = 0; r < 4; ++r) {
    for (int c = 0; c < 4; ++c) EXPECT_NEAR(product.m[r][c], r == c ? 1.0f : 0.0f, kNear) << r << c;
  }

  // Screen: diag(w/2, -h/2, 1, 1), offset (w/2, h/2); the viewport's own y
  // is not added.
  EXPECT_EQ(view.screen.m[0][0], 960.0f);
  EXPECT_EQ(view.screen.m[1][1], -270.0f);
  EXPECT_EQ(view.screen.m[2][2], 1.0f);
  EXPECT_EQ(view.screen.m[3][0], 960.0f);
  EXPECT_EQ(view.screen.m[3][1], 270.0f);
  EXPECT_EQ(view.screen.m[3][3], 1.0f);
  // Reference: sx = (1280 / 1920) x 1920 / 2 = 640, sy = 540 x (720 / 1080) / 2 = 180.
  EXPECT_NEAR(view.referenceScreen.m[0][0], 640.0f, kNear);
  EXPECT_NEAR(view.referenceScreen.m[1][1], -180.0f, kNear);
  EXPECT_NEAR(view.referenceScreen.m[3][0], 640.0f, kNear);
  EXPECT_NEAR(view.referenceScreen.m[3][1], 180.0f, kNear);

  // The target lands on the centre of both screens; a point above it along
  // the camera's up lands higher (a smaller pixel row).
  float x = 0.0f, y = 0.0f;
  ToPixels(view.worldToScreen, 0.0f, 0.0f, 100.0f, &x, &y);
  EXPECT_NEAR(x, 960.0f, 1e-2f);
  EXPECT_NEAR(y, 270.0f, 1e-2f);
  ToPixels(view.worldToReferenceScreen, 0.0f, 0.0f, 100.0f, &x, &y);
  EXPECT_NEAR(x, 640.0f, 1e-2f);
  EXPECT_NEAR(y, 180.0f, 1e-2f);
  ToPixels(view.worldToScreen, 0.0f, 10.0f * h, 100.0f + 10.0f * h, &x, &y);
  EXPECT_NEAR(x, 960.0f, 1e-2f);
  EXPECT_LT(y, 270.0f);
}

TEST_F(CameraViewTest, AimingByAnglesKeepsTheEyeAndTheDistance) {
  CView view;
  ResetCamera(&view, nullptr);
  view.params.eye = {10.0f, 20.0f, 30.0f, 1.0f};
  view.params.target = {10.0f, 20.0f, 130.0f, 1.0f};
  view.orientation[0] = kPi / 6;
  view.orientation[1] = kPi / 2;
  view.UpdateMatrices(1);
  const float s = std::sqrt(3.0f) / 2.0f;
  EXPECT_NEAR(view.params.target.x, 10.0f - 100.0f * s, 1e-3f);
  EXPECT_NEAR(view.params.target.y, 70.0f, 1e-3f);
  EXPECT_NEAR(view.params.target.z, 30.0f, 1e-3f);
  EXPECT_EQ(view.params.target.w, 1.0f);
  EXPECT_NEAR(view.GetTargetDistance(), 100.0f, 1e-3f);
  EXPECT_EQ(view.params.eye.x, 10.0f);
  // forward (-s, 0.5, 0) x up (0.5, s, 0) = (0, 0, -1).
  hxgl::S_VECTOR4 right;
  view.GetRightAxis(&right);
  EXPECT_NEAR(right.x, 0.0f, kNear);
  EXPECT_NEAR(right.z, -1.0f, kNear);
  EXPECT_EQ(right.w, 0.0f);

  // The angles read back from the new target are the ones aimed by.
  view.orientation[0] = view.orientation[1] = 0.0f;
  view.UpdateAnglesFromTarget();
  EXPECT_NEAR(view.orientation[0], kPi / 6, kNear);
  EXPECT_NEAR(view.orientation[1], kPi / 2, kNear);

  view.AimTargetAt(10.0f);
  EXPECT_NEAR(view.params.target.y, 25.0f, 1e-3f);
}

TEST_F(CameraViewTest, AnEyeOnItsTargetKeepsItsHeadingAndNoPictureGivesAFiniteReference) {
  services_->renderSize = [](int32_t* w, int32_t* h) { *w = *h = 0; };
  CView view;
  const CameraLens lens{40.0f, 64.0f, 8000.0f, 0.0f, 0.0f, 640.0f, 480.0f};
  ResetCamera(&view, &lens);
  view.UpdateMatrices(0);
  const float pitch = view.headingPitch;
  const float yaw = view.headingYaw;
  EXPECT_NE(yaw, 0.0f);
  for (int r = 0; r < 4; ++r) {
    for (int c = 0; c < 4; ++c) EXPECT_TRUE(std::isfinite(view.referenceScreen.m[r][c])) << r << c;
  }
  EXPECT_EQ(view.referenceScreen.m[0][0], 0.0f);
  view.params.target = view.params.eye;
  view.UpdateHeading();
  EXPECT_EQ(view.headingPitch, pitch);
  EXPECT_EQ(view.headingYaw, yaw);
}

TEST_F(CameraViewTest, CopyTakesTheCameraBlockOnlyAndAResetRequestTakesTheStoredLens) {
  CView source;
  const CameraLens lens{50.0f, 8.0f, 900.0f, 0.0f, 540.0f, 1920.0f, 540.0f};
  ResetCamera(&source, &lens);
  source.params.eye.x = 5.0f;
  source.viewDirty = 1;
  CView copy;
  ResetCamera(&copy, nullptr);
  CopyCamera(&copy, &source);
  EXPECT_EQ(copy.params.eye.x, 5.0f);
  EXPECT_EQ(copy.params.fieldOfView, source.params.fieldOfView);
  EXPECT_EQ(copy.viewDirty, 1);
  EXPECT_EQ(copy.viewport[1], 0.0f) << "the view record's own fields stay";
  EXPECT_EQ(copy.fieldOfViewDegrees, 40.0f);

  EXPECT_FALSE(UpdateActiveCamera(&copy));
  copy.SetLens(lens);
  EXPECT_EQ(copy.resetRequest, 1);
  EXPECT_TRUE(UpdateActiveCamera(&copy));
  EXPECT_EQ(copy.resetRequest, 0);
  EXPECT_EQ(copy.viewport[1], 540.0f);
  EXPECT_EQ(copy.fieldOfViewDegrees, 50.0f);
  EXPECT_EQ(copy.params.eye.x, 1000.0f);
  EXPECT_EQ(copy.fullHeight, 0);
  EXPECT_FALSE(UpdateActiveCamera(nullptr));
}

}  // namespace
