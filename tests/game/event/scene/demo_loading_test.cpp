// The demo loading sequence over an archive made by the project's writers:
// the heap's size by the mode flags, the first load's states, a failed
// scene file, the resource request, the reload job's phases and the
// restart.

#include "game/event/scene/demo_loading.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <ios>
#include <vector>

#include "game/actor/resource/chara_rsc_loader.h"
#include "game/app/edit_table.h"
#include "game/app/edit_table_access.h"
#include "game/battle/script/battle_tables.h"
#include "game/data/state/battle_request.h"
#include "game/data/state/edit_data_block.h"
#include "game/data/state/edit_officer_record.h"
#include "game/data/state/officer_record.h"
#include "game/event/demo/demo_scene_entry.h"
#include "tests/game/event/scene/demo_scene_fixture.h"
#include "tests/support/sample_bytes.h"
#include "tests/support/scoped_program_heap.h"
#include "tools/data_writers/battle_files_writer.h"

namespace {

// ------------------------------------------------------- heap sizing ---

TEST(DemoHeapSizeTest, TheModeFlagsChooseTheSize) {
  struct Case {
    uint32_t flags;
    uint32_t bytes;
  };
  // 0x800 and 0x200 each pick 0x294000 bytes (2,703,360), and 0x800 still wins when 0x1000 is set
  // beside it. 0x1000 alone picks 0x488000. With none of the three the heap is 0x14000 (81,920
  // bytes), and flag 2 does not change that.
  const Case cases[] = {
      {0x800, 0x294000},          {0x200, 0x294000}, {0x800 | 0x1000, 0x294000},
      {0x1000, 0x488000},         {0x0, 0x14000},    {0x2, 0x14000},
  };
  for (const Case& c : cases) {
    GetGameModeState()->flagsA.store(c.flags);
    EXPECT_EQ(DemoHeapBytes(), c.bytes) << std::hex << c.flags;
  }
  // The mode flags are global, so they are cleared here for whichever test runs next.
  GetGameModeState()->flagsA.store(0);
}

// The program heap holds 1 MiB, too little for the event-scene size and enough for the small one.
// The same holder and table go through both attempts, so a failed set-up must leave them fit for
// another.
TEST(DemoHeapSizeTest, WithoutRoomTheHeapAndEveryArenaStayNull) {
  ScopedProgramHeap program(1u << 20);
  ASSERT_TRUE(program.ok());
  DemoHeap holder;
  DemoActorTable table;
  // InitDemoArena is handed only the table, so the holder is made the current demo heap before any
  // arena is set up.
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

  // The table goes first, while the demo heap still stands, and then the heap itself.
  ReleaseDemoActorTable(&table);
  ReleaseDemoHeap(&holder);
  EXPECT_EQ(holder.block, nullptr);
  // The global points at a local holder and must not outlive it.
  gDemoHeap = nullptr;
}

TEST(DemoVoiceBankTest, EachModelRangeHasItsBase) {
  struct Case {
    int32_t model, voice, bank;
  };
  // A bank is 25 * model + voice + the base of the model's range: model 99, voice 24 gives 2475 +
  // 24 + 13832 = 16331, and model 100, voice 1 gives 2500 + 1 + 13407 = 15908. The rows sit on
  // both edges of the ranges 0-99, 100-107, 149-188 and 189-228. Models in the gaps between them,
  // past 228 or below 0 give -1.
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
  // The archive holds a scene file for demo 2 alone. Ids 40 and -1 end in state 0 with one entry
  // counted but no entry array.
  Start({{2, datawriters::BuildDemoSceneFile(LitScene(90.0f))}});
  for (const Case& c : cases) {
    SetFlags(c.flags);
    // A request still marked as under way would only have its id changed, so each round starts
    // with the mark cleared.
    DemoResourcesRequested.store(0);
    // The battle request carries the demo's id in influenceIndex and the cast in entryOfficers.
    // The 77 in slot 4 must turn up in the same slot of the scene's castOfficers.
    GetBattleRequest()->influenceIndex = c.demoId;
    GetBattleRequest()->entryOfficers[4] = 77;
    LoadDemoScenes();
    DemoEventScene& s = *scene_;
    EXPECT_EQ(s.state, c.state) << c.demoId;
    EXPECT_EQ(s.entryCount, c.entryCount) << c.demoId;
    EXPECT_EQ(s.setUp, 1);
    // Outside event-scene mode the small demo heap is spent on the tables.
    EXPECT_EQ(s.allocator != nullptr, c.flags != 0) << c.demoId;
    // Only the case that ends in state 2 has an entry to look at; the others must leave the array
    // null and no entry current.
    if (c.state != 2) {
      EXPECT_EQ(s.entries, nullptr);
      EXPECT_EQ(s.currentEntry, -1);
      continue;
    }
    EXPECT_EQ(s.startDelay, 60.0f);
    EXPECT_EQ(s.keepOwner, 1);
    EXPECT_EQ(s.skipOff, 0);
    // The load has used up its index, so -1 shows that no entry is waiting to be loaded.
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

// Without the cue file the load reports failure and ends as it does outside event-scene mode:
// state 13 and no entries.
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
  // A scene file that cannot be read does not stop the load. The entry array is still made, with
  // its length, counts and pointers at zero, and the state still reaches 2.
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
    // The id is recorded even though the request mark ends at -1 instead of 1.
    EXPECT_EQ(DemoRequestedDemoId, id);
  }
}

TEST_F(DemoLoadingTest, TheRequestRegistersTheEntrysKeysAsTimedLists) {
  datawriters::DemoSceneSpec spec = LitScene(90.0f);
  spec.secondObjects.resize(4);
  spec.secondObjects[0].modelOrCharacter = 5;
  spec.secondObjects[1].modelOrCharacter = 70;  // not read: no character code
  spec.secondObjects[2].modelOrCharacter = 5;   // listed already
  spec.secondObjects[3].modelOrCharacter = 0;
  Start({{2, datawriters::BuildDemoSceneFile(spec)}});
  GetBattleRequest()->influenceIndex = 2;
  ASSERT_TRUE(LoadDemoScenes());
  EXPECT_EQ(DemoResourcesRequested.load(), 1);
  EXPECT_EQ(DemoResourcesWanted.load(), 1);
  DemoResourceRegistry* r = gDemoResourceRegistry;
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r->allocator, scene_->allocator);
  EXPECT_EQ(r->endTime, 90.0f);
  ASSERT_NE(r->timedA[0], nullptr);
  // The counts are held by pointer, so the registry reads the length where its owner keeps it.
  ASSERT_EQ(*r->timedCountA[0], 2u);
  EXPECT_EQ(r->timedA[0][0].id, 3);
  EXPECT_EQ(r->timedA[1], nullptr);
  EXPECT_EQ(r->timedA[0][1].time, 20.0f);
  EXPECT_EQ(r->timedA[0][1].id, 7);
  const DemoSceneEntry& e = scene_->entries[0];
  // The second timed list mirrors the entry's own actor resource keys, start time and resource
  // number, with no second id.
  ASSERT_NE(r->timedB[0], nullptr);
  ASSERT_EQ(*r->timedCountB[0], 2u);
  for (uint32_t k = 0; k < 2; ++k) {
    EXPECT_EQ(r->timedB[0][k].time, e.actorResources[0].keys[k].start);
    EXPECT_EQ(r->timedB[0][k].id, e.actorResources[0].keys[k].resourceNumber);
    EXPECT_EQ(r->timedB[0][k].secondId, -1);
  }

