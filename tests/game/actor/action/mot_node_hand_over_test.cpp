// The motion-node action's hand-over: the timed transition and the
// node-entry resets of UpdateState; the clip, blend, loop, second motion
// and bone corrections of UpdateMotion; the part flags, IK goals,
// visibility and adjust weight of UpdateModel; the push priority, contact
// flags and frame bits of UpdateCollision; and the motion lookups they use.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdint>
#include <new>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "engine/core/math/math_constants.h"
#include "engine/core/memory/program_heap.h"
#include "game/actor/action/act_add_state.h"
#include "game/actor/action/act_module_action_mot_node.h"
#include "game/actor/action/mot_node_shared.h"
#include "game/actor/core/act_data.h"
#include "game/actor/core/actor_manager.h"
#include "game/actor/core/actor_queries.h"
#include "game/actor/core/actor_services.h"
#include "game/data/state/character_record.h"
#include "tests/game/actor/action/action_fixture.h"
#include "tests/support/action_fakes.h"
#include "tests/support/actor_fakes.h"
#include "tests/support/scoped_services.h"

namespace {

// The %g format drops trailing zeros and keeps six significant digits, so 13.0f becomes "13" and
// -1.0f becomes "-1". Expected strings that hold a computed float must go through this function
// too, or the rounding would differ.
std::string Num(float v) {
  char text[32];
  std::snprintf(text, sizeof text, "%g", static_cast<double>(v));
  return text;
}

// Names the test's motions by their address in a small table.
ActorMotionData g_motions[8];
// Compares addresses, not contents, since the table's entries carry no distinguishing data. A
// pointer from outside the table gives "?", which matches no expected string and so fails the test
// visibly.
std::string MotionName(const ActorMotionData* m) {
  if (m == nullptr) return "none";
  for (int32_t i = 0; i < 8; ++i) {
    if (m == &g_motions[i]) return "m" + std::to_string(i);
  }
  return "?";
}

// Writes each playback call as one line of text, so a test can compare the order and the arguments
// in a single vector comparison. The loop flag and the second motion are stored apart from
// `calls`, because UpdateMotion can set them in the same pass and they would otherwise clutter the
// playback lists.
class HandOverMotion : public CActModuleMotionBase {
 public:
  void PlayRange(const ActorMotionData* m, float from, float to) override {
    calls.push_back("PlayRange " + MotionName(m) + " " + Num(from) + " " + Num(to));
  }
  void CrossFadeTo(const ActorMotionData* m, float duration, float elapsed, float from, float to) override {
    calls.push_back("CrossFadeTo " + MotionName(m) + " " + Num(duration) + " " + Num(elapsed) + " " + Num(from) +
                    " " + Num(to));
  }
  void BlendInTo(const ActorMotionData* m, float from, float to) override {
    calls.push_back("BlendInTo " + MotionName(m) + " " + Num(from) + " " + Num(to));
  }
  void SetRootReferenceFrame(float f) override { calls.push_back("RootFrame " + Num(f)); }
  void SetModelFlag(bool on) override { loops = on; }
  void SetSecondMotion(const ActorMotionData* m, float weight, float frame) override {
    seconds.push_back(MotionName(m) + " " + Num(weight) + " " + Num(frame));
  }
  // Besides logging, the fake keeps kRootLock in `flags`, so a second UpdateMotion on the same
  // object finds the lock as the first one left it. The object test depends on this when it
  // expects a single "Unlock" after "Lock".
  void SetRootLock(bool on) override {
    calls.push_back(on ? "Lock" : "Unlock");
    if (on) flags |= kRootLock;
    else flags &= ~kRootLock;
  }
  bool IsCrossFading() override { return crossFading; }
  float GetBlendRatio() override { return blendRatio; }
  std::vector<std::string> calls;
  std::vector<std::string> seconds;
  bool loops = false;
  bool crossFading = false;
  float blendRatio = 0.0f;
};

// Keeps two views of the part flags: `parts` holds the state after all calls, `calls` the sequence
// that led there. Tests on the outcome read the set through TestPartFlag; tests on a refresh or an
// IK goal search the log.
class HandOverModel : public CActModuleModelBase {
 public:
  void SetPartFlag(int32_t f) override {
    parts.insert(f);
    calls.push_back("Set " + std::to_string(f));
  }
  void ClearPartFlag(int32_t f) override {
    parts.erase(f);
    calls.push_back("Clear " + std::to_string(f));
  }
  void ClearPartFlags() override {
    parts.clear();
    calls.push_back("ClearAll");
  }
  bool TestPartFlag(int32_t f) override { return parts.count(f) != 0; }
  void RequestRefresh() override { calls.push_back("Refresh"); }
  void SetHoldFlag(bool on) override { hold = on; }
  void SetFbIkParamA(const void* p) override { paramA = p; }
  void SetFbIkParamB(const void* p) override { paramB = p; }
  void SetFbIkGoal(const hxgl::S_VECTOR4* goal, const hxgl::S_VECTOR4* timing) override {
    calls.push_back("Goal " + Num(goal->x) + " " + Num(timing->x) + " " + Num(timing->y) + " " + Num(timing->z));
  }
  void SetFbIkEffector(int32_t kind, const hxgl::S_VECTOR4* target, const hxgl::S_VECTOR4* extra) override {
    calls.push_back("Effector " + std::to_string(kind) + " " + Num(target->x) + " " + Num(extra->x));
  }
  void SetOption11(bool on) override { option11 = on; }
  void LatchVisibility(bool a, bool b) override { calls.push_back(std::string("Latch ") + (a ? "1" : "0") + (b ? "1" : "0")); }
  void ClearVisibilityChanged() override { calls.push_back("Unlatch"); }
  void SetAdjustMotions(const void*, const void*) override { calls.push_back("Adjust"); }
  void ReplaceAdjustMotions(const void*, const void*) override { calls.push_back("ReplaceAdjust"); }
  void SetAdjustWeight(float w) override { weight = w; }
  void SetAdjustOption(bool on) override { adjustOption = on; }
  std::set<int32_t> parts;
  std::vector<std::string> calls;
  bool hold = false;
  const void* paramA = nullptr;
  const void* paramB = nullptr;
  bool option11 = false;
  // Starts at -1, a weight no case expects, so an UpdateModel that never sets the weight fails
  // even where 0 is wanted.
  float weight = -1.0f;
  bool adjustOption = false;
};

class HandOverCollision : public CActModuleCollisionBase {
 public:
  void SetPushPriority(uint32_t m) override { priority = m; }
  uint32_t priority = 0;
};

class HandOverInput : public RecordingInput {
 public:
  void LatchHeldButtons() override { calls.push_back("Latch"); }
  void ResetMashCount() override { calls.push_back("ResetMash"); }
  bool IsViewRelative() override { return lockedOn; }
  bool lockedOn = false;
};

class HandOverPosition : public FakePosition {
 public:
  float GetSlopeAlongFacing() override { return slope; }
  float slope = 0.0f;
};

class HandOverBehavior : public RecordingBehavior {
 public:
  // Gives each index its own angle, so a bone turned by the wrong value shows up: 3 is the yaw
  // (0.8), 2 the pitch (0.4), 10 the wheels' turn (1.0), and 2.0 marks an index no test expects.
  float GetTurnValue(int32_t which) override { return which == 2 ? 0.4f : which == 3 ? 0.8f : which == 10 ? 1.0f : 2.0f; }
};

using HandOverActor = CActDataTmpl<ChosenConditionAction, HandOverCollision, HandOverInput, HandOverModel,
                                   HandOverMotion, HandOverPosition, FakeEffect, HandOverBehavior, AnswerStatus>;

// What the registry and the camera answer in one test.
struct Registry {
  int32_t setRow = -1;
  // The initialiser sets only the first element to -1, the end mark of a row; the other fifteen
  // are 0. The default row is therefore empty.
  int16_t boneRow[16] = {-1};
  bool hasBoneRow = false;
  uint8_t holdEntry[12] = {};
  int32_t viewTarget = -1;
};
Registry g_registry;

class MotNodeHandOverTest : public BasicActionTest<HandOverActor> {
 protected:
  void SetUp() override {
    // The registry is a global that the service lambdas below read at call time, so answers set by
    // an earlier test would leak into this one without the reset. Tests may change its fields at
    // any point after SetUp and the next lookup sees them.
    g_registry = Registry{};
    BasicActionTest<HandOverActor>::SetUp();
    // Indices 0 to 7 answer the motion of the same number. 17 answers motion 5, which lets the
    // lookup test tell a computed index from a plain one, and everything else answers null.
    services_->registryMotion = [](int32_t i) -> const ActorMotionData* {
      return i >= 0 && i < 8 ? &g_motions[i] : (i == 17 ? &g_motions[5] : nullptr);
    };
    services_->defaultMotion = []() -> const ActorMotionData* { return &g_motions[7]; };
    services_->motionSetRow = [](int32_t) { return g_registry.setRow; };
    services_->motionTableEntry = [](int32_t e) -> const ActorMotionData* { return e >= 0 && e < 8 ? &g_motions[e] : nullptr; };
    // The band itself picks the motion, so the name of an overlay clip in a result tells which
    // band was asked for.
    services_->overlayMotion = [](int32_t, int32_t band) -> const ActorMotionData* { return &g_motions[band]; };
    services_->objectBoneTurnRow = [](int32_t, int16_t out[16]) {
      for (int32_t i = 0; i < 16; ++i) out[i] = g_registry.boneRow[i];
      return g_registry.hasBoneRow;
    };
    services_->weaponHoldEntry = [](int32_t, uint8_t out[12]) {
      for (int32_t i = 0; i < 12; ++i) out[i] = g_registry.holdEntry[i];
      return true;
    };
    services_->hasViewModule = [](int32_t view) { return view == 1; };
    services_->viewTargetId = [](int32_t) { return g_registry.viewTarget; };
    // Index 5 matters later: the collision test looks for this actor as bit 5 of the first word of
    // frameActorBits.
    actor_ = Place(0, 5);
    ASSERT_NE(actor_, nullptr);
    action_ = &actor_->action;
    action_->Setup();
  }

