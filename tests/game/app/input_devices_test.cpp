// The input devices over the script backend: which pads are taken, the
// buffered button and direction-pad events, the repeat timers on the
// manual clock, the keyboard, the axis readers and the vibration pushes.

#include "game/app/input_devices.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "engine/core/i_pad_devices.h"
#include "pf/os/system.h"
#include "tests/game/app/input_world.h"

namespace in = pf::input;
using inputtest::InputWorld;
using inputtest::MakePad;

namespace {

// The second pad has 4 buttons so that its count, like its name, shows which pad landed in slot 1.
// The third pad is ignored, so deviceCount stops at 2.
TEST(InputDevices, TakesTheFirstTwoAttachedPadsAndTheKeyboard) {
  InputWorld world;
  world.script.AttachPad(MakePad("first"));
  world.script.AttachPad(MakePad("second", 4));
  world.script.AttachPad(MakePad("third"));
  world.Start();
  InputState* s = GetInputState();
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->deviceCount, 2);
  EXPECT_STREQ(GetPadInputDevice(0)->productName, "first");
  EXPECT_STREQ(GetPadInputDevice(1)->productName, "second");
  EXPECT_EQ(GetPadInputDevice(1)->buttonCount, 4);
  EXPECT_FLOAT_EQ(GetPadInputDevice(0)->deadZone, 0.4f);
  EXPECT_NE(s->keyboard, nullptr);
  ReleaseInputState();
  EXPECT_EQ(GetInputState(), nullptr);
}

TEST(InputDevices, WithoutPadsEveryPadReaderGivesItsNoneValue) {
  InputWorld world;
  world.Start();
  int32_t axis = -1, direction = -1;
  // The middle argument is the mode. Mode 2 covers both halves of the axis and rests at 128; modes
  // 0 and 1 read one half each and rest at 0.
  EXPECT_EQ(NormalizeAxis(0, 2, 0), 128);
  EXPECT_EQ(NormalizeAxis(0, 0, 0), 0);
  EXPECT_EQ(NormalizeAxis(1, 1, 0), 0);
  EXPECT_FALSE(IsPadButtonDown(0, 0));
  // Directions are numbered 0 to 3, so 4 stands for none.
  EXPECT_EQ(FirstPadDirection(0), 4);
  EXPECT_EQ(FindPressedButton(1), -1);
  EXPECT_FALSE(FindActiveAxis(0, &axis, &direction));
  // The keyboard alone still answers for both pads once polled.
  EXPECT_FALSE(HasPadInput(0));
  world.Poll();
  EXPECT_TRUE(HasPadInput(0));
  EXPECT_TRUE(HasPadInput(1));
  EXPECT_FALSE(HasPadInput(2));
}

