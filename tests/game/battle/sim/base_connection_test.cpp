// A base's connection to its side's home base over bases of its owner,
// on small synthetic maps.

#include "game/battle/sim/base_connection.h"

#include <gtest/gtest.h>

#include "tests/support/battle_route_map.h"
#include "tests/support/scoped_battle_data.h"

namespace {

// Five bases on a chain of nodes 0..4, home bases 0 (side 0) and 4 (side 1).
class BaseConnectionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    BattleRouteMap(data_.get()).Chain({0, 1, 2, 3, 4});
    data_->sides[0].homeBase = 0;
    data_->sides[1].homeBase = 4;
  }
  void Owners(std::initializer_list<int32_t> owners) {
    int32_t b = 0;
    BattleRouteMap map(data_.get());
    for (int32_t owner : owners) {
      map.Base(b, b * 2, 0, b == 0 || b == 4 ? 1 : 0, owner, {b});
      ++b;
    }
  }
  ScopedBattleData data_;
};

TEST_F(BaseConnectionTest, ABaseIsConnectedOnlyThroughBasesOfItsOwner) {
  struct Case {
    const char* name;
    std::initializer_list<int32_t> owners;
    uint8_t connected[5];
  };
  const Case cases[] = {
      {"split in the middle", {0, 0, 1, 1, 1}, {1, 1, 1, 1, 1}},
      {"cut by the other side", {0, 1, 0, 1, 1}, {1, 0, 0, 1, 1}},
      {"no owner side", {0, 2, 0, 1, 1}, {1, 0, 0, 1, 1}},
      {"home base lost", {1, 1, 0, 1, 1}, {0, 0, 0, 1, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Owners(c.owners);
    for (int32_t b = 0; b < 5; ++b) {
      data_->bases[b].connected = 7;
      UpdateBaseConnection(data_.get(), b);
      EXPECT_EQ(data_->bases[b].connected, c.connected[b]) << "base " << b;
    }
  }
}

TEST_F(BaseConnectionTest, NeighboursShareANodeOrALinkInEitherDirection) {
  BattleRouteMap map(data_.get());
  map.Link(10, 11, /*oneWay=*/true).Link(12, 11, /*oneWay=*/true);
  map.Base(5, 20, 0, 0, 0, {10}).Base(6, 21, 0, 0, 0, {11}).Base(7, 22, 0, 0, 0, {12}).Base(8, 23, 0, 0, 0, {13, 12});
  EXPECT_TRUE(AreBasesNeighbours(*data_.get(), 5, 6));
  EXPECT_TRUE(AreBasesNeighbours(*data_.get(), 6, 5));
  EXPECT_TRUE(AreBasesNeighbours(*data_.get(), 6, 7));
  EXPECT_TRUE(AreBasesNeighbours(*data_.get(), 7, 8));
  EXPECT_FALSE(AreBasesNeighbours(*data_.get(), 5, 7));
  EXPECT_FALSE(AreBasesNeighbours(*data_.get(), 5, 8));
}

TEST_F(BaseConnectionTest, OutOfRangeBasesHomesAndCountsChangeNothingElse) {
  Owners({0, 0, 0, 1, 1});
  UpdateBaseConnection(data_.get(), -1);
  UpdateBaseConnection(data_.get(), kBattleBases);
  UpdateBaseConnection(nullptr, 0);
  // A home base index outside the bases: nothing is connected.
  data_->sides[0].homeBase = 20;
  data_->bases[1].connected = 7;
  UpdateBaseConnection(data_.get(), 1);
  EXPECT_EQ(data_->bases[1].connected, 0);
  // A node count beyond the list's room is cut to the room.
  data_->sides[0].homeBase = 0;
  data_->bases[1].routeNodeCount = 1000;
  for (uint8_t& node : data_->bases[1].routeNodes) node = 1;
  UpdateBaseConnection(data_.get(), 1);
  EXPECT_EQ(data_->bases[1].connected, 1);
  // A home base outside the battle world connects nothing.
  data_->bases[0].position[0] = -1.0f;
  UpdateBaseConnection(data_.get(), 1);
  EXPECT_EQ(data_->bases[1].connected, 0);
}

}  // namespace
