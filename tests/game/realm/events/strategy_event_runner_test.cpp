/*
 * Runs small hand-built event scripts through the event runner one step at a time and checks which
 * node comes next, when the event ends and what is reported on the way. A test fills the nodes,
 * actions and first-node list, and Start then points the script at them and begins an event. Each
 * call of ResidenceTurnStep begins an action, waits for it or finishes it, and returns true once
 * the event has ended. The handlers read their answers from one global recorder and write the end
 * hooks and the finished events back to it, so a test can change an answer between two steps.
 */
#include "game/realm/events/strategy_event_runner.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

struct Recorder {
  bool accept = true;
  bool playing = false;
  // Any answer but 0 takes a node's first next node, so by default events follow that branch.
  int32_t answer = 1;
  std::vector<int32_t> happened;
  int32_t endHooks = 0;
};
Recorder g_rec;

// The two scene handlers that rule actions use, `isSceneSettled` and `clearSceneShown`, are not
// set here. Without them a rule action finishes on the step after it began.
StrategyEventHandlers Handlers() {
  StrategyEventHandlers h;
  h.runTurnPhase = [](StrategyEventRunner*, int32_t) { return g_rec.accept; };
  h.resolveStrategyEvent = [](StrategyEventRunner*, int32_t) { return g_rec.accept; };
  h.checkBattle = [](StrategyEventRunner*, int32_t) { return g_rec.accept; };
  h.isScenePlaying = [] { return g_rec.playing; };
  h.sceneAnswer = [] { return g_rec.answer; };
  h.endHook = [](StrategyEventRunner*) { ++g_rec.endHooks; };
  h.markHappened = [](int32_t id) { g_rec.happened.push_back(id); };
  return h;
}

// `first` is followed for any answer other than 0 and `second` for answer 0; a negative value ends
// the event. The node has eight action slots, so no more than eight may be passed.
StrategyEventNode MakeNode(int16_t first, int16_t second, std::initializer_list<int16_t> actions, uint8_t kind = 0) {
  StrategyEventNode node{};
  node.next[0] = first;
  node.next[1] = second;
  node.kind = kind;
  // A zeroed slot would name action 0, so unused ones need -1.
  for (int16_t& slot : node.actions) slot = -1;
  int32_t i = 0;
  for (int16_t a : actions) node.actions[i++] = a;
  return node;
}

class StrategyEventRunnerTest : public ::testing::Test {
 protected:
  void SetUp() override { g_rec = Recorder{}; }
  void Start(int32_t event) {
    // The script holds raw pointers into the vectors, so they must be filled before Start and not
    // resized while the event runs.
    script.nodes = nodes.data();
    script.nodeCount = static_cast<int32_t>(nodes.size());
    script.actions = actions.data();
    script.actionCount = static_cast<int32_t>(actions.size());
    script.firstNodes = first.data();
    script.eventCount = static_cast<int32_t>(first.size());
    StartStrategyEvent(&runner, &script, &handlers, event, 1000);
  }
  // Steps until the event ends; the number of steps, or -1 after 100.
  int32_t RunToEnd() {
    // The limit keeps a script that loops from hanging the test; such a run shows up as -1.
    for (int32_t i = 1; i <= 100; ++i) {
      if (ResidenceTurnStep(&runner)) return i;
    }
    return -1;
  }

  std::vector<StrategyEventNode> nodes;
  std::vector<StrategyEventAction> actions;
  std::vector<int16_t> first;
  StrategyEventScript script;
  StrategyEventHandlers handlers = Handlers();
  StrategyEventRunner runner;
};

