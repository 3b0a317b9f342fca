// The contest pair: its start balance, its step and decision, the face-to-face
// placement, the glow that follows the player and the release; and the two
// pairs of what a fight leaves: the dropped weapon and the leftover body.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <new>
#include <vector>

#include "engine/core/frame_timer.h"
#include "engine/core/math/math_constants.h"
#include "engine/core/shared_random.h"
#include "game/actor/core/act_data.h"
#include "game/actor/core/actor_frame_phases.h"
#include "game/actor/core/actor_manager.h"
#include "game/actor/core/actor_pair_registry.h"
#include "game/actor/pairs/act_pair_competition.h"
#include "game/actor/pairs/act_pair_leftovers.h"
#include "game/actor/pairs/actor_pair_factory.h"
#include "game/actor/status/act_func_status_model.h"
#include "game/actor/status/act_func_status_parts_model.h"
#include "game/actor/status/act_module_status_fade_tmpl.h"
#include "game/actor/status/act_module_status_unit_instances.h"
#include "game/battle/mode/game_mode_state.h"
#include "tests/support/actor_fakes.h"
#include "tests/support/pooled_actor_manager_test.h"

namespace {

// Counts Setup calls, so the leftover body test can tell whose modules the pair started: the
// body's counter must read 1 and the unit's 0.
class ContestAction : public CActModuleActionBase {
 public:
  void Setup() override { ++started; }
  int32_t started = 0;
};

class ContestInput : public CActModuleInputBase {
 public:
  // Reports a press only for button 0 asked in mode 1. A contest that asked for another button or
  // mode would read no press here, and the step test's spared period would fail.
  bool TestInput(int32_t button, int32_t mode, float) override { return press && button == 0 && mode == 1; }
  bool press = false;
};

class ContestMotion : public CActModuleMotionBase {
 public:
  // PostUpdate holds its result back until this turns true on the player, so a test decides by
  // itself when the contest is over.
  bool IsEnding(float) override { return ending; }
  bool ending = false;
};

class ContestStatus : public CActModuleStatusUnitPlayer {
 public:
  // Counts instead of clearing anything. The result test expects one call on a draw or a loss and
  // none on a win.
  void ClearRanbuGauge() override { ++ranbuCleared; }
  int32_t GetSideCode() override { return sideCode; }
  int32_t ranbuCleared = 0;
  int32_t sideCode = 1;
};

using ContestActor = CActDataTmpl<ContestAction, CActModuleCollisionBase, ContestInput, CActModuleModelBase,
                                  ContestMotion, CActModulePositionBase, CActModuleEffectBase,
                                  CActModuleBehaviorBase, ContestStatus>;

// What the pairs asked of the effect managers and the display.
struct EffectCall {
  // The position is the translation row of the effect's matrix, m[3][0..2]. A stop carries no
  // matrix, so it is logged with zeros.
  char what;  // 'r' request, 's' stop, 'm' move
  int32_t kind;
  int32_t key;
  float x, y, z;
};
// The service hooks capture nothing and therefore reach the log through this function-local
// static. It outlives a single test, which is why SetUp empties it first.
std::vector<EffectCall>& Calls() {
  static std::vector<EffectCall> calls;
  return calls;
}
struct GaugeCall {
  int32_t side;
  float value;
  int32_t rivalCode;
};
// Kept the same way as the effect log and emptied by SetUp too, so a count of entries is the
// number of gauge updates in the current test.
std::vector<GaugeCall>& Gauges() {
  static std::vector<GaugeCall> gauges;
  return gauges;
}

class ContestPairTest : public PooledActorManagerTest {
 protected:
  void SetUp() override {
    Calls().clear();
    Gauges().clear();
    // The recording hooks below are assigned after this call, so they are the ones in place when a
    // pair asks for an effect or a gauge.
    InstallActorPairServices(&*services_);
    services_->requestActionEffectKind = [](int32_t kind, const ActionEffectRequest* r, int32_t) -> uint32_t* {
      Calls().push_back({'r', kind, r->ownerKey, r->placement.m[3][0], r->placement.m[3][1], r->placement.m[3][2]});
      return nullptr;
    };
    services_->stopActionEffectKindOfKey = [](int32_t key, int32_t kind, int32_t) {
      Calls().push_back({'s', kind, key, 0.0f, 0.0f, 0.0f});
    };
    services_->moveActionEffectKindOfKey = [](int32_t key, int32_t kind, const hxgl::S_MATRIX44* m) {
      Calls().push_back({'m', kind, key, m->m[3][0], m->m[3][1], m->m[3][2]});
    };
    services_->showContestGauge = [](int32_t side, float value, int32_t code) {
      Gauges().push_back({side, value, code});
    };
    // The size callback and the placement new must name the same type: the manager reserves
    // sizeof(ContestActor) bytes, and a larger type built there would write past its block.
    StartManager([](int32_t) -> uint32_t { return static_cast<uint32_t>(sizeof(ContestActor)); },
                 [](int32_t, void* block) -> CActDataBase* { return new (block) ContestActor(); });
    GameModeState* mode = GetGameModeState();
    // The mode state is shared with other tests, so its old values are kept here and put back in
    // TearDown.
    savedMode_ = mode->modeNumber.load();
    savedLevel_ = mode->modeLevel.load();
    mode->modeNumber.store(1);  // base 0
    mode->modeLevel.store(0);   // bonus 45
  }
  void TearDown() override {
    GetGameModeState()->modeNumber.store(savedMode_);
    GetGameModeState()->modeLevel.store(savedLevel_);
    // Clears the bit that the dropped weapon test raises. Left set, it would make later tests run
    // as if in a realm battle.
    GetActorSystemGlobals().frameFlags.fetch_and(~0x1u);
    PooledActorManagerTest::TearDown();
  }

