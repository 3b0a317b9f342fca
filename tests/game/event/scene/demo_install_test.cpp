// The demo objects' life cycle and the installer: the objects made once
// and wired to the scene, destroyed again; the scene load's reset; the
// demo's members in place of the defaults, the members other installers
// set kept, and the installed members answering from the demo.

#include "game/event/scene/demo_install.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>

#include "engine/core/frame_timer.h"
#include "game/actor/core/actor_services.h"
#include "game/app/frame.h"
#include "game/app/game_system.h"
#include "game/app/mode_services.h"
#include "game/battle/event/battle_event_services.h"
#include "game/battle/hud/hud_services.h"
#include "game/battle/mode/game_mode_state.h"
#include "game/battle/scene/battle_scene_services.h"
#include "game/battle/scene/switch_table.h"
#include "game/battle/script/battle_table_readers.h"
#include "game/data/state/game_singletons.h"
#include "game/data/state/realm_player_record.h"
#include "game/battle/stratagem/stratagem_services.h"
#include "game/effect/effect_handles.h"
#include "game/effect/effect_root.h"
#include "game/effect/effect_services.h"
#include "game/effect/normal_effect_object.h"
#include "game/event/demo/demo_event_scene.h"
#include "game/event/demo/demo_fade.h"
#include "game/event/demo/demo_entry_release.h"
#include "game/event/demo/demo_entry_start.h"
#include "game/event/demo/demo_object_tables.h"
#include "game/event/demo/demo_resource_registry.h"
#include "game/event/demo/demo_services.h"
#include "game/event/realm/realm_event_player.h"
#include "game/event/realm/realm_event_services.h"
#include "game/event/realm/realm_event_steps.h"
#include "game/event/scene/demo_heap.h"
#include "game/event/scene/demo_objects.h"
#include "game/event/scene/demo_system.h"
#include "game/render/frame/render_frame_services.h"
#include "game/render/posteffect/post_effect_settings.h"
#include "game/render/view/view_services.h"
#include "game/stage/gimmick/gimmick_services.h"
#include "game/stage/gimmick/gimmick_water.h"
#include "game/stage/stage_gimmick_set.h"
#include "game/stage/stage_object_set.h"
#include "game/stage/stage_root.h"
#include "game/stage/stage_services.h"
#include "game/ui/subtitle.h"
#include "game/ui/ui_services.h"
#include "game/ui/ui_state.h"
#include "tests/engine/effect/effect_test_files.h"
#include "tests/support/scoped_battle_data.h"
#include "tests/support/scoped_program_heap.h"
#include "tests/support/scoped_services.h"
#include "tests/support/test_allocator.h"

namespace {

class DemoObjectsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(heap_.ok());
    savedA_ = GetGameModeState()->flagsA.load();
  }
  void TearDown() override {
    ReleaseDemoObjects();
    GetGameModeState()->flagsA.store(savedA_);
  }
  ScopedProgramHeap heap_{16u << 20};
  uint32_t savedA_ = 0;
};

TEST_F(DemoObjectsTest, TheObjectsAreMadeOnceWiredToTheSceneAndDestroyedAgain) {
  CreateDemoObjects();
  ASSERT_NE(gDemoEventScene, nullptr);
  ASSERT_NE(gDemoRequest, nullptr);
  EXPECT_NE(gDemoHeap, nullptr);
  EXPECT_NE(gDemoFade, nullptr);
  DemoEventScene* scene = gDemoEventScene;
  EXPECT_EQ(scene->state, kDemoSceneNotSetUp);
  EXPECT_EQ(scene->currentEntry, -1);
  EXPECT_NE(scene->actorTable, nullptr);
  EXPECT_NE(scene->propTable, nullptr);
  EXPECT_NE(scene->eventObjects, nullptr);
  EXPECT_NE(scene->correction, nullptr);
  for (CSubtitle* subtitle : scene->subtitles) EXPECT_NE(subtitle, nullptr);
  EXPECT_GT(scene->savedTickDivisor, 0);
  EXPECT_EQ(gDemoRequest->state, kRealmEventIdle);
  EXPECT_NE(gDemoRequest->ops.releaseDemoActors, nullptr);
  EXPECT_NE(gDemoRequest->ops.loadFaces, nullptr);

  const DemoRequest* request = gDemoRequest;
  CreateDemoObjects();
  EXPECT_EQ(gDemoEventScene, scene);
  EXPECT_EQ(gDemoRequest, request);

  ReleaseDemoObjects();
  EXPECT_EQ(gDemoEventScene, nullptr);
  EXPECT_EQ(gDemoRequest, nullptr);
  EXPECT_EQ(gDemoHeap, nullptr);
  EXPECT_EQ(gDemoFade, nullptr);
  ReleaseDemoObjects();
}

