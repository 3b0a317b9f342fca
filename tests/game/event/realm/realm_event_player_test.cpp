// The realm event player's state machine driven frame by frame: requests,
// the cast-load wait as the event scene's hand-over check reads it, scene
// switches, the waits that flag 0x80000 and a preparing event scene impose,
// and the choice of music.

#include "game/event/realm/realm_event_player.h"

#include <gtest/gtest.h>

#include <climits>
#include <memory>
#include <utility>
#include <cmath>
#include <cstdint>
#include <vector>

#include "engine/core/frame_timer.h"
#include "engine/core/pad_state_block.h"
#include "game/actor/core/actor_manager.h"
#include "game/actor/resource/chara_rsc_loader.h"
#include "game/battle/mode/game_mode_state.h"
#include "game/event/demo/demo_event_scene.h"
#include "game/event/demo/demo_fade.h"
#include "game/event/demo/demo_services.h"
#include "game/event/realm/realm_event_services.h"
#include "game/event/realm/realm_event_steps.h"
#include "game/ui/window_open_record.h"
#include "sound/managers/bgm_manager.h"
#include "tests/game/event/realm/realm_event_fixture.h"
#include "tests/support/scoped_program_heap.h"
#include "tests/support/scoped_services.h"

namespace {

constexpr uint32_t kModeRealmEvent = 0x1000;
constexpr uint32_t kModeDemoPlaying = 0x80000;
constexpr uint32_t kModeEventRunning = 0x100000;

// What the demo system was asked, for the scripted runs.
struct OpsLog {
  int32_t released = 0;
  // The event's end: the actors handed back as (list kind, index), the
  // player characters given to their units, the battle and residence told.
  std::vector<std::pair<int32_t, int32_t>> releasedActors;
  std::vector<int32_t> handedRows;
  int32_t battleEnds = 0;
  int32_t residenceNotices = 0;
};
OpsLog* g_log = nullptr;

struct FrameStub {
  WindowOpenRecord owner;
  bool running = true;
  bool messageOpen = false;
  int32_t realmMusic = -1;
};
FrameStub* g_frame = nullptr;

class RealmEventPlayerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(heap_.ok());
    ASSERT_NE(CreateDemoFade(), nullptr);
    ticks_ = GetCurrentTicksPerFrame();
    SetCurrentFrameRate(2);
    GameModeState* mode = InitGameModeState();
    savedA_ = mode->flagsA.load();
    savedB_ = mode->flagsB.load();
    mode->flagsA.store(kModeRealmEvent);
    mode->flagsB.store(0);
    mode->setRequestA.store(0);

    scenes_[3] = {0, 0, 0, 0.0f, 0.0f, 12, 0};
    scenes_[5] = {0, 1, 2, 0.0f, 0.0f, 14, 0};
    scenes_[6] = {0, 0, 1, 0.0f, 0.0f, 12, 0};
    scenes_[9] = {0, 7, 0, 0.0f, 0.0f, 13, 0};  // slot 7 holds no record
    // Slot 0: cast sets 0 and 1 with members 100 and 101; slot 1: cast set
    // 2 with member 102.
    datawriters::RealmEventPackWriter first = EmptyPack();
    NameSources(&first, 0, 5, -1);
    NameSources(&first, 1, 5, -1);
    first.sourceTables = {Rows({{1, 100}, {2, 101}})};
    ASSERT_TRUE(world_->Attach(0, first));
    datawriters::RealmEventPackWriter second = EmptyPack();
    NameSources(&second, 2, 5, -1);
    second.sourceTables = {Rows({{1, 102}})};
    ASSERT_TRUE(world_->Attach(1, second));
    world_->request->slots[2] = nullptr;

    g_log = &log_;
    g_frame = &frame_;
    services_->frameMessageOwner = []() -> WindowOpenRecord* { return g_frame->running ? &g_frame->owner : nullptr; };
    services_->frameMessageOpen = []() { return g_frame->running && g_frame->messageOpen; };
    services_->realmCurrentMusic = []() { return g_frame->realmMusic; };
    frame_.owner.kind = 0;

