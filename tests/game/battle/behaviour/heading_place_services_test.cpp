#include "game/battle/behaviour/heading_place_services.h"

#include <gtest/gtest.h>

#include "game/battle/behaviour/record_sync.h"
#include "game/battle/behaviour/target_services.h"
#include "game/battle/sim/sim_list.h"
#include "tests/support/battle_target_fixture.h"

namespace {

using HeadingPlaceTest = BattleTargetTest;

TEST_F(HeadingPlaceTest, ClosedCellsFollowTheStageButNotTheFirstAreaOfASharedCell) {
  const hxgl::S_VECTOR4 p{10100.0f, 0.0f, 11100.0f, 1.0f};
  EXPECT_FALSE(IsPointCellBlocked(p));
  simServices_->isStageCellBlocked = [](int32_t x, int32_t z) { return x == 40 && z == 44; };
  EXPECT_TRUE(IsPointCellBlocked(p));
  EXPECT_FALSE(IsPointCellBlocked({10300.0f, 0.0f, 11100.0f, 1.0f}));
  // A shared cell is never blocked by the stage.
  BattleGridCell& cell = data_->grid[11 * 128 + 10];
  cell.kind = 5;
  cell.routeNodes[0] = 3;
  cell.routeNodes[1] = 4;
  EXPECT_FALSE(IsPointCellBlocked(p));
  // A target high up in a closed cell is out of reach.
  cell.kind = 0;
  target_->position = hxgl::S_VECTOR4{10100.0f, 350.0f, 11100.0f, 1.0f};
  EXPECT_FALSE(IsTargetReachable(target_, unit_));
  target_->position.y = 250.0f;
  EXPECT_TRUE(IsTargetReachable(target_, unit_));
}

TEST_F(HeadingPlaceTest, AreaUnderAPointAndCoarseCells) {
  data_->grid[11 * 128 + 10].routeNodes[0] = 6;
  data_->grid[11 * 128 + 10].routeNodes[1] = 6;
  EXPECT_EQ(FindRouteNodeAt({10500.0f, 0.0f, 11500.0f, 1.0f}), 6);
  EXPECT_TRUE(IsSameCoarseCell({10010.0f, 0.0f, 10010.0f, 1.0f}, {10240.0f, 9.0f, 10249.0f, 1.0f}));
  EXPECT_FALSE(IsSameCoarseCell({10010.0f, 0.0f, 10010.0f, 1.0f}, {10250.0f, 0.0f, 10010.0f, 1.0f}));
}

TEST_F(HeadingPlaceTest, ReleasingATargetLeavesItsAttackersAndThePlayersCount) {
  int32_t storage[4] = {};
  UseSimListStorage(&target_->list, storage, 4);
  PushSimList(&target_->list, 12 | (3 << 16));
  PushSimList(&target_->list, kUnit | (3 << 16));
  target_->flags2 |= kUnitRuntimeKeepsAttackers;
  Bind(target_);
  SetPlayers(150, kTarget);
  static int32_t changes[2];
  changes[0] = changes[1] = 0;
  simServices_->addPlayerAttackers = [](int32_t player, int32_t delta) { changes[player] += delta; };
  unit_->role = 0;
  unit_->flags |= kUnitRuntimeHasTarget;
  unit_->coolDown = 7;
  ReleaseRuntimeTargets(unit_);
  EXPECT_EQ(target_->list.count, 1);
  EXPECT_EQ(storage[0] & 0xFFFF, 12);
  EXPECT_EQ(changes[0], 0);
  EXPECT_EQ(changes[1], -1);
  EXPECT_EQ(unit_->target, nullptr);
  EXPECT_EQ(unit_->flags & kUnitRuntimeHasTarget, 0u);
  EXPECT_EQ(unit_->coolDown, 0);
  // Without a target only the unit's own fields change.
  ReleaseRuntimeTargets(unit_);
  EXPECT_EQ(changes[1], -1);
  ReleaseRuntimeTargets(nullptr);
  target_->list = SimList{};
}

}  // namespace
