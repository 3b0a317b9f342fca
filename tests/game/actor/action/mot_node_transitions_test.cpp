/*
 * Checks how an action module walks its node graph: which transition it selects for the current
 * frame or at the node's end, what taking one does to the actor, and which steps a bare node entry
 * runs. A typical test builds a small graph, enters node 10, sets up actor and action state by
 * hand, calls TakeTransition or a selection method, and reads back the node id, flags, timers and
 * recorded calls. Effects that leave the actor go through service callbacks that write to one
 * shared record, which is renewed before each fixture test. Graphs, actors and added states have
 * to be let go in the right order, so several tests end by clearing node pointers or releasing
 * states.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/math/math_constants.h"
#include "game/actor/action/act_act_seq.h"
#include "game/actor/action/act_add_state.h"
#include "game/actor/action/act_module_action_mot_node.h"
#include "game/actor/action/mot_node_added_states.h"
#include "game/data/state/character_record.h"
#include "tests/game/actor/action/action_fixture.h"

namespace {

// What the battle answers for the transition side effects of one test.
struct TransitionWorld {
  int32_t weaponSkillLevel = 0;
  int32_t actionSounds = 0;
  // The value -1 stands for "no call yet" here and in viewActor and viewIndex, so it cannot be
  // mistaken for sound, actor or view 0.
  int32_t lastSound = -1;
  int32_t views = 0;
  int32_t viewActor = -1;
  int32_t viewIndex = -1;
  // Pairs are stored as target first, sender second, in the order in which they were posted.
  std::vector<std::pair<CActDataBase*, CActDataBase*>> messages;
  std::vector<int32_t> endedViews;
};
// The callbacks that SetUp installs capture nothing, so they reach their answers and counters
// through this object. A test changes an answer, such as weaponSkillLevel, by writing here after
// SetUp has run.
TransitionWorld g_transitionWorld;

// Builds node attributes from three flag words. The expectation messages below abbreviate them:
// nodeFlagsLo is N1.lo, nodeFlagsHi is N1.hi and nodeFlags2Lo is N2.lo, while A.lo and A.hi are
// the low and high halves of actionFlags. Attr(0, 0x4000) therefore sets N1.hi 0x4000.
MotNodeAttributes Attr(uint32_t lo, uint32_t hi = 0, uint32_t lo2 = 0) {
  MotNodeAttributes attributes;
  attributes.nodeFlagsLo = lo;
  attributes.nodeFlagsHi = hi;
  attributes.nodeFlags2Lo = lo2;
  return attributes;
}

// Builds a transition with its window in frames. Kind 0 can fire while the window is open, kind 1
// when the window's end is reached, and kind 2 is put aside as pending. Conditions, flags and
// percentages keep the defaults of MotNodeTransition until a test sets them.
MotNodeTransition Window(int16_t target, int8_t kind, int16_t start, int16_t end) {
  MotNodeTransition t;
  t.target = target;
  t.windowKind = kind;
  t.windowStart = start;
  t.windowEnd = end;
  // 255 lies outside the kinds 0 to 3 that the blend test below treats as blends, so a test that
  // cares about blending has to overwrite it.
  t.blendKind = 255;
  return t;
}

class NodeTransitionTest : public NodeGraphTest {
 protected:
  // The base set-up goes first, so the callbacks assigned here are the last ones written.
  // Resetting the world keeps the counts of one test out of the next.
  void SetUp() override {
    NodeGraphTest::SetUp();
    g_transitionWorld = TransitionWorld{};
    services_->playerWeaponSkillLevel = [](int32_t, int32_t) { return g_transitionWorld.weaponSkillLevel; };
    // Keeps just the count and the sound id; the position and the other two arguments are not
    // recorded.
    services_->playActionSe = [](int32_t sound, const hxgl::S_VECTOR4*, int32_t, float) {
      ++g_transitionWorld.actionSounds;
      g_transitionWorld.lastSound = sound;
    };
    services_->startActorView = [](int32_t actor, int32_t view) {
      ++g_transitionWorld.views;
      g_transitionWorld.viewActor = actor;
      g_transitionWorld.viewIndex = view;
    };
    services_->postActorMessage = [](CActDataBase* target, CActDataBase* sender) {
      g_transitionWorld.messages.emplace_back(target, sender);
    };
    services_->endViewIfType3 = [](int32_t view) { g_transitionWorld.endedViews.push_back(view); };
  }
};

// ------------------------------------------------------------------ selection

struct WindowCase {
  const char* name;
  int8_t kind;
  int16_t start;
  int16_t end;
  float time;
  float step;
  bool fires;
};

// A step covers the frames from actionTime up to, but not including, actionTime + frameStep. A
// single frame 10 fires at time 9.5 with step 1 (9.5 to 10.5) but not at 9.0, whose step ends
// exactly on 10 and leaves it to the next one. A span fires when the step reaches past its start
// and its end has not passed, so 5 to 6 still fires for a step from 4.5 to 6.5 that jumps over it.
TEST_F(NodeTransitionTest, SelectionOpensEachWindowInTheFramesItCovers) {
  const WindowCase cases[] = {
      {"SingleFrameInsideTheStep", 0, 10, 10, 9.5f, 1.0f, true},
      {"SingleFrameAtTheStepStart", 0, 10, 10, 10.0f, 1.0f, true},
      {"SingleFrameJustPassed", 0, 10, 10, 10.5f, 1.0f, false},
      {"SingleFrameNotYet", 0, 10, 10, 8.5f, 1.0f, false},
      {"SingleFrameAtTheNextStep", 0, 10, 10, 9.0f, 1.0f, false},
      {"SpanInside", 0, 5, 20, 12.0f, 1.0f, true},
      {"SpanAtItsEnd", 0, 5, 20, 20.0f, 1.0f, true},
      {"SpanAfterItsEnd", 0, 5, 20, 20.5f, 1.0f, false},
      {"SpanOpensWithinTheStep", 0, 5, 20, 4.5f, 1.0f, true},
      {"SpanNotYet", 0, 5, 20, 3.0f, 1.0f, false},
      {"SpanSkippedWhollyByALongStep", 0, 5, 6, 4.5f, 2.0f, true},
      {"EndKindNeedsItsEndCrossed", 1, 5, 20, 12.0f, 1.0f, false},
      {"EndKindAtItsEnd", 1, 5, 20, 19.5f, 1.0f, true},
      // A window whose end lies before its start is open from its end
      // until its start has passed.
      {"InvertedEndWithinTheStep", 0, 5, 0, 0.0f, 1.0f, true},
      {"InvertedBeforeItsStart", 0, 5, 0, 4.0f, 1.0f, true},
      {"InvertedStartPassed", 0, 5, 3, 6.0f, 1.0f, false},
  };
  for (const WindowCase& c : cases) {
    // The records of the last graph go with it: leave its node first.
    action_->currentNode = nullptr;
    // A new builder per row gives node 10 exactly one transition, so a null or non-null selection
    // speaks for that row's window alone.
    NodeGraphBuilder graph;
    graph.Node(0, 0).Node(0, 10).Transition(Window(0, c.kind, c.start, c.end));
    graph.Install(action_);
    action_->EnterNode(10);
    // Cleared after EnterNode, because entering a node sets flags of its own; selection then
    // depends on the time and step set next.
    action_->actionFlags = 0;
    action_->actionTime = c.time;
    action_->frameStep = c.step;
    EXPECT_EQ(action_->SelectTransition() != nullptr, c.fires) << c.name;
  }
  // The last row's graph went out of scope with the loop body, so both node pointers are dropped
  // before the fixture's own clean-up can follow them.
  action_->currentNode = action_->previousNode = nullptr;
}

// All five windows are open, so each of the first four transitions has to be passed over for its
// own reason before the fifth is chosen: flag 0x40, the automatic flag, a false condition, and a
// button that is not pressed.
TEST_F(NodeTransitionTest, SelectionSkipsDisabledFailedAndInputlessTransitions) {
  MotNodeTransition disabled = Window(1, 0, 0, 100);
  disabled.transitionFlags = 0x40;
  MotNodeTransition automatic = Window(2, 0, 0, 100);
  automatic.transitionFlags = kTransitionAutomatic;
  MotNodeTransition failing = Window(3, 0, 0, 100);
  failing.conditions[0] = 40;
  MotNodeTransition wantsButton = Window(4, 0, 0, 100);
  wantsButton.inputAButton = 3;
  MotNodeTransition passing = Window(5, 0, 0, 100);
  // The code sits in the third slot with the first two left at their defaults. Unused slots must
  // be skipped rather than end the list or count as false.
  passing.conditions[2] = 41;
  graph_.Node(0, 0).Node(0, 10).Transition(disabled).Transition(automatic).Transition(failing);
  graph_.Transition(wantsButton).Transition(passing);
  Start(10);
  action_->trueCodes = {41};
  const MotNodeTransition* chosen = action_->SelectTransition();
  ASSERT_NE(chosen, nullptr);
  EXPECT_EQ(chosen->target, 5);
  // The order of the questions shows that the list is walked from the front: 40 is asked and
  // fails, then 41 is asked and passes, and neither is asked twice.
  EXPECT_EQ(action_->asked, (std::vector<int32_t>{40, 41}));
}

// Kind 2 transitions are parked in pendingTransition and wait for the node's end. The first one
// parked keeps its place against equal priority (3 against 3) and gives way to a strictly higher
// one (4) whose condition holds.
TEST_F(NodeTransitionTest, DeferredTransitionsWaitAndOnlyAHigherPriorityReplacesThem) {
  MotNodeTransition first = Window(20, 2, 0, 50);
  first.priority = 3;
  MotNodeTransition same = Window(21, 2, 0, 50);
  same.priority = 3;
  MotNodeTransition higher = Window(22, 2, 0, 50);
  higher.priority = 4;
  // Code 7 is not among the true codes at first, so the same selection can be run once with this
  // candidate failing and once with it passing.
  higher.conditions[0] = 7;
  MotNodeTransition ending = Window(23, 1, 0, 50);
  graph_.Node(0, 0).Node(0, 10).Transition(first).Transition(same).Transition(higher).Transition(ending);
  Start(10);
  action_->actionTime = 3.0f;
  EXPECT_EQ(action_->SelectTransition(), nullptr) << "a deferred transition never fires directly";
  ASSERT_NE(action_->pendingTransition, nullptr);
  EXPECT_EQ(action_->pendingTransition->target, 20);
  EXPECT_NE(action_->actionFlags & kActTimedTransitionPending, 0u);

  // Equal priority skips; the higher one fails its condition; the end
  // transition is skipped while one waits.
  EXPECT_EQ(action_->SelectTransition(), nullptr);
  EXPECT_EQ(action_->pendingTransition->target, 20);
  action_->trueCodes = {7};
  EXPECT_EQ(action_->SelectTransition(), nullptr);
  EXPECT_EQ(action_->pendingTransition->target, 22) << "strictly higher priority replaces it";

  // The node ends within the window: the pending one is taken.
  action_->actionTime = 50.0f;
  // Time 50 equals the pending window's end, which still counts as inside. Taking the transition
  // also clears the pointer and its flag, so it cannot fire a second time from the next node.
  action_->AdvanceAtNodeEnd();
  EXPECT_EQ(action_->GetNodeId(), 0) << "node 22 is not in the graph: node 0";
  // The transition that was taken stays recorded although its target 22 does not exist and node 0
  // was entered instead.
  EXPECT_EQ(action_->transition->target, 22);
  EXPECT_EQ(action_->pendingTransition, nullptr);
  EXPECT_EQ(action_->actionFlags & kActTimedTransitionPending, 0u);
}

// At the node's end an ordinary end transition whose conditions hold beats the fallbacks marked
// 0x4, wherever it stands in the list. Among fallbacks the last one wins, so 32 is chosen over 31
// until code 9 becomes true and 33 takes over.
TEST_F(NodeTransitionTest, NodeEndTakesTheFirstEndTransitionElseTheLastFallbackElseNodeZero) {
  MotNodeTransition fallbackA = Window(31, 1, 0, 0x7fff);
  fallbackA.transitionFlags = 0x4;
  MotNodeTransition fallbackB = Window(32, 1, 0, 0x7fff);
  fallbackB.transitionFlags = 0x4;
  MotNodeTransition guarded = Window(33, 1, 0, 0x7fff);
  guarded.conditions[0] = 9;
  // This is also kind 1, but its window closes at frame 40 instead of 0x7fff, so it does not count
  // as a transition for the node's end.
  MotNodeTransition notAtTheEnd = Window(34, 1, 0, 40);
  graph_.Node(0, 0).Node(0, 10).Transition(fallbackA).Transition(notAtTheEnd).Transition(guarded);
  graph_.Transition(fallbackB).Node(0, 31).Node(0, 32).Node(0, 33).Node(0, 11);
  Start(10);
  ASSERT_NE(action_->SelectEndTransition(), nullptr);
  EXPECT_EQ(action_->SelectEndTransition()->target, 32) << "the last fallback";
  action_->trueCodes = {9};
  EXPECT_EQ(action_->SelectEndTransition()->target, 33);
  action_->AdvanceAtNodeEnd();
  EXPECT_EQ(action_->GetNodeId(), 33);

  action_->EnterNode(11);
  // The pending pointer is set by hand to the local transition, so its window can be changed below
  // and the module sees the new value at once.
  action_->pendingTransition = &fallbackA;
  action_->actionFlags = kActTimedTransitionPending | kActFireTimedTransition;
  action_->actionTime = 2.0f;
  // A pending transition whose window end has passed is not taken either:
  // node 11 has no end transition, so the node end enters node 0.
  fallbackA.windowEnd = 1;
  // Time 2 lies past the window's end at 1. Even though the pending transition is refused, its
  // pointer and both timing flags have to be cleared, or it would carry over into node 0.
  action_->AdvanceAtNodeEnd();
  EXPECT_EQ(action_->GetNodeId(), 0);
  EXPECT_EQ(action_->pendingTransition, nullptr);
  EXPECT_EQ(action_->actionFlags & (kActTimedTransitionPending | kActFireTimedTransition), 0u);
}

// With true the call serves nothing but a restart request, and none is pending, so node 10 stays.
// With false the open window 0 to 100 is selected and node 11 is entered.
TEST_F(NodeTransitionTest, AdvanceNowRestartsOnARequestAndOtherwiseTakesTheSelection) {
  graph_.Node(0, 0).Node(0, 10).Transition(Window(11, 0, 0, 100)).Node(0, 11);
  Start(10);
  action_->AdvanceNow(true);
  EXPECT_EQ(action_->GetNodeId(), 10) << "only a reset was asked for";
  action_->AdvanceNow(false);
  EXPECT_EQ(action_->GetNodeId(), 11);
  // A pending restart request goes straight to node 0 with no transition recorded, and uses up the
  // request bits and the timed-transition flag along with it.
  action_->actionFlags = kActRequestRestart | kActRequestPending | kActFireTimedTransition | kActRequestNode3040;
  action_->AdvanceNow(false);
  EXPECT_EQ(action_->GetNodeId(), 0);
  EXPECT_EQ(action_->transition, nullptr);
  EXPECT_EQ(action_->actionFlags & (kActLowRequests | kActFireTimedTransition | kActRequestNode3040), 0u);
}

// ------------------------------------------------------------ taking a transition

TEST_F(NodeTransitionTest, ChainCounterRisesKeepsOrResetsByTheTransitionFlags) {
  graph_.Node(0, 0).Node(0, 10).Node(0, 11);
  Start(10);
  MotNodeTransition chains = Window(11, 0, 0, 0);
  // Carries the chain flag and two further bits; together they must give action flag 0x200 and one
  // "RushTimer 180" call for each take.
  chains.transitionFlags = kTransitionChains | 0x800 | 0x80;
  // One below the limit, so the first take reaches 0xffff and the second shows that the counter
  // stops there instead of wrapping to 0.
  action_->chainCount = 0xfffe;
  action_->TakeTransition(&chains, true);
  EXPECT_EQ(action_->chainCount, 0xffffu);
  action_->TakeTransition(&chains, false);
  EXPECT_EQ(action_->chainCount, 0xffffu) << "held at 0xffff";
  EXPECT_NE(action_->actionFlags & 0x200, 0u);
  EXPECT_EQ(action_->actionFlags & kActForcedEntry, 0u);
  EXPECT_EQ(actor_->status.calls, (std::vector<std::string>{"RushTimer 180", "RushTimer 180"}));
  MotNodeTransition keeps = Window(10, 0, 0, 0);
  keeps.transitionFlags = kTransitionKeepsChain;
  action_->TakeTransition(&keeps, true);
  EXPECT_EQ(action_->chainCount, 0xffffu);
  // The second argument of TakeTransition shows up as kActForcedEntry: set after this call with
  // true, clear after the earlier call with false.
  EXPECT_NE(action_->actionFlags & kActForcedEntry, 0u);
  // With neither the chain flag nor the keep flag, taking the transition sets the counter back to
  // 0.
  MotNodeTransition plain = Window(11, 0, 0, 0);
  action_->TakeTransition(&plain, false);
  EXPECT_EQ(action_->chainCount, 0u);
}

// While a request is pending, one of three flags adds an offset to target 40 according to the
// request's direction. With 0x8000 a negative direction adds 3 (-1.0 gives 43) and 3.0 adds 1.
// With 0x10000 the offset is 1 at 2.0 and 0 at 1.0. With 0x20000 a direction of -0.1 adds 1.
// Without a flag the target is used as it stands.
TEST_F(NodeTransitionTest, TheRequestDirectionOffsetsTheTarget) {
  // Nodes 40 to 43 all exist, so a wrong offset shows up as a wrong id and not as the fall-back to
  // node 0.
  graph_.Node(0, 0).Node(0, 10).Node(0, 40).Node(0, 41).Node(0, 42).Node(0, 43);
  Start(10);
  struct Case {
    uint32_t flags;
    float direction;
    int32_t node;
  };
  const Case cases[] = {{0x8000, -1.0f, 43}, {0x8000, 3.0f, 41}, {0x10000, 2.0f, 41},
                        {0x10000, 1.0f, 40}, {0x20000, -0.1f, 41}, {0, -1.0f, 40}};
  for (const Case& c : cases) {
    MotNodeTransition t = Window(40, 0, 0, 0);
    t.transitionFlags = c.flags;
    // Raised again for each row, since the offset depends on it, as the last block of the test
    // shows.
    action_->actionFlags = kActRequestPending;
    action_->actionRequest.requestDirection = c.direction;
    action_->TakeTransition(&t, false);
    EXPECT_EQ(action_->GetNodeId(), c.node) << c.flags << " " << c.direction;
  }
  MotNodeTransition t = Window(40, 0, 0, 0);
  t.transitionFlags = 0x8000;
  action_->actionFlags = 0;
  action_->actionRequest.requestDirection = -1.0f;
  action_->TakeTransition(&t, false);
  EXPECT_EQ(action_->GetNodeId(), 40) << "without a pending request no offset";
}

// One row of the blend test. The expected times are written as sums, so the part played by the
// offset, the blend length and the step stays visible.
struct BlendCase {
  const char* name;
  uint8_t blendKind;
  int16_t windowStart;
  float expectedBase;
  float expectedTime;
  float expectedCounter;
  bool blending;
};

// The base is normally the start offset, 3. Kinds 0 and 1 start the node early by the blend length
// less one step: 3 - (6 - 2) = -1. Kind 2 adds the time since its window opened, 12 - 4 = 8,
// giving base 11 and time 11 + 2 = 13; a window start of 0 adds nothing, giving 3 and 5. Kind 3
// blends but starts at the base itself.
TEST_F(NodeTransitionTest, TheBlendKindSetsTheBaseAndStartTimeOfTheNewNode) {
  // Left at time 12, frame step 2, start offset 3, blend 6 frames.
  const BlendCase cases[] = {
      {"CrossFadeRestartsBeforeTheBase", 0, 4, 3.0f, 3.0f - (6.0f - 2.0f), 0.0f, true},
      {"KindOneCountsTheBlend", 1, 4, 3.0f, 3.0f - (6.0f - 2.0f), 6.0f, true},
      {"KindTwoCarriesTheTimeSinceTheWindow", 2, 4, 3.0f + (12.0f - 4.0f), 3.0f + 8.0f + 2.0f, 0.0f, true},
      {"KindTwoWithWindowZeroCarriesNothing", 2, 0, 3.0f, 3.0f + 2.0f, 0.0f, true},
      {"RestartStartsAtTheBase", 3, 4, 3.0f, 3.0f, 0.0f, true},
      {"NoBlend", 9, 4, 3.0f, 3.0f, 0.0f, false},
  };
  graph_.Node(0, 0).Node(0, 10).Node(0, 11);
  for (const BlendCase& c : cases) {
    // Each row has to leave node 10 afresh, because the previous row ended in node 11 with its own
    // time and blend state.
    Start(10);
    action_->actionTime = 12.0f;
    action_->frameStep = 2.0f;
    MotNodeTransition t = Window(11, 0, c.windowStart, 20);
    t.blendKind = c.blendKind;
    t.blendFrames = 6;
    t.startOffset = 3;
    action_->TakeTransition(&t, false);
    EXPECT_FLOAT_EQ(action_->actionRequest.nodeBaseTime, c.expectedBase) << c.name;
    EXPECT_FLOAT_EQ(action_->actionTime, c.expectedTime) << c.name;
    EXPECT_FLOAT_EQ(action_->blendCounters[0], c.expectedCounter) << c.name;
    // Bit 0x4000 marks a running blend. It is the one value here that tells kind 3 from kind 9,
    // whose base, time and counter are the same.
    EXPECT_EQ((action_->actionFlags & 0x4000) != 0, c.blending) << c.name;
  }
}

TEST_F(NodeTransitionTest, EntryFacingTurnsByTheEnteredOrTheLeftNode) {
  constexpr float kQuarter = hxgl::kPi * 0.5f;
  // 11 turns on entry, 12 turns when it is left, 13 only by its
  // move-direction rule.
  graph_.Node(0, 0).Node(0, 10).Node(0, 11, Attr(0x1000000)).Node(0, 12, Attr(0x4000000 | 0x1000000));
  graph_.Node(0, 13, Attr(0x40000)).Node(0, 14);
  Start(10);
  CActModulePositionBase& position = actor_->position;
  // A rotation of 0.25 with a request for angle 1.0 still waiting: the quarter turn has to start
  // from 1.0. Had the request been applied after the turn, or dropped, the sum would differ.
  position.Rotation.y = 0.25f;
  position.FaceRequestTime = 2.0f;
  position.FaceRequestAngle = 1.0f;
  MotNodeTransition in = Window(11, 0, 0, 0);
  action_->TakeTransition(&in, false);
  EXPECT_NEAR(position.Rotation.y, 1.0f + kQuarter, 1e-4f) << "the pending face request lands before the turn";
  EXPECT_EQ(position.FaceRequestTime, -1.0f);

  position.Rotation.y = 0.0f;
  MotNodeTransition toLeaving = Window(12, 0, 0, 0);
  action_->TakeTransition(&toLeaving, false);
  EXPECT_NEAR(position.Rotation.y, 0.0f, 1e-4f) << "a node that turns when left does not turn on entry";
  // Node 10 has no turn bit, so the quarter turn seen here comes from leaving node 12, which
  // carries 0x4000000.
  MotNodeTransition out = Window(10, 0, 0, 0);
  action_->TakeTransition(&out, false);
  EXPECT_NEAR(position.Rotation.y, kQuarter, 1e-4f);

  // Puts the actor in node 11 first. Taking the same transition again re-enters the node and turns
  // once more: 3.0 + 1.5708 = 4.5708 exceeds pi, so a full turn is taken off, leaving about
  // -1.7124.
  action_->TakeTransition(&in, false);
  position.Rotation.y = 3.0f;
  action_->TakeTransition(&in, false);
  EXPECT_NEAR(position.Rotation.y, 3.0f + kQuarter - hxgl::kTwoPi, 1e-4f) << "wrapped";

  // Leaving a node of 0x40000 by a transition of 0x40000 faces back
  // against the move direction; either alone leaves the facing.
  MotNodeTransition toBack = Window(13, 0, 0, 0);
  action_->TakeTransition(&toBack, false);
  position.Rotation.y = 0.5f;
  position.MoveDirection = 1.0f;
  MotNodeTransition plain = Window(14, 0, 0, 0);
  action_->TakeTransition(&plain, false);
  EXPECT_NEAR(position.Rotation.y, 0.5f, 1e-4f);
  action_->TakeTransition(&toBack, false);
  // Written again after the entry into node 13, so the final angle does not rest on what that
  // entry left in the field.
  position.MoveDirection = 1.0f;
  MotNodeTransition back = Window(14, 0, 0, 0);
  back.transitionFlags = 0x40000;
  action_->TakeTransition(&back, false);
  // Facing against a move direction of 1.0 means 1.0 - pi, about -2.1416, whatever the rotation
  // was before.
  EXPECT_NEAR(position.Rotation.y, 1.0f - hxgl::kPi, 1e-4f);
}

// A percentage of -1 leaves the component alone; any other value scales it, so 50 turns a speed of
// 10 into 5 and 125 turns a rise of 20 into 25. A speed brought to 0 also sets the move direction
// to two pi, while a rise of 0 leaves the direction as it was.
TEST_F(NodeTransitionTest, EntryVelocityTakesTheTransitionPercentages) {
  struct Case {
    const char* name;
    int8_t speedPercent;
    int8_t risePercent;
    float speed;
    float vertical;
    float direction;
  };
  const Case cases[] = {
      {"KeepsBoth", -1, -1, 10.0f, 20.0f, 1.0f},
      {"HalfSpeed", 50, -1, 5.0f, 20.0f, 1.0f},
      {"StopClearsTheDirection", 0, -1, 0.0f, 20.0f, hxgl::kTwoPi},
      {"MoreRise", -1, 125, 10.0f, 25.0f, 1.0f},
      {"RiseStopped", -1, 0, 10.0f, 0.0f, 1.0f},
  };
  graph_.Node(0, 0).Node(0, 10).Node(0, 11);
  Start(10);
  CActModulePositionBase& position = actor_->position;
  for (const Case& c : cases) {
    // The three velocity values are restored for every row, since taking a transition rewrites
    // them in place and a halved speed would otherwise feed the next case.
    position.MoveSpeed = 10.0f;
    position.VerticalSpeed = 20.0f;
    position.MoveDirection = 1.0f;
    MotNodeTransition t = Window(11, 0, 0, 0);
    t.speedPercent = c.speedPercent;
    t.risePercent = c.risePercent;
    action_->actionFlags = 0;
    action_->TakeTransition(&t, false);
    EXPECT_NEAR(position.MoveSpeed, c.speed, 1e-3f) << c.name;
    EXPECT_NEAR(position.MoveDirection, c.direction, 1e-4f) << c.name;
    EXPECT_NEAR(position.VerticalSpeed, c.vertical, 1e-3f) << c.name;
  }
}

TEST_F(NodeTransitionTest, EntryVelocityBoostsOutOfADashNodeAndClampsTheRise) {
  // Node 11 carries the dash bit N2.lo 0x8000. Node 13 has the same number in N1.lo, where it
  // raises the limit on the rise; the two words must not be mixed up.
  graph_.Node(0, 0).Node(0, 10).Node(0, 11, Attr(0, 0, 0x8000)).Node(0, 12).Node(0, 13, Attr(0x8000));
  Start(11);
  CActModulePositionBase& position = actor_->position;
  position.MoveSpeed = 4.0f;
  position.VerticalSpeed = 0.0f;
  MotNodeTransition out = Window(12, 0, 0, 0);
  action_->TakeTransition(&out, false);
  EXPECT_NEAR(position.MoveSpeed, 7.0f, 1e-4f) << "leaving a dash node";
  // Goes from node 12 into itself. The boost from 4 to 7 belongs to leaving the dash node and is
  // not given again.
  action_->TakeTransition(&out, false);
  EXPECT_NEAR(position.MoveSpeed, 7.0f, 1e-4f) << "an ordinary node keeps the speed";

  position.VerticalSpeed = 100.0f;
  action_->TakeTransition(&out, false);
  EXPECT_NEAR(position.VerticalSpeed, 64.0f, 1e-4f) << "a light actor's rise is clamped to 64";
  position.VerticalSpeed = 100.0f;
  MotNodeTransition heavy = Window(13, 0, 0, 0);
  action_->TakeTransition(&heavy, false);
  // 100 is above the light limit of 64 and below 128, so it passes unchanged; the upper limit
  // itself is not reached in this test.
  EXPECT_NEAR(position.VerticalSpeed, 100.0f, 1e-4f) << "a heavy node clamps at 128";
}

// Records the placing operations a node entry asks of the active module.
class PlacingPosition : public CActModulePositionBase {
 public:
  // The overrides log and move nothing, so a test sees which placing calls were made and in what
  // order. Heights are cut to whole numbers to make the strings easy to compare.
  void SetMotionPosition(const hxgl::S_VECTOR4*) override { calls.emplace_back("SetMotionPosition"); }
  void AddLocalMotionOffset(const hxgl::S_VECTOR4*) override { calls.emplace_back("AddLocalMotionOffset"); }
  void SetMotionHeight(float y) override { calls.push_back("SetMotionHeight " + std::to_string(static_cast<int>(y))); }
  void AddMotionHeight(float y) override { calls.push_back("AddMotionHeight " + std::to_string(static_cast<int>(y))); }
  // A fixed ground height, which the ground case below finds again as "SetMotionHeight 12".
  float GetGroundHeight() override { return 12.0f; }
  std::vector<std::string> calls;
};

// Without flags the entry sets the motion position and then adds the local offset. Flag 0x400
// drops both, which lets the remaining rows look at the height calls alone: 0x100000 sets the
// ground height, 0x10000000 adds the previous root height of 25, and a landing adds 50.
TEST_F(NodeTransitionTest, EntryPositionPlacesOnTheNewMotionTheGroundAndTheLanding) {
  MotNodeAttributes landing = Attr(0x800);
  // The landing needs N1.lo 0x800 on both nodes. Going from 11 to 12 adds the height, while going
  // from 10 to 12 does not, although the node entered is the same.
  landing.modelParam = 1;
  graph_.Node(0, 0).Node(0, 10).Node(0, 11, Attr(0x800)).Node(0, 12, landing).Node(0, 13);
  struct Case {
    const char* name;
    int32_t from;
    int32_t to;
    uint32_t flags;
    std::vector<std::string> calls;
  };
  const Case cases[] = {
      {"Plain", 10, 13, 0, {"SetMotionPosition", "AddLocalMotionOffset"}},
      {"KeepsItsPlace", 10, 13, 0x400, {}},
      {"OnTheGround", 10, 13, 0x400 | 0x100000, {"SetMotionHeight 12"}},
      {"LandingKeepsFifty", 11, 12, 0x400, {"AddMotionHeight 50"}},
      {"LandingNeedsBothNodes", 10, 12, 0x400, {}},
      {"ThePreviousRootHeight", 10, 13, 0x400 | 0x10000000, {"AddMotionHeight 25"}},
  };
  for (const Case& c : cases) {
    Start(c.from);
    PlacingPosition placing;
    // While facingSource is set, the placing calls go to it instead of the actor's own position
    // module.
    action_->facingSource = &placing;
    actor_->motion.rootHeight = 25.0f;
    MotNodeTransition t = Window(static_cast<int16_t>(c.to), 0, 0, 0);
    t.transitionFlags = c.flags;
    action_->TakeTransition(&t, false);
    // Cleared before the recorder leaves scope at the end of this pass; otherwise the module would
    // keep a pointer to a dead object.
    action_->facingSource = nullptr;
    EXPECT_EQ(placing.calls, c.calls) << c.name;
  }
}

// N1.hi 0x4000 marks the guard node. Entering it stops rate controller 3, zeroes two node timers,
// notifies status and input, and adds the kind-39 state. These are gathered in one test because a
// single transition causes them all.
TEST_F(NodeTransitionTest, EnteringAGuardNodeAsksTheStatusInputAndGivesTheGuardStates) {
  graph_.Node(0, 0).Node(0, 10).Node(0, 11, Attr(0, 0x4000)).Node(0, 12);
  Start(10);
  // Status bit 0x1 makes the actor player 0 in these tests, and 0x2 makes it player 1.
  actor_->status.SetFlags(0x1, 0);
  g_transitionWorld.weaponSkillLevel = 2;
  // The controller and both timers are started beforehand so that their reset can be seen; idle
  // ones would pass without the entry doing anything.
  action_->RateController(3)->Start(30.0f, 1.0f, nullptr);
  action_->nodeTimers[9] = action_->nodeTimers[3] = 5.0f;
  const int32_t freeBefore = FreeAddStateBlocks();
  MotNodeTransition t = Window(11, 0, 0, 0);
  action_->TakeTransition(&t, false);
  EXPECT_NE(action_->actionFlags & (uint64_t{0x80} << 32), 0u) << "a player with weapon skill 37 guards";
  EXPECT_EQ(action_->addedStateCount[39], 1);
  EXPECT_EQ(action_->addedStateCount[37], 0) << "player 0 has no live handle";
  // Exactly one block leaves the pool, which confirms that the kind-39 state was the single one
  // created.
  EXPECT_EQ(FreeAddStateBlocks(), freeBefore - 1);
  EXPECT_FALSE(action_->RateController(3)->IsActive());
  EXPECT_EQ(action_->nodeTimers[9], 0.0f);
  EXPECT_EQ(action_->nodeTimers[3], 0.0f);
  EXPECT_EQ(actor_->status.calls, (std::vector<std::string>{"UseRanbuStock"}));
  EXPECT_EQ(actor_->input.calls.front(), "Vibrate 1");
  // Staying in guard nodes gives nothing new; the kind-39 state restarts
  // only on a new entry.
  actor_->input.calls.clear();
  MotNodeTransition again = Window(11, 0, 0, 0);
  action_->TakeTransition(&again, false);
  EXPECT_TRUE(actor_->input.calls.empty() || actor_->input.calls.front() != "Vibrate 1");
  // Gives the added states back, so that their blocks do not stay taken after the test.
  ReleaseAllAddStates(action_);
}

// The same guard entry as above, now with player 0's link handle naming a live actor; that adds
// the kind-37 state.
TEST_F(NodeTransitionTest, GuardEntryGivesTheLinkStateWhenThePlayersHandleIsAlive) {
  graph_.Node(0, 0).Node(0, 10).Node(0, 11, Attr(0, 0x4000));
  Start(10);
  actor_->status.SetFlags(0x1, 0);
  ActionTestActor* target = Place(5, 30);
  ASSERT_NE(target, nullptr);
  manager_->playerLinks.targetHandle[0] = MakeActorHandle(target);
  MotNodeTransition t = Window(11, 0, 0, 0);
  action_->TakeTransition(&t, false);
  EXPECT_EQ(action_->addedStateCount[37], 1);
  ReleaseAllAddStates(action_);
}

// Player 0 has a partner when the first handle is alive. Player 1 has one when the second handle
// is alive, or when the first is alive and names the actor that its own unit record gives. Any
// other player number gives false.
TEST_F(NodeTransitionTest, PartnerHandlesAreReadFromThePlayerLinks) {
  // Static so that the lambda can read it without a capture.
  static int32_t unitActor = -1;
  // A static initializer runs once per process, so the value is set again here; a repeated run of
  // the test would otherwise start with 31 left over from the last one.
  unitActor = -1;
  services_->playerUnit = [](int32_t slot, ActorPlayerUnit* out) {
    if (slot != 1 || unitActor < 0) return false;
    out->actor = unitActor;
    return true;
  };
  ActionTestActor* other = Place(5, 31);
  ASSERT_NE(other, nullptr);
  const uint32_t live = MakeActorHandle(other);
  PlayerLinkRecords& links = manager_->playerLinks;
  EXPECT_FALSE(action_->HasPlayerPartnerHandle(0)) << "no handles";
  EXPECT_FALSE(action_->HasPlayerPartnerHandle(1));
  links.targetHandle[1] = live;
  EXPECT_FALSE(action_->HasPlayerPartnerHandle(0)) << "player 0 reads only the first handle";
  EXPECT_TRUE(action_->HasPlayerPartnerHandle(1));
  links.targetHandle[1] = kNoActorHandle;
  links.targetHandle[0] = live;
  EXPECT_TRUE(action_->HasPlayerPartnerHandle(0));
  EXPECT_FALSE(action_->HasPlayerPartnerHandle(1)) << "the first handle names another actor than unit 1's";
  // Now the unit record of player 1 names index 31, the same actor as the first handle, and the
  // answer turns from false to true with the handles untouched.
  unitActor = 31;
  EXPECT_TRUE(action_->HasPlayerPartnerHandle(1));
  // A handle of an older generation of the index is dead.
  links.targetHandle[0] = live ^ 0x01000000u;
  EXPECT_FALSE(action_->HasPlayerPartnerHandle(0));
  EXPECT_FALSE(action_->HasPlayerPartnerHandle(1));
  // Index 2 belongs to neither player's case and must be answered with false.
  EXPECT_FALSE(action_->HasPlayerPartnerHandle(2));
}

// A player passes with a weapon skill level above 0 or with life at or below a fifth of the
// maximum: 20 of 100 passes and 21 does not. With no maximum life no ratio is formed, so a fresh
// status does not count as low.
TEST_F(NodeTransitionTest, GuardSkillIsAPlayersWeaponSkillOrLowLife) {
  EXPECT_FALSE(action_->HasGuardSkill()) << "no player";
  actor_->status.SetFlags(0x2, 0);
  EXPECT_FALSE(action_->HasGuardSkill()) << "no maximum life: no ratio, not low";
  actor_->status.maxLife = 100.0f;
  actor_->status.life = 20.0f;
  EXPECT_TRUE(action_->HasGuardSkill()) << "a fifth of the maximum is low";
  actor_->status.life = 21.0f;
  EXPECT_FALSE(action_->HasGuardSkill());
  // Life stays at 21, so the answer can now come from the skill alone.
  g_transitionWorld.weaponSkillLevel = 1;
  EXPECT_TRUE(action_->HasGuardSkill());
}

TEST_F(NodeTransitionTest, MountsSetTheirRateOnGuardEntryAndExit) {
  ActionTestActor* mount = Place(47, 60);
  ASSERT_NE(mount, nullptr);
  mount->action.Setup();
  NodeGraphBuilder graph;
  graph.Node(0, 0).Node(0, 10).Node(0, 11, Attr(0, 0x4000));
  // The graph is installed on the mount's own action module and its node entered directly, because
  // Start serves the fixture's actor.
  graph.Install(&mount->action);
  mount->action.EnterNode(10);
  MotNodeTransition in = Window(11, 0, 0, 0);
  MotNodeTransition out = Window(10, 0, 0, 0);
  mount->action.TakeTransition(&in, false);
  mount->action.TakeTransition(&out, false);
  // The order matters: entering the guard node gives the stock call and rate 2, and leaving it
  // gives rate 1.
  EXPECT_EQ(mount->status.calls, (std::vector<std::string>{"UseRanbuStock", "RateC 2", "RateC 1"}));
  ReleaseAllAddStates(&mount->action);
}

// Transition flag 0x8000000 adds the kind-34 state and plays sound 96. Its full length is 420 when
// nothing scales it.
TEST_F(NodeTransitionTest, TheSkillFlagGivesAScaledKind34StateAndPlaysTheActionSound) {
  graph_.Node(0, 0).Node(0, 10).Node(0, 11);
  Start(10);
  MotNodeTransition t = Window(11, 0, 0, 0);
  t.transitionFlags = 0x8000000;
  action_->TakeTransition(&t, false);
  ASSERT_EQ(action_->addedStateCount[34], 1);
  CActAddStateBase* state = FindAddState(action_, 34);
  float value = 0.0f;
  float elapsed = 0.0f;
  float total = 0.0f;
  state->GetTimes(&value, &elapsed, &total);
  EXPECT_FLOAT_EQ(total, 420.0f) << "no player, no skill table: g = 1";
  EXPECT_EQ(g_transitionWorld.actionSounds, 1);
  EXPECT_EQ(g_transitionWorld.lastSound, 96);
  // The second take goes from node 11 into itself with the state still running; the count must
  // stay 1.
  action_->TakeTransition(&t, false);
  EXPECT_EQ(action_->addedStateCount[34], 1) << "an active one is restarted, not doubled";
  ReleaseAllAddStates(action_);
}

// An N1.lo 0x2000 node has three outcomes here: a marked character is put on the watch list and
// the entry stops early; a character of another type sends the action to node 0; a behaviour that
// names an actor lets the entry run to its end. N2.lo 0x800 keeps the node where the second
// outcome would restart it.
TEST_F(NodeTransitionTest, MessageNodesWatchTheMarkedCharacterOrRestart) {
  ASSERT_TRUE(AllocateCharacterTable());
  // Only unit 5 has a record, and it leads to character 77, whose typeCode the test then changes
  // to switch between the outcomes.
  services_->unitRecord = [](int32_t unit, ActorUnitRecord* out) {
    if (unit != 5) return false;
    out->character = 77;
    return true;
  };
  graph_.Node(0, 0).Node(0, 10).Node(0, 11, Attr(0x2000)).Node(0, 12, Attr(0x2000, 0, 0x800));
  Start(10);
  CharacterRecord* record = GetCharacterRecord(GetCharacterTable(), 77);
  ASSERT_NE(record, nullptr);
  MotNodeTransition t = Window(11, 0, 0, 0);
  // Serves as a probe: nodeBaseTime becomes 9 only if the entry gets as far as its timing step.
  t.startOffset = 9;
  record->typeCode = 183;
  action_->TakeTransition(&t, false);
  EXPECT_EQ(action_->GetNodeId(), 11);
  EXPECT_EQ(actor_->status.FirstFlags() & 0x1100, 0x1100u);
  EXPECT_EQ(manager_->watchList.entries[0].load(), actor_);
  EXPECT_EQ(manager_->watchList.entries[1].load(), nullptr);
  EXPECT_NE(action_->actionRequest.nodeBaseTime, 9.0f) << "the entry ends before its timing step";

  record->typeCode = 0;
  // Back to node 10 before each further case, so that every one enters its message node from the
  // same plain node.
  action_->EnterNode(10);
  action_->TakeTransition(&t, false);
  EXPECT_EQ(action_->GetNodeId(), 0) << "any other character restarts";

  MotNodeTransition quiet = Window(12, 0, 0, 0);
  action_->EnterNode(10);
  action_->TakeTransition(&quiet, false);
  EXPECT_EQ(action_->GetNodeId(), 12) << "N2.lo 0x800 keeps the node";
  EXPECT_FLOAT_EQ(action_->actionRequest.nodeBaseTime, 0.0f);

  actor_->behaviour.mountTarget = 200;
  action_->EnterNode(10);
  action_->TakeTransition(&t, false);
  EXPECT_EQ(action_->GetNodeId(), 11) << "a message to actor 200 goes on";
  EXPECT_FLOAT_EQ(action_->actionRequest.nodeBaseTime, 9.0f);
  // Pairs with the allocation at the top, so the character table does not outlive the test.
  ReleaseCharacterTable();
}

// On entry the motion system gets the time at which the old node was left, 7.0, and the old root
// height of 25 is saved before the new motion takes over. The node's attribute bits also switch
// the input modes, in the order listed.
TEST_F(NodeTransitionTest, TheEntryHandsOverTheMotionAndTheInputModes) {
  MotNodeAttributes landing = Attr(0x400, 0x20000, 0x10000 | 0x800);
  landing.modelParam = 2;
  graph_.Node(0, 0).Node(0, 10).Node(0, 11, landing).Node(0, 12, Attr(0x800));
  Start(10);
  action_->actionTime = 7.0f;
  actor_->motion.rootHeight = 25.0f;
  MotNodeTransition t = Window(11, 0, 0, 0);
  action_->TakeTransition(&t, false);
  EXPECT_EQ(actor_->motion.handOverTimes, (std::vector<float>{7.0f}));
  EXPECT_FLOAT_EQ(action_->actionRequest.savedMotion.frame, 25.0f);
  EXPECT_NE(action_->actionFlags & kActStartCleared, 0u);
  EXPECT_EQ(actor_->input.calls, (std::vector<std::string>{"RotaryOn", "FlickOn", "Direction 14400 none"}));
  MotNodeTransition suppressed = Window(11, 0, 0, 0);
  // Bit 31 of the transition leaves out the hand-over, so the list keeps its single entry from the
  // first take.
  suppressed.transitionFlags = 0x80000000u;
  action_->EnterNode(10);
  action_->actionFlags = 0;
  action_->TakeTransition(&suppressed, false);
  EXPECT_EQ(actor_->motion.handOverTimes.size(), 1u) << "bit 31 suppresses the hand-over";
  // Into a node with N1.lo 0x800: handed over again with A.lo 0x400; out
  // of it: A.lo 0x800.
  MotNodeTransition into = Window(12, 0, 0, 0);
  action_->TakeTransition(&into, false);
  EXPECT_EQ(actor_->motion.handOverTimes.size(), 2u);
  EXPECT_NE(action_->actionFlags & 0x400, 0u);
  MotNodeTransition outOf = Window(10, 0, 0, 0);
  action_->TakeTransition(&outOf, false);
  EXPECT_NE(action_->actionFlags & 0x800, 0u);
}

// A range stored in a node or an event list may claim more than its array holds. Here two real
// transitions plus 40 claimed ones make indices 0 to 41; 2 and 41, the first and last of the
// excess, must both give null instead of memory past the array.
TEST_F(NodeTransitionTest, RangesPastTheEndOfTheirArraysAreReadOnlyToTheEnd) {
  // Node 10 is the table's last: its range claims 40 more transitions than
  // the table's array holds.
  MotNodeTransition atEnd = Window(11, 1, 0, 0x7FFF);
  MotNodeTransition automatic = Window(12, 0, 0, 0);
  automatic.transitionFlags = kTransitionAutomatic;
  graph_.Node(0, 0).Node(0, 11).Node(0, 12).Node(0, 10).Transition(atEnd).Transition(automatic).ExtraTransitionRange(40);
  Start(10);
  EXPECT_EQ(action_->SelectEndTransition(), NodeTransitionAt(action_->currentNode, 0));
  EXPECT_EQ(action_->SelectTransition(), nullptr);
  EXPECT_EQ(action_->FindAutomaticTransition(), NodeTransitionAt(action_->currentNode, 1));
  EXPECT_EQ(NodeTransitionAt(action_->currentNode, 2), nullptr);
  EXPECT_EQ(NodeTransitionAt(action_->currentNode, 41), nullptr);

  // An event list whose range runs past its two rows: the flagged third
  // row lies outside the array and is never read.
  uint8_t flaggedRow[kEventRowBytes] = {};
  const uint32_t rowFlags = 0x400 | 0x200;
  // The row is a plain byte array, so the flag word is copied in as bytes and not written through
  // a cast pointer, which could break alignment and aliasing rules.
  std::memcpy(flaggedRow + kEventRowFlags2Offset, &rowFlags, sizeof(rowFlags));
  const uint8_t* rows[] = {nullptr, nullptr, flaggedRow};
  // The list starts at row 1 and claims 5 rows, but its array ends after 2. Entry 1 would be row
  // 2, the flagged one, and lies outside.
  const MotNodeEventList events{rows, 1, 5, 2};
  graph_.Node(0, 13).Events(&events);
  graph_.Install(action_);
  action_->EnterNode(13);
  EXPECT_EQ(action_->actionFlags & (uint64_t{0x1000} << 32), 0u);
  EXPECT_EQ(NodeEventRowAt(&events, 1), nullptr);
  // The same list with an array length of 3: entry 1 is now inside and gives the flagged row, so
  // it was the length that held it back before.
  const MotNodeEventList inside{rows, 1, 5, 3};
  EXPECT_EQ(NodeEventRowAt(&inside, 1), flaggedRow);
}

// -------------------------------------------------------------------- node entry

TEST_F(NodeTransitionTest, NodeEntryStepsRunInOrder) {
  // A flagged event row placed second in the list, so that the search has to go past the empty
  // first row to find it.
  uint8_t flaggedRow[kEventRowBytes] = {};
  const uint32_t rowFlags = 0x400;
  std::memcpy(flaggedRow + kEventRowFlags2Offset, &rowFlags, sizeof(rowFlags));
  const uint8_t* rows[] = {nullptr, flaggedRow};
  const MotNodeEventList events{rows, 0, 2, 2};
  graph_.Node(0, 0).Node(0, 10, Attr(0x40000)).Node(0, 11, Attr(0, 0x4000)).Events(&events).Node(0, 12, Attr(0x400));
  Start(10);

  // The entered mark, controllers 0 and 5, the kind-12 state.
  GiveTimedState(action_, 12, 30.0f);
  // Controllers 0, 2 and 5 are all running, so each expectation below shows a stop made by the
  // entry and not a controller that was idle anyway.
  for (int32_t i : {0, 2, 5}) action_->RateController(i)->Start(30.0f, 1.0f, nullptr);
  // The two speed latches and the low bits entry clears.
  action_->actionFlags = (uint64_t{0x10 | 0x20} << 32) | 0x100000 | 0xf00 | 0x40 | 0x1;
  action_->actionRequest.savedMotion.id = 4;
  action_->actionTime = 6.0f;
  action_->EnterNode(11);
  EXPECT_NE(action_->actionFlags & kActNodeEntered, 0u);
  EXPECT_FALSE(action_->RateController(0)->IsActive());
  EXPECT_FALSE(action_->RateController(5)->IsActive()) << "the new node has N1.hi 0x4000";
  EXPECT_FALSE(action_->RateController(2)->IsActive()) << "query 10 is false in node 11";
  EXPECT_EQ(action_->addedStateCount[12], 0);
  EXPECT_EQ(action_->actionFlags & (uint64_t{0x10} << 32), uint64_t{0x10} << 32)
      << "the ground latch stays while query 2 is false";
  EXPECT_EQ(action_->actionFlags & (uint64_t{0x20} << 32), 0u);
  // Of the low 21 bits set above, only 0x1 survives; 0x100000, the four bits of 0xf00 and 0x40 are
  // cleared, and the entered mark is added.
  EXPECT_EQ(action_->actionFlags & 0x1FFFFF, kActNodeEntered | 0x1);
  EXPECT_EQ(action_->actionRequest.savedMotion.id, -1);
  EXPECT_NE(action_->actionFlags & (uint64_t{0x1000} << 32), 0u) << "an event row with 0x400";

  // The repeat counter.
  action_->counter = 0;
  // Entering the node that is already current counts as a repeat, so two entries raise the counter
  // from 0 to 2. Entering another id sets it and the total time back to 0.
  action_->EnterNode(11);
  action_->EnterNode(11);
  EXPECT_EQ(action_->counter, 2);
  action_->totalTime = 8.0f;
  action_->EnterNode(12);
  EXPECT_EQ(action_->counter, 0);
  EXPECT_EQ(action_->totalTime, 0.0f);
  EXPECT_EQ(action_->actionFlags & (uint64_t{0x1000} << 32), 0u) << "node 12 has no flagged event";
  EXPECT_EQ(action_->actionFlags & (uint64_t{0x10} << 32), 0u) << "query 2 holds in node 12";
}

// Entering node 10 with N1.lo 0x40000 sets the hold flag for sub-kind 7. Entering a node without
// that bit swaps hold for release and zeroes the state timer.
TEST_F(NodeTransitionTest, GuardHoldIsHeldInGuardNodesAndReleasedAfter) {
  graph_.Node(0, 0).Node(0, 10, Attr(0x40000)).Node(0, 11);
  Start(0);
  actor_->status.modelId = 7;
  action_->actionRequest.stateTimer = 30.0f;
  action_->EnterNode(10);
  EXPECT_NE(action_->actionFlags & kActGuardHold, 0u);
  action_->EnterNode(11);
  EXPECT_EQ(action_->actionFlags & kActGuardHold, 0u);
  EXPECT_NE(action_->actionFlags & kActGuardRelease, 0u);
  EXPECT_EQ(action_->actionRequest.stateTimer, 0.0f);

  // A sub-kind outside 0..99 of an officer holds nothing.
  action_->actionFlags = 0;
  actor_->status.modelId = 120;
  // Sub-kind 120 together with the officer bit is refused; flags were cleared first, so the hold
  // bit cannot be left over from the first half.
  actor_->status.SetFlags(kStatusOfficer, 0);
  action_->EnterNode(10);
  EXPECT_EQ(action_->actionFlags & kActGuardHold, 0u);
}

TEST_F(NodeTransitionTest, AnEventOnlyKind23StateEndsWithTheNode) {
  graph_.Node(0, 0).Node(0, 10);
  Start(0);
  uint8_t record[16] = {};
  // Byte 6 of the record decides how long the state lives: with 1 it ends at the next node entry,
  // with 2 it stays.
  record[6] = 1;
  CActAddStateBase* state = CreateAddedState(23, manager_);
  ASSERT_NE(state, nullptr);
  state->InitWithRecord(23, 100.0f, record);
  CountAddStateKind(action_, state);
  // Read after the state has taken its block, so giving the block back shows as one more free.
  const int32_t freeBefore = FreeAddStateBlocks();
  action_->EnterNode(10);
  EXPECT_EQ(action_->addedStateCount[23], 0);
  EXPECT_EQ(FreeAddStateBlocks(), freeBefore + 1);

  uint8_t kept[16] = {};
  kept[6] = 2;
  state = CreateAddedState(23, manager_);
  ASSERT_NE(state, nullptr);
  state->InitWithRecord(23, 100.0f, kept);
  CountAddStateKind(action_, state);
  action_->EnterNode(0);
  EXPECT_EQ(action_->addedStateCount[23], 1);
  ReleaseAllAddStates(action_);
}

// Flag 0x200 makes the actor leave its group: selector becomes 255 and the kind-42 states that
// name it are removed from the other two actors. States that name someone else, and those in its
// own list, stay.
TEST_F(NodeTransitionTest, LeavingTheGroupDropsTheOtherActorsMarksOfThisActor) {
  ActionTestActor* holderA = Place(0, 20);
  ActionTestActor* holderB = Place(0, 21);
  ASSERT_NE(holderA, nullptr);
  ASSERT_NE(holderB, nullptr);
  // Gives the holder a kind-42 state that carries the index of the marked actor. The ASSERT inside
  // returns from this lambda alone, so a failure here does not stop the test body.
  auto mark = [this](ActionTestActor* holder, int32_t of) {
    CActAddStateBase* state = CreateAddedState(42, manager_);
    ASSERT_NE(state, nullptr);
    state->InitTimedInt(42, 600.0f, of);
    CountAddStateKind(&holder->action, state);
  };
  mark(holderA, 5);
  mark(holderB, 5);
  mark(holderB, 9);
  mark(actor_, 5);
  graph_.Node(0, 0).Node(0, 10).Node(0, 11);
  Start(10);
  action_->selector = 3;
  MotNodeTransition stays = Window(11, 0, 0, 0);
  action_->TakeTransition(&stays, false);
  EXPECT_EQ(holderA->action.CountAddedStates(5), 1) << "only flag 0x200 leaves the group";
  const int32_t freeBefore = FreeAddStateBlocks();
  MotNodeTransition leaves = Window(10, 0, 0, 0);
  leaves.transitionFlags = 0x200;
  action_->TakeTransition(&leaves, false);
  EXPECT_EQ(action_->selector, 255);
  EXPECT_EQ(holderA->action.CountAddedStates(5), 0);
  EXPECT_EQ(holderB->action.CountAddedStates(5), 0);
  EXPECT_EQ(holderB->action.CountAddedStates(9), 1) << "marks of other actors stay";
  EXPECT_EQ(action_->CountAddedStates(5), 1) << "the actor's own list is not its group's";
  // Two blocks come back, one from each holder; the mark of 9 and the actor's own mark still use
  // theirs.
  EXPECT_EQ(FreeAddStateBlocks(), freeBefore + 2);
  for (ActionTestActor* a : {holderA, holderB, actor_}) ReleaseAllAddStates(&a->action);
}

// The two switches work on active layers: a ends those whose selection bit is set, b those whose
// bit is clear. Active 0x3 with selection 0x5 makes layer 0 the selected one and layer 1 the
// other, so a alone leaves 0x2 and b alone leaves 0x1.
TEST(PoseLayerResetTest, EachActiveLayerFollowsItsSelectionBit) {
  struct Case {
    bool a;
    bool b;
    uint8_t activeAfter;
  };
  // Layer 0 active and selected, layer 1 active, layer 2 selected only.
  const Case cases[] = {{false, false, 0x3}, {true, false, 0x2}, {false, true, 0x1}, {true, true, 0x0}};
  for (const Case& c : cases) {
    MotNodePoseLayers layers;
    layers.maskGroup[MotNodePoseLayers::kActive] = 0x3;
    layers.maskGroup[MotNodePoseLayers::kFirst] = 0x5;
    ResetPoseLayers(&layers, c.a, c.b);
    EXPECT_EQ(layers.maskGroup[MotNodePoseLayers::kActive], c.activeAfter) << c.a << c.b;
    EXPECT_EQ(layers.maskGroup[MotNodePoseLayers::kFirst] & 0x4, 0x4) << "an inactive layer is left alone";
  }
}

// Follows the same reset through real transitions. Leaving node 10 ends the selected layer 0, so
// 0x3 becomes 0x2; going on from the plain node 11 ends the unselected layer 1 as well.
TEST_F(NodeTransitionTest, LeavingALayeredNodeClearsItsSelectedLayers) {
  graph_.Node(0, 0).Node(0, 10, Attr(0x40000)).Node(0, 11);
  Start(10);
  action_->poseLayers.maskGroup[MotNodePoseLayers::kActive] = 0x3;
  action_->poseLayers.maskGroup[MotNodePoseLayers::kFirst] = 0x1;
  MotNodeTransition t = Window(11, 0, 0, 0);
  action_->TakeTransition(&t, false);
  EXPECT_EQ(action_->poseLayers.maskGroup[MotNodePoseLayers::kActive], 0x2)
      << "query 10 is false after the layered node: the selected layer ends";
  MotNodeTransition again = Window(10, 0, 0, 0);
  action_->TakeTransition(&again, false);
  EXPECT_EQ(action_->poseLayers.maskGroup[MotNodePoseLayers::kActive], 0x0)
      << "from a plain node into another id: the unselected layer ends";
}

// Bit 0x40 is latched when a grounded node (N1.lo 0x400) leads to one that is not, and when a run
// node (N2.lo 0x8000) leads to anything but a node that is both grounded and running. That is why
// the run node latches towards a plain grounded node and towards an airborne run node.
TEST_F(NodeTransitionTest, LeavingAGroundedOrRunNodeLatchesTheTurn) {
  struct TurnCase {
    const char* name;
    MotNodeAttributes from;
    MotNodeAttributes to;
    bool latched;
  };
  const TurnCase cases[] = {
      {"GroundedToAir", Attr(0x400), Attr(0), true},
      {"GroundedToGrounded", Attr(0x400), Attr(0x400), false},
      {"AirToAir", Attr(0), Attr(0), false},
      {"RunToGrounded", Attr(0, 0, 0x8000), Attr(0x400), true},
      {"RunToGroundedRun", Attr(0, 0, 0x8000), Attr(0x400, 0, 0x8000), false},
      {"RunToAirRun", Attr(0, 0, 0x8000), Attr(0, 0, 0x8000), true},
  };
  for (const TurnCase& c : cases) {
    // Both pointers still refer to the previous row's graph, which is already destroyed, so they
    // are dropped before a new graph is installed.
    action_->currentNode = action_->previousNode = nullptr;
    NodeGraphBuilder graph;
    graph.Node(0, 0).Node(0, 10, c.from).Node(0, 11, c.to);
    graph.Install(action_);
    action_->EnterNode(10);
    // Entering node 10 may touch the flags, so they are cleared to make the latch below the work
    // of the transition alone.
    action_->actionFlags = 0;
    MotNodeTransition t = Window(11, 0, 0, 0);
    action_->TakeTransition(&t, false);
    EXPECT_EQ((action_->actionFlags & 0x40) != 0, c.latched) << c.name;
  }
  action_->currentNode = action_->previousNode = nullptr;
}

TEST_F(NodeTransitionTest, LeavingTheHeldObjectBandReleasesTheSecondWeapon) {
  // The table index comes from the engine's own lookup, so the nodes land in the table where it
  // will search for id 1500.
  const int32_t band = GetNodeTableIndex(-1, 1500);
  graph_.Node(0, 0).Node(0, 10).Node(band, 1500).Node(band, 1501);
  Start(1500);
  // Only the address matters: it stands in for a held object and lets the test compare pointers.
  int marker = 0;
  // Restores the starting point before each case: in the band, second weapon out, object held. The
  // node is entered first, so the entry cannot undo the two values set after it.
  auto arm = [&] {
    action_->EnterNode(1500);
    actor_->status.dualWeapon = true;
    action_->heldObject = &marker;
  };
  arm();
  MotNodeTransition within = Window(1501, 0, 0, 0);
  action_->TakeTransition(&within, false);
  EXPECT_TRUE(actor_->status.dualWeapon) << "still in the band";
  arm();
  MotNodeTransition kept = Window(10, 0, 0, 0);
  kept.transitionFlags = 0x4000;
  action_->TakeTransition(&kept, false);
  EXPECT_TRUE(actor_->status.dualWeapon) << "flag 0x4000 keeps it";
  EXPECT_EQ(action_->heldObject, &marker);
  arm();
  MotNodeTransition out = Window(10, 0, 0, 0);
  action_->TakeTransition(&out, false);
  EXPECT_FALSE(actor_->status.dualWeapon);
  EXPECT_EQ(action_->heldObject, nullptr);
  EXPECT_EQ(actor_->status.weaponSelections.back(), false);
}

// On an object, flag 0x80000 sets status bit 0x20000 and flag 0x400000 sets the bits 0x1400. The
// state word goes back to 0 only if objectFlags has bit 0x1; without it the value 2 stays.
TEST_F(NodeTransitionTest, ObjectTransitionsSetTheObjectsStatusFlags) {
  ActionTestActor* object = Place(43, 70);
  ASSERT_NE(object, nullptr);
  object->action.Setup();
  NodeGraphBuilder graph;
  graph.Node(0, 0).Node(0, 10).Node(0, 11);
  graph.Install(&object->action);
  object->action.EnterNode(10);
  MotNodeTransition held = Window(11, 0, 0, 0);
  held.transitionFlags = 0x80000;
  object->status.objectState = 2;
  object->action.TakeTransition(&held, false);
  // The mask also covers 0x1400, so the check would fail if the held transition raised the other
  // flag's bits too.
  EXPECT_EQ(object->status.FirstFlags() & 0x21400, 0x20000u);
  EXPECT_EQ(object->status.objectState, 2) << "the state word is not in use";
  object->status.objectFlags = 0x1;
  object->action.EnterNode(10);
  object->action.TakeTransition(&held, false);
  EXPECT_EQ(object->status.objectState, 0);
  MotNodeTransition hidden = Window(10, 0, 0, 0);
  hidden.transitionFlags = 0x400000;
  object->action.TakeTransition(&hidden, false);
  EXPECT_EQ(object->status.FirstFlags() & 0x1400, 0x1400u);
  // Not an object: the flags stay clear.
  graph_.Node(0, 0).Node(0, 10).Node(0, 11);
  Start(10);
  MotNodeTransition both = Window(11, 0, 0, 0);
  both.transitionFlags = 0x80000 | 0x400000;
  action_->TakeTransition(&both, false);
  EXPECT_EQ(actor_->status.FirstFlags() & 0x21400, 0u);
  // The object's graph is local to this test, so its module lets go of the nodes before they are
  // destroyed.
  object->action.currentNode = object->action.previousNode = nullptr;
}

// The view starts when N1.hi 0x40000 is gained while the input views relative. Going from node 11
// to 12 starts nothing, since both carry the bit, so the test goes back through node 10 first.
TEST_F(NodeTransitionTest, AViewNodeStartsTheViewOfTheTargetedObject) {
  ActionTestActor* object = Place(43, 71);
  ASSERT_NE(object, nullptr);
  graph_.Node(0, 0).Node(0, 10).Node(0, 11, Attr(0, 0x40000)).Node(0, 12, Attr(0, 0x40000));
  Start(10);
  actor_->status.counterPartner[1] = object;
  actor_->input.viewIndex = 3;
  MotNodeTransition t = Window(11, 0, 0, 0);
  action_->TakeTransition(&t, false);
  EXPECT_EQ(g_transitionWorld.views, 0) << "the input does not view relative";
  actor_->input.viewRelative = true;
  MotNodeTransition stay = Window(12, 0, 0, 0);
  action_->TakeTransition(&stay, false);
  EXPECT_EQ(g_transitionWorld.views, 0) << "only gaining the view node starts the view";
  action_->EnterNode(10);
  action_->TakeTransition(&t, false);
  EXPECT_EQ(g_transitionWorld.views, 1);
  // The actor passed on is the targeted object, index 71, and not the actor that makes the
  // transition.
  EXPECT_EQ(g_transitionWorld.viewActor, 71);
  EXPECT_EQ(g_transitionWorld.viewIndex, 3);
}

// The kind-35 state needs a running speed state when N1.hi 0x80000 is entered. Kind 51 is enough
// for any actor, kind 2 needs a player, and N1.lo 0x100 on the entered node prevents it in either
// case.
TEST_F(NodeTransitionTest, ALiftNodeUnderASpeedStateGivesTheLiftPulse) {
  graph_.Node(0, 0).Node(0, 10).Node(0, 11, Attr(0, 0x80000)).Node(0, 12, Attr(0x100, 0x80000));
  Start(10);
  MotNodeTransition lift = Window(11, 0, 0, 0);
  action_->TakeTransition(&lift, false);
  EXPECT_EQ(action_->addedStateCount[35], 0) << "no speed state";
  action_->EnterNode(10);
  // The count is written directly and no state stands behind it, which is enough for a check that
  // looks at the counts.
  action_->addedStateCount[2] = 1;
  action_->TakeTransition(&lift, false);
  EXPECT_EQ(action_->addedStateCount[35], 0) << "kind 2 counts only for a player";
  action_->EnterNode(10);
  action_->addedStateCount[2] = 0;
  action_->addedStateCount[51] = 1;
  MotNodeTransition grounded = Window(12, 0, 0, 0);
  action_->TakeTransition(&grounded, false);
  EXPECT_EQ(action_->addedStateCount[35], 0) << "N1.lo 0x100 blocks it";
  action_->EnterNode(10);
  action_->TakeTransition(&lift, false);
  EXPECT_EQ(action_->addedStateCount[35], 1);
  // Set back by hand before the release, because no kind-51 state exists whose removal could lower
  // the count.
  action_->addedStateCount[51] = 0;
  ReleaseAllAddStates(action_);
}

TEST_F(NodeTransitionTest, APlayersSequenceFlagStartsTheSequenceTheBehaviourNames) {
  // The sequence objects are built in the manager's own storage here, so there is one to find when
  // the transition asks for a sequence.
  for (int32_t slot = 0; slot < kActSeqCount; ++slot) {
    manager_->actionSequenceObjects[slot] = ConstructActionSequence(slot, manager_->actionSequenceStorage[slot]);
  }
  graph_.Node(0, 0).Node(0, 10).Node(0, 11);
  Start(10);
  MotNodeTransition t = Window(11, 0, 0, 0);
  t.transitionFlags = 0x4000000;
  // The behaviour supplies both parts: nearGimmickIndex names the kind of sequence and mountTarget
  // the gimmick, which come back as kind and gimmick 3 on the started object.
  actor_->behaviour.nearGimmickIndex = kActSeqBreakBridge;
  actor_->behaviour.mountTarget = 3;
  action_->TakeTransition(&t, false);
  EXPECT_EQ(manager_->actionSequences[0], nullptr) << "not a player's";
  actor_->status.SetFlags(0x2, 0);
  action_->TakeTransition(&t, false);
  CActActSeqBase* started = manager_->actionSequences[0];
  ASSERT_EQ(started, manager_->actionSequenceObjects[2]);
  EXPECT_EQ(started->actor, actor_);
  EXPECT_EQ(started->kind, kActSeqBreakBridge);
  EXPECT_EQ(started->gimmick, 3);
  EXPECT_EQ(ActionSequenceState(started), 0);
  EXPECT_EQ(actor_->input.inputFilter, &ScriptedPadSource);
  // A transition without the flag starts nothing more, so the second slot stays empty.
  MotNodeTransition plain = Window(10, 0, 0, 0);
  action_->TakeTransition(&plain, false);
  EXPECT_EQ(manager_->actionSequences[1], nullptr);
  // The sequence was started for this test's actor and took over its input filter, so it is reset
  // and its slot emptied before the actor goes away.
  started->Reset();
  manager_->actionSequences[0] = nullptr;
}

// facingSource is dropped on leaving a node with N1.lo 0x2000 or N1.hi 0x2000 and kept when the
// node being left has neither. The later parts cover the latch under transition bit 30 and the
// framing words, which are zeroed on entering a leaning node from one that does not lean.
TEST_F(NodeTransitionTest, TheOverridePositionEndsWithItsNodeAndTheLeanStartsUpright) {
  MotNodeAttributes leaning = Attr(0);
  leaning.framingKind = 6;
  graph_.Node(0, 0).Node(0, 10, Attr(0x2000)).Node(0, 11).Node(0, 12, Attr(0, 0x2000)).Node(0, 13, leaning)
      .Node(0, 14, leaning);
  Start(10);
  FakePosition other;
  action_->facingSource = &other;
  MotNodeTransition out = Window(11, 0, 0, 0);
  action_->TakeTransition(&out, false);
  EXPECT_EQ(action_->facingSource, nullptr) << "N1.lo 0x2000 left";
  action_->EnterNode(12);
  action_->facingSource = &other;
  action_->TakeTransition(&out, false);
  EXPECT_EQ(action_->facingSource, nullptr) << "N1.hi 0x2000 left";
  action_->facingSource = &other;
  MotNodeTransition stay = Window(11, 0, 0, 0);
  action_->TakeTransition(&stay, false);
  EXPECT_EQ(action_->facingSource, &other) << "neither bit was held";
  // The expectation above left the pointer set, so it is cleared here before the local object
  // ends.
  action_->facingSource = nullptr;

  // Bit 30 of the transition latches A.hi 0x800000 under A.hi 0x400000.
  MotNodeTransition latch = Window(11, 0, 0, 0);
  latch.transitionFlags = 0x40000000;
  action_->actionFlags = uint64_t{0x400000} << 32;
  action_->TakeTransition(&latch, false);
  EXPECT_NE(action_->actionFlags & (uint64_t{0x800000} << 32), 0u);
  // Without A.hi 0x400000 the same transition must not raise the latch, so the bit in the
  // transition is not enough by itself.
  action_->actionFlags = 0;
  action_->TakeTransition(&latch, false);
  EXPECT_EQ(action_->actionFlags & (uint64_t{0x800000} << 32), 0u);

  action_->framingWord[0] = 5;
  action_->framingWord[1] = 7;
  MotNodeTransition lean = Window(13, 0, 0, 0);
  action_->TakeTransition(&lean, false);
  EXPECT_EQ(action_->framingWord[0], 0);
  EXPECT_EQ(action_->framingWord[1], 0);
  action_->framingWord[0] = 5;
  MotNodeTransition leanOn = Window(14, 0, 0, 0);
  action_->TakeTransition(&leanOn, false);
  EXPECT_EQ(action_->framingWord[0], 5) << "from one leaning node to another";
}

TEST_F(NodeTransitionTest, AGuardNodeHoldsForAnOfficerWhoseModelHasTheSpareId) {
  graph_.Node(0, 0).Node(0, 10, Attr(0x40000)).Node(0, 11, Attr(0, 0x8));
  Start(0);
  // 120 is outside the 0 to 99 range that holds by itself, so any hold seen here has to come from
  // the spare id. A value of 1 counts and a value of 2 does not.
  actor_->status.modelId = 120;
  actor_->model.spareId = 1;
  action_->EnterNode(10);
  EXPECT_NE(action_->actionFlags & kActGuardHold, 0u) << "a guarding node with the spare id";
  action_->actionFlags = 0;
  action_->EnterNode(11);
  EXPECT_EQ(action_->actionFlags & kActGuardHold, 0u) << "the spare id counts only in a query-10 node";
  action_->actionFlags = 0;
  actor_->model.spareId = 2;
  action_->EnterNode(10);
  EXPECT_EQ(action_->actionFlags & kActGuardHold, 0u);
}

// A message goes out on entering N1.lo 0x2000 and on gaining N1.hi 0x2000, each time to the actor
// at the index in mountTarget. Moving from 12 into 12 posts nothing.
TEST_F(NodeTransitionTest, MessageNodesPostToTheActorTheBehaviourNames) {
  ActionTestActor* listener = Place(5, 160);
  ASSERT_NE(listener, nullptr);
  graph_.Node(0, 0).Node(0, 10).Node(0, 11, Attr(0x2000)).Node(0, 12, Attr(0, 0x2000)).Node(0, 13);
  Start(10);
  actor_->behaviour.mountTarget = 160;
  MotNodeTransition t = Window(11, 0, 0, 0);
  t.startOffset = 4;
  action_->TakeTransition(&t, false);
  ASSERT_EQ(g_transitionWorld.messages.size(), 1u);
  EXPECT_EQ(g_transitionWorld.messages[0].first, listener);
  EXPECT_EQ(g_transitionWorld.messages[0].second, actor_);
  EXPECT_EQ(action_->actionRequest.nodeBaseTime, 4.0f) << "after the message the entry goes on";
  // Gaining N1.hi 0x2000 posts to the same actor; staying in it does not.
  MotNodeTransition hi = Window(12, 0, 0, 0);
  action_->TakeTransition(&hi, false);
  EXPECT_EQ(g_transitionWorld.messages.size(), 2u);
  action_->TakeTransition(&hi, false);
  EXPECT_EQ(g_transitionWorld.messages.size(), 2u);
  // No actor at the index: nothing is posted.
  actor_->behaviour.mountTarget = 170;
  // Passes through node 13 first so that the bit is gained anew; with the bit still held, the
  // missing message would prove nothing about the empty index 170.
  MotNodeTransition plain = Window(13, 0, 0, 0);
  action_->TakeTransition(&plain, false);
  action_->TakeTransition(&hi, false);
  EXPECT_EQ(g_transitionWorld.messages.size(), 2u);
}

// Gaining N1.lo 0x20000000 ends the view of the player who holds the object. The view number
// follows from the holder's status bits: 0x2 gives view 1 and 0x1 gives view 0. Sub-kinds other
// than 123 and 128, and a holder who is no player, end nothing.
TEST_F(NodeTransitionTest, AHeldViewObjectEndsItsHoldersView) {
  ActionTestActor* object = Place(44, 72);
  ActionTestActor* holder = Place(0, 1);
  ASSERT_NE(holder, nullptr);
  ASSERT_NE(object, nullptr);
  object->action.Setup();
  holder->status.SetFlags(0x2, 0);
  object->status.rider = holder;
  object->status.modelId = 128;
  NodeGraphBuilder graph;
  graph.Node(0, 0).Node(0, 10).Node(0, 11, Attr(0x20000000));
  graph.Install(&object->action);
  object->action.EnterNode(10);
  MotNodeTransition t = Window(11, 0, 0, 0);
  object->action.TakeTransition(&t, false);
  EXPECT_EQ(g_transitionWorld.endedViews, (std::vector<int32_t>{1})) << "player 2's view";
  object->action.TakeTransition(&t, false);
  EXPECT_EQ(g_transitionWorld.endedViews.size(), 1u) << "only on gaining the node bit";
  object->status.modelId = 124;
  object->action.EnterNode(10);
  object->action.TakeTransition(&t, false);
  EXPECT_EQ(g_transitionWorld.endedViews.size(), 1u) << "sub-kinds 123 and 128 only";
  object->status.modelId = 123;
  // The sub-kind is a valid one again in this case, so the missing call can be put down to the
  // holder's cleared player bit.
  holder->status.ClearFlags(0x2, 0);
  object->action.EnterNode(10);
  object->action.TakeTransition(&t, false);
  EXPECT_EQ(g_transitionWorld.endedViews.size(), 1u) << "the holder is no player";
  holder->status.SetFlags(0x1, 0);
  object->action.EnterNode(10);
  object->action.TakeTransition(&t, false);
  EXPECT_EQ(g_transitionWorld.endedViews, (std::vector<int32_t>{1, 0}));
  object->action.currentNode = object->action.previousNode = nullptr;
}

// Compares a bare EnterNode, which keeps the word at 5, with TakeTransition, which zeroes it. The
// reset belongs to taking a transition and not to the node entry inside it.
TEST_F(NodeTransitionTest, ATakenTransitionZeroesTheHitWord) {
  graph_.Node(0, 0).Node(0, 10).Node(0, 11);
  Start(10);
  actor_->status.hitWord = 5;
  action_->EnterNode(11);
  EXPECT_EQ(actor_->status.hitWord, 5u) << "a plain node entry keeps it";
  MotNodeTransition t = Window(10, 0, 0, 0);
  action_->TakeTransition(&t, false);
  EXPECT_EQ(actor_->status.hitWord, 0u);
}

// Target 777 is not in the graph, so node 0 is entered, yet the transition stays recorded. A null
// argument returns without touching that record, which is why it still points to the first one.
TEST_F(NodeTransitionTest, AnUnknownTargetEntersNodeZeroAndANullTransitionDoesNothing) {
  graph_.Node(0, 0).Node(0, 10);
  Start(10);
  MotNodeTransition t = Window(777, 0, 0, 0);
  action_->TakeTransition(&t, false);
  EXPECT_EQ(action_->GetNodeId(), 0);
  action_->TakeTransition(nullptr, false);
  EXPECT_EQ(action_->GetNodeId(), 0);
  EXPECT_EQ(action_->transition, &t);
}

}  // namespace
