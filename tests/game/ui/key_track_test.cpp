#include "game/ui/key_track.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>

namespace {

TEST(KeyTrack, HoldsTheEndsAndInterpolatesBetweenKeys) {
  const KeyTrackKey keys[3] = {
      {10.0f, 0.0f, 4.0f, 1.0f, 2.0f, 0.0f, -1.0f, 0},
      {20.0f, 10.0f, 4.0f, 3.0f, 2.0f, 1.0f, 5.0f, 2},
      {20.0f, 0.0f, 0.0f, 9.0f, 9.0f, 0.5f, 70.0f, 1},
  };
  struct Case {
    float time;
    float x, scaleX, alpha, loopTime;
    int32_t event;
  };
  const Case cases[] = {
      {0.0f, 0.0f, 1.0f, 0.0f, -1.0f, 0},   // before the first key: its values
      {15.0f, 5.0f, 2.0f, 0.5f, -1.0f, 0},  // halfway, the earlier key's loop and event
      // Two keys at one time: the later one from then on.
      {20.0f, 0.0f, 9.0f, 0.5f, 70.0f, 1},
      {99.0f, 0.0f, 9.0f, 0.5f, 70.0f, 1},
  };
  for (const Case& c : cases) {
    KeyTrackKey out;
    LerpKeyframes3(keys, &out, c.time);
    EXPECT_FLOAT_EQ(out.x, c.x) << c.time;
    EXPECT_FLOAT_EQ(out.scaleX, c.scaleX) << c.time;
    EXPECT_FLOAT_EQ(out.alpha, c.alpha) << c.time;
    EXPECT_FLOAT_EQ(out.loopTime, c.loopTime) << c.time;
    EXPECT_EQ(out.event, c.event) << c.time;
  }
  // A time that compares with no key (NaN) finds no pair to weigh, not even
  // the pair of keys at one time whose span is 0: the last key holds.
  KeyTrackKey held;
  LerpKeyframes3(keys, &held, std::nanf(""));
  EXPECT_FLOAT_EQ(held.x, 0.0f);
  EXPECT_FLOAT_EQ(held.scaleX, 9.0f);
  EXPECT_FLOAT_EQ(held.alpha, 0.5f);
  EXPECT_EQ(held.event, 1);
  KeyTrackKey untouched;
  untouched.x = 42.0f;
  EvaluateKeyTrack(keys, 0, 5.0f, &untouched);
  EXPECT_FLOAT_EQ(untouched.x, 42.0f);
}

TEST(KeyTrack, SixKeyTableTakesAKeyExactlyAtItsTimeAndReachesLaterSpans) {
  const auto key = [](float time, float x, float loopTime, int32_t event) {
    return KeyTrackKey{time, x, x + 10.0f, x + 20.0f, x + 30.0f, x + 40.0f, loopTime, event};
  };
  const KeyTrackKey keys[6] = {key(0, 0, 1, 1),  key(1, 10, 2, 2),  key(2, 20, 3, 3),
                               key(3, 30, 4, 4), key(4, 40, 5, 5), key(8, 80, 6, 6)};
  struct Case {
    float time;
    float x, loopTime;
    int32_t event;
  };
  const Case cases[] = {
      {1.0f, 10.0f, 2.0f, 2},  // exactly at a key: that key's values, loop and event
      {6.0f, 60.0f, 5.0f, 5},  // inside the last span
      {8.0f, 80.0f, 6.0f, 6},  // at the last key
  };
  for (const Case& c : cases) {
    KeyTrackKey out;
    LerpKeyframes6(keys, &out, c.time);
    EXPECT_FLOAT_EQ(out.x, c.x) << c.time;
    EXPECT_FLOAT_EQ(out.y, c.x + 10.0f) << c.time;
    EXPECT_FLOAT_EQ(out.alpha, c.x + 40.0f) << c.time;
    EXPECT_FLOAT_EQ(out.loopTime, c.loopTime) << c.time;
    EXPECT_EQ(out.event, c.event) << c.time;
  }
}

}  // namespace
