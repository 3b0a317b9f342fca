// The per-group results of the algorithm step on the army AI fixture with
// the group AI test's map (route nodes 1, 2, 3 in a row along x, ten cells
// each): an army of side 0 with group 10 and one of side 1 with group 20.
// Covers the contact step, the abstract fight's values and damage, the
// member losses and spent groups, the battle-object attack, the escort
// hand-over, the march and the leader follow, none values and the worker
// step's order.

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <memory>
#include <numbers>
#include <utility>

#include "engine/core/frame_timer.h"
#include "engine/core/shared_random.h"
#include "game/battle/ai/battle_ai_services.h"
#include "game/battle/ai/group_ai.h"
#include "game/battle/ai/group_combat_values.h"
#include "game/battle/ai/group_results_contact.h"
#include "game/battle/ai/group_results_movement.h"
#include "game/battle/ai/group_results_step.h"
#include "game/battle/mode/game_mode_state.h"
#include "game/battle/script/battle_tables.h"
#include "game/battle/sim/battle_sim_services.h"
#include "game/battle/sim/sort_group_unit_work.h"
#include "game/battle/sim/unit_runtime_record.h"
#include "game/data/state/battle_setup.h"
#include "game/data/state/character_record.h"
#include "game/data/state/officer_record.h"
#include "game/data/state/game_singletons.h"
#include "tests/support/army_ai_fixture.h"
#include "tests/support/battle_route_map.h"

namespace {

constexpr int32_t kResultsOwnArmy = 0;
constexpr int32_t kResultsEnemyArmy = 1;
constexpr int32_t kResultsOwnGroup = 10;
constexpr int32_t kResultsEnemyGroup = 20;
constexpr int32_t kResultsType = 3;
constexpr float kResultsPi = std::numbers::pi_v<float>;

// The fake stratagem table and battle object of the AI services.
struct ResultsFakes {
  int32_t effectStratagem = -1;
  AiStratagemEffect effect{};
  float objectHitPoints = 0.0f;
  float objectPreviousHitPoints = 0.0f;
  bool objectHasGimmick = true;
  int32_t objectSide = 1;
  int32_t releasedArmy = -1;
};
ResultsFakes& Fakes() {
  static ResultsFakes fakes;
  return fakes;
}

hxgl::S_VECTOR4 ResultsAt(float x, float z) { return hxgl::S_VECTOR4{x, 0.0f, z, 1.0f}; }

class GroupResultsTest : public ArmyAiFixture {
 protected:
  void SetUp() override {
    ArmyAiFixture::SetUp();
    Fakes() = ResultsFakes{};
    SetCurrentFrameRate(1);
    savedType_ = GetBattleTables().groupTypes[kResultsType];
    GroupTypeRow& type = GetBattleTables().groupTypes[kResultsType];
    type = GroupTypeRow{};
    type.words[kGroupTypeLevel] = 11;     // members at most
    type.words[kGroupTypeValueA] = 300;   // strength value
    type.words[kGroupTypeValueB] = 100;   // troop attack
    type.words[kGroupTypeValueC] = 10;    // reach 1000
    type.words[kGroupTypeValueD] = 10;    // march speed: 600 a second
    BattleRouteMap map(battle_.get());
    for (int32_t x = 0; x < 30; ++x) {
      const int32_t node = x < 10 ? 1 : (x < 20 ? 2 : 3);
      for (int32_t z = 0; z < 4; ++z) map.Cell(x, z, node, node);
    }
    map.Node(1, 5, 1).Node(2, 15, 1).Node(3, 25, 1).Chain({1, 2, 3});
    battle_->sides[0].relationMask = 0x2;
    battle_->sides[1].relationMask = 0x1;
    MakeSide(kResultsOwnArmy, 0, kResultsOwnGroup, 1500.0f);
    MakeSide(kResultsEnemyArmy, 1, kResultsEnemyGroup, 2000.0f);
    ai_->stratagemEffect = [](int32_t stratagem, int32_t entry, AiStratagemEffect* out) {
      if (stratagem != Fakes().effectStratagem || entry != 0) return false;
      *out = Fakes().effect;
      return true;
    };
    ai_->battleObjectSide = [](int32_t object) { return object == 5 ? Fakes().objectSide : int32_t{2}; };
    ai_->battleObjectMaxHitPoints = [](int32_t object, float* out) {
      if (object != 5 || !Fakes().objectHasGimmick) return false;
      *out = 100.0f;
      return true;
    };
    ai_->damageBattleObject = [](int32_t object, uint32_t damage) {
      if (object != 5) return;
      Fakes().objectPreviousHitPoints = Fakes().objectHitPoints;
      Fakes().objectHitPoints = std::max(0.0f, Fakes().objectHitPoints - static_cast<float>(damage));
      if (Fakes().objectHitPoints == 0.0f) Fakes().objectSide = 2;
    };
    ai_->releaseArmyMarkers = [](int32_t army) { Fakes().releasedArmy = army; };
    SetRandomSeed(12345);
  }
  void TearDown() override {
    GetBattleTables().groupTypes[kResultsType] = savedType_;
    ArmyAiFixture::TearDown();
  }

  // Army `army` of `side`, fight level 2, with group `group` at (x, 1500)
  // on node 1: ten unfielded troops (slots 1..10) under a fielded-out
  // leader (slot 0 unfielded), strength pool full.
  void MakeSide(int32_t army, int32_t side, int32_t group, float x) {
    ActivateArmy(army, side, 1, x, 1500.0f);
    GroupAiRecord& record = AddGroup(army, group);
    battle_->armies[army].groupPosition = 0;
    battle_->armies[army].fightLevel = 2;
    record.position = ResultsAt(x, 1500.0f);
    record.node = 1;
    record.stepPoint = record.position;
    record.stepNode = 1;
    BattleGroupRecord& g = battle_->groups[group];
    g.index = group;
    g.weaponClass = kResultsType;
    g.position[0] = x;
    g.position[2] = 1500.0f;
    g.node = 1;
    g.size = 11;
    g.unitCount = 11;
    g.reserveCount = 10;
    g.occupiedMask = 0x7FF;
    g.boundMask = 0;
    g.leaderFactor = 1000;
    g.strength = 300;
    g.strengthMax = 300;
  }
  GroupAiRecord& Ai(int32_t group) { return sim_->groups[group]; }
  BattleGroupRecord& Record(int32_t group) { return battle_->groups[group]; }
  // The tick of group `group`'s contact step at one tick a frame.
  void AtPhaseOf(int32_t group) { sim_->tick = static_cast<uint32_t>(group % 60) + 120u; }

