// The trace and mirror clone actions: the trace's delay, blinking fade and
// removal, its motion hand-over and fade glow; the mirror clone's life.

#include <gtest/gtest.h>

#include <cstdint>
#include <new>
#include <vector>

#include "game/actor/action/act_module_action_mirror_clone.h"
#include "game/actor/action/act_module_action_mot_node_clone.h"
#include "game/actor/action/act_module_action_trace_clone.h"
#include "game/actor/action/mot_node_records.h"
#include "game/actor/core/act_data.h"
#include "game/actor/core/actor_manager.h"
#include "tests/support/actor_fakes.h"
#include "tests/support/pooled_actor_manager_test.h"

namespace {

// Keeps the arguments of the latest Play call and counts the calls, so a test can see what the
// action handed over without real motion data. The starting time of -1 and the null pointer differ
// from what the tests play, so a call that never came cannot pass for one that did.
class TraceMotion : public CActModuleMotionBase {
 public:
  void Play(const ActorMotionData* data, float time, bool loop) override {
    played = data;
    playedAt = time;
    playedLooping = loop;
    ++plays;
  }
  void SetModelFlag(bool on) override { modelFlag = on; }
  const ActorMotionData* played = nullptr;
  float playedAt = -1.0f;
  bool playedLooping = false;
  bool modelFlag = false;
  int32_t plays = 0;
};

// Only the action module varies between the three actors. The motion is the recording one above,
// and the other modules are the plain bases.
template <typename Action>
using CloneActionActor = CActDataTmpl<Action, CActModuleCollisionBase, CActModuleInputBase, CActModuleModelBase,
                                      TraceMotion, CActModulePositionBase, CActModuleEffectBase,
                                      CActModuleBehaviorBase, CActModuleStatusBase>;
using TraceActionActor = CloneActionActor<CActModuleActionTraceClone>;
using MirrorActionActor = CloneActionActor<CActModuleActionMirrorClone>;
using NodeCloneActor = CloneActionActor<CActModuleActionMotNodeClone>;
constexpr int32_t kMirrorActionKind = 71;
constexpr int32_t kNodeCloneKind = 67;

// The manager's size callback gives this one answer whatever the kind, and the actor is then built
// in place in a block of that size. It therefore has to be the largest of the three, and a further
// actor type built by the fixture must be compared here too.
constexpr uint32_t LargestCloneActionActor() {
  uint32_t size = sizeof(TraceActionActor);
  if (sizeof(MirrorActionActor) > size) size = sizeof(MirrorActionActor);
  if (sizeof(NodeCloneActor) > size) size = sizeof(NodeCloneActor);
  return size;
}

class CloneActionTest : public PooledActorManagerTest {
 protected:
  void SetUp() override {
    // The first callback gives the block size, the second constructs the actor in that block. A
    // kind that matches neither constant becomes a trace actor.
    StartManager(
        [](int32_t) -> uint32_t { return LargestCloneActionActor(); },
        [](int32_t kind, void* block) -> CActDataBase* {
          if (kind == kMirrorActionKind) return new (block) MirrorActionActor();
          if (kind == kNodeCloneKind) return new (block) NodeCloneActor();
          return new (block) TraceActionActor();
        });
  }
  // Kind 69 matches neither constant in the factory, so it falls through to TraceActionActor, and
  // the static_cast depends on that. The action writes its flags through its own status pointer.
  // Linking that to the actor's status lets Hidden read what the action wrote.
  TraceActionActor* Trace(int32_t index) {
    auto* actor = static_cast<TraceActionActor*>(PlaceTestActor(manager_, 69, index));
    if (actor != nullptr) actor->action.status = &actor->status;
    return actor;
  }
  MirrorActionActor* Mirror(int32_t index) {
    auto* actor = static_cast<MirrorActionActor*>(PlaceTestActor(manager_, kMirrorActionKind, index));
    if (actor != nullptr) actor->action.status = &actor->status;
    return actor;
  }
  NodeCloneActor* NodeClone(int32_t index) {
    auto* actor = static_cast<NodeCloneActor*>(PlaceTestActor(manager_, kNodeCloneKind, index));
    if (actor != nullptr) actor->action.status = &actor->status;
    return actor;
  }
  // Removal is queued, so the tests can still read an actor after its action has ended. The queue
  // is read up to its first null entry, and whatever lies behind that does not count.
  bool Deferred(const CActDataBase* actor) const {
    for (const CActDataBase* queued : manager_->deferredDeletions) {
      if (queued == nullptr) return false;
      if (queued == actor) return true;
    }
    return false;
  }
  // The whole mask has to be set. A status with only part of the hidden bits counts as shown.
  static bool Hidden(const CActModuleStatusBase& status) {
    return (status.FirstFlags() & kCloneHiddenFlags) == kCloneHiddenFlags;
  }
};

}  // namespace