    request_.ops.releaseDemoActors = []() { ++g_log->released; };
    request_.ops.releaseDemoActor = [](int32_t kind, int32_t index) { g_log->releasedActors.emplace_back(kind, index); };
    services_->handOverPlayerCharacter = [](int32_t row, const hxgl::S_VECTOR4&) { g_log->handedRows.push_back(row); };
    services_->runBattleEventEnd = []() { ++g_log->battleEnds; };
    services_->setResidenceNotice = []() { ++g_log->residenceNotices; };
  }

  void TearDown() override {
    g_log = nullptr;
    g_frame = nullptr;
    DestroyDemoFade();
    gDemoEventScene = nullptr;
    GameModeState* mode = GetGameModeState();
    mode->flagsA.store(savedA_);
    mode->flagsB.store(savedB_);
    SetCurrentFrameRate(ticks_ > 0 ? ticks_ : 1);
  }

  static void SetFlagsA(uint32_t flags) { GetGameModeState()->flagsA.store(flags); }

  // Record 0's cast as members of the given rows and unit-binding words,
  // bound to demo actors 300 on.
  RealmEventRecord& CastOf(std::initializer_list<std::pair<int32_t, int32_t>> members) {
    RealmEventRecord& record = records_[0];
    record.castCount = 0;
    for (const auto& [row, binding] : members) {
      EventCastEntry& entry = record.cast[record.castCount];
      entry.head.characterRow = row;
      entry.head.unitBinding = binding;
      entry.head.listKind = 1;
      entry.head.actorIndex = 300 + record.castCount;
      ++record.castCount;
    }
    return record;
  }

  // Updates until the state leaves `state` (at most `limit` updates); the
  // number of updates it took.
  int32_t RunWhile(int32_t state, int32_t limit = 500) {
    int32_t n = 0;
    while (request_.state == state && n < limit) {
      UpdateRealmEvent(&request_);
      ++n;
    }
    return n;
  }

  // Starts the event at `scene` and plays it: from the loader's request to
  // state 7.
  void StartAndPlay(int32_t scene) {
    request_.state = kRealmEventRequested;
    UpdateRealmEvent(&request_);
    request_.requestedScene = scene;
    ASSERT_EQ(StartRealmEventScene(&request_), scene);
    RunWhile(kRealmEventWaitFirstCast);
    ASSERT_EQ(request_.state, kRealmEventStartScene);
    UpdateRealmEvent(&request_);
    ASSERT_EQ(request_.state, kRealmEventPlaying);
  }

  // Room for the actor manager of the scene start.
  ScopedProgramHeap heap_{16u << 20};
  ScopedServices<&GetRealmEventServices, &InstallRealmEventServices> services_;
  std::unique_ptr<RealmEventWorld> world_ = std::make_unique<RealmEventWorld>();
  RealmEventSceneEntry (&scenes_)[kRealmEventSceneCount] = world_->scenes;
  RealmEventRecord (&records_)[RealmEventWorld::kRecords] = world_->records;
  DemoRequest& request_ = *world_->request;
  OpsLog log_;
  FrameStub frame_;
  int32_t ticks_ = 1;
  uint32_t savedA_ = 0;
  uint32_t savedB_ = 0;
};

TEST_F(RealmEventPlayerTest, AnEventRunsFromTheRequestThroughTheHandOverToPlaying) {
  request_.state = kRealmEventRequested;
  EXPECT_FALSE(IsRealmDemoHandedOver(&request_)) << "a requested event holds the scene";
  UpdateRealmEvent(&request_);
  EXPECT_EQ(request_.state, kRealmEventRequestCast);

  request_.requestedScene = 3;
  EXPECT_EQ(StartRealmEventScene(&request_), 3);
  EXPECT_EQ(request_.state, kRealmEventWaitFirstCast);
  EXPECT_EQ(request_.current, &records_[0]);
  EXPECT_EQ(request_.currentSlot, 0);
  EXPECT_EQ(request_.currentScene, 3);
  EXPECT_EQ(request_.requestedScene, -1);
  EXPECT_EQ(request_.currentMusic, 12);
  EXPECT_EQ(records_[0].castLoadState, kEventCastRequested);
  EXPECT_EQ(records_[0].header, &records_[0].tables.castSets[0]) << "the first scene's cast is built";
  EXPECT_EQ(records_[0].castCount, 2);

  // The event scene's hand-over check walks the load word: requested ->
  // loading -> loaded (the loader is idle), answering false until then.
  EXPECT_FALSE(IsRealmDemoHandedOver(&request_));
  EXPECT_EQ(records_[0].castLoadState, kEventCastLoading);
  EXPECT_FALSE(IsRealmDemoHandedOver(&request_));
  EXPECT_EQ(records_[0].castLoadState, kEventCastLoaded);
  EXPECT_TRUE(IsRealmDemoHandedOver(&request_));

  UpdateRealmEvent(&request_);
  EXPECT_EQ(request_.state, kRealmEventStartScene);
  EXPECT_NE(GetGameModeState()->setRequestA.load() & kModeEventRunning, 0u);
  EXPECT_EQ(gDemoFade->direction, kDemoFadeIn) << "a first scene fades in from black";

  UpdateRealmEvent(&request_);
  EXPECT_EQ(request_.state, kRealmEventPlaying);
  EXPECT_EQ(records_[0].castChanged, 0);
  EXPECT_EQ(records_[0].playState, kEventPlayEnded) << "the cast set names no first step";

  UpdateRealmEvent(&request_);
  EXPECT_EQ(request_.state, kRealmEventPlaying);
  request_.state = kRealmEventChoosing;
  UpdateRealmEvent(&request_);
  EXPECT_EQ(request_.state, kRealmEventPlaying);
  EXPECT_FALSE(IsRealmDemoHandedOver(&request_)) << "a playing event holds the scene";
}

