// What a beaten officer's army does next, over a small battle: army 3 of
// side 1 (set-up entry 3) leads with group 10 at (10000, 0, 10000), its
// leader unit 20 in slot 0; side 0 lists army 7, whose group 40 holds
// player 0's unit 5. The revive cost is 2 points, the respawn delay 5 s.

#include "game/battle/scene/unit_defeat.h"

#include <gtest/gtest.h>

#include <climits>
#include <vector>

#include "engine/core/shared_random.h"
#include "game/actor/collision/act_collide_damage.h"
#include "game/battle/mode/battle_values.h"
#include "game/battle/scene/army_task.h"
#include "game/battle/sim/defeat_statistics.h"
#include "tests/support/scoped_battle_data.h"

namespace {

// A small battle is built in memory, one officer or player is made to fall, and the records are
// compared with what the rules expect. The fixture fills the battle block and the player block and
// hands both to a UnitDefeatScope. Its replaced operations answer from an OfficerTrace and write
// down what they were asked. A test first sets record fields or trace answers, then calls the
// decision, the respawn or the whole unit defeat, and finally reads both the records and the
// trace. Two further groups check the flag bytes and the defeated officer list without the
// fixture.
constexpr int32_t kBeatenArmy = 3;
constexpr int32_t kBeatenGroup = 10;
constexpr int32_t kBeatenLeader = 20;
constexpr int32_t kRivalArmy = 7;
constexpr int32_t kRivalGroup = 40;
constexpr int32_t kRivalPlayerUnit = 5;
constexpr int32_t kRivalHomeBase = 4;

// What the defeat asked of the world outside the records.
struct OfficerTrace {
  // Indexed by parameter word. Values are in thousandths, so 2000 is a cost of 2 points and 5000 a
  // delay of 5 seconds.
  int32_t params[100] = {};
  uint32_t tick = 1000;
  std::vector<int32_t> objectives;  // army * 10 + state
  bool enemyAssists = false;
  // The AI's answer is tried first; with kBattleNoBase here, routeBase decides instead.
  int32_t aiBase = kBattleNoBase;
  int32_t routeBase = kBattleNoBase;
  std::vector<int32_t> routeNodes;
  RetreatSettings settings;
  bool retreatSwitch = false;
  bool reserve = false;
  std::vector<int32_t> respawned;
  hxgl::S_VECTOR4 respawnAt{};
  std::vector<int32_t> defeated;
  std::vector<int32_t> statArmies;
  // Holds copies, so the bytes can still be read after the defeat call has returned.
  std::vector<DefeatFlagRecord> statFlags;
  int32_t nullStats = 0;
};
// The operations are lambdas without captures, so they reach the running test's trace through this
// pointer. SetUp must set it before any operation runs, and TearDown clears it because the trace
// dies with its fixture.
OfficerTrace* g_officer = nullptr;

// The shared generator's next value mod m, replayed on a copy of its seed.
uint32_t ReplayDraw(uint32_t* seed, uint32_t m) {
  *seed = *seed * 1103515245u + 12345u;
  // The product wraps modulo 2^32 and the shift keeps the high 16 bits, so m must not be 0. From
  // seed 12345 the first value is 54236, which modulo 3 gives 2; the next is 42756, which gives 0.
  // The seed is advanced in place so that the caller can compare it with the generator's own.
  return (*seed >> 16) % m;
}

// googletest builds a new fixture for each test, so records changed in one test do not reach the
// next. Cases looped over inside one test do share the fixture and must reset what they depend on.
class OfficerDefeatTest : public ::testing::Test {
 protected:
  void SetUp() override {
    g_officer = &trace_;
    trace_.params[kParamReviveCost] = 2000;
    trace_.params[kParamRespawnDelay] = 5000;
    // 1000 is a spread of 1 second, which leaves nothing to choose, so by default no random value
    // is drawn.
    trace_.params[kParamRespawnSpread] = 1000;
    scope_.block = data_.get();
    scope_.players = &players_;
    scope_.ops.battleParameter = [](int32_t word) { return g_officer->params[word]; };
    scope_.ops.tickCounter = [] { return g_officer->tick; };
    scope_.ops.settleArmyObjective = [](int32_t army, int32_t state) {
      g_officer->objectives.push_back(army * 10 + state);
    };
    scope_.ops.canArmyAssist = [](int32_t, int32_t kind) { return kind == kRoutAssistKind && g_officer->enemyAssists; };
    scope_.ops.aiWithdrawBase = [](int32_t) { return g_officer->aiBase; };
    // The node is recorded so that a test can tell which group's node was asked about, and whether
    // a route was asked for at all.
    scope_.ops.nearestBaseByRoute = [](int32_t node) {
      g_officer->routeNodes.push_back(node);
      return g_officer->routeBase;
    };
    scope_.ops.retreatSettings = [](int32_t) { return g_officer->settings; };
    scope_.ops.retreatSwitch = [] { return g_officer->retreatSwitch; };
    scope_.ops.sideHasReserve = [](int32_t) { return g_officer->reserve; };
    scope_.ops.requestPlayerRespawn = [](int32_t player, const hxgl::S_VECTOR4& at) {
      g_officer->respawned.push_back(player);
      g_officer->respawnAt = at;
    };
    scope_.ops.postPlayerDefeated = [](int32_t player) { g_officer->defeated.push_back(player); };
    // A null pointer means a kill without a record. It is counted apart from the copied flags,
    // while the army is noted in both cases.
    scope_.ops.recordDefeatStatistics = [](int32_t army, const DefeatFlagRecord* flags) {
      g_officer->statArmies.push_back(army);
      if (flags != nullptr) {
        g_officer->statFlags.push_back(*flags);
      } else {
        ++g_officer->nullStats;
      }
    };

    // The armies stand 40000 apart on both axes, far outside the 2000 within which an enemy can
    // rout, so a rout needs a test to move the rival closer.
    MakeArmy(kBeatenArmy, 1, kBeatenGroup, 10000.0f);
    MakeArmy(kRivalArmy, 0, kRivalGroup, 50000.0f);
    data_->groups[kBeatenGroup].node = 17;
    data_->groups[kBeatenGroup].masterRow = 60;
    data_->units[kBeatenLeader].index = kBeatenLeader;
    data_->units[kBeatenLeader].group = kBeatenGroup;
    data_->units[kBeatenLeader].side = 1;
    data_->units[kBeatenLeader].word30 = 0;
    data_->units[kRivalPlayerUnit].index = kRivalPlayerUnit;
    data_->units[kRivalPlayerUnit].group = kRivalGroup;
    data_->units[kRivalPlayerUnit].side = 0;
    data_->sides[1].regularArmies.Add(kBeatenArmy);
    data_->sides[0].regularArmies.Add(kRivalArmy);
    // Each mask holds the bit of the other side's number: 0x2 is bit 1 for side 1, and 0x1 is bit
    // 0 for side 0.
    data_->sides[0].relationMask = 0x2u;
    data_->sides[1].relationMask = 0x1u;
    data_->sides[0].homeBase = kRivalHomeBase;
    data_->bases[kRivalHomeBase].position[0] = 3000.0f;
    data_->bases[kRivalHomeBase].position[1] = 50.0f;
    data_->bases[kRivalHomeBase].position[2] = 4000.0f;
    Entry().revivePoints = 3;
    Entry().reviveCap = 5;
    players_.playerCount = 1;
    players_.players[0].unit = kRivalPlayerUnit;
    players_.players[0].side = 0;
    players_.players[0].army = kRivalArmy;
    players_.players[0].group = kRivalGroup;
  }
  void TearDown() override { g_officer = nullptr; }

