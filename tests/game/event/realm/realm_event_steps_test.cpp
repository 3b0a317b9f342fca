// The steps of a realm event scene played frame by frame: steps that end
// by their time or by decide, the fast-forward of a held decide, delayed
// and immediate talks, choices whose answer picks the next step, and the
// links between steps.

#include "game/event/realm/realm_event_steps.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/core/frame_timer.h"
#include "engine/core/pad_state_block.h"
#include "game/event/realm/realm_event_player.h"
#include "game/event/realm/realm_event_services.h"
#include "tests/game/event/realm/realm_event_fixture.h"
#include "tests/support/scoped_program_heap.h"
#include "tests/support/scoped_services.h"

namespace {

struct Shown {
  int32_t row;
  int32_t text;
};

// What the screens above were asked.
struct ScreenLog {
  std::vector<Shown> talks;
  std::vector<int32_t> choiceKinds;
  std::vector<const char*> firstTexts;
  void (*answer)(int32_t) = nullptr;
};
ScreenLog* g_screen = nullptr;

// A step row: key, talk, move, camera, then its link: next, answer 1,
// answer 2, duration, branch.
std::array<int16_t, 10> Step(int16_t key, int16_t talk, int16_t move, int16_t camera, int16_t next = -1,
                             int16_t duration = -1, int16_t branch = -1, int16_t answer1 = -1, int16_t answer2 = -1) {
  return {key, talk, move, camera, 0, next, answer1, answer2, duration, branch};
}

class RealmEventStepsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(heap_.ok());
    ticks_ = GetCurrentTicksPerFrame();
    SetCurrentFrameRate(2);
    pads_ = CreatePadStateBlock();
    ASSERT_NE(pads_, nullptr);
    g_screen = &screen_;
    services_->prepareTalkMessage = [](int32_t row, int32_t text, int32_t) {
      g_screen->talks.push_back({row, text});
      return true;
    };
    services_->openEventChoice = [](int32_t kind, const char* const (&texts)[4], void (*answer)(int32_t)) {
      g_screen->choiceKinds.push_back(kind);
      g_screen->firstTexts.push_back(texts[0]);
      g_screen->answer = answer;
      return true;
    };
    pack_ = EmptyPack();
    NameSources(&pack_, 0, 5, -1);
    pack_.sourceTables = {Rows({{1, 100}, {2, 101}})};
    world_->scenes[0] = {0, 0, 0, 0.0f, 0.0f, -1, 0};
  }

  void TearDown() override {
    g_screen = nullptr;
    DestroyPadStateBlock();
    SetCurrentFrameRate(ticks_ > 0 ? ticks_ : 1);
  }

  // Reads the pack, builds the cast and starts step `key`.
  void Start(int32_t key) {
    ASSERT_TRUE(world_->Attach(0, pack_));
    BuildFirstEventCast(0, record());
    ASSERT_EQ(record()->castCount, 2);
    request().current = record();
    request().currentSlot = 0;
    request().state = kRealmEventPlaying;
    request().holdTimer = kEventHoldTicks;
    StartEventStep(record(), key);
  }

  // Plays frames until the current step key leaves `key`; the frames it
  // took (at most `limit`).
  int32_t PlayWhileKey(int32_t key, int32_t limit = 1000) {
    int32_t n = 0;
    while (record()->stepKey == key && n < limit) {
      PlayRealmEventStep(&request());
      ++n;
    }
    return n;
  }

  void Press(bool held, bool pressed) {
    pads_->pads[0].held = held ? GetButtonMaskA(pads_) : 0;
    pads_->pads[0].pressed = pressed ? GetButtonMaskA(pads_) : 0;
  }

  DemoRequest& request() { return *world_->request; }
  RealmEventRecord* record() { return &world_->records[0]; }

  ScopedProgramHeap heap_{1u << 20};
  ScopedServices<&GetRealmEventServices, &InstallRealmEventServices> services_;
  std::unique_ptr<RealmEventWorld> world_ = std::make_unique<RealmEventWorld>();
  datawriters::RealmEventPackWriter pack_;
  PadStateBlock* pads_ = nullptr;
  ScreenLog screen_;
  int32_t ticks_ = 1;
};