  // The four objects written carry 5, 70, 5 and 0. Reading drops 70, which leaves 5, 5, 0 at
  // indices 0 to 2. The character list then skips the repeated 5 and points at indices 0 and 2, so
  // 0 counts as a character code.
  ASSERT_EQ(e.secondObjectCount, 3u);
  EXPECT_EQ(DemoCharacterObjectCount, 2);
  EXPECT_EQ(DemoCharacterObjects[0], &e.secondObjects[0]);
  EXPECT_EQ(DemoCharacterObjects[1], &e.secondObjects[2]);

  // The ticks make the keys due by their start times.
  TickDemoResources(r, 1.0f);
  // Key 7 starts at 20, so after a tick of 1 only key 3 is due.
  EXPECT_EQ(r->dueA.count, 1u);
  EXPECT_EQ(r->dueA.ids[0], 3);

  // A second request while the first is under way changes only the id.
  RequestDemoEntryResources(9, &scene_->entries[0]);
  EXPECT_EQ(DemoRequestedDemoId, 9);
  EXPECT_EQ(DemoResourcesRequested.load(), 1);
  EXPECT_EQ(r->timedA[1], nullptr);
}

// An edit officer's voice track carries his editor voice (male steps of
// 0.25 a tenth); another officer's keeps what its file gave.
TEST_F(DemoLoadingTest, AnEditOfficersVoiceTrackCarriesHisVoiceParameter) {
  datawriters::DemoSceneSpec spec = LitScene(90.0f);
  spec.voices = {{1, 0, 0, {}}, {2, 1, 1, {}}};
  Start({{2, datawriters::BuildDemoSceneFile(spec)}});
  ASSERT_TRUE(AllocateEditDataBlock());
  ASSERT_TRUE(CreateEditTable());
  constexpr int32_t kEditRow = 3;
  GetEditOfficerRecord(GetEditDataBlock(), kEditRow)->appearance.model = 150;
  // The byte stores -6 as 250 and must be read back as signed: -6 tenths times 0.25 gives the
  // -0.15 expected below.
  GetEditTableOfficer(kEditRow)->data.option103 = static_cast<uint8_t>(-6);
  GetBattleRequest()->influenceIndex = 2;
  // Created officers are numbered from kFirstCreatedOfficer, so this number leads back to edit row
  // 3. Officer 12 in the next slot is an ordinary one.
  GetBattleRequest()->entryOfficers[0] = static_cast<int16_t>(kFirstCreatedOfficer + kEditRow);
  GetBattleRequest()->entryOfficers[1] = 12;
  ASSERT_TRUE(LoadDemoScenes());
  const DemoSceneEntry& e = scene_->entries[0];
  ASSERT_EQ(e.voiceCount, 2u);
  EXPECT_FLOAT_EQ(e.voices[0].playParameter, -0.15f);
  EXPECT_EQ(e.voices[1].playParameter, 0.0f);
  // The demo is released first, then the edit table and the data block, in the reverse order of
  // their making.
  DemoSystem::Release();
  DestroyEditTable();
  ReleaseEditDataBlock();
}

