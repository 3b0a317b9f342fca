// The plain realm screens' frame: the load wait, the step that starts the
// screen, finishing and aborting, the background's draw range and the
// tear-down; the realm screens' kinds and the way of life's picture file.
//
// A test screen stands in for the realm screens' control windows: it
// records its hooks. The load job's slot on reader 0 is driven by hand
// (the readers' threads are not started).

#include "game/realm/screens/dominy_simple_frame_tmpl.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <utility>

#include "engine/core/pad_state_block.h"
#include "game/app/game_system.h"
#include "game/app/mode_services.h"
#include "game/app/scene_menu_model.h"
#include "game/data/archive/back_readers.h"
#include "game/realm/screens/dominy_simple_frame_install.h"
#include "game/realm/screens/dominy_simple_frames.h"
#include "game/ui/draw_list_2d.h"
#include "game/ui/shared_ui_records.h"
#include "game/ui/ui_state.h"
#include "sound/managers/bgm_manager.h"
#include "sound/managers/se_manager.h"
#include "tests/support/menu_scene_heap.h"
#include "tests/support/scoped_program_heap.h"
#include "tests/support/scoped_services.h"

namespace {

std::atomic<uint8_t> g_loaded{0};
void TestLoadJob() { g_loaded.store(1); }

class TestScreen : public CDominySimpleFrameTmpl<TestScreen> {
 public:
  static SimpleFrameKind SimpleKind() { return {false, &TestLoadJob, &g_loaded}; }
  void OnSetUp() override { calls += "setup "; }
  void OnTearDown() override { calls += background == nullptr ? "teardown " : "teardown-with-background "; }
  void OnStart() override { calls += "start "; }
  void OnLoaded() override { calls += state == kSimpleFrameLoading ? "loaded " : "loaded-late "; }
  void OnLeaving() override { calls += g_loaded.load() == 0 ? "leaving " : "leaving-flag-set "; }
  std::string calls;
};

BackReadSlot* JobSlot() {
  for (BackReadSlot& slot : GetBackReader(0).slots) {
    if (slot.job.load() == &TestLoadJob) return &slot;
  }
  return nullptr;
}

class SimpleFrameTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(heap_.ok());
    ASSERT_TRUE(Create2DDrawList());
    Reset2DDrawList();
    ASSERT_TRUE(CreateGuideBar());
  }
  void TearDown() override {
    CancelBackRead(0, &TestLoadJob);
    if (BackReadSlot* slot = JobSlot()) {
      slot->state.store(kBackReadFree);
      slot->job.store(nullptr);
    }
    DestroyGuideBar();
    Reset2DDrawList();
  }
  // The reader ran the job (or not) and reports it done.
  void FinishJob(bool run) {
    BackReadSlot* slot = JobSlot();
    ASSERT_NE(slot, nullptr);
    if (run) TestLoadJob();
    slot->state.store(kBackReadDone);
  }

  // The guide bar lives on the program heap.
  ScopedProgramHeap heap_{1u << 20};
  TestScreen screen;
};

TEST_F(SimpleFrameTest, BeforeItsSetUpAScreenDoesNothingAndNeverEnds) {
  for (int32_t i = 0; i < 5; ++i) screen.Update();
  EXPECT_EQ(screen.state, kSimpleFrameConstructed);
  EXPECT_FALSE(screen.IsDone());
  EXPECT_EQ(screen.calls, "");
}

TEST_F(SimpleFrameTest, SetUpQueuesTheJobHoldsTheMessageOwnerAndHidesAMissingBackground) {
  g_loaded.store(1);  // a flag left set by an earlier visit
  screen.OnEnter();
  EXPECT_EQ(screen.calls, "setup ");
  EXPECT_EQ(screen.state, kSimpleFrameLoading);
  EXPECT_EQ(g_loaded.load(), 0);
  EXPECT_EQ(GetBackReadResult(0, &TestLoadJob), kBackReadQueued);
  EXPECT_EQ(screen.messageRecord.state, kUiOpening);
  EXPECT_EQ(screen.messageRecord.kind, kWindowKindTakesOwner);
  // No archive here: no background, every tile hidden, each behind the
  // layer at depth 1.
  EXPECT_EQ(screen.background, nullptr);
  for (const CPrimSprt& tile : screen.tiles) {
    EXPECT_TRUE(tile.IsHidden());
    EXPECT_EQ(PrimDepthPreset(tile.header), kSimpleFrameTileDepthPreset);
    EXPECT_FLOAT_EQ(tile.depth, 1.0f);
  }
}

