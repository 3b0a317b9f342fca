// The player queries: the node and base of a player's group, the player on
// a node, a player at a base, the home base position, the side's relation
// bits, the scores, the side info and the players' unit and object links,
// with players beyond the count, bad indices and no current block.

#include "game/battle/scene/battle_player_queries.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdint>

#include "game/battle/mode/battle_data_block.h"
#include "game/battle/scene/battle_player_block.h"
#include "game/battle/sim/battle_sim_block.h"
#include "game/battle/sim/mount_record.h"
#include "game/data/state/character_record.h"
#include "game/data/state/game_state_root.h"
#include "tests/support/scoped_battle_data.h"
#include "tests/support/scoped_program_heap.h"

namespace {

// Player p is on side p with group 10 + p, whose node is 20 + p; nodes 20 and 21 have bases 3 and
// 4. The tests follow this chain from record to group to node to base and break one link at a
// time.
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

  // The block is static and shared with other tests, so its records are reset before the current
  // pointer is dropped.
  void TearDown() override {
    ResetBattlePlayerRecords(players_, false);
    ClearCurrentBattlePlayerBlock();
  }

  ScopedBattleData data_;
  BattlePlayerBlock* players_ = nullptr;
};

TEST_F(BattlePlayerQueriesTest, NodesAndBasesOfThePlayersGroups) {
  EXPECT_EQ(GetPlayerNode(0), 20);
  // Player 1 leads to group 11, then node 21, then base 4.
  EXPECT_EQ(GetPlayerNodeBase(1), 4);
  // The first argument is a side and not a player: side 1 with node 21 finds player 1, who is on
  // that side.
  EXPECT_EQ(FindPlayerAtNode(1, 21), 1);
  EXPECT_EQ(FindPlayerAtNode(0, 21), -1) << "the player on the node is of the other side";
  EXPECT_EQ(FindPlayerAtNode(0, 128), -1);
  // Base 6 is matched through its own routeNode against the players' nodes. Node 21 still names
  // base 4 in the route table, and that does not matter here.
  data_->bases[6].routeNode = 21;
  EXPECT_TRUE(AnyPlayerAtBase(6));
  data_->bases[6].routeNode = 22;
  EXPECT_FALSE(AnyPlayerAtBase(6));
  // Both sides of the comparison now hold 128, the value for no node, so a bare equality test
  // would report a player at the base.
  data_->bases[6].routeNode = 128;
  data_->groups[11].node = 128;
  EXPECT_FALSE(AnyPlayerAtBase(6)) << "no node matches no node";
  EXPECT_FALSE(AnyPlayerAtBase(20));

  players_->playerCount = 1;
  EXPECT_EQ(GetPlayerNode(1), kBattleNoRouteNode) << "beyond the player count";
  EXPECT_EQ(GetPlayerNodeBase(1), kBattleNoBase);
  // 600 is the none value of a group, so the chain must stop before it reaches the group table.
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
  // A marker value, to show that a side without a home base leaves the output as it was.
  out[0] = -5.0f;
  EXPECT_FALSE(GetPlayerBasePosition(1, out));
  EXPECT_EQ(out[0], -5.0f);

  // 0x2 is bit 1 alone, so bit 1 answers true and bit 0 false. Bit 40 is past a 32-bit word and
  // must be refused before the shift.
  data_->sides[0].relationMask = 0x2u;
  EXPECT_TRUE(TestPlayerSideBit(0, 1));
  EXPECT_FALSE(TestPlayerSideBit(0, 0));
  EXPECT_FALSE(TestPlayerSideBit(0, 40));
  // A player without a side has no relation mask to test, so the answer is false even for bit 1.
  players_->players[0].side = kBattleNoSide;
  EXPECT_FALSE(TestPlayerSideBit(0, 1));
  ClearCurrentBattlePlayerBlock();
  EXPECT_FALSE(GetPlayerBasePosition(1, out));
  EXPECT_EQ(FindPlayerAtNode(1, 21), -1);
}