TEST_F(DemoLoadingTest, TheFirstRequestMovesAnIdleOrWaitingLoaderOn) {
  Start({{2, datawriters::BuildDemoSceneFile(LitScene(90.0f))}});
  GetBattleRequest()->influenceIndex = 2;
  CharaRscLoader* loader = CreateCharaRscLoader(CharaRscLoaderOps{});
  ASSERT_NE(loader, nullptr);
  // Each pair is the loader's mode and the mode the request leaves pending: 0 moves on to 1 and 4
  // to 5, while 2 is left alone and the pending mode stays -1.
  const int32_t modes[][2] = {{0, 1}, {4, 5}, {2, -1}};
  for (const auto& [mode, next] : modes) {
    loader->mode = mode;
    // Cleared each round, so that a mode left pending by the round before cannot pass for this
    // one's.
    loader->pendingMode = -1;
    ASSERT_TRUE(LoadDemoScenes());
    EXPECT_EQ(loader->pendingMode, next) << mode;
  }
  DemoSystem::Release();
  DestroyCharaRscLoader();
}

TEST_F(DemoLoadingTest, AnEntryCountPastTheFiveSlotsRequestsAndReadsNothing) {
  Start({{2, datawriters::BuildDemoSceneFile(LitScene(90.0f))}});
  GetBattleRequest()->influenceIndex = 2;
  ASSERT_TRUE(LoadDemoScenes());
  DemoReloadPhase = 0;
  ReloadDemoSceneJob();  // the entry array goes before the count changes
  // A marker no real request would write; finding it unchanged proves that no request was
  // recorded.
  DemoRequestedDemoId = -7;
  scene_->entryCount = kDemoSceneEntries + 1;
  // Phase 0 calls the resource request directly and phase 1 goes through the reload job. Both must
  // turn away a count of six with index 5, leaving state and index as they were.
  for (int32_t phase : {0, 1}) {
    scene_->loadIndex = kDemoSceneEntries;
    scene_->state = 1;
    if (phase == 0) {
      RequestDemoSceneResources(scene_.get());
    } else {
      DemoReloadPhase = 1;
      ReloadDemoSceneJob();
      EXPECT_EQ(scene_->entries, nullptr);
    }
    EXPECT_EQ(scene_->state, 1) << phase;
    EXPECT_EQ(scene_->loadIndex, kDemoSceneEntries) << phase;
    EXPECT_EQ(DemoRequestedDemoId, -7) << phase;
  }
  // The count is back within the slots before the fixture takes the scene down.
  scene_->entryCount = 1;
}

