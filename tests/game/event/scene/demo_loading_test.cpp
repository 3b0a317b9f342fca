// The demo loading sequence over an archive made by the project's writers:
// the heap's size by the mode flags, the first load's states, a failed
// scene file, the resource request, the reload job's phases and the
// restart.

#include "game/event/scene/demo_loading.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "game/data/state/battle_request.h"
#include "game/event/demo/demo_scene_entry.h"
#include "tests/game/event/scene/demo_scene_fixture.h"
#include "tests/support/sample_bytes.h"
#include "tests/support/scoped_program_heap.h"

namespace {

// ------------------------------------------------------- heap sizing ---

TEST(DemoHeapSizeTest, TheModeFlagsChooseTheSize) {
  struct Case {
    uint32_t flags;
    uint32_t bytes;
  };
  const Case cases[] = {
      {0x800, 0x294000},          {0x200, 0x294000}, {0x800 | 0x1000, 0x294000},
      {0x1000, 0x488000},         {0x0, 0x14000},    {0x2, 0x14000},
  };
  for (const Case& c : cases) {
    GetGameModeState()->flagsA.store(c.flags);
    EXPECT_EQ(DemoHeapBytes(), c.bytes) << std::hex << c.flags;
  }
  GetGameModeState()->flagsA.store(0);
}

TEST(DemoHeapSizeTest, WithoutRoomTheHeapAndEveryArenaStayNull) {
  ScopedProgramHeap program(1u << 20);
  ASSERT_TRUE(program.ok());
  DemoHeap holder;
  DemoActorTable table;
  gDemoHeap = &holder;

  GetGameModeState()->flagsA.store(0x800);  // 2.6 MB does not fit
  InitDemoHeap(&holder);
  EXPECT_EQ(holder.block, nullptr);
  EXPECT_EQ(DemoHeapAllocator(&holder), nullptr);
  InitDemoArena(&table);
  EXPECT_EQ(table.block, nullptr);

  GetGameModeState()->flagsA.store(0);  // 80 KB does
  InitDemoHeap(&holder);
  ASSERT_NE(holder.block, nullptr);
  InitDemoArena(&table);
  ASSERT_NE(table.block, nullptr);
  EXPECT_NE(table.arena.Alloc(1000, kDemoAllocTag), nullptr);

  ReleaseDemoActorTable(&table);
  ReleaseDemoHeap(&holder);
  EXPECT_EQ(holder.block, nullptr);
  gDemoHeap = nullptr;
}

TEST(DemoVoiceBankTest, EachModelRangeHasItsBase) {
  struct Case {
    int32_t model, voice, bank;
  };
  const Case cases[] = {
      {0, 0, 13832},   {99, 24, 25 * 99 + 24 + 13832}, {100, 1, 2500 + 1 + 13407}, {107, 0, 2675 + 13407},
      {108, 0, -1},    {148, 3, -1},                   {149, 2, 3725 + 2 + 18462}, {188, 0, 4700 + 18462},
      {189, 0, 4725 + 24837}, {228, 24, 5700 + 24 + 24837}, {229, 0, -1},         {-1, 0, -1},
  };
  for (const Case& c : cases) EXPECT_EQ(GetDemoVoiceBank(c.model, c.voice), c.bank) << c.model;
}

// ------------------------------------------------------- the first load ---

class DemoLoadingTest : public DemoSceneFixture {};

TEST_F(DemoLoadingTest, TheFirstLoadEndsInTheStateItsFlagsAndIdGive) {
  struct Case {
    uint32_t flags;
    int16_t demoId;
    int32_t state;
    int32_t entryCount;
  };
  const Case cases[] = {
      {0x0, 2, 13, 0},   // no event-scene mode
      {0x800, 40, 0, 1}, {0x200, -1, 0, 1},  // no per-demo data
      {0x800, 2, 2, 1},  // loaded, resources requested
  };
  Start({{2, datawriters::BuildDemoSceneFile(LitScene(90.0f))}});
  for (const Case& c : cases) {
    SetFlags(c.flags);
    DemoResourcesRequested.store(0);
    GetBattleRequest()->influenceIndex = c.demoId;
    GetBattleRequest()->entryOfficers[4] = 77;
    LoadDemoScenes();
    DemoEventScene& s = *scene_;
    EXPECT_EQ(s.state, c.state) << c.demoId;
    EXPECT_EQ(s.entryCount, c.entryCount) << c.demoId;
    EXPECT_EQ(s.setUp, 1);
    // Outside event-scene mode the small demo heap is spent on the tables.
    EXPECT_EQ(s.allocator != nullptr, c.flags != 0) << c.demoId;
    if (c.state != 2) {
      EXPECT_EQ(s.entries, nullptr);
      EXPECT_EQ(s.currentEntry, -1);
      continue;
    }
    EXPECT_EQ(s.startDelay, 60.0f);
    EXPECT_EQ(s.keepOwner, 1);
    EXPECT_EQ(s.skipOff, 0);
    EXPECT_EQ(s.loadIndex, -1);
    EXPECT_EQ(s.currentEntry, 0);
    EXPECT_EQ(s.entryDemoIds[0], 2);
    EXPECT_EQ(s.castOfficers[4], 77);
    EXPECT_EQ(DemoReloadPhase, 0);
    ASSERT_NE(s.entries, nullptr);
    EXPECT_EQ(s.entries[0].length, 90.0f);
    EXPECT_NE(s.entries[0].lock, nullptr);
    EXPECT_EQ(s.entries[0].allocator, s.allocator);
    EXPECT_NE(s.pointLightHandles[0], nullptr);
    EXPECT_NE(s.spotLightHandles[0], nullptr);
    EXPECT_EQ(s.eventTable, &s.loadedEventTable);
  }
}

TEST_F(DemoLoadingTest, AMissingTableFileLeavesNoScene) {
  Start({{2, datawriters::BuildDemoSceneFile(LitScene(90.0f))}}, /*withCues=*/false);
  GetBattleRequest()->influenceIndex = 2;
  EXPECT_FALSE(LoadDemoScenes());
  EXPECT_EQ(scene_->state, 13);
  EXPECT_EQ(scene_->entryCount, 0);
  EXPECT_EQ(scene_->entries, nullptr);
}

TEST_F(DemoLoadingTest, AFailedSceneFileStillReachesThePreparation) {
  // Demo 3's file is damaged, demo 30 has none by design.
  Start({{3, MixedBytes(64, 5)}});
  for (int16_t id : {3, 30}) {
    GetBattleRequest()->influenceIndex = id;
    EXPECT_TRUE(LoadDemoScenes());
    const DemoEventScene& s = *scene_;
    EXPECT_EQ(s.state, 2) << id;
    ASSERT_NE(s.entries, nullptr);
    EXPECT_EQ(s.entries[0].length, 0.0f);
    EXPECT_EQ(s.entries[0].actorCount, 0u);
    EXPECT_EQ(s.entries[0].cameraMotions, nullptr);
    EXPECT_EQ(s.entries[0].lightBlock, nullptr);
    EXPECT_EQ(s.pointLightHandles[0], nullptr);
    // Nothing was read, so nothing is asked of the loaders.
    EXPECT_EQ(DemoResourcesRequested.load(), -1);
    EXPECT_EQ(DemoRequestedDemoId, id);
  }
}

TEST_F(DemoLoadingTest, TheRequestRegistersTheEntrysKeysAsTimedLists) {
  Start({{2, datawriters::BuildDemoSceneFile(LitScene(90.0f))}});
  GetBattleRequest()->influenceIndex = 2;
  ASSERT_TRUE(LoadDemoScenes());
  EXPECT_EQ(DemoResourcesRequested.load(), 1);
  EXPECT_EQ(DemoResourcesWanted.load(), 1);
  DemoResourceRegistry* r = gDemoResourceRegistry;
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r->allocator, scene_->allocator);
  EXPECT_EQ(r->endTime, 90.0f);
  ASSERT_NE(r->timedA[0], nullptr);
  ASSERT_EQ(*r->timedCountA[0], 2u);
  EXPECT_EQ(r->timedA[0][0].id, 3);
  EXPECT_EQ(r->timedA[1], nullptr);
  EXPECT_EQ(r->timedA[0][1].time, 20.0f);
  EXPECT_EQ(r->timedA[0][1].id, 7);
  const DemoSceneEntry& e = scene_->entries[0];
  ASSERT_NE(r->timedB[0], nullptr);
  ASSERT_EQ(*r->timedCountB[0], 2u);
  for (uint32_t k = 0; k < 2; ++k) {
    EXPECT_EQ(r->timedB[0][k].time, e.actorResources[0].keys[k].start);
    EXPECT_EQ(r->timedB[0][k].id, e.actorResources[0].keys[k].resourceNumber);
    EXPECT_EQ(r->timedB[0][k].secondId, -1);
  }

