/*
 * Checks how a spawn point is kept away from the players. KeepSpawnAwayFromPlayers takes a point,
 * a near flag, an array of player positions with its count, and a last flag that turns on the
 * check against the other player. It edits the point in place and returns false when it refuses
 * it. Since a move takes its distance from the shared generator, the tests set the seed first and
 * work out the expected place from it.
 */
#include "game/battle/scene/spawn_point_checks.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>

#include "engine/core/shared_random.h"

namespace {

// The first draw after seed 0 is 0 (12345 >> 16), so a moved point lands
// exactly on the keep-away radius.
TEST(KeepSpawnAwayTest, PointsWithinTheRadiusMoveOutAlongThePlayersDirection) {
  const hxgl::S_VECTOR4 player{1000.0f, 70.0f, 1000.0f, 1.0f};
  const hxgl::S_VECTOR4* players[] = {&player};
  struct Case {
    const char* name;
    float x, z;
    bool near;
    bool moved;
    float movedX, movedZ;
  } const cases[] = {
      {"exactly on the far radius", 2500.0f, 1000.0f, false, true, 2500.0f, 1000.0f},
      {"just beyond the far radius", 2500.1f, 1000.0f, false, false, 0.0f, 0.0f},
      {"inside the far radius", 1000.0f, 1300.0f, false, true, 1000.0f, 2500.0f},
      {"near flag: 600 away stays", 1600.0f, 1000.0f, true, false, 0.0f, 0.0f},
      {"near flag: 300 away moves to 500", 700.0f, 1000.0f, true, true, 500.0f, 1000.0f},
      {"on the player", 1000.0f, 1000.0f, true, true, 1000.0f, 1500.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetRandomSeed(0);
    // The height differs from the player's by 65, yet the point at 1500 still moves, so distance
    // is measured in x and z only.
    float point[4] = {c.x, 5.0f, c.z, 1.0f};
    EXPECT_TRUE(KeepSpawnAwayFromPlayers(point, c.near, players, 1, false));
    EXPECT_FLOAT_EQ(point[0], c.moved ? c.movedX : c.x);
    EXPECT_FLOAT_EQ(point[2], c.moved ? c.movedZ : c.z);
    EXPECT_EQ(point[1], c.moved ? 70.0f : 5.0f) << "a moved point takes the player's height";
  }
}

TEST(KeepSpawnAwayTest, TheDrawWidensTheRadiusAndAMoveTowardTheOtherPlayerFails) {
  const hxgl::S_VECTOR4 first{1000.0f, 0.0f, 1000.0f, 1.0f};
  const hxgl::S_VECTOR4 second{3000.0f, 0.0f, 1000.0f, 1.0f};
  const hxgl::S_VECTOR4* players[] = {&first, &second};
  // One step from this seed gives 0x80003039, whose upper half is 32768. That adds 32768 * 200 /
  // 65536 = 100 to the radius, so the point ends at 1000 - 1600 = -600.
  SetRandomSeed(0x80000000u);
  const uint32_t seed = GetRandomSeed();
  const float expected = 1500.0f + static_cast<float>(((seed * 1103515245u + 12345u) >> 16)) * 200.0f / 65536.0f;
  float point[4] = {900.0f, 0.0f, 1000.0f, 1.0f};
  EXPECT_TRUE(KeepSpawnAwayFromPlayers(point, false, players, 2, true));
  EXPECT_FLOAT_EQ(point[0], 1000.0f - expected);

  // Pushed from the first player toward the second, the point ends nearer
  // to the second: refused and left where it was.
  float toward[4] = {1100.0f, 0.0f, 1000.0f, 1.0f};
  EXPECT_FALSE(KeepSpawnAwayFromPlayers(toward, false, players, 2, true));
  EXPECT_EQ(toward[0], 1100.0f);
  EXPECT_TRUE(KeepSpawnAwayFromPlayers(toward, false, players, 2, false)) << "one view: no such check";

  // Null entries are passed over even though the count says two.
  const hxgl::S_VECTOR4* none[] = {nullptr, nullptr};
  float alone[4] = {1000.0f, 0.0f, 1000.0f, 1.0f};
  EXPECT_TRUE(KeepSpawnAwayFromPlayers(alone, false, none, 2, true));
  EXPECT_EQ(alone[2], 1000.0f) << "no player actor: the point stays";
}

// The draw is taken only for a point that moves, once; a point without a
// position is refused before any draw.
TEST(KeepSpawnAwayTest, OnlyAMovedPointTakesADrawAndAPointWithoutAPositionIsRefused) {
  const hxgl::S_VECTOR4 player{1000.0f, 0.0f, 1000.0f, 1.0f};
  const hxgl::S_VECTOR4* players[] = {&player};
  SetRandomSeed(77);
  float far[4] = {5000.0f, 0.0f, 1000.0f, 1.0f};
  EXPECT_TRUE(KeepSpawnAwayFromPlayers(far, false, players, 1, false));
  EXPECT_EQ(GetRandomSeed(), 77u) << "a point that stays draws nothing";
  float nearPoint[4] = {1200.0f, 0.0f, 1000.0f, 1.0f};
  EXPECT_TRUE(KeepSpawnAwayFromPlayers(nearPoint, false, players, 1, false));
  EXPECT_EQ(GetRandomSeed(), 77u * 1103515245u + 12345u) << "a moved point draws once";

  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  const float bad[][4] = {{nan, 0.0f, 1000.0f, 1.0f}, {1000.0f, 0.0f, nan, 1.0f}, {inf, 0.0f, 1000.0f, 1.0f}};
  for (const auto& values : bad) {
    // The function writes to its point, so each row of the constant table is copied first.
    float point[4] = {values[0], values[1], values[2], values[3]};
    SetRandomSeed(5);
    EXPECT_FALSE(KeepSpawnAwayFromPlayers(point, true, players, 1, false));
    EXPECT_EQ(GetRandomSeed(), 5u);
    EXPECT_EQ(point[1], 0.0f) << "left unchanged";
  }
}

}  // namespace
