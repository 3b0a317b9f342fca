/*
 * Checks HashName against fixed values: null and empty names give 0, and weights grow by a factor
 * of 31.
 */
#include "engine/scene/posteffect/hash_name.h"

#include <gtest/gtest.h>

namespace hxgl {
namespace {

TEST(HashNameTest, WeighsTheFirstCharacterTwiceAndCountsHighBytesNegative) {
  struct Case {
    const char* name;
    uint32_t hash;
  };
  // For "abc" the sum is 97 x 32 + 98 x 961 + 99 x 29791 = 3046591.
  const Case cases[] = {
      {nullptr, 0},
      {"", 0},
      {"a", 3104},
      {"abc", 3046591},
      // -1 x 32 wraps to 0xFFFFFFE0.
      {"\xff", 0xFFFFFFE0u},
      // 200 - 256 = -56: (-56) x 32 + 65 x 961 = 60673.
      {"\xc8\x41", 60673u},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(HashName(c.name), c.hash) << (c.name == nullptr ? "(null)" : c.name);
  }
}

}  // namespace
}  // namespace hxgl
