/*
 * Drives one gallery action by hand, a step at a time, and checks the node, flags, counters and
 * effect records it leaves behind. The fixture places the actor and keeps a pointer to its action;
 * a test then installs a node graph, enters a node and calls steps such as Decide,
 * SelectNodeEffect or UpdateMotion directly, passing small recording doubles as the motion, model
 * or position. Display behaviour is switched through two inputs: the global frame flags and the
 * service hooks a test assigns. Tests often plant stale values first, so that a check can pass
 * only if the step wrote the field.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <utility>
#include <vector>

#include "game/actor/action/act_add_state.h"
#include "game/actor/action/act_module_action_mot_node_gallery.h"
#include "game/actor/core/actor_event_lists.h"
#include "tests/game/actor/action/action_fixture.h"

namespace {

// A motion whose clip end and frame a test sets.
class GalleryMotion : public CActModuleMotionBase {
 public:
  // The step length is ignored, so `ends` alone decides when the clip is over and elapsed time
  // cannot trigger it.
  bool Step(float) override { return ends; }
  // AdvanceMotion takes actionTime from here, which lets a test tell the motion's own frame from a
  // sum of steps.
  float GetFrame(bool) override { return frame; }
  bool ends = false;
  float frame = 0.0f;
};

// Records how the action drives a motion.
class GalleryPlayMotion : public CActModuleMotionBase {
 public:
  // Plays are kept as a list and not as a last value, so a test can also show that a frame started
  // no motion at all.
  void PlayRange(const ActorMotionData* clip, float from, float) override {
    played.push_back(clip);
    playedFrom = from;
  }
  void CrossFadeTo(const ActorMotionData* clip, float frames, float, float, float) override {
    fadedTo = clip;
    fadeFrames = frames;
  }
  void SetModelFlag(bool on) override { loops = on; }
  void SetSecondMotion(const ActorMotionData* clip, float, float) override {
    secondSet = true;
    second = clip;
  }
  std::vector<const ActorMotionData*> played;
  float playedFrom = -2.0f;
  const ActorMotionData* fadedTo = nullptr;
  float fadeFrames = -1.0f;
  bool loops = false;
  // A flag of its own is needed because the expected second clip is null, which the initial value
  // of `second` could not tell apart from no call.
  bool secondSet = false;
  const ActorMotionData* second = nullptr;
};

// Records the model calls of the gallery's model step.
class GalleryModel : public AnswerModel {
 public:
  void SetOption11(bool on) override { option11 = on; }
  void SetAdjustMotions(const void* m, const void*) override { set = m; }
  void ReplaceAdjustMotions(const void* m, const void*) override { replaced = m; }
  void SetAdjustWeight(float w) override { weight = w; }
  bool option11 = false;
  const void* set = nullptr;
  const void* replaced = nullptr;
  // Starts at -1 because 0 is one of the expected weights; otherwise a step that set no weight
  // would pass.
  float weight = -1.0f;
};

// Keeps the last display position the action placed.
class GalleryPlacePosition : public CActModulePositionBase {
 public:
  void SetMotionPosition(const hxgl::S_VECTOR4* p) override {
    placed = true;
    // The vector is copied, so the place can be read after the call whatever storage the pointer
    // refers to.
    place = *p;
  }
  bool placed = false;
  hxgl::S_VECTOR4 place{};
};

using GalleryActor = CActDataTmpl<CActModuleActionMotNodeGallery, FakeCollision, RecordingInput, AnswerModel,
                                  RecordingMotion, FakePosition, FakeEffect, RecordingBehavior, AnswerStatus>;

class GalleryActionTest : public BasicActionTest<GalleryActor> {
 protected:
  void SetUp() override {
    BasicActionTest<GalleryActor>::SetUp();
    actor_ = Place(39, 20);
    // A fatal assertion in SetUp makes GoogleTest skip the test body, so no test runs with the
    // null `action_` that a failed Place would leave.
    ASSERT_NE(actor_, nullptr);
    action_ = &actor_->action;
  }
  void TearDown() override {
    // The flags are global. A bit left behind by a test that stopped at a fatal assertion would
    // put the next test in the display mode.
    GetActorSystemGlobals().frameFlags.store(0);
    BasicActionTest<GalleryActor>::TearDown();
  }
  GalleryActor* actor_ = nullptr;
  CActModuleActionMotNodeGallery* action_ = nullptr;
};

TEST(GalleryTableIndexTest, MapsTheIdRangesOfTheTables) {
  // The pairs probe the edges of the id ranges: 1541 to 1573 belong to table 1, 1607 to 1639 to
  // table 3 and 3000 to 3213 to table 5. Ids just past a range with no neighbour, such as 1710 and
  // 3214, fall back to table 0.
  const int32_t cases[][2] = {{0, 0},    {1540, 0}, {1541, 1}, {1573, 1}, {1574, 2}, {1607, 3},
                              {1639, 3}, {1640, 4}, {1709, 4}, {1710, 0}, {3000, 5}, {3213, 5}, {3214, 0}};
  for (const auto& c : cases) EXPECT_EQ(GetNodeTableIndex(-1, c[0]), c[1]) << "id " << c[0];
}

TEST_F(GalleryActionTest, ConditionsNeedTheTablesEffectAndFollowTheCueAndChain) {
  // The cue is set first so that the refusal below can come only from the absent effect record;
  // the same code 41 holds once tableEffects[0] is filled.
  action_->cue = 41;
  EXPECT_FALSE(action_->TestCondition(41)) << "no effect record for the node's table";
  static const MotNodeEffectRecord kRecord{};
  action_->tableEffects[0] = &kRecord;
  struct Case {
    int32_t code;
    uint32_t chain;
    bool holds;
  };
  // The chain codes need an exact count: 31, 32 and 35 hold at code - 30, and 36 and 40 at code -
  // 35. So 35 holds at 5 but not at 4, and 40 at 5 but not at 6. Code 41 holds because it equals
  // the cue, and code 0 holds with neither a cue nor a chain to match.
  const Case cases[] = {{41, 0, true},  {2, 0, false}, {42, 0, false}, {200, 0, false}, {31, 0, false},
                        {31, 1, true},  {32, 1, false}, {32, 2, true},  {35, 5, true},   {35, 4, false},
                        {36, 1, true},  {36, 2, false}, {40, 5, true},  {40, 6, false},  {0, 0, true}};
  for (const Case& c : cases) {
    action_->chainCount = c.chain;
    EXPECT_EQ(action_->TestCondition(c.code), c.holds) << "code " << c.code << " chain " << c.chain;
  }
  // Code 1 depends on kGalleryCueFlag and not on the cue value, which is still 41 here.
  EXPECT_FALSE(action_->TestCondition(1));
  action_->actionFlags |= kGalleryCueFlag;
  EXPECT_TRUE(action_->TestCondition(1));
  action_->cue = 7;
  EXPECT_TRUE(action_->TestCondition(7));
}

TEST_F(GalleryActionTest, TheFadeLastsFourTicksAndAPendingShowClearsTheHideFlags) {
  GalleryMotion motion;
  action_->totalTime = 0.0f;
  action_->frameStep = 1.0f;
  // The flags are raised together to show that one tick treats them differently: the show request
  // and the node marks go at once, while the fade keeps its flag until its timer has run.
  action_->actionFlags = kGalleryFade | kGalleryShow | kGalleryNodeEntered | kGalleryBlending;
  actor_->status.SetFlags(0x1D680, 0);
  action_->AdvanceMotion(&motion);
  EXPECT_EQ(actor_->status.FirstFlags() & 0x1D680u, 0u);
  EXPECT_EQ(action_->actionFlags & (kGalleryShow | kGalleryNodeEntered | kGalleryBlending), 0u);
  // One tick has already run, so two more make three ticks of 1.0. The fourth, below, ends the
  // fade and puts the timer back to 0 instead of leaving it at 4.
  for (int32_t i = 0; i < 2; ++i) action_->AdvanceMotion(&motion);
  EXPECT_NE(action_->actionFlags & kGalleryFade, 0u) << "three ticks";
  action_->AdvanceMotion(&motion);
  EXPECT_EQ(action_->actionFlags & kGalleryFade, 0u);
  EXPECT_EQ(action_->fadeTimer, 0.0f);
  EXPECT_EQ(action_->totalTime, 4.0f);

  motion.ends = true;
  motion.frame = 12.0f;
  // Adding the step of 1 would give 2160000.5, so the expected 2160000 shows the total being held
  // at a limit. A float of this size still holds halves exactly, so rounding cannot produce the
  // same result.
  action_->totalTime = 2159999.5f;
  action_->AdvanceMotion(&motion);
  EXPECT_NE(action_->actionFlags & kGalleryMotionEnded, 0u);
  EXPECT_EQ(action_->actionTime, 12.0f);
  EXPECT_EQ(action_->totalTime, 2160000.0f);
}

TEST_F(GalleryActionTest, TheControllerScalesTheFrameStepAndANodeEntryStopsIt) {
  action_->frameStep = 3.0f;
  // The old step is saved before the new one is written, so 3 moves to previousStep and 2 takes
  // its place.
  action_->AdvanceTime(2.0f);
  EXPECT_EQ(action_->previousStep, 3.0f);
  EXPECT_EQ(action_->frameStep, 2.0f);
  // A running controller scales the step it is given: 2.0 x 0.5 = 1.0. Entering a node stops it,
  // so a rate begun in one node does not carry over into the next.
  action_->controller.Start(10.0f, 0.5f, nullptr);
  action_->AdvanceTime(2.0f);
  EXPECT_EQ(action_->frameStep, 1.0f);
  action_->EnterNode(0);
  EXPECT_NE(action_->actionFlags & kGalleryNodeEntered, 0u);
  EXPECT_FALSE(action_->controller.IsActive());
}

TEST_F(GalleryActionTest, OnlyQueryFiveAnswers) {
  EXPECT_FALSE(action_->TestActionState(5)) << "no node";
  EXPECT_FALSE(action_->TestActionState(2));
  NodeGraphBuilder graph;
  // Query 5 fails without a node, holds in a node with this attribute, and fails again once the
  // actor is hidden, so the node alone does not settle the answer.
  graph.Node(0, 0, NodeAttributes(0, 0x100000));
  graph.Install(action_);
  action_->EnterNode(0);
  EXPECT_TRUE(action_->TestActionState(5));
  EXPECT_FALSE(action_->TestActionState(4));
  actor_->status.SetFlags(kStatusHidden, 0);
  EXPECT_FALSE(action_->TestActionState(5)) << "hidden";
}

TEST_F(GalleryActionTest, ResetLeavesNoRecordOrStatePointer) {
  static const MotNodeEffectRecord kRecord{};
  action_->currentEffect = &kRecord;
  action_->previousEffect = &kRecord;
  for (const MotNodeEffectRecord*& effect : action_->tableEffects) effect = &kRecord;
  // The pool is measured against this starting count. It catches states that are unlinked but not
  // given back: the list and the counts would look empty while the pool stayed two blocks short.
  const int32_t freeBlocks = FreeAddStateBlocks();
  for (int32_t kind : {4, 60}) {
    CActAddStateBase* state = CreateAddedState(kind, manager_);
    ASSERT_NE(state, nullptr);
    state->InitTimed(kind, 100.0f, 1.0f);
    action_->AddGalleryState(state);
  }
  ASSERT_EQ(FreeAddStateBlocks(), freeBlocks - 2);
  // The cue and the timer get values other than -1 and 0, so the checks after Reset cannot pass on
  // untouched fields.
  action_->cue = 9;
  action_->fadeTimer = 2.0f;
  action_->Reset();
  EXPECT_EQ(action_->currentEffect, nullptr);
  EXPECT_EQ(action_->previousEffect, nullptr);
  for (const MotNodeEffectRecord* effect : action_->tableEffects) EXPECT_EQ(effect, nullptr);
  EXPECT_EQ(action_->addedStates, nullptr);
  EXPECT_EQ(action_->addedStateCount[60], 0);
  EXPECT_EQ(action_->addedStateCount[4], 0);
  EXPECT_EQ(FreeAddStateBlocks(), freeBlocks) << "the states went back to the pool";
  EXPECT_EQ(action_->cue, -1);
  EXPECT_EQ(action_->fadeTimer, 0.0f);
  EXPECT_EQ(action_->currentNode, nullptr);
}

TEST_F(GalleryActionTest, AGalleryTransitionKeepsTheChainAndMovesTheFadeAlong) {
  NodeGraphBuilder graph;
  graph.Node(0, 0).Node(0, 10).Node(0, 11, NodeAttributes(0, 0x100));
  graph.Install(action_);
  action_->EnterNode(0);
  MotNodeTransition t;
  t.target = 10;
  // Flag 0x10 lengthens the chain, here from 3 to 4; 0x20 further down keeps it, and a transition
  // with neither sets it back to 0. Conditions such as 31 or 36 compare against this count, so a
  // wrong flag changes which of them hold. The transition also uses up the cue, which goes from 5
  // to -1.
  t.transitionFlags = 0x10;
  action_->chainCount = 3;
  action_->cue = 5;
  action_->TakeGalleryTransition(&t);
  EXPECT_EQ(action_->GetNodeId(), 10);
  EXPECT_EQ(action_->transition, &t);
  EXPECT_EQ(action_->chainCount, 4u);
  EXPECT_EQ(action_->cue, -1);
  EXPECT_EQ(action_->actionFlags & (kGalleryFadeReady | kGalleryFade), 0u) << "a plain node starts no fade";

  // Kind 39 in a node of the moving kinds readies the fade; the next plain
  // node starts it.
  t.target = 11;
  t.transitionFlags = 0x20;
  action_->TakeGalleryTransition(&t);
  EXPECT_EQ(action_->chainCount, 4u) << "kept";
  EXPECT_NE(action_->actionFlags & kGalleryFadeReady, 0u);
  t.target = 10;
  t.transitionFlags = 0;
  // A timer left over from before has to be cleared when the fade starts; at 2.0 the new fade
  // would last two ticks instead of four.
  action_->fadeTimer = 2.0f;
  action_->TakeGalleryTransition(&t);
  EXPECT_EQ(action_->chainCount, 0u);
  EXPECT_EQ(action_->actionFlags & kGalleryFadeReady, 0u);
  EXPECT_NE(action_->actionFlags & kGalleryFade, 0u);
  EXPECT_EQ(action_->fadeTimer, 0.0f);
}

TEST_F(GalleryActionTest, TheDisplayScreensPlayNodeZeroUnlessTheActorFollowsItsIds) {
  NodeGraphBuilder graph;
  graph.Node(0, 0).Node(0, 10);
  graph.Install(action_);
  // The actor stands in node 10 before the mode bit is set, so being in node 0 afterwards is a
  // real node change and not the place where it began.
  action_->EnterNode(10);
  static const MotNodeEffectRecord kRecord{};
  action_->currentEffect = &kRecord;
  GetActorSystemGlobals().frameFlags.store(0x8);
  MotNodeTransition t;
  t.target = 10;
  action_->TakeGalleryTransition(&t);
  EXPECT_EQ(action_->GetNodeId(), 0);
  EXPECT_EQ(action_->currentEffect, nullptr) << "left node 10 for node 0";
  // With kGalleryOwnIds the same transition reaches its own target, 10, although the mode bit is
  // still set.
  action_->actionFlags |= kGalleryOwnIds;
  action_->TakeGalleryTransition(&t);
  EXPECT_EQ(action_->GetNodeId(), 10);
  GetActorSystemGlobals().frameFlags.store(0);
}

// A node 0 with the window lists a test gives, in one table whose default
// effect record is `fallback`.
struct GalleryWindowGraph {
  MotNodeAttributes attributes;
  MotNodeRecord node;
  const MotNodeRecord* nodes[1] = {&node};
  MotNodeTable table;
  // The records are linked by address and the action keeps the table's pointer, so the struct must
  // stay alive and in place while a test drives the action. Start comes last because it reads the
  // default effect from the table linked just before.
  void Install(CActModuleActionMotNodeGallery* action, const MotNodeEffectRecord* fallback) {
    node.nodeId = 0;
    node.attributes = &attributes;
    node.table = &table;
    table.nodes = nodes;
    table.nodeCount = 1;
    table.defaultEffect = fallback;
    action->nodeTables[0] = &table;
    action->Start();
  }
};

TEST_F(GalleryActionTest, StartRereadsTheTablesEffectsUnlessTheDisplayScreensHoldThem) {
  static const MotNodeEffectRecord kFallback{3, 1, 0, 7};
  static const MotNodeEffectRecord kOld{};
  GalleryWindowGraph graph;
  action_->currentEffect = &kOld;
  action_->actionFlags |= kGalleryStartMark;
  graph.Install(action_, &kFallback);
  EXPECT_EQ(action_->tableEffects[0], &kFallback);
  EXPECT_EQ(action_->currentEffect, nullptr);
  EXPECT_EQ(action_->actionFlags & kGalleryStartMark, 0u);
  ASSERT_FALSE(actor_->status.weaponSelections.empty());
  EXPECT_FALSE(actor_->status.weaponSelections.back());

  GetActorSystemGlobals().frameFlags.store(0x8);
  action_->currentEffect = &kOld;
  // The table still offers kFallback, so a null that survives Start proves that nothing was
  // reread. Raising kGalleryOwnIds below lifts this hold.
  action_->tableEffects[0] = nullptr;
  action_->Start();
  EXPECT_EQ(action_->currentEffect, &kOld) << "the display screens keep their records";
  EXPECT_EQ(action_->tableEffects[0], nullptr);
  action_->actionFlags |= kGalleryOwnIds;
  action_->Start();
  EXPECT_EQ(action_->tableEffects[0], &kFallback);
}

TEST_F(GalleryActionTest, TheEffectWindowOfTheFrameOrTheTablesRecordIsChosen) {
  static const MotNodeEffectRecord kFallback{3, 1, 0, 7};
  static const MotNodeEffectRecord kWindowed{4, 2, 1, 9};
  // Differs from kWindowed in the last field alone, the effect key, so it counts as the same
  // record until the display queue is asked.
  static const MotNodeEffectRecord kSameAsWindowed{4, 2, 1, 11};
  const MotNodeEffectWindow windows[] = {{10, 20, &kFallback, 0x1}, {10, 20, &kWindowed, 0}};
  GalleryWindowGraph graph;
  graph.node.effectWindows = windows;
  graph.node.effectWindowCount = 2;
  graph.Install(action_, &kFallback);
  action_->frameStep = 1.0f;
  struct Case {
    float time;
    const MotNodeEffectRecord* chosen;
  };
  // The flagged window never answers; the open one covers (start - s, end).
  const Case cases[] = {{5.0f, &kFallback}, {9.5f, &kWindowed}, {19.5f, &kWindowed}, {20.0f, &kFallback}};
  // With a step of 1.0 the open window covers times above 9 and below 20. So 9.5 is inside,
  // because this step carries the frame past 10, while 20.0 is already outside and falls back to
  // the table's record.
  for (const Case& c : cases) {
    action_->actionTime = c.time;
    action_->SelectNodeEffect();
    EXPECT_EQ(action_->currentEffect, c.chosen) << "time " << c.time;
  }
  EXPECT_EQ(action_->previousEffect, &kWindowed);

  // A record of the same set and number is no change.
  action_->actionTime = 12.0f;
  action_->SelectNodeEffect();
  const MotNodeEffectWindow same[] = {{10, 20, &kSameAsWindowed, 0}};
  graph.node.effectWindows = same;
  graph.node.effectWindowCount = 1;
  action_->SelectNodeEffect();
  EXPECT_EQ(action_->currentEffect, &kWindowed);
  // Had the equal record counted as a change, kWindowed would have moved into previousEffect.
  EXPECT_EQ(action_->previousEffect, &kFallback);
  // While a display sequence runs in node 0 it plays again when the queue
  // moved on to another effect key.
  action_->actionFlags |= kGallerySequence;
  // The window now offers the record with key 11 and the queue reports 11 too, so nothing restarts
  // even though the held record has key 9. The 5 reported further down differs from 11, and the
  // action then takes the offered record.
  services_->displayQueueEffect = [](int32_t) -> int32_t { return 11; };
  action_->SelectNodeEffect();
  EXPECT_EQ(action_->currentEffect, &kWindowed) << "the queue plays key 11";
  services_->displayQueueEffect = [](int32_t) -> int32_t { return 5; };
  action_->SelectNodeEffect();
  EXPECT_EQ(action_->currentEffect, &kSameAsWindowed);
  EXPECT_NE(action_->actionFlags & kGallerySequence, 0u) << "a window matched";
}

TEST_F(GalleryActionTest, NoWindowPostsTheActorsNoticeAndEndsTheSequenceAtNodeZero) {
  GalleryWindowGraph graph;
  graph.Install(action_, nullptr);
  const int32_t lane = actor_->status.passLane;
  struct Case {
    uint32_t actorMode;
    uint64_t flags;
    int32_t notices;
    bool sequenceLeft;
  };
  // With no window and no default record there is nothing to play. The sequence then ends unless
  // the actor follows its own ids, and of these cases the notice goes out in the one with neither
  // the gallery mode nor own ids.
  const Case cases[] = {{0, kGallerySequence, 1, false},
                        {kActorModeGallery, kGallerySequence, 0, false},
                        {0, kGallerySequence | kGalleryOwnIds, 0, true}};
  for (const Case& c : cases) {
    // Emptying the lists for each case makes the expected count the result of one call and not a
    // running total.
    ResetActorEventLists(&manager_->events);
    GetActorSystemGlobals().frameFlags.store(c.actorMode);
    action_->actionFlags = c.flags;
    action_->SelectNodeEffect();
    ASSERT_EQ(manager_->events.noticeCounts[lane], c.notices) << "mode " << c.actorMode;
    if (c.notices != 0) {
      EXPECT_EQ(manager_->events.notices[lane][0], 20u);
    }
    EXPECT_EQ((action_->actionFlags & kGallerySequence) != 0, c.sequenceLeft);
  }
}

TEST_F(GalleryActionTest, RateWindowsOpeningInTheFrameStartTheController) {
  // The fields are start, length, percentage and flag: {5, 12, 25, 0} opens at 5 and gives the
  // controller 12 to run at a rate of 25 / 100 = 0.25.
  const MotNodeRateWindow windows[] = {{4, 30, 50, 1}, {5, 12, 25, 0}, {7, 40, 200, 0}};
  GalleryWindowGraph graph;
  graph.node.rateWindows = windows;
  graph.node.rateWindowCount = 3;
  graph.Install(action_, nullptr);
  action_->frameStep = 2.0f;
  action_->actionTime = 3.0f;  // [3, 5): the first is skipped, 5 is past the frame
  action_->StartNodeRate();
  EXPECT_FALSE(action_->controller.IsActive());
  action_->actionTime = 5.0f;  // [5, 7)
  // The start of the frame counts and its end does not, so the window at 5 opens now and the one
  // at 7 is left for the next frame.
  action_->StartNodeRate();
  ASSERT_TRUE(action_->controller.IsActive());
  EXPECT_EQ(action_->controller.remaining, 12.0f);
  EXPECT_EQ(action_->controller.rate, 0.25f);
}

TEST_F(GalleryActionTest, EndedAddedStatesLeaveTheListTheCountsAndThePool) {
  const int32_t freeBlocks = FreeAddStateBlocks();
  CActAddStateBase* counted[2] = {CreateAddedState(4, manager_), CreateAddedState(4, manager_)};
  CActAddStateBase* single = CreateAddedState(3, manager_);
  ASSERT_NE(counted[0], nullptr);
  ASSERT_NE(counted[1], nullptr);
  ASSERT_NE(single, nullptr);
  counted[0]->InitTimed(4, 2.0f, 1.0f);
  counted[1]->InitTimed(4, 10.0f, 1.0f);
  single->InitTimed(3, 2.0f, 1.0f);
  // The long state is added between the two short ones, so their ending removes entries added
  // before and after the survivor. After two steps of 1.0 the 2.0 states are over and the long one
  // has 8.0 of its 10.0 left, which the last step uses up exactly.
  for (CActAddStateBase* state : {counted[0], counted[1], single}) action_->AddGalleryState(state);
  EXPECT_EQ(action_->addedStateCount[4], 2);
  EXPECT_EQ(action_->addedStateCount[3], 1);
  action_->StepAddedStates(1.0f);
  EXPECT_EQ(action_->addedStateCount[4], 2);
  action_->StepAddedStates(1.0f);
  EXPECT_EQ(action_->addedStateCount[4], 1);
  EXPECT_EQ(action_->addedStateCount[3], 0);
  EXPECT_EQ(action_->addedStates, counted[1]);
  EXPECT_EQ(counted[1]->next, nullptr);
  EXPECT_EQ(FreeAddStateBlocks(), freeBlocks - 1);
  action_->StepAddedStates(8.0f);
  EXPECT_EQ(action_->addedStates, nullptr);
  EXPECT_EQ(action_->addedStateCount[4], 0);
  EXPECT_EQ(FreeAddStateBlocks(), freeBlocks);
}

TEST_F(GalleryActionTest, DecideTakesTheWindowsTransitionOrTheEndOne) {
  MotNodeTransition next;
  next.target = 10;
  next.windowStart = 0;
  next.windowEnd = 5;
  MotNodeTransition end;
  end.target = 11;
  // This transition answers to the end of the motion and not to a frame: time 2.0 does not take
  // it, kGalleryMotionEnded does.
  end.windowKind = 1;
  end.windowStart = 0x7FFF;
  end.windowEnd = 0x7FFF;
  NodeGraphBuilder graph;
  graph.Node(0, 0).Transition(next).Node(0, 10).Transition(end).Node(0, 11);
  graph.Install(action_);
  action_->EnterNode(0);
  action_->frameStep = 1.0f;
  action_->actionTime = 2.0f;
  // Taking the window's transition must drop both end flags. A motion-ended flag kept into node 10
  // would fire that node's end transition on the very next Decide.
  action_->actionFlags |= kGalleryMotionEnded | kGalleryEndPair;
  action_->Decide(false);
  EXPECT_EQ(action_->GetNodeId(), 10);
  EXPECT_EQ(action_->actionFlags & (kGalleryMotionEnded | kGalleryEndPair), 0u);
  action_->actionTime = 2.0f;
  action_->Decide(false);
  EXPECT_EQ(action_->GetNodeId(), 10) << "no window and no end";
  action_->actionFlags |= kGalleryMotionEnded;
  action_->Decide(false);
  EXPECT_EQ(action_->GetNodeId(), 11);
  EXPECT_EQ(action_->actionFlags & kGalleryMotionEnded, 0u);
}

TEST_F(GalleryActionTest, TheDisplayScreensHoldTheNodeStepsBackUntilTheQueueIsReady) {
  static const MotNodeEffectRecord kFallback{3, 1, 0, 7};
  GalleryWindowGraph graph;
  // Installed before the mode bit is set, because Start does not read the table's effects in the
  // display mode and there would be no fallback to choose.
  graph.Install(action_, &kFallback);
  GetActorSystemGlobals().frameFlags.store(0x8);
  action_->Decide(false);
  EXPECT_EQ(action_->currentEffect, nullptr) << "the queue has no entry ready";
  // The hook answers for key 0 alone, so it also checks which key the action asks about.
  services_->displayQueueReady = [](int32_t key) { return key == 0; };
  action_->Decide(false);
  EXPECT_EQ(action_->currentEffect, &kFallback);
}

TEST_F(GalleryActionTest, ASequenceEndInTheDisplayModeStartsTheDisplaySequence) {
  GalleryActor* lead = Place(39, 0);
  ASSERT_NE(lead, nullptr);
  // The actor at index 0 receives the cue when the other one starts the display sequence. Its cue
  // flag is raised beforehand to show that the handler clears it as well as writing cue 2.
  lead->action.actionFlags |= kGalleryCueFlag;
  NodeGraphBuilder graph;
  graph.Node(0, 0).Node(0, 10);
  graph.Install(action_);
  action_->EnterNode(0);
  MotNodeTransition t;
  t.target = 10;
  t.transitionFlags = 0x4000;
  // In the display mode the transition would otherwise be sent to node 0 and not to its target.
  action_->actionFlags |= kGalleryOwnIds;
  action_->TakeGalleryTransition(&t);
  action_->HandleNodeChange();
  EXPECT_EQ(action_->actionFlags & kGallerySequence, 0u) << "outside the display mode";
  ASSERT_FALSE(actor_->status.weaponSelections.empty());
  EXPECT_FALSE(actor_->status.weaponSelections.back());

  GetActorSystemGlobals().frameFlags.store(0x8);
  action_->TakeGalleryTransition(&t);
  action_->HandleNodeChange();
  EXPECT_NE(action_->actionFlags & kGallerySequence, 0u);
  EXPECT_EQ(lead->action.cue, 2);
  EXPECT_EQ(lead->action.actionFlags & kGalleryCueFlag, 0u);

  // Without a node entered in this frame nothing happens.
  action_->actionFlags &= ~(kGallerySequence | kGalleryNodeEntered);
  action_->HandleNodeChange();
  EXPECT_EQ(action_->actionFlags & kGallerySequence, 0u);
}

TEST_F(GalleryActionTest, TheRequestWordHidesAndReloadsOnlyWhenTheDisplayIsFree) {
  // A reference into the manager's array, so the checks below see each bit disappear as BeginStep
  // serves it.
  uint16_t& word = manager_->holdFlags[actor_->status.index];
  word = kGalleryRequestHide | kGalleryRequestReload;
  services_->displayOfficerBusy = [] { return true; };
  NodeGraphBuilder graph;
  graph.Node(0, 0);
  graph.Install(action_);
  action_->EnterNode(0);
  action_->BeginStep();
  EXPECT_EQ(action_->currentNode, nullptr);
  EXPECT_EQ(actor_->status.FirstFlags() & kStatusInactiveSet, kStatusInactiveSet);
  EXPECT_EQ(word, kGalleryRequestReload) << "the reload waits for the display";
  services_->displayOfficerBusy = [] { return false; };
  action_->BeginStep();
  EXPECT_EQ(word, 0);
  EXPECT_EQ(action_->currentNode, nullptr) << "a hidden actor loads nothing";
}

TEST_F(GalleryActionTest, TheYawFollowsTheCameraViewsOfTheDisplayKinds) {
  // Static because the hook is a lambda without captures, which cannot use an automatic local.
  static int32_t viewKind = -1;
  services_->currentCameraView = [](int32_t* kind, float* angle) {
    *kind = viewKind;
    *angle = 7.0f;
    return viewKind >= 0;
  };
  const std::pair<int32_t, bool> cases[] = {{-1, false}, {4, true}, {5, true}, {6, false}, {12, true}, {13, true}};
  for (const auto& [kind, follows] : cases) {
    viewKind = kind;
    // Starting from 1.0 in each round means that both outcomes have to be written by the step: 0
    // when no view is followed, and 7.0 wrapped to about 0.717 when one is.
    actor_->position.Rotation.y = 1.0f;
    action_->PositionStageA(&actor_->position);
    EXPECT_FLOAT_EQ(actor_->position.Rotation.y, follows ? 7.0f - 2.0f * 3.14159265f : 0.0f) << "kind " << kind;
  }
}

TEST_F(GalleryActionTest, AnEnteredNodePlaysItsMotionBlendedWhenTheTransitionBlends) {
  // Two distinct addresses stand for two clips; nothing reads them.
  const auto* clipA = static_cast<const ActorMotionData*>(static_cast<const void*>(&action_->cue));
  const auto* clipB = static_cast<const ActorMotionData*>(static_cast<const void*>(&action_->fadeTimer));
  NodeGraphBuilder graph;
  graph.Node(0, 0).Node(1, 1541).Node(0, 10);
  graph.Install(action_);
  const_cast<MotNodeRecord*>(FindNode(-1, action_->nodeTables, 0, nullptr))->motion = clipA;
  const_cast<MotNodeRecord*>(FindNode(-1, action_->nodeTables, 1541, nullptr))->motion = clipB;
  action_->EnterNode(0);
  action_->actionTime = 6.0f;
  MotNodeTransition t;
  t.target = 1541;
  t.blendKind = 1;
  t.blendFrames = 8;
  action_->TakeGalleryTransition(&t);
  EXPECT_NE(action_->actionFlags & kGalleryBlending, 0u);
  GalleryPlayMotion motion;
  // Preset to true, so the false expected below has to come from the action.
  motion.loops = true;
  // A blend needs both clips at once: the old one is started again from 6.0, the time node 0 had
  // reached, and the new one is faded in over the transition's 8 frames.
  action_->UpdateMotion(&motion, 0);
  ASSERT_EQ(motion.played.size(), 1u);
  EXPECT_EQ(motion.played[0], clipA) << "the node left plays on";
  EXPECT_EQ(motion.playedFrom, 6.0f);
  EXPECT_EQ(motion.fadedTo, clipB);
  EXPECT_EQ(motion.fadeFrames, 8.0f);
  EXPECT_FALSE(motion.loops) << "a move-set node plays once";
  EXPECT_NE(motion.flags & CActModuleMotionBase::kInPlace, 0u);
  EXPECT_TRUE(motion.secondSet);
  EXPECT_EQ(motion.second, nullptr);

  // Without a blend the new node's motion plays from the action time; a
  // frame without a node entry starts nothing.
  t.target = 10;
  t.blendKind = 4;
  action_->TakeGalleryTransition(&t);
  EXPECT_EQ(action_->actionFlags & kGalleryBlending, 0u);
  // A fresh recorder keeps the earlier play out of the count, and its `loops` starts false, so the
  // action itself must turn it on for node 10.
  GalleryPlayMotion plain;
  action_->UpdateMotion(&plain, 0);
  ASSERT_EQ(plain.played.size(), 1u);
  EXPECT_EQ(plain.fadedTo, nullptr);
  EXPECT_TRUE(plain.loops);
  action_->actionFlags &= ~kGalleryNodeEntered;
  GalleryPlayMotion idle;
  action_->UpdateMotion(&idle, 0);
  EXPECT_TRUE(idle.played.empty());
}

TEST_F(GalleryActionTest, TheModelGetsTheNodesAdjustMotionsAndTheBlendWeight) {
  NodeGraphBuilder graph;
  graph.Node(0, 0, NodeAttributes(0x40, 0));
  graph.Install(action_);
  const void* clip = &action_->cue;
  const_cast<MotNodeRecord*>(FindNode(-1, action_->nodeTables, 0, nullptr))->motion =
      static_cast<const ActorMotionData*>(clip);
  action_->EnterNode(0);
  struct Case {
    uint64_t flags;
    bool set;
    bool replaced;
    float weight;
  };
  // The node has no layered motion: no blend weighs 0, a blend 1 - ratio.
  const Case cases[] = {{kGalleryNodeEntered, true, false, 0.0f},
                        {kGalleryEventHeld, false, true, 0.0f},
                        {kGalleryBlending, false, false, 1.0f}};
  for (const Case& c : cases) {
    // A new model for each round keeps a pointer recorded in one case from satisfying the next.
    // Entering the node sets the adjust motion, a held event replaces it, and a blend alone does
    // neither.
    GalleryModel model;
    action_->actionFlags = c.flags;
    action_->UpdateModel(&model);
    EXPECT_TRUE(model.option11);
    EXPECT_EQ(model.set == clip, c.set);
    EXPECT_EQ(model.replaced == clip, c.replaced);
    EXPECT_EQ(model.weight, c.weight) << "flags " << c.flags;
  }
}

TEST_F(GalleryActionTest, TheDisplayPlacementFollowsTheOfficersDisplaySize) {
  static int32_t style = 0;
  NodeGraphBuilder graph;
  graph.Node(0, 0).Node(3, 1607).Node(3, 1608, NodeAttributes(0, 0x40000));
  graph.Install(action_);
  action_->EnterNode(0);
  GalleryPlacePosition position;
  // Called before the hook is assigned, to show that without a placement to read the stage places
  // nothing.
  action_->PositionStageC(&position);
  EXPECT_FALSE(position.placed) << "no display settings";
  services_->displayPlacement = [](int32_t, float* width, float* height, int32_t* weaponStyle) {
    *width = 640.0f;
    *height = 480.0f;
    *weaponStyle = style;
    return true;
  };
  struct Case {
    int32_t node;
    int32_t style;
    float y;
  };
  // 240 is half of the 480 height and 340 is 100 more. Style 62 shifts the place in node 1607 but
  // not in node 0, and node 1608 with its attribute is shifted at style 0, so node and style have
  // to be read together.
  const Case cases[] = {{0, 62, 240.0f}, {1607, 61, 240.0f}, {1607, 62, 340.0f}, {1608, 0, 340.0f}};
  for (const Case& c : cases) {
    action_->EnterNode(c.node);
    ASSERT_EQ(action_->GetNodeId(), c.node);
    style = c.style;
    action_->PositionStageC(&position);
    ASSERT_TRUE(position.placed);
    EXPECT_EQ(position.place.x, 270.0f);
    EXPECT_EQ(position.place.y, c.y) << "node " << c.node << " style " << c.style;
    EXPECT_EQ(position.place.z, 0.0f);
    EXPECT_EQ(position.place.w, 1.0f);
  }
}

}  // namespace
