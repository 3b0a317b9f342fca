// The small battle services of the damage code: the players' officer
// abilities (which numbers a side holds, the amounts and rates the ability
// table gives them) and the battle statistics' hit records.

#include <gtest/gtest.h>

#include <cstring>
#include <utility>
#include <vector>

#include "game/actor/collision/act_collide_damage.h"
#include "game/actor/collision/damage_amount.h"
#include "game/actor/core/actor_services.h"
#include "game/actor/core/battle_forwards.h"
#include "tests/game/actor/collision/damage_collision_fixture.h"
#include "tests/support/actor_fakes.h"

namespace {

// What the battle answers: each player slot's ability numbers (a row may
// hold codes outside 0..34) and the table's two values per entry.
struct AbilityWorld {
  int32_t codes[2][6];
  // The tables run past 34, so the fake would answer for code 35 and a refusal has to come from
  // the code under test.
  int32_t value1[40];
  int32_t value2[40];
  std::vector<std::pair<int32_t, int32_t>> hits;
  std::vector<std::pair<int32_t, int32_t>> sideRequests;  // side, request (+100 when begun)
  std::vector<int32_t> unitNotices;
};
AbilityWorld g_world;

class BattleServicesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Cleared member by member, because the struct also holds vectors, which a memset over the
    // whole would corrupt.
    std::memset(g_world.codes, 0, sizeof g_world.codes);
    std::memset(g_world.value1, 0, sizeof g_world.value1);
    std::memset(g_world.value2, 0, sizeof g_world.value2);
    g_world.hits.clear();
    g_world.sideRequests.clear();
    g_world.unitNotices.clear();
    // An empty entry is -1, not 0: ability 0 is a valid number, and a zeroed row would hold it.
    for (auto& row : g_world.codes) {
      for (int32_t& code : row) code = -1;
    }
    services_.playerAbilityCodes = [](int32_t slot, int32_t out[6]) {
      if (slot < 0 || slot > 1) return false;
      std::memcpy(out, g_world.codes[slot], sizeof g_world.codes[slot]);
      return true;
    };
    services_.abilityValue = [](int32_t code) { return code >= 0 && code < 40 ? g_world.value1[code] : 0; };
    services_.abilitySecondValue = [](int32_t code) { return code >= 0 && code < 40 ? g_world.value2[code] : 0; };
    services_.recordHitStatistics = [](int32_t killer, int32_t victim) { g_world.hits.emplace_back(killer, victim); };
    services_.sideSceneRequest = [](int32_t side, int32_t request, bool begin) {
      g_world.sideRequests.emplace_back(side, request + (begin ? 100 : 0));
    };
    services_.reportUnit = [](int32_t unit) { g_world.unitNotices.push_back(unit); };
    InstallActorServices(&services_);
  }
  // services_ is a member and dies with the fixture, so it is uninstalled first.
  void TearDown() override { InstallActorServices(nullptr); }

  ActorServices services_;
};