  // Army and group must name each other, since HandleOfficerDefeat is given only a group and has
  // to find the army from it.
  void MakeArmy(int32_t a, int32_t side, int32_t g, float at) {
    BattleArmyRecord& army = data_->armies[a];
    army.index = a;
    army.side = side;
    army.group = g;
    army.groupList[0] = g;
    army.groupCount = 1;
    army.position[0] = army.position[2] = at;
    // Only low army numbers own a set-up entry. Army 125, used below, has none, and without this
    // check the write would run past the table.
    if (a < kBattleSideSetupEntries) data_->sideSetup[a].army = a;
    BattleGroupRecord& group = data_->groups[g];
    group.index = g;
    group.army = a;
    group.position[0] = group.position[2] = at;
  }
  SideSetupEntry& Entry() { return data_->sideSetup[kBeatenArmy]; }

  // Members are destroyed in reverse order, so scope_, which points at the block and the players,
  // goes before them. Keep it declared after both.
  ScopedBattleData data_;
  BattlePlayerBlock players_;
  OfficerTrace trace_;
  UnitDefeatScope scope_;
};

// The revive points decide whether the army comes back; the respawn pays
// the cost and is due after the delay and the two draws of the spread.
TEST_F(OfficerDefeatTest, RespawnPaysTheReviveCostAndIsDueAfterTheDelay) {
  struct Case {
    const char* name;
    int32_t points;
    int32_t cap;
    int32_t cost;
    int32_t spread;
    bool scheduled;
    int32_t pointsAfter;
  };
  // The cost is taken before the cap is applied: 9 points less 2 are 7, cut to 4, whereas cutting
  // first would leave 2. An army that cannot pay loses its remainder, so 1 point becomes 0. In the
  // last case a cost of -2000000 points would carry the sum past INT32_MAX unless it is limited.
  const Case cases[] = {
      {"points 3, cap 5, cost 2 leave 1", 3, 5, 2000, 1000, true, 1},
      {"points 1 below cost 2", 1, 5, 2000, 1000, false, 0},
      {"points exactly the cost", 2, 5, 2000, 1000, true, 0},
      {"points over a lowered cap are cut to it", 9, 4, 2000, 1000, true, 4},
      {"a spread of 3 seconds draws twice", 3, 5, 2000, 3000, true, 1},
      {"no points never come back, even at cost 0", 0, 5, 0, 1000, false, 0},
      // A negative cost from the parameter table with the most points a
      // resumed battle may carry: the sum stops at the cap.
      {"a negative cost gains no more than the cap", INT32_MAX - 1, INT32_MAX, -2000000000, 1000, true, INT32_MAX},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Entry().revivePoints = c.points;
    Entry().reviveCap = c.cap;
    Entry().respawnTick = 0;
    trace_.params[kParamReviveCost] = c.cost;
    trace_.params[kParamRespawnSpread] = c.spread;
    // The generator and the replayed copy start from the same seed, so both the due tick and the
    // number of draws can be predicted.
    SetRandomSeed(12345u);
    uint32_t seed = 12345u;
    const uint32_t m = static_cast<uint32_t>(c.spread / 1000);
    uint32_t extra = 0;
    // Each draw adds 0..m-1 seconds. With a spread of 3 the draws are 2 and 0, so extra is 2.
    if (m >= 2) {
      extra = ReplayDraw(&seed, m);
      extra += ReplayDraw(&seed, m);
    }
    EXPECT_EQ(ScheduleArmyRespawn(scope_, kBeatenArmy, kBeatenGroup, kRivalGroup), c.scheduled);
    EXPECT_EQ(Entry().revivePoints, c.pointsAfter);
    if (c.scheduled) {
      // A second is 60 ticks. Without extra the army is due at 1000 + 5 * 60 = 1300, and with 2
      // extra seconds at 1420.
      EXPECT_EQ(Entry().respawnTick, 1000u + (5u + extra) * 60u);
      EXPECT_EQ(GetRandomSeed(), seed);  // no draw beyond the spread's two
    } else {
      EXPECT_EQ(Entry().respawnTick, 0u);
    }
  }
}

TEST_F(OfficerDefeatTest, ArmiesWithoutASetUpEntryAreNotScheduledAndRetreatToMode0) {
  constexpr int32_t kLateArmy = 125;
  MakeArmy(kLateArmy, 1, 90, 10000.0f);
  // Starting from a mode other than the expected one shows which of the two calls changes it.
  data_->armies[kLateArmy].retreatMode = kRetreatFlee;
  EXPECT_FALSE(ScheduleArmyRespawn(scope_, kLateArmy, 90, kRivalGroup));
  EXPECT_EQ(data_->armies[kLateArmy].retreatMode, kRetreatFlee);  // refused before any decision
  HandleOfficerDefeat(scope_, 90, kRivalGroup);
  EXPECT_EQ(data_->armies[kLateArmy].retreatMode, kRetreatToBase);
  EXPECT_TRUE(trace_.objectives.empty());
  // Out-of-range groups and armies change nothing.
  HandleOfficerDefeat(scope_, -1, kRivalGroup);
  // kBattleGroups is the first index past the groups, so both ends of the range are tried.
  HandleOfficerDefeat(scope_, kBattleGroups, kRivalGroup);
  EXPECT_FALSE(ScheduleArmyRespawn(scope_, -1, kBeatenGroup, kRivalGroup));
}

// What the army does after its officer's fall, by its points, its side's
// settings and the enemies at hand.
TEST_F(OfficerDefeatTest, BeatenOfficersArmyWithdrawsIsRoutedRetreatsOrFlees) {
  struct Case {
    const char* name;
    int32_t points;
    uint32_t flagsB;
    bool keyArmy;
    // The distance runs over both axes. From 10000, an enemy at 11000 is about 1414 away and
    // within 2000; one at 11500 is about 2121 away and outside it.
    float enemyAt;  // the enemy army's x and z
    bool assists;
    // As the cases use them, the three values are keep, stay and the side's minimum, in that
    // order.
    RetreatSettings settings;
    bool otherArmyRouted;  // a second army of side 1 whose entry is in mode 2
    bool retreatSwitch;
    int32_t chance62;
    int32_t mode;
    int32_t pointsAfter;
    int32_t target;
  };
  // Withdrawing leaves the 3 points alone, because the cost is charged by ScheduleArmyRespawn and
  // not by this decision. Each of the other modes gives the points up and ends without a target
  // base.
  const Case cases[] = {
      {"points left: withdraw to the AI's base", 3, 0, false, 50000, false, {}, false, false, 0, kRetreatToBase, 3, 6},
      {"a key army withdraws without a base", 3, 0, true, 50000, false, {}, false, false, 0, kRetreatToBase, 3,
       kBattleNoBase},
      {"never withdraws: retreats", 3, kArmyNeverWithdraws, false, 50000, false, {}, false, false, 0, kRetreatAway, 0,
       kBattleNoBase},
      {"no points: retreats", 1, 0, false, 50000, false, {}, false, false, 0, kRetreatAway, 0, kBattleNoBase},
      {"an enemy at hand routs it", 3, 0, false, 11000, true, {}, false, false, 0, kRetreatRouted, 0, kBattleNoBase},
      {"an enemy just past 2000 does not", 3, 0, false, 11500, true, {}, false, false, 0, kRetreatToBase, 3, 6},
      {"an enemy that cannot take the fight does not", 3, 0, false, 11000, false, {}, false, false, 0,
       kRetreatToBase, 3, 6},
      {"keep bars the rout", 3, 0, false, 11000, true, {true, false, 0}, false, false, 0, kRetreatToBase, 3, 6},
      {"a routed ally bars the rout", 3, 0, false, 11000, true, {}, true, false, 0, kRetreatToBase, 3, 6},
      {"the side's minimum reached: retreats", 3, 0, false, 50000, false, {false, false, 1}, false, false, 0,
       kRetreatAway, 0, kBattleNoBase},
      {"the retreat switch at a sure chance: flees", 1, 0, false, 50000, false, {}, false, true, 100000, kRetreatFlee,
       0, kBattleNoBase},
      {"the retreat switch at no chance: retreats", 1, 0, false, 50000, false, {}, false, true, 0, kRetreatAway, 0,
       kBattleNoBase},
      {"stay overrides the switch", 1, 0, false, 50000, false, {false, true, 0}, false, true, 100000, kRetreatAway, 0,
       kBattleNoBase},
  };
  constexpr int32_t kBeatenAlly = 5;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Entry().revivePoints = c.points;
    // Values no case expects as a mode are put in first, so that a result left by the previous
    // case cannot pass for this one's.
    Entry().retreatMode = -1;
    Entry().target = kBattleNoBase;
    data_->armies[kBeatenArmy].retreatMode = -1;
    data_->armies[kBeatenArmy].flagsB = c.flagsB;
    data_->sides[1].keyArmies[0] = c.keyArmy ? kBeatenArmy : kBattleNoArmy;
    data_->armies[kRivalArmy].position[0] = data_->armies[kRivalArmy].position[2] = c.enemyAt;
    trace_.enemyAssists = c.assists;
    trace_.settings = c.settings;
    trace_.aiBase = 6;
    // Drops the ally that an earlier case may have added to the side's list.
    data_->sides[1].regularArmies.count = 1;
    if (c.otherArmyRouted) {
      data_->sides[1].regularArmies.Add(kBeatenAlly);
      data_->sideSetup[kBeatenAlly].retreatMode = kRetreatRouted;
    }
    trace_.retreatSwitch = c.retreatSwitch;
    // 100000 is 100 percent. Only a sure chance and no chance are used, so the outcome does not
    // hang on the random seed.
    trace_.params[kParamRetreatChance] = c.chance62;
    HandleOfficerDefeat(scope_, kBeatenGroup, kRivalGroup);
    EXPECT_EQ(data_->armies[kBeatenArmy].retreatMode, c.mode);
    // The mode is kept twice, in the army record and in its set-up entry, and the two must agree.
    EXPECT_EQ(Entry().retreatMode, c.mode);
    EXPECT_EQ(Entry().revivePoints, c.pointsAfter);
    EXPECT_EQ(Entry().target, c.target);
  }
}

