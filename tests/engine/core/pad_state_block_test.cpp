// Pad-state building: edges and auto-repeat over frame sequences, sticks,
// the logical pads from the input maps, devices coming and going, the
// combination latch, vibration, and the block's lifetime.

#include "engine/core/pad_state_block.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <vector>

#include "engine/core/engine_core_services.h"
#include "engine/core/frame_timer.h"
#include "tests/engine/core/fake_pad_devices.h"
#include "tests/engine/core/program_heap_arena.h"
#include "tests/support/scoped_services.h"

namespace {

using Vibration = FakePadDevices::VibrationCall;

// The tests put raw input into a fake device layer, run whole frames and read the result through
// the block's getters or straight from its pad records. A frame is UpdateInput followed by
// BuildPadStates, and edges, repeats and motor timers depend on the frames before it, so most
// tests are short sequences in which the order of calls matters. Timers count ticks, and
// SetFrameRate says how many ticks a frame is worth. Each test gets its own block and devices; the
// lifetime tests at the end use a heap fixture instead, because they create and destroy the shared
// block.
class PadStateTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SetFrameRate(1);
    InitPadStateBlock(&block_);
    ResetPads(&block_);
  }
  // The tick setting is not part of the block and outlives the test, so 1 is put back for the next
  // one.
  void TearDown() override { SetFrameRate(1); }

  // One frame as the frame step runs it.
  void Frame() {
    UpdateInput(&block_);
    BuildPadStates(&block_);
  }
  // Pad 0's raw buttons this frame: low byte from the first button byte,
  // bits 16..23 from the second.
  void Hold(uint32_t bits, int32_t pad = 0) {
    // Bits 8..15 and 24..31 are dropped: 0x20002 gives 0x02 in both button bytes. The input stays
    // in the fake, so later frames read the same buttons until the next Hold.
    devices_.input[pad].buttonsA = static_cast<uint16_t>(bits & 0xFF);
    devices_.input[pad].buttonsB = static_cast<uint16_t>((bits >> 16) & 0xFF);
  }

  FakePadDevices devices_;
  PadStateBlock block_{};
};

// ------------------------------------------------------- edges and repeat ---

TEST_F(PadStateTest, HeldButtonRepeatsAfterItsDelayAtEitherFrameRate) {
  struct Case {
    int32_t ticks;
    std::set<int32_t> repeatFrames;  // 1-based frames with the repeat bit
  };
  // The press itself sets the repeat bit, the next repeat comes 16 ticks into the hold and then
  // one every 4 ticks. At 1 tick a frame that is frames 16, 20, 24; at 2 ticks it is frames 8, 10,
  // 12.
  const Case cases[] = {
      {1, {1, 16, 20, 24, 28}},
      {2, {1, 8, 10, 12, 14, 16, 18, 20, 22, 24, 26, 28, 30}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.ticks);
    SetFrameRate(c.ticks);
    // Forgets the buttons and timers of the case before, so that frame 1 counts as a new press.
    ResetPads(&block_);
    Hold(0x2);
    std::set<int32_t> seen;
    for (int32_t frame = 1; frame <= 30; ++frame) {
      Frame();
      ASSERT_EQ(GetHeld(&block_, 0), 0x2u);
      EXPECT_EQ(GetPressed(&block_, 0), frame == 1 ? 0x2u : 0u) << frame;
      if (GetRepeat(&block_, 0) & 0x2) seen.insert(frame);
    }
    EXPECT_EQ(seen, c.repeatFrames);

    Hold(0);
    Frame();
    EXPECT_EQ(GetReleased(&block_, 0), 0x2u);
    EXPECT_EQ(GetRepeat(&block_, 0), 0u);
    // Timers are indexed by raw button, so 0x2 uses entry 1. Both have to return to 0 on release,
    // or the next hold would repeat too early.
    EXPECT_EQ(block_.pads[0].holdTimers[1], 0);
    EXPECT_EQ(block_.pads[0].repeatTimers[1], 0);
    Frame();
    EXPECT_EQ(GetReleased(&block_, 0), 0u);
  }
}

TEST_F(PadStateTest, SecondButtonByteLandsInBitsSixteenUp) {
  // Indexes from 8 up skip a byte: index 8 is bit 16 and index 15 is bit 23. Anything outside
  // 0..15 gives no bit at all.
  for (int32_t index = 0; index < kRawButtonCount; ++index) {
    SCOPED_TRACE(index);
    ResetPads(&block_);
    Hold(GetRawButtonBit(index));
    Frame();
    EXPECT_EQ(GetPressed(&block_, 0), GetRawButtonBit(index));
    Hold(0);
    Frame();
  }
  EXPECT_EQ(GetRawButtonBit(8), 0x10000u);
  EXPECT_EQ(GetRawButtonBit(15), 0x800000u);
  EXPECT_EQ(GetRawButtonBit(16), 0u);
  EXPECT_EQ(GetRawButtonBit(-1), 0u);
}

