// Bases joined to their side's main base and exposed to the enemy after a
// change of hands, the players' base commands the change settles, and the
// capture notices.

#include "game/battle/scene/base_ownership.h"

#include <gtest/gtest.h>

#include <vector>

#include "game/battle/event/battle_notices.h"
#include "tests/support/base_ownership_fixture.h"

namespace {

class BaseOwnershipTest : public BaseOwnershipFixture {
 protected:
  // Side 0 holds 0 - 1 - 2 with its main base 0; side 1 holds 3, its main
  // base, linked to 2; base 4 stands apart, held by nobody.
  void BuildFront() {
    for (int32_t b = 0; b < 3; ++b) PlaceBase(b, 0);
    PlaceBase(3, 1);
    PlaceBase(4, kBattleNoSide);
    LinkBases(0, 1);
    LinkBases(1, 2);
    LinkBases(2, 3);
    data_->sides[0].homeBase = 0;
    data_->sides[1].homeBase = 3;
  }
  std::vector<int> InPlay() {
    std::vector<int> out;
    for (int32_t b = 0; b < 5; ++b) out.push_back(data_->bases[b].connected);
    return out;
  }
  std::vector<int> Exposed() {
    std::vector<int> out;
    for (int32_t b = 0; b < 5; ++b) out.push_back((data_->bases[b].baseFlags & kBaseFlagExposed) != 0 ? 1 : 0);
    return out;
  }
};

TEST_F(BaseOwnershipTest, InPlayAndExposedFollowTheFront) {
  BuildFront();
  data_->bases[4].connected = 1;
  data_->bases[4].baseFlags |= kBaseFlagExposed;
  RefreshBaseOwnershipFlags();
  EXPECT_EQ(InPlay(), (std::vector<int>{1, 1, 1, 1, 0}));
  // The front bases face each other; the rear base sees the enemy's base
  // still standing.
  EXPECT_EQ(Exposed(), (std::vector<int>{0, 0, 1, 1, 0}));
}

TEST_F(BaseOwnershipTest, BasesBeyondACutLeavePlay) {
  BuildFront();
  data_->bases[1].owner = 1;  // side 1 took the middle base
  RefreshBaseOwnershipFlags();
  // Base 2 is side 0's but cut off from its main base; base 1 is side 1's
  // but not joined to side 1's main base through side-1 bases.
  EXPECT_EQ(InPlay(), (std::vector<int>{1, 0, 0, 1, 0}));
  // A base out of play is never exposed; base 0 borders the taken base.
  EXPECT_EQ(Exposed(), (std::vector<int>{1, 0, 0, 1, 0}));
}

TEST_F(BaseOwnershipTest, UnlinkedStateAndUnlinkableBasesBreakTheChain) {
  struct Case {
    const char* name;
    int32_t state;
    uint32_t flags;
    int expected;
  };
  for (const Case& c : {Case{"ordinary", 2, 0x1u, 1}, Case{"unlinked state", kBaseNoState, 0x1u, 0},
                        Case{"not linkable", 2, 0x0u, 0}}) {
    SCOPED_TRACE(c.name);
    BuildFront();
    data_->bases[1].state = c.state;
    data_->bases[1].baseFlags = c.flags;
    UpdateBaseInPlay(2);
    EXPECT_EQ(data_->bases[2].connected, c.expected);
    for (int32_t b = 0; b < 4; ++b) data_->bases[b] = data_->bases[19];  // constructed values again
  }
}

TEST_F(BaseOwnershipTest, WithNoEnemyBaseLeftOnlyTheEnemysMainBaseIsExposed) {
  BuildFront();
  data_->bases[3].owner = 0;  // side 1's main base taken; nothing of side 1 is left
  RefreshBaseOwnershipFlags();
  // The linkable base of nobody still counts as the enemy's.
  EXPECT_EQ(Exposed(), (std::vector<int>{0, 0, 0, 0, 0}));
  data_->bases[4].baseFlags = 0;
  RefreshBaseOwnershipFlags();
  EXPECT_EQ(InPlay(), (std::vector<int>{1, 1, 1, 1, 0}));
  EXPECT_EQ(Exposed(), (std::vector<int>{0, 0, 0, 1, 0}));
}

TEST_F(BaseOwnershipTest, CollectConnectedBasesWalksBreadthFirstOnce) {
  BuildFront();
  LinkBases(0, 2);  // a loop: 2 is reached twice but listed once
  int32_t out[kBattleBases];
  const int32_t count = CollectConnectedBases(out, 2, 0);
  EXPECT_EQ(std::vector<int32_t>(out, out + count), (std::vector<int32_t>{2, 1, 0}));
  EXPECT_EQ(CollectConnectedBases(out, kBattleBases, 0), 0);
  EXPECT_EQ(CollectConnectedBases(out, -1, 0), 0);
}

TEST_F(BaseOwnershipTest, BaseCommandsCompleteLapseOrStay) {
  struct Case {
    const char* name;
    int32_t kind;
    int32_t owner;
    int32_t commandBase;
    bool onBase;
    bool reset;
    int32_t completed;
  };
  const Case cases[] = {
      {"take, side 0 holds it, player there", 1, 0, 2, true, true, 1},
      {"take, side 0 holds it, player away", 1, 0, 2, false, true, 0},
      {"take, side 1 holds it", 1, 1, 2, true, false, 0},
      {"hold, side 1 holds it", 2, 1, 2, false, true, 0},
      {"hold, side 0 holds it", 2, 0, 2, false, false, 0},
      {"command on another base", 1, 0, 1, true, false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    BuildFront();
    data_->bases[2].owner = c.owner;
    data_->completedBaseCommands = 0;
    BattlePlayerRecord& player = players_->players[0];
    player.orderKind = c.kind;
    player.orderArmy = 7;
    player.targetBase = c.commandBase;
    player.group = 40;
    StandOnBase(40, 12, c.onBase ? 2 : 1);
    const size_t withdrawals = QueuedIds(kArmyWithdrawEventId).size();
    EXPECT_EQ(ReleasePlayerBaseCommands(events_.system(), 2), c.reset ? 1 : 0);
    // A command that lapses tells its army's withdrawal.
    EXPECT_EQ(QueuedIds(kArmyWithdrawEventId).size() - withdrawals, c.reset && c.completed == 0 ? 1u : 0u);
    EXPECT_EQ(player.orderKind, c.reset ? -1 : c.kind);
    EXPECT_EQ(player.orderArmy, c.reset ? kBattleNoArmy : 7);
    EXPECT_EQ(player.targetBase, c.reset ? kBattleNoBase : c.commandBase);
    EXPECT_EQ(data_->completedBaseCommands, c.completed);
  }
  // The completed count stops at 9999.
  BuildFront();
  data_->completedBaseCommands = 9999;
  players_->players[0].orderKind = 1;
  players_->players[0].targetBase = 2;
  StandOnBase(40, 12, 2);
  ReleasePlayerBaseCommands(events_.system(), 2);
  EXPECT_EQ(data_->completedBaseCommands, 9999);
}

TEST_F(BaseOwnershipTest, SeizedBaseKeepsTheCastersTakeCommandAndSettlesTheOthers) {
  struct Case {
    const char* name;
    int32_t kind;
    int32_t playerArmy;  // the caster is army 5
    int32_t side;        // the seizing side
    int32_t commandBase;
    bool reset;
  };
  const Case cases[] = {
      {"take, the caster's own player", 1, 5, 0, 2, false},
      {"take, another player", 1, 6, 0, 2, true},
      {"take, another player, side 1 seized", 1, 6, 1, 2, true},
      {"hold, side 1 seized", 2, 6, 1, 2, true},
      {"hold, side 0 seized", 2, 5, 0, 2, false},
      {"no command", -1, 6, 1, 2, false},
      {"command on another base", 1, 6, 0, 1, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    BuildFront();
    BattlePlayerRecord& player = players_->players[1];
    player.army = c.playerArmy;
    player.orderKind = c.kind;
    player.orderArmy = 7;
    player.targetBase = c.commandBase;
    EXPECT_EQ(SettleSeizedBaseCommands(2, c.side, 5), c.reset ? 1 : 0);
    EXPECT_EQ(player.orderKind, c.reset ? -1 : c.kind);
    EXPECT_EQ(player.orderArmy, c.reset ? kBattleNoArmy : 7);
    EXPECT_EQ(player.targetBase, c.reset ? kBattleNoBase : c.commandBase);
  }
  EXPECT_EQ(SettleSeizedBaseCommands(kBattleBases, 1, 5), 0);
  EXPECT_EQ(SettleSeizedBaseCommands(-1, 1, 5), 0);
}

TEST_F(BaseOwnershipTest, CaptureNoticeGoesToTheSidesOrThePlayer) {
  BuildFront();
  data_->armies[9].officer = 321;
  data_->armies[9].side = 1;
  // Nobody plays side 1: the side notice at the base's cell.
  ASSERT_TRUE(PostBaseCapturedNotice(events_.system(), 1, 2, -1, 9));
  std::vector<int32_t> words = FirstEventWords(kNoticeIdSide);
  ASSERT_EQ(words.size(), 14u);
  EXPECT_EQ(std::vector<int32_t>(words.begin(), words.begin() + 3), (std::vector<int32_t>{70, 2, 2}));
  EXPECT_EQ(words[3], 50000);
  EXPECT_EQ(words[4], kNoticeBaseTakenByArmy);
  EXPECT_EQ(words[8], 321);

  // Player 0 plays side 0: the player's message with the player's tag.
  players_->playerCount = 1;
  players_->players[0].side = 0;
  data_->bases[1].captureText = 55;
  data_->armies[10].officer = 12;
  data_->armies[10].side = 0;
  ASSERT_TRUE(PostBaseCapturedNotice(events_.system(), 0, 1, 0, 10));
  words = FirstEventWords(kNoticeIdPlayer);
  ASSERT_EQ(words.size(), 18u);
  EXPECT_EQ(std::vector<int32_t>(words.begin(), words.begin() + 7), (std::vector<int32_t>{50002, 0, 0, 0, 70, 1, 1}));
  EXPECT_EQ(std::vector<int32_t>(words.begin() + 7, words.begin() + 15),
            (std::vector<int32_t>{50000, 0, kNoticeTagOfficer, 2, 1, 12, 0, 55}));

  // A quiet base tells nobody.
  data_->bases[3].baseFlags |= kBaseFlagQuietCapture;
  EXPECT_FALSE(PostBaseCapturedNotice(events_.system(), 0, 3, 0, 10));
}

TEST_F(BaseOwnershipTest, MainBaseNoticeNamesTheSideThatTookIt) {
  BuildFront();
  data_->sides[1].commanderArmy = 17;
  ASSERT_TRUE(PostMainBaseNotice(events_.system(), 1));
  const std::vector<int32_t> words = FirstEventWords(kNoticeIdPlayer);
  ASSERT_EQ(words.size(), 11u);
  EXPECT_EQ(words[1], kNoticeMainBaseSideOne);
  EXPECT_EQ(words[5], 17);
  EXPECT_FALSE(PostMainBaseNotice(events_.system(), 2));
}

TEST_F(BaseOwnershipTest, RearThreatSendsArmy21ToSideOnesMainBase) {
  EXPECT_FALSE(PostRearThreatEvent(events_.system()));  // side 1 has no main base
  BuildFront();
  FieldArmy(21, 1, 50);
  data_->armies[21].position[0] = 7500.0f;
  data_->armies[21].position[2] = 9500.0f;
  data_->grid[9 * kBattleGridSide + 7].routeNodes[0] = 30;
  data_->groups[50].node = 30;
  ASSERT_TRUE(PostRearThreatEvent(events_.system()));
  const std::vector<int32_t> words = FirstEventWords(kNoticeIdRearThreat);
  ASSERT_EQ(words.size(), 18u);
  EXPECT_EQ(std::vector<int32_t>(words.begin(), words.begin() + 4), (std::vector<int32_t>{400, 21, 3, 3}));
  EXPECT_EQ(std::vector<int32_t>(words.begin() + 4, words.begin() + 15),
            (std::vector<int32_t>{460, 21, 15, 250, 0, 20, 1, 7, 9, 1, 0}));
  EXPECT_EQ(std::vector<int32_t>(words.begin() + 15, words.end()), (std::vector<int32_t>{600, 21, 2}));
}

TEST_F(BaseOwnershipTest, RearThreatWithADamagedGroupListReadsNoGroup) {
  BuildFront();
  FieldArmy(21, 1, 50);
  data_->armies[21].position[0] = 7500.0f;
  data_->armies[21].position[2] = 9500.0f;
  data_->armies[21].groupList[0] = -100000000;  // a damaged record's current group
  ASSERT_TRUE(PostRearThreatEvent(events_.system()));
  const std::vector<int32_t> words = FirstEventWords(kNoticeIdRearThreat);
  ASSERT_EQ(words.size(), 18u);
  EXPECT_EQ(words[13], 0) << "no group stands on the cell's node";
}

TEST_F(BaseOwnershipTest, BadBaseIndexIsRefused) {
  BuildFront();
  for (const int32_t bad : {-1, kBattleBases, 255}) {
    SCOPED_TRACE(bad);
    UpdateBaseInPlay(bad);
    UpdateBaseExposedAt(bad);
    EXPECT_EQ(ReleasePlayerBaseCommands(events_.system(), bad), 0);
    EXPECT_FALSE(PostBaseCapturedNotice(events_.system(), 0, bad, 0, 1));
  }
}

}  // namespace
