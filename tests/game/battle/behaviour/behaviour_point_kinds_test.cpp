// The transitions that need the leader's actor or the battle's target
// points: the officer charge's follow-up (kind 79) and the nine point
// kinds (126..134).

#include <gtest/gtest.h>

#include "game/battle/behaviour/behaviour_dispatch.h"
#include "game/battle/behaviour/behaviour_kinds.h"
#include "game/battle/behaviour/target_services.h"
#include "game/battle/sim/ai_parameters.h"
#include "tests/support/battle_target_fixture.h"

namespace {

using K = BehaviourKind;

class BehaviourPointKindsTest : public BattleTargetTest {
 protected:
  static constexpr int32_t kPoint = 6;

  void SetUp() override {
    BattleTargetTest::SetUp();
    context_ = &block_->behaviour;
    context_->current = unit_;
    unit_->pendingKind = kBehaviourNoKind;
  }

  int32_t Transition(K kind, bool done, int32_t pending = kBehaviourNoKind) {
    unit_->kind = ToKind(kind);
    unit_->flags = done ? (unit_->flags | kBehaviourDone) : (unit_->flags & ~kBehaviourDone);
    unit_->pendingKind = pending;
    return DispatchUnitTransition(context_);
  }
  // An enemy (side 1) target point `d` ahead of the unit on x.
  void EnemyPointAt(float d) {
    SetObject(kPoint, unit_->position.x + d, unit_->position.z, 1);
    unit_->targetPoint = kPoint;
  }
  void SetEngageRange(uint16_t range) {
    block_->categories.categories[kCategory].words[UNIT_CATEGORY_ENGAGE_RANGE] = range;
  }

  BehaviourContext* context_ = nullptr;
};

TEST_F(BehaviourPointKindsTest, OfficerChargeEndsInTheSpecialAttackOnlyWhileTheLeaderTakesEvent20) {
  EXPECT_EQ(Transition(K::OfficerCharge, false), 79);
  EXPECT_EQ(Transition(K::OfficerCharge, true), 0) << "the leader refuses event 20";
  Accept(kUnit, 20);
  EXPECT_EQ(Transition(K::OfficerCharge, true), 80);
  EXPECT_EQ(Transition(K::OfficerCharge, true, 50), 80) << "no pending kind is taken";

  // The army holding back from charges, a lost target or a row that is no
  // officer's end the kind whatever its done flag.
  block_->armies[3].flags |= kArmyAiNoCharge;
  EXPECT_EQ(Transition(K::OfficerCharge, false), 0);
  block_->armies[3].flags &= ~kArmyAiNoCharge;
  target_->flags = 0;
  EXPECT_EQ(Transition(K::OfficerCharge, true), 0);
  target_->flags = kUnitRuntimeActive;
  Row()->officer = 150;
  EXPECT_EQ(Transition(K::OfficerCharge, false), 0);
}

TEST_F(BehaviourPointKindsTest, ASettledPointEndsEveryPointKind) {
  struct Case {
    const char* name;
    bool given;
    int32_t use;
    int32_t side;
    uint8_t point;
  };
  const Case cases[] = {
      {"no target point", true, 0, 1, kUnitNoTargetPoint},
      {"an entry out of use", true, -1, 1, kPoint},
      {"a point of the unit's own side", true, 0, 0, kPoint},
      {"an entry the table does not give", false, 0, 1, kPoint},
  };
  for (const Case& c : cases) {
    Objects() = {};
    if (c.given) SetObject(kPoint, 10100.0f, 10000.0f, c.side, c.use);
    unit_->targetPoint = c.point;
    for (int32_t kind = ToKind(K::EngagePoint); kind <= ToKind(K::GrabCarryAtPoint); ++kind) {
      for (bool done : {false, true}) {
        EXPECT_EQ(Transition(static_cast<K>(kind), done), 0) << c.name << ", kind " << kind << " done " << done;
      }
    }
  }
  // An enemy point in use keeps them going.
  EnemyPointAt(100.0f);
  EXPECT_EQ(Transition(K::AttackTowardPoint, false), 128);
  EXPECT_EQ(Transition(K::GrabCarryAtPoint, false), 134);
}

TEST_F(BehaviourPointKindsTest, PointKindsMoveOnWhenDone) {
  SetEngageRange(1000);
  EnemyPointAt(100.0f);
  struct Case {
    K kind;
    int32_t running;
    int32_t done;
    int32_t donePending;  // done with kind 50 pending
  };
  const Case cases[] = {
      {K::EngagePointWalk, 127, 126, 50}, {K::AttackTowardPoint, 128, 129, 129},
      {K::MeleeAtPoint, 129, 32, 50},     {K::FacePointReact, 130, 126, 50},
      {K::AimedShotAtPoint, 131, 132, 132}, {K::StandoffAtPoint, 132, 126, 50},
      {K::WaitReactionAtPoint, 133, 126, 50}, {K::GrabCarryAtPoint, 134, 32, 32},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Transition(c.kind, false), c.running) << "kind " << ToKind(c.kind);
    EXPECT_EQ(Transition(c.kind, false, 50), c.running) << "kind " << ToKind(c.kind) << ": not done yet";
    EXPECT_EQ(Transition(c.kind, true), c.done) << "kind " << ToKind(c.kind);
    EXPECT_EQ(Transition(c.kind, true, 50), c.donePending) << "kind " << ToKind(c.kind);
  }
}

