/*
 * Checks two 32-bit round-up helpers against tables holding exact hits, zero and inputs whose
 * result would not fit, for which both return 0.
 */
#include "engine/core/round_up.h"

#include <gtest/gtest.h>

namespace {

TEST(RoundUpTest, PowerOfTwo) {
  const struct {
    uint32_t n;
    uint32_t expected;
  } cases[] = {
      {0, 1},          {1, 1},          {2, 2},          {3, 4},
      {5, 8},          {8, 8},          {1025, 2048},    {0x40000001u, 0x80000000u},
      {0x80000000u, 0x80000000u},
      // No 32-bit power of two is large enough.
      {0x80000001u, 0},                 {0xFFFFFFFFu, 0},
  };
  for (const auto& c : cases) EXPECT_EQ(RoundUpToPowerOfTwo(c.n), c.expected) << c.n;
}

// 0xFFFFFFFD would round up to 2^32 and so gives 0, while 0xFFFFFFFC is already a multiple and
// stays.
TEST(RoundUpTest, MultipleOfFour) {
  const struct {
    uint32_t n;
    uint32_t expected;
  } cases[] = {
      {0, 0}, {1, 4}, {4, 4}, {5, 8}, {0xFFFFFFFCu, 0xFFFFFFFCu}, {0xFFFFFFFDu, 0},
  };
  for (const auto& c : cases) EXPECT_EQ(RoundUpTo4(c.n), c.expected) << c.n;
}

}  // namespace
