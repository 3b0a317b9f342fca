// The battle commands end once their set-up is written; the capital
// attack that leaves only the player's influence and one other on the map
// arms event 394 with the officers the player's post asks for.

#include "game/realm/commands/battle_commands.h"

#include <gtest/gtest.h>

#include <cstdint>

#include "game/data/state/battle_request.h"
#include "game/data/state/battle_setup.h"
#include "game/data/state/influence_record.h"
#include "game/data/state/officer_record.h"
#include "game/data/state/realm_player_record.h"
#include "game/realm/command_pool.h"
#include "game/realm/commands/command_factory.h"
#include "game/realm/realm_accessors.h"
#include "tests/game/realm/battle_member_checks.h"
#include "tests/game/realm/realm_param_world.h"

namespace {

// Executes battle commands against a realm of two influences and checks how they end: cancelled or
// not, result shown or not, and whether a follow-up event is armed. The fixture writes the realm,
// the step descriptions and a reset battle set-up into global records, Aim fills a command's step
// results, and Execute works from both. Those records outlive a single command, so the looping
// tests overwrite or restore what a case changed, and the order of cases matters where a change is
// not undone.
constexpr int32_t kCapitalAttack = 48;
constexpr int32_t kCapital = 8;

// Influence 0, the player's: ruler 20 (land 4), the player 10 (a lord on
// land 5), 13 holding post 2, the lord 14, 15 and 16 (post 3) following
// the player. Influence 1: its ruler 40 holds its capital 8, the lord 41
// holds 7. Nobody else holds a land. Row 48's steps are a land step (land
// 8) and the battle officer step (the player).
class BattleCommands : public realm_world::RealmParamWorld {
 protected:
  void SetUp() override {
    RealmParamWorld::SetUp();
    Start({{59, 5000}});
    // Emptying the map first leaves the four lands handed out below as the ones held, so exactly
    // two influences own land, which the follow-up event depends on.
    for (int32_t land = 0; land < 24; ++land) SetLandHolder(land, -1);
    struct Member {
      int32_t officer, influence, position, land, leader;
    };
    // A row reads officer, influence, position, land, leader: {15, 0, 5, 5, 10} is officer 15 of
    // influence 0 at position 5 on land 5, linked to officer 10. A leader of -1 links him to
    // nobody.
    for (const Member& m : {Member{20, 0, 1, 4, -1}, Member{10, 0, 4, 5, -1}, Member{13, 0, 2, 4, -1},
                            Member{14, 0, 4, 4, -1}, Member{15, 0, 5, 5, 10}, Member{16, 0, 3, 5, 10},
                            Member{40, 1, 1, 8, -1}, Member{41, 1, 4, 7, -1}}) {
      Serve(m.officer, m.influence);
      SetOfficerPosition(m.officer, m.position);
      SetOfficerLand(m.officer, m.land);
      GetRealmOfficer(m.officer)->live.link = static_cast<int16_t>(m.leader);
    }
    SetInfluenceLeader(GetInfluenceRecord(GetInfluenceTable(), 0), 20);
    SetInfluenceLeader(GetInfluenceRecord(GetInfluenceTable(), 1), 40);
    GetInfluenceRecord(GetInfluenceTable(), 0)->second = 13;
    for (auto [land, holder] : {std::pair{4, 20}, std::pair{5, 10}, std::pair{8, 40}, std::pair{7, 41}}) {
      SetLandHolder(land, holder);
    }
    SetPlayerOfficer(10);
    GetRealmPlayerRecord()->secondOfficer = -1;
    GetRealmPlayerRecord()->officerPair[0] = -1;
    GetRealmPlayerRecord()->officerPair[1] = -1;
    GetBattleRequest()->pendingFlag = 0;
    ResetBattleSetup(GetBattleSetup());
    for (int32_t i = 0; i < 3; ++i) battle_member_checks::DescribeStep(kCapitalAttack, i, i == 0 ? 5 : 7);
  }
  void TearDown() override {
    GetBattleRequest()->pendingFlag = 0;
    RealmParamWorld::TearDown();
  }
  // A command of `id` aimed at `land`, the player chosen to go.
  static void Aim(CDominyCmdBase* command, int32_t id, int32_t land) {
    command->commandId = id;
    for (ElementResult& result : command->elementResults) InitElementResult(&result);
    command->elementResults[0].land = land;
    command->elementResults[1].members.slots[0] = {10, 50, 1, 0};
  }
};

TEST_F(BattleCommands, TheFactoryBuildsBothBattleCommands) {
  CreateCommandPool();
  CDominyCmdBase* battle = CommandFactory(2, GetCommandPool(), 0);
  ASSERT_NE(battle, nullptr);
  EXPECT_EQ(battle->kind, kCommandKindBattle);
  // Taking the battle command back shows that the factory queued it, before the second build adds
  // another.
  ASSERT_EQ(TakeNextCommand(GetCommandPool()), battle);
  CDominyCmdBase* event = CommandFactory(11, GetCommandPool(), 0);
  ASSERT_NE(event, nullptr);
  EXPECT_EQ(event->kind, kCommandKindEventToBattle);
  DestroyCommandPool();
}

TEST_F(BattleCommands, ACommandWithoutASetUpEndsCancelledAndLeavesTheSetUp) {
  // 321 is a marker, read back after each run to show that a cancelled command leaves side 0 of
  // the set-up alone.
  SetSideValue(GetBattleSetup(), 0, 321);
  for (int32_t id : {47, 52, 43, 60}) {
    SCOPED_TRACE(id);
    CDominyCmdBattle command;
    Aim(&command, id, kCapital);
    command.Execute();
    EXPECT_EQ(command.ended, 1);
    EXPECT_EQ(command.cancelled, 1);
    EXPECT_EQ(command.followUp.eventId, kNoFollowUpEvent);
    EXPECT_EQ(GetSideValue(GetBattleSetup(), 0), 321);
  }
}

// Who event 394 names, by the player's post.
TEST_F(BattleCommands, TheLastCapitalFallsWithTheOfficersOfThePlayersPost) {
  struct Case {
    const char* name;
    int32_t playerPosition;
    int32_t postTwo;  // the influence's position-2 officer
    int32_t a, b, value;
  };
  const Case cases[] = {
      {"the ruler: his post-2 officer and a lord", 1, 13, 13, 14, 10},
      {"the ruler without one: his follower outside posts 3 and 4", 1, -1, 15, 14, 10},
      {"a lord: the first outside posts 0, 1 and 3", 4, 13, 13, 10, 20},
      {"anyone else: himself and a lord", 5, 13, 10, 14, 20},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetOfficerPosition(10, c.playerPosition);
    // In the second case this word becomes -1 while officer 13 still stands at position 2, but he
    // does not follow the player. Of the two followers, 16 is at post 3, so 15 is named. The word
    // is written in each case because the next one needs 13 back.
    GetInfluenceRecord(GetInfluenceTable(), 0)->second = static_cast<int16_t>(c.postTwo);
    CDominyCmdBattle command;
    Aim(&command, kCapitalAttack, kCapital);
    command.Execute();
    EXPECT_EQ(command.ended, 1);
    EXPECT_EQ(command.cancelled, 0);
    EXPECT_EQ(GetBattleType(GetBattleSetup()), 0) << "the set-up ran";
    EXPECT_EQ(command.followUp.eventId, kCapitalFallEvent);
    EXPECT_EQ(command.followUp.officerA, c.a);
    EXPECT_EQ(command.followUp.officerB, c.b);
    EXPECT_EQ(command.followUp.value, c.value);
    EXPECT_EQ(command.followUp.flag, 1);
    EXPECT_EQ(command.resultShown, 1);
  }
}

TEST_F(BattleCommands, NoFollowUpWhileTheRealmIsNotDownToTwoOrTheBattleWaits) {
  struct Case {
    const char* name;
    void (*change)();
    int32_t land;
  };
  const Case cases[] = {
      {"a third influence holds a land",
       [] {
         Serve(50, 2);
         SetLandHolder(9, 50);
       },
       kCapital},
      {"the land is a lord's, not the capital", [] {}, 7},
      {"the player's influence holds nothing", [] {
         // Handing lands 4 and 5 to officer 40 puts them under influence 1, so one influence is
         // left on the map rather than two.
         SetLandHolder(4, 40);
         SetLandHolder(5, 40);
       }, kCapital},
      {"a battle request waits", [] { GetBattleRequest()->pendingFlag = 1; }, kCapital},
      {"unlock record 13 is set", [] { MarkUnlockRecord(13); }, kCapital},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    c.change();
    CDominyCmdBattle command;
    Aim(&command, kCapitalAttack, c.land);
    command.Execute();
    EXPECT_EQ(command.ended, 1);
    // The battle itself is not called off in these cases; what is withheld is the follow-up, and
    // with it the shown result.
    EXPECT_EQ(command.cancelled, 0);
    EXPECT_EQ(command.followUp.eventId, kNoFollowUpEvent);
    EXPECT_EQ(command.resultShown, 0);
    // These lines undo the land and request changes; officer 50 still serves influence 2
    // afterwards but holds nothing. The unlock mark is not taken back here, so the case that sets
    // it has to stay last.
    SetLandHolder(9, -1);
    SetLandHolder(4, 20);
    SetLandHolder(5, 10);
    GetBattleRequest()->pendingFlag = 0;
  }
}

TEST_F(BattleCommands, TheEventsBattleHasItsResultShownBeforeTheSetUp) {
  for (int32_t id : {47, 53}) {
    SCOPED_TRACE(id);
    CDominyCmdEventToBattle command;
    Aim(&command, id, kCapital);
    command.Execute();
    EXPECT_EQ(command.resultShown, 1);
    EXPECT_EQ(command.ended, 1);
    // Id 47 ends cancelled here just as it does in CDominyCmdBattle, while 53 does not. The result
    // is shown for both, so showing it does not hinge on a set-up following.
    EXPECT_EQ(command.cancelled, id == 47 ? 1 : 0);
    EXPECT_EQ(command.followUp.eventId, kNoFollowUpEvent);
  }
}

}  // namespace
