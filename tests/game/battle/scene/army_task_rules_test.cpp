// The army and side tasks' rules that meet bases, players and the other
// owners' steps: those steps are fakes installed as the task ops, which
// record what they were asked and answer from the fixture's tables.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/shared_random.h"
#include "game/battle/mode/game_mode_state.h"
#include "game/battle/scene/army_task.h"
#include "game/battle/scene/battle_task_ops.h"
#include "game/battle/scene/side_task.h"
#include "game/battle/sim/army_deployment.h"
#include "tests/support/base_ownership_fixture.h"

namespace {

// What the fakes answer and what they saw.
struct FakeWorld {
  // Indexed by the task constant's ID; an entry no test sets answers 0.
  int32_t constants[8] = {};
  int32_t playerBase[2] = {kBattleNoBase, kBattleNoBase};
  bool canEngage = false;
  bool canApproach = false;
  bool busy = false;
  int32_t pending[2][2] = {};
  int32_t alertLevel = 0;
  int32_t alertCounter = 0;
  // With the clock at second 1 this puts the last alert 1001 seconds in the past.
  int32_t alertSecond = -1000;
  int32_t officerLevel = 0;
  bool officerFlagged = false;
  bool fiveSlots = false;
  bool leaderAlive = true;
  bool playerFree = true;
  int32_t runtimeState = 0;
  int32_t runtimeOrder = 0;
  bool mayAct = true;
  bool entryMayAdvance = false;
  bool sideTest = false;
  int32_t retreatTime = 0;
  int32_t retreatLimit = 1000;
  int32_t entryStrength = 9000;
  bool groupHasRoom = true;
  uint32_t runtimeFlags = 0;
  bool groupTest = true;
  int32_t runtimeTarget = kBattleNoArmy;
  std::vector<int32_t> allies;
  int32_t jointWaitLimit = 90;
  // Tests compare the whole list, so an extra call, a missing one or a changed order fails them
  // alike.
  std::vector<std::string> log;
};
// The fakes are lambdas without captures and cannot hold the fixture, so they reach its tables
// through this pointer. It is null outside a running test, and no fake may be called then.
FakeWorld* world = nullptr;

void Note(const std::string& s) { world->log.push_back(s); }

// Builds the table of fakes. Steps with a result answer from world, and most steps without one
// leave a line in its log. Ops not assigned here keep their default until a test sets them on
// ops_.
BattleTaskOps FakeOps() {
  BattleTaskOps ops;
  ops.constant = [](BattleTaskConstant_ID id) { return world->constants[id]; };
  ops.playerBase = [](int32_t p) { return world->playerBase[p]; };
  // Both arguments are ignored, so the answer is the same for every pair asked about, allies
  // included.
  ops.canEngage = [](int32_t, int32_t) { return world->canEngage; };
  ops.canApproach = [](int32_t, int32_t) { return world->canApproach; };
  ops.runtimeBusy = [](int32_t) { return world->busy; };
  // Writes both words into the caller's array and reports success for either player; only indices
  // 0 and 1 have an entry.
  ops.pendingWords = [](int32_t p, int32_t w[2]) {
    w[0] = world->pending[p][0];
    w[1] = world->pending[p][1];
    return true;
  };
  ops.clearPendingWords = [](int32_t p) { world->pending[p][0] = world->pending[p][1] = 0; };
  ops.alertLevel = [](int32_t) { return world->alertLevel; };
  // The new level is logged but not stored, so a later alertLevel call still answers what the test
  // set.
  ops.setAlertLevel = [](int32_t, int32_t l) { Note("level " + std::to_string(l)); };
  ops.alertCounter = [](int32_t) { return world->alertCounter; };
  ops.resetAlertCounter = [](int32_t) { Note("counter reset"); };
  ops.alertSecond = [](int32_t) { return world->alertSecond; };
  // Stored without a log line, so a case's expected log need not mention it, but each case must
  // set the second anew.
  ops.setAlertSecond = [](int32_t, int32_t s) { world->alertSecond = s; };
  ops.officerLevel = [](int32_t) { return world->officerLevel; };
  ops.officerFlagged = [](int32_t, int32_t) { return world->officerFlagged; };
  ops.inFiveSlots = [](int32_t) { return world->fiveSlots; };
  ops.leaderAlive = [](int32_t) { return world->leaderAlive; };
  ops.playerArmyFree = [](int32_t) { return world->playerFree; };
  ops.setCallSecond = [](int32_t, int32_t) { Note("call"); };
  // The entry reads kind, army, target: "event 0 5>40" is kind 0 from army 5 to army 40.
  ops.postArmyEvent = [](int32_t k, int32_t a, int32_t t) {
    Note("event " + std::to_string(k) + " " + std::to_string(a) + ">" + std::to_string(t));
  };
  // The order is kind, milliseconds, army, so "timed 28 1000 5" is kind 28 after one second for
  // army 5.
  ops.postTimedArmyEvent = [](int32_t k, int32_t ms, int32_t a) {
    Note("timed " + std::to_string(k) + " " + std::to_string(ms) + " " + std::to_string(a));
  };
  ops.postAlertEvent = [](int32_t a, int32_t l) { Note("alert " + std::to_string(a) + " " + std::to_string(l)); };
  ops.runtimeState = [](int32_t) { return world->runtimeState; };
  ops.runtimeOrder = [](int32_t) { return world->runtimeOrder; };
  ops.mayAct = [](int32_t) { return world->mayAct; };
  ops.retreatOrder = [](int32_t a) { Note("retreat " + std::to_string(a)); };
  ops.timedOrder = [](int32_t a, int32_t k, int32_t t) {
    Note("order " + std::to_string(a) + " " + std::to_string(k) + " " + std::to_string(t));
  };
  ops.entryMayAdvance = [](int32_t) { return world->entryMayAdvance; };
  ops.sideTest = [](int32_t) { return world->sideTest; };
  ops.recomputePenalty = [](int32_t) { Note("recompute"); };
  ops.retreatTime = [](int32_t) { return world->retreatTime; };
  ops.retreatLimit = [](int32_t) { return world->retreatLimit; };
  ops.entryStrength = [](int32_t) { return world->entryStrength; };
  // Written back to the table without a log line; tests read the result from retreatTime.
  ops.setRetreatTime = [](int32_t, int32_t s) { world->retreatTime = s; };
  ops.groupHasRoom = [](int32_t) { return world->groupHasRoom; };
  ops.runtimeFlags = [](int32_t) { return world->runtimeFlags; };
  ops.groupTest = [](int32_t) { return world->groupTest; };
  ops.runtimeTarget = [](int32_t) { return world->runtimeTarget; };
  // Copies the listed allies in order, at most as many as the caller's array holds, and returns
  // the number written. Entries are not filtered, so the caller meets its own army or
  // kBattleNoArmy if the test lists them.
  ops.gatherAllies = [](int32_t, int32_t, int32_t* out, int32_t most) {
    int32_t n = 0;
    for (const int32_t ally : world->allies) {
      if (n < most) out[n++] = ally;
    }
    return n;
  };
  ops.jointWaitLimit = [](int32_t) { return world->jointWaitLimit; };
  ops.setJointWait = [](int32_t a, int32_t w) { Note("joint wait " + std::to_string(a) + " " + std::to_string(w)); };
  ops.regroup = [](int32_t g, int32_t last) {
    Note("regroup " + std::to_string(g) + " " + std::to_string(last));
    return 0;
  };
  ops.reevaluateGroup = [](int32_t g) { Note("reevaluate " + std::to_string(g)); };
  ops.ratingStep = [](int32_t s, int32_t p) { Note("rating " + std::to_string(s) + " " + std::to_string(p)); };
  ops.counterStep = [](int32_t s) { Note("counter " + std::to_string(s)); };
  ops.strengthSteps = [](int32_t s) { Note("strength " + std::to_string(s)); };
  ops.decayStep = [](int32_t s) { Note("decay " + std::to_string(s)); };
  ops.incomeStep = [](int32_t s) { Note("income " + std::to_string(s)); };
  return ops;
}

// Gives each test army 5 of side 0 with group 10 on node 3, and routes the tasks' calls to other
// owners into world_. The ops are installed by address and tests change ops_ afterwards without
// installing it again, so they rely on the tasks reading through that pointer.
class ArmyTaskRulesTest : public BaseOwnershipFixture {
 protected:
  static constexpr int32_t kArmy = 5;
  static constexpr int32_t kGroup = 10;
  static constexpr int32_t kNode = 3;
  static constexpr int32_t kBase = 2;
  void SetUp() override {
    BaseOwnershipFixture::SetUp();
    // Set before the ops are installed, because every fake dereferences it.
    world = &world_;
    ops_ = FakeOps();
    InstallBattleTaskOps(&ops_);
    SetSecond(1);
    // A fixed seed makes any random draw come out the same on each run.
    SetRandomSeed(7);
    GetGameModeState()->flagsA.store(0);
    FieldArmy(kArmy, 0, kGroup);
    Army().flagsB = kArmyListRegular;
    Army().masterRow = 300;
    Army().officer = 300;
    data_->groups[kGroup].node = kNode;
    data_->groups[kGroup].index = kGroup;
  }
  // The ops are removed before world becomes null, so no installed fake can follow a null pointer.
  // The frame counter is global and would otherwise carry this test's time into the next.
  void TearDown() override {
    InstallBattleTaskOps(nullptr);
    world = nullptr;
    GetGameModeState()->frameCounter.store(0);
    BaseOwnershipFixture::TearDown();
  }
  // The clock counts 60 frames to the second, so second 20 is frame 1200.
  void SetSecond(uint32_t second) { GetGameModeState()->frameCounter.store(second * 60); }
  // Player p of `side` with army `army` standing at x.
  void AddPlayer(int32_t p, int32_t side, int32_t army, float x) {
    players_->players[p].side = side;
    players_->players[p].army = army;
    // The count only grows, so a loop that adds player 0 again in each case overwrites that player
    // and still has one.
    players_->playerCount = std::max(players_->playerCount, p + 1);
    data_->armies[army].position[0] = x;
    data_->armies[army].side = side;
  }
  BattleArmyRecord& Army() { return data_->armies[kArmy]; }
  FakeWorld world_;
  BattleTaskOps ops_;
};

TEST_F(ArmyTaskRulesTest, AnArmyWearsDownTheEnemyBaseItStandsIn) {
  struct Case {
    const char* name;
    int32_t owner;
    uint32_t baseFlags;
    uint32_t flagsB;
    int32_t officer;
    int32_t playerBase;
    int32_t armyConstant;
    int32_t loss;
  };
  // The loss follows the constants at 100000 to the point: 300000 takes 3. A player at the same
  // base brings in the player constant instead of adding it, so 5 and not 8. A negative constant
  // must not repair the base.
  const Case cases[] = {
      {"enemy base", 1, 0x3, kArmyListRegular, 300, kBattleNoBase, 300000, 3},
      {"player stands there", 1, 0x3, kArmyListRegular, 300, kBase, 300000, 5},
      {"own base", 0, 0x3, kArmyListRegular, 300, kBase, 300000, 0},
      {"not to be taken by armies", 1, 0x1, kArmyListRegular, 300, kBase, 300000, 0},
      {"excluded army", 1, 0x3, kArmyListRegular | kArmyExcluded, 300, kBase, 300000, 0},
      {"no officer", 1, 0x3, kArmyListRegular, -1, kBase, 300000, 0},
      {"negative constant", 1, 0x3, kArmyListRegular, 300, kBattleNoBase, -900000, 0},
  };
  for (const Case& c : cases) {
    PlaceBase(kBase, c.owner, c.baseFlags);
    StandOnBase(kGroup, kNode, kBase);
    // Put back to 100 in each pass, so the loss measured below belongs to a single call.
    data_->bases[kBase].strength = 100;
    data_->bases[kBase].strengthMax = 1000;
    Army().flagsB = c.flagsB;
    Army().officer = c.officer;
    players_->playerCount = 1;
    world_.playerBase[0] = c.playerBase;
    world_.constants[kTaskConstantBaseDamageByArmy] = c.armyConstant;
    // The same in every case; it counts only where the player's base is the one the army stands
    // in.
    world_.constants[kTaskConstantBaseDamageByPlayer] = 500000;
    DamageEnemyBase(data_.get(), kArmy);
    EXPECT_EQ(100 - data_->bases[kBase].strength, c.loss) << c.name;
  }
  // A worn-out base stops at the durability's floor.
  Army().flagsB = kArmyListRegular;
  Army().officer = 300;
  world_.playerBase[0] = kBattleNoBase;
  world_.constants[kTaskConstantBaseDamageByArmy] = 900000;
  // A loss of 9 would lead from -995 to -1004, so the step is cut at -1000, the negative of the
  // maximum set above. Owner and base flags are still those of the last case.
  data_->bases[kBase].strength = -995;
  DamageEnemyBase(data_.get(), kArmy);
  EXPECT_EQ(data_->bases[kBase].strength, -1000);
}

TEST_F(ArmyTaskRulesTest, TheEncounterEventFollowsTheFirstRuleThatApplies) {
  struct Case {
    const char* name;
    int32_t battleKind;
    bool keyArmy;
    int32_t officer;
    int32_t level;
    bool flagged;
    bool fiveSlots;
    const char* posted;
  };
  // Cases overlap to show the order. The officer 900 at level 8 is flagged too, yet event 4 wins
  // over the timed event. At level 7 he falls through to the plain event 0, so the limit is
  // strictly above 7.
  const Case cases[] = {
      {"key army in a kind-6 battle", 6, true, 300, 0, false, false, "timed 28 1000 5"},
      {"key army elsewhere", 0, true, 300, 0, false, false, "event 0 5>40"},
      {"named officer above level 7", 0, false, 900, 8, true, false, "event 4 5>40"},
      {"named officer at level 7", 0, false, 900, 7, false, false, "event 0 5>40"},
      {"flagged officer", 0, false, 300, 9, true, false, "timed 18 1000 5"},
      {"leader of the side", 0, false, 300, 0, false, true, "event 2 5>40"},
  };
  for (const Case& c : cases) {
    world_.log.clear();
    GetBattleSetup()->params.battleType = static_cast<uint8_t>(c.battleKind);
    data_->sides[0].keyArmies[1] = c.keyArmy ? kArmy : kBattleNoArmy;
    Army().officer = c.officer;
    // A posted event claims its kind for the army and for the battle. Both are cleared here, or a
    // case that repeats a kind would be refused.
    Army().eventKind = -1;
    data_->armyEventKind = -1;
    world_.officerLevel = c.level;
    world_.officerFlagged = c.flagged;
    world_.fiveSlots = c.fiveSlots;
    // The player's army 40 is the target in the expected "5>40" entries.
    AddPlayer(0, 1, 40, 0.0f);
    EXPECT_TRUE(PostPlayerEncounterEvent(data_.get(), 0, kArmy)) << c.name;
    EXPECT_EQ(world_.log, std::vector<std::string>{c.posted}) << c.name;
  }
  // The same kind again within two minutes is refused, and posts nothing.
  world_.log.clear();
  // Nothing is reset and the clock has not moved, so the kind claimed by the last case is still
  // fresh.
  EXPECT_FALSE(PostPlayerEncounterEvent(data_.get(), 0, kArmy));
  EXPECT_TRUE(world_.log.empty());
  // Only player 0 was added, so index 5 is beyond the player count.
  EXPECT_FALSE(PostPlayerEncounterEvent(data_.get(), 5, kArmy)) << "no such player";
}

TEST_F(ArmyTaskRulesTest, ArmiesMeetApproachOrCallOnThePlayers) {
  struct Case {
    const char* name;
    bool related;
    bool engage;
    bool approach;
    bool busy;
    int32_t alert;
    int32_t pending[2];
    uint32_t flagsAfter;  // bits 8 and 9
    std::vector<std::string> log;
  };
  // The first five cases have the sides related, the last two do not. Meeting comes first and
  // marks the army even if it is busy. Approaching needs alert 0 and two equal words. The call
  // needs alert 3 and sets the other bit.
  const Case cases[] = {
      {"meets an engageable player", true, true, false, false, 0, {0, 0}, kArmyFlagMetPlayer, {"event 0 5>40"}},
      {"meets while busy: marked, nothing posted", true, true, false, true, 0, {0, 0}, kArmyFlagMetPlayer, {}},
      {"approaches a player with equal words", true, false, true, false, 0, {4, 4}, kArmyFlagMetPlayer, {}},
      {"no approach while alerted", true, false, true, false, 1, {4, 4}, 0, {}},
      {"no approach with differing words", true, false, true, false, 0, {4, 5}, 0, {}},
      {"calls on a player at alert 3", false, false, true, false, 3, {0, 0}, kArmyFlagEngaging,
       {"event 5 5>40", "call"}},
      {"no call below alert 3", false, false, true, false, 2, {0, 0}, 0, {}},
  };
  for (const Case& c : cases) {
    world_.log.clear();
    // EngagePlayers sets bits in these flags and a marked army is treated differently, so every
    // case starts unmarked.
    Army().flags = 0;
    Army().eventKind = -1;
    data_->armyEventKind = -1;
    // Bit 1 stands for side 1, the side of the player added below.
    data_->sides[0].relationMask = c.related ? 0x2u : 0x0u;
    AddPlayer(0, 1, 40, 0.0f);
    world_.canEngage = c.engage;
    world_.canApproach = c.approach;
    world_.busy = c.busy;
    world_.alertLevel = c.alert;
    world_.pending[0][0] = c.pending[0];
    world_.pending[0][1] = c.pending[1];
    EngagePlayers(data_.get(), kArmy);
    EXPECT_EQ(Army().flags & (kArmyFlagEngaging | kArmyFlagMetPlayer), c.flagsAfter) << c.name;
    EXPECT_EQ(world_.log, c.log) << c.name;
  }
  // An army out of the regular list never engages.
  world_.log.clear();
  Army().flags = 0;
  // Everything else now allows a meeting, so the missing list bit alone must keep the flags at 0.
  Army().flagsB = 0;
  data_->sides[0].relationMask = 0x2u;
  world_.canEngage = true;
  EngagePlayers(data_.get(), kArmy);
  EXPECT_EQ(Army().flags, 0u);
}

// An engaged army that has met the players (state 3, joinable) waits for
// an ally when the player its runtime targets stands close, faces its way
// and has it in front; the ally must be able to engage that player.
TEST_F(ArmyTaskRulesTest, AnEngagedArmyWaitsForAnAllyAgainstAPlayerWhoFacesIt) {
  constexpr int32_t kPlayerArmy = 40;
  constexpr int32_t kAlly = 7;
  struct Case {
    const char* name;
    float playerX, playerZ, playerAngle;
    int32_t target;
    bool groupTest;
    int32_t allyGrade;
    uint32_t allyFlagsB;
    bool canEngage;
    int32_t limit;
    std::vector<std::string> log;
  };
  // The army stands at the origin. A player at z = -1000 with angle 0 looks along +z, straight at
  // it. At (300, -1900) the distance is about 1924 and still counts, while 2100 does not; an angle
  // of 0.3 passes and 0.6 fails. The wait is the smaller of 60 and the limit, so a limit of 20
  // gives 20.
  const Case cases[] = {
      {"joins the ally", 0.0f, -1000.0f, 0.0f, kPlayerArmy, true, 2, 0, true, 90, {"joint wait 5 60"}},
      {"a shorter wait limit", 0.0f, -1000.0f, 0.0f, kPlayerArmy, true, 2, 0, true, 20, {"joint wait 5 20"}},
      {"the player slightly aside", 300.0f, -1900.0f, 0.3f, kPlayerArmy, true, 2, 0, true, 90, {"joint wait 5 60"}},
      {"the player too far", 0.0f, -2100.0f, 0.0f, kPlayerArmy, true, 2, 0, true, 90, {}},
      {"the player faces across", 0.0f, -1000.0f, 0.6f, kPlayerArmy, true, 2, 0, true, 90, {}},
      {"the army beside the player", -1000.0f, 0.0f, 0.0f, kPlayerArmy, true, 2, 0, true, 90, {}},
      {"another target", 0.0f, -1000.0f, 0.0f, 41, true, 2, 0, true, 90, {}},
      {"the group test fails", 0.0f, -1000.0f, 0.0f, kPlayerArmy, false, 2, 0, true, 90, {}},
      {"a low-grade ally", 0.0f, -1000.0f, 0.0f, kPlayerArmy, true, 1, 0, true, 90, {}},
      {"an excluded ally", 0.0f, -1000.0f, 0.0f, kPlayerArmy, true, 2, kArmyExcluded, true, 90, {}},
      {"an ally that may not engage", 0.0f, -1000.0f, 0.0f, kPlayerArmy, true, 2, 0, false, 90, {}},
  };
  for (const Case& c : cases) {
    world_.log.clear();
    data_->sides[0].relationMask = 0x2u;
    // The army counts as having met the players already, so no encounter event joins the log
    // although the player can be engaged.
    Army().flags = kArmyFlagMetPlayer;
    Army().position[0] = Army().position[2] = 0.0f;
    Army().angle = 0.0f;
    AddPlayer(0, 1, kPlayerArmy, c.playerX);
    data_->armies[kPlayerArmy].position[2] = c.playerZ;
    data_->armies[kPlayerArmy].angle = c.playerAngle;
    BattleArmyRecord& ally = data_->armies[kAlly];
    ally.side = 0;
    ally.masterRow = ally.officer = 301;
    ally.gradeShown = c.allyGrade;
    ally.flagsB = c.allyFlagsB;
    // The search has to pass over the army itself and the empty entry before it comes to army 7.
    world_.allies = {kArmy, kBattleNoArmy, kAlly};
    world_.runtimeState = 3;
    // This is the bit that makes the army joinable; the checks after the loop take it away.
    world_.runtimeFlags = 0x2000;
    world_.runtimeTarget = c.target;
    world_.groupTest = c.groupTest;
    world_.canEngage = c.canEngage;
    world_.jointWaitLimit = c.limit;
    EngagePlayers(data_.get(), kArmy);
    EXPECT_EQ(world_.log, c.log) << c.name;
  }
  // Not joinable, or not in state 3: no search at all.
  world_.log.clear();
  // The last case ended with an ally that may not engage. All conditions are made good again, so
  // only the missing bit or the wrong state can explain an empty log.
  world_.canEngage = true;
  world_.groupTest = true;
  world_.runtimeTarget = kPlayerArmy;
  data_->armies[kPlayerArmy].position[0] = 0.0f;
  data_->armies[kPlayerArmy].position[2] = -1000.0f;
  data_->armies[kPlayerArmy].angle = 0.0f;
  data_->armies[kAlly].gradeShown = 2;
  data_->armies[kAlly].flagsB = 0;
  world_.runtimeFlags = 0;
  EngagePlayers(data_.get(), kArmy);
  world_.runtimeFlags = 0x2000;
  // Now the bit is set and the state is wrong, the reverse of the first call. The log is checked
  // once for both.
  world_.runtimeState = 2;
  EngagePlayers(data_.get(), kArmy);
  EXPECT_TRUE(world_.log.empty());
}

TEST_F(ArmyTaskRulesTest, TheEntryGathersPenaltyUntilItsRetreatStarts) {
  struct Case {
    const char* name;
    bool mayAdvance;
    bool sideTest;
    int32_t penalty;
    int32_t retreat;
    int32_t penaltyAfter;
    int32_t retreatAfter;
    bool recomputed;
  };
  // One call adds 10, or 13 when the side test holds. From 95 the sum 105 passes the limit of 100
  // and the retreat starts at 160. An entry that advances gains no penalty and is recomputed
  // instead; a retreat time other than 0 stops all of it.
  const Case cases[] = {
      {"held back", false, false, 0, 0, 10, 0, false},
      {"held back, side test", false, true, 0, 0, 13, 0, false},
      {"reaches the limit", false, false, 95, 0, 105, 160, false},
      {"advances", true, false, 50, 0, 50, 0, true},
      {"retreating already", false, false, 50, 7, 50, 7, false},
  };
  for (const Case& c : cases) {
    world_.log.clear();
    world_.entryMayAdvance = c.mayAdvance;
    world_.sideTest = c.sideTest;
    world_.retreatTime = c.retreat;
    world_.entryStrength = 9000;  // (9000 - 5000) / 100 + 120 = 160
    world_.constants[kTaskConstantEntryPenaltyLimit] = 100;
    // The entry's setup record is found by the army's own index.
    data_->sideSetup[kArmy].penalty = c.penalty;
    UpdateEntryTimer(data_.get(), kArmy);
    EXPECT_EQ(data_->sideSetup[kArmy].penalty, c.penaltyAfter) << c.name;
    EXPECT_EQ(world_.retreatTime, c.retreatAfter) << c.name;
    // A recomputation is the one call that shows up in the log here, so a log that is not empty
    // means it ran.
    EXPECT_EQ(!world_.log.empty(), c.recomputed) << c.name;
  }
  // The strength of 9000 would still give 160, and 100 + 10 passes the penalty limit again, so the
  // smaller value of 30 has to win.
  world_.retreatLimit = 30;
  world_.retreatTime = 0;
  data_->sideSetup[kArmy].penalty = 100;
  world_.entryMayAdvance = false;
  UpdateEntryTimer(data_.get(), kArmy);
  EXPECT_EQ(world_.retreatTime, 30) << "the army's retreat limit caps it";
}

TEST_F(ArmyTaskRulesTest, APlayerSideArmyAlertsWhenAnEnemyNearsAndThePlayersAreFar) {
  struct Case {
    const char* name;
    int32_t lastAlert;  // seconds before now
    int32_t counter;
    int32_t strength;
    float enemyX;
    float playerX;
    std::vector<std::string> log;
  };
  // With the constant at 1000, a strength of 100 alerts at level 3, 1500 at level 2 and 5000 at
  // level 1. A recent alert only resets the counter, and a counter of 2 at grade 2 sets the level
  // to 0. Neither of these posts an alert.
  const Case cases[] = {
      {"weak, enemy near", 500, 0, 100, 2000.0f, 9000.0f, {"alert 5 3"}},
      {"middling", 500, 0, 1500, 2000.0f, 9000.0f, {"alert 5 2"}},
      {"strong", 500, 0, 5000, 2000.0f, 9000.0f, {"alert 5 1"}},
      {"enemy out of reach", 500, 0, 100, 3500.0f, 9000.0f, {}},
      {"player near", 500, 0, 100, 2000.0f, 4000.0f, {}},
      {"alerted a minute ago", 60, 0, 100, 2000.0f, 9000.0f, {"counter reset"}},
      {"counter reached the grade", 500, 2, 100, 2000.0f, 9000.0f, {"level 0"}},
  };
  for (const Case& c : cases) {
    world_.log.clear();
    SetSecond(1000);
    // A case of 500 puts the last alert at second 500. An alert overwrites this value, so it is
    // set again in each pass.
    world_.alertSecond = 1000 - c.lastAlert;
    world_.alertCounter = c.counter;
    world_.entryStrength = c.strength;
    world_.constants[kTaskConstantAlertStrength] = 1000;
    Army().gradeShown = 2;
    // Set beforehand so that the check after the loop can show the bit being cleared.
    Army().flags = kArmyFlagEngaging;
    AddPlayer(0, 0, 40, c.playerX);
    // Army 60 is the enemy: side 1, with group 20.
    FieldArmy(60, 1, 20);
    data_->armies[60].position[0] = c.enemyX;
    CheckPlayerArmyAlert(data_.get(), kArmy);
    EXPECT_EQ(world_.log, c.log) << c.name;
  }
  EXPECT_EQ(Army().flags & kArmyFlagEngaging, 0u) << "a settled army stops engaging";
  // The enemy still stands at 2000 from the last case, within reach.
  EXPECT_EQ(FindArmyThreat(data_.get(), kArmy), 60);
  // Only the flag changes and the enemy stays in place, so the flag alone takes it out of the
  // search.
  data_->armies[60].flags = kArmyFlagWithdrawn;
  EXPECT_EQ(FindArmyThreat(data_.get(), kArmy), kBattleNoArmy) << "a withdrawn enemy is no threat";
}

TEST_F(ArmyTaskRulesTest, AnArmyRegroupsItsEmptyLastGroupOnItsGroundsPeriod) {
  struct Case {
    const char* name;
    int32_t control;
    uint32_t second;
    bool regroups;
  };
  // Side 0 without the player test: the period is max(3, 10 - |v| / 14).
  const Case cases[] = {
      {"period 10, second 20", 0, 20, true},
      {"period 10, second 15", 0, 15, false},
      {"v = 70: period 5", 70, 15, true},
      {"v = -100: period 3", -100, 21, true},
      {"v = -100, second 20", -100, 20, false},
  };
  for (const Case& c : cases) {
    world_.log.clear();
    SetSecond(c.second);
    FieldArmy(kArmy, 0, kGroup);
    Army().flagsB = kArmyRegroups;
    Army().groupList[1] = 11;
    Army().groupCount = 2;
    data_->groups[11].army = kArmy;
    // The army's last group is the empty one, and group 10 holds 3 of 8 and can be filled up. The
    // log names the group to fill first, then the last one.
    data_->groups[11].flags = kGroupEmpty;
    data_->groups[kGroup].size = 8;
    data_->groups[kGroup].unitCount = 3;
    data_->routeNodes[kNode].control = c.control;
    ReinforceFromReserve(data_.get(), kArmy);
    EXPECT_EQ(world_.log, c.regroups ? std::vector<std::string>{"regroup 10 11"} : std::vector<std::string>{})
        << c.name;
  }
  // Not in battles of kind 12, nor without the regroup bit.
  world_.log.clear();
  SetSecond(20);
  GetBattleSetup()->params.battleType = 12;
  ReinforceFromReserve(data_.get(), kArmy);
  GetBattleSetup()->params.battleType = 0;
  Army().flagsB = 0;
  ReinforceFromReserve(data_.get(), kArmy);
  EXPECT_TRUE(world_.log.empty());
}

TEST_F(ArmyTaskRulesTest, ReleasesSkipExcludedOutAndEmptyGroups) {
  struct Case {
    const char* name;
    uint8_t groupFlags;
    uint32_t flagsB;
    bool reevaluated;
  };
  // The pending bit is used up in every case, even when the group is passed over, so a skipped
  // release is not tried again.
  const Case cases[] = {
      {"in play", 0, kArmyListRegular, true},
      {"out", kGroupOut, kArmyListRegular, false},
      {"empty", kGroupEmpty, kArmyListRegular, false},
      {"excluded army", 0, kArmyExcluded, false},
  };
  for (const Case& c : cases) {
    world_.log.clear();
    data_->groups[kGroup].flags = c.groupFlags;
    Army().flagsB = c.flagsB;
    // Plain assignment leaves the pending bit as the sole flag, which is why the result can be
    // compared with 0.
    Army().flags = kArmyFlagReleasePending;
    ReleaseFlaggedGroups(data_.get(), kArmy);
    EXPECT_EQ(Army().flags, 0u) << c.name;
    EXPECT_EQ(!world_.log.empty(), c.reevaluated) << c.name;
  }
}

TEST_F(ArmyTaskRulesTest, AnIdleSideSendsItsArmiesOnTheirAlertOrder) {
  struct Case {
    const char* name;
    int32_t state;
    int32_t order;
    int32_t control;
    std::vector<std::string> log;
  };
  // The order goes out only in state 3 with no errand of its own. The high control value turns it
  // into a retreat, and that replaces the order instead of preceding it.
  const Case cases[] = {
      {"idle in state 3", 3, 0, 0, {"order 5 40 18000"}},
      {"on its own errand", 3, 14, 0, {}},
      {"deep in enemy ground", 3, 0, 90, {"retreat 5"}},
      {"engaged (state 1)", 1, 0, 0, {}},
  };
  // UpdateSideAlerts is given just the side and reaches the army through this list. It is filled
  // once, outside the loop, so the army is listed a single time.
  data_->sides[0].regularArmies.Add(kArmy);
  for (const Case& c : cases) {
    world_.log.clear();
    world_.runtimeState = c.state;
    world_.runtimeOrder = c.order;
    data_->routeNodes[kNode].control = c.control;
    UpdateSideAlerts(data_.get(), 0);
    EXPECT_EQ(world_.log, c.log) << c.name;
  }
}

TEST_F(ArmyTaskRulesTest, TheSideTaskRunsItsStepsInOrderAndPaysEachSideInItsHalfMinute) {
  struct Case {
    uint32_t second;
    int32_t side;
    std::vector<std::string> log;
  };
  // Income falls on second 0 of the minute for side 0 and on second 30 for side 1: 90 leaves 30
  // after 60, so side 1 is paid then and not at 60. The rating step appears for side 0 at second
  // 60 alone, ahead of the rest.
  const Case cases[] = {
      {60, 0, {"rating 0 1", "counter 0", "strength 0", "decay 0", "income 0"}},
      {61, 0, {"counter 0", "strength 0", "decay 0"}},
      {90, 1, {"counter 1", "strength 1", "decay 1", "income 1"}},
      {60, 1, {"counter 1", "strength 1", "decay 1"}},
  };
  AddPlayer(0, 1, 40, 0.0f);
  for (const Case& c : cases) {
    world_.log.clear();
    SetSecond(c.second);
    data_->sides[c.side].commanderArmy = 0;
    SideTask(static_cast<uint32_t>(c.side));
    EXPECT_EQ(world_.log, c.log) << c.second << " side " << c.side;
  }
}

TEST_F(ArmyTaskRulesTest, ARedeploymentNeedsAFreeGroupPerOrderSlot) {
  BattleOrderEntry& entry = data_->sideOrder.orders[kArmy];
  entry.side = 0;
  // No group is free, so any template that asks for one has to be refused.
  data_->freeGroups.count = 0;
  // A template with slots wants at least one free group; the counter
  // stays at its limit until a redeployment succeeds.
  Army().flags = kArmyFlagWithdrawn;
  Army().orderWords[0] = 1;
  data_->sides[0].regularArmies.Add(kArmy);
  data_->sides[0].redeployLimit = 4;
  // A template without groups would need no free one, and the refusals below would prove nothing;
  // hence the fatal check.
  ASSERT_GT(CountTemplateGroups(entry), 0);
  EXPECT_FALSE(RedeployArmy(data_.get(), kArmy));
  // The army is returned although its redeployment fails; the result names the army chosen, not a
  // success.
  EXPECT_EQ(RedeployWithdrawnArmies(data_.get(), 0), kArmy);
  // The counter stays at the limit of 4.
  EXPECT_EQ(data_->sides[0].redeployCounter, 4);
  EXPECT_EQ(Army().flags & kArmyFlagDisbanded, 0u) << "nothing is undone for a refused redeployment";
  // The index equals the number of order entries, one past the last.
  EXPECT_FALSE(RedeployArmy(data_.get(), kBattleOrderEntries)) << "no order entry";
  // This comes last because the army has no side from here on.
  Army().side = kBattleNoSide;
  EXPECT_FALSE(RedeployArmy(data_.get(), kArmy)) << "no side";
}

}  // namespace