  // Places an actor of kind 0 and overwrites both status words: the first with the given flags,
  // the second with 0. In these tests 0x1 or 0x2 marks a player. Returns null when the actor can't
  // be placed.
  ContestActor* Actor(int32_t index, uint32_t firstFlags = 0) {
    auto* actor = static_cast<ContestActor*>(PlaceTestActor(manager_, 0, index));
    if (actor != nullptr) actor->status.SetFlags(firstFlags, 0);
    return actor;
  }
  // A contest made as the creation drain makes it: built, then set up.
  CActPairLv1Competition* Contest(CActDataBase* owner, CActDataBase* partner) {
    // The cast is unchecked and holds because kCompetitionPairKind is the kind asked for. Setup
    // picks the player and sets the start balance, so a test that wants another balance has to
    // write it after this returns.
    auto* pair = static_cast<CActPairLv1Competition*>(CreateActorPair(manager_, owner, partner, kCompetitionPairKind));
    if (pair != nullptr) pair->Setup();
    return pair;
  }

  int32_t savedMode_ = 0;
  int32_t savedLevel_ = 0;
};

}  // namespace

// The rows fit 45 plus a base for the difficulty (4, 0, -2, -4, -6, -6 for 0 to 5), less one for
// each six full levels up to 5, less 16 in the battle state, plus 4 without an officer id. For {2,
// 12, true, false} that is 45 - 2 - 2 - 16 + 4 = 29.
TEST(ContestRules, StartBalanceByDifficultyLevelAndRival) {
  struct Case {
    int32_t difficulty, level;
    bool battleState, officer;
    float expected;
  } cases[] = {
      {0, 0, false, true, 49.0f},    {1, 6, false, true, 44.0f},   {2, 17, false, true, 41.0f},
      {4, 30, false, true, 34.0f},   {5, 30, false, true, 34.0f},  // 4 and 5 share their base
      {1, 100, false, true, 40.0f},  // the level's sixth stops at 5
      {2, 12, true, false, 29.0f},   // -16 in the battle state, +4 without an officer id
      {3, 0, false, false, 45.0f},   {9, 0, false, true, 45.0f},  // no difficulty: base 0
      {0, -7, false, true, 49.0f},   // a negative level counts as level 0
  };
  for (const Case& c : cases) {
    EXPECT_FLOAT_EQ(ContestStartBalance(c.difficulty, c.level, c.battleState, c.officer), c.expected)
        << c.difficulty << " " << c.level << " " << c.battleState << " " << c.officer;
  }
}

