// Curve motions: segments and their search, the nine track layouts, time
// clamping, the pose and matrix operations, the Euler blend and the
// selectors, and images cut short.

#include "engine/scene/curve_motion.h"

#include <gtest/gtest.h>

#include <cmath>
#include <deque>
#include <vector>

#include "engine/core/math/math_constants.h"
#include "engine/core/math/quaternion.h"
#include "tests/engine/scene/sample_skeleton_fixture.h"
#include "tools/data_writers/face_writer.h"
#include "tools/data_writers/m1g_writer.h"

namespace hxgl::test {
namespace {

namespace dw = datawriters;

// Component i of a track is the constant 10 i + 1 (so a quaternion
// layout's rotation is normalised from known values).
dw::CurveMotionTrack CurveTestTrack(uint32_t layout, uint32_t components) {
  dw::CurveMotionTrack track;
  track.layout = layout;
  for (uint32_t i = 0; i < components; ++i) track.components.push_back(dw::ConstantCurve(10.0f * i + 1));
  return track;
}

class CurveMotionTest : public SampleSkeletonTest {
 protected:
  const S_CURVE_MOTION& Image(const dw::CurveMotionImage& image) {
    images_.push_back(dw::BuildCurveMotion(image));
    views_.push_back({images_.back().data(), static_cast<uint32_t>(images_.back().size())});
    return views_.back();
  }

