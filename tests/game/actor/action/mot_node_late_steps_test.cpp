// The motion-node action's late frame steps: the reaction rolls, the speed
// factors, the charge level, the dirt and the ground it takes, the timers,
// the landing, the stick offsets and the attack-window test.

#include <gtest/gtest.h>

#include <cstdint>

#include "engine/core/frame_timer.h"
#include "engine/core/shared_random.h"
#include "game/actor/action/act_module_action_mot_node.h"
#include "game/actor/action/act_module_action_mot_node_summon.h"
#include "game/actor/action/f_rate_controller.h"
#include "game/actor/action/act_add_state.h"
#include "game/actor/action/mot_node_added_states.h"
#include "game/actor/core/actor_services.h"
#include "game/actor/status/act_module_status_unit_instances.h"
#include "game/battle/mode/game_mode_state.h"
#include "tests/game/actor/action/action_fixture.h"
#include "tests/support/action_fakes.h"

namespace {

// Stands in for the position module and only counts Land() calls, so a test can tell whether
// CheckLanding decided to land without any real landing taking place.
class LandingPosition : public CActModulePositionBase {
 public:
  void Land() override { ++landings; }
  int32_t landings = 0;
};

// Base of the late-step tests. Each test calls one step of the action directly, after putting the
// actor's status, input and timers into the state that step reads. One tick a frame is the default
// here; tests that must tell ticks from frame steps raise the rate to 2 themselves.
class LateStepsTest : public NodeGraphTest {
 protected:
  void SetUp() override {
    NodeGraphTest::SetUp();
    ASSERT_TRUE(SetCurrentFrameRate(1));
  }
  // A current node `id` with the attributes, entered from node 1.
  void Enter(int32_t id, const MotNodeAttributes& attributes, const MotNodeAttributes& from = {}) {
    // Passing through node 1 first leaves the action with a node it came from. Steps that look at
    // previousNode depend on that: UpdateChargeLevel, for one, drops the level when it is null.
    graph_.Node(0, 1, from).Node(0, id, attributes);
    Start(1);
    action_->EnterNode(id);
  }
};

TEST(MotNodeLateHelpers, AttackWindowMeetsTheFrame) {
  struct Case {
    float f, d, start, end;
    bool meets;
  };
  // The step covers f up to, but not including, f + d, which is why 9 + 1 does not yet meet a
  // window opening at 10. In the last row the start also equals f + d (10 + 1 = 11), yet the row
  // counts as a hit because the end, 10.5, falls inside the step.
  const Case cases[] = {
      {10.0f, 1.0f, 10.0f, 20.0f, true},    // the window opens this frame
      {9.0f, 1.0f, 10.0f, 20.0f, false},    // one frame early
      {20.0f, 1.0f, 10.0f, 20.0f, false},   // closed at its end
      {10.0f, 4.0f, 11.0f, 12.0f, true},    // a short window inside a long step
      {10.0f, 1.0f, 12.0f, 12.5f, false},   // the step does not reach it
      {10.0f, 1.0f, 11.0f, 10.5f, true},    // a window ending before it starts, within the step
  };
  for (const Case& c : cases) {
    EXPECT_EQ(InAttackWindow(c.f, c.d, c.start, c.end), c.meets) << c.f << " " << c.start << ".." << c.end;
  }
}

TEST(MotNodeLateHelpers, GroundDirtWeightsByAttribute) {
  struct Case {
    int32_t attribute;
    bool ground;
    float w[4];
  };
  // A false result means the attribute gives no dirt at all. Attribute 9 differs from that: it is
  // accepted as ground, but all its weights are 0, so the output is still written.
  const Case cases[] = {
      {0, false, {}},
      {8, false, {}},
      {14, false, {}},
      {-1, false, {}},
      {3, true, {1.0f, 0.5f, 0.5f, 0.0f}},
      {2, true, {0.2f, 0.2f, 1.0f, 0.0f}},
      {12, true, {0.04f, 0.04f, 0.2f, 0.0f}},
      {9, true, {0.0f, 0.0f, 0.0f, 0.0f}},
      {5, true, {0.5f, 1.0f, 0.2f, 0.0f}},
      {1, true, {0.5f, 1.0f, 0.2f, 0.0f}},
  };
  for (const Case& c : cases) {
    // The 7s show whether the output was touched. A rejected attribute must leave them in place,
    // while attribute 9 must overwrite them with zeros.
    float out[4] = {7.0f, 7.0f, 7.0f, 7.0f};
    EXPECT_EQ(GroundDirtWeights(c.attribute, 1.0f, out), c.ground) << c.attribute;
    for (int32_t i = 0; i < 4; ++i) EXPECT_FLOAT_EQ(out[i], c.ground ? c.w[i] : 7.0f) << c.attribute << " " << i;
  }
  float out[4];
  // The second argument scales every weight: 0.5 x 0.1 = 0.05.
  ASSERT_TRUE(GroundDirtWeights(3, 0.1f, out));
  EXPECT_FLOAT_EQ(out[1], 0.05f);
}

TEST(MotNodeLateHelpers, ChargeLevelBands) {
  // Most pairs straddle a band edge, for example 494 gives 1 and 495 gives 2. Ids below 464 or
  // above 651 give 0, which UpdateChargeLevel takes as "no new level" rather than as a level to
  // store.
  const int32_t ids[][2] = {{463, 0}, {464, 1}, {494, 1}, {495, 2}, {556, 3}, {557, 4},
                            {600, 5}, {620, 5}, {621, 6}, {651, 6}, {652, 0}, {700, 0}};
  for (const auto& c : ids) EXPECT_EQ(ChargeLevelForNode(c[0]), c[1]) << c[0];
}

TEST_F(LateStepsTest, SpeedFactorsGoBackToOne) {
  // Start from a value other than 1, so the check cannot pass on factors that were never written.
  for (float& f : action_->speedFactors) f = 0.25f;
  action_->ResetSpeedFactors();
  for (float f : action_->speedFactors) EXPECT_FLOAT_EQ(f, 1.0f);
}

TEST_F(LateStepsTest, ChargeLevelFollowsTheChargeNodes) {
  Enter(600, NodeAttributes(0, 0x100));
  action_->UpdateChargeLevel();
  EXPECT_EQ(action_->chargeLevel, 5);

  graph_.Node(0, 700, NodeAttributes(0, 0x200));
  // Node 700 was added after the action had started, so the graph is installed again before
  // EnterNode asks for the new id.
  graph_.Install(action_);
  action_->EnterNode(700);
  action_->UpdateChargeLevel();
  EXPECT_EQ(action_->chargeLevel, 5) << "an id outside the bands keeps the level";

  // 610 lies inside the 600 to 620 band that gives level 5, so the expected 0 can come only from
  // the absent charge bits, not from the id.
  graph_.Node(0, 610, NodeAttributes(0, 0));
  graph_.Install(action_);
  action_->EnterNode(610);
  action_->UpdateChargeLevel();
  EXPECT_EQ(action_->chargeLevel, 0) << "a node without the charge bits ends the charge";

  // The step before left the level at 0; a non-zero value is needed to see that a null
  // previousNode really clears it.
  action_->chargeLevel = 3;
  action_->previousNode = nullptr;
  action_->UpdateChargeLevel();
  EXPECT_EQ(action_->chargeLevel, 0) << "no previous node";
}

TEST_F(LateStepsTest, SummonVariantKeepsNoChargeLevel) {
  // This object is never set up and never enters a node. Its step must cope with that and leave a
  // level set from outside as it is, neither computing nor clearing it.
  CActModuleActionMotNodeSummon summon;
  summon.chargeLevel = 4;
  summon.UpdateChargeLevel();
  EXPECT_EQ(summon.chargeLevel, 4);
}

TEST_F(LateStepsTest, StickOffsetsOfALeaningNode) {
  // The last attribute is the node class; 6 is the leaning one, and class 5 gets no offsets in the
  // next test.
  Enter(20, NodeAttributes(0, 0, 0, 6));
  actor_->status.SetFlags(0x1, 0);
  struct Case {
    int8_t steer, lean;
    int32_t axes[4];
    int8_t steerAfter, leanAfter;
  };
  // Each offset loses a quarter of the sum of its two axes: axes 0 and 2 for the steer, 1 and 3
  // for the lean, the latter also divided by 30. First row: 2 - (4 + 4) x 0.25 = 0. Last row: 5 -
  // (30 + 29) x 0.25 / 30 = 4.508. The steer is held within -3 to 3 and the lean goes no lower
  // than -30. The result is stored as a whole number cut toward 0, so fractions do not build up
  // from frame to frame.
  const Case cases[] = {
      {2, 0, {4, 0, 4, 0}, 0, 0},          // 2 - 2
      {2, 0, {-20, 0, -20, 0}, 3, 0},      // 12, clamped
      {0, 0, {0, 600, 0, 600}, 0, -10},    // 0 - 1200 x 0.25 / 30
      {0, -25, {0, 600, 0, 600}, 0, -30},  // clamped
      {-3, 5, {1, 30, 1, 29}, -3, 4},      // toward 0: -3.5 -> -3, 4.508 -> 4
  };
  for (const Case& c : cases) {
    action_->framingWord[0] = c.steer;
    action_->framingWord[1] = c.lean;
    for (int32_t i = 0; i < 4; ++i) actor_->input.axes[i] = c.axes[i];
    action_->UpdateStickOffsets();
    EXPECT_EQ(action_->framingWord[0], c.steerAfter) << int(c.steer) << " " << c.axes[0];
    EXPECT_EQ(action_->framingWord[1], c.leanAfter) << int(c.lean) << " " << c.axes[1];
  }
}

TEST_F(LateStepsTest, StickOffsetsOnlyForAPlayerInALeaningNode) {
  Enter(20, NodeAttributes(0, 0, 0, 5));
  actor_->input.axes[0] = actor_->input.axes[2] = 8;
  actor_->status.SetFlags(0x2, 0);
  action_->UpdateStickOffsets();
  EXPECT_EQ(action_->framingWord[0], 0) << "node class 5";

  // Now the class is right and both player bits are cleared, which leaves the missing player as
  // the only reason for no offset. Either bit alone, 0x1 or 0x2, is enough to count as a player.
  Enter(21, NodeAttributes(0, 0, 0, 6));
  actor_->status.ClearFlags(0x3, 0);
  action_->UpdateStickOffsets();
  EXPECT_EQ(action_->framingWord[0], 0) << "computer-controlled";
  actor_->status.SetFlags(0x2, 0);
  action_->UpdateStickOffsets();
  // 0 - (8 + 8) x 0.25 = -4, held at the limit of -3.
  EXPECT_EQ(action_->framingWord[0], -3);
}

TEST_F(LateStepsTest, LandsOnlyWhileFallingInALandingNode) {
  LandingPosition over;
  action_->facingSource = &over;
  // The attribute carries both bits a landing needs, 0x40000 and 0x400, so the two calls that
  // follow differ only in the sign of the vertical speed.
  Enter(30, NodeAttributes(0x40400));
  over.VerticalSpeed = 2.0f;
  action_->CheckLanding();
  EXPECT_EQ(over.landings, 0) << "rising";
  over.VerticalSpeed = -1.0f;
  action_->CheckLanding();
  EXPECT_EQ(over.landings, 1);
  // The actor is still falling at -1, but 0x400 is gone, so the count must stay at 1.
  Enter(31, NodeAttributes(0x40000));
  action_->CheckLanding();
  EXPECT_EQ(over.landings, 1) << "action state 11 needs both bits";
  // The position is a local of this test while the action belongs to the fixture; the pointer is
  // cleared so that it does not outlive its target.
  action_->facingSource = nullptr;
}

// Puts the actor on ground whose attribute the test picks. Kind 0 is set because kinds above 99
// are skipped by UpdateDirt.
class DirtTest : public LateStepsTest {
 protected:
  void SetUp() override {
    LateStepsTest::SetUp();
    actor_->status.kind = 0;
    // The lambda captures nothing, so its answer has to live in a static member. That member
    // outlasts a single test, hence the reset to 3 on the next line.
    services_->groundAttributeAt = [](const hxgl::S_VECTOR4&) { return g_attribute; };
    g_attribute = 3;
  }
  static inline int32_t g_attribute = 0;
};

TEST_F(DirtTest, AttributeThreeGroundAddsUpToTheLimit) {
  // The node keeps its dirt (no slow fading); hit category 300 gains 0.1 up
  // to 0.2.
  Enter(40, NodeAttributes(0, 0x100000));
  // Each gain is 0.1 times the weights of attribute 3 (1, 0.5, 0.5, 0). The 0.2 limit applies to
  // each level as it stands and is not weighted: the first level stops at 0.2 in the third step
  // while the second goes on from 0.1 to 0.15.
  const float expected[][4] = {{0.1f, 0.05f, 0.05f, 0.0f}, {0.2f, 0.1f, 0.1f, 0.0f}, {0.2f, 0.15f, 0.15f, 0.0f}};
  for (const auto& e : expected) {
    // Set again on every pass, because UpdateDirt resets the code to -1 once it has used it.
    actor_->status.lastHitCode = 282;  // category 300
    action_->UpdateDirt();
    EXPECT_EQ(actor_->status.lastHitCode, -1) << "the code is consumed";
    for (int32_t i = 0; i < 4; ++i) EXPECT_NEAR(action_->dirtLevels[i], e[i], 1e-6f) << i;
  }
}

TEST_F(DirtTest, HitCategoriesOfTheFourCodeBands) {
  struct Case {
    int32_t code;
    float level0;  // after one step on attribute 3 ground from clean
  };
  // 276 + 18 = 294: 0.1; 256 + 18 = 274: 0.05; 649 + 52 = 701: none;
  // 777 - 138 = 639: none; 302 + 18 = 320: 0.3 (limit 1).
  const Case cases[] = {{276, 0.1f}, {256, 0.05f}, {649, 0.0f}, {777, 0.0f}, {302, 0.3f}, {-1, 0.0f}, {900, 0.0f}};
  // The 0x100000 bit switches the slow fading off, so the level read after one step is the hit's
  // gain alone.
  Enter(40, NodeAttributes(0, 0x100000));
  for (const Case& c : cases) {
    // Clean levels keep the cases apart; otherwise the limit that goes with one category could cut
    // the gain of the next.
    for (float& l : action_->dirtLevels) l = 0.0f;
    actor_->status.lastHitCode = c.code;
    action_->UpdateDirt();
    EXPECT_NEAR(action_->dirtLevels[0], c.level0, 1e-6f) << c.code;
  }
  actor_->status.lastHitCode = 900;
  action_->UpdateDirt();
  EXPECT_EQ(actor_->status.lastHitCode, 900) << "codes past 838 are left";
}

TEST_F(DirtTest, FadingKeepsTheCapAndCleansingWashesAll) {
  Enter(40, NodeAttributes(0, 0));
  action_->dirtLevels[0] = 0.5f;
  action_->dirtLevels[1] = 0.1f;
  // Just above 0.2 on purpose: a full fade would give 0.195, but a level that starts at or above
  // 0.2 stops there. The 0.1 next to it is already below and fades on to 0.09.
  action_->dirtLevels[2] = 0.205f;
  action_->dirtTimer = 0.0f;
  action_->UpdateDirt();  // the timer runs out: -0.01
  EXPECT_NEAR(action_->dirtLevels[0], 0.49f, 1e-6f);
  EXPECT_NEAR(action_->dirtLevels[1], 0.09f, 1e-6f);
  EXPECT_NEAR(action_->dirtLevels[2], 0.2f, 1e-6f) << "a level at or above the cap stops at it";
  EXPECT_FLOAT_EQ(action_->dirtTimer, 30.0f);
  action_->UpdateDirt();
  EXPECT_NEAR(action_->dirtLevels[0], 0.49f, 1e-6f) << "the timer restarted";

  // The 0x1000 bit of the first word washes every level to 0 in one step, without waiting for the
  // timer and even though 0x100000 rules out the slow fading.
  Enter(41, NodeAttributes(0x1000, 0x100000));
  action_->UpdateDirt();
  for (float l : action_->dirtLevels) EXPECT_FLOAT_EQ(l, 0.0f);
}

TEST_F(DirtTest, ClearedFlagNoGroundAndOtherKinds) {
  Enter(40, NodeAttributes(0, 0x100000));
  action_->dirtLevels[3] = 0.7f;
  // This status flag wins over a hit: the stored 0.7 is wiped, and code 282 adds nothing although
  // the ground would take dirt.
  actor_->status.SetFlags(0, 0x800000);
  actor_->status.lastHitCode = 282;
  action_->UpdateDirt();
  for (float l : action_->dirtLevels) EXPECT_FLOAT_EQ(l, 0.0f);
  actor_->status.ClearFlags(0, 0x800000);

  g_attribute = 8;
  action_->UpdateDirt();
  EXPECT_FLOAT_EQ(action_->dirtLevels[0], 0.0f) << "no dirt on ground attribute 8";

  g_attribute = 3;
  // For such a kind the step ends before it reads the hit, so the code stays at 282 instead of
  // turning into -1.
  actor_->status.kind = 100;
  actor_->status.lastHitCode = 282;
  action_->UpdateDirt();
  EXPECT_FLOAT_EQ(action_->dirtLevels[0], 0.0f);
  EXPECT_EQ(actor_->status.lastHitCode, 282) << "kinds above 99 take no dirt";
}

}  // namespace