// A step costs 0.16666667 and a press adds 2. A roll of 0 to 33 drifts the balance down by
// 0.03888889, 34 to 66 drifts it up, and 67 to 99 leaves it. A period that ends without a press
// costs 2 more. In the last row 63.9 + 2 - 0.1667 + 0.0389 is about 65.77, which is cut to 64.
TEST(ContestRules, StepMovesByPressLossDriftAndIdlePeriod) {
  struct Case {
    float balance;
    bool press;
    uint32_t roll;
    bool periodEnded, pressedInPeriod;
    float expected;
  } cases[] = {
      {30.0f, false, 99, false, false, 30.0f - 0.16666667f},
      {30.0f, true, 99, false, true, 30.0f + 2.0f - 0.16666667f},
      {30.0f, false, 0, false, false, 30.0f - 0.16666667f - 0.03888889f},
      {30.0f, false, 33, false, false, 30.0f - 0.16666667f - 0.03888889f},
      {30.0f, false, 34, false, false, 30.0f - 0.16666667f + 0.03888889f},
      {30.0f, false, 66, false, false, 30.0f - 0.16666667f + 0.03888889f},
      {30.0f, false, 67, false, false, 30.0f - 0.16666667f},
      {30.0f, false, 99, true, false, 30.0f - 2.16666667f},              // a period without a press
      {30.0f, false, 99, true, true, 30.0f - 0.16666667f},               // pressed earlier in the period
      {0.1f, false, 0, true, false, 0.0f},                              // never below 0
      {63.9f, true, 50, false, true, 64.0f},                            // never above 64
  };
  for (const Case& c : cases) {
    // The expected sums may be rounded in another order than the code's own additions, so they are
    // compared with a small tolerance rather than exactly.
    EXPECT_NEAR(StepContestBalance(c.balance, c.press, c.roll, c.periodEnded, c.pressedInPeriod), c.expected,
                1e-5f)
        << c.balance << " " << c.press << " " << c.roll << " " << c.periodEnded;
  }
}

// Above 39 the player wins and below 24 the player loses; both limits themselves belong to the
// draw. The value 39.0001 is still distinct from 39 as a float, so it tests the strict comparison.
TEST(ContestRules, OutcomeBoundariesAreDraws) {
  struct Case {
    float balance;
    int32_t outcome;
  } cases[] = {{39.0f, 0}, {39.0001f, 1}, {64.0f, 1}, {24.0f, 0}, {23.9f, -1}, {0.0f, -1}, {30.0f, 0}};
  for (const Case& c : cases) EXPECT_EQ(ContestOutcome(c.balance), c.outcome) << c.balance;
}

TEST_F(ContestPairTest, SetupPicksThePlayerMarksBothAndStartsTheBalance) {
  // The player is handed over as the partner here, so the test fails if Setup simply takes the
  // owner as the player.
  ContestActor* officer = Actor(3);
  ContestActor* player = Actor(0, 0x2);
  CActPairLv1Competition* pair = Contest(officer, player);
  ASSERT_NE(pair, nullptr);
  EXPECT_EQ(pair->player, player) << "the partner with the player flag plays";
  EXPECT_EQ(pair->rival, officer);
  EXPECT_FLOAT_EQ(pair->timer, 0.0f);
  EXPECT_NE(player->action.actionFlags & kContestRunning, 0u);
  EXPECT_NE(officer->action.actionFlags & kContestRunning, 0u);
  // This is 45 plus base 0 for difficulty 1, no loss for level 0, and 4 because the rival has no
  // officer id.
  EXPECT_FLOAT_EQ(pair->balance, 49.0f) << "difficulty 1, level 0, a rival without an officer id";

  // The flag 0x8000000 is what counts as the battle state. It sits on the rival, and the start
  // balance drops from 49 to 49 - 16 = 33.
  ContestActor* busy = Actor(4, 0x8000000);
  ContestActor* other = Actor(5);
  CActPairLv1Competition* second = Contest(busy, other);
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(second->player, other) << "without a player flag the partner plays";
  EXPECT_EQ(second->rival, busy);
  EXPECT_FLOAT_EQ(second->balance, 33.0f) << "a rival in the battle state starts 16 lower";
}

