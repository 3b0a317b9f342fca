// The fading copy's fade and removal, and the still-pose actor: its voice
// clock, its fixed motion, the request word and the motion bookkeeping.

#include <gtest/gtest.h>

#include <cstdint>
#include <new>
#include <vector>

#include "game/actor/action/act_module_action_fade.h"
#include "game/actor/action/act_module_action_still.h"
#include "game/actor/core/act_data.h"
#include "game/actor/core/act_module_collision_base.h"
#include "game/actor/core/act_module_model_base.h"
#include "game/actor/core/act_module_motion_base.h"
#include "game/actor/core/act_module_position_base.h"
#include "game/actor/core/act_module_status_base.h"
#include "game/actor/core/actor_manager.h"
#include "game/actor/skeleton/actor_motion_handle.h"
#include "tests/support/actor_fakes.h"
#include "tests/support/pooled_actor_manager_test.h"

namespace {

// Stands in for the motion module: it answers Step, GetFrame and IsCrossFading with set values and
// keeps the arguments of Play and SetSecondMotion. The fields start at values the tests do not
// expect back, such as playedLooping true and times of -1, so a match proves the call was made.
class StillMotion : public CActModuleMotionBase {
 public:
  bool Step(float) override { return ended; }
  float GetFrame(bool) override { return 7.0f; }
  bool IsCrossFading() override { return fading; }
  void Play(const ActorMotionData* data, float time, bool loop) override {
    played = data;
    playedAt = time;
    playedLooping = loop;
  }
  void SetSecondMotion(const ActorMotionData* m, float weight, float frame) override {
    second = m;
    secondWeight = weight;
    secondFrame = frame;
  }
  bool ended = false;
  bool fading = false;
  const ActorMotionData* played = nullptr;
  float playedAt = -1.0f;
  bool playedLooping = true;
  const ActorMotionData* second = nullptr;
  float secondWeight = -1.0f;
  float secondFrame = -1.0f;
};

// Counts the reset requests, so a test can tell one from none.
class JiggleModel : public CActModuleModelBase {
 public:
  void RequestJiggleReset() override { ++jiggles; }
  int32_t jiggles = 0;
};

// The nines are a marker: reading back x 0 and w 1 shows that the placement steps wrote a motion
// position.
class RecordingPosition : public CActModulePositionBase {
 public:
  void SetMotionPosition(const hxgl::S_VECTOR4* p) override { motionPosition = *p; }
  hxgl::S_VECTOR4 motionPosition{9.0f, 9.0f, 9.0f, 9.0f};
};

// The spawn parameter (the character the voice rate is of).
class VoicedStatus : public CActModuleStatusBase {
 public:
  int32_t GetSpawnParam() override { return character; }
  // The default lies outside 0..1199, so a test that sets no character never has the voice rate
  // asked.
  int32_t character = -1;
};

using FadeActor = CActDataTmpl<CActModuleActionFade, CActModuleCollisionBase, CActModuleInputBase,
                               CActModuleModelBase, CActModuleMotionBase, CActModulePositionBase,
                               CActModuleEffectBase, CActModuleBehaviorBase, CActModuleStatusBase>;
using StillActor = CActDataTmpl<CActModuleActionStill, CActModuleCollisionBase, CActModuleInputBase, JiggleModel,
                                StillMotion, RecordingPosition, CActModuleEffectBase, CActModuleBehaviorBase,
                                VoicedStatus>;
// The factory in SetUp chooses the actor type by these kinds; anything but kStillKind becomes a
// FadeActor.
constexpr int32_t kFadeKind = 91;
constexpr int32_t kStillKind = 127;

struct StillScene {
  const ActorMotionData* motion = nullptr;
  std::vector<int32_t> asked;  // set * 100 + id
  float voiceRate = 1.0f;
  std::vector<int32_t> voiced;
};

// The service lambdas capture nothing and reach the test's data through this static. It outlives a
// single test, so SetUp must reset it.
StillScene& Scene() {
  static StillScene scene;
  return scene;
}

class FadeStillTest : public PooledActorManagerTest {
 protected:
  void SetUp() override {
    Scene() = StillScene{};
    // Logs each request as one number, so set 431 with id 0 reads 43100, and returns whichever
    // handle the test has put in the scene. Swapping that pointer plays the part of a reload.
    services_->motionSetMotion = [](int32_t set, int32_t id) {
      Scene().asked.push_back(set * 100 + id);
      return Scene().motion;
    };
    services_->officerVoiceRate = [](int32_t index) {
      Scene().voiced.push_back(index);
      return Scene().voiceRate;
    };
    // The first callback gives the block size, the second builds the actor in that block. Either
    // type may land in a block, so the size has to be that of the larger one.
    StartManager(
        [](int32_t) -> uint32_t { return sizeof(FadeActor) > sizeof(StillActor) ? sizeof(FadeActor) : sizeof(StillActor); },
        [](int32_t kind, void* block) -> CActDataBase* {
          if (kind == kStillKind) return new (block) StillActor();
          return new (block) FadeActor();
        });
  }
  // Places a fading copy and connects the one module its action needs here. The cast holds only
  // because the factory builds a FadeActor for kFadeKind. A failed placement comes back as null,
  // which callers must check.
  FadeActor* Fade(int32_t index) {
    auto* actor = static_cast<FadeActor*>(PlaceTestActor(manager_, kFadeKind, index));
    if (actor != nullptr) actor->action.status = &actor->status;
    return actor;
  }
  // As Fade, but the still action also works on its model and position, so those pointers are
  // connected too.
  StillActor* Still(int32_t index) {
    auto* actor = static_cast<StillActor*>(PlaceTestActor(manager_, kStillKind, index));
    if (actor != nullptr) {
      actor->action.status = &actor->status;
      actor->action.model = &actor->model;
      actor->action.position = &actor->position;
    }
    return actor;
  }
  // The queue ends at its first null entry. A queued actor is only marked for deletion, which is
  // why the tests may go on reading it afterwards.
  bool Deferred(const CActDataBase* actor) const {
    for (const CActDataBase* queued : manager_->deferredDeletions) {
      if (queued == nullptr) return false;
      if (queued == actor) return true;
    }
    return false;
  }
  // One frame in the order the actor core runs the fade's slots: the
  // alpha Decide wrote, and whether AfterTime removed the actor.
  struct FadeFrame {
    float alpha;
    bool removed;
  };
  // The order matters: AfterTime tests the time left by the frame before, Decide turns that time
  // into alpha, and only AdvanceMotion takes the step off. Frame n therefore shows n - 1 steps of
  // fading.
  FadeFrame RunFadeFrame(FadeActor* actor, float step) const {
    actor->action.AdvanceTime(step);
    actor->action.AfterTime();
    const bool removed = Deferred(actor);
    actor->action.Decide(false);
    const float alpha = actor->action.GetTint(0)[3];
    actor->action.AdvanceMotion(&actor->motion);
    return FadeFrame{alpha, removed};
  }
  // A handle whose data reads as loaded; nothing here reads the data.
  ActorMotionData Loaded() const { return ActorMotionData{reinterpret_cast<const hxgl::CMotionData2*>(bytes_), 1}; }
  // Gives Loaded() a real address to point at. Every handle it returns has the same contents, so
  // two of them differ only in their own addresses.
  alignas(16) uint8_t bytes_[64] = {};
};

}  // namespace

