// The event scene's state machine: the idle count, the preparation and
// start delay, an entry played through to the scene's end, the skip, a
// gallery replay and a gallery sequence.

#include "game/event/scene/demo_system.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <thread>

#include "engine/core/frame_timer.h"
#include "game/app/frame.h"
#include "game/app/game_system.h"
#include "game/battle/mode/game_mode_state.h"
#include "game/data/state/game_progress_data.h"
#include "game/data/state/system_option_record.h"
#include "game/event/demo/demo_event_scene.h"
#include "game/event/demo/demo_fade.h"
#include "game/event/demo/demo_scene_entry.h"
#include "game/event/demo/demo_scene_play.h"
#include "game/ui/draw_list_2d.h"
#include "sound/managers/bgm_manager.h"
#include "tests/game/event/demo/fake_demo_entry_host.h"
#include "tests/support/scoped_program_heap.h"

namespace {

class DemoFrame : public CFrame {
 public:
  void Update() override {}
  void PrepareDraw() override {}
  bool IsDone() override { return false; }
  void Draw() override {}
};

bool SeenInProgress(int32_t demo) {
  const GameProgressCopy* copy = SelectProgressCopy(GetGameProgressData(), false);
  return (copy->galleryEventSet[demo / 32] >> (demo % 32) & 1u) != 0;
}

// An event scene with one empty entry of demo 3 (300 frames long) in the
// event-scene mode, at 60 frames a second, with a frame running.
class DemoSystemTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(heap_.ok());
    ASSERT_TRUE(AllocateGameProgressData());
    GameModeState* mode = GetGameModeState();
    savedA_ = mode->flagsA.load();
    savedB_ = mode->flagsB.load();
    mode->flagsA.store(0x800);
    mode->flagsB.store(0);
    mode->clearRequestB.store(0);
    savedTicks_ = GetBaseTicksPerFrame();
    SetFrameRate(1);
    gDemoFade = &fade_;
    GetGameSystem()->currentFrame.store(&frame_);
    entries_[0].length = 300.0f;
    scene().entries = entries_;
    scene().entryCount = 1;
    scene().entryDemoIds[0] = 3;
    scene().currentEntry = 0;
    scene().keepOwner = 1;
    host_.demo->skipQuestionAnswer = [] { return answer_; };
    answer_ = 1;
    DemoResourcesRequested.store(0);
  }
  void TearDown() override {
    GetGameSystem()->currentFrame.store(nullptr);
    gDemoFade = nullptr;
    DemoGalleryReplay = 0;
    DemoResourcesRequested.store(0);
    if (GetBgmManager() != nullptr) DestroyBgmManager();
    ReleaseGameProgressData();
    if (savedTicks_ > 0) SetFrameRate(savedTicks_);
    GetGameModeState()->flagsA.store(savedA_);
    GetGameModeState()->flagsB.store(savedB_);
  }
  DemoEventScene& scene() { return host_.scene; }
  void Step(int32_t n = 1) {
    for (int32_t i = 0; i < n; ++i) DemoSystem::UpdateEventScene(&scene(), &host_);
  }
  // From state 3 to the entry's end (state 8 stepped to 9).
  void PlayToTheEnd() {
    scene().state = kDemoSceneReady;
    SetDemoFrameRateStep(&scene());
    Step();
    ASSERT_EQ(scene().state, kDemoScenePlaying);
    scene().playPosition = 299.5f;
    Step();
    ASSERT_EQ(scene().state, kDemoSceneEntryEnded);
    Step();
    ASSERT_EQ(scene().state, kDemoSceneRestoreRate);
  }
  // From state 9 through the countdown and the scene's end to idle.
  void FinishTheScene() {
    SetDemoFrameRateStep(&scene());
    ASSERT_EQ(scene().state, kDemoSceneWaitJob);
    Step();
    ASSERT_EQ(scene().state, kDemoSceneCountdown);
    Step(6);
    EXPECT_EQ(scene().state, kDemoSceneCountdown);
    Step();
    ASSERT_EQ(scene().state, kDemoSceneEnd);
    Step();
    ASSERT_EQ(scene().state, kDemoSceneIdle);
  }

  ScopedProgramHeap heap_{8u << 20};
  FakeDemoEntryHost host_;
  DemoFrame frame_;
  DemoSceneEntry entries_[kDemoSceneEntries];
  DemoFade fade_;
  uint32_t savedA_ = 0;
  uint32_t savedB_ = 0;
  int32_t savedTicks_ = 0;
  static inline int32_t answer_ = 1;
};

