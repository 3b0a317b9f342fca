// The stage root's accessors: the preview fallback without a root, the
// active set per frame buffer with its default, the terrain, settings and
// object set slots, and the stage-number ranges.

#include "game/stage/stage_root.h"

#include <gtest/gtest.h>

#include "game/render/frame/render_queue.h"
#include "engine/core/memory/program_heap.h"
#include "game/stage/stage_layout.h"
#include "game/stage/stage_maps.h"
#include "game/stage/stage_object_set.h"
#include "game/stage/stage_settings.h"
#include "game/stage/stage_terrain.h"
#include "tests/game/render/frame/render_queue_fixture.h"

namespace {

// Restores the root and preview layout in place before the test.
class StageRootTest : public ::testing::Test {
 protected:
  void TearDown() override {
    InstallStageRoot(nullptr);
    InstallPreviewStageLayout(nullptr);
    InstallPreviewStageTerrain(nullptr);
    InstallPreviewStageObjectSet(nullptr);
    InstallPreviewStageEnvMap(nullptr);
    InstallPreviewStagePatternMap(nullptr);
    InstallPreviewStageSettings(nullptr);
  }
  StageLayout layouts_[4];
};

// Over the render queue's frame blocks: the engine's system and the
// program heap the queue is built in; the queue goes with the test.
class StageRootQueueTest : public StageRootTest {
 protected:
  // The queue with its first frame begun: its write and read blocks differ.
  void BeginQueueFrame() {
    RenderQueue* queue = CreateRenderQueue();
    ASSERT_NE(queue, nullptr);
    ASSERT_TRUE(queue->BeginFrameBuffer());
    write_ = queue->GetWriteIndex();
    read_ = queue->GetReadIndex();
    ASSERT_NE(write_, read_);
  }

