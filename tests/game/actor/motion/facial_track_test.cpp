// The simple motion's facial track: what replaces a track and its target,
// and the time the track is played at (the demo's talk clock counting down
// from 150 at 30 a second; no talk clock plays the start).

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "engine/core/files/byte_array_input_stream.h"
#include "engine/scene/face_data.h"
#include "engine/scene/model_data.h"
#include "engine/scene/skeleton.h"
#include "game/actor/motion/act_module_motion_simple.h"
#include "tests/game/actor/motion/motion_test_fixture.h"
#include "tools/data_writers/face_writer.h"

namespace {

namespace dw = datawriters;

template <typename T>
T* ReadFacialBytes(const std::vector<uint8_t>& bytes, hxgl::IMemoryAllocator* allocator) {
  hxgl::CByteArrayInputStream stream;
  stream.Open(bytes.data(), static_cast<uint32_t>(bytes.size()));
  return T::Create(&stream, allocator);
}

dw::Tod2Expression NodeZeroAt(float x) {
  dw::Tod2Expression e;
  dw::Tod2Entry entry;
  entry.translation = {x, 0, 0};
  e.entries.push_back(entry);
  return e;
}

// Expressions 0..2 put node 0 at x 0, 10 and 20; the track shows 1 at
// once and blends to 2 over 15 frames (half a second at 30 a second).
class FacialTrackTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dw::Tod2File faces;
    faces.expressions = {NodeZeroAt(0), NodeZeroAt(10), NodeZeroAt(20)};
    face_ = ReadFacialBytes<hxgl::CFaceData>(dw::BuildTod2(faces), &allocator_);
    otherFace_ = ReadFacialBytes<hxgl::CFaceData>(dw::BuildTod2(faces), &allocator_);
    dw::Pac0File track;
    track.channels[0] = {{1, 127, 0}, {2, 127, 15}};
    track_ = ReadFacialBytes<hxgl::CFaceSequenceData>(dw::BuildPac0(track), &allocator_);
    otherTrack_ = ReadFacialBytes<hxgl::CFaceSequenceData>(dw::BuildPac0(track), &allocator_);
    ASSERT_NE(face_, nullptr);
    ASSERT_NE(otherFace_, nullptr);
    ASSERT_NE(track_, nullptr);
    ASSERT_NE(otherTrack_, nullptr);
    skeleton_.boneCount = 1;
    skeleton_.activeBoneCount = 1;
    skeleton_.mapLength = 1;
    skeleton_.nodeMap = nodeMap_;
  }
  void TearDown() override {
    for (hxgl::CFaceSequenceData* t : {track_, otherTrack_}) t->Release();
    for (hxgl::CFaceData* f : {face_, otherFace_}) f->Release();
    EXPECT_EQ(allocator_.LiveBlocks(), 0);
  }

  // Node 0's x after one application with the talk clock at `clock`
  // (none when negative); -1 when nothing was written.
  float Apply(CActModuleMotionSimple* motion, float clock) {
    static float talkClock;
    talkClock = clock;
    kit_.services->demoTalkClock = [](float* out) {
      if (talkClock < 0.0f) return false;
      *out = talkClock;
      return true;
    };
    pose_ = {{-1, -1, -1, -1}, {0, 0, 0, 1}, {-1, -1, -1, -1}};
    motion->ApplyFacialTrack(&skeleton_, &pose_);
    return pose_.translation.x;
  }

  MotionTestKit kit_;
  TestAllocator allocator_;
  hxgl::CFaceData* face_ = nullptr;
  hxgl::CFaceData* otherFace_ = nullptr;
  hxgl::CFaceSequenceData* track_ = nullptr;
  hxgl::CFaceSequenceData* otherTrack_ = nullptr;
  uint16_t nodeMap_[1] = {0};
  hxgl::S_MODEL_SKELETON skeleton_{};
  hxgl::S_POSE_RECORD pose_{};
};

TEST_F(FacialTrackTest, TheTalkClockGivesTheTimeAndTheCursorsFollowIt) {
  CActModuleMotionSimple motion;
  EXPECT_FLOAT_EQ(Apply(&motion, 150.0f), -1.0f) << "no track yet";
  motion.SetFacialTrack(track_, face_);
  EXPECT_FLOAT_EQ(Apply(&motion, 150.0f), 10.0f);   // time 0: the first key
  EXPECT_FLOAT_EQ(Apply(&motion, 142.5f), 15.0f);   // a quarter second: halfway
  EXPECT_FLOAT_EQ(Apply(&motion, 135.0f), 20.0f);   // the second key reached
  EXPECT_FLOAT_EQ(Apply(&motion, -1.0f), 10.0f);    // no talk object: time 0, back to the start
  EXPECT_FLOAT_EQ(Apply(&motion, 90.0f), 20.0f);    // past the end holds the last key

  pose_ = {};
  motion.ApplyFacialTrack(nullptr, &pose_);
  motion.ApplyFacialTrack(&skeleton_, nullptr);
  EXPECT_EQ(pose_.translation.x, 0.0f);
}

TEST_F(FacialTrackTest, BothTrackAndTargetMustChangeToReplaceThem) {
  CActModuleMotionSimple motion;
  motion.SetFacialTrack(track_, face_);
  EXPECT_FLOAT_EQ(Apply(&motion, 135.0f), 20.0f);

  // A new track for the same target, or the same track for a new one,
  // changes nothing: the cursors keep their place.
  motion.SetFacialTrack(otherTrack_, face_);
  motion.SetFacialTrack(track_, otherFace_);
  EXPECT_EQ(motion.facialTrack, track_);
  EXPECT_EQ(motion.facialTarget, face_);
  EXPECT_EQ(motion.facialCursor[0].key, 1);

  // Both new: stored, and the cursors start again at key 0.
  motion.SetFacialTrack(otherTrack_, otherFace_);
  EXPECT_EQ(motion.facialTrack, otherTrack_);
  EXPECT_EQ(motion.facialTarget, otherFace_);
  EXPECT_EQ(motion.facialCursor[0].key, 0);
  EXPECT_FLOAT_EQ(Apply(&motion, 150.0f), 10.0f);

  // No track (with a new target) stops the face.
  motion.SetFacialTrack(nullptr, face_);
  EXPECT_FLOAT_EQ(Apply(&motion, 150.0f), -1.0f);
}

}  // namespace
