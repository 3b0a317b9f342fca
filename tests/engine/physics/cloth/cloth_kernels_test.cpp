#include "engine/physics/cloth/cloth_kernels.h"

#include <gtest/gtest.h>

#include <cmath>

#include "engine/core/math/math_constants.h"
#include "pf/dx.h"

namespace {

using hxgl::S_MATRIX44;
using hxgl::S_VECTOR4;

S_MATRIX44 KernelsAxisRotation(float x, float y, float z, float angle) {
  const pf::dx::Vector3 axis{x, y, z};
  pf::dx::Matrix m;
  pf::dx::MatrixRotationAxis(&m, &axis, angle);
  S_MATRIX44 out;
  std::memcpy(&out, &m, sizeof out);
  return out;
}

TEST(ClothNoise, VanishesOnTheLatticeAndRepeatsEvery256) {
  for (int x = -3; x <= 3; ++x) {
    for (int y = 250; y <= 258; y += 4) {
      EXPECT_EQ(hxgl::GradientNoise3(static_cast<float>(x), static_cast<float>(y), 7.0f), 0.0f);
    }
  }
  const float points[][3] = {{0.25f, 0.5f, 0.75f}, {1.5f, 2.25f, 3.125f}, {-0.625f, 5.5f, 9.75f}};
  for (const auto& p : points) {
    const float base = hxgl::GradientNoise3(p[0], p[1], p[2]);
    EXPECT_FLOAT_EQ(hxgl::GradientNoise3(p[0] + 256.0f, p[1], p[2]), base);
    EXPECT_FLOAT_EQ(hxgl::GradientNoise3(p[0], p[1] - 256.0f, p[2]), base);
    EXPECT_FLOAT_EQ(hxgl::GradientNoise3(p[0], p[1], p[2] + 512.0f), base);
  }
}

// Values of the lattice, permutation and fade worked out apart from this
// code, in double precision.
TEST(ClothNoise, PositionsBeyondAnyIntegerOrNotFinite) {
  // Far positions keep the 256-periodic lattice; bad ones give no noise.
  EXPECT_FLOAT_EQ(hxgl::GradientNoise3(3e9f + 0.0f, 0.25f, 0.5f), hxgl::GradientNoise3(0.0f, 0.25f, 0.5f));
  EXPECT_EQ(hxgl::GradientNoise3(std::nanf(""), 0.25f, 0.5f), 0.0f);
  EXPECT_EQ(hxgl::GradientNoise3(0.5f, -INFINITY, 0.5f), 0.0f);
}

TEST(ClothNoise, GoldenValues) {
  struct Case {
    float x, y, z;
    double expected;
  };
  const Case cases[] = {
      {0.5f, 0.5f, 0.5f, -0.375},
      {1.25f, 2.75f, 3.5f, 0.1584606170654297},
      {-3.3f, 0.7f, 12.1f, 0.2673365848241661},
      {100.1f, -50.6f, 7.9f, 0.22274738444021713},
      {0.1f, 0.2f, 0.3f, -0.13984514529187841},
  };
  for (const Case& c : cases) {
    EXPECT_NEAR(hxgl::GradientNoise3(c.x, c.y, c.z), c.expected, 2e-5) << c.x << " " << c.y << " " << c.z;
  }
}

TEST(ClothNoise, GradientsAreTheTwelveEdgeMidpoints) {
  // (x, y, z) = (1, 10, 100) reads each gradient's components off the sum.
  const float expected[12] = {11, 9, -9, -11, 101, 99, -99, -101, 110, 90, -90, -110};
  for (uint32_t h = 0; h < 24; ++h) EXPECT_EQ(hxgl::NoiseGradient(h, 1, 10, 100), expected[h % 12]) << h;
}

TEST(ClothRotationVector, AxisTimesAngleAcrossBothBranches) {
  S_MATRIX44 identity = {{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}};
  const S_VECTOR4 zero = hxgl::RotationVectorFromMatrix(&identity);
  EXPECT_EQ(zero.x, 0.0f);
  EXPECT_EQ(zero.y, 0.0f);
  EXPECT_EQ(zero.z, 0.0f);
  EXPECT_EQ(zero.w, 0.0f);

  // Every angle keeps the axis; the length is the angle near 0 and near
  // pi, where the two formulas are accurate, and grows with the angle in
  // between.
  const float n = 1.0f / std::sqrt(14.0f);
  float last = 0.0f;
  for (float angle : {0.1f, 0.8f, 1.4f, 2.2f, 3.0f}) {
    const S_MATRIX44 m = KernelsAxisRotation(1 * n, 2 * n, -3 * n, angle);
    const S_VECTOR4 r = hxgl::RotationVectorFromMatrix(&m);
    const float length = std::sqrt(r.x * r.x + r.y * r.y + r.z * r.z);
    EXPECT_GT(length, last) << angle;
    last = length;
    if (angle < 0.5f || angle > 2.5f) {
      EXPECT_NEAR(length, angle, 0.005f * angle) << angle;
    }
    EXPECT_NEAR(r.x / length, 1 * n, 1e-3f) << angle;
    EXPECT_NEAR(r.y / length, 2 * n, 1e-3f) << angle;
    EXPECT_NEAR(r.z / length, -3 * n, 1e-3f) << angle;
    EXPECT_EQ(r.w, 0.0f);
  }
}

TEST(ClothRotationVector, HalfTurnUsesTheNearPiBranch) {
  // Within 1e-3 of a half turn about z the trace is below -1 + 1e-6: the
  // axis is taken from the small antisymmetric part and given length pi.
  const S_MATRIX44 m = KernelsAxisRotation(0, 0, 1, hxgl::kPi - 8e-4f);
  const S_VECTOR4 r = hxgl::RotationVectorFromMatrix(&m);
  EXPECT_NEAR(r.z, hxgl::kPi, 1e-5f);
  EXPECT_NEAR(r.x, 0.0f, 1e-6f);
  // An exact half turn has no antisymmetric part at all.
  const S_MATRIX44 flip = {{{-1, 0, 0, 0}, {0, -1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}};
  const S_VECTOR4 f = hxgl::RotationVectorFromMatrix(&flip);
  EXPECT_EQ(f.x, 0.0f);
  EXPECT_EQ(f.y, hxgl::kPi);
  EXPECT_EQ(f.z, 0.0f);
}

TEST(ClothRotationVector, ContinuousWhereTheFormulasMeet) {
  // a = 2 + 2 cos(angle) = 2.478 at angle = acos(0.239).
  const float meet = std::acos(0.239f);
  const S_MATRIX44 below = KernelsAxisRotation(0, 1, 0, meet + 1e-4f);
  const S_MATRIX44 above = KernelsAxisRotation(0, 1, 0, meet - 1e-4f);
  const float y0 = hxgl::RotationVectorFromMatrix(&below).y;
  const float y1 = hxgl::RotationVectorFromMatrix(&above).y;
  EXPECT_NEAR(y0, y1, 1e-3f);
}

TEST(ClothParticleNormals, UnitCrossOfNeighbourDifferencesOrZero) {
  // A 2 x 2 patch in the xz plane and one lone particle; 24-byte records.
  struct Record {
    int32_t n[4];
    int32_t pad[2];
  };
  const S_VECTOR4 positions[5] = {
      {0, 0, 0, 1}, {2, 0, 0, 1}, {0, 0, 2, 1}, {2, 0, 2, 1}, {5, 5, 5, 1}};
  const Record records[5] = {
      {{-1, 1, -1, 2}, {}},    // u = +x, v = +z: v x u = +y
      {{0, -1, -1, 3}, {}},    // the same directions from the other corner
      {{-1, 3, -1, 0}, {}},    // v = -z
      {{-1, -1, -1, -1}, {}},  // all itself: nothing to cross
      {{0, 1, 0, 1}, {}},      // collinear differences
  };
  S_VECTOR4 normals[5];
  for (S_VECTOR4& n : normals) n = {9, 9, 9, 9};
  hxgl::ComputeParticleNormals(0, 5, normals, positions, records, sizeof(Record));
  const float expected[5][4] = {{0, 1, 0, 0}, {0, 1, 0, 0}, {0, -1, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}};
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(normals[i].x, expected[i][0]) << i;
    EXPECT_EQ(normals[i].y, expected[i][1]) << i;
    EXPECT_EQ(normals[i].z, expected[i][2]) << i;
    EXPECT_EQ(normals[i].w, expected[i][3]) << i;
  }
  // Only the range is written.
  normals[0] = {9, 9, 9, 9};
  hxgl::ComputeParticleNormals(1, 2, normals, positions, records, sizeof(Record));
  EXPECT_EQ(normals[0].x, 9.0f);
}

}  // namespace