namespace {

// The reaction rolls against the shared generator: a fixed seed and the
// difficulty level of the test, both restored.
class ReactionRollTest : public LateStepsTest {
 protected:
  void SetUp() override {
    LateStepsTest::SetUp();
    // modeNumber serves as the difficulty level in these tests. Both it and the random seed are
    // shared beyond the fixture, so they are kept here and put back in TearDown.
    savedMode_ = GetGameModeState()->modeNumber.load();
    savedSeed_ = GetRandomSeed();
    // The relation decides which roll a player brings about: 0 leads to the counter, 1 to the
    // recovery, and -1 to neither.
    services_->sideRelationValue = [](int32_t player, int32_t) { return g_relation[player]; };
    g_relation[0] = g_relation[1] = -1;
    AnswerStatus& s = actor_->status;
    s.usesAffinity = true;
    // With a maximum of 100, the life values in the tests read directly as percentages.
    s.maxLife = 100.0f;
    s.storedLifeSet = true;
    // The rolls happen only when life differs from this stored value. Tests set life lower to make
    // the actor count as hurt in this frame.
    s.storedLife = 100.0f;
  }
  void TearDown() override {
    GetGameModeState()->modeNumber.store(savedMode_);
    SetRandomSeed(savedSeed_);
    LateStepsTest::TearDown();
  }
  // How often of `tries` rolls the bits were set, from seed 1.
  int32_t CountRolls(int32_t tries, uint64_t bits) {
    SetRandomSeed(1);
    int32_t count = 0;
    for (int32_t i = 0; i < tries; ++i) {
      // A bit left over from an earlier try would be counted again, so the flags start empty each
      // time.
      action_->actionFlags = 0;
      action_->RollDamageReactions();
      if ((action_->actionFlags & bits) != 0) ++count;
    }
    return count;
  }
  static inline int32_t g_relation[2] = {-1, -1};
  int32_t savedMode_ = 0;
  uint32_t savedSeed_ = 0;
};

TEST_F(ReactionRollTest, CounterChanceByLevelAndLife) {
  AnswerStatus& s = actor_->status;
  s.SetFlags(0x40000 | 0x2000000, 0);
  g_relation[0] = 0;
  struct Case {
    int32_t level;
    float life;
    int32_t low, high;  // of 1,000 rolls
  };
  // The ranges are centred on 100 and 250 of 1,000 rolls, so about 10 % at level 2 and 25 % at
  // level 5. Life must also be low enough: 20 rolls at both levels, while 40 at level 2 and 60 at
  // level 5 do not. Levels 0 and 7 have no chance even at life 10.
  const Case cases[] = {{2, 40.0f, 0, 0}, {2, 20.0f, 60, 140}, {5, 20.0f, 200, 300},
                        {5, 60.0f, 0, 0}, {0, 10.0f, 0, 0}, {7, 10.0f, 0, 0}};
  for (const Case& c : cases) {
    GetGameModeState()->modeNumber.store(c.level);
    s.life = c.life;
    const int32_t n = CountRolls(1000, 0x8000000);
    EXPECT_GE(n, c.low) << c.level << " " << c.life;
    EXPECT_LE(n, c.high) << c.level << " " << c.life;
  }
}

TEST_F(ReactionRollTest, CounterNeedsTheFacingAndTierFlags) {
  GetGameModeState()->modeNumber.store(5);
  AnswerStatus& s = actor_->status;
  s.life = 10.0f;
  // Only player 1 has the relation that allows a counter, so the facing bit has to be player 1's,
  // 0x80000; the 0x40000 of player 0 does not help.
  g_relation[1] = 0;
  s.SetFlags(0x40000 | 0x4000000, 0);  // faces player 0, not player 1
  EXPECT_EQ(CountRolls(200, 0x8000000), 0);
  s.SetFlags(0x80000, 0);
  EXPECT_GT(CountRolls(200, 0x8000000), 0);
  // The facing bit is still set, so this isolates the tier flag. The previous test used 0x2000000
  // for it, and either of the two tier bits serves.
  s.ClearFlags(0x4000000, 0);
  EXPECT_EQ(CountRolls(200, 0x8000000), 0) << "no difficulty tier";
}

TEST_F(ReactionRollTest, RecoveryForTheAidedPlayer) {
  GetGameModeState()->modeNumber.store(3);
  AnswerStatus& s = actor_->status;
  s.life = 70.0f;
  g_relation[0] = 1;
  SetRandomSeed(1);
  int32_t set = 0;
  for (int32_t i = 0; i < 1000; ++i) {
    // Written out here because CountRolls starts from empty flags, while this roll needs both bits
    // beforehand. In actionFlags 0x2000000 is the hit mark; the same value in the status flags is
    // a difficulty tier.
    action_->actionFlags = 0x800000 | 0x2000000;
    action_->RollDamageReactions();
    if ((action_->actionFlags & 0x4000000) != 0) ++set;
    EXPECT_EQ(action_->actionFlags & 0x2000000, 0u) << "the hit mark is consumed";
  }
  // The range is centred on 700 of 1,000, a chance of about 70 %.
  EXPECT_GE(set, 640);
  EXPECT_LE(set, 760);

  action_->actionFlags = 0x800000;  // neither the hit mark nor added state 32
  action_->RollDamageReactions();
  EXPECT_EQ(action_->actionFlags & 0x4000000, 0u);
  // At a chance near 70 %, a hundred misses in a row cannot be luck, so this shows that life at 85
  // is above the limit for a recovery, while 70 was below it.
  s.life = 85.0f;
  SetRandomSeed(1);
  for (int32_t i = 0; i < 100; ++i) {
    action_->actionFlags = 0x800000 | 0x2000000;
    action_->RollDamageReactions();
    EXPECT_EQ(action_->actionFlags & 0x4000000, 0u) << "life at 85 %";
  }
}

TEST_F(ReactionRollTest, OnlyAHurtComputerActorRolls) {
  GetGameModeState()->modeNumber.store(5);
  AnswerStatus& s = actor_->status;
  s.SetFlags(0x40000 | 0x2000000, 0);
  g_relation[0] = 0;
  s.life = 10.0f;
  // Equal to life, so the step returns before any roll and, unlike a real roll, does not consume
  // the hit mark.
  s.storedLife = 10.0f;
  action_->actionFlags = 0x2000000;
  for (int32_t i = 0; i < 50; ++i) action_->RollDamageReactions();
  EXPECT_EQ(action_->actionFlags, 0x2000000u) << "no life change this frame: nothing, the mark stays";
  // The actor counts as hurt again, which leaves usesAffinity, and after it the player flag, as
  // the only thing stopping the roll.
  s.storedLife = 100.0f;
  s.usesAffinity = false;
  EXPECT_EQ(CountRolls(200, 0x8000000), 0);
  s.usesAffinity = true;
  s.SetFlags(0x1, 0);
  EXPECT_EQ(CountRolls(200, 0x8000000), 0) << "a player's actor";
}

}  // namespace

