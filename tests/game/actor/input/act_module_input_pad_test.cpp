/*
 * Tests the pad-driven input modules, from the stick recognisers alone up to an actor's frame
 * step. The first suites feed stick samples straight to the recognisers or plant their fields. The
 * later ones write button masks and axes into the pad state block, bind a module to an owner whose
 * character id picks the pad, call Update, and read the result back through the getters, TestInput
 * or the input record. The order matters: the owner must be in place before Start, and the block
 * must be written before Update. The frame rate, step factor and game-mode flags are process-wide,
 * so the fixtures set them and clean up after each test.
 */
#include "game/actor/input/act_module_input_pad.h"

#include <gtest/gtest.h>

#include <cstdint>

#include "engine/core/frame_timer.h"
#include "engine/core/math/math_constants.h"
#include "engine/core/math/matrix44.h"
#include "engine/core/pad_state_block.h"
#include "game/actor/core/act_data.h"
#include "game/actor/core/act_module_status_base.h"
#include "game/actor/core/actor_frame_phases.h"
#include "game/actor/core/actor_manager.h"
#include "game/actor/core/actor_services.h"
#include "game/actor/input/act_module_input_pad_online.h"
#include "game/actor/input/act_module_input_pad_view_tmpl.h"
#include "game/actor/input/actor_input_record.h"
#include "game/battle/mode/game_mode_state.h"
#include "game/data/state/system_option_record.h"
#include "tests/game/actor/input/pad_options_fixture.h"
#include "tests/support/scoped_services.h"

namespace {

// The pad's recognisers on the actor frame step; the frame rate and step
// factor are put back afterwards.
class PadRecogniserTest : public ::testing::Test {
 protected:
  // Both globals are saved in the initialiser list, before the body overwrites them. One tick per
  // frame and a factor of 1 make one sample count as one frame.
  PadRecogniserTest() : savedTicks_(GetBaseTicksPerFrame()), savedFactor_(GetActorSystemGlobals().stepFactor) {
    SetFrameRate(1);
    GetActorSystemGlobals().stepFactor = 1.0f;
    // A constructed pad holds kSenseUnbound. Start would replace that value, but it is not called
    // here, so the field is set by hand.
    pad_.rotationSense = CActFuncInputRotaryInput::kSenseNone;  // as after Start
  }
  ~PadRecogniserTest() override {
    // A saved rate below 1 is not handed back to SetFrameRate; the rate the test set last then
    // stays in force.
    if (savedTicks_ >= 1) SetFrameRate(savedTicks_);
    GetActorSystemGlobals().stepFactor = savedFactor_;
  }
  // Holds the stick at one position for the given number of frames, one recogniser step per frame.
  void Sample(int32_t x, int32_t y, int32_t frames = 1) {
    for (int32_t i = 0; i < frames; ++i) pad_.StepStickRecognisers(x, y);
  }