TEST_F(CloneActionTest, DescribedTraceBlinksAtEveryIntervalOfItsFade) {
  TraceActionActor* clone = Trace(400);
  // The 4 in byte 6 is the only difference from the zero record of the next test, and it sets the
  // blink interval.
  const uint8_t record[8] = {0, 0, 0, 0, 0, 0, 4, 0};
  clone->action.traceRecord = record;
  clone->action.frameStep = 1.0f;
  // The arguments after the action are motion id, action time, delay and fade length. With a delay
  // of 0 the first step already takes from the fade, so 20 steps of 1.0 use up exactly 20.
  BeginTrace(&clone->action, 1600, 0.0f, 0.0f, 20.0f);
  EXPECT_TRUE(Hidden(clone->status)) << "a described trace starts hidden";
  std::vector<int32_t> shown;
  for (int32_t step = 0; step < 20; ++step) {
    // Step 4 carries the elapsed fade from 4 to 5, and its window holds the 4, so the trace shows.
    // Step 5 hides it again. Step 0 stays hidden although its window starts at 0.
    clone->action.AdvanceMotion(&clone->motion);
    if (!Hidden(clone->status)) shown.push_back(step);
  }
  EXPECT_EQ(shown, (std::vector<int32_t>{4, 8, 12, 16})) << "the steps whose window holds a multiple of 4";
  // The end comes in two stages: the step that uses up the fade sets fadeDuration to 0, and the
  // following step finds that 0 and queues the removal.
  EXPECT_EQ(clone->action.fadeDuration, 0.0f) << "the fade has run out";
  EXPECT_FALSE(Deferred(clone));
  clone->action.AdvanceMotion(&clone->motion);
  EXPECT_TRUE(Deferred(clone)) << "removed in the step after the fade";
}

TEST_F(CloneActionTest, BlinkIntervalZeroKeepsTheTraceHidden) {
  TraceActionActor* clone = Trace(400);
  const uint8_t record[8] = {};
  clone->action.traceRecord = record;
  clone->action.frameStep = 1.0f;
  // The three steps cover the whole fade. A record with interval 0 differs from having no record:
  // a trace without one shows itself once its delay is over, as the next test has it.
  BeginTrace(&clone->action, 1600, 0.0f, 0.0f, 3.0f);
  for (int32_t step = 0; step < 3; ++step) {
    clone->action.AdvanceMotion(&clone->motion);
    EXPECT_TRUE(Hidden(clone->status)) << step;
  }
}

TEST_F(CloneActionTest, PlainTraceAppearsAfterItsDelayThenFadesAndLeaves) {
  TraceActionActor* clone = Trace(400);
  clone->action.frameStep = 1.5f;
  // Both flags are set beforehand so that the 0 expected below can only come from BeginTrace.
  clone->action.actionFlags = kTraceLoop | kTraceHold;
  BeginTrace(&clone->action, 1600, 7.0f, 2.0f, 2.0f);
  EXPECT_EQ(clone->action.motionId, 1600u);
  EXPECT_EQ(clone->action.actionTime, 7.0f);
  EXPECT_EQ(clone->action.fadeLeft, 2.0f);
  EXPECT_EQ(clone->action.actionFlags, 0u) << "loop and hold cleared";
  EXPECT_TRUE(Hidden(clone->status));
  clone->action.AdvanceMotion(&clone->motion);
  EXPECT_EQ(clone->action.appearDelay, 0.5f);
  EXPECT_TRUE(Hidden(clone->status));
  clone->action.AdvanceMotion(&clone->motion);
  EXPECT_EQ(clone->action.appearDelay, 0.0f) << "not below 0";
  EXPECT_FALSE(Hidden(clone->status)) << "shown in the step the delay runs out";
  // The delay went from 2.0 to 0.5 and was then held at 0, overshooting by 1.0. That excess is not
  // taken from the fade, which starts here from its full 2.0 and drops by one step of 1.5 to 0.5.
  clone->action.AdvanceMotion(&clone->motion);
  EXPECT_EQ(clone->action.fadeLeft, 0.5f);
  clone->action.AdvanceMotion(&clone->motion);
  EXPECT_EQ(clone->action.fadeDuration, 0.0f);
  EXPECT_FALSE(Deferred(clone));
  clone->action.AdvanceMotion(&clone->motion);
  EXPECT_TRUE(Deferred(clone));
}

