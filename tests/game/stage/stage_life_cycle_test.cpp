// The stage root's life cycle over a real archive: creating and destroying
// the root and its sets, loading a stage's layout into a set, and what a
// failed load leaves active (every test ends with the program heap as it
// began); then the selection of a frame's set and the set switches.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <initializer_list>
#include <vector>

#include "engine/core/memory/program_heap.h"
#include "game/data/state/battle_request.h"
#include "game/render/frame/render_frame_services.h"
#include "game/stage/stage_environment.h"
#include "game/stage/stage_layout.h"
#include "game/stage/stage_root.h"
#include "game/stage/stage_services.h"
#include "game/stage/stage_settings.h"
#include "game/stage/stage_wind.h"
#include "tests/game/data/archive/archive_fixture.h"
#include "tests/support/scoped_services.h"
#include "tools/data_writers/linkdata_container_writer.h"
#include "tools/data_writers/stage_layout_writer.h"

namespace {

// Stages whose layout files the archive holds: 150 good, 175 truncated, 3
// good, 5 good but without a settings file; stage 4 has none.
constexpr int32_t kGoodStage = 150;
constexpr int32_t kTruncatedStage = 175;
constexpr int32_t kOtherStage = 3;
constexpr int32_t kMissingStage = 4;
constexpr int32_t kNoSettingsStage = 5;

// A settings file whose light sets carry `mark` in the red ambient of each
// set: sub-file 0 the plain sets, variant 2's sub-file (3) the same marked
// with mark + 1, the other variants empty.
std::vector<uint8_t> LifeCycleSettings(float mark) {
  auto sets = [](float value) {
    std::vector<uint8_t> bytes(kStageLightSetFileBytes);
    for (int32_t i = 0; i < kStageFileLightSets; ++i) {
      LightParamSet set;
      InitLightParamSet(&set);
      set.ambient[0] = value;
      std::memcpy(bytes.data() + i * sizeof(LightParamSet), &set, sizeof(set));
    }
    return bytes;
  };
  datawriters::LinkDataContainerWriter file(0);
  file.Add(sets(mark)).Add(std::vector<uint8_t>{}).Add(std::vector<uint8_t>{}).Add(sets(mark + 1.0f));
  file.Add(std::vector<uint8_t>{});
  return file.Build();
}

std::vector<uint8_t> LifeCycleLayout(uint32_t cellsX, uint32_t cellsZ) {
  datawriters::StageLayoutFile file;
  file.cellsX = cellsX;
  file.cellsZ = cellsZ;
  file.cells = datawriters::OpenStageCells(cellsX * cellsZ);
  file.cells[0][5] = 0x11;
  return datawriters::BuildStageLayoutFile(file);
}

class StageLifeCycleTest : public ArchiveFixture {
 protected:
  void SetUp() override {
    ArchiveFixture::SetUp();
    datawriters::LinkDataArchiveWriter archive;
    // The layout files of stages 150, 175 and 3.
    archive.AddStored(71455, LifeCycleLayout(6, 5));
    std::vector<uint8_t> truncated = LifeCycleLayout(6, 5);
    truncated.resize(truncated.size() / 2);
    archive.AddStored(73495, truncated);
    archive.AddStored(98, LifeCycleLayout(3, 2));
    archive.AddStored(100, LifeCycleLayout(3, 2));
    // The settings files of stages 150 and 3.
    archive.AddStored(71485, LifeCycleSettings(10.0f));
    archive.AddStored(238, LifeCycleSettings(30.0f));
    ASSERT_TRUE(WriteArchive(archive));
    ASSERT_TRUE(InitFileSystem());
    InstallStageRoot(nullptr);
    freeBefore_ = Heap().GetFreeBytes();
  }
  void TearDown() override {
    StageRoot::Destroy();
    EXPECT_EQ(GetStageRoot(), nullptr);
    EXPECT_EQ(Heap().GetFreeBytes(), freeBefore_);
    EXPECT_TRUE(Heap().Verify());
  }
  uint32_t freeBefore_ = 0;
};

TEST_F(StageLifeCycleTest, CreateBuildsTheSetsAndDestroyFreesEverything) {
  StageRoot::Create(2);
  StageRoot* root = GetStageRoot();
  ASSERT_NE(root, nullptr);
  EXPECT_EQ(root->setCount, 2);
  for (int32_t i = 0; i < kStageSetCount; ++i) {
    SCOPED_TRACE(i);
    const bool built = i < 2;
    EXPECT_EQ(root->sets[i].layout != nullptr, built);
    EXPECT_EQ(root->sets[i].settings != nullptr, built);
    EXPECT_EQ(root->sets[i].state[kStageSetBuiltByte], built ? 1 : 0);
    EXPECT_EQ(root->sets[i].state[kStageSetLoadedByte], 0);
    EXPECT_EQ(root->stageNumber[i], -1);
    EXPECT_EQ(root->ownerOfficer[i], -1);
  }
  EXPECT_EQ(root->pendingSet, -1);
  // Nothing is active yet: the stage queries answer "no stage".
  EXPECT_EQ(GetCurStageSetSlot0(), nullptr);
  EXPECT_EQ(GetCurStageId(), -1);

  // A second Create keeps the root but builds its sets afresh, releasing
  // what they held.
  ASSERT_TRUE(root->LoadSet(kGoodStage, 0));
  StageRoot::Create(3);
  EXPECT_EQ(GetStageRoot(), root);
  EXPECT_EQ(root->setCount, 3);
  EXPECT_EQ(root->stageNumber[0], -1);
  EXPECT_EQ(root->sets[0].state[kStageSetLoadedByte], 0);
  EXPECT_EQ(root->sets[0].layout->arena, nullptr);
  EXPECT_NE(root->sets[2].layout, nullptr);

  StageRoot::Destroy();
  EXPECT_EQ(GetStageRoot(), nullptr);
  EXPECT_EQ(Heap().GetFreeBytes(), freeBefore_);
  StageRoot::Destroy();  // nothing left to destroy
}

TEST_F(StageLifeCycleTest, LoadSetLoadsTheLayoutAndMakesTheSetActive) {
  StageRoot::Create(2);
  StageRoot* root = GetStageRoot();
  ASSERT_NE(root, nullptr);
  ASSERT_TRUE(root->LoadSet(kGoodStage, 1));
  EXPECT_EQ(root->defaultSet, 1);
  EXPECT_EQ(root->stageNumber[1], kGoodStage);
  EXPECT_EQ(root->sets[1].state[kStageSetLoadedByte], 1);
  EXPECT_EQ(GetCurStageSetIndex(), 1);
  EXPECT_EQ(GetCurStageId(), kGoodStage);
  const StageLayout* layout = GetCurStageSetSlot0();
  ASSERT_EQ(layout, root->sets[1].layout);
  EXPECT_EQ(layout->stageNumber, kGoodStage);
  EXPECT_EQ(GetStageLayoutCellsX(layout), 6u);
  EXPECT_EQ(GetStageLayoutCellsZ(layout), 5u);
  EXPECT_EQ(GetCellLowerWallKind(layout, 0, 0), 1);
  EXPECT_GT(layout->wallIndex->count, 0u);
  // Loading the set again replaces the stage rather than adding to it.
  ASSERT_TRUE(root->LoadSet(kOtherStage, 1));
  EXPECT_EQ(GetStageLayoutCellsX(GetCurStageSetSlot0()), 3u);
  EXPECT_EQ(GetCurStageId(), kOtherStage);
}

TEST_F(StageLifeCycleTest, LoadSetLoadsTheSettingsOfTheStageVariantWithTheirControllersAndWinds) {
  BattleRequest* request = GetBattleRequest();
  const int16_t season = request->season;
  StageRoot::Create(1);
  StageRoot* root = GetStageRoot();
  ASSERT_NE(root, nullptr);
  // Variant 2 reads its own sub-file; an unknown season or a variant whose
  // sub-file is empty reads sub-file 0.
  const struct {
    int16_t season;
    int32_t stage;
    float red;
  } cases[] = {{2, kGoodStage, 11.0f}, {255, kGoodStage, 10.0f}, {1, kOtherStage, 30.0f}, {2, kOtherStage, 31.0f}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.season);
    SCOPED_TRACE(c.stage);
    request->season = c.season;
    ASSERT_TRUE(root->LoadSet(c.stage, 0));
    const StageSettings* settings = GetCurStageSetSlot4();
    ASSERT_EQ(settings, root->sets[0].settings);
    ASSERT_NE(settings, nullptr);
    EXPECT_EQ(settings->paramSets[0].ambient[0], c.red);
    EXPECT_EQ(settings->paramSets[28].ambient[0], c.red);
    // The load put the morning and clear weather in force and made both
    // views' controllers and the winds.
    ASSERT_NE(settings->time, nullptr);
    ASSERT_NE(settings->weather, nullptr);
    EXPECT_EQ(settings->time->currentId, 1);
    EXPECT_EQ(settings->weather->currentId, 0);
    for (const StageViewEnvironment& view : settings->views) {
      EXPECT_NE(view.location, nullptr);
      EXPECT_NE(view.specialArea, nullptr);
      EXPECT_NE(view.sysDmgZone, nullptr);
      EXPECT_EQ(view.resetFlag, 0);
    }
    ASSERT_NE(settings->wind, nullptr);
    EXPECT_EQ(settings->wind->allocator, &root->sets[0].settings->allocator);
  }
  request->season = season;
}