TEST_F(FadeStillTest, FadingCopyShowsTenthsAndIsRemovedWhenTheFadeIsOver) {
  struct Case {
    float step;
    int32_t removedFrame;  // 1-based
  };
  // A step of 1 needs ten frames to use up the fade, so the eleventh removes the actor; a step of
  // 2 needs five, so the sixth does.
  const Case cases[] = {{1.0f, 11}, {2.0f, 6}};
  int32_t index = 1100;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.step);
    // Each case takes a new index, because the actor of the case before is already queued for
    // deletion.
    FadeActor* actor = Fade(index++);
    ASSERT_NE(actor, nullptr);
    actor->action.Setup();
    EXPECT_EQ(actor->action.fadeTime, kFadeDuration);
    for (int32_t frame = 1; frame < c.removedFrame; ++frame) {
      const FadeFrame f = RunFadeFrame(actor, c.step);
      EXPECT_FALSE(f.removed) << frame;
      // With a step of 2, frame 3 expects 1 - 2 * 2 / 10 = 0.6.
      EXPECT_NEAR(f.alpha, 1.0f - c.step * static_cast<float>(frame - 1) / 10.0f, 1e-6f) << frame;
      EXPECT_EQ(actor->action.GetTint(0), actor->action.tintA);
      EXPECT_EQ(actor->action.GetTint(1)[3], f.alpha) << "both tints carry the alpha";
    }
    const FadeFrame last = RunFadeFrame(actor, c.step);
    EXPECT_TRUE(last.removed);
    EXPECT_EQ(last.alpha, 0.0f);
    // The removing frame still runs AdvanceMotion, which would take the time from 0 to -1 or -2
    // without a floor.
    EXPECT_EQ(actor->action.fadeTime, 0.0f) << "never below zero";
  }
}

