/*
 * Tests the plain input module without any pad, and then the sync module that copies another
 * module's input. A frame is played by hand: BeginFrame shifts the old word and direction into the
 * previous ones, the setters supply new ones, and Update derives the pressed, held and released
 * masks, trims the latch and counts mashing. Direction tests read the current angle and strength
 * directly, so they need no Update. The sync tests place a master and a status double around one
 * module and check what its Update takes over.
 */
#include "game/actor/input/act_module_input.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

#include "engine/core/math/math_constants.h"
#include "game/actor/core/act_data.h"
#include "game/actor/input/act_module_input_sync.h"
#include "game/actor/input/actor_input_record.h"

namespace {

constexpr float kPi = hxgl::kPi;
constexpr float kNoDir = CActModuleInputBase::kNoDirection;

// Button n pressed (bit n) and held (bit n + 23).
constexpr uint64_t Down(int32_t n) { return uint64_t{1} << n; }
constexpr uint64_t Kept(int32_t n) { return uint64_t{1} << (n + 23); }

// The order is fixed: BeginFrame clears the word and direction after saving them, so setting them
// earlier would lose them. Update comes last because it works from both the old and the new word.
void Frame(CActModuleInput& input, uint64_t word, float direction = kNoDir, uint32_t strength = 0) {
  input.BeginFrame();
  input.SetInputWord(word);
  input.SetDirection(direction, strength);
  input.Update();
}

// Released means held in the last frame and not in this one. Button 0 is dropped between the
// second and third steps, so the third gives released 0x1, while button 18 stays in held as
// 0x40000.
TEST(ActModuleInputTest, ButtonMasksFollowTheWordFrameByFrame) {
  CActModuleInput input;
  struct Step {
    uint64_t word;
    uint32_t pressed, held, released;
  };
  const Step steps[] = {
      {Down(0) | Kept(0), 0x1, 0x1, 0x0},
      {Kept(0) | Kept(18), 0x0, 0x40001, 0x0},
      {Kept(18), 0x0, 0x40000, 0x1},
      {0, 0x0, 0x0, 0x40000},
      // Buttons 19..22 of the word are beyond the masks.
      {Down(19) | Kept(22), 0x0, 0x0, 0x0},
  };
  for (const Step& s : steps) {
    Frame(input, s.word);
    EXPECT_EQ(input.GetPressedButtons(), s.pressed) << s.word;
    EXPECT_EQ(input.GetHeldButtons(), s.held) << s.word;
    EXPECT_EQ(input.releasedMask, s.released) << s.word;
  }
}

// The latch can only shrink: each update keeps the latched buttons that are still held. Button 4
// leaves it in the second frame, and holding it again in the third does not bring it back.
TEST(ActModuleInputTest, LatchedButtonsLastOnlyWhileHeldWithoutABreak) {
  CActModuleInput input;
  Frame(input, Kept(3) | Kept(4));
  input.LatchHeldButtons();
  EXPECT_TRUE(input.TestInput(3, CActModuleInput::kTestLatched, 0.0f));
  Frame(input, Kept(3));
  EXPECT_TRUE(input.TestInput(3, CActModuleInput::kTestLatched, 0.0f));
  EXPECT_FALSE(input.TestInput(4, CActModuleInput::kTestLatched, 0.0f)) << "let go";
  Frame(input, Kept(3) | Kept(4));
  EXPECT_FALSE(input.TestInput(4, CActModuleInput::kTestLatched, 0.0f)) << "held again is no latch";
}

TEST(ActModuleInputTest, ButtonTestKinds) {
  CActModuleInput input;
  // Two frames are needed because a release exists only against an earlier hold: button 2 is held
  // here and missing from the next word.
  Frame(input, Kept(1) | Kept(2));
  Frame(input, Down(1) | Kept(1));  // 2 released, 1 held and pressed
  struct Case {
    int32_t button, kind;
    bool expected;
  };
  // For the buttons, kind 0 is held, 1 pressed, 2 released and 3 not held. The tilt kinds 4, 5 and
  // 7 fail on them, and button -1 fails even for kind 3, although it is not held either. Button 18
  // is the last valid one.
  const Case cases[] = {
      {1, 0, true},  {2, 0, false}, {1, 1, true},  {2, 1, false}, {2, 2, true}, {1, 2, false},
      {2, 3, true},  {1, 3, false}, {1, 4, false}, {1, 5, false}, {1, 7, false}, {1, -1, false},
      {-1, 3, false}, {18, 3, true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(input.TestInput(c.button, c.kind, 0.0f), c.expected) << c.button << " kind " << c.kind;
  }
}

// The test angle is direction minus reference, wrapped to the range of pi either way. Buttons 19
// to 22 split the circle at a quarter pi (0.785) and three quarters pi (2.356), so an offset of
// 0.7 is ahead, 0.8 is to the side and 2.4 is behind. Buttons 24 and 25 split it at half pi,
// 1.571, which is why 1.5 is forward and 1.6 is backward.
TEST(ActModuleInputTest, DirectionTestsAgainstTheReferenceAngle) {
  CActModuleInput input;
  struct Case {
    float direction;
    uint32_t strength;
    int32_t button, kind;
    float reference;
    bool expected;
  };
  const Case cases[] = {
      // 19 ahead, 20 behind, 21 positive side, 22 negative side.
      {0.5f, 14400, 19, 0, 0.5f, true},
      {0.5f + 0.7f, 14400, 19, 0, 0.5f, true},
      {0.5f + 0.8f, 14400, 19, 0, 0.5f, false},
      {0.5f + 0.8f, 14400, 21, 0, 0.5f, true},
      {0.5f - 0.8f, 14400, 22, 0, 0.5f, true},
      {0.5f + 2.4f, 14400, 20, 0, 0.5f, true},
      // Across the wrap: 3.0 seen from -3.0 is 0.28 to the negative side.
      {3.0f, 14400, 19, 0, -3.0f, true},
      {3.0f, 14400, 20, 0, 0.0f, true},
      // 24 forward half, 25 backward half.
      {1.5f, 14400, 24, 0, 0.0f, true},
      {1.6f, 14400, 25, 0, 0.0f, true},
      {1.6f, 14400, 24, 0, 0.0f, false},
      // 23 any direction; kind 3 no direction.
      {-2.0f, 14400, 23, 0, 0.0f, true},
      {kNoDir, 14400, 23, 0, 0.0f, false},
      {kNoDir, 14400, 23, 3, 0.0f, true},
      {1.0f, 14400, 23, 3, 0.0f, false},
      // Kind 5 needs full strength, kind 7 half strength at least.
      {1.0f, 14399, 23, 5, 0.0f, false},
      {1.0f, 14400, 23, 5, 0.0f, true},
      {1.0f, 3599, 23, 7, 0.0f, false},
      {1.0f, 14400, 23, 7, 0.0f, true},
      // Beyond the direction buttons.
      {1.0f, 14400, 26, 0, 0.0f, false},
      {kNoDir, 14400, 26, 3, 0.0f, false},
  };
  for (const Case& c : cases) {
    // Setting the direction is enough; TestInput reads it and the strength at once, so no frame is
    // played.
    input.SetDirection(c.direction, c.strength);
    EXPECT_EQ(input.TestInput(c.button, c.kind, c.reference), c.expected)
        << c.direction << " button " << c.button << " kind " << c.kind << " ref " << c.reference;
  }
}

// The count rises on the press of a mash button, or when the direction moves more than a quarter
// turn from the stored reference. Each counted turn makes the new direction the reference.
TEST(ActModuleInputTest, MashCountsPressesAndReversals) {
  CActModuleInput input;
  Frame(input, Down(0) | Kept(0));
  for (int32_t i = 0; i < 5; ++i) Frame(input, Kept(0));
  EXPECT_EQ(input.GetMashCount(), 1u) << "holding counts the press only";
  Frame(input, Down(4) | Kept(4));
  EXPECT_EQ(input.GetMashCount(), 1u) << "button 4 is no mash button";

  input.ResetMashCount();
  // The reference starts as 0: up (pi) is a reversal, so is down (0).
  const float directions[] = {kPi, kPi, 0.0f, kPi, 0.1f};
  // With the reference at 0: pi counts and becomes the reference, the second pi is no change, then
  // 0, pi and 0.1 each count, which makes 4 and leaves 0.1 as the reference.
  for (float d : directions) Frame(input, 0, d, 14400);
  EXPECT_EQ(input.GetMashCount(), 4u);
  // 1.6 is 1.5 away from the reference 0.1, just under half pi at 1.571, so it neither counts nor
  // replaces the reference.
  Frame(input, 0, 0.1f + 1.5f, 14400);
  EXPECT_EQ(input.GetMashCount(), 4u) << "less than a quarter turn";
  // Letting go of the stick keeps the reference, so the next push is still measured from 0.1.
  Frame(input, 0, kNoDir, 0);
  EXPECT_EQ(input.GetMashCount(), 4u);
  EXPECT_EQ(input.mashReference, 0.1f);
}

TEST(ActModuleInputTest, DirectionSteadyWantsBothFramesAndASmallTurn) {
  CActModuleInput input;
  Frame(input, 0, 3.0f, 14400);
  EXPECT_FALSE(input.IsDirectionSteady(0.5f)) << "no previous direction";
  // From 3.0 to -3.0 is 6.0 by subtraction but 0.283 the short way round, which lies between the
  // two limits tested.
  Frame(input, 0, -3.0f, 14400);
  EXPECT_TRUE(input.IsDirectionSteady(0.3f)) << "0.28 across the wrap";
  EXPECT_FALSE(input.IsDirectionSteady(0.2f));
  Frame(input, 0, kNoDir, 0);
  // Even a limit wider than the full circle fails when the current direction is missing.
  EXPECT_FALSE(input.IsDirectionSteady(7.0f));
  // Two empty words in a row count as repeated; the comparison does not ask for a button.
  EXPECT_TRUE(input.IsInputWordRepeated());
}

TEST(ActModuleInputTest, RecordHoldsMasksAndClampedMashAndLeavesTheLastByte) {
  CActModuleInput input;
  Frame(input, Down(2) | Kept(2), 1.25f, 14400);
  // Planted above the 16-bit range so that the record has to clamp it to 65535 instead of wrapping
  // to 4464.
  input.mashCount = 70000;
  ActorInputRecord record;
  // Filling the record with 0xAB tells written fields from untouched ones: a zero must have been
  // stored, and the last byte must still hold the filler.
  std::memset(&record, 0xAB, sizeof(record));
  input.GetInputRecord(&record);
  EXPECT_EQ(record.direction, 1.25f);
  EXPECT_EQ(record.pressed, 0x4u);
  EXPECT_EQ(record.held, 0x4u);
  EXPECT_EQ(record.released, 0u);
  EXPECT_EQ(record.latched, 0u);
  EXPECT_EQ(record.reserved, -1);
  EXPECT_EQ(record.stickX, 0);
  EXPECT_EQ(record.stickY, 0);
  EXPECT_EQ(record.mashCount, 65535);
  EXPECT_EQ(record.flags, 0);
  EXPECT_EQ(record.unwritten, 0xAB);
  // A null record is accepted and ignored.
  input.GetInputRecord(nullptr);
}

// BeginFrame clears the main direction and its strength but leaves the sub-direction, which goes
// only with Reset.
TEST(ActModuleInputTest, ResetAndBeginFrame) {
  CActModuleInput input;
  Frame(input, Down(1) | Kept(1), 2.0f, 3600);
  input.SetSubDirection(1.0f, 100);
  input.BeginFrame();
  EXPECT_EQ(input.previousWord, Down(1) | Kept(1));
  EXPECT_EQ(input.previousDirection, 2.0f);
  EXPECT_EQ(input.GetInputWord(), 0u);
  EXPECT_FALSE(input.HasDirection());
  EXPECT_EQ(input.strength, 0u);
  EXPECT_TRUE(input.HasSubDirection());
  input.Reset();
  EXPECT_FALSE(input.HasSubDirection());
  EXPECT_EQ(input.previousWord, 0u);
  EXPECT_EQ(input.GetHeldButtons(), 0u);
  EXPECT_EQ(input.GetMashCount(), 0u);
}

// ------------------------------------------------------------ the sync module

class StatusDouble : public CActModuleStatusBase {
 public:
  CActDataBase* GetRider() const override { return rider; }
  CActDataBase* rider = nullptr;
};

// Reports exactly one action state as true, the one the case selects.
class ActionDouble : public CActModuleActionBase {
 public:
  bool TestActionState(int32_t code) override { return code == trueState; }
  int32_t trueState = -1;
};

using RiderActor = CActDataTmpl<ActionDouble, CActModuleCollisionBase, CActModuleInput, CActModuleModelBase,
                                CActModuleMotionBase, CActModulePositionBase, CActModuleEffectBase,
                                CActModuleBehaviorBase, CActModuleStatusBase>;

// Four different values with mixed signs, so a swapped axis or stick in the forwarding would show.
class StickMaster : public CActModuleInput {
 public:
  int32_t GetStickX() override { return 11; }
  int32_t GetStickY() override { return -12; }
  int32_t GetStick2X() override { return 13; }
  int32_t GetStick2Y() override { return -14; }
};

TEST(ActModuleInputSyncTest, FollowsTheMasterAtFullStrength) {
  StickMaster master;
  CActModuleInputSync sync;
  EXPECT_EQ(sync.GetStickX(), 0) << "no master";
  sync.SetInputWord(Down(6) | Kept(6));
  sync.Update();
  EXPECT_EQ(sync.GetHeldButtons(), 1u << 6) << "without a master it keeps its own word";

  // The strength of 100 is there to be ignored: the sync module takes the master's angle but
  // reports full strength.
  master.SetDirection(0.75f, 100);
  master.SetInputWord(Down(0) | Kept(0) | Kept(3));
  // The module keeps a pointer to the master, so the master must live until it is cleared or the
  // sync module is reset.
  sync.SetMasterInput(&master);
  sync.Update();
  EXPECT_EQ(sync.GetDirection(), 0.75f);
  EXPECT_EQ(sync.strength, CActModuleInput::kFullStrength);
  EXPECT_EQ(sync.GetPressedButtons(), 0x1u);
  EXPECT_EQ(sync.GetHeldButtons(), 0x9u);
  // The sync module does its own mash counting. Button 6 from the earlier update does not count;
  // the press of button 0 copied from the master does.
  EXPECT_EQ(sync.GetMashCount(), 1u);
  EXPECT_EQ(sync.GetStickX(), 11);
  EXPECT_EQ(sync.GetStickY(), -12);
  EXPECT_EQ(sync.GetStick2X(), 13);
  EXPECT_EQ(sync.GetStick2Y(), -14);

  sync.ClearMasterInput();
  EXPECT_EQ(sync.GetStick2Y(), 0);
  sync.SetMasterInput(&master);
  // Reset also drops the master, so a reset module follows nobody until one is set again.
  sync.Reset();
  EXPECT_EQ(sync.master, nullptr);
  EXPECT_EQ(sync.GetInputWord(), 0u);
}

// Buttons 0 and 1 are dropped when three things hold together: the kind is 46, 47, 48 or 90, there
// is a rider, and the rider's action answers true for state 21. The held mask then goes from 0x7
// to 0x4. The last three rows break one condition each and keep all three buttons.
TEST(ActModuleInputSyncTest, ARiddenMountDropsTheAttackButtonsWhileTheRiderStrings) {
  const uint64_t word = Down(0) | Kept(0) | Down(1) | Kept(1) | Down(2) | Kept(2);
  struct Case {
    int32_t kind;
    int32_t riderState;
    bool hasRider;
    uint32_t held;
  };
  const Case cases[] = {
      {47, 21, true, 0x4}, {46, 21, true, 0x4}, {48, 21, true, 0x4}, {90, 21, true, 0x4},
      {47, 3, true, 0x7},  {47, 21, false, 0x7}, {45, 21, true, 0x7},
  };
  for (const Case& c : cases) {
    RiderActor rider;
    // The rider's action double answers true for this one code, so state 3 stands for a rider
    // doing something else.
    rider.action.trueState = c.riderState;
    StatusDouble status;
    status.kind = c.kind;
    status.rider = c.hasRider ? &rider : nullptr;
    CActModuleInput master;
    master.SetInputWord(word);
    CActModuleInputSync sync;
    sync.status = &status;
    sync.SetMasterInput(&master);
    sync.Update();
    EXPECT_EQ(sync.GetHeldButtons(), c.held) << "kind " << c.kind << " state " << c.riderState;
    EXPECT_EQ(sync.GetPressedButtons(), c.held) << "kind " << c.kind;
  }
}

}  // namespace