TEST_F(StageLifeCycleTest, ASettingsRecordIsPreparedOnceAndRefusesImagesItCannotRead) {
  StageSettings settings;
  const std::vector<uint8_t> good = LifeCycleSettings(10.0f);
  // Not prepared: no heap for the winds, nothing read.
  EXPECT_FALSE(LoadStageSettingsImage(&settings, good.data(), static_cast<uint32_t>(good.size()), 0));
  ASSERT_TRUE(PrepareStageSettings(&settings));
  const uint32_t freeOnce = Heap().GetFreeBytes();
  ASSERT_TRUE(PrepareStageSettings(&settings));
  EXPECT_EQ(Heap().GetFreeBytes(), freeOnce);

  std::vector<uint8_t> shortSets = good;
  {
    // Sub-file 0 one byte short of its 29 sets, behind a table that says so.
    datawriters::LinkDataContainerWriter file(0);
    std::vector<uint8_t> sets(kStageLightSetFileBytes - 1);
    shortSets = file.Add(sets).Build();
  }
  std::vector<uint8_t> cut(good.begin(), good.begin() + 64);
  const uint8_t notAContainer[4] = {0xFF, 0xFF, 0xFF, 0xFF};
  const struct {
    const char* name;
    const uint8_t* image;
    uint32_t size;
  } refused[] = {{"null image", nullptr, 0},
                 {"not a container", notAContainer, sizeof(notAContainer)},
                 {"cut inside the sets", cut.data(), static_cast<uint32_t>(cut.size())},
                 {"short sets", shortSets.data(), static_cast<uint32_t>(shortSets.size())}};
  for (const auto& c : refused) {
    SCOPED_TRACE(c.name);
    for (int32_t variant : {-1, 0, 2, 7}) {
      EXPECT_FALSE(LoadStageSettingsImage(&settings, c.image, c.size, variant));
    }
    EXPECT_EQ(settings.views[0].resetFlag, 1);
    EXPECT_EQ(settings.wind->grassWind[0], nullptr);
  }
  ASSERT_TRUE(LoadStageSettingsImage(&settings, good.data(), static_cast<uint32_t>(good.size()), 2));
  EXPECT_EQ(settings.paramSets[5].ambient[0], 11.0f);
  ReleaseStageSettings(&settings);
  EXPECT_EQ(settings.arena, nullptr);
  EXPECT_EQ(settings.time, nullptr);
  EXPECT_EQ(settings.wind, nullptr);
  EXPECT_EQ(Heap().GetFreeBytes(), freeBefore_);
  ReleaseStageSettings(&settings);  // nothing left to release
}

