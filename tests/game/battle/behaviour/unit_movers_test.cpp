#include "game/battle/behaviour/unit_movers.h"

#include <gtest/gtest.h>

#include "engine/core/math/math_constants.h"
#include "game/battle/behaviour/target_services.h"
#include "tests/support/battle_target_fixture.h"

namespace {

class UnitMoversTest : public BattleTargetTest {};

TEST_F(UnitMoversTest, ArrivalIsTheNodeAndTheStopDistance) {
  unit_->node = 3;
  const hxgl::S_VECTOR4 point{10000.0f, 0.0f, 10100.0f, 1.0f};
  EXPECT_FALSE(MoveUnitToward(unit_, point, 3, 100.0f, true));  // exactly at the stop distance
  EXPECT_TRUE(MoveUnitToward(unit_, point, 4, 100.0f, true));   // another node: still on its way
  EXPECT_TRUE(MoveUnitToward(unit_, point, 3, 99.0f, false));
  EXPECT_FALSE(MoveUnitToward(nullptr, point, 3, 0.0f, true));
}

TEST_F(UnitMoversTest, HeldUnitCannotMove) {
  unit_->flags2 |= kUnitHeldInPlace;
  const hxgl::S_VECTOR4 far{10000.0f, 0.0f, 20000.0f, 1.0f};
  EXPECT_FALSE(MoveUnitToward(unit_, far, 3, 120.0f, true));
  unit_->flags &= ~kUnitRuntimeActive;  // only an active unit is held
  EXPECT_TRUE(MoveUnitToward(unit_, far, 3, 120.0f, true));
}

TEST_F(UnitMoversTest, ShorthandsGoToTheGroupAndTheTarget) {
  unit_->target = nullptr;
  EXPECT_FALSE(MoveUnitToTarget(unit_, 120.0f, true));
  unit_->target = target_;
  target_->node = unit_->node;
  EXPECT_TRUE(MoveUnitToTarget(unit_, 120.0f, true));     // 1,000 away
  EXPECT_FALSE(MoveUnitToTarget(unit_, 1000.0f, true));  // within the stop distance
  unit_->group->position = unit_->position;
  unit_->group->node = unit_->node;
  EXPECT_FALSE(MoveUnitToGroup(unit_, 10.0f, true));
  unit_->group = nullptr;
  EXPECT_FALSE(MoveUnitToGroup(unit_, 10.0f, true));
}

}  // namespace

namespace {

// With no way on toward another node the planner hands back the unit's
// own spot: the unit stops there rather than turning to heading 0.
TEST_F(UnitMoversTest, NoWayOnStopsTheUnitWithoutAHeading) {
  unit_->node = 3;
  unit_->heading = 1.0f;
  unit_->turnLimit = 0.5f;
  unit_->padWords[0] = 0x55u;
  const hxgl::S_VECTOR4 west{2000.0f, 0.0f, 10000.0f, 1.0f};
  for (int32_t node : {4, 77}) {
    EXPECT_TRUE(MoveUnitToward(unit_, west, node, 120.0f, false)) << node;
    EXPECT_EQ(unit_->turnLimit, hxgl::kTwoPi) << node;
    EXPECT_EQ(unit_->padWords[0], 0u) << node;
  }
}

}  // namespace