TEST_F(DemoSystemTest, TheEleventhIdleUpdateSwitchesTheDemoModeOffAndARequestResetsTheCount) {
  scene().state = kDemoSceneIdle;
  scene().pendingDemoId = 4;
  Step();  // the request is taken and the count starts afresh
  EXPECT_EQ(scene().state, kDemoSceneRequested);
  EXPECT_EQ(scene().entryDemoIds[0], 4);
  EXPECT_EQ(DemoSystem::IdleUpdates(), 0);

  scene().state = kDemoSceneIdle;
  scene().pendingDemoId = 40;  // not a demo id: ignored, the count runs
  Step(10);
  EXPECT_EQ(GetGameModeState()->clearRequestB.load() & 0x8u, 0u);
  Step();
  EXPECT_NE(GetGameModeState()->clearRequestB.load() & 0x8u, 0u);
  GetGameModeState()->clearRequestB.store(0);
  Step();
  EXPECT_NE(GetGameModeState()->clearRequestB.load() & 0x8u, 0u) << "and on every idle update after";

  GetGameModeState()->clearRequestB.store(0);
  scene().pendingDemoId = 2;
  Step();
  scene().state = kDemoSceneIdle;
  Step(10);
  EXPECT_EQ(GetGameModeState()->clearRequestB.load() & 0x8u, 0u);
}

TEST_F(DemoSystemTest, ThePreparationRunsItsStepsThenTheStartDelayHoldsSixtyUpdates) {
  scene().state = kDemoScenePreparing;
  scene().startDelay = 60.0f;
  DemoResourcesRequested.store(1);
  Step();
  EXPECT_EQ(DemoResourcesRequested.load(), 2);
  Step();  // the loader idle and no realm event: handed over
  EXPECT_EQ(DemoResourcesRequested.load(), 3);
  Step();
  EXPECT_EQ(DemoResourcesRequested.load(), 4);
  EXPECT_EQ(entries_[0].loadRequest, 1);
  Step(5);  // the job's completion alone moves it on
  EXPECT_EQ(DemoResourcesRequested.load(), 4);
  EXPECT_EQ(scene().state, kDemoScenePreparing);

  DemoResourcesRequested.store(6);
  Step(60);
  EXPECT_EQ(scene().state, kDemoScenePreparing);
  EXPECT_FLOAT_EQ(scene().startDelay, 0.0f);
  Step();
  EXPECT_EQ(scene().state, kDemoSceneReady);
  EXPECT_NE(GetGameModeState()->setRequestA.load() & 0x80000u, 0u);
}

// The demo's effect set lives in the effect root, which only the thread
// that steps the scene may touch: the preparation loads it there, once,
// as it hands the entry's motions to the reader's job.
TEST_F(DemoSystemTest, ThePreparationLoadsTheDemosEffectSetOnTheSteppingThreadAsItQueuesTheJob) {
  static int32_t setLoads = 0;
  static int32_t setDemo = -1;
  static std::thread::id setThread;
  setLoads = 0;
  setDemo = -1;
  setThread = std::thread::id();
  host_.demo->loadEffectSet = [](int32_t demoId) {
    ++setLoads;
    setDemo = demoId;
    setThread = std::this_thread::get_id();
    return true;
  };
  const int32_t savedDemo = DemoRequestedDemoId;
  DemoRequestedDemoId = 3;
  scene().state = kDemoScenePreparing;
  scene().startDelay = 60.0f;
  DemoResourcesRequested.store(1);
  Step(2);
  EXPECT_EQ(setLoads, 0) << "not before the hand-over";
  Step();
  EXPECT_EQ(DemoResourcesRequested.load(), 4);
  EXPECT_EQ(setLoads, 1);
  EXPECT_EQ(setDemo, 3);
  EXPECT_EQ(setThread, std::this_thread::get_id());
  Step(5);
  DemoResourcesRequested.store(6);
  Step(61);
  EXPECT_EQ(scene().state, kDemoSceneReady);
  EXPECT_EQ(setLoads, 1) << "once an entry";
  DemoRequestedDemoId = savedDemo;
}

TEST_F(DemoSystemTest, AnEntryPlaysThroughAndIsRecordedAsSeen) {
  PlayToTheEnd();
  EXPECT_TRUE(SeenInProgress(3));
  EXPECT_EQ(scene().replayEnded, 0);
  FinishTheScene();
  EXPECT_EQ(scene().currentEntry, -1);
  EXPECT_EQ(scene().entries, nullptr) << "the entries were freed";
  EXPECT_EQ(frame_.resultCode.load(), kFrameRunning) << "no demo frame is up";
  EXPECT_TRUE(host_.Called("reset demo indices"));
  EXPECT_EQ(DemoReloadPhase, 0);
}

