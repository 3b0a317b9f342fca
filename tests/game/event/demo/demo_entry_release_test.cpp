// Stopping and freeing a demo scene entry: the registry is cleared only
// once it has loaded, every block goes back, and the frame rate after a
// demo follows the "Vsync" setting.

#include "game/event/demo/demo_entry_release.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <new>
#include <vector>

#include "engine/core/engine_core_services.h"
#include "engine/core/frame_timer.h"
#include "game/battle/mode/game_mode_state.h"
#include "game/event/demo/demo_object_tables.h"
#include "game/ui/subtitle.h"
#include "game/actor/resource/act_rsc_list.h"
#include "game/event/demo/demo_event_scene.h"
#include "game/event/demo/demo_resource_registry.h"
#include "game/event/demo/demo_services.h"
#include "tests/game/event/demo/demo_entry_fixture.h"
#include "tests/game/event/demo/demo_motion_fixture.h"
#include "tests/game/event/demo/fake_demo_entry_host.h"
#include "tests/support/scoped_program_heap.h"
#include "tests/support/scoped_services.h"
#include "tests/support/test_allocator.h"

namespace {

class DemoEntryReleaseTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(heap_.ok());
    ASSERT_TRUE(entry_.Read(datawriters::DemoSceneSpec{}));
    DemoResourceRegistry& r = *registry_.registry;
    InitRscEntryList(&r.listA, 4);
    std::vector<uint8_t> file = DemoMotionFile(8);
    r.listA.loadAllocator = &registry_.motions;
    ASSERT_TRUE(AddRscEntry(&r.listA, static_cast<uint32_t>(file.size()), file.data(), 3));
    ASSERT_TRUE(RequestRscEntryLoads(&r.listA));
    gDemoResourceRegistry = &r;
  }
  void TearDown() override {
    gDemoResourceRegistry = nullptr;
    DemoResourcesRequested.store(0);
  }

  ScopedProgramHeap heap_{4u << 20};
  DemoEntryHolder entry_;
  DemoRegistryHolder registry_;
};

TEST_F(DemoEntryReleaseTest, FreeingTheDataClearsTheRegistryOnlyOnceItHasLoaded) {
  DemoResourcesRequested.store(6);
  FreeDemoEntryData(&entry_.entry);
  EXPECT_EQ(DemoResourcesRequested.load(), -1);
  EXPECT_EQ(entry_.allocator.LiveBlocks(), 0);
  EXPECT_EQ(entry_.entry.cameraMotions, nullptr);
  EXPECT_EQ(registry_.motions.LiveBlocks(), 1);  // not loaded yet: kept

  ASSERT_TRUE(entry_.Read(datawriters::DemoSceneSpec{}));
  registry_.registry->loaded = 1;
  FreeDemoEntryData(&entry_.entry);
  EXPECT_EQ(registry_.motions.LiveBlocks(), 0);
  EXPECT_EQ(registry_.registry->loaded, 0);
}

TEST_F(DemoEntryReleaseTest, ReleasingTheResourcesClearsTheRegistryWhateverItsState) {
  // The demo effect set goes with the resources, and with the data.
  ScopedServices<&GetDemoServices, &InstallDemoServices> demo;
  static int32_t setReleases = 0;
  setReleases = 0;
  demo->releaseEffectSet = [] { ++setReleases; };
  DemoResourcesRequested.store(6);
  ReleaseDemoEntryResources();
  EXPECT_EQ(DemoResourcesRequested.load(), 0);
  EXPECT_EQ(registry_.motions.LiveBlocks(), 0);
  EXPECT_EQ(setReleases, 1);
  gDemoResourceRegistry = nullptr;
  ReleaseDemoEntryResources();  // without a registry
  EXPECT_EQ(DemoResourcesRequested.load(), 0);
  EXPECT_EQ(setReleases, 2);
  FreeDemoEntryData(&entry_.entry);
  EXPECT_EQ(setReleases, 3);
}

TEST_F(DemoEntryReleaseTest, StoppingRewindsTheCameraMotionAndKeepsTheEntry) {
  FakeDemoEntryHost host;
  ASSERT_EQ(entry_.entry.cameraMotionCount, 1u);
  entry_.entry.cameraMotions[0].currentKey = 3;
  entry_.entry.cameraMotions[0].currentMotionId = 12;
  StopDemoEntry(&entry_.entry, &host);
  EXPECT_EQ(entry_.entry.cameraMotions[0].currentKey, 0);
  EXPECT_EQ(entry_.entry.cameraMotions[0].currentMotionId, -1);
  EXPECT_NE(entry_.entry.cameraMotions, nullptr);
  StopDemoEntry(nullptr, &host);
  StopDemoEntry(&entry_.entry, nullptr);
}