TEST_F(DemoObjectsTest, ObjectsTheHeapHasNoRoomForStayMissing) {
  ScopedProgramHeap tiny(4096);
  ASSERT_TRUE(tiny.ok());
  CreateDemoObjects();
  EXPECT_EQ(gDemoEventScene, nullptr);
  EXPECT_EQ(gDemoRequest, nullptr);
  ReleaseDemoObjects();
}

TEST_F(DemoObjectsTest, ASceneLoadHandsEveryDemoActorBackAndLetsARealmEventsLightGo) {
  CreateDemoObjects();
  ASSERT_NE(gDemoEventScene, nullptr);
  DemoActorTable* table = gDemoEventScene->actorTable;
  DemoActorHead head;
  head.listKind = 1;
  head.actorIndex = 42;  // not a demo index: nothing goes to the actor manager
  table->byIndex[5] = &head;
  table->lists[1][0] = &head;
  gDemoRequest->lightSlot = 3;

  gDemoRequest->state = kRealmEventPlaying;
  ResetDemoForSceneLoad();
  EXPECT_EQ(table->byIndex[5], nullptr);
  EXPECT_EQ(table->lists[1][0], nullptr);
  EXPECT_EQ(head.actorIndex, -1);
  EXPECT_EQ(gDemoRequest->lightSlot, 3) << "the light stays without the realm flag";

  GetGameModeState()->flagsA.store(0x1000);
  ResetDemoForSceneLoad();
  EXPECT_EQ(gDemoRequest->lightSlot, -1);
  gDemoRequest->state = kRealmEventIdle;
}

// The registry is cleared only when it holds a load; a missing registry or
// loader is passed over.
TEST_F(DemoObjectsTest, TheRegistryAndLoaderResetClearsOnlyALoadedRegistry) {
  DemoResourceRegistry* saved = gDemoResourceRegistry;
  gDemoResourceRegistry = nullptr;
  ResetDemoRegistryAndLoader();
  auto registry = std::make_unique<DemoResourceRegistry>();
  gDemoResourceRegistry = registry.get();
  DemoTimedItem item;
  struct Case {
    uint8_t loaded;
    bool cleared;
  };
  for (const Case c : {Case{0, false}, Case{1, true}}) {
    SCOPED_TRACE(static_cast<int>(c.loaded));
    registry->loaded = c.loaded;
    registry->timedA[0] = &item;
    ResetDemoRegistryAndLoader();
    EXPECT_EQ(registry->timedA[0] == nullptr, c.cleared);
    EXPECT_EQ(registry->loaded, 0);
  }
  gDemoResourceRegistry = saved;
}

ModeServices DefaultMode() { return ModeServices{}; }