TEST_F(ContestPairTest, ResultEndsThePairOnceThePlayersMotionEnds) {
  struct Case {
    // The balances lie well inside their bands because the first PostUpdate already moves the
    // balance by a fraction before the outcome is judged. A value right at 39 or 24 could slip
    // into the neighbouring band.
    float balance;
    uint64_t playerBit, rivalBit;
    int32_t ranbuCleared;
  } cases[] = {
      {45.0f, kContestWon, kContestLost, 0},
      {31.0f, kContestDrawn, kContestDrawn, 1},
      {10.0f, kContestLost, kContestWon, 1},
  };
  int32_t index = 0;
  for (const Case& c : cases) {
    // The log is emptied before the contest is made. The two calls expected at the end therefore
    // also show that creation, Setup and a PostUpdate before the motion ends ask for no effect.
    Calls().clear();
    // Pairs of earlier rounds are not dissolved, so each round takes fresh actors: 0 and 10, then
    // 1 and 11, then 2 and 12. The player's index is also the key its effects must carry.
    ContestActor* player = Actor(index, 0x1);
    ContestActor* rival = Actor(index + 10);
    CActPairLv1Competition* pair = Contest(player, rival);
    ASSERT_NE(pair, nullptr);
    pair->balance = c.balance;
    EXPECT_FALSE(pair->PostUpdate()) << "no result before the motion ends";
    EXPECT_EQ(player->action.actionFlags & (kContestWon | kContestLost | kContestDrawn), 0u);
    player->motion.ending = true;
    EXPECT_TRUE(pair->PostUpdate()) << c.balance;
    EXPECT_NE(player->action.actionFlags & c.playerBit, 0u) << c.balance;
    EXPECT_NE(rival->action.actionFlags & c.rivalBit, 0u) << c.balance;
    EXPECT_EQ(player->status.ranbuCleared, c.ranbuCleared) << c.balance;
    ASSERT_EQ(Calls().size(), 2u);
    // The order matters: the glow is stopped first and the end effect is requested after it, both
    // under the player's key.
    EXPECT_EQ(Calls()[0].what, 's');
    EXPECT_EQ(Calls()[0].kind, kContestGlowEffect);
    EXPECT_EQ(Calls()[0].key, index);
    EXPECT_EQ(Calls()[1].what, 'r');
    EXPECT_EQ(Calls()[1].kind, kContestEndEffect);
    EXPECT_EQ(Calls()[1].key, index);
    ++index;
  }
}

TEST_F(ContestPairTest, StepShowsTheGaugeAndPunishesAnIdlePeriod) {
  ContestActor* player = Actor(0, 0x2);
  ContestActor* rival = Actor(7);
  rival->status.sideCode = 2;
  CActPairLv1Competition* pair = Contest(player, rival);
  ASSERT_NE(pair, nullptr);
  pair->balance = 32.0f;
  // Seeding just before the step makes its first draw known, whatever was drawn while the contest
  // was created.
  SetRandomSeed(0);
  // With seed 0 this is 12345 >> 16 = 0, so the roll is 0 and the drift goes down: 32 - 0.16667 -
  // 0.03889 = 31.79444, shown on the gauge as about 0.4968.
  const uint32_t roll = (0u * 1103515245u + 12345u) >> 16;  // the draw of seed 0
  ASSERT_FALSE(pair->PostUpdate());
  const float afterOne = StepContestBalance(32.0f, false, roll % 100, false, false);
  EXPECT_FLOAT_EQ(pair->balance, afterOne);
  ASSERT_EQ(Gauges().size(), 1u);
  EXPECT_EQ(Gauges()[0].side, 1) << "the player of flag 0x2";
  EXPECT_FLOAT_EQ(Gauges()[0].value, afterOne / 64.0f);
  EXPECT_EQ(Gauges()[0].rivalCode, 2);

  // A full period without a press costs 2 more and starts a new period.
  pair->timer = 20.0f;
  const float before = pair->balance;
  ASSERT_FALSE(pair->PostUpdate());
  // The bound holds for any roll. Even with the drift going up, an idle period costs 2.16667 -
  // 0.03889 = 2.12778, while a plain step costs at most 0.20556.
  EXPECT_LT(pair->balance, before - 2.1f);
  EXPECT_FLOAT_EQ(pair->timer, 0.0f);

  // A press in the period spares it.
  player->input.press = true;
  ASSERT_FALSE(pair->PostUpdate());
  // The press is released before the period runs out, so the next step has no press of its own and
  // is spared only by the one remembered in pressed.
  player->input.press = false;
  pair->timer = 25.0f;
  const float pressed = pair->balance;
  ASSERT_FALSE(pair->PostUpdate());
  // A spared step loses at most 0.16667 + 0.03889 = 0.20556, so a loss of 0.21 or more would mean
  // that the idle penalty was charged.
  EXPECT_GT(pair->balance, pressed - 0.21f);
  EXPECT_EQ(pair->pressed, 0) << "the new period starts unpressed";
}