// The stop lets go of everything the entry drives, in order: gimmicks to
// rest (only enabled ones; a turned gimmick below 64 refreshes its battle
// record), effects ended, object actors back (the second table first, an
// attached first-table object only rewound), actor tracks handed back
// through the actor table, then the forced post-effect mode put back.
TEST(DemoEntryStop, EverythingTheEntryDrivesGoesBackAndTheTablesEmpty) {
  FakeDemoEntryHost host;
  host.postForced = true;
  host.postMode = 1;

  DemoGimmickTrack gimmicks[6];
  struct GimmickCase {
    uint8_t enabled;
    int32_t index;
    int32_t kind;
    float angle;
  };
  const GimmickCase cases[6] = {
      {1, 3, 0, 0.5f},   // turned: rested and its battle record refreshed
      {1, 5, 0, 0.0f},   // at rest: rested only
      {1, 70, 0, 1.0f},  // no battle record above 63
      {1, 7, 1, 0.5f},   // height objects
      {0, 4, 0, 1.0f},   // not enabled: untouched
      {1, -1, 0, 1.0f},  // no stage object: only disabled
  };
  for (int32_t i = 0; i < 6; ++i) {
    gimmicks[i].enabled = cases[i].enabled;
    gimmicks[i].stageObjectIndex = cases[i].index;
    gimmicks[i].kind = cases[i].kind;
    gimmicks[i].lastAngle = cases[i].angle;
  }
  DemoEffectTrack effects[1];
  effects[0].kind = 1;
  effects[0].effectHandle = 21;
  ASSERT_TRUE(RegisterDemoEventObject(&host.eventObjects, &effects[0]));
  host.eventObjects.running[0] = &effects[0];

  DemoObjectTrack second[1];
  second[0].actorCode = 1260;
  DemoObjectTrack first[2];
  first[0].actorCode = 1261;
  first[0].attached = 1;  // rides an actor: only rewound
  first[1].actorCode = 1262;
  ASSERT_TRUE(RegisterDemoProp(&host.propTable, 1260, &second[0]));
  ASSERT_TRUE(RegisterDemoProp(&host.propTable, 1261, &first[0]));
  ASSERT_TRUE(RegisterDemoProp(&host.propTable, 1262, &first[1]));

  DemoActorTrack actors[2];
  actors[0].head.characterRow = 10;
  actors[0].head.actorIndex = 300;
  actors[0].head.indexAssigned = 1;
  actors[0].currentMotionId = 8;
  RegisterDemoActor(300, &host.actorTable, 0, &actors[0].head);
  host.actorIndices = {301};  // the second track takes one, which no entry holds

  DemoSceneEntry entry;
  entry.gimmicks = gimmicks;
  entry.gimmickCount = 6;
  entry.effects = effects;
  entry.effectCount = 1;
  entry.secondObjects = second;
  entry.secondObjectCount = 1;
  entry.objects = first;
  entry.objectCount = 2;
  entry.actors = actors;
  entry.actorCount = 2;

  host.calls.clear();
  StopDemoEntry(&entry, &host);
  EXPECT_EQ(host.WorldCalls(),
            (std::vector<std::string>{"gimmick rest 3", "battle gimmick 3", "gimmick rest 5", "gimmick rest 70",
                                      "height objects rest 7", "end effect 21", "release actor 1260",
                                      "release actor 1262", "release actor 300", "post quality restored"}));
  for (int32_t i = 0; i < 6; ++i) EXPECT_EQ(gimmicks[i].enabled, 0) << i;
  EXPECT_EQ(host.eventObjects.objects[0], nullptr);
  EXPECT_EQ(host.eventObjects.all[0], nullptr);
  EXPECT_EQ(host.eventObjects.running[0], nullptr);
  EXPECT_EQ(first[0].actorCode, 1261);
  EXPECT_EQ(host.propTable.byCode[1261 - kDemoPropCodeFirst], &first[0]);
  EXPECT_EQ(host.propTable.list[0], &first[0]);
  EXPECT_EQ(host.propTable.list[1], nullptr);
  EXPECT_EQ(host.actorTable.byIndex[0], nullptr);
  EXPECT_EQ(host.actorTable.lists[0][0], nullptr);
  EXPECT_EQ(actors[0].head.actorIndex, -1);
  EXPECT_EQ(actors[0].head.indexAssigned, 0);
  EXPECT_EQ(actors[0].currentMotionId, -1);
  EXPECT_EQ(host.releasedA, (std::vector<int32_t>{8}));
  EXPECT_EQ(actors[1].head.actorIndex, 301);
  EXPECT_EQ(host.postMode, 0);

  // Stopped again: nothing is left to hand back; a forced mode other than
  // 1 is set to 0 without restoring the quality.
  host.calls.clear();
  effects[0].effectHandle = -1;  // ended
  host.postMode = 2;
  StopDemoEntry(&entry, &host);
  EXPECT_EQ(host.WorldCalls(), std::vector<std::string>{});
  EXPECT_EQ(host.postMode, 0);
}