TEST_F(CloneActionTest, FrozenTraceOnlyDropsItsHold) {
  TraceActionActor* clone = Trace(400);
  // BeginTrace is not called, so no fade is set. A zero fade is what gets an ordinary trace
  // removed in its next step, so the frozen flag is what keeps this one through three steps.
  clone->action.actionFlags = kTraceFrozen | kTraceHold;
  for (int32_t step = 0; step < 3; ++step) clone->action.AdvanceMotion(&clone->motion);
  EXPECT_EQ(clone->action.actionFlags, kTraceFrozen);
  EXPECT_FALSE(Deferred(clone)) << "a frozen trace with no fade stays";
}

TEST_F(CloneActionTest, TracePlaysItsNodeUnlessHeldOrUnderEventControl) {
  TraceActionActor* clone = Trace(400);
  MotNodeRecord node{};
  // The node's own address serves as the motion data. This works because TraceMotion stores the
  // pointer without reading through it, and the test compares addresses only.
  const auto* data = reinterpret_cast<const ActorMotionData*>(&node);
  node.motion = data;
  clone->action.actionTime = 9.0f;
  clone->action.UpdateMotion(&clone->motion, 0);
  EXPECT_EQ(clone->motion.plays, 0) << "no node, nothing to play";
  clone->action.node = &node;
  // The two bars are tried one at a time: first a nonzero second argument, then the hold flag with
  // that argument back at 0. The play count is checked after both.
  clone->action.UpdateMotion(&clone->motion, 1);
  clone->action.actionFlags = kTraceHold;
  clone->action.UpdateMotion(&clone->motion, 0);
  EXPECT_EQ(clone->motion.plays, 0);
  // Plain assignment drops the hold bit as it sets the loop bit, so the motion plays now. The loop
  // bit arrives as Play's loop argument and actionTime as its start time.
  clone->action.actionFlags = kTraceLoop;
  clone->action.UpdateMotion(&clone->motion, 0);
  EXPECT_EQ(clone->motion.plays, 1);
  EXPECT_EQ(clone->motion.played, data);
  EXPECT_EQ(clone->motion.playedAt, 9.0f);
  EXPECT_TRUE(clone->motion.playedLooping);
  EXPECT_TRUE(clone->motion.modelFlag);
  EXPECT_NE(clone->motion.flags & CActModuleMotionBase::kInPlace, 0u);
}

TEST_F(CloneActionTest, TraceGlowFollowsTheFade) {
  struct Case {
    // t is left divided by duration, so 10 of 20 gives 0.5 and an output of 0.25, 0.5, 2.5 and 12,
    // with a at 1.5 and b at 0.25. A duration of 0 gives t = 0 instead of a division, and a
    // negative rest is held at 0.
    float duration, left, t;
  } cases[] = {{20.0f, 10.0f, 0.5f}, {0.0f, 10.0f, 0.0f}, {40.0f, 40.0f, 1.0f}, {20.0f, -2.0f, 0.0f}};
  TraceActionActor* clone = Trace(400);
  for (const Case& c : cases) {
    clone->action.fadeDuration = c.duration;
    clone->action.fadeLeft = c.left;
    float out[4] = {};
    float a = 0.0f, b = 0.0f;
    clone->action.GetVectorD(out, &a, &b);
    EXPECT_FLOAT_EQ(out[0], c.t * c.t) << c.left;
    EXPECT_FLOAT_EQ(out[1], 2.0f * c.t * c.t);
    EXPECT_FLOAT_EQ(out[2], 10.0f * c.t * c.t);
    EXPECT_FLOAT_EQ(out[3], 12.0f);
    EXPECT_FLOAT_EQ(a, 1.0f + c.t);
    EXPECT_FLOAT_EQ(b, 0.5f * c.t);
  }
}

TEST_F(CloneActionTest, TraceSetupAndResetStartClean) {
  TraceActionActor* clone = Trace(400);
  const uint8_t record[8] = {};
  clone->action.frameStep = 3.0f;
  // Setup first moves the old step, here 3.0, into previousStep and then loads the current one. In
  // the other order the old value would be lost.
  clone->action.Setup();
  EXPECT_EQ(clone->action.previousStep, 3.0f);
  EXPECT_EQ(clone->action.frameStep, ActorFrameStep()) << "the current frame's step";
  clone->action.traceRecord = record;
  // Gives the fields nonzero values first, so that the zeros checked below show the work of Reset.
  BeginTrace(&clone->action, 5, 1.0f, 2.0f, 3.0f);
  clone->action.Reset();
  EXPECT_EQ(clone->action.motionId, 0u);
  EXPECT_EQ(clone->action.appearDelay, 0.0f);
  EXPECT_EQ(clone->action.fadeDuration, 0.0f);
  EXPECT_EQ(clone->action.fadeLeft, 0.0f);
  EXPECT_EQ(clone->action.traceRecord, nullptr);
  EXPECT_EQ(clone->action.actionTime, -1.0f) << "the base reset ran";
}