TEST_F(DemoObjectsTest, TheInstallerPutsTheDemosAnswersInPlaceAndKeepsTheOthers) {
  ScopedServices<&GetModeServices, &InstallModeServices> mode;
  ScopedServices<&GetBattleSceneServices, &InstallBattleSceneServices> battleScene;
  ScopedServices<&GetBattleEventServices, &InstallBattleEventServices> battleEvent;
  ScopedServices<&GetHudServices, &InstallHudServices> hud;
  ScopedServices<&GetStratagemServices, &InstallStratagemServices> stratagem;
  ScopedServices<&GetUiServices, &InstallUiServices> ui;
  ScopedServices<&GetRealmEventServices, &InstallRealmEventServices> realm;
  ScopedServices<&GetDemoServices, &InstallDemoServices> demo;
  ScopedServices<&Effect::GetEffectServices, &Effect::InstallEffectServices> effects;
  ScopedServices<&GetActorServices, &InstallActorServices> actor;
  ScopedServices<&GetViewServices, &InstallViewServices> view;
  ScopedServices<&GetStageServices, &InstallStageServices> stage;
  ScopedServices<&GetGimmickServices, &InstallGimmickServices> gimmick;
  static int32_t released = 0;
  mode->releaseGallery = [] { ++released; };

  InstallDemoSystem();
  const ModeServices& m = GetModeServices();
  const ModeServices defaults = DefaultMode();
  EXPECT_NE(m.createDemoObjects, defaults.createDemoObjects);
  EXPECT_NE(m.updateDemoSystem, defaults.updateDemoSystem);
  EXPECT_NE(m.releaseEventSceneShared, defaults.releaseEventSceneShared);
  EXPECT_NE(m.flushDemoSystem, defaults.flushDemoSystem);
  EXPECT_NE(m.demoEventIsType, defaults.demoEventIsType);
  EXPECT_NE(m.pauseDemoEvent, defaults.pauseDemoEvent);
  EXPECT_NE(m.prepareEventSystems, defaults.prepareEventSystems) << "a scene's load prepares the demo systems";
  EXPECT_EQ(m.releaseDemoSystem, &DemoSystem::Release) << "the shell's world release reaches the demo";
  m.releaseGallery();
  EXPECT_EQ(released, 1) << "a member another installer set stays";

  const BattleSceneServices& b = GetBattleSceneServices();
  EXPECT_NE(b.updateDemoSystem, nullptr);
  EXPECT_NE(b.stepDemoSprites, nullptr);
  EXPECT_NE(b.startDemoFade, nullptr);
  EXPECT_NE(b.demoType12ActiveOrKind014, BattleSceneServices{}.demoType12ActiveOrKind014);
  EXPECT_EQ(b.demoType12ActiveOrKind41213, &DemoSystem::IsDemoType12ActiveOrKind41213);
  ASSERT_NE(b.showEventSceneMessage, nullptr);
  EXPECT_NE(GetBattleEventServices().demoType12OrKind014, BattleEventServices{}.demoType12OrKind014);
  EXPECT_NE(GetBattleEventServices().demoScenePlaying, BattleEventServices{}.demoScenePlaying);
  EXPECT_NE(GetHudServices().talk.talkPaused, nullptr);
  EXPECT_NE(GetStratagemServices().startDemoScene, StratagemServices{}.startDemoScene);
  EXPECT_NE(GetStratagemServices().isDemoScenePlaying, StratagemServices{}.isDemoScenePlaying);
  EXPECT_NE(GetUiServices().demoRequestState, UiServices{}.demoRequestState);
  EXPECT_NE(GetRealmEventServices().frameMessageOpen, RealmEventServices{}.frameMessageOpen);
  // The running screen's owner record is its wait cursor's; none without a
  // screen. The event scene's hold of the owner now opens it.
  EXPECT_EQ(GetRealmEventServices().frameMessageOwner(), nullptr);
  {
    struct Screen : CFrame {
      void Update() override {}
      void PrepareDraw() override {}
      bool IsDone() override { return false; }
      void Draw() override {}
    } screen;
    GetGameSystem()->currentFrame.store(&screen);
    EXPECT_EQ(GetRealmEventServices().frameMessageOwner(), &screen.infoIndicator);
    HoldFrameMessageOwner();
    EXPECT_EQ(screen.infoIndicator.state, kUiOpening);
    GetGameSystem()->currentFrame.store(nullptr);
  }
  EXPECT_NE(GetDemoServices().openSkipQuestion, DemoServices{}.openSkipQuestion);
  // The actor side's installer runs with it.
  EXPECT_NE(GetStageServices().isDemoEventType6, StageServices{}.isDemoEventType6);

  // The installed members answer from the demo objects the set-up makes.
  m.createDemoObjects();
  ASSERT_NE(gDemoEventScene, nullptr);
  // The battle's start message asks the idle event scene for the entry of
  // its number; while a resumed battle refuses entries nothing is asked.
  gDemoEventScene->state = kDemoSceneIdle;
  GetGameModeState()->flagsA.store(0x20000);
  b.showEventSceneMessage(23);
  EXPECT_EQ(gDemoEventScene->state, kDemoSceneIdle);
  EXPECT_EQ(gDemoEventScene->entryDemoIds[0], -1);
  GetGameModeState()->flagsA.store(0x800);
  b.showEventSceneMessage(23);
  EXPECT_EQ(gDemoEventScene->state, kDemoSceneRequested);
  EXPECT_EQ(gDemoEventScene->entryDemoIds[0], 23);
  gDemoEventScene->entryDemoIds[0] = -1;
  gDemoEventScene->loadIndex = -1;
  gDemoEventScene->loadRequest = 0;
  gDemoEventScene->state = kDemoScenePlaying;
  EXPECT_TRUE(m.demoEventIsType(6));
  EXPECT_FALSE(m.demoEventIsType(7));
  EXPECT_FALSE(GetStratagemServices().isDemoScenePlaying() == false);
  gDemoEventScene->state = kDemoScenePreparing;
  EXPECT_TRUE(GetBattleEventServices().demoType12OrKind014());
  EXPECT_TRUE(GetHudServices().talk.talkPaused());
  RealmEventRecord record;
  record.playState = kEventPlayEnded;
  gDemoRequest->current = &record;
  EXPECT_EQ(GetUiServices().demoRequestState(), 6);
  EXPECT_TRUE(GetUiServices().demoRequestIdle()) << "a scene played to its end leaves the pad free";
  record.playState = kEventPlayEnded - 1;
  EXPECT_FALSE(GetUiServices().demoRequestIdle()) << "a scene still playing keeps it";
  gDemoRequest->current = nullptr;
  EXPECT_EQ(GetUiServices().demoRequestState(), -1);
  EXPECT_TRUE(GetUiServices().demoRequestIdle()) << "between scenes the record holds none";
  // The installed step switches a ready entry to 30 frames a second and
  // starts it, and puts the rate back once the entry has ended. The rate
  // to go back to is the one start-up sets, whichever test ran before.
  ASSERT_TRUE(SetFrameRate(1));
  const int32_t ticks = GetCurrentTicksPerFrame();
  gDemoEventScene->state = kDemoSceneReady;
  m.updateDemoSystem();
  EXPECT_EQ(gDemoEventScene->state, kDemoSceneStarting);
  EXPECT_EQ(GetCurrentTicksPerFrame(), 2);
  gDemoEventScene->state = kDemoSceneRestoreRate;
  b.updateDemoSystem();
  EXPECT_EQ(GetCurrentTicksPerFrame(), ticks);
  SetFrameRate(ticks);
  b.startDemoFade(0);
  EXPECT_TRUE(IsDemoFadeActive());
  m.releaseEventSceneShared();
  EXPECT_EQ(gDemoEventScene, nullptr);
  EXPECT_FALSE(m.demoEventIsType(6));

  // The effect tracks ask the effect root by handle.
  EXPECT_FALSE(GetDemoServices().effectExists(0)) << "no root";
  ASSERT_NE(Effect::CreateEffectRoot(), nullptr);
  Effect::CNormalEffectObject object;
  ASSERT_TRUE(Effect::g_pEffectRoot->InsertInChain(&object, 33));
  EXPECT_TRUE(GetDemoServices().effectExists(static_cast<int32_t>(object.GetHandle())));
  EXPECT_FALSE(GetDemoServices().effectExists(static_cast<int32_t>(Effect::MakeEffectHandle(33, 1))));
  EXPECT_FALSE(GetDemoServices().effectExists(-1));
  GetDemoServices().stopEffect(static_cast<int32_t>(object.GetHandle()), false);
  GetDemoServices().endEffect(static_cast<int32_t>(object.GetHandle()), true);
  EXPECT_TRUE(Effect::g_pEffectRoot->RemoveFromChain(33, &object));
  // Without effect data nothing is loaded, started or made; the calls
  // reach the root and answer "none".
  EXPECT_FALSE(GetDemoServices().isEffectLoaded(33));
  EXPECT_FALSE(GetDemoServices().isEffectLoaded(-1));
  EXPECT_FALSE(GetDemoServices().rootHasEffectLoaded(Effect::kEffectIdCount));
  EXPECT_EQ(GetDemoServices().createRootEffect(33, nullptr), -1);
  EXPECT_EQ(GetDemoServices().startEffectObject(1850, hxgl::S_MATRIX44{}), -1);
  Effect::g_pEffectRoot->resources.EffectDataTable[33] = reinterpret_cast<hxgl::CEffectData*>(16);
  EXPECT_TRUE(GetDemoServices().isEffectLoaded(33));
  Effect::g_pEffectRoot->resources.EffectDataTable[33] = nullptr;
  GetDemoServices().advanceEffect(-1, 2.0f);
  // The demo effect set is the root's: a number past the sets, or a set
  // the archive does not hold, loads nothing; the release drops the set's
  // effect data (its last reference here).
  EXPECT_FALSE(GetDemoServices().loadEffectSet(27));
  EXPECT_FALSE(GetDemoServices().loadEffectSet(0)) << "no archive";
  TestAllocator setAllocator;
  Effect::g_pEffectRoot->resources.EffectDataTable[1970] =
      hxgl::test::LoadEffectFile(hxgl::test::EffectFileOf({1}), &setAllocator);
  ASSERT_NE(Effect::g_pEffectRoot->resources.EffectDataTable[1970], nullptr);
  GetDemoServices().releaseEffectSet();
  EXPECT_EQ(Effect::g_pEffectRoot->resources.EffectDataTable[1970], nullptr);
  EXPECT_EQ(setAllocator.LiveBlocks(), 0);
  // The scene's view preparation reaches the root's draw hand-over, which
  // leaves the update phase outside again.
  GetModeServices().queueEffectRootView(0);
  EXPECT_EQ(Effect::g_pEffectRoot->updatePhase, Effect::EUP_OUTSIDE);
  Effect::DestroyEffectRoot();
  GetModeServices().queueEffectRootView(0);  // no root: nothing
  EXPECT_FALSE(GetDemoServices().loadEffectSet(0)) << "no root";
  GetDemoServices().releaseEffectSet();

  // The effects read the event scene's state word while a scene exists.
  EXPECT_EQ(Effect::GetEffectServices().demoEventType(), -1);
  DemoEventScene scene;
  gDemoEventScene = &scene;
  for (int32_t state : {kDemoSceneEntryEnded, kDemoScenePlaying}) {
    scene.state = state;
    EXPECT_EQ(Effect::GetEffectServices().demoEventType(), state);
  }
  scene.state = kDemoSceneStateNone;
  EXPECT_EQ(Effect::GetEffectServices().demoEventType(), -1);

  // The weather follows the current entry's actor (an empty actor slot:
  // the origin); without a running scene, an entry or its actor, nothing.
  hxgl::S_VECTOR4 focus{5.0f, 5.0f, 5.0f, 1.0f};
  EXPECT_FALSE(Effect::GetEffectServices().demoFocusActorPosition(&focus)) << "no scene state";
  scene.state = kDemoScenePlaying;
  scene.currentEntry = -1;
  EXPECT_FALSE(Effect::GetEffectServices().demoFocusActorPosition(&focus)) << "no current entry";
  EXPECT_EQ(focus.x, 5.0f);
  DemoActorTrack track{};
  track.actorCode = 2;
  track.head.indexAssigned = 1;
  track.head.actorIndex = 40;
  DemoSceneEntry entry{};
  entry.actors = &track;
  entry.actorCount = 1;
  scene.entries = &entry;
  scene.currentEntry = 0;
  ASSERT_TRUE(Effect::GetEffectServices().demoFocusActorPosition(&focus));
  EXPECT_EQ(focus.x, 0.0f);
  EXPECT_EQ(focus.z, 0.0f);
  track.head.actorIndex = 1803;
  EXPECT_FALSE(Effect::GetEffectServices().demoFocusActorPosition(&focus)) << "past the actor table";
  gDemoEventScene = nullptr;
  EXPECT_FALSE(Effect::GetEffectServices().demoFocusActorPosition(&focus));
}