TEST_F(StrategyEventRunnerTest, SceneAnswerChoosesTheBranchAndANegativeNextEndsTheEvent) {
  // Node 0: one scene action; answer 0 takes the second next node (2),
  // any other answer the first (1). Node 1 leaves the residence, node 2
  // does not.
  actions = {{kEventActionScene, 0}};
  nodes = {MakeNode(1, 2, {0}), MakeNode(-1, -1, {0}, kEventNodeLeave), MakeNode(-1, -1, {0})};
  // Both events start at node 0. Running event 1 therefore shows that the id marked as happened is
  // the event's and not the node's.
  first = {0, 0};
  struct Case {
    int32_t answer;
    int32_t outcome;
  } cases[] = {{0, kEventOutcomeNone}, {1, kEventOutcomeLeave}, {5, kEventOutcomeLeave}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.answer);
    g_rec = Recorder{};
    g_rec.answer = c.answer;
    Start(1);
    EXPECT_GT(RunToEnd(), 0);
    EXPECT_EQ(runner.outcome, c.outcome);
    EXPECT_EQ(g_rec.happened, std::vector<int32_t>{1});
    EXPECT_EQ(g_rec.endHooks, 1);
    EXPECT_EQ(runner.running, 0);
    EXPECT_EQ(runner.state.eventId, -1);
  }
}

TEST_F(StrategyEventRunnerTest, WaitsWhileTheSceneStillPlays) {
  actions = {{kEventActionScene, 0}};
  nodes = {MakeNode(-1, -1, {0})};
  first = {0};
  g_rec.playing = true;
  Start(0);
  // The first step begins the scene; the other nine find it still playing and change nothing.
  for (int32_t i = 0; i < 10; ++i) EXPECT_FALSE(ResidenceTurnStep(&runner));
  EXPECT_EQ(runner.phase, kEventPhaseRunning);
  g_rec.playing = false;
  // One step finishes the action, follows the branch to -1 and ends the event.
  EXPECT_TRUE(ResidenceTurnStep(&runner));
}

TEST_F(StrategyEventRunnerTest, AllEightActionsRunBeforeTheBranchIsFollowed) {
  actions = {{kEventActionScene, 0}};
  nodes = {MakeNode(-1, -1, {0, 0, 0, 0, 0, 0, 0, 0})};
  first = {0};
  Start(0);
  // Two steps per action (begin, finish).
  EXPECT_EQ(RunToEnd(), 16);
  // An event is marked once when it ends, not once for each action.
  EXPECT_EQ(g_rec.happened.size(), 1u);
}

TEST_F(StrategyEventRunnerTest, AnEmptyActionSlotFollowsTheBranchBeforeTheNodesLaterActions) {
  // Node 0 holds actions in slots 0 and 2 with slot 1 empty: the scene
  // answer's branch is taken after slot 0, and slot 2 never runs.
  actions = {{kEventActionScene, 0}, {kEventActionBattle, 0}};
  nodes = {MakeNode(-1, -1, {0, -1, 1})};
  first = {0};
  Start(0);
  // Begin and finish of slot 0 are the only steps; an action in slot 2 would have added more.
  EXPECT_EQ(RunToEnd(), 2);
  EXPECT_EQ(runner.outcome, kEventOutcomeNone) << "the battle in slot 2 did not begin";
  EXPECT_EQ(g_rec.happened, std::vector<int32_t>{0});
  EXPECT_EQ(g_rec.endHooks, 1);
}

TEST_F(StrategyEventRunnerTest, ARuleActionWaitsForTheSettledSceneAndClearsItsShownFlag) {
  static bool settled = false;
  static int32_t cleared = 0;
  // The handlers capture nothing, so the flags are static and have to be reset by hand for a
  // repeated run.
  settled = false;
  cleared = 0;
  handlers.isSceneSettled = [] { return settled; };
  handlers.clearSceneShown = [] { ++cleared; };
  actions = {{kEventActionRule, 0}};
  nodes = {MakeNode(-1, -1, {0})};
  first = {0};
  Start(0);
  EXPECT_FALSE(ResidenceTurnStep(&runner));  // begin: the rule accepts
  // `playing` is false throughout, so only `isSceneSettled` can be holding the event back.
  for (int32_t i = 0; i < 5; ++i) EXPECT_FALSE(ResidenceTurnStep(&runner));
  EXPECT_EQ(runner.phase, kEventPhaseRunning);
  EXPECT_EQ(cleared, 0);
  settled = true;
  EXPECT_TRUE(ResidenceTurnStep(&runner));
  EXPECT_EQ(cleared, 1);
  EXPECT_EQ(g_rec.happened, std::vector<int32_t>{0});
}

