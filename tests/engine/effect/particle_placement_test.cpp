#include "engine/effect/particle_placement.h"

#include <gtest/gtest.h>

#include <cstring>

#include "engine/effect/axis_angle_matrix.h"

namespace hxgl {
namespace {

TEST(ParticlePlacementTest, LayoutScaleWeightedPickAndColour) {
  uint32_t word = 0;
  uint8_t byte = 0;
  SplitLayoutScale(3.0f, &word, &byte);  // 3 = 0.75 x 2^2
  EXPECT_EQ(word, 130u);
  EXPECT_EQ(byte, 127);
  SplitLayoutScale(1.0f, &word, &byte);  // 0.5 x 2^1
  EXPECT_EQ(word, 129u);
  EXPECT_EQ(byte, 0);

  const float table[3] = {0.0f, 0.3f, 0.5f};
  EXPECT_EQ(WeightedPick(table, 2, 0.4f), 1u);  // table[2] = 0.5 > 0.4
  EXPECT_EQ(WeightedPick(table, 2, 0.6f), 0u);  // 0.6 - 0.5 = 0.1 < 0.3
  EXPECT_EQ(WeightedPick(table, 2, 0.9f), 1u);  // nothing matches: count - 1

  // Without a spawner every factor is 1: the colour passes unchanged.
  EXPECT_EQ(SpawnColour(nullptr, 0x80C8FF10u), 0x80C8FF10u);
}

TEST(ParticlePlacementTest, AxisAngleMatrixNormalisesOnlyLongAxes) {
  const struct Case {
    S_VECTOR4 axis;
    float expectedZ;  // row 0's z for a quarter turn: -s y
  } cases[] = {
      {{0, 0.999995f, 0, 0}, -0.999995f},  // squared 0.99999: used as it is
      {{0, 2, 0, 0}, -1.0f},               // normalised first
  };
  for (const Case& c : cases) {
    S_MATRIX44 r;
    AxisAngleMatrix(&r, &c.axis, 1.0f, 0.0f);
    EXPECT_FLOAT_EQ(r.m[0][2], c.expectedZ);
    EXPECT_FLOAT_EQ(r.m[3][3], 1.0f);
  }
}

TEST(ParticlePlacementTest, TrailRecordStartsAtIdentity) {
  uint8_t record[212];
  std::memset(record, 0xAB, sizeof record);
  WriteTrailRecord(record);
  uint32_t head[4];
  std::memcpy(head, record, sizeof head);
  EXPECT_EQ(head[0], 224u);
  EXPECT_EQ(head[1], 1u);
  EXPECT_EQ(head[3], 0u);
  float a[16];
  std::memcpy(a, record + 16, sizeof a);
  EXPECT_EQ(a[0], 1.0f);
  EXPECT_EQ(a[1], 0.0f);
  for (int i = 144; i < 212; ++i) EXPECT_EQ(record[i], 0) << i;
}

}  // namespace
}  // namespace hxgl
