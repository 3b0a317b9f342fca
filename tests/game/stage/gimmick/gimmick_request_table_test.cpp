// The request tables of the gates, the breakable gates and the moving
// mechanisms side by side, the damage-look check of the breakable gates,
// and the motion curves of the lever, the draw bridge and the hammer.

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <vector>

#include "engine/core/math/math_constants.h"
#include "game/stage/gimmick/gimmick_action_sequence.h"
#include "game/stage/gimmick/gimmick_appear.h"
#include "game/stage/gimmick/gimmick_attack_point.h"
#include "game/stage/gimmick/gimmick_break.h"
#include "game/stage/gimmick/gimmick_break_gate_basic.h"
#include "game/stage/gimmick/gimmick_catapult_gate.h"
#include "game/stage/gimmick/gimmick_closet_door.h"
#include "game/stage/gimmick/gimmick_damage.h"
#include "game/stage/gimmick/gimmick_draw_bridge.h"
#include "game/stage/gimmick/gimmick_dummy_ship.h"
#include "game/stage/gimmick/gimmick_effect.h"
#include "game/stage/gimmick/gimmick_env_map_switch.h"
#include "game/stage/gimmick/gimmick_falling_door.h"
#include "game/stage/gimmick/gimmick_fan.h"
#include "game/stage/gimmick/gimmick_fire.h"
#include "game/stage/gimmick/gimmick_gate.h"
#include "game/stage/gimmick/gimmick_hammer.h"
#include "game/stage/gimmick/gimmick_lever.h"
#include "game/stage/gimmick/gimmick_mani_wheel.h"
#include "game/stage/gimmick/gimmick_needle.h"
#include "game/stage/gimmick/gimmick_rotate.h"
#include "game/stage/gimmick/gimmick_shousha_gate.h"
#include "game/stage/gimmick/gimmick_step_break.h"
#include "tests/support/gimmick_fixture.h"