  // Puts the action into node `id` of the installed graph, entered this frame.
  void Enter(int32_t id) { EnterIn(&graph_, id); }
  // A graph of the test's own; the nodes of an earlier one are forgotten.
  void EnterIn(NodeGraphBuilder* graph, int32_t id) { EnterInAction(action_, id, graph); }
  // Puts another actor's action into node `id` of the graph.
  void EnterInAction(ChosenConditionAction* action, int32_t id, NodeGraphBuilder* graph = nullptr) {
    // Both node pointers are dropped before the new graph goes in. Tests that build a graph inside
    // their loop destroy it at the end of each pass, so the old pointers would dangle by the time
    // EnterNode runs.
    action->currentNode = nullptr;
    action->previousNode = nullptr;
    (graph != nullptr ? graph : &graph_)->Install(action);
    action->EnterNode(id);
    // These fields are written after EnterNode so that they replace whatever it left: every test
    // starts on the entry frame, at time 0, with a step of one tick and no transition. Tests of
    // later frames clear actionFlags themselves.
    action->actionFlags = kActNodeEntered;
    action->actionTime = 0.0f;
    action->frameStep = 1.0f;
    action->transition = nullptr;
  }

  // Searches the tables now installed in action_, so it must be called after a graph has been
  // entered. The record comes back const; tests that fill in a clip or layers cast that away.
  const MotNodeRecord* NodeOf(int32_t id) { return FindNode(-1, action_->nodeTables, id, nullptr); }