TEST_F(ContestPairTest, RivalStandsFacingThePlayer) {
  ContestActor* player = Actor(0, 0x1);
  ContestActor* rival = Actor(9);
  CActPairLv1Competition* pair = Contest(player, rival);
  ASSERT_NE(pair, nullptr);
  // The rival stands 120 ahead along (sin heading, cos heading) and turns half a circle from the
  // player's heading, wrapped to the range up to pi. For a heading of pi/2, x is 100 + 120 = 220
  // and the rival's 3pi/2 becomes -pi/2.
  struct Case {
    float heading;
    float x, z, rivalHeading;
  } cases[] = {
      {0.0f, 100.0f, 320.0f, hxgl::kPi},
      {hxgl::kPi / 2.0f, 220.0f, 200.0f, -hxgl::kPi / 2.0f},
      {-hxgl::kPi / 2.0f, -20.0f, 200.0f, hxgl::kPi / 2.0f},
  };
  for (const Case& c : cases) {
    player->position.Position = {100.0f, 50.0f, 200.0f, 1.0f};
    player->position.Rotation.y = c.heading;
    pair->StepPrePhysics();
    EXPECT_NEAR(rival->position.Position.x, c.x, 1e-3f) << c.heading;
    EXPECT_NEAR(rival->position.Position.y, 50.0f, 1e-3f);
    EXPECT_NEAR(rival->position.Position.z, c.z, 1e-3f) << c.heading;
    EXPECT_NEAR(rival->position.Rotation.y, c.rivalHeading, 1e-5f) << c.heading;
  }
}

TEST_F(ContestPairTest, GlowStartsOnceThenFollowsAndReleaseStopsBoth) {
  ContestActor* player = Actor(2, 0x1);
  ContestActor* rival = Actor(8);
  CActPairLv1Competition* pair = Contest(player, rival);
  ASSERT_NE(pair, nullptr);
  player->position.Position = {10.0f, 0.0f, 20.0f, 1.0f};
  player->position.Rotation.y = hxgl::kPi / 2.0f;
  pair->StepLateFinish();
  // Bit 0x1 separates a pair's first step from the later ones. With it clear the glow is
  // requested, with it set the existing glow is moved. The test raises it by hand between the two
  // calls.
  pair->flags |= 0x1;
  pair->StepLateFinish();
  ASSERT_EQ(Calls().size(), 2u);
  EXPECT_EQ(Calls()[0].what, 'r');
  EXPECT_EQ(Calls()[1].what, 'm');
  for (const EffectCall& call : Calls()) {
    EXPECT_EQ(call.kind, kContestGlowEffect);
    EXPECT_EQ(call.key, 2);
    EXPECT_NEAR(call.x, 70.0f, 1e-3f) << "60 ahead of the player, who faces +x";
    EXPECT_NEAR(call.y, 120.0f, 1e-3f);
    EXPECT_NEAR(call.z, 20.0f, 1e-3f);
  }
  Calls().clear();
  pair->balance = 50.0f;
  pair->pressed = 1;
  pair->Release();
  EXPECT_FLOAT_EQ(pair->balance, 0.0f);
  EXPECT_EQ(pair->pressed, 0);
  ASSERT_EQ(Calls().size(), 2u);
  // Release stops the glow under both keys, first the player's 2 and then the rival's 8, although
  // it was requested under the player's key.
  EXPECT_EQ(Calls()[0].key, 2);
  EXPECT_EQ(Calls()[1].key, 8);
  for (const EffectCall& call : Calls()) {
    EXPECT_EQ(call.what, 's');
    EXPECT_EQ(call.kind, kContestGlowEffect);
  }
}