namespace {

using hxgl::S_VECTOR4;

constexpr float kTableDegree = 0.017453292f;

// Callers that sample one movement several times pass the difference from the last sample, since
// the gimmick's own timer runs on between calls.
void StepTableFrames(CGimmickBasic* gimmick, int32_t frames) {
  for (int32_t i = 0; i < frames; ++i) gimmick->Update(1.0f / 60.0f);
}

// The turn of a part whose rest rotation is the identity, about its own
// axis (0 x, 2 z): the quaternion is (sin a/2 along the axis, cos a/2).
float TableTurnAbout(const StageObjectPart& part, int32_t axis) {
  // One component alone is read, so the result holds only for a rotation purely about that axis.
  // An axis other than 0 or 1 reads z.
  const float along = axis == 0 ? part.rotation.x : axis == 1 ? part.rotation.y : part.rotation.z;
  // atan2 of the half-angle sine and cosine keeps the sign, which acos of w alone would lose. At
  // -45 degrees about z the part holds z = -0.3827 and w = 0.9239; atan2 gives -0.3927 and
  // doubling it -0.7854.
  return 2.0f * std::atan2(along, part.rotation.w);
}

class GimmickRequestTableTest : public GimmickFixture {};

// --- Request reached, per class: the states in which each code counts as
// reached (bit s set: reached in state s). Codes past a table reach
// nothing.

struct ReachedRow {
  int32_t request;
  uint32_t states;
};

struct ReachedTable {
  const char* name;
  std::function<std::unique_ptr<CGimmickBasic>()> make;
  std::vector<ReachedRow> rows;
};

// A set of states as a bit mask, so one row can name several: InState(1) | InState(2) is binary
// 110, reached in states 1 and 2.
constexpr uint32_t InState(int32_t s) { return 1u << s; }

// The gimmicks are built but not attached to an object, and the states are written into them
// directly. That works as long as IsRequestReached needs no parts or owner to answer.
TEST_F(GimmickRequestTableTest, EachCodeIsReachedExactlyInTheStatesOfItsTable) {
  // Codes 0 and 2 share state 2, codes 1 and 3 state 0, so two codes can count as reached by the
  // same end. The mask 0 of codes 6 and -1 demands a no in all eight states tried.
  const std::vector<ReachedRow> gate = {{0, InState(2)}, {1, InState(0)}, {2, InState(2)}, {3, InState(0)},
                                        {4, InState(4)}, {5, InState(5)}, {6, 0},    {-1, 0}};
  // The breakable gates have a third end, state 4, so the second group starts at code 3 and not at
  // 2: codes 0..2 and 3..5 both run through states 2, 0 and 4. Code 6 stands alone with state 6.
  const std::vector<ReachedRow> breakGate = {{0, InState(2)}, {1, InState(0)}, {2, InState(4)}, {3, InState(2)}, {4, InState(0)},
                                             {5, InState(4)}, {6, InState(6)}, {7, 0},    {-1, 0}};
  const std::vector<ReachedRow> twoPosition = {{0, InState(0)}, {1, InState(2)}, {2, InState(0)}, {3, InState(2)}, {4, 0}, {-1, 0}};
  const ReachedTable tables[] = {
      {"gate", [] { return std::make_unique<CGimmickGate>(); }, gate},
      {"falling door", [] { return std::make_unique<CGimmickFallingDoor>(); }, gate},
      {"closet door", [] { return std::make_unique<CGimmickClosetDoor>(); }, gate},
      {"shousha gate", [] { return std::make_unique<CGimmickShoushaGate>(); }, breakGate},
      {"catapult gate", [] { return std::make_unique<CGimmickCatapultGate>(); }, breakGate},
      {"draw bridge", [] { return std::make_unique<CGimmickDrawBridge>(); }, twoPosition},
      {"lever", [] { return std::make_unique<CGimmickLever>(); }, twoPosition},
      {"fan", [] { return std::make_unique<CGimmickFan>(); }, twoPosition},
      // Every code but 0 is reached while swinging.
      {"hammer", [] { return std::make_unique<CGimmickHammer>(); }, {{0, InState(0)}, {1, InState(1)}, {2, InState(1)}, {9, InState(1)}}},
      // A strike is reached only in the hidden state no request sets.
      {"needle", [] { return std::make_unique<CGimmickNeedle>(); }, {{0, InState(0)}, {1, InState(1)}, {2, InState(3)}, {3, 0}}},
      {"wheel",
       [] { return std::make_unique<CGimmickManiWheel>(); },
       {{0, InState(0)}, {1, InState(1) | InState(2) | InState(3)}, {2, InState(5)}, {3, InState(5)}, {4, 0}}},
      {"rotor", [] { return std::make_unique<CGimmickRotate>(); }, {{0, InState(1)}, {1, InState(0)}, {2, 0}}},
      // The breakables, fires, attack points and effect objects.
      {"break",
       [] { return std::make_unique<CGimmickBreak>(); },
       {{0, InState(0)}, {1, InState(1)}, {2, InState(1)}, {3, InState(4)}, {4, 0}, {-1, 0}}},
      {"step break",
       [] { return std::make_unique<CGimmickStepBreak>(); },
       {{0, InState(0)}, {1, InState(3)}, {2, InState(3)}, {3, InState(7)}, {4, 0}}},
      {"fire",
       [] { return std::make_unique<CGimmickFire>(); },
       {{0, InState(0)}, {1, InState(1) | InState(2)}, {2, InState(3) | InState(4)}, {3, InState(5)}, {4, 0}}},
      {"damage", [] { return std::make_unique<CGimmickDamage>(); }, {{0, InState(0)}, {1, InState(1)}, {2, 0}}},
      {"attack point",
       [] { return std::make_unique<CGimmickAttackPoint>(); },
       {{0, InState(0)}, {1, InState(1)}, {2, InState(3)}, {3, InState(3)}, {4, InState(4)}, {5, 0}}},
      {"appear", [] { return std::make_unique<CGimmickAppear>(); }, {{0, InState(0)}, {1, InState(1)}, {2, 0}}},
      // Every code but 0 is reached while playing or armed.
      {"effect",
       [] { return std::make_unique<CGimmickEffect>(); },
       {{0, InState(0)}, {1, InState(1) | InState(2)}, {2, InState(1) | InState(2)}, {7, InState(1) | InState(2)}}},
      {"action sequence",
       [] { return std::make_unique<CGimmickActionSequence>(); },
       {{0, InState(0)}, {1, InState(1) | InState(2)}, {2, InState(3)}, {3, 0}}},
      // Request 4 sinks a dummy ship like 3; it has no ramps or rocking
      // requests.
      {"dummy ship",
       [] { return std::make_unique<CGimmickDummyShip>(); },
       {{0, InState(0)}, {1, InState(1) | InState(2)}, {2, InState(3) | InState(4)}, {3, InState(5)}, {4, InState(5)},
        {5, 0}, {20, 0}, {22, 0}}},
      {"env map switch", [] { return std::make_unique<CGimmickEnvMapSwitch>(); }, {{0, InState(0)}, {1, InState(1)}, {2, 0}}},
  };
  for (const ReachedTable& table : tables) {
    std::unique_ptr<CGimmickBasic> gimmick = table.make();
    for (const ReachedRow& row : table.rows) {
      // Eight states reach up to the highest one in the tables, state 7 of the step break. A class
      // with a higher state needs this bound raised, or that state goes untried.
      for (int32_t s = 0; s < 8; ++s) {
        // The answer reads the state alone; no transition is needed.
        gimmick->state = s;
        // Bit s of the mask is the expected answer. The wheel's request 1 has the mask 14, so the
        // answer must be yes in states 1, 2 and 3 and no in 0 and 4 to 7.
        EXPECT_EQ(gimmick->IsRequestReached(row.request), ((row.states >> s) & 1u) != 0)
            << table.name << ": request " << row.request << " in state " << s;
      }
    }
  }
}

// --- ApplyRequest of the two-position mechanisms: the code's state through
// SetState, and its answer.

TEST_F(GimmickRequestTableTest, TwoPositionMechanismsMapTheirCodesAndRefuseAMoveFromTheWrongEnd) {
  struct Case {
    int32_t from;  // 0 or 2, reached at once
    int32_t request;
    bool accepted;
    int32_t stateAfter;
  };
  // A lever in state 2 refuses request 3 (forward with movement) but takes
  // request 2 (back with movement); the fan and the bridge alike.
  const Case cases[] = {
      {0, 0, true, 0}, {0, 1, true, 2}, {0, 2, false, 0}, {0, 3, true, 1}, {0, 4, false, 0},
      {2, 0, true, 0}, {2, 1, true, 2}, {2, 2, true, 3},  {2, 3, false, 2}, {2, -1, false, 2},
  };
  // New gimmicks are built for each case, so nothing carries over from one to the next. The index
  // printed on failure is 0 for the lever, 1 for the fan and 2 for the bridge.
  for (int32_t which = 0; which < 3; ++which) {
    for (const Case& c : cases) {
      CGimmickLever lever;
      CGimmickFan fan;
      CGimmickDrawBridge bridge;
      CGimmickBasic* const gimmicks[] = {&lever, &fan, &bridge};
      CGimmickBasic* gimmick = gimmicks[which];
      gimmick->Attach(&owner_);
      ASSERT_EQ(gimmick->state, 0) << which;
      // State 2 is reached through request 1, which jumps there at once, so no frames have to be
      // stepped.
      if (c.from == 2) {
        ASSERT_TRUE(gimmick->ApplyRequest(1)) << which;
      }
      EXPECT_EQ(gimmick->ApplyRequest(c.request), c.accepted) << which << ": request " << c.request << " from "
                                                              << c.from;
      EXPECT_EQ(gimmick->state, c.stateAfter) << which << ": request " << c.request << " from " << c.from;
      gimmick->Reset();
    }
  }
}

TEST_F(GimmickRequestTableTest, HammerWheelAndRotorMapTheirCodes) {
  CGimmickHammer hammer;
  hammer.Attach(&owner_);
  EXPECT_TRUE(hammer.ApplyRequest(1));
  EXPECT_EQ(hammer.state, 1);
  EXPECT_FALSE(hammer.ApplyRequest(2)) << "other codes set nothing";
  EXPECT_EQ(hammer.state, 1);
  EXPECT_TRUE(hammer.ApplyRequest(0));
  EXPECT_EQ(hammer.state, 0);

  CGimmickRotate rotor;
  rotor.Attach(&owner_);
  EXPECT_EQ(rotor.state, 0);
  // Codes and states run crosswise here: request 0 leads to state 1 and request 1 to state 0, as
  // the rotor's rows in the table above say.
  EXPECT_TRUE(rotor.ApplyRequest(0));
  EXPECT_EQ(rotor.state, 1) << "request 0 stops";
  EXPECT_TRUE(rotor.ApplyRequest(1));
  EXPECT_EQ(rotor.state, 0);
  EXPECT_FALSE(rotor.ApplyRequest(2));

  CGimmickManiWheel wheel;
  wheel.Attach(&owner_);
  EXPECT_TRUE(wheel.ApplyRequest(1));
  EXPECT_EQ(wheel.state, 1);
  EXPECT_TRUE(wheel.ApplyRequest(3));
  EXPECT_EQ(wheel.state, 5) << "request 3 destroys";
  EXPECT_FALSE(wheel.ApplyRequest(4));
  EXPECT_TRUE(wheel.ApplyRequest(0));
  EXPECT_EQ(wheel.state, 0);
  EXPECT_FALSE(wheel.ApplyRequest(2)) << "breaking only from full speed";
  EXPECT_EQ(wheel.state, 0);
}

// --- The damage look of a breakable gate. A gate whose look and state
// calls are only recorded shows the check's decisions alone.

class RecordingBreakGate : public CGimmickBreakGateBasic {
 public:
  struct Look {
    int32_t level;
    bool restoring;
  };
  // The state is recorded and also stored, since it is read back later: the repair test asks
  // IsRequestReached after it. Returning true reports each change as accepted.
  bool SetState(int32_t newState) override {
    states.push_back(newState);
    state = newState;
    return true;
  }
  void SetDamageLook(int32_t level, bool restoring) override {
    looks.push_back({level, restoring});
    damageStage = level;
  }
  void SetPoseRatio(float, float) override {}
  std::vector<Look> looks;
  std::vector<int32_t> states;

