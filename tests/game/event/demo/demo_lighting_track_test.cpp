// The lighting record's evaluation: the tint's hand-back weight, what
// keeps its value without a key, point lights left to others, the spot
// lights' turned angles and channel B's early window.

#include "game/event/demo/demo_lighting_track.h"
#include "game/event/demo/demo_lighting_apply.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "engine/core/math/vector4.h"
#include "tests/game/event/demo/demo_entry_fixture.h"

namespace {

using datawriters::DemoShortKeySpec;

// A row number that stands for no curve. Such a value reads as -1, except in point lights, which
// fall back on their definition.
constexpr uint16_t kUnset = 0xFFFF;

// Rows: 0.25, 3.0, 0.0, 10.0, -360.0.
class DemoLightingTrackTest : public ::testing::Test {
 protected:
  // Builds a scene around one lighting record. Keys name their values by row in the curve table
  // set here, so a 1 in a key means 3.0. The track pointer leads into the holder's entry and lasts
  // no longer than it.
  void Load(const datawriters::DemoLightingSpec& lighting) {
    datawriters::DemoSceneSpec spec;
    spec.lighting = lighting;
    spec.curves = {0.25f, 3.0f, 0.0f, 10.0f, -360.0f};
    ASSERT_TRUE(holder_.Read(spec));
    ASSERT_EQ(holder_.entry.lightingCount, 1u);
    track_ = holder_.entry.lighting;
  }
  void Step(float t, float s = 1.0f) { UpdateDemoLightingTrack(track_, &holder_.entry.curves, t, s); }