TEST(DemoFrameRateAfter, AVsyncOfTwoKeepsThirtyFramesASecond) {
  EXPECT_EQ(DemoFrameTicksAfter(2), 2);
  EXPECT_EQ(DemoFrameTicksAfter(1), 1);
  EXPECT_EQ(DemoFrameTicksAfter(0), 1);
  const int32_t before = GetBaseTicksPerFrame();
  RestoreDemoFrameRate(2);
  EXPECT_EQ(GetCurrentTicksPerFrame(), 2);
  EXPECT_EQ(GetCurrentFramesPerSecond(), 30);
  RestoreDemoFrameRate(1);
  EXPECT_EQ(GetCurrentFramesPerSecond(), 60);
  if (before > 0) SetFrameRate(before);
}

// Effects end (on actors and objects) or stop (placed and looping); a
// handle whose effect is gone, and slot 2681, are dropped without a call;
// a second-table object hands back the actor of its registered prop.
TEST(DemoEntryEffectsEnd, EffectsEndByKindAndPropsGoBackToTheActorManager) {
  FakeDemoEntryHost host;
  host.demo->effectExists = [](int32_t handle) { return handle != 7; };
  DemoEffectTrack effects[5];
  const int32_t kinds[5] = {1, 0, 5, 3, 0};
  const int32_t handles[5] = {11, 12, 13, 7, 2681};
  for (int32_t i = 0; i < 5; ++i) {
    effects[i].kind = kinds[i];
    effects[i].effectHandle = handles[i];
  }
  DemoObjectTrack objects[3];
  objects[0].actorCode = 1260;  // registered
  objects[1].actorCode = -1;    // no code: left alone
  objects[2].actorCode = 1270;  // not in the prop table
  ASSERT_TRUE(RegisterDemoProp(&host.propTable, 1255, &objects[2]));
  ASSERT_TRUE(RegisterDemoProp(&host.propTable, 1260, &objects[0]));
  DemoSceneEntry entry;
  entry.effects = effects;
  entry.effectCount = 5;
  entry.secondObjects = objects;
  entry.secondObjectCount = 3;

  EndDemoEntryEffects(&entry, &host);
  EXPECT_EQ(host.WorldCalls(), (std::vector<std::string>{"end effect 11", "stop effect 12", "stop effect 13",
                                                           "release actor 1260"}));
  EXPECT_EQ(effects[3].effectHandle, -1);
  EXPECT_EQ(effects[4].effectHandle, -1);
  EXPECT_EQ(effects[0].effectHandle, 11);
  EXPECT_EQ(objects[0].actorCode, -1);
  EXPECT_EQ(objects[2].actorCode, 1270);
  EXPECT_EQ(host.propTable.byCode[1260 - kDemoPropCodeFirst], nullptr);
  EXPECT_EQ(host.propTable.list[0], &objects[2]);
  EXPECT_EQ(host.propTable.list[1], nullptr);
  EndDemoEntryEffects(nullptr, &host);
}

