// The constant-force effect: the calls reach the backend with their
// parameters and results, need an exclusive acquisition to play, and
// refuse parameters the pad cannot take.

#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "pf/input.h"
#include "tests/platform/input/input_world.h"

namespace pf::input::test {
namespace {

using Kind = EffectCall::Kind;

// The description the program shares between its pads: both actuator
// axes, a 50 ms push, full gain, no force yet.
EffectParams SharedParams() {
  // Times are in microseconds, so 50'000 is the 50 ms push, and a gain of 10'000 is the full one.
  // Direction and magnitude keep their defaults.
  EffectParams p;
  p.duration = 50'000;
  p.gain = 10'000;
  p.axisCount = 2;
  p.axes[0] = kOffsetX;
  p.axes[1] = kOffsetY;
  return p;
}

// Each test starts with pad 0 exclusively acquired and one effect made from the shared parameters,
// so the script's vibration record already holds a kCreate call before the test body runs.
class EffectTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The last argument gives the pad its two actuators; MakePad gives none by default.
    ASSERT_EQ(world_.script.AttachPad(MakePad("Motors", 12, 1, 6, 2)), 0);
    pad_ = world_.Pad(0);
    ASSERT_TRUE(pad_);
    const EffectParams shared = SharedParams();
    ASSERT_EQ(pad_->CreateEffect(kConstantForce, &shared, &effect_), S_OK);
  }
  void TearDown() override {
    // TearDown runs before world_ is destroyed, so the effect goes before the pad that made it.
    // The pointer is still null when SetUp stopped early.
    if (effect_) effect_->Release();
  }

  World world_;
  CInputDevice8* pad_ = nullptr;
  CInputEffect8* effect_ = nullptr;
};