TEST_F(RealmEventStepsTest, StepsEndByTheirTimeAndFollowTheirLinks) {
  pack_.steps[0] = Step(0, -1, -1, -1, 1, 10);
  pack_.steps[1] = Step(1, -1, -1, -1, 2, -1, 128);
  Start(0);
  EXPECT_EQ(record()->playState, kEventPlayStep);
  EXPECT_EQ(request().stepWait, 10.0f);
  EXPECT_EQ(PlayWhileKey(0), 5) << "10 ticks at 2 a frame";
  EXPECT_EQ(record()->playState, kEventPlayStep);
  EXPECT_EQ(request().stepWait, kEventStepDefaultTicks) << "a duration of -1 lasts 480 ticks";
  EXPECT_EQ(PlayWhileKey(1), 240) << "branch 128 goes straight to the next step";
  EXPECT_EQ(record()->stepKey, 2);
  EXPECT_EQ(record()->playState, kEventPlayEnded) << "no entry has key 2";
  EXPECT_EQ(request().stepWait, 0.0f);
  EXPECT_EQ(request().state, kRealmEventPlaying);
}

TEST_F(RealmEventStepsTest, DecideEndsTheStepAndAHeldDecideFastForwards) {
  pack_.steps[0] = Step(0, -1, -1, -1, 1);
  pack_.steps[1] = Step(1, -1, -1, -1, 2);
  pack_.steps[2] = Step(2, -1, -1, -1, 3);
  pack_.steps[3] = Step(3, -1, -1, -1, -1);
  Start(0);
  Press(true, true);
  PlayRealmEventStep(&request());
  EXPECT_EQ(record()->stepKey, 1) << "a newly pressed decide ends the step";
  EXPECT_EQ(request().holdTimer, kEventHoldTicks - 2.0f) << "the press counts towards a hold";
  Press(false, false);
  PlayRealmEventStep(&request());
  EXPECT_EQ(request().holdTimer, kEventHoldTicks);

  // Held (not newly pressed): 60 ticks, 30 frames at 2 ticks.
  Press(true, false);
  EXPECT_EQ(PlayWhileKey(1), 30);
  EXPECT_EQ(request().holdTimer, kEventHoldTicks);

  // Let go before the hold ran out: the timer starts over.
  for (int32_t i = 0; i < 20; ++i) PlayRealmEventStep(&request());
  EXPECT_EQ(request().holdTimer, 20.0f);
  Press(false, false);
  PlayRealmEventStep(&request());
  EXPECT_EQ(request().holdTimer, kEventHoldTicks);
  EXPECT_EQ(record()->playState, kEventPlayStep);
  EXPECT_EQ(record()->stepKey, 2);
}

TEST_F(RealmEventStepsTest, TalksShowAtOnceOrAfterTheirDelay) {
  // text, speaker, flag, next, look, listener, delay
  pack_.talks[0] = {5, 1, 0, -1, -1, -1, -1};
  pack_.talks[1] = {6, 2, 0, -1, -1, -1, 8};
  pack_.talks[2] = {7, 9, 0, -1, -1, -1, -1};  // the speaker is not in the cast
  pack_.steps[0] = Step(0, 0, -1, -1);
  pack_.steps[1] = Step(1, 1, -1, -1);
  pack_.steps[2] = Step(2, 2, -1, -1);
  Start(0);
  ASSERT_EQ(screen_.talks.size(), 1u);
  EXPECT_EQ(screen_.talks[0].row, 100);
  EXPECT_EQ(screen_.talks[0].text, 5 + kEventTalkTextBase);
  EXPECT_EQ(record()->talk.shown, 1);
  EXPECT_EQ(record()->cast[0].talkState, 2);

  record()->talk.shown = 0;
  StartEventStep(record(), 1);
  EXPECT_EQ(screen_.talks.size(), 1u) << "the delayed talk waits";
  EXPECT_FALSE(IsEventCastIdle(record()));
  for (int32_t i = 0; i < 3; ++i) UpdateEventCast(record());
  EXPECT_EQ(screen_.talks.size(), 1u);
  UpdateEventCast(record());
  ASSERT_EQ(screen_.talks.size(), 2u) << "8 ticks later";
  EXPECT_EQ(screen_.talks[1].row, 101);
  EXPECT_EQ(screen_.talks[1].text, 6 + kEventDelayedTalkTextBase);
  EXPECT_EQ(record()->talk.shown, 1);
  EXPECT_EQ(record()->cast[1].talkState, 2);
  EXPECT_TRUE(IsEventCastIdle(record()));

  StartEventStep(record(), 2);
  EXPECT_EQ(screen_.talks.size(), 2u) << "no speaker, no talk";
}

