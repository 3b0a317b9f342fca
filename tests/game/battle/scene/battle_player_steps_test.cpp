// The players' per-frame steps over a real battle data block, simulation
// block and player block: pursuers, the first hurt, timed orders, gains
// and waits, the locks, the event bits a player's place raises, the
// once-a-second steps at 60 and 30 frames a second, the order choice with
// its draw, and the hint timers.

#include "game/battle/scene/battle_player_steps.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <iterator>
#include <limits>
#include <string>
#include <vector>

#include "game/battle/scene/companion_tables.h"
#include "tests/support/battle_companion_fixture.h"

namespace {

// Drives the per-frame player steps with callbacks that answer from, and write to, one shared log.
// A test sets the answers in log_ (button presses, whether a start is accepted, what a chooser
// gives), builds a frame with Frame(), runs a step with LoggingPlayerOps() and compares the lists
// and counters with the player record. The callbacks reach the log through g_playerStepsLog, which
// is valid from SetUp to TearDown. Time comes in through the frame's tick and frameTicks, so 60
// and 30 frames a second are played by stepping 1 or 2 ticks. The death sequence has a log and
// callbacks of its own.
struct PlayerStepsLog {
  std::vector<int32_t> released;
  std::vector<bool> completed;  // idGone per completion
  int32_t secondSteps = 0;
  int32_t summarySteps = 0;
  int32_t lockSteps = 0;
  int32_t issued = 0;
  bool orderMoving = false;
  bool liveId = false;
  // What each chooser gives (kind -1: nothing), and the choosers asked.
  int32_t chooserKinds[4] = {-1, -1, -1, -1};
  std::vector<int32_t> asked;
  std::vector<int32_t> shownHints;
  std::vector<int32_t> holdingHints;
  // The pad and what its steps did.
  uint32_t presses = 0;
  bool busy = false;
  bool leads = false;
  bool eventRunning = false;
  bool startAccepted = true;
  bool stageAccepts = true;
  bool armyFree = true;
  bool targetAccepted = true;
  int32_t stratagemKinds[8] = {0, 1, 2, 3, 4, 5, 0, 0};  // by stratagem mod 8
  int32_t nextTarget = 250;
  int32_t aimed = 150;
  std::vector<int32_t> sounds;
  std::vector<int32_t> timedEvents;
  std::vector<int32_t> armyEvents;  // kind, target per event
  std::vector<int32_t> sideModes;   // 0 for a hold
  std::vector<int32_t> startedStratagems;
  std::vector<int32_t> ordered;
  std::vector<int32_t> cancelled;
};
PlayerStepsLog* g_playerStepsLog = nullptr;

// The chooser callbacks get no index, so each slot has its own instance. Base 10 + N and army 20 +
// N tell which one supplied an order: target army 21 means the second chooser. A refusal is still
// logged in asked, but writes no output.
template <int32_t N>
bool LoggedChooser(const BattlePlayerRecord*, int32_t* kind, int32_t* base, int32_t* army) {
  g_playerStepsLog->asked.push_back(N);
  if (g_playerStepsLog->chooserKinds[N] < 0) return false;
  *kind = g_playerStepsLog->chooserKinds[N];
  *base = 10 + N;
  *army = 20 + N;
  return true;
}

PlayerStepOps LoggingPlayerOps() {
  PlayerStepOps ops;
  ops.lockStep = [](BattlePlayerRecord*) { ++g_playerStepsLog->lockSteps; };
  ops.secondStep = [](BattlePlayerRecord*) { ++g_playerStepsLog->secondSteps; };
  ops.summaryStep = [](BattlePlayerBlock*) { ++g_playerStepsLog->summarySteps; };
  ops.completeOrder = [](BattlePlayerRecord*, bool idGone) { g_playerStepsLog->completed.push_back(idGone); };
  ops.orderIdLive = [](int32_t) { return g_playerStepsLog->liveId; };
  ops.releaseOrderArmy = [](int32_t army) { g_playerStepsLog->released.push_back(army); };
  ops.orderMoving = [](int32_t) { return g_playerStepsLog->orderMoving; };
  ops.firstChooser = &LoggedChooser<0>;
  ops.secondChooser = &LoggedChooser<1>;
  ops.armyChooser = &LoggedChooser<2>;
  ops.baseChooser = &LoggedChooser<3>;
  ops.issueOrder = [](BattlePlayerRecord*) { ++g_playerStepsLog->issued; };
  // Object 99 is the one stage object that refuses; the default -1 of PlaceEmplacement counts as
  // ready.
  ops.stageObjectReady = [](int32_t object) { return object != 99; };
  ops.playerBusy = [](const BattlePlayerRecord*) { return g_playerStepsLog->busy; };
  ops.padPresses = [](const BattlePlayerRecord*) { return g_playerStepsLog->presses; };
  ops.playSe = [](int32_t sound) { g_playerStepsLog->sounds.push_back(sound); };
  ops.stratagemKind = [](int32_t stratagem) { return g_playerStepsLog->stratagemKinds[stratagem % 8]; };
  // A refused start is not logged, so startedStratagems lists accepted ones only. orderTargetArmy
  // below does the opposite and logs the army before it answers.
  ops.startStratagem = [](BattlePlayerRecord*, int32_t stratagem) {
    if (!g_playerStepsLog->startAccepted) return false;
    g_playerStepsLog->startedStratagems.push_back(stratagem);
    return true;
  };
  ops.stageAcceptsPoint = [](const hxgl::S_VECTOR4&) { return g_playerStepsLog->stageAccepts; };
  ops.leadsSide = [](const BattlePlayerRecord*) { return g_playerStepsLog->leads; };
  ops.armyEventRunning = [] { return g_playerStepsLog->eventRunning; };
  // The duration is checked inside the callback, so each timed event posted in a test must last
  // 1000 ms without the test saying so.
  ops.postTimedArmyEvent = [](int32_t kind, int32_t ms, int32_t, int32_t) {
    EXPECT_EQ(ms, 1000);
    g_playerStepsLog->timedEvents.push_back(kind);
  };
  ops.postArmyEvent = [](int32_t kind, int32_t, int32_t target) {
    g_playerStepsLog->armyEvents.push_back(kind);
    g_playerStepsLog->armyEvents.push_back(target);
  };
  ops.orderSide = [](int32_t, int32_t mode) { g_playerStepsLog->sideModes.push_back(mode); };
  // A hold goes into the same list as orderSide's modes, as 0, so that one comparison covers the
  // order of calls across both callbacks.
  ops.holdSide = [](int32_t) { g_playerStepsLog->sideModes.push_back(0); };
  ops.nextTargetArmy = [](const BattlePlayerRecord*) { return g_playerStepsLog->nextTarget; };
  ops.orderTargetArmy = [](BattlePlayerRecord*, int32_t army) {
    g_playerStepsLog->ordered.push_back(army);
    return g_playerStepsLog->targetAccepted;
  };
  ops.cancelTargetArmy = [](BattlePlayerRecord*, int32_t army) { g_playerStepsLog->cancelled.push_back(army); };
  ops.aimedUnit = [](const BattlePlayerRecord*) { return g_playerStepsLog->aimed; };
  ops.armyFree = [](int32_t) { return g_playerStepsLog->armyFree; };
  return ops;
}

class PlayerStepsTest : public BattleCompanionFixture {
 protected:
  void SetUp() override {
    BattleCompanionFixture::SetUp();
    g_playerStepsLog = &log_;
    players_->playerCount = 2;
    for (int32_t p = 0; p < 2; ++p) {
      players_->players[p].playerIndex = p;
      // Both players fight on side 0 here, and mask 0x2 makes side 1 their enemy. Tests that need
      // a friendly unit therefore place it on side 0.
      players_->players[p].side = 0;
    }
    battle_->sides[0].relationMask = 0x2;
  }
  void TearDown() override {
    g_playerStepsLog = nullptr;
    BattleCompanionFixture::TearDown();
  }