TEST_F(DemoSystemTest, AGalleryReplayIsNeverSeenAndEndsItsFrame) {
  DemoGalleryReplay = 1;
  PlayToTheEnd();
  EXPECT_FALSE(SeenInProgress(3));
  EXPECT_EQ(scene().replayEnded, 1);
  FinishTheScene();
  EXPECT_EQ(frame_.resultCode.load(), 1);
}

TEST_F(DemoSystemTest, AGallerySequenceKeepsItsMusicBetweenDemos) {
  ASSERT_TRUE(CreateBgmManager());
  GetGameModeState()->flagsB.store(0x100 | 0x1000);  // a demo frame in a sequence
  PlayToTheEnd();
  FinishTheScene();
  EXPECT_FALSE(GetBgmManager()->IsStopping());
  EXPECT_EQ(frame_.resultCode.load(), 1);

  // Outside a sequence the demo frame's end stops the music.
  frame_.resultCode.store(kFrameRunning);
  GetGameModeState()->flagsB.store(0x100);
  scene().entries = entries_;
  scene().currentEntry = 0;
  PlayToTheEnd();
  FinishTheScene();
  EXPECT_TRUE(GetBgmManager()->IsStopping());
}

TEST_F(DemoSystemTest, AnsweringYesEndsTheEntryOnTheSameUpdate) {
  scene().state = kDemoSceneSkipQuestion;
  scene().playStep = 2.0f;
  answer_ = 2;
  Step();
  EXPECT_EQ(scene().state, kDemoSceneEntryEnded);
  EXPECT_EQ(scene().skipOff, 1);
  answer_ = 3;
  scene().state = kDemoSceneSkipQuestion;
  Step();
  EXPECT_EQ(scene().state, kDemoScenePlaying);
  EXPECT_FLOAT_EQ(scene().playStep, 1.0f);
}

TEST_F(DemoSystemTest, TheKeptOwnerQueriesFollowTheSceneThenTheRealmPlayer) {
  struct Case {
    int32_t state;
    uint8_t keep;
    bool kind014;
    bool kind41213;
  } cases[] = {{1, 1, true, true}, {2, 1, true, true}, {6, 1, false, false}, {2, 0, false, false},
               {13, 1, false, false}};
  for (const Case& c : cases) {
    scene().state = c.state;
    scene().keepOwner = c.keep;
    EXPECT_EQ(DemoSystem::IsDemoType12ActiveOrKind014(), c.kind014) << c.state << " " << int{c.keep};
    EXPECT_EQ(DemoSystem::IsDemoType12ActiveOrKind41213(), c.kind41213) << c.state << " " << int{c.keep};
  }
}

// The subtitle layer under the capture source: a flush that draws leaves
// the entries for the capture, one that drops them empties the layer. A
// thread drawing from the render queue's copy leaves the live list alone.
TEST_F(DemoSystemTest, TheSubtitleOptionDropsTheQueuedLinesUndrawn) {
  ASSERT_TRUE(AllocateSystemOptionRecord());
  ASSERT_TRUE(Create2DDrawList());
  struct Case {
    int32_t option;
    Flush2DSource source;
    int32_t left;
  };
  const Case cases[] = {
      {0, Flush2DSource::kCapture, 1},      // shown: kept for the capture to draw
      {-1, Flush2DSource::kCapture, 1},     // a negative byte counts as 0
      {1, Flush2DSource::kCapture, 0},      // off: dropped, not left to pile up
      {1, Flush2DSource::kRenderQueue, 1},  // off, but the list is the stepping thread's
  };
  gDemoEventScene = &scene();
  scene().state = kDemoScenePlaying;
  for (const Case& c : cases) {
    Reset2DDrawList();
    SetSystemOption(GetSystemOptionRecord(), 4, c.option);
    const uint32_t line = 0;
    ASSERT_TRUE(PushDrawEntry(&line, &line + 1, 6));
    {
      Scoped2DFlushSource source(c.source);
      DemoSystem::FlushDemoSubtitleLayer();
    }
    EXPECT_EQ(Get2DDrawListCount(), c.left) << "option " << c.option << ", source " << static_cast<int>(c.source);
  }
  // Without a current entry the layer is not the demo's to touch.
  Reset2DDrawList();
  SetSystemOption(GetSystemOptionRecord(), 4, 1);
  scene().currentEntry = -1;
  const uint32_t line = 0;
  ASSERT_TRUE(PushDrawEntry(&line, &line + 1, 6));
  DemoSystem::FlushDemoSubtitleLayer();
  EXPECT_EQ(Get2DDrawListCount(), 1);
  DestroyDrawList();
  gDemoEventScene = nullptr;
  ReleaseSystemOptionRecord();
}

}  // namespace
