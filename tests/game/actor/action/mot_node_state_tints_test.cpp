/*
 * Checks the tint, scale and weight values behind an actor's glow and shading, first straight from
 * the preset table and then through the actor's action. The preset tests pass a preset and a time
 * to GetPresetTint and compare the outputs with worked numbers. The fixture tests put added
 * states, a status flag, a rate controller or a hold timer on one actor and read the vectors back,
 * largely to pin which source wins. States stay on the actor within a test, so the order in which
 * they are given matters.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>

#include "game/actor/action/act_module_action_mot_node.h"
#include "game/actor/action/f_rate_controller.h"
#include "game/actor/action/mot_node_added_states.h"
#include "game/actor/action/mot_node_state_tints.h"
#include "tests/game/actor/action/action_fixture.h"

namespace {

// Starts at -1 in each channel, a value no written tint is expected to have, so an output left
// untouched can be told from a glow of zero.
struct Tint {
  float v[4] = {-1.0f, -1.0f, -1.0f, -1.0f};
};

void ExpectTint(const Tint& got, float r, float g, float b, float a, const char* what) {
  EXPECT_NEAR(got.v[0], r, 1e-4f) << what;
  EXPECT_NEAR(got.v[1], g, 1e-4f) << what;
  EXPECT_NEAR(got.v[2], b, 1e-4f) << what;
  EXPECT_NEAR(got.v[3], a, 1e-4f) << what;
}

TEST(PresetTintTest, PresetsGiveTheirColourAndIntensity) {
  struct Case {
    int32_t preset;
    float t;
    float tint[4];
    const char* what;
  };
  // Times are picked where the result is easy to work out. Preset 4 at 0.75 has 0.75 mod 0.5 =
  // 0.25 and so 2.75; preset 11 at 2.5 has 0.5 left over and so 3.5; preset 5 repeats after 80
  // frames, so 20 and 100 agree.
  const Case cases[] = {
      {3, 7.0f, {0.5f, 0.1f, 4.0f, 1.5f}, "fixed intensity"},
      {4, 0.75f, {80.0f, 10.0f, 2.0f, 0.25f * 3.0f + 2.0f}, "sawtooth of half a frame"},
      {11, 2.5f, {7.0f, 10.0f, 60.0f, 0.5f * 3.0f + 2.0f}, "sawtooth of one frame"},
      {14, 0.0f, {100.0f, 50.0f, 200.0f, 20.0f}, "the midpoint of a downward pulse"},
      {14, 7.5f, {100.0f, 50.0f, 200.0f, 20.0f}, "whole frames: 7 of 30"},
      {5, 20.0f, {35.6f, 100.6f, 65.2f, 9.0f}, "a quarter period: the low end"},
      {5, 60.0f, {35.6f, 100.6f, 65.2f, 12.0f}, "three quarters: the high end"},
      {5, 100.0f, {35.6f, 100.6f, 65.2f, 9.0f}, "periodic: 100 is 20 again"},
      {1, 1.5f, {2.25f, 2.25f, 1.25f, 1.0f}, "fading in"},
      {1, 15.0f, {2.25f, 2.25f, 1.25f, 1.0f}, "fading out"},
      {1, 30.0f, {4.5f, 4.5f, 2.5f, 2.0f}, "after the fade: full"},
  };
  for (const Case& c : cases) {
    Tint tint;
    float scale = -1.0f;
    float weight = -1.0f;
    GetPresetTint(c.preset, &scale, tint.v, c.t, &weight);
    float want[4];
    for (int32_t i = 0; i < 4; ++i) want[i] = c.tint[i];
    // The 20 in the table does not apply to this case. Seven whole frames give about 29.945, while
    // the unrounded 7.5 would be a quarter period and give 30, a gap well above the tolerance.
    if (c.preset == 14 && c.t == 7.5f) {
      // 30 + (1 - sin(2 pi 7 / 30)) / 2 x (10 - 30)
      want[3] = 30.0f + (1.0f - std::sin(6.2831855f * 7.0f / 30.0f)) * 0.5f * -20.0f;
    }
    ExpectTint(tint, want[0], want[1], want[2], want[3], c.what);
    if (c.preset != 1) {
      EXPECT_EQ(scale, -1.0f) << c.what << ": only presets 0, 1, 2 and 10 set the scale";
      EXPECT_EQ(weight, -1.0f) << c.what;
    }
  }
}

TEST(PresetTintTest, ScaledPresetsAndPresetsOutsideTheTable) {
  Tint tint;
  float scale = -1.0f;
  float weight = -1.0f;
  GetPresetTint(10, &scale, tint.v, 10.0f, &weight);
  ExpectTint(tint, 0.25f, 0.5f, 2.5f, 12.0f, "preset 10 half way");
  EXPECT_FLOAT_EQ(scale, 1.5f);
  EXPECT_FLOAT_EQ(weight, 0.25f);
  // Reuses the variables that preset 10 filled, so preset 0 must overwrite both 1.5 and 0.25 to
  // pass.
  GetPresetTint(0, &scale, tint.v, 99.0f, &weight);
  ExpectTint(tint, 0.2f, 0.2f, 0.2f, 5.0f, "preset 0");
  EXPECT_FLOAT_EQ(scale, 0.25f);
  EXPECT_FLOAT_EQ(weight, 1.0f);

  Tint untouched;
  float s = -1.0f;
  float w = -1.0f;
  GetPresetTint(19, &s, untouched.v, 0.0f, &w);
  GetPresetTint(-1, &s, untouched.v, 0.0f, &w);
  ExpectTint(untouched, -1.0f, -1.0f, -1.0f, -1.0f, "outside the table nothing changes");
  EXPECT_EQ(s, -1.0f);
  EXPECT_EQ(w, -1.0f);
  // 1e30 is far beyond the range of int32_t, so a plain conversion of the time to whole frames
  // would be undefined.
  GetPresetTint(12, &s, untouched.v, 1.0e30f, &w);
  EXPECT_TRUE(std::isfinite(untouched.v[3])) << "a huge time still pulses within its bounds";
}

class StateTintTest : public ActionTest {
 protected:
  void SetUp() override {
    ActionTest::SetUp();
    actor_ = Place(5, 10);
    ASSERT_NE(actor_, nullptr);
    action_ = &actor_->action;
    action_->Setup();
  }

  // A timed state already `elapsed` frames old.
  void Give(int32_t kind, float elapsed) {
    // The state is aged before it is attached, and 600 frames outlast the ages used here. A failed
    // assertion leaves only this helper, not the calling test.
    CActAddStateBase* state = CreateAddedState(kind, manager_);
    ASSERT_NE(state, nullptr);
    state->InitTimed(kind, 600.0f, 1.0f);
    if (elapsed > 0.0f) state->Step(elapsed);
    CountAddStateKind(action_, state);
  }

  Tint B() {
    Tint t;
    action_->GetVectorB(t.v);
    return t;
  }
  Tint C() {
    Tint t;
    action_->GetVectorC(t.v);
    return t;
  }

  ActionTestActor* actor_ = nullptr;
  CActModuleActionMotNode* action_ = nullptr;
};

// Nothing is removed between the steps, so each new source must outrank the earlier ones: kind 7,
// then kind 5, then the status flag, then kind 58.
TEST_F(StateTintTest, AddedStateGlowTakesTheFirstRuleThatMatches) {
  ExpectTint(B(), 0.0f, 0.0f, 0.0f, 0.0f, "no state: no glow");
  Give(58, 0.0f);
  ExpectTint(B(), 80.0f, 10.0f, 2.0f, 2.0f, "kind 58: preset 4");
  actor_->status.SetFlags(0x1000000, 0);
  ExpectTint(B(), 0.5f, 0.1f, 4.0f, 1.5f, "the status glow flag comes before kind 58");
  Give(5, 20.0f);
  ExpectTint(B(), 35.6f, 100.6f, 65.2f, 9.0f, "kind 5 at 20 frames: preset 5 at its low end");
  Give(7, 5.0f);
  ExpectTint(B(), 9.7f, 5.6f, 2.1f, 2.0f, "kind 7 wins over kind 5 (5 frames: a quarter of 20)");
}

TEST_F(StateTintTest, Kind45GlowsOnlyWhileTheHoldTestAnswers) {
  Give(47, 0.0f);
  Give(45, 15.0f);
  // With the hold test false, kind 45 is passed over although it is held, and kind 47 supplies the
  // glow at its own age.
  actor_->status.holdTimeOver = false;
  EXPECT_NEAR(B().v[3], 20.0f, 1e-4f) << "kind 47 decides at its own time 0";
  EXPECT_NEAR(C().v[3], 2.0f, 1e-4f) << "the hit glow of kind 47 at time 0";
  actor_->status.holdTimeOver = true;
  EXPECT_NEAR(B().v[3], 30.0f + (1.0f - std::sin(6.2831855f * 0.5f)) * 0.5f * -20.0f, 1e-3f)
      << "kind 45 at 15 frames";
  EXPECT_NEAR(C().v[3], 2.0f, 1e-4f) << "15 mod 0.5 is 0";
}

TEST_F(StateTintTest, RateControllerThreeGlowsWithItsRemainingFrames) {
  CFRateController* controller = action_->rateControllerList[3];
  ASSERT_NE(controller, nullptr);
  // No frame is stepped after the start, so 20 frames remain. That is a quarter of the 80-frame
  // period, the sine is 1 and the intensity falls to its low end of 1.
  controller->Start(20.0f, 1.0f, nullptr);
  ASSERT_TRUE(controller->IsActive());
  ExpectTint(B(), 0.1f, 0.0f, 2.0f, 1.0f + (1.0f - std::sin(6.2831855f * 20.0f / 80.0f)) * 0.5f * 5.0f,
             "preset 16 at the remaining 20 frames");
  Give(41, 0.0f);
  EXPECT_FLOAT_EQ(B().v[0], 20.0f) << "kind 41 comes first";
}

TEST_F(StateTintTest, HoldGlowComesBeforeTheHitGlow) {
  Give(0, 0.25f);
  ExpectTint(C(), 80.0f, 10.0f, 2.0f, 0.25f * 3.0f + 2.0f, "kind 0: preset 4 at its time");
  // 30.5 reaches hold level 1 and leaves 0.5 after whole frames, hence 0.5 x 3 + 2 = 3.5. Kind 0
  // is still held but no longer decides.
  action_->holdTimer = 30.5f;
  ExpectTint(C(), 7.0f, 10.0f, 60.0f, 0.5f * 3.0f + 2.0f, "hold level 1: preset 11 at the hold time");
  action_->holdTimer = 0.0f;
  EXPECT_FLOAT_EQ(C().v[0], 80.0f);
}

TEST_F(StateTintTest, HitGlowFallsBackToTheHighKinds) {
  ExpectTint(C(), 0.0f, 0.0f, 0.0f, 0.0f, "nothing held");
  Give(56, 10.0f);
  ExpectTint(C(), 20.0f, 175.0f, 85.0f, 7.5f + (1.0f - std::sin(6.2831855f * 10.0f / 40.0f)) * 0.5f * 5.5f,
             "kind 56: preset 18");
  // Kind 56 stays attached, so a red of 230 instead of 20 shows the order of the two kinds.
  Give(55, 0.0f);
  EXPECT_FLOAT_EQ(C().v[0], 230.0f) << "kind 55 before 56";
}

TEST_F(StateTintTest, AimVectorIsClampedNotNormalised) {
  // Each component is limited to 0..1 by itself. The 0.5 proves it: dividing by the vector's
  // length of about 2.29 would change it.
  action_->aimVector[0] = 2.0f;
  action_->aimVector[1] = -1.0f;
  action_->aimVector[2] = 0.5f;
  action_->aimVector[3] = 0.0f;
  Tint a;
  action_->GetVectorA(a.v);
  ExpectTint(a, 1.0f, 0.0f, 0.5f, 0.0f, "clamped");
}

TEST_F(StateTintTest, KindShadingByCloneFamily) {
  struct Case {
    int32_t kind;
    float tint0;
    float scale;
    float weight;
  };
  // An expected -1 means that scale and weight are left as the caller set them, as for kinds 69
  // and 86; the tint is still written as 0. Kinds 67 and 83 get the same values as preset 0.
  const Case cases[] = {{5, 0.0f, 1.0f, 1.0f},   {67, 0.2f, 0.25f, 1.0f}, {83, 0.2f, 0.25f, 1.0f},
                        {69, 0.0f, -1.0f, -1.0f}, {86, 0.0f, -1.0f, -1.0f}, {87, 0.0f, 1.0f, 1.0f}};
  for (const Case& c : cases) {
    actor_->status.kind = c.kind;
    Tint d;
    float scale = -1.0f;
    float weight = -1.0f;
    action_->GetVectorD(d.v, &scale, &weight);
    EXPECT_FLOAT_EQ(d.v[0], c.tint0) << c.kind;
    EXPECT_FLOAT_EQ(scale, c.scale) << c.kind;
    EXPECT_FLOAT_EQ(weight, c.weight) << c.kind;
  }
}

}  // namespace