uint8_t g_releasedFlash = 0xFF;

TEST_F(StageLifeCycleTest, ReleasingTheSettingsGivesAHeldFlashLightBack) {
  ScopedServices<&GetStageServices, &InstallStageServices> services;
  services->releaseFlashLight = [](uint8_t slot) { g_releasedFlash = slot; };
  g_releasedFlash = 0xFF;
  StageSettings settings;
  ASSERT_TRUE(PrepareStageSettings(&settings));
  settings.lightning[1].lightSlot = 3;
  settings.lightning[1].flashActive = 1;
  // Preparing for the next stage releases the last one's flash first.
  ASSERT_TRUE(PrepareStageSettings(&settings));
  EXPECT_EQ(g_releasedFlash, 3);
  EXPECT_EQ(settings.lightning[1].lightSlot, 0xFF);
  EXPECT_EQ(settings.lightning[1].flashActive, 0);
  ReleaseStageSettings(&settings);
}

TEST_F(StageLifeCycleTest, AStageWithoutASettingsFileDoesNotLoad) {
  StageRoot::Create(1);
  StageRoot* root = GetStageRoot();
  ASSERT_NE(root, nullptr);
  EXPECT_FALSE(root->LoadSet(kNoSettingsStage, 0));
  EXPECT_EQ(root->sets[0].state[kStageSetLoadedByte], 0);
  EXPECT_EQ(GetStageLayoutCellsX(root->sets[0].layout), 3u);
  // The failed step read no light sets: the record stays as prepared.
  EXPECT_EQ(root->sets[0].settings->views[0].resetFlag, 1);
}