  int32_t savedTicks_;
  float savedFactor_;
  CActModuleInputPad pad_;
};

// Checks that each recogniser owns its bits in the record flags: finishing or disabling one leaves
// the other's bits as they were.
TEST_F(PadRecogniserTest, RecordFlagsFollowTheRecognisers) {
  EXPECT_EQ(pad_.StickRecognitionFlags(), 0);
  pad_.EnableRotaryInput();
  pad_.EnableFlickInput();
  Sample(0, 0);
  // Up, right, down, left: the four quarters in order make one full turn. The stick never comes
  // back through the centre, so the flick begun by the first push stays unfinished.
  Sample(0, -127);
  Sample(127, 0);
  Sample(0, 127);
  Sample(-127, 0);
  EXPECT_EQ(pad_.StickRecognitionFlags(), kInputRecordRotary) << "one turn; the flick went round, not back";

  // Switching the flick off and on drops the attempt left over from the turn, so the next three
  // samples are judged as a new flick.
  pad_.DisableFlickInput();
  pad_.EnableFlickInput();
  // Centre, full right, centre is a complete right flick. The rotary bit from the turn survives
  // these samples.
  Sample(0, 0);
  Sample(127, 0);
  Sample(0, 0);
  EXPECT_EQ(pad_.StickRecognitionFlags(), kInputRecordRotary | kInputRecordRightFlick);

  pad_.DisableRotaryInput();
  EXPECT_EQ(pad_.StickRecognitionFlags(), kInputRecordRightFlick);
  pad_.DisableFlickInput();
  EXPECT_EQ(pad_.StickRecognitionFlags(), 0);
}

// The time limit is kept in ticks, not samples. At 1 tick per frame a return on the 14th frame
// still counts and the 15th is late; at 2 ticks the 7th sample makes 14 ticks and passes, while
// the 8th makes 16 and fails.
TEST_F(PadRecogniserTest, AHalvedFrameRateHalvesTheFramesAFlickMayTake) {
  struct Case {
    const char* name;
    int32_t ticks;
    // Extra samples at the rim after the one that reaches it. The return to centre is therefore
    // sample heldAtRim + 1 after that one: 13 gives the 14th.
    int32_t heldAtRim;
    bool completes;
  };
  const Case cases[] = {
      {"60 per second, back on the 14th frame", 1, 13, true},
      {"60 per second, back on the 15th frame", 1, 14, false},
      {"30 per second, back on the 7th sample", 2, 6, true},
      {"30 per second, back on the 8th sample", 2, 7, false},
  };
  for (const Case& c : cases) {
    SetFrameRate(c.ticks);
    // A new pad per case keeps the flick bits and timer of one case from deciding the next.
    CActModuleInputPad pad;
    pad.EnableFlickInput();
    pad.StepStickRecognisers(0, 0);
    pad.StepStickRecognisers(-127, 0);
    for (int32_t i = 0; i < c.heldAtRim; ++i) pad.StepStickRecognisers(-127, 0);
    pad.StepStickRecognisers(0, 0);
    // Masks out the left flick bit, so the case depends on nothing else in the flags.
    EXPECT_EQ((pad.StickRecognitionFlags() & kInputRecordLeftFlick) != 0, c.completes) << c.name;
  }
}

// Makes the calls through the base pointer, as code holding a CActModuleInputBase would, and
// checks that they reach the pad's own recognisers.
TEST(PadSlotsTest, TheEnableAndDisableSlotsDriveTheRecognisers) {
  CActModuleInputPad pad;
  CActModuleInputBase* input = &pad;
  EXPECT_EQ(pad.rotationSense, CActFuncInputRotaryInput::kSenseUnbound);
  input->EnableRotaryInput();
  input->EnableFlickInput();
  EXPECT_TRUE(pad.IsRotaryEnabled());
  EXPECT_TRUE(pad.IsFlickEnabled());
  // Non-zero values are planted so that the zeros read after disabling come from the disable calls
  // and not from construction.
  pad.rotationCount = 2;
  pad.flickTimer = 5.0f;
  input->DisableRotaryInput();
  input->DisableFlickInput();
  EXPECT_EQ(pad.rotationCount, 0);
  EXPECT_EQ(pad.flickFlags, 0);
  EXPECT_EQ(pad.flickTimer, 0.0f);
}

}  // namespace

