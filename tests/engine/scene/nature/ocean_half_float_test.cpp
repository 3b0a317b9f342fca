/*
 * Pins down the conversion from float to 16-bit half and back: a table of chosen values with their
 * exact bits, then a round trip through the half patterns that are not NaN.
 */
#include "engine/scene/nature/ocean_half_float.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

TEST(OceanHalfFloat, ConvertsWithTruncationAndClampsTheEnds) {
  struct Case {
    float value;
    uint16_t half;
  };
  // The next half above 1 is 1 + 2^-10, or 1.0009765625, so 1.0009765 still gives 0x3C00.
  const Case cases[] = {
      {0.0f, 0x0000},
      {-0.0f, 0x8000},
      {1.0f, 0x3C00},
      {-2.0f, 0xC000},
      {0.5f, 0x3800},
      // 1 + 2^-11 lies between two halves: cut down, never rounded up.
      {1.00048828125f, 0x3C00},
      {1.0009765f, 0x3C00},
      {-1.99999f, 0xBFFF},
      {65504.0f, 0x7BFF},
      {65535.0f, 0x7BFF},
      {65536.0f, 0x7C00},
      {-70000.0f, 0xFC00},
      {std::numeric_limits<float>::infinity(), 0x7C00},
      {0x1p-14f, 0x0400},         // smallest normal half
      {0x1p-24f, 0x0001},         // smallest subnormal half
      {0x1.8p-24f, 0x0001},       // cut toward zero
      {0x1p-25f, 0x0000},         // too small: zero
      {-0x1p-30f, 0x8000},        // with its sign
      {0x1.ff8p-15f, 0x03FF},     // largest subnormal
  };
  for (const Case& c : cases) {
    EXPECT_EQ(hxgl::FloatToHalfTruncated(c.value), c.half) << c.value;
  }
  // For a NaN only the exponent bits and the top mantissa bit are fixed; sign and payload may
  // differ.
  EXPECT_EQ(hxgl::FloatToHalfTruncated(std::nanf("")) & 0x7E00, 0x7E00);
}

TEST(OceanHalfFloat, EveryHalfReadsBackToItself) {
  // A 16-bit counter would wrap before 0x10000 and loop forever.
  for (uint32_t h = 0; h < 0x10000; ++h) {
    const uint16_t half = static_cast<uint16_t>(h);
    const float value = hxgl::HalfToFloat(half);
    if (std::isnan(value)) continue;
    EXPECT_EQ(hxgl::FloatToHalfTruncated(value), half) << h;
  }
  EXPECT_EQ(hxgl::HalfToFloat(0x3C00), 1.0f);
  EXPECT_EQ(hxgl::HalfToFloat(0x0001), 0x1p-24f);
}

}  // namespace