TEST_F(FadeStillTest, FadeResetKeepsTheBaseFieldsAndOnlyFinishedFadesRemove) {
  FadeActor* actor = Fade(1200);
  ASSERT_NE(actor, nullptr);
  actor->action.frameStep = 3.0f;
  actor->action.actionTime = 5.0f;
  actor->action.fadeTime = 4.0f;
  actor->action.tintA[3] = 0.2f;
  actor->action.tintB[0] = 0.5f;
  actor->action.Reset();
  // Reset leaves no time on the fade; it is Setup that loads kFadeDuration, as the test above
  // shows.
  EXPECT_EQ(actor->action.fadeTime, 0.0f);
  EXPECT_EQ(actor->action.tintA[3], 1.0f);
  EXPECT_EQ(actor->action.tintB[0], 1.0f);
  EXPECT_EQ(actor->action.frameStep, 3.0f);
  EXPECT_EQ(actor->action.actionTime, 5.0f);

  // Less than one whole frame is left, yet anything above zero must keep the actor.
  actor->action.fadeTime = 0.5f;
  actor->action.AfterTime();
  EXPECT_FALSE(Deferred(actor)) << "still fading";
  actor->action.AdvanceTime(0.25f);
  // AdvanceTime moves the old frameStep into previousStep before it stores the new 0.25.
  EXPECT_EQ(actor->action.previousStep, 3.0f);
  // The fade must not read through the motion argument, which is null here. The step stored just
  // before leaves 0.5 - 0.25 = 0.25.
  actor->action.AdvanceMotion(nullptr);
  EXPECT_EQ(actor->action.fadeTime, 0.25f);
}

TEST_F(FadeStillTest, StillClockRunsAtTheVoiceRateOfVoicedCharactersOnly) {
  StillActor* actor = Still(1802);
  ASSERT_NE(actor, nullptr);
  Scene().voiceRate = 0.5f;
  struct Case {
    int32_t character;
    float clockStep;
  };
  // The cases sit on both edges of the voiced range. Inside it the clock step is 2.0 * 0.5 = 1.0;
  // outside it stays 2.0. The frame step is 2.0 in both.
  const Case cases[] = {{0, 1.0f}, {1199, 1.0f}, {1200, 2.0f}, {5000, 2.0f}, {-1, 2.0f}};
  for (const Case& c : cases) {
    actor->status.character = c.character;
    actor->action.AdvanceTime(2.0f);
    EXPECT_EQ(actor->action.frameStep, 2.0f);
    EXPECT_EQ(actor->action.clockStep, c.clockStep) << c.character;
  }
  // The service receives the actor's index, 1802, and not the character. Two entries for five
  // cases show that it is not called outside the range.
  EXPECT_EQ(Scene().voiced, (std::vector<int32_t>{1802, 1802})) << "asked of the actor for characters 0..1199";
}