// The start of an event marks the unit actors (indices below 150) only: a
// nonzero hold word keeps clone and summon actors from reporting ready, so
// the demo actors and objects above must stay unmarked.
TEST_F(RealmEventPlayerTest, AnEventsStartMarksTheUnitActorsOnly) {
  ActorManager* manager = CreateActorManager();
  ASSERT_NE(manager, nullptr);
  // Occupied slots; the mark only tests the table entries.
  alignas(16) static unsigned char present[16];
  auto* actor = reinterpret_cast<CActDataBase*>(present);
  for (int32_t index : {3, 149, 150, 300}) manager->actors[index] = actor;
  MarkEventRunning();
  EXPECT_EQ(manager->holdFlags[3], 16);
  EXPECT_EQ(manager->holdFlags[149], 16);
  EXPECT_EQ(manager->holdFlags[4], 0) << "an empty slot";
  EXPECT_EQ(manager->holdFlags[150], 0);
  EXPECT_EQ(manager->holdFlags[300], 0) << "a demo actor";
  for (int32_t index : {3, 149, 150, 300}) manager->actors[index] = nullptr;
  DestroyActorSystem();
  MarkEventRunning();  // without a manager
  EXPECT_NE(GetGameModeState()->setRequestA.load() & kModeEventRunning, 0u);
}

// The scene start places the cast and starts the cast set's first step.
TEST_F(RealmEventPlayerTest, TheSceneStartPlacesTheCastAndStartsTheFirstStep) {
  records_[0].tables.castSets[0].words[kCastSetFirstStep] = 4;
  records_[0].tables.steps[0] = {4, -1, -1, -1};
  request_.requestedScene = 3;
  StartRealmEventScene(&request_);
  request_.state = kRealmEventStartScene;
  struct ActorSystem {
    ~ActorSystem() { DestroyActorSystem(); }
  } system;
  ActorManager* manager = CreateActorManager();
  ASSERT_NE(manager, nullptr);
  ASSERT_TRUE(SetUpActorManager(manager));
  UpdateRealmEvent(&request_);
  EXPECT_EQ(request_.state, kRealmEventPlaying);
  EXPECT_EQ(records_[0].cast[0].head.actorIndex, 300) << "demo actors are handed out afresh";
  EXPECT_EQ(records_[0].cast[1].head.actorIndex, 301);
  EXPECT_EQ(records_[0].stepKey, 4);
  EXPECT_EQ(records_[0].playState, kEventPlayStep);

  // The decide that started the event is still held: the first step plays
  // until a whole hold (60 ticks, 2 a frame) has passed.
  request_.holdTimer = 0.0f;  // as the loader's set-up leaves it
  request_.state = kRealmEventStartScene;
  records_[0].playState = kEventPlayNotStarted;
  UpdateRealmEvent(&request_);
  ASSERT_EQ(request_.state, kRealmEventPlaying);
  PadStateBlock* pads = CreatePadStateBlock();
  ASSERT_NE(pads, nullptr);
  pads->pads[0].held = GetButtonMaskA(pads);
  for (int32_t frame = 0; frame < 29; ++frame) UpdateRealmEvent(&request_);
  EXPECT_EQ(records_[0].playState, kEventPlayStep) << "no fast-forward before the hold is whole";
  UpdateRealmEvent(&request_);
  EXPECT_NE(records_[0].playState, kEventPlayStep) << "the whole hold fast-forwards";
  DestroyPadStateBlock();
}