  std::vector<std::vector<uint8_t>> images_;
  std::deque<S_CURVE_MOTION> views_;
};

TEST_F(CurveMotionTest, SegmentsAreFoundByTheirEndTimes) {
  const float abcd[4] = {1, 2, 3, 4};
  EXPECT_EQ(EvaluateCurveSegment(abcd, 1.0f), 10.0f);
  EXPECT_EQ(EvaluateCurveSegment(abcd, 0.0f), 4.0f);

  // x: 0 -> 10 over [0, 1), then 10 -> 30 over [1, 3); length 3.
  dw::CurveMotionImage image;
  image.length = 3.0f;
  dw::CurveMotionTrack track;
  track.layout = 3;
  track.components = {dw::ConstantCurve(0, 3), dw::ConstantCurve(0, 3), dw::ConstantCurve(0, 3),
                      {{{0, 0, 10, 0}, 1.0f}, {{0, 0, 20, 10}, 3.0f}}, dw::ConstantCurve(0, 3),
                      dw::ConstantCurve(0, 3)};
  image.sets = {{{0, track}}};
  const S_CURVE_MOTION& m = Image(image);
  const struct {
    float time;
    float x;
  } cases[] = {{0, 0}, {0.5f, 5}, {1, 10}, {2, 20}, {3, 30}, {7, 30}, {-1, 0}};
  for (const auto& c : cases) {
    ResetPose();
    const S_POSE_BUFFER pose = Pose();
    ApplyCurveSetToPose(&pose, 0, &m, c.time);
    EXPECT_FLOAT_EQ(pose_[0].translation.x, c.x) << c.time;
  }
}

TEST_F(CurveMotionTest, LayoutsPlaceComponentsOrTakeTheBindRecord) {
  struct Case {
    uint32_t layout;
    uint32_t components;
    bool quaternion;
    S_VECTOR4 scale, rotation, translation;  // quaternion rotations before normalising
  };
  const S_VECTOR4 bindScale = {1, 1, 1, 1};
  const S_VECTOR4 bindRotation = {0, 0, 0, 1};
  const S_VECTOR4 bindTranslation = {0, 1, 0, 1};
  const Case cases[] = {
      {0, 0, true, bindScale, bindRotation, bindTranslation},
      {1, 3, false, bindScale, {1, 11, 21, 0}, bindTranslation},
      {2, 4, true, bindScale, {1, 11, 21, 31}, bindTranslation},
      {3, 6, false, bindScale, {1, 11, 21, 0}, {31, 41, 51, 1}},
      {4, 7, true, bindScale, {1, 11, 21, 31}, {41, 51, 61, 1}},
      {5, 9, false, {1, 11, 21, 1}, {31, 41, 51, 0}, {61, 71, 81, 1}},
      {6, 10, true, {1, 11, 21, 1}, {31, 41, 51, 61}, {71, 81, 91, 1}},
      {7, 6, false, {1, 11, 21, 1}, {31, 41, 51, 0}, bindTranslation},
      {8, 7, true, {1, 11, 21, 1}, {31, 41, 51, 61}, bindTranslation},
      {9, 0, true, bindScale, bindRotation, bindTranslation},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.layout);
    dw::CurveMotionImage image;
    image.sets = {{{1, CurveTestTrack(c.layout, c.components)}}};
    const S_CURVE_MOTION& m = Image(image);
    S_CURVE_SAMPLER sampler{&m, object_.GetSkeleton(), {}, {}, {}};
    // The first (only) item's track: set 0 starts at byte 48, its track 16
    // bytes later.
    EXPECT_EQ(SampleCurveTrack(&sampler, 64, 1, 0.5f), c.quaternion);
    S_VECTOR4 rotation = c.rotation;
    if (c.quaternion) Vec4NormalizeInPlace(&rotation);
    const S_VECTOR4* got[3] = {&sampler.scale, &sampler.rotation, &sampler.translation};
    const S_VECTOR4* want[3] = {&c.scale, &rotation, &c.translation};
    for (int k = 0; k < 3; ++k) {
      EXPECT_FLOAT_EQ(got[k]->x, want[k]->x) << k;
      EXPECT_FLOAT_EQ(got[k]->y, want[k]->y) << k;
      EXPECT_FLOAT_EQ(got[k]->z, want[k]->z) << k;
      EXPECT_FLOAT_EQ(got[k]->w, want[k]->w) << k;
    }
  }
}

TEST_F(CurveMotionTest, PoseOperationsCopyBlendAndSelect) {
  // Node 1 (bone 1): translation x 0 -> 8 over the length 1; node 2 is
  // unmapped and skipped. Layout 3 (Euler): rotation 0.
  dw::CurveMotionTrack track;
  track.layout = 3;
  track.components = {dw::ConstantCurve(0), dw::ConstantCurve(0), dw::ConstantCurve(0),
                      dw::LinearCurve(0, 8), dw::ConstantCurve(0), dw::ConstantCurve(0)};
  dw::CurveMotionImage image;
  image.sets = {{}, {{2, track}, {1, track}}};
  const S_CURVE_MOTION& m = Image(image);
  const S_POSE_BUFFER pose = Pose();

  ResetPose();
  ApplyCurveSetToPose(&pose, 1, &m, 0.5f);
  EXPECT_FLOAT_EQ(pose_[1].translation.x, 4.0f);
  EXPECT_FLOAT_EQ(pose_[1].rotation.w, 1.0f);  // Euler zero as a quaternion
  EXPECT_FLOAT_EQ(pose_[0].translation.x, 0.0f);

  ResetPose();
  pose_[1].translation = {2, 0, 0, 1};
  BlendCurveSetIntoPose(&pose, 1, &m, 1.0f, 0.25f);
  EXPECT_FLOAT_EQ(pose_[1].translation.x, 0.75f * 2 + 0.25f * 8);

  const uint8_t selectors[3] = {0, 3, 2};
  ResetPose();
  pose_[1].translation = {2, 0, 0, 1};
  ApplyCurveSetSelected(&pose, 1, selectors, &m, 1.0f, 0.5f);
  EXPECT_FLOAT_EQ(pose_[1].translation.x, 5.0f);
  const uint8_t copy[3] = {0, 2, 0};
  ApplyCurveSetSelected(&pose, 1, copy, &m, 1.0f, 0.5f);
  EXPECT_FLOAT_EQ(pose_[1].translation.x, 8.0f);

  // An empty set and a set past the table write nothing.
  ResetPose();
  ApplyCurveSetToPose(&pose, 0, &m, 0.5f);
  ApplyCurveSetToPose(&pose, 40, &m, 0.5f);
  EXPECT_FLOAT_EQ(pose_[1].translation.y, 1.0f);
  EXPECT_FLOAT_EQ(pose_[1].translation.x, 0.0f);
}

TEST_F(CurveMotionTest, MatrixBlendTakesTheNearerEulerTriple) {
  // A: angles (0, 0, 0); B: (pi, pi - 0.2, pi), the same rotation as
  // (0, 0.2, 0). The blend halfway is (0, 0.1, 0), not a half turn.
  auto euler = [](float x, float y, float z, float tx) {
    dw::CurveMotionTrack t;
    t.layout = 3;
    t.components = {dw::ConstantCurve(x), dw::ConstantCurve(y), dw::ConstantCurve(z),
                    dw::ConstantCurve(tx), dw::ConstantCurve(0), dw::ConstantCurve(0)};
    return t;
  };
  dw::CurveMotionImage a;
  a.sets = {{{0, euler(0, 0, 0, 2)}}};
  dw::CurveMotionImage b;
  b.sets = {{}, {{0, euler(kPi, kPi - 0.2f, kPi, 4)}}};
  const S_CURVE_MOTION& ma = Image(a);
  const S_CURVE_MOTION& mb = Image(b);
  BlendCurveSetsToMatrices(&object_, &ma, 0, 1, &mb, 0.5f, 0.5f, 0.5f);
  S_MATRIX44 expected;
  const S_VECTOR4 angles = {0, 0.1f, 0, 0};
  const S_VECTOR4 position = {3, 0, 0, 1};
  MatrixFromEulerPosUnscaled(&expected, &position, &angles);
  for (int r = 0; r < 4; ++r) {
    for (int c = 0; c < 4; ++c) EXPECT_NEAR(object_.GetBoneMatrices()[0].m[r][c], expected.m[r][c], 1e-5f);
  }

  const struct {
    uint8_t selector;
    float x;
  } cases[] = {{1, 2}, {2, 4}, {3, 3}, {0, -7}};
  for (const auto& c : cases) {
    object_.GetBoneMatrices()[0] = TestTranslation(-7, 0, 0);
    const uint8_t selectors[3] = {c.selector, 0, 0};
    BlendCurveSetsSelected(&ma, &object_, 0, 1, selectors, &mb, 0.5f, 0.5f, 0.5f);
    EXPECT_NEAR(object_.GetBoneMatrices()[0].m[3][0], c.x, 1e-5f) << int{c.selector};
  }

  // The plain matrix form: Euler angles with the translation, no scale.
  ApplyCurveSetToMatrices(&mb, &object_, 1, 0.0f);
  EXPECT_NEAR(object_.GetBoneMatrices()[0].m[3][0], 4.0f, 1e-6f);
  EXPECT_NEAR(object_.GetBoneMatrices()[0].m[0][0], std::cos(0.2f), 1e-5f);
}

TEST_F(CurveMotionTest, ImagesCutShortReadAsAbsent) {
  dw::CurveMotionImage image;
  image.sets = {{{0, CurveTestTrack(6, 10)}, {1, CurveTestTrack(4, 7)}}};
  const std::vector<uint8_t> full = dw::BuildCurveMotion(image);
  for (size_t n = 0; n <= full.size(); n += 4) {
    // A copy of exactly n bytes, so that a read past it is caught.
    std::vector<uint8_t> cut(full.begin(), full.begin() + static_cast<std::ptrdiff_t>(n));
    const S_CURVE_MOTION m{cut.data(), static_cast<uint32_t>(n)};
    ResetPose();
    const S_POSE_BUFFER pose = Pose();
    ApplyCurveSetToPose(&pose, 0, &m, 0.5f);
    ApplyCurveSetToMatrices(&m, &object_, 0, 0.5f);
    // Bone 1's translation: the bind value, a component not read (0) or,
    // whole, the sampled 41.
    const float x = pose_[1].translation.x;
    EXPECT_TRUE(x == 0.0f || x == 41.0f) << n;
    if (n == full.size()) {
      EXPECT_EQ(x, 41.0f);
    }
  }
}

}  // namespace
}  // namespace hxgl::test
