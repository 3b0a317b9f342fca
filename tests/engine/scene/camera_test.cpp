// The camera: both projections against hand-computed matrices, the zoom,
// the roll, the world matrix it gives as an attachment, and copies.

#include <gtest/gtest.h>

#include <cmath>

#include "engine/scene/camera.h"

namespace hxgl {
namespace {

constexpr float kCamHalfPi = 1.57079632679f;

S_VECTOR4 CamPoint(float x, float y, float z) { return {x, y, z, 1.0f}; }

void CamExpectNear(const S_MATRIX44& a, const S_MATRIX44& b, float tolerance) {
  for (int r = 0; r < 4; ++r) {
    for (int c = 0; c < 4; ++c) EXPECT_NEAR(a.m[r][c], b.m[r][c], tolerance) << r << "," << c;
  }
}

TEST(CameraTest, PerspectiveAndOrthographicProjections) {
  CCamera camera;
  camera.Setup(CamPoint(0, 0, 10), CamPoint(0, 0, 0), {0, 1, 0, 0}, 0, kCamHalfPi, 1, 101, 2, 1);
  const S_MATRIX44 perspective = {{{0.5f, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, -1.01f, -1}, {0, 0, -1.01f, 0}}};
  CamExpectNear(camera.params.projection, perspective, 1e-6f);
  // Looking down -z from z = 10: no rotation, the eye moved to the origin.
  const S_MATRIX44 view = {{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, -10, 1}}};
  CamExpectNear(camera.params.view, view, 1e-6f);
  EXPECT_NEAR(camera.params.viewProjection.m[3][2], -10 * -1.01f - 1.01f, 1e-5f);
  EXPECT_EQ(camera.params.zoom, 1.0f);

  // Orthographic: 10 away with a 90 degree field of view shows 20 x 40.
  camera.params.orthographic = 1;
  camera.UpdateProjection();
  const S_MATRIX44 ortho = {{{0.05f, 0, 0, 0}, {0, 0.1f, 0, 0}, {0, 0, -0.01f, 0}, {0, 0, -0.01f, 1}}};
  CamExpectNear(camera.params.projection, ortho, 1e-6f);
  // Twice as far: half the size.
  camera.params.eye = CamPoint(0, 0, 20);
  camera.UpdateProjection();
  EXPECT_NEAR(camera.params.projection.m[0][0], 0.025f, 1e-7f);
  camera.params.zoom = 2.0f;
  camera.UpdateProjection();
  EXPECT_EQ(camera.params.projection.m[3][3], 0.5f);
}

TEST(CameraTest, RollTurnsTheLookAtAboutTheViewAxis) {
  CCamera camera;
  camera.Setup(CamPoint(3, 4, 5), CamPoint(-1, 0, 2), {0, 1, 0, 0}, 0, 1.0f, 0.5f, 300, 1.5f, 1);
  for (int r = 0; r < 4; ++r) {
    for (int c = 0; c < 4; ++c) EXPECT_EQ(camera.params.view.m[r][c], camera.params.lookAt.m[r][c]);
  }
  const S_CAMERA before = camera.params;
  camera.Setup(CamPoint(3, 4, 5), CamPoint(-1, 0, 2), {0, 1, 0, 0}, 0, 1.0f, 0.5f, 300, 1.5f, 1);
  CamExpectNear(camera.params.viewProjection, before.viewProjection, 0);

  camera.Setup(CamPoint(3, 4, 5), CamPoint(-1, 0, 2), {0, 1, 0, 0}, 0.4f, 1.0f, 0.5f, 300, 1.5f, 1);
  S_MATRIX44 rolled;
  MatrixRotateZ(&rolled, &camera.params.lookAt, -0.4f);
  CamExpectNear(camera.params.view, rolled, 0);
}

TEST(CameraTest, WorldMatrixUndoesTheView) {
  CCamera camera;
  camera.Setup(CamPoint(3, 4, 5), CamPoint(-1, 0, 2), {0, 1, 0, 0}, 0.7f, 1.0f, 0.5f, 300, 1.5f, 1);
  S_MATRIX44 world, roundTrip, inverse;
  camera.GetNodeMatrix(123, &world);
  // The world matrix takes camera space to the world; the view takes it back.
  camera.MultiplyByNodeMatrix(0, &roundTrip, &camera.params.view);  // view x world
  const S_MATRIX44 identity = {{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}};
  CamExpectNear(roundTrip, identity, 1e-4f);  // the roll is turned by the short sine polynomials
  S_MATRIX44 worldThenView;
  for (int r = 0; r < 4; ++r) {
    for (int c = 0; c < 4; ++c) {
      float sum = 0;
      for (int k = 0; k < 4; ++k) sum += world.m[r][k] * camera.params.view.m[k][c];
      worldThenView.m[r][c] = sum;
    }
  }
  CamExpectNear(worldThenView, identity, 1e-4f);
  camera.GetNodeInverseMatrix(0, &inverse);
  CamExpectNear(inverse, camera.params.view, 0);
  S_MATRIX44 state;
  camera.GetNodeState(0, &state);
  CamExpectNear(state, world, 0);
  EXPECT_EQ(camera.GetNodeMatrixPointer(0), nullptr);
}

TEST(CameraTest, CopyKeepsTheBlockAndTheFlags) {
  CCamera camera;
  camera.Setup(CamPoint(1, 2, 3), CamPoint(0, 0, 0), {0, 1, 0, 0}, 0.1f, 1.0f, 1, 50, 1, 0.25f);
  camera.viewDirty = 1;
  camera.flag3 = 7;
  const CCamera copy(camera);
  EXPECT_EQ(copy.params.further, 0.25f);
  EXPECT_EQ(copy.viewDirty, 1);
  EXPECT_EQ(copy.flag3, 7);
  CamExpectNear(copy.params.viewProjection, camera.params.viewProjection, 0);
}

}  // namespace
}  // namespace hxgl