// The loader's request runs ahead of the scene's start: the player reaches
// the scene start before the entry load job has chosen a record. It waits
// there without handing a missing record to the cast, and the start that
// follows takes over.
TEST_F(RealmEventPlayerTest, ASceneWithoutARecordWaitsForTheStart) {
  request_.state = kRealmEventRequested;
  for (int32_t i = 0; i < 5; ++i) UpdateRealmEvent(&request_);
  EXPECT_EQ(request_.state, kRealmEventStartScene) << "no record to place";
  request_.requestedScene = 3;
  EXPECT_EQ(StartRealmEventScene(&request_), 3);
  RunWhile(kRealmEventWaitFirstCast);
  UpdateRealmEvent(&request_);
  EXPECT_EQ(request_.state, kRealmEventPlaying);
}

TEST_F(RealmEventPlayerTest, TheFirstCastWaitHoldsForAPlayingDemoAndAPreparingEventScene) {
  request_.requestedScene = 3;
  StartRealmEventScene(&request_);
  SetFlagsA(kModeRealmEvent | kModeDemoPlaying);
  for (int32_t i = 0; i < 5; ++i) UpdateRealmEvent(&request_);
  EXPECT_EQ(records_[0].castLoadState, kEventCastLoaded);
  EXPECT_EQ(request_.state, kRealmEventWaitFirstCast) << "flag 0x80000 holds a loaded cast";

  SetFlagsA(kModeRealmEvent);
  DemoEventScene scene;
  scene.state = 2;
  gDemoEventScene = &scene;
  UpdateRealmEvent(&request_);
  EXPECT_EQ(request_.state, kRealmEventWaitFirstCast) << "the event scene prepares its entry";
  scene.state = 6;
  UpdateRealmEvent(&request_);
  EXPECT_EQ(request_.state, kRealmEventStartScene);
}

TEST_F(RealmEventPlayerTest, ASwitchToAnotherCastFadesWaitsAndReloads) {
  StartAndPlay(3);
  // Members 100 and 101 play as demo actors; scene 5 has neither.
  for (int32_t i = 0; i < 2; ++i) records_[0].cast[i].head.actorIndex = 300 + i;
  const int32_t released = log_.released;
  SwitchRealmEventScene(&request_, 5);
  EXPECT_EQ(request_.state, kRealmEventWaitLoader);
  EXPECT_EQ(request_.current, &records_[1]);
  EXPECT_EQ(request_.currentScene, 5);
  EXPECT_EQ(request_.currentSlot, 1);
  EXPECT_EQ(records_[1].inUse & 1u, 1u);
  EXPECT_EQ(request_.previousCast, &request_.castSnapshot);
  EXPECT_EQ(request_.castSnapshot.castCount, 2) << "the left scene's cast is kept";
  EXPECT_EQ(request_.castSnapshot.cast, request_.snapshotEntries);
  EXPECT_EQ(request_.castSnapshot.cast[1].head.characterRow, 101);
  EXPECT_EQ(records_[1].castChanged, 1);
  EXPECT_EQ(gDemoFade->direction, kDemoFadeOut);
  EXPECT_EQ(request_.stepWait, kRealmEventCastChangeWait);

  UpdateRealmEvent(&request_);  // no loader: every slot is ready
  EXPECT_EQ(request_.state, kRealmEventWaitAfterSwitch);
  EXPECT_EQ(records_[1].castLoadState, kEventCastRequested);
  EXPECT_EQ(log_.released, released + 1);
  EXPECT_EQ(request_.stepWait, kRealmEventCastChangeWait) << "member 102 is asked for";

  // 120 ticks at 2 per frame: 60 updates, then the load word needs two more
  // (requested -> loading -> loaded) before the scene starts.
  frame_.owner.state = kUiHidden;
  EXPECT_EQ(RunWhile(kRealmEventWaitAfterSwitch), 62);
  EXPECT_EQ(request_.state, kRealmEventStartScene);
  EXPECT_EQ(request_.stepWait, 0.0f);
  EXPECT_EQ(frame_.owner.state, kUiOpening) << "the message owner is held during the wait";
  EXPECT_EQ(frame_.owner.kind, kWindowKindTakesOwner);
  EXPECT_EQ(request_.currentMusic, 14);
}

