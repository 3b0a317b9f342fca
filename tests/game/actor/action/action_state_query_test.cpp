/*
 * Checks the questions other code puts to an action module: the numbered state codes, the hold
 * tests, the framing hint and the intake masks. The fixture joins one action to fake status,
 * position and behaviour modules, and Enter puts it into a graph of a single node whose id and
 * flags the test chooses. The tests then change counters, timers or fakes one at a time and ask
 * again, so values set earlier in a test often still count later in it. The fakes also count how
 * often they are asked, which shows when a query is skipped.
 */
#include <gtest/gtest.h>

#include <memory>

#include "game/actor/action/act_module_action_mot_node.h"
#include "tests/support/action_fakes.h"
#include "tests/support/actor_fakes.h"

namespace {

// One action in one node; the node's attributes and id are the test's.
class ActionStateQueryTest : public ::testing::Test {
 protected:
  // The action holds plain pointers to the fakes. They are declared ahead of it and are therefore
  // destroyed after it.
  void SetUp() override {
    action_.status = &status_;
    action_.position = &position_;
    action_.behavior = &behavior_;
  }

  // A fresh graph of one node; the records of the last one go with it, so
  // the action is first taken out of its node.
  void Enter(int32_t id, MotNodeAttributes attributes) {
    action_.currentNode = nullptr;
    // The same -1 is passed to GetNodeTableIndex below, so the node is filed under the selector
    // the action holds.
    action_.nodeTableSelector = -1;
    graph_ = std::make_unique<NodeGraphBuilder>();
    graph_->Node(GetNodeTableIndex(-1, id), id, attributes);
    graph_->Install(&action_);
    action_.EnterNode(id);
    // A failed assertion here only returns from Enter; the calling test carries on.
    ASSERT_NE(action_.currentNode, nullptr);
  }