TEST_F(BattlePlayerQueriesTest, ScoresAreKeptWithinTheirRange) {
  // 9999990 + 20 would be 10000010, which is cut to the top of the range, 9999999.
  players_->players[0].score = 9999990;
  AddPlayerScore(0, 20);
  EXPECT_EQ(GetPlayerScore(0), 9999999);
  // 9999999 + INT32_MAX does not fit in 32 bits, so the sum has to be limited without wrapping to
  // a negative score, which would end up as 0.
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
  // Reads the record itself, because GetPlayerScore answers 0 for an absent player whether or not
  // something was added.
  EXPECT_EQ(players_->players[1].score, 0);
  EXPECT_EQ(GetPlayerScore(1), 0);
  AddPlayerScore(-1, 7);
  AddPlayerScore(2, 7);
  ClearCurrentBattlePlayerBlock();
  AddPlayerScore(0, 1);
  // players_ still points at the static block after it stops being current, which lets the test
  // see that the last addition was dropped.
  EXPECT_EQ(players_->players[0].score, 9999999);
  EXPECT_EQ(GetPlayerScore(0), 0);
}

TEST_F(BattlePlayerQueriesTest, SideInfoOfPlayersTakingPart) {
  // The side's own index is 3 while its place in the table is 1, so the check on out[1] shows that
  // the stored field is returned.
  data_->sides[1].sideIndex = 3;
  players_->players[1].value = 77;
  int32_t out[3] = {-9, -9, -9};
  EXPECT_TRUE(GetPlayerSideInfo(1, out, 5));
  // The three outputs are the caller's third argument, the index of the player's side and the
  // player's own value, in that order.
  EXPECT_EQ(out[0], 5);
  EXPECT_EQ(out[1], 3);
  EXPECT_EQ(out[2], 77);

  const int32_t untouched[3] = {-9, -9, -9};
  const struct {
    const char* what;
    int32_t player;
    int32_t count;
    int32_t side;
  } cases[] = {
      {"beyond the player count", 1, 1, 1},
      {"a negative player", -1, 2, 1},
      {"a player past the block", 2, 2, 1},
      {"no side", 1, 2, kBattleNoSide},
      {"a damaged side word", 1, 2, -4},
  };
  // Each row spoils one condition only. The refusal must come before any write, so all three -9
  // values have to survive.
  for (const auto& c : cases) {
    players_->playerCount = c.count;
    players_->players[1].side = c.side;
    int32_t got[3] = {-9, -9, -9};
    EXPECT_FALSE(GetPlayerSideInfo(c.player, got, 5)) << c.what;
    EXPECT_TRUE(std::equal(got, got + 3, untouched)) << c.what;
  }
  // The count and the side are made good again, so the next refusal is due to the null output
  // alone.
  players_->playerCount = 2;
  players_->players[1].side = 1;
  EXPECT_FALSE(GetPlayerSideInfo(1, nullptr, 5));
  ClearCurrentBattlePlayerBlock();
  EXPECT_FALSE(GetPlayerSideInfo(1, out, 5));
}

TEST_F(BattlePlayerQueriesTest, ObjectLinkClearsTheUnitLinkOfPlayersZeroAndOne) {
  const BattlePlayerRecord fresh{};
  EXPECT_EQ(fresh.linkUnit, kBattleNoUnit);
  EXPECT_EQ(fresh.linkNext, -1);
  players_->players[1].linkUnit = 12;
  // Setting the object link also puts the unit link back to its none value, so a player does not
  // keep both.
  SetPlayerLinkValue(1, 40, players_);
  EXPECT_EQ(players_->players[1].linkNext, 40);
  EXPECT_EQ(players_->players[1].linkUnit, kBattleNoUnit);
  EXPECT_EQ(players_->players[0].linkNext, -1) << "the other player keeps its links";
  players_->players[0].linkUnit = 12;
  // Indices outside the two records are ignored: the unit link of 12 and the object link of 40
  // stay as they were.
  for (const int32_t player : {-1, 2, 250}) {
    SetPlayerLinkValue(player, 41, players_);
  }
  EXPECT_EQ(players_->players[0].linkUnit, 12);
  EXPECT_EQ(players_->players[0].linkNext, -1);
  EXPECT_EQ(players_->players[1].linkNext, 40);
  SetPlayerLinkValue(0, 41, nullptr);
}

