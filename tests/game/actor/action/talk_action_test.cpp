/*
 * Drives the talk action of a placed actor through its transition conditions, its motion step and
 * the taking of a transition. These parts meet in shared state: AdvanceMotion sorts the view
 * distance into near, far and away bits of actionFlags, which TestCondition reads, and
 * TakeTalkTransition updates the chain count that other condition codes compare. A hand-set motion
 * decides when a step ends and which frame it reports.
 */
#include <gtest/gtest.h>

#include <cstdint>

#include "game/actor/action/act_module_action_mot_node_talk.h"
#include "tests/game/actor/action/action_fixture.h"

namespace {

class TalkMotion : public CActModuleMotionBase {
 public:
  // The step length is ignored, so the motion ends exactly when a test says so.
  bool Step(float) override { return ends; }
  float GetFrame(bool) override { return frame; }
  bool IsCrossFading() override { return blending; }
  bool ends = false;
  bool blending = false;
  float frame = 0.0f;
};

using TalkActor = CActDataTmpl<CActModuleActionMotNodeTalk, FakeCollision, RecordingInput, AnswerModel,
                               RecordingMotion, FakePosition, FakeEffect, RecordingBehavior, AnswerStatus>;

class TalkActionTest : public BasicActionTest<TalkActor> {
 protected:
  void SetUp() override {
    BasicActionTest<TalkActor>::SetUp();
    actor_ = Place(32, 30);
    // A failed assertion leaves SetUp here, before the null actor would be dereferenced.
    ASSERT_NE(actor_, nullptr);
    action_ = &actor_->action;
  }
  void TearDown() override {
    // The frame flags are global and outlive the fixture, so they are cleared to keep one test
    // from affecting the next.
    GetActorSystemGlobals().frameFlags.store(0);
    BasicActionTest<TalkActor>::TearDown();
  }
  TalkActor* actor_ = nullptr;
  CActModuleActionMotNodeTalk* action_ = nullptr;
};

TEST_F(TalkActionTest, TheConditionTableFollowsChainSideDistanceAndCue) {
  struct Case {
    int32_t code;
    uint32_t chain;
    uint64_t flags;
    bool hasSide;
    int32_t cue;
    bool holds;
  };
  // Code 0 needs a chain of 1 and code 4 a chain of 5, while code 14 holds at 5 and fails at 6.
  // Codes 5 and 6 ask for no side and for a side. From 19 on the cue must equal the code minus 19:
  // 22 takes cue 3 and 222 takes cue 203. Code 223 fails although 204 would fit, so 222 is the
  // last of them.
  const Case cases[] = {
      {0, 0, 0, false, -1, false}, {0, 1, 0, false, -1, true},  {4, 4, 0, false, -1, false},
      {4, 5, 0, false, -1, true},  {5, 0, 0, false, -1, true},  {5, 0, 0, true, -1, false},
      {6, 0, 0, true, -1, true},   {8, 0, 0, false, -1, false}, {10, 1, 0, false, -1, true},
      {14, 6, 0, false, -1, false}, {14, 5, 0, false, -1, true},
      {15, 0, kTalkFar, false, -1, true}, {15, 0, kTalkFar, true, -1, false}, {15, 0, 0, false, -1, false},
      {16, 0, kTalkAway, false, -1, true}, {18, 0, kTalkFar, false, -1, false}, {18, 0, kTalkNear, false, -1, true},
      {17, 0, 0, false, -1, false}, {19, 0, 0, false, 0, true},  {22, 0, 0, false, 3, true},
      {22, 0, 0, false, 4, false}, {222, 0, 0, false, 203, true}, {223, 0, 0, false, 204, false},
  };
  for (const Case& c : cases) {
    action_->chainCount = c.chain;
    action_->actionFlags = c.flags;
    action_->cue = c.cue;
    // The rows share one actor, so a side set by an earlier row has to be removed first.
    actor_->status.ClearFlags(0x3, 0);
    if (c.hasSide) actor_->status.SetFlags(0x1, 0);
    EXPECT_EQ(action_->TestCondition(c.code), c.holds) << "code " << c.code;
  }
}

TEST_F(TalkActionTest, Code17AsksTheSceneWhetherAnEventActorTalks) {
  services_->isActorTalking = [](int32_t index) { return index < 40; };
  struct Case {
    int32_t kind;
    int32_t index;
    uint64_t flags;
    bool holds;
  };
  // Kinds 57 and 66 qualify while their neighbours 56 and 67 do not. Index 40 fails because the
  // scene's answer is no, and a blend in progress blocks the code even for index 33, which the
  // scene reports as talking.
  const Case cases[] = {
      {57, 31, 0, true},  {66, 32, 0, true},  {57, 40, 0, false},
      {57, 33, kTalkBlending, false}, {56, 34, 0, false}, {67, 35, 0, false},
  };
  for (const Case& c : cases) {
    TalkActor* actor = Place(c.kind, c.index);
    ASSERT_NE(actor, nullptr);
    actor->action.actionFlags = c.flags;
    EXPECT_EQ(actor->action.TestCondition(17), c.holds) << "kind " << c.kind << " index " << c.index;
  }
}

TEST_F(TalkActionTest, ResetDropsTheEffectRecords) {
  // Just the address is used, as a non-null value for Reset to clear.
  static const int record = 0;
  action_->currentEffect = &record;
  action_->previousEffect = &record;
  for (const void*& effect : action_->tableEffects) effect = &record;
  action_->Reset();
  EXPECT_EQ(action_->currentEffect, nullptr);
  EXPECT_EQ(action_->previousEffect, nullptr);
  for (const void* effect : action_->tableEffects) EXPECT_EQ(effect, nullptr);
}

TEST_F(TalkActionTest, ASceneRecordLeavesOnlyCode41) {
  actor_->status.SetFlags(0, 0x200);
  // A chain of 3 would satisfy code 0 without the scene record, so its failure below comes from
  // the status flag.
  action_->chainCount = 3;
  EXPECT_TRUE(action_->TestCondition(41));
  EXPECT_FALSE(action_->TestCondition(0));
  EXPECT_FALSE(action_->TestCondition(5));
}

TEST_F(TalkActionTest, TheFinishStepSetsTheDistanceClassAndShows) {
  struct Case {
    float distance;
    uint64_t classFlags;
  };
  // Near implies far, and between far and away lies a band with no class at all. The rows run
  // outwards on the same action, so a stale bit would show: going from 80 to 300 must drop near,
  // and going on to 520 must drop far.
  const Case cases[] = {{50.0f, kTalkNear | kTalkFar}, {80.0f, kTalkNear | kTalkFar}, {300.0f, kTalkFar},
                        {520.0f, 0}, {550.0f, kTalkAway}};
  TalkMotion motion;
  for (const Case& c : cases) {
    action_->viewDistance = c.distance;
    action_->AdvanceMotion(&motion);
    EXPECT_EQ(action_->actionFlags & (kTalkNear | kTalkFar | kTalkAway), c.classFlags) << c.distance;
  }
  action_->actionFlags |= kTalkShow | kTalkNodeEntered | kTalkBlending | kTalkModelMark | kTalkSceneDriven;
  actor_->status.SetFlags(0x1D680, 0);
  motion.ends = true;
  motion.frame = 7.0f;
  action_->frameStep = 1.0f;
  // Adding the frame step of 1 would give 2160000.5, so the total has to stop at its cap of
  // 2160000.
  action_->totalTime = 2159999.5f;
  action_->AdvanceMotion(&motion);
  EXPECT_EQ(actor_->status.FirstFlags() & 0x1D680u, 0u);
  EXPECT_EQ(action_->actionFlags & (kTalkShow | kTalkNodeEntered | kTalkBlending | kTalkModelMark), 0u);
  EXPECT_EQ(action_->actionFlags & kTalkSceneDriven, 0u) << "kind 32 is never driven by a scene";
  EXPECT_NE(action_->actionFlags & kTalkMotionEnded, 0u);
  // The action time is taken from the motion's frame, not advanced by the frame step.
  EXPECT_EQ(action_->actionTime, 7.0f);
  EXPECT_EQ(action_->totalTime, 2160000.0f);
}

TEST_F(TalkActionTest, ATalkTransitionBlendsStartsAtItsFrameAndCountsTheChain) {
  NodeGraphBuilder graph;
  graph.Node(0, 0).Node(0, 12);
  graph.Install(action_);
  action_->EnterNode(0);
  MotNodeTransition t;
  t.target = 12;
  t.blendKind = 1;
  t.blendFrames = 6;
  t.startOffset = 9;
  t.transitionFlags = 0x10;
  // Starting at the cap shows that another counted transition does not wrap the chain to 0.
  action_->chainCount = 65535;
  action_->TakeTalkTransition(&t);
  EXPECT_EQ(action_->GetNodeId(), 12);
  // The action keeps the transition's address, not a copy, so the record must stay alive while the
  // action refers to it.
  EXPECT_EQ(action_->transition, &t);
  EXPECT_EQ(action_->actionTime, 9.0f);
  EXPECT_NE(action_->actionFlags & (kTalkBlending | kTalkNodeEntered), 0u);
  EXPECT_EQ(action_->blendCounters[0], 6.0f);
  EXPECT_EQ(action_->blendCounters[1], 6.0f);
  EXPECT_EQ(action_->chainCount, 65535u) << "held at its cap";

  t.blendKind = 2;
  t.transitionFlags = 0x20;
  action_->TakeTalkTransition(&t);
  // Kind 2 starts the first counter at 0 although blendFrames is still 6; kind 1 started both
  // counters at 6.
  EXPECT_EQ(action_->blendCounters[0], 0.0f);
  EXPECT_EQ(action_->chainCount, 65535u) << "kept";
  t.blendKind = 255;
  t.transitionFlags = 0;
  action_->TakeTalkTransition(&t);
  EXPECT_EQ(action_->actionFlags & kTalkBlending, 0u);
  // With neither 0x10 nor 0x20 set, the transition breaks the chain and the count starts over.
  EXPECT_EQ(action_->chainCount, 0u);
}

TEST_F(TalkActionTest, OnlyTalkCodesAreUsed) {
  MotNodeTransition t;
  t.conditions[0] = 222;
  t.conditions[1] = 223;
  t.conditions[2] = -1;
  EXPECT_TRUE(action_->IsConditionCodeUsed(&t, 0));
  EXPECT_FALSE(action_->IsConditionCodeUsed(&t, 1));
  EXPECT_FALSE(action_->IsConditionCodeUsed(&t, 2));
  // Slot 5 was not filled in by this test and must read as unused, like the -1 in slot 2.
  EXPECT_FALSE(action_->IsConditionCodeUsed(&t, 5));
}

}  // namespace