TEST_F(OfficerDefeatTest, WithdrawalFallsBackOnTheBaseNearestByRouteToTheCurrentGroup) {
  trace_.aiBase = kBattleNoBase;
  trace_.routeBase = 11;
  HandleOfficerDefeat(scope_, kBeatenGroup, kRivalGroup);
  // Exactly one question, for node 17, where the fixture put the beaten group.
  EXPECT_EQ(trace_.routeNodes, std::vector<int32_t>{17});
  EXPECT_EQ(Entry().target, 11);
  // A group on no node asks no route and gets no base.
  trace_.routeNodes.clear();
  data_->groups[kBeatenGroup].node = kBattleNoRouteNode;
  // An old target shows that the missing base is really written and not just left as it was.
  Entry().target = 3;
  HandleOfficerDefeat(scope_, kBeatenGroup, kRivalGroup);
  EXPECT_TRUE(trace_.routeNodes.empty());
  EXPECT_EQ(Entry().target, kBattleNoBase);
}

TEST_F(OfficerDefeatTest, TheArmysClaimedBasesAreGivenBackAndItsObjectiveSettled) {
  // Slots 0 and 3 are used, so a release that stopped after the first slot would leave base 8
  // claimed. The held base is kept outside the slots and has to be released as well.
  Entry().baseSlots[0] = 2;
  Entry().baseSlots[3] = 8;
  Entry().heldBase = 9;
  for (int32_t b : {2, 8, 9}) {
    data_->bases[b].holderArmy = kBeatenArmy;
    data_->bases[b].holderTick = 400;
  }
  HandleOfficerDefeat(scope_, kBeatenGroup, kRivalGroup);
  for (int32_t b : {2, 8, 9}) {
    EXPECT_EQ(data_->bases[b].holderArmy, kBattleNoArmy) << b;
    EXPECT_EQ(data_->bases[b].holderTick, -1) << b;
  }
  for (uint8_t slot : Entry().baseSlots) EXPECT_EQ(slot, kBattleNoBase);
  EXPECT_EQ(Entry().heldBase, kBattleNoBase);

  // The objective's state tells a player's army (flagsB 0x100) apart; an
  // army already out settles none.
  data_->armies[kRivalArmy].flagsB = kArmyExcluded;
  HandleOfficerDefeat(scope_, kBeatenGroup, kRivalGroup);
  // A defeat with no winning group settles as an ordinary one, not as one by a player.
  HandleOfficerDefeat(scope_, kBeatenGroup, kBattleNoGroup);
  data_->armies[kBeatenArmy].flags |= kArmyFlagOut;
  HandleOfficerDefeat(scope_, kBeatenGroup, kRivalGroup);
  // The first entry comes from the call at the top of the test. Five calls would be wrong to
  // expect here: the fourth, made with the army already out, adds nothing.
  EXPECT_EQ(trace_.objectives, (std::vector<int32_t>{kBeatenArmy * 10 + kObjectiveBeaten,
                                                     kBeatenArmy * 10 + kObjectiveBeatenByPlayer,
                                                     kBeatenArmy * 10 + kObjectiveBeaten}));
}