  HandOverActor* actor_ = nullptr;
  ChosenConditionAction* action_ = nullptr;
  NodeGraphBuilder graph_;
};

// ------------------------------------------------------------------- the state

TEST_F(MotNodeHandOverTest, TimedTransitionFiresInTheFrameItsWindowEndFallsIn) {
  // The window is half open, so consecutive frames that meet end to end fire a transition once.
  // With an end of 10, the frame from 9 to 10 fails 10 < 10, and the frame from 10 to 11 passes 10
  // <= 10 < 11. With a step of 2, the frame from 8 to 10 catches an end of 9 that no frame starts
  // on.
  struct Case {
    float t, step;
    int16_t windowEnd;
    bool suspended;
    bool fires;
  } const cases[] = {
      {10.0f, 1.0f, 10, false, true},    // t <= w < t + dt
      {9.5f, 1.0f, 10, false, true},
      {9.0f, 1.0f, 10, false, false},    // w is the next frame's
      {10.5f, 1.0f, 10, false, false},   // passed
      {8.0f, 2.0f, 9, false, true},      // a 30 fps frame covers two ticks
      {10.0f, 1.0f, 10, true, false},    // decisions suspended
      {100.0f, 1.0f, -1, false, false},  // 0xFFFF read unsigned lies far ahead
  };
  graph_.Node(0, 0, NodeAttributes(0));
  Enter(0);
  for (const Case& c : cases) {
    MotNodeTransition pending;
    pending.windowEnd = c.windowEnd;
    action_->pendingTransition = &pending;
    // Assigning the whole word also removes the fire bit a previous case may have left, so each
    // result belongs to its own case.
    action_->actionFlags = kActTimedTransitionPending | (c.suspended ? kActDecisionsSuspended : 0);
    action_->actionTime = c.t;
    action_->frameStep = c.step;
    action_->UpdateState(false);
    EXPECT_EQ((action_->actionFlags & kActFireTimedTransition) != 0, c.fires) << c.t << " " << c.windowEnd;
    // The pending transition is a local of this pass, so the action must let go of it before it
    // leaves scope.
    action_->pendingTransition = nullptr;
  }
}

TEST_F(MotNodeHandOverTest, StateClearsItsFrameBitsAndResetsTheInputOnlyOnEntry) {
  graph_.Node(0, 0, NodeAttributes(0));
  Enter(0);
  action_->actionFlags = kActNodeEntered | kActStartCleared | kActRestartPending;
  action_->UpdateState(false);
  EXPECT_EQ(action_->actionFlags & (kActStartCleared | kActRestartPending), 0u);
  EXPECT_EQ(actor_->input.calls, (std::vector<std::string>{"Latch", "ResetMash"}));
  // The log is emptied between the two updates, so the second check sees only what a frame without
  // kActNodeEntered does to the input.
  actor_->input.calls.clear();
  action_->actionFlags = 0;
  action_->UpdateState(false);
  EXPECT_TRUE(actor_->input.calls.empty());
}

// ------------------------------------------------------------------ the motion

TEST_F(MotNodeHandOverTest, EntryPlaysOrBlendsTheClipByTheTransitionsBlendKind) {
  // The expected strings trace where each number comes from. Without a blend the clip starts at
  // the action time, 4. The cross-fade first puts the previous clip back at 12, then fades to the
  // new one over 8 frames from base time 3. The blend-in runs from 3 to 3 + 10 = 13, or with the
  // low bit set one blend length later, from 13 to 23.
  struct Case {
    const char* name;
    int32_t blendKind;  // -1: no transition
    uint8_t blendFrames;
    bool lowBit19;
    std::vector<std::string> calls;
    bool turnPair;
  } const cases[] = {
      {"no transition", -1, 0, false, {"PlayRange m2 4 -1"}, false},
      {"cross-fade", 1, 8, false, {"PlayRange m1 12 -1", "CrossFadeTo m2 8 1 3 -1"}, true},
      {"blend-in from the base", 3, 10, false, {"BlendInTo m2 3 13", "RootFrame 12"}, true},
      {"blend-in past the blend", 3, 10, true, {"BlendInTo m2 13 23", "RootFrame 12"}, true},
      {"no blend", 7, 10, false, {"PlayRange m2 4 -1"}, false},
  };
  graph_.Node(0, 40, NodeAttributes(0)).Node(0, 41, NodeAttributes(0x1000000));
  Enter(41);
  for (const Case& c : cases) {
    HandOverMotion motion;
    MotNodeTransition t;
    // For the case without a transition this casts -1 to 255, but the value is never read because
    // the action gets a null transition.
    t.blendKind = static_cast<uint8_t>(c.blendKind);
    t.blendFrames = c.blendFrames;
    action_->transition = c.blendKind >= 0 ? &t : nullptr;
    action_->previousNode = NodeOf(40);
    // The previous time, the base time and the action time are all different, so a start frame
    // taken from the wrong field changes the logged text.
    action_->previousNodeTime = 12.0f;
    action_->actionRequest.nodeBaseTime = 3.0f;
    action_->actionTime = 4.0f;
    // The entry bit is set again for every case, since the clip is chosen on entry and the same
    // action serves the whole loop.
    action_->actionFlags = kActNodeEntered | (c.lowBit19 ? motnode::Lo(0x80000) : 0);
    const_cast<MotNodeRecord*>(NodeOf(40))->motion = &g_motions[1];
    const_cast<MotNodeRecord*>(NodeOf(41))->motion = &g_motions[2];
    // Starts with a half-turn pair that no case expects. A null result then proves that
    // UpdateMotion removed the old pair, and a quarter turn that it replaced it.
    motion.boneOpPair = GetTurnBoneOps(180);
    action_->UpdateMotion(&motion, 0);
    EXPECT_EQ(motion.calls, c.calls) << c.name;
    // The current node turns a quarter: the blends carry that pair.
    EXPECT_EQ(motion.boneOpPair, c.turnPair ? GetTurnBoneOps(90) : nullptr) << c.name;
  }
}

TEST_F(MotNodeHandOverTest, TurnPairsSumTheCurrentAndThePreviousNodesTurns) {
  // Bits 0x800000, 0x1000000 and 0x2000000 stand for 180, 90 and -90 degrees. The previous node's
  // turn counts only if it also carries 0x4000000. The sum wraps round the circle: 180 + 90 = 270
  // gives the -90 pair, -90 - 90 gives the 180 pair, and 90 - 90 leaves none.
  struct Case {
    uint32_t current, previous;
    int32_t kind;
    int32_t pair;  // degrees given to GetTurnBoneOps; 0: none
  } const cases[] = {
      {0x800000, 0, 0, 180},
      {0x1000000, 0, 0, 90},
      {0x2000000, 0, 0, -90},
      {0x1800000, 0, 0, 180},                        // the half turn wins
      {0x1000000, 0x4000000 | 0x1000000, 0, 180},    // 90 + 90
      {0x2000000, 0x4000000 | 0x2000000, 0, 180},    // -90 - 90
      {0x800000, 0x4000000 | 0x1000000, 0, -90},     // 270
      {0x2000000, 0x4000000 | 0x800000, 0, 90},      // -90 + 180
      {0x1000000, 0x4000000 | 0x2000000, 0, 0},      // 0
      {0x1000000, 0x1000000, 0, 90},                 // no 0x4000000: the previous turn is ignored
      {0, 0x4000000 | 0x800000, 66, 180},
      {0x1000000, 0, 43, 0},                         // objects take no pair
      {0x1000000, 0, 67, 0},
  };
  for (const Case& c : cases) {
    MotNodeAttributes current = NodeAttributes(c.current);
    MotNodeAttributes previous = NodeAttributes(c.previous);
    actor_->status.kind = c.kind;
    // The pairs are compared by address, so GetTurnBoneOps has to return the same table each time
    // it is asked for the same angle.
    EXPECT_EQ(SelectTurnBoneOps(&current, &previous, &actor_->status), c.pair != 0 ? GetTurnBoneOps(c.pair) : nullptr)
        << std::hex << c.current << " " << c.previous << std::dec << " kind " << c.kind;
  }
  // The pair turns bone 1 about the vertical by its angle.
  const ActorBoneOpDescriptor* quarter = GetTurnBoneOps(90);
  ASSERT_NE(quarter, nullptr);
  EXPECT_EQ(quarter[0].kind, kBoneOpRotation);
  // The w of a unit quaternion is the cosine of half the angle, so 2 * acos(w) recovers the turn:
  // 0.7071 gives a quarter turn. The sign of y then tells which way it goes.
  EXPECT_NEAR(2.0f * std::acos(quarter[0].value.w), hxgl::kHalfPi, 1e-5f);
  EXPECT_NEAR(quarter[0].value.x, 0.0f, 1e-6f);
  EXPECT_GT(quarter[0].value.y, 0.0f);
  EXPECT_LT(GetTurnBoneOps(-90)[0].value.y, 0.0f);
  // Angles a full circle apart share one pair, here -270 + 360 = 90, while an angle between the
  // quarter turns, such as 45, has none.
  EXPECT_EQ(GetTurnBoneOps(-270), quarter);
  EXPECT_EQ(GetTurnBoneOps(45), nullptr);
}

TEST_F(MotNodeHandOverTest, LoopAndInPlaceFollowTheNodeAndTheStatus) {
  // The ids choose the table: 40 lies in table 0, 1600 in table 2 and 3100 in table 5. State 180
  // stops the loop in table 0 but not in table 5, and word B bit 24 lets a hand table loop, unless
  // the node carries 0x2000, which overrides it.
  struct Case {
    int32_t id;
    uint32_t lo, hi;
    int32_t kind;
    int32_t state;
    uint32_t wordB;
    bool loops;
  } const cases[] = {
      {40, 0, 0, 0, 0, 0, true},
      {40, 0, 0, 0, 180, 0, false},           // a state that never loops
      {40, 0, 0, 0, 205, 0, false},
      {1600, 0, 0, 0, 0, 0, false},           // hand tables never loop
      {3100, 0, 0, 0, 180, 0, true},          // table 5 always
      {40, 0x2000, 0, 0, 0, 0x1000000, false},  // query 16 stops every loop
      {1600, 0, 0, 0, 0, 0x1000000, true},    // Status word B bit 24
      {1600, 0, 0, 84, 0, 0, true},           // kinds 82..86
  };
  for (const Case& c : cases) {
    NodeGraphBuilder graph;
    graph.Node(0, 40, NodeAttributes(c.lo, c.hi)).Node(2, 1600, NodeAttributes(c.lo, c.hi))
        .Node(5, 3100, NodeAttributes(c.lo, c.hi));
    EnterIn(&graph, c.id);
    // Takes the action out of the entry frame, so the loop setting is checked on an ordinary
    // frame.
    action_->actionFlags = 0;
    actor_->status.kind = c.kind;
    actor_->status.stateCode = c.state;
    // The actor is shared by all cases, and its word B is emptied first so that bit 24 from one
    // case cannot decide the next.
    actor_->status.ClearFlags(0, 0xFFFFFFFFu);
    actor_->status.SetFlags(0, c.wordB);
    HandOverMotion motion;
    action_->UpdateMotion(&motion, 0);
    EXPECT_EQ(motion.loops, c.loops) << c.id << " state " << c.state;
  }
  // Bit 27 of the high flag word marks a node that plays in place. The motion module starts fresh,
  // so the flag can only come from this update.
  graph_.Node(0, 40, NodeAttributes(0, 1u << 27));
  Enter(40);
  HandOverMotion motion;
  action_->UpdateMotion(&motion, 0);
  EXPECT_NE(motion.flags & CActModuleMotionBase::kInPlace, 0u);
}

TEST_F(MotNodeHandOverTest, SecondMotionByGuardHoldAndOverlay) {
  // The guard-hold bit chooses by model and by whether the node guards; the overlay takes its clip
  // from the node's band. Node 1580 lies in band 2, hence m2, and the frame 6 is the state timer.
  // Without either, the second motion is still set, but to null, which is how an earlier one gets
  // removed.
  struct Case {
    const char* name;
    bool guardHold;
    uint32_t lo;
    int32_t model;
    uint32_t wordB;
    std::vector<std::string> seconds;
  } const cases[] = {
      {"guarding model 5: its third motion", true, 0x40000, 5, 0, {"m5 0 0"}},
      {"holding model 1: its first motion", true, 0, 1, 0, {"m3 0 0"}},
      {"other model: the default", true, 0, 120, 0, {"m7 0 0"}},
      {"no hold: none", false, 0, 5, 0, {"none 0 0"}},
      {"overlay of the looping set: band 2 at the state timer", false, 0, 5, 0x3000000, {"m2 0 6"}},
  };
  graph_.Node(2, 1580, NodeAttributes(0));
  for (const Case& c : cases) {
    Enter(1580);
    // Also removes the entry bit that Enter has just set, leaving the guard hold as the only
    // action flag that varies.
    action_->actionFlags = c.guardHold ? kActGuardHold : 0;
    action_->actionRequest.stateTimer = 6.0f;
    actor_->status.modelId = c.model;
    actor_->status.ClearFlags(0, 0xFFFFFFFFu);
    actor_->status.SetFlags(0, c.wordB);
    // The node's low flags are rewritten in place, so one graph serves all cases. The line must
    // follow Enter, because it goes through currentNode.
    const_cast<MotNodeAttributes*>(action_->currentNode->attributes)->nodeFlagsLo = c.lo;
    HandOverMotion motion;
    action_->UpdateMotion(&motion, 0);
    EXPECT_EQ(motion.seconds, c.seconds) << c.name;
  }
}

TEST_F(MotNodeHandOverTest, MotionLookups) {
  // A missing motion is answered in two ways: 2840 falls back to the default motion for k 2 but
  // gives null for k 0. A negative id or one without an entry gives null for k 0.
  struct HandleCase {
    int32_t k, id;
    const ActorMotionData* want;
  } const handles[] = {
      {0, 0, &g_motions[0]}, {2, 1, &g_motions[5]},  // 2 + 3
      {1, 1500, &g_motions[1]}, {2, 2900, &g_motions[2]},
      {2, 2840, &g_motions[7]},  // no motions of its own: the default for k 2
      {0, 2840, nullptr},         {0, -1, nullptr},  // an index below 0
      {0, 700, nullptr},
  };
  for (const HandleCase& c : handles) EXPECT_EQ(GetMotionHandle(c.k, c.id), c.want) << c.k << " " << c.id;

  for (int32_t id : {1500, 1540, 1710, 3100}) EXPECT_EQ(GetBandOrdinal(action_, id), -1) << id;
  // The ordinal counts the nodes of the band's own table that come before the id. 1550 follows
  // 1541 and 1545 and so gets 2; 1573 is not in the graph at all, yet three nodes precede it and
  // it gets 3. In table 4 only 1650 precedes 1660, so the nodes of table 1 add nothing.
  graph_.Node(1, 1541, NodeAttributes(0)).Node(1, 1545, NodeAttributes(0)).Node(1, 1550, NodeAttributes(0));
  graph_.Node(4, 1650, NodeAttributes(0)).Node(4, 1660, NodeAttributes(0));
  graph_.Install(action_);
  EXPECT_EQ(GetBandOrdinal(action_, 1541), 0);
  EXPECT_EQ(GetBandOrdinal(action_, 1550), 2);
  EXPECT_EQ(GetBandOrdinal(action_, 1573), 3);
  EXPECT_EQ(GetBandOrdinal(action_, 1660), 1);  // only its own table counts

  struct BandCase {
    // The ids sit on the edges of the ranges: 1540 is just outside, 1541 and 1573 are the ends of
    // band 1, and 1574 opens band 2.
    int32_t id, band;
  } const bands[] = {{1541, 1}, {1573, 1}, {1574, 2}, {1639, 3}, {1709, 4}, {3000, 5}, {1540, 0}, {40, 0}};
  for (const BandCase& c : bands) EXPECT_EQ(GetNodeBand(c.id), c.band) << c.id;

  // With row 2, set 104 answers motion 3 in band 4, which is row 2 + 1, and motion 6 in band 3,
  // the same as an ordinary set. A row of -1 means the set is unknown and no entry is looked up.
  g_registry.setRow = 2;
  EXPECT_EQ(GetMotionEntry(3, 1, 4), &g_motions[6]);
  EXPECT_EQ(GetMotionEntry(104, 4, 4), &g_motions[3]);  // sets 100..107 in band 4 take row + 1
  EXPECT_EQ(GetMotionEntry(104, 3, 4), &g_motions[6]);
  g_registry.setRow = -1;
  EXPECT_EQ(GetMotionEntry(3, 1, 4), nullptr);
}

TEST_F(MotNodeHandOverTest, ObjectsTurnTheirRowsBonesByTheBehaviourValues) {
  // The model id decides which values turn the row's bones and how many of them are used.
  // `firstAxis` tells whether the first turn goes about x, so that y must be 0, or about y, so
  // that x must be 0.
  struct Case {
    int32_t subKind;
    int32_t turns;
    bool firstAxis;
    float firstAngle;  // the first bone's angle
  } const cases[] = {
      {126, 2, false, 0.8f},  // the yaw, then the pitch
      {123, 1, false, 0.8f},  // the yaw only
      {125, 0, false, 0.0f},
      {133, 0, false, 0.0f},
      {131, 3, true, 1.0f},   // the wheels about the first axis
      {127, 3, false, 1.0f},
      {140, 0, false, 0.0f},  // no row for it
  };
  // The row holds pairs of bone and percentage, ended by -1: bone 4 takes 100 percent, bone 5
  // takes 50 and bone 6 takes 10. For model 126 bone 4 thus turns by the full yaw, 0.8, and bone 5
  // by half the pitch, 0.5 * 0.4 = 0.2.
  const int16_t row[16] = {4, 100, 5, 50, 6, 10, -1};
  std::copy(row, row + 16, g_registry.boneRow);
  g_registry.hasBoneRow = true;
  HandOverActor* object = Place(43, 20);
  ASSERT_NE(object, nullptr);
  // SetUp prepared only actor_, so this second actor's action needs its own Setup before a graph
  // goes in.
  object->action.Setup();
  graph_.Node(0, 40, NodeAttributes(0));
  graph_.Install(&object->action);
  object->action.EnterNode(40);
  object->action.actionFlags = 0;
  for (const Case& c : cases) {
    object->status.modelId = c.subKind;
    HandOverMotion motion;
    object->action.UpdateMotion(&motion, 0);
    int32_t count = 0;
    // Slots without a turn stay null, so the number of filled slots is the number of bones turned.
    for (const ActorBoneOpRequest* request : motion.requests) count += request != nullptr ? 1 : 0;
    EXPECT_EQ(count, c.turns) << c.subKind;
    if (count == 0) continue;
    const hxgl::S_VECTOR4& q = *motion.requests[0]->value;
    EXPECT_EQ(motion.requests[0]->bone, 4);
    // A quaternion and its negative are the same rotation, so the sign of w is dropped before the
    // angle is taken.
    EXPECT_NEAR(2.0f * std::acos(std::fabs(q.w)), c.firstAngle, 1e-4f) << c.subKind;
    EXPECT_NEAR(std::fabs(c.firstAxis ? q.y : q.x), 0.0f, 1e-6f) << c.subKind;
    if (c.subKind == 126) {
      EXPECT_EQ(motion.requests[1]->bone, 5);
      EXPECT_NEAR(2.0f * std::acos(std::fabs(motion.requests[1]->value->w)), 0.2f, 1e-4f);  // 0.5 x the pitch
    }
  }
  // In the root-lock mode the object locks its root and turns nothing.
  object->status.modelId = 126;
  // Flag 1 together with state 2 puts the object into the root-lock mode; putting the state back
  // to 0 is enough to leave it.
  object->status.objectFlags = 1;
  object->status.objectState = 2;
  // One motion object goes through all three updates on purpose. It carries the lock from one to
  // the next, so the log shows the release happening only after bit 0x20000 is cleared.
  HandOverMotion locked;
  object->action.UpdateMotion(&locked, 0);
  EXPECT_EQ(locked.calls, (std::vector<std::string>{"Lock"}));
  EXPECT_EQ(locked.requests[0], nullptr);
  // Out of it the lock is let go, unless the Status keeps the link.
  object->status.objectState = 0;
  object->status.SetFlags(0x20000, 0);
  object->action.UpdateMotion(&locked, 0);
  EXPECT_EQ(locked.calls.size(), 1u);
  object->status.ClearFlags(0x20000, 0);
  object->action.UpdateMotion(&locked, 0);
  EXPECT_EQ(locked.calls, (std::vector<std::string>{"Lock", "Unlock"}));
}

TEST_F(MotNodeHandOverTest, HeldWeaponsTurnBones15And16ByTheModel) {
  // Models 17 and 35 read their angles in degrees from the hold entry, whatever the weapon class.
  // Models 18 and 31 use fixed angles, about 20 and 15 degrees, and need weapon class 31. Model 20
  // turns nothing even with that class.
  struct Case {
    int32_t model, weaponClass;
    bool added;
    float first;
  } const cases[] = {
      {17, -1, true, 10.0f * 0.017453292f},  // entry bytes 8, 9
      {35, -1, true, 30.0f * 0.017453292f},  // entry bytes 10, 11
      {18, 31, true, 0.34906584f},
      {31, 31, true, 0.2617994f},
      {18, 30, false, 0.0f},
      {20, 31, false, 0.0f},
  };
  // The four bytes differ, so reading the wrong pair changes the angle: byte 8 gives 10 degrees,
  // about 0.1745 radians, and byte 10 gives 30 degrees, about 0.5236.
  g_registry.holdEntry[8] = 10;
  g_registry.holdEntry[9] = 20;
  g_registry.holdEntry[10] = 30;
  g_registry.holdEntry[11] = 40;
  graph_.Node(0, 40, NodeAttributes(0, 0, 0x8));
  Enter(40);
  // Bit 0 of word B, together with the 0x8 in the node's third attribute word, is in force for
  // every case, so only the model and the weapon class decide.
  actor_->status.SetFlags(0, 0x1);
  for (const Case& c : cases) {
    actor_->status.modelId = c.model;
    actor_->status.weaponTypeId = c.weaponClass;
    HandOverMotion motion;
    action_->UpdateMotion(&motion, 0);
    // Stops the test on a mismatch, because the lines below follow the request pointers.
    ASSERT_EQ(motion.requests[0] != nullptr, c.added) << c.model;
    if (!c.added) continue;
    EXPECT_EQ(motion.requests[0]->bone, 15);
    EXPECT_EQ(motion.requests[1]->bone, 16);
    EXPECT_NEAR(2.0f * std::acos(std::fabs(motion.requests[0]->value->w)), c.first, 1e-4f) << c.model;
  }
}

// The action pass steps its buckets on several threads at once, and every
// bone turn takes an entry of the manager's one pool: lanes asking together
// must each get their own entry, and no more than the pool holds.
TEST_F(MotNodeHandOverTest, LanesTurningBonesAtOnceTakeDistinctPoolEntries) {
  constexpr int32_t kLanes = 4;
  constexpr int32_t kStepsPerLane = 15;  // two turns each: 120 asked of 100
  graph_.Node(0, 40, NodeAttributes(0, 0, 0x8));
  // Each lane steps an actor of its own, so the lanes do not write to one another's status or
  // action and the pool is where they meet.
  HandOverActor* actors[kLanes];
  for (int32_t lane = 0; lane < kLanes; ++lane) {
    actors[lane] = Place(0, 20 + lane);
    ASSERT_NE(actors[lane], nullptr);
    actors[lane]->action.Setup();
    EnterInAction(&actors[lane]->action, 40);
    actors[lane]->status.SetFlags(0, 0x1);
    actors[lane]->status.modelId = 17;
  }
  // A clash between lanes shows only in some interleavings, so one round would prove little. The
  // whole contest is repeated from an empty pool.
  for (int32_t round = 0; round < 100; ++round) {
    ClearActorOperationPool(&manager_->operations);
    // Sized in full before the threads start. Each step writes to its own element, and the vector
    // never grows while a lane holds a reference into it.
    std::vector<HandOverMotion> motions(kLanes * kStepsPerLane);
    std::vector<std::thread> lanes;
    for (int32_t lane = 0; lane < kLanes; ++lane) {
      // The lane number is captured by value, since the loop changes it while earlier threads are
      // still running. Everything captured by reference outlives the threads, which are joined in
      // the same round.
      lanes.emplace_back([&, lane] {
        for (int32_t k = 0; k < kStepsPerLane; ++k) {
          actors[lane]->action.UpdateMotion(&motions[lane * kStepsPerLane + k], 0);
        }
      });
    }
    // The results and the pool may be read without locking only once every lane has finished.
    for (std::thread& t : lanes) t.join();
    std::set<const hxgl::S_VECTOR4*> values;
    int32_t issued = 0;
    for (const HandOverMotion& motion : motions) {
      for (const ActorBoneOpRequest* request : motion.requests) {
        if (request == nullptr) continue;
        ++issued;
        values.insert(request->value);
      }
    }
    // The three checks belong together. The counter stops at the capacity although more was asked
    // for, exactly that many requests were handed out, and all their value addresses differ. The
    // 20 turns left over stay null.
    ASSERT_EQ(manager_->operations.used, kOperationValueCapacity) << round;
    ASSERT_EQ(issued, kOperationValueCapacity) << round;
    ASSERT_EQ(static_cast<int32_t>(values.size()), issued) << round;
  }
}

// ------------------------------------------------------------------- the model

TEST_F(MotNodeHandOverTest, EntryFromNode0To5RaisesThePlayersIkPartOthersRefresh) {
  graph_.Node(0, 0, NodeAttributes(0)).Node(0, 5, NodeAttributes(0)).Node(0, 6, NodeAttributes(0));
  // Enter leaves no previous node, so the step from node 0 to node 5 is completed by hand on the
  // next line.
  Enter(5);
  action_->previousNode = NodeOf(0);
  actor_->status.SetFlags(0x1, 0);
  action_->UpdateModel(&actor_->model);
  EXPECT_TRUE(actor_->model.TestPartFlag(11));
  EXPECT_EQ(actor_->model.paramA, NodeOf(0));
  EXPECT_EQ(actor_->model.paramB, NodeOf(5));
  // Leaving node 5 drops the part and its parameters again.
  action_->EnterNode(6);
  // EnterNode is called directly here because Enter would reinstall the graph and forget the node
  // being left. The entry bit then has to be set by hand for UpdateModel to treat this as a new
  // node.
  action_->actionFlags = kActNodeEntered;
  actor_->model.calls.clear();
  action_->UpdateModel(&actor_->model);
  EXPECT_FALSE(actor_->model.TestPartFlag(11));
  EXPECT_EQ(actor_->model.paramA, nullptr);
  EXPECT_NE(std::find(actor_->model.calls.begin(), actor_->model.calls.end(), "Refresh"), actor_->model.calls.end());
}

TEST_F(MotNodeHandOverTest, SlopedGroundGivesTheWalkAnIkGoal) {
  // A goal needs one of the walk bits 0x100 and 0x200, ground that slopes up or down by more than
  // a small tolerance, and a node that is not airborne. Part 7 goes with the goal. If any
  // condition fails, part 2, the node's model parameter, is raised in its place.
  struct Case {
    uint32_t lo;
    float slope;
    bool goal;
  } const cases[] = {
      {0x100, 0.25f, true},
      {0x200, -0.25f, true},
      {0x100, 0.00001f, false},  // flat enough
      {0x100 | 0x400, 0.25f, false},  // airborne (query 3)
      {0, 0.25f, false},
  };
  for (const Case& c : cases) {
    NodeGraphBuilder graph;
    MotNodeAttributes walk = NodeAttributes(c.lo);
    walk.modelParam = 2;
    graph.Node(0, 40, walk);
    EnterIn(&graph, 40);
    action_->actionFlags = kActNodeEntered;
    actor_->position.slope = c.slope;
    // A new model for each case keeps the part flags and the log of the case before out of the
    // result.
    HandOverModel model;
    action_->UpdateModel(&model);
    // A clip without data is 0 frames long: the goal's timing is all 0.
    const bool goal = std::find(model.calls.begin(), model.calls.end(), "Goal " + Num(c.slope) + " 0 0 0") !=
                      model.calls.end();
    EXPECT_EQ(goal, c.goal) << std::hex << c.lo << " " << c.slope;
    EXPECT_EQ(model.TestPartFlag(7), c.goal);
    // Without a goal the node's model parameter is raised instead.
    EXPECT_EQ(model.TestPartFlag(2), !c.goal);
  }
}

TEST_F(MotNodeHandOverTest, AdjustWeightByLayersAndBlend) {
  // With layers the weight follows the blend ratio up, 0.25 here, and is 1 once no blend runs.
  // Without layers it is what the ratio leaves over, 1 - 0.25 = 0.75, and falls to 0 when the
  // blend is over.
  struct Case {
    bool layers;
    bool blending;
    float want;
  } const cases[] = {{true, false, 1.0f}, {true, true, 0.25f}, {false, true, 0.75f}, {false, false, 0.0f}};
  const uint32_t layerWords[2] = {0, 1};
  for (const Case& c : cases) {
    graph_.Node(0, 40, NodeAttributes(0));
    Enter(40);
    const_cast<MotNodeRecord*>(action_->currentNode)->layers = c.layers ? layerWords : nullptr;
    action_->actionFlags = c.blending ? motnode::Lo(0x4000) : 0;
    // The ratio is read from the actor's own motion module, not from the model that is passed in.
    actor_->motion.blendRatio = 0.25f;
    HandOverModel model;
    action_->UpdateModel(&model);
    EXPECT_FLOAT_EQ(model.weight, c.want) << c.layers << c.blending;
  }
}

TEST_F(MotNodeHandOverTest, OtherActorsHoldTheirModelNearTheLeadActor) {
  // Placed at index 0, which makes it the lead actor whose distance is measured. The two distances
  // lie just either side of the 3000 limit.
  HandOverActor* lead = Place(0, 0);
  ASSERT_NE(lead, nullptr);
  graph_.Node(0, 40, NodeAttributes(0));
  Enter(40);
  for (float distance : {2999.0f, 3001.0f}) {
    actor_->position.Position = hxgl::S_VECTOR4{distance, 0.0f, 0.0f, 1.0f};
    HandOverModel model;
    action_->UpdateModel(&model);
    EXPECT_EQ(model.hold, distance <= 3000.0f) << distance;
  }
}

TEST_F(MotNodeHandOverTest, LeaningPlayerNodesSetTheLeanEffector) {
  MotNodeAttributes lean = NodeAttributes(0);
  // Framing kind 6 marks a leaning node. The lean in framingWord[1] is in degrees, and its sign is
  // reversed on the way to the effector: 30 becomes about -0.5236 radians.
  lean.framingKind = 6;
  graph_.Node(0, 40, lean).Node(0, 41, NodeAttributes(0));
  Enter(40);
  actor_->status.SetFlags(0x2, 0);
  action_->framingWord[1] = 30;
  HandOverModel model;
  action_->UpdateModel(&model);
  EXPECT_NE(std::find(model.calls.begin(), model.calls.end(), "Effector 9 " + Num(-30.0f * 0.017453292f) + " " +
                                                                   Num(0.5235988f)),
            model.calls.end());
  EXPECT_TRUE(model.TestPartFlag(9));
  // The same model goes on to a node without a lean, so part 9 must be cleared by the update
  // itself.
  action_->EnterNode(41);
  action_->UpdateModel(&model);
  EXPECT_FALSE(model.TestPartFlag(9));
}

// --------------------------------------------------------------- the collision

TEST_F(MotNodeHandOverTest, PushPriorityByGroupStateAndKind) {
  // The mask begins with the actor's group, and further bits are added for running or for the
  // kind. A contact hold replaces everything, so even a running soldier is left with 0x1000000
  // alone. A player's lock gives all bits only if the view's target is 2; with target 3 the
  // ordinary player mask stays.
  struct Case {
    const char* name;
    int32_t kind;
    uint32_t wordA;
    uint32_t lo;
    uint64_t action;
    bool lockedOn;
    int32_t viewTarget;
    uint32_t want;
  } const cases[] = {
      {"plain soldier", 5, 0, 0, 0, false, -1, 0x1},
      {"running soldier", 5, 0, 0x800, 0, false, -1, 0x1 | 0x20000000},
      {"player 1", 0, 0x1, 0, 0, false, -1, 0x8},
      {"player 2", 0, 0x2, 0, 0, false, -1, 0x4},
      {"mount", 47, 0, 0, 0, false, -1, 0x2 | 0x10},
      {"object", 43, 0, 0, 0, false, -1, 0x1 | 0x8000000},
      {"held by a contact", 5, 0, 0x800, motnode::Lo(0x10000), false, -1, 0x1000000},  // query 31 drops the group
      {"player locked onto a view target 2", 0, 0x1, 0, 0, true, 2, 0xFFFFFFFFu},
      {"player locked onto another target", 0, 0x1, 0, 0, true, 3, 0x8},
  };
  for (const Case& c : cases) {
    NodeGraphBuilder graph;
    graph.Node(0, 40, NodeAttributes(c.lo));
    EnterIn(&graph, 40);
    action_->actionFlags = c.action;
    actor_->status.kind = c.kind;
    // Word A is emptied first because it decides the group, and a player bit from the case before
    // would otherwise count here too.
    actor_->status.ClearFlags(0xFFFFFFFFu, 0);
    actor_->status.SetFlags(c.wordA, 0);
    actor_->input.lockedOn = c.lockedOn;
    // The fixture reports a view module for view 1 only, so the lock-on cases need this index to
    // reach the view target.
    actor_->input.viewIndex = 1;
    g_registry.viewTarget = c.viewTarget;
    HandOverCollision collision;
    action_->UpdateCollision(&collision);
    EXPECT_EQ(collision.priority, c.want) << c.name;
  }
}

TEST_F(MotNodeHandOverTest, ContactFlagsAndTheFrameBit) {
  // Guarding sets contact bits only in combination: 0x40000 alone gives none, and with the
  // airborne bit 0x400 it gives 0x4 and 0x10. High bit 0x2 gives 0x4 by itself, and running gives
  // 0x80.
  struct Case {
    uint32_t lo, hi;
    uint32_t want;
  } const cases[] = {
      {0, 0, 0},
      {0x40000 | 0x400, 0, 0x4 | 0x10},  // guarding in the air
      {0x40000, 0, 0},
      {0, 0x2, 0x4},
      {0x800, 0, 0x80},
  };
  for (const Case& c : cases) {
    NodeGraphBuilder graph;
    graph.Node(0, 40, NodeAttributes(c.lo, c.hi));
    EnterIn(&graph, 40);
    HandOverCollision collision;
    collision.flags = 0x100 | 0x2;  // bit 8 is always cleared; others are kept
    action_->UpdateCollision(&collision);
    EXPECT_EQ(collision.flags, c.want | 0x2) << std::hex << c.lo << " " << c.hi;
  }
  // The updates in the loop above have marked this actor, whose index is 5. The bits stay set
  // until something clears them, so the checks below zero the word before each update.
  EXPECT_NE(manager_->frameActorBits[0].load() & (1u << 5), 0u);
  graph_.Node(0, 40, NodeAttributes(0));
  Enter(40);
  // An officer with an officer record is left out of the bit set.
  manager_->frameActorBits[0] = 0;
  actor_->status.SetFlags(kStatusOfficer, 0);
  actor_->status.charaId = 7;
  ASSERT_TRUE(AllocateCharacterTable());
  CharacterRecord* record = GetCharacterRecord(GetCharacterTable(), 7);
  ASSERT_NE(record, nullptr);
  SetCharacterIndex(record, 7);
  // 12 is an officer the game has, so the actor is left out of the set. The loop below then uses
  // -1 and 2103 as numbers without an officer, one from each side of the range.
  record->officer = 12;
  HandOverCollision collision;
  action_->UpdateCollision(&collision);
  EXPECT_EQ(manager_->frameActorBits[0].load(), 0u);
  for (int16_t none : {2103, -1}) {  // no such officer: marked
    manager_->frameActorBits[0] = 0;
    record->officer = none;
    action_->UpdateCollision(&collision);
    EXPECT_NE(manager_->frameActorBits[0].load() & (1u << 5), 0u) << none;
  }
  // `record` points into this table, so it must not be used after the release.
  ReleaseCharacterTable();
}

TEST_F(MotNodeHandOverTest, MountsGuardWhileRiderlessAndStanding) {
  graph_.Node(0, 40, NodeAttributes(0));
  Enter(40);
  actor_->status.kind = 48;
  // The same collision object serves all three updates, so bit 0x4 has to be cleared actively when
  // the mount stops guarding; merely not setting it would fail.
  HandOverCollision collision;
  action_->UpdateCollision(&collision);
  EXPECT_NE(collision.flags & 0x4, 0u);
  // The actor serves as its own rider, since all this check needs is a rider pointer that is not
  // null.
  actor_->status.rider = actor_;
  action_->UpdateCollision(&collision);
  EXPECT_EQ(collision.flags & 0x4, 0u);
  // The rider is removed before the mount is marked dead, so that death alone explains the missing
  // guard bit.
  actor_->status.rider = nullptr;
  actor_->status.SetFlags(kStatusDead, 0);
  action_->UpdateCollision(&collision);
  EXPECT_EQ(collision.flags & 0x4, 0u);
}

}  // namespace