TEST_F(FadeStillTest, StillPlaysMotionSet431RecordZeroAndRestartsOnlyWhenItChanges) {
  StillActor* actor = Still(1802);
  ASSERT_NE(actor, nullptr);
  CActModuleActionStill& still = actor->action;
  still.Reset();
  still.Setup();
  // Both handles hold equal contents, so the restart further down can only come from comparing
  // their addresses.
  const ActorMotionData first = Loaded();
  const ActorMotionData second = Loaded();
  Scene().motion = &first;
  still.Decide(false);
  EXPECT_EQ(Scene().asked, (std::vector<int32_t>{43100}));
  EXPECT_EQ(still.mainMotion, &first);
  EXPECT_NE(still.actionFlags & kStillMotionChanged, 0u);

  // Cleared by hand, so that a second Decide with the same handle would show up if it raised the
  // flag or reset the time.
  still.actionFlags = 0;
  still.actionTime = 12.0f;
  still.Decide(false);
  EXPECT_EQ(still.actionTime, 12.0f) << "the same motion keeps its frame";
  EXPECT_EQ(still.actionFlags, 0u);

  Scene().motion = &second;
  still.Decide(false);
  EXPECT_EQ(still.actionTime, 0.0f) << "a reloaded motion starts over";

  // The main motion is unchanged in this step, so what is tested is that Decide drops a leftover
  // second motion and its clock regardless.
  still.secondMotion = &first;
  still.clock = 9.0f;
  still.Decide(false);
  EXPECT_EQ(still.secondMotion, nullptr);
  EXPECT_EQ(still.clock, 0.0f);

  still.actionTime = 3.0f;
  // A nonzero second argument makes UpdateMotion leave the motion module alone.
  still.UpdateMotion(&actor->motion, 1);
  EXPECT_EQ(actor->motion.played, nullptr) << "nothing under event control";
  still.UpdateMotion(&actor->motion, 0);
  EXPECT_EQ(actor->motion.played, &second);
  EXPECT_EQ(actor->motion.playedAt, 3.0f);
  EXPECT_FALSE(actor->motion.playedLooping);
  EXPECT_EQ(actor->motion.second, nullptr);

  still.secondMotion = &first;
  still.clock = 4.0f;
  // A fresh recorder, since the first one already holds a played motion and would hide a missing
  // or an extra call.
  StillMotion other;
  // Same data pointer, but a zero in the second field marks the handle as not loaded.
  const ActorMotionData unloaded{first.data, 0};
  still.mainMotion = &unloaded;
  still.UpdateMotion(&other, 0);
  EXPECT_EQ(other.played, nullptr) << "a motion not yet loaded is not played";
  EXPECT_EQ(other.second, &first);
  // The second motion is handed over even though the main one is not playable, at weight 0 and
  // with the still clock as its frame.
  EXPECT_EQ(other.secondWeight, 0.0f);
  EXPECT_EQ(other.secondFrame, 4.0f);
}