TEST_F(StrategyEventRunnerTest, ABranchAfterASceneStopsAtItsNodeAndAfterOtherKindsMovesOnceMore) {
  // Node 0 -> node 1 -> node 2 -> end. After a scene action the event goes
  // on at node 1; after a rule action it skips to node 1's first next node.
  actions = {{kEventActionScene, 0}, {kEventActionRule, 0}};
  struct Case {
    int16_t action;
    int32_t nextNode;
  } cases[] = {{0, 1}, {1, 2}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.action);
    nodes = {MakeNode(1, 1, {k.action}), MakeNode(2, 2, {0}), MakeNode(-1, -1, {0})};
    first = {0};
    Start(0);
    EXPECT_FALSE(ResidenceTurnStep(&runner));  // begin
    EXPECT_FALSE(ResidenceTurnStep(&runner));  // finish, follow the branch
    // Row {0, 1} stays at node 1 after its scene; row {1, 2} reaches node 1 after its rule and
    // moves straight on to node 2.
    EXPECT_EQ(runner.state.stepIndex, k.nextNode);
    EXPECT_EQ(runner.phase, kEventPhaseBegin);
    EXPECT_GT(RunToEnd(), 0);
    EXPECT_EQ(g_rec.endHooks, 1);
    // Start does not touch the recorder, so the hook count would otherwise run on into the next
    // row.
    g_rec = Recorder{};
  }
  // A skip onto a node without a first action ends the event without its
  // end hook.
  nodes = {MakeNode(1, 1, {1}), MakeNode(-1, -1, {0})};
  // Node 0 ends with a rule, so the event passes node 1 as well, whose next node is -1.
  Start(0);
  ResidenceTurnStep(&runner);
  ResidenceTurnStep(&runner);
  EXPECT_EQ(runner.phase, kEventPhaseFinished);
  // The event was already finished in the second step; the step after it is the one that reports
  // the end.
  EXPECT_TRUE(ResidenceTurnStep(&runner));
  EXPECT_EQ(g_rec.endHooks, 0);
}

TEST_F(StrategyEventRunnerTest, BattleActionSetsOutcomeThreeUntilItFinishes) {
  actions = {{kEventActionBattle, 0}};
  nodes = {MakeNode(-1, -1, {0})};
  first = {0};
  Start(0);
  EXPECT_FALSE(ResidenceTurnStep(&runner));
  // The battle outcome is visible only between the beginning and the finishing step, so a caller
  // has to read it there.
  EXPECT_EQ(runner.outcome, kEventOutcomeBattle);
  EXPECT_TRUE(ResidenceTurnStep(&runner));
  EXPECT_EQ(runner.outcome, kEventOutcomeNone);
}

TEST_F(StrategyEventRunnerTest, RefusedOrUnknownActionsAndMissingScriptsEndWithoutTheEndHook) {
  actions = {{kEventActionRule, 0}, {7, 0}};
  nodes = {MakeNode(-1, -1, {0}), MakeNode(-1, -1, {1})};
  first = {0, 1};
  // One flag refuses all three kinds of action. It is true again for event 1, so there it is the
  // unknown kind 7 that ends the event.
  g_rec.accept = false;
  Start(0);
  // The first step meets the refusal and the second reports the end.
  EXPECT_EQ(RunToEnd(), 2);
  g_rec.accept = true;
  Start(1);
  EXPECT_EQ(RunToEnd(), 2);
  EXPECT_EQ(g_rec.endHooks, 0);
  EXPECT_TRUE(g_rec.happened.empty());
  // An event id beyond the script, and no script at all.
  Start(5);
  // With no node to begin at, the very first step reports the end.
  EXPECT_EQ(RunToEnd(), 1);
  StartStrategyEvent(&runner, nullptr, nullptr, 0, 0);
  EXPECT_EQ(RunToEnd(), 1);
  // A null runner counts as ended, so a loop that steps until true stops at once.
  EXPECT_TRUE(ResidenceTurnStep(nullptr));
}

}  // namespace
