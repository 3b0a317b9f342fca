#include "game/actor/input/act_func_input_rotary_input.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

struct Stick {
  int32_t x;
  int32_t y;
};

constexpr Stick kUp{0, -127};
constexpr Stick kRight{127, 0};
constexpr Stick kDown{0, 127};
constexpr Stick kLeft{-127, 0};
constexpr Stick kRest{0, 0};

// An enabled recogniser as the pad has it after starting.
class RotaryTest : public ::testing::Test {
 protected:
  RotaryTest() {
    rotary_.rotationSense = CActFuncInputRotaryInput::kSenseNone;
    rotary_.EnableRotary();
  }
  void Feed(const std::vector<Stick>& samples) {
    for (const Stick& s : samples) rotary_.StepRotary(s.x, s.y);
  }
  uint8_t Visited() const { return rotary_.rotaryFlags & CActFuncInputRotaryInput::kRotaryVisitedMask; }

  CActFuncInputRotaryInput rotary_;
};

TEST(RotarySectorTest, QuartersSplitAlongTheDiagonalsWithTiesToTheLargerX) {
  struct Case {
    Stick stick;
    int32_t sector;
  };
  const Case cases[] = {
      {{0, -127}, 0},   {{127, 0}, 1},    {{0, 127}, 2},    {{-127, 0}, 3},
      {{127, 127}, 1},  // down-right: X >= Y with a positive sum is right
      {{-127, -127}, 0},  // up-left: the tie goes up (the larger X)
      {{127, -127}, 0},   // up-right: sum 0 is not positive
      {{-127, 127}, 3},   // down-left
      {{50, 49}, 1},    {{49, 50}, 2},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(CActFuncInputRotaryInput::RotarySector(c.stick.x, c.stick.y), c.sector)
        << c.stick.x << "," << c.stick.y;
  }
}

TEST_F(RotaryTest, FourQuartersInEitherSenseCountOneRotation) {
  Feed({kUp, kRight, kDown});
  EXPECT_EQ(rotary_.rotationSense, CActFuncInputRotaryInput::kSenseIncreasing);
  EXPECT_EQ(rotary_.rotationCount, 0);
  Feed({kLeft});
  EXPECT_EQ(rotary_.rotationCount, 1);
  EXPECT_TRUE(rotary_.HasRotation());
  // The count restarts from the quarter the stick is in.
  EXPECT_EQ(Visited(), 1u << 3);
  EXPECT_EQ(rotary_.rotationSense, CActFuncInputRotaryInput::kSenseNone);

  Feed({kDown});
  EXPECT_EQ(rotary_.rotationSense, CActFuncInputRotaryInput::kSenseDecreasing);
  Feed({kRight, kUp});
  EXPECT_EQ(rotary_.rotationCount, 2);
}

TEST_F(RotaryTest, LingeringInAQuarterDoesNotBreakTheTurn) {
  Feed({kUp, kUp, {10, -100}, kRight, kRight, {100, 100}, kDown, kLeft});
  EXPECT_EQ(rotary_.rotationCount, 1);
}

TEST_F(RotaryTest, ReversingHalfWayStartsOver) {
  Feed({kUp, kRight, kDown, kRight});
  EXPECT_EQ(rotary_.rotationCount, 0);
  EXPECT_EQ(Visited(), 1u << 1);
  EXPECT_EQ(rotary_.rotationSense, CActFuncInputRotaryInput::kSenseNone);
  // The quarters before the reversal are forgotten: the new turn counts
  // from the quarter it turned back in.
  Feed({kDown, kLeft});
  EXPECT_EQ(rotary_.rotationCount, 0);
  Feed({kUp});
  EXPECT_EQ(rotary_.rotationCount, 1);
}

TEST_F(RotaryTest, JumpingAcrossTheCentreOrReleasingStartsOver) {
  Feed({kUp, kDown});  // opposite quarter with no neighbour visited
  EXPECT_EQ(Visited(), 1u << 2);
  EXPECT_EQ(rotary_.rotationSense, CActFuncInputRotaryInput::kSenseNone);

  Feed({kLeft, kUp, kRest});
  EXPECT_EQ(Visited(), 0u);
  EXPECT_EQ(rotary_.rotationSense, CActFuncInputRotaryInput::kSenseNone);
  EXPECT_TRUE(rotary_.IsRotaryEnabled());
  Feed({kRight, kDown, kLeft});
  EXPECT_EQ(rotary_.rotationCount, 0);
}

TEST_F(RotaryTest, TheCountSaturates) {
  rotary_.rotationCount = CActFuncInputRotaryInput::kMaxRotations;
  Feed({kUp, kRight, kDown, kLeft});
  EXPECT_EQ(rotary_.rotationCount, CActFuncInputRotaryInput::kMaxRotations);
}

TEST_F(RotaryTest, DisabledOrUnboundItIgnoresTheStick) {
  CActFuncInputRotaryInput off;
  off.rotationSense = CActFuncInputRotaryInput::kSenseNone;
  for (const Stick& s : {kUp, kRight, kDown, kLeft}) off.StepRotary(s.x, s.y);
  EXPECT_EQ(off.rotaryFlags, 0);
  EXPECT_FALSE(off.HasRotation());

  // Before the pad starts the sense is unbound: a quarter is never marked.
  CActFuncInputRotaryInput unbound;
  unbound.EnableRotary();
  for (const Stick& s : {kUp, kRight, kDown, kLeft}) unbound.StepRotary(s.x, s.y);
  EXPECT_EQ(unbound.rotationCount, 0);
  EXPECT_EQ(unbound.rotaryFlags, CActFuncInputRotaryInput::kRotaryEnabled);
}

TEST_F(RotaryTest, DisablingClearsTheCountOnlyWhenEnabled) {
  Feed({kUp, kRight, kDown, kLeft});
  ASSERT_EQ(rotary_.rotationCount, 1);
  rotary_.DisableRotary();
  EXPECT_EQ(rotary_.rotationCount, 0);
  EXPECT_EQ(rotary_.rotaryFlags, 0);
  EXPECT_FALSE(rotary_.HasRotation());

  // A count left while disabled stays (only an enabled recogniser clears).
  rotary_.rotationCount = 3;
  rotary_.rotationSense = CActFuncInputRotaryInput::kSenseIncreasing;
  rotary_.DisableRotary();
  EXPECT_EQ(rotary_.rotationCount, 3);
  EXPECT_EQ(rotary_.rotationSense, CActFuncInputRotaryInput::kSenseIncreasing);
}

}  // namespace