TEST_F(OfficerDefeatTest, ASideWithAReserveCountsItsRetreatsUpToTheCap) {
  // Without points the army cannot withdraw, so each call below ends in a retreat.
  Entry().revivePoints = 0;
  HandleOfficerDefeat(scope_, kBeatenGroup, kRivalGroup);
  EXPECT_EQ(data_->retreatCount, 0);
  trace_.reserve = true;
  HandleOfficerDefeat(scope_, kBeatenGroup, kRivalGroup);
  EXPECT_EQ(data_->retreatCount, 1);
  // At the cap a further retreat must leave the count as it is.
  data_->retreatCount = kKillCountCap;
  HandleOfficerDefeat(scope_, kBeatenGroup, kRivalGroup);
  EXPECT_EQ(data_->retreatCount, kKillCountCap);
}

// A player's fall: its army's points bring it back at its side's home base;
// without them, or in battles 40..119, the player is beaten.
TEST_F(OfficerDefeatTest, AFallenPlayerRespawnsAtHomeWhileItsArmyHasPoints) {
  // Static because the lambda captures nothing. Its value outlives a case, so each one assigns it
  // anew.
  static int32_t battle = -1;
  scope_.ops.battleNumber = [] { return battle; };
  struct Case {
    const char* name;
    int32_t points;
    int32_t battle;
    bool respawned;
  };
  const Case cases[] = {
      {"points left", 3, -1, true},
      {"no points", 1, -1, false},
      {"battle 50 with points left", 3, 50, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    battle = c.battle;
    players_.players[0].unitFell = 0;
    trace_.respawned.clear();
    trace_.defeated.clear();
    // The fallen unit is the player's, so the points that matter are those of army 7 and not of
    // army 3.
    data_->sideSetup[kRivalArmy].revivePoints = c.points;
    data_->sideSetup[kRivalArmy].reviveCap = 5;
    ASSERT_TRUE(HandleUnitDefeat(scope_, kRivalPlayerUnit, kBeatenLeader, nullptr, false));
    // Exactly one of the two outcomes is reported for each fall, never both and never neither.
    EXPECT_EQ(trace_.respawned.size(), c.respawned ? 1u : 0u);
    EXPECT_EQ(trace_.defeated.size(), c.respawned ? 0u : 1u);
    if (c.respawned) {
      EXPECT_EQ(trace_.respawnAt.x, 3000.0f);
      EXPECT_EQ(trace_.respawnAt.y, 50.0f);
      EXPECT_EQ(trace_.respawnAt.z, 4000.0f);
      EXPECT_EQ(trace_.respawnAt.w, 1.0f);
    }
  }
  // The player's army went through its officer's decision (the player's
  // army holds its points: it withdraws).
  EXPECT_EQ(data_->armies[kRivalArmy].retreatMode, kRetreatToBase);
}

// The kill record's bytes reach the statistics at their places; byte 27
// marks a beaten officer of a counted kind.
TEST(DefeatFlagsTest, EachKillRecordByteLandsAtItsPlace) {
  struct Case {
    // A pointer to member lets one loop set a different byte of a fresh record in each case.
    uint8_t DamageKillRecord::*field;
    int32_t byte;
  };
  const Case cases[] = {
      {&DamageKillRecord::victimSpecial, 1},     {&DamageKillRecord::attackClass7, 3},
      {&DamageKillRecord::attackClass3, 5},      {&DamageKillRecord::victimMotionBit12, 6},
      {&DamageKillRecord::victimRiding, 15},     {&DamageKillRecord::attackClass2, 17},
      {&DamageKillRecord::victimState54, 21},    {&DamageKillRecord::chainAttack, 22},
      {&DamageKillRecord::victimTest300, 23},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.byte);
    DamageKillRecord info;
    info.*c.field = 1;
    const DefeatFlagRecord flags = DefeatFlagsOf(info, false);
    // All bytes are compared, so a value that lands in a wrong place or in two places fails too.
    for (int32_t b = 0; b < kDefeatFlagBytes; ++b) EXPECT_EQ(flags.bytes[b], b == c.byte ? 1 : 0) << b;
  }
  const DefeatFlagRecord officer = DefeatFlagsOf(DamageKillRecord{}, true);
  EXPECT_EQ(officer.bytes[kDefeatOfficerKindByte], 1);
  // The relation word is no flag byte.
  EXPECT_EQ(officer.bytes[8], 0);
}

