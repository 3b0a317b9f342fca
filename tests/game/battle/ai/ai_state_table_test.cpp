// The AI state table's shape: its 95 entries in four levels, the entries
// that share a handler, the entries that are empty by design, and lookups
// of values outside a level, which read as none.

#include "game/battle/ai/ai_state_table.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <iterator>
#include <set>

#include "game/battle/ai/army_ai_driver.h"
#include "game/battle/sim/army_ai_record.h"
#include "game/battle/ai/group_ai.h"

namespace {

// Pins the layout of the AI state table, in which armies' states, orders and policies and the
// groups' states lie one level after another. Lookups either take a table entry or a value within
// one level, and the tests check that both ways reach the same handler. Handlers are compared by
// address, which also shows which entries are shared or empty. The last test runs three state
// handlers on a record to check what they change.
TEST(AiStateTableShape, NinetyFiveEntriesInFourLevels) {
  // The levels are 34 states at 0, 40 orders at 34, 10 policies at 74 and 11 group states at 84,
  // which adds up to 95. Inserting an entry moves the start of each later level.
  EXPECT_EQ(kAiStateTableEntries, 95);
  EXPECT_EQ(kAiFirstOrderEntry, 34);
  EXPECT_EQ(kAiFirstPolicyEntry, 74);
  EXPECT_EQ(kAiFirstGroupEntry, 84);
  for (int32_t entry = 0; entry < kAiStateTableEntries; ++entry) {
    const bool army = entry < kAiFirstGroupEntry;
    // An entry belongs either to the army handlers or to the group handlers, and the lookup of the
    // other kind answers null for it.
    EXPECT_EQ(GetArmyAiEntry(entry) != nullptr, army) << "entry " << entry;
    EXPECT_EQ(GetGroupAiEntry(entry) != nullptr, !army) << "entry " << entry;
  }
  EXPECT_EQ(GetArmyAiEntry(-1), nullptr);
  EXPECT_EQ(GetGroupAiEntry(kAiStateTableEntries), nullptr);
  // The group entries are the group AI's state handlers, by state.
  const GroupStateHandler groupHandlers[] = {
      &GroupIdleHandler,       &GroupHoldHandler,         &GroupRetreatHandler, &GroupRejoinHandler,
      &GroupSpawnSpotHandler,  &GroupEngageHandler,       &GroupStandHandler,   &GroupEscortWaitHandler,
      &GroupFollowTargetHandler, &GroupResetHandler, &GroupAttackObjectHandler};
  // Must be a fatal check, because the loop below indexes this array up to kGroupAiStates.
  ASSERT_EQ(std::size(groupHandlers), static_cast<size_t>(kGroupAiStates));
  for (int32_t state = 0; state < kGroupAiStates; ++state) {
    EXPECT_EQ(GetGroupStateHandler(state), groupHandlers[state]) << "group state " << state;
    EXPECT_EQ(GetGroupAiEntry(kAiFirstGroupEntry + state), groupHandlers[state]) << "group state " << state;
  }
}

TEST(AiStateTableShape, LevelsIndexTheirOwnEntries) {
  const AiStateTable& table = GetAiStateTable();
  for (int32_t state = 0; state < kArmyAiStates; ++state) EXPECT_EQ(GetArmyStateHandler(state), table.army[state]);
  for (int32_t order = 0; order < kArmyAiOrders; ++order) {
    // A level's own value is added to its first entry: order 5 is entry 39, and policy 3 is entry
    // 77.
    EXPECT_EQ(GetArmyOrderHandler(order), table.army[34 + order]);
  }
  for (int32_t policy = 0; policy < kArmyAiPolicies; ++policy) {
    EXPECT_EQ(GetArmyPolicyHandler(policy), table.army[74 + policy]);
  }
  EXPECT_EQ(table.army[0], &RunIdleArmyState);
  EXPECT_EQ(table.army[34], &RunNoOrder);
}

TEST(AiStateTableShape, NineteenEntriesAreEmptyByDesign) {
  const std::set<int32_t> empty = {22, 24, 25, 26, 27, 28,                                           // states
                                   34 + 22, 34 + 23, 34 + 24, 34 + 25, 34 + 26, 34 + 27, 34 + 28,  // orders
                                   34 + 29, 34 + 30, 34 + 31, 34 + 32, 34 + 33,                    //
                                   74 + 8};                                                        // policy 8
  // Six states, twelve orders and one policy make 19. A set drops duplicates, so an entry listed
  // twice would show up here as a smaller count.
  ASSERT_EQ(empty.size(), 19u);
  // Empty entries hold a real function and not null, so a caller can run one without a check.
  for (int32_t entry : empty) EXPECT_EQ(GetArmyAiEntry(entry), &RunEmptyArmyEntry) << "entry " << entry;
}

TEST(AiStateTableShape, SharedEntriesRunOneHandler) {
  struct Case {
    int32_t entry;
    int32_t source;
  };
  const Case cases[] = {
      {12, 6},              // state 12 runs state 6's Pursue
      {13, 5},              // state 13 runs state 5's RouteMarch
      {34 + 37, 34 + 35},   // orders 37 and 38 run order 35's CastStratagem
      {34 + 38, 34 + 35},   //
      {74 + 9, 74 + 1},     // policy 9 runs policy 1's Attack
  };
  for (const Case& c : cases) EXPECT_EQ(GetArmyAiEntry(c.entry), GetArmyAiEntry(c.source)) << "entry " << c.entry;
  // States 18, 19 and 20 are three handlers of one behaviour.
  EXPECT_NE(GetArmyAiEntry(18), GetArmyAiEntry(19));
  // The three handlers are separate functions, so a change to one does not reach the others. That
  // they act alike is checked by running them in the last test.
  EXPECT_NE(GetArmyAiEntry(19), GetArmyAiEntry(20));
  EXPECT_NE(GetArmyAiEntry(18), &RunEmptyArmyEntry);
}

// The level names keep the table's numbering: the ones around each gap and
// at each level's end.
TEST(AiStateTableShape, LevelNamesStandAtTheirTableRows) {
  struct Case {
    int32_t entry;
    int32_t row;
  };
  // The rows sit on both sides of the empty entries. States 21 and 23 enclose 22, and state 29
  // follows 28; orders 55 - 34 = 21 and 68 - 34 = 34 enclose the empty orders 22 to 33; policies 7
  // and 9 enclose the empty policy 8.
  const Case cases[] = {
      {kArmyAiStateJoinArmy, 21},
      {kArmyAiStateStayWithArmy, 23},
      {kArmyAiStateAttackObject, 29},
      {kArmyAiStateStratagemPointNearBase, 33},
      {kAiFirstOrderEntry + kArmyAiOrderNone, 34},
      {kAiFirstOrderEntry + kArmyAiOrderMoveFacing, 55},
      {kAiFirstOrderEntry + kArmyAiOrderMoveToNode, 68},
      {kAiFirstOrderEntry + kArmyAiOrderRetakeBase, 73},
      {kAiFirstPolicyEntry + kArmyAiPolicyPlayerAuto, 74},
      {kAiFirstPolicyEntry + kArmyAiPolicyFormation, 81},
      {kAiFirstPolicyEntry + kArmyAiPolicyAttackB, 83},
  };
  for (const Case& c : cases) EXPECT_EQ(c.entry, c.row);
  EXPECT_EQ(GetArmyOrderHandler(kArmyAiOrderCastStratagemC), GetArmyOrderHandler(kArmyAiOrderCastStratagem));
  EXPECT_EQ(GetArmyPolicyHandler(kArmyAiPolicyUnused), &RunEmptyArmyEntry);
  // No policy and the unused policy differ: the first has no handler and reads as null, the second
  // has the empty handler.
  EXPECT_EQ(GetArmyPolicyHandler(kArmyAiNoPolicy), nullptr);
}

TEST(AiStateTableShape, ValuesOutsideALevelReadAsNone) {
  // State 34 must not run on into the next level, where entry 34 is order 0. Orders stop at 40 in
  // the same way, before the policies.
  for (int32_t state : {-1, 34, 95, 1000}) EXPECT_EQ(GetArmyStateHandler(state), &RunEmptyArmyEntry) << state;
  for (int32_t order : {-1, 40, 1000}) EXPECT_EQ(GetArmyOrderHandler(order), &RunEmptyArmyEntry) << order;
  // Policies differ from the other levels: a value out of range gives null and not an empty
  // handler, so the caller has to check before calling.
  for (int32_t policy : {-1, 10, 255}) EXPECT_EQ(GetArmyPolicyHandler(policy), nullptr) << policy;
  // The group lookup takes a state within its level, so the table entry 84 is out of range here
  // even though it is the first group entry.
  for (int32_t state : {-1, 11, 84}) EXPECT_EQ(GetGroupStateHandler(state), &RunEmptyGroupEntry) << state;
}

TEST(AiStateTableTransientStates, EndAtOnceWithoutTouchingTheMoveGoal) {
  for (int32_t state : {18, 19, 20}) {
    ArmyAiRecord record;
    ResetArmyAiRecord(&record, 7);
    // Position, node and the two goals all get different values, so the checks can tell which one
    // was copied where.
    record.position = hxgl::S_VECTOR4{500.0f, 0.0f, 700.0f, 1.0f};
    record.node = 4;
    record.state = state;
    record.stateTargetArmy = 9;
    record.moveGoal = hxgl::S_VECTOR4{9000.0f, 0.0f, 9000.0f, 1.0f};
    record.moveGoalNode = 11;
    // The second pointer is null, so these three handlers have to finish from the record alone.
    ArmyAiContext context{&record, nullptr, 7};
    GetArmyStateHandler(state)(context);
    EXPECT_EQ(record.state, 0) << state;
    // Ending the state sets it to 0, clears the target army to 250, the value for none, and makes
    // the army's own position and node the state goal.
    EXPECT_EQ(record.stateTargetArmy, 250) << state;
    EXPECT_EQ(record.stateGoal.x, 500.0f) << state;
    EXPECT_EQ(record.stateGoalNode, 4) << state;
    // The move goal is separate from the state goal and must survive, so an army already on its
    // way keeps its destination through these states.
    EXPECT_EQ(record.moveGoal.x, 9000.0f) << state;
    EXPECT_EQ(record.moveGoalNode, 11) << state;
  }
}

}  // namespace