// The unit links over the loaded master rows: byte A of the row that leads
// the unit decides.
class PlayerUnitLinkTest : public ::testing::Test {
 protected:
  static constexpr uint32_t kHeapBytes = 32u << 20;

  void SetUp() override {
    ASSERT_TRUE(heap_.ok());
    ASSERT_TRUE(InitGameState());
    players_ = UseStaticPlayerBlock();
    ResetBattlePlayerRecords(players_, false);
    players_->players[0].actor = 4;
    players_->players[1].actor = 9;
  }
  // TearDown runs before the fixture's members are destroyed, so the game state is released while
  // heap_ and battle_ still exist.
  void TearDown() override {
    ResetBattlePlayerRecords(players_, false);
    ClearCurrentBattlePlayerBlock();
    ReleaseGameState();
  }
  // Unit `unit` led by master row `row`, whose byte A is `byteA`.
  void Unit(int32_t unit, int32_t row, int32_t byteA) {
    CharacterRecord* record = GetCharacterRecord(GetCharacterTable(), row);
    ASSERT_NE(record, nullptr);
    SetCharacterField(record, CHARACTER_BYTE31, byteA);
    // The unit carries only the row number; the byte that decides the link is read from the
    // character table through it.
    battle_->units[unit].masterRow = row;
  }

  ScopedBattleData battle_;
  ScopedProgramHeap heap_{kHeapBytes};
  BattlePlayerBlock* players_ = nullptr;
};

TEST_F(PlayerUnitLinkTest, LinksByActorAndByteA) {
  const struct {
    const char* what;
    int32_t actor;
    int32_t byteA;
    int32_t player;  // the player linked, -1 none
  } cases[] = {
      {"byte A 1", 4, 1, 0},
      {"byte A 15", 9, 15, 1},
      {"byte A 19", 4, 19, 0},
      {"byte A 14", 4, 14, -1},
      {"byte A 20", 9, 20, -1},
      {"byte A 0", 4, 0, -1},
      {"no player's actor", 5, 1, -1},
  };
  for (const auto& c : cases) {
    ResetBattlePlayerRecords(players_, false);
    players_->players[0].actor = 4;
    players_->players[1].actor = 9;
    // Both records start with an object link of 33, so a link to a unit can be seen to clear it to
    // -1, while a player not linked keeps it.
    players_->players[0].linkNext = 33;
    players_->players[1].linkNext = 33;
    Unit(7, 120, c.byteA);
    EXPECT_EQ(LinkPlayerToUnit(c.actor, 7, players_), c.player >= 0) << c.what;
    for (int32_t p = 0; p < 2; ++p) {
      const bool linked = p == c.player;
      EXPECT_EQ(players_->players[p].linkUnit, linked ? 7 : kBattleNoUnit) << c.what << ", player " << p;
      EXPECT_EQ(players_->players[p].linkNext, linked ? -1 : 33) << c.what << ", player " << p;
    }
  }
}

TEST_F(PlayerUnitLinkTest, BadIndicesLinkNothing) {
  // Unit 7 is valid and has a linking byte, so the row that uses it can fail only on its actor.
  Unit(7, 120, 1);
  battle_->units[8].masterRow = -1;
  battle_->units[9].masterRow = 5000;
  // Player 1 now holds the actor asked for in the last row. The none value has to be refused
  // before the comparison, or -1 would match -1.
  players_->players[1].actor = -1;
  const struct {
    const char* what;
    int32_t actor;
    int32_t unit;
  } cases[] = {
      {"a unit past the table", 4, 150},
      {"a negative unit", 4, -1},
      {"a unit without a row", 4, 8},
      {"a row past the table", 4, 9},
      {"the none actor of a player without one", -1, 7},
  };
  for (const auto& c : cases) {
    EXPECT_FALSE(LinkPlayerToUnit(c.actor, c.unit, players_)) << c.what;
  }
  EXPECT_EQ(players_->players[0].linkUnit, kBattleNoUnit);
  EXPECT_EQ(players_->players[1].linkUnit, kBattleNoUnit);
  EXPECT_FALSE(LinkPlayerToUnit(4, 7, nullptr));
}