  render_frame_test::ProgramHeapWorld world_;
  uint32_t write_ = 0;
  uint32_t read_ = 0;
};

TEST_F(StageRootTest, WithoutARootTheAccessorsFallBackToThePreviewOrNothing) {
  EXPECT_EQ(GetCurStageSetSlot0(), nullptr);
  EXPECT_EQ(GetCurStageId(), -1);
  EXPECT_EQ(GetCurStageSetIndex(), -1);
  EXPECT_FALSE(IsCurStageId110To139());
  EXPECT_FALSE(IsCurStageIdIn0To32Or140To149());
  InstallPreviewStageLayout(&layouts_[3]);
  EXPECT_EQ(GetCurStageSetSlot0(), &layouts_[3]);
  // A root hides the preview record.
  StageRoot root;
  root.sets[0].layout = &layouts_[0];
  InstallStageRoot(&root);
  EXPECT_EQ(GetCurStageSetSlot0(), &layouts_[0]);
}

// Slots 2, 3 and 4 answer their preview records without a root (the
// drawing thread's settings too), and a root's set hides them.
TEST_F(StageRootTest, TheMapAndSettingsSlotsFallBackToTheirPreviewRecords) {
  StageEnvMap envMaps[2];
  StagePatternMap patternMaps[2];
  StageSettings settings[2];
  InstallPreviewStageEnvMap(&envMaps[1]);
  InstallPreviewStagePatternMap(&patternMaps[1]);
  InstallPreviewStageSettings(&settings[1]);
  EXPECT_EQ(GetCurStageSetSlot2(), &envMaps[1]);
  EXPECT_EQ(GetCurStageSetSlot3(), &patternMaps[1]);
  EXPECT_EQ(GetCurStageSetSlot4(), &settings[1]);
  EXPECT_EQ(GetDrawStageSetSlot4(), &settings[1]);
  StageRoot root;
  root.sets[0].envMap = &envMaps[0];
  root.sets[0].patternMap = &patternMaps[0];
  root.sets[0].settings = &settings[0];
  InstallStageRoot(&root);
  EXPECT_EQ(GetCurStageSetSlot2(), &envMaps[0]);
  EXPECT_EQ(GetCurStageSetSlot3(), &patternMaps[0]);
  EXPECT_EQ(GetCurStageSetSlot4(), &settings[0]);
  EXPECT_EQ(GetDrawStageSetSlot4(), &settings[0]);
  root.defaultSet = -1;
  EXPECT_EQ(GetCurStageSetSlot2(), nullptr) << "a root whose index names no set answers nothing";
}

// The preview environment map comes cleared from the program heap once,
// and its release gives back only the record it made.
TEST(StagePreviewEnvMap, CreateMakesOneClearedRecordAndFreeReturnsOnlyThat) {
  alignas(16) static uint8_t arena[1u << 16];
  ASSERT_TRUE(GetProgramHeap().heap.Init(arena, sizeof(arena)));
  const uint32_t freeBefore = GetProgramHeap().heap.GetFreeBytes();
  StageEnvMap* made = CreatePreviewStageEnvMap();
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(reinterpret_cast<uintptr_t>(made) % 16, 0u);
  EXPECT_EQ(made->context, nullptr);
  EXPECT_EQ(made->textureCount, 0u);
  EXPECT_EQ(GetPreviewStageEnvMap(), made);
  EXPECT_EQ(GetCurStageSetSlot2(), made);
  EXPECT_EQ(CreatePreviewStageEnvMap(), made) << "made once";
  FreePreviewStageEnvMap();
  EXPECT_EQ(GetPreviewStageEnvMap(), nullptr);
  EXPECT_EQ(GetProgramHeap().heap.GetFreeBytes(), freeBefore);
  // A record a caller installed is not the release's to free.
  StageEnvMap own;
  InstallPreviewStageEnvMap(&own);
  FreePreviewStageEnvMap();
  EXPECT_EQ(GetPreviewStageEnvMap(), &own);
  InstallPreviewStageEnvMap(nullptr);
  GetProgramHeap().heap.Init(nullptr, 0);
}


// Slots 1, 4 and 6 follow the active set, and without a root the preview
// records (the settings have none).
TEST_F(StageRootTest, TheTerrainSettingsAndObjectSetSlotsFollowTheActiveSet) {
  StageRoot root;
  StageTerrain terrainRecord;
  StageSettings settingsRecord;
  StageObjectSet objectRecords[2];
  StageTerrain* terrain = &terrainRecord;
  StageSettings* settings = &settingsRecord;
  StageObjectSet* objects = &objectRecords[0];
  root.sets[2].terrain = terrain;
  root.sets[2].settings = settings;
  root.sets[2].objectSet = objects;
  root.defaultSet = 2;
  InstallStageRoot(&root);
  EXPECT_EQ(GetCurStageSetSlot1(), terrain);
  EXPECT_EQ(GetCurStageSetSlot4(), settings);
  EXPECT_EQ(GetCurStageSetSlot6(), objects);
  root.defaultSet = 7;
  EXPECT_EQ(GetCurStageSetSlot1(), nullptr);
  EXPECT_EQ(GetCurStageSetSlot4(), nullptr);
  EXPECT_EQ(GetCurStageSetSlot6(), nullptr);
  InstallStageRoot(nullptr);
  StageObjectSet* preview = &objectRecords[1];
  InstallPreviewStageObjectSet(preview);
  InstallPreviewStageTerrain(terrain);
  EXPECT_EQ(GetCurStageSetSlot1(), terrain);
  EXPECT_EQ(GetCurStageSetSlot4(), nullptr);
  EXPECT_EQ(GetCurStageSetSlot6(), preview);
  InstallPreviewStageObjectSet(nullptr);
  InstallPreviewStageTerrain(nullptr);
  EXPECT_EQ(GetCurStageSetSlot6(), nullptr);
}

TEST_F(StageRootQueueTest, TheWriteBlocksEntryPicksTheSetElseTheDefault) {
  StageRoot root;
  for (int32_t i = 0; i < kStageSetCount; ++i) {
    root.sets[i].layout = &layouts_[i];
    root.stageNumber[i] = 10 + i;
  }
  root.defaultSet = 2;
  InstallStageRoot(&root);
  // No render queue: the default set.
  EXPECT_EQ(GetCurStageSetSlot0(), &layouts_[2]);
  EXPECT_EQ(GetCurStageId(), 12);

  ASSERT_NO_FATAL_FAILURE(BeginQueueFrame());
  struct Case {
    int32_t entry, defaultSet;
    StageLayout* expected;
  };
  const Case cases[] = {
      {1, 2, &layouts_[1]},
      {-1, 3, &layouts_[3]},  // an entry outside 0..3 sends the accessors to the default
      {4, 0, &layouts_[0]},
      {-1, 7, nullptr},       // a default that names no set gives nothing
  };
  for (const Case& c : cases) {
    root.activeSet[write_] = c.entry;
    for (uint32_t other = 0; other < 3; ++other) {
      if (other != write_) root.activeSet[other] = 1;  // other buffers' sets do not matter
    }
    root.defaultSet = c.defaultSet;
    EXPECT_EQ(GetCurStageSetSlot0(), c.expected) << c.entry << " " << c.defaultSet;
  }
  EXPECT_EQ(GetCurStageId(), -1);
}

// The drawing thread reads the settings of the block it draws, which may
// still name the set the stepping side has already left.
TEST_F(StageRootQueueTest, TheDrawSettingsFollowTheReadBlocksSet) {
  StageRoot root;
  StageSettings settings[kStageSetCount];
  for (int32_t i = 0; i < kStageSetCount; ++i) {
    root.sets[i].settings = &settings[i];
    root.stageNumber[i] = 40 + i;
  }
  root.defaultSet = 3;
  EXPECT_EQ(GetDrawStageSetSlot4(), nullptr);  // no root
  InstallStageRoot(&root);
  EXPECT_EQ(GetDrawStageSetSlot4(), &settings[3]);  // no queue: the default

  ASSERT_NO_FATAL_FAILURE(BeginQueueFrame());
  root.activeSet[write_] = 1;
  root.activeSet[read_] = 2;
  EXPECT_EQ(GetCurStageSetSlot4(), &settings[1]);
  EXPECT_EQ(GetDrawStageSetSlot4(), &settings[2]);
  root.activeSet[read_] = -1;  // no set named: the default
  EXPECT_EQ(GetDrawStageSetSlot4(), &settings[3]);
}

// Stages 110..139 keep one settings record in set 0: once set 1 has loaded,
// both accessors answer set 0's settings.
TEST_F(StageRootTest, StagesOfTheSecondPartRangeKeepSetZerosSettings) {
  StageRoot root;
  StageSettings settings[2];
  root.sets[0].settings = &settings[0];
  root.sets[1].settings = &settings[1];
  root.defaultSet = 1;
  InstallStageRoot(&root);
  struct Case {
    int32_t stage;
    uint8_t setOneLoaded;
    StageSettings* expected;
  };
  const Case cases[] = {{110, 1, &settings[0]}, {139, 1, &settings[0]}, {125, 0, &settings[1]},
                        {109, 1, &settings[1]}, {140, 1, &settings[1]}};
  for (const Case& c : cases) {
    root.stageNumber[1] = c.stage;
    root.sets[1].state[1] = c.setOneLoaded;
    EXPECT_EQ(GetCurStageSetSlot4(), c.expected) << c.stage;
    EXPECT_EQ(GetDrawStageSetSlot4(), c.expected) << c.stage;
  }
}

// The drawing accessor picks the read block's set, but its 110..139 test
// reads the stage number of the write block's set.
TEST_F(StageRootQueueTest, TheDrawSettingsTestTheSecondPartRangeOnTheWriteBlocksStage) {
  StageRoot root;
  StageSettings settings[kStageSetCount];
  for (int32_t i = 0; i < kStageSetCount; ++i) root.sets[i].settings = &settings[i];
  root.sets[1].state[1] = 1;
  root.stageNumber[0] = 125;
  root.stageNumber[1] = 125;
  root.stageNumber[2] = 40;
  InstallStageRoot(&root);
  ASSERT_NO_FATAL_FAILURE(BeginQueueFrame());
  struct Case {
    int32_t writeSet, readSet;
    StageSettings* expected;
  };
  const Case cases[] = {
      {1, 2, &settings[0]},  // the write block's stage is 125: set 0's settings
      {2, 1, &settings[1]},  // the write block's stage is 40: the read block's own
  };
  for (const Case& c : cases) {
    root.activeSet[write_] = c.writeSet;
    root.activeSet[read_] = c.readSet;
    EXPECT_EQ(GetDrawStageSetSlot4(), c.expected) << c.writeSet << " " << c.readSet;
  }
}

TEST_F(StageRootTest, StageNumberRangesIncludeTheirEnds) {
  StageRoot root;
  InstallStageRoot(&root);
  struct Case {
    int32_t stage;
    bool battle;      // 0..32 or 140..149
    bool noGrid;      // 110..139
  };
  const Case cases[] = {
      {0, true, false},    {32, true, false},   {33, false, false},  {109, false, false}, {110, false, true},
      {139, false, true},  {140, true, false},  {149, true, false},  {150, false, false}, {-1, false, false},
  };
  for (const Case& c : cases) {
    root.stageNumber[0] = c.stage;
    EXPECT_EQ(GetCurStageId(), c.stage);
    EXPECT_EQ(IsCurStageIdIn0To32Or140To149(), c.battle) << c.stage;
    EXPECT_EQ(IsCurStageId110To139(), c.noGrid) << c.stage;
  }
}

// The filled and drawn blocks each name their own set; both fall back to
// the default like the slot accessors, with or without a render queue.
TEST_F(StageRootQueueTest, TheFilledAndDrawnBlocksSetsAndTheFilledStageNumber) {
  StageRoot root;
  for (int32_t i = 0; i < kStageSetCount; ++i) root.stageNumber[i] = 40 + i;
  root.defaultSet = 1;
  root.activeSet[0] = 3;  // no queue: no block is read, the default holds
  EXPECT_EQ(GetFrameStageSet(&root), &root.sets[1]);
  EXPECT_EQ(GetDrawStageSet(&root), &root.sets[1]);
  EXPECT_EQ(GetFrameStageNumber(&root), 41);
  EXPECT_EQ(GetFrameStageSet(nullptr), nullptr);
  EXPECT_EQ(GetDrawStageSet(nullptr), nullptr);
  EXPECT_EQ(GetFrameStageNumber(nullptr), -1);

  ASSERT_NO_FATAL_FAILURE(BeginQueueFrame());
  root.activeSet[write_] = 2;
  root.activeSet[read_] = 0;
  EXPECT_EQ(GetFrameStageSet(&root), &root.sets[2]);
  EXPECT_EQ(GetDrawStageSet(&root), &root.sets[0]);
  EXPECT_EQ(GetFrameStageNumber(&root), 42);
  // The installed root's accessors answer the same set.
  InstallStageRoot(&root);
  EXPECT_EQ(GetCurStageId(), 42);
  EXPECT_EQ(GetCurStageSetIndex(), 2);
  // A block naming no set takes the default; a default naming none, null.
  root.activeSet[read_] = -1;
  EXPECT_EQ(GetDrawStageSet(&root), &root.sets[1]);
  root.activeSet[write_] = 9;
  root.defaultSet = 7;
  EXPECT_EQ(GetFrameStageSet(&root), nullptr);
  EXPECT_EQ(GetDrawStageSet(&root), nullptr);
  EXPECT_EQ(GetFrameStageNumber(&root), -1);
  InstallStageRoot(nullptr);
}

}  // namespace