// A cast id may name more than one member (a crowd of one kind): each of
// them turns to the look target, the others keep their facing.
TEST_F(RealmEventStepsTest, EveryMemberWithTheSpeakersIdTurnsToTheLookTarget) {
  pack_.sourceTables = {Rows({{1, 100}, {1, 102}, {2, 101, 100}})};
  // text, speaker, flag, next, look, listener, delay
  pack_.talks[0] = {5, 1, 0, -1, 2, -1, -1};
  pack_.steps[0] = Step(0, 0, -1, -1);
  ASSERT_TRUE(world_->Attach(0, pack_));
  BuildFirstEventCast(0, record());
  ASSERT_EQ(record()->castCount, 3);
  request().current = record();
  request().currentSlot = 0;
  request().state = kRealmEventPlaying;
  StartEventStep(record(), 0);
  const float lookFacing = record()->cast[2].stepFacing;
  ASSERT_EQ(record()->talk.shown, 1);
  UpdateEventTalk(record());
  constexpr float kTowardsPlusX = -1.5707964f;
  EXPECT_NEAR(record()->cast[0].stepFacing, kTowardsPlusX, 1e-4f);
  EXPECT_NEAR(record()->cast[1].stepFacing, kTowardsPlusX, 1e-4f);
  EXPECT_EQ(record()->cast[2].stepFacing, lookFacing);
}

// A step's talk, move and camera move under one key start together; the
// end of the step makes the waiting ones happen first and ends on the next
// request.
TEST_F(RealmEventStepsTest, OneKeyStartsItsTalkMoveAndCameraAndTheEndFlushesThem) {
  pack_.talks[0] = {5, 1, 0, -1, -1, -1, 6};
  pack_.moves[0] = {-1, -1, 0, 2, -1, 33, -1, -1, -1, 10};
  pack_.cameras[0] = {0, 0, -1, -1, 30, 7, 12, 0};
  pack_.steps[0] = Step(0, 0, -1, -1, 1);
  pack_.steps[7] = Step(0, -1, 0, -1);
  pack_.steps[9] = Step(0, -1, -1, 0);
  pack_.steps[1] = Step(1, -1, -1, -1);
  Start(0);
  EXPECT_NE(record()->talk.pending, nullptr);
  EXPECT_EQ(record()->moveQueue[0].move, 0);
  EXPECT_NE(record()->pendingCamera.entry, nullptr);

  EXPECT_FALSE(EndEventStep(record())) << "the waiting parts happen first";
  EXPECT_EQ(screen_.talks.size(), 1u);
  EXPECT_EQ(record()->cast[1].motion, 33);
  EXPECT_EQ(record()->pendingCamera.entry, nullptr);
  EXPECT_EQ(record()->stepKey, 0);
  EXPECT_TRUE(EndEventStep(record()));
  EXPECT_EQ(record()->stepKey, 1);
}

TEST_F(RealmEventStepsTest, ChoicesPickTheNextStepByTheAnswer) {
  world_->choices[3].kind = 1;
  world_->choices[3].params[0] = "first";
  struct Case {
    int32_t answer;
    int32_t next;
  };
  const Case cases[] = {{0, 10}, {1, 11}, {2, 12}, {3, -1}};
  pack_.steps[0] = Step(0, -1, -1, -1, 10, -1, 3, 11, 12);
  for (int16_t key : {10, 11, 12}) pack_.steps[key] = Step(key, -1, -1, -1);
  for (const Case& c : cases) {
    screen_ = ScreenLog{};
    Start(0);
    Press(true, true);
    UpdateRealmEvent(&request());
    Press(false, false);
    EXPECT_EQ(record()->playState, kEventPlayChoosing);
    EXPECT_EQ(request().state, kRealmEventChoosing);
    ASSERT_EQ(screen_.choiceKinds, std::vector<int32_t>{1});
    EXPECT_STREQ(screen_.firstTexts[0], "first");
    for (int32_t i = 0; i < 4; ++i) {
      UpdateRealmEvent(&request());
      EXPECT_EQ(request().state, i % 2 == 0 ? kRealmEventPlaying : kRealmEventChoosing) << "alternates until answered";
    }
    EXPECT_EQ(record()->stepKey, 0);
    ASSERT_NE(screen_.answer, nullptr);
    screen_.answer(c.answer);
    EXPECT_EQ(request().lastAnswer, c.answer);
    EXPECT_EQ(request().state, kRealmEventPlaying);
    EXPECT_EQ(record()->stepKey, c.next) << c.answer;
    EXPECT_EQ(record()->playState, c.next == -1 ? kEventPlayEnded : kEventPlayStep) << c.answer;
  }
}