  ScopedServices<&GetBattleAiServices, &InstallBattleAiServices> ai_;
  GroupTypeRow savedType_{};
};

// ---------------------------------------------------------- the cadence

TEST(GroupResultsCadenceTest, AGroupActsInTheStepThatCoversItsPhaseTick) {
  struct Case {
    uint32_t tick;
    int32_t group;
    int32_t ticks;
    bool due;
  };
  const Case cases[] = {
      {7, 7, 1, true},  {67, 7, 1, true},  {127, 7, 1, true}, {8, 7, 1, false}, {6, 7, 1, false},
      {6, 7, 2, true},  {7, 7, 2, true},   {5, 7, 2, false},  {5, 6, 2, true},  {59, 0, 2, false},
      {60, 0, 2, true}, {7, 607, 1, true}, {7, -1, 1, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(IsGroupContactStep(c.tick, c.group, c.ticks), c.due) << c.tick << " " << c.group << " " << c.ticks;
  }
}

// ------------------------------------------------------ the fight values

TEST(GroupCombatValuesTest, SideFactorAndBonusTable) {
  EXPECT_FLOAT_EQ(SideStrengthFactor(450), 5.0f);
  EXPECT_FLOAT_EQ(SideStrengthFactor(400), 5.0f);
  EXPECT_FLOAT_EQ(SideStrengthFactor(150), 2.5f);
  EXPECT_FLOAT_EQ(SideStrengthFactor(0), 1.0f);
  EXPECT_FLOAT_EQ(SideStrengthFactor(-200), 0.5f);
  EXPECT_FLOAT_EQ(SideStrengthFactor(-300), 0.25f);
  EXPECT_FLOAT_EQ(SideStrengthFactor(-301), 0.25f);
  EXPECT_EQ(BonusLevelValue(0), 100);
  EXPECT_EQ(BonusLevelValue(25) - 100, 300);
  EXPECT_EQ(BonusLevelValue(-3), 100);
}

TEST_F(GroupResultsTest, TheMatchupScalesByLevelsAndTheDefendersKind) {
  // F 20, T 2 (all ten troops and the unfielded leader), W 1, R 10 (army 1
  // is not a regular army and its groups name no officer):
  // 20 x 0.125 x 2 x 10 x 2 = 100.
  EXPECT_EQ(EvaluateGroupMatchup(kResultsOwnGroup, kResultsEnemyGroup), 100u);
  // The attacker's level 0 makes W 0: damage 1, never 0.
  battle_->armies[kResultsOwnArmy].fightLevel = 0;
  EXPECT_EQ(EvaluateGroupMatchup(kResultsOwnGroup, kResultsEnemyGroup), 1u);
  battle_->armies[kResultsOwnArmy].fightLevel = 2;
  // A defender of level 4 takes 1 from every matchup.
  battle_->armies[kResultsEnemyArmy].fightLevel = 4;
  EXPECT_EQ(EvaluateGroupMatchup(kResultsOwnGroup, kResultsEnemyGroup), 1u);
  battle_->armies[kResultsEnemyArmy].fightLevel = 2;
  // A stronger attacking side: E = 5 at a difference of 450.
  battle_->sides[0].troops = 500;
  battle_->sides[1].troops = 50;
  EXPECT_EQ(EvaluateGroupMatchup(kResultsOwnGroup, kResultsEnemyGroup), 500u);
  battle_->sides[0].troops = battle_->sides[1].troops = 0;
  // The attacking side's bonus level 25 reads 20: +300.
  battle_->sides[0].attackBonusLevel = 25;
  EXPECT_EQ(EvaluateGroupMatchup(kResultsOwnGroup, kResultsEnemyGroup), 400u);
  battle_->sides[0].attackBonusLevel = 0;
  // An army AI flag 0x200 on the defender: immune.
  sim_->armies[kResultsEnemyArmy].flags |= 0x200u;
  EXPECT_EQ(EvaluateGroupMatchup(kResultsOwnGroup, kResultsEnemyGroup), 0u);
}

TEST_F(GroupResultsTest, OnlyACampaignBattleScalesTheFightsByItsDamageParameter) {
  ai_->tuningParameter = [](int32_t entry, int32_t* out) {
    if (entry != 12) return false;
    *out = 500;  // half the damage
    return true;
  };
  Fakes().objectHitPoints = 100.0f;
  struct Case {
    const char* name;
    int32_t battleType;  // -1: no set-up block
    uint32_t matchup;
    uint32_t object;
  };
  // Unscaled: the matchup of 100 above; the object takes F 20 x 0.125 x
  // T 2 x J 1 x 2 = 10 of its 100 hit points.
  const Case cases[] = {
      {"no set-up", -1, 100u, 10u},
      {"campaign battle", 0, 50u, 5u},
      {"last campaign kind", 11, 50u, 5u},
      {"other battle kind", 12, 100u, 10u},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ReleaseGameSingleton(GAME_SINGLETON_BATTLE_SETUP);
    if (c.battleType >= 0) {
      ASSERT_TRUE(CreateGameSingleton(GAME_SINGLETON_BATTLE_SETUP));
      GetBattleSetup()->params.battleType = static_cast<uint8_t>(c.battleType);
    }
    EXPECT_EQ(EvaluateGroupMatchup(kResultsOwnGroup, kResultsEnemyGroup), c.matchup);
    EXPECT_EQ(EvaluateObjectDamage(kResultsOwnGroup, 5), c.object);
  }
  ReleaseGameSingleton(GAME_SINGLETON_BATTLE_SETUP);
  // A campaign battle whose parameter table is missing fights unscaled.
  ai_->tuningParameter = [](int32_t, int32_t*) { return false; };
  ASSERT_TRUE(CreateGameSingleton(GAME_SINGLETON_BATTLE_SETUP));
  GetBattleSetup()->params.battleType = 0;
  EXPECT_EQ(EvaluateGroupMatchup(kResultsOwnGroup, kResultsEnemyGroup), 100u);
  ReleaseGameSingleton(GAME_SINGLETON_BATTLE_SETUP);
}

TEST_F(GroupResultsTest, AHugeDamageScaleAndTroopAttackSaturateTheDamage) {
  // Words at the end of their range, each read from a file, take the
  // fights far past 64 bits: the damage saturates, never wraps to 1.
  ai_->tuningParameter = [](int32_t entry, int32_t* out) {
    if (entry != 12) return false;
    *out = INT32_MAX;
    return true;
  };
  ASSERT_TRUE(CreateGameSingleton(GAME_SINGLETON_BATTLE_SETUP));
  GetBattleSetup()->params.battleType = 0;
  GroupTypeRow& type = GetBattleTables().groupTypes[kResultsType];
  type.words[kGroupTypeLevel] = 2;
  type.words[kGroupTypeValueB] = INT32_MAX;
  Record(kResultsOwnGroup).reserveCount = INT32_MAX;
  EXPECT_EQ(EvaluateGroupMatchup(kResultsOwnGroup, kResultsEnemyGroup), UINT32_MAX);
  EXPECT_EQ(EvaluateObjectDamage(kResultsOwnGroup, 5), UINT32_MAX);
  ReleaseGameSingleton(GAME_SINGLETON_BATTLE_SETUP);
}

TEST_F(GroupResultsTest, AnAttackingArmysOfficerGradesItsDamage) {
  ASSERT_TRUE(AllocateCharacterTable());
  ASSERT_TRUE(AllocateOfficerTable());
  Fakes().objectHitPoints = 100.0f;
  // Without a parameter file every band threshold is 0: the officer is of
  // the top band and keeps 70 % of a matchup, 50 % against an object.
  GetCharacterRecord(GetCharacterTable(), 40)->officer = 12;
  GetCharacterRecord(GetCharacterTable(), 41)->officer = 2103;  // no officer
  struct Case {
    const char* name;
    int32_t row;
    uint32_t matchup;
    uint32_t object;
  };
  const Case cases[] = {
      {"no row", -1, 100u, 10u},
      {"a row naming no officer", 41, 100u, 10u},
      {"an officer", 40, 70u, 5u},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    battle_->armies[kResultsOwnArmy].masterRow = c.row;
    EXPECT_EQ(EvaluateGroupMatchup(kResultsOwnGroup, kResultsEnemyGroup), c.matchup);
    EXPECT_EQ(EvaluateObjectDamage(kResultsOwnGroup, 5), c.object);
  }
  // The defending army's officer plays no part.
  battle_->armies[kResultsOwnArmy].masterRow = -1;
  battle_->armies[kResultsEnemyArmy].masterRow = 40;
  EXPECT_EQ(EvaluateGroupMatchup(kResultsOwnGroup, kResultsEnemyGroup), 100u);
  battle_->armies[kResultsEnemyArmy].masterRow = -1;
  ReleaseOfficerTable();
  ReleaseCharacterTable();
}

TEST_F(GroupResultsTest, TheDefenderFactorIsTwoForArmiesOf142To181AndTenElsewhere) {
  for (const auto& [army, expected] : {std::pair{150, 20u}, std::pair{100, 100u}}) {
    ActivateArmy(army, 1, 1, 2000.0f, 1500.0f);
    battle_->armies[army].fightLevel = 2;
    battle_->groups[kResultsEnemyGroup].army = army;
    EXPECT_EQ(EvaluateGroupMatchup(kResultsOwnGroup, kResultsEnemyGroup), expected) << army;
  }
}

TEST_F(GroupResultsTest, ARunningStratagemMakesTheCurrentGroupImmuneOrKeepsItsLeader) {
  GetGameModeState()->frameCounter.store(100);
  battle_->armies[kResultsEnemyArmy].stratagemTimers[0] = 200;
  Fakes().effectStratagem = StratagemOfArmyTimer(0);
  Fakes().effect = AiStratagemEffect{3, {0, 0, 0}};
  EXPECT_TRUE(CanArmyAssist(kResultsEnemyArmy, 3));
  EXPECT_FALSE(CanArmyAssist(kResultsEnemyArmy, 25));
  EXPECT_FALSE(CanArmyAssist(kResultsOwnArmy, 3));
  EXPECT_FALSE(CanArmyAssist(kBattleNoArmy, 3));
  EXPECT_EQ(EvaluateGroupMatchup(kResultsOwnGroup, kResultsEnemyGroup), 0u);
  // Effect 3 keeps the current group's leader at 1 instead of 0.
  Record(kResultsEnemyGroup).leaderFactor = 5;
  ApplyGroupDamage(kResultsOwnGroup, kResultsEnemyGroup, 100000);
  EXPECT_EQ(Record(kResultsEnemyGroup).leaderFactor, 1);
  EXPECT_NE(Record(kResultsEnemyGroup).occupiedMask & 0x1u, 0u);
  // Once the timer has run out the leader falls.
  GetGameModeState()->frameCounter.store(200);
  EXPECT_FALSE(CanArmyAssist(kResultsEnemyArmy, 3));
  ApplyGroupDamage(kResultsOwnGroup, kResultsEnemyGroup, 100000);
  EXPECT_EQ(Record(kResultsEnemyGroup).leaderFactor, 0);
  EXPECT_EQ(Record(kResultsEnemyGroup).occupiedMask & 0x1u, 0u);
}

// ------------------------------------------------------------- damage

TEST_F(GroupResultsTest, TheLeaderAndTroopsShareTheDamageByTheStrengthValue) {
  // S = 300, leader unfielded: the leader takes 1000/1300 of it, the troops
  // 300/1300.
  BattleGroupRecord& b = Record(kResultsEnemyGroup);
  b.strength = b.strengthMax = 3000;
  ApplyGroupDamage(kResultsOwnGroup, kResultsEnemyGroup, 130);
  EXPECT_GE(b.leaderFactor, 1000 - 100);
  EXPECT_LE(b.leaderFactor, 1000 - 99);
  EXPECT_GE(b.strength, 3000 - 30);
  EXPECT_LE(b.strength, 3000 - 29);
  // With the leader on the field it takes nothing; the troops' share stays.
  b.boundMask = 0x1;
  const int32_t leaderBefore = b.leaderFactor;
  const int32_t before = b.strength;
  ApplyGroupDamage(kResultsOwnGroup, kResultsEnemyGroup, 130);
  EXPECT_EQ(b.leaderFactor, leaderBefore);
  EXPECT_LE(before - b.strength, 30);
  EXPECT_GE(before - b.strength, 29);
  // A damage of 0 changes no strength.
  const int32_t leader = b.leaderFactor;
  const int32_t pool = b.strength;
  ApplyGroupDamage(kResultsOwnGroup, kResultsEnemyGroup, 0);
  EXPECT_EQ(b.leaderFactor, leader);
  EXPECT_EQ(b.strength, pool);
}

TEST_F(GroupResultsTest, TheLeadersFloors) {
  BattleGroupRecord& b = Record(kResultsEnemyGroup);
  // Flag bit 3: never below 666 from above it; untouched at or below it.
  b.flags = 0x8;
  b.leaderFactor = 700;
  ApplyGroupDamage(kResultsOwnGroup, kResultsEnemyGroup, 131);
  EXPECT_EQ(b.leaderFactor, 666);
  b.leaderFactor = 600;
  ApplyGroupDamage(kResultsOwnGroup, kResultsEnemyGroup, 131);
  EXPECT_EQ(b.leaderFactor, 600);
  b.flags = 0;
  // Side 0's leading army's current group with p = 60 keeps 500.
  BattleGroupRecord& own = Record(kResultsOwnGroup);
  battle_->sides[0].keyArmies[0] = kResultsOwnArmy;
  battle_->sides[0].troops = 60;
  battle_->referenceStrength = 40;
  own.leaderFactor = 520;
  for (int32_t i = 0; i < 3; ++i) ApplyGroupDamage(kResultsEnemyGroup, kResultsOwnGroup, 5000);
  EXPECT_EQ(own.leaderFactor, 500);
  // p = 20 keeps 200; p below 20 keeps nothing.
  battle_->sides[0].troops = 20;
  battle_->referenceStrength = 80;
  ApplyGroupDamage(kResultsEnemyGroup, kResultsOwnGroup, 5000);
  EXPECT_EQ(own.leaderFactor, 200);
  battle_->sides[0].troops = 10;
  ApplyGroupDamage(kResultsEnemyGroup, kResultsOwnGroup, 5000);
  EXPECT_EQ(own.leaderFactor, 0);
}

TEST_F(GroupResultsTest, ACurrentGroupWhoseArmyIndexIsOutOfRangeGetsNoLeaderFloor) {
  // The group AI still names the group as its army's current one, but the
  // group record's army index reads as none: no side floor applies.
  BattleGroupRecord& own = Record(kResultsOwnGroup);
  battle_->sides[0].keyArmies[0] = kResultsOwnArmy;
  battle_->sides[0].troops = 60;
  battle_->referenceStrength = 40;
  own.army = kBattleNoArmy;
  own.leaderFactor = 520;
  ApplyGroupDamage(kResultsEnemyGroup, kResultsOwnGroup, 5000);
  EXPECT_EQ(own.leaderFactor, 0);
}

// ------------------------------------------------------------- losses

TEST_F(GroupResultsTest, TroopDamageRemovesMembersByTheStrengthDeficit) {
  // M 11, S 1000: 100 a member; 10 members and 750 left after 250 damage:
  // two members go.
  GetBattleTables().groupTypes[kResultsType].words[kGroupTypeValueA] = 1000;
  BattleGroupRecord& b = Record(kResultsEnemyGroup);
  b.strength = 750;
  RemoveMembersByStrength(kResultsEnemyGroup, 250);
  EXPECT_EQ(b.reserveCount, 8);
  EXPECT_EQ(b.unitCount, 9);
  EXPECT_EQ(std::popcount(b.occupiedMask & ~0x1u), 8);
  EXPECT_NE(b.occupiedMask & 0x1u, 0u);  // never the leader
  // Less missing than one member: nothing.
  b.strength = 790;
  RemoveMembersByStrength(kResultsEnemyGroup, 10);
  EXPECT_EQ(b.reserveCount, 8);
  // An empty pool takes every member; with nobody present the group is
  // spent, its AI record inactive, and the army (all groups spent) retired.
  b.strength = 0;
  b.unitCount = 8;
  RemoveMembersByStrength(kResultsEnemyGroup, 0);
  EXPECT_EQ(b.reserveCount, 0);
  EXPECT_EQ(b.unitCount, 0);
  EXPECT_NE(b.flags & kGroupEmpty, 0);
  EXPECT_EQ(Ai(kResultsEnemyGroup).flags & kGroupAiActive, 0u);
  EXPECT_NE(battle_->armies[kResultsEnemyArmy].flags & 0x4u, 0u);
  EXPECT_EQ(sim_->armies[kResultsEnemyArmy].flags & kArmyAiActive, 0u);
  EXPECT_EQ(Fakes().releasedArmy, kResultsEnemyArmy);
}

TEST_F(GroupResultsTest, TopAndRandomRemovalTakeOnlyUnfieldedMembers) {
  BattleGroupRecord& b = Record(kResultsEnemyGroup);
  b.boundMask = 0x0F0;  // slots 4..7 are on the field
  int32_t left = RemoveTopMembers(kResultsEnemyGroup, 3);
  left = RemoveRandomMembers(kResultsEnemyGroup, left);
  EXPECT_EQ(left, 0);
  EXPECT_EQ(b.occupiedMask & 0x0F1u, 0x0F1u);
  EXPECT_EQ(std::popcount(b.occupiedMask), 11 - 3);
  // Random removal takes them all when asked for all.
  EXPECT_EQ(RemoveRandomMembers(kResultsEnemyGroup, 20), 20 - 3);
  EXPECT_EQ(b.occupiedMask, 0x0F1u);
  EXPECT_EQ(RemoveTopMembers(kResultsEnemyGroup, 0), 0);
}

TEST_F(GroupResultsTest, AnArmyWithOneGroupLeftIsNotRetiredAndAKeepingArmyNeverSpends) {
  AddGroup(kResultsEnemyArmy, 21);
  battle_->groups[21].unitCount = 3;
  BattleGroupRecord& b = Record(kResultsEnemyGroup);
  b.unitCount = 0;
  StepGroupAfterLoss(kResultsEnemyGroup);
  EXPECT_NE(b.flags & kGroupEmpty, 0);
  EXPECT_EQ(battle_->armies[kResultsEnemyArmy].flags & 0x4u, 0u);
  // Second flag 0x100 keeps its groups.
  BattleGroupRecord& own = Record(kResultsOwnGroup);
  own.unitCount = 0;
  battle_->armies[kResultsOwnArmy].flagsB |= 0x100u;
  StepGroupAfterLoss(kResultsOwnGroup);
  EXPECT_EQ(own.flags & kGroupEmpty, 0);
  // While game-mode flag 4 is set no army retires.
  GetGameModeState()->flagsA.store(0x4);
  RetireArmy(kResultsOwnArmy);
  EXPECT_EQ(battle_->armies[kResultsOwnArmy].flags & 0x4u, 0u);
}

TEST_F(GroupResultsTest, AHeldBackArmysGroupDropsItsUnfieldedMembersAtItsContactStep) {
  battle_->armies[kResultsOwnArmy].flags |= 0x2u;
  BattleGroupRecord& g = Record(kResultsOwnGroup);
  g.boundMask = 0x6;  // slots 1 and 2 on the field
  g.unitCount = 11;
  AtPhaseOf(kResultsOwnGroup);
  EXPECT_EQ(ResolveGroupContact(kResultsOwnGroup, 1), 0);
  EXPECT_EQ(g.occupiedMask, 0x6u);
  EXPECT_EQ(g.unitCount, 2);
  EXPECT_EQ(g.reserveCount, 2);
  EXPECT_EQ(g.strength, 0);
  EXPECT_EQ(g.flags & kGroupEmpty, 0);
}

// ----------------------------------------------------------- contacts

TEST_F(GroupResultsTest, AnEngagedGroupFightsOnlyAtItsPhaseAndWithinReach) {
  GroupAiRecord& own = Ai(kResultsOwnGroup);
  own.contactCode = kGroupContactEngaged;
  own.engagedGroup = &Ai(kResultsEnemyGroup);
  battle_->armies[kResultsEnemyArmy].fightLevel = 3;
  sim_->tick = 121;  // not group 10's phase
  EXPECT_EQ(ResolveGroupContact(kResultsOwnGroup, 1), 0);
  EXPECT_EQ(Record(kResultsEnemyGroup).leaderFactor, 1000);
  AtPhaseOf(kResultsOwnGroup);
  EXPECT_EQ(ResolveGroupContact(kResultsOwnGroup, 1), 1);
  EXPECT_LT(Record(kResultsEnemyGroup).leaderFactor, 1000);
  EXPECT_EQ(battle_->armies[kResultsEnemyArmy].highestOpponent, 2);
  // Out of reach (1000), of a friendly side, or without unfielded members:
  // no fight.
  Record(kResultsEnemyGroup).position[0] = 2600.0f;
  EXPECT_FALSE(CanFightGroup(kResultsOwnGroup, kResultsEnemyGroup));
  Record(kResultsEnemyGroup).position[0] = 2000.0f;
  EXPECT_TRUE(CanFightGroup(kResultsOwnGroup, kResultsEnemyGroup));
  battle_->sides[0].relationMask = 0;
  EXPECT_FALSE(CanFightGroup(kResultsOwnGroup, kResultsEnemyGroup));
  battle_->sides[0].relationMask = 0x2;
  Record(kResultsEnemyGroup).reserveCount = 0;
  Record(kResultsEnemyGroup).boundMask = 0x1;
  EXPECT_FALSE(CanFightGroup(kResultsOwnGroup, kResultsEnemyGroup));
  // An anchored army's group and a player's group do not act.
  Record(kResultsEnemyGroup).reserveCount = 10;
  Record(kResultsEnemyGroup).boundMask = 0;
  battle_->armies[kResultsOwnArmy].flagsB = 0x40002u;
  EXPECT_EQ(ResolveGroupContact(kResultsOwnGroup, 1), 0);
  battle_->armies[kResultsOwnArmy].flagsB = 0;
  services_->isPlayerGroup = [](int32_t group) { return group == kResultsOwnGroup; };
  EXPECT_EQ(ResolveGroupContact(kResultsOwnGroup, 1), 0);
}

TEST_F(GroupResultsTest, AGroupAttacksAnEnemyBattleObjectUntilItIsGone) {
  GroupAiRecord& own = Ai(kResultsOwnGroup);
  own.contactCode = kGroupContactObject;
  own.targetBattleObject = 5;
  own.flags |= kGroupAiAttackingObject;
  Fakes().objectHitPoints = 100.0f;
  AtPhaseOf(kResultsOwnGroup);
  EXPECT_EQ(ResolveGroupContact(kResultsOwnGroup, 1), 1);
  EXPECT_LT(Fakes().objectHitPoints, 100.0f);
  EXPECT_EQ(own.targetBattleObject, 5);
  // An attack worth nothing still marks the object as not hit this time:
  // its previous hit points catch up with the present ones.
  Fakes().objectHasGimmick = false;
  Fakes().objectPreviousHitPoints = 100.0f;
  Fakes().objectHitPoints = 60.0f;
  EXPECT_TRUE(AttackTargetObject(kResultsOwnGroup));
  EXPECT_EQ(Fakes().objectHitPoints, 60.0f);
  EXPECT_EQ(Fakes().objectPreviousHitPoints, 60.0f);
  EXPECT_EQ(own.targetBattleObject, 5);
  Fakes().objectHasGimmick = true;
  Fakes().objectHitPoints = 1.0f;
  EXPECT_TRUE(AttackTargetObject(kResultsOwnGroup));
  EXPECT_EQ(Fakes().objectSide, 2);
  EXPECT_EQ(own.targetBattleObject, kGroupAiNoBattleObject);
  EXPECT_EQ(own.flags & kGroupAiAttackingObject, 0u);
  // An own-side object (or none) is dropped without an attack.
  Fakes().objectSide = 0;
  Fakes().objectHitPoints = 100.0f;
  own.targetBattleObject = 5;
  EXPECT_FALSE(AttackTargetObject(kResultsOwnGroup));
  EXPECT_EQ(Fakes().objectHitPoints, 100.0f);
  EXPECT_EQ(own.targetBattleObject, kGroupAiNoBattleObject);
}

TEST_F(GroupResultsTest, AnAccompanyingGroupHandsItsUnfieldedMembersToTheEscortWithin200) {
  constexpr int32_t kFollowed = 105;
  ActivateArmy(kFollowed, 0, 1);
  GroupAiRecord& own = Ai(kResultsOwnGroup);
  own.contactCode = kGroupContactArrived;
  sim_->armies[kResultsOwnArmy].state = 10;
  sim_->armies[kResultsOwnArmy].stateTargetArmy = kFollowed;
  BattleGroupRecord& g = Record(kResultsOwnGroup);
  g.occupiedMask = 0xB;
  g.boundMask = 0x1;  // slots 1 and 3 unfielded
  const EscortRecord& escort = sim_->escorts.records[kFollowed - 100];
  battle_->armies[kFollowed].position[0] = 1500.0f + 250.0f;
  battle_->armies[kFollowed].position[2] = 1500.0f;
  AtPhaseOf(kResultsOwnGroup);
  EXPECT_EQ(ResolveGroupContact(kResultsOwnGroup, 1), 1);
  for (const EscortSlot& slot : escort.slots) EXPECT_EQ(slot.group, kBattleNoGroup);
  battle_->armies[kFollowed].position[0] = 1500.0f + 150.0f;
  EXPECT_EQ(ResolveGroupContact(kResultsOwnGroup, 1), 1);
  EXPECT_EQ(escort.slots[3].group, kResultsOwnGroup);
  EXPECT_EQ(escort.slots[3].value, 1);
  EXPECT_EQ(escort.slots[3].unit, kBattleNoUnit);
  EXPECT_EQ(escort.slots[2].group, kResultsOwnGroup);
  EXPECT_EQ(escort.slots[2].value, 3);
  EXPECT_EQ(escort.slots[1].group, kBattleNoGroup);
  // Handed over again: the same slots, no new ones.
  EXPECT_TRUE(CheckEscortArrival(kResultsOwnGroup));
  EXPECT_EQ(escort.slots[1].group, kBattleNoGroup);
  // The army retiring in state 10 restarts the escort it accompanied.
  RetireArmy(kResultsOwnArmy);
  EXPECT_EQ(escort.kind, 1);
  EXPECT_EQ(escort.slots[3].group, kBattleNoGroup);
}

// ----------------------------------------------------------- movement

TEST(GroupMovementHelpersTest, SpeedFactorAndTurnToward) {
  EXPECT_FLOAT_EQ(SpeedFactor(100, 0), 1.0f);
  EXPECT_FLOAT_EQ(SpeedFactor(100, 1), 0.5f);
  EXPECT_FLOAT_EQ(SpeedFactor(150, 0), 1.5f);
  EXPECT_FLOAT_EQ(SpeedFactor(150, 1), 0.75f);
  EXPECT_FLOAT_EQ(SpeedFactor(40, 0), 0.4f);
  EXPECT_FLOAT_EQ(SpeedFactor(250, 0), 1.5f);
  EXPECT_FLOAT_EQ(SpeedFactor(0, 1), 0.0f);
  EXPECT_FLOAT_EQ(TurnToward(0.0f, 3.0f), kResultsPi / 2.0f);
  EXPECT_FLOAT_EQ(TurnToward(3.0f, -3.0f), -3.0f);
  EXPECT_FLOAT_EQ(TurnToward(0.5f, 0.2f), 0.2f);
  EXPECT_FLOAT_EQ(TurnToward(0.0f, -2.0f), -kResultsPi / 2.0f);
}

TEST_F(GroupResultsTest, AGroupMarchesASecondsTravelTowardItsStepPointAtItsPhase) {
  GroupAiRecord& own = Ai(kResultsOwnGroup);
  BattleGroupRecord& g = Record(kResultsOwnGroup);
  own.stepPoint = ResultsAt(11500.0f, 1500.0f);
  own.stepNode = 2;
  own.flags |= kGroupAiMoving;
  sim_->tick = 121;
  ApplyGroupMovement(kResultsOwnGroup, 0, 1);
  EXPECT_FLOAT_EQ(g.position[0], 1500.0f);
  AtPhaseOf(kResultsOwnGroup);
  ApplyGroupMovement(kResultsOwnGroup, 0, 1);
  EXPECT_FLOAT_EQ(g.position[0], 2100.0f);
  EXPECT_FLOAT_EQ(g.position[2], 1500.0f);
  EXPECT_EQ(g.node, 1);
  EXPECT_FLOAT_EQ(g.heading, kResultsPi / 2.0f);
  // Slowed by a contact this second: half the way.
  ApplyGroupMovement(kResultsOwnGroup, 1, 1);
  EXPECT_FLOAT_EQ(g.position[0], 2400.0f);
  // The last step ends on the step point, in the step node.
  g.position[0] = 11000.0f;
  g.node = 2;
  ApplyGroupMovement(kResultsOwnGroup, 0, 1);
  EXPECT_FLOAT_EQ(g.position[0], 11500.0f);
  EXPECT_EQ(g.node, 2);
  // At the step point it only turns toward its move target heading.
  own.moveTargetHeading = 0.25f;
  ApplyGroupMovement(kResultsOwnGroup, 0, 1);
  EXPECT_FLOAT_EQ(g.position[0], 11500.0f);
  EXPECT_FLOAT_EQ(g.heading, 0.25f);
  // An anchored army's group stays.
  own.stepPoint = ResultsAt(15000.0f, 1500.0f);
  battle_->armies[kResultsOwnArmy].flagsB = 0x40002u;
  ApplyGroupMovement(kResultsOwnGroup, 0, 1);
  EXPECT_FLOAT_EQ(g.position[0], 11500.0f);
}

TEST_F(GroupResultsTest, AStepLeavingBothNodesStraysInsideTheGroupsNode) {
  GroupAiRecord& own = Ai(kResultsOwnGroup);
  BattleGroupRecord& g = Record(kResultsOwnGroup);
  g.position[0] = 9700.0f;
  own.stepPoint = ResultsAt(25000.0f, 1500.0f);
  own.stepNode = 3;
  own.flags |= kGroupAiMoving;
  AtPhaseOf(kResultsOwnGroup);
  ApplyGroupMovement(kResultsOwnGroup, 0, 1);
  EXPECT_EQ(g.node, 1);
  EXPECT_LT(g.position[0], 10000.0f);
  EXPECT_LE(std::hypot(g.position[0] - 9700.0f, g.position[2] - 1500.0f), 2000.0f);
}

TEST_F(GroupResultsTest, AGroupLedByAUnitFollowsItEveryStep) {
  BattleGroupRecord& g = Record(kResultsOwnGroup);
  GroupAiRecord& own = Ai(kResultsOwnGroup);
  g.boundMask = 0x1;
  g.unit = 3;
  UnitRuntimeRecord* unit = GetUnitRuntimeRecord(3);
  ASSERT_NE(unit, nullptr);
  unit->position = hxgl::S_VECTOR4{14200.0f, 35.0f, 1300.0f, 1.0f};
  unit->node = 2;
  unit->heading = 0.5f;
  own.flags |= kGroupAiMoving;
  own.contactCode = kGroupContactEngaged;
  own.position = ResultsAt(14100.0f, 1300.0f);
  own.node = 2;
  sim_->tick = 121;  // not its phase: the follow does not wait for it
  ApplyGroupMovement(kResultsOwnGroup, 0, 1);
  EXPECT_FLOAT_EQ(g.position[0], 14200.0f);
  EXPECT_FLOAT_EQ(g.position[1], 0.0f);
  EXPECT_EQ(g.node, 2);
  EXPECT_FLOAT_EQ(g.heading, 0.5f);
  EXPECT_EQ(own.flags & kGroupAiMoving, 0u);
  EXPECT_EQ(own.contactCode, kGroupContactNone);
  EXPECT_FLOAT_EQ(own.stepPoint.x, 14100.0f);
  EXPECT_EQ(own.stepNode, 2);
}

TEST_F(GroupResultsTest, ScatterAndPlacementKeepTheNodeAndMoveTheCurrentGroupsArmy) {
  GroupAiRecord& own = Ai(kResultsOwnGroup);
  BattleGroupRecord& g = Record(kResultsOwnGroup);
  own.flags |= kGroupAiNoPlacement;
  AtPhaseOf(kResultsOwnGroup);
  ApplyGroupMovement(kResultsOwnGroup, 0, 1);
  EXPECT_EQ(own.flags & kGroupAiNoPlacement, 0u);
  EXPECT_EQ(g.node, 1);
  EXPECT_LT(g.position[0], 10000.0f);
  EXPECT_LE(std::hypot(g.position[0] - 1500.0f, g.position[2] - 1500.0f), 3000.0f);
  EXPECT_FLOAT_EQ(battle_->armies[kResultsOwnArmy].position[0], g.position[0]);
  // A node above 127 is written as 127.
  PlaceGroupAt(kResultsOwnGroup, 200, ResultsAt(500.0f, 500.0f));
  EXPECT_EQ(g.node, 127);
  SetGroupPlacement(kResultsOwnGroup, 300, ResultsAt(500.0f, 500.0f), 0.0f);
  EXPECT_EQ(g.node, 127);
  // A point in no node: the centre back after ten tries.
  const hxgl::S_VECTOR4 centre = ResultsAt(60000.0f, 60000.0f);
  const hxgl::S_VECTOR4 point = RandomPointInNode(1, centre, 500.0f);
  EXPECT_FLOAT_EQ(point.x, centre.x);
  EXPECT_FLOAT_EQ(point.z, centre.z);
}

// Stage surface 4: anchored at (14500, 20, 1500) on node 2's ground (route
// state 5), of stage object 0, with word 7; a fixed surface (kind 2) unless
// a test makes it move.
struct SurfaceFakes {
  int32_t under = 4;  // the surface under every point of node 2's cells
  int32_t kind = 2;
  hxgl::S_VECTOR4 anchor{14500.0f, 20.0f, 1500.0f, 1.0f};
  int32_t exitCalls = 0;
};
SurfaceFakes& Surfaces() {
  static SurfaceFakes fakes;
  return fakes;
}

class GroupSurfaceTest : public GroupResultsTest {
 protected:
  void SetUp() override {
    GroupResultsTest::SetUp();
    Surfaces() = SurfaceFakes{};
    battle_->routeNodes[2].state = 5;
    GetGameModeState()->flagsA.store(0x4000u);
    services_->surfaceUnder = [](const hxgl::S_VECTOR4& p) {
      return p.x >= 10000.0f && p.x < 20000.0f ? Surfaces().under : int32_t{999};
    };
    services_->surfaceKind = [](int32_t surface) { return surface == 4 ? Surfaces().kind : int32_t{-1}; };
    services_->surfaceAnchor = [](int32_t surface, hxgl::S_VECTOR4* out) {
      if (surface != 4) return false;
      *out = Surfaces().anchor;
      return true;
    };
    services_->surfaceWord = [](int32_t surface) { return surface == 4 ? int32_t{7} : int32_t{0}; };
    services_->surfaceObject = [](int32_t surface) { return surface == 4 ? int32_t{0} : int32_t{-1}; };
    ai_->findExitPoint = [](const hxgl::S_VECTOR4&, int32_t, hxgl::S_VECTOR4* point, int32_t* area) {
      ++Surfaces().exitCalls;
      *point = ResultsAt(25500.0f, 1500.0f);
      *area = 3;
      return true;
    };
  }
  // Group 10 standing on node 2's ground at `x`.
  void OnSurfaceGround(float x) {
    BattleGroupRecord& g = Record(kResultsOwnGroup);
    g.position[0] = x;
    g.node = 2;
    Ai(kResultsOwnGroup).position = ResultsAt(x, 1500.0f);
    Ai(kResultsOwnGroup).node = 2;
    Ai(kResultsOwnGroup).stepNode = 2;
  }
};

TEST_F(GroupSurfaceTest, TheAnchorNamesItsCellsAreaOnlyWhileTheGameModeKeepsSurfaces) {
  hxgl::S_VECTOR4 point{};
  int32_t word = -1;
  int32_t area = -1;
  EXPECT_EQ(GetSurfaceAnchor(&point, &word, &area, 4), 1);
  EXPECT_FLOAT_EQ(point.x, 14500.0f);
  EXPECT_FLOAT_EQ(point.y, 20.0f);
  EXPECT_EQ(word, 7);
  EXPECT_EQ(area, 2);
  // An anchor off the world is kept on its edge.
  Surfaces().anchor = hxgl::S_VECTOR4{-50.0f, 0.0f, 1500.0f, 1.0f};
  EXPECT_EQ(GetSurfaceAnchor(&point, &word, &area, 4), 1);
  EXPECT_FLOAT_EQ(point.x, 0.0f);
  EXPECT_EQ(area, 1);
  // No such surface, or surfaces off: none.
  for (const bool off : {false, true}) {
    SCOPED_TRACE(off ? "surfaces off" : "no surface");
    if (off) GetGameModeState()->flagsA.store(0);
    EXPECT_EQ(GetSurfaceAnchor(&point, &word, &area, off ? 4 : 5), 0);
    EXPECT_FLOAT_EQ(point.x, 0.0f);
    EXPECT_FLOAT_EQ(point.w, 1.0f);
    EXPECT_EQ(word, 0);
    EXPECT_EQ(area, 128);
  }
}

TEST_F(GroupSurfaceTest, AGroupOnSurfaceGroundIsBoundAndLetGoAfterThirtyMisses) {
  GroupAiRecord& own = Ai(kResultsOwnGroup);
  OnSurfaceGround(14600.0f);
  UpdateGroupSurface(kResultsOwnGroup);
  EXPECT_EQ(own.surface, 4);
  EXPECT_EQ(own.surfaceMissCounter, 0);
  EXPECT_FLOAT_EQ(own.sixthPoint.x, 100.0f);
  EXPECT_FLOAT_EQ(own.sixthPoint.y, -20.0f);
  EXPECT_FLOAT_EQ(own.sixthPoint.z, 0.0f);
  // The surface slides away: 30 checks keep it, the next lets go and the
  // stranded group leaves by the exit point.
  Surfaces().under = 999;
  for (int32_t check = 1; check <= 30; ++check) {
    UpdateGroupSurface(kResultsOwnGroup);
    ASSERT_EQ(own.surface, 4) << check;
    ASSERT_EQ(own.surfaceMissCounter, check);
  }
  EXPECT_EQ(Surfaces().exitCalls, 0);
  UpdateGroupSurface(kResultsOwnGroup);
  EXPECT_EQ(own.surface, kGroupAiNoSurface);
  EXPECT_FLOAT_EQ(own.sixthPoint.x, 0.0f);
  EXPECT_FLOAT_EQ(own.sixthPoint.w, 1.0f);
  EXPECT_EQ(Surfaces().exitCalls, 1);
  EXPECT_EQ(Record(kResultsOwnGroup).node, 3);
  EXPECT_FLOAT_EQ(Record(kResultsOwnGroup).position[0], 25500.0f);
}

TEST_F(GroupSurfaceTest, OffSurfaceGroundTheGroupIsFreedAndOnlyAStrandedUnledOneIsMoved) {
  GroupAiRecord& own = Ai(kResultsOwnGroup);
  // On ordinary ground (node 1): the binding is dropped, nothing moves.
  own.surface = 4;
  own.surfaceMissCounter = 12;
  own.sixthPoint = ResultsAt(5.0f, 5.0f);
  UpdateGroupSurface(kResultsOwnGroup);
  EXPECT_EQ(own.surface, kGroupAiNoSurface);
  EXPECT_EQ(own.surfaceMissCounter, 0);
  EXPECT_FLOAT_EQ(own.sixthPoint.x, 0.0f);
  EXPECT_EQ(Surfaces().exitCalls, 0);
  // A group led by a unit is never moved out, stranded or not.
  OnSurfaceGround(14600.0f);
  Surfaces().under = 999;
  own.surfaceMissCounter = 30;
  Record(kResultsOwnGroup).boundMask = 0x1;
  UpdateGroupSurface(kResultsOwnGroup);
  EXPECT_EQ(own.surface, kGroupAiNoSurface);
  EXPECT_EQ(Surfaces().exitCalls, 0);
  EXPECT_EQ(Record(kResultsOwnGroup).node, 2);
  // Without the game mode's surfaces nothing is looked at.
  Record(kResultsOwnGroup).boundMask = 0;
  own.surface = 4;
  GetGameModeState()->flagsA.store(0);
  UpdateGroupSurface(kResultsOwnGroup);
  EXPECT_EQ(own.surface, 4);
}

TEST_F(GroupSurfaceTest, ABoundGroupRidesAtItsOffsetFromTheAnchor) {
  GroupAiRecord& own = Ai(kResultsOwnGroup);
  BattleGroupRecord& g = Record(kResultsOwnGroup);
  OnSurfaceGround(14600.0f);
  own.surface = 4;
  own.sixthPoint = hxgl::S_VECTOR4{100.0f, 0.0f, -200.0f, 1.0f};
  own.heading = 0.75f;
  own.flags |= kGroupAiMoving;
  own.stepPoint = ResultsAt(18000.0f, 1500.0f);
  // The surface moved by 1000: the ride jumps more than 250 and the AI
  // step starts again.
  Surfaces().anchor = hxgl::S_VECTOR4{15500.0f, 20.0f, 1500.0f, 1.0f};
  AtPhaseOf(kResultsOwnGroup);
  ApplyGroupMovement(kResultsOwnGroup, 0, 1);
  EXPECT_FLOAT_EQ(g.position[0], 15600.0f);
  EXPECT_FLOAT_EQ(g.position[1], 0.0f);
  EXPECT_FLOAT_EQ(g.position[2], 1300.0f);
  EXPECT_EQ(g.node, 2);
  EXPECT_FLOAT_EQ(g.heading, 0.75f);
  EXPECT_EQ(own.flags & kGroupAiMoving, 0u);
  EXPECT_FLOAT_EQ(own.stepPoint.x, 14600.0f);
  // An offset that leaves the anchor's area: the group stands on the
  // anchor.
  own.sixthPoint = hxgl::S_VECTOR4{-6000.0f, 0.0f, 0.0f, 1.0f};
  RideSurface(kResultsOwnGroup, 4, 1);
  EXPECT_FLOAT_EQ(g.position[0], 15500.0f);
  EXPECT_FLOAT_EQ(g.position[2], 1500.0f);
}

TEST_F(GroupSurfaceTest, AStationaryArmysGroupStillRidesItsSurface) {
  GroupAiRecord& own = Ai(kResultsOwnGroup);
  OnSurfaceGround(14600.0f);
  own.surface = 4;
  own.sixthPoint = hxgl::S_VECTOR4{100.0f, 0.0f, 0.0f, 1.0f};
  ASSERT_NE(own.army, nullptr);
  own.army->flags |= 0x1000u;  // stationary
  Surfaces().anchor = hxgl::S_VECTOR4{14700.0f, 20.0f, 1500.0f, 1.0f};
  ApplyGroupMovement(kResultsOwnGroup, 0, 1);
  EXPECT_FLOAT_EQ(Record(kResultsOwnGroup).position[0], 14800.0f);
}

TEST_F(GroupSurfaceTest, OnAMovingSurfaceTheGroupMarchesAtItsPhaseWhileTheStepStaysOnTheObject) {
  GroupAiRecord& own = Ai(kResultsOwnGroup);
  BattleGroupRecord& g = Record(kResultsOwnGroup);
  Surfaces().kind = 1;
  OnSurfaceGround(14600.0f);
  own.surface = 4;
  own.sixthPoint = hxgl::S_VECTOR4{100.0f, 0.0f, 0.0f, 1.0f};
  own.flags |= kGroupAiMoving;
  own.stepPoint = ResultsAt(18000.0f, 1500.0f);
  AtPhaseOf(kResultsOwnGroup);
  RideSurface(kResultsOwnGroup, 4, 1);
  EXPECT_FLOAT_EQ(g.position[0], 15200.0f);  // 600 a second
  EXPECT_EQ(own.flags & kGroupAiMoving, kGroupAiMoving);
  // Off its phase it rides along.
  sim_->tick += 1;
  RideSurface(kResultsOwnGroup, 4, 1);
  EXPECT_FLOAT_EQ(g.position[0], 14600.0f);
  // At two ticks a frame the neighbour's phase counts too.
  sim_->tick = static_cast<uint32_t>((kResultsOwnGroup ^ 1) % 60);
  g.position[0] = 14600.0f;
  RideSurface(kResultsOwnGroup, 4, 2);
  EXPECT_FLOAT_EQ(g.position[0], 15200.0f);
}

TEST_F(GroupResultsTest, AGroupOnAnUnusableNodeIsMovedToTheNearestAreaOrTheOrigin) {
  BattleGroupRecord& g = Record(kResultsOwnGroup);
  GroupAiRecord& own = Ai(kResultsOwnGroup);
  g.node = 0;
  g.position[0] = 45000.0f;
  own.contactCode = kGroupContactEngaged;
  ai_->findAreaPointNear = [](const hxgl::S_VECTOR4& position, hxgl::S_VECTOR4* out) {
    if (position.x != 45000.0f) return false;
    *out = hxgl::S_VECTOR4{5500.0f, 0.0f, 1500.0f, 1.0f};
    return true;
  };
  sim_->tick = 121;  // recovery does not wait for the group's phase
  ApplyGroupMovement(kResultsOwnGroup, 0, 1);
  EXPECT_FLOAT_EQ(g.position[0], 5500.0f);
  EXPECT_EQ(g.node, 1);
  EXPECT_FLOAT_EQ(battle_->armies[kResultsOwnArmy].position[0], 5500.0f);
  EXPECT_EQ(own.contactCode, kGroupContactNone);
  // No usable area anywhere near: the origin.
  g.node = 0;
  g.position[0] = 46000.0f;
  ApplyGroupMovement(kResultsOwnGroup, 0, 1);
  EXPECT_FLOAT_EQ(g.position[0], 0.0f);
  EXPECT_FLOAT_EQ(g.position[2], 0.0f);
  EXPECT_EQ(g.node, 1);
}

// ------------------------------------------------------ none and the step

TEST_F(GroupResultsTest, OutOfRangeIndicesReadAsNone) {
  for (int32_t group : {-1, kBattleNoGroup, 700}) {
    EXPECT_EQ(ResolveGroupContact(group, 1), 0);
    ApplyGroupMovement(group, 1, 1);
    StepGroupAfterLoss(group);
    DropAbsentMembersQuiet(group);
    EXPECT_EQ(RemoveTopMembers(group, 2), 2);
    EXPECT_EQ(EvaluateGroupMatchup(group, kResultsEnemyGroup), 0u);
    EXPECT_EQ(EvaluateGroupMatchup(kResultsOwnGroup, group), 0u);
    EXPECT_EQ(EvaluateObjectDamage(group, 5), 0u);
    EXPECT_FALSE(CanFightGroup(kResultsOwnGroup, group));
  }
  RetireArmy(kBattleNoArmy);
  EXPECT_EQ(EvaluateObjectDamage(kResultsOwnGroup, 40), 0u);
  EXPECT_FALSE(IsArmyStratagemTimerRunning(kResultsOwnArmy, kArmyStratagemTimers));
  EXPECT_EQ(StratagemOfArmyTimer(25), -1);
  EXPECT_EQ(StratagemOfArmyTimer(24), 75);
}

TEST_F(GroupResultsTest, OneWorkerStepPublishesFightsAndMarchesUnlessSuspended) {
  auto work = std::make_unique<SortGroupUnitWork>();
  SortGroupUnitWork* before = GetSortGroupUnitWork();
  SetSortGroupUnitWork(work.get());
  GroupAiRecord& own = Ai(kResultsOwnGroup);
  own.contactCode = kGroupContactEngaged;
  own.engagedGroup = &Ai(kResultsEnemyGroup);
  own.stepPoint = ResultsAt(1500.0f, 5000.0f);
  own.flags |= kGroupAiMoving;
  AtPhaseOf(kResultsOwnGroup);
  GetGameModeState()->flagsA.store(0x100000);
  UpdateGroupResults(1);
  EXPECT_EQ(Record(kResultsEnemyGroup).leaderFactor, 1000);
  EXPECT_FLOAT_EQ(Record(kResultsOwnGroup).position[2], 1500.0f);
  GetGameModeState()->flagsA.store(0);
  UpdateGroupResults(1);
  EXPECT_NE(work->groups[kResultsOwnGroup].slotState & kSortGroupOnField, 0);
  EXPECT_LT(Record(kResultsEnemyGroup).leaderFactor, 1000);
  // It fought this second: the march is slowed to 300.
  EXPECT_FLOAT_EQ(Record(kResultsOwnGroup).position[2], 1800.0f);
  // The army follows its current group.
  EXPECT_FLOAT_EQ(battle_->armies[kResultsOwnArmy].position[2], 1800.0f);
  SetSortGroupUnitWork(before);
}

}  // namespace

namespace {

struct LeaderLossCall {
  int32_t group = -1;
  int32_t defeater = -1;
  bool quiet = false;
  int32_t calls = 0;
};

LeaderLossCall& LeaderLossCalls() {
  static LeaderLossCall call;
  return call;
}

// A group whose leader factor has fallen to 0 loses its leader and is
// handed, quietly, to the battle's defeat handling with its attacker.
TEST_F(GroupResultsTest, ALostLeaderHandsTheGroupToTheBattlesDefeatHandling) {
  LeaderLossCalls() = LeaderLossCall{};
  ai_->handleGroupDefeat = [](int32_t group, int32_t defeater, bool quiet) {
    LeaderLossCalls() = LeaderLossCall{group, defeater, quiet, LeaderLossCalls().calls + 1};
  };
  BattleGroupRecord& b = Record(kResultsEnemyGroup);
  b.leaderFactor = 0;
  ResolveLeaderLoss(kResultsEnemyGroup, kResultsOwnGroup);
  EXPECT_EQ(LeaderLossCalls().calls, 1);
  EXPECT_EQ(LeaderLossCalls().group, kResultsEnemyGroup);
  EXPECT_EQ(LeaderLossCalls().defeater, kResultsOwnGroup);
  EXPECT_TRUE(LeaderLossCalls().quiet);
  // A group that keeps a leader factor hands nothing on.
  b.leaderFactor = 10;
  ResolveLeaderLoss(kResultsEnemyGroup, kResultsOwnGroup);
  EXPECT_EQ(LeaderLossCalls().calls, 1);
}

}  // namespace