TEST_F(FadeStillTest, StillHideAndShowRequestsClearTheDisplayBitsAtTheEndOfTheFrame) {
  StillActor* actor = Still(1802);
  ASSERT_NE(actor, nullptr);
  CActModuleActionStill& still = actor->action;
  // BeginStep takes its requests from this word and clears the bits it has handled: 0x1 hides and
  // 0x2 shows.
  uint16_t& word = manager_->holdFlags[1802];
  word = 0x1 | 0x40;
  still.BeginStep();
  EXPECT_EQ(actor->status.FirstFlags() & kStatusInactiveSet, kStatusInactiveSet);
  EXPECT_EQ(word, 0x40) << "other readers' bits are left";

  word = 0x2;
  still.BeginStep();
  EXPECT_EQ(word, 0);
  // Showing happens in two stages: BeginStep clears the bits of 0x18200 at once, and the rest of
  // the inactive set waits for AdvanceMotion.
  EXPECT_EQ(actor->status.FirstFlags() & 0x18200u, 0u);
  EXPECT_EQ(actor->status.FirstFlags() & kStatusInactiveSet, kStatusInactiveSet & ~0x18200u)
      << "the display bits stay until the frame ends";
  EXPECT_NE(still.actionFlags & kStillShowPending, 0u);
  still.AdvanceMotion(&actor->motion);
  EXPECT_EQ(actor->status.FirstFlags() & kStatusInactiveSet, 0u);
  EXPECT_EQ(still.actionFlags & kStillShowPending, 0u);

  // A show of an actor that is not hidden sets nothing pending.
  word = 0x2;
  still.BeginStep();
  // The request is used up even when there was nothing to show, so it cannot act in a later frame.
  EXPECT_EQ(word, 0);
  EXPECT_EQ(still.actionFlags & kStillShowPending, 0u);
}

TEST_F(FadeStillTest, StillBookkeepingPlacementAndModelSteps) {
  StillActor* actor = Still(1802);
  ASSERT_NE(actor, nullptr);
  CActModuleActionStill& still = actor->action;
  still.frameStep = 2.0f;
  still.totalTime = 10.0f;
  still.clock = 1.0f;
  still.clockStep = 0.5f;
  // Both bits are leftovers of an earlier step. The whole word is compared afterwards, which
  // proves that they are dropped and not merely joined by the new bit.
  still.actionFlags = kStillMainEnded | kStillFading;
  actor->motion.ended = true;
  still.AdvanceMotion(&actor->motion);
  // The action time is read from the motion module's frame, not summed from steps; only the total
  // time adds frameStep.
  EXPECT_EQ(still.actionTime, 7.0f);
  EXPECT_EQ(still.totalTime, 12.0f);
  EXPECT_EQ(still.clock, 1.5f);
  EXPECT_EQ(still.actionFlags, kStillMotionEnded);

  still.clockStep = -1.0f;
  // One below the cap with a step of 2 would give 2160001.
  still.totalTime = 2160000.0f - 1.0f;
  actor->motion.fading = true;
  still.actionFlags = kStillFading;
  still.AdvanceMotion(&actor->motion);
  EXPECT_EQ(still.totalTime, 2160000.0f) << "capped";
  EXPECT_EQ(still.clock, 1.5f) << "no clock step";
  EXPECT_NE(still.actionFlags & kStillFading, 0u);

  // Nonzero angles, so that the zeros expected below must have been written by the stages.
  actor->position.Rotation = hxgl::S_VECTOR4{1.0f, 2.0f, 3.0f, 4.0f};
  still.PositionStageA(&actor->position);
  still.PositionStageC(&actor->position);
  EXPECT_EQ(actor->position.Rotation.y, 0.0f);
  EXPECT_EQ(actor->position.Rotation.w, 0.0f);
  EXPECT_EQ(actor->position.PreviousPosition.w, 1.0f);
  EXPECT_EQ(actor->position.motionPosition.x, 0.0f);
  EXPECT_EQ(actor->position.motionPosition.w, 1.0f);

  still.actionFlags = 0;
  still.UpdateModel(&actor->model);
  EXPECT_EQ(actor->model.jiggles, 0);
  still.actionFlags = kStillMotionChanged;
  still.UpdateModel(&actor->model);
  EXPECT_EQ(actor->model.jiggles, 1);

  CActModuleCollisionBase collision;
  // Only bit 0x100 may go; the lower eight must survive.
  collision.flags = 0x1FF;
  still.UpdateCollision(&collision);
  EXPECT_EQ(collision.flags, 0xFFu);
}