TEST_F(StageLifeCycleTest, AFailedLoadOfSetOneLeavesSetOneActive) {
  StageRoot::Create(2);
  StageRoot* root = GetStageRoot();
  ASSERT_NE(root, nullptr);
  ASSERT_TRUE(root->LoadSet(kGoodStage, 0));
  // Set 1 takes its arena at the first load; a second failed load holds
  // no more than the first.
  uint32_t freeAfterFailure = 0;
  for (int32_t stage : {kTruncatedStage, kMissingStage}) {
    SCOPED_TRACE(stage);
    EXPECT_FALSE(root->LoadSet(stage, 1));
    EXPECT_EQ(GetCurStageSetIndex(), 1);
    EXPECT_EQ(GetCurStageId(), stage);
    EXPECT_EQ(GetCurStageSetSlot0(), root->sets[1].layout);
    EXPECT_EQ(root->sets[1].state[kStageSetLoadedByte], 0);
    // The set holds its prepared arena and nothing of the file.
    const StageLayout* layout = root->sets[1].layout;
    EXPECT_EQ(layout->cells, nullptr);
    EXPECT_EQ(GetStageLayoutCellsX(layout), 0u);
    if (freeAfterFailure == 0) freeAfterFailure = Heap().GetFreeBytes();
    EXPECT_EQ(Heap().GetFreeBytes(), freeAfterFailure);
  }
  // Set 0 is untouched.
  EXPECT_EQ(root->sets[0].state[kStageSetLoadedByte], 1);
  EXPECT_EQ(GetStageLayoutCellsX(root->sets[0].layout), 6u);
}

TEST_F(StageLifeCycleTest, AFailedLoadKeepsTheLoadedFlagOfTheLastLoadAndFreesTheFile) {
  StageRoot::Create(1);
  StageRoot* root = GetStageRoot();
  ASSERT_NE(root, nullptr);
  ASSERT_TRUE(root->LoadSet(kGoodStage, 0));
  // Only the set's arena is held from the heap after a load: the file went
  // back, on success and on failure alike.
  const uint32_t freeAfterGood = Heap().GetFreeBytes();
  EXPECT_FALSE(root->LoadSet(kTruncatedStage, 0));
  EXPECT_EQ(Heap().GetFreeBytes(), freeAfterGood);
  EXPECT_EQ(root->sets[0].state[kStageSetLoadedByte], 1);
}