TEST_F(SimpleFrameTest, AQueuedOrRunningJobKeepsTheScreenLoadingWithoutFade) {
  ASSERT_TRUE(CreateScreenFade());
  screen.OnEnter();
  const int32_t fadeBefore = GetScreenFade()->remaining;
  for (uint32_t slotState : {kBackReadQueued, kBackReadRunning}) {
    JobSlot()->state.store(slotState);
    // Even with the flag already set: the job has not finished.
    g_loaded.store(slotState == kBackReadRunning ? 1 : 0);
    screen.Update();
    EXPECT_EQ(screen.state, kSimpleFrameLoading) << slotState;
  }
  EXPECT_EQ(screen.calls, "setup ");
  EXPECT_EQ(GetScreenFade()->remaining, fadeBefore);
  EXPECT_FALSE(screen.IsDone());
  DestroyScreenFade();
}

TEST_F(SimpleFrameTest, AFinishedLoadStartsTheScreenOnce) {
  ASSERT_TRUE(CreateScreenFade());
  screen.OnEnter();
  FinishJob(true);
  screen.Update();
  EXPECT_EQ(screen.state, kSimpleFrameRunning);
  EXPECT_EQ(screen.calls, "setup loaded start ");
  EXPECT_EQ(GetBackReadResult(0, &TestLoadJob), 0u);  // taken off the reader
  EXPECT_EQ(screen.messageRecord.state, kUiClosing);  // the owner given back
  EXPECT_EQ(GetScreenFade()->remaining, 15);          // 0.25 s
  EXPECT_FALSE(screen.IsDone());
  // Running: nothing more happens until the control window finishes.
  for (int32_t i = 0; i < 3; ++i) screen.Update();
  EXPECT_EQ(screen.calls, "setup loaded start ");
  EXPECT_EQ(screen.resultCode.load(), 0);
  DestroyScreenFade();
}

TEST_F(SimpleFrameTest, LoadsThatCannotCompleteEndTheScreenWithTwo) {
  struct Case {
    const char* name;
    bool queued;  // the reader still holds the request when it is polled
  };
  for (const Case c : {Case{"finished without the flag", true}, Case{"request dropped", false}}) {
    SCOPED_TRACE(c.name);
    TestScreen one;
    one.OnEnter();
    if (c.queued) {
      FinishJob(false);
    } else {
      CancelBackRead(0, &TestLoadJob);  // the reader lost it (a stop, full slots)
    }
    one.Update();
    EXPECT_TRUE(one.IsDone());
    EXPECT_EQ(one.resultCode.load(), kSimpleFrameFailed);
    EXPECT_EQ(one.calls, "setup ");
    one.OnLeave();
  }
}

TEST_F(SimpleFrameTest, FinishingWaitsForTheSpeakerPanelAndAbortingEndsAtOnce) {
  screen.OnEnter();
  FinishJob(true);
  screen.Update();
  GetGuideBar()->state = kUiClosing;
  CDominySimpleFrameBase::SetFrameFinishing(&screen);
  EXPECT_EQ(screen.state, kSimpleFrameFinishing);
  screen.Update();
  EXPECT_FALSE(screen.IsDone());
  GetGuideBar()->state = kUiHidden;
  screen.Update();
  EXPECT_EQ(screen.resultCode.load(), kSimpleFrameFinished);

  TestScreen other;
  other.state = kSimpleFrameAborting;
  other.Update();
  EXPECT_EQ(other.resultCode.load(), kSimpleFrameFailed);
  CDominySimpleFrameBase::SetFrameFinishing(nullptr);
}

