// The scene rules of speakers and officer changes: who speaks, the
// required slots that refuse before anything changes, the friendship
// bounds, the candidate records, the partner slots, the residence flag,
// and the posts, lands and influences the rules change.
//
// The realm: influence 1 ruled by officer 10 from land 5 (it also holds
// land 6), influence 2 ruled by officer 20 from land 8; the player's
// officer 50 serves influence 1 in land 5 with 1,000 in amount 2 of its
// purse; officer 21 serves influence 2. Parameters 14, 15, 146 and 147 are
// -300, -200, 40 and -30 (whole units): the two costs are amounts the
// purse takes.

#include "game/realm/events/scene_rules_officers.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "game/data/state/counter_block.h"
#include "game/data/state/game_singletons.h"
#include "game/data/state/influence_record.h"
#include "game/data/state/land_record.h"
#include "game/data/state/officer_record.h"
#include "game/data/state/realm_player_record.h"
#include "game/realm/events/strategy_event_resolution.h"
#include "game/realm/events/strategy_event_table.h"
#include "game/realm/realm_accessors.h"
#include "tests/game/realm/events/scene_rule_world.h"

namespace officer_scene_rules {

using namespace scene_rule_world;

constexpr int32_t kPlayer = 50;
constexpr int32_t kRuler = 10;
constexpr int32_t kOther = 21;

// The hooks set below are captureless lambdas, which can reach only variables of static storage,
// so their calls are recorded here. The lists outlive a single test, and SetUp empties them for
// the next one.
std::vector<int32_t> g_facilityBattles;
std::vector<int32_t> g_achievements;

class SceneRulesOfficers : public scene_rule_world::SceneRuleWorld {
 protected:
  void SetUp() override {
    SceneRuleWorld::SetUp();
    // Begin takes parameters in thousandths: -300000 is the whole -300. Parameters 14 and 15 are
    // the costs of posts 4 and 3, while 146 and 147 are the +40 and -30 that appointing and
    // recruiting add to the player's score.
    Begin({{14, -300000}, {15, -200000}, {146, 40000}, {147, -30000}});
    g_facilityBattles.clear();
    g_achievements.clear();
    realm_->setUpFacilityBattle = [](int32_t slot) { g_facilityBattles.push_back(slot); };
    services_->achievement = [](int32_t event) { g_achievements.push_back(event); };
    RuleFrom(1, kRuler, 5);
    GetLandRecord(6)->rulingOfficer = kRuler;
    RuleFrom(2, 20, 8);
    JoinAs(kPlayer, 1, 6, 5, kRuler);
    SetPlayerOfficer(kPlayer);
    JoinAs(kOther, 2, 6, 8, 20);
    InfluenceAt(1)->resources.counter2 = 1000;
  }
  static uint8_t& Friendship(int32_t officer) { return OfficerAt(officer)->live.rank; }
};

// Lowering takes both 0 and 1 to 1 and still brings 11 down to 10, but leaves 12 and 255 alone.
// Raising stops at 9: 8 becomes 9, while 9, 10 and 11 stay as they are instead of being pulled
// down.
TEST(SceneRuleFriendship, LoweringAndRaisingKeepTheirBounds) {
  struct Case {
    int32_t friendship, lowered, raised;
  } cases[] = {{0, 1, 1}, {1, 1, 2}, {2, 1, 3}, {8, 7, 9}, {9, 8, 9},
               {10, 9, 10}, {11, 10, 11}, {12, 12, 12}, {255, 255, 255}};
  for (const Case& c : cases) {
    EXPECT_EQ(LowerFriendshipByOne(c.friendship), c.lowered) << c.friendship;
    EXPECT_EQ(RaiseFriendshipByOneUpTo9(c.friendship), c.raised) << c.friendship;
  }
}

TEST_F(SceneRulesOfficers, EveryRuleOfTheseScenesIsPartOfTheResolution) {
  for (int32_t rule = SCENE_RULE_FILL_PLAYER_AND_OFFICER; rule <= SCENE_RULE_FORM_ALLIANCE_FOR_PLAYER; ++rule) {
    EXPECT_NE(GetSceneRuleRoutine(static_cast<SCENE_RULE_ID>(rule)), nullptr) << rule;
  }
  EXPECT_NE(GetSceneRuleRoutine(SCENE_RULE_FILL_PAIR_AND_SET_UP_BATTLE), nullptr) << "the event battles' own file";
  EXPECT_EQ(GetSceneRuleRoutine(SCENE_RULE_GRANT_LAND_TO_OFFICER), static_cast<SceneRuleRoutine>(&GrantLandToOfficer));
}

TEST_F(SceneRulesOfficers, SpeakerRulesNameThePlayerAndTheSlots) {
  // Slot 0 is the second speaker where the rule shows one. FillPlayerAndOfficerWithPosition
  // accepts an empty slot 0 and passes -1 on, and FillPlayerIfOfficer shows the player alone
  // although it still needs an officer in slot 0, as the next test checks.
  struct Case {
    const char* name;
    SceneRuleRoutine rule;
    int32_t parameter, slot0;
    int32_t first, second, position, land, firstNumber;
  } cases[] = {
      {"player and officer", FillPlayerAndOfficer, 0, kOther, kPlayer, kOther, -1, -1, 0},
      {"with a post", FillPlayerAndOfficerWithPosition, 2, kOther, kPlayer, kOther, 2, -1, 0},
      {"with a post and no officer", FillPlayerAndOfficerWithPosition, 4, -1, kPlayer, -1, 4, -1, 0},
      {"the player if an officer", FillPlayerIfOfficer, 0, kOther, kPlayer, -1, -1, -1, 0},
      {"with the land", FillPlayerOfficerAndLand, 0, kOther, kPlayer, kOther, -1, 17, 0},
      {"with the amount", FillPlayerOfficerAndAmount, 0, kOther, kPlayer, kOther, -1, -1, 1234},
      {"post 4 and its cost", FillPlayerOfficerPositionAndCost, 4, kOther, kPlayer, kOther, 4, -1, -300},
      {"post 3 and its cost", FillPlayerOfficerPositionAndCost, 3, kOther, kPlayer, kOther, 3, -1, -200},
      {"the player alone", FillPlayerAndClearResidenceFlag, 0, kOther, kPlayer, -1, -1, -1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Slot(0, c.slot0);
    // The land and the amount are set for every case, so a rule that does not show them must leave
    // -1 and 0 in the request. That also catches values left from the case before, such as land 17
    // in the run that follows it.
    Slot(10, 17);
    context.state.goldAmount = 1234;
    ASSERT_TRUE(Run(c.rule, c.parameter));
    EXPECT_EQ(request.firstOfficer, c.first);
    EXPECT_EQ(request.secondOfficer, c.second);
    EXPECT_EQ(request.position, c.position);
    EXPECT_EQ(request.land, c.land);
    EXPECT_EQ(request.firstNumber, c.firstNumber);
    EXPECT_EQ(request.secondNumber, 0);
  }
  Slot(0, kOther);
  EXPECT_FALSE(Run(FillPlayerOfficerPositionAndCost, 5)) << "only posts 4 and 3 have a cost";
  ReleaseGameSingleton(GAME_SINGLETON_REALM_PLAYER_RECORD);
  ASSERT_TRUE(Run(FillPlayerAndOfficer));
  EXPECT_EQ(request.firstOfficer, -1) << "without the record the player is none";
}

TEST_F(SceneRulesOfficers, ARequiredSlotMissingRefusesBeforeAnythingChanges) {
  struct Case {
    const char* name;
    SceneRuleRoutine rule;
    int32_t parameter;
  } cases[] = {
      {"FillPlayerAndOfficer", FillPlayerAndOfficer, 0},
      {"FillPlayerIfOfficer", FillPlayerIfOfficer, 0},
      {"FillPlayerOfficerAndLand", FillPlayerOfficerAndLand, 0},
      {"FillPlayerOfficerAndAmount", FillPlayerOfficerAndAmount, 0},
      {"FillPlayerOfficerPositionAndCost", FillPlayerOfficerPositionAndCost, 4},
      {"LowerFriendshipPlayerFirst", LowerFriendshipPlayerFirst, 0},
      {"LowerFriendshipOfficerFirst", LowerFriendshipOfficerFirst, 0},
      {"LowerFriendshipWithLand", LowerFriendshipWithLand, 0},
      {"AddPartnerOfficer", AddPartnerOfficer, 0},
      {"AppointOfficerLandCommander", AppointOfficerLandCommander, 0},
      {"RecruitOfficerAsPosition3", RecruitOfficerAsPosition3, 0},
      {"AbsorbOfficerInfluence", AbsorbOfficerInfluence, 0},
      {"JoinPlayerInfluence", JoinPlayerInfluence, 0},
      {"FoundPlayerInfluence", FoundPlayerInfluence, 0},
      {"RaiseFriendshipForFacilityBattle (slot 1)", RaiseFriendshipForFacilityBattle, 0},
  };
  for (const Case& c : cases) {
    for (int32_t missing : {-1, 2103}) {
      SCOPED_TRACE(testing::Message() << c.name << " " << missing);
      Slot(0, missing);
      // RaiseFriendshipForFacilityBattle needs slot 1 and accepts an empty slot 0, so both slots
      // are made unusable for each rule.
      Slot(1, missing);
      // The snapshot is taken after the slots are set and compared after the run, so a rule that
      // wrote first and then refused would fail here even though it returned false.
      const RealmBytes before = RealmBytes::Take();
      EXPECT_FALSE(Run(c.rule, c.parameter));
      EXPECT_TRUE(before == RealmBytes::Take());
    }
  }
  EXPECT_TRUE(g_facilityBattles.empty());
  EXPECT_TRUE(g_achievements.empty());
}

TEST_F(SceneRulesOfficers, CandidateRulesTakeTheCurrentCandidateRecord) {
  // actionIndex picks the record of paramSlots, here number 2, and its first two words are
  // officers. The single rule copies the first into slot 0, the pair rule both into slots 0 and 1,
  // and each shows the last one it copied beside the player.
  context.state.actionIndex = 2;
  context.paramSlots[2].words[0] = kOther;
  context.paramSlots[2].words[1] = 20;
  ASSERT_TRUE(Run(FillPlayerAndCandidate));
  EXPECT_EQ(context.state.officerSlots[0], kOther);
  EXPECT_EQ(request.firstOfficer, kPlayer);
  EXPECT_EQ(request.secondOfficer, kOther);
  Slot(1, -1);
  ASSERT_TRUE(Run(FillPlayerAndCandidatePair));
  EXPECT_EQ(context.state.officerSlots[1], 20);
  EXPECT_EQ(request.secondOfficer, 20) << "the pair shows its second";
  // A refusal leaves both words in the slots.
  context.paramSlots[2].words[0] = 30;
  // The copy happens before the check, so after the refusal slot 0 holds 30 and slot 1 holds -1.
  // False from a candidate rule does not mean that the slots are untouched.
  context.paramSlots[2].words[1] = -1;
  EXPECT_FALSE(Run(FillPlayerAndCandidatePair));
  EXPECT_EQ(context.state.officerSlots[0], 30);
  EXPECT_EQ(context.state.officerSlots[1], -1);
  context.paramSlots[2].words[0] = 2103;
  EXPECT_FALSE(Run(FillPlayerAndCandidate));
  EXPECT_EQ(context.state.officerSlots[0], 2103);
}

TEST_F(SceneRulesOfficers, FriendshipRulesLowerSlot0ByOne) {
  struct Case {
    const char* name;
    SceneRuleRoutine rule;
    int32_t first, second, land;
  } cases[] = {
      {"player first", LowerFriendshipPlayerFirst, kPlayer, kOther, -1},
      {"officer first", LowerFriendshipOfficerFirst, kOther, kPlayer, -1},
      {"with the land", LowerFriendshipWithLand, kPlayer, kOther, 17},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Friendship(kOther) = 5;
    Slot(0, kOther);
    Slot(10, 17);
    ASSERT_TRUE(Run(c.rule));
    EXPECT_EQ(Friendship(kOther), 4);
    EXPECT_EQ(request.firstOfficer, c.first);
    EXPECT_EQ(request.secondOfficer, c.second);
    EXPECT_EQ(request.land, c.land);
  }
  Friendship(kOther) = 0;
  ASSERT_TRUE(Run(LowerFriendshipPlayerFirst));
  EXPECT_EQ(Friendship(kOther), 1);
  // An officer without a person is skipped but the scene is still played.
  OfficerAt(60)->live.rank = 5;
  Slot(0, 60);
  ASSERT_TRUE(Run(LowerFriendshipOfficerFirst));
  EXPECT_EQ(OfficerAt(60)->live.rank, 5);
}

TEST_F(SceneRulesOfficers, TheFacilityBattleRaisesSlot0AndSetsUpSlot13) {
  // Slot 0 is optional here and slot 1 is the only speaker. Friendship 3 goes to 4, 9 stays at the
  // bound and 10 is not lowered to it; with slot 0 at -1 nobody is raised and the battle is set up
  // all the same.
  struct Case {
    int32_t slot0, friendship, raised;
  } cases[] = {{kOther, 3, 4}, {kOther, 9, 9}, {kOther, 10, 10}, {-1, 0, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.friendship);
    g_facilityBattles.clear();
    Friendship(kOther) = static_cast<uint8_t>(c.friendship);
    Slot(0, c.slot0);
    Slot(1, 20);
    Slot(13, 45);
    ASSERT_TRUE(Run(RaiseFriendshipForFacilityBattle));
    if (c.slot0 >= 0) {
      EXPECT_EQ(Friendship(kOther), c.raised);
    }
    EXPECT_EQ(request.firstOfficer, 20);
    EXPECT_EQ(request.secondOfficer, -1);
    EXPECT_EQ(request.facilitySlot, 45);
    EXPECT_EQ(g_facilityBattles, std::vector<int32_t>{45});
  }
}

TEST_F(SceneRulesOfficers, APartnerTakesTheFirstFreeSlot) {
  // The first slot that holds no officer is taken, whatever number marks it as free: with -7 and
  // 23 the partner goes into slot 0 and 23 stays. With 22 and 23 both are taken and the rule
  // refuses.
  struct Case {
    int16_t before0, before1;
    bool taken;
    int16_t after0, after1;
  } cases[] = {
      {-1, -1, true, kOther, -1},
      {22, -1, true, 22, kOther},
      {22, 2103, true, 22, kOther},  // a slot not holding an officer is free
      {-7, 23, true, kOther, 23},
      {22, 23, false, 22, 23},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.before0 << " " << c.before1);
    g_achievements.clear();
    Player()->officerPair[0] = c.before0;
    Player()->officerPair[1] = c.before1;
    Slot(0, kOther);
    // False here means that no slot was free, not that the request is unchanged: it names both
    // speakers by then. Achievement 27 goes out only when a partner was really added.
    EXPECT_EQ(Run(AddPartnerOfficer), c.taken);
    EXPECT_EQ(request.firstOfficer, kPlayer) << "the speakers are written either way";
    EXPECT_EQ(request.secondOfficer, kOther);
    EXPECT_EQ(Player()->officerPair[0], c.after0);
    EXPECT_EQ(Player()->officerPair[1], c.after1);
    EXPECT_EQ(g_achievements, c.taken ? std::vector<int32_t>{27} : std::vector<int32_t>{});
  }
  ReleaseGameSingleton(GAME_SINGLETON_REALM_PLAYER_RECORD);
  EXPECT_FALSE(Run(AddPartnerOfficer));
}

TEST_F(SceneRulesOfficers, TheResidenceFlagFollowsThePlayersRuler) {
  ResidenceRequestBlock* block = GetResidenceRequestBlock();
  // The high byte 0x12 must come through each change: raising gives 0x1201 and clearing 0x1200. A
  // rule that assigned 1 or 0 to the whole field would lose it.
  block->pendingFlag = 0x1200;
  ASSERT_TRUE(Run(FillRulerAndRaiseResidenceFlag));
  EXPECT_EQ(request.firstOfficer, kRuler);
  EXPECT_EQ(request.secondOfficer, -1);
  EXPECT_EQ(request.position, 5);
  EXPECT_EQ(block->pendingFlag, 0x1201) << "only the low byte is the flag";
  ASSERT_TRUE(Run(FillPlayerAndClearResidenceFlag));
  EXPECT_EQ(block->pendingFlag, 0x1200);
  // The flag is raised again first, since a refusal that did nothing would otherwise look the same
  // as one that clears it.
  block->pendingFlag = 0x1201;
  JoinAs(kPlayer, -1, 9, 5, -1);
  EXPECT_FALSE(Run(FillRulerAndRaiseResidenceFlag));
  EXPECT_EQ(block->pendingFlag, 0x1200) << "a refusal clears the flag";
  JoinAs(kPlayer, 1, 6, 5, kRuler);
  InfluenceAt(1)->leader = 2103;
  EXPECT_FALSE(Run(FillRulerAndRaiseResidenceFlag));
  block->pendingFlag = 0;
}

TEST_F(SceneRulesOfficers, TheLandGoesToSlot0OrItsLeader) {
  GetLandRecord(12)->rulingOfficer = kRuler;  // its holder stands in land 5
  // Officer 21 serves influence 2 while land 12 belongs to the ruler of influence 1, so this grant
  // also carries the land from one influence to another.
  Slot(0, kOther);
  Slot(10, 12);
  ASSERT_TRUE(Run(GrantLandToOfficer));
  EXPECT_EQ(GetLandHolder(12), 20) << "an ordinary officer's land goes to his leader";
  EXPECT_EQ(request.firstOfficer, -1);
  EXPECT_EQ(request.secondOfficer, kOther);
  EXPECT_EQ(request.land, 12);
  // A holder based in the land keeps it; the scene is played all the same.
  Slot(10, 5);
  ASSERT_TRUE(Run(GrantLandToOfficer));
  EXPECT_EQ(GetLandHolder(5), kRuler);
}

TEST_F(SceneRulesOfficers, ALandCommanderLeadsALandAndThePlayerPays) {
  // Officer 30 starts as an ordinary follower at post 6 in the capital. Leading land 6 costs 1,000
  // - 300 = 700 of the purse, and the player's score of 9,990 + 40 = 10,030 is cut to 9,999.
  JoinAs(30, 1, 6, 5, kRuler);
  OfficerAt(kPlayer)->live.score = 9990;
  Slot(0, 30);
  ASSERT_TRUE(Run(AppointOfficerLandCommander));
  EXPECT_EQ(request.firstOfficer, kPlayer);
  EXPECT_EQ(request.secondOfficer, 30);
  EXPECT_EQ(request.position, 4);
  EXPECT_EQ(GetOfficerPosition(30), 4);
  EXPECT_EQ(GetLandHolder(6), 30) << "the ruler's land that is not his capital";
  EXPECT_EQ(InfluenceAt(1)->resources.counter2, 700);
  EXPECT_EQ(OfficerAt(kPlayer)->live.score, 9999) << "virtue stays within 9,999";
  JoinAs(31, 1, 6, 5, kRuler);
  Slot(0, 31);
  // Land 6 now belongs to officer 30 and land 5 is the capital, so 31 gets nothing, yet the scene
  // is played. The 100 stays in the purse for the run with land 7 below.
  InfluenceAt(1)->resources.counter2 = 100;
  ASSERT_TRUE(Run(AppointOfficerLandCommander));
  EXPECT_EQ(InfluenceAt(1)->resources.counter2, 100) << "no land is left to lead: nothing is paid";
  EXPECT_EQ(GetOfficerPosition(31), 6);
  EXPECT_EQ(OfficerAt(kPlayer)->live.score, 9999);
  // The cost never takes the purse below 0.
  GetLandRecord(7)->rulingOfficer = kRuler;
  // Slot 0 still names officer 31 and the purse still holds 100. Too little money does not refuse
  // the appointment: 100 - 300 ends at 0.
  ASSERT_TRUE(Run(AppointOfficerLandCommander));
  EXPECT_EQ(GetLandHolder(7), 31);
  EXPECT_EQ(InfluenceAt(1)->resources.counter2, 0);
}

TEST_F(SceneRulesOfficers, ARecruitTakesPost3BesideThePlayer) {
  // Officer 30 commands land 6 with 31 under him, so taking him away must settle both: 31 and the
  // land pass to the ruler, and 30 moves to the player's land as the player's own subordinate.
  JoinAs(30, 1, 4, 6, kRuler);
  GetLandRecord(6)->rulingOfficer = 30;
  JoinAs(31, 1, 6, 6, 30);  // follows 30
  OfficerAt(kPlayer)->live.score = -9980;
  Slot(0, 30);
  ASSERT_TRUE(Run(RecruitOfficerAsPosition3));
  EXPECT_EQ(request.position, 3);
  EXPECT_EQ(GetOfficerLinkedOfficer(31), kRuler) << "his followers go to his own leader";
  EXPECT_EQ(GetOfficerLand(31), 5);
  EXPECT_EQ(GetLandHolder(6), kRuler);
  EXPECT_EQ(GetOfficerLand(30), 5) << "the player's land";
  EXPECT_EQ(GetOfficerLinkedOfficer(30), kPlayer);
  EXPECT_EQ(GetOfficerPosition(30), 3);
  EXPECT_EQ(InfluenceAt(1)->third, 30);
  EXPECT_EQ(InfluenceAt(1)->resources.counter2, 800);
  EXPECT_EQ(OfficerAt(kPlayer)->live.score, -9999);
  // An officer without a person is not recruited and costs nothing.
  Slot(0, 60);
  const RealmBytes before = RealmBytes::Take();
  // Run returns true although nothing happened, so the result says that the scene plays, not that
  // anyone was recruited.
  ASSERT_TRUE(Run(RecruitOfficerAsPosition3));
  EXPECT_TRUE(before == RealmBytes::Take());
}

TEST_F(SceneRulesOfficers, InfluenceRulesMoveOfficersIntoThePlayersInfluence) {
  // The third number is counter2, the purse: 1,000 + 300 gives the 1,300 below. Slot 0 names an
  // ordinary officer, but his whole influence comes over, ruler 20 included.
  InfluenceAt(2)->resources = CounterBlock{100, 200, 300};
  Slot(0, kOther);
  ASSERT_TRUE(Run(AbsorbOfficerInfluence));
  EXPECT_EQ(GetOfficerInfluence(kOther), 1);
  EXPECT_EQ(GetOfficerInfluence(20), 1);
  EXPECT_EQ(InfluenceAt(2)->leader, -1) << "the absorbed influence is gone";
  EXPECT_EQ(InfluenceAt(1)->resources.counter2, 1300);
  EXPECT_EQ(request.secondOfficer, kOther);

  JoinAs(40, 2, 6, 8, 20);
  RuleFrom(2, 20, 8);
  Slot(0, 40);
  ASSERT_TRUE(Run(JoinPlayerInfluence));
  EXPECT_EQ(GetOfficerInfluence(40), 1);
  EXPECT_EQ(GetOfficerPosition(40), 6);
  // The newcomer is placed under the ruler of influence 1, not under the player, who is only a
  // member there at post 6.
  EXPECT_EQ(GetOfficerLinkedOfficer(40), kRuler);

  JoinAs(41, 2, 6, 8, 20);
  Slot(0, 20);
  Slot(1, 41);
  ASSERT_TRUE(Run(JoinSecondToPlayerInfluence));
  EXPECT_EQ(request.firstOfficer, 20);
  EXPECT_EQ(request.secondOfficer, 41);
  EXPECT_EQ(GetOfficerInfluence(41), 1);
  // Without the player's influence nobody moves.
  JoinAs(42, 2, 6, 8, 20);
  JoinAs(kPlayer, -1, 9, 5, -1);
  Slot(1, 42);
  ASSERT_TRUE(Run(JoinSecondToPlayerInfluence));
  EXPECT_EQ(GetOfficerInfluence(42), 2);
}

TEST_F(SceneRulesOfficers, FoundingGivesThePlayerABandWithSlot0) {
  JoinAs(kPlayer, -1, 9, 3, -1);
  Slot(0, kOther);
  ASSERT_TRUE(Run(FoundPlayerInfluence));
  // The index of the new influence is the rule's choice, so it is read back from the player. The
  // check after it is an ASSERT because the number is then used to look up the ruler.
  const int32_t founded = GetOfficerInfluence(kPlayer);
  ASSERT_TRUE(IsRealmInfluence(founded));
  EXPECT_EQ(GetInfluenceRuler(founded), kPlayer);
  EXPECT_EQ(GetOfficerPosition(kPlayer), 7);
  EXPECT_EQ(GetOfficerInfluence(kOther), founded);
  EXPECT_EQ(GetOfficerPosition(kOther), 8) << "a member of a vagabond band";
  // A player's officer without a person founds nothing.
  JoinAs(22, 2, 6, 8, 20);
  SetRootOfficerPerson(kPlayer, -1);
  Slot(0, 22);
  // Taken after the person is removed, so the comparison sees only the rule's own writes. Officer
  // 22 therefore stays in influence 2 though the rule returns true.
  const RealmBytes before = RealmBytes::Take();
  ASSERT_TRUE(Run(FoundPlayerInfluence));
  EXPECT_TRUE(before == RealmBytes::Take());
}

TEST_F(SceneRulesOfficers, FoundingWithEveryInfluenceInUseDisbandsABandFirst) {
  for (int32_t i = 0; i < kInfluenceCount; ++i) {
    // Influences 1 and 2 already have their rulers from SetUp. Rulers from 100 up do not collide
    // with officers 10, 20, 21 and 50, and the remainder keeps the land index in range whatever
    // the two counts are.
    if (i != 1 && i != 2) RuleFrom(i, 100 + i, i % kLandCount);
  }
  // Class 7 on ruler 103 is what marks influence 3 as the one to give up. Its place is freed and
  // then taken by the new band, so the player ends up ruling index 3.
  OfficerAt(103)->live.officerClass = 7;  // influence 3 is a vagabond band
  JoinAs(kPlayer, -1, 9, 3, -1);
  Slot(0, kOther);
  ASSERT_TRUE(Run(FoundPlayerInfluence));
  EXPECT_EQ(GetOfficerInfluence(kPlayer), 3);
  EXPECT_EQ(GetInfluenceRuler(3), kPlayer);
  EXPECT_EQ(GetOfficerInfluence(103), -1) << "the band's ruler was released";
  EXPECT_EQ(GetOfficerInfluence(kOther), 3);
}

TEST_F(SceneRulesOfficers, Officer258MovesToTheInfluenceOfOfficer4) {
  // The target is wherever officer 4 serves, here influence 1. If officer 4 has no person, officer
  // 258 is not left where he was: he drops out of influence 2 to influence -1 and post 9.
  struct Case {
    const char* name;
    int32_t from;
    bool officer4HasPerson;
    int32_t to, position;
  } cases[] = {
      {"from another influence", 2, true, 1, 6},
      {"without an influence", -1, true, 1, 6},
      {"officer 4 without a person", 2, false, -1, 9},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    JoinAs(258, c.from, c.from < 0 ? 9 : 6, 8, c.from < 0 ? -1 : 20);
    JoinAs(4, 1, 6, 5, kRuler);
    if (!c.officer4HasPerson) SetRootOfficerPerson(4, -1);
    Slot(0, 7);
    Slot(1, 8);
    ASSERT_TRUE(Run(MoveOfficer258ToInfluenceOf4));
    EXPECT_EQ(request.firstOfficer, 7);
    EXPECT_EQ(request.secondOfficer, 8);
    EXPECT_EQ(GetOfficerInfluence(258), c.to);
    EXPECT_EQ(GetOfficerPosition(258), c.position);
  }
}

}  // namespace officer_scene_rules
