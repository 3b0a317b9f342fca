#include "engine/core/functor_name_hash.h"

#include <gtest/gtest.h>

namespace {

static_assert(HashFunctorName("A") == 2080, "usable where the creators are constants");

TEST(FunctorNameHashTest, FirstCharacterCountsTwiceAndBytesAreSigned) {
  struct Case {
    const char* name;
    uint32_t hash;
  } cases[] = {
      {"A", 65u + 65u * 31u},
      {"AB", 65u + 65u * 31u + 66u * 961u},
      {"", 0u},
      // 0xE9 is -23 as a signed byte: -23 - 23 x 31 = -736.
      {"\xE9", static_cast<uint32_t>(-736)},
  };
  for (const Case& c : cases) EXPECT_EQ(HashFunctorName(c.name), c.hash) << c.name;
  // A long name wraps without trapping, and the compile-time hash agrees
  // with the one computed at run time.
  constexpr uint32_t kLong = HashFunctorName("PostEffectFunctorRenderAnamorphicStar");
  const char* longName = "PostEffectFunctorRenderAnamorphicStar";
  EXPECT_EQ(HashFunctorName(longName), kLong);
  EXPECT_NE(HashFunctorName("PostEffectFunctorSetVP"), HashFunctorName("PostEffectFunctorDefault"));
  EXPECT_EQ(HashFunctorName(nullptr), 0u);
}

}  // namespace
