/*
 * Checks how a stream over a block of bytes hands them out and what it does at the end, on bad
 * arguments and on reopening. Open sets the block and puts the position at its start; ReadByte,
 * Read and Skip then share that position and return how many bytes they took, so a short count
 * marks the end. A refused call must leave both block and position alone, which the tests prove by
 * reading on afterwards.
 */
#include "engine/core/files/byte_array_input_stream.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>

namespace {

// No byte is 0, which lets the skip table use 0 for "nothing left to read".
const uint8_t kThree[3] = {0x10, 0x20, 0x30};

TEST(ByteArrayInputStream, NewStreamIsEmpty) {
  hxgl::CByteArrayInputStream s;
  uint8_t b = 0xAA;
  uint8_t buffer[4] = {};
  EXPECT_EQ(s.ReadByte(&b), 0u);
  // A read that gets nothing leaves the target untouched, so only the returned count tells the
  // caller whether the byte is valid.
  EXPECT_EQ(b, 0xAA);
  EXPECT_EQ(s.Read(buffer, 0, 4), 0u);
  EXPECT_EQ(s.Skip(4), 0u);
}

TEST(ByteArrayInputStream, ReadPastTheEndReturnsWhatIsLeft) {
  hxgl::CByteArrayInputStream s;
  ASSERT_TRUE(s.Open(kThree, 3));
  std::array<uint8_t, 10> buffer{};
  EXPECT_EQ(s.Read(buffer.data(), 0, 10), 3u);
  EXPECT_EQ(buffer[0], 0x10);
  EXPECT_EQ(buffer[2], 0x30);
  EXPECT_EQ(buffer[3], 0);
  uint8_t b = 0xAA;
  EXPECT_EQ(s.ReadByte(&b), 0u);
  EXPECT_EQ(s.Read(buffer.data(), 0, 1), 0u);
}

TEST(ByteArrayInputStream, SkipIsCutAtTheEnd) {
  struct Case {
    uint32_t start, skip, expected, next;  // next: the byte read afterwards, 0 at the end
  };
  // In the last row 1 + 0xFFFFFFFF wraps to 0 in 32 bits, so a limit computed from that sum would
  // fail; the right answer is what is left, 3 - 1 = 2.
  const Case cases[] = {
      {1, 5, 2, 0}, {0, 1, 1, 0x20}, {0, 0, 0, 0x10}, {3, 1, 0, 0}, {1, 0xFFFFFFFFu, 2, 0},
  };
  for (const Case& c : cases) {
    hxgl::CByteArrayInputStream s;
    ASSERT_TRUE(s.Open(kThree, 3));
    ASSERT_EQ(s.Skip(c.start), c.start);
    EXPECT_EQ(s.Skip(c.skip), c.expected) << "at " << c.start << " skip " << c.skip;
    uint8_t b = 0;
    EXPECT_EQ(s.ReadByte(&b), c.next != 0 ? 1u : 0u);
    EXPECT_EQ(b, c.next);
  }
}

TEST(ByteArrayInputStream, ReadStoresAtOffsetAndAdvances) {
  hxgl::CByteArrayInputStream s;
  ASSERT_TRUE(s.Open(kThree, 3));
  std::array<uint8_t, 6> buffer;
  buffer.fill(0xEE);
  // The offset 4 applies to the destination, not to the block: 0x10 and 0x20 land at 4 and 5, and
  // the next read finds only 0x30 for index 0.
  EXPECT_EQ(s.Read(buffer.data(), 4, 2), 2u);
  EXPECT_EQ(s.Read(buffer.data(), 0, 2), 1u);
  const std::array<uint8_t, 6> expected = {0x30, 0xEE, 0xEE, 0xEE, 0x10, 0x20};
  EXPECT_EQ(buffer, expected);
}

TEST(ByteArrayInputStream, BadArgumentsTakeNothing) {
  hxgl::CByteArrayInputStream s;
  ASSERT_TRUE(s.Open(kThree, 3));
  EXPECT_EQ(s.ReadByte(nullptr), 0u);
  EXPECT_EQ(s.Read(nullptr, 0, 3), 0u);
  // Nothing was lost: the whole block is still there.
  uint8_t buffer[3] = {};
  EXPECT_EQ(s.Read(buffer, 0, 3), 3u);
  EXPECT_EQ(buffer[0], 0x10);
}

TEST(ByteArrayInputStream, OpenWithNullDataKeepsThePreviousBlock) {
  hxgl::CByteArrayInputStream s;
  ASSERT_TRUE(s.Open(kThree, 3));
  // Moving off the start first shows that the refused Open keeps the position too: the next byte
  // is 0x20, not 0x10.
  ASSERT_EQ(s.Skip(1), 1u);
  EXPECT_FALSE(s.Open(nullptr, 100));
  EXPECT_EQ(s.GetSize(), 3u);
  uint8_t b = 0;
  EXPECT_EQ(s.ReadByte(&b), 1u);
  EXPECT_EQ(b, 0x20);
}

TEST(ByteArrayInputStream, ReopenRewindsAndCloseForgets) {
  hxgl::CByteArrayInputStream s;
  const uint8_t other[2] = {0x7F, 0x80};
  ASSERT_TRUE(s.Open(kThree, 3));
  // The first block is used up here, so reading 0x7F after the second Open proves the position was
  // reset.
  ASSERT_EQ(s.Skip(3), 3u);
  ASSERT_TRUE(s.Open(other, 2));
  uint8_t b = 0;
  EXPECT_EQ(s.ReadByte(&b), 1u);
  EXPECT_EQ(b, 0x7F);
  s.Close();
  EXPECT_EQ(s.GetSize(), 0u);
  EXPECT_EQ(s.ReadByte(&b), 0u);
  // A zero-length block is still a block.
  EXPECT_TRUE(s.Open(other, 0));
  EXPECT_EQ(s.ReadByte(&b), 0u);
}

}  // namespace