  DemoEntryHolder holder_;
  DemoLightingTrack* track_ = nullptr;
};

TEST_F(DemoLightingTrackTest, AModeTwoTintKeyHandsTheSceneBackOverItsLength) {
  datawriters::DemoLightingSpec lighting;
  // A key gives its start, its length and then its values; here three rows for the tint and the
  // mode last. The first key covers frames 10 to 30 in mode 2, the second frames 40 to 50 in mode
  // 1.
  lighting.subTracks[0] = {DemoShortKeySpec{10, 20, {0, 1, kUnset, 2}}, DemoShortKeySpec{40, 10, {0, 0, 0, 1}}};
  Load(lighting);
  Step(10.0f);
  EXPECT_FLOAT_EQ(track_->overrideWeight, 1.0f);
  EXPECT_EQ(track_->overrideByte, 1);
  EXPECT_FLOAT_EQ(track_->tint.x, 0.25f);
  EXPECT_FLOAT_EQ(track_->tint.y, 3.0f);
  EXPECT_FLOAT_EQ(track_->tint.z, -1.0f);
  Step(20.0f);
  // The weight is what remains of the key: (30 - 20) / 20 is 0.5, and at 29.5 it is 0.5 / 20, or
  // 0.025.
  EXPECT_FLOAT_EQ(track_->overrideWeight, 0.5f);
  Step(29.5f, 0.25f);
  EXPECT_NEAR(track_->overrideWeight, 0.025f, 1e-6f);
  // Another mode gives full weight; the override byte is never cleared.
  Step(41.0f);
  EXPECT_FLOAT_EQ(track_->overrideWeight, 1.0f);
  EXPECT_EQ(track_->overrideByte, 1);
}

// All four sub-tracks have a key over frames 0 to 10 only. Frame 5 reads them, and frame 50, past
// every key, shows which values are reset and which stay.
TEST_F(DemoLightingTrackTest, WithoutAKeyOnlySubTrackEightKeepsItsValues) {
  datawriters::DemoLightingSpec lighting;
  lighting.subTracks[0] = {DemoShortKeySpec{0, 10, {0, 0, 0, 0}}};
  // Colour from row 1, then two angles from row 2, which is 0.
  lighting.subTracks[1] = {DemoShortKeySpec{0, 10, {1, 1, 1, 2, 2, 0}}};
  lighting.subTracks[5] = {DemoShortKeySpec{0, 10, {0, 0, 0}}};
  lighting.subTracks[8] = {DemoShortKeySpec{0, 10, {0, 0, 0, 1, 1, 1, 1, kUnset, 3, 3, 3}}};
  Load(lighting);
  Step(5.0f);
  EXPECT_FLOAT_EQ(track_->vectorC.x, 0.25f);
  EXPECT_FLOAT_EQ(track_->vectorD.z, 3.0f);
  // Distances are stored in hundreds: row 1 gives 3.0 * 100. The unset one below becomes -1 * 100,
  // so an unset distance is not -1 once scaled.
  EXPECT_FLOAT_EQ(track_->distance1, 300.0f);
  EXPECT_FLOAT_EQ(track_->distance2, -100.0f);  // unset, still scaled
  EXPECT_FLOAT_EQ(track_->values[0], 10.0f);
  EXPECT_FLOAT_EQ(track_->directional[0].colour.x, 3.0f);
  EXPECT_FLOAT_EQ(track_->directional[0].direction.z, -1.0f);  // angles 0: along -Z

  Step(50.0f);
  EXPECT_FLOAT_EQ(track_->vectorC.x, 0.25f);
  EXPECT_FLOAT_EQ(track_->distance1, 300.0f);
  EXPECT_FLOAT_EQ(track_->values[2], 10.0f);
  // The other sub-tracks fall back to -1 without a key, and the light's direction to a zero
  // vector, so neither keeps what frame 5 set.
  EXPECT_FLOAT_EQ(track_->tint.x, -1.0f);
  EXPECT_FLOAT_EQ(track_->vectorE.x, -1.0f);
  EXPECT_FLOAT_EQ(track_->directional[0].colour.x, -1.0f);
  EXPECT_FLOAT_EQ(track_->directional[0].direction.z, 0.0f);
}

TEST_F(DemoLightingTrackTest, PointLightsKeepTheirDefinitionOrWhatOthersWrote) {
  datawriters::DemoLightingSpec lighting;
  datawriters::DemoPointLightSpec lit;
  lit.colour[0] = 0.5f;
  lit.position[2] = 7.0f;
  lit.range = 10.0f;
  lit.scale = 2.0f;
  lit.falloff = 1.5f;
  // The first three values are the colour and the next three the position, so only green (3.0) and
  // x (0.25) come from curves.
  lit.keys = {DemoShortKeySpec{0, 10, {kUnset, 1, kUnset, 0, kUnset, kUnset}}};
  datawriters::DemoPointLightSpec black;
  black.colour[0] = black.colour[1] = black.colour[2] = 0.0f;
  lighting.points = {lit, black};
  Load(lighting);
  // The second light is black and has no keys. The marker of 42 surviving the step shows that its
  // state is not written at all.
  track_->pointStates[1].colour.x = 42.0f;
  Step(5.0f);
  const DemoPointLightState& state = track_->pointStates[0];
  EXPECT_FLOAT_EQ(state.colour.x, 0.5f);  // unset: the definition's
  EXPECT_FLOAT_EQ(state.colour.y, 3.0f);
  EXPECT_FLOAT_EQ(state.position.x, 0.25f);
  EXPECT_FLOAT_EQ(state.position.z, 7.0f);
  // Range 10 times scale 2 is 20, and 20 squared is 400; the last term is the range squared, 100.
  EXPECT_FLOAT_EQ(state.attenuation[0], 1.0f / 400.0f);
  EXPECT_FLOAT_EQ(state.attenuation[1], 2.5f);
  EXPECT_FLOAT_EQ(state.attenuation[3], 100.0f);
  EXPECT_FLOAT_EQ(track_->pointStates[1].colour.x, 42.0f);
}

TEST_F(DemoLightingTrackTest, SpotLightsTurnHalfRoundAndTiltAQuarterUp) {
  datawriters::DemoLightingSpec lighting;
  datawriters::DemoSpotLightSpec spot;
  // The cone angles are full widths in degrees; the expected cone term further down uses their
  // halves.
  spot.inner = 30.0f;
  spot.outer = 60.0f;
  // Yaw row 2 (0), pitch row 3 (10); then yaw row 4 (-360), pitch row 2 (0).
  spot.keys = {DemoShortKeySpec{0, 10, {0, 0, 0, 1, 1, 1, 2, 3}},
               DemoShortKeySpec{20, 10, {kUnset, 0, 0, 1, 1, 1, 4, 2}}};
  lighting.spots = {spot};
  Load(lighting);
  Step(5.0f);
  hxgl::S_VECTOR4 expected;
  // Half a turn is added to the yaw and a quarter to the pitch. The key's pitch of 10 would make
  // 100, which is held at 90, so this key and the later one with pitch 0 point the same way.
  hxgl::DirFromAnglesDeg(&expected, 180.0f, 90.0f);
  const DemoSpotLightState& state = track_->spotStates[0];
  EXPECT_FLOAT_EQ(state.direction.x, expected.x);
  EXPECT_FLOAT_EQ(state.direction.y, expected.y);
  EXPECT_FLOAT_EQ(state.direction.z, expected.z);
  // 0.5236 and 0.2618 are 30 and 15 degrees in radians, half of the outer 60 and the inner 30.
  EXPECT_NEAR(state.cone[3], 1.0f / (std::cos(0.52359876f) - std::cos(0.26179938f)), 1e-4f);
  Step(25.0f);
  hxgl::DirFromAnglesDeg(&expected, 180.0f, 90.0f);  // -360 + 180 wraps to 180, never -180
  // The second key leaves x unset, so it reads -1 instead of keeping the 0.25 of the first key.
  EXPECT_FLOAT_EQ(state.position.x, -1.0f);
  EXPECT_FLOAT_EQ(state.direction.x, expected.x);
  EXPECT_FLOAT_EQ(state.direction.z, expected.z);
  Step(50.0f);
  // Past both keys the colour falls back to -1 and the direction to a zero vector.
  EXPECT_FLOAT_EQ(state.colour.x, -1.0f);
  EXPECT_FLOAT_EQ(state.direction.y, 0.0f);
}

TEST_F(DemoLightingTrackTest, ChannelBOpensOneFrameBeforeChannelA) {
  datawriters::DemoLightingSpec lighting;
  // Channel A takes row 1 (3.0) over frames 10 to 20, channel B row 0 (0.25) over frames 9 to 19.
  // The end frame is outside the window, so at 19 only A still has its value.
  lighting.subTracks[6] = {DemoShortKeySpec{10, 10, {1, 0}}};
  Load(lighting);
  Step(9.0f);
  EXPECT_FLOAT_EQ(track_->channelB, 0.25f);
  EXPECT_FLOAT_EQ(track_->channelA, -1.0f);
  Step(10.0f);
  EXPECT_FLOAT_EQ(track_->channelA, 3.0f);
  EXPECT_FLOAT_EQ(track_->channelB, 0.25f);
  Step(19.0f);
  EXPECT_FLOAT_EQ(track_->channelA, 3.0f);
  EXPECT_FLOAT_EQ(track_->channelB, -1.0f);  // B's window closed at 19
}

TEST_F(DemoLightingTrackTest, AZeroLengthHandBackKeyGivesNoWeightNotANumber) {
  datawriters::DemoLightingSpec lighting;
  // The key starts at frame 10 with length 0 and still applies at that frame, since the override
  // byte is set. The remaining share would be 0 / 0, so the weight has to be given as 0.
  lighting.subTracks[0] = {DemoShortKeySpec{10, 0, {0, 0, 0, 2}}};
  Load(lighting);
  Step(10.0f);
  EXPECT_EQ(track_->overrideByte, 1);
  EXPECT_FLOAT_EQ(track_->overrideWeight, 0.0f);
}

}  // namespace