TEST_F(SimpleFrameTest, TheBackgroundIsOneRangeOnLayerSevenWhateverTheOverride) {
  Set2DLayerOverride(3);  // left by someone else: the tiles still go to 7
  screen.PrepareDraw();
  ASSERT_EQ(Get2DDrawListCount(), 1);
  const DrawEntry2D* entry = Get2DDrawEntry(0);
  ASSERT_NE(entry, nullptr);
  EXPECT_EQ(entry->layer, kSimpleFrameLayer);
  EXPECT_EQ(entry->first, static_cast<const void*>(&screen.tiles[0]));
  EXPECT_EQ(entry->end, static_cast<const void*>(&screen.tiles[kTiledBackgroundTiles]));
  EXPECT_EQ(Get2DLayerOverride(), -1);
  // A screen without the model scene only flushes its layer.
  screen.Draw();
  EXPECT_EQ(Get2DDrawListCount(), 0);
}

TEST_F(SimpleFrameTest, TearDownRunsItsHooksInOrderAndLetsTheRecordGoWhenOpen) {
  screen.OnEnter();
  g_loaded.store(1);
  screen.OnLeave();
  EXPECT_EQ(screen.calls, "setup leaving teardown ");
  EXPECT_EQ(g_loaded.load(), 0);
  EXPECT_EQ(screen.messageRecord.state, kUiClosing);
  EXPECT_EQ(GetBackReadResult(0, &TestLoadJob), 0u);  // the queued job is withdrawn
  // A record that is not open is left as it is.
  TestScreen other;
  other.messageRecord.state = kUiClosing;
  other.messageRecord.counter = 5;
  other.OnLeave();
  EXPECT_EQ(other.messageRecord.state, kUiClosing);
  EXPECT_EQ(other.messageRecord.counter, 5);
}

// A screen torn down while its job still runs, then visited again before
// the reader has reported that run done: the reader keeps the running job
// as the new visit's request, so its flag must survive both the tear-down
// and the new set-up, whenever during them the job sets it.
TEST_F(SimpleFrameTest, AJobStillRunningFromTheLastVisitServesTheNextOne) {
  enum SetAt { kBeforeTearDown, kBetweenVisits, kAfterSetUp };
  for (const SetAt setAt : {kBeforeTearDown, kBetweenVisits, kAfterSetUp}) {
    SCOPED_TRACE(setAt);
    TestScreen first;
    first.OnEnter();
    JobSlot()->state.store(kBackReadRunning);
    if (setAt == kBeforeTearDown) TestLoadJob();
    first.OnLeave();
    EXPECT_EQ(GetBackReadResult(0, &TestLoadJob), kBackReadRunning);  // a running job is not withdrawn
    if (setAt == kBetweenVisits) TestLoadJob();
    TestScreen next;
    next.OnEnter();
    EXPECT_EQ(GetBackReadResult(0, &TestLoadJob), kBackReadRunning);
    if (setAt == kAfterSetUp) TestLoadJob();
    FinishJob(false);
    next.Update();
    EXPECT_EQ(next.state, kSimpleFrameRunning);
    EXPECT_EQ(next.resultCode.load(), 0);
    EXPECT_EQ(next.calls, "setup loaded start ");
    next.OnLeave();
  }
}

// A model screen stands in for the way of life and the game clear.
class TestModelScreen : public CDominySimpleFrameTmpl<TestModelScreen> {
 public:
  static SimpleFrameKind SimpleKind() { return {true, &TestLoadJob, &g_loaded}; }
};

TEST_F(SimpleFrameTest, ModelScreensQueueAHandedOverVoiceLoadOnEveryStepInAnyState) {
  ASSERT_TRUE(CreateSeManager());
  CSEManager* manager = GetSeManager();
  for (const int32_t state : {kSimpleFrameConstructed, kSimpleFrameRunning, kSimpleFrameFinishing}) {
    SCOPED_TRACE(state);
    // The plain screen leaves a handed-over load where it is.
    manager->ReturnVoiceBankLoad();
    screen.state = state;
    screen.Update();
    EXPECT_FALSE(HasBackReadRequest(0, &LoadVoiceTypeBankJob));
    TestModelScreen model;
    model.state = state;
    model.Update();
    EXPECT_TRUE(HasBackReadRequest(0, &LoadVoiceTypeBankJob));
    EXPECT_FALSE(manager->TakeVoiceBankLoad()) << "taken by the step";
    CancelBackRead(0, &LoadVoiceTypeBankJob);
  }
  DestroySeManager();
}

