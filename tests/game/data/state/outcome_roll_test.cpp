// The outcome kind of three flags and its roll: each kind's threshold and
// out flag at the edges of the roll, the kinds that do not roll, and the
// flags that make no kind.

#include "game/data/state/outcome_roll.h"

#include <gtest/gtest.h>

#include "engine/core/shared_random.h"

namespace {

// A seed whose next step rolls `roll` (0..99) on the shared generator.
uint32_t SeedRolling(int32_t roll) {
  for (uint32_t seed = 1;; ++seed) {
    SetRandomSeed(seed);
    if (static_cast<int32_t>(NextRandom() % 100u) == roll) return seed;
  }
}

class OutcomeRoll : public ::testing::Test {
 protected:
  void SetUp() override { saved_ = GetRandomSeed(); }
  void TearDown() override { SetRandomSeed(saved_); }

 private:
  uint32_t saved_ = 0;
};

TEST(OutcomeKind, ThreeFlagsMakeAKindAndAnythingElseNone) {
  struct Case {
    int32_t a, b, c, kind;
  };
  const Case cases[] = {
      {0, 0, 0, 0}, {1, 0, 0, 1}, {0, 1, 0, 2}, {1, 1, 0, 3}, {0, 0, 1, 4}, {1, 1, 1, 7},
      {1, 0, 2, -1}, {-1, 0, 0, -1}, {0, 5, 1, -1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(OutcomeKindFromFlags(c.a, c.b, c.c), c.kind) << c.a << " " << c.b << " " << c.c;
  }
}

TEST_F(OutcomeRoll, EachKindAnswersByItsThresholdAndFlagsItsRareAnswer) {
  struct Case {
    uint32_t kind;
    int32_t roll;
    int32_t answer;
    uint8_t flag;
  };
  const Case cases[] = {
      {0, 49, 0, 0}, {0, 50, 1, 0}, {3, 50, 1, 0}, {4, 49, 0, 0}, {7, 99, 1, 0},
      {1, 79, 0, 0}, {1, 80, 1, 1}, {6, 80, 1, 1}, {6, 0, 0, 0},
      {2, 19, 0, 1}, {2, 20, 1, 0}, {5, 19, 0, 1}, {5, 99, 1, 0},
  };
  for (const Case& c : cases) {
    const uint32_t seed = SeedRolling(c.roll);
    SetRandomSeed(seed);
    uint8_t flag = 7;
    EXPECT_EQ(RollOutcomeByKind(&flag, c.kind), c.answer) << "kind " << c.kind << " roll " << c.roll;
    EXPECT_EQ(flag, c.flag) << "kind " << c.kind << " roll " << c.roll;
    // Exactly one step of the generator.
    SetRandomSeed(seed);
    NextRandom();
    const uint32_t afterOneStep = GetRandomSeed();
    SetRandomSeed(seed);
    RollOutcomeByKind(nullptr, c.kind);
    EXPECT_EQ(GetRandomSeed(), afterOneStep) << "kind " << c.kind;
  }
}

TEST_F(OutcomeRoll, AKindOutsideTheEightNeitherRollsNorFlags) {
  for (uint32_t kind : {8u, 100u, 0xFFFFFFFFu}) {
    SetRandomSeed(1234);
    uint8_t flag = 1;
    EXPECT_EQ(RollOutcomeByKind(&flag, kind), 0) << kind;
    EXPECT_EQ(flag, 0) << kind;
    EXPECT_EQ(GetRandomSeed(), 1234u) << kind;
  }
}

}  // namespace