TEST_F(ContestPairTest, ContestWithoutItsActorsEndsWithoutTouchingThem) {
  ContestActor* player = Actor(0, 0x1);
  ContestActor* rival = Actor(6);
  CActPairLv1Competition* pair = Contest(player, rival);
  ASSERT_NE(pair, nullptr);
  // Losing one side is enough: PostUpdate must report the end before it shows a gauge.
  pair->owner = nullptr;
  EXPECT_TRUE(pair->PostUpdate());
  EXPECT_TRUE(Gauges().empty());
}

TEST_F(ContestPairTest, ContestOutlivingItsRivalLeavesTheNextActorInItsPlaceAlone) {
  ContestActor* player = Actor(0, 0x1);
  ContestActor* rival = Actor(6);
  CActPairLv1Competition* pair = Contest(player, rival);
  ASSERT_NE(pair, nullptr);
  // The rival leaves play without a removal request (as a mount may), and
  // its block goes to the next actor.
  QueueActorDeletion(rival, manager_);
  ProcessDeferredDeletions(manager_);
  ASSERT_EQ(pair->partner, nullptr);
  ContestActor* next = Actor(7);
  // Without this the rest would prove nothing. Only when the newcomer has the rival's old address
  // could a pointer kept by the pair reach it and change the wrong actor.
  ASSERT_EQ(static_cast<void*>(next), static_cast<void*>(rival)) << "the pool hands the block on";
  next->position.Position = {5.0f, 5.0f, 5.0f, 1.0f};
  player->position.Position = {100.0f, 0.0f, 0.0f, 1.0f};
  pair->StepPrePhysics();
  EXPECT_FLOAT_EQ(next->position.Position.x, 5.0f) << "not placed before the player";
  Calls().clear();
  EXPECT_TRUE(pair->PostUpdate());
  DissolvePair(&manager_->pairs, pair);
  // A stop for the player's key 0 is allowed here. Only the newcomer's key 7 must not appear.
  for (const EffectCall& call : Calls()) EXPECT_NE(call.key, 7) << "no effect stopped for the newcomer";
}

TEST_F(ContestPairTest, DroppedWeaponGoesWithItsPairOnlyInRealmBattles) {
  // The ordinary battle runs first because the realm bit, once raised in the second round, stays
  // set until TearDown.
  for (bool realm : {false, true}) {
    ContestActor* dropper = Actor(realm ? 1 : 0);
    ContestActor* weapon = Actor(realm ? 401 : 400);
    // The weapon's lane selects the list its removal request goes to, so the counts below are read
    // from lane 3.
    weapon->status.passLane = 3;
    CActPairBase* pair = CreateActorPair(manager_, dropper, weapon, kDropWeaponPairKind);
    ASSERT_NE(pair, nullptr);
    pair->Setup();
    EXPECT_FALSE(pair->PostUpdate());
    if (realm) GetActorSystemGlobals().frameFlags.fetch_or(0x1);
    // The count is zeroed right before Release, so whatever lane 3 holds afterwards was queued by
    // the release itself.
    manager_->pairs.removalCounts[3] = 0;
    pair->Release();
    const bool queued = (weapon->status.FirstFlags() & kStatusLeavingPlay) != 0;
    EXPECT_EQ(queued, realm) << realm;
    // A hard assert, because the lines below read the first request of the lane, which is
    // meaningful only if one was queued.
    ASSERT_EQ(manager_->pairs.removalCounts[3], realm ? 1u : 0u) << realm;
    if (realm) {
      EXPECT_EQ(manager_->pairs.removalRequests[3][0].actorIndex, 401);
      EXPECT_EQ(manager_->pairs.removalRequests[3][0].kind, 255);
    }
  }
}

