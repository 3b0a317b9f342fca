/*
 * Checks card centres in both layouts: a shared flag picks one or two rows, slots 0 to 5 give x,
 * and lower matters only with two rows.
 */
#include "game/battle/mode/stratagem_card_layout.h"

#include <gtest/gtest.h>

namespace {

TEST(StratagemCardLayout, CentresFollowTheRowsByteAndTheRow) {
  struct Case {
    uint8_t twoRows;
    int32_t slot, lower;
    float x, y;
  };
  // In one row the centres lie 107 apart, so slot 5 is at 373 + 5 x 107 = 908.
  const Case cases[] = {
      {0, 2, 0, 587.0f, 463.0f}, {0, 2, 1, 587.0f, 463.0f},  // one row: lower is ignored
      {0, 0, 0, 373.0f, 463.0f}, {0, 5, 0, 908.0f, 463.0f},
      {1, 2, 0, 566.0f, 170.0f}, {1, 2, 1, 566.0f, 490.0f},
      {1, 0, 0, 362.0f, 170.0f}, {1, 5, 7, 870.0f, 490.0f},  // any non-zero lower is the lower row
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "rows " << int{c.twoRows} << " slot " << c.slot << " lower " << c.lower);
    StratagemCardRowsFlag() = c.twoRows;
    float out[2] = {-1.0f, -1.0f};
    ASSERT_TRUE(GetStratagemCardCentre(c.slot, out, c.lower));
    EXPECT_FLOAT_EQ(out[0], c.x);
    EXPECT_FLOAT_EQ(out[1], c.y);
  }
  for (int32_t slot : {-1, 6}) {
    float out[2] = {-1.0f, -1.0f};
    EXPECT_FALSE(GetStratagemCardCentre(slot, out, 0)) << slot;
    EXPECT_FLOAT_EQ(out[0], -1.0f);
  }
  EXPECT_FALSE(GetStratagemCardCentre(0, nullptr, 0));
  // The flag outlives the test, so it goes back to 0.
  StratagemCardRowsFlag() = 0;
}

}  // namespace