TEST_F(RealmEventPlayerTest, ASwitchWithTheSameCastNeitherFadesNorWaits) {
  StartAndPlay(3);
  for (int32_t i = 0; i < 2; ++i) records_[0].cast[i].head.actorIndex = 300 + i;
  gDemoFade->Reset();
  SwitchRealmEventScene(&request_, 6);
  EXPECT_EQ(request_.state, kRealmEventWaitLoader);
  EXPECT_EQ(gDemoFade->direction, kDemoFadeNone);
  EXPECT_EQ(request_.stepWait, 0.0f);
  EXPECT_EQ(records_[0].castChanged, 0);
  EXPECT_EQ(records_[0].cast[1].head.actorIndex, 301) << "a member that stays keeps its actor";
  UpdateRealmEvent(&request_);
  EXPECT_EQ(request_.stepWait, 0.0f) << "nobody to load";
  EXPECT_EQ(RunWhile(kRealmEventWaitAfterSwitch), 3) << "only the load word's three steps";
}

TEST_F(RealmEventPlayerTest, APlayingDemoHoldsTheWaitAfterASwitchEvenWithTheCastIn) {
  StartAndPlay(3);
  SwitchRealmEventScene(&request_, 6);
  UpdateRealmEvent(&request_);
  ASSERT_EQ(request_.state, kRealmEventWaitAfterSwitch);
  SetFlagsA(kModeRealmEvent | kModeDemoPlaying);
  for (int32_t i = 0; i < 5; ++i) UpdateRealmEvent(&request_);
  EXPECT_EQ(records_[0].castLoadState, kEventCastLoaded);
  EXPECT_EQ(request_.state, kRealmEventWaitAfterSwitch) << "flag 0x80000 holds a loaded cast";
  SetFlagsA(kModeRealmEvent);
  UpdateRealmEvent(&request_);
  EXPECT_EQ(request_.state, kRealmEventStartScene);
}

TEST_F(RealmEventPlayerTest, ReturningToTheSnapshotOfSlotZeroStartsNoFadeIn) {
  request_.current = &records_[0];
  request_.previousCast = &records_[0];
  request_.currentSlot = 0;
  request_.state = kRealmEventWaitFirstCast;
  records_[0].castLoadState = kEventCastLoaded;
  UpdateRealmEvent(&request_);
  EXPECT_EQ(request_.state, kRealmEventStartScene);
  EXPECT_EQ(gDemoFade->direction, kDemoFadeNone);
}

TEST_F(RealmEventPlayerTest, InvalidScenesAreNeverTaken) {
  struct Case {
    int32_t scene;
  };
  const Case cases[] = {{256}, {-2}, {9}, {1}};  // past the table, negative, empty slot, no slot
  for (const Case& c : cases) {
    request_.state = kRealmEventRequested;
    request_.requestedScene = c.scene;
    EXPECT_EQ(StartRealmEventScene(&request_), c.scene);
    EXPECT_EQ(request_.state, kRealmEventBetweenScenes) << c.scene;
    EXPECT_EQ(request_.requestedScene, -1);
  }
  request_.requestedScene = 256;
  for (int32_t i = 0; i < 3; ++i) UpdateRealmEvent(&request_);
  EXPECT_EQ(request_.state, kRealmEventBetweenScenes) << "256 has no entry";
  EXPECT_TRUE(IsRealmDemoHandedOver(&request_));

  request_.requestedScene = 9;
  UpdateRealmEvent(&request_);
  EXPECT_EQ(request_.state, kRealmEventBetweenScenes) << "a slot without a record is refused";
  EXPECT_EQ(request_.current, nullptr);

  request_.requestedScene = 5;
  UpdateRealmEvent(&request_);
  EXPECT_EQ(request_.state, kRealmEventWaitLoader);
  EXPECT_EQ(request_.requestedScene, -1);
  EXPECT_EQ(request_.current, &records_[1]);
}

TEST_F(RealmEventPlayerTest, TheCastWaitAdvancesOnePollAtATime) {
  RealmEventRecord record;
  struct Case {
    int32_t before;
    bool loading;
    int32_t after;
  };
  const Case cases[] = {{kEventCastNotRequested, false, kEventCastNotRequested},
                        {kEventCastRequested, true, kEventCastLoading},
                        {kEventCastLoading, true, kEventCastLoaded},
                        {kEventCastLoaded, false, kEventCastLoaded}};
  for (const Case& c : cases) {
    record.castLoadState = c.before;
    EXPECT_EQ(PollEventCastLoad(&record), c.loading) << c.before;
    EXPECT_EQ(record.castLoadState, c.after) << c.before;
  }
  EXPECT_FALSE(PollEventCastLoad(nullptr));
}