// -------------------------------------------------- reload and restart ---

TEST_F(DemoLoadingTest, TheReloadJobTearsDownInPhaseZeroAndLoadsInPhaseOne) {
  Start({{2, datawriters::BuildDemoSceneFile(LitScene(90.0f))}});
  GetBattleRequest()->influenceIndex = 2;
  ASSERT_TRUE(LoadDemoScenes());
  // The bytes in use after the first load are the measure for the reload: phase 0 must fall below
  // it and phase 1 must come back to exactly this number.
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
  // With the mark cleared the job makes a full request, which registers the timed lists again,
  // instead of only changing the id.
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
  // The first load left keepOwner at 1, so the restart returns without touching the entry array or
  // the state.
  RestartDemoScene(scene_.get());
  EXPECT_EQ(scene_->entries, first) << "a kept owner reloads nothing";
  EXPECT_EQ(scene_->state, 6);

  scene_->keepOwner = 0;
  scene_->state = 0;
  scene_->loadRequest = 1;
  DemoResourcesRequested.store(0);
  // An equal count after the restart shows that the old entry's memory was given back and not left
  // beside the new one.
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
  // Demo 40 has no per-demo data, so the restart leaves the state at 0 even with the owner let go.
  scene_->entryDemoIds[0] = 40;
  scene_->state = 0;
  RestartDemoScene(scene_.get());
  EXPECT_EQ(scene_->state, 0);
}

TEST_F(DemoLoadingTest, ARealmEventLoadsItsStagesSwitchTables) {
  datawriters::BattleFilesWriter files;
  files.stageObjects[7].object = 21;
  datawriters::LinkDataArchiveWriter archive;
  // The file number is the table base plus the realm's battle for index 1, and its rows land in
  // group 1. Group 0 has no file in this archive.
  archive.AddStored(kStageObjectTableFile + kRealmStageObjectBattles[1], files.StageObjectTable());
  ASSERT_TRUE(WriteArchive(archive) && InitFileSystem());
  StageObjectTable& switches = GetBattleTables().stageObjects;
  // Leftovers of an earlier battle: the load must empty group 0 and clear the pending words even
  // though no file replaces them.
  switches.entries[0][7].object = 3;
  switches.pending[2] = 0xFF;
  SetFlags(0x1000);
  LoadDemoScenes();
  EXPECT_EQ(switches.entries[1][7].object, 21);
  EXPECT_EQ(switches.entries[0][7].object, kNoStageObject);
  for (uint64_t word : switches.pending) EXPECT_EQ(word, 0u);
  // The switch table is shared by the whole program, so the rows read here are cleared for later
  // tests.
  ClearStageObjectTable(&switches);
}

// Flag 2 still gives the holder and the three tables their blocks and reports success, but setUp
// stays 0 and the state -1. With no flags at all the scene is set up and ends in state 13.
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
