/*
 * Builds a small motion file in memory, loads it through a byte stream and checks how times
 * outside the motion wrap and which pose comes out. Expected poses come from the plain sampler at
 * a time already inside the loop. The expected pose and the one under test share the array pose_,
 * so expectations are copied out first and the array is then overwritten before the call under
 * test.
 */
#include "game/actor/model/model_pose_support.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "engine/core/files/byte_array_input_stream.h"
#include "engine/scene/motion_data.h"
#include "tests/engine/scene/sample_skeleton_fixture.h"
#include "tools/data_writers/a2g_writer.h"

namespace {

namespace dw = datawriters;

// The sample skeleton and an 11-frame motion at 60 frames a second whose
// bone 0 slides from x 0 to x 10 and whose bone 1 holds a scale of 2.
class LoopingMotionTest : public hxgl::test::SampleSkeletonTest {
 protected:
  void SetUp() override {
    SampleSkeletonTest::SetUp();
    // A fatal failure in the base SetUp returns from that function alone, so it has to be checked
    // here before going on.
    if (HasFatalFailure()) return;
    dw::A2gFile file;
    file.frameRate = 60.0f;
    file.frameCount = 11;
    dw::A2gTrack slide;
    slide.node = 0;
    slide.curves.push_back({1, {0}, {dw::A2gLinearKey({0, 0, 0}, {10, 0, 0})}});
    dw::A2gTrack scaled;
    scaled.node = 1;
    scaled.curves.push_back({2, {0}, {dw::A2gConstantKey(2, 2, 2)}});
    file.tracks = {slide, scaled};
    bytes_ = dw::BuildA2g(file);
    hxgl::CByteArrayInputStream stream;
    stream.Open(bytes_.data(), static_cast<uint32_t>(bytes_.size()));
    motion_ = hxgl::CMotionData2::CreateFromStream(&allocator_, &stream);
    ASSERT_NE(motion_, nullptr);
  }
  void TearDown() override {
    // TearDown runs even after a failed SetUp, so motion_ may be null. It goes back before the
    // base class tears down, as it was created with the fixture's allocator_.
    if (motion_ != nullptr) motion_->Release();
    SampleSkeletonTest::TearDown();
  }
  // About 0.166655 s, slightly less than the ten steps between 11 frames (10 / 60 = 0.166667 s).
  float Length() const { return (11.0f - 1.000715f) / 60.0f; }
  // The pose the plain sampler gives from the base pose at time t.
  std::vector<hxgl::S_POSE_RECORD> Expected(float t) {
    ResetPose();
    const hxgl::S_POSE_BUFFER pose = Pose();
    hxgl::CMotionData2::ApplyToPose(&pose, motion_, t);
    return {pose_, pose_ + 2};
  }
  void Scribble() {
    // A record the sampler fails to write keeps its sevens and so cannot match the expected pose.
    for (hxgl::S_POSE_RECORD& r : pose_) r = {{7, 7, 7, 7}, {7, 7, 7, 7}, {7, 7, 7, 7}};
  }
  static bool Same(const hxgl::S_POSE_RECORD* a, const std::vector<hxgl::S_POSE_RECORD>& b) {
    // Bitwise, with no tolerance, over as many records as b holds.
    return std::memcmp(a, b.data(), b.size() * sizeof(hxgl::S_POSE_RECORD)) == 0;
  }

  std::vector<uint8_t> bytes_;
  hxgl::CMotionData2* motion_ = nullptr;
};

TEST_F(LoopingMotionTest, TimesWrapIntoTheLoop) {
  const float l = Length();
  const struct {
    float time;
    float expected;
  } cases[] = {
      {0.0f, 0.0f},       {0.5f * l, 0.5f * l},  {l + 0.25f * l, 0.25f * l}, {-0.25f * l, 0.75f * l},
      {3.5f * l, 0.5f * l},
  };
  for (const auto& c : cases) EXPECT_NEAR(LoopMotionTime(motion_, c.time), c.expected, 1e-5f) << c.time;
  // Whole multiples start the loop again, whatever the rounding.
  for (int k : {1, 2, 3, 4, 7, 8, 16, 49, 55, 97, 110, 1024}) {
    // The match is exact because a product rounded just below a multiple could wrap to almost l,
    // which shows the end of the motion instead of its start.
    EXPECT_EQ(LoopMotionTime(motion_, static_cast<float>(k) * l), 0.0f) << k;
  }
  EXPECT_EQ(LoopMotionTime(motion_, std::nanf("")), 0.0f);
  EXPECT_EQ(LoopMotionTime(motion_, INFINITY), 0.0f);
  EXPECT_EQ(LoopMotionTime(nullptr, 0.3f), 0.0f);
}

TEST_F(LoopingMotionTest, MotionsWithoutALoopSampleTheirStart) {
  for (uint16_t frames : {0, 1}) {
    // With the formula of Length(), one frame gives (1 - 1.000715) / 60, just below zero, so there
    // is no range to wrap into.
    motion_->frameCount = frames;
    EXPECT_EQ(LoopMotionTime(motion_, 0.4f), 0.0f) << frames;
  }
  // The frame count is made valid again so that the zero rate alone is tested next.
  motion_->frameCount = 11;
  motion_->frameRate = 0.0f;
  EXPECT_EQ(LoopMotionTime(motion_, 0.4f), 0.0f);
  motion_->frameRate = 60.0f;
}

TEST_F(LoopingMotionTest, ThePoseStartsFromTheBasePoseAndSamplesTheWrappedTime) {
  const float l = Length();
  // Both expectations are taken before the first Scribble, since Expected rewrites pose_.
  const std::vector<hxgl::S_POSE_RECORD> half = Expected(0.5f * l);
  const std::vector<hxgl::S_POSE_RECORD> start = Expected(0.0f);
  ASSERT_FALSE(Same(start.data(), half));  // the slide moves
  const hxgl::S_POSE_BUFFER pose = Pose();

  Scribble();
  SampleLoopingMotion(&pose, motion_, 2.5f * l);
  EXPECT_TRUE(Same(pose_, half));
  Scribble();
  SampleLoopingMotion(&pose, motion_, 2.0f * l);
  EXPECT_TRUE(Same(pose_, start));

  // No motion: the base pose alone.
  Scribble();
  SampleLoopingMotion(&pose, nullptr, 0.5f * l);
  ResetPose();
  const std::vector<hxgl::S_POSE_RECORD> base(pose_, pose_ + 2);
  Scribble();
  SampleLoopingMotion(&pose, nullptr, 0.5f * l);
  EXPECT_TRUE(Same(pose_, base));

  // No pose records: nothing is touched.
  const hxgl::S_POSE_BUFFER empty{&object_, nullptr};
  SampleLoopingMotion(&empty, motion_, 0.0f);
  SampleLoopingMotion(nullptr, motion_, 0.0f);
}

}  // namespace