// The mount a player is linked to gives its position only while the mount
// record holds it for the player; a link past the mount table never reads
// a record.
class PlayerLinkedMountTest : public ::testing::Test {
 protected:
  static constexpr uint32_t kHeapBytes = 16u << 20;

  void SetUp() override {
    ASSERT_TRUE(heap_.ok());
    // The mount records live in the simulation block, so it has to be there before a test asks for
    // one.
    ASSERT_NE(AllocSimBlock(), nullptr);
    players_ = UseStaticPlayerBlock();
    ResetBattlePlayerRecords(players_, false);
    players_->playerCount = 1;
    players_->players[0].state = 1;
    // Player 1 gets the same state as player 0, so its refusal later is due to the count of 1.
    players_->players[1].state = 1;
  }
  void TearDown() override {
    ResetBattlePlayerRecords(players_, false);
    ClearCurrentBattlePlayerBlock();
    FreeSimBlock();
  }

  ScopedBattleData data_;
  ScopedProgramHeap heap_{kHeapBytes};
  BattlePlayerBlock* players_ = nullptr;
};

TEST_F(PlayerLinkedMountTest, PositionAndFacingOfAHeldMount) {
  MountRecord* mount = GetMountRecord(6);
  ASSERT_NE(mount, nullptr);
  InitMountRecord(6, mount);
  mount->position = {10.0f, 20.0f, 30.0f, 1.0f};
  mount->facing = 0.5f;
  players_->players[0].mount = 6;

  // Both outputs start at -1 so that the refused call can be shown to leave them alone.
  float position[4] = {-1.0f, -1.0f, -1.0f, -1.0f};
  float value = -1.0f;
  EXPECT_FALSE(GetPlayerLinkedActorPosition(0, position, &value)) << "the record lacks 0x8000";
  EXPECT_EQ(position[0], -1.0f);
  EXPECT_EQ(value, -1.0f);

  // The record and the link stay the same; this flag, 0x8000, is all that turns the refusal into
  // an answer.
  mount->flags |= kMountMayTakeOwner;
  ASSERT_TRUE(GetPlayerLinkedActorPosition(0, position, &value));
  EXPECT_EQ(position[0], 10.0f);
  EXPECT_EQ(position[1], 20.0f);
  EXPECT_EQ(position[2], 30.0f);
  EXPECT_EQ(position[3], 1.0f);
  EXPECT_EQ(value, 0.5f);

  // Links that name no mount record, and players that take no part.
  for (const int32_t link : {150, 151, -1, 255, 1 << 30}) {
    players_->players[0].mount = link;
    EXPECT_FALSE(GetPlayerLinkedActorPosition(0, position, &value)) << link;
  }
  players_->players[1].mount = 6;
  EXPECT_FALSE(GetPlayerLinkedActorPosition(1, position, &value)) << "beyond the player count";
  EXPECT_FALSE(GetPlayerLinkedActorPosition(-1, position, &value));
  // The link is made good again, so the next two refusals come from the null outputs.
  players_->players[0].mount = 6;
  EXPECT_FALSE(GetPlayerLinkedActorPosition(0, nullptr, &value));
  EXPECT_FALSE(GetPlayerLinkedActorPosition(0, position, nullptr));
  // TearDown frees the block once more, so FreeSimBlock has to accept a block that is already
  // gone. The mount pointer taken above must not be used after this.
  FreeSimBlock();
  EXPECT_FALSE(GetPlayerLinkedActorPosition(0, position, &value)) << "no simulation block";
}

}  // namespace