TEST_F(BattleServicesTest, ARowHoldsOnlyItsValidNumbers) {
  // Slot 0's row lists 35, 3, -1 and 0.
  g_world.codes[0][0] = 35;
  g_world.codes[0][1] = 3;
  // Stands behind the -1 at index 2, so the search must go on past an empty entry to find ability
  // 0.
  g_world.codes[0][3] = 0;
  g_world.codes[1][0] = 7;
  struct Case {
    int32_t side;
    int32_t ability;
    bool held;
  };
  // 35 and -1 do stand in slot 0's row and are still refused: the number's range counts as well as
  // its presence. Sides -1 and 2 have no row at all.
  const Case cases[] = {
      {0, 3, true}, {0, 0, true}, {0, 35, false}, {0, -1, false}, {0, 7, false},
      {1, 7, true}, {1, 3, false}, {2, 3, false}, {-1, 0, false}, {0, 1000, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(HasAbility(c.side, c.ability), c.held) << c.side << " " << c.ability;
  }
  EXPECT_TRUE(HasAbility0(0));
  EXPECT_FALSE(HasAbility1(0));
  EXPECT_TRUE(HasAbility3(0));
  EXPECT_FALSE(HasAbility7(0));
  EXPECT_TRUE(HasAbility7(1));
  EXPECT_FALSE(HasAbility0(1));
}

// Without the ability the amounts and the rate are 0 and the factor is a neutral 1. With it, the
// first value is the amount as it stands (250) or a percentage on top of 1 (30 gives 1.3). The
// rate takes the second value in ten-thousandths: (1 + 5000 / 10000) x 0.01 = 0.015.
TEST_F(BattleServicesTest, AmountsAndRatesNeedTheAbility) {
  g_world.value1[1] = 250;
  g_world.value2[1] = 5000;
  g_world.value1[2] = 30;
  g_world.value1[5] = 40;
  struct Case {
    const char* name;
    int32_t heldBySlot0;  // -1: nothing held
    int32_t side;
    float amount1;
    float rate1;
    float amount5;
    float factor2;
  };
  const Case cases[] = {
      {"nothing held", -1, 0, 0.0f, 0.0f, 0.0f, 1.0f},
      {"ability 1", 1, 0, 250.0f, (1.0f + 0.5f) * 0.01f, 0.0f, 1.0f},
      {"ability 2", 2, 0, 0.0f, 0.0f, 0.0f, 1.3f},
      {"ability 5", 5, 0, 0.0f, 0.0f, 40.0f, 1.0f},
      {"ability 1 asked of the other slot", 1, 1, 0.0f, 0.0f, 0.0f, 1.0f},
      {"a side that is no player", 1, 2, 0.0f, 0.0f, 0.0f, 1.0f},
  };
  for (const Case& c : cases) {
    // Each case overwrites the same entry, so the ability of the case before is no longer held.
    g_world.codes[0][2] = c.heldBySlot0;
    EXPECT_FLOAT_EQ(GetAbility1Amount(c.side), c.amount1) << c.name;
    EXPECT_FLOAT_EQ(GetAbility1Rate(c.side), c.rate1) << c.name;
    EXPECT_FLOAT_EQ(GetAbility5Amount(c.side), c.amount5) << c.name;
    EXPECT_FLOAT_EQ(GetAbility2Factor(c.side), c.factor2) << c.name;
  }
}

TEST_F(BattleServicesTest, TheValuesAreSignedSixteenBitWords) {
  g_world.codes[1][5] = 1;
  // Only the low 16 bits count, read as signed: 0xFF38 is 65336, and 65336 - 65536 = -200.
  g_world.value1[1] = 0xFF38;  // -200 as the table's word
  // Minus one whole: (1 - 10000 / 10000) x 0.01 leaves a rate of 0.
  g_world.value2[1] = -10000;
  EXPECT_FLOAT_EQ(GetAbility1Amount(1), -200.0f);
  EXPECT_FLOAT_EQ(GetAbility1Rate(1), 0.0f);
  g_world.codes[1][4] = 2;
  g_world.value1[2] = 0xFFF6;  // -10: the rider's power lowered
  EXPECT_FLOAT_EQ(GetAbility2Factor(1), 0.9f);

  int32_t value1 = 7;
  int32_t value2 = 7;
  ASSERT_TRUE(GetAbilityValues(1, 1, &value1, &value2));
  EXPECT_EQ(value1, -200);
  EXPECT_EQ(value2, -10000);
  EXPECT_TRUE(GetAbilityValues(1, 1, nullptr, nullptr));

  // The 7s mark untouched outputs: a refused call must return false and write neither value.
  value1 = value2 = 7;
  EXPECT_FALSE(GetAbilityValues(1, 35, &value1, &value2)) << "entries above 34 give none";
  EXPECT_FALSE(GetAbilityValues(0, 1, &value1, &value2)) << "not held";
  EXPECT_EQ(value1, 7);
  EXPECT_EQ(value2, 7);
}

// Units are the indices 0 to 149. A killer in that range gets a second record with the pair
// swapped, one from 150 up only the first, and a negative index on either side records nothing.
TEST_F(BattleServicesTest, AUnitKillerAlsoGetsTheReverseHitRecord) {
  using Hits = std::vector<std::pair<int32_t, int32_t>>;
  struct Case {
    int32_t killer;
    int32_t victim;
    Hits expected;
  };
  const Case cases[] = {
      {0, 12, {{0, 12}, {12, 0}}},
      {149, 3, {{149, 3}, {3, 149}}},
      {150, 3, {{150, 3}}},   // the credit of a kill without a master
      {600, 40, {{600, 40}}},  // an actor that is no unit
      {-1, 3, {}},
      {5, -1, {}},
  };
  for (const Case& c : cases) {
    g_world.hits.clear();
    RecordHitStatistics(c.killer, c.victim);
    EXPECT_EQ(g_world.hits, c.expected) << c.killer << " " << c.victim;
  }
}

TEST_F(BattleServicesTest, SideRequestsReachOnlyTheThreeScenes) {
  // Sides 0 and 2 are the ends of the accepted range, -1 and 3 lie just outside it.
  for (int32_t side : {-1, 0, 2, 3, 150}) {
    BeginSideRequest(side);
    EndSideRequest(side);
  }
  using Requests = std::vector<std::pair<int32_t, int32_t>>;
  EXPECT_EQ(g_world.sideRequests, (Requests{{0, 105}, {0, 5}, {2, 105}, {2, 5}}));
}

TEST_F(BattleServicesTest, AUnitThatLeftIsNoticedByItsIndex) {
  FakeActor actor;
  NotifyUnitLeft(&actor);  // not placed: no index yet
  NotifyUnitLeft(nullptr);
  actor.status.index = 37;
  NotifyUnitLeft(&actor);
  // Comparing the whole list also proves that the unplaced and the null actor reported nothing.
  EXPECT_EQ(g_world.unitNotices, std::vector<int32_t>{37});
}

// ------------------------------------------------ an NPC's target relation

// How the target answers the module tests.
struct RelationAnswers {
  // The cases below fill this struct by position, so the order of the fields matters.
  bool seatOpen;
  bool commandPasses;
  bool busy;
  bool relationPasses;
  // Bit 0x1 is test A and bit 0x2 is test B of the cases below.
  uint32_t facingTests;
  bool hasDriveYaw;
  float driveYaw;
};
RelationAnswers g_relation;

class TargetRelationTest : public DamageCollisionTest {
 public:
  void SetUp() override {
    DamageCollisionTest::SetUp();
    // All answers off is the state in which a free mount gets judged by angle; a case then
    // switches on what it needs.
    g_relation = {};
    services_->driverSeatOpen = [](CActDataBase*) { return g_relation.seatOpen; };
    services_->actorCommandTest = [](CActDataBase*) { return g_relation.commandPasses; };
    services_->actorActionBusy = [](CActDataBase*) { return g_relation.busy; };
    services_->sideRelationTest = [](CActDataBase*, CActDataBase*) { return g_relation.relationPasses; };
    services_->facingTests = [](CActDataBase*) { return g_relation.facingTests; };
    services_->driveNodeYaw = [](CActDataBase*, float* out) {
      *out = g_relation.driveYaw;
      return g_relation.hasDriveYaw;
    };
  }
};

// The angle w is the bearing to the mount minus its facing and its drive node yaw, wrapped into
// -pi to pi. Bit 0x04 stands for w >= 0, 0x02 for w < 0, and 0x08 is added in front, which at pi/2
// itself no longer holds. A passed facing test replaces these bits with a single one, and A goes
// before B.
TEST_F(TargetRelationTest, AFreeMountIsJudgedByWhereTheOwnActorStands) {
  DamageUnit* own = Unit(0, 0);
  DamageUnit* mount = Unit(1, 1, 46);
  ASSERT_TRUE(own && mount);
  own->position.Position = {0.0f, 0.0f, 0.0f, 1.0f};
  mount->position.Position = {0.0f, 0.0f, 10.0f, 1.0f};  // straight ahead of the own actor: bearing 0
  constexpr float kHalfPi = 1.5707964f;
  struct Case {
    const char* name;
    float facing;
    RelationAnswers answers;
    uint32_t expected;
  };
  // Wrapping can take two turns: facing 3 and yaw 6.5 give -9.5, and one turn leaves -3.22, still
  // negative and so 0x02. The second gives 3.07, hence 0x04.
  const Case cases[] = {
      {"facing away, in front", 0.0f, {}, 0x0C},
      {"w = pi/2", -kHalfPi, {}, 0x04},
      {"w = -pi/2", kHalfPi, {}, 0x02},
      {"w = -0.5, in front", 0.5f, {}, 0x0A},
      {"test A, w >= 0", 0.0f, {false, false, false, false, 0x1, false, 0.0f}, 0x20},
      {"test B, w >= 0", 0.0f, {false, false, false, false, 0x2, false, 0.0f}, 0x80},
      {"test A, w < 0", 0.5f, {false, false, false, false, 0x3, false, 0.0f}, 0x10},
      {"test B, w < 0", 0.5f, {false, false, false, false, 0x2, false, 0.0f}, 0x40},
      {"the drive node turns the mount", 0.0f, {false, false, false, false, 0, true, -kHalfPi}, 0x04},
      {"wrapped twice: -6 is 0.28", 3.0f, {false, false, false, false, 0, true, 3.0f}, 0x0C},
      {"wrapped twice: -9.5 is 3.07", 3.0f, {false, false, false, false, 0, true, 6.5f}, 0x04},
      {"busy", 0.0f, {false, false, true, false, 0, false, 0.0f}, 0},
      {"command test passes", 0.0f, {false, true, false, false, 0, false, 0.0f}, 0},
      {"relation test passes", 0.0f, {false, false, false, true, 0, false, 0.0f}, 0},
  };
  for (const Case& c : cases) {
    g_relation = c.answers;
    mount->position.Rotation.y = c.facing;
    // The entry holds an enable value, the flags, a 0 and the target's index. Bit 0x1 marks it for
    // judging and is gone from the result as well.
    NpcTargetEntry entry{1, 0x1FF, 0, 1};  // stale relation flags go
    EvaluateTargetRelation(&entry);
    EXPECT_EQ(entry.flags, c.expected) << c.name;
    EXPECT_EQ(entry.target, 1) << c.name;
  }
  // Back to the answers that gave 0x0C above, so the 0 below comes from the rider alone.
  g_relation = {};
  mount->status.rider = own;
  NpcTargetEntry ridden{1, 0x1, 0, 1};
  EvaluateTargetRelation(&ridden);
  EXPECT_EQ(ridden.flags, 0u) << "a ridden mount";
}

TEST_F(TargetRelationTest, AnEmptyMachineAndTheTargetsThatAreDropped) {
  DamageUnit* own = Unit(0, 0);
  DamageUnit* machine = Unit(2, 1, 44);
  ASSERT_TRUE(own && machine);
  g_relation.seatOpen = true;
  NpcTargetEntry entry{1, 0x1 | 0x40, 0, 2};
  EvaluateTargetRelation(&entry);
  EXPECT_EQ(entry.flags, 0x100u);
  // The entry is filled anew each time, because the evaluation rewrites its flags.
  entry = {0, 0x1, 0, 2};
  EvaluateTargetRelation(&entry);
  EXPECT_EQ(entry.flags, 0u) << "a disabled entry drives nothing";
  entry = {1, 0x1 | 0x8, 0, 900};
  EvaluateTargetRelation(&entry);
  EXPECT_EQ(entry.flags, 0u) << "no target actor";

  struct Case {
    int32_t target;
    int32_t expectedTarget;
    uint32_t expectedFlags;
  };
  // Without bit 0x1 no relation is judged and only the target's number counts. The cases at 0 to
  // 299 and at 525 and 576 lose target and flags; 300, 524 and 577 keep both, and so does an entry
  // whose target is already -1.
  const Case cases[] = {
      {0, -1, 0}, {149, -1, 0}, {150, -1, 0}, {299, -1, 0}, {525, -1, 0}, {576, -1, 0},
      {300, 300, 0x1FE}, {524, 524, 0x1FE}, {577, 577, 0x1FE}, {-1, -1, 0x1FE},
  };
  for (const Case& c : cases) {
    NpcTargetEntry kept{1, 0x1FE, 0, c.target};
    EvaluateTargetRelation(&kept);
    EXPECT_EQ(kept.target, c.expectedTarget) << c.target;
    EXPECT_EQ(kept.flags, c.expectedFlags) << c.target;
  }
  // A null entry must be accepted; the test passes by returning.
  EvaluateTargetRelation(nullptr);
}

}  // namespace