// A pad's first poll finds it unacquired and acquires it; events count
// from its second round.
TEST(InputDevices, ADirectionStaysUntilThePadIsCentred) {
  InputWorld world;
  world.script.AttachPad(MakePad("pad"));
  world.Start();
  // Each event names its poll, its pad and an angle in hundredths of a degree. The 9'000 (90
  // degrees) of poll 3 adds right to the up of poll 2 instead of replacing it, poll 4 has no event
  // and keeps both, and only the centring in poll 5 clears them.
  world.script.Pov(2, 0, 0).Pov(3, 0, 9'000).Pov(5, 0, in::kPovCentred);
  world.Poll();
  world.Poll();
  EXPECT_EQ(GetPadInputDevice(0)->pov[0], kPovUp);
  world.Poll();
  EXPECT_EQ(GetPadInputDevice(0)->pov[0], kPovUp | kPovRight);
  EXPECT_TRUE(IsPadDirection(0, 0));
  EXPECT_TRUE(IsPadDirection(0, 3));
  world.Poll();
  EXPECT_EQ(GetPadInputDevice(0)->pov[0], kPovUp | kPovRight);
  world.Poll();
  EXPECT_EQ(GetPadInputDevice(0)->pov[0], 0);
  EXPECT_EQ(FirstPadDirection(0), 4);
}

// A quarter begins 45 degrees before its direction and includes that first angle: 4'499 is still
// up while 4'500 is right, and from 31'500 the reading wraps round to up.
TEST(InputDevices, DirectionAnglesReadAsTheirQuarter) {
  const struct {
    uint32_t angle;
    int32_t direction;  // 0 up, 1 down, 2 left, 3 right
  } cases[] = {{4'499, 0}, {4'500, 3}, {13'499, 3}, {13'500, 1}, {22'500, 2}, {31'499, 2}, {31'500, 0}, {0, 0}};
  InputWorld world;
  world.script.AttachPad(MakePad("pad"));
  world.Start();
  // Poll 1 only acquires the pad, so the cases start at poll 2 and take two polls each: 2 and 3
  // for the first, 4 and 5 for the second. The centring between them is needed because directions
  // add up until the pad is centred.
  uint64_t poll = 2;
  for (const auto& c : cases) {
    world.script.Pov(poll, 0, c.angle).Pov(poll + 1, 0, in::kPovCentred);
    poll += 2;
  }
  world.Poll();
  for (const auto& c : cases) {
    world.Poll();
    EXPECT_EQ(FirstPadDirection(0), c.direction) << c.angle;
    world.Poll();
    EXPECT_EQ(FirstPadDirection(0), 4) << c.angle;
  }
}

TEST(InputDevices, ButtonEventsGiveDownPressedAndReleasedPerPoll) {
  InputWorld world;
  world.script.AttachPad(MakePad("pad", 6));
  world.Start();
  // Button 6 is beyond the pad's count and never stored.
  world.script.Button(2, 0, 3, true).Button(2, 0, 6, true).Button(4, 0, 3, false);
  world.Poll();
  world.Poll();
  InputDevice* d = GetPadInputDevice(0);
  EXPECT_TRUE(IsPadButtonDown(0, 3));
  EXPECT_EQ(d->pressed[3], 1.0f);
  EXPECT_EQ(FindPressedButton(0), 3);
  EXPECT_FALSE(IsPadButtonDown(0, 6));
  // Nothing is scripted for poll 3: the button stays down, but its pressed mark lasts only for the
  // poll that read the event.
  world.Poll();
  EXPECT_TRUE(IsPadButtonDown(0, 3));
  EXPECT_EQ(d->pressed[3], 0.0f);
  world.Poll();
  EXPECT_FALSE(IsPadButtonDown(0, 3));
  EXPECT_EQ(d->released[3], 1.0f);
  // previousButtons holds the state before this poll's events, so it still reads 1 while the
  // button is already up.
  EXPECT_EQ(d->previousButtons[3], 1.0f);
}

struct RepeatStep {
  uint64_t us;  // time since the previous poll
  bool repeat;
};

// Held from the first step: a repeat at once, once the hold passes the
// first delay, then after each further interval. The steps keep 5 ms
// clear of every threshold.
TEST(InputDevices, AHeldButtonRepeatsAfterItsDelayThenEveryInterval) {
  // Counted from the press, the polls at 265, 335 and 410 ms must repeat and those at 255, 325 and
  // 400 ms must not. The first delay therefore ends between 255 and 265 ms.
  const RepeatStep steps[] = {{10'000, true},  {255'000, false}, {10'000, true}, {60'000, false},
                              {10'000, true},  {65'000, false},  {10'000, true}};
  InputWorld world;
  world.script.AttachPad(MakePad("pad"));
  world.Start();
  // The acquiring poll reads no timer; the press then comes 10 ms after
  // the start.
  world.Poll(0);
  world.script.Button(2, 0, 0, true);
  for (const RepeatStep& step : steps) {
    world.Poll(step.us);
    EXPECT_EQ(GetPadInputDevice(0)->buttonRepeat[0] != 0.0f, step.repeat) << step.us;
  }
}

TEST(InputDevices, AHeldKeyRepeatsAfterItsDelayThenEveryInterval) {
  // Counted from the press, a key repeats at 260, 330 and 400 ms and stays quiet at 250, 320 and
  // 390 ms.
  const RepeatStep steps[] = {{10'000, true},  {250'000, false}, {10'000, true}, {60'000, false},
                              {10'000, true},  {60'000, false},  {10'000, true}};
  InputWorld world;
  world.Start();
  // Unlike a pad, the keyboard already delivers events in its first poll, so no acquiring poll
  // comes before the steps.
  world.script.Key(1, in::kDikA, true);
  for (const RepeatStep& step : steps) {
    world.Poll(step.us);
    EXPECT_EQ(GetInputState()->keyRepeat[in::kDikA] != 0, step.repeat) << step.us;
  }
  // Script events are tied to absolute poll numbers, so the count so far plus one means the next
  // poll. The release must also zero the timer, or the next press would start with time already
  // held.
  world.script.Key(world.script.KeyboardPolls() + 1, in::kDikA, false);
  world.Poll();
  EXPECT_EQ(GetInputState()->keyRepeat[in::kDikA], 0);
  EXPECT_EQ(GetInputState()->keyTimers[in::kDikA], 0.0);
}

TEST(InputDevices, WithoutAHighResolutionCounterOnlyTheFirstPressRepeats) {
  InputWorld world;
  // The counter has to be gone before Start, because start-up is what writes the debug message
  // checked below.
  pf::testkit::Clock::SetHighResolutionAvailable(false);
  std::string debug;
  pf::os::SetDebugSink([&debug](std::string_view text) { debug += text; });
  world.script.AttachPad(MakePad("pad"));
  world.Start();
  // The sink refers to the local string, so it is taken out again as soon as start-up has written
  // its message.
  pf::os::SetDebugSink(nullptr);
  EXPECT_NE(debug.find("System does not support high resolution timers\n"), std::string::npos);
  world.script.Key(1, in::kDikA, true).Button(2, 0, 0, true);
  world.Poll();
  EXPECT_EQ(GetInputState()->keyRepeat[in::kDikA], 1);
  world.Poll();
  EXPECT_EQ(GetPadInputDevice(0)->buttonRepeat[0], 1.0f);
  // Forty polls of 50 ms hold both for two seconds, far beyond the first delay, yet without a
  // counter no further repeat may appear.
  for (int i = 0; i < 40; ++i) {
    world.Poll(50'000);
    EXPECT_EQ(GetInputState()->keyRepeat[in::kDikA], 0);
    EXPECT_EQ(GetPadInputDevice(0)->buttonRepeat[0], 0.0f);
  }
}

TEST(InputDevices, LockAndWindowsKeysChangeNothing) {
  InputWorld world;
  world.Start();
  world.script.Key(1, in::kDikCapital, true).Key(1, in::kDikLWin, true).Key(1, in::kDikPause, true);
  world.Poll();
  EXPECT_FALSE(IsKeyDown(in::kDikCapital));
  EXPECT_FALSE(IsKeyDown(in::kDikLWin));
  EXPECT_FALSE(IsAnyKeyDown());
  // Key codes run from 0 to 255, so 256 means that no key was pressed.
  EXPECT_EQ(FirstPressedKey(), 256);
  world.script.Key(2, in::kDikD, true);
  world.Poll();
  EXPECT_TRUE(IsKeyDown(in::kDikD));
  EXPECT_TRUE(IsKeyPressed(in::kDikD));
  EXPECT_EQ(FirstPressedKey(), in::kDikD);
  world.Poll();
  EXPECT_TRUE(IsKeyDown(in::kDikD));
  EXPECT_FALSE(IsAnyKeyPressed());
}

TEST(InputDevices, AFailedPollReacquiresAndReadsNoData) {
  InputWorld world;
  world.script.AttachPad(MakePad("pad"));
  world.Start();
  world.script.Button(2, 0, 1, true);
  world.Poll();
  // The poll that acquires the pad still leaves the flag at 0; it turns 1 with the next poll that
  // succeeds.
  EXPECT_EQ(GetPadInputDevice(0)->acquired, 0);
  world.Poll();
  EXPECT_EQ(GetPadInputDevice(0)->acquired, 1);
  EXPECT_EQ(GetPadInputDevice(0)->pressed[1], 1.0f);
  // Taking the pad away behind the module's back makes the next poll fail. That poll drops the
  // pressed marks but keeps the held state, so a short loss does not look like a release.
  GetInputState()->interfaces[0]->Unacquire();
  world.Poll();
  InputDevice* d = GetPadInputDevice(0);
  EXPECT_EQ(d->acquired, 0);
  EXPECT_EQ(d->pressed[1], 0.0f);
  EXPECT_TRUE(IsPadButtonDown(0, 1));
  world.Poll();
  EXPECT_EQ(d->acquired, 1);
}

TEST(InputDevices, ClearingTakesEffectBeforeTheNextPollReads) {
  InputWorld world;
  world.script.AttachPad(MakePad("pad"));
  world.Start();
  world.script.Key(1, in::kDikW, true).Button(2, 0, 2, true);
  world.Poll();
  world.Poll();
  ASSERT_TRUE(IsKeyDown(in::kDikW));
  ASSERT_TRUE(IsPadButtonDown(0, 2));
  // No release is scripted, so without this request both inputs would still read as down after the
  // next poll.
  ClearInputStates();
  world.Poll();
  EXPECT_FALSE(IsKeyDown(in::kDikW));
  EXPECT_FALSE(IsPadButtonDown(0, 2));
}

// The window procedure clears from the main thread while the frame step
// polls on its own: the clear is only a request the poll applies, so the
// two never write the arrays at once, and a request is never lost.
TEST(InputDevices, ClearsFromAnotherThreadMeetPollsSafely) {
  InputWorld world;
  world.script.AttachPad(MakePad("pad"));
  world.Start();
  std::atomic<bool> done{false};
  std::thread clearer([&done] {
    while (!done.load()) ClearInputStates();
  });
  for (uint64_t poll = 1; poll <= 200; ++poll) {
    // The key goes down on odd polls and the button on even ones, so the two devices change in
    // opposite phase while the clears arrive.
    world.script.Key(poll, in::kDikA, poll % 2 == 1).Button(poll, 0, 0, poll % 2 == 0);
    world.Poll(1'000);
  }
  // The flag must be set before the join, since the clearing thread loops until it sees it.
  done.store(true);
  clearer.join();
  // Poll 200 carries a button press. A clear requested after the join is certain to be pending for
  // the final poll, which has no events of its own to raise anything again.
  ClearInputStates();
  world.Poll();
  EXPECT_FALSE(IsAnyKeyDown());
  EXPECT_EQ(FindPressedButton(0), -1);
}

TEST(InputDevices, ASecondStartUpTakesThePadsAgain) {
  InputWorld world;
  world.script.AttachPad(MakePad("pad"));
  world.Start();
  // Starting again must count the pads afresh: the one pad gives 1, not 2.
  InitInputState();
  EXPECT_EQ(GetInputState()->deviceCount, 1);
  EXPECT_NE(GetInputState()->keyboard, nullptr);
  world.script.Key(world.script.KeyboardPolls() + 1, in::kDikS, true);
  world.Poll();
  EXPECT_TRUE(IsKeyDown(in::kDikS));
}

TEST(InputDevices, AxesFollowTheGamesOrderAndTheDeadZone) {
  InputWorld world;
  world.script.AttachPad(MakePad("pad"));
  world.Start();
  // Pad axis 5 is lRz: the game's axis 3.
  world.script.Axis(2, 0, 5, in::kAxisMax).Axis(2, 0, 3, in::kAxisMin);
  world.Poll();
  world.Poll();
  InputDevice* d = GetPadInputDevice(0);
  EXPECT_FLOAT_EQ(d->axes[3], 1.0f);
  EXPECT_FLOAT_EQ(d->axes[5], -1.0f);
  int32_t axis = -1, direction = -1;
  // Axes 3 and 5 are both at full deflection, and the lower index is reported. Direction 0 stands
  // for the positive side.
  ASSERT_TRUE(FindActiveAxis(0, &axis, &direction));
  EXPECT_EQ(axis, 3);
  EXPECT_EQ(direction, 0);

  // The reading is what lies beyond the dead zone of 0.4, stretched back to the full range: 0.7
  // gives (0.7 - 0.4) / 0.6 = 0.5, and 0.4 itself gives 0. Mode 0 answers only to the positive
  // half, mode 1 only to the negative half, and mode 2 spans 0 to 255.
  const struct {
    float value;
    float reading;
    int32_t modes[3];
  } cases[] = {{0.7f, 0.5f, {63, 0, 191}},  {-0.7f, -0.5f, {0, 63, 65}}, {0.4f, 0.0f, {0, 0, 128}},
               {1.0f, 1.0f, {127, 0, 255}}, {-1.0f, -1.0f, {0, 127, 0}}};
  for (const auto& c : cases) {
    // The value is written straight into the device, and no poll follows that could overwrite it.
    d->axes[0] = c.value;
    EXPECT_NEAR(GetAxisValue(d, 0), c.reading, 1e-6) << c.value;
    for (int32_t mode = 0; mode < 3; ++mode) EXPECT_EQ(NormalizeAxis(0, mode, 0), c.modes[mode]) << c.value;
    // A mode outside 0 to 2 reads as 0 even at full deflection.
    EXPECT_EQ(NormalizeAxis(0, 3, 0), 0);
  }
}

in::EffectCall LastCall(const InputWorld& world) {
  const std::vector<pf::testkit::InputScript::VibrationCall> calls = world.script.Vibrations();
  // With nothing recorded a default call is returned, because back() on an empty vector is
  // undefined.
  return calls.empty() ? in::EffectCall{} : calls.back().call;
}

// With two actuators the direction vector selects the motor: 10'000 on the first or second axis. A
// single actuator gets the direction 0, 0 and still the full magnitude. With both motors at 0 the
// effect is stopped.
TEST(InputDevices, VibrationPushesAlongTheMotorsAxisForTwoFrames) {
  const struct {
    uint8_t motors[2];
    uint32_t actuators;
    in::EffectCall::Kind kind;
    int32_t direction[2];
  } cases[] = {
      {{1, 0}, 2, in::EffectCall::Kind::kSetParameters, {10'000, 0}},
      {{0, 1}, 2, in::EffectCall::Kind::kSetParameters, {0, 10'000}},
      {{0, 0}, 2, in::EffectCall::Kind::kStop, {0, 0}},
      {{1, 0}, 1, in::EffectCall::Kind::kSetParameters, {0, 0}},
  };
  for (const auto& c : cases) {
    // Each case builds its own world, so neither the actuator count nor the recorded calls carry
    // over.
    InputWorld world;
    world.script.AttachPad(MakePad("pad", 12, c.actuators));
    world.Start();
    world.Poll();
    ASSERT_EQ(GetPadInputDevice(0)->vibration, 1);
    ASSERT_EQ(GetPadInputDevice(0)->actuatorCount, static_cast<int32_t>(c.actuators));
    PadQueryRecord query{};
    QueryPads(&query);
    EXPECT_EQ(query.capability[0], kPadCanVibrate);
    EXPECT_EQ(query.capability[1], 0u);
    ApplyVibration(0, c.motors);
    const in::EffectCall call = LastCall(world);
    EXPECT_EQ(call.kind, c.kind);
    EXPECT_EQ(call.result, pf::S_OK);
    // A stop carries no parameters to compare.
    if (c.kind != in::EffectCall::Kind::kSetParameters) continue;
    EXPECT_EQ(call.params.direction[0], c.direction[0]);
    EXPECT_EQ(call.params.direction[1], c.direction[1]);
    EXPECT_EQ(call.params.magnitude, 10'000);
    // Durations are in microseconds: two frames at 60 per second are 33'333.3, rounded up.
    EXPECT_EQ(call.params.duration, 33'334u);
    // The start flag makes the same call that sets the parameters also play the effect.
    EXPECT_NE(call.flags & in::kEpStart, 0u);
  }
}

TEST(InputDevices, APadWithoutActuatorsNeverVibrates) {
  InputWorld world;
  world.script.AttachPad(MakePad("pad"));
  world.Start();
  world.Poll();
  const uint8_t motors[2] = {1, 1};
  ApplyVibration(0, motors);
  // Pad 1 is not attached at all, so this covers a missing pad as well as one without actuators.
  ApplyVibration(1, motors);
  EXPECT_TRUE(world.script.Vibrations().empty());
  EXPECT_EQ(GetPadInputDevice(0)->vibration, 0);
}

}  // namespace
