#include <gtest/gtest.h>

#include <cstdint>

#include "game/actor/action/act_module_action_mot_node_gallery.h"
#include "tests/game/actor/action/action_fixture.h"

namespace {

// A motion whose clip end and frame a test sets.
class GalleryMotion : public CActModuleMotionBase {
 public:
  bool Step(float) override { return ends; }
  float GetFrame(bool) override { return frame; }
  bool ends = false;
  float frame = 0.0f;
};

using GalleryActor = CActDataTmpl<CActModuleActionMotNodeGallery, FakeCollision, RecordingInput, AnswerModel,
                                  RecordingMotion, FakePosition, FakeEffect, RecordingBehavior, AnswerStatus>;

class GalleryActionTest : public BasicActionTest<GalleryActor> {
 protected:
  void SetUp() override {
    BasicActionTest<GalleryActor>::SetUp();
    actor_ = Place(39, 20);
    ASSERT_NE(actor_, nullptr);
    action_ = &actor_->action;
  }
  void TearDown() override {
    GetActorSystemGlobals().frameFlags.store(0);
    BasicActionTest<GalleryActor>::TearDown();
  }
  GalleryActor* actor_ = nullptr;
  CActModuleActionMotNodeGallery* action_ = nullptr;
};

TEST(GalleryTableIndexTest, MapsTheIdRangesOfTheTables) {
  const int32_t cases[][2] = {{0, 0},    {1540, 0}, {1541, 1}, {1573, 1}, {1574, 2}, {1607, 3},
                              {1639, 3}, {1640, 4}, {1709, 4}, {1710, 0}, {3000, 5}, {3213, 5}, {3214, 0}};
  for (const auto& c : cases) EXPECT_EQ(GetNodeTableIndex(-1, c[0]), c[1]) << "id " << c[0];
}

TEST_F(GalleryActionTest, ConditionsNeedTheTablesEffectAndFollowTheCueAndChain) {
  action_->cue = 41;
  EXPECT_FALSE(action_->TestCondition(41)) << "no effect record for the node's table";
  static const int kRecord = 0;
  action_->tableEffects[0] = &kRecord;
  struct Case {
    int32_t code;
    uint32_t chain;
    bool holds;
  };
  const Case cases[] = {{41, 0, true},  {2, 0, false}, {42, 0, false}, {200, 0, false}, {31, 0, false},
                        {31, 1, true},  {32, 1, false}, {32, 2, true},  {35, 5, true},   {35, 4, false},
                        {36, 1, true},  {36, 2, false}, {40, 5, true},  {40, 6, false},  {0, 0, true}};
  for (const Case& c : cases) {
    action_->chainCount = c.chain;
    EXPECT_EQ(action_->TestCondition(c.code), c.holds) << "code " << c.code << " chain " << c.chain;
  }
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
  action_->actionFlags = kGalleryFade | kGalleryShow | kGalleryNodeEntered | kGalleryBlending;
  actor_->status.SetFlags(0x1D680, 0);
  action_->AdvanceMotion(&motion);
  EXPECT_EQ(actor_->status.FirstFlags() & 0x1D680u, 0u);
  EXPECT_EQ(action_->actionFlags & (kGalleryShow | kGalleryNodeEntered | kGalleryBlending), 0u);
  for (int32_t i = 0; i < 2; ++i) action_->AdvanceMotion(&motion);
  EXPECT_NE(action_->actionFlags & kGalleryFade, 0u) << "three ticks";
  action_->AdvanceMotion(&motion);
  EXPECT_EQ(action_->actionFlags & kGalleryFade, 0u);
  EXPECT_EQ(action_->fadeTimer, 0.0f);
  EXPECT_EQ(action_->totalTime, 4.0f);

  motion.ends = true;
  motion.frame = 12.0f;
  action_->totalTime = 2159999.5f;
  action_->AdvanceMotion(&motion);
  EXPECT_NE(action_->actionFlags & kGalleryMotionEnded, 0u);
  EXPECT_EQ(action_->actionTime, 12.0f);
  EXPECT_EQ(action_->totalTime, 2160000.0f);
}

TEST_F(GalleryActionTest, TheControllerScalesTheFrameStepAndANodeEntryStopsIt) {
  action_->frameStep = 3.0f;
  action_->AdvanceTime(2.0f);
  EXPECT_EQ(action_->previousStep, 3.0f);
  EXPECT_EQ(action_->frameStep, 2.0f);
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
  graph.Node(0, 0, NodeAttributes(0, 0x100000));
  graph.Install(action_);
  action_->EnterNode(0);
  EXPECT_TRUE(action_->TestActionState(5));
  EXPECT_FALSE(action_->TestActionState(4));
  actor_->status.SetFlags(kStatusHidden, 0);
  EXPECT_FALSE(action_->TestActionState(5)) << "hidden";
}

TEST_F(GalleryActionTest, ResetLeavesNoRecordOrStatePointer) {
  static const int kRecord = 0;
  action_->currentEffect = &kRecord;
  action_->previousEffect = &kRecord;
  for (const void*& effect : action_->tableEffects) effect = &kRecord;
  action_->addedStates = reinterpret_cast<CActAddStateBase*>(&action_->fadeTimer);
  action_->addedStateCount[60] = 3;
  action_->cue = 9;
  action_->fadeTimer = 2.0f;
  action_->Reset();
  EXPECT_EQ(action_->currentEffect, nullptr);
  EXPECT_EQ(action_->previousEffect, nullptr);
  for (const void* effect : action_->tableEffects) EXPECT_EQ(effect, nullptr);
  EXPECT_EQ(action_->addedStates, nullptr);
  EXPECT_EQ(action_->addedStateCount[60], 0);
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
  action_->EnterNode(10);
  static const int kRecord = 0;
  action_->currentEffect = &kRecord;
  GetActorSystemGlobals().frameFlags.store(0x8);
  MotNodeTransition t;
  t.target = 10;
  action_->TakeGalleryTransition(&t);
  EXPECT_EQ(action_->GetNodeId(), 0);
  EXPECT_EQ(action_->currentEffect, nullptr) << "left node 10 for node 0";
  action_->actionFlags |= kGalleryOwnIds;
  action_->TakeGalleryTransition(&t);
  EXPECT_EQ(action_->GetNodeId(), 10);
  GetActorSystemGlobals().frameFlags.store(0);
}

}  // namespace