  BattlePlayerRecord& Player(int32_t p) { return players_->players[p]; }
  // By default a frame lasts one tick, as at 60 frames a second, in a battle of kind 1. Passing 2
  // for frameTicks plays 30 frames a second; the caller must then also advance tick by 2.
  static PlayerStepFrame Frame(uint32_t tick, int32_t frameTicks = 1, int32_t battleKind = 1) {
    PlayerStepFrame frame;
    frame.tick = tick;
    frame.frameTicks = frameTicks;
    frame.battleKind = battleKind;
    return frame;
  }

  PlayerStepsLog log_;
};

// ------------------------------------------------------------------ pursuers

TEST_F(PlayerStepsTest, PursuersAreActiveSide1UnitsOfBoundGroupsHuntingThePlayersUnit) {
  BattleSimBlock* sim = GetBattleSimBlock();
  PlaceCompanionUnit(1, 0, 0.0f, 0.0f);  // player 0's unit
  PlaceCompanionUnit(2, 0, 0.0f, 0.0f);  // player 1's unit
  Player(0).unit = 1;
  Player(1).unit = 2;
  GroupAiRecord& group = sim->groups[3];
  group.flags = kGroupAiActive | kGroupAiUnitBound;
  struct Case {
    const char* name;
    int32_t side;
    uint32_t runtimeFlags;
    uint8_t unitFlags;
    bool ownGroup;  // else an unbound group
    int32_t target;
    bool counts;
  };
  // The first two cases qualify, and the next four each break one condition: side, active flag,
  // fixed flag, group binding. The last one qualifies too but hunts unit 2, so it counts for
  // player 1 and not for player 0.
  const Case cases[] = {
      {"a pursuer", 1, kUnitRuntimeActive, 0, true, 1, true},
      {"a second pursuer", 1, kUnitRuntimeActive, 0, true, 1, true},
      {"side 0", 0, kUnitRuntimeActive, 0, true, 1, false},
      {"inactive", 1, 0, 0, true, 1, false},
      {"held", 1, kUnitRuntimeActive, kUnitFlagFixed, true, 1, false},
      {"unbound group", 1, kUnitRuntimeActive, 0, false, 1, false},
      {"hunts player 1", 1, kUnitRuntimeActive, 0, true, 2, false},
  };
  GroupAiRecord& unbound = sim->groups[4];
  unbound.flags = kGroupAiActive;
  int32_t u = 10;
  for (const Case& c : cases) {
    BattleUnitRecord& unit = PlaceCompanionUnit(u, c.side, 0.0f, 0.0f);
    unit.flags = c.unitFlags;
    UnitRuntimeRecord& runtime = sim->units[u];
    runtime.flags = c.runtimeFlags;
    runtime.group = c.ownGroup ? &group : &unbound;
    runtime.target = &sim->units[c.target];
    // A runtime target is a pointer to another runtime record, so the record it points at has to
    // carry its own unit number before it can be matched with a player's unit.
    sim->units[c.target].unit = c.target;
    ++u;
  }
  CountPursuers(players_);
  EXPECT_EQ(Player(0).pursuerCount, 2);
  EXPECT_EQ(Player(1).pursuerCount, 1);
  // Unit 10 was one of player 0's two pursuers. A null target is allowed and drops it, and the
  // expected 1 also shows that the count starts afresh on each call instead of adding to the last
  // one.
  sim->units[10].target = nullptr;
  CountPursuers(players_);
  EXPECT_EQ(Player(0).pursuerCount, 1);
}

// ---------------------------------------------------------------- first hurt

TEST_F(PlayerStepsTest, UnitHurtFlagSetsOnceOffTheCapAndStays) {
  BattleUnitRecord& unit = PlaceCompanionUnit(6, 0, 0.0f, 0.0f, 3);
  battle_->groups[3].army = 9;
  battle_->armies[9].capPercent = 20;
  // 800 is exactly the cap, 1000 less the army's 20 percent, so the unit does not count as hurt
  // although it is below its maximum. At 790 the flag goes up, and returning to 800 must not take
  // it down.
  unit.strength = 800.0f;
  Player(0).unit = 6;
  MarkPlayerUnitHurt(&Player(0));
  EXPECT_EQ(Player(0).flagWord & kPlayerFlagUnitHurt, 0) << "at its cap";
  unit.strength = 790.0f;
  MarkPlayerUnitHurt(&Player(0));
  EXPECT_NE(Player(0).flagWord & kPlayerFlagUnitHurt, 0);
  unit.strength = 800.0f;
  MarkPlayerUnitHurt(&Player(0));
  EXPECT_NE(Player(0).flagWord & kPlayerFlagUnitHurt, 0) << "healing keeps it";
}

TEST_F(PlayerStepsTest, StrengthLimitsAreTheMaximumAndTheArmysCap) {
  BattleUnitRecord& unit = PlaceCompanionUnit(6, 0, 0.0f, 0.0f, 3);
  battle_->groups[3].army = 9;
  struct Case {
    uint32_t percent;
    float maximum;
    float cap;
  };
  // The cap is the maximum less the army's percentage: 1000 less 20 percent is 800. It never falls
  // below 1, which the last two cases reach: 100 percent off leaves 0, and 50 percent off a
  // maximum of 1 leaves 0.5.
  const Case cases[] = {{20, 1000.0f, 800.0f}, {0, 1000.0f, 1000.0f}, {100, 1000.0f, 1.0f}, {50, 1.0f, 1.0f}};
  Player(0).unit = 6;
  for (const Case& c : cases) {
    battle_->armies[9].capPercent = c.percent;
    unit.maximumStrength = c.maximum;
    float maximum = 0.0f;
    float cap = 0.0f;
    ASSERT_TRUE(PlayerStrengthLimits(&Player(0), &maximum, &cap)) << c.percent;
    EXPECT_EQ(maximum, c.maximum) << c.percent;
    EXPECT_EQ(cap, c.cap) << c.percent;
  }
  // A unit whose group has no army has no reduction.
  battle_->groups[3].army = kBattleNoArmy;
  float cap = 0.0f;
  // The unit's maximum is still 1 from the last case, so a cap without reduction is 1 as well.
  // Null is accepted for a limit the caller does not want.
  ASSERT_TRUE(PlayerStrengthLimits(&Player(0), nullptr, &cap));
  EXPECT_EQ(cap, 1.0f);
  Player(1).unit = kBattleNoUnit;
  EXPECT_FALSE(PlayerStrengthLimits(&Player(1), &cap, &cap));
  EXPECT_FALSE(PlayerStrengthLimits(nullptr, &cap, &cap));
}

TEST_F(PlayerStepsTest, StrengthLimitAppliedAgainKeepsTheUnitWithinItsMaximumAndCap) {
  BattleUnitRecord& unit = PlaceCompanionUnit(6, 0, 0.0f, 0.0f, 3);
  battle_->groups[3].army = 9;
  battle_->armies[9].capPercent = 20;
  Player(0).unit = 6;
  // The maximum fell (a skill that raised it was taken off).
  unit.maximumStrength = 500.0f;
  unit.strength = 900.0f;
  ApplyUnitStrengthLimit(0);
  EXPECT_EQ(unit.strength, 500.0f);
  // Without this flag the unit was held to its maximum of 500 only. With it the army's cap applies
  // too: 500 less 20 percent is 400. The limit only lowers, so a strength of 300 stays as it is.
  unit.flags |= kUnitFlagCapped;
  ApplyUnitStrengthLimit(0);
  EXPECT_EQ(unit.strength, 400.0f) << "a capped unit stays under its army's cap";
  unit.strength = 300.0f;
  ApplyUnitStrengthLimit(0);
  EXPECT_EQ(unit.strength, 300.0f) << "a unit within its limits keeps its strength";
  Player(1).unit = kBattleNoUnit;
  // Player 1 has no unit and index 2 lies outside the two players; both calls must come back
  // without touching a record.
  ApplyUnitStrengthLimit(1);
  ApplyUnitStrengthLimit(2);
  players_->playerCount = 1;
  unit.strength = 900.0f;
  // Player 1 now points at the same unit 6, whose 900 is over both limits. Only playerCount = 1
  // keeps the call from cutting it, so the unchanged strength shows that check at work.
  Player(1).unit = 6;
  ApplyUnitStrengthLimit(1);
  EXPECT_EQ(unit.strength, 900.0f) << "a player not taking part changes nothing";
}

// -------------------------------------------------------------- timed orders

TEST_F(PlayerStepsTest, TimedOrderEndsAtItsEndTickByKind) {
  struct Case {
    const char* name;
    int32_t kind;
    uint32_t end;
    bool cleared;
    bool released;
    bool completed;
  };
  // The frame's tick is 100. An order ends when its end tick is reached, so 100 ends and 101 does
  // not. Kinds 0, 1 and 3 are timed; kind 2 is passed to completeOrder instead, and kind 4 is
  // ignored even with an end tick of 0.
  const Case cases[] = {
      {"kind 1 at its end tick", 1, 100, true, true, false},
      {"kind 0 past it", 0, 90, true, true, false},
      {"kind 3 before it", 3, 101, false, false, false},
      {"kind 2 completes", 2, 100, false, false, true},
      {"kind 4 is no timed order", 4, 0, false, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The log is cleared by assignment, not replaced by another object, so g_playerStepsLog still
    // points at it. Without the reset the calls of earlier cases would be counted again.
    log_ = PlayerStepsLog{};
    BattlePlayerRecord& player = Player(0);
    player.orderKind = c.kind;
    player.orderArmy = 33;
    player.targetArmy = 34;
    player.orderValue = 40;
    player.targetBase = 5;
    player.orderWord = 7;
    player.orderEndTick = c.end;
    StepPlayerOrder(&player, Frame(100), LoggingPlayerOps());
    EXPECT_EQ(player.orderKind, c.cleared ? -1 : c.kind);
    EXPECT_EQ(player.orderArmy, c.cleared ? 250 : 33);
    EXPECT_EQ(player.targetArmy, c.cleared ? 250 : 34);
    EXPECT_EQ(player.orderValue, c.cleared ? 0 : 40);
    EXPECT_EQ(player.targetBase, c.cleared ? 20 : 5);
    EXPECT_EQ(player.orderWord, c.cleared ? -1 : 7);
    // The army handed back is the order army 33, not the target 34. That means it has to be read
    // before the words are set to 250.
    EXPECT_EQ(log_.released, c.released ? std::vector<int32_t>{33} : std::vector<int32_t>{});
    EXPECT_EQ(log_.completed.size(), c.completed ? 1u : 0u);
  }
  // A completion says whether the order's id still names a live record.
  Player(0).orderKind = 2;
  log_ = PlayerStepsLog{};
  // Kind 2 leaves the order words as they are, so the same order can be completed twice. First
  // orderWord is 7 and reported live, which gives false; then it is -1, which counts as gone
  // although liveId is still true.
  log_.liveId = true;
  StepPlayerOrder(&Player(0), Frame(100), LoggingPlayerOps());
  Player(0).orderWord = -1;
  StepPlayerOrder(&Player(0), Frame(100), LoggingPlayerOps());
  EXPECT_EQ(log_.completed, (std::vector<bool>{false, true}));
}

// --------------------------------------------------------------------- gains

TEST_F(PlayerStepsTest, GainsRunOnceEvery30TicksAtBothFrameRatesUntilTheirEnd) {
  BattleUnitRecord& unit = PlaceCompanionUnit(6, 0, 0.0f, 0.0f);
  battle_->groups[3].army = 250;
  Player(0).unit = 6;
  Player(0).gainRate = 5000;  // 1.5 % of the maximum a step
  Player(0).gainEndTick = 150;
  for (const int32_t frameTicks : {1, 2}) {
    SCOPED_TRACE(frameTicks);
    unit.strength = 100.0f;
    // The loop steps by the frame's ticks. 30 is even, so frames of two ticks still land on 0, 30,
    // 60 and so on, and both rates must give the same five steps of 15: 100 + 75 = 175.
    for (uint32_t tick = 0; tick < 300; tick += static_cast<uint32_t>(frameTicks)) {
      StepPlayerGains(&Player(0), Frame(tick, frameTicks));
    }
    // Ticks 0, 30, 60, 90 and 120 fall before the end.
    EXPECT_FLOAT_EQ(unit.strength, 100.0f + 5 * 15.0f);
  }
}

// --------------------------------------------------------------------- waits

TEST_F(PlayerStepsTest, WaitStaysOnlyWhileThePlayerMovedFarOrItsOrderMoves) {
  PlaceCompanionUnit(6, 0, 0.0f, 0.0f);
  UnitRuntimeRecord* runtime = GetUnitRuntimeRecord(6);
  struct Case {
    const char* name;
    uint32_t tick;
    float x;
    float z;
    bool moving;
    int32_t wait;
    bool kept;
  };
  // The mark was made at tick 100 at the origin. Tick 115 is late enough and 114 is not, and the
  // limit on distance lies between 1400 and 1600. The diagonal case is about 1556 away with each
  // axis at 1100, so the straight distance is what counts.
  const Case cases[] = {
      {"far and settled", 115, 1600.0f, 0.0f, false, 10, true},
      {"far on the diagonal", 115, 1100.0f, 1100.0f, false, 10, true},
      {"far too soon", 114, 1600.0f, 0.0f, false, 10, false},
      {"near", 200, 1400.0f, 0.0f, false, 10, false},
      {"near, its order moving", 200, 0.0f, 0.0f, true, 10, true},
      {"run out though far", 200, 5000.0f, 0.0f, true, 1, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    log_.orderMoving = c.moving;
    BattlePlayerRecord& player = Player(0);
    player.unit = 6;
    player.wait = c.wait;
    player.waitCompanion = 3;
    player.markTick = 100;
    player.markPosition[0] = 0.0f;
    player.markPosition[2] = 0.0f;
    runtime->position = hxgl::S_VECTOR4{c.x, 0.0f, c.z, 1.0f};
    StepPlayerWait(&player, Frame(c.tick), LoggingPlayerOps());
    // A kept wait still loses one a step, 10 to 9. In the last case the wait of 1 runs out, and a
    // finished wait clears its companion too, whatever the distance or the order's movement.
    EXPECT_EQ(player.wait, c.kept ? c.wait - 1 : 0);
    EXPECT_EQ(player.waitCompanion, c.kept ? 3 : 0);
  }
}

// ------------------------------------------------------------- the update

TEST_F(PlayerStepsTest, LocksOnUnitsOfSidesThePlayerDoesNotFightAreDropped) {
  PlaceCompanionUnit(20, 1, 0.0f, 0.0f);
  PlaceCompanionUnit(21, 0, 0.0f, 0.0f);
  Player(0).lockedUnit = 20;
  Player(1).lockedUnit = 21;
  UpdatePlayers(players_, Frame(1), LoggingPlayerOps());
  // Unit 20 is on side 1, which both players fight, so its lock stays; unit 21 is on the players'
  // own side. The lock step ran twice, once for each player.
  EXPECT_EQ(Player(0).lockedUnit, 20);
  EXPECT_EQ(Player(1).lockedUnit, kBattleNoUnit);
  EXPECT_EQ(log_.lockSteps, 2);
  // Game-mode flag 0x4 drops every lock and holds the per-frame steps.
  SetGameFlags(kPlayerStepsHoldFlag, 0);
  CommitGameModeRequests();
  Player(0).delays[0] = 50;
  UpdatePlayers(players_, Frame(1), LoggingPlayerOps());
  EXPECT_EQ(Player(0).lockedUnit, kBattleNoUnit);
  EXPECT_EQ(Player(0).delays[0], 50);
}

TEST_F(PlayerStepsTest, SecondStepsRunOnceASecondAtBothFrameRates) {
  for (const int32_t frameTicks : {1, 2}) {
    SCOPED_TRACE(frameTicks);
    log_ = PlayerStepsLog{};
    Player(0).delays[0] = 1000;
    Player(0).delays[1] = 1000;
    uint32_t frames = 0;
    // Starting at frameTicks and ending at 180 takes in ticks 60, 120 and 180, three whole seconds
    // at either rate. The second step runs for each of two players, 6 in all, while the summary
    // step runs for the block, 3 in all.
    for (uint32_t tick = frameTicks; tick <= 180; tick += static_cast<uint32_t>(frameTicks)) {
      UpdatePlayers(players_, Frame(tick, frameTicks), LoggingPlayerOps());
      ++frames;
    }
    EXPECT_EQ(log_.secondSteps, 2 * 3);
    EXPECT_EQ(log_.summarySteps, 3);
    // delays[0] falls by the frame's ticks in every frame, 180 in total. delays[1] falls only in
    // the once-a-second step, and then by one frame's ticks: 3 at one tick a frame, 6 at two.
    EXPECT_EQ(Player(0).delays[0], 1000 - 180);
    EXPECT_EQ(Player(0).delays[1], 1000 - 3 * frameTicks);
    EXPECT_EQ(frames, 180u / static_cast<uint32_t>(frameTicks));
  }
}

TEST_F(PlayerStepsTest, PlayerInASide1BaseRaisesItsEventBits) {
  constexpr int32_t kNode = 9;
  PlaceCompanionUnit(6, 0, 0.0f, 0.0f);
  // The base is found by a chain that the fields here set up: the unit's runtime record names node
  // 9, the node names base 4, and the base names its guard army 130 on side 1.
  GetUnitRuntimeRecord(6)->node = kNode;
  battle_->routeNodes[kNode].base = 4;
  BattleBaseRecord& base = battle_->bases[4];
  base.guardArmy = 130;
  battle_->armies[130].side = 1;
  Player(0).unit = 6;
  // Event bit 113 sits at bit 13 of markBits, so the shift brings bits 113 to 116 down to 0 to 3.
  // The masks expected below are in this shifted form.
  auto bits = [] { return GetGameModeState()->markBits.load() >> 13; };  // bit 113 first
  struct Case {
    const char* name;
    int32_t owner;
    uint8_t connected;
    uint32_t guardFlags;
    int32_t kind;
    int32_t battleKind;
    uint64_t expected;  // bits 113..116 as bits 0..3
  };
  // 0x3 is 113 and 114: the base is connected and its guard is in place. Guard flag 0x1 takes 114
  // away and leaves 113. 0x8 is 116, which asks for base kind 3 in a battle of kind 4; the last
  // case would pass both tests but for its owner.
  const Case cases[] = {
      {"connected and guarded", 1, 1, 0, 2, 1, 0x3},
      {"guard out", 1, 1, 0x1, 2, 1, 0x1},
      {"kind 3 in a kind-4 battle", 1, 0, 0, 3, 4, 0x8},
      {"kind 3 in a kind-5 battle", 1, 0, 0, 3, 5, 0x0},
      {"side 0's base", 0, 1, 0, 3, 4, 0x0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    GetGameModeState()->markBits.store(0);
    base.owner = c.owner;
    base.connected = c.connected;
    base.kind = c.kind;
    battle_->armies[130].flags = c.guardFlags;
    UpdatePlayerEventBits(Player(0), Frame(1, 1, c.battleKind));
    EXPECT_EQ(bits(), c.expected);
  }
  // With 114 and 116 both set, or under flag 0x800000, nothing more.
  base.owner = 1;
  base.connected = 1;
  // Bits 114 and 116 are set beforehand. The base is connected and owned by side 1, which would
  // raise 113, so the unchanged 0xA (shifted bits 1 and 3) shows that the step stops early.
  GetGameModeState()->markBits.store((1ull << 14) | (1ull << 16));
  UpdatePlayerEventBits(Player(0), Frame(1));
  EXPECT_EQ(bits(), 0xAu);
  GetGameModeState()->markBits.store(0);
  SetGameFlags(kPlayerEventBitsHoldFlag, 0);
  CommitGameModeRequests();
  UpdatePlayerEventBits(Player(0), Frame(1));
  EXPECT_EQ(bits(), 0u);
}

// ------------------------------------------------------------------ the pad

TEST_F(PlayerStepsTest, PadModeTogglesOnlyWhileTheOrderModeIsOpenAndTheInputIsFree) {
  BattlePlayerRecord& player = Player(0);
  log_.presses = 0x80000u;
  UpdatePlayerInput(&player, Frame(1), LoggingPlayerOps());
  EXPECT_EQ(player.padMode, 1);
  UpdatePlayerInput(&player, Frame(2), LoggingPlayerOps());
  EXPECT_EQ(player.padMode, 0);
  // From here each obstacle is tried alone: the order mode, then a busy input, then the hold flag.
  // The one before is taken back each time, so a padMode that stays 0 can be put down to the
  // obstacle just set.
  player.orderMode = 1;
  UpdatePlayerInput(&player, Frame(3), LoggingPlayerOps());
  EXPECT_EQ(player.padMode, 0);
  player.orderMode = 0;
  log_.busy = true;
  UpdatePlayerInput(&player, Frame(4), LoggingPlayerOps());
  EXPECT_EQ(player.padMode, 0);
  log_.busy = false;
  SetGameFlags(kPlayerInputHoldFlag, 0);
  CommitGameModeRequests();
  UpdatePlayerInput(&player, Frame(5), LoggingPlayerOps());
  EXPECT_EQ(player.padMode, 0);
}

TEST_F(PlayerStepsTest, StratagemInUseIsReadyAfter60TicksAtBothFrameRates) {
  for (const int32_t frameTicks : {1, 2}) {
    SCOPED_TRACE(frameTicks);
    BattlePlayerRecord& player = Player(0);
    player.stratagemInUse = 1;
    player.stratagemCountdown = kStratagemCountdownTicks;
    log_.presses = 0x20u;  // ignored while one is in use
    int32_t frames = 0;
    // The limit of 100 frames ends the loop even if the countdown never reaches zero. The expected
    // count is the countdown's length divided by the frame's ticks, so the time is the same at
    // both rates.
    while (player.stratagemInUse != 0 && frames < 100) {
      UpdatePlayerStratagem(&player, Frame(0, frameTicks), LoggingPlayerOps());
      ++frames;
    }
    EXPECT_EQ(frames, kStratagemCountdownTicks / frameTicks);
    EXPECT_TRUE(log_.startedStratagems.empty());
  }
}

TEST_F(PlayerStepsTest, StratagemSlotCyclesToTheNextSlotHoldingAStratagem) {
  BattlePlayerRecord& player = Player(0);
  // From slot 1 the search passes slot 2 (empty) and slot 3 (200) and stops at 4. From 4 it passes
  // 5, wraps to 0, which is empty too, and comes back to 1. With nothing in any slot it stays put
  // and plays sound 7 instead of 0.
  const int32_t slots[kStratagemSlots] = {-1, 5, -1, 200, 7, -1};
  std::copy(std::begin(slots), std::end(slots), player.stratagemSlots);
  player.stratagemSlot = 1;
  log_.presses = 0x80u;
  UpdatePlayerStratagem(&player, Frame(0), LoggingPlayerOps());
  EXPECT_EQ(player.stratagemSlot, 4) << "slot 3's 200 is no stratagem";
  UpdatePlayerStratagem(&player, Frame(0), LoggingPlayerOps());
  EXPECT_EQ(player.stratagemSlot, 1);
  std::fill(std::begin(player.stratagemSlots), std::end(player.stratagemSlots), -1);
  UpdatePlayerStratagem(&player, Frame(0), LoggingPlayerOps());
  EXPECT_EQ(player.stratagemSlot, 1);
  EXPECT_EQ(log_.sounds, (std::vector<int32_t>{0, 0, 7}));
}

TEST_F(PlayerStepsTest, StratagemUseByKindAndTargetPoint) {
  // The unit looks along +z from (1200, 300), so the point 1000 ahead is (1200, 1300), moved on to
  // (1500, 1500). Army 40 at z = 2600 is then 1100 away and does no harm; the case with z = 2400
  // puts it 900 away, which is too close.
  PlaceCompanionUnit(6, 0, 1200.0f, 300.0f);
  GetUnitRuntimeRecord(6)->heading = 0.0f;  // facing +z
  battle_->armies[40].position[0] = 1500.0f;
  battle_->armies[40].position[2] = 2600.0f;
  battle_->sides[1].regularArmies.Add(40);
  struct Case {
    const char* name;
    int32_t stratagem;  // its kind is stratagem mod 8 (6 and 7: kind 0)
    bool stageAccepts;
    bool startAccepted;
    float armyZ;
    bool used;
  };
  const Case cases[] = {
      {"kind 0 needs no point", 8, true, true, 2600.0f, true},
      {"kind 2 on an accepted point", 2, true, true, 2600.0f, true},
      {"kind 3 next to an army", 3, true, true, 2400.0f, false},
      {"kind 2 where the stage refuses", 2, false, true, 2600.0f, false},
      {"kind 4 is never used", 4, true, true, 2600.0f, false},
      {"its start refused", 1, true, false, 2600.0f, false},
      {"no stratagem", -1, true, true, 2600.0f, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    log_.sounds.clear();
    log_.startedStratagems.clear();
    log_.stageAccepts = c.stageAccepts;
    log_.startAccepted = c.startAccepted;
    log_.presses = 0x20u;
    battle_->armies[40].position[2] = c.armyZ;
    BattlePlayerRecord& player = Player(0);
    player.unit = 6;
    player.stratagemInUse = 0;
    player.stratagemSlot = 2;
    player.stratagemSlots[2] = c.stratagem;
    // A mark that no stored point leaves behind: when x is still -1 after the step, the point was
    // not written.
    player.stratagemPoint[0] = -1.0f;
    UpdatePlayerStratagem(&player, Frame(0), LoggingPlayerOps());
    EXPECT_EQ(player.stratagemInUse, c.used ? 1 : 0);
    EXPECT_EQ(player.stratagemCountdown, c.used ? kStratagemCountdownTicks : 0);
    // Each press makes exactly one sound, 149 for a stratagem that starts and 7 for one that does
    // not, whatever the reason for the refusal.
    EXPECT_EQ(log_.sounds, std::vector<int32_t>{c.used ? 149 : 7});
    EXPECT_EQ(log_.startedStratagems.size(), c.used ? 1u : 0u);
    // A used stratagem leaves its countdown running, and the next case may expect 0, so it is
    // cleared by hand. stratagemInUse is reset at the top of the loop, since the step ignores
    // presses while it is set.
    player.stratagemCountdown = 0;
  }
  // The accepted point: 1,000 ahead (1200, 1300), each on the next line of
  // the 500 lattice.
  EXPECT_EQ(Player(0).stratagemPoint[0], -1.0f) << "only kinds 2 and 3 store a point";
  hxgl::S_VECTOR4 point;
  log_.stageAccepts = true;
  ASSERT_TRUE(StratagemTargetPoint(Player(0), LoggingPlayerOps(), &point));
  EXPECT_EQ(point.x, 1500.0f);
  EXPECT_EQ(point.z, 1500.0f);
  Player(0).unit = 150;
  EXPECT_FALSE(StratagemTargetPoint(Player(0), LoggingPlayerOps(), &point));
  // A broken facing or position gives no point rather than one cut from a
  // value no whole unit holds.
  Player(0).unit = 6;
  GetUnitRuntimeRecord(6)->heading = std::numeric_limits<float>::quiet_NaN();
  EXPECT_FALSE(StratagemTargetPoint(Player(0), LoggingPlayerOps(), &point));
  GetUnitRuntimeRecord(6)->heading = 0.0f;
  // 3.0e9 is past the largest 32-bit signed integer, 2147483647, so it could not be cut to a
  // lattice line held in such a number. The heading is mended first so that only the position is
  // at fault.
  GetUnitRuntimeRecord(6)->position.z = 3.0e9f;
  EXPECT_FALSE(StratagemTargetPoint(Player(0), LoggingPlayerOps(), &point));
}

TEST_F(PlayerStepsTest, LeadingPlayerOrdersTheWholeSide) {
  log_.leads = true;
  BattlePlayerRecord& player = Player(0);
  player.orderReady = 1;
  // One press is one frame. The record is kept between presses, so each result depends on those
  // before it, and the calls below cannot be reordered.
  auto press = [&](uint32_t buttons) {
    log_.presses = buttons;
    UpdatePlayerOrders(&player, Frame(0), LoggingPlayerOps());
  };
  press(0x10u);
  EXPECT_EQ(player.orderState, 0);
  press(0x10u);  // already following: nothing
  // While an army event is running, 0x40 still changes the state and orders the side, but posts no
  // event of its own. That is why timedEvents holds 29 and 32 with nothing between, while
  // sideModes has all three entries.
  log_.eventRunning = true;
  press(0x40u);
  EXPECT_EQ(player.orderState, 2);
  press(0x80000000u);  // the hold posts its event even so
  EXPECT_EQ(player.orderState, 3);
  EXPECT_EQ(log_.timedEvents, (std::vector<int32_t>{29, 32}));
  EXPECT_EQ(log_.sideModes, (std::vector<int32_t>{1, 3, 0}));
  log_.sounds.clear();
  log_.nextTarget = 15;
  press(0x20u);
  EXPECT_EQ(player.targetArmy, 15);
  EXPECT_EQ(player.orderState, 1);
  EXPECT_EQ(log_.ordered, std::vector<int32_t>{15});
  EXPECT_EQ(log_.armyEvents, (std::vector<int32_t>{4, 15}));
  // 250 means that no further army can be targeted. The press then cancels the current target 15
  // and sets the state to -1; pressed once more, with no target left to cancel, it is refused with
  // sound 7.
  log_.nextTarget = 250;
  press(0x20u);
  EXPECT_EQ(player.targetArmy, 250);
  EXPECT_EQ(player.orderState, -1);
  EXPECT_EQ(log_.cancelled, std::vector<int32_t>{15});
  press(0x20u);
  EXPECT_EQ(log_.sounds, (std::vector<int32_t>{3, 3, 7})) << "a cancel sounds as an order, nothing left as refused";
}

TEST_F(PlayerStepsTest, OtherPlayerOrdersTheArmyItAimsAt) {
  // Player 1 does not lead, so its target comes from the unit it aims at: unit 30 is in group 40,
  // and that group belongs to army 17. The event kind is 10 here, where the leading player's was
  // 4.
  PlaceCompanionUnit(30, 1, 0.0f, 0.0f, 40);
  battle_->groups[40].army = 17;
  BattlePlayerRecord& player = Player(1);
  player.orderReady = 1;
  player.army = 8;
  log_.aimed = 30;
  log_.presses = 0x20u;
  UpdatePlayerOrders(&player, Frame(0), LoggingPlayerOps());
  EXPECT_EQ(player.targetArmy, 17);
  EXPECT_EQ(player.orderState, 1);
  EXPECT_EQ(log_.armyEvents, (std::vector<int32_t>{10, 17}));
  UpdatePlayerOrders(&player, Frame(0), LoggingPlayerOps());
  EXPECT_EQ(player.targetArmy, 250) << "the current target is cancelled";
  EXPECT_EQ(log_.cancelled, std::vector<int32_t>{17});
  // The target is already empty after the cancel, so 250 alone would show little; the third sound,
  // 7, is what tells a refused order from an accepted one.
  log_.targetAccepted = false;
  UpdatePlayerOrders(&player, Frame(0), LoggingPlayerOps());
  EXPECT_EQ(player.targetArmy, 250);
  EXPECT_EQ(log_.sounds, (std::vector<int32_t>{3, 3, 7}));

  // 0x80 hands a free army to the order choice.
  log_.sounds.clear();
  log_.presses = 0x80u;
  // The order choice needs a chooser that gives something, or nothing would be issued. The first
  // one answers with kind 1, which is the orderKind checked below.
  log_.chooserKinds[0] = 1;
  UpdatePlayerOrders(&player, Frame(50), LoggingPlayerOps());
  EXPECT_EQ(player.orderArmy, 17);
  EXPECT_EQ(player.orderKind, 1);
  EXPECT_EQ(log_.issued, 1);
  log_.armyFree = false;
  UpdatePlayerOrders(&player, Frame(50), LoggingPlayerOps());
  EXPECT_EQ(log_.issued, 1);
  EXPECT_EQ(log_.sounds, (std::vector<int32_t>{3, 7}));

  // No orders in kind-12 battles nor while the orders are not ready.
  log_.armyFree = true;
  // The army is free and the button still down, so the battle kind alone stops this call, and
  // orderReady alone stops the next. An unchanged count of 1 covers both.
  UpdatePlayerOrders(&player, Frame(50, 1, 12), LoggingPlayerOps());
  player.orderReady = 0;
  UpdatePlayerOrders(&player, Frame(50), LoggingPlayerOps());
  EXPECT_EQ(log_.issued, 1);
}

// ---------------------------------------------------------- the order choice

class PlayerOrderChoiceTest : public PlayerStepsTest {
 protected:
  void SetUp() override {
    PlayerStepsTest::SetUp();
    InitEmplacementTable(&emplacements_);
    Player(0).army = 8;
    battle_->armies[8].group = 30;
    // The search starts at the route node of the group that the player's army belongs to: army 8,
    // group 30, node 7. Its distances are measured from the army's position, the origin.
    battle_->groups[30].node = kFrom;
    battle_->armies[8].position[0] = 0.0f;
    battle_->armies[8].position[2] = 0.0f;
  }
  // Emplacement `i` of `type` at (x, 0) on route node `node`, which lies
  // `cost` from the player's node.
  void PlaceEmplacement(int32_t i, int32_t type, float x, int32_t node, int16_t cost, int32_t object = -1) {
    EmplacementEntry& entry = emplacements_.entries[i];
    entry.type = type;
    entry.side = 1;
    entry.position[0] = x;
    // With the army at the origin, an emplacement at x = 1000 is within this range and one at 3500
    // is not.
    entry.range = 3000;
    entry.node = node;
    entry.stageObject = object;
    battle_->routeNodes[kFrom].backupRows[0][node] = cost;
  }
  static constexpr int32_t kFrom = 7;
  EmplacementTable emplacements_;
};

TEST_F(PlayerOrderChoiceTest, EmplacementOrderTakesTheNearestByRouteAmongUsableOnes) {
  // Each unusable emplacement is cheaper to reach than the winner's 300 (100, 50, 10 and 20), or
  // has the cost -1 that would sort lowest. So if one of the checks were lost, the wrong
  // emplacement would win and the test would fail.
  PlaceEmplacement(0, 2, 1000.0f, 11, 500);
  PlaceEmplacement(1, 3, 1000.0f, 12, 300);
  PlaceEmplacement(2, 2, 3500.0f, 13, 100);        // out of range
  PlaceEmplacement(3, 2, 1000.0f, 14, 50, 99);     // its object refuses
  PlaceEmplacement(4, 2, 1000.0f, 15, -1);         // unreachable
  PlaceEmplacement(40, 2, 1000.0f, 16, 10);        // no layer bit
  PlaceEmplacement(5, -1, 1000.0f, 17, 20);        // unused
  EmplacementOrder order;
  ASSERT_TRUE(FindEmplacementOrder(Player(0), &emplacements_, 12, LoggingPlayerOps(), &order));
  EXPECT_EQ(order.kind, 3);
  EXPECT_EQ(order.target, 1);
  // The duration goes in as seconds and comes out in ticks, 12 * 60 = 720.
  EXPECT_EQ(order.duration, 12 * 60);
  emplacements_.entries[1].type = -1;
  emplacements_.entries[0].type = -1;
  EXPECT_FALSE(FindEmplacementOrder(Player(0), &emplacements_, 12, LoggingPlayerOps(), &order));
  // Without a group the search starts from node 0.
  PlaceEmplacement(0, 2, 1000.0f, 11, 500);
  // Group 600 stands for no group, so costs are read from node 0's row instead of node 7's. The
  // cost 500 set above is in node 7's row and does not help, which is why the search fails until
  // node 0 gets a cost of its own.
  battle_->armies[8].group = 600;
  EXPECT_FALSE(FindEmplacementOrder(Player(0), &emplacements_, 12, LoggingPlayerOps(), &order));
  battle_->routeNodes[0].backupRows[0][11] = 5;
  EXPECT_TRUE(FindEmplacementOrder(Player(0), &emplacements_, 12, LoggingPlayerOps(), &order));
}

TEST_F(PlayerOrderChoiceTest, EmplacementOffTheRouteNodesIsNeverChosen) {
  PlaceEmplacement(0, 2, 1000.0f, 11, 500);
  // Node 0 lies close to the player's node, but these two do not stand on
  // it: one has no node (128), the other a node outside the table.
  battle_->routeNodes[kFrom].backupRows[0][0] = 10;
  for (const int32_t node : {128, -3, 4000}) {
    SCOPED_TRACE(node);
    // The helper uses the node to index the cost row, so it gets a valid 0 first and the bad node
    // is written afterwards. If such a node were read as node 0, its cost of 10 would beat the 500
    // of emplacement 0.
    PlaceEmplacement(1, 2, 1000.0f, 0, 10);
    emplacements_.entries[1].node = node;
    EmplacementOrder order;
    ASSERT_TRUE(FindEmplacementOrder(Player(0), &emplacements_, 12, LoggingPlayerOps(), &order));
    EXPECT_EQ(order.target, 0);
  }
}

TEST_F(PlayerOrderChoiceTest, OrderChoiceTriesChoosersInTurnAndDrawsOnlyForTheLastPair) {
  struct Case {
    const char* name;
    int32_t kinds[4];
    bool emplacement;
    std::vector<int32_t> asked;  // 2 and 3 in either order after a draw
    int32_t draws;
    int32_t kind;
    int32_t army;
  };
  // An expected army of -2 means that the target is not checked, because the draw decides between
  // choosers 2 and 3. In the emplacement case the 0 is the emplacement's index, which is stored in
  // targetArmy.
  const Case cases[] = {
      {"first chooser", {1, 0, 0, 0}, true, {0}, 0, 1, 20},
      {"second chooser", {-1, 2, 0, 0}, true, {0, 1}, 0, 2, 21},
      {"emplacement", {-1, -1, 0, 0}, true, {0, 1}, 0, 3, 0},
      {"a last chooser", {-1, -1, 0, 0}, false, {0, 1}, 1, 0, -2},
      {"none", {-1, -1, -1, -1}, false, {0, 1}, 1, -1, 250},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    log_ = PlayerStepsLog{};
    for (int32_t n = 0; n < 4; ++n) log_.chooserKinds[n] = c.kinds[n];
    InitEmplacementTable(&emplacements_);
    if (c.emplacement) PlaceEmplacement(0, 2, 1000.0f, 11, 500);
    BattlePlayerRecord& player = Player(0);
    player.orderKind = -1;
    player.orderArmy = 44;
    player.orderFlags = 0x3;
    const uint32_t before = GetRandomSeed();
    ChooseArmyOrderTarget(&player, &emplacements_, 10, Frame(1000), LoggingPlayerOps());
    EXPECT_EQ(DrawsSince(before), c.draws);
    // Only the first two choosers are compared, since the order of the last two depends on the
    // draw. The minimum keeps the range valid when a single chooser was asked.
    const size_t firstTwo = std::min<size_t>(2, log_.asked.size());
    EXPECT_EQ(std::vector<int32_t>(log_.asked.begin(), log_.asked.begin() + static_cast<ptrdiff_t>(firstTwo)),
              c.asked);
    EXPECT_EQ(player.orderKind, c.kind);
    if (c.kind < 0) {
      // When nothing is found the army 44 is given up and the word goes back to 250, with no order
      // issued.
      EXPECT_EQ(player.orderArmy, 250);
      EXPECT_EQ(log_.issued, 0);
      continue;
    }
    if (c.army >= 0) {
      EXPECT_EQ(player.targetArmy, c.army);
    }
    EXPECT_EQ(player.orderValue, 40);
    // A duration of 10 seconds is 600 ticks, counted from the frame's tick 1000. The flags began
    // as 0x3, so 0x2 below shows that bit 0 is cleared and bit 1 kept.
    EXPECT_EQ(player.orderEndTick, 1000u + 600u);
    EXPECT_EQ(player.orderFlags, 0x2u);
    EXPECT_EQ(log_.issued, 1);
  }
}

TEST_F(PlayerOrderChoiceTest, DrawDecidesWhetherTheArmyOrTheBaseChooserGoesFirst) {
  log_.chooserKinds[2] = 1;
  log_.chooserKinds[3] = 2;
  int32_t armyFirst = 0;
  for (uint32_t seed = 0; seed < 40; ++seed) {
    SetRandomSeed(seed * 7919u);
    // Repeats the generator's step to foresee the draw: multiply, add, take the bits from 16 up
    // and reduce to 0..99. Above 49 the army chooser goes first. For seed 0 this is 12345 >> 16 =
    // 0, so the base chooser wins and kind 2 is expected.
    const bool expectArmy = ((seed * 7919u * 1103515245u + 12345u) >> 16) % 100u > 49u;
    Player(0).orderKind = -1;
    ChooseArmyOrderTarget(&Player(0), &emplacements_, 10, Frame(0), LoggingPlayerOps());
    EXPECT_EQ(Player(0).orderKind, expectArmy ? 1 : 2) << seed;
    armyFirst += expectArmy ? 1 : 0;
  }
  // Both limits are needed to know that the 40 seeds reached both outcomes; otherwise the loop
  // could pass with one branch never taken.
  EXPECT_GT(armyFirst, 0);
  EXPECT_LT(armyFirst, 40);
}

// -------------------------------------------------------- the death sequence

struct DeathLog {
  // Calls from different callbacks go into one list with their argument, so a single comparison
  // checks order, player and army together.
  std::vector<std::string> calls;
  bool fallen = false;
  bool leaves = false;
  int32_t viewState = 1;
  // High enough above the ground limit that the stored target must be cut to kDeathGroundHighest.
  // The second test uses -50 to reach the lower end, 0.
  float groundY = 40000.0f;
  hxgl::S_VECTOR4 target{};
  hxgl::S_VECTOR4 effectAt{};
};
DeathLog* g_deathLog = nullptr;

DeathStateOps LoggingDeathOps() {
  DeathStateOps ops;
  ops.actorFallen = [](int32_t) { return g_deathLog->fallen; };
  ops.actorGroundPosition = [](int32_t, hxgl::S_VECTOR4* out) {
    *out = hxgl::S_VECTOR4{100.0f, g_deathLog->groundY, 200.0f, 1.0f};
    return true;
  };
  ops.boundActorPosition = [](int32_t, hxgl::S_VECTOR4* out) {
    *out = hxgl::S_VECTOR4{5.0f, 10.0f, 15.0f, 1.0f};
    return true;
  };
  ops.slowView = [](int32_t p, float rate) {
    EXPECT_EQ(rate, kDeathViewRate);
    g_deathLog->calls.push_back("slow " + std::to_string(p));
  };
  ops.clearViewSlots = [](int32_t p) { g_deathLog->calls.push_back("clear " + std::to_string(p)); };
  ops.viewSecondStep = [](int32_t p) { g_deathLog->calls.push_back("second " + std::to_string(p)); };
  ops.viewState = [](int32_t) { return g_deathLog->viewState; };
  ops.leavesBattle = [](int32_t) { return g_deathLog->leaves; };
  ops.leaveStep = [](int32_t p) { g_deathLog->calls.push_back("leave " + std::to_string(p)); };
  ops.setArmyTarget = [](int32_t army, const hxgl::S_VECTOR4& position) {
    g_deathLog->calls.push_back("target " + std::to_string(army));
    g_deathLog->target = position;
  };
  ops.spawnEffect = [](int32_t effect, const hxgl::S_VECTOR4& position) {
    g_deathLog->calls.push_back("effect " + std::to_string(effect));
    g_deathLog->effectAt = position;
  };
  return ops;
}

class PlayerDeathTest : public PlayerStepsTest {
 protected:
  void SetUp() override {
    PlayerStepsTest::SetUp();
    g_deathLog = &death_;
    Player(0).army = 2;
    Player(1).army = 3;
  }
  void TearDown() override {
    g_deathLog = nullptr;
    PlayerStepsTest::TearDown();
  }
  // The player's step after one frame.
  int32_t Step(int32_t p, int32_t frameTicks = 1) {
    UpdatePlayerDeathStates(GetGameModeState(), players_, frameTicks, LoggingDeathOps());
    // The update moves both players' sequences on by one frame, but only the state of player p is
    // returned.
    return GetGameModeState()->sideCue[p].state.load();
  }
  DeathLog death_;
};

TEST_F(PlayerDeathTest, SequenceRunsFromTheFallToTheEffect) {
  GameModeState* state = GetGameModeState();
  state->sideCue[0].state.store(1);
  // Two ticks a frame take the counter from 4 to 2 and then to 0. The state stays 1 in the second
  // frame as well, because the end of the countdown also needs the actor to have fallen.
  state->sideCue[0].counter.store(4);
  battle_->armies[2].targetArmy = 60;  // not a player's army
  EXPECT_EQ(Step(0, 2), 1) << "the countdown runs";
  EXPECT_EQ(Step(0, 2), 1) << "the actor stands";
  death_.fallen = true;
  EXPECT_EQ(Step(0, 2), 2);
  // State 3 is the leave step, skipped here as leavesBattle says no. The same step sets the army's
  // target and raises the down flag, since army 60 belongs to no player.
  EXPECT_EQ(Step(0), 4) << "no leave: straight to the view";
  EXPECT_EQ(death_.target.y, kDeathGroundHighest);
  EXPECT_NE(GetArmyAiRecord(2)->flags & kArmyAiPlayerDown, 0u);
  EXPECT_EQ(Step(0), 5);
  EXPECT_EQ(Step(0), 5) << "the view is still in its state 1";
  death_.viewState = 0;
  EXPECT_EQ(Step(0), 6);
  // The last step ends the sequence at 0, puts the effect above the bound actor's height of 10 and
  // takes the down flag off again. The call list then gives the whole run in order.
  EXPECT_EQ(Step(0), 0);
  EXPECT_EQ(death_.effectAt.y, 10.0f + kDeathEffectHeight);
  EXPECT_EQ(GetArmyAiRecord(2)->flags & kArmyAiPlayerDown, 0u);
  EXPECT_EQ(death_.calls,
            (std::vector<std::string>{"slow 0", "target 2", "clear 0", "second 0", "effect 2447"}));
  EXPECT_EQ(Step(0), 0) << "no sequence";
}

TEST_F(PlayerDeathTest, SecondPlayerOfASharedViewSkipsTheViewSteps) {
  GameModeState* state = GetGameModeState();
  // The sequence is entered at state 2, past the fall, so neither a countdown nor a fallen actor
  // is needed. With leavesBattle true it goes through state 3, which the first test skips.
  state->sideCue[1].state.store(2);
  battle_->armies[3].targetArmy = 2;  // player 0's army: no down flag
  death_.leaves = true;
  death_.groundY = -50.0f;
  SetGameFlags(0x800000u, 0);
  CommitGameModeRequests();
  EXPECT_EQ(Step(1), 3);
  EXPECT_EQ(death_.target.y, 0.0f);
  EXPECT_EQ(GetArmyAiRecord(3)->flags & kArmyAiPlayerDown, 0u);
  EXPECT_EQ(Step(1), 4);
  EXPECT_EQ(Step(1), 5);
  // viewState still answers 1, which held player 0 in state 5 in the first test. The call list
  // likewise has no slow or second entry for player 1.
  EXPECT_EQ(Step(1), 6) << "no wait for the view";
  EXPECT_EQ(death_.calls, (std::vector<std::string>{"target 3", "leave 1", "clear 1"}));
  // The hold flags stop every sequence.
  SetGameFlags(0x100000u, 0);
  CommitGameModeRequests();
  EXPECT_EQ(Step(1), 6);
}

// ------------------------------------------------------------------ the hints

TEST_F(PlayerStepsTest, HintsDueInOneSecondShowOnlyTheFirstAndWait1800Ticks) {
  HintOps ops;
  ops.condition = [](int32_t type, int32_t*) {
    for (int32_t holding : g_playerStepsLog->holdingHints) {
      if (holding == type) return true;
    }
    return false;
  };
  ops.showHint = [](int32_t type) { g_playerStepsLog->shownHints.push_back(type); };
  log_.holdingHints = {3, 5};
  // With the timers at zero all hint types are due in the first frame. Types 3 and 5 both hold, so
  // only the choice of the first one keeps a second hint from showing at once.
  int32_t timers[kBattleHintTimers] = {};
  int32_t hintPlayer = 0;
  const uint32_t start = 2000;
  std::vector<uint32_t> shownAt;
  for (uint32_t tick = start; tick < start + 1900; ++tick) {
    const size_t before = log_.shownHints.size();
    UpdateHints(timers, &hintPlayer, Frame(tick), ops);
    if (log_.shownHints.size() > before) shownAt.push_back(tick);
  }
  EXPECT_EQ(hintPlayer, kHintBothPlayers);
  ASSERT_EQ(shownAt.size(), 2u);
  EXPECT_EQ(log_.shownHints[0], 3);
  EXPECT_EQ(shownAt[0], start);
  // The second hint has to wait for the quiet time and then for its counter to come round, which
  // can take up to one more restart. That gives a range instead of one exact tick.
  EXPECT_GE(shownAt[1] - shownAt[0], kHintQuietTicks);
  EXPECT_LE(shownAt[1] - shownAt[0], kHintQuietTicks + kHintRestartTicks);
  EXPECT_EQ(GetGameModeState()->frameMark.load(), shownAt[1]);
}

// The quiet time counts from the game-mode state's frame mark, the word a
// new battle sets to none (0xFFFFFFFF): a hint of the last battle does not
// silence this one, and a hint shown here is marked there.
TEST_F(PlayerStepsTest, HintQuietCountsFromTheGameModeFrameMark) {
  HintOps ops;
  ops.condition = [](int32_t, int32_t*) { return true; };
  ops.showHint = [](int32_t type) { g_playerStepsLog->shownHints.push_back(type); };
  GameModeState* state = GetGameModeState();
  struct Case {
    const char* name;
    uint32_t mark;
    uint32_t tick;
    bool shows;
  };
  // The quiet time is over at exactly 1,800 ticks: 41800 - 40000 shows a hint, 40100 - 40000 does
  // not. A mark of 50000 at tick 100 lies in the future and must not hold hints back. A hint that
  // shows moves the mark to its own tick.
  const Case cases[] = {
      {"within 1,800 ticks of the mark", 40000, 40100, false},
      {"1,800 ticks after the mark", 40000, 41800, true},
      {"no mark", 0xFFFFFFFFu, 40100, true},
      {"a mark past the counter", 50000, 100, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    log_ = PlayerStepsLog{};
    state->frameMark.store(c.mark);
    int32_t timers[kBattleHintTimers] = {};
    int32_t hintPlayer = 0;
    UpdateHints(timers, &hintPlayer, Frame(c.tick), ops);
    EXPECT_EQ(log_.shownHints.size(), c.shows ? 1u : 0u);
    EXPECT_EQ(state->frameMark.load(), c.shows ? c.tick : c.mark);
  }
}

TEST_F(PlayerStepsTest, HintConditionsByType) {
  // Side 1's home base 6 lists route node 40; side 0's base 2 lists 41.
  battle_->sides[1].homeBase = 6;
  battle_->sides[0].homeBase = 2;
  battle_->bases[6].routeNodes[0] = 40;
  battle_->bases[6].routeNodeCount = 1;
  battle_->bases[2].routeNodes[0] = 41;
  battle_->bases[2].routeNodeCount = 1;
  // The armies get groups of their own so that each case can move them apart: group 70 carries
  // player 1's army 8, and group 71 carries army 9 from side 0's list.
  battle_->armies[8].group = 70;
  battle_->armies[9].group = 71;
  battle_->sides[0].regularArmies.Add(9);
  Player(1).army = 8;
  struct Case {
    const char* name;
    int32_t type;
    int32_t playerArmyNode;  // player 1's army
    int32_t sideArmyNode;    // side 0's listed army
    bool secondCheck;
    bool holds;
  };
  // Type 4 needs player 1's army on node 40, which side 1's home base lists; node 41 belongs to
  // side 0's base and fails. Type 5 holds if side 0's army is on 41 or if the second check says
  // yes.
  const Case cases[] = {
      {"4: in side 1's home", 4, 40, 0, false, true},
      {"4: elsewhere", 4, 41, 0, false, false},
      {"5: own army at home", 5, 0, 41, false, true},
      {"5: the second check", 5, 0, 0, true, true},
      {"6: neither", 6, 0, 40, false, false},
      {"2: never", 2, 40, 41, true, false},
  };
  // Static so that the lambda below can read it without a capture. It keeps its value between
  // cases, which is why the loop writes it each time.
  static bool s_secondCheck = false;
  HintConditionOps ops;
  ops.homeBaseChecks = [](int32_t base) { return base == 6; };
  ops.secondCheck = [] { return s_secondCheck; };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    battle_->groups[70].node = c.playerArmyNode;
    battle_->groups[71].node = c.sideArmyNode;
    s_secondCheck = c.secondCheck;
    EXPECT_EQ(HintConditionHolds(c.type, players_, ops, nullptr), c.holds);
  }
  // Types 7..9: the first player whose army passes the AI test.
  ops.armyAiTest = [](int32_t army) { return army == 8; };
  // Starts at 2, an index neither player has, so the 1 read afterwards must have been written by
  // the call. Player 1 is found because its army 8 is the one that passes the test.
  int32_t player = 2;
  EXPECT_TRUE(HintConditionHolds(8, players_, ops, &player));
  EXPECT_EQ(player, 1);
  EXPECT_FALSE(HintConditionHolds(1, players_, ops, &player)) << "the scene's condition is not there";
}

TEST_F(PlayerStepsTest, HintCountersRestartAt60AndFallByTheFramesTicks) {
  int32_t timers[kBattleHintTimers] = {};
  // Timer 1 still has time left and falls by the frame's two ticks, 5 to 3, while timer 0 has run
  // out and starts again at 60. The empty HintOps show that the counters run without any callback
  // set.
  timers[1] = 5;
  int32_t hintPlayer = 0;
  UpdateHints(timers, &hintPlayer, Frame(10, 2), HintOps{});
  EXPECT_EQ(timers[0], kHintRestartTicks);
  EXPECT_EQ(timers[1], 3);
  EXPECT_EQ(hintPlayer, kHintBothPlayers);
}

}  // namespace