namespace {

TEST_F(LateStepsTest, HitStopTimersRunOutWhileTheTimeStands) {
  // Two ticks against a frame step of 1 or 0 makes the two ways of counting give different
  // results.
  ASSERT_TRUE(SetCurrentFrameRate(2));  // two ticks a frame
  struct Case {
    float t0, t1, t2, d;
    float after0, after1, after2;
  };
  // Timers 0 and 1 lose 2 ticks a frame, timer 2 loses the frame step, and none goes below 0.
  // Timer 1 waits as long as timer 2 is running: in the first row 5 stays 5 while timer 2 goes
  // from 5 to 4. The holds must count in ticks because the frame step is 0 while time stands, and
  // a hold counted in steps would never end.
  const Case cases[] = {
      {0.0f, 5.0f, 5.0f, 1.0f, 0.0f, 5.0f, 4.0f},  // the blow is still to come: its hold waits
      {0.0f, 5.0f, 0.0f, 0.0f, 0.0f, 3.0f, 0.0f},  // frozen (step 0): the hold counts in ticks
      {0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f},  // floored at 0
      {3.0f, 0.0f, 0.5f, 1.0f, 1.0f, 0.0f, 0.0f},  // the struck actor's hold in ticks
  };
  for (const Case& c : cases) {
    action_->nodeTimers[0] = c.t0;
    action_->nodeTimers[1] = c.t1;
    action_->nodeTimers[2] = c.t2;
    action_->frameStep = c.d;
    action_->StepTimers();
    EXPECT_FLOAT_EQ(action_->nodeTimers[0], c.after0) << c.t0 << " " << c.t1 << " " << c.t2;
    EXPECT_FLOAT_EQ(action_->nodeTimers[1], c.after1) << c.t0 << " " << c.t1 << " " << c.t2;
    EXPECT_FLOAT_EQ(action_->nodeTimers[2], c.after2) << c.t0 << " " << c.t1 << " " << c.t2;
  }
}

TEST_F(LateStepsTest, AddedStateCooldownsRunOnlyWhileTheirStateIsActive) {
  ASSERT_TRUE(SetCurrentFrameRate(2));  // two ticks a frame: the cooldowns count in frame steps
  action_->frameStep = 1.5f;
  // Added states 18..21 own node timers 5..8; state 19 is not active.
  const float before[4] = {6.0f, 7.0f, 8.0f, 1.0f};
  // Active cooldowns lose the frame step of 1.5, not the 2 ticks: 6 becomes 4.5, 8 becomes 6.5,
  // and 1 stops at 0. The 7 of state 19 does not move.
  const float after[4] = {4.5f, 7.0f, 6.5f, 0.0f};
  const uint8_t active[4] = {1, 0, 1, 1};
  for (int32_t i = 0; i < 4; ++i) {
    action_->nodeTimers[5 + i] = before[i];
    action_->addedStateCount[18 + i] = active[i];
  }
  action_->StepTimers();
  for (int32_t i = 0; i < 4; ++i) EXPECT_FLOAT_EQ(action_->nodeTimers[5 + i], after[i]) << "state " << 18 + i;
  // The counts were written by hand with no added states behind them, so they are taken back
  // before the fixture ends.
  for (int32_t i = 0; i < 4; ++i) action_->addedStateCount[18 + i] = 0;
}

TEST_F(LateStepsTest, RateControllersStepEachFrame) {
  ASSERT_TRUE(SetCurrentFrameRate(1));
  CFRateController* timed = action_->RateController(0);  // a plain controller
  ASSERT_NE(timed, nullptr);
  // A duration of 3 takes four StepTimers calls to run out, because the call in the starting frame
  // does not count: 3 stays 3, then 2, 1 and 0.
  timed->Start(3.0f, 0.5f, nullptr);
  action_->frameStep = 1.0f;
  action_->StepTimers();  // the frame it started in
  EXPECT_FLOAT_EQ(timed->remaining, 3.0f);
  action_->StepTimers();
  action_->StepTimers();
  EXPECT_TRUE(timed->IsActive());
  action_->StepTimers();
  EXPECT_FALSE(timed->IsActive()) << "three frames after the start";
}

}  // namespace

