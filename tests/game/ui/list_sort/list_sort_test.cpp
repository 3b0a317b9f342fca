#include "game/ui/list_sort/list_sort.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "engine/core/shared_random.h"

namespace {

// The shared generator's step, written out so the expected order does not
// come from the code under test.
uint32_t Step(uint32_t* seed) {
  *seed = *seed * 1103515245u + 12345u;
  return *seed >> 16;
}

class ShuffleIdsTest : public ::testing::Test {
 protected:
  void SetUp() override { saved_ = GetRandomSeed(); }
  void TearDown() override { SetRandomSeed(saved_); }
  uint32_t saved_ = 0;
};

TEST_F(ShuffleIdsTest, ShortListsAndNullLeaveArrayAndSeedAlone) {
  SetRandomSeed(77u);
  int32_t one[1] = {5};
  ShuffleIds(0, one);
  ShuffleIds(1, one);
  ShuffleIds(5, nullptr);
  EXPECT_EQ(one[0], 5);
  EXPECT_EQ(GetRandomSeed(), 77u);
}

TEST_F(ShuffleIdsTest, FollowsTheTopDownSwapsOfTheSharedGenerator) {
  struct Case {
    uint32_t seed;
    int32_t count;
  };
  for (const Case& c : {Case{1u, 2}, Case{12345u, 5}, Case{0xDEADBEEFu, 9}, Case{42u, 20}}) {
    std::vector<int32_t> ids(static_cast<size_t>(c.count));
    for (int32_t i = 0; i < c.count; ++i) ids[static_cast<size_t>(i)] = 100 + i;
    std::vector<int32_t> expected = ids;
    uint32_t seed = c.seed;
    for (int32_t n = c.count; n >= 2; --n) {
      std::swap(expected[static_cast<size_t>(n - 1)], expected[Step(&seed) % static_cast<uint32_t>(n)]);
    }
    SetRandomSeed(c.seed);
    ShuffleIds(c.count, ids.data());
    EXPECT_EQ(ids, expected) << c.seed;
    // The generator moved count - 1 steps: the next draw is the count-th.
    EXPECT_EQ(NextRandom(), Step(&seed)) << c.seed;
    std::sort(ids.begin(), ids.end());
    for (int32_t i = 0; i < c.count; ++i) EXPECT_EQ(ids[static_cast<size_t>(i)], 100 + i);
  }
}

}  // namespace
