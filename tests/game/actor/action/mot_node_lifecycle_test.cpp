/*
 * Checks how an action moves through its graph of motion nodes, from finding a node in the tables
 * to starting, restarting and resetting. NodeGraphBuilder collects nodes and transitions, and
 * Install hands them to an action, which has to happen before that action can enter a node. The
 * lookup, transition, restart and fall tests use a bare ChosenConditionAction, whose trueCodes
 * decide the condition answers and whose asked list records the questions. The
 * MotNodeLifecycleTest cases place whole actors instead, because setup, reset and the queries by
 * index also involve the actor's status, the added-state pool or the actor table.
 */
#include <gtest/gtest.h>

#include <tuple>
#include <typeinfo>

#include "game/actor/action/act_module_action_mot_node.h"
#include "game/actor/action/mot_node_added_states.h"
#include "game/actor/action/mot_node_pose_layers.h"
#include "tests/game/actor/action/action_fixture.h"

namespace {

// ---------------------------------------------------------------- node lookup

struct LookupCase {
  const char* name;
  // The table asked for, or -1 to let the id alone decide. The table that the lookup settled on
  // comes back separately and is compared with expectedSelector.
  int32_t selector;
  int32_t id;
  int32_t expectedId;  // -1: nothing found
  int32_t expectedSelector;
};

// The other hand's id lies 66 away. Selector 3 with 1545 misses in table 3, tries 1545 + 66 = 1611
// and finds it; selector 1 with 1554 reaches 1620 the same way. Neither 1623 nor 1557, 66 below
// it, is in table 3, so that case yields null while the selector still reports 3. Selector 1 does
// not bind 1686, which is looked up in table 4.
TEST(MotNodeLookupTest, FindNodePicksTheTableBySelectorAndIdAndTriesTheMirroredHand) {
  NodeGraphBuilder graph;
  graph.Node(0, 0).Node(0, 1545).Node(1, 1545).Node(1, 1620).Node(3, 1611).Node(4, 1650).Node(5, 3100);
  ChosenConditionAction action;
  graph.Install(&action);
  const LookupCase cases[] = {
      {"SelectorThreeKeepsAHandIdInTableThree", 3, 1545, 1611, 3},
      {"TableOneWithoutSelector", -1, 1545, 1545, 1},
      {"TableThreeIdMirroredIntoTheOtherHand", -1, 1623, -1, 3},
      {"SelectorBindsOnlyHandIds", 1, 1686, -1, 4},
      {"TableOneMirrorsUpward", 1, 1554, 1620, 1},
      {"TableFour", 3, 1650, 1650, 4},
      {"TableFive", -1, 3100, 3100, 5},
      {"UnknownIdSearchesTableZero", 3, 7, -1, 0},
  };
  for (const LookupCase& c : cases) {
    // 99 is no table of this graph, so a lookup that left the selector unwritten would show up,
    // even in the cases that find no node.
    int32_t selector = 99;
    const MotNodeRecord* node = FindNode(c.selector, action.nodeTables, c.id, &selector);
    EXPECT_EQ(node != nullptr ? node->nodeId : -1, c.expectedId) << c.name;
    EXPECT_EQ(selector, c.expectedSelector) << c.name;
  }
  // Null tables and a null selector pointer must both be accepted.
  EXPECT_EQ(FindNode(-1, nullptr, 0, nullptr), nullptr);
}

TEST(MotNodeLookupTest, EnteringAnUnknownNodeFallsBackToNodeZeroOrToNothing) {
  NodeGraphBuilder graph;
  graph.Node(0, 0).Node(3, 1611);
  ChosenConditionAction action;
  graph.Install(&action);
  action.nodeTableSelector = 3;
  action.EnterNode(1545);
  EXPECT_EQ(action.GetNodeId(), 1611) << "table 3 lacks 1545 but holds its other hand";
  EXPECT_EQ(action.nodeTableSelector, 3);
  // A time other than 0 makes the hand-over visible: entering the next node moves the 12 into
  // previousNodeTime and restarts actionTime at 0.
  action.actionTime = 12.0f;
  action.EnterNode(4242);
  EXPECT_EQ(action.GetNodeId(), 0);
  EXPECT_EQ(action.previousNode->nodeId, 1611);
  EXPECT_FLOAT_EQ(action.previousNodeTime, 12.0f);
  EXPECT_EQ(action.actionTime, 0.0f);

  ChosenConditionAction empty;
  NodeGraphBuilder none;
  // With a lone node in table 1 there is no node 0 to fall back to, so currentNode stays null.
  // GetNodeId and TestActionState have to cope with that and answer -1 and false.
  none.Node(1, 1545);
  none.Install(&empty);
  empty.EnterNode(77);
  EXPECT_EQ(empty.currentNode, nullptr);
  EXPECT_EQ(empty.GetNodeId(), -1);
  EXPECT_FALSE(empty.TestActionState(0));
}

TEST(MotNodeLookupTest, SharedDataComesFromNode1500AndBodiesFromTheCurrentSelector) {
  int shared = 0;
  NodeGraphBuilder graph;
  graph.Node(0, 0).Node(0, 1500).Extra(&shared).Node(3, 1611);
  ChosenConditionAction action;
  graph.Install(&action);
  // Asked before any node is entered: the shared data hangs on node 1500 itself and does not
  // depend on the current node.
  EXPECT_EQ(GetSharedNodeData(&action), &shared);
  action.EnterNode(0);
  EXPECT_EQ(FindNodeBody(&action, 0), action.currentNode);
  action.nodeTableSelector = 3;
  // The lookup goes through the action's selector, so 1545 mirrors to 1611 in table 3. Unlike
  // EnterNode, FindNodeBody does not fall back to node 0, hence the null for id 99.
  EXPECT_EQ(FindNodeBody(&action, 1545)->nodeId, 1611);
  EXPECT_EQ(FindNodeBody(&action, 99), nullptr);
  ChosenConditionAction bare;
  EXPECT_EQ(GetSharedNodeData(&bare), nullptr);
}

TEST(MotNodeLookupTest, CountersStopAt65535) {
  ChosenConditionAction action;
  // One below the limit: the first increment reaches 65535 and the second must leave it there
  // instead of wrapping to 0.
  action.chainCount = 65534;
  IncrementChainCount(&action);
  IncrementChainCount(&action);
  EXPECT_EQ(action.chainCount, 65535u);

  NodeGraphBuilder graph;
  graph.Node(0, 0).Node(0, 9);
  graph.Install(&action);
  action.EnterNode(9);
  action.totalTime = 50.0f;
  // Entering the node that is already current counts as a repeat and keeps totalTime. The first
  // entry was no repeat, so the counter reads 1 and not 2. Entering a different node, as node 0
  // below, sets both back to 0.
  action.EnterNode(9);
  EXPECT_EQ(action.counter, 1) << "the same node entered again";
  EXPECT_FLOAT_EQ(action.totalTime, 50.0f);
  action.counter = 65535;
  action.EnterNode(9);
  EXPECT_EQ(action.counter, 65535);
  action.EnterNode(0);
  EXPECT_EQ(action.counter, 0);
  EXPECT_EQ(action.totalTime, 0.0f);
}

// ----------------------------------------------------------- transition tests

TEST(MotNodeTransitionTest, UnusedCodesAndButtonsAbove25PassBothTests) {
  ChosenConditionAction action;
  RecordingInput input;
  action.input = &input;
  MotNodeTransition t;
  t.conditions[0] = -1;
  t.conditions[1] = 262;
  t.inputAButton = 26;
  t.inputBButton = 200;
  EXPECT_TRUE(action.TestTransitionInput(&t));
  EXPECT_TRUE(action.TestTransitionConditions(&t));
  EXPECT_TRUE(input.tests.empty());
  EXPECT_TRUE(action.asked.empty());
}

TEST(MotNodeTransitionTest, ConditionsAreAskedInOrderUntilOneFailsAndButtonsGetTheFacingYaw) {
  ChosenConditionAction action;
  RecordingInput input;
  FakePosition own;
  FakePosition source;
  own.Rotation.y = 0.5f;
  source.Rotation.y = 1.25f;
  action.input = &input;
  action.position = &own;
  MotNodeTransition t;
  t.conditions[0] = 4;
  t.conditions[2] = 9;
  // Code 11 sits behind 9, which is not in trueCodes, so the test has to stop before reaching it.
  // Slot 1 keeps its default and is not asked either.
  t.conditions[3] = 11;
  action.trueCodes = {4};
  EXPECT_FALSE(action.TestTransitionConditions(&t));
  EXPECT_EQ(action.asked, (std::vector<int32_t>{4, 9}));

  t.inputAButton = 3;
  t.inputAMode = 1;
  t.inputBButton = 25;
  t.inputBMode = 2;
  // Each pair is a button and the mode it is asked with, so {3, 1} satisfies input A alone and
  // input B still needs {25, 2}.
  input.held = {{3, 1}};
  EXPECT_FALSE(action.TestTransitionInput(&t)) << "button 25 is not held";
  input.held.insert({25, 2});
  // With a facing source set, both buttons are asked with its yaw of 1.25 and not with the
  // action's own 0.5. The yaws are cleared so that those of the earlier call do not count.
  action.facingSource = &source;
  input.yaws.clear();
  EXPECT_TRUE(action.TestTransitionInput(&t));
  EXPECT_EQ(input.yaws, (std::vector<float>{1.25f, 1.25f}));
}

TEST(MotNodeTransitionTest, AutomaticSearchTakesTheFirstFlaggedTransitionWhoseConditionsHold) {
  MotNodeTransition plain;
  plain.target = 1;
  MotNodeTransition blocked;
  blocked.transitionFlags = kTransitionAutomatic;
  blocked.conditions[0] = 5;
  blocked.target = 2;
  MotNodeTransition open;
  open.transitionFlags = kTransitionAutomatic;
  open.target = 3;
  NodeGraphBuilder graph;
  // The order of the Transition calls is the search order. On node 0 the plain one is passed over
  // for lack of kTransitionAutomatic and the blocked one waits for condition 5, so the open one
  // wins. Once code 5 is true, the blocked one comes first and is taken. Node 7 has just the plain
  // one and yields null.
  graph.Node(0, 7).Transition(plain).Node(0, 0).Transition(plain).Transition(blocked).Transition(open);
  ChosenConditionAction action;
  graph.Install(&action);
  EXPECT_EQ(action.FindAutomaticTransition(), nullptr) << "no node";
  action.EnterNode(0);
  const MotNodeTransition* found = action.FindAutomaticTransition();
  ASSERT_NE(found, nullptr);
  EXPECT_EQ(found->target, 3);
  action.trueCodes = {5};
  EXPECT_EQ(action.FindAutomaticTransition()->target, 2);
  action.EnterNode(7);
  EXPECT_EQ(action.FindAutomaticTransition(), nullptr);
}

// ------------------------------------------------------------------ life cycle

using MotNodeLifecycleTest = ActionTest;

struct FacingCase {
  int32_t kind;
  uint32_t flags;
  int32_t facingMode;
};

// Kind 5 without flags gets mode 2, and any one of the flags 0x1, 0x2 and 0x80000000 turns that
// into 0. Kinds 67 and 90 get 0 without a flag, while their outer neighbours 66 and 91 get 2,
// which pins both edges.
TEST_F(MotNodeLifecycleTest, SetupTypesTheControllersStartsAndChoosesTheFacingMode) {
  const FacingCase cases[] = {{5, 0, 2},          {5, 0x1, 0},  {5, 0x2, 0},  {5, 0x80000000u, 0},
                              {43, 0, 0},         {44, 0, 0},   {67, 0, 0},   {90, 0, 0},
                              {91, 0, 2},         {66, 0, 2}};
  int32_t index = 0;
  for (const FacingCase& c : cases) {
    ActionTestActor* actor = Place(c.kind, index++);
    ASSERT_NE(actor, nullptr);
    // Setup reads the flags when it picks the mode, so they must be in place before the call.
    actor->status.SetFlags(c.flags, 0);
    NodeGraphBuilder graph;
    graph.Node(0, 0);
    graph.Install(&actor->action);
    actor->action.frameStep = 3.0f;
    actor->action.Setup();
    EXPECT_EQ(actor->action.actionRequest.facingMode, c.facingMode) << "kind " << c.kind << " flags " << c.flags;
    EXPECT_NE(actor->action.actionFlags & kActRequestAutomatic, 0u);
    EXPECT_EQ(actor->action.frameStep, 1.0f);
    EXPECT_EQ(actor->action.GetNodeId(), 0) << "set tables are kept and the action starts";
  }
  CActModuleActionMotNode& action = static_cast<ActionTestActor*>(manager_->actors[0])->action;
  // typeid compares the exact dynamic class, so a derived controller in a slot meant for the plain
  // CFRateController fails here, where a dynamic_cast would let it pass.
  EXPECT_EQ(typeid(*action.rateControllerList[0]), typeid(CFRateController));
  EXPECT_EQ(typeid(*action.rateControllerList[1]), typeid(CPushButtonFRateController));
  for (int i : {2, 3, 4}) EXPECT_EQ(typeid(*action.rateControllerList[i]), typeid(CDamageFRateController));
  EXPECT_EQ(typeid(*action.rateControllerList[5]), typeid(CFRateController));
  EXPECT_EQ(typeid(*action.rateControllerList[6]), typeid(CValueRateController));
  EXPECT_FLOAT_EQ(action.rateControllerList[6]->GetRate(), 1.0f);
}

// Installed tables alone do not start an action: for a hidden actor Setup enters no node and makes
// no weapon selection.
TEST_F(MotNodeLifecycleTest, AHiddenActorLoadsNothingAtSetup) {
  ActionTestActor* actor = Place(5, 0);
  actor->status.SetFlags(kStatusHidden, 0);
  NodeGraphBuilder graph;
  graph.Node(0, 0);
  graph.Install(&actor->action);
  actor->action.Setup();
  EXPECT_EQ(actor->action.currentNode, nullptr);
  EXPECT_TRUE(actor->status.weaponSelections.empty());
}

TEST_F(MotNodeLifecycleTest, StartsEnterTheirNodesAndClearTheRequest) {
  ActionTestActor* actor = Place(5, 0);
  CActModuleActionMotNode& action = actor->action;
  int pack = 0;
  NodeGraphBuilder graph;
  graph.Node(0, 0).Node(0, 5).Node(0, 38).MotionPack(2, &pack);
  graph.Install(&action);
  action.Setup();
  struct StartCase {
    void (CActModuleActionMotNode::*start)();
    int32_t node;
  };
  // The three starts are told apart here by the node they enter. Their clearing is the same, so
  // one set of checks runs for each through a member pointer.
  const StartCase cases[] = {{&CActModuleActionMotNode::Start, 0},
                             {&CActModuleActionMotNode::StartB, 5},
                             {&CActModuleActionMotNode::StartC, 38}};
  for (const StartCase& c : cases) {
    // The state is dirtied anew in each round because the start before has already cleared it, and
    // a later start that cleared nothing would otherwise pass.
    action.nodeTimers[3] = 4.0f;
    action.chainCount = 9;
    action.totalTime = 90.0f;
    action.actionFlags |= kActTimedTransitionPending | kActFireTimedTransition | kActStartCleared;
    action.actionRequest.requestKind = 4;
    action.actionRequest.requestTarget = 12;
    action.actionRequest.requestDirection = 1.0f;
    action.holdTimer = 30.0f;
    action.rateControllerList[2]->Start(10.0f, 0.5f, nullptr);
    action.actionRequest.savedMotion.word = 7;
    (action.*c.start)();
    EXPECT_EQ(action.GetNodeId(), c.node);
    EXPECT_EQ(action.nodeTimers[3], 0.0f);
    EXPECT_EQ(action.chainCount, 0u);
    EXPECT_EQ(action.totalTime, 0.0f);
    EXPECT_EQ(action.previousNode, nullptr);
    // A start is no step from the node before: the previous node is dropped and its time becomes
    // -1, where EnterNode alone would keep the node left and its time.
    EXPECT_EQ(action.previousNodeTime, -1.0f);
    EXPECT_EQ(action.actionFlags & (kActTimedTransitionPending | kActFireTimedTransition | kActStartCleared), 0u);
    EXPECT_EQ(action.actionRequest.requestKind, -1);
    EXPECT_EQ(action.actionRequest.requestTarget, -1);
    // The empty direction is 2 pi, unlike the -1 of kind and target, so a check for an unset
    // direction cannot use -1.
    EXPECT_FLOAT_EQ(action.actionRequest.requestDirection, 6.2831855f);
    EXPECT_EQ(action.holdTimer, 0.0f);
    EXPECT_FALSE(action.rateControllerList[2]->IsActive());
    EXPECT_EQ(action.actionRequest.savedMotion.word, 0u);
    // A start also takes the motion packs over from the node tables into the request: index 2 gets
    // the pack given to the builder, index 0 that of table 0.
    EXPECT_EQ(action.actionRequest.tableMotionPacks[2], &pack);
    EXPECT_EQ(action.actionRequest.tableMotionPacks[0], action.nodeTables[0]->motionPack);
    ASSERT_FALSE(actor->status.weaponSelections.empty());
    EXPECT_FALSE(actor->status.weaponSelections.back());
  }
}

TEST_F(MotNodeLifecycleTest, OnlyStartClearsTheActiveLayersThatAreNotKept) {
  ActionTestActor* actor = Place(5, 0);
  CActModuleActionMotNode& action = actor->action;
  NodeGraphBuilder graph;
  graph.Node(0, 0).Node(0, 5);
  graph.Install(&action);
  action.Setup();
  MotNodePoseLayers& layers = action.poseLayers;
  // Bits 0 and 2 are active and bit 2 is kept, so Start has to move layer 0 alone (0b101 without
  // 0b100 is 0b001). The record and its weight of 22 go from index 0 to index 6, and bit 0 leaves
  // the active mask and joins the kept one.
  layers.maskGroup[MotNodePoseLayers::kActive] = 0b101;
  layers.maskGroup[MotNodePoseLayers::kKept] = 0b100;
  // Their contents do not matter; the test needs two distinct addresses.
  static const PoseLayerRecord kRecords[2] = {};
  const PoseLayerRecord* first = &kRecords[0];
  const PoseLayerRecord* kept = &kRecords[1];
  layers.layers[0] = first;
  layers.weights[0] = 22.0f;
  layers.layers[2] = kept;
  // StartB has to run first: after Start no unkept layer would be left to show that StartB leaves
  // the masks alone.
  action.StartB();
  EXPECT_EQ(layers.maskGroup[MotNodePoseLayers::kActive], 0b101);
  action.Start();
  EXPECT_EQ(layers.maskGroup[MotNodePoseLayers::kActive], 0b100);
  EXPECT_EQ(layers.maskGroup[MotNodePoseLayers::kKept], 0b101);
  EXPECT_EQ(layers.layers[6], first);
  EXPECT_EQ(layers.weights[6], 22.0f);
  EXPECT_EQ(layers.layers[0], nullptr);
  EXPECT_EQ(layers.layers[2], kept) << "the kept layer stays";
}

TEST_F(MotNodeLifecycleTest, ResetReturnsTheAddedStatesAndMakesTheControllersPlain) {
  ActionTestActor* actor = Place(5, 0);
  CActModuleActionMotNode& action = actor->action;
  NodeGraphBuilder graph;
  graph.Node(0, 0);
  graph.Install(&action);
  action.Setup();
  // Counted after Setup, so the difference comes from the three states given below, one block
  // each. Reset must hand all three back, or the pool would shrink with each reset.
  const int32_t free = FreeAddStateBlocks();
  ApplyAddState(&action, 0, 60.0f);
  GiveKind36(&action);
  ApplyAilment(&action, 9, 2);
  ASSERT_EQ(FreeAddStateBlocks(), free - 3);
  action.rateControllerList[6]->Start(5.0f, 3.0f, nullptr);
  action.selector = 4;
  action.slotIds[2] = 8;
  action.Reset();
  EXPECT_EQ(FreeAddStateBlocks(), free);
  EXPECT_EQ(action.actionRequest.addedStates, nullptr);
  for (uint8_t count : action.addedStateCount) ASSERT_EQ(count, 0);
  // Reset empties the list, yet RateController still returns a plain, inactive controller for each
  // index. Code that can run before the next Setup should go through it, since the list entries
  // are null.
  for (CFRateController* entry : action.rateControllerList) EXPECT_EQ(entry, nullptr);
  for (int i = 0; i < kRateControllerCount; ++i) {
    ASSERT_NE(action.RateController(i), nullptr);
    EXPECT_EQ(typeid(*action.RateController(i)), typeid(CFRateController)) << i;
    EXPECT_FALSE(action.RateController(i)->IsActive());
  }
  EXPECT_EQ(action.selector, 255);
  EXPECT_EQ(action.slotIds[2], -1);
  EXPECT_EQ(action.actionRequest.stateTimer, -1.0f);
  EXPECT_EQ(action.actionRequest.facingMode, -1);
  EXPECT_EQ(action.currentNode, nullptr);
  EXPECT_EQ(action.actionTime, -1.0f);
  EXPECT_EQ(action.nodeTables[0], nullptr);
  action.Setup();
  EXPECT_EQ(typeid(*action.rateControllerList[1]), typeid(CPushButtonFRateController));
}

TEST(MotNodeRestartTest, EachRequestClearsEveryRequestAndSetsItsOwnBits) {
  struct RequestCase {
    void (*request)(CActModuleActionMotNode*);
    uint64_t bits;
  };
  const RequestCase cases[] = {
      {&ResetMotNodeAction, kActRequestRestart | kActRestartPending},
      {&RequestRestartTo3040, kActRestartPending | kActRequestNode3040},
      {&RaiseActionRequest10, kActRequestNode3138 | kActRestartPending},
      {&RequestRecovery, kActRequestRecovery | kActRestartPending},
      {&RequestRestartHeld, kActRequestRestart | kActRestartHeld | kActRestartPending},
  };
  MotNodeTransition pending;
  for (const RequestCase& c : cases) {
    ChosenConditionAction action;
    // All request bits start set, along with a pending timed transition. A new request wipes them
    // before raising its own bits, so older requests do not linger. kActNodeEntered is no request
    // and survives.
    action.actionFlags = kActAllRequests | kActTimedTransitionPending | kActNodeEntered;
    action.pendingTransition = &pending;
    action.actionRequest.requestKind = 3;
    action.actionRequest.requestHeight = 2.0f;
    // Any non-null address will do, because the test does not read through the pointer.
    action.actionRequest.requestObject = reinterpret_cast<const MotNodeAttributes*>(&pending);
    c.request(&action);
    EXPECT_EQ(action.actionFlags, c.bits | kActNodeEntered);
    EXPECT_EQ(action.pendingTransition, nullptr);
    EXPECT_EQ(action.actionRequest.requestKind, -1);
    EXPECT_EQ(action.actionRequest.requestHeight, -1.0f);
    EXPECT_EQ(action.actionRequest.requestObject, nullptr);
  }
}

TEST_F(MotNodeLifecycleTest, StartActorActionIgnoresIndexesOutsideTheTableAndEmptySlots) {
  ActionTestActor* actor = Place(5, 3);
  NodeGraphBuilder graph;
  graph.Node(0, 0).Node(0, 5).Node(0, 38);
  graph.Install(&actor->action);
  StartActorActionB(3);
  EXPECT_EQ(actor->action.GetNodeId(), 5);
  StartActorActionC(3);
  EXPECT_EQ(actor->action.GetNodeId(), 38);
  // Index 4 is in the table but has no actor; the others try the bounds on both sides. Node 38 is
  // still current afterwards, so none of the calls strayed to the actor at index 3.
  for (int32_t index : {-1, 4, 1803, 100000}) {
    StartActorActionB(index);
    StartActorActionC(index);
  }
  EXPECT_EQ(actor->action.GetNodeId(), 38);
}

TEST_F(MotNodeLifecycleTest, QueryByIndexAnswersForTheActionExceptForKinds49To56) {
  MotNodeAttributes attributes;
  attributes.nodeFlagsLo = 0x1000;
  NodeGraphBuilder graph;
  graph.Node(0, 0, attributes);
  // All four actors share one graph and one node, so the kind alone makes the answers differ: 49
  // and 56 are refused, and 57, just past them, is answered.
  for (const auto& [index, kind, answer] : {std::tuple{3, 5, true}, {4, 49, false}, {5, 56, false}, {6, 57, true}}) {
    ActionTestActor* actor = Place(kind, index);
    ASSERT_NE(actor, nullptr);
    graph.Install(&actor->action);
    actor->action.Start();
    EXPECT_EQ(QueryActorActionState(index, 0), answer) << "kind " << kind;
    EXPECT_FALSE(QueryActorActionState(index, 8));
  }
  EXPECT_FALSE(QueryActorActionState(7, 0)) << "no actor";
  EXPECT_FALSE(QueryActorActionState(1803, 0));

  // By battle unit: the unit's bound actor answers; a unit bound to no
  // actor, or no unit, answers false.
  services_->unitRecord = [](int32_t unit, ActorUnitRecord* out) {
    if (unit < 10 || unit > 12) return false;
    out->actor = unit == 10 ? 3 : unit == 11 ? 4 : -1;
    return true;
  };
  EXPECT_TRUE(QueryUnitActorActionState(10, 0));
  EXPECT_FALSE(QueryUnitActorActionState(11, 0)) << "kind 49";
  EXPECT_FALSE(QueryUnitActorActionState(12, 0)) << "bound to no actor";
  EXPECT_FALSE(QueryUnitActorActionState(13, 0)) << "no unit";
}

TEST(MotNodeFallTest, TheFallNodeDependsOnTheNodeLeftAndClearsAsAStart) {
  MotNodeAttributes marked;
  marked.nodeFlagsLo = 1u << 13;
  NodeGraphBuilder graph;
  graph.Node(0, 0).Node(0, 1, marked).Node(0, 84).Node(0, 85);
  ChosenConditionAction action;
  graph.Install(&action);
  action.EnterNode(0);
  action.chainCount = 4;
  // The node being left is examined before it is replaced: node 0 lacks bit 13 and leads to 84,
  // while node 1 carries it and leads to 85.
  action.EnterFallNode();
  EXPECT_EQ(action.GetNodeId(), 84);
  EXPECT_EQ(action.chainCount, 0u);
  EXPECT_EQ(action.previousNode, nullptr);
  EXPECT_EQ(action.previousNodeTime, -1.0f);
  action.EnterNode(1);
  action.EnterFallNode();
  EXPECT_EQ(action.GetNodeId(), 85);
}

}  // namespace
