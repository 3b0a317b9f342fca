#include "engine/core/fixed_string.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct Case {
  const char* text;
  uint32_t capacity;
  uint32_t length;
  uint32_t position;
  const char* expected;  // bytes 0 .. capacity - 1 afterwards
  uint32_t expectedLength;
};

TEST(FixedStringTest, EraseCharAt) {
  const Case cases[] = {
      {"abcdef", 8, 6, 0, "bcdeff\0\0", 5},
      {"abcdef", 8, 6, 2, "abdeff\0\0", 5},
      // The last position only shortens the string.
      {"abcdef", 8, 6, 5, "abcdef\0\0", 5},
      // At or past the length nothing happens.
      {"abcdef", 8, 6, 6, "abcdef\0\0", 6},
      {"abcdef", 8, 6, 0xFFFFFFFF, "abcdef\0\0", 6},
      {"a", 1, 1, 0, "a", 0},
      // A length beyond the capacity moves nothing from past the buffer.
      {"abcd", 4, 9, 1, "acdd", 8},
  };
  for (const Case& c : cases) {
    char buffer[16] = {};
    std::string(c.text).copy(buffer, sizeof buffer);
    buffer[c.capacity] = 'Z';  // guard byte just past the capacity
    FixedString s{buffer, c.capacity, c.length};
    EraseCharAt(&s, c.position);
    EXPECT_EQ(std::string(buffer, c.capacity), std::string(c.expected, c.capacity))
        << c.text << " @" << c.position;
    EXPECT_EQ(s.length, c.expectedLength) << c.text << " @" << c.position;
    EXPECT_EQ(buffer[c.capacity], 'Z');
  }
  EraseCharAt(nullptr, 0);
}

}  // namespace