  // The ticks make the keys due by their start times.
  TickDemoResources(r, 1.0f);
  EXPECT_EQ(r->dueA.count, 1u);
  EXPECT_EQ(r->dueA.ids[0], 3);

  // A second request while the first is under way changes only the id.
  RequestDemoEntryResources(9, &scene_->entries[0]);
  EXPECT_EQ(DemoRequestedDemoId, 9);
  EXPECT_EQ(DemoResourcesRequested.load(), 1);
  EXPECT_EQ(r->timedA[1], nullptr);
}

// -------------------------------------------------- reload and restart ---

TEST_F(DemoLoadingTest, TheReloadJobTearsDownInPhaseZeroAndLoadsInPhaseOne) {
  Start({{2, datawriters::BuildDemoSceneFile(LitScene(90.0f))}});
  GetBattleRequest()->influenceIndex = 2;
  ASSERT_TRUE(LoadDemoScenes());
  const uint32_t loadedBytes = scene_->allocator->GetUsedSize();

  // The scene ended: phase 0 tears everything the entry took down.
  scene_->state = 0;
  DemoReloadPhase = 0;
  ReloadDemoSceneJob();
  EXPECT_EQ(scene_->entries, nullptr);
  EXPECT_EQ(scene_->pointLightHandles[0], nullptr);
  EXPECT_EQ(scene_->timedLists, nullptr);
  EXPECT_EQ(gDemoResourceRegistry->timedA[0], nullptr);
  EXPECT_LT(scene_->allocator->GetUsedSize(), loadedBytes);

  // The scene step asked for the entry again: phase 1 reads it.
  scene_->entryCount = 1;
  scene_->currentEntry = 0;
  scene_->loadIndex = 0;
  DemoReloadPhase = 1;
  DemoResourcesRequested.store(0);
  ReloadDemoSceneJob();
  EXPECT_EQ(scene_->state, 2);
  ASSERT_NE(scene_->entries, nullptr);
  EXPECT_EQ(scene_->entries[0].cameraMotionCount, 1u);
  EXPECT_EQ(DemoResourcesRequested.load(), 1);
  ASSERT_NE(gDemoResourceRegistry->timedA[0], nullptr);
  EXPECT_EQ(gDemoResourceRegistry->timedA[1], nullptr) << "the lists are registered once";
  EXPECT_EQ(scene_->allocator->GetUsedSize(), loadedBytes) << "nothing of the first load is left behind";
}