 protected:
  int32_t LeafPart(int32_t leaf) const override { return leaf; }
  // No parts break off: the list is null and the count 0, so a caller that goes by the count reads
  // nothing through the pointer.
  int32_t BreakingParts(const int32_t** out) const override {
    *out = nullptr;
    return 0;
  }
  void StartMoveEffects() override {}
  void StopMoveEffects() override {}
  void PlayEndEffects() override {}
};

// The look and the break have separate limits. With a maximum of 40 the look goes to 2 below 20,
// but the gate breaks only below 1: 1.0 still stands with look 2, 0.99 breaks with the same look.
// A value under zero, such as -5, is treated like 0.
TEST_F(GimmickRequestTableTest, DamageLookStepsAtTheMaximumAtHalfAndBelowOne) {
  struct Case {
    float durability;
    int32_t look;
    bool breaks;
  };
  // A maximum of 40: exactly half still shows level 1, just below half 2.
  const Case cases[] = {
      {40.0f, 0, false}, {39.99f, 1, false}, {20.0f, 1, false}, {19.99f, 2, false},
      {1.0f, 2, false},  {0.99f, 2, true},   {0.0f, 2, true},   {-5.0f, 2, true},
  };
  for (const Case& c : cases) {
    for (bool restoring : {false, true}) {
      RecordingBreakGate gate;
      gate.maximumDurability = 40.0f;
      gate.durability = c.durability;
      // Written directly and not through SetState, so that states stays empty until the check
      // itself asks for a change.
      gate.state = CGimmickBreakGateBasic::kStateClosed;
      UpdateGateDamageLook(&gate, restoring);
      ASSERT_EQ(gate.looks.size(), 1u) << c.durability;
      EXPECT_EQ(gate.looks[0].level, c.look) << c.durability;
      EXPECT_EQ(gate.looks[0].restoring, restoring) << c.durability;
      if (!c.breaks) {
        EXPECT_TRUE(gate.states.empty()) << c.durability;
        EXPECT_EQ(gate.durability, c.durability);
        continue;
      }
      // A break sets the durability to 0 and keeps the value it had in previousDurability: from -5
      // the pair becomes 0 and -5.
      EXPECT_EQ(gate.durability, 0.0f) << c.durability;
      EXPECT_EQ(gate.previousDurability, c.durability);
      ASSERT_FALSE(gate.states.empty());
      // Breaking in play; restoring, the quiet destroyed state.
      EXPECT_EQ(gate.states[0], restoring ? CGimmickBreakGateBasic::kStateDestroyed
                                          : CGimmickBreakGateBasic::kStateBreaking)
          << c.durability;
    }
  }
  UpdateGateDamageLook(nullptr, false);
}

// A durability of 10 out of 40 would call for look 2, so a check made in the wrong state would
// show up as an extra entry in looks. State 2 is the closed one.
TEST_F(GimmickRequestTableTest, DurabilityIsLookedAtOnlyWhileClosed) {
  for (int32_t s : {0, 1, 2, 3, 4, 5, 6}) {
    RecordingBreakGate gate;
    gate.maximumDurability = 40.0f;
    gate.durability = 10.0f;
    gate.state = s;
    gate.timer = 100.0f;  // a movement in progress stays in progress
    gate.Update(1.0f / 60.0f);
    EXPECT_EQ(gate.looks.size(), s == 2 ? 1u : 0u) << "state " << s;
  }
}

// Request 0 on a destroyed gate is a repair: the durability goes from 0 to the maximum of 40, and
// the old 0 moves to previousDurability.
TEST_F(GimmickRequestTableTest, RepairRequestMendsABrokenGateShowsItIntactAndCloses) {
  RecordingBreakGate gate;
  gate.maximumDurability = 40.0f;
  gate.durability = 0.0f;
  gate.state = CGimmickBreakGateBasic::kStateDestroyed;
  gate.damageStage = 2;
  EXPECT_TRUE(gate.ApplyRequest(0));
  EXPECT_EQ(gate.durability, 40.0f);
  EXPECT_EQ(gate.previousDurability, 0.0f);
  ASSERT_EQ(gate.looks.size(), 1u);
  EXPECT_EQ(gate.looks[0].level, 0);
  EXPECT_TRUE(gate.looks[0].restoring) << "the intact look comes back quietly";
  ASSERT_EQ(gate.states.size(), 1u);
  EXPECT_EQ(gate.states[0], CGimmickBreakGateBasic::kStateClosed);
  EXPECT_TRUE(gate.IsRequestReached(0));
}

TEST_F(GimmickRequestTableTest, ABrokenGateRestoredDestroyedKeepsItsLookAndIsNotCheckedAgain) {
  RecordingBreakGate gate;
  gate.maximumDurability = 40.0f;
  GimmickSaveRecord record;
  // Word 0 of the record is the state, float 2 the durability and float 3 the maximum.
  record.words[0] = CGimmickBreakGateBasic::kStateDestroyed;
  record.words[1] = -1;
  record.PutFloat(2, 30.0f);  // a durability that would call for look 1
  record.PutFloat(3, 40.0f);
  ASSERT_TRUE(gate.RestoreState(&record));
  EXPECT_EQ(gate.state, CGimmickBreakGateBasic::kStateDestroyed);
  EXPECT_TRUE(gate.looks.empty());
  // Just the state word changes. With the same 30 of 40 a closed gate takes look 1 where the
  // destroyed one took none, so the state decides whether the look is set at all.
  record.words[0] = CGimmickBreakGateBasic::kStateClosed;
  ASSERT_TRUE(gate.RestoreState(&record));
  ASSERT_EQ(gate.looks.size(), 1u);
  EXPECT_EQ(gate.looks[0].level, 1);
  EXPECT_TRUE(gate.looks[0].restoring);
}

// --- Motion: the pose follows the movement's timer through the cosine
// ease of each mechanism.

TEST_F(GimmickRequestTableTest, LeverArmEasesOverSixtyDegreesInOneSecondEachWay) {
  CGimmickLever lever;
  lever.Attach(&owner_);
  EXPECT_NEAR(TableTurnAbout(parts_[0], 0), 0.0f, 1e-5f);
  ASSERT_TRUE(lever.ApplyRequest(3));
  struct Case {
    int32_t frame;  // frames into the movement
    float ratio;    // the pose ratio then
  };
  const Case pulling[] = {{15, 0.25f}, {30, 0.5f}, {45, 0.75f}};
  int32_t done = 0;
  for (const Case& c : pulling) {
    StepTableFrames(&lever, c.frame - done);
    done = c.frame;
    // The curve starts slowly: at ratio 0.5 it gives 1 - cos(45 degrees) = 0.2929 of the 60
    // degrees, about 17.6 and not 30.
    const float expected = (1.0f - std::cos(c.ratio * hxgl::kPi / 2.0f)) * 60.0f * kTableDegree;
    EXPECT_NEAR(TableTurnAbout(parts_[0], 0), expected, 2e-4f) << "frame " << c.frame;
    EXPECT_EQ(lever.state, CGimmickLever::kStatePulling);
  }
  // 45 + 16 makes 61 frames, one more than the second needs, because sixty additions of a rounded
  // 1/60 may fall just short of 1.
  StepTableFrames(&lever, 16);
  EXPECT_EQ(lever.state, CGimmickLever::kStatePulled);
  EXPECT_TRUE(lever.IsRequestReached(3));
  EXPECT_NEAR(TableTurnAbout(parts_[0], 0), 60.0f * kTableDegree, 1e-5f);

  ASSERT_TRUE(lever.ApplyRequest(2));
  StepTableFrames(&lever, 15);
  // A quarter of the way back stands at ratio 0.75: 1 - cos(67.5 degrees) = 0.6173 of 60 degrees,
  // about 37.
  EXPECT_NEAR(TableTurnAbout(parts_[0], 0), (1.0f - std::cos(0.75f * hxgl::kPi / 2.0f)) * 60.0f * kTableDegree, 2e-4f)
      << "returning runs the curve backwards";
  StepTableFrames(&lever, 46);
  EXPECT_EQ(lever.state, CGimmickLever::kStateUp);
  EXPECT_NEAR(TableTurnAbout(parts_[0], 0), 0.0f, 1e-5f);
}

TEST_F(GimmickRequestTableTest, DrawBridgeDeckEasesDownEightyDegreesInOneAndAHalfSeconds) {
  CGimmickDrawBridge bridge;
  bridge.Attach(&owner_);
  ASSERT_TRUE(bridge.ApplyRequest(3));
  const int32_t frames[] = {30, 45, 60};
  int32_t done = 0;
  for (int32_t f : frames) {
    StepTableFrames(&bridge, f - done);
    done = f;
    // The movement lasts 90 frames, so the samples lie at the ratios 1/3, 1/2 and 2/3. The deck
    // turns the negative way about x, hence the minus sign of the expected angle.
    const float r = (static_cast<float>(f) / 60.0f) / 1.5f;
    const float expected = -(1.0f - std::cos(r * hxgl::kPi / 2.0f)) * 80.0f * kTableDegree;
    EXPECT_NEAR(TableTurnAbout(parts_[0], 0), expected, 2e-4f) << "frame " << f;
  }
  EXPECT_FALSE(bridge.IsRequestReached(3));
  StepTableFrames(&bridge, 31);
  EXPECT_EQ(bridge.state, CGimmickDrawBridge::kStateLowered);
  EXPECT_TRUE(bridge.IsRequestReached(3));
  EXPECT_NEAR(TableTurnAbout(parts_[0], 0), -80.0f * kTableDegree, 1e-5f);

  ASSERT_TRUE(bridge.ApplyRequest(2));
  StepTableFrames(&bridge, 30);
  // Half a second of the way back leaves 1.0 s of the 1.5 s: r = 2/3 and 1 - cos(60 degrees) =
  // 0.5, so the deck stands at -40 degrees.
  const float r = (1.5f - 0.5f) / 1.5f;
  EXPECT_NEAR(TableTurnAbout(parts_[0], 0), -(1.0f - std::cos(r * hxgl::kPi / 2.0f)) * 80.0f * kTableDegree, 2e-4f);
  StepTableFrames(&bridge, 61);
  EXPECT_EQ(bridge.state, CGimmickDrawBridge::kStateRaised);
  EXPECT_NEAR(TableTurnAbout(parts_[0], 0), 0.0f, 1e-5f);
}

// The ease is a half cosine over the whole swing: (1 - cos(r pi)) * 45 - 45 degrees gives -45 at r
// = 0, 0 at r = 0.5 and +45 at r = 1. One swing takes 1.5 s, so 45 frames are half of it.
TEST_F(GimmickRequestTableTest, HammerSwingsFromMinusToPlusFortyFiveDegreesAndBack) {
  CGimmickHammer hammer;
  hammer.Attach(&owner_);
  EXPECT_NEAR(TableTurnAbout(parts_[0], 2), -hxgl::kPi / 4.0f, 1e-5f) << "posed at ratio 0";
  ASSERT_TRUE(hammer.ApplyRequest(1));
  StepTableFrames(&hammer, 45);  // half way out
  EXPECT_NEAR(TableTurnAbout(parts_[0], 2), 0.0f, 2e-4f);
  // Rounding decides on which frame the swing flips, so the loop waits for swingPhase to leave 1.
  // The bound of 200 frames lets a swing that does not flip fail at the next check instead of
  // hanging the test.
  for (int32_t i = 0; i < 200 && hammer.swingPhase == 1; ++i) hammer.Update(1.0f / 60.0f);
  ASSERT_EQ(hammer.swingPhase, 0) << "the swing out ends";
  EXPECT_NEAR(TableTurnAbout(parts_[0], 2), hxgl::kPi / 4.0f, 1e-5f) << "and flips at +45 degrees";
  EXPECT_FLOAT_EQ(hammer.timer, 1.5f);
  StepTableFrames(&hammer, 22);  // on the way back the ratio is the time left
  // r is taken from the timer itself. After 22 frames about 1.133 s are left, r is 0.756 and the
  // angle about +32 degrees, still positive because the way back is not half done.
  const float r = hammer.timer / 1.5f;
  EXPECT_NEAR(TableTurnAbout(parts_[0], 2), (1.0f - std::cos(r * hxgl::kPi)) * hxgl::kPi / 4.0f - hxgl::kPi / 4.0f,
              2e-4f);
  EXPECT_GT(TableTurnAbout(parts_[0], 2), 0.0f);
}

TEST_F(GimmickRequestTableTest, FanStoppingFromMinusOneStartsItsSpinDownFromTwoPiMinusOne) {
  CGimmickFan fan;
  fan.Attach(&owner_);
  ASSERT_TRUE(fan.ApplyRequest(1));  // spinning at once
  fan.SetAngle(-1.0f);
  ASSERT_TRUE(fan.ApplyRequest(2));
  EXPECT_EQ(fan.state, CGimmickFan::kStateSpinningDown);
  // The spin-down starts from the same direction written as a positive angle: -1 plus a full turn
  // is 5.2832.
  EXPECT_NEAR(fan.spinDownStart, hxgl::kTwoPi - 1.0f, 1e-5f);
  EXPECT_FLOAT_EQ(fan.timer, 1.5f);
  // Stored angles stay in (-pi, pi].
  fan.SetAngle(hxgl::kPi + 0.5f);
  // One full turn is taken off: pi + 0.5 becomes 0.5 - pi, about -2.6416. -pi itself lies outside
  // the half-open range and becomes +pi.
  EXPECT_NEAR(fan.angle, 0.5f - hxgl::kPi, 1e-5f);
  fan.SetAngle(-hxgl::kPi);
  EXPECT_NEAR(fan.angle, hxgl::kPi, 1e-5f);
}

TEST_F(GimmickRequestTableTest, ASpikeTrapArmedAgainMidStrikeLowersItsSpikes) {
  partDefinitions_[0].position = S_VECTOR4{0.0f, 300.0f, 0.0f, 1.0f};
  CGimmickNeedle trap;
  trap.Attach(&owner_);
  const float down = parts_[0].position.y;
  ASSERT_TRUE(trap.ApplyRequest(1));
  ASSERT_TRUE(trap.ApplyRequest(2));
  // 40 frames are 0.67 s: past the 0.5 s rise and inside the 1.5 s in which the spikes stand 200
  // up. Request 1 then cuts the strike at its highest.
  StepTableFrames(&trap, 40);  // the spikes are up
  EXPECT_NEAR(parts_[0].position.y, down + 200.0f, 0.01f);
  ASSERT_TRUE(trap.ApplyRequest(1));
  EXPECT_EQ(trap.state, CGimmickNeedle::kStateArmed);
  EXPECT_FLOAT_EQ(parts_[0].position.y, down) << "not left standing where the strike was cut";
  EXPECT_EQ(trap.spikePhase, CGimmickNeedle::kSpikeIdle);
  ASSERT_TRUE(trap.ApplyRequest(2));
  // The full strike needs 150 frames, so after 155 the trap has armed itself again. A whole second
  // strike shows that the cut one left no phase or timer behind.
  StepTableFrames(&trap, 155);  // 0.5 + 1.5 + 0.5 s, and a little more
  EXPECT_EQ(trap.state, CGimmickNeedle::kStateArmed);
  EXPECT_FLOAT_EQ(parts_[0].position.y, down);
}

}  // namespace