TEST_F(PadStateTest, DeviceAnsweringWithoutDataKeepsLastFramesButtons) {
  Hold(0x4);
  Frame();
  devices_.input[0].state = 0;  // read succeeded, nothing new
  // The fake's buttons change here, so a held word that is still 0x4 shows they were not taken
  // over. With no change there is no release edge either.
  Hold(0);
  Frame();
  EXPECT_EQ(GetHeld(&block_, 0), 0x4u);
  EXPECT_EQ(GetPressed(&block_, 0), 0u);
  EXPECT_EQ(GetReleased(&block_, 0), 0u);
  EXPECT_TRUE(block_.pads[0].connected);
}

// ------------------------------------------------------------------ sticks ---

TEST_F(PadStateTest, DeadZoneCentresSticksInsideRadius64) {
  struct Case {
    uint16_t x, y;
    int32_t expectX, expectY;
  };
  // The distance from the centre 127 is measured over both axes together against 64 squared, 4096.
  // 172 is 45 away on each axis, 4050 in all, and is centred; 173 gives 4232 and passes unscaled.
  // A distance of exactly 64 is already outside.
  const Case cases[] = {
      {127 + 63, 127, 127, 127}, {127 + 64, 127, 127 + 64, 127},
      {127, 127 - 63, 127, 127}, {127, 127 - 64, 127, 127 - 64},
      {172, 172, 127, 127},      {173, 173, 173, 173},  // 2 x 45^2 inside, 2 x 46^2 not
      {0, 255, 0, 255},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.x << "," << c.y);
    devices_.input[0].leftX = c.x;
    devices_.input[0].leftY = c.y;
    devices_.input[0].rightX = c.x;
    devices_.input[0].rightY = c.y;
    Frame();
    // Axes 0 and 1 are the left stick's x and y, 2 and 3 the right stick's.
    EXPECT_EQ(GetRawAxis(&block_, 0, 0), c.expectX);
    EXPECT_EQ(GetRawAxis(&block_, 0, 1), c.expectY);
    EXPECT_EQ(GetRawAxis(&block_, 0, 2), c.expectX);
    EXPECT_EQ(GetRawAxis(&block_, 0, 3), c.expectY);
  }
}

TEST_F(PadStateTest, RightStickActsAsDirectionButtonsWhileEnabled) {
  struct Case {
    uint16_t x, y;
    uint32_t bits;
  };
  // A direction needs 65 or more from the centre on its own axis: 127 - 62 is 65 and gives left,
  // while 63 is 64 away, outside the dead zone but still no direction. The axes are judged
  // separately, so a corner sets two bits.
  const Case cases[] = {
      {62, 127, kPadLeft},  {63, 127, 0},        {192, 127, kPadRight}, {191, 127, 0},
      {127, 62, kPadUp},    {127, 192, kPadDown}, {0, 0, kPadLeft | kPadUp},
      {255, 255, kPadRight | kPadDown},           {150, 150, 0},  // inside the dead zone
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.x << "," << c.y);
    devices_.input[0].rightX = c.x;
    devices_.input[0].rightY = c.y;
    Hold(0x1);
    Frame();
    // The stick's directions are added to the real buttons and do not replace them.
    EXPECT_EQ(GetHeld(&block_, 0), 0x1u | c.bits);
  }

  // Switched off, the stick leaves the buttons alone; each change marks both
  // devices for set-up, setting the same value again marks nothing.
  SetStickAsButtons(&block_, 0);
  SetStickAsButtons(&block_, 0);
  EXPECT_EQ(devices_.resetMarks, (std::vector<int32_t>{0, 1}));
  // The stick's y is still 255 from the last case, so while enabled this position would add left
  // and down.
  devices_.input[0].rightX = 0;
  Frame();
  EXPECT_EQ(GetHeld(&block_, 0), 0x1u);
  SetStickAsButtons(&block_, 1);
  EXPECT_EQ(devices_.resetMarks, (std::vector<int32_t>{0, 1, 0, 1}));
}

TEST_F(PadStateTest, OutOfRangeStickValuesAreHeldToTheByteRange) {
  devices_.input[0].leftX = 0xFFFF;
  // Cutting 300 down to its low byte would give 44, so 255 here shows a clamp and not a
  // truncation.
  devices_.input[0].leftY = 300;
  Frame();
  EXPECT_EQ(GetRawAxis(&block_, 0, 0), 255);
  EXPECT_EQ(GetRawAxis(&block_, 0, 1), 255);
}

// ----------------------------------------------------------- logical pads ---