TEST_F(StageLifeCycleTest, LoadSetRefusesASetThatIsNotBuilt) {
  StageRoot::Create(2);
  StageRoot* root = GetStageRoot();
  ASSERT_NE(root, nullptr);
  for (int32_t set : {-1, 2, 3, 4}) {
    SCOPED_TRACE(set);
    EXPECT_FALSE(root->LoadSet(kGoodStage, set));
  }
  EXPECT_EQ(root->defaultSet, -1);
  EXPECT_EQ(GetCurStageId(), -1);
}

TEST_F(StageLifeCycleTest, DestroyLeavesARootInstalledFromOtherStorageToItsOwner) {
  StageRoot own;
  StageLayout ownLayout;
  own.sets[3].layout = &ownLayout;
  InstallStageRoot(&own);
  StageRoot::Create(1);
  EXPECT_EQ(GetStageRoot(), &own);
  EXPECT_NE(own.sets[0].layout, nullptr);
  StageRoot::Destroy();
  EXPECT_EQ(GetStageRoot(), nullptr);
  EXPECT_EQ(own.sets[0].layout, nullptr);
  // The set the life cycle did not build keeps the caller's layout.
  EXPECT_EQ(own.sets[3].layout, &ownLayout);
}

TEST_F(StageLifeCycleTest, WithoutRoomForTheRootNothingIsInstalled) {
  alignas(16) static uint8_t tiny[256];
  uint8_t* const arena = tiny;
  ASSERT_TRUE(Heap().Init(arena, sizeof(tiny)));
  StageRoot::Create(4);
  EXPECT_EQ(GetStageRoot(), nullptr);
  StageRoot::Destroy();
  ASSERT_TRUE(Heap().Init(heapArena_, kHeapBytes, true));
  freeBefore_ = Heap().GetFreeBytes();
}

}  // namespace

namespace {

// A root of `count` sets holding the given stage numbers, installed for the
// scope, with the current screen's flags under the test's control.
class StageFrameSetTest : public ::testing::Test {
 protected:
  void SetUp() override {
    RenderFrameServices services = GetRenderFrameServices();
    services.currentScreenFlag = [](uint32_t bits) { return (g_frameSetScreenFlags & bits) != 0; };
    *scopedFrame_ = services;
    g_frameSetScreenFlags = 0;
  }
  void TearDown() override { InstallStageRoot(nullptr); }

  StageRoot* Install(std::initializer_list<int32_t> stages, int32_t defaultSet) {
    root_.setCount = static_cast<int32_t>(stages.size());
    int32_t i = 0;
    for (int32_t stage : stages) root_.stageNumber[i++] = stage;
    root_.defaultSet = defaultSet;
    std::fill(std::begin(root_.activeSet), std::end(root_.activeSet), -1);
    root_.pendingSet = -1;
    InstallStageRoot(&root_);
    return &root_;
  }

