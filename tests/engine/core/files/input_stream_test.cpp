// The interface's defaults, seen through a stream that supplies only ReadByte.

#include "engine/core/files/input_stream.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>

namespace {

// Delivers `size` bytes 0, 1, 2, ... and counts the calls it gets.
class CountingByteStream : public hxgl::IInputStream {
 public:
  explicit CountingByteStream(uint32_t size) : size_(size) {}
  uint32_t ReadByte(uint8_t* out) override {
    ++calls;
    if (out == nullptr || position_ >= size_) return 0;
    *out = static_cast<uint8_t>(position_++);
    return 1;
  }
  uint32_t position() const { return position_; }
  uint32_t calls = 0;

 private:
  uint32_t size_;
  uint32_t position_ = 0;
};

TEST(InputStreamDefaults, SkipStopsAtTheEndAndCountsOnlyBytesRead) {
  struct Case {
    uint32_t size, skip, expected;
  };
  const Case cases[] = {{5, 3, 3}, {5, 5, 5}, {5, 9, 5}, {0, 4, 0}, {5, 0, 0}};
  for (const Case& c : cases) {
    CountingByteStream s(c.size);
    EXPECT_EQ(s.Skip(c.skip), c.expected) << c.size << " skip " << c.skip;
    EXPECT_EQ(s.position(), c.expected);
  }
}

TEST(InputStreamDefaults, ReadStoresAtOffsetAndStopsAtTheEnd) {
  CountingByteStream s(4);
  std::array<uint8_t, 8> buffer;
  buffer.fill(0xEE);
  EXPECT_EQ(s.Read(buffer.data(), 2, 6), 4u);
  const std::array<uint8_t, 8> expected = {0xEE, 0xEE, 0, 1, 2, 3, 0xEE, 0xEE};
  EXPECT_EQ(buffer, expected);
  // The call that found the end is the last one: nothing reads on past it.
  EXPECT_EQ(s.calls, 5u);
  EXPECT_EQ(s.Read(buffer.data(), 0, 1), 0u);
}

TEST(InputStreamDefaults, ReadWithoutBufferTakesNothing) {
  CountingByteStream s(4);
  EXPECT_EQ(s.Read(nullptr, 0, 4), 0u);
  EXPECT_EQ(s.position(), 0u);
}

TEST(InputStreamDefaults, CloseLeavesTheStreamUsable) {
  CountingByteStream s(2);
  s.Close();
  uint8_t b = 0xFF;
  EXPECT_EQ(s.ReadByte(&b), 1u);
  EXPECT_EQ(b, 0);
}

}  // namespace
