// The army AI record's policy initialiser: what it sets, and that the
// order and state levels and the other flags are kept.

#include "game/battle/sim/army_ai_record.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace {

// All three cases begin with a record reset for army 42 whose base, node and goal at the policy
// level hold odd values, so a field the initialiser leaves alone shows up as a failure. The order
// and state fields are filled for the opposite reason: they have to come through unchanged.
TEST(ArmyAiRecordTest, PolicyTargetsAreSetAndTheOtherLevelsKept) {
  struct Case {
    const char* name;
    int32_t policy;
    int32_t targetArmy;
  };
  const Case cases[] = {
      {"a policy on an army", 3, 17},
      {"a policy without a target", 1, 250},
      {"no policy", 10, 250},
  };
  for (const Case& c : cases) {
    ArmyAiRecord record;
    ResetArmyAiRecord(&record, 42);
    record.policyTargetBase = 5;
    record.policyGoalNode = 9;
    record.policyGoal = hxgl::S_VECTOR4{100.0f, 2.0f, 300.0f, 0.5f};
    record.orderTargetArmy = 8;
    record.orderTargetBase = 6;
    record.stateGoalNode = 11;
    // The three bits add up to 0x41001. Clearing 0x40000 leaves 0x1001, so the check catches both
    // a missed clear and a wipe of the whole word.
    record.flags = 0x40000u | 0x1000u | 0x1u;
    InitAiRecordTargets(&record, c.policy, c.targetArmy);
    EXPECT_EQ(record.policy, c.policy) << c.name;
    EXPECT_EQ(record.policyTargetArmy, c.targetArmy) << c.name;
    EXPECT_EQ(record.policyTargetBase, 20) << c.name;
    EXPECT_EQ(record.policyGoalNode, 128) << c.name;
    EXPECT_EQ(record.policyGoal.x, 0.0f) << c.name;
    EXPECT_EQ(record.policyGoal.y, 0.0f) << c.name;
    EXPECT_EQ(record.policyGoal.z, 0.0f) << c.name;
    EXPECT_EQ(record.policyGoal.w, 1.0f) << c.name;
    EXPECT_EQ(record.flags, 0x1001u) << c.name << ": only flag 0x40000 goes";
    EXPECT_EQ(record.orderTargetArmy, 8) << c.name;
    EXPECT_EQ(record.orderTargetBase, 6) << c.name;
    EXPECT_EQ(record.stateGoalNode, 11) << c.name;
    EXPECT_EQ(record.army, 42) << c.name;
  }
  // The null call has no expectation after it; returning without a crash is the whole check.
  InitAiRecordTargets(nullptr, 1, 2);
}

}  // namespace