  static inline uint32_t g_frameSetScreenFlags = 0;
  ScopedServices<&GetRenderFrameServices, &InstallRenderFrameServices> scopedFrame_;
  StageRoot root_;
};

TEST_F(StageFrameSetTest, APendingSetIsAppliedByTheNextUpdateUnlessTheScreenIsPaused) {
  StageRoot* root = Install({7, 8}, 0);
  ASSERT_TRUE(SetActiveStageSet(1, false));
  EXPECT_EQ(root->pendingSet, 1);
  EXPECT_EQ(GetCurStageSetIndex(), 0);
  // Paused: nothing changes, not even the pending set; the same for a
  // screen that shows models without a stage.
  for (uint32_t flags : {0x20u, 0x40u}) {
    g_frameSetScreenFlags = flags;
    StageRoot::Update(1.0f / 60.0f);
    EXPECT_EQ(root->pendingSet, 1);
    EXPECT_EQ(root->defaultSet, 0);
    EXPECT_EQ(root->activeSet[0], -1);
  }
  g_frameSetScreenFlags = 0;
  StageRoot::Update(1.0f / 60.0f);
  EXPECT_EQ(root->pendingSet, -1);
  EXPECT_EQ(root->defaultSet, 1);
  EXPECT_EQ(GetCurStageSetIndex(), 1);
  EXPECT_EQ(GetCurStageId(), 8);
}

TEST_F(StageFrameSetTest, TheUpdateMovesOnlyTheActiveSetsEnvironmentAndNothingWhilePaused) {
  StageSettings settings[2];
  StageSky skies[2];
  for (int32_t i = 0; i < 2; ++i) {
    settings[i].sky = &skies[i];
    root_.sets[i].settings = &settings[i];
  }
  Install({7, 8}, 1);
  StageRoot::Update(0.5f);
  EXPECT_FLOAT_EQ(skies[1].time[0], 0.5f);
  EXPECT_FLOAT_EQ(skies[0].time[0], 0.0f);
  g_frameSetScreenFlags = 0x20;
  StageRoot::Update(0.5f);
  EXPECT_FLOAT_EQ(skies[1].time[0], 0.5f);
  for (StageSet& set : root_.sets) set.settings = nullptr;
}

TEST_F(StageFrameSetTest, ABlockWhoseSetLostItsStageFallsBackToTheFirstSetWithOne) {
  StageRoot* root = Install({7, 8, 9}, 1);
  root->activeSet[0] = 1;
  root->stageNumber[1] = -1;
  EXPECT_EQ(SelectFrameStageSet(root), 0);
  EXPECT_EQ(root->activeSet[0], 0);
  // The default set stays what it was.
  EXPECT_EQ(root->defaultSet, 1);
  // With a stage in the block's set, the block takes the default set.
  root->stageNumber[1] = 8;
  root->defaultSet = 2;
  EXPECT_EQ(SelectFrameStageSet(root), 2);
  // With no stage in any set, the default.
  for (int32_t& stage : root->stageNumber) stage = 180;
  EXPECT_EQ(SelectFrameStageSet(root), 2);
  EXPECT_EQ(SelectFrameStageSet(nullptr), -1);
}

TEST_F(StageFrameSetTest, ADeferredSwitchIsRefusedWithoutSideEffects) {
  struct Case {
    int32_t index;
    int32_t pending;
    bool accepted;
    const char* name;
  };
  const Case cases[] = {
      {1, -1, true, "a set with a stage"},
      {1, 0, false, "a switch already pending"},
      {1, 4, true, "a pending value outside 0..3 is none"},
      {2, -1, false, "at the set count"},
      {-1, -1, false, "negative"},
      {3, -1, false, "past the set count"},
  };
  for (const Case& c : cases) {
    StageRoot* root = Install({7, 8}, 0);
    root->pendingSet = c.pending;
    EXPECT_EQ(SetActiveStageSet(c.index, false), c.accepted) << c.name;
    EXPECT_EQ(root->pendingSet, c.accepted ? c.index : c.pending) << c.name;
    EXPECT_EQ(root->defaultSet, 0) << c.name;
  }
  StageRoot* root = Install({7, -1}, 0);
  EXPECT_FALSE(SetActiveStageSet(1, false)) << "a set without a stage";
  EXPECT_EQ(root->pendingSet, -1);
  InstallStageRoot(nullptr);
  EXPECT_FALSE(SetActiveStageSet(0, false));
  EXPECT_FALSE(SetActiveStageSet(0, true));
}

TEST_F(StageFrameSetTest, AnImmediateSwitchChangesTheDefaultAndTheCurrentBlockAtOnce) {
  StageRoot* root = Install({7, 8}, 0);
  root->activeSet[1] = 0;
  ASSERT_TRUE(SetActiveStageSet(1, true));
  EXPECT_EQ(root->defaultSet, 1);
  EXPECT_EQ(root->activeSet[0], 1);  // the block being written (no queue: 0)
  EXPECT_EQ(root->activeSet[1], 0);  // the others keep theirs
  EXPECT_EQ(GetCurStageId(), 8);
  EXPECT_FALSE(SetActiveStageSet(4, true));
  EXPECT_EQ(root->defaultSet, 1);
}

}  // namespace
