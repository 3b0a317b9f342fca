/*
 * Drives the per-frame steps of a motion node action one at a time: the frame start, the time
 * step, the decision, the motion step, the defeat check and a few small helpers. A test builds a
 * small node graph, enters a node with Start, sets flags, timers or status by hand, calls one step
 * and then reads the node, the flag words and the manager's lists. The services hooks answer from
 * one global world record, and a scripted motion records what the step asked of it. Game mode
 * flags, the frame rate and the data tables are reached through global accessors, so tests that
 * change them set them up and put them back themselves. A second fixture adds a pair pool for the
 * tests that need actor pairs.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <set>
#include <thread>
#include <vector>

#include "engine/core/frame_timer.h"
#include "game/actor/action/act_add_state.h"
#include "game/actor/action/act_module_action_mot_node.h"
#include "game/actor/action/mot_node_added_states.h"
#include "game/actor/core/actor_bucket_lists.h"
#include "game/actor/core/actor_pair_registry.h"
#include "game/actor/core/actor_pair_steps.h"
#include "game/actor/core/spawn_request.h"
#include "game/battle/mode/game_mode_state.h"
#include "game/data/state/character_record.h"
#include "game/data/state/weapon_skill_record.h"
#include "tests/game/actor/action/action_fixture.h"
#include "tools/data_writers/attack_row_writer.h"

namespace {

// Builds a transition with its one condition in slot 0. With the default of -1 the tests expect it
// to be taken unconditionally; with a code such as 100 it holds only when the test lists that code
// in trueCodes.
MotNodeTransition FrameTo(int16_t target, uint32_t flags = 0, int16_t condition = -1) {
  MotNodeTransition t;
  t.target = target;
  t.transitionFlags = flags;
  t.conditions[0] = condition;
  t.blendKind = 255;
  return t;
}

// A motion whose clip end, frame and blend state a test sets.
class FrameScriptedMotion : public CActModuleMotionBase {
 public:
  // Records the step and returns the scripted end instead of moving a clip, so a test decides in
  // which call the motion ends. An empty steps list afterwards proves that the clip was not
  // advanced at all.
  bool Step(float step) override {
    steps.push_back(step);
    return ends;
  }
  void SetFrame(float f) override { frames.push_back(f); }
  float GetFrame(bool) override { return frame; }
  bool IsCrossFading() override { return crossFading; }
  float GetSecondLength() override { return secondLength; }
  // Keeps only the motion pointer, nulls included: the guard overlay test recognises the end of
  // the overlay by a null second motion.
  void SetSecondMotion(const ActorMotionData* motion, float, float) override {
    secondMotions.push_back(motion);
  }
  void Clear() override { ++clears; }
  bool ends = false;
  float frame = 0.0f;
  bool crossFading = false;
  float secondLength = 1.0f;
  int32_t clears = 0;
  std::vector<float> steps;
  std::vector<float> frames;
  std::vector<const ActorMotionData*> secondMotions;
};

// What the battle and the game effect managers answer in one test.
struct FrameWorld {
  int32_t sideEntries[6] = {};
  bool sideRecord = false;
  // Holds sides 0 and 1 only. The default unitSide of 2 belongs to neither, and ThirdSideKeepsTime
  // expects such an actor to keep its time unscaled.
  float timeFactor[2] = {1.0f, 1.0f};
  int32_t unitSide = 2;
  int32_t officerMount = -1;
  bool canFall = false;
  std::vector<std::pair<int32_t, int32_t>> playerEvents;
  // 0x10000 is the answer for an effect that did not start. A test that wants the effect tracked
  // has to put another handle here first, such as 42.
  int32_t effectHandle = 0x10000;
  std::vector<int32_t> sounds;
  int32_t skillLevel = 0;
};
// The hooks installed in SetUp capture nothing, so they reach a test's values through this global.
// They read it at each call, which lets a test change an answer, or reset the whole record,
// without installing a hook again.
FrameWorld g_frameWorld;

// Joins the node graph fixture to the hooks the frame steps ask. Tests here act on action_ and
// actor_, the actor in slot 5, which is why they use index 5 in holdFlags and expect 5 as the
// mount's caller.
class MotNodeFrameStepsTest : public NodeGraphTest {
 protected:
  void SetUp() override {
    NodeGraphTest::SetUp();
    // Reset before each test, since the record outlives the fixture object and would carry sounds,
    // events and factors from one test into the next.
    g_frameWorld = FrameWorld{};
    services_->sideBonusEntries = [](int32_t, int32_t out[6]) {
      for (int32_t i = 0; i < 6; ++i) out[i] = g_frameWorld.sideEntries[i];
      return g_frameWorld.sideRecord;
    };
    services_->sideTimeFactor = [](int32_t side) { return g_frameWorld.timeFactor[side]; };
    services_->unitStatusRecord = [](int32_t, ActorUnitStatusRecord* out) {
      out->side = g_frameWorld.unitSide;
      return true;
    };
    services_->officerMountIndex = [](int32_t) { return g_frameWorld.officerMount; };
    services_->canFall = [](CActDataBase*) { return g_frameWorld.canFall; };
    services_->postPlayerEvent = [](int32_t side, int32_t code) { g_frameWorld.playerEvents.emplace_back(side, code); };
    services_->startObjectDefeatEffect = [](int32_t, const hxgl::S_VECTOR4*, float, float) {
      return g_frameWorld.effectHandle;
    };
    services_->playPositionalSe = [](int32_t sound, const hxgl::S_VECTOR4*, uint32_t*) {
      g_frameWorld.sounds.push_back(sound);
      return true;
    };
    // Ignores the player and answers for skill 44 alone, so a bonus computed from another skill
    // comes out as 0, and a zero for an unknown player must come from the caller's own check.
    services_->playerWeaponSkillLevel = [](int32_t, int32_t skill) { return skill == 44 ? g_frameWorld.skillLevel : 0; };
    GameModeState* mode = GetGameModeState();
    // The game mode state is global. A flag left set, or a counter away from 0, would change
    // parking and unparking, so both are cleared here and again in TearDown.
    mode->flagsA.store(0);
    mode->frameCounter.store(0);
  }

  void TearDown() override {
    GetGameModeState()->flagsA.store(0);
    GetGameModeState()->frameCounter.store(0);
    NodeGraphTest::TearDown();
  }

};

// ----------------------------------------------------------------------- time

struct FrameTimeCase {
  const char* name;
  MotNodeAttributes node;
  std::function<void(MotNodeFrameStepsTest*, ChosenConditionAction*, AnswerStatus*)> arrange;
  float ticks;
  float expected;
};

// Each case turns on one factor and compares frameStep after a single AdvanceTime. Most factors
// multiply: controller 0 at 0.5 makes 1.0 of 2.0 ticks. Kind 52 with 0.5 adds its value to the
// rate, so 2.0 becomes 2.0 * 1.5 = 3.0, but only in a node with the 0x100 attribute; elsewhere it
// stays 2.0.
TEST_F(MotNodeFrameStepsTest, AdvanceTimeFoldsEveryFactorIntoTheFrameStep) {
  using Self = MotNodeFrameStepsTest;
  const FrameTimeCase cases[] = {
      {"NoFactorsAtThirtyFrames", {}, [](Self*, ChosenConditionAction*, AnswerStatus*) {}, 2.0f, 2.0f},
      {"ControllerZeroAtHalf", {},
       [](Self*, ChosenConditionAction* a, AnswerStatus*) { a->RateController(0)->Start(10.0f, 0.5f, nullptr); },
       2.0f, 1.0f},
      {"ControllerSixIsNotRead", {},
       [](Self*, ChosenConditionAction* a, AnswerStatus*) { a->RateController(6)->Start(10.0f, 0.5f, nullptr); },
       2.0f, 2.0f},
      {"HitStopHoldRunsWhileItsDurationLasts", {},
       [](Self*, ChosenConditionAction* a, AnswerStatus*) {
         // Timer 1 is the hold and timer 2 its duration. With both at 5 time still runs; the next
         // case leaves timer 2 at 0 and the same hold gives a step of 0.
         a->nodeTimers[1] = 5.0f;
         a->nodeTimers[2] = 5.0f;
       },
       1.0f, 1.0f},
      {"HitStopHoldFreezesOnceItsDurationIsOver", {},
       [](Self*, ChosenConditionAction* a, AnswerStatus*) { a->nodeTimers[1] = 5.0f; }, 1.0f, 0.0f},
      {"TargetHoldFreezes", {}, [](Self*, ChosenConditionAction* a, AnswerStatus*) { a->nodeTimers[0] = 1.0f; }, 1.0f,
       0.0f},
      {"SideTimeFactor", {},
       [](Self*, ChosenConditionAction*, AnswerStatus*) {
         g_frameWorld.unitSide = 1;
         g_frameWorld.timeFactor[1] = 0.5f;
       },
       2.0f, 1.0f},
      {"ThirdSideKeepsTime", {},
       [](Self*, ChosenConditionAction*, AnswerStatus*) {
         g_frameWorld.unitSide = 2;
         g_frameWorld.timeFactor[0] = g_frameWorld.timeFactor[1] = 0.5f;
       },
       2.0f, 2.0f},
      {"LowBit30TakesTheTicksAsTheyAre", {},
       [](Self*, ChosenConditionAction* a, AnswerStatus*) {
         // Controller 0 alone would halve the 2.0 ticks to 1.0. The expected 2.0 shows that bit 30
         // bypasses the factors and passes the ticks through.
         a->RateController(0)->Start(10.0f, 0.5f, nullptr);
         a->actionFlags |= 0x40000000;
       },
       2.0f, 2.0f},
      {"SideBonusWithAnEntryOfSeven", {},
       [](Self*, ChosenConditionAction*, AnswerStatus* s) {
         // The bonus applies to an awake actor. With status flag 0x1 set, the 7 in entry 4 raises
         // the rate to 1.5; the next case has a record but no 7 and gets the plain 1.2.
         s->awake = true;
         s->SetFlags(0x1, 0);
         g_frameWorld.sideRecord = true;
         g_frameWorld.sideEntries[4] = 7;
       },
       1.0f, 1.5f},
      {"SideBonusWithoutOne", {},
       [](Self*, ChosenConditionAction*, AnswerStatus* s) {
         s->awake = true;
         s->SetFlags(0x2, 0);
         g_frameWorld.sideRecord = true;
       },
       1.0f, 1.2f},
      {"SideBonusOfAnActorWithoutSide", {},
       [](Self*, ChosenConditionAction*, AnswerStatus* s) {
         // Neither 0x1 nor 0x2 is set, so the 7 in entry 0 does not count for this actor: it gets
         // 1.2, not 1.5.
         s->awake = true;
         g_frameWorld.sideRecord = true;
         g_frameWorld.sideEntries[0] = 7;
       },
       1.0f, 1.2f},
      {"GuardingNodeIgnoresTheSideBonus", NodeAttributes(0, 0x4000),
       [](Self*, ChosenConditionAction*, AnswerStatus* s) { s->awake = true; }, 1.0f, 1.0f},
      {"AddedStateTwelveScales", {},
       [](Self*, ChosenConditionAction* a, AnswerStatus*) {
         // The state's value is the factor itself: 2.0 ticks * 0.25 = 0.5.
         GiveTimedState(a, 12, 60.0f);
         FindAddState(a, 12)->SetValueFloat(0.25f);
       },
       2.0f, 0.5f},
      {"KindFiftyTwoInASpeedNode", NodeAttributes(0, 0x100),
       [](Self*, ChosenConditionAction* a, AnswerStatus*) { ApplyAddStateHigh(a, 52, 60.0f, 0.5f); }, 2.0f, 3.0f},
      {"KindFiftyTwoOutsideASpeedNode", {},
       [](Self*, ChosenConditionAction* a, AnswerStatus*) { ApplyAddStateHigh(a, 52, 60.0f, 0.5f); }, 2.0f, 2.0f},
      {"KindThirtySixCappedByTheChain", NodeAttributes(0, 0, 0, 3),
       [](Self*, ChosenConditionAction* a, AnswerStatus*) {
         // The state's 3.0 lies above the cap that the chain counter gives. A counter of 1 caps it
         // at 1.2 * 1.2 = 1.44, so one tick becomes 1.44. In the next case 1.1 is below that cap
         // and is used as it is.
         GiveKind36(a);
         FindAddState(a, 36)->SetValueFloat(3.0f);
         a->counter = 1;  // m = 1.2 squared
       },
       1.0f, 1.44f},
      {"KindThirtySixBelowTheCap", NodeAttributes(0, 0, 0, 3),
       [](Self*, ChosenConditionAction* a, AnswerStatus*) {
         GiveKind36(a);
         FindAddState(a, 36)->SetValueFloat(1.1f);
         a->counter = 1;
       },
       1.0f, 1.1f},
      {"KindThirtySixStopsAnAirborneActor", NodeAttributes(0x400),
       [](Self*, ChosenConditionAction* a, AnswerStatus*) { GiveKind36(a); }, 1.0f, 0.0f},
  };
  for (const FrameTimeCase& c : cases) {
    SCOPED_TRACE(c.name);
    // The cases share one actor, so added states, rate controllers, timers, status bits and the
    // world are all put back first. A leftover factor would multiply into the next case's result.
    ReleaseAllAddStates(action_);
    action_->StopRateControllers();
    for (float& timer : action_->nodeTimers) timer = 0.0f;
    actor_->status.awake = false;
    actor_->status.ClearFlags(0x3, 0);
    g_frameWorld = FrameWorld{};
    // Must come before graph_ is replaced: the action still refers to records of the old graph
    // until its node state is cleared.
    ClearNodeState(action_);  // the old graph's records go with it
    graph_ = NodeGraphBuilder{};
    graph_.Node(0, 0).Node(0, 10, c.node);
    Start(10);
    // A value no case produces. Finding it in previousStep afterwards shows that AdvanceTime saves
    // the old step before it writes the new one.
    action_->frameStep = 7.0f;
    c.arrange(this, action_, &actor_->status);
    action_->AdvanceTime(c.ticks);
    EXPECT_NEAR(action_->frameStep, c.expected, 1e-5f);
    EXPECT_FLOAT_EQ(action_->previousStep, 7.0f);
  }
  // The last case leaves its kind 36 state on the actor, and the loop releases states only at the
  // start of a pass.
  ReleaseAllAddStates(action_);
}

// In this mode the rate is a fixed 1.3 and not a factor: 2.0 ticks give 1.3, where scaling would
// give 2.6. There are two ways in, the speed-up node while its time is at most 90, and state 178
// in a node with the 0x100 attribute. Outside them the 2.0 ticks pass unchanged.
TEST_F(MotNodeFrameStepsTest, TheSpeedUpModeSetsAFixedRate) {
  services_->gameModeSelector = [] { return 5; };
  graph_.Node(0, 0).Node(1, 1541).Node(0, 10, NodeAttributes(0, 0x100));
  Start(1541);
  actor_->status.SetFlags(0, 0x10000 | 0x1);
  action_->actionTime = 90.0f;
  action_->AdvanceTime(2.0f);
  EXPECT_FLOAT_EQ(action_->frameStep, 1.3f) << "the speed-up node within its first 90 frames";
  action_->actionTime = 91.0f;
  action_->AdvanceTime(2.0f);
  EXPECT_FLOAT_EQ(action_->frameStep, 2.0f);

  // Drops bit 0x1 but keeps 0x10000, so the second half reaches the fixed rate through the state
  // code and not through the speed-up node.
  actor_->status.ClearFlags(0, 0x1);
  action_->EnterNode(10);
  actor_->status.stateCode = 178;
  action_->AdvanceTime(2.0f);
  EXPECT_FLOAT_EQ(action_->frameStep, 1.3f) << "state 178 in a node answering query 18";
  actor_->status.stateCode = 180;
  action_->AdvanceTime(2.0f);
  EXPECT_FLOAT_EQ(action_->frameStep, 2.0f);
}

// ------------------------------------------------------------------ decisions

struct FrameRequestCase {
  const char* name;
  uint64_t flags;
  int32_t node;          // the node entered
  uint64_t remaining;    // the request bits left set
};

// Each of the first seven cases but the last sets a request together with lower ones, and each
// request leads to a node that tells it apart from its neighbour. The order is automatic, timed,
// action request, end of motion, 3138, mount, 3040. Swapping two neighbours in Decide would enter
// another node in one of the cases.
TEST_F(MotNodeFrameStepsTest, DecideServesTheFirstRequestAndClearsTheRest) {
  MotNodeTransition automatic = FrameTo(20, kTransitionAutomatic);
  MotNodeTransition asked = FrameTo(30, kTransitionNeverPerFrame);
  MotNodeTransition ending = FrameTo(40);
  ending.windowKind = 1;
  ending.windowEnd = 0x7FFF;
  graph_.Node(0, 0).Node(0, 20).Node(0, 30).Node(0, 40).Node(0, 37).Node(5, 3138).Node(5, 3040);
  graph_.Node(0, 10).Transition(automatic).Transition(asked).Transition(ending);
  graph_.MotionPack(0, &automatic);
  const uint64_t restart = kActRequestRestart;
  const FrameRequestCase cases[] = {
      {"AutomaticFirst", kActRequestAutomatic | kActRequestPending | kActNodeMotionEnded, 20, 0},
      {"TimedBeforeTheActionRequest", kActFireTimedTransition | kActRequestPending, 40, 0},
      {"ActionRequestBeforeTheEnd", kActRequestPending | kActNodeMotionEnded, 30, 0},
      {"EndOfMotionBefore3138", kActNodeMotionEnded | kActRequestNode3138, 40, 0},
      {"Node3138BeforeTheMount", kActRequestNode3138 | kActRequestRecovery | kActRequestNode3040, 3138, 0},
      {"MountBefore3040", kActRequestRecovery | kActRequestNode3040, 37, 0},
      {"Node3040", kActRequestNode3040, 3040, 0},
      {"RestartIsLeftToAdvanceNow", restart, 0, 0},
      {"NothingKeepsTheNode", 0, 10, 0},
  };
  for (const FrameRequestCase& c : cases) {
    SCOPED_TRACE(c.name);
    Start(10);
    // Set in every case, but followed only when the timed request bit is on. NothingKeepsTheNode
    // has the same pointer and stays in node 10, so the pointer alone starts nothing.
    action_->pendingTransition = &ending;
    action_->actionFlags = c.flags;
    action_->Decide(false);
    EXPECT_EQ(action_->GetNodeId(), c.node);
    // One Decide serves at most one request and drops the others, so a lower request does not
    // survive into the next frame.
    EXPECT_EQ(action_->actionFlags & kActAllRequests, c.remaining);
    EXPECT_EQ(action_->decisionMark, -1);
  }
}

TEST_F(MotNodeFrameStepsTest, SuspendedDecisionsServeNothingAndSelectNothing) {
  MotNodeTransition always = FrameTo(20);
  graph_.Node(0, 0).Node(0, 20).Node(0, 10).Transition(always);
  Start(10);
  // The hold gate suspends the decisions while the stick is held steady.
  actor_->input.inputRepeated = true;
  actor_->input.directionSteady = true;
  action_->decisionMark = 7;
  // No suspension bit is set by the test. Finding kActDecisionsSuspended after the call shows that
  // Decide works out the gate itself.
  action_->actionFlags = 0;
  action_->Decide(false);
  EXPECT_EQ(action_->GetNodeId(), 10);
  EXPECT_EQ(action_->actionFlags, kActDecisionsSuspended);
  EXPECT_EQ(action_->decisionMark, -1) << "the mark is cleared before the suspension is read";

  actor_->input.inputRepeated = false;
  action_->Decide(false);
  EXPECT_EQ(action_->GetNodeId(), 20) << "AdvanceNow selects once decisions run";
}

TEST_F(MotNodeFrameStepsTest, AStartRequestOfTheStatusRestarts) {
  graph_.Node(0, 0).Node(0, 20).Node(0, 10).Transition(FrameTo(20, kTransitionAutomatic));
  Start(10);
  // This bit of the second status word outranks the action's own requests: node 10 has an
  // automatic transition to 20 and its request is set, yet the actor lands in node 0 and the
  // automatic request is dropped.
  actor_->status.SetFlags(0, 0x800000);
  action_->actionFlags = kActRequestAutomatic;
  action_->Decide(true);
  EXPECT_EQ(action_->GetNodeId(), 0);
  EXPECT_EQ(action_->actionFlags & kActAllRequests, 0u);
}

TEST_F(MotNodeFrameStepsTest, TheEndOfAWeaponMotionClearsTheBufferedPresses) {
  ASSERT_TRUE(AllocateCharacterTable());
  // Links the actor to the table entry made below: unit 5 is character 77, whose second look word
  // holds weapon 61. The node check in Decide goes through this chain, so a wrong unit or
  // character would leave the presses uncleared.
  services_->unitRecord = [](int32_t unit, ActorUnitRecord* out) {
    if (unit != 5) return false;
    out->character = 77;
    return true;
  };
  GetCharacterRecord(GetCharacterTable(), 77)->lookWords[1] = 61;
  graph_.Node(0, 0).Node(1, 1543, NodeAttributes(0, 0x4000)).Node(1, 1542, NodeAttributes(0, 0x4000)).Node(1, 1544, NodeAttributes(0x400, 0x4000));
  Start(1543);
  ASSERT_EQ(action_->nodeTableSelector, 1);
  // The suspension bit is set on purpose. The buffered presses are cleared at the end of the
  // motion even though no decision may be taken in this call.
  action_->actionFlags = kActDecisionsSuspended | kActNodeMotionEnded;
  action_->Decide(false);
  EXPECT_EQ(actor_->input.cleared, (std::vector<int32_t>{0, 1, 2, 4})) << "weapon 61 leads to node 1543";

  actor_->input.cleared.clear();
  // Same motion end and same attributes as node 1543, but not the node weapon 61 leads to, so the
  // presses must stay buffered.
  action_->EnterNode(1542);
  action_->actionFlags = kActNodeMotionEnded;
  action_->Decide(false);
  EXPECT_TRUE(actor_->input.cleared.empty()) << "another weapon's node";
  action_->EnterNode(1544);
  action_->actionFlags = kActNodeMotionEnded;
  action_->Decide(false);
  EXPECT_EQ(actor_->input.cleared.size(), 4u) << "an airborne node clears them whatever the weapon";

  actor_->input.cleared.clear();
  action_->EnterNode(1543);
  action_->actionFlags = kActDecisionsSuspended;
  action_->Decide(false);
  EXPECT_TRUE(actor_->input.cleared.empty()) << "only when the motion ended";
  ReleaseCharacterTable();
}

// --------------------------------------------------------------- the requests

TEST_F(MotNodeFrameStepsTest, AnAutomaticTransitionNeedsItsConditions) {
  // The two conditions carry codes 100 and 101, and trueCodes lists the codes that hold. With only
  // 101 true the first transition is passed over and the second is taken, so a failed condition
  // does not end the search.
  graph_.Node(0, 0).Node(0, 20).Node(0, 21).Node(0, 10);
  graph_.Transition(FrameTo(20, kTransitionAutomatic, 100)).Transition(FrameTo(21, kTransitionAutomatic, 101));
  Start(10);
  action_->trueCodes = {101};
  action_->actionFlags = kActRequestAutomatic;
  action_->Decide(false);
  EXPECT_EQ(action_->GetNodeId(), 21);

  Start(10);
  action_->trueCodes.clear();
  action_->actionFlags = kActRequestAutomatic;
  action_->Decide(false);
  EXPECT_EQ(action_->GetNodeId(), 10) << "none holds: the node stays";
  EXPECT_EQ(action_->actionFlags & kActAllRequests, 0u) << "the request is spent all the same";
}

TEST_F(MotNodeFrameStepsTest, TheEventMotionOfAnObjectTakesNode1124) {
  graph_.Node(0, 0).Node(0, 1124).Node(0, 20).Node(0, 10).Transition(FrameTo(20, kTransitionAutomatic));
  Start(10);
  // State 194 with the event motion bit goes to node 1124 and sets 0x1400 in the first status
  // word. With state 5 below, the same bits enter no node at all: the event motion blocks the
  // automatic transition to 20.
  actor_->status.stateCode = 194;
  action_->actionFlags = kActRequestAutomatic | kActEventMotionOnce;
  action_->Decide(false);
  EXPECT_EQ(action_->GetNodeId(), 1124);
  EXPECT_EQ(actor_->status.FirstFlags() & 0x1400, 0x1400u);

  Start(10);
  actor_->status.stateCode = 5;
  action_->actionFlags = kActRequestAutomatic | kActEventMotionOnce;
  action_->Decide(false);
  EXPECT_EQ(action_->GetNodeId(), 10) << "no automatic transition under the event motion";
}

// The four transitions are ordered so that each unsuitable one comes before the right one: 22
// lacks the request flag, the first 20 has a window kind, the second 20 has a false condition.
// Only the search that rejects all three reaches 21.
TEST_F(MotNodeFrameStepsTest, TheActionRequestTakesOnlyRequestTransitions) {
  MotNodeTransition windowed = FrameTo(20, kTransitionNeverPerFrame);
  windowed.windowKind = 2;
  graph_.Node(0, 0).Node(0, 20).Node(0, 21).Node(0, 22).Node(0, 84).Node(0, 11, NodeAttributes(0, 0x4000));
  graph_.Node(0, 10, NodeAttributes(0, 0x4000))
      .Transition(FrameTo(22))
      .Transition(windowed)
      .Transition(FrameTo(20, kTransitionNeverPerFrame, 100))
      .Transition(FrameTo(21, kTransitionNeverPerFrame));
  Start(10);
  // Filled so that the checks after Decide can see them emptied: a request that was taken must
  // leave no facing source, kind or target for the next one.
  action_->facingSource = &actor_->position;
  action_->actionRequest.requestKind = 3;
  action_->actionRequest.requestTarget = 77;
  action_->actionFlags = kActRequestPending;
  action_->Decide(false);
  EXPECT_EQ(action_->GetNodeId(), 21) << "not the plain one, the windowed one or the one whose condition fails";
  EXPECT_NE(action_->actionFlags & kActForcedEntry, 0u) << "taken with the forced flag";
  EXPECT_EQ(action_->facingSource, nullptr);
  EXPECT_EQ(action_->actionRequest.requestKind, -1);
  EXPECT_EQ(action_->actionRequest.requestTarget, -1);

  // Kind 15 in a guarding node makes an actor that may fall fall; the
  // guarding node 11 has no request transition, so it is still the node.
  const auto fall = [&] {
    Start(11);
    // Just a non-null pointer, so that the fall can be seen to drop the held object.
    action_->heldObject = &windowed;
    actor_->status.dualWeapon = true;
    action_->actionRequest.requestKind = 15;
    action_->actionFlags = kActRequestPending;
    action_->Decide(false);
  };
  // With 0x2 set the player event is posted for side 1, which gives the expected pair of side 1
  // and code 4.
  actor_->status.SetFlags(0x2, 0);
  fall();
  EXPECT_EQ(action_->GetNodeId(), 11) << "cannot fall";
  EXPECT_TRUE(g_frameWorld.playerEvents.empty());
  g_frameWorld.canFall = true;
  fall();
  EXPECT_EQ(action_->GetNodeId(), 84);
  EXPECT_FALSE(actor_->status.dualWeapon);
  EXPECT_EQ(action_->heldObject, nullptr);
  EXPECT_EQ(g_frameWorld.playerEvents, (std::vector<std::pair<int32_t, int32_t>>{{1, 4}}));
  // The event list still holds the one entry from the fall before, so a size of 1 means that this
  // fall added none.
  actor_->status.kind = 70;
  fall();
  EXPECT_EQ(g_frameWorld.playerEvents.size(), 1u) << "clones post no player event";
}

// Nodes 3138 and 3040 are entered as a new start: timers, chain, previous node and pending request
// are cleared. The motion packs are the exception and keep whatever they hold.
TEST_F(MotNodeFrameStepsTest, TheRequestNodesStartAfreshButKeepTheMotionPacks) {
  int32_t pack = 0;
  graph_.Node(0, 0).Node(0, 10).Node(5, 3138).Node(5, 3040).MotionPack(5, &pack);
  for (int32_t node : {3138, 3040}) {
    SCOPED_TRACE(node);
    Start(10);
    // The graph still offers a pack for table 5. Emptying the action's copy makes a second reading
    // visible, because it would fill this entry again.
    action_->actionRequest.tableMotionPacks[5] = nullptr;
    action_->nodeTimers[4] = 3.0f;
    action_->chainCount = 4;
    action_->actionRequest.requestKind = 9;
    action_->actionFlags = node == 3138 ? kActRequestNode3138 : kActRequestNode3040;
    action_->actionFlags |= kActStartCleared;
    action_->Decide(false);
    EXPECT_EQ(action_->GetNodeId(), node);
    EXPECT_FLOAT_EQ(action_->nodeTimers[4], 0.0f);
    EXPECT_EQ(action_->chainCount, 0u);
    EXPECT_EQ(action_->previousNode, nullptr);
    EXPECT_EQ(action_->actionRequest.requestKind, -1);
    EXPECT_EQ(action_->actionRequest.tableMotionPacks[5], nullptr) << "the packs are not read again";
    EXPECT_EQ(action_->actionFlags & kActStartCleared, 0u);
  }
}

TEST_F(MotNodeFrameStepsTest, TheMountNodeFollowsTheMountsKind) {
  graph_.Node(0, 0).Node(0, 10).Node(0, 37).Node(5, 3134).Node(5, 3062);
  // The mount is looked up by its slot, 1300, and its kind 44 selects node 3134. The mount itself
  // also gets status bit 0x20000, so the request changes two actors.
  ActionTestActor* object = Place(44, 1300);
  ASSERT_NE(object, nullptr);
  actor_->behaviour.mountTarget = 1300;
  Start(10);
  action_->actionFlags = kActRequestRecovery;
  action_->Decide(false);
  EXPECT_EQ(action_->GetNodeId(), 3134);
  EXPECT_NE(object->status.FirstFlags() & 0x20000, 0u) << "the mount is told of its link";

  actor_->behaviour.mountTarget = -1;
  Start(10);
  action_->actionFlags = kActRequestRecovery;
  action_->Decide(false);
  EXPECT_EQ(action_->GetNodeId(), 37) << "no mount: the plain mount node";
}

// ------------------------------------------------------------ the finish step

TEST_F(MotNodeFrameStepsTest, AdvanceMotionStepsTheClipAndKeepsTheTimes) {
  graph_.Node(0, 0).Node(0, 10, NodeAttributes(0, 0, 0, 3));
  Start(10);
  FrameScriptedMotion motion;
  motion.ends = true;
  motion.frame = 12.5f;
  action_->frameStep = 2.0f;
  // One below the cap. The step of 2.0 would give 2160001, and the total must stop at 2160000; the
  // second call below checks that it stays there.
  action_->totalTime = 2159999.0f;
  action_->flagWord = 0xFFFF;
  // Sets the bits that last a single frame. After the step the flags must equal the motion-ended
  // request exactly, so a bit that is not cleared, or one set in addition, fails the comparison.
  action_->actionFlags = 0x4000 | 0x80000 | 0x80 | (uint64_t{0x20000} << 32) | 0x40 | 0x2000 | 0x8000 |
                         (uint64_t{0x4000000} << 32) | (uint64_t{0x8000} << 32);
  // Controller 5 is started with time left on it, so finding it inactive afterwards shows that the
  // motion step stops it and that it did not simply run out.
  action_->RateController(5)->Start(10.0f, 2.0f, nullptr);
  action_->AdvanceMotion(&motion);
  EXPECT_EQ(motion.steps, (std::vector<float>{2.0f}));
  EXPECT_FLOAT_EQ(action_->actionTime, 12.5f);
  EXPECT_FLOAT_EQ(action_->totalTime, 2160000.0f) << "held at the cap";
  EXPECT_EQ(action_->flagWord, 0xFF06);
  EXPECT_EQ(action_->actionFlags, kActNodeMotionEnded) << "every frame bit cleared, the end request set";
  EXPECT_FALSE(action_->RateController(5)->IsActive());
  ASSERT_EQ(actor_->status.frameTimes.size(), 1u);
  EXPECT_FLOAT_EQ(actor_->status.frameTimes[0].step, 2.0f);
  EXPECT_TRUE(actor_->status.frameTimes[0].class3);

  // The clip goes on and is cross-fading, which is the one condition here that keeps bit 0x4000
  // alive past the frame.
  motion.ends = false;
  motion.crossFading = true;
  action_->actionFlags = 0x4000;
  action_->AdvanceMotion(&motion);
  EXPECT_EQ(action_->actionFlags, 0x4000u) << "the blend bit lasts while the motion cross-fades";
  EXPECT_FLOAT_EQ(action_->totalTime, 2160000.0f);
}

TEST_F(MotNodeFrameStepsTest, AFrozenHitStopHoldsItsPoseFrame) {
  graph_.Node(0, 0).Node(0, 10);
  Start(10);
  FrameScriptedMotion motion;
  const struct {
    int32_t code;
    // With a step of 0 and this flag set, the pose depends on the state code: 71 holds frame 18,
    // 81 holds frame 74, and another code such as 5 holds frame 85. The frame is set directly and
    // the clip is not stepped.
    float frame;
  } cases[] = {{71, 18.0f}, {81, 74.0f}, {5, 85.0f}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.code);
    motion.frames.clear();
    motion.steps.clear();
    actor_->status.stateCode = c.code;
    action_->frameStep = 0.0f;
    action_->actionFlags = uint64_t{0x100} << 32;
    action_->AdvanceMotion(&motion);
    EXPECT_EQ(motion.frames, (std::vector<float>{c.frame}));
    EXPECT_TRUE(motion.steps.empty());
  }
  motion.frames.clear();
  // With the hit-stop hold running, the pose frame is not set either. Both lists stay empty and
  // the clip rests where it was.
  action_->nodeTimers[1] = 3.0f;
  action_->actionFlags = uint64_t{0x100} << 32;
  action_->AdvanceMotion(&motion);
  EXPECT_TRUE(motion.frames.empty()) << "a hit-stop hold keeps the frame it has";
  EXPECT_TRUE(motion.steps.empty());
}

TEST_F(MotNodeFrameStepsTest, TheGuardOverlayStartsAndEnds) {
  graph_.Node(0, 0).Node(0, 10, NodeAttributes(0, 0x4000)).Node(0, 11);
  Start(10);
  FrameScriptedMotion motion;
  // The overlay takes over the clip's frame as its timer, so entering the guarding node at frame 6
  // starts it at 6.0 and not at 0.
  motion.frame = 6.0f;
  action_->AdvanceMotion(&motion);
  EXPECT_NE(actor_->status.SecondFlags() & 0x2000000, 0u);
  EXPECT_FLOAT_EQ(action_->actionRequest.stateTimer, 6.0f);

  // Under word B bit 24 the overlay runs out by its own length.
  actor_->status.SetFlags(0, 0x1000000);
  // The length is compared before the step is added. The timer goes from 6 to 7 and then to 8,
  // already past 7.5, and the overlay still shows; the third call finds 8 beyond the length,
  // removes it and sets the timer to -1.
  motion.secondLength = 7.5f;
  action_->frameStep = 1.0f;
  action_->AdvanceMotion(&motion);
  EXPECT_FLOAT_EQ(action_->actionRequest.stateTimer, 7.0f);
  action_->AdvanceMotion(&motion);
  EXPECT_FLOAT_EQ(action_->actionRequest.stateTimer, 8.0f);
  EXPECT_TRUE(motion.secondMotions.empty());
  action_->AdvanceMotion(&motion);
  EXPECT_EQ(actor_->status.SecondFlags() & 0x2000000, 0u);
  EXPECT_FLOAT_EQ(action_->actionRequest.stateTimer, -1.0f);
  EXPECT_EQ(motion.secondMotions, (std::vector<const ActorMotionData*>{nullptr}));

  // Leaving the guarding node ends it at once.
  actor_->status.ClearFlags(0, 0x1000000);
  // Starts the overlay again in node 10, so that leaving for node 11 has something to end. That is
  // the second null motion counted below.
  action_->AdvanceMotion(&motion);
  action_->EnterNode(11);
  action_->AdvanceMotion(&motion);
  EXPECT_EQ(actor_->status.SecondFlags() & 0x2000000, 0u);
  EXPECT_EQ(motion.secondMotions.size(), 2u);
}

TEST_F(MotNodeFrameStepsTest, TheGuardReleaseLastsFourTicks) {
  graph_.Node(0, 0).Node(0, 10);
  Start(10);
  FrameScriptedMotion motion;
  // The timer grows by the step: 1.5, then 3.0, and the release is still on. The third call would
  // reach 4.5, past the four ticks, so the flag goes and the timer returns to 0.
  action_->actionRequest.stateTimer = 0.0f;
  action_->frameStep = 1.5f;
  action_->actionFlags = kActGuardRelease;
  action_->AdvanceMotion(&motion);
  action_->AdvanceMotion(&motion);
  EXPECT_NE(action_->actionFlags & kActGuardRelease, 0u);
  EXPECT_FLOAT_EQ(action_->actionRequest.stateTimer, 3.0f);
  action_->AdvanceMotion(&motion);
  EXPECT_EQ(action_->actionFlags & kActGuardRelease, 0u);
  EXPECT_FLOAT_EQ(action_->actionRequest.stateTimer, 0.0f);
}

TEST_F(MotNodeFrameStepsTest, TheHeightOffsetNeedsADrawnModelInAClimbNode) {
  graph_.Node(0, 0).Node(0, 10, NodeAttributes(0x2000)).Node(0, 11);
  Start(10);
  FrameScriptedMotion motion;
  // The offset is the model node's height above the actor, 150 - 40 = 110. It falls back to 0 when
  // the model is not drawn or the node lacks the 0x2000 attribute; the two are tested one after
  // the other.
  actor_->model.loaded = true;
  actor_->model.drawRequested = true;
  actor_->model.ownMatrix = true;
  actor_->model.nodeHeight = 150.0f;
  actor_->position.Position.y = 40.0f;
  action_->AdvanceMotion(&motion);
  EXPECT_FLOAT_EQ(action_->heightOffset, 110.0f);
  actor_->model.drawRequested = false;
  action_->AdvanceMotion(&motion);
  EXPECT_FLOAT_EQ(action_->heightOffset, 0.0f);
  actor_->model.drawRequested = true;
  action_->EnterNode(11);
  action_->AdvanceMotion(&motion);
  EXPECT_FLOAT_EQ(action_->heightOffset, 0.0f);
}

TEST_F(MotNodeFrameStepsTest, TheRushMarkEndsOnceTheActorStops) {
  graph_.Node(0, 0).Node(0, 10, NodeAttributes(0, 0, 0x100));
  Start(10);
  FrameScriptedMotion motion;
  // Movement is the distance from PreviousPosition, which stays put between the two calls. The
  // actor is first 25 away and then 25 - 10 = 15, so the limit for keeping the mark lies between
  // these two.
  actor_->position.PreviousPosition = actor_->position.Position;
  actor_->position.Position.x += 25.0f;
  action_->actionFlags = uint64_t{0x200} << 32;
  action_->AdvanceMotion(&motion);
  EXPECT_NE(action_->actionFlags & (uint64_t{0x200} << 32), 0u) << "moved 25";
  actor_->position.Position.x -= 10.0f;
  action_->AdvanceMotion(&motion);
  EXPECT_EQ(action_->actionFlags & (uint64_t{0x200} << 32), 0u) << "moved 15";
}

// ------------------------------------------------------------ the frame start

TEST_F(MotNodeFrameStepsTest, ParkingHidesTheActorAndListsIt) {
  graph_.Node(0, 0).Node(0, 10);
  Start(10);
  actor_->status.passLane = 3;
  // Bit 0x1 asks for parking. BeginStep consumes it, hides the actor, clears its node and node
  // tables and lists it in the parked bucket of its pass lane, here 3. It returns false because
  // the actor takes no further part in the frame.
  manager_->holdFlags[5] = 0x1;
  FrameScriptedMotion motion;
  EXPECT_FALSE(action_->BeginStep());
  EXPECT_EQ(manager_->holdFlags[5], 0);
  EXPECT_EQ(actor_->status.FirstFlags() & 0x1D680, 0x1D680u);
  EXPECT_EQ(action_->currentNode, nullptr);
  EXPECT_EQ(action_->nodeTables[0], nullptr);
  EXPECT_FLOAT_EQ(action_->previousNodeTime, -1.0f);
  ASSERT_EQ(manager_->bucketLists.parked.counts[3], 1);
  // The low half of the entry is the actor's slot, 5, and 0xFF stands above it.
  EXPECT_EQ(manager_->bucketLists.parked.entries[3][0], 0x00FF0005u);

  // The request is consumed again although the actor is already hidden. Without a second entry in
  // the list, the parking is handled once per actor.
  manager_->holdFlags[5] = 0x1;
  action_->BeginStep();
  EXPECT_EQ(manager_->bucketLists.parked.counts[3], 1) << "a hidden actor is not parked twice";
  EXPECT_EQ(manager_->holdFlags[5], 0);
}

TEST_F(MotNodeFrameStepsTest, AParkedActorIsShownAtTheFirstFrameOfASecond) {
  ASSERT_TRUE(SetCurrentFrameRate(1));
  graph_.Node(0, 0).Node(0, 10);
  Start(10);
  // Puts the actor in the parked state directly, with the same bits that parking sets, and with no
  // hold request left to keep it there.
  actor_->status.SetFlags(0x1D680, 0);
  // At one tick per frame a second is 60 frames: 61 is one past the start of a second, while 120
  // falls on one.
  GetGameModeState()->frameCounter.store(61);
  action_->BeginStep();
  EXPECT_NE(actor_->status.FirstFlags() & kStatusHidden, 0u) << "not the first frame of a second";
  GetGameModeState()->frameCounter.store(120);
  action_->BeginStep();
  // Showing takes two steps. BeginStep clears only 0x18200 of the parked bits and leaves 0x5480,
  // marking the action with 0x200000; the next AdvanceMotion sees that mark, clears the rest and
  // asks for the restart.
  EXPECT_EQ(actor_->status.FirstFlags() & 0x18200, 0u);
  EXPECT_EQ(actor_->status.FirstFlags() & 0x5480, 0x5480u) << "the rest waits for AfterUnpark";
  EXPECT_NE(action_->actionFlags & 0x200000, 0u);

  FrameScriptedMotion motion;
  action_->AdvanceMotion(&motion);
  EXPECT_EQ(actor_->status.FirstFlags() & 0x1D680, 0u);
  EXPECT_EQ(action_->actionFlags & 0x200000, 0u);
  EXPECT_NE(action_->actionFlags & kActRequestRestart, 0u) << "the action restarts";
}

TEST_F(MotNodeFrameStepsTest, AfterUnparkFreezesForALoadingEventAndEndsTheEventMark) {
  graph_.Node(0, 0).Node(0, 10);
  Start(10);
  FrameScriptedMotion motion;
  // One of the two game mode bits is not enough to freeze. The mark 0x200000 is set again before
  // each call, as the step that handles it also uses it up.
  GetGameModeState()->flagsA.store(0x800000);
  action_->actionFlags = 0x200000;
  action_->AdvanceMotion(&motion);
  EXPECT_EQ(actor_->status.FirstFlags() & 0xD480, 0u) << "both game-mode bits are needed";
  GetGameModeState()->flagsA.store(0x800000 | 0x100000);
  action_->actionFlags = 0x200000;
  action_->AdvanceMotion(&motion);
  EXPECT_EQ(actor_->status.FirstFlags() & 0xD480, 0xD480u);

  // This mark outlives the step for as long as kStatusEventControl is set on the actor. Clearing
  // that status bit is what lets the next step drop it.
  action_->actionFlags = 0x400000;
  action_->AdvanceMotion(&motion);
  EXPECT_NE(action_->actionFlags & 0x400000, 0u) << "held while the event controls the actor";
  actor_->status.ClearFlags(kStatusEventControl, 0);
  action_->AdvanceMotion(&motion);
  EXPECT_EQ(action_->actionFlags & 0x400000, 0u);
}

TEST_F(MotNodeFrameStepsTest, TheFinishStepHandsTheNodeToTheStatus) {
  graph_.Node(0, 0).Node(0, 10, NodeAttributes(0x400, 0x4000 | 0x400000)).Node(0, 11, NodeAttributes(0, 0x400000));
  Start(10);
  FrameScriptedMotion motion;
  actor_->status.awake = true;
  action_->frameStep = 1.5f;
  // The same two bits are checked in both nodes. Guarding node 10 leaves them on, and node 11,
  // without the 0x4000 attribute, drops them in its first step.
  action_->actionFlags = uint64_t{0x80 | 0x100} << 32;
  action_->AdvanceMotion(&motion);
  ASSERT_EQ(actor_->status.frameTimes.size(), 1u);
  const AnswerStatus::FrameTime& first = actor_->status.frameTimes[0];
  EXPECT_FLOAT_EQ(first.step, 1.5f);
  EXPECT_FALSE(first.class3);
  EXPECT_TRUE(first.airborne);
  EXPECT_TRUE(first.guarding);
  EXPECT_TRUE(first.bonus);
  EXPECT_EQ(action_->actionFlags & (uint64_t{0x80 | 0x100} << 32), uint64_t{0x80 | 0x100} << 32)
      << "kept in a guarding node";
  action_->EnterNode(11);
  // Node 11 has the bonus attribute just as node 10 does, so the missing bonus comes from the
  // actor no longer being awake.
  actor_->status.awake = false;
  action_->AdvanceMotion(&motion);
  EXPECT_FALSE(actor_->status.frameTimes[1].bonus) << "the side bonus is needed";
  EXPECT_EQ(action_->actionFlags & (uint64_t{0x80 | 0x100} << 32), 0u) << "dropped outside one";
}

TEST_F(MotNodeFrameStepsTest, AnotherOwnersMarkDoesNotKeepTheActorParked) {
  ASSERT_TRUE(SetCurrentFrameRate(1));
  graph_.Node(0, 0).Node(0, 10);
  Start(10);
  actor_->status.SetFlags(0x1D680, 0);
  // The frame counter is 0 from SetUp, which counts as the first frame of a second. A foreign hold
  // bit must neither delay the showing nor be cleared by it.
  manager_->holdFlags[5] = 0x40;
  action_->BeginStep();
  EXPECT_EQ(actor_->status.FirstFlags() & kStatusHidden, 0u);
  EXPECT_EQ(manager_->holdFlags[5], 0x40) << "left for its owner";
}

TEST_F(MotNodeFrameStepsTest, TheUnparkTickComesOncePerSecond) {
  // Counters 0 and 120 give a tick at both rates, and the values around the start and end of a
  // second give none.
  const struct {
    int32_t ticks;
    uint32_t counter;
    bool tick;
  } cases[] = {{1, 0, true}, {1, 1, false}, {1, 59, false}, {1, 60, true},
               {2, 0, true}, {2, 2, false}, {2, 58, false}, {2, 120, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.ticks << " ticks at " << c.counter);
    ASSERT_TRUE(SetCurrentFrameRate(c.ticks));
    GetGameModeState()->frameCounter.store(c.counter);
    EXPECT_EQ(IsUnparkTick(), c.tick);
  }
  // Frame 7 is no unpark tick by its counter, so the answer depends on the flags alone: 0x1000 by
  // itself changes nothing, together with 0x20 it makes this frame a tick.
  GetGameModeState()->frameCounter.store(7);
  GetGameModeState()->flagsA.store(0x1000);
  EXPECT_FALSE(IsUnparkTick());
  GetGameModeState()->flagsA.store(0x1000 | 0x20);
  EXPECT_TRUE(IsUnparkTick()) << "the loading mode shows actors at once";
  // The two-tick cases ran last, so the rate is put back to 1 for whatever runs after this test.
  ASSERT_TRUE(SetCurrentFrameRate(1));
}

TEST_F(MotNodeFrameStepsTest, FreezeAndReleaseFollowTheResources) {
  ASSERT_TRUE(AllocateCharacterTable());
  graph_.Node(0, 0).Node(0, 10);
  Start(10);
  actor_->status.passLane = 1;
  action_->heldObject = &graph_;
  action_->actionRequest.targetKind = 3;
  // Bit 0x10 freezes. It sets 0xD480, the parking mask without 0x10200, and lists the actor in the
  // frozen bucket of lane 1. What the actor holds and targets is let go as well.
  manager_->holdFlags[5] = 0x10;
  EXPECT_FALSE(action_->BeginStep());
  EXPECT_EQ(actor_->status.FirstFlags() & 0xD480, 0xD480u);
  EXPECT_EQ(manager_->bucketLists.frozen.counts[1], 1);
  EXPECT_EQ(action_->heldObject, nullptr);
  EXPECT_EQ(action_->actionRequest.targetKind, 0);

  // A guard character without a loader has no resources: parked again.
  actor_->status.charaId = 2300;
  // Bit 0x20 releases, and the outcome depends on the character's resources. Here they are absent,
  // so the actor is parked with the full 0x1D680 and BeginStep returns false.
  manager_->holdFlags[5] = 0x20;
  EXPECT_FALSE(action_->BeginStep());
  EXPECT_EQ(actor_->status.FirstFlags() & 0x1D680, 0x1D680u);
  EXPECT_EQ(manager_->holdFlags[5], 0);

  // A character needing no resources shows again.
  actor_->status.charaId = -1;
  manager_->holdFlags[5] = 0x20;
  // The one release that returns true: the actor was hidden by the step before and needs no
  // resources, so it is shown and marked for the second half of the unparking.
  EXPECT_TRUE(action_->BeginStep());
  EXPECT_EQ(actor_->status.FirstFlags() & 0x18200, 0u);
  EXPECT_NE(action_->actionFlags & 0x200000, 0u);

  manager_->holdFlags[5] = 0x20;
  EXPECT_FALSE(action_->BeginStep()) << "present, but the actor is not hidden";
  ReleaseCharacterTable();
}

TEST_F(MotNodeFrameStepsTest, AReloadStartsOnTheTablesAgain) {
  graph_.Node(0, 0).Node(0, 10);
  Start(10);
  action_->chainCount = 3;
  // Bit 0x4 asks for a reload. It is consumed at once and the node state starts from nothing, so
  // the chain of 3 is gone and the tables stay null after this step.
  manager_->holdFlags[5] = 0x4;
  action_->BeginStep();
  EXPECT_EQ(manager_->holdFlags[5], 0);
  EXPECT_EQ(action_->chainCount, 0u);
  EXPECT_EQ(action_->nodeTables[0], nullptr) << "the loading of the tables is their own step's";
}

TEST_F(MotNodeFrameStepsTest, BucketListsDropWhatDoesNotFit) {
  ActorBucketList list{};
  // Fills bucket 4 to the brim; the next entry must be refused with the count unchanged. Bucket 5
  // and bucket -1 lie just outside the valid range, and a null list is refused as well.
  for (int32_t i = 0; i < kBucketListCapacity; ++i) ASSERT_TRUE(QueueBucketEntry(&list, 4, ActorBucketEntry(i)));
  EXPECT_FALSE(QueueBucketEntry(&list, 4, ActorBucketEntry(1)));
  EXPECT_EQ(list.counts[4], kBucketListCapacity);
  EXPECT_FALSE(QueueBucketEntry(&list, 5, 1u));
  EXPECT_FALSE(QueueBucketEntry(&list, -1, 1u));
  EXPECT_FALSE(QueueBucketEntry(nullptr, 0, 1u));
  EXPECT_EQ(list.counts[0], 0);
}

TEST_F(MotNodeFrameStepsTest, AnUnparkedOfficerCallsItsRiderlessMount) {
  graph_.Node(0, 0).Node(0, 10);
  Start(10);
  ActionTestActor* horse = Place(47, 200);
  ASSERT_NE(horse, nullptr);
  // The officer's mount is looked up through the service, and slot 200 holds a mount without a
  // rider. The unpark then asks for the mount request in place of the restart and tells the horse
  // who calls it.
  g_frameWorld.officerMount = 200;
  actor_->status.SetFlags(kStatusOfficer, 0);
  action_->actionFlags = 0x200000;
  FrameScriptedMotion motion;
  action_->AdvanceMotion(&motion);
  EXPECT_NE(action_->actionFlags & kActRequestRecovery, 0u);
  EXPECT_EQ(action_->actionFlags & kActRequestRestart, 0u);
  EXPECT_EQ(horse->behaviour.mountCalls, (std::vector<int32_t>{5})) << "SetMountTarget with the officer";

  // Nothing was placed in slot 1000. The flags are assigned anew below, so the restart bit can
  // only come from this second call.
  g_frameWorld.officerMount = 1000;
  action_->actionFlags = 0x200000;
  action_->AdvanceMotion(&motion);
  EXPECT_NE(action_->actionFlags & kActRequestRestart, 0u) << "no mount in range: a plain restart";
}

// ------------------------------------------------------------------- defeat

TEST_F(MotNodeFrameStepsTest, ADefeatedActorRestartsOrIsHandedToTheBattle) {
  // The three nodes cover the three outcomes for a dead actor: node 10 asks for node 3040, node 11
  // puts the actor on the watch list, and node 12 carries neither attribute and does nothing yet.
  graph_.Node(0, 0).Node(0, 10, NodeAttributes(0x1000, 0x100000)).Node(0, 11, NodeAttributes(0, 0x8)).Node(0, 12);
  Start(10);
  action_->AfterTime();
  EXPECT_EQ(action_->actionFlags, 0u) << "alive";

  actor_->status.SetFlags(kStatusDead, 0);
  action_->AfterTime();
  EXPECT_NE(action_->actionFlags & kActRequestNode3040, 0u);
  EXPECT_EQ(manager_->watchList.entries[0].load(), nullptr);

  action_->actionFlags = 0;
  action_->EnterNode(12);
  action_->AfterTime();
  EXPECT_EQ(action_->actionFlags & kActAllRequests, 0u) << "a node without the defeat marks waits";

  action_->EnterNode(11);
  action_->AfterTime();
  EXPECT_EQ(manager_->watchList.entries[0].load(), actor_) << "the defeat node ends it";

  // The slot is emptied so that the next two checks can tell a new entry from the old one. Both
  // stay in node 11, where the actor would otherwise be listed again.
  manager_->watchList.entries[0].store(nullptr);
  actor_->status.SetFlags(0, 0x8);
  action_->AfterTime();
  EXPECT_EQ(manager_->watchList.entries[0].load(), nullptr) << "word B bit 3 keeps it";

  actor_->status.ClearFlags(0, 0x8);
  actor_->status.SetFlags(0x1, 0);
  action_->AfterTime();
  EXPECT_EQ(manager_->watchList.entries[0].load(), nullptr) << "a player's actor is never handed over";
}

TEST_F(MotNodeFrameStepsTest, ADefeatedObjectStartsItsEffectAndSounds) {
  ActionTestActor* object = Place(43, 1300);
  ASSERT_NE(object, nullptr);
  object->status.SetFlags(kStatusDead, 0);
  object->status.modelId = 129;
  g_frameWorld.effectHandle = 42;
  object->action.AfterTime();
  // A started effect takes a slot with its handle and a timer of 120. The second defeat below gets
  // the 0x10000 answer, so slot 1 stays empty, while the sound is still played: 611 and 617 for
  // model 129, 615 for model 130.
  EXPECT_EQ(manager_->stageIds[0], 42);
  EXPECT_FLOAT_EQ(manager_->stageIdTimers[0], 120.0f);
  EXPECT_EQ(g_frameWorld.sounds, (std::vector<int32_t>{611, 617}));
  EXPECT_EQ(manager_->watchList.entries[0].load(), object);

  g_frameWorld.sounds.clear();
  g_frameWorld.effectHandle = 0x10000;
  object->status.modelId = 130;
  object->action.AfterTime();
  EXPECT_EQ(manager_->stageIds[1], kStageIdEmpty) << "an effect that did not start is not tracked";
  EXPECT_EQ(g_frameWorld.sounds, (std::vector<int32_t>{615}));
}

TEST_F(MotNodeFrameStepsTest, ObjectsDefeatedInEveryBucketAtOnceKeepEveryEffect) {
  // The five buckets step their actors at the same time; every bucket's
  // defeated objects take effect slots from the one table.
  constexpr int32_t kBuckets = 5;
  // The test gives every slot exactly one object, so it relies on the slot count being a multiple
  // of five. A remainder would leave objects that no thread steps.
  constexpr int32_t kPerBucket = kStageIdCount / kBuckets;
  // Static because the hook captures nothing, and atomic because five threads call it at once.
  // Each call returns a different handle, so two objects writing the same slot would lose one of
  // them.
  static std::atomic<int32_t> nextHandle{0};
  nextHandle.store(100);
  services_->startObjectDefeatEffect = [](int32_t, const hxgl::S_VECTOR4*, float, float) {
    return nextHandle.fetch_add(1);
  };
  std::vector<ActionTestActor*> objects;
  for (int32_t i = 0; i < kStageIdCount; ++i) {
    ActionTestActor* object = Place(43, 1300 + i);
    ASSERT_NE(object, nullptr);
    object->status.SetFlags(kStatusDead, 0);
    object->status.passLane = i / kPerBucket;
    objects.push_back(object);
  }
  // A start gate: each thread counts itself in and spins until all five have arrived. Without it
  // the first thread could finish before the last one starts, and the calls would not overlap.
  std::atomic<int32_t> waiting{kBuckets};
  std::vector<std::thread> buckets;
  for (int32_t b = 0; b < kBuckets; ++b) {
    buckets.emplace_back([&, b] {
      waiting.fetch_sub(1);
      while (waiting.load() > 0) {
      }
      // A thread steps only its own block of objects, so the effect table is what the threads
      // compete for, not the actors.
      for (int32_t i = 0; i < kPerBucket; ++i) objects[b * kPerBucket + i]->action.AfterTime();
    });
  }
  for (std::thread& bucket : buckets) bucket.join();
  std::set<int32_t> kept;
  for (int32_t i = 0; i < kStageIdCount; ++i) {
    kept.insert(manager_->stageIds[i]);
    EXPECT_FLOAT_EQ(manager_->stageIdTimers[i], 120.0f);
  }
  // Distinct handles alone are not enough: one empty slot among otherwise different handles would
  // still give the full count. The check for the empty marker below closes that gap.
  EXPECT_EQ(kept.size(), static_cast<size_t>(kStageIdCount)) << "no slot was taken twice";
  EXPECT_EQ(kept.count(kStageIdEmpty), 0u);
}

// ------------------------------------------------------------ the small steps

TEST_F(MotNodeFrameStepsTest, EventThinkClearsTheEventBits) {
  // Starting with all bits set checks both directions: the listed bits must go and every other bit
  // must stay.
  action_->actionFlags = ~uint64_t{0};
  action_->EventThink();
  const uint64_t cleared = 0x80 | (uint64_t{0x200 | 0x20000 | 0x400000 | 0x1000000 | 0x8000000 | 0x10000000} << 32);
  EXPECT_EQ(action_->actionFlags, ~cleared);
}

TEST_F(MotNodeFrameStepsTest, TheSkillBonusScalesTheLevel) {
  // A skill value of its own: without the table every bonus is 0 whatever
  // the level does.
  ASSERT_TRUE(AllocateWeaponSkillTable());
  GetWeaponSkillRecord(GetWeaponSkillTable(), 44)->words[0] = 20;
  EXPECT_FLOAT_EQ(GetSkillBonus(0), 0.0f) << "no weapon data";
  g_frameWorld.skillLevel = 4;
  // The bonus is level * value * 0.01, here 4 * 20 * 0.01 = 0.8. Given level 10 directly, the same
  // value yields 2.0.
  EXPECT_FLOAT_EQ(GetSkillBonus(1), 0.8f);
  EXPECT_FLOAT_EQ(GetSkillBonus(2), 0.0f) << "no such player";
  EXPECT_FLOAT_EQ(GetSkillBonusAtLevel(10), 2.0f);
  ReleaseWeaponSkillTable();
}

// The pair pool is sized when the manager is set up.
class MotNodePairEventsTest : public MotNodeFrameStepsTest {
 protected:
  void SetUp() override {
    // Has to be installed before the base SetUp runs; afterwards the pool would already have been
    // sized without this answer.
    services_->largestPairSize = []() -> uint32_t { return sizeof(FakePair); };
    MotNodeFrameStepsTest::SetUp();
  }
};

TEST_F(MotNodePairEventsTest, AGuardedRequestFromALiveActorRecordsThePairEvents) {
  ActionTestActor* requester = Place(0, 6);
  ASSERT_NE(requester, nullptr);
  ASSERT_NE(PlaceTestPair(manager_, actor_, requester, 4, 0), nullptr);
  graph_.Node(0, 0).Node(0, 20, NodeAttributes(0x40000 | 0x400)).Node(0, 21);
  graph_.Node(0, 10).Transition(FrameTo(20, kTransitionNeverPerFrame));
  const int32_t handle = static_cast<int32_t>(MakeActorHandle(requester));
  for (const bool alive : {false, true}) {
    SCOPED_TRACE(alive);
    Start(10);
    // Flipping one high bit gives a handle that no longer matches the requester. The node is
    // entered in both passes, but the pair event needs the live actor. The false pass comes first
    // because the list is not emptied between the two.
    action_->actionRequest.requestTarget = alive ? handle : handle ^ 0x01000000;
    action_->actionFlags = kActRequestPending;
    action_->Decide(false);
    EXPECT_EQ(action_->GetNodeId(), 20);
    EXPECT_EQ(manager_->bucketLists.pairEvents.counts[0], alive ? 1 : 0);
  }
}

// Plain rows 0..62 of the attack parameter table.
const uint8_t* const* FrameAttackRows() {
  // Static, since the table pointer is used after this function has returned. The rows are built
  // in the first call and shared by later ones.
  static std::vector<std::vector<uint8_t>> rows;
  static std::vector<const uint8_t*> pointers;
  if (rows.empty()) {
    for (int32_t i = 0; i < 63; ++i) rows.push_back(datawriters::BuildAttackRow(datawriters::AttackRowSpec{}));
    for (const std::vector<uint8_t>& row : rows) pointers.push_back(row.data());
  }
  return pointers.data();
}

// An actor entering the guarded node answers the requester with attack spawns. Row 0 is spawned in
// each case, row 62 only if the requester's node has the 0x4000 attribute. Its value is the skill
// bonus: 3 * 20 * 0.01 = 0.6 at the player's level, or 10 * 20 * 0.01 = 2.0 when added state 47
// replaces the level with 10.
TEST_F(MotNodePairEventsTest, AGuardedRequestOfAPlayerAnswersWithTheSkillBonus) {
  services_->shotTable = [](int32_t word, int32_t* rows) -> const void* {
    *rows = word == kAttackTableWord ? 63 : 0;
    return word == kAttackTableWord ? FrameAttackRows() : nullptr;
  };
  ASSERT_TRUE(AllocateWeaponSkillTable());
  GetWeaponSkillRecord(GetWeaponSkillTable(), 44)->words[0] = 20;
  g_frameWorld.skillLevel = 3;
  ActionTestActor* requester = Place(0, 6);
  ASSERT_NE(requester, nullptr);
  requester->status.SetFlags(0x1, 0);
  const MotNodeAttributes skilled = NodeAttributes(0x4000);
  graph_.Node(0, 0).Node(0, 20, NodeAttributes(0x40000 | 0x400)).Node(0, 21);
  graph_.Node(0, 10).Transition(FrameTo(20, kTransitionNeverPerFrame));
  const struct {
    const char* name;
    const MotNodeAttributes* object;
    bool kind47;
    std::vector<std::pair<int32_t, float>> attacks;
  } cases[] = {
      {"PlayersSkillLevel", &skilled, false, {{0, 0.0f}, {62, 3.0f * 20.0f * 0.01f}}},
      {"Kind47GivesLevelTen", &skilled, true, {{0, 0.0f}, {62, 10.0f * 20.0f * 0.01f}}},
      {"NoSkilledNodeNoBonus", nullptr, false, {{0, 0.0f}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The queue is read from index 0 and its count compared exactly, so each case has to start
    // with an empty one. Releasing the states likewise keeps kind 47 out of the case after it.
    manager_->objectSpawnCount = 0;
    ReleaseAllAddStates(&requester->action);
    if (c.kind47) ApplyAddState(&requester->action, 47, 60.0f);
    Start(10);
    action_->actionRequest.requestTarget = static_cast<int32_t>(MakeActorHandle(requester));
    action_->actionRequest.requestObject = c.object;
    action_->actionFlags = kActRequestPending;
    action_->Decide(false);
    ASSERT_EQ(manager_->objectSpawnCount, static_cast<int32_t>(c.attacks.size()));
    for (size_t i = 0; i < c.attacks.size(); ++i) {
      const ObjectSpawnRequest& request = manager_->objectSpawnQueue[i];
      EXPECT_EQ(request.actionPair[1], c.attacks[i].first);
      EXPECT_FLOAT_EQ(request.actionFloat, c.attacks[i].second);
      // The two handles are different actors: the guarding actor is the source of the attack, and
      // the requester is its owner.
      EXPECT_EQ(request.sourceHandle, MakeActorHandle(actor_));
      EXPECT_EQ(request.ownerHandle, MakeActorHandle(requester));
    }
  }
  ReleaseAllAddStates(&requester->action);
  ReleaseWeaponSkillTable();
}

TEST_F(MotNodePairEventsTest, PairEventsListThePartnersOfRequestPairs) {
  ActionTestActor* other = Place(0, 6);
  ActionTestActor* third = Place(0, 7);
  ASSERT_NE(other, nullptr);
  ASSERT_NE(third, nullptr);
  // Of the three pairs only this one counts. The second has kind 3, and the third has kind 4 but
  // does not include actor_, so a single entry must appear in lane 2.
  ASSERT_NE(PlaceTestPair(manager_, actor_, other, 4, 0), nullptr);
  ASSERT_NE(PlaceTestPair(manager_, actor_, third, 3, 0), nullptr);
  ASSERT_NE(PlaceTestPair(manager_, other, third, 4, 0), nullptr);
  actor_->status.passLane = 2;
  RecordPairEvents(actor_);
  ASSERT_EQ(manager_->bucketLists.pairEvents.counts[2], 1);
  // The pair's kind 4 sits above bit 16 and the partner's slot 6 below it. The actor's own slot is
  // not part of the entry.
  EXPECT_EQ(manager_->bucketLists.pairEvents.entries[2][0], 0x40006u);
}

TEST_F(MotNodePairEventsTest, ADefeatedMountsPairsEndBeforeItsSlotIsReleased) {
  // Its pairs must not outlive the mount's release: the rider's ride pair
  // would hold a mount that is back in its pool.
  ActionTestActor* mount = Place(47, 200);
  ActionTestActor* other = Place(0, 6);
  ASSERT_NE(mount, nullptr);
  ASSERT_NE(other, nullptr);
  ASSERT_NE(PlaceTestPair(manager_, actor_, mount, 6, 0), nullptr);
  CActPairBase* kept = PlaceTestPair(manager_, actor_, other, 4, 0);
  ASSERT_NE(kept, nullptr);
  // Dead and hidden together lead to the release. AfterTime only queues it: the mount goes to the
  // deferred deletions and its pairs to the removal requests of lane 3, while both still exist.
  mount->status.SetFlags(kStatusDead | kStatusHidden, 0);
  mount->status.passLane = 3;
  mount->action.AfterTime();
  ASSERT_EQ(manager_->deferredDeletions[0], mount);
  ASSERT_EQ(manager_->pairs.removalCounts[3], 1u) << "the request goes to the mount's own lane";
  EXPECT_EQ(manager_->pairs.removalRequests[3][0].actorIndex, 200);
  EXPECT_EQ(manager_->pairs.removalRequests[3][0].kind, 255) << "every kind of pair";

  // The frame's order: the pair step, then the deletions.
  StepPairLevel(0, &manager_->pairs);
  ProcessDeferredDeletions(manager_);
  EXPECT_EQ(manager_->actors[200], nullptr);
  // The mount's pair was placed first, so the unrelated pair now being at index 0, with nothing
  // behind it, shows that the list closes its gaps.
  EXPECT_EQ(manager_->pairs.allPairs[0], kept) << "only the mount's pair ended";
  EXPECT_EQ(manager_->pairs.allPairs[1], nullptr);
}

}  // namespace