// The screen's music, 604 looped at half volume, starts only once the load
// has finished; every tear-down fades it out over 500 ms (30 ticks, plus
// the manager's 30), a failed load's too.
TEST_F(SimpleFrameTest, TheMusicStartsOnceLoadedAndEveryTearDownFadesItOut) {
  for (const bool loads : {true, false}) {
    SCOPED_TRACE(loads);
    ASSERT_TRUE(CreateBgmManager());
    CBGMManager* bgm = GetBgmManager();
    TestScreen one;
    one.OnEnter();
    one.Update();  // still queued
    EXPECT_EQ(bgm->GetNumberToPlay(), -1);
    FinishJob(loads);
    one.Update();
    EXPECT_EQ(one.IsDone(), !loads);
    const BgmTrack track = bgm->GetTrack(0);
    if (loads) {
      EXPECT_EQ(track.pending.number, kSimpleFrameMusic);
      EXPECT_EQ(track.pending.loop, 1);
      EXPECT_FLOAT_EQ(track.pending.volume, kSimpleFrameMusicVolume);
    } else {
      EXPECT_EQ(bgm->GetNumberToPlay(), -1) << "a failed load plays nothing";
    }
    EXPECT_FALSE(bgm->IsStopping());
    one.OnLeave();
    EXPECT_TRUE(bgm->IsStopping());
    EXPECT_EQ(bgm->GetCountdown(), 60u);
    EXPECT_EQ(bgm->GetNumberToPlay(), -1);
    DestroyBgmManager();
  }
}

// Only a model screen gives its scene's officer voice row (4) back when it
// ends.
TEST_F(SimpleFrameTest, OnlyAModelScreensTearDownUnloadsTheVoiceRow) {
  ASSERT_TRUE(CreateSeManager());
  CSEManager* manager = GetSeManager();
  const uint32_t before = manager->GetRowUnloads(kSimpleFrameBankRow);
  screen.OnLeave();
  EXPECT_EQ(manager->GetRowUnloads(kSimpleFrameBankRow), before);
  TestModelScreen model;
  model.OnLeave();
  EXPECT_EQ(manager->GetRowUnloads(kSimpleFrameBankRow), before + 1);
  DestroySeManager();
}

TEST(DominySimpleFramesTest, OnlyTheWayOfLifeSetsItsModelSceneUpWithoutAStage) {
  struct Case {
    uint32_t flags;
    int32_t kind;
  };
  const Case cases[] = {{kWayoflifeFrameFlag, kMenuSceneNoStage},
                        {kGameClearFrameFlag, kMenuSceneStaged},
                        {0, kMenuSceneStaged},
                        {kWayoflifeFrameFlag | 0x1, kMenuSceneNoStage}};
  for (const Case& c : cases) EXPECT_EQ(GetSimpleFrameSceneKind(c.flags), c.kind) << c.flags;
}

// The set-up reads the marker the realm mode put on the screen: the way of
// life's scene has no stage, the game clear's stands on one, and the
// tear-down gives the scene back.
class SimpleFrameSceneTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(scene_.Start(64u << 20));
    ASSERT_TRUE(Create2DDrawList());
  }
  void TearDown() override {
    Reset2DDrawList();
    scene_.Stop();
  }
  MenuSceneHeap scene_;
};

TEST_F(SimpleFrameSceneTest, TheMarkerPicksTheSceneTheSetUpMakes) {
  const std::pair<uint32_t, int32_t> cases[] = {{kWayoflifeFrameFlag, kMenuSceneNoStage},
                                                {kGameClearFrameFlag, kMenuSceneStaged}};
  for (const auto& [marker, kind] : cases) {
    SCOPED_TRACE(marker);
    TestModelScreen model;
    model.flags |= marker;
    model.OnEnter();
    const CModelDispMgr* record = GetModelDispMgr();
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->sceneKind, kind);
    model.OnLeave();
    EXPECT_EQ(GetModelDispMgr(), nullptr);
  }
}