TEST_F(PadStateTest, BindingsMapRawButtonsToLogicalPressedAndHeldBits) {
  devices_.mapsLoaded = true;
  SetBindingsEnabled(&block_, 1);
  devices_.maps[0].bindings[1] = 5;           // 0x2
  devices_.maps[0].bindings[9] = 5;           // 0x20000, same logical button
  devices_.maps[0].bindings[3] = 23;          // 0x8, unbound
  devices_.maps[0].bindings[4] = 0xFFFFFFFF;  // 0x10, unbound (a -1 in the file)
  devices_.maps[0].bindings[0] = 22;          // 0x1, the last logical button
  // The mask holds 23 logical buttons twice: pressed in bits 0..22 and held in bits 23..45.
  // Logical button 5 therefore uses bits 5 and 28, the last one, 22, uses bits 22 and 45, and a
  // binding of 23 is the first value out of range.
  constexpr uint64_t kPressed5 = uint64_t{1} << 5;
  constexpr uint64_t kHeld5 = uint64_t{1} << (23 + 5);

  Hold(0x2 | 0x8 | 0x10);
  Frame();
  EXPECT_EQ(GetLogicalMask(&block_, 0), kPressed5 | kHeld5);
  // The same buttons on a second frame are no longer new, so only the held bit is left.
  Frame();
  EXPECT_EQ(GetLogicalMask(&block_, 0), kHeld5);
  Hold(0x2 | 0x20000);  // the second raw button presses the same logical one
  Frame();
  EXPECT_EQ(GetLogicalMask(&block_, 0), kPressed5 | kHeld5);
  Hold(0x1);
  Frame();
  EXPECT_EQ(GetLogicalMask(&block_, 0), (uint64_t{1} << 22) | (uint64_t{1} << 45));

  // Pad 1 reads its own map, where nothing is bound.
  Hold(0x2, 1);
  Frame();
  EXPECT_EQ(GetLogicalMask(&block_, 1), 0u);

  ClearLogicalMask(&block_, 0);
  EXPECT_EQ(GetLogicalMask(&block_, 0), 0u);
}

TEST_F(PadStateTest, LogicalButtonsNeedBindingsEnabledMapsLoadedAndAPad) {
  devices_.maps[0].bindings[1] = 5;
  struct Case {
    bool bindingsEnabled, mapsLoaded, connected;
  };
  // Each case takes away one of the three conditions and leaves the other two, so none of them can
  // be dropped without a failure here.
  const Case cases[] = {{false, true, true}, {true, false, true}, {true, true, false}};
  for (const Case& c : cases) {
    SetBindingsEnabled(&block_, c.bindingsEnabled ? 1 : 0);
    devices_.mapsLoaded = c.mapsLoaded;
    // A negative read result is how the fake makes a pad count as not connected.
    devices_.input[0].readResult = c.connected ? 0 : -1;
    ResetPads(&block_);
    Hold(0x2);
    Frame();
    EXPECT_EQ(GetLogicalMask(&block_, 0), 0u);
  }
}

TEST_F(PadStateTest, InvertBytesReflectTheLogicalAxes) {
  devices_.mapsLoaded = true;
  struct Case {
    uint8_t invertVertical, invertHorizontal;
    uint16_t x, y;
    int32_t expectX, expectY;
  };
  // An inverted axis is 254 minus the value, held at 0: 0 becomes 254, the centre 127 stays 127,
  // and 255 would be -1 and becomes 0. The vertical byte acts on y and the horizontal one on x,
  // and a value such as 5 switches inversion on just as 1 does.
  const Case cases[] = {
      {1, 0, 127, 0, 127, 254},   {1, 0, 127, 255, 127, 0},  {1, 0, 127, 127, 127, 127},
      {0, 1, 0, 127, 254, 127},   {0, 1, 255, 127, 0, 127},  {5, 5, 0, 255, 254, 0},
      {0, 0, 0, 255, 0, 255},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.x << "," << c.y);
    devices_.maps[0].invertVertical = c.invertVertical;
    devices_.maps[0].invertHorizontal = c.invertHorizontal;
    devices_.input[0].leftX = c.x;
    devices_.input[0].leftY = c.y;
    Frame();
    EXPECT_EQ(GetAxis(&block_, 0, 0), c.expectX);
    EXPECT_EQ(GetAxis(&block_, 0, 1), c.expectY);
    EXPECT_EQ(GetRawAxis(&block_, 0, 1), c.y) << "the raw stick is never inverted";
  }

  // Without loaded maps nothing is inverted; with analog axes off the
  // logical axes rest.
  devices_.maps[0].invertVertical = 1;
  devices_.mapsLoaded = false;
  devices_.input[0].leftY = 0;
  Frame();
  // The raw 0 comes through unchanged; with the map applied it would read 254.
  EXPECT_EQ(GetAxis(&block_, 0, 1), 0);
  SetAnalogFlags(&block_, 0);
  // SetAnalogFlags writes this field as well as the switch for the logical axes.
  EXPECT_EQ(block_.analogCompanion, 0);
  Frame();
  EXPECT_EQ(GetAxis(&block_, 0, 1), kAxisRest);
}