// The end of an event leaves its cast not requested and the loader out of
// its talk mode, so that the next event asks for its cast again.
TEST_F(RealmEventPlayerTest, ResettingTheCastLoadAsksForTheCastAgain) {
  CharaRscLoader* loader = CreateCharaRscLoader(CharaRscLoaderOps{});
  ASSERT_NE(loader, nullptr);
  loader->mode = 2;
  RealmEventRecord& record = records_[0];
  record.castLoadState = kEventCastLoaded;
  ResetEventCastLoad(&record);
  EXPECT_EQ(record.castLoadState, kEventCastNotRequested);
  EXPECT_EQ(loader->pendingMode, 4);
  loader->pendingMode = -1;
  ResetEventCastLoad(nullptr);
  EXPECT_EQ(loader->pendingMode, 4) << "the loader is reset without a record";
  DestroyCharaRscLoader();
  ResetEventCastLoad(&record);  // nor does a missing loader stop the record's reset
  EXPECT_EQ(record.castLoadState, kEventCastNotRequested);
  RequestEventCastResources(&record);
  EXPECT_EQ(record.castLoadState, kEventCastRequested);
}

TEST_F(RealmEventPlayerTest, CastResourcesAreRequestedOnce) {
  RealmEventRecord& record = records_[0];
  EventPropEntry props[1] = {};
  props[0].actorIndex = 320;
  record.props = props;
  record.propCount = 1;
  RequestEventCastResources(&record);
  EXPECT_EQ(record.castLoadState, kEventCastRequested);
  EXPECT_EQ(props[0].actorIndex, -1);
  props[0].actorIndex = 321;
  record.castLoadState = kEventCastLoaded;
  RequestEventCastResources(&record);
  EXPECT_EQ(record.castLoadState, kEventCastLoaded) << "a loaded cast is not asked for again";
  EXPECT_EQ(props[0].actorIndex, 321);
}

TEST_F(RealmEventPlayerTest, ListedScenesKeepTheRealmsMusicWhenItMayBeKept) {
  ASSERT_TRUE(CreateBgmManager());
  GetBgmEntry(41)->listFlag = 1;
  struct Case {
    int32_t scene;
    int32_t sceneMusic;
    int32_t realmMusic;
    int32_t expected;
  };
  const Case cases[] = {
      {29, 12, 40, 40},    {8, 12, 40, 40},     {170, 12, 40, 40},  {97, 12, 40, 40},
      {33, 12, 40, 12},    {10, 12, 40, 12},    {166, 12, 40, 12},  // not listed
      {29, 12, 41, 12},                                            // its keep byte is set
      {29, 12, -1, 12},    {29, 12, 850, 12},                      // no realm music
      {29, 850, 40, 850},  {29, -1, 40, -1},                       // no music of its own: nothing plays
  };
  for (const Case& c : cases) {
    scenes_[c.scene].music = c.sceneMusic;
    frame_.realmMusic = c.realmMusic;
    request_.currentScene = c.scene;
    PlayRealmEventSceneMusic(&request_, kRealmEventSceneVolume);
    EXPECT_EQ(request_.currentMusic, c.expected) << c.scene << " " << c.realmMusic;
  }
  request_.currentScene = 256;
  PlayRealmEventSceneMusic(&request_, kRealmEventSceneVolume);
  EXPECT_EQ(request_.currentMusic, -1);
  DestroyBgmManager();
}

// The scene's music times come from the event data: whole milliseconds, a
// negative time fades at once and a time past the 32-bit range is the
// longest fade, never a negative one.
TEST_F(RealmEventPlayerTest, SceneMusicTimesBecomeWholeFadeLengths) {
  struct Case {
    float time;
    int32_t fade;
  };
  const Case cases[] = {{250.9f, 250}, {-3.0f, 0}, {0.0f, 0}, {1.0e10f, INT32_MAX}, {3.0e9f, INT32_MAX}, {NAN, 0}};
  request_.currentScene = 3;
  for (const Case& c : cases) {
    ASSERT_TRUE(CreateBgmManager());
    scenes_[3].timeA = c.time;
    scenes_[3].timeB = c.time;
    PlayRealmEventSceneMusic(&request_, kRealmEventSceneVolume);
    const BgmRequest pending = GetBgmManager()->GetTrack(0).pending;
    EXPECT_EQ(pending.number, 12);
    EXPECT_EQ(pending.fadeIn, c.fade) << c.time;
    DestroyBgmManager();
  }
}