// Every services struct the demo's installer writes, put back at the end.
struct InstalledDemoServices {
  ScopedServices<&GetUiServices, &InstallUiServices> ui;
  ScopedServices<&GetRealmEventServices, &InstallRealmEventServices> realm;
  ScopedServices<&GetDemoServices, &InstallDemoServices> demo;
  ScopedServices<&Effect::GetEffectServices, &Effect::InstallEffectServices> effects;
  ScopedServices<&GetActorServices, &InstallActorServices> actor;
  ScopedServices<&GetViewServices, &InstallViewServices> view;
  ScopedServices<&GetStageServices, &InstallStageServices> stage;
  ScopedServices<&GetGimmickServices, &InstallGimmickServices> gimmick;
  ScopedServices<&GetModeServices, &InstallModeServices> mode;
  ScopedServices<&GetBattleSceneServices, &InstallBattleSceneServices> battleScene;
  ScopedServices<&GetBattleEventServices, &InstallBattleEventServices> battleEvent;
  ScopedServices<&GetHudServices, &InstallHudServices> hud;
  ScopedServices<&GetStratagemServices, &InstallStratagemServices> stratagem;
};

// The subtitles name the running scene's cast, the realm event scenes keep
// the residence music the player chose, and a demo's gimmick track moves
// the free water of its link on the active stage.
TEST_F(DemoObjectsTest, TheCastTheRealmsMusicAndTheGimmickHeightsReachTheirOwners) {
  InstalledDemoServices installed;
  InstallDemoSystem();

  // The subtitles' captions name the running scene's cast.
  EXPECT_EQ(GetUiServices().sceneCastOfficer(2), -1) << "no scene";
  DemoEventScene scene;
  scene.castOfficers[2] = 417;
  gDemoEventScene = &scene;
  EXPECT_EQ(GetUiServices().sceneCastOfficer(2), 417);
  EXPECT_EQ(GetUiServices().sceneCastOfficer(9), -1);
  gDemoEventScene = nullptr;

  const RealmEventServices& events = GetRealmEventServices();
  EXPECT_EQ(events.realmCurrentMusic(), -1) << "no realm";
  ASSERT_TRUE(CreateGameSingleton(GAME_SINGLETON_REALM_PLAYER_RECORD));
  for (int32_t music : {329, -1, 849}) {
    SetLastWord(GetRealmPlayerRecord(), music);
    EXPECT_EQ(events.realmCurrentMusic(), music);
  }
  ReleaseGameSingleton(GAME_SINGLETON_REALM_PLAYER_RECORD);

  // Two water surfaces of link 3, one free and one low, and a free one of
  // link 4.
  StageObjectPart parts[3];
  StageObjectRecord owners[3];
  CGimmickWater waters[3];
  StageGimmickSet set;
  const int32_t links[3] = {3, 3, 4};
  const int32_t states[3] = {CGimmickWater::kStateFree, CGimmickWater::kStateLow, CGimmickWater::kStateFree};
  for (int32_t i = 0; i < 3; ++i) {
    parts[i].position.y = 100.0f;
    owners[i].firstEntry = &parts[i];
    owners[i].entryCount = 1;
    waters[i].owner = &owners[i];
    waters[i].kind = CGimmickWater::kKind;
    waters[i].linkId = links[i];
    waters[i].state = states[i];
    set.table[i] = &waters[i];
  }
  const DemoServices& services = GetDemoServices();
  services.setStageGimmickHeight(3, 250.0f);  // no stage: nothing moves
  EXPECT_FLOAT_EQ(parts[0].position.y, 100.0f);
  StageRoot root;
  root.sets[1].gimmickSet = &set;
  root.defaultSet = 1;
  InstallStageRoot(&root);
  services.setStageGimmickHeight(3, 250.0f);
  InstallStageRoot(nullptr);
  EXPECT_FLOAT_EQ(parts[0].position.y, 250.0f) << "free water of the link";
  EXPECT_FLOAT_EQ(parts[0].worldMatrix.m[3][1], 250.0f);
  EXPECT_FLOAT_EQ(parts[1].position.y, 100.0f) << "water that is not free";
  EXPECT_FLOAT_EQ(parts[2].position.y, 100.0f) << "another link";
}

