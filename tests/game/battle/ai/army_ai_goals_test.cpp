// Where the army AI's goals land: a routed army's goal moves onto a free
// standing point of its node; an army that goes straight, a goal off the
// route network or a search that finds nothing keeps the point as asked.

#include "game/battle/ai/army_ai_goals.h"

#include <gtest/gtest.h>

#include <cstdint>

#include "tests/support/army_state_fixture.h"

namespace {

struct SearchLog {
  bool finds = true;
  int32_t calls = 0;
  int32_t node = -1;
};

SearchLog& Log() {
  static SearchLog log;
  return log;
}

class ArmyAiGoalsTest : public ArmyStateFixture {
 protected:
  void SetUp() override {
    ArmyStateFixture::SetUp();
    Log() = SearchLog{};
    // The search answers 250 along x on node 9, with a w the store must
    // not keep.
    services_->findFreePointFrom = [](const hxgl::S_VECTOR4& point, int32_t node, hxgl::S_VECTOR4* out,
                                      int32_t* outNode) {
      ++Log().calls;
      Log().node = node;
      if (!Log().finds) return false;
      *out = hxgl::S_VECTOR4{point.x + 250.0f, point.y, point.z, 0.0f};
      *outNode = 9;
      return true;
    };
  }
};

TEST_F(ArmyAiGoalsTest, ARoutedArmysGoalsLandOnAFreePointOfTheirNode) {
  struct GoalCase {
    const char* what;
    uint32_t flagsB;
    int32_t node;
    bool finds;
    float x;
    int32_t storedNode;
    int32_t calls;
  };
  const GoalCase cases[] = {
      {"routed", 0x0u, 4, true, 20250.0f, 9, 1},
      {"routed, the search finds nothing", 0x0u, 4, false, 20000.0f, 4, 1},
      {"goes straight", 0x2u, 4, true, 20000.0f, 4, 0},
      {"off the route network", 0x0u, 200, true, 20000.0f, kSimNoNode, 0},
  };
  const hxgl::S_VECTOR4 point{20000.0f, 0.0f, 30000.0f, 1.0f};
  for (const GoalCase& c : cases) {
    SCOPED_TRACE(c.what);
    ArmyAiRecord& army = Army(10, 0, 3);
    battle_->armies[10].flagsB = c.flagsB;
    Log() = SearchLog{};
    Log().finds = c.finds;
    SetArmyMoveGoal(point, &army, c.node, 0.5f);
    EXPECT_FLOAT_EQ(army.moveGoal.x, c.x);
    EXPECT_FLOAT_EQ(army.moveGoal.z, 30000.0f);
    EXPECT_FLOAT_EQ(army.moveGoal.w, 1.0f);
    EXPECT_EQ(army.moveGoalNode, c.storedNode);
    EXPECT_FLOAT_EQ(army.moveGoalHeading, 0.5f);
    EXPECT_EQ(Log().calls, c.calls);
    if (c.calls > 0) {
      EXPECT_EQ(Log().node, c.node) << "the search looks on the goal's own node";
    }

    // The other goals take the same way.
    SetArmyStateGoal(point, &army, c.node);
    EXPECT_FLOAT_EQ(army.stateGoal.x, c.x);
    EXPECT_EQ(army.stateGoalNode, c.storedNode);
    SetArmyOrderGoal(point, &army, c.node);
    EXPECT_FLOAT_EQ(army.orderGoal.x, c.x);
    EXPECT_EQ(army.orderGoalNode, c.storedNode);
  }
}

// A state entered at a point keeps the arrival heading it is given; its
// waypoint lands on the free point like any goal.
TEST_F(ArmyAiGoalsTest, AStateEnteredAtAPointTakesTheFreePointAsItsWaypoint) {
  ArmyAiRecord& army = Army(10, 0, 3);
  battle_->armies[10].flagsB = 0;
  EnterArmyStateAtPoint(33, &army, 4, hxgl::S_VECTOR4{20000.0f, 0.0f, 30000.0f, 1.0f}, 0.25f);
  EXPECT_EQ(army.state, 33);
  EXPECT_FLOAT_EQ(army.stateGoal.x, 20250.0f);
  EXPECT_EQ(army.stateGoalNode, 9);
  EXPECT_FLOAT_EQ(army.stateHeading, 0.25f);
}

}  // namespace