// The hand-over visit of an event's end: the first member still being
// handed over (1 or 2) stops it; a player character (0) is given to its
// unit and becomes 1; other words are passed over.
TEST_F(RealmEventPlayerTest, TheCastHandOverStopsAtAMemberStillBeingHandedOver) {
  struct Case {
    std::vector<int32_t> before;
    bool pending;
    std::vector<int32_t> after;
    std::vector<int32_t> handed;  // rows, in order
  };
  const Case cases[] = {
      {{}, false, {}, {}},
      {{-1, 3}, false, {-1, 3}, {}},
      {{0, -1, 0}, true, {1, -1, 1}, {100, 102}},
      {{1, 0}, true, {1, 0}, {}},
      {{3, 0, 2, 0}, true, {3, 1, 2, 0}, {101}},
  };
  for (const Case& c : cases) {
    RealmEventRecord& record = records_[0];
    record.castCount = static_cast<int32_t>(c.before.size());
    for (int32_t i = 0; i < record.castCount; ++i) {
      record.cast[i].head.characterRow = 100 + i;
      record.cast[i].head.unitBinding = c.before[i];
    }
    log_.handedRows.clear();
    EXPECT_EQ(IsRequestCastHandOverPending(&record), c.pending) << ::testing::PrintToString(c.before);
    std::vector<int32_t> after;
    for (int32_t i = 0; i < record.castCount; ++i) after.push_back(record.cast[i].head.unitBinding);
    EXPECT_EQ(after, c.after) << ::testing::PrintToString(c.before);
    EXPECT_EQ(log_.handedRows, c.handed) << ::testing::PrintToString(c.before);
  }
  EXPECT_FALSE(IsRequestCastHandOverPending(nullptr));
}

// From the step's report that the event is over to state 15: the fade to
// black, the wait for the player characters' hand-over, then the end.
TEST_F(RealmEventPlayerTest, AnEventsEndHandsTheCastBackAndLeavesForBetweenScenes) {
  SetFlagsA(kModeRealmEvent | 0x1);  // the split screen
  RealmEventRecord& record = CastOf({{2308, 0}, {100, -1}});
  record.castLoadState = kEventCastLoaded;
  record.cast[1].head.listKind = 0;
  request_.current = &record;
  request_.state = kRealmEventEndHandOver;
  PadStateBlock* pads = CreatePadStateBlock();
  ASSERT_NE(pads, nullptr);
  pads->bindingsEnabled = pads->analogAxesEnabled = pads->combinationEnabled = 0;
  GetGameModeState()->clearRequestA.store(0);

  UpdateRealmEvent(&request_);
  EXPECT_EQ(request_.state, kRealmEventEndHandOver);
  EXPECT_EQ(log_.handedRows, std::vector<int32_t>{2308});
  EXPECT_EQ(record.cast[0].head.unitBinding, 1);
  UpdateRealmEvent(&request_);
  EXPECT_EQ(request_.state, kRealmEventEndHandOver) << "the player character is still being handed over";
  EXPECT_EQ(log_.handedRows.size(), 1u) << "a member is handed over once";

  record.cast[0].head.unitBinding = 3;  // his unit has him
  UpdateRealmEvent(&request_);
  EXPECT_EQ(request_.state, kRealmEventEnd);
  EXPECT_TRUE(log_.releasedActors.empty()) << "the cast plays on until the end itself";

  UpdateRealmEvent(&request_);
  EXPECT_EQ(request_.state, kRealmEventBetweenScenes);
  const std::vector<std::pair<int32_t, int32_t>> released = {{1, 300}, {0, 301}};
  EXPECT_EQ(log_.releasedActors, released);
  EXPECT_EQ(record.castLoadState, kEventCastNotRequested) << "the next event asks for its cast again";
  EXPECT_EQ(gDemoFade->direction, kDemoFadeIn);
  EXPECT_EQ(pads->bindingsEnabled, 1);
  EXPECT_EQ(pads->analogAxesEnabled, 1);
  EXPECT_EQ(pads->combinationEnabled, 1);
  EXPECT_EQ(GetGameModeState()->clearRequestA.load(), kModeEventRunning | 0x40000000u);
  EXPECT_EQ(log_.battleEnds, 1);
  EXPECT_EQ(log_.residenceNotices, 1);

  // Without the split screen the end starts no fade; a missing record
  // still ends the event.
  SetFlagsA(kModeRealmEvent);
  DestroyDemoFade();
  ASSERT_NE(CreateDemoFade(), nullptr);
  request_.current = nullptr;
  request_.state = kRealmEventEnd;
  UpdateRealmEvent(&request_);
  EXPECT_EQ(request_.state, kRealmEventBetweenScenes);
  EXPECT_EQ(gDemoFade->direction, kDemoFadeNone);
  EXPECT_EQ(log_.battleEnds, 2);
  DestroyPadStateBlock();
}