// Engage range 600 for unit 5: the spread range is 600 + 5 x 200 / 150
// (606.67) unless the unit is an active elite.
TEST_F(BehaviourPointKindsTest, EngagePointChoosesByRoleAndReach) {
  SetEngageRange(600);
  struct Case {
    uint8_t role;
    bool elite;
    float d;
    int32_t expected;
  };
  const Case cases[] = {
      {0, false, 950.0f, 127},  {0, false, 960.0f, 126},   // spread + 350
      {11, false, 950.0f, 127}, {8, false, 960.0f, 126},
      {5, true, 600.0f, 127},   {10, true, 601.0f, 126},   // the range itself
      {1, false, 600.0f, 130},  {4, false, 601.0f, 126},
      {15, false, 600.0f, 133}, {19, true, 601.0f, 126},
      {2, false, 0.0f, 126},    {7, false, 0.0f, 126},     {20, false, 0.0f, 126},
  };
  for (const Case& c : cases) {
    unit_->role = c.role;
    unit_->flags2 = c.elite ? kUnitElite : 0u;
    EnemyPointAt(c.d);
    for (bool done : {false, true}) {
      EXPECT_EQ(Transition(K::EngagePoint, done), c.expected) << "role " << int{c.role} << " d " << c.d;
    }
  }
  // An elite flag without the active bit spreads as any other unit.
  unit_->role = 0;
  unit_->flags2 = kUnitElite;
  unit_->flags &= ~kUnitRuntimeActive;
  EnemyPointAt(950.0f);
  EXPECT_EQ(Transition(K::EngagePoint, false), 127);
}

TEST_F(BehaviourPointKindsTest, WalkAndFaceKindsFallBackWhenThePointGetsAway) {
  SetEngageRange(600);
  struct Case {
    K kind;
    bool elite;
    float d;
    int32_t expected;  // not done
  };
  const Case cases[] = {
      {K::EngagePointWalk, false, 1150.0f, 127}, {K::EngagePointWalk, false, 1160.0f, 126},  // spread + 550
      {K::EngagePointWalk, true, 1150.0f, 127},  {K::EngagePointWalk, true, 1151.0f, 126},   // range + 550
      {K::FacePointReact, false, 600.0f, 130},   {K::FacePointReact, false, 601.0f, 126},
      {K::FacePointReact, true, 601.0f, 126},
  };
  for (const Case& c : cases) {
    unit_->flags2 = c.elite ? kUnitElite : 0u;
    EnemyPointAt(c.d);
    EXPECT_EQ(Transition(c.kind, false), c.expected) << "kind " << ToKind(c.kind) << " d " << c.d;
  }
  // Beyond the reach the kind falls back even when done with a kind pending.
  unit_->flags2 = 0;
  EnemyPointAt(2000.0f);
  EXPECT_EQ(Transition(K::EngagePointWalk, true, 50), 126);
  EXPECT_EQ(Transition(K::FacePointReact, true, 50), 126);
}

}  // namespace