TEST_F(EffectTest, APushAlongXIsRecordedWithItsParametersThenStopAndUnload) {
  EffectParams push = SharedParams();
  push.direction[0] = 10'000;
  push.direction[1] = 0;
  push.magnitude = 10'000;
  push.duration = 33'334;
  push.gain = 5'000;  // not named by the flags: stays at full gain
  // The flags choose which fields are taken from `push`. Gain and axes are not named, so the
  // effect keeps its own values for them.
  const uint32_t flags = kEpDuration | kEpDirection | kEpTypeSpecificParams | kEpStart;
  ASSERT_EQ(effect_->SetParameters(push, flags), S_OK);
  ASSERT_EQ(effect_->Stop(), S_OK);
  ASSERT_EQ(effect_->Unload(), S_OK);

  // Four records: the creation in SetUp and the three calls above. Starting through kEpStart is
  // part of the kSetParameters record and adds no kStart of its own.
  const std::vector<testkit::InputScript::VibrationCall> calls = world_.script.Vibrations();
  ASSERT_EQ(calls.size(), 4u);
  const Kind kinds[] = {Kind::kCreate, Kind::kSetParameters, Kind::kStop, Kind::kUnload};
  for (size_t i = 0; i < calls.size(); ++i) {
    EXPECT_EQ(calls[i].pad, 0) << i;
    EXPECT_EQ(calls[i].call.kind, kinds[i]) << i;
    EXPECT_EQ(calls[i].call.result, S_OK) << i;
  }
  EXPECT_EQ(calls[0].call.params, SharedParams());
  const EffectCall& set = calls[1].call;
  EXPECT_EQ(set.flags, flags);
  EXPECT_EQ(set.params.direction[0], 10'000);
  EXPECT_EQ(set.params.direction[1], 0);
  EXPECT_EQ(set.params.magnitude, 10'000);
  EXPECT_EQ(set.params.duration, 33'334u);
  // The record holds the effect's merged parameters, not the struct passed in: 5'000 was passed,
  // 10'000 stays.
  EXPECT_EQ(set.params.gain, 10'000u);
  EXPECT_EQ(set.params.axisCount, 2u);
}

TEST_F(EffectTest, PlayingNeedsAnExclusiveAcquisitionButParametersAreKept) {
  EffectParams push = SharedParams();
  push.magnitude = 7'000;
  ASSERT_EQ(pad_->Unacquire(), S_OK);
  EXPECT_EQ(effect_->SetParameters(push, kEpTypeSpecificParams | kEpStart),
            kErrNotExclusiveAcquired);
  // Without kEpStart the same call succeeds with kDownloadSkipped: the effect stores the values
  // although the pad cannot take them now.
  EXPECT_EQ(effect_->SetParameters(push, kEpTypeSpecificParams), kDownloadSkipped);
  EXPECT_EQ(effect_->Start(1, 0), kErrNotExclusiveAcquired);
  EXPECT_EQ(effect_->Stop(), kErrNotExclusiveAcquired);
  EXPECT_EQ(effect_->Unload(), S_OK);  // unloading needs no acquisition

  // Being acquired is not enough: with the non-exclusive level Acquire succeeds, yet Start is
  // still refused.
  ASSERT_EQ(pad_->SetCooperativeLevel(world_.window, kCoopNonExclusive | kCoopForeground), S_OK);
  ASSERT_EQ(pad_->Acquire(), S_OK);
  EXPECT_EQ(effect_->Start(1, 0), kErrNotExclusiveAcquired);

  ASSERT_EQ(pad_->Unacquire(), S_OK);
  ASSERT_EQ(pad_->SetCooperativeLevel(world_.window, kCoopExclusive | kCoopForeground), S_OK);
  ASSERT_EQ(pad_->Acquire(), S_OK);
  EXPECT_EQ(effect_->Start(kEffectInfinite, 0), S_OK);
  // Losing the window takes the acquisition, and with it the motors.
  world_.windows.Deactivate(1);
  // The scripted deactivation takes effect in this pump, so it has to run before Stop is tried.
  world_.Pump();
  EXPECT_EQ(effect_->Stop(), kErrNotExclusiveAcquired);

  const auto calls = world_.script.Vibrations();
  ASSERT_GE(calls.size(), 2u);
  // Refused calls are recorded too, so the last record is the failed Stop and the one before it
  // the Start that worked.
  const EffectCall& start = calls[calls.size() - 2].call;
  EXPECT_EQ(start.kind, Kind::kStart);
  EXPECT_EQ(start.iterations, kEffectInfinite);
  EXPECT_EQ(start.params.magnitude, 7'000);  // set while it could not play
  EXPECT_EQ(calls.back().call.result, kErrNotExclusiveAcquired);
}

// One fault per case: `change` spoils a single field of otherwise valid parameters, and `flags`
// names that field so that SetParameters looks at it.
struct BadParamsCase {
  const char* name;
  uint32_t flags;
  std::function<void(EffectParams&)> change;
};

const BadParamsCase kBadParams[] = {
    {"gain above 10,000", kEpGain, [](EffectParams& p) { p.gain = 10'001; }},
    {"magnitude below -10,000", kEpTypeSpecificParams, [](EffectParams& p) { p.magnitude = -10'001; }},
    {"no axes", kEpAxes, [](EffectParams& p) { p.axisCount = 0; }},
    {"three axes", kEpAxes, [](EffectParams& p) { p.axisCount = 3; }},
    {"an axis the pad lacks", kEpAxes, [](EffectParams& p) { p.axes[1] = kOffsetSlider0; }},
    {"an offset inside an axis", kEpAxes, [](EffectParams& p) { p.axes[0] = 2; }},
    {"polar directions", kEpDirection, [](EffectParams& p) { p.flags = kEffObjectOffsets | 0x20; }},
};

TEST_F(EffectTest, ParametersThePadCannotTakeAreRefusedAndChangeNothing) {
  for (const BadParamsCase& c : kBadParams) {
    SCOPED_TRACE(c.name);
    EffectParams p = SharedParams();
    // A valid change sent along with the bad one. If a refused call were applied in part, the
    // record would show a duration of 1 instead of 50'000.
    p.duration = 1;
    c.change(p);
    EXPECT_EQ(effect_->SetParameters(p, c.flags | kEpDuration), E_INVALIDARG);
    EXPECT_EQ(world_.script.Vibrations().back().call.params, SharedParams());
    CInputEffect8* created = nullptr;
    EXPECT_EQ(pad_->CreateEffect(kConstantForce, &p, &created), E_INVALIDARG);
    EXPECT_EQ(created, nullptr);
  }
  EXPECT_EQ(effect_->SetParameters(SharedParams(), kEpDuration | 0x80), E_INVALIDARG);  // envelope
  // The pad is exclusively acquired here, so the refusal comes from the zero iterations alone.
  EXPECT_EQ(effect_->Start(0, 0), E_INVALIDARG);
  // An effect made without parameters has no axes to point along yet.
  CInputEffect8* bare = nullptr;
  ASSERT_EQ(pad_->CreateEffect(kConstantForce, nullptr, &bare), S_OK);
  EffectParams p;
  p.direction[0] = 10'000;
  EXPECT_EQ(bare->SetParameters(p, kEpDirection), E_INVALIDARG);
  p.axisCount = 1;
  p.axes[0] = kOffsetX;
  // Axes and direction may come in one call: the direction is judged against the axes this call
  // brings, not against the empty set the effect had.
  EXPECT_EQ(bare->SetParameters(p, kEpAxes | kEpDirection), S_OK);
  bare->Release();
}

}  // namespace
}  // namespace pf::input::test