TEST(DominySimpleFramesTest, OnlyTheChronologyRunsWithoutTheModelScene) {
  EXPECT_TRUE(CDominyWayoflifeFrame::SimpleKind().menuModel);
  EXPECT_FALSE(CDominyChronologyFrame::SimpleKind().menuModel);
  EXPECT_TRUE(CDominyGameClearFrame::SimpleKind().menuModel);
  // Three distinct flags, each set by its own job.
  const SimpleFrameKind kinds[] = {CDominyWayoflifeFrame::SimpleKind(), CDominyChronologyFrame::SimpleKind(),
                                   CDominyGameClearFrame::SimpleKind()};
  for (const SimpleFrameKind& kind : kinds) kind.loaded->store(0);
  for (int32_t i = 0; i < 3; ++i) {
    kinds[i].loadJob();
    for (int32_t j = 0; j < 3; ++j) EXPECT_EQ(kinds[j].loaded->load(), j <= i ? 1 : 0) << i << " " << j;
  }
  for (const SimpleFrameKind& kind : kinds) kind.loaded->store(0);
}

TEST(DominySimpleFramesTest, ThePlayersPictureFileFollowsThePictureByte) {
  struct Case {
    int8_t byte;
    int32_t file;
  };
  const Case cases[] = {{0, 29708}, {1, 29709}, {99, 29807}, {100, 29708}, {-1, 29708}, {127, 29708}, {-128, 29708}};
  for (const Case& c : cases) EXPECT_EQ(GetWayoflifePictureFile(c.byte), c.file) << int{c.byte};
}

// The realm mode's steps: each makes its screen, runs it with its marker
// set and picks the next step from the result. A scripted host stands in
// for RunFrame and records what it was handed.
struct SimpleFrameHostRecord {
  int32_t result = 0;
  int32_t runs = 0;
  uint32_t flags = 0;
  int32_t state = 0;
  const char* kind = "";
  CDominySimpleFrameBase* frame = nullptr;
};
SimpleFrameHostRecord g_simpleHost;

int32_t ScriptedSimpleFrameHost(CDominySimpleFrameBase* frame) {
  ++g_simpleHost.runs;
  g_simpleHost.flags = frame->flags;
  g_simpleHost.state = frame->state;
  g_simpleHost.frame = frame;
  g_simpleHost.kind = dynamic_cast<CDominyWayoflifeFrame*>(frame) != nullptr    ? "way of life"
                      : dynamic_cast<CDominyChronologyFrame*>(frame) != nullptr ? "chronology"
                      : dynamic_cast<CDominyGameClearFrame*>(frame) != nullptr  ? "game clear"
                                                                                 : "other";
  return g_simpleHost.result;
}

class SimpleFrameStepTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(heap_.ok());
    g_simpleHost = {};
    // The two black pictures after a screen are left out: a quitting
    // system presents none.
    GetGameSystem()->RequestQuit();
  }
  void TearDown() override { GetGameSystem()->quit.store(0); }
  ScopedProgramHeap heap_{8u << 20};
};

TEST_F(SimpleFrameStepTest, EachStepRunsItsScreenWithItsMarkerAndPicksTheNextStep) {
  struct Case {
    int32_t (*step)(DominySimpleFrameHost);
    const char* kind;
    uint32_t marker;
    int32_t result;
    int32_t next;
  };
  const Case cases[] = {
      {&RunDominyWayoflifeStep, "way of life", kWayoflifeFrameFlag, kSimpleFrameFinished, 13},
      {&RunDominyWayoflifeStep, "way of life", kWayoflifeFrameFlag, kSimpleFrameFailed, 18},
      {&RunDominyWayoflifeStep, "way of life", kWayoflifeFrameFlag, kFrameQuit, 18},
      {&RunDominyChronologyStep, "chronology", 0, kSimpleFrameFinished, 14},
      {&RunDominyChronologyStep, "chronology", 0, kSimpleFrameFailed, 18},
      {&RunDominyChronologyStep, "chronology", 0, kFrameSoftReset, 18},
      {&RunDominyGameClearStep, "game clear", kGameClearFrameFlag, kSimpleFrameFinished, 18},
      {&RunDominyGameClearStep, "game clear", kGameClearFrameFlag, kSimpleFrameFailed, 18},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.kind) + " " + std::to_string(c.result));
    g_simpleHost = {};
    g_simpleHost.result = c.result;
    EXPECT_EQ(c.step(&ScriptedSimpleFrameHost), c.next);
    EXPECT_EQ(g_simpleHost.runs, 1);
    EXPECT_STREQ(g_simpleHost.kind, c.kind);
    EXPECT_EQ(g_simpleHost.flags & (kWayoflifeFrameFlag | kGameClearFrameFlag), c.marker);
    EXPECT_EQ(g_simpleHost.state, kSimpleFrameConstructed) << "the host begins it";
  }
  // Without a host nothing is made.
  EXPECT_EQ(RunDominyWayoflifeStep(nullptr), 18);
}