TEST_F(CloneActionTest, MirrorCloneLivesWhileItsLifeLasts) {
  MirrorActionActor* unset = Mirror(401);
  unset->action.AfterTime();
  EXPECT_TRUE(Deferred(unset)) << "a life never set ends in the first AfterTime";

  MirrorActionActor* clone = Mirror(402);
  // A nonzero time makes it visible that Setup puts it back to 0.
  clone->action.actionTime = 5.0f;
  clone->action.Setup();
  EXPECT_EQ(clone->action.actionTime, 0.0f);
  clone->action.frameStep = 2.0f;
  clone->action.life = 3.0f;
  SetMirrorClone(&clone->action, 77, 4.0f);
  EXPECT_EQ(clone->action.mirrorParam, 77u);
  EXPECT_EQ(clone->action.actionTime, 4.0f);
  // One step moves both counters by 2.0: life falls from 3 to 1 while the action time rises from 4
  // to 6. AdvanceMotion only counts, and AfterTime is the call that reads the life and queues the
  // removal.
  clone->action.AdvanceMotion(&clone->motion);
  EXPECT_EQ(clone->action.life, 1.0f);
  EXPECT_EQ(clone->action.actionTime, 6.0f);
  clone->action.AfterTime();
  EXPECT_FALSE(Deferred(clone));
  clone->action.AdvanceMotion(&clone->motion);
  EXPECT_EQ(clone->action.life, 0.0f) << "not below 0";
  clone->action.AfterTime();
  EXPECT_TRUE(Deferred(clone));

  int32_t effect = 0;
  // Only the address matters here, since the test checks that Reset leaves the pointer as it was.
  clone->action.effectRecord = &effect;
  clone->action.storedActionNumber = 9;
  clone->action.Reset();
  EXPECT_EQ(clone->action.mirrorParam, 0u);
  EXPECT_EQ(clone->action.storedActionNumber, -1);
  EXPECT_EQ(clone->action.effectRecord, &effect) << "the effect record is kept";
}

TEST_F(CloneActionTest, NodeCloneLivesOnlyThroughKeepAliveTransitions) {
  MotNodeTransition keepAlive{};
  keepAlive.transitionFlags = kCloneKeepAliveTransition;
  MotNodeTransition plain{};
  plain.transitionFlags = 0x1;

  NodeCloneActor* fresh = NodeClone(403);
  // startPending carries the clone through one round without a transition. Once it is cleared, the
  // clone needs a keep-alive transition to last, which is why the second round sets one.
  fresh->action.startPending = true;
  fresh->action.SyncPlayerStatus();
  fresh->action.AfterTime();
  EXPECT_FALSE(Deferred(fresh)) << "the first AfterTime needs no transition";
  EXPECT_FALSE(fresh->action.startPending);
  EXPECT_EQ(fresh->status.FirstFlags() & kCloneVanishing, 0u);
  fresh->action.transition = &keepAlive;
  fresh->action.SyncPlayerStatus();
  fresh->action.AfterTime();
  EXPECT_FALSE(Deferred(fresh)) << "entered through a keep-alive transition";

  NodeCloneActor* stray = NodeClone(404);
  // startPending does not help here: with a transition already present, its flags decide. 0x1
  // lacks the keep-alive bit, so the status is marked before AfterTime queues the removal.
  stray->action.startPending = true;
  stray->action.transition = &plain;
  stray->action.SyncPlayerStatus();
  EXPECT_EQ(stray->status.FirstFlags() & kCloneVanishing, kCloneVanishing) << "marked vanishing in the same frame";
  stray->action.AfterTime();
  EXPECT_TRUE(Deferred(stray)) << "a transition without bit 0x2 ends the clone at once";

  NodeCloneActor* idle = NodeClone(405);
  idle->action.AfterTime();
  EXPECT_TRUE(Deferred(idle)) << "neither started nor entered through a transition";
}

TEST_F(CloneActionTest, NodeCloneBeginStepOnlyReadsItsCommandWord) {
  NodeCloneActor* clone = NodeClone(403);
  EXPECT_TRUE(clone->action.BeginStep());
  // holdFlags is indexed by the actor's index, so entry 403 belongs to this clone. Bit 0x4 makes
  // BeginStep answer false without being used up.
  manager_->holdFlags[403] = 0x4;
  EXPECT_FALSE(clone->action.BeginStep());
  EXPECT_EQ(manager_->holdFlags[403], 0x4) << "the word is left for its owner";
}
