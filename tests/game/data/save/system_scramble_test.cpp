/*
 * Checks the scrambling of system save bytes: the data is XORed with a fixed keystream and the
 * last byte is replaced by the sum of the plain bytes before it. ScrambleSystemBytes works in
 * place, VerifySystemBytes checks the sum without changing the buffer, and UnscrambleSystemBytes
 * restores the data only if the sum matches. The tests cover the exact key bytes, round trips,
 * single changed bytes, independence from the shared random generator and empty input.
 */
#include "game/data/save/system_scramble.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "engine/core/shared_random.h"
#include "game/data/save/save_types.h"

namespace {

// Wraps modulo 256, so the first bytes are 17, 148 and 23 (279 - 256).
std::vector<uint8_t> Patterned(uint32_t size) {
  std::vector<uint8_t> data(size);
  for (uint32_t i = 0; i < size; ++i) data[i] = static_cast<uint8_t>(i * 131u + 17u);
  return data;
}

// The expected check byte, modulo 256. Using i + 1 < size avoids the wrap of size - 1 on empty
// data; one byte gives 0.
uint8_t SumBeforeLast(const std::vector<uint8_t>& data) {
  uint8_t sum = 0;
  for (size_t i = 0; i + 1 < data.size(); ++i) sum = static_cast<uint8_t>(sum + data[i]);
  return sum;
}

TEST(SystemScrambleTest, KeystreamIsFixed) {
  // Files written by one build must read in every other: the first key
  // bytes are 0x02, 0x73, 0x6F.
  std::vector<uint8_t> data = {0x10, 0x20, 0x30, 0x40};
  ScrambleSystemBytes(data.data(), 4);
  // 0x10 ^ 0x02 = 0x12, 0x20 ^ 0x73 = 0x53 and 0x30 ^ 0x6F = 0x5F. The last byte is the plain sum
  // 0x10 + 0x20 + 0x30 = 0x60, stored without a key byte; the 0x40 is lost.
  EXPECT_EQ(data, (std::vector<uint8_t>{0x12, 0x53, 0x5F, 0x60}));
}

TEST(SystemScrambleTest, ScrambleVerifyAndUnscrambleRoundTrip) {
  const uint32_t sizes[] = {1, 2, 3, 64, GetSaveSize(0)};
  for (uint32_t size : sizes) {
    SCOPED_TRACE(size);
    const std::vector<uint8_t> plain = Patterned(size);
    std::vector<uint8_t> data = plain;
    ScrambleSystemBytes(data.data(), size);
    EXPECT_EQ(data.back(), SumBeforeLast(plain));
    // With one byte both ranges are empty and therefore equal, so the smallest sizes are left out.
    if (size >= 3) {
      EXPECT_NE(std::vector<uint8_t>(data.begin(), data.end() - 1),
                std::vector<uint8_t>(plain.begin(), plain.end() - 1));
    }
    const std::vector<uint8_t> scrambled = data;
    EXPECT_TRUE(VerifySystemBytes(data.data(), size));
    EXPECT_EQ(data, scrambled);

    ASSERT_TRUE(UnscrambleSystemBytes(data.data(), size));
    // The final byte is not compared with the input, because scrambling overwrote it with the sum.
    // A caller must not keep data there.
    EXPECT_TRUE(std::equal(plain.begin(), plain.end() - 1, data.begin()));
    EXPECT_EQ(data.back(), SumBeforeLast(plain));
  }
}

// Flips `mask` into byte `at` of a scrambled buffer: the check must fail,
// and neither the check nor the unscramble may change the buffer.
void ExpectFlipDetected(const std::vector<uint8_t>& scrambled, size_t at, uint8_t mask) {
  std::vector<uint8_t> data = scrambled;
  data[at] = static_cast<uint8_t>(data[at] ^ mask);
  const std::vector<uint8_t> damaged = data;
  const uint32_t size = static_cast<uint32_t>(data.size());
  // Changing one data byte changes its plain value and so the sum modulo 256; changing the last
  // byte alters the stored sum itself.
  EXPECT_FALSE(VerifySystemBytes(data.data(), size)) << at << " " << int{mask};
  EXPECT_FALSE(UnscrambleSystemBytes(data.data(), size)) << at << " " << int{mask};
  EXPECT_EQ(data, damaged);
}

TEST(SystemScrambleTest, ChangingAnySingleByteFailsTheCheck) {
  std::vector<uint8_t> small = Patterned(64);
  ScrambleSystemBytes(small.data(), 64);
  for (size_t at = 0; at < small.size(); ++at) {
    for (uint8_t mask : {uint8_t{0x01}, uint8_t{0x80}, uint8_t{0xFF}}) {
      ExpectFlipDetected(small, at, mask);
    }
  }

  const uint32_t size = GetSaveSize(0);
  std::vector<uint8_t> full = Patterned(size);
  ScrambleSystemBytes(full.data(), size);
  // Samples from the full-size buffer: both ends, some places between and the middle, 217,676 / 2
  // = 108,838. The last entry is the check byte.
  for (size_t at : {size_t{0}, size_t{1}, size_t{4}, size_t{4099}, size_t{108838},
                    size_t{size - 2}, size_t{size - 1}}) {
    for (uint8_t mask : {uint8_t{0x01}, uint8_t{0x40}, uint8_t{0xFF}}) {
      ExpectFlipDetected(full, at, mask);
    }
  }
}

TEST(SystemScrambleTest, SharedRandomGeneratorIsNotTouched) {
  const uint32_t seeds[] = {0, 0x12345678u};
  std::vector<uint8_t> first;
  for (uint32_t seed : seeds) {
    // Set before each run, so a draw from the shared generator by one of the three calls would
    // show as a changed seed.
    SetRandomSeed(seed);
    std::vector<uint8_t> data = Patterned(257);
    ScrambleSystemBytes(data.data(), 257);
    EXPECT_TRUE(VerifySystemBytes(data.data(), 257));
    EXPECT_TRUE(UnscrambleSystemBytes(data.data(), 257));
    EXPECT_EQ(GetRandomSeed(), seed);
    // Nor does its state feed the keystream.
    if (first.empty()) {
      first = data;
    } else {
      EXPECT_EQ(data, first);
    }
  }
}

TEST(SystemScrambleTest, NoBufferIsAFailedCheck) {
  uint8_t byte = 0;
  ScrambleSystemBytes(nullptr, 10);
  // With size 0 there is no last byte to take the sum, so `byte` must stay 0.
  ScrambleSystemBytes(&byte, 0);
  EXPECT_EQ(byte, 0);
  EXPECT_FALSE(VerifySystemBytes(nullptr, 10));
  EXPECT_FALSE(VerifySystemBytes(&byte, 0));
  EXPECT_FALSE(UnscrambleSystemBytes(nullptr, 10));
  // One byte is only the sum of nothing.
  EXPECT_TRUE(VerifySystemBytes(&byte, 1));
  // The sum of no bytes is 0, so a lone byte passes as 0 and fails as 1.
  byte = 1;
  EXPECT_FALSE(VerifySystemBytes(&byte, 1));
}

}  // namespace