namespace {

// The weight is the distance to the end over 60, at most 1: at 170 it is (200 - 170) / 60 = 0.5,
// and at 140 it has only just reached its full value.
TEST(DemoLightingWeightTest, FallsOverTheLastSixtyFramesUnlessTheTintOverrides) {
  DemoSceneEntry entry;
  entry.endPosition = 200.0f;
  struct Case {
    float current;
    float weight;
  } const cases[] = {{100.0f, 1.0f}, {140.0f, 1.0f}, {170.0f, 0.5f}, {200.0f, 0.0f}};
  for (const Case& c : cases) {
    entry.currentPosition = c.current;
    EXPECT_FLOAT_EQ(DemoLightingWeight(&entry), c.weight) << c.current;
  }
  DemoLightingTrack lighting;
  lighting.overrideByte = 1;
  lighting.overrideWeight = 0.25f;
  entry.lighting = &lighting;
  entry.lightingCount = 1;
  // Frame 100 alone would give 1, so the 0.25 can only come from the tint's override. A null entry
  // weighs 0.
  entry.currentPosition = 100.0f;
  EXPECT_FLOAT_EQ(DemoLightingWeight(&entry), 0.25f);
  EXPECT_FLOAT_EQ(DemoLightingWeight(nullptr), 0.0f);
}

TEST(DemoFogBlendTest, UnsetValuesTakeTheDefaultsAndFarValuesStayBeyondNear) {
  struct Case {
    float in[6];  // near 1, far 1, far 2, near 2, limit, density
    float x;
    float out[6];
  } const cases[] = {
      {{2000.0f, 1500.0f, 0.0f, 0.0f, 0.0f, 0.0f}, 1.0f, {2000.0f, 3000.0f, 6000.0f, 2000.0f, 6000.0f, 0.0015f}},
      {{2000.0f, 2500.0f, 9000.0f, 0.0f, 0.0f, 0.0f}, 1.0f, {2000.0f, 2500.0f, 9000.0f, 2000.0f, 10000.0f, 0.0015f}},
      {{-1.0f, -1.0f, -1.0f, -1.0f, -1.0f, -1.0f}, 0.5f, {2000.0f, 6000.0f, 6000.0f, 2000.0f, 6000.0f, 0.0015f}},
      {{4000.0f, 8000.0f, 8000.0f, 1000.0f, 9000.0f, 0.0035f}, 0.5f, {3000.0f, 7000.0f, 7000.0f, 1500.0f, 7500.0f, 0.0025f}},
  };
  // Zero or negative inputs take the defaults first. A far 1 below near 1 then becomes near plus
  // 1000 (1500 against 2000 gives 3000), and a limit below far 2 becomes far 2 plus 1000 (6000
  // against 9000 gives 10000).
  for (const Case& c : cases) {
    float v[6];
    for (int i = 0; i < 6; ++i) v[i] = c.in[i];
    // The values are changed in place, so each case works on a copy. The last argument is the
    // share of the given value against the default: 4000 at 0.5 with the default 2000 gives 3000.
    BlendDemoFogDistances(&v[0], &v[1], &v[2], &v[3], &v[4], &v[5], c.x);
    for (int i = 0; i < 6; ++i) EXPECT_FLOAT_EQ(v[i], c.out[i]) << i << " of " << c.in[0] << "/" << c.in[1];
  }
}

}  // namespace