TEST_F(DemoLoadingTest, ARestartReloadsEntryZeroUnlessTheOwnerIsKept) {
  Start({{2, datawriters::BuildDemoSceneFile(LitScene(90.0f))}});
  GetBattleRequest()->influenceIndex = 2;
  ASSERT_TRUE(LoadDemoScenes());
  DemoSceneEntry* first = scene_->entries;

  scene_->state = 6;
  RestartDemoScene(scene_.get());
  EXPECT_EQ(scene_->entries, first) << "a kept owner reloads nothing";
  EXPECT_EQ(scene_->state, 6);

  scene_->keepOwner = 0;
  scene_->state = 0;
  scene_->loadRequest = 1;
  DemoResourcesRequested.store(0);
  const uint32_t used = scene_->allocator->GetUsedSize();
  RestartDemoScene(scene_.get());
  EXPECT_EQ(scene_->loadRequest, 0);
  EXPECT_EQ(scene_->state, 2);
  EXPECT_EQ(scene_->keepOwner, 1);
  EXPECT_EQ(scene_->startDelay, 60.0f);
  ASSERT_NE(scene_->entries, nullptr);
  EXPECT_EQ(scene_->entries[0].length, 90.0f);
  EXPECT_EQ(scene_->allocator->GetUsedSize(), used);

  // Without an entry of a per-demo id nothing happens.
  scene_->keepOwner = 0;
  scene_->entryDemoIds[0] = 40;
  scene_->state = 0;
  RestartDemoScene(scene_.get());
  EXPECT_EQ(scene_->state, 0);
}

TEST_F(DemoLoadingTest, WithFlagTwoTheArenasAreRebuiltButNoSceneIsSetUp) {
  Start({});
  SetFlags(0x2);
  EXPECT_TRUE(LoadDemoScenes());
  EXPECT_NE(holder_.block, nullptr);
  EXPECT_NE(actors_->block, nullptr);
  EXPECT_NE(props_->block, nullptr);
  EXPECT_NE(work_->block, nullptr);
  EXPECT_EQ(scene_->setUp, 0);
  EXPECT_EQ(scene_->state, -1);
}

}  // namespace