namespace {

// Starting binds the rotary (its sense leaves the unbound value), and a
// reset puts both recognisers back as constructed, so nothing seen before
// the reset can satisfy a query after it.
TEST(PadSlotsTest, StartBindsTheRotaryAndResetClearsBothRecognisers) {
  CActModuleInputPad pad;
  CActModuleInputBase* input = &pad;
  input->Start();
  EXPECT_EQ(pad.rotationSense, CActFuncInputRotaryInput::kSenseNone);

  input->EnableRotaryInput();
  input->EnableFlickInput();
  // Plants a finished turn and a finished left flick directly in the fields, without sampling a
  // stick.
  pad.rotationCount = 1;
  pad.rotationSense = CActFuncInputRotaryInput::kSenseIncreasing;
  pad.flickFlags = static_cast<uint8_t>(pad.flickFlags | CActFuncInputFlickInput::kFlickComplete |
                                        CActFuncInputFlickInput::kFlickLeft);
  pad.flickTimer = 4.0f;
  // Proves that the planted state is visible in the flags; without this, the zero after Reset
  // would show nothing.
  ASSERT_NE(pad.StickRecognitionFlags(), 0);

  input->Reset();
  EXPECT_EQ(pad.rotationCount, 0);
  EXPECT_EQ(pad.rotaryFlags, 0);
  EXPECT_EQ(pad.rotationSense, CActFuncInputRotaryInput::kSenseUnbound);
  EXPECT_EQ(pad.flickFlags, 0);
  EXPECT_EQ(pad.flickTimer, 0.0f);
  EXPECT_EQ(pad.StickRecognitionFlags(), 0);
}

// ------------------------------------------------- the pad on its pad record

constexpr float kNone = CActModuleInputBase::kNoDirection;
// The input word keeps pressed buttons from bit 0 and held buttons from bit 23, so button 5 uses
// bits 5 and 28. The shift is done in 64 bits because a held bit passes bit 31 from button 9 on.
constexpr uint64_t Pressed(int32_t n) { return uint64_t{1} << n; }
constexpr uint64_t Held(int32_t n) { return uint64_t{1} << (n + 23); }

// A status module with a settable character id, which is what the pad's Start reads to choose its
// pad.
class OwnerDouble : public CActModuleStatusBase {
 public:
  int32_t GetCharaId() override { return charaId; }
  int32_t charaId = 100;
};

// A pad state block at rest and the system options on a heap of their own,
// the game-mode flags and the frame rate put back afterwards.
class PadModuleTest : public PadOptionsFixture {
 protected:
  PadModuleTest() : savedTicks_(GetBaseTicksPerFrame()), savedFactor_(GetActorSystemGlobals().stepFactor) {
    SetFrameRate(1);
    GetActorSystemGlobals().stepFactor = 1.0f;
  }
  // The gating test leaves mode flags set that would silence the pads in a later test, so they are
  // cleared here. The base teardown then releases the option record and the pad block.
  void TearDown() override {
    GetGameModeState()->flagsA.store(0);
    PadOptionsFixture::TearDown();
    if (savedTicks_ >= 1) SetFrameRate(savedTicks_);
    GetActorSystemGlobals().stepFactor = savedFactor_;
  }
  // Movement stick (axes 2, 3) and second stick (axes 0, 1), 0..255.
  void Stick(int32_t pad, int32_t x, int32_t y, int32_t x2 = kAxisRest, int32_t y2 = kAxisRest) {
    // The module reads an axis as its value minus 127: 0 gives -127, and 255 gives 128, which is
    // clamped to 127. Writing here changes the block alone; a pad sees it at its next Update.
    block_->pads[pad].logicalAxes[0] = x2;
    block_->pads[pad].logicalAxes[1] = y2;
    block_->pads[pad].logicalAxes[2] = x;
    block_->pads[pad].logicalAxes[3] = y;
  }
  // Sets the owner before Start, because Start picks the pad from the owner's id: 2308 gives pad 0
  // and 2307 gives pad 1. The owner belongs to the fixture, so binding a second pad also changes
  // the id that the first one's owner reports.
  void Bind(CActModuleInputPad& pad, int32_t charaId) {
    owner_.charaId = charaId;
    pad.status = &owner_;
    pad.Start();
  }

