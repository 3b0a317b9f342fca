/*
 * Table test of WeaponMotionId: a listed weapon type must give its listed motion, types 125 and -1
 * both give -1, and a failure prints the type.
 */
#include "game/actor/resource/weapon_motion_id.h"

#include <gtest/gtest.h>

namespace {

TEST(WeaponMotionIdTest, RunsAndExceptionsGiveTheSetsMotion) {
  const struct {
    int32_t type;
    int32_t motion;
  } cases[] = {
      {0, 594},     {28, 622},  {29, 1173}, {63, 1181}, {76, 670},  {77, 875},  {81, 879},  {82, 1172},
      {83, 623},    {91, 657},  {92, 1197}, {124, 1229}, {125, -1}, {-1, -1},   {30, 624},  {48, 1177},
  };
  for (const auto& c : cases) EXPECT_EQ(WeaponMotionId(c.type), c.motion) << c.type;
}

}  // namespace