  AnswerStatus status_;
  FakePosition position_;
  RecordingBehavior behavior_;
  ChosenConditionAction action_;
  std::unique_ptr<NodeGraphBuilder> graph_;
};

MotNodeAttributes Flags(uint32_t lo, uint32_t hi = 0, uint32_t lo2 = 0) {
  MotNodeAttributes attributes;
  attributes.nodeFlagsLo = lo;
  attributes.nodeFlagsHi = hi;
  attributes.nodeFlags2Lo = lo2;
  return attributes;
}

// Status, behaviour, flags and contacts are all set to values that make some codes true elsewhere
// in these tests, so the false answers can only come from the absent node. The zero query counts
// show that the node is checked before a module is asked.
TEST_F(ActionStateQueryTest, WithoutANodeEveryCodeIsFalseAndNothingIsAsked) {
  status_.holdTimeOver = true;
  behavior_.canStartClimb = true;
  status_.kind = 43;
  action_.actionFlags = ~uint64_t{0};
  action_.actionRequest.contactCount = 3;
  for (int32_t code = -1; code <= 64; ++code) EXPECT_FALSE(action_.TestActionState(code)) << code;
  EXPECT_EQ(status_.holdQueries, 0);
  EXPECT_EQ(behavior_.climbQueries, 0);
}

struct FlagCase {
  int32_t code;
  uint32_t lo;
  uint32_t hi;
  uint32_t lo2;
  bool expected;
};

// Codes 11, 23 and 26 need both of their bits: for 11, 0x40000 or 0x400 alone fails and 0x40400
// passes. Code 3 is content with either 0x400 in the low word or 0x2 in the high one. Codes 8, 59
// and 60 stay false with every bit set.
TEST_F(ActionStateQueryTest, FlagCodesTestAnyOrBothOfTheirBits) {
  const FlagCase cases[] = {
      {0, 0x1000, 0, 0, true},       {1, 0x800, 0, 0, true},        {7, 0x800, 0, 0, true},
      {3, 0x400, 0, 0, true},        {3, 0, 0x2, 0, true},          {3, 0x1, 0x1, 0, false},
      {5, 0, 0x100000, 0, true},     {27, 0, 0x100000, 0, true},    {9, 0, 0x8, 0, true},
      {11, 0x40000, 0, 0, false},    {11, 0x400, 0, 0, false},      {11, 0x40400, 0, 0, true},
      {23, 0x400, 0, 0, false},      {23, 0x2, 0, 0, false},        {23, 0x402, 0, 0, true},
      {26, 0x400, 0, 0, false},      {26, 0x1, 0, 0, false},        {26, 0x401, 0, 0, true},
      {21, 0, 0x800, 0, true},       {21, 0, 0x400, 0, false},      {22, 0x2, 0, 0, true},
      {37, 0, 0x8000000, 0, true},   {38, 0, 0, 0x400, true},       {43, 0, 0, 0x200, true},
      {45, 0, 0, 0x1, true},         {50, 0, 0, 0x8000, true},      {58, 0, 0, 0x20000, true},
      {49, 0, 0x10000, 0, true},     {51, 0, 0x20, 0, true},        {40, 0x10000000, 0, 0, true},
      {8, ~0u, ~0u, ~0u, false},     {59, ~0u, ~0u, ~0u, false},    {60, ~0u, ~0u, ~0u, false},
  };
  for (const FlagCase& c : cases) {
    Enter(100, Flags(c.lo, c.hi, c.lo2));
    EXPECT_EQ(action_.TestActionState(c.code), c.expected)
        << "code " << c.code << " lo " << c.lo << " hi " << c.hi << " lo2 " << c.lo2;
  }
}

struct IdCase {
  int32_t code;
  int32_t id;
  bool expected;
};

// The flags are zero, so only the node id can decide. The ids sit close to the edges: code 41
// takes 37 and 3062 but not 38 or 3061, and code 57 takes 1700 but not 1699.
TEST_F(ActionStateQueryTest, IdCodesTestTheirOwnBand) {
  const IdCase cases[] = {{14, 3134, true}, {16, 3134, true},  {15, 3134, false}, {41, 37, true},
                          {41, 3062, true}, {41, 38, false},   {41, 3061, false}, {52, 888, true},
                          {52, 918, false}, {55, 3011, true},  {56, 3011, true},  {56, 3214, false},
                          {57, 1700, true}, {57, 1699, false}, {53, 1520, true},  {54, 1520, false}};
  for (const IdCase& c : cases) {
    Enter(c.id, Flags(0));
    EXPECT_EQ(action_.TestActionState(c.code), c.expected) << "code " << c.code << " id " << c.id;
  }
}

// The speed must be strictly negative, since 0 does not count as a fall.
TEST_F(ActionStateQueryTest, Code13NeedsAFall) {
  Enter(100, Flags(0x400));
  position_.VerticalSpeed = 0.0f;
  EXPECT_FALSE(action_.TestActionState(13));
  position_.VerticalSpeed = -0.5f;
  EXPECT_TRUE(action_.TestActionState(13));
  FakePosition rising;
  rising.VerticalSpeed = 2.0f;
  // position_ still falls at -0.5, so a false answer proves that the speed was read from the
  // override.
  action_.facingSource = &rising;
  EXPECT_FALSE(action_.TestActionState(13)) << "the override position module is the active one";
}

TEST_F(ActionStateQueryTest, CodesOnTheActionFlagsCountersStatusAndBehavior) {
  MotNodeAttributes attributes = Flags(0);
  // With node class 6 in place, code 34 still turns on the status kind, and 44 satisfies it.
  attributes.nodeClass = 6;
  Enter(100, attributes);
  EXPECT_FALSE(action_.TestActionState(34));
  status_.kind = 44;
  EXPECT_TRUE(action_.TestActionState(34));
  EXPECT_FALSE(action_.TestActionState(24));
  status_.holdTimeOver = true;
  EXPECT_TRUE(action_.TestActionState(24));
  EXPECT_FALSE(action_.TestActionState(28));
  // The fifth operation of the behaviour is the climb start, not a mount side.
  behavior_.plainMountSide = true;
  EXPECT_FALSE(action_.TestActionState(28));
  behavior_.canStartClimb = true;
  EXPECT_TRUE(action_.TestActionState(28));
  EXPECT_FALSE(action_.TestActionState(30));
  action_.actionRequest.contactCount = 1;
  EXPECT_TRUE(action_.TestActionState(29));
  EXPECT_TRUE(action_.TestActionState(30));
  EXPECT_FALSE(action_.TestActionState(31));
  // One bit lies in each half of the 64-bit word: 0x10000 is bit 16, and 0x100 shifted by 32 is
  // bit 40. Codes 31 and 36 are then checked with both bits set.
  action_.actionFlags = 0x10000 | (uint64_t{0x100} << 32);
  EXPECT_TRUE(action_.TestActionState(31));
  EXPECT_TRUE(action_.TestActionState(36));
  EXPECT_FALSE(action_.TestActionState(17));
  EXPECT_FALSE(action_.TestActionState(44));
  action_.addedStateCount[7] = 1;
  EXPECT_TRUE(action_.TestActionState(44));
  MotNodeTransition through;
  through.transitionFlags = 0x200000;
  // A transition with its flag set is not enough for code 33; it also waits for kActNodeEntered,
  // as code 17 does.
  action_.transition = &through;
  EXPECT_FALSE(action_.TestActionState(33));
  action_.actionFlags |= kActNodeEntered;
  EXPECT_TRUE(action_.TestActionState(17));
  EXPECT_TRUE(action_.TestActionState(33));
}

TEST_F(ActionStateQueryTest, Kind7HoldsEvenInAnExemptNodeButTheGroupDoesNot) {
  // The 0x4000 bit in the high word is what exempts the node. It masks the count at 34 but not the
  // one at 7.
  Enter(100, Flags(0, 0x4000));
  EXPECT_FALSE(action_.IsHeldByAddedState());
  action_.addedStateCount[34] = 1;
  EXPECT_FALSE(action_.IsHeldByAddedState()) << "the node exempts the actor";
  action_.addedStateCount[7] = 1;
  EXPECT_TRUE(action_.IsHeldByAddedState());
  action_.addedStateCount[7] = 0;
  // The count at 34 is left at 1 over the change of node, so the new answer comes from the missing
  // exemption alone.
  Enter(101, Flags(0));
  EXPECT_TRUE(action_.IsHeldByAddedState()) << "the same group in a node that lets it hold";
  action_.addedStateCount[34] = 0;
  EXPECT_FALSE(action_.IsHeldByAddedState());
  // Each further cause is set alone and cleared again before the next, so each is shown to hold by
  // itself.
  action_.addedStateCount[41] = 2;
  EXPECT_TRUE(action_.IsHeldByAddedState());
  action_.addedStateCount[41] = 0;
  status_.SetFlags(0x1000000, 0);
  EXPECT_TRUE(action_.IsHeldByAddedState());
  status_.ClearFlags(0x1000000, 0);
  action_.rateControllerList[3]->Start(5.0f, 1.0f, nullptr);
  EXPECT_TRUE(action_.IsHeldByAddedState()) << "the damage controller runs";
}

TEST_F(ActionStateQueryTest, TheStatusIsAskedForKind45Only) {
  Enter(100, Flags(0));
  status_.holdTimeOver = true;
  EXPECT_FALSE(action_.IsHeldByAddedState());
  EXPECT_FALSE(action_.IsHeldByAddedStateInNode());
  EXPECT_EQ(status_.holdQueries, 0);
  action_.addedStateCount[45] = 1;
  EXPECT_TRUE(action_.IsHeldByAddedState());
  EXPECT_TRUE(action_.IsHeldByAddedStateInNode());
  // One query for each of the two calls made after the count at 45 became non-zero; the earlier
  // pair made none.
  EXPECT_EQ(status_.holdQueries, 2);
  // The count at 45 and the status answer are unchanged, so only the node's 0x2000 bit can have
  // turned the result.
  Enter(102, Flags(0x2000));
  EXPECT_FALSE(action_.IsHeldByAddedStateInNode()) << "query 15 holds";
}

// Level 1 begins just above 0, while 60 and 120 already belong to levels 2 and 3: 59.9 gives 1 and
// 60.0 gives 2. A negative timer grades as 0.
TEST_F(ActionStateQueryTest, HoldLevelGradesTheHoldTimer) {
  const struct {
    float timer;
    int32_t level;
  } cases[] = {{-1.0f, 0}, {0.0f, 0}, {0.5f, 1}, {59.9f, 1}, {60.0f, 2}, {119.9f, 2}, {120.0f, 3}, {500.0f, 3}};
  Enter(100, Flags(0));
  for (const auto& c : cases) {
    action_.holdTimer = c.timer;
    EXPECT_EQ(action_.GetHoldLevel(), c.level) << c.timer;
    EXPECT_EQ(action_.IsHeldByAddedStateInNode(), c.level > 0) << c.timer;
  }
  Enter(101, Flags(0, 0x4000));
  // A timer of 90 would grade as level 2 and hold in an ordinary node, but the exempting flag
  // wins.
  action_.holdTimer = 90.0f;
  EXPECT_FALSE(action_.IsHeldByAddedStateInNode());
}

TEST_F(ActionStateQueryTest, FramingHintAndIntakeMasks) {
  // -1 marks the output as unwritten. It is put back before later calls so that an old 300 cannot
  // pass for a new answer.
  float distance = -1.0f;
  MotNodeAttributes framing = Flags(0);
  framing.framingKind = 5;
  Enter(100, framing);
  EXPECT_TRUE(action_.GetFramingDistanceHint(&distance));
  EXPECT_FLOAT_EQ(distance, 300.0f);
  // The actor core asks any action module through its role base.
  CActModuleActionBase* base = &action_;
  distance = -1.0f;
  EXPECT_TRUE(base->GetFramingDistanceHintB(&distance));
  EXPECT_FLOAT_EQ(distance, 300.0f);
  hxgl::S_VECTOR4 eye{}, lookAt{};
  EXPECT_FALSE(CActModuleActionBase().GetFramingPoints(&eye, &lookAt));
  distance = -1.0f;
  // A hidden actor gives no hint, and the output is left as it was.
  status_.SetFlags(kStatusHidden, 0);
  EXPECT_FALSE(action_.GetFramingDistanceHintB(&distance));
  EXPECT_FLOAT_EQ(distance, -1.0f);
  status_.ClearFlags(kStatusHidden, 0);
  Enter(101, Flags(0));
  EXPECT_FALSE(action_.GetFramingDistanceHint(&distance));

  action_.intakeWord[1] = 0x12;
  action_.intakeMaskB = 0x34;
  EXPECT_EQ(action_.GetIntakeMask(), 0x12);
  EXPECT_EQ(action_.GetIntakeMask2(), 0x34);
  // Clearing works only once kActNodeEntered is set; before that it returns false and both masks
  // keep their values.
  action_.actionFlags = 0;
  EXPECT_FALSE(action_.ClearIntakeMasks());
  EXPECT_EQ(action_.GetIntakeMask(), 0x12);
  action_.actionFlags = kActNodeEntered;
  EXPECT_TRUE(action_.ClearIntakeMasks());
  EXPECT_EQ(action_.GetIntakeMask(), 0);
  EXPECT_EQ(action_.GetIntakeMask2(), 0);
}

}  // namespace