// An answer taken alone: the link of the current step key gives the next
// step; the request's state is not touched (that is the choice window's).
TEST_F(RealmEventStepsTest, AnAnswerFollowsTheCurrentLinkByItself) {
  pack_.steps[0] = Step(0, -1, -1, -1, 10, -1, -1, 11, 12);
  for (int16_t key : {10, 11, 12}) pack_.steps[key] = Step(key, -1, -1, -1);
  struct Case {
    int32_t fromKey;
    int32_t answer;
    int32_t next;
  };
  const Case cases[] = {
      {0, 0, 10}, {0, 1, 11}, {0, 2, 12},
      {0, 3, -1}, {0, -1, -1},    // no such answer: the event ends
      {256, 0, -1}, {-1, 1, -1},  // a key outside the links leads nowhere
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.fromKey << " " << c.answer);
    Start(0);
    request().state = kRealmEventChoosing;
    record()->stepKey = c.fromKey;
    FollowEventAnswer(record(), c.answer);
    EXPECT_EQ(record()->stepKey, c.next);
    EXPECT_EQ(record()->playState, c.next == -1 ? kEventPlayEnded : kEventPlayStep);
    EXPECT_EQ(request().state, kRealmEventChoosing);
  }
  FollowEventAnswer(nullptr, 0);
}

// At 2 ticks a frame, a talk and a camera move delayed by 8 ticks start on
// the fourth tick; with nothing pending a tick answers false.
TEST_F(RealmEventStepsTest, PendingTalksAndCameraMovesTickOnTheirOwn) {
  pack_.talks[0] = {5, 1, 0, -1, -1, -1, 8};
  pack_.cameras[0] = {0, 0, -1, -1, 30, 7, 8, 0};
  pack_.steps[0] = Step(0, 0, -1, 0);
  pack_.steps[1] = Step(1, -1, -1, -1);
  Start(1);
  EXPECT_FALSE(TickPendingEventTalk(record()));
  EXPECT_FALSE(TickPendingEventCamera(record()));
  StartEventStep(record(), 0);
  ASSERT_NE(record()->talk.pending, nullptr);
  ASSERT_NE(record()->pendingCamera.entry, nullptr);
  for (int32_t i = 0; i < 3; ++i) {
    EXPECT_FALSE(TickPendingEventTalk(record()));
    EXPECT_FALSE(TickPendingEventCamera(record()));
  }
  EXPECT_EQ(record()->talk.shown, 0);
  EXPECT_TRUE(TickPendingEventTalk(record()));
  EXPECT_EQ(record()->talk.shown, 1);
  EXPECT_EQ(screen_.talks.size(), 1u);
  EXPECT_TRUE(TickPendingEventCamera(record()));
  EXPECT_EQ(record()->pendingCamera.entry, nullptr);
  EXPECT_FALSE(TickPendingEventTalk(record())) << "shown once";
  EXPECT_FALSE(TickPendingEventCamera(record()));
  EXPECT_FALSE(TickPendingEventTalk(nullptr));
  EXPECT_FALSE(TickPendingEventCamera(nullptr));
}

PostEffectParamBlock* g_focus = nullptr;

TEST_F(RealmEventStepsTest, TheSceneFocusIsRefreshedUntilItsOverrideHolds) {
  services_->postEffectParams = []() { return g_focus; };
  services_->qualityValue = [](int32_t level, int32_t item) { return level == 1 && item == 1 ? 7 : -1; };
  struct Case {
    uint8_t enabled;
    float stored;
    int32_t overrideWord;
    float used;
  };
  const Case cases[] = {{1, 2.5f, 1, 2.5f}, {1, 0.0f, 1, 0.1f}, {0, 2.5f, 0, 0.1f}};
  for (const Case& c : cases) {
    PostEffectParamBlock block;
    block.enabled = c.enabled;
    block.storedFocus = c.stored;
    g_focus = &block;
    UpdateEventCast(record());
    EXPECT_EQ(block.overrideWord, c.overrideWord) << int{c.enabled};
    EXPECT_EQ(block.quality, 7);
    EXPECT_EQ(block.usedFocus, c.used) << int{c.enabled} << " " << c.stored;
  }
  PostEffectParamBlock held;
  held.overrideWord = 1;
  held.enabled = 1;
  held.storedFocus = 3.0f;
  held.usedFocus = 9.0f;
  g_focus = &held;
  UpdateEventCast(record());
  EXPECT_EQ(held.usedFocus, 9.0f) << "an override already in place is left alone";
  EXPECT_EQ(held.quality, 0);
  g_focus = nullptr;
  UpdateEventCast(record());  // no block: nothing to refresh
}

}  // namespace
