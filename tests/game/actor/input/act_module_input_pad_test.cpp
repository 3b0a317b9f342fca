#include "game/actor/input/act_module_input_pad.h"

#include <gtest/gtest.h>

#include <cstdint>

#include "engine/core/frame_timer.h"
#include "game/actor/core/actor_manager.h"
#include "game/actor/input/actor_input_record.h"

namespace {

// The pad's recognisers on the actor frame step; the frame rate and step
// factor are put back afterwards.
class PadRecogniserTest : public ::testing::Test {
 protected:
  PadRecogniserTest() : savedTicks_(GetBaseTicksPerFrame()), savedFactor_(GetActorSystemGlobals().stepFactor) {
    SetFrameRate(1);
    GetActorSystemGlobals().stepFactor = 1.0f;
    pad_.rotationSense = CActFuncInputRotaryInput::kSenseNone;  // as after Start
  }
  ~PadRecogniserTest() override {
    if (savedTicks_ >= 1) SetFrameRate(savedTicks_);
    GetActorSystemGlobals().stepFactor = savedFactor_;
  }
  void Sample(int32_t x, int32_t y, int32_t frames = 1) {
    for (int32_t i = 0; i < frames; ++i) pad_.StepStickRecognisers(x, y);
  }

  int32_t savedTicks_;
  float savedFactor_;
  CActModuleInputPad pad_;
};

TEST_F(PadRecogniserTest, RecordFlagsFollowTheRecognisers) {
  EXPECT_EQ(pad_.StickRecognitionFlags(), 0);
  pad_.EnableRotaryInput();
  pad_.EnableFlickInput();
  Sample(0, 0);
  Sample(0, -127);
  Sample(127, 0);
  Sample(0, 127);
  Sample(-127, 0);
  EXPECT_EQ(pad_.StickRecognitionFlags(), kInputRecordRotary) << "one turn; the flick went round, not back";

  pad_.DisableFlickInput();
  pad_.EnableFlickInput();
  Sample(0, 0);
  Sample(127, 0);
  Sample(0, 0);
  EXPECT_EQ(pad_.StickRecognitionFlags(), kInputRecordRotary | kInputRecordRightFlick);

  pad_.DisableRotaryInput();
  EXPECT_EQ(pad_.StickRecognitionFlags(), kInputRecordRightFlick);
  pad_.DisableFlickInput();
  EXPECT_EQ(pad_.StickRecognitionFlags(), 0);
}

TEST_F(PadRecogniserTest, AHalvedFrameRateHalvesTheFramesAFlickMayTake) {
  struct Case {
    const char* name;
    int32_t ticks;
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
    CActModuleInputPad pad;
    pad.EnableFlickInput();
    pad.StepStickRecognisers(0, 0);
    pad.StepStickRecognisers(-127, 0);
    for (int32_t i = 0; i < c.heldAtRim; ++i) pad.StepStickRecognisers(-127, 0);
    pad.StepStickRecognisers(0, 0);
    EXPECT_EQ((pad.StickRecognitionFlags() & kInputRecordLeftFlick) != 0, c.completes) << c.name;
  }
}

TEST(PadSlotsTest, TheEnableAndDisableSlotsDriveTheRecognisers) {
  CActModuleInputPad pad;
  CActModuleInputBase* input = &pad;
  EXPECT_EQ(pad.rotationSense, CActFuncInputRotaryInput::kSenseUnbound);
  input->EnableRotaryInput();
  input->EnableFlickInput();
  EXPECT_TRUE(pad.IsRotaryEnabled());
  EXPECT_TRUE(pad.IsFlickEnabled());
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
  pad.rotationCount = 1;
  pad.rotationSense = CActFuncInputRotaryInput::kSenseIncreasing;
  pad.flickFlags = static_cast<uint8_t>(pad.flickFlags | CActFuncInputFlickInput::kFlickComplete |
                                        CActFuncInputFlickInput::kFlickLeft);
  pad.flickTimer = 4.0f;
  ASSERT_NE(pad.StickRecognitionFlags(), 0);

  input->Reset();
  EXPECT_EQ(pad.rotationCount, 0);
  EXPECT_EQ(pad.rotaryFlags, 0);
  EXPECT_EQ(pad.rotationSense, CActFuncInputRotaryInput::kSenseUnbound);
  EXPECT_EQ(pad.flickFlags, 0);
  EXPECT_EQ(pad.flickTimer, 0.0f);
  EXPECT_EQ(pad.StickRecognitionFlags(), 0);
}

}  // namespace