TEST_F(ContestPairTest, LeftoverBodyStartsWhereTheUnitStandsAndEndsAtOnce) {
  ContestActor* unit = Actor(12);
  ContestActor* body = Actor(500);
  unit->position.Position = {300.0f, 40.0f, -75.0f, 1.0f};
  CActPairBase* pair = CreateActorPair(manager_, unit, body, kDeadUnitPairKind);
  ASSERT_NE(pair, nullptr);
  pair->Setup();
  EXPECT_EQ(body->action.started, 1) << "the body's modules are started";
  EXPECT_EQ(unit->action.started, 0);
  // Both positions have to be set. With only the current one written, the body would seem to have
  // moved from its old place to the unit's within one frame.
  for (const hxgl::S_VECTOR4* at : {&body->position.Position, &body->position.PreviousPosition}) {
    EXPECT_FLOAT_EQ(at->x, 300.0f);
    EXPECT_FLOAT_EQ(at->y, 40.0f);
    EXPECT_FLOAT_EQ(at->z, -75.0f);
  }
  // The pair's work is done in Setup, so its first PostUpdate already reports the end.
  EXPECT_TRUE(pair->PostUpdate());
}

TEST_F(ContestPairTest, TheFramesActionPhaseRunsTheContestsClock) {
  ASSERT_TRUE(SetFrameRate(1));
  ContestActor* player = Actor(0, 0x1);
  ContestActor* rival = Actor(11);
  CActPairLv1Competition* pair = Contest(player, rival);
  ASSERT_NE(pair, nullptr);
  const float step = ActorFrameStep();
  // A zero step would let the clock checks below pass without the clock running at all.
  ASSERT_GT(step, 0.0f);
  UpdateActorsAction();
  EXPECT_FLOAT_EQ(pair->timer, step);
  UpdateActorsAction();
  EXPECT_FLOAT_EQ(pair->timer, 2.0f * step);
  EXPECT_EQ(Gauges().size(), 2u) << "one contest step a frame";
}

namespace {

// Each getter returns a value that no other one returns, so a field copied from the wrong source
// shows up in the comparison.
class LeftoverSource : public CActModuleStatusBase {
 public:
  int32_t GetModelId() override { return 321; }
  int32_t GetModelPartId(int32_t part) override { return 1000 + part; }
  int32_t GetCostumeId() override { return 6; }
  int32_t GetSpawnParam() override { return 77; }
};

}  // namespace

TEST(LeftoverStatusTest, TheBodyTakesTheUnitsLookByItsKind) {
  LeftoverSource unit;
  struct Case {
    int32_t bodyKind;
    bool parts;
    bool editBody;
  };
  // Kinds 12 and 93 take the look part by part, and kind 3 takes the single model id. Kind 93 also
  // gets the second-word flag 0x1000000 and the unit's spawn value 77; the others keep -1.
  for (const Case c : {Case{12, true, false}, Case{93, true, true}, Case{3, false, false}}) {
    CActModuleStatusFadeTmpl<CActFuncStatusPartsModel> partBody;
    CActModuleStatusFadeTmpl<CActFuncStatusModel> wholeBody;
    // The two bodies are different template types, so one arm is cast to the common base to give
    // the conditional a single pointer type.
    CActModuleStatusFadeCommon* body = c.parts ? static_cast<CActModuleStatusFadeCommon*>(&partBody) : &wholeBody;
    body->kind = c.bodyKind;
    ASSERT_TRUE(CopyLeftoverStatus(body, &unit)) << c.bodyKind;
    if (c.parts) {
      EXPECT_EQ(body->GetModelPartId(0), 1000) << c.bodyKind;
      EXPECT_EQ(body->GetModelPartId(13), 1013) << c.bodyKind;
    } else {
      EXPECT_EQ(body->GetModelId(), 321);
    }
    EXPECT_EQ(body->GetCostumeId(), 6) << c.bodyKind;
    EXPECT_EQ((body->SecondFlags() & 0x1000000u) != 0, c.editBody) << c.bodyKind;
    EXPECT_EQ(body->GetSpawnParam(), c.editBody ? 77 : -1) << c.bodyKind;
  }
  CActModuleStatusBase plain;
  EXPECT_FALSE(CopyLeftoverStatus(&plain, &unit)) << "a body without a fading status keeps its look";
  EXPECT_FALSE(CopyLeftoverStatus(nullptr, &unit));
}