TEST_F(OfficerDefeatTest, APlayersKillIsCountedInTheStatisticsWithItsRecord) {
  DamageKillRecord info;
  info.chainAttack = 1;
  ASSERT_TRUE(HandleUnitDefeat(scope_, kBeatenLeader, kRivalPlayerUnit, &info, true));
  ASSERT_EQ(trace_.statFlags.size(), 1u);
  EXPECT_EQ(trace_.statFlags[0].bytes[22], 1);
  EXPECT_EQ(trace_.statArmies, std::vector<int32_t>{kBeatenArmy});
  // A kill without a record is counted as none; one by no player is not.
  data_->units[kBeatenLeader].flags = 0;
  ASSERT_TRUE(HandleUnitDefeat(scope_, kBeatenLeader, kRivalPlayerUnit, nullptr, true));
  EXPECT_EQ(trace_.nullStats, 1);
  data_->units[kBeatenLeader].flags = 0;
  ASSERT_TRUE(HandleUnitDefeat(scope_, kBeatenLeader, kBattleNoUnit, &info, true));
  // Two armies are noted for three falls, as the one without a killer adds none.
  EXPECT_EQ(trace_.statArmies.size(), 2u);
}

// A beaten officer is listed once for the player; its first fall as its
// army's leader counts a leader defeat; one player sees the camera view.
TEST_F(OfficerDefeatTest, ABeatenOfficerIsListedOnceAndShownToALonePlayer) {
  static std::vector<int32_t> shown;
  // The list is static and would otherwise keep entries when the test is repeated in one process.
  shown.clear();
  scope_.ops.requestDefeatCamera = [](int32_t unit) { shown.push_back(unit); };
  data_->units[kBeatenLeader].masterRow = 60;
  data_->armies[kBeatenArmy].flagsB = kArmyListRegular;
  BattlePlayerRecord& player = players_.players[0];
  player.trophies[1] = 7;
  ASSERT_TRUE(HandleUnitDefeat(scope_, kBeatenLeader, kRivalPlayerUnit, nullptr, true));
  data_->units[kBeatenLeader].flags = 0;
  ASSERT_TRUE(HandleUnitDefeat(scope_, kBeatenLeader, kRivalPlayerUnit, nullptr, true));
  // Both falls count as kills, but master row 60 is listed once and the leader's defeat is counted
  // once.
  EXPECT_EQ(player.officerKills, 2);
  EXPECT_EQ(player.defeatedOfficerCount, 1);
  EXPECT_EQ(player.defeatedOfficers[0], 60);
  EXPECT_EQ(player.leaderDefeats, 1);
  // The 7 placed in slot 1 has moved to slot 0 after the two falls.
  EXPECT_EQ(player.trophies[0], 7);
  EXPECT_EQ(shown, (std::vector<int32_t>{kBeatenLeader, kBeatenLeader}));
  // With two players nobody is shown it.
  players_.playerCount = 2;
  data_->units[kBeatenLeader].flags = 0;
  ASSERT_TRUE(HandleUnitDefeat(scope_, kBeatenLeader, kRivalPlayerUnit, nullptr, true));
  EXPECT_EQ(shown.size(), 2u);
}