// A realm event's cast set names its battle event switches by mode and
// kind; through the installed member they reach the battle's switch table:
// each entry's event bit set on the battle data, or, while the battle is
// being prepared (game-mode flag 0x8000), the entries only marked pending.
TEST_F(DemoObjectsTest, TheRealmEventsSwitchesReachTheBattlesSwitchTable) {
  InstalledDemoServices installed;
  InstallDemoSystem();
  ScopedBattleData data;
  StageObjectTable* table = GetSwitchTable();
  struct Case {
    const char* name;
    uint16_t mode, kind, b, c;
    uint32_t flagsA;
    uint32_t eventBits;     // entry e of group 0 owns bit e, of group 1 bit 20 + e
    uint64_t pending[2];    // pending words 0 and 1 (entries 0..15)
  };
  const Case cases[] = {
      {"mode 0 kind 2", 0, 2, 1, 0, 0, 1u << 4 | 1u << 7 | 1u << 9 | 1u << 10 | 1u << 3 | 1u << 0, {0, 0}},
      {"mode 0 kind 1", 0, 1, 0, 1, 0, 1u << 5 | 1u << 6 | 1u << 8 | 1u << 11 | 1u << 2 | 1u << 1, {0, 0}},
      {"mode 1", 1, 3, 0, 1, 0, 1u << 21, {0, 0}},
      {"mode 2", 2, 1, 1, 1, 0, 0, {0, 0}},
      // Entries 5, 6, 2 and 1 in word 0, entries 8 and 11 in word 1.
      {"mode 0 prepared", 0, 1, 0, 1, 0x8000u, 0, {1u << 5 | 1u << 6 | 1u << 2 | 1u << 1, 1u << 0 | 1u << 3}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ClearStageObjectTable(table);
    for (int32_t e = 0; e < 12; ++e) {
      table->entries[0][e].eventBit = static_cast<uint8_t>(e);
      table->entries[0][e].on = 1;
    }
    for (int32_t e = 0; e < 2; ++e) {
      table->entries[1][e].eventBit = static_cast<uint8_t>(20 + e);
      table->entries[1][e].on = 1;
    }
    data->eventBits = 0;
    GetGameModeState()->flagsA.store(c.flagsA);
    EventCastSetHeader header;
    header.words[kCastSetMode] = c.mode;
    header.words[kCastSetKind] = c.kind;
    header.words[kCastSetSwitchB] = c.b;
    header.words[kCastSetSwitchC] = c.c;
    RealmEventRecord record;
    record.header = &header;

    ApplyEventSwitches(&record);

    EXPECT_EQ(data->eventBits, c.eventBits);
    EXPECT_EQ(table->pending[0], c.pending[0]);
    EXPECT_EQ(table->pending[1], c.pending[1]);
  }
  GetGameModeState()->flagsA.store(0);
  ClearStageObjectTable(table);
}

// A playing entry takes the post effects' quality over only when the
// settings let it (their forced byte): the start holds it at the quality
// table's value (1, 0) in mode 1, the stop puts the saved value back and
// leaves mode 1. Unforced, the start still writes the quality and the stop
// leaves everything as it is.
TEST_F(DemoObjectsTest, AnEntryForcesThePostEffectQualityAndItsStopRestoresIt) {
  InstalledDemoServices installed;
  ScopedServices<&GetRenderFrameServices, &InstallRenderFrameServices> frame;
  frame->qualityValue = [](int32_t level, int32_t item) { return level == 1 && item == 0 ? 5 : -9; };
  InstallDemoSystem();
  PostEffectSettings* settings = GetPostEffectSettings();
  const PostEffectSettings before = *settings;
  struct Case {
    const char* name;
    uint8_t forced;
    int32_t forcedMode, forcedQuality;
    int32_t restoredMode, restoredQuality;
  };
  const Case cases[] = {{"forced", 1, 1, 5, 0, 2}, {"not forced", 0, 0, 5, 0, 5}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    *settings = PostEffectSettings{};
    settings->forced = c.forced;
    settings->quality = 2;
    settings->saved = 2.0f;
    ForceDemoPostEffectQuality();
    EXPECT_EQ(settings->mode, c.forcedMode);
    EXPECT_EQ(settings->quality, c.forcedQuality);
    RestoreDemoPostEffectQuality();
    EXPECT_EQ(settings->mode, c.restoredMode);
    EXPECT_EQ(settings->quality, c.restoredQuality);
  }
  // Forced but stopped while no entry held the quality (mode 0): the
  // quality stays.
  *settings = PostEffectSettings{};
  settings->forced = 1;
  settings->quality = 3;
  settings->saved = 2.0f;
  RestoreDemoPostEffectQuality();
  EXPECT_EQ(settings->quality, 3);
  EXPECT_EQ(settings->mode, 0);
  *settings = before;
}

}  // namespace