// The game clear opens with its movie, the soft-reset combination off
// meanwhile and as before after; a game that quits during the movie shows
// no screen.
struct GameClearMovieRecord {
  int32_t movie = -1;
  bool skippable = false;
  bool confirm = false;
  bool softResetDuring = true;
  bool quitDuring = false;
};
GameClearMovieRecord g_gameClearMovie;

bool RecordGameClearMovie(int32_t movie, bool skippable, bool confirm) {
  g_gameClearMovie.movie = movie;
  g_gameClearMovie.skippable = skippable;
  g_gameClearMovie.confirm = confirm;
  g_gameClearMovie.softResetDuring = IsCombinationEnabled(GetPadStateBlock());
  if (g_gameClearMovie.quitDuring) GetGameSystem()->RequestQuit();
  return true;
}

int32_t QuittingSimpleFrameHost(CDominySimpleFrameBase* frame) {
  // The game quits while the screen runs: no black pictures after it.
  GetGameSystem()->RequestQuit();
  return ScriptedSimpleFrameHost(frame);
}

TEST_F(SimpleFrameStepTest, TheGameClearPlaysItsMovieThenItsScreenUnlessQuitting) {
  ScopedServices<&GetModeServices, &InstallModeServices> mode;
  mode->playMovie = &RecordGameClearMovie;
  ASSERT_NE(CreatePadStateBlock(), nullptr);
  for (const bool softReset : {true, false}) {
    for (const bool quit : {false, true}) {
      SCOPED_TRACE(testing::Message() << softReset << quit);
      GetGameSystem()->quit.store(0);
      SetCombinationEnabled(GetPadStateBlock(), softReset ? 1 : 0);
      g_gameClearMovie = {};
      g_gameClearMovie.quitDuring = quit;
      g_simpleHost = {};
      g_simpleHost.result = kSimpleFrameFinished;
      EXPECT_EQ(RunDominyGameClearSequence(&QuittingSimpleFrameHost), kDominyStepEnd);
      EXPECT_EQ(g_gameClearMovie.movie, kGameClearMovie);
      EXPECT_TRUE(g_gameClearMovie.skippable);
      EXPECT_TRUE(g_gameClearMovie.confirm);
      EXPECT_FALSE(g_gameClearMovie.softResetDuring);
      EXPECT_EQ(IsCombinationEnabled(GetPadStateBlock()), softReset);
      EXPECT_EQ(g_simpleHost.runs, quit ? 0 : 1);
      if (!quit) {
        EXPECT_STREQ(g_simpleHost.kind, "game clear");
      }
    }
  }
  DestroyPadStateBlock();
}

TEST_F(SimpleFrameStepTest, TheInstalledStepRunsTwelveToFourteenAndPassesTheRestOn) {
  ScopedServices<&GetModeServices, &InstallModeServices> mode;
  mode->dominyStep = [](int32_t step) { return step + 100; };
  InstallDominySimpleFrames();
  const ModeServices& services = GetModeServices();
  for (const int32_t other : {0, 3, 11, 15, 17}) EXPECT_EQ(services.dominyStep(other), other + 100) << other;
  // A quitting game runs no screen: RunFrame answers 5 at once, which
  // ends the mode.
  for (const int32_t step : {kDominyStepWayoflife, kDominyStepChronology, kDominyStepGameClear}) {
    EXPECT_EQ(services.dominyStep(step), kDominyStepEnd) << step;
  }
  EXPECT_EQ(RunDominySimpleFrameStep(3, nullptr), kDominyStepEnd);
}

}  // namespace
