// The camera track: channels from the curve table and the fade cues of
// its keys.

#include "game/event/demo/demo_camera_track.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/game/event/demo/demo_entry_fixture.h"

namespace {

// Both cues go into one list, so a test can check their order as well as their lengths.
class RecordingFade : public IDemoFadeCues {
 public:
  void Start(float seconds) override { calls.push_back("out " + std::to_string(seconds)); }
  void StartFadeIn(float seconds) override { calls.push_back("in " + std::to_string(seconds)); }
  std::vector<std::string> calls;
};

// Out and In build the expected text through the same std::to_string as the recorder, so Out(2.0f)
// gives "out 2.000000" and matches exactly.
std::string Out(float seconds) { return "out " + std::to_string(seconds); }
std::string In(float seconds) { return "in " + std::to_string(seconds); }

// Leaves every row but the first at 0xFFFF, which means unset. The tests use flag 0 with kind 0
// for a fade-out, 1 with 1 for a fade-in, and 1 with 0 for no cue.
datawriters::DemoCameraKeySpec CameraKey(float start, float length, uint16_t fadeFlag, uint16_t fadeKind,
                                   uint16_t firstRow) {
  datawriters::DemoCameraKeySpec key;
  key.start = start;
  key.length = length;
  key.fadeFlag = fadeFlag;
  key.fadeKind = fadeKind;
  key.rows.fill(0xFFFF);
  key.rows[0] = firstRow;
  return key;
}

class DemoCameraTrackTest : public ::testing::Test {
 protected:
  // Must run before Step, which passes track_ on. The curve table gets three values: row 0 is
  // 0.25, row 1 is 3 and row 2 is 0.
  void Load(std::vector<datawriters::DemoCameraKeySpec> keys) {
    datawriters::DemoSceneSpec spec;
    spec.cameras = {keys};
    spec.curves = {0.25f, 3.0f, 0.0f};
    ASSERT_TRUE(holder_.Read(spec));
    track_ = &holder_.entry.cameras[0];
  }
  void Step(float t, float s = 1.0f) { UpdateDemoCameraTrack(track_, &holder_.entry.curves, t, s, &fade_, &scale_); }

  DemoEntryHolder holder_;
  DemoCameraTrack* track_ = nullptr;
  RecordingFade fade_;
  float scale_ = 0.0f;
};

TEST_F(DemoCameraTrackTest, AFadeOutKeyFadesOutAtItsStartAndBackAtItsEnd) {
  Load({CameraKey(10.0f, 120.0f, 0, 0, 0)});
  Step(9.0f);
  EXPECT_TRUE(fade_.calls.empty());
  Step(10.0f);
  EXPECT_EQ(fade_.calls, (std::vector<std::string>{Out(2.0f)}));
  Step(60.0f);
  EXPECT_EQ(fade_.calls.size(), 1u);
  // The key ends at 10 + 120 = 130, inside the step from 129.5 to 130.5. The step at 60 is in the
  // middle of the key and adds no cue.
  Step(129.5f);
  EXPECT_EQ(fade_.calls, (std::vector<std::string>{Out(2.0f), In(0.5f)}));
}

TEST_F(DemoCameraTrackTest, AFadeInKeyFadesInOverItsLengthAndOthersCueNothing) {
  Load({CameraKey(0.0f, 30.0f, 1, 1, 0), CameraKey(30.0f, 30.0f, 1, 0, 0)});
  Step(0.0f);
  EXPECT_EQ(fade_.calls, (std::vector<std::string>{In(0.5f)}));
  // Frame 30 ends the fade-in key and starts the plain one, and 59.5 steps over the plain key's
  // end at 60. Neither adds a cue.
  Step(30.0f);
  Step(59.5f);
  EXPECT_EQ(fade_.calls.size(), 1u);
}

TEST_F(DemoCameraTrackTest, AStartingKeyWinsAndLaterFadeOutEndsStillFadeBack) {
  // Key 0 starts in the step; key 1 is active but comes after it; key 2,
  // a fade-out cue, ends in the step.
  Load({CameraKey(10.0f, 5.0f, 1, 0, 1), CameraKey(0.0f, 100.0f, 1, 0, 0), CameraKey(2.0f, 8.5f, 0, 0, 0)});
  // Key 2 ends at 2 + 8.5 = 10.5, within the step from 10 to 11, so its fade back is cued although
  // key 0 has already been chosen.
  Step(10.0f);
  EXPECT_EQ(track_->currentKey, 0);
  EXPECT_FLOAT_EQ(track_->channels[0], 3.0f);
  EXPECT_EQ(fade_.calls, (std::vector<std::string>{In(0.5f)}));
}

TEST_F(DemoCameraTrackTest, ChannelsFollowTheirRowsAndScales) {
  datawriters::DemoCameraKeySpec key = CameraKey(0.0f, 100.0f, 1, 0, 0);
  key.rows[2] = 0;  // channel 6, times 100
  key.rows[3] = 7;  // channel 7, unset: -1 and not scaled
  key.rows[9] = 1;  // channel 15, times 100
  key.rows[13] = 1;  // channel 9
  Load({key});
  Step(50.0f);
  // Row 0 gives 0.25, so channel 6 becomes 25; row 1 gives 3, so channel 15 becomes 300 while
  // channel 9 stays 3.
  EXPECT_FLOAT_EQ(track_->channels[0], 0.25f);
  EXPECT_FLOAT_EQ(track_->channels[6], 25.0f);
  EXPECT_FLOAT_EQ(track_->channels[7], -1.0f);
  EXPECT_FLOAT_EQ(track_->channels[15], 300.0f);
  EXPECT_FLOAT_EQ(track_->channels[9], 3.0f);
  EXPECT_FLOAT_EQ(track_->channels[2], -1.0f);
}

TEST_F(DemoCameraTrackTest, ChannelOneGivesTheCameraScaleNeverZeroOrBelow) {
  struct Case {
    uint16_t row;
    int32_t preview;
    float scale;
  };
  // Row 2 holds 0 and an unset row gives -1, so both fall back to 1. The last case has a usable 3
  // but the preview flag forces 1.
  const Case cases[] = {{1, 0, 3.0f}, {2, 0, 1.0f}, {0xFFFF, 0, 1.0f}, {1, 1, 1.0f}};
  for (const Case& c : cases) {
    datawriters::DemoCameraKeySpec key = CameraKey(0.0f, 100.0f, 1, 0, 0);
    key.rows[1] = c.row;
    DemoEntryHolder holder;
    datawriters::DemoSceneSpec spec;
    spec.cameras = {{key}};
    spec.curves = {0.25f, 3.0f, 0.0f};
    ASSERT_TRUE(holder.Read(spec));
    holder.entry.cameras[0].previewFlag = c.preview;
    float scale = 0.0f;
    UpdateDemoCameraTrack(&holder.entry.cameras[0], &holder.entry.curves, 5.0f, 1.0f, nullptr, &scale);
    EXPECT_FLOAT_EQ(scale, c.scale) << c.row << " preview " << c.preview;
  }
}

TEST_F(DemoCameraTrackTest, WithoutAKeyTheChannelsKeepTheirValues) {
  Load({CameraKey(50.0f, 10.0f, 1, 0, 0)});
  track_->channels[0] = 7.0f;
  // The key runs from 50 to 60, so none is active at 5. The scale is still written: it goes from 0
  // to 1.
  Step(5.0f);
  EXPECT_FLOAT_EQ(track_->channels[0], 7.0f);
  EXPECT_FLOAT_EQ(scale_, 1.0f);
}

}  // namespace