// ---------------------------------------------------- devices come and go ---

TEST_F(PadStateTest, PadWhoseDeviceGoesAwayRestsUntilItReturns) {
  struct Case {
    const char* name;
    void (*remove)(FakePadDevices&);
  };
  // A failed read and a query that reports no device are separate signals and have to leave the
  // pad in the same state.
  const Case cases[] = {
      {"read fails", [](FakePadDevices& d) { d.input[0].readResult = -1; }},
      {"reported absent", [](FakePadDevices& d) { d.query.present[0] = 0; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ResetPads(&block_);
    devices_.input[0] = {};
    devices_.query.present[0] = 1;
    devices_.query.capability[0] = kPadCanVibrate;
    Hold(0x2);
    devices_.input[0].leftX = 0;
    // Ten frames give the hold timer something to lose. They also have to come before SetMotor,
    // since the frame that finds a pad newly able to vibrate clears its motor timers.
    for (int i = 0; i < 10; ++i) Frame();
    SetMotor(&block_, 0, 1, 200, 30);

    c.remove(devices_);
    Frame();
    const PadRecord& pad = block_.pads[0];
    EXPECT_EQ(pad.connected, 0);
    EXPECT_EQ(pad.vibrationCapable, 0);
    EXPECT_EQ(GetHeld(&block_, 0), 0u);
    // Losing the device is not a release: the button was down, yet no released bit appears for it.
    EXPECT_EQ(GetReleased(&block_, 0), 0u);
    EXPECT_EQ(GetRepeat(&block_, 0), 0u);
    EXPECT_EQ(GetRawAxis(&block_, 0, 0), kAxisRest);
    EXPECT_EQ(GetAxis(&block_, 0, 0), kAxisRest);
    EXPECT_EQ(pad.holdTimers[1], 0);
    EXPECT_EQ(pad.motorTimers[1], 0);
    EXPECT_TRUE(block_.pads[1].connected) << "the other pad is untouched";

    // Back with the button still down: a fresh press.
    devices_.input[0].readResult = 0;
    devices_.query.present[0] = 1;
    // The buttons from before the loss are forgotten, which is why the one still down counts as
    // new.
    Frame();
    EXPECT_EQ(GetPressed(&block_, 0), 0x2u);
  }
}

TEST_F(PadStateTest, FailedQueryResetsBothPadsAndResettingDevicesRestThem) {
  Hold(0x2);
  Hold(0x4, 1);
  Frame();
  // The query covers both devices, so its failure drops both pads even though their reads would
  // still succeed.
  devices_.queryResult = -1;
  Frame();
  EXPECT_FALSE(block_.pads[0].connected);
  EXPECT_FALSE(IsPadConnected(&block_));
  EXPECT_EQ(GetHeld(&block_, 1), 0u);

  devices_.queryResult = 0;
  Frame();
  EXPECT_TRUE(IsPadConnected(&block_));
  SetMotor(&block_, 0, 0, 1, 10);
  // Here the query succeeds but its status says the devices are resetting, which also clears the
  // held buttons and the motor timer set just before.
  devices_.query.status = kPadQueryResetting;
  Frame();
  EXPECT_EQ(GetHeld(&block_, 0), 0u);
  EXPECT_EQ(GetHeld(&block_, 1), 0u);
  EXPECT_EQ(block_.pads[0].motorTimers[0], 0);
  // One poll for each of the four frames, including those with the failed query and the resetting
  // status.
  EXPECT_EQ(devices_.polls, 4);
}

TEST_F(PadStateTest, WithoutAnInputLayerThePadsRest) {
  PadStateBlock block{};
  InitPadStateBlock(&block);
  // Replaces the installed services for the rest of this test, so the fake devices of the fixture
  // are not the ones read.
  ScopedServices<&GetEngineCoreServices, &InstallEngineCoreServices> noInputLayer;
  noInputLayer->pads = NoPadDevices();
  // Planted by hand, so the zeros checked below show that the frame cleared them and are not just
  // the starting values.
  block.pads[0].connected = 1;
  block.pads[0].held = 0x2;
  UpdateInput(&block);
  BuildPadStates(&block);
  EXPECT_EQ(block.pads[0].connected, 0);
  EXPECT_EQ(GetHeld(&block, 0), 0u);
}

TEST_F(PadStateTest, KeyboardBufferIsRefreshedOnlyWhileEnabled) {
  Frame();
  EXPECT_EQ(devices_.keyboardRefreshes, 0);
  devices_.keyboardBuffer = true;
  Frame();
  EXPECT_EQ(devices_.keyboardRefreshes, 1);
}

// ------------------------------------------------------ combination latch ---

TEST_F(PadStateTest, CombinationLatchesWhenPressedAllowedAndNotBlocked) {
  struct Case {
    const char* name;
    uint32_t firstFrame, secondFrame;  // pad 0's buttons on two frames
    int32_t pad;
    bool enabled, suppressed, blocked;
    bool latched;
    std::vector<int32_t> asks;
  };
  // The latch needs 0x1 and 0x8 both down on one pad, with at least one of them pressed on this
  // frame. The shell is asked as soon as that holds, before the enabled and suppressed flags
  // decide, so those two cases still record a question; without a new press nobody is asked.
  const Case cases[] = {
      {"0x1 held, 0x8 pressed", 0x1, 0x9, 0, true, false, false, true, {0}},
      {"0x8 held, 0x1 pressed", 0x8, 0x9, 0, true, false, false, true, {0}},
      {"both at once", 0x0, 0x9, 0, true, false, false, true, {0}},
      {"second pad", 0x1, 0x9, 1, true, false, false, true, {1}},
      {"both held, nothing new", 0x9, 0x9, 0, true, false, false, false, {}},
      {"not enabled", 0x1, 0x9, 0, false, false, false, false, {0}},
      {"suppressed", 0x1, 0x9, 0, true, true, false, false, {0}},
      {"blocked by the shell", 0x1, 0x9, 0, true, false, true, false, {0}},
      {"other buttons", 0x1, 0x3, 0, true, false, false, false, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ResetPads(&block_);
    Hold(0, 0);
    Hold(0, 1);
    SetCombinationEnabled(&block_, c.enabled ? 1 : 0);
    SetCombinationSuppressed(&block_, c.suppressed ? 1 : 0);
    devices_.combinationBlocked = c.blocked;
    Hold(c.firstFrame, c.pad);
    Frame();
    // The first frame can ask a question of its own, as when 0x9 is already down on it. Only the
    // second frame is judged.
    devices_.combinationAsks.clear();
    Hold(c.secondFrame, c.pad);
    Frame();
    EXPECT_EQ(IsCombinationLatched(&block_), c.latched);
    EXPECT_EQ(devices_.combinationAsks, c.asks);
    // The latch lasts one frame.
    Frame();
    EXPECT_FALSE(IsCombinationLatched(&block_));
  }
}

TEST_F(PadStateTest, LatchedCombinationStopsBothPadsVibrating) {
  devices_.query.capability[0] = kPadCanVibrate;
  devices_.query.capability[1] = kPadCanVibrate;
  SetCombinationEnabled(&block_, 1);
  Hold(0x1);
  // Makes both pads vibration capable before their motors are set, and puts 0x1 down so that 0x8
  // completes the combination later.
  Frame();
  SetMotor(&block_, 0, 1, 100, 50);
  SetMotor(&block_, 1, 0, 1, 50);
  devices_.vibration.clear();
  Hold(0x9);
  Frame();
  ASSERT_TRUE(IsCombinationLatched(&block_));
  EXPECT_EQ(block_.pads[0].motorTimers[1], 0);
  EXPECT_EQ(block_.pads[1].motorTimers[0], 0);
  // A call lists the pad, the value for motor 0, the value for motor 1 and whether it is a stop;
  // -1 marks a motor the call does not set. Pad 1 is stopped too, although the combination was
  // pressed on pad 0.
  EXPECT_EQ(devices_.vibration,
            (std::vector<Vibration>{{0, -1, -1, true}, {1, -1, -1, true}}));
}

// --------------------------------------------------------------- vibration ---

TEST_F(PadStateTest, MotorRunsForItsDurationInTicksThenStops) {
  struct Case {
    int32_t ticks, motor, strength, duration;
    int32_t sentValue;
    int32_t framesSent;
  };
  // A value is sent while the timer is above 0, and each frame then takes its ticks off. A
  // duration of 3 lasts three frames at 1 tick (3, 2, 1) but two frames at 2 ticks (3, 1), where
  // the rest is held at 0.
  const Case cases[] = {
      {1, 1, 300, 3, 255, 3},  // strength capped at 255
      {2, 1, 40, 3, 40, 2},    // two ticks a frame: the timer stops at 0
      {1, 0, 9, 2, 1, 2},      // motor 0 is on or off
      {1, 0, 0, 2, 0, 0},      // strength 0 sends nothing
  };
  devices_.query.capability[0] = kPadCanVibrate;
  Frame();  // the pad becomes vibration capable
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "motor " << c.motor << " ticks " << c.ticks);
    SetFrameRate(c.ticks);
    SetMotor(&block_, 0, c.motor, c.strength, c.duration);
    devices_.vibration.clear();
    for (int i = 0; i < 5; ++i) Frame();
    std::vector<Vibration> expected;
    const Vibration send = c.motor == 0 ? Vibration{0, c.sentValue, -1, false}
                                        : Vibration{0, -1, c.sentValue, false};
    // Once the motor has run out, a capable pad gets one stop call on each frame. With strength 0
    // all five frames are stop calls, while the timer still runs down.
    for (int i = 0; i < 5; ++i) expected.push_back(i < c.framesSent ? send : Vibration{0, -1, -1, true});
    EXPECT_EQ(devices_.vibration, expected);
    EXPECT_EQ(block_.pads[0].motorTimers[c.motor], 0);
  }
}

TEST_F(PadStateTest, BothMotorsAreSentMotorZeroFirst) {
  devices_.query.capability[0] = kPadCanVibrate;
  Frame();
  SetMotor(&block_, 0, 0, 1, 1);
  SetMotor(&block_, 0, 1, 7, 1);
  devices_.vibration.clear();
  Frame();
  // Each motor gets a call of its own, and no stop call is mixed in while either of them runs.
  EXPECT_EQ(devices_.vibration, (std::vector<Vibration>{{0, 1, -1, false}, {0, -1, 7, false}}));
}

TEST_F(PadStateTest, VibrationFollowsTheDevicesCapability) {
  Frame();
  SetMotor(&block_, 0, 1, 10, 5);
  Frame();
  EXPECT_TRUE(devices_.vibration.empty()) << "a pad that cannot vibrate gets no calls";
  // The timer does not run down on a pad that cannot vibrate; all 5 ticks are still there after
  // the frame.
  EXPECT_EQ(block_.pads[0].motorTimers[1], 5);

  // Newly capable: the motors start from silence.
  devices_.query.capability[0] = kPadCanVibrate;
  Frame();
  EXPECT_EQ(block_.pads[0].vibrationCapable, 1);
  // The 5 left over is thrown away, or the motor would start from a request made before the pad
  // could vibrate.
  EXPECT_EQ(block_.pads[0].motorTimers[1], 0);
  EXPECT_EQ(devices_.vibration, (std::vector<Vibration>{{0, -1, -1, true}}));

  devices_.query.capability[0] = 0;
  Frame();
  EXPECT_EQ(block_.pads[0].vibrationCapable, 0);
}

TEST_F(PadStateTest, MotorSettersRefuseWhatTheyCannotStore) {
  // Motor 0 is only on or off, so any strength above 0 is stored as 1. Negative strengths and
  // durations, as on the next call, become 0.
  SetMotor(&block_, 0, 0, 200, 7);
  EXPECT_EQ(block_.pads[0].motorStrengths[0], 1);
  SetMotor(&block_, 0, 1, -5, -3);
  EXPECT_EQ(block_.pads[0].motorStrengths[1], 0);
  EXPECT_EQ(block_.pads[0].motorTimers[1], 0);
  // Motor 2 and pads 2 and -1 do not exist. The request is dropped and not moved to a neighbour,
  // which pad 1's untouched timer shows.
  SetMotor(&block_, 0, 2, 9, 9);
  SetMotor(&block_, 2, 0, 1, 9);
  SetMotor(&block_, -1, 0, 1, 9);
  EXPECT_EQ(block_.pads[1].motorTimers[0], 0);

  SetMotor(&block_, 1, 1, 9, 9);
  StopVibration(&block_, 0);
  EXPECT_EQ(block_.pads[0].motorTimers[0], 0);
  EXPECT_EQ(block_.pads[1].motorTimers[1], 9);
  // Pad 2, refused by SetMotor, is accepted here and reaches pad 1, clearing its strength as well
  // as its timer.
  StopVibration(&block_, 2);
  EXPECT_EQ(block_.pads[1].motorTimers[1], 0);
  EXPECT_EQ(block_.pads[1].motorStrengths[1], 0);
}

// --------------------------------------------------------- consuming input ---

TEST_F(PadStateTest, ClearedDirectionIsNotPressedAgainAndRepeatsAfterAFreshDelay) {
  devices_.input[0].rightY = 0;  // up
  Hold(0x2);
  for (int i = 0; i < 10; ++i) Frame();
  // Takes the direction out of the held word and restarts its timer, entry 4, while button 0x2
  // keeps its count of 10. The direction is still remembered as down, so no new press follows.
  ClearAllDirectionBits(&block_);
  EXPECT_EQ(GetHeld(&block_, 0), 0x2u);
  EXPECT_EQ(block_.pads[0].holdTimers[4], 0);
  EXPECT_EQ(block_.pads[0].holdTimers[1], 10);

  std::vector<int32_t> repeats;
  for (int32_t frame = 11; frame <= 30; ++frame) {
    Frame();
    EXPECT_EQ(GetPressed(&block_, 0) & kPadUp, 0u) << frame;
    if (GetRepeat(&block_, 0) & kPadUp) repeats.push_back(frame);
  }
  // The delay starts over after frame 10: 16 ticks later is frame 26, and the next repeat follows
  // 4 ticks after that.
  EXPECT_EQ(repeats, (std::vector<int32_t>{26, 30}));
}

TEST_F(PadStateTest, ButtonMasksAndPressedWords) {
  EXPECT_EQ(GetButtonMaskA(&block_), 0x200000u);
  EXPECT_EQ(GetButtonMaskB(&block_), 0x400000u);
  Hold(0x200000);
  Frame();
  EXPECT_TRUE(IsMaskAPressed(&block_));
  EXPECT_FALSE(IsMaskBPressed(&block_));
  // The windows test the pressed word as the block's eighth 32-bit word.
  uint32_t eighth;
  // Byte 28 is the start of the eighth word (7 x 4). Adding or moving a field in front of pad 0's
  // pressed word would break readers that use this offset.
  memcpy(&eighth, reinterpret_cast<const uint8_t*>(&block_) + 28, sizeof eighth);
  EXPECT_EQ(eighth, 0x200000u);

  // No frame runs in between: the masks are compared with the stored pressed word at the time of
  // the call, so swapping them changes both answers at once.
  SetButtonMasks(&block_, 0x1, 0x200000);
  EXPECT_FALSE(IsMaskAPressed(&block_));
  EXPECT_TRUE(IsMaskBPressed(&block_));
  // Only the pressed words go; the held word keeps the button, as the last check shows.
  ClearPressedAll(&block_);
  EXPECT_FALSE(IsMaskBPressed(&block_));
  EXPECT_EQ(GetHeld(&block_, 0), 0x200000u);
}

// A scene change drops the frame's buttons; a button still down after it
// is not pressed again, and comes back as held on the next frame.
TEST_F(PadStateTest, ClearingTheButtonsDropsTheFramesInputButNoNewPressFollows) {
  Hold(0x200000 | kPadUp);
  // Up to a frame on which the held direction repeats.
  for (int32_t frame = 0; frame < 60 && (GetRepeat(&block_, 0) & kPadUp) == 0; ++frame) Frame();
  ASSERT_NE(GetRepeat(&block_, 0) & kPadUp, 0u);
  ClearPadButtons(&block_);
  for (int32_t pad = 0; pad < 2; ++pad) {
    EXPECT_EQ(GetHeld(&block_, pad), 0u) << pad;
    EXPECT_EQ(GetPressed(&block_, pad), 0u) << pad;
    EXPECT_EQ(GetRepeat(&block_, pad), 0u) << pad;
    EXPECT_EQ(block_.pads[pad].logicalMask, 0u) << pad;
  }
  EXPECT_FALSE(IsMaskAPressed(&block_));
  Frame();
  EXPECT_EQ(GetPressed(&block_, 0), 0u);
  // The clear leaves the record of what was down last frame, so the button returns as held without
  // a press edge.
  EXPECT_EQ(GetHeld(&block_, 0), 0x200000u | kPadUp);
  ClearPadButtons(nullptr);
}

// A pause entered while a button is down starts its repeat over; the
// button stays held, so it is not pressed again when the pause's window
// reads the pad.
TEST_F(PadStateTest, ResettingTheRepeatRestartsItsDelayWithoutANewPress) {
  struct Case {
    int32_t pad;
    bool pad0Reset;
    bool pad1Reset;
  };
  // 0 and 1 reset just that pad, 2 resets both and so does 7, and -1 resets neither.
  const Case cases[] = {{0, true, false}, {1, false, true}, {2, true, true}, {7, true, true}, {-1, false, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pad);
    ResetPads(&block_);
    Hold(0x8, 0);
    Hold(0x8, 1);
    // Up to a frame on which the held button repeats.
    for (int32_t frame = 0; frame < 20; ++frame) Frame();
    ASSERT_NE(GetRepeat(&block_, 0) & 0x8u, 0u);
    ASSERT_NE(GetRepeat(&block_, 1) & 0x8u, 0u);
    ResetPadRepeat(&block_, c.pad);
    const bool reset[2] = {c.pad0Reset, c.pad1Reset};
    for (int32_t pad = 0; pad < 2; ++pad) {
      EXPECT_EQ(GetRepeat(&block_, pad) == 0, reset[pad]) << pad;
      // Entry 3 is the timer of button 0x8. A pad that was not reset must keep its count.
      EXPECT_EQ(block_.pads[pad].holdTimers[3] == 0, reset[pad]) << pad;
      EXPECT_EQ(GetHeld(&block_, pad), 0x8u) << pad;
    }
    // Held through the reset: no new press, and the next repeat waits the
    // whole delay again.
    std::vector<int32_t> repeats;
    for (int32_t frame = 1; frame <= 16; ++frame) {
      Frame();
      EXPECT_EQ(GetPressed(&block_, 0), 0u) << frame;
      if (GetRepeat(&block_, 0) & 0x8u) repeats.push_back(frame);
    }
    // A pad 0 that was not reset goes on repeating every 4 frames from frame 20, so the single
    // repeat on frame 16 holds only for the reset cases.
    if (c.pad0Reset) {
      EXPECT_EQ(repeats, (std::vector<int32_t>{16}));
    }
  }
  ResetPadRepeat(nullptr, 0);
}

TEST_F(PadStateTest, NullBlockAndBadIndexesAreHarmless) {
  UpdateInput(nullptr);
  BuildPadStates(nullptr);
  ResetPads(nullptr);
  ClearAllDirectionBits(nullptr);
  StopVibration(nullptr, 2);
  StopVibration(&block_, -1);
  // These calls have nothing to compare; returning without a crash is the whole check.
  UpdateVibration(&block_, 5);
  UpdateVibrationCaps(&block_, -3);
  ApplyStickDeadZone(nullptr);
  EXPECT_EQ(StickDirectionBits(nullptr), 0u);
  EXPECT_EQ(GetHeld(nullptr, 0), 0u);
  EXPECT_EQ(GetHeld(&block_, 2), 0u);
  // A bad pad or axis index reads as the resting position and not as 0, which would be a stick
  // pushed fully to one side.
  EXPECT_EQ(GetAxis(&block_, 0, 4), kAxisRest);
  EXPECT_EQ(GetRawAxis(&block_, -1, 0), kAxisRest);
  EXPECT_FALSE(IsPadConnected(nullptr));
}

// ---------------------------------------------------------------- lifetime ---

class PadStateBlockLifetimeTest : public ProgramHeapArenaTest {
 protected:
  // Also runs after a test that has destroyed the block itself or never got one, so destroying
  // must be harmless when there is no block.
  void TearDown() override { DestroyPadStateBlock(); }
};

TEST_F(PadStateBlockLifetimeTest, CreatedOnceWithItsDefaults) {
  PadStateBlock* block = CreatePadStateBlock();
  ASSERT_NE(block, nullptr);
  // A second call returns the block that already exists and allocates no other, so callers need
  // not check first.
  EXPECT_EQ(CreatePadStateBlock(), block);
  EXPECT_EQ(GetPadStateBlock(), block);
  EXPECT_EQ(block->buttonMaskA, kDefaultButtonMaskA);
  EXPECT_EQ(block->buttonMaskB, kDefaultButtonMaskB);
  EXPECT_EQ(block->combinationSuppressed, 0);
  EXPECT_EQ(block->combinationEnabled, 0);
  EXPECT_EQ(block->bindingsEnabled, 0);
  EXPECT_EQ(block->analogAxesEnabled, 1);
  EXPECT_EQ(block->analogCompanion, 1);
  EXPECT_EQ(block->stickAsButtons, 1);
  EXPECT_EQ(block->combinationLatch, 0);
  EXPECT_EQ(block->pads[1].held, 0u);

  DestroyPadStateBlock();
  EXPECT_EQ(GetPadStateBlock(), nullptr);
  DestroyPadStateBlock();
}

TEST_F(PadStateBlockLifetimeTest, NoRoomLeavesNoBlock) {
  // Sets the heap up with only 256 bytes, too few for the block. The failed creation must also
  // leave the shared pointer null.
  ASSERT_TRUE(Heap().Init(Arena(), 256));
  EXPECT_EQ(CreatePadStateBlock(), nullptr);
  EXPECT_EQ(GetPadStateBlock(), nullptr);
}

// ------------------------------------------------------------ input hold ---

TEST_F(PadStateTest, InputHoldDisablesBothPadsAndMarksOnlyRealChanges) {
  EXPECT_EQ(block_.inputHold, 0);
  EXPECT_EQ(block_.padEnabled[0], 1);
  EXPECT_EQ(block_.padEnabled[1], 1);
  // Both enabled flags go from 1 to 0, and each change raises a mark that stays up until a reader
  // takes it down.
  SetPadInputHold(&block_, true);
  EXPECT_EQ(block_.inputHold, 1);
  for (int32_t p = 0; p < 2; ++p) {
    EXPECT_EQ(block_.padEnabled[p], 0);
    EXPECT_EQ(block_.padEnabledChanged[p], 1);
    block_.padEnabledChanged[p] = 0;  // a reader took the change
  }
  // Holding again changes no flag, so nothing new is marked.
  SetPadInputHold(&block_, true);
  EXPECT_EQ(block_.padEnabledChanged[0], 0);
  EXPECT_EQ(block_.padEnabledChanged[1], 0);
  SetPadInputHold(&block_, false);
  EXPECT_EQ(block_.inputHold, 0);
  for (int32_t p = 0; p < 2; ++p) {
    EXPECT_EQ(block_.padEnabled[p], 1);
    // Ending the hold flips the flags back, which is a real change and is marked again.
    EXPECT_EQ(block_.padEnabledChanged[p], 1);
  }
  SetPadInputHold(nullptr, true);  // no block: nothing to do
}

}  // namespace