namespace {

TEST_F(LateStepsTest, HoldSideByTheLowestHandBitAndTheKind13State) {
  EXPECT_TRUE(MatchesHoldSide(action_)) << "no hand bits";
  // Two hand bits at once, so that the test shows which one decides.
  actor_->status.SetFlags(0x4 | 0x8, 0);
  EXPECT_FALSE(MatchesHoldSide(action_)) << "hand bits without a kind-13 state";
  CActAddStateBase* hold = CreateAddedState(13, manager_);
  ASSERT_NE(hold, nullptr);
  // The last argument, 2, is the place that MatchesHoldSide compares with the place of the lowest
  // hand bit.
  hold->InitTimedInt(13, 600.0f, 2);
  // Counts the state in on the action; the check looks for a kind-13 state there.
  CountAddStateKind(action_, hold);
  EXPECT_TRUE(MatchesHoldSide(action_)) << "0x4 is the lowest set: place 2";
  actor_->status.SetFlags(0x2, 0);
  EXPECT_FALSE(MatchesHoldSide(action_)) << "0x2 is now the lowest";
  // The state was created through the manager for this test, so it is released before the fixture
  // goes down.
  ReleaseAllAddStates(action_);
}

}  // namespace

namespace {

// An awakening function whose answers the test sets, counting the starts.
class SpyAwake : public CActFuncStatusAwakeBase {
 public:
  bool IsEnabled() override { return enabled; }
  bool IsGaugeFull(int32_t, int32_t) override { return full; }
  void Start(int32_t, int32_t) override { ++starts; }
  bool enabled = true;
  bool full = true;
  int32_t starts = 0;
};
using AwakeUnitStatus =
    CActModuleStatusUnitTmpl<CActFuncStatusParamBase, CActFuncStatusModel, CActFuncStatusSpiritBase,
                             CActFuncStatusRushBase, CActFuncStatusCounterBase, CActFuncStatusSukumiBase,
                             CActFuncStatusWeaponBase, SpyAwake, CActFuncStatusRanbuBase,
                             CActFuncStatusStratagemBase, CActFuncStatusComboBase, CActFuncStatusHitTargetBase,
                             CActFuncStatusFightBase, CActFuncStatusTalkBase>;
using AwakeTestActor = CActDataTmpl<ChosenConditionAction, FakeCollision, RecordingInput, AnswerModel,
                                    RecordingMotion, FakePosition, FakeEffect, RecordingBehavior, AwakeUnitStatus>;

// The awakening function is a template argument of the status unit, so the spy needs an actor type
// of its own and this fixture cannot build on LateStepsTest.
class AwakeTriggerTest : public BasicActionTest<AwakeTestActor> {
 protected:
  void SetUp() override {
    BasicActionTest<AwakeTestActor>::SetUp();
    actor_ = Place(0, 0);
    ASSERT_NE(actor_, nullptr);
    action_ = &actor_->action;
    action_->Setup();
  }
  // A new node each time: the current one stays in the graph.
  void Enter(uint32_t lo, uint32_t hi) {
    graph_.Node(0, ++nextId_, NodeAttributes(lo, hi));
    graph_.Install(action_);
    action_->EnterNode(nextId_);
  }
  int32_t nextId_ = 100;
  AwakeTestActor* actor_ = nullptr;
  ChosenConditionAction* action_ = nullptr;
  NodeGraphBuilder graph_;
};

TEST_F(AwakeTriggerTest, ButtonSevenAwakensAFullGaugeInAnOpenNode) {
  SpyAwake& awake = actor_->status.awake;
  Enter(0, 0);
  action_->CheckPlayerTrigger();
  EXPECT_EQ(awake.starts, 0) << "button 7 not pressed";
  // The button stays held for the rest of the test, so in the cases below only the condition named
  // in the row can prevent a start.
  actor_->input.held.insert({7, 1});
  action_->CheckPlayerTrigger();
  EXPECT_EQ(awake.starts, 1);

  struct Case {
    uint32_t lo, hi;
    bool enabled, full;
  };
  // Each row breaks a single condition. The first five each set one node attribute bit that closes
  // the node to awakening; the last two keep the node open but have the function disabled or the
  // gauge not full.
  const Case stops[] = {{0x20, 0, true, true},   {0x400, 0, true, true}, {0, 0x8, true, true},
                        {0, 0x4000, true, true}, {0, 0x2000, true, true}, {0, 0, false, true},
                        {0, 0, true, false}};
  for (const Case& c : stops) {
    Enter(c.lo, c.hi);
    awake.enabled = c.enabled;
    awake.full = c.full;
    action_->CheckPlayerTrigger();
    // Still the one start from the open node above; a start in any row would raise the count and
    // fail that row and the ones after it.
    EXPECT_EQ(awake.starts, 1) << c.lo << " " << c.hi << " " << c.enabled << c.full;
  }
}

}  // namespace