// A weapon reload at the end holds the message window until the loader has
// taken the refresh, gone back to waiting and has no job queued.
TEST_F(RealmEventPlayerTest, AnEndsWeaponReloadWaitsForTheLoaderThenGivesTheOwnerBack) {
  CharaRscLoader* loader = CreateCharaRscLoader(CharaRscLoaderOps{});
  ASSERT_NE(loader, nullptr);
  CastOf({});
  request_.current = &records_[0];
  loader->state = 0;
  loader->playerRefresh = 1;
  request_.state = kRealmEventEndReload;
  UpdateRealmEvent(&request_);
  EXPECT_EQ(request_.state, kRealmEventEndReload) << "the refresh is not taken yet";
  loader->playerRefresh = 0;
  loader->state = 3;
  UpdateRealmEvent(&request_);
  EXPECT_EQ(request_.state, kRealmEventEndReload) << "the reload's job runs";
  loader->state = 0;
  UpdateRealmEvent(&request_);
  EXPECT_EQ(request_.state, kRealmEventEndReloadQueued);

  frame_.messageOpen = true;
  frame_.owner.state = kUiShown;
  UpdateRealmEvent(&request_);
  EXPECT_EQ(request_.state, kRealmEventEnd);
  EXPECT_NE(frame_.owner.state, kUiShown) << "the message owner is given back";
  DestroyCharaRscLoader();
}

TEST(RealmEventSwitchTest, CastSetHeadersNameTheirSwitches) {
  struct Case {
    uint16_t mode, kind, b, c;
    int32_t table;
    std::vector<int32_t> entries;
  };
  const Case cases[] = {
      {0, 1, 1, 1, 0, {5, 6, 8, 11, 2, 0}},
      {0, 2, 0, 0, 0, {4, 7, 9, 10, 3, 1}},
      {0, 3, 1, 0, 0, {4, 7, 9, 11, 3, 0}},
      {0, 0, 0, 1, 0, {5, 7, 9, 11, 2, 1}},
      {0, 0xFFFF, 2, 2, 0, {5, 7, 9, 11, 3, 1}},
      {1, 3, 1, 1, 1, {0}},
      {1, 3, 0, 1, 1, {1}},
      {2, 1, 1, 1, -1, {}},
      {0xFFFF, 1, 1, 1, -1, {}},
  };
  for (const Case& c : cases) {
    EventCastSetHeader header;
    for (uint16_t& w : header.words) w = 0xFFFF;
    header.words[kCastSetMode] = c.mode;
    header.words[kCastSetKind] = c.kind;
    header.words[kCastSetSwitchB] = c.b;
    header.words[kCastSetSwitchC] = c.c;
    int32_t table = -1;
    int32_t entries[kEventSwitchMaxEntries] = {};
    const int32_t count = GetEventSwitchEntries(header, &table, entries);
    EXPECT_EQ(std::vector<int32_t>(entries, entries + count), c.entries) << c.mode << " " << c.kind;
    EXPECT_EQ(table, c.table) << c.mode;
  }
}

// The entries the header names are set in their order, on their table,
// through the demo's switch member; a record without a header sets none.
TEST(RealmEventSwitchTest, TheNamedSwitchesAreSetInOrder) {
  ScopedServices<&GetDemoServices, &InstallDemoServices> demo;
  static std::vector<std::pair<int32_t, int32_t>> set;
  set.clear();
  demo->applyEventSwitch = [](int32_t table, int32_t entry) {
    set.emplace_back(table, entry);
    return true;
  };
  EventCastSetHeader header;
  header.words[kCastSetMode] = 0;
  header.words[kCastSetKind] = 3;
  header.words[kCastSetSwitchB] = 0;
  header.words[kCastSetSwitchC] = 1;
  RealmEventRecord record;
  ApplyEventSwitches(&record);
  ApplyEventSwitches(nullptr);
  EXPECT_TRUE(set.empty());
  record.header = &header;
  ApplyEventSwitches(&record);
  const std::vector<std::pair<int32_t, int32_t>> kind3 = {{0, 4}, {0, 7}, {0, 9}, {0, 11}, {0, 2}, {0, 1}};
  EXPECT_EQ(set, kind3);
  set.clear();
  header.words[kCastSetMode] = 1;
  header.words[kCastSetSwitchB] = 1;
  ApplyEventSwitches(&record);
  EXPECT_EQ(set, (std::vector<std::pair<int32_t, int32_t>>{{1, 0}}));
}

}  // namespace