namespace {

TEST_F(ArmyTaskRulesTest, ADrawnArmyComesBackRedeployedAndTheCounterRestarts) {
  data_->sideOrder.orders[kArmy].side = 0;
  Army().flags = kArmyFlagWithdrawn;
  Army().flagsB = kArmyListRegular;
  Army().orderWords[0] = 1;
  data_->sides[0].regularArmies.Add(kArmy);
  data_->sides[0].redeployLimit = 4;
  // Groups 100 to 109 are free, so here the template's demand can be met.
  for (int32_t g = 100; g < 110; ++g) data_->freeGroups.Push(g);
  EXPECT_EQ(RedeployWithdrawnArmies(data_.get(), 0), kArmy);
  // Success is what sets the counter back to 0, in contrast to the refused redeployment.
  EXPECT_EQ(data_->sides[0].redeployCounter, 0);
  EXPECT_NE(Army().flags & 0x10u, 0u);
  // Masking and comparing with the same value demands both bits; a test against 0 would pass with
  // one of them.
  EXPECT_EQ(Army().flagsB & 0x201u, 0x201u);
}

}  // namespace

namespace {

TEST_F(ArmyTaskRulesTest, TheArmyTaskRunsItsStepsInOrderAndPausesAllButTheHeldChecks) {
  // These fakes are added to the ops already installed and act at once, without a second install.
  ops_.unitQueueStep = [](int32_t) { Note("queue"); };
  ops_.runtimeStep = [](int32_t) { Note("runtime"); };
  ops_.queueRefill = [](int32_t) { Note("refill"); };
  ops_.aiArmyStep = [](int32_t) { Note("ai"); };
  ops_.heldGroupChecks = [](int32_t) { Note("held"); };
  // The side timer counts as set, so its step has to appear in each case where the army's normal
  // steps run.
  ops_.sideTimerSet = [](int32_t) { return true; };
  ops_.sideTimerStep = [](int32_t) { Note("side timer"); };
  ops_.groupUnitStep = [](int32_t g) { Note("unit step " + std::to_string(g)); };
  struct Case {
    const char* name;
    uint32_t flags;
    uint32_t mode;
    std::vector<std::string> log;
  };
  // Holding the army drops its unit steps and puts the held checks at the end. A pause stops
  // everything except those checks, so a paused army that is not held does nothing, and neither
  // does one that is out.
  const Case cases[] = {
      {"in play", 0, 0, {"unit step 10", "queue", "runtime", "refill", "side timer", "ai"}},
      {"held", kArmyFlagHeld, 0, {"queue", "runtime", "refill", "side timer", "ai", "held"}},
      {"held, paused", kArmyFlagHeld, kModeTasksPaused, {"held"}},
      {"paused", 0, kModeTasksPaused, {}},
      {"out", kArmyFlagOut, 0, {}},
  };
  for (const Case& c : cases) {
    world_.log.clear();
    // Assigned anew in each pass so that no flag of the former case remains.
    Army().flags = c.flags;
    GetGameModeState()->flagsA.store(c.mode);
    ArmyTask(kArmy);
    EXPECT_EQ(world_.log, c.log) << c.name;
  }
  GetGameModeState()->flagsA.store(0);
}

TEST_F(ArmyTaskRulesTest, AnEntryThatMayExtendMovesItsDeadlineOn) {
  ops_.deadlineExtends = [](int32_t) { return true; };
  world_.constants[kTaskConstantDeadlineSeconds] = 30;
  // Deadlines are kept in frames: second 100 is frame 6000, exactly the deadline set below, so it
  // is already due.
  SetSecond(100);
  data_->sideSetup[kArmy].deadline = 6000;
  data_->sideSetup[kArmy].state = 0;
  CheckArmyDeadline(data_.get(), kArmy);
  // The 30 seconds are added to the old deadline as 1800 frames, which gives 7800, and the entry's
  // state stays 0.
  EXPECT_EQ(data_->sideSetup[kArmy].deadline, 6000 + 60 * 30);
  EXPECT_EQ(data_->sideSetup[kArmy].state, 0);
  // Without this op the entry may not extend, so the same deadline now changes its state to 1.
  ops_.deadlineExtends = nullptr;
  // The first call moved the deadline to frame 7800, which is not yet due; it has to be put back.
  data_->sideSetup[kArmy].deadline = 6000;
  CheckArmyDeadline(data_.get(), kArmy);
  EXPECT_EQ(data_->sideSetup[kArmy].state, 1);
  EXPECT_EQ(world_.log, std::vector<std::string>{"reevaluate 10"}) << "the army's groups are re-evaluated";
}

TEST_F(ArmyTaskRulesTest, TheBlocksCoolDownHoldsBackTheBattlesLastKind) {
  // The officerFlagged field is borrowed as the answer whether the battle's cool-down is over.
  ops_.eventCooledDown = [] { return world->officerFlagged; };
  // The battle's last kind is 4 while the army has none of its own, so a refusal of kind 4 can
  // only come from the battle.
  data_->armyEventKind = 4;
  Army().eventKind = -1;
  world_.officerFlagged = false;
  EXPECT_FALSE(ClaimArmyEventSlot(data_.get(), kArmy, 4, false));
  EXPECT_TRUE(ClaimArmyEventSlot(data_.get(), kArmy, 3, false)) << "another kind";
  // Kind 3 was claimed just now and is asked for again; forcing lets the repeat through.
  EXPECT_TRUE(ClaimArmyEventSlot(data_.get(), kArmy, 3, true)) << "forced";
  // The claims of kind 3 came in between, so the battle's last kind is set to 4 again. The last
  // check then differs from the first by the finished cool-down alone.
  data_->armyEventKind = 4;
  world_.officerFlagged = true;
  EXPECT_TRUE(ClaimArmyEventSlot(data_.get(), kArmy, 4, false));
}

TEST_F(ArmyTaskRulesTest, TheMeetEventPostsOnlyWhenThePlayersWordsDiffer) {
  AddPlayer(0, 1, 40, 0.0f);
  struct Case {
    const char* name;
    int32_t words[2];
    std::vector<std::string> log;
  };
  // Two equal words keep the event back, yet the call still returns true and claims the army's
  // slot.
  const Case cases[] = {{"equal", {3, 3}, {}}, {"differ", {3, 4}, {"event 1 5>40"}}};
  for (const Case& c : cases) {
    world_.log.clear();
    Army().eventKind = -1;
    data_->armyEventKind = -1;
    world_.pending[0][0] = c.words[0];
    world_.pending[0][1] = c.words[1];
    EXPECT_TRUE(PostPlayerMeetEvent(data_.get(), 0, kArmy)) << c.name;
    EXPECT_EQ(world_.log, c.log) << c.name;
    // The slot is claimed under kind 4 although the event posted is kind 1; the two numbers are
    // not interchangeable.
    EXPECT_EQ(Army().eventKind, 4) << c.name;
  }
}

}  // namespace