  int32_t savedTicks_;
  float savedFactor_;
  OwnerDouble owner_;
};

TEST_F(PadModuleTest, StartChoosesThePadByTheOwnersCharacter) {
  CActModuleInputPad pad;
  EXPECT_EQ(pad.padIndex, CActModuleInputPad::kUnboundPad);
  EXPECT_EQ(pad.rotationSense, CActFuncInputRotaryInput::kSenseUnbound);
  Bind(pad, 2308);
  EXPECT_EQ(pad.padIndex, 0);
  EXPECT_EQ(pad.rotationSense, CActFuncInputRotaryInput::kSenseNone);
  // Starting again without a Reset moves the same module over to the other pad.
  Bind(pad, 2307);
  EXPECT_EQ(pad.padIndex, 1);
  pad.Reset();
  EXPECT_EQ(pad.padIndex, CActModuleInputPad::kUnboundPad);
}

// Both pads carry buttons and tilted sticks, so a read from either one would show up in the
// checks.
TEST_F(PadModuleTest, AnUnboundPadReadsNothingAndDoesNotVibrate) {
  block_->pads[0].logicalMask = Pressed(0) | Held(0);
  block_->pads[1].logicalMask = Pressed(1) | Held(1);
  Stick(0, 255, 255);
  Stick(1, 0, 0);
  CActModuleInputPad pad;
  pad.Update();  // no owner, never started
  EXPECT_EQ(pad.GetInputWord(), 0u);
  EXPECT_FALSE(pad.HasDirection());
  EXPECT_EQ(pad.GetStickX(), 0);
  // Start without a status pointer has no id to choose by and leaves the pad unbound.
  pad.Start();  // still no owner to choose by
  pad.Update();
  EXPECT_EQ(pad.GetHeldButtons(), 0u);
  // Pattern 1 would run motor 0 for 60 on a bound pad, so a zero timer on both pads shows that the
  // call did nothing.
  pad.Vibrate(1);
  EXPECT_EQ(block_->pads[0].motorTimers[0], 0);
  EXPECT_EQ(block_->pads[1].motorTimers[0], 0);
}

// The direction is the angle of (x, y) measured from pad down: down is 0, right is half pi, up is
// pi, left is minus half pi. Full right and down together, (127, 127), gives a quarter of pi,
// 0.7853982.
TEST_F(PadModuleTest, SticksGiveRawValuesAndTheDirectionAtFullStrength) {
  struct Case {
    int32_t axisX, axisY;
    int32_t rawX, rawY;
    float direction;  // kNone: none
  };
  const Case cases[] = {
      {127, 127, 0, 0, kNone},           // at rest (the block's dead zone leaves 127)
      {128, 127, 1, 0, hxgl::kHalfPi},   // the module adds no dead zone of its own
      {255, 127, 127, 0, hxgl::kHalfPi}, // 128 clamps to 127
      {0, 127, -127, 0, -hxgl::kHalfPi},
      {127, 255, 0, 127, 0.0f},          // pad down: +z
      {127, 0, 0, -127, hxgl::kPi},
      {255, 255, 127, 127, 0.7853982f},
  };
  CActModuleInputPad pad;
  Bind(pad, 2308);
  for (const Case& c : cases) {
    Stick(0, c.axisX, c.axisY);
    pad.Update();
    EXPECT_EQ(pad.GetStickX(), c.rawX) << c.axisX << "," << c.axisY;
    EXPECT_EQ(pad.GetStickY(), c.rawY) << c.axisX << "," << c.axisY;
    EXPECT_EQ(pad.viewStickX, c.rawX) << "the plain pad does not turn the stick";
    // The no-direction value is a marker and not an angle, so a stick at rest is checked through
    // HasDirection.
    if (c.direction == kNone) {
      EXPECT_FALSE(pad.HasDirection());
    } else {
      EXPECT_FLOAT_EQ(pad.GetDirection(), c.direction) << c.axisX << "," << c.axisY;
    }
    EXPECT_EQ(pad.strength, CActModuleInput::kFullStrength) << "whatever the tilt";
  }
  // The second stick goes through the same conversion: axis 0 reads -127, and 255 is clamped to
  // 127.
  Stick(0, 127, 127, 0, 255);
  pad.Update();
  EXPECT_EQ(pad.GetStick2X(), -127);
  EXPECT_EQ(pad.GetStick2Y(), 127);
}

// Follows button 4 on pad 1 from press to release. The release comes from comparing two updates:
// held in the first and gone in the second sets bit 4 of releasedMask.
TEST_F(PadModuleTest, WordComesFromThePadRecordAndIsKeptAcrossBeginFrame) {
  CActModuleInputPad pad;
  Bind(pad, 2307);
  block_->pads[1].logicalMask = Pressed(4) | Held(4);
  pad.Update();
  EXPECT_EQ(pad.GetPressedButtons(), 1u << 4);
  pad.BeginFrame();
  // The plain input module moves its word into previousWord and clears it in BeginFrame. The pad
  // module does neither, so the word stays readable until the next Update.
  EXPECT_EQ(pad.GetInputWord(), Pressed(4) | Held(4));
  EXPECT_EQ(pad.previousWord, 0u);
  block_->pads[1].logicalMask = 0;
  pad.Update();
  EXPECT_EQ(pad.releasedMask, 1u << 4);
  EXPECT_TRUE(pad.TestInput(4, CActModuleInput::kTestReleased, 0.0f));
}

// Runs one full input through each gate. The two mode flags stop buttons and both sticks, 0x200000
// in the second status word stops the buttons and the movement stick but spares the second one,
// 0x100000 lets buttons 2 and 5 through, and a dead owner loses button 5. The gates combine: dead
// with 0x100000 leaves button 2.
TEST_F(PadModuleTest, GameModeAndStatusGateTheWordAndTheSticks) {
  // Bit 50 lies above the held bits of buttons 0 to 22, which end at bit 45. It shows that a free
  // pad passes the word whole and that the two-button gate strips unrelated bits as well.
  const uint64_t all = Pressed(0) | Held(0) | Pressed(2) | Held(2) | Pressed(5) | Held(5) | (uint64_t{1} << 50);
  struct Case {
    const char* name;
    // The mode flags, then the owner's first and second status flag words.
    uint32_t modeFlags, first, second;
    uint64_t word;
    bool moves, secondStick;
  };
  const Case cases[] = {
      {"free", 0, 0, 0, all, true, true},
      {"mode 0x400000", 0x400000, 0, 0, 0, false, false},
      {"mode 0x80000", 0x80000, 0, 0, 0, false, false},
      {"silenced", 0, 0, 0x200000, 0, false, true},
      {"two buttons", 0, 0, 0x100000, Pressed(2) | Held(2) | Pressed(5) | Held(5), true, true},
      {"two buttons, dead", 0, kStatusDead, 0x100000, Pressed(2) | Held(2), true, true},
      {"dead", 0, kStatusDead, 0, all & ~(Pressed(5) | Held(5)), true, true},
  };
  for (const Case& c : cases) {
    CActModuleInputPad pad;
    Bind(pad, 2308);
    // The owner is shared by the cases, so flags from the previous row have to go before this
    // row's are set.
    owner_.ClearFlags(~0u, ~0u);
    owner_.SetFlags(c.first, c.second);
    GetGameModeState()->flagsA.store(c.modeFlags);
    block_->pads[0].logicalMask = all;
    // Movement stick full right, second stick at axis 0 both ways, which reads -127 when it is let
    // through.
    Stick(0, 255, 127, 0, 0);
    pad.Update();
    EXPECT_EQ(pad.GetInputWord(), c.word) << c.name;
    EXPECT_EQ(pad.HasDirection(), c.moves) << c.name;
    EXPECT_EQ(pad.GetStickX(), c.moves ? 127 : 0) << c.name;
    EXPECT_EQ(pad.GetStick2X(), c.secondStick ? -127 : 0) << c.name;
  }
}

// The filter sees the word, then the direction and raw sticks.
void ScriptedFilter(int32_t pad, uint64_t* word, float* direction, int16_t* stickY, int16_t* stickX) {
  // Another pad's values are left as they came in.
  if (pad != 0) return;
  // Each output is written only if it was passed, so one function can serve both the call for the
  // word and the call for the direction and sticks. The vertical stick comes before the horizontal
  // one in the parameter list.
  if (word != nullptr) *word = Pressed(7) | Held(7);
  if (direction != nullptr) *direction = 1.0f;
  if (stickY != nullptr) *stickY = -100;
  if (stickX != nullptr) *stickX = 5;
}

// The filter has the last say: button 0 from the block is replaced by button 7, and the resting
// stick by (5, -100). The direction it gives, 1.0, is taken as it is and not worked out from those
// stick values.
TEST_F(PadModuleTest, InputFilterOverridesWordDirectionAndSticks) {
  CActModuleInputPad pad;
  Bind(pad, 2308);
  pad.inputFilter = &ScriptedFilter;
  block_->pads[0].logicalMask = Pressed(0) | Held(0);
  pad.Update();
  EXPECT_EQ(pad.GetHeldButtons(), 1u << 7);
  EXPECT_EQ(pad.GetDirection(), 1.0f);
  EXPECT_EQ(pad.GetStickY(), -100);
  EXPECT_EQ(pad.GetStickX(), 5);
  EXPECT_TRUE(pad.TestInput(24, CActModuleInput::kTestTilted, 0.0f)) << "the tilt reads the filtered stick";
}

// The pad measures the tilt from the raw stick. Kind 4 passes from 60 up, kind 5 from 120 up, kind
// 7 at 60 and 119 but not at 120, and kind 8 below 60 as long as there is a direction. The rows
// sit on both sides of each limit, so moving a limit by one breaks a row.
TEST_F(PadModuleTest, TiltKindsReadTheRawStick) {
  struct Case {
    int32_t axisX, axisY;  // raw = axis - 127
    int32_t button, kind;
    bool expected;
  };
  const Case cases[] = {
      {127 + 60, 127, 23, 4, true},   {127 + 59, 127, 23, 4, false},
      {127 + 120, 127, 23, 5, true},  {127 + 119, 127, 23, 5, false},
      {127 + 120, 127, 23, 7, false}, {127 + 119, 127, 23, 7, true}, {127 + 60, 127, 23, 7, true},
      {127 + 59, 127, 23, 8, true},   {127 + 60, 127, 23, 8, false},
      {127 + 120, 127, 23, 6, false}, {127 + 120, 127, 23, 0, false}, {127 + 120, 127, 23, 13, false},
      {127 + 120, 127, 23, 9, false},  // rotary off
      // 24 and 25 by the raw stick's up and down, not the facing.
      {127, 0, 24, 4, true},          {127, 0, 25, 4, false},
      {127, 255, 25, 4, true},        {127, 255, 24, 4, false},
      // At rest: no direction, so everything but kind 3 is false.
      {127, 127, 23, 8, false},       {127, 127, 23, 3, true}, {127 + 60, 127, 23, 3, false},
      {127, 127, 23, 10, false},
      // Quarters seen from the reference 0 (+z, pad down).
      {127, 255, 19, 4, true},        {127, 0, 20, 4, true},   {255, 127, 21, 4, true},
      {0, 127, 22, 4, true},          {0, 127, 21, 4, false},
  };
  CActModuleInputPad pad;
  Bind(pad, 2308);
  for (const Case& c : cases) {
    Stick(0, c.axisX, c.axisY);
    pad.Update();
    EXPECT_EQ(pad.TestInput(c.button, c.kind, 0.0f), c.expected)
        << c.axisX << "," << c.axisY << " button " << c.button << " kind " << c.kind;
  }
  // The plain module passes kind 7 at full strength where the pad does not.
  CActModuleInput plain;
  // The same kind differs by module: the plain one treats kind 7 as a minimum, so full strength
  // passes there.
  plain.SetDirection(0.0f, CActModuleInput::kFullStrength);
  EXPECT_TRUE(plain.TestInput(23, CActModuleInput::kTestHalfTilt, 0.0f));
}

// A flick ends with the stick back at rest, when no direction exists, so button 23 must pass for
// the flick kinds without one. Button 24 still asks for a forward direction and fails.
TEST_F(PadModuleTest, FlickKindsNeedNoDirection) {
  CActModuleInputPad pad;
  Bind(pad, 2308);
  pad.EnableFlickInput();
  const int32_t xs[] = {127, 0, 127};  // rest, full left, rest
  for (int32_t x : xs) {
    Stick(0, x, 127);
    pad.Update();
  }
  EXPECT_FALSE(pad.HasDirection());
  EXPECT_TRUE(pad.TestInput(23, CActModuleInput::kTestFlickLeft, 0.0f));
  EXPECT_FALSE(pad.TestInput(23, CActModuleInput::kTestFlickRight, 0.0f));
  EXPECT_FALSE(pad.TestInput(24, CActModuleInput::kTestFlickLeft, 0.0f)) << "the direction part still applies";
  ActorInputRecord record{};
  pad.GetInputRecord(&record);
  EXPECT_EQ(record.flags, kInputRecordPad | kInputRecordLeftFlick);
}

// The masks start with buttons 3 and 4 both held and latched. Clearing 3 leaves bit 4 in the held
// and latched masks.
TEST_F(PadModuleTest, ClearButtonRemovesItFromEveryMask) {
  CActModuleInputPad pad;
  Bind(pad, 2308);
  block_->pads[0].logicalMask = Pressed(3) | Held(3) | Held(4);
  pad.Update();
  pad.LatchHeldButtons();
  pad.ClearButton(3);
  // Button 19 is just past the last mask button, 18, and -1 lies below the first. Both calls must
  // leave the masks alone.
  pad.ClearButton(19);
  pad.ClearButton(-1);
  EXPECT_EQ(pad.GetPressedButtons(), 0u);
  EXPECT_EQ(pad.GetHeldButtons(), 1u << 4);
  EXPECT_EQ(pad.latchedMask, 1u << 4);
}

// Patterns 0 to 5 load a timer and a strength for one or both motors of the bound pad; 6 and -1
// fall outside and load nothing.
TEST_F(PadModuleTest, VibrationPatternsAndTheOption) {
  struct Case {
    int32_t pattern;
    int32_t motor0Timer, motor0Strength, motor1Timer, motor1Strength;
  };
  const Case cases[] = {
      {0, 4, 1, 0, 0},   {1, 60, 1, 40, 200}, {2, 0, 0, 15, 200}, {3, 15, 1, 0, 0},
      {4, 3, 1, 7, 50},  {5, 10, 1, 20, 128}, {6, 0, 0, 0, 0},    {-1, 0, 0, 0, 0},
  };
  CActModuleInputPad pad;
  Bind(pad, 2307);
  for (const Case& c : cases) {
    // Stops the motors first, so a zero expected from this pattern is not hidden by values from
    // the one before.
    StopVibration(block_, 2);
    pad.Vibrate(c.pattern);
    const PadRecord& r = block_->pads[1];
    EXPECT_EQ(r.motorTimers[0], c.motor0Timer) << c.pattern;
    EXPECT_EQ(r.motorStrengths[0], c.motor0Strength) << c.pattern;
    EXPECT_EQ(r.motorTimers[1], c.motor1Timer) << c.pattern;
    EXPECT_EQ(r.motorStrengths[1], c.motor1Strength) << c.pattern;
    EXPECT_EQ(block_->pads[0].motorTimers[0], 0) << "the other pad";
  }
  StopVibration(block_, 2);
  // The option is kept per pad, in byte 0 of that pad's map: 1 turns vibration off, and the
  // out-of-range -3 counts as 0, which is on.
  GetSystemOptionRecord()->padMaps[1].bytes[0] = 1;  // vibration off
  pad.Vibrate(1);
  EXPECT_EQ(block_->pads[1].motorTimers[0], 0);
  GetSystemOptionRecord()->padMaps[1].bytes[0] = -3;  // reads as 0: on
  pad.Vibrate(1);
  EXPECT_EQ(block_->pads[1].motorTimers[0], 60);
}

TEST_F(PadModuleTest, RecordCarriesTheSticksAndThePadFlag) {
  CActModuleInputPad pad;
  Bind(pad, 2308);
  // Axis 167 reads as 40 and axis 97 as -30. The record carries these raw values, not the fixed
  // full strength.
  Stick(0, 127 + 40, 127 - 30);
  pad.Update();
  ActorInputRecord record{};
  pad.GetInputRecord(&record);
  EXPECT_EQ(record.flags, kInputRecordPad);
  EXPECT_EQ(record.stickX, 40);
  EXPECT_EQ(record.stickY, -30);
  // The record was zeroed before the call, so -1 shows that the module writes this field itself.
  EXPECT_EQ(record.reserved, -1);
}

// Carries a fixed id, 2308, because the actor builds its own status module from the template
// argument; the id leads to pad 0.
class PlayerStatusDouble : public CActModuleStatusBase {
 public:
  int32_t GetCharaId() override { return 2308; }
};

using PadActor = CActDataTmpl<CActModuleActionBase, CActModuleCollisionBase, CActModuleInputPad, CActModuleModelBase,
                              CActModuleMotionBase, CActModulePositionBase, CActModuleEffectBase,
                              CActModuleBehaviorBase, PlayerStatusDouble>;

// Runs the pad through the actor's own start and action pre-step instead of calling Start and
// Update directly.
TEST_F(PadModuleTest, TheActorsStartAndActionPreStepDriveThePad) {
  PadActor actor;
  // The link has to be made before the modules start, since the pad's Start reads the character id
  // through it.
  actor.input.status = &actor.status;
  StartActorModules(&actor);
  EXPECT_EQ(actor.input.padIndex, 0);
  block_->pads[0].logicalMask = Pressed(1) | Held(1);
  Stick(0, 255, 127);
  actor.input.EnableRotaryInput();
  ActorActionPreStep(&actor);
  EXPECT_EQ(actor.GetInput()->GetPressedButtons(), 1u << 1);
  EXPECT_EQ(actor.GetInput()->GetMashCount(), 1u);
  EXPECT_EQ(actor.GetInput()->GetStickX(), 127);
  // Full right marks quarter 1 as visited, which shows that the pre-step passes the sampled stick
  // on to the rotary recogniser.
  EXPECT_EQ(actor.input.rotaryFlags & CActFuncInputRotaryInput::kRotaryVisitedMask, 1 << 1) << "the rotary saw the stick";
}

// ------------------------------------------------ the camera-relative template

class PadViewTest : public PadModuleTest {
 protected:
  void SetUp() override {
    PadModuleTest::SetUp();
    // Slot 1 turns a stick vector a quarter about y: (x, 0, z) -> (z, 0, -x).
    turn_ = hxgl::S_MATRIX44{};
    // Vectors multiply from the left, so the new z is x times m[0][2] and the new x is z times
    // m[2][0]. A stick at (127, 0) becomes (0, -127).
    turn_.m[0][2] = -1.0f;
    turn_.m[1][1] = 1.0f;
    turn_.m[2][0] = 1.0f;
    turn_.m[3][3] = 1.0f;
    // turn_ is static, so the lambda can name it without a capture. Slots other than 1 answer
    // null, as if they had no camera.
    services_->cameraStickMatrix = [](int32_t slot) -> const hxgl::S_MATRIX44* {
      return slot == 1 ? &turn_ : nullptr;
    };
  }
  static hxgl::S_MATRIX44 turn_;
  ScopedServices<&GetActorServices, &InstallActorServices> services_;
};
hxgl::S_MATRIX44 PadViewTest::turn_;

// Player 2307 uses pad 1 and with it view slot 1. Raw right, (127, 0), is turned to (0, -127),
// which is the direction pi; the raw getters keep 127.
TEST_F(PadViewTest, StartBindsTheViewOfThePadsPlayerAndTurnsTheStick) {
  CActModuleInputPadViewTmpl<CActModuleInputPad> pad;
  EXPECT_TRUE(pad.IsViewRelative());
  EXPECT_EQ(pad.GetViewIndex(), -1);
  Bind(pad, 2307);
  EXPECT_EQ(pad.GetViewIndex(), 1);
  // The module holds the address of the service's matrix and not a copy, so the matrix has to
  // outlive the binding.
  EXPECT_EQ(pad.view, &turn_);
  Stick(1, 255, 127);  // raw right
  pad.Update();
  EXPECT_EQ(pad.GetStickX(), 127) << "the raw stick is not turned";
  EXPECT_EQ(pad.viewStickX, 0);
  EXPECT_EQ(pad.viewStickY, -127);
  EXPECT_FLOAT_EQ(pad.GetDirection(), hxgl::kPi);
  pad.Reset();
  EXPECT_EQ(pad.GetViewIndex(), -1);
  EXPECT_EQ(pad.view, nullptr);
}

// A null matrix means no turn: raw right stays at half pi instead of becoming pi as in the test
// above.
TEST_F(PadViewTest, WithoutACameraSlotTheStickStaysAsThePadGaveIt) {
  CActModuleInputPadViewTmpl<CActModuleInputPad> pad;
  Bind(pad, 2308);  // slot 0 has no matrix here
  EXPECT_EQ(pad.view, nullptr);
  Stick(0, 255, 127);
  pad.Update();
  EXPECT_FLOAT_EQ(pad.GetDirection(), hxgl::kHalfPi);
  CActModuleInputPadViewTmpl<CActModuleInputPad> unbound;
  unbound.Update();  // never started: no view, no pad
  EXPECT_FALSE(unbound.HasDirection());
}

// ------------------------------------------------------------- the online pad

TEST_F(PadModuleTest, OnlinePadReadsOnlyItsFilterAndFacesZero) {
  CActModuleInputPadOnline pad;
  Bind(pad, 2308);
  block_->pads[0].logicalMask = Pressed(0) | Held(0);
  Stick(0, 255, 255, 0, 0);
  pad.Update();
  EXPECT_EQ(pad.GetInputWord(), 0u) << "no local pad";
  // Zero is a real direction, pad down, and not the no-direction marker, so the online pad counts
  // as pointing somewhere even without input.
  EXPECT_EQ(pad.GetDirection(), 0.0f);
  EXPECT_EQ(pad.strength, CActModuleInput::kFullStrength);
  EXPECT_EQ(pad.GetStickX(), 0);
  EXPECT_EQ(pad.GetStickY(), 0);
  EXPECT_EQ(pad.GetStick2X(), 0);
  // The filter writes for pad 0 alone, so button 7 arriving shows that the online pad calls it
  // with index 0. Its word is taken, its direction is not.
  pad.inputFilter = &ScriptedFilter;
  pad.Update();
  EXPECT_EQ(pad.GetHeldButtons(), 1u << 7);
  EXPECT_EQ(pad.GetDirection(), 0.0f) << "the online direction is fixed";
  pad.Vibrate(1);
  EXPECT_EQ(block_->pads[0].motorTimers[0], 0);
}

}  // namespace
