/*
 * Places emitters around a listener and checks the pan, distance, gain, low-pass cutoff and
 * Doppler ratio the panner works out for each. The listener's fields are set first and
 * UpdateListener then derives its frame, after which ComputeEmitter fills in the results on the
 * emitter it is given. Negative panX is left and negative panY is ahead. Most expected values can
 * be worked out by hand from sources placed on the axes.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "sound/hxsl/hxsl_3d_panner.h"

namespace {

using hxsl::CHxsl3DPanner;
using hxsl::PannerEmitter;
using hxsl::Vec4;

// A listener at the origin facing -z with y up: listener space is world
// space.
CHxsl3DPanner FacingMinusZ() {
  // Init comes first because it resets the fields to defaults, and UpdateListener last because it
  // works from the orientation set in between.
  CHxsl3DPanner panner;
  panner.Init();
  panner.front = Vec4{0.0f, 0.0f, -1.0f, 0.0f};
  panner.top = Vec4{0.0f, 1.0f, 0.0f, 0.0f};
  // The angles are pi/4 and 3pi/4, so a source at 45 degrees lies exactly on the front right
  // speaker.
  panner.SetSpeakerAngles(0.7853982f, 2.3561945f);
  panner.UpdateListener();
  return panner;
}

// Supplies limits of 1 to 100 and turns panning on; the remaining fields keep their defaults
// unless a test changes them.
PannerEmitter At(float x, float y, float z) {
  PannerEmitter e;
  e.position = Vec4{x, y, z, 0.0f};
  e.minDistance = 1.0f;
  e.maxDistance = 100.0f;
  e.panEnabled = 1;
  return e;
}

TEST(Panner, InitSetsTheDefaultsAndSpeakerAnglesAreChecked) {
  CHxsl3DPanner panner;
  panner.Init();
  EXPECT_EQ(panner.front.z, 1.0f);
  EXPECT_EQ(panner.top.y, -1.0f);
  EXPECT_EQ(panner.panRadius, -1.0f);
  EXPECT_EQ(panner.speedOfSound, 343.5f);
  EXPECT_EQ(panner.speakerAngles[1], 0.5235988f);
  EXPECT_EQ(panner.speakerAngles[3], 2.0943952f);
  // The fifth entry is precomputed from the front and rear angles. For the default 30 and 120
  // degrees it is (-0.5 + 0.8660254) / (0.8660254 + 0.5), about 0.268.
  EXPECT_FLOAT_EQ(panner.speakerAngles[4],
                  (std::cos(2.0943952f) + std::cos(0.5235988f)) / (std::cos(0.5235988f) - std::cos(2.0943952f)));
  // The front angle must be above 0 and no more than pi/2, about 1.571, and the rear angle no less
  // than that. A return of 0 means refused.
  EXPECT_EQ(panner.SetSpeakerAngles(1.6f, 2.0f), 0) << "front past pi/2";
  EXPECT_EQ(panner.SetSpeakerAngles(0.5f, 1.5f), 0) << "rear before pi/2";
  EXPECT_EQ(panner.SetSpeakerAngles(0.0f, 2.0f), 0);
  EXPECT_EQ(panner.speakerAngles[1], 0.5235988f) << "a refused pair changes nothing";
  EXPECT_EQ(panner.SetSpeakerAngles(0.5f, 2.0f), 1);
  // One accepted pair sets both sides: the left speakers take the negated angles.
  EXPECT_EQ(panner.speakerAngles[0], -0.5f);
  EXPECT_EQ(panner.speakerAngles[2], -2.0f);
}

TEST(Panner, DirectionsPanToTheirSpeakers) {
  const CHxsl3DPanner panner = FacingMinusZ();
  struct Case {
    const char* where;
    float x, z;
    float panX, panY;
  };
  const Case cases[] = {
      {"ahead", 0.0f, -10.0f, 0.0f, -1.0f},
      {"behind", 0.0f, 10.0f, 0.0f, 1.0f},
      {"left", -10.0f, 0.0f, -1.0f, 0.0f},
      {"right", 10.0f, 0.0f, 1.0f, 0.0f},
      {"front right at 45 degrees", 10.0f, -10.0f, 1.0f, -1.0f},
  };
  for (const Case& c : cases) {
    PannerEmitter e = At(c.x, 0.0f, c.z);
    panner.ComputeEmitter(&e);
    EXPECT_NEAR(e.panX, c.panX, 1e-5f) << c.where;
    EXPECT_NEAR(e.panY, c.panY, 1e-5f) << c.where;
    EXPECT_FLOAT_EQ(e.distance, std::sqrt(c.x * c.x + c.z * c.z)) << c.where;
  }
  // Above the listener the horizontal spread shrinks the pan: k = h / e.
  PannerEmitter raised = At(0.0f, 10.0f, -10.0f);
  panner.ComputeEmitter(&raised);
  // The horizontal distance h is 10 and the full distance e is the root of 200, so k is 10 /
  // 14.142, about 0.7071.
  EXPECT_NEAR(raised.panY, -std::sqrt(0.5f), 1e-5f);
}

TEST(Panner, ARotatedListenerPansInItsOwnFrame) {
  // At (10, 0, 0) facing +x with y up: ahead is +x, right is +z.
  CHxsl3DPanner panner;
  panner.Init();
  panner.position = Vec4{10.0f, 0.0f, 0.0f, 0.0f};
  panner.front = Vec4{1.0f, 0.0f, 0.0f, 0.0f};
  panner.top = Vec4{0.0f, 1.0f, 0.0f, 0.0f};
  panner.SetSpeakerAngles(0.7853982f, 2.3561945f);
  panner.UpdateListener();
  struct Case {
    const char* where;
    float x, z;
    float panX, panY;
  };
  // Each source is 10 from the listener once its position is subtracted. World (20, 0, 0) becomes
  // (10, 0, 0), straight along the front axis.
  const Case cases[] = {
      {"ahead", 20.0f, 0.0f, 0.0f, -1.0f},
      {"behind", 0.0f, 0.0f, 0.0f, 1.0f},
      {"right", 10.0f, 10.0f, 1.0f, 0.0f},
      {"left", 10.0f, -10.0f, -1.0f, 0.0f},
  };
  for (const Case& c : cases) {
    PannerEmitter e = At(c.x, 0.0f, c.z);
    panner.ComputeEmitter(&e);
    EXPECT_NEAR(e.panX, c.panX, 1e-5f) << c.where;
    EXPECT_NEAR(e.panY, c.panY, 1e-5f) << c.where;
    EXPECT_FLOAT_EQ(e.distance, 10.0f) << c.where;
  }
}

TEST(Panner, DistanceScaleAppliesUnlessTheDistancesAreUnscaled) {
  CHxsl3DPanner panner = FacingMinusZ();
  // The emitter's distance is scaled in both cases; distancesUnscaled only exempts its minimum and
  // maximum.
  panner.distanceScale = 2.0f;
  struct Case {
    uint8_t unscaled;
    float gain;
  };
  // At 10 the scaled distance is 20: limits 2..200 give 2 / (18 + 2);
  // unscaled limits 1..100 give 1 / (19 + 1).
  const Case cases[] = {{0, 0.1f}, {1, 0.05f}};
  for (const Case& c : cases) {
    PannerEmitter e = At(0.0f, 0.0f, -10.0f);
    e.distancesUnscaled = c.unscaled;
    panner.ComputeEmitter(&e);
    EXPECT_FLOAT_EQ(e.gain, c.gain) << int{c.unscaled};
  }
}

TEST(Panner, InsideThePanRadiusThePanWeakens) {
  CHxsl3DPanner panner = FacingMinusZ();
  // The first value is the radius, and the second moves the pan centre back from the listener by
  // that fraction of it. 0 leaves the centre where the listener is, and 1 puts it 10 behind.
  panner.SetPanDistance(10.0f, 0.0f);  // centre at the listener
  PannerEmitter e = At(0.0f, 0.0f, -5.0f);
  panner.ComputeEmitter(&e);
  // k = h^2 / (e f) = 25 / 50.
  EXPECT_NEAR(e.panY, -0.5f, 1e-6f);
  // A pan centre behind the listener: seen from (0, 0, 10), a source
  // 5 to the right sits inside the 10 radius.
  panner.SetPanDistance(10.0f, 1.0f);
  EXPECT_EQ(panner.panCentre.z, 10.0f);
  PannerEmitter right = At(5.0f, 0.0f, 0.0f);
  panner.ComputeEmitter(&right);
  // Seen from the listener this source is directly to the right. Seen from the pan centre it is at
  // (5, 0, -10), so it is also ahead and panY turns negative.
  EXPECT_GT(right.panX, 0.0f);
  EXPECT_LT(right.panY, 0.0f) << "ahead of the centre point";
}

TEST(Panner, GainFollowsTheRolloffBetweenMinimumAndMaximum) {
  CHxsl3DPanner panner = FacingMinusZ();
  struct Case {
    float distance, minimum, maximum, rolloff;
    float gain;
  };
  // The distance is first held between the limits, then the gain is minimum / (rolloff * (distance
  // - minimum) + minimum). At 200 it is held at 100, giving 1 / (99 + 1) = 0.01. With equal limits
  // the difference is 0, so the gain is full.
  const Case cases[] = {
      {0.5f, 1.0f, 100.0f, 1.0f, 1.0f},       // inside the minimum
      {10.0f, 1.0f, 100.0f, 1.0f, 0.1f},      // 1 / (9 + 1)
      {200.0f, 1.0f, 100.0f, 1.0f, 0.01f},    // held at the maximum
      {10.0f, 1.0f, 100.0f, 0.0f, 1.0f},      // no rolloff
      {10.0f, 5.0f, 5.0f, 1.0f, 1.0f},        // minimum = maximum
      {0.0f, 0.0f, 100.0f, 1.0f, 1.0f},       // 0 / 0 kept at full gain
  };
  for (const Case& c : cases) {
    panner.rolloffFactor = c.rolloff;
    PannerEmitter e = At(0.0f, 0.0f, -c.distance);
    e.minDistance = c.minimum;
    e.maxDistance = c.maximum;
    // Volume multiplies the rolloff result, so the case at distance 10 with rolloff 1 ends at 0.5
    // * 0.1 = 0.05.
    e.volume = 0.5f;
    panner.ComputeEmitter(&e);
    EXPECT_FLOAT_EQ(e.gain, 0.5f * c.gain) << c.distance << " " << c.minimum << " " << c.rolloff;
  }
}

TEST(Panner, TheLowPassCutoffFallsWithDistance) {
  const CHxsl3DPanner panner = FacingMinusZ();
  struct Case {
    float distance, factor;
    uint32_t cutoff;
  };
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  // A factor that is not finite (bank data) means no low-pass.
  const Case cases[] = {{50.0f, 0.0f, 0},      {2.0f, 1.0f, 8000}, {12.0f, 1.0f, 3200}, {1e6f, 1.0f, 10},
                        {12.0f, nan, 0},       {12.0f, inf, 0},    {12.0f, -inf, 0}};
  for (const Case& c : cases) {
    // The far case lies well past the maximum of 100 and still expects 10, not 0, because a cutoff
    // of 0 stands for no low-pass at all.
    PannerEmitter e = At(0.0f, 0.0f, -c.distance);
    e.lowPassFactor = c.factor;
    panner.ComputeEmitter(&e);
    EXPECT_EQ(e.cutoff, c.cutoff) << c.distance;
  }
}

TEST(Panner, DopplerRaisesApproachingSourcesAndSilencesSupersonicOnes) {
  CHxsl3DPanner panner = FacingMinusZ();
  PannerEmitter still = At(0.0f, 0.0f, -100.0f);
  panner.ComputeEmitter(&still);
  EXPECT_FLOAT_EQ(still.dopplerRatio, 1.0f);
  // Moving away (velocity along the listener-to-source direction) lowers
  // the ratio; towards the listener faster than sound is silent.
  PannerEmitter away = At(0.0f, 0.0f, -100.0f);
  away.velocity = Vec4{0.0f, 0.0f, -100.0f, 0.0f};
  panner.ComputeEmitter(&away);
  EXPECT_LT(away.dopplerRatio, 1.0f);
  PannerEmitter towards = At(0.0f, 0.0f, -100.0f);
  // The source is at z = -100, so a positive z velocity heads for the listener, and 400 is more
  // than the default speed of sound of 343.5.
  towards.velocity = Vec4{0.0f, 0.0f, 400.0f, 0.0f};
  panner.ComputeEmitter(&towards);
  EXPECT_EQ(towards.gain, 0.0f);
  // The ratio falls back to the neutral 1 along with the zero gain, so no meaningless pitch is
  // left in the emitter.
  EXPECT_EQ(towards.dopplerRatio, 1.0f);
  panner.dopplerFactor = 0.0f;
  // Reuses the emitter whose ratio was below 1, which proves that a factor of 0 writes 1 back and
  // does not merely skip the step.
  panner.ComputeEmitter(&away);
  EXPECT_EQ(away.dopplerRatio, 1.0f);
}

TEST(Panner, ANonFinitePositionIsFarAndSilent) {
  const CHxsl3DPanner panner = FacingMinusZ();
  PannerEmitter e = At(std::numeric_limits<float>::infinity(), 0.0f, 0.0f);
  // Leftover pan and cutoff values make sure the early result overwrites them.
  e.panX = 0.3f;
  e.cutoff = 77;
  panner.ComputeEmitter(&e);
  // This is the largest finite float, so later arithmetic on the distance starts from a number and
  // not from infinity.
  EXPECT_EQ(e.distance, 3.4028235e38f);
  EXPECT_EQ(e.gain, 0.0f);
  EXPECT_EQ(e.dopplerRatio, 1.0f);
  EXPECT_EQ(e.panX, 0.0f);
  EXPECT_EQ(e.cutoff, 0u);
}

}  // namespace