// Freeing an entry that still plays (the demo system's release) ends its
// effects first, by the same rules, before the effect table goes.
TEST(DemoEntryDataFree, TheTracksEffectsEndBeforeTheirTableGoes) {
  FakeDemoEntryHost host;
  host.demo->effectExists = [](int32_t handle) { return handle != 7; };
  DemoEffectTrack effects[4];
  const int32_t kinds[4] = {2, 5, 1, 4};
  const int32_t handles[4] = {21, 22, 7, 2681};
  for (int32_t i = 0; i < 4; ++i) {
    effects[i].kind = kinds[i];
    effects[i].effectHandle = handles[i];
  }
  DemoSceneEntry entry;
  entry.effects = effects;
  entry.effectCount = 4;
  FreeDemoEntryData(&entry);
  EXPECT_EQ(host.WorldCalls(), (std::vector<std::string>{"end effect 21", "stop effect 22"}));
  EXPECT_EQ(entry.effects, nullptr);
  EXPECT_EQ(effects[2].effectHandle, -1);
  EXPECT_EQ(effects[3].effectHandle, -1);
  DemoResourcesRequested.store(0);
}

class FreeDemoEntriesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    before_ = GetBaseTicksPerFrame();
    scene_.allocator = &allocator_;
    for (int32_t i = 0; i < 2; ++i) scene_.subtitles[i] = &subtitles_[i];
  }
  void TearDown() override {
    if (before_ > 0) SetFrameRate(before_);
  }
  // `count` entries from the scene's allocator, each with its light handle
  // tables.
  void Load(int32_t count) {
    scene_.entryCount = count;
    void* block = allocator_.Alloc(static_cast<uint32_t>(sizeof(DemoSceneEntry) * kDemoSceneEntries), kDemoAllocTag);
    scene_.entries = static_cast<DemoSceneEntry*>(block);
    for (int32_t i = 0; i < kDemoSceneEntries; ++i) {
      new (&scene_.entries[i]) DemoSceneEntry();
      ResetDemoSceneEntry(&scene_.entries[i], &allocator_, 1.0f);
    }
    for (int32_t i = 0; i < count; ++i) {
      scene_.pointLightHandles[i] = static_cast<uint16_t*>(allocator_.Alloc(8, kDemoAllocTag));
      scene_.spotLightHandles[i] = static_cast<uint16_t*>(allocator_.Alloc(8, kDemoAllocTag));
    }
  }

  ScopedProgramHeap heap_{1u << 20};
  ScopedServices<&GetEngineCoreServices, &InstallEngineCoreServices> core_;
  TestAllocator allocator_;
  CSubtitle subtitles_[2];
  DemoEventScene scene_;
  int32_t before_ = 0;
};

TEST_F(FreeDemoEntriesTest, EveryBlockGoesBackAndTheFrameRateFollowsVsync) {
  Load(2);
  scene_.entries[1].loadRequest = 1;
  GetGameModeState()->flagsA.fetch_or(0x40000004u);
  core_->vsyncSetting = [] { return 2; };
  SetFrameRate(1);
  FreeDemoEntries(&scene_);
  EXPECT_EQ(allocator_.LiveBlocks(), 0);
  EXPECT_EQ(scene_.entries, nullptr);
  EXPECT_EQ(scene_.pointLightHandles[1], nullptr);
  EXPECT_EQ(DemoResourcesRequested.load(), -1);
  EXPECT_EQ(GetGameModeState()->flagsA.load() & 0x40000004u, 4u);
  EXPECT_EQ(GetCurrentTicksPerFrame(), 2);
  GetGameModeState()->flagsA.fetch_and(~4u);
  DemoResourcesRequested.store(0);
}

TEST_F(FreeDemoEntriesTest, NoEntryStillRestoresTheFrameRate) {
  SetFrameRate(2);
  FreeDemoEntries(&scene_);
  EXPECT_EQ(GetCurrentTicksPerFrame(), 1);
  FreeDemoEntries(&scene_);  // a second release finds nothing to free
  FreeDemoEntries(nullptr);
}

TEST(DemoPostEffectRestoreTest, AForcedModeGoesBackToZeroAndOnlyMode1RestoresTheQuality) {
  struct Case {
    bool forced;
    int32_t mode;
    int32_t modeAfter;
    bool restored;
  };
  const Case cases[] = {{true, 1, 0, true}, {true, 2, 0, false}, {true, 0, 0, false}, {false, 1, 1, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.forced << " " << c.mode);
    FakeDemoEntryHost host;
    host.postForced = c.forced;
    host.postMode = c.mode;
    RestoreDemoPostEffectQuality();
    EXPECT_EQ(host.postMode, c.modeAfter);
    EXPECT_EQ(host.Called("post quality restored"), c.restored);
  }
}

}  // namespace