namespace {

// Holds the area passed to the last unit check, and -1 as long as none was made. It is a global
// because the fake cannot capture a local.
int32_t gSeenArea = -1;

TEST_F(ArmyTaskRulesTest, AHeldArmyChecksItsUnitsAgainstItsSidesArea) {
  ops_.unitInsideArea = [](int32_t area, int32_t) {
    gSeenArea = area;
    return true;
  };
  // The sideTest field is borrowed to switch runtime bit 18, since 0x40000 is 1 << 18.
  ops_.runtimeFlags = [](int32_t) { return world->sideTest ? 0x40000u : 0u; };
  ops_.heldGroupChecks = [](int32_t) { Note("held"); };
  data_->units[7].index = 7;
  // The unit has to belong to the army's group, or the checks would find nothing to ask about.
  data_->units[7].group = kGroup;
  struct Case {
    const char* name;
    uint32_t flags;
    bool neutral;  // runtime bit 18
    int32_t area;
    bool checked;
  };
  // Area 0 goes with side 0, and neutral ground replaces it with area 2. The held flag alone is
  // not enough: an army that is also out is passed over, and neither the area check nor the group
  // checks run.
  const Case cases[] = {
      {"held", kArmyFlagHeld, false, 0, true},
      {"held, neutral ground", kArmyFlagHeld, true, 2, true},
      {"not held", 0, false, -1, false},
      {"held but out", kArmyFlagHeld | kArmyFlagOut, false, -1, false},
  };
  for (const Case& c : cases) {
    world_.log.clear();
    // Cleared in each pass, or a case without a check would show the area of the one before.
    gSeenArea = -1;
    world_.sideTest = c.neutral;
    Army().flags = c.flags;
    CheckHeldArmyUnits(data_.get(), kArmy);
    EXPECT_EQ(gSeenArea, c.area) << c.name;
    EXPECT_EQ(!world_.log.empty(), c.checked) << c.name;
  }
}

TEST_F(ArmyTaskRulesTest, ALeadGroupLinksWithItsSecondAndTheEmptiedLeadLeavesThePair) {
  ops_.linkGroups = [](int32_t g, int32_t p) { Note("link " + std::to_string(g) + " " + std::to_string(p)); };
  ops_.formPair = [](int32_t g, int32_t p) { Note("pair " + std::to_string(g) + " " + std::to_string(p)); };
  ops_.leaderStep = [](int32_t g) { Note("leader " + std::to_string(g)); };
  ops_.cleanupStep = [](int32_t g) { Note("cleanup " + std::to_string(g)); };
  ops_.refreshGroupAi = [](int32_t g) { Note("ai " + std::to_string(g)); };
  ops_.refreshAssignments = [](int32_t g) { Note("assign " + std::to_string(g)); };
  Army().group = kGroup;
  Army().secondGroup = 11;
  Army().groupList[1] = 11;
  Army().groupCount = 2;
  data_->groups[11].army = kArmy;
  data_->groups[11].node = kNode;
  struct Case {
    const char* name;
    // Occupied and bound masks together tell what a slot holds: occupied but not bound is a
    // soldier, and both bits set is a unit. With 0x3 and 0x0 slots 0 and 1 hold soldiers, with 0x3
    // and 0x3 units.
    uint32_t partnerOccupied;
    uint32_t partnerBound;
    uint8_t partnerFlags;
    int32_t partnerUnits;
    std::vector<std::string> log;
  };
  // The lead group holds its leader (slot 0) and no units: its clean-up
  // runs and the army loses its lead pair.
  const Case cases[] = {
      {"partner of reserve soldiers pairs", 0x3, 0x0, 0, 2, {"link 10 11", "pair 10 11", "cleanup 10"}},
      {"empty partner without a leader pairs and wakes", 0x0, 0x0, kGroupEmpty, 1,
       {"link 10 11", "pair 10 11", "ai 11", "cleanup 10"}},
      {"partner of units takes soldiers", 0x3, 0x3, 0, 2, {"link 10 11", "reevaluate 10", "cleanup 10"}},
  };
  for (const Case& c : cases) {
    world_.log.clear();
    // The step clears the army's lead group, as checked at the end of each pass, so the pair is
    // set up again here.
    Army().group = kGroup;
    Army().secondGroup = 11;
    BattleGroupRecord& lead = data_->groups[kGroup];
    lead.flags = 0;
    // Slot 0 is occupied and bound, so the leader is a unit, and with no other units left the
    // clean-up is due in all three cases.
    lead.occupiedMask = 0x1;
    lead.boundMask = 0x1;
    lead.unitCount = 0;
    BattleGroupRecord& partner = data_->groups[11];
    partner.occupiedMask = c.partnerOccupied;
    partner.boundMask = c.partnerBound;
    partner.flags = c.partnerFlags;
    partner.unitCount = c.partnerUnits;
    partner.size = 8;
    StepArmyGroup(data_.get(), kGroup);
    // The link comes first and the clean-up last in every case, so the pair is handled while the
    // lead group is still in place.
    EXPECT_EQ(world_.log, c.log) << c.name;
    EXPECT_EQ(Army().group, kBattleNoGroup) << c.name;
  }
  // An army that keeps assignments refreshes a group of units first.
  world_.log.clear();
  // Without a lead group the linking of the pair is out of the way.
  Army().group = kBattleNoGroup;
  Army().flagsB = kArmyKeepsAssignments;
  data_->groups[kGroup].flags = 0;
  data_->groups[kGroup].occupiedMask = 0x1;
  data_->groups[kGroup].boundMask = 0x1;
  GroupTask(kGroup, data_.get());
  // Calling front on an empty vector is undefined, so the test has to stop here if nothing was
  // logged.
  ASSERT_FALSE(world_.log.empty());
  // Only the first entry matters; the steps that follow it are left open.
  EXPECT_EQ(world_.log.front(), "assign 10");
}

}  // namespace

namespace {

TEST_F(ArmyTaskRulesTest, AKindOneOrderComesBackAtItsOwnPlace) {
  BattleOrderEntry& entry = data_->sideOrder.orders[kArmy];
  entry.side = 0;
  *OrderEntryWordAt(&entry, kOrderWordKind) = 1;
  *OrderEntryWordAt(&entry, kOrderWordX) = 1200;
  *OrderEntryWordAt(&entry, kOrderWordZ) = 800;
  data_->sides[0].sideParamA = 3;
  Army().flags = kArmyFlagWithdrawn;
  // Enough free groups are pushed that a shortage cannot cause a refusal.
  for (int32_t g = 100; g < 110; ++g) data_->freeGroups.Push(g);
  // A refused redeployment would leave the position unset, so the checks below run only after
  // success.
  ASSERT_TRUE(RedeployArmy(data_.get(), kArmy));
  // The order words are whole numbers and the position is in floats; 1200 and 800 are exact as
  // floats, so plain equality holds.
  EXPECT_EQ(Army().position[0], 1200.0f);
  EXPECT_EQ(Army().position[2], 800.0f);
}

}  // namespace