TEST(DefeatedOfficerListTest, RowsAreListedOnceUntilTheListIsFull) {
  BattlePlayerRecord record;
  // Row 0 is a real row, so it must be accepted on a fresh record and refused only the second
  // time.
  EXPECT_TRUE(AddDefeatedOfficer(&record, 0));
  EXPECT_FALSE(AddDefeatedOfficer(&record, 0));
  EXPECT_FALSE(AddDefeatedOfficer(&record, -1));
  EXPECT_FALSE(AddDefeatedOfficer(&record, kLastDefeatedOfficerRow + 1));
  EXPECT_FALSE(AddDefeatedOfficer(nullptr, 5));
  for (int32_t row = 1; row < kPlayerDefeatedOfficerCapacity; ++row) EXPECT_TRUE(AddDefeatedOfficer(&record, row));
  // Refused because the list is full and not for its number: the higher row 2001 is accepted
  // below.
  EXPECT_FALSE(AddDefeatedOfficer(&record, 2000));
  EXPECT_EQ(record.defeatedOfficerCount, kPlayerDefeatedOfficerCapacity);
  // A damaged count reads within the list.
  record.defeatedOfficerCount = 1000;
  EXPECT_FALSE(AddDefeatedOfficer(&record, 2001));
  // A negative count is read as 0, so the row is added as the first and the count becomes 1.
  record.defeatedOfficerCount = -4;
  EXPECT_TRUE(AddDefeatedOfficer(&record, 2001));
  EXPECT_EQ(record.defeatedOfficerCount, 1);
}

}  // namespace
