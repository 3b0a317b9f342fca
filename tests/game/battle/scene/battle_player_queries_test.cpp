// The player queries: the node and base of a player's group, the player on
// a node, a player at a base, the home base position, the side's relation
// bits and the scores, with players beyond the count and no current block.

#include "game/battle/scene/battle_player_queries.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>

#include "game/battle/mode/battle_data_block.h"
#include "game/battle/scene/battle_player_block.h"
#include "tests/support/scoped_battle_data.h"

namespace {

class BattlePlayerQueriesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    players_ = UseStaticPlayerBlock();
    ResetBattlePlayerRecords(players_, false);
    players_->playerCount = 2;
    for (int32_t p = 0; p < 2; ++p) {
      players_->players[p].side = p;
      players_->players[p].group = 10 + p;
      players_->players[p].state = 1;
      data_->groups[10 + p].node = 20 + p;
    }
    data_->routeNodes[20].base = 3;
    data_->routeNodes[21].base = 4;
  }

  void TearDown() override {
    ResetBattlePlayerRecords(players_, false);
    ClearCurrentBattlePlayerBlock();
  }

  ScopedBattleData data_;
  BattlePlayerBlock* players_ = nullptr;
};

TEST_F(BattlePlayerQueriesTest, NodesAndBasesOfThePlayersGroups) {
  EXPECT_EQ(GetPlayerNode(0), 20);
  EXPECT_EQ(GetPlayerNodeBase(1), 4);
  EXPECT_EQ(FindPlayerAtNode(1, 21), 1);
  EXPECT_EQ(FindPlayerAtNode(0, 21), -1) << "the player on the node is of the other side";
  EXPECT_EQ(FindPlayerAtNode(0, 128), -1);
  data_->bases[6].routeNode = 21;
  EXPECT_TRUE(AnyPlayerAtBase(6));
  data_->bases[6].routeNode = 22;
  EXPECT_FALSE(AnyPlayerAtBase(6));
  data_->bases[6].routeNode = 128;
  data_->groups[11].node = 128;
  EXPECT_FALSE(AnyPlayerAtBase(6)) << "no node matches no node";
  EXPECT_FALSE(AnyPlayerAtBase(20));

  players_->playerCount = 1;
  EXPECT_EQ(GetPlayerNode(1), kBattleNoRouteNode) << "beyond the player count";
  EXPECT_EQ(GetPlayerNodeBase(1), kBattleNoBase);
  players_->players[0].group = 600;
  EXPECT_EQ(GetPlayerNodeBase(0), kBattleNoBase);
  EXPECT_EQ(GetPlayerNode(-1), kBattleNoRouteNode);
}

TEST_F(BattlePlayerQueriesTest, HomeBaseAndSideBits) {
  data_->sides[1].homeBase = 5;
  data_->bases[5].position[0] = 100.0f;
  data_->bases[5].position[2] = 300.0f;
  float out[4] = {};
  EXPECT_TRUE(GetPlayerBasePosition(1, out));
  EXPECT_EQ(out[0], 100.0f);
  EXPECT_EQ(out[2], 300.0f);
  EXPECT_EQ(out[3], 1.0f);
  data_->sides[1].homeBase = kBattleNoBase;
  out[0] = -5.0f;
  EXPECT_FALSE(GetPlayerBasePosition(1, out));
  EXPECT_EQ(out[0], -5.0f);

  data_->sides[0].relationMask = 0x2u;
  EXPECT_TRUE(TestPlayerSideBit(0, 1));
  EXPECT_FALSE(TestPlayerSideBit(0, 0));
  EXPECT_FALSE(TestPlayerSideBit(0, 40));
  players_->players[0].side = kBattleNoSide;
  EXPECT_FALSE(TestPlayerSideBit(0, 1));
  ClearCurrentBattlePlayerBlock();
  EXPECT_FALSE(GetPlayerBasePosition(1, out));
  EXPECT_EQ(FindPlayerAtNode(1, 21), -1);
}

TEST_F(BattlePlayerQueriesTest, ScoresAreKeptWithinTheirRange) {
  players_->players[0].score = 9999990;
  AddPlayerScore(0, 20);
  EXPECT_EQ(GetPlayerScore(0), 9999999);
  AddPlayerScore(0, INT32_MAX);
  EXPECT_EQ(GetPlayerScore(0), 9999999);
  AddPlayerScore(1, 40);
  AddPlayerScore(1, -15);
  EXPECT_EQ(GetPlayerScore(1), 25);
  AddPlayerScore(1, INT32_MIN);
  EXPECT_EQ(GetPlayerScore(1), 0) << "a score does not fall below 0";
  // Only players taking part.
  players_->playerCount = 1;
  AddPlayerScore(1, 7);
  EXPECT_EQ(players_->players[1].score, 0);
  EXPECT_EQ(GetPlayerScore(1), 0);
  AddPlayerScore(-1, 7);
  AddPlayerScore(2, 7);
  ClearCurrentBattlePlayerBlock();
  AddPlayerScore(0, 1);
  EXPECT_EQ(players_->players[0].score, 9999999);
  EXPECT_EQ(GetPlayerScore(0), 0);
}

}  // namespace
