// The stage root's life cycle over a real archive: creating and destroying
// the root and its sets, loading a stage's layout into a set, and what a
// failed load leaves active (every test ends with the program heap as it
// began); then the selection of a frame's set and the set switches.

#include <gtest/gtest.h>

#include <algorithm>
#include <condition_variable>
#include <cstring>
#include <initializer_list>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include "engine/core/memory/dx9_system.h"
#include "engine/gfx/dx9_tex_context.h"
#include "engine/core/memory/program_heap.h"
#include "engine/core/files/byte_array_input_stream.h"
#include "engine/scene/motion_data.h"
#include "tools/data_writers/a2g_writer.h"
#include "game/data/archive/back_readers.h"
#include "game/data/state/battle_request.h"
#include "game/render/frame/render_frame_services.h"
#include "game/stage/stage_area_effects.h"
#include "game/stage/stage_draw_lists.h"
#include "game/stage/stage_environment.h"
#include "game/stage/stage_model_object.h"
#include "game/stage/stage_gimmick_events.h"
#include "game/stage/stage_gimmick_set.h"
#include "game/stage/stage_load_queue.h"
#include "game/stage/stage_layout.h"
#include "game/stage/stage_model_set.h"
#include "game/stage/stage_model_set_load.h"
#include "game/stage/stage_object_data.h"
#include "game/stage/stage_object_lod.h"
#include "game/stage/stage_object_set.h"
#include "game/stage/stage_restart.h"
#include "game/stage/stage_root.h"
#include "game/stage/stage_services.h"
#include "game/stage/stage_settings.h"
#include "game/stage/stage_shader.h"
#include "game/stage/stage_shader_set.h"
#include "game/stage/stage_swappable_model.h"
#include "game/stage/stage_terrain.h"
#include "game/stage/stage_walls.h"
#include "engine/core/memory/exclusive_safe_memory_allocator.h"
#include "game/stage/stage_wind.h"
#include "tests/game/data/archive/archive_fixture.h"
#include "tests/support/scoped_services.h"
#include "tests/support/test_allocator.h"
#include "game/stage/stage_env_tables.h"
#include "game/stage/stage_files.h"
#include "game/stage/stage_shared_settings.h"
#include "engine/gfx/dx9_graphics_device.h"
#include "game/stage/stage_terrain_resources.h"
#include "platform/testkit/window_script.h"
#include "tools/data_writers/gt1g_writer.h"
#include "tools/data_writers/lhsq_writer.h"
#include "tools/data_writers/linkdata_archive_writer.h"
#include "tools/data_writers/terrain_file_writer.h"
#include "tools/data_writers/linkdata_container_writer.h"
#include "tools/data_writers/stage_env_tables_writer.h"
#include "tools/data_writers/stage_layout_writer.h"
#include "tools/data_writers/stage_model_files_writer.h"
#include "tools/data_writers/stage_object_data_writer.h"

namespace {

// Stages whose layout files the archive holds: 150 good, 175 truncated, 3
// good, 5 good but without a settings file, 6 good with settings but
// without an object file; stage 4 has none.
constexpr int32_t kGoodStage = 150;
constexpr int32_t kTruncatedStage = 175;
constexpr int32_t kOtherStage = 3;
constexpr int32_t kMissingStage = 4;
constexpr int32_t kNoSettingsStage = 5;
constexpr int32_t kNoObjectsStage = 6;

// An object file: a container of `subFiles` sub-files, the first the object
// list (`objects`), the others empty.
std::vector<uint8_t> LifeCycleObjects(const std::vector<uint8_t>& objects, int32_t subFiles = 2) {
  datawriters::LinkDataContainerWriter file(0);
  for (int32_t i = 0; i < subFiles; ++i) file.Add(i == 0 ? objects : std::vector<uint8_t>{});
  return file.Build();
}

std::vector<uint8_t> EmptyObjectList() { return datawriters::BuildStageObjectDataFile({}); }

// A settings file whose light sets carry `mark` in the red ambient of each
// set: sub-file 0 the plain sets, variant 2's sub-file (3) the same marked
// with mark + 1, the other variants empty.
std::vector<uint8_t> LifeCycleSettings(float mark) {
  auto sets = [](float value) {
    std::vector<uint8_t> bytes(kStageLightSetFileBytes);
    for (int32_t i = 0; i < kStageFileLightSets; ++i) {
      LightParamSet set;
      LightParamSet::Init(&set);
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

// The environment tables: definition 0 of two rows, definition 1 of one,
// the damage zones marked 60, 61 and 62.
std::vector<uint8_t> LifeCycleEnvTables() {
  datawriters::StageEnvTables tables;
  tables.definitions[0] = {{7, 10.0f, 0.0f, 17, 17, 0.0f, 0.0f, 0, 3}, {8, 4.0f, 1.0f, 2, 2, 10.0f, 90.0f, 1, 5}};
  tables.definitions[1] = {{9, 1.0f, 0.0f, 17, 17, 0.0f, 0.0f, 0, 1}};
  tables.zoneMark = 60.0f;
  return datawriters::BuildStageEnvTables(tables);
}

// The shared settings: a nine-part sky, two water texture images and a
// texture image (no textures are made without the shell's texture
// service, so the stages have no ocean here).
std::vector<uint8_t> LifeCycleSharedSettings() {
  datawriters::LinkDataContainerWriter sky(0);
  for (uint32_t i = 0; i < kStageSkyParts; ++i) sky.Add({1, 2, 3, 4});
  const std::vector<uint8_t> water = datawriters::LinkDataContainerWriter(0).Add({5, 6}).Add({7, 8}).Build();
  return datawriters::LinkDataContainerWriter(0).Add(sky.Build()).Add(water).Add({9, 9, 9, 9}).Build();
}

// A texture list of two textures.
std::vector<uint8_t> LifeCycleTextureList() {
  datawriters::Gt1gWriter writer("0600");
  datawriters::Gt1gTexture texture;
  texture.log2Width = texture.log2Height = 2;
  writer.Add(texture).Add(texture);
  return writer.Build();
}

// A model set file: model data of no model lists, and an empty second
// sub-file.
std::vector<uint8_t> LifeCycleModelSetFile() {
  return datawriters::LinkDataContainerWriter(0)
      .Add(datawriters::BuildStageModelLists({}))
      .Add(std::vector<uint8_t>{})
      .Build();
}

// The stage shader file: one library per entry.
std::vector<uint8_t> LifeCycleShaders() {
  datawriters::LinkDataContainerWriter file(0);
  for (int32_t i = 0; i < kStageShaderSetEntries; ++i) file.Add(datawriters::BuildLhsq({}));
  return file.Build();
}

// A terrain file: sub-file 0 a block-compressed terrain container (two
// "TEX!" textures, the terrain, no maps, three terrain shaders).
std::vector<uint8_t> LifeCycleTerrain() {
  const std::vector<uint8_t> shader = datawriters::BuildLhsq({});
  const std::vector<uint8_t> inner = datawriters::LinkDataContainerWriter(0)
                                         .Add({'T', 'E', 'X', '!'})
                                         .Add(datawriters::BuildTerrainFile(datawriters::TerrainFile{}))
                                         .Add(std::vector<uint8_t>{})
                                         .Add(std::vector<uint8_t>{})
                                         .Add({'T', 'E', 'X', '!'})
                                         .Add(shader)
                                         .Add(shader)
                                         .Add(shader)
                                         .Build();
  return datawriters::LinkDataContainerWriter(0).Add(datawriters::BuildCompressedEntry(inner, 0x8000)).Build();
}

// An environment parameter file of no records.
std::vector<uint8_t> LifeCycleEnvParams() { return std::vector<uint8_t>(kStageEnvParamHeaderBytes, 0); }

std::vector<uint8_t> LifeCycleLayout(uint32_t cellsX, uint32_t cellsZ) {
  datawriters::StageLayoutFile file;
  file.cellsX = cellsX;
  file.cellsZ = cellsZ;
  file.cells = datawriters::OpenStageCells(cellsX * cellsZ);
  file.cells[0][5] = 0x11;
  return datawriters::BuildStageLayoutFile(file);
}

// The swappable models' container (LINKDATA file 93): six packed models
// of five sub-files, each sub-file filled with the model's number, but
// for model 3, whose sub-file does not unpack.
constexpr int32_t kSwappableModelsFile = 93;
constexpr int32_t kBrokenSwappableModel = 3;

std::vector<uint8_t> LifeCycleSwappableModels() {
  datawriters::LinkDataContainerWriter container(0);
  for (int32_t m = 0; m < kSwappableModelCount; ++m) {
    datawriters::LinkDataContainerWriter model(0);
    for (int32_t i = 0; i < 5; ++i) model.Add(std::vector<uint8_t>(16, static_cast<uint8_t>(m)));
    container.Add(m == kBrokenSwappableModel ? std::vector<uint8_t>(64, 0xEE)
                                             : datawriters::BuildCompressedEntry(model.Build(), 0x8000));
  }
  return container.Build();
}

class StageLifeCycleTest : public ArchiveFixture {
 protected:
  // Every case reads the same archive, which none adds to: its files are
  // made (the terrains and swappable models compressed) once, and each
  // case writes it into its own sandbox.
  static const datawriters::LinkDataArchiveWriter& BuiltArchive() {
    static const datawriters::LinkDataArchiveWriter built = [] {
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
      archive.AddStored(101, LifeCycleLayout(3, 2));
      archive.AddStored(241, LifeCycleSettings(30.0f));
      // The object files of stages 150 and 3.
      archive.AddStored(71635, LifeCycleObjects(EmptyObjectList()));
      archive.AddStored(518, LifeCycleObjects(EmptyObjectList()));
      // Stage 7: an object file whose second sub-file holds gimmick
      // parameters.
      archive.AddStored(102, LifeCycleLayout(3, 2));
      archive.AddStored(242, LifeCycleSettings(30.0f));
      archive.AddStored(522, datawriters::LinkDataContainerWriter(0).Add(EmptyObjectList()).Add("DMIG-params").Build());
      // The environment tables and the settings every stage shares, and
      // the environment parameter files of stages 150, 3, 6 and 7.
      archive.AddStored(kStageEnvironmentTablesFile, LifeCycleEnvTables());
      archive.AddStored(kStageSharedSettingsFile, LifeCycleSharedSettings());
      archive.AddStored(kStageShaderFile, LifeCycleShaders());
      // Stages 8 and 9: whole but for the terrain, which 8 lacks and whose
      // file 9 lists no sub-file.
      for (int32_t stage : {8, 9}) {
        archive.AddStored(StageFileId(kStageLayoutFiles, stage), LifeCycleLayout(3, 2));
        archive.AddStored(StageFileId(kStageSettingsFiles, stage), LifeCycleSettings(30.0f));
        archive.AddStored(StageFileId(kStageObjectFiles, stage), LifeCycleObjects(EmptyObjectList()));
        archive.AddStored(StageFileId(kStageEnvParamFiles, stage), LifeCycleEnvParams());
      }
      archive.AddStored(StageFileId(kStageTerrainFiles, 9), std::vector<uint8_t>(4, 0));
      // The terrain files of the stages that get past their settings.
      for (int32_t stage : {kGoodStage, kOtherStage, kNoObjectsStage, 7}) {
        archive.AddStored(StageFileId(kStageTerrainFiles, stage), LifeCycleTerrain());
      }
      for (int32_t stage : {kGoodStage, kOtherStage, kNoObjectsStage, 7}) {
        archive.AddStored(StageFileId(kStageEnvParamFiles, stage), LifeCycleEnvParams());
      }
      // Their texture lists and model set files.
      for (int32_t stage : {kGoodStage, kOtherStage, kNoObjectsStage, 7}) {
        archive.AddStored(StageFileId(kStageTextureListFiles, stage), LifeCycleTextureList());
        archive.AddStored(StageFileId(kStageModelSetFiles, stage), LifeCycleModelSetFile());
      }
      archive.AddStored(kSwappableModelsFile, LifeCycleSwappableModels());
      return archive;
    }();
    return built;
  }

  void SetUp() override {
    ArchiveFixture::SetUp();
    ASSERT_TRUE(WriteArchive(BuiltArchive()));
    ASSERT_TRUE(InitFileSystem());
    // The terrain is read on the graphics device (the recording device);
    // its "TEX!" textures are contexts of their own allocator.
    window_ = pf::testkit::MakeTestWindow("StageLifeCycle", 800, 600);
    ASSERT_TRUE(window_);
    hxgl::S_DX9_GD_CREATE_PARAM param;
    param.focusWindow = window_;
    param.reset.deviceWindow = window_;
    param.behaviorFlags = pf::gfx::kCreateHardwareVertexProcessing | pf::gfx::kCreateMultithreaded;
    hxgl::CDX9GraphicsDevice* device = hxgl::CDX9GraphicsDevice::Create(&param, nullptr);
    ASSERT_NE(device, nullptr);
    const hxgl::S_DX9_GD_DISPLAY_MODE mode{};
    ASSERT_TRUE(device->Reset(&mode, true));
    g_terrainTextures = &terrainTextures_;
    stageServices_->createFilteredTexContext = [](const void* bytes, uint32_t size) -> hxgl::CDX9TexContext* {
      if (size < 4 || std::memcmp(bytes, "TEX!", 4) != 0) return nullptr;
      return hxgl::CDX9TexContext::Create(g_terrainTextures, 1);
    };
    InstallStageRoot(nullptr);
    freeBefore_ = Heap().GetFreeBytes();
  }
  void TearDown() override {
    StageRoot::Destroy();
    EXPECT_EQ(GetStageRoot(), nullptr);
    EXPECT_EQ(Heap().GetFreeBytes(), freeBefore_);
    EXPECT_TRUE(Heap().Verify());
    EXPECT_EQ(terrainTextures_.LiveBlocks(), 0);
    while (hxgl::GetGraphicsDevice() != nullptr) hxgl::GetGraphicsDevice()->Release();
  }
  static inline TestAllocator* g_terrainTextures = nullptr;
  ScopedServices<&GetStageServices, &InstallStageServices> stageServices_;
  TestAllocator terrainTextures_;
  pf::wnd::HWnd window_;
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

// The environment reset of a prepared record gives its heap and objects
// back before clearing the references: nothing is lost to the program heap.
TEST_F(StageLifeCycleTest, TheEnvironmentResetOfAPreparedRecordGivesItsHeapBack) {
  StageSettings settings;
  const uint32_t before = Heap().GetFreeBytes();
  ASSERT_TRUE(PrepareStageSettings(&settings));
  ASSERT_LT(Heap().GetFreeBytes(), before);
  settings.fadeA = 5.0f;
  settings.requestFlags = kEnvRequestWeather;
  ResetStageSettingsEnvironment(&settings);
  EXPECT_EQ(Heap().GetFreeBytes(), before);
  EXPECT_EQ(settings.arena, nullptr);
  EXPECT_EQ(settings.time, nullptr);
  EXPECT_EQ(settings.views[0].location, nullptr);
  EXPECT_EQ(settings.fadeA, 0.0f);
  EXPECT_EQ(settings.requestFlags, 0u);
  ASSERT_TRUE(PrepareStageSettings(&settings));
  ReleaseStageSettings(&settings);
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

// The next stage starts from a settled environment: no hand-over, nothing
// pending, no snow cover or wet fade part-way in, and none of the last
// stage's light sets.
TEST_F(StageLifeCycleTest, TheNextStageStartsWithoutTheLastOnesPhaseRequestsFadesOrSets) {
  StageSettings settings;
  ASSERT_TRUE(PrepareStageSettings(&settings));
  settings.phase = 2;
  settings.requestFlags = kEnvRequestTime | kEnvRequestSysDmgZone;
  settings.fadeA = 6.0f;
  settings.fadeB = 2.0f;
  settings.paramSets[30].ambient[1] = 7.0f;
  ReleaseStageSettings(&settings);
  EXPECT_EQ(settings.fadeA, 0.0f) << "released";
  ASSERT_TRUE(PrepareStageSettings(&settings));
  EXPECT_EQ(settings.phase, 0);
  EXPECT_EQ(settings.requestFlags, 0u);
  EXPECT_EQ(settings.fadeA, 0.0f);
  EXPECT_EQ(settings.fadeB, 0.0f);
  LightParamSet fresh;
  LightParamSet::Init(&fresh);
  EXPECT_EQ(settings.paramSets[30].ambient[1], fresh.ambient[1]);
  // Prepared again over a live record: the same.
  settings.fadeA = 4.0f;
  ASSERT_TRUE(PrepareStageSettings(&settings));
  EXPECT_EQ(settings.fadeA, 0.0f);
  ReleaseStageSettings(&settings);
}

TEST_F(StageLifeCycleTest, DestroyingSettingsGivesTheRecordAndItsHeapBack) {
  // Prepared, prepared twice, and never prepared: each leaves the program
  // heap as it found it.
  for (int32_t prepares : {1, 2, 0}) {
    SCOPED_TRACE(prepares);
    StageSettings* settings = NewOnProgramHeap<StageSettings>();
    ASSERT_NE(settings, nullptr);
    for (int32_t i = 0; i < prepares; ++i) ASSERT_TRUE(PrepareStageSettings(settings));
    DestroyStageSettings(settings);
    EXPECT_EQ(Heap().GetFreeBytes(), freeBefore_);
  }
  DestroyStageSettings(nullptr);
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
  // Set 1 takes its arenas at a load (the object set's by the kind of
  // stage, 4 being a battle stage and 175 not); failing the same load again
  // holds no more than the first time.
  for (int32_t stage : {kTruncatedStage, kMissingStage}) {
    SCOPED_TRACE(stage);
    EXPECT_FALSE(root->LoadSet(stage, 1));
    const uint32_t freeAfterFailure = Heap().GetFreeBytes();
    EXPECT_FALSE(root->LoadSet(stage, 1));
    EXPECT_EQ(GetCurStageSetIndex(), 1);
    EXPECT_EQ(GetCurStageId(), stage);
    EXPECT_EQ(GetCurStageSetSlot0(), root->sets[1].layout);
    EXPECT_EQ(root->sets[1].state[kStageSetLoadedByte], 0);
    // The set holds its prepared arena and nothing of the file.
    const StageLayout* layout = root->sets[1].layout;
    EXPECT_EQ(layout->cells, nullptr);
    EXPECT_EQ(GetStageLayoutCellsX(layout), 0u);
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
  EXPECT_TRUE(FinishStageSetResources(root, 0));
  EXPECT_FALSE(root->LoadSet(kTruncatedStage, 0));
  EXPECT_EQ(Heap().GetFreeBytes(), freeAfterGood);
  EXPECT_EQ(root->sets[0].state[kStageSetLoadedByte], 1);
  // The kept flag does not make the failed load's records finishable.
  EXPECT_FALSE(FinishStageSetResources(root, 0));
  ASSERT_TRUE(root->LoadSet(kGoodStage, 0));
  EXPECT_TRUE(FinishStageSetResources(root, 0)) << "a load that succeeds again is finished";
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

// What the set asks of the gimmick library, counted.
struct GimmickCalls {
  int32_t releases = 0;
  const StageGimmickSet* releasedSet = nullptr;
  const hxgl::IMemoryAllocator* releasedFrom = nullptr;
  int32_t restores = 0;
  uint32_t flags = 0;
};
GimmickCalls g_gimmickCalls;

using ScopedStageServices = ScopedServices<&GetStageServices, &InstallStageServices>;

void CountGimmickCalls(ScopedStageServices& services) {
  g_gimmickCalls = GimmickCalls{};
  services->releaseGimmickSet = [](StageGimmickSet* set, hxgl::IMemoryAllocator* allocator) {
    ++g_gimmickCalls.releases;
    g_gimmickCalls.releasedSet = set;
    g_gimmickCalls.releasedFrom = allocator;
  };
  services->restoreSavedGimmicks = [](StageGimmickSet*) { ++g_gimmickCalls.restores; };
  services->gameModeFlags = [] { return g_gimmickCalls.flags; };
}

TEST_F(StageLifeCycleTest, ASetBuildsItsTerrainObjectAndGimmickRecordsAndGivesThemBack) {
  hxgl::IMemoryAllocator* systemAllocator = hxgl::GetGlobalSystem()->GetAllocator();
  const uint32_t systemUsed = systemAllocator->GetUsedSize();
  StageRoot::Create(2);
  StageRoot* root = GetStageRoot();
  ASSERT_NE(root, nullptr);
  for (int32_t i = 0; i < 2; ++i) {
    const StageSet& set = root->sets[i];
    ASSERT_NE(set.terrain, nullptr);
    EXPECT_EQ(set.terrain->farValue, 40000.0f);
    EXPECT_EQ(set.terrain->physicsBody, -1);
    ASSERT_NE(set.objectSet, nullptr);
    EXPECT_EQ(set.objectSet->arena, nullptr) << "the heap is made by a load";
    ASSERT_NE(set.gimmickSet, nullptr);
    EXPECT_EQ(set.gimmickSet->placedCount, 0);
  }
  EXPECT_EQ(root->sets[2].objectSet, nullptr);
  EXPECT_EQ(root->sets[2].gimmickSet, nullptr);
  // Without a stage the accessors answer the active set's records once a
  // set is active.
  ASSERT_TRUE(root->LoadSet(kGoodStage, 0));
  EXPECT_EQ(GetCurStageSetSlot1(), root->sets[0].terrain);
  EXPECT_EQ(GetCurStageSetSlot6(), root->sets[0].objectSet);
  EXPECT_EQ(GetCurStageSetSlot7(), root->sets[0].gimmickSet);
  // The settings and the timed objects take locks of their own from the
  // engine system object, and give them back.
  EXPECT_NE(root->sets[0].settings->envLock, nullptr);
  EXPECT_NE(root->sets[0].objectSet->timedSlots->lock, nullptr);
  // The object set comes with its model and cloth object pools, and the
  // load made its draw lists from its heap.
  StageObjectSet* objects = root->sets[0].objectSet;
  ASSERT_NE(objects->modelObjects, nullptr);
  EXPECT_NE(objects->modelObjects->models, nullptr);
  EXPECT_NE(objects->modelObjects->cloths, nullptr);
  ASSERT_NE(objects->drawLists, nullptr);
  EXPECT_NE(objects->drawLists->scratch, nullptr);
  // A second load of the set makes them afresh on the new heap.
  ASSERT_TRUE(root->LoadSet(kOtherStage, 0));
  EXPECT_NE(objects->modelObjects, nullptr);
  EXPECT_NE(objects->drawLists, nullptr);
  ReleaseStageObjectSet(objects);
  EXPECT_EQ(objects->modelObjects, nullptr);
  EXPECT_EQ(objects->drawLists, nullptr);
  StageRoot::Destroy();
  EXPECT_EQ(systemAllocator->GetUsedSize(), systemUsed);
}

TEST_F(StageLifeCycleTest, TheTerrainIsPreparedOnItsOwnHeapAndReturnsToItsBuiltState) {
  StageRoot::Create(1);
  StageRoot* root = GetStageRoot();
  ASSERT_NE(root, nullptr);
  ASSERT_TRUE(root->LoadSet(kGoodStage, 0));
  StageTerrain* terrain = root->sets[0].terrain;
  ASSERT_NE(terrain->arena, nullptr);
  ASSERT_NE(terrain->heap, nullptr);
  EXPECT_EQ(terrain->allocator, terrain->heap);
  EXPECT_NE(terrain->resourceLock, nullptr);
  EXPECT_EQ(terrain->heap->GetLock(), terrain->resourceLock) << "the allocator is bound to the terrain's lock";
  // The load read the stage's terrain file into the record: the terrain,
  // its two textures and its three blend-map shaders, none registered.
  ASSERT_NE(terrain->terrain, nullptr);
  EXPECT_NE(terrain->textureA, nullptr);
  EXPECT_NE(terrain->textureB, nullptr);
  EXPECT_EQ(terrainTextures_.LiveBlocks(), 2);
  ASSERT_NE(terrain->shaders, nullptr);
  for (int32_t i = 0; i < kStageTerrainShaderCount; ++i) {
    EXPECT_NE(terrain->shaders[i].shader, nullptr);
    EXPECT_EQ(terrain->shaders[i].kind, kStageShaderKindTerrain);
    EXPECT_EQ(terrain->shaders[i].slot, -1);
    EXPECT_EQ(terrain->shaders[i].shaderIndex, kShaderSlotFreeIndex);
  }
  // Loading the set again reads the terrain afresh over the last one.
  ASSERT_TRUE(root->LoadSet(kGoodStage, 0));
  EXPECT_NE(terrain->terrain, nullptr);
  EXPECT_EQ(terrainTextures_.LiveBlocks(), 2);
  ASSERT_TRUE(PrepareStageTerrain(terrain));
  EXPECT_EQ(terrain->terrain, nullptr) << "preparing drops what the load read";
  EXPECT_EQ(terrainTextures_.LiveBlocks(), 0);
  for (int32_t i = 0; i < kStageTerrainShaderCount; ++i) {
    EXPECT_EQ(terrain->shaders[i].shader, nullptr);
    EXPECT_EQ(terrain->shaders[i].kind, -1);
  }
  const uint32_t freeOnce = Heap().GetFreeBytes();
  ASSERT_TRUE(PrepareStageTerrain(terrain));
  EXPECT_EQ(Heap().GetFreeBytes(), freeOnce) << "preparing twice holds what preparing once does";
  terrain->physicsBody = 12;
  ReleaseStageTerrain(terrain);
  EXPECT_EQ(terrain->arena, nullptr);
  EXPECT_EQ(terrain->heap, nullptr);
  EXPECT_EQ(terrain->allocator, nullptr);
  EXPECT_EQ(terrain->resourceLock, nullptr);
  EXPECT_EQ(terrain->shaders, nullptr);
  EXPECT_EQ(terrain->physicsBody, -1);
  EXPECT_EQ(terrain->farValue, kStageTerrainFarValue);
  ReleaseStageTerrain(terrain);  // nothing left to release
  StageTerrain unprepared;
  ReleaseStageTerrain(&unprepared);
  EXPECT_EQ(unprepared.farValue, 0.0f) << "a record that was never prepared is left alone";
  StageShader empty;
  EmptyStageShader(&empty);
  EmptyStageShader(nullptr);
  EXPECT_EQ(empty.shaderIndex, kShaderSlotFreeIndex);
}

TEST_F(StageLifeCycleTest, TheObjectSetsHeapIsSizedByTheKindOfStage) {
  StageRoot::Create(1);
  StageRoot* root = GetStageRoot();
  ASSERT_NE(root, nullptr);
  const struct {
    int32_t stage;
    uint32_t heap;
    uint32_t block;  // what the program heap gives up for it
  } cases[] = {{kOtherStage, kStageObjectHeapBytesLarge, 4608032}, {kGoodStage, kStageObjectHeapBytes, 1536032}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.stage);
    ASSERT_TRUE(root->LoadSet(c.stage, 0));
    StageObjectSet* objects = root->sets[0].objectSet;
    ASSERT_NE(objects->arena, nullptr);
    EXPECT_EQ(objects->heap.GetArenaBytes(), c.heap);
    EXPECT_EQ(objects->allocator, &objects->heap);
    ASSERT_NE(objects->objectData, nullptr);
    ASSERT_NE(objects->areaIndex, nullptr);
    ASSERT_NE(objects->timedSlots, nullptr);
    EXPECT_GT(objects->timedSlots->slots[0].handle, kStageTimedHandleLimit) << "every timed slot free";
    EXPECT_EQ(objects->lodTimer, -1.0f);
    EXPECT_EQ(objects->groupCount, 0) << "the object list names no group";
    // The block holds the heap and 32 bytes for rounding its start to 16.
    ReleaseStageObjectSet(objects);
    const uint32_t freeReleased = Heap().GetFreeBytes();
    ASSERT_TRUE(PrepareStageObjectSet(objects));
    EXPECT_EQ(freeReleased - Heap().GetFreeBytes(), c.block);
  }
  // Preparing twice holds no more than preparing once.
  const uint32_t freeOnce = Heap().GetFreeBytes();
  ASSERT_TRUE(PrepareStageObjectSet(root->sets[0].objectSet));
  EXPECT_EQ(Heap().GetFreeBytes(), freeOnce);
  // A set that was never prepared releases nothing.
  StageObjectSet unprepared;
  ReleaseStageObjectSet(&unprepared);
  EXPECT_EQ(Heap().GetFreeBytes(), freeOnce);
}

TEST_F(StageLifeCycleTest, ABattleStagesObjectSetCarriesTheExtraEntryTableForItsLifetime) {
  StageRoot::Create(1);
  StageRoot* root = GetStageRoot();
  ASSERT_NE(root, nullptr);
  ASSERT_TRUE(root->LoadSet(kGoodStage, 0));
  EXPECT_EQ(root->sets[0].objectSet->extraEntries, nullptr) << "only a battle stage numbers extra entries";

  ASSERT_TRUE(root->LoadSet(kOtherStage, 0));
  StageObjectSet* objects = root->sets[0].objectSet;
  ASSERT_NE(objects->extraEntries, nullptr);
  for (int32_t i : {0, kStageExtraEntryCount - 1}) {
    const StageObjectEntry& extra = objects->extraEntries[i];
    EXPECT_EQ(extra.displayIndex, -1) << i;
    EXPECT_EQ(extra.clothObject, -1) << i;
    EXPECT_EQ(extra.definition, nullptr) << i;
  }
  // Reached through the numbers after the loaded entries, and no further.
  StageObjectEntry loaded[3];
  StageObjectEntry* const ownEntries = objects->entries;
  const int32_t ownCount = objects->entryCount;
  const int32_t ownBase = objects->extraEntryBase;
  objects->entries = loaded;
  objects->entryCount = 3;
  objects->extraEntryBase = 3;
  EXPECT_EQ(GetObjectEntry(objects, 2), &loaded[2]);
  EXPECT_EQ(GetObjectEntry(objects, 3), &objects->extraEntries[0]);
  EXPECT_EQ(GetObjectEntry(objects, 3 + kStageExtraEntryCount - 1), &objects->extraEntries[kStageExtraEntryCount - 1]);
  EXPECT_EQ(GetObjectEntry(objects, 3 + kStageExtraEntryCount), nullptr);
  EXPECT_EQ(GetObjectEntry(objects, -1), nullptr);
  objects->entries = ownEntries;
  objects->entryCount = ownCount;
  objects->extraEntryBase = ownBase;

  // The table goes with the block, once: preparing again holds no more.
  const uint32_t freeOnce = Heap().GetFreeBytes();
  ASSERT_TRUE(PrepareStageObjectSet(objects));
  EXPECT_EQ(Heap().GetFreeBytes(), freeOnce);
  ASSERT_NE(objects->extraEntries, nullptr);
  ReleaseStageObjectSet(objects);
  EXPECT_EQ(objects->extraEntries, nullptr);
  ReleaseStageObjectSet(objects);
}

TEST_F(StageLifeCycleTest, TheLastStagesGimmicksAreReleasedFromTheObjectHeapTheyCameFrom) {
  ScopedStageServices services;
  CountGimmickCalls(services);
  StageRoot::Create(1);
  StageRoot* root = GetStageRoot();
  ASSERT_NE(root, nullptr);
  ASSERT_TRUE(root->LoadSet(kGoodStage, 0));
  // The first load found nothing to release but asked all the same, with
  // no heap yet.
  EXPECT_EQ(g_gimmickCalls.releases, 1);
  EXPECT_EQ(g_gimmickCalls.releasedFrom, nullptr);
  const StageObjectSet* objects = root->sets[0].objectSet;
  ASSERT_TRUE(root->LoadSet(kOtherStage, 0));
  EXPECT_EQ(g_gimmickCalls.releases, 2);
  EXPECT_EQ(g_gimmickCalls.releasedSet, root->sets[0].gimmickSet);
  EXPECT_EQ(g_gimmickCalls.releasedFrom, &objects->heap) << "while the heap still existed";
  EXPECT_EQ(g_gimmickCalls.restores, 0) << "a battle not resumed keeps its gimmicks' starting states";
  g_gimmickCalls.flags = 0x20000;
  ASSERT_TRUE(root->LoadSet(kGoodStage, 0));
  EXPECT_EQ(g_gimmickCalls.restores, 1) << "a resumed battle restores its saved gimmick states";
  StageRoot::Destroy();
  EXPECT_EQ(g_gimmickCalls.releases, 4);
}

TEST_F(StageLifeCycleTest, AStageWithoutAnObjectFileDoesNotLoad) {
  ScopedStageServices services;
  CountGimmickCalls(services);
  g_gimmickCalls.flags = 0x20000;
  StageRoot::Create(1);
  StageRoot* root = GetStageRoot();
  ASSERT_NE(root, nullptr);
  EXPECT_FALSE(root->LoadSet(kNoObjectsStage, 0));
  EXPECT_EQ(root->sets[0].state[kStageSetLoadedByte], 0);
  EXPECT_EQ(GetCurStageId(), kNoObjectsStage);
  EXPECT_EQ(g_gimmickCalls.restores, 0) << "a failed load restores nothing";
}

TEST_F(StageLifeCycleTest, TheObjectFileMustHoldExactlyTheObjectAndGimmickLists) {
  StageObjectSet set;
  ASSERT_TRUE(PrepareStageObjectSet(&set));
  datawriters::StageObjectDataFile named;
  named.groups.resize(2);
  datawriters::StageObjectDataFile badMagic;
  badMagic.magic = 0x12345678u;
  const std::vector<uint8_t> list = EmptyObjectList();
  const std::vector<uint8_t> cut(list.begin(), list.begin() + 10);
  const uint8_t notAContainer[4] = {0xFF, 0xFF, 0xFF, 0xFF};
  struct Case {
    const char* name;
    std::vector<uint8_t> image;
    bool loads;
  };
  const Case cases[] = {
      {"the two lists", LifeCycleObjects(list), true},
      {"groups whose records are not read yet", LifeCycleObjects(datawriters::BuildStageObjectDataFile(named)), true},
      {"one sub-file", LifeCycleObjects(list, 1), false},
      {"three sub-files", LifeCycleObjects(list, 3), false},
      {"a wrong object list", LifeCycleObjects(datawriters::BuildStageObjectDataFile(badMagic)), false},
      {"a cut object list", LifeCycleObjects(cut), false},
      {"an empty object list", LifeCycleObjects({}), false},
      {"not a container", std::vector<uint8_t>(std::begin(notAContainer), std::end(notAContainer)), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    set.distances[1] = 0.0f;
    EXPECT_EQ(LoadStageObjectSetImage(&set, c.image.data(), static_cast<uint32_t>(c.image.size())), c.loads);
    EXPECT_EQ(set.groups, nullptr);
    EXPECT_EQ(set.groupCount, 0);
    EXPECT_EQ(set.distances[1], 5000.0f) << "the distances are reset first";
  }
  EXPECT_FALSE(LoadStageObjectSetImage(&set, nullptr, 0));
  EXPECT_FALSE(LoadStageObjectSetImage(nullptr, cases[0].image.data(), 8));
  ReleaseStageObjectSet(&set);
  EXPECT_EQ(set.arena, nullptr);
  EXPECT_EQ(Heap().GetFreeBytes(), freeBefore_);
}

// The model set step reads the stage's texture list and model set file and
// makes the texture pool on the fixture's graphics device.
TEST_F(StageLifeCycleTest, TheModelSetStepReadsTheTextureListAndTheModelData) {
  StageRoot::Create(1);
  StageRoot* root = GetStageRoot();
  ASSERT_NE(root, nullptr);
  ASSERT_TRUE(root->LoadSet(kGoodStage, 0));
  StageModelSet* models = root->sets[0].modelSet;
  EXPECT_EQ(models->modelCount, 0);
  EXPECT_NE(models->texturePool.slots, nullptr);
  EXPECT_TRUE(LoadStageModelSet(models, kGoodStage));
  EXPECT_FALSE(LoadStageModelSet(models, kMissingStage)) << "no texture list";
  EXPECT_FALSE(LoadStageModelData(models, kMissingStage)) << "no model set file";
}

TestAllocator* g_worldContexts = nullptr;

TEST_F(StageLifeCycleTest, TheWorldsReleaseEmptiesTheLoadedSetsButKeepsThemBuilt) {
  ScopedStageServices services;
  CountGimmickCalls(services);
  // The shared settings' textures are real contexts here, so their release
  // shows.
  TestAllocator contexts;
  g_worldContexts = &contexts;
  services->createFilteredTexContext = [](const void*, uint32_t) { return hxgl::CDX9TexContext::Create(g_worldContexts, 1); };
  StageRoot::Create(2);
  StageRoot* root = GetStageRoot();
  ASSERT_NE(root, nullptr);
  ASSERT_TRUE(root->LoadSet(kGoodStage, 0));
  ASSERT_NE(root->sets[0].settings->waterPair, nullptr);
  ASSERT_NE(root->sets[0].settings->textureContext, nullptr);
  ASSERT_NE(root->sets[0].modelSet->textureContext, nullptr);
  EXPECT_EQ(contexts.LiveBlocks(), 6)
      << "two water textures, the shared texture context, the texture list's and the terrain's two";
  const int32_t releasesAfterLoad = g_gimmickCalls.releases;
  ReleaseStageWorld();
  EXPECT_EQ(g_gimmickCalls.releases, releasesAfterLoad + 1) << "only the loaded set's gimmicks";
  EXPECT_EQ(root->sets[0].state[kStageSetBuiltByte], 1);
  EXPECT_EQ(root->stageNumber[0], kGoodStage);
  EXPECT_EQ(root->sets[0].layout->cells, nullptr);
  EXPECT_EQ(GetStageLayoutCellsX(root->sets[0].layout), 0u);
  EXPECT_EQ(root->sets[0].modelSet->arena, nullptr) << "the model set's heap went back";
  EXPECT_EQ(root->sets[0].terrain->physicsBody, -1);
  EXPECT_EQ(root->sets[0].settings->waterPair, nullptr) << "the ocean's textures went back";
  EXPECT_EQ(root->sets[0].settings->textureContext, nullptr);
  EXPECT_EQ(contexts.LiveBlocks(), 0);
  // The set loads again as before.
  ASSERT_TRUE(root->LoadSet(kGoodStage, 0));
  EXPECT_EQ(GetStageLayoutCellsX(root->sets[0].layout), 6u);
  InstallStageRoot(nullptr);
  ReleaseStageWorld();  // nothing without a root
  InstallStageRoot(root);
  StageRoot::Destroy();
  EXPECT_EQ(contexts.LiveBlocks(), 0) << "the second load's textures went with the stage";
  g_worldContexts = nullptr;
}

// The area effects' fake effect objects: how many run and how many were
// started and stopped.
struct AreaEffectCalls {
  int32_t started = 0;
  int32_t stopped = 0;
  int32_t running = 0;
};
AreaEffectCalls g_areaCalls;

// Effect objects that start and stop, and one player 2,000 from the
// effects' centre, so the table's sub-effects are seen and run.
void RunAreaEffects(ScopedStageServices& services) {
  g_areaCalls = AreaEffectCalls{};
  services->startEffectObject = [](int32_t, const float*, bool) {
    ++g_areaCalls.running;
    return g_areaCalls.started++;
  };
  services->effectObjectExists = [](int32_t) { return g_areaCalls.running > 0; };
  services->stopEffectObject = [](int32_t) {
    ++g_areaCalls.stopped;
    --g_areaCalls.running;
  };
  services->playerActorPosition = [](int32_t, float out[4]) {
    const float player[4] = {5000.0f, 0.0f, 7000.0f, 1.0f};
    std::copy(std::begin(player), std::end(player), out);
    return true;
  };
}

// An entry that the frame step runs (without a render queue the write
// block is 0, so entries 0, 3, 6, ...), spawning from a one-row definition.
int32_t PlaceSteppedAreaEffect(StageAreaEffectTable* table) {
  StageAreaEffectDefinition& definition = table->definitions[0];
  definition.rows[0] = {7, 10.0f, 0.0f, 17, 17, 0.0f, 0.0f, 0, 1};
  definition.rowCount = 1;
  definition.weightSum = 1;
  table->last = 2;
  const hxgl::S_VECTOR4 centre{5000.0f, 0.0f, 5000.0f, 1.0f};
  return PlaceAreaEffect(table, &centre);
}

TEST_F(StageLifeCycleTest, TheAreaEffectsAreMadeWithTheStageSteppedLastAndStoppedWithIt) {
  ScopedStageServices services;
  RunAreaEffects(services);
  EXPECT_EQ(GetStageAreaEffects(), nullptr);
  StageRoot::Create(1);
  StageAreaEffectTable* table = GetStageAreaEffects();
  ASSERT_NE(table, nullptr);
  for (const StageAreaEffectEntry& entry : table->entries) EXPECT_EQ(entry.definition, nullptr);
  ASSERT_EQ(PlaceSteppedAreaEffect(table), 3);

  // The stage's first step runs the entry's eight sub-effects.
  StageRoot::Update(0.1f);
  EXPECT_EQ(g_areaCalls.running, kAreaSubEffectSlots);
  EXPECT_FLOAT_EQ(table->entries[3].slots[0].duration, 10.0f);

  // A second Create keeps the table but stops what ran in it.
  StageRoot::Create(1);
  EXPECT_EQ(GetStageAreaEffects(), table);
  EXPECT_EQ(table->entries[3].definition, nullptr);
  EXPECT_EQ(g_areaCalls.running, 0);

  // Destroy stops the running effects and frees the table (the fixture
  // checks the heap).
  ASSERT_EQ(PlaceSteppedAreaEffect(table), 3);
  StageRoot::Update(0.1f);
  ASSERT_EQ(g_areaCalls.running, kAreaSubEffectSlots);
  StageRoot::Destroy();
  EXPECT_EQ(GetStageAreaEffects(), nullptr);
  EXPECT_EQ(g_areaCalls.running, 0);
  StageRoot::Update(0.1f);  // no stage, no table: nothing
}

TEST_F(StageLifeCycleTest, TheWorldsReleaseStopsTheAreaEffectsAndEmptiesTheirDefinitions) {
  ScopedStageServices services;
  RunAreaEffects(services);
  StageRoot::Create(1);
  StageAreaEffectTable* table = GetStageAreaEffects();
  ASSERT_NE(table, nullptr);
  ASSERT_EQ(PlaceSteppedAreaEffect(table), 3);
  StageRoot::Update(0.1f);
  ASSERT_EQ(g_areaCalls.running, kAreaSubEffectSlots);
  ReleaseStageWorld();
  EXPECT_EQ(g_areaCalls.running, 0);
  EXPECT_EQ(table->entries[3].definition, nullptr);
  EXPECT_EQ(table->definitions[0].rowCount, 0);
  EXPECT_EQ(table->definitions[0].weightSum, 0u);
  // An effect placed before the next stage's tables are read spawns
  // nothing.
  const hxgl::S_VECTOR4 centre{5000.0f, 0.0f, 5000.0f, 1.0f};
  table->last = 2;
  ASSERT_EQ(PlaceAreaEffect(table, &centre), 3);
  StageRoot::Update(0.1f);
  EXPECT_EQ(g_areaCalls.started, kAreaSubEffectSlots);
}

TEST_F(StageLifeCycleTest, ALoadFillsTheAreaEffectDefinitionsAndTheDamageZoneSets) {
  ScopedStageServices services;
  RunAreaEffects(services);
  StageRoot::Create(1);
  StageAreaEffectTable* table = GetStageAreaEffects();
  ASSERT_NE(table, nullptr);
  ASSERT_EQ(PlaceSteppedAreaEffect(table), 3);
  StageRoot::Update(0.1f);
  ASSERT_EQ(g_areaCalls.running, kAreaSubEffectSlots);
  StageRoot* root = GetStageRoot();
  ASSERT_TRUE(root->LoadSet(kGoodStage, 0));
  EXPECT_EQ(g_areaCalls.running, 0) << "what ran before the load is stopped";
  EXPECT_EQ(table->entries[3].definition, nullptr);
  EXPECT_EQ(table->definitions[0].rowCount, 2);
  EXPECT_EQ(table->definitions[0].weightSum, 8u);
  EXPECT_EQ(table->definitions[0].rows[1].effectId, 8);
  EXPECT_EQ(table->definitions[1].rows[0].effectId, 9);
  const StageSettings* settings = root->sets[0].settings;
  EXPECT_FLOAT_EQ(settings->paramSets[29].hdr[8], 60.0f);
  EXPECT_FLOAT_EQ(settings->paramSets[31].hdr[8], 62.0f);
  // A place the battle asks for now spawns from the file's definition
  // (inside the loaded 3,000 x 2,500 stage, 1,500 from the player).
  services->playerActorPosition = [](int32_t, float out[4]) {
    const float player[4] = {2500.0f, 0.0f, 1000.0f, 1.0f};
    std::copy(std::begin(player), std::end(player), out);
    return true;
  };
  table->last = 2;
  const hxgl::S_VECTOR4 centre{1000.0f, 0.0f, 1000.0f, 1.0f};
  ASSERT_EQ(PlaceAreaEffect(table, &centre), 3);
  StageRoot::Update(0.1f);
  EXPECT_EQ(g_areaCalls.running, kAreaSubEffectSlots);
}

// What the gimmick parameter loader was handed.
struct GimmickParamCall {
  int32_t calls = 0;
  StageGimmickSet* set = nullptr;
  uint32_t size = 0;
  hxgl::IMemoryAllocator* allocator = nullptr;
  bool answer = true;
};
GimmickParamCall g_paramCall;

TEST_F(StageLifeCycleTest, TheObjectFilesSecondSubFileGoesToTheGimmickParameterLoader) {
  ScopedStageServices services;
  g_paramCall = GimmickParamCall{};
  services->loadGimmickParams = [](StageGimmickSet* set, const uint8_t* bytes, uint32_t size,
                                   hxgl::IMemoryAllocator* allocator) {
    ++g_paramCall.calls;
    g_paramCall.set = set;
    g_paramCall.size = bytes != nullptr && bytes[0] == 'D' ? size : 0;
    g_paramCall.allocator = allocator;
    return g_paramCall.answer;
  };
  StageRoot::Create(2);
  StageRoot* root = GetStageRoot();
  ASSERT_TRUE(root->LoadSet(kGoodStage, 0));
  EXPECT_EQ(g_paramCall.calls, 0) << "an empty sub-file: no parameter file";
  ASSERT_TRUE(root->LoadSet(7, 1));
  EXPECT_EQ(g_paramCall.calls, 1);
  EXPECT_EQ(g_paramCall.set, root->sets[1].gimmickSet) << "the gimmick set of the set being loaded";
  EXPECT_EQ(g_paramCall.size, 11u);
  EXPECT_EQ(g_paramCall.allocator, root->sets[1].objectSet->allocator);
  g_paramCall.answer = false;
  EXPECT_FALSE(root->LoadSet(7, 1)) << "a refused parameter file fails the load";
  EXPECT_EQ(root->sets[1].state[kStageSetLoadedByte], 1) << "the loaded flag keeps the last answer";
}

int32_t g_restarts = 0;

TEST_F(StageLifeCycleTest, ARestartResetsEveryLoadedObjectSetAndEmptiesTheAreaEffects) {
  ScopedStageServices services;
  RunAreaEffects(services);
  g_restarts = 0;
  services->restartGimmicks = [] { ++g_restarts; };
  StageRoot::Create(3);
  StageRoot* root = GetStageRoot();
  ASSERT_TRUE(root->LoadSet(kGoodStage, 0));
  ASSERT_TRUE(root->LoadSet(kOtherStage, 1));
  // An effect inside the active 3,000 x 2,500 stage (set 1's), 1,500
  // from the player, spawning from the loaded definition.
  services->playerActorPosition = [](int32_t, float out[4]) {
    const float player[4] = {2500.0f, 0.0f, 1000.0f, 1.0f};
    std::copy(std::begin(player), std::end(player), out);
    return true;
  };
  ASSERT_TRUE(root->LoadSet(kGoodStage, 1));
  StageAreaEffectTable* table = GetStageAreaEffects();
  table->last = 2;
  const hxgl::S_VECTOR4 centre{1000.0f, 0.0f, 1000.0f, 1.0f};
  ASSERT_EQ(PlaceAreaEffect(table, &centre), 3);
  StageRoot::Update(0.1f);
  ASSERT_EQ(g_areaCalls.running, kAreaSubEffectSlots);
  for (int32_t i = 0; i < 3; ++i) root->sets[i].objectSet->lodTimer = 5.0f;
  RestartStage();
  EXPECT_EQ(g_restarts, 2) << "sets 0 and 1 hold stages; set 2 none";
  EXPECT_FLOAT_EQ(root->sets[0].objectSet->lodTimer, 1.0f) << "the pass ran at once";
  EXPECT_FLOAT_EQ(root->sets[1].objectSet->lodTimer, 1.0f);
  EXPECT_FLOAT_EQ(root->sets[2].objectSet->lodTimer, 5.0f);
  EXPECT_EQ(g_areaCalls.running, 0);
  EXPECT_EQ(table->entries[3].definition, nullptr);
  EXPECT_EQ(table->definitions[0].rowCount, 2) << "the stage's tables stay loaded";
  root->sets[0].objectSet->lodTimer = 0.0f;
  root->sets[1].objectSet->lodTimer = 0.5f;
  UpdateStageObjectSetsLevelOfDetail();
  EXPECT_FLOAT_EQ(root->sets[0].objectSet->lodTimer, 1.0f);
  EXPECT_FLOAT_EQ(root->sets[1].objectSet->lodTimer, 0.5f) << "its timer has not run out";
  ResetStageObjectSets();
  EXPECT_EQ(g_restarts, 4);
  InstallStageRoot(nullptr);
  RestartStage();  // nothing without a root
  EXPECT_EQ(g_restarts, 4);
  InstallStageRoot(root);
}

TEST_F(StageLifeCycleTest, TheDefaultsAreSetAgainOnEveryLoadedObjectSet) {
  ScopedStageServices services;
  StageRoot::Create(3);
  StageRoot* root = GetStageRoot();
  ASSERT_TRUE(root->LoadSet(kGoodStage, 0));
  ASSERT_TRUE(root->LoadSet(kOtherStage, 1));
  for (int32_t i = 0; i < 3; ++i) root->sets[i].objectSet->distances[5] = 1.0f;
  EXPECT_TRUE(ResetObjectSetsDefaults());
  EXPECT_FLOAT_EQ(root->sets[0].objectSet->distances[5], 20000.0f);
  EXPECT_FLOAT_EQ(root->sets[1].objectSet->distances[5], 20000.0f);
  EXPECT_FLOAT_EQ(root->sets[2].objectSet->distances[5], 1.0f) << "set 2 holds no stage";
  StageObjectSet* kept = root->sets[1].objectSet;
  root->sets[1].objectSet = nullptr;
  root->sets[0].objectSet->distances[5] = 1.0f;
  EXPECT_FALSE(ResetObjectSetsDefaults()) << "a loaded set without its object set";
  EXPECT_FLOAT_EQ(root->sets[0].objectSet->distances[5], 20000.0f) << "the others are still set";
  root->sets[1].objectSet = kept;
  InstallStageRoot(nullptr);
  EXPECT_TRUE(ResetObjectSetsDefaults()) << "nothing to set without a root";
  InstallStageRoot(root);
}

TEST_F(StageLifeCycleTest, CreateMakesTheJobQueueAndDestroyFreesIt) {
  StageRoot::Create(1);
  StageLoadQueue* queue = GetStageLoadQueue();
  ASSERT_NE(queue, nullptr);
  EXPECT_NE(SubmitStageLoadRequest(1), kStageJobNone);
  queue->current.handle = 4;
  StageRoot::Create(1);
  EXPECT_EQ(GetStageLoadQueue(), queue) << "kept";
  EXPECT_EQ(queue->current.handle, kStageJobNone) << "its current job cleared";
  EXPECT_TRUE(IsStageLoadRequestQueued(0));
  StageRoot::Destroy();
  EXPECT_EQ(GetStageLoadQueue(), nullptr);
}

uint32_t g_lifeCycleScreenFlags = 0;

void NoLoadStep(int32_t, int32_t) {}

// The stage's first step of a frame runs its load queue: a due request
// goes to background reader 0 (on a preview screen too), a paused screen
// leaves it waiting.
TEST_F(StageLifeCycleTest, TheStagesFirstStepHandsADueLoadRequestToTheReader) {
  ScopedServices<&GetRenderFrameServices, &InstallRenderFrameServices> frame;
  frame->currentScreenFlag = [](uint32_t bits) { return (g_lifeCycleScreenFlags & bits) != 0; };
  for (uint32_t screen : {0u, 0x40u}) {
    g_lifeCycleScreenFlags = screen;
    StageRoot::Create(1);
    const uint32_t id = SubmitStageLoadRequestWith(2, 3, &NoLoadStep, nullptr, 0.25f, 1);
    ASSERT_NE(id, kStageJobNone);
    g_lifeCycleScreenFlags = screen | 0x20;
    StageRoot::Update(0.5f);
    EXPECT_EQ(GetStageLoadQueue()->current.handle, kStageJobNone) << "paused: its delay does not run";
    g_lifeCycleScreenFlags = screen;
    StageRoot::Update(0.125f);
    EXPECT_EQ(GetStageLoadQueue()->current.handle, kStageJobNone) << "0.125 s left";
    StageRoot::Update(0.125f);
    EXPECT_EQ(GetStageLoadQueue()->current.handle, id);
    EXPECT_TRUE(HasBackReadRequest(kStageJobReader, &RunStageJobStep));
    StageRoot::Destroy();
    EXPECT_FALSE(HasBackReadRequest(kStageJobReader, &RunStageJobStep));
  }
  g_lifeCycleScreenFlags = 0;
}

TEST_F(StageLifeCycleTest, APreviewScreenBuildsOnlyThePreviewSets) {
  ScopedServices<&GetRenderFrameServices, &InstallRenderFrameServices> frame;
  frame->currentScreenFlag = [](uint32_t bits) { return (g_lifeCycleScreenFlags & bits) != 0; };
  ScopedStageServices services;
  CountGimmickCalls(services);
  g_lifeCycleScreenFlags = 0x40;
  StageRoot::Create(2);
  EXPECT_EQ(GetStageRoot(), nullptr) << "no root on a preview screen";
  EXPECT_EQ(GetStageAreaEffects(), nullptr) << "nor area effects";
  StageObjectSet* objects = GetPreviewStageObjectSet();
  ASSERT_NE(objects, nullptr);
  EXPECT_NE(objects->arena, nullptr) << "prepared";
  EXPECT_EQ(objects->heap.GetArenaBytes(), kStageObjectHeapBytes);
  StageGimmickSet* gimmicks = GetDefaultStageGimmickSet();
  ASSERT_NE(gimmicks, nullptr);
  EXPECT_EQ(GetCurStageSetSlot6(), objects);
  EXPECT_EQ(GetCurStageSetSlot7(), gimmicks);
  StageModelSet* models = GetPreviewStageModelSet();
  ASSERT_NE(models, nullptr);
  EXPECT_EQ(GetCurStageSetSlot5(), models);
  EXPECT_NE(models->table, nullptr) << "the model display's model table";
  EXPECT_NE(GetStageLoadQueue(), nullptr);
  // A second preview Create keeps the records and prepares them afresh.
  const uint32_t freeOnce = Heap().GetFreeBytes();
  StageRoot::Create(2);
  EXPECT_EQ(GetPreviewStageObjectSet(), objects);
  EXPECT_EQ(GetDefaultStageGimmickSet(), gimmicks);
  EXPECT_EQ(Heap().GetFreeBytes(), freeOnce);
  const int32_t releasesBefore = g_gimmickCalls.releases;
  StageRoot::Destroy();
  EXPECT_EQ(g_gimmickCalls.releases, releasesBefore + 1) << "the default set's gimmicks";
  EXPECT_EQ(g_gimmickCalls.releasedFrom, &objects->heap) << "before the heap went";
  EXPECT_EQ(GetPreviewStageObjectSet(), nullptr);
  EXPECT_EQ(GetPreviewStageModelSet(), nullptr);
  EXPECT_EQ(GetDefaultStageGimmickSet(), nullptr);
  EXPECT_EQ(GetStageLoadQueue(), nullptr);
  EXPECT_EQ(Heap().GetFreeBytes(), freeBefore_);
  g_lifeCycleScreenFlags = 0;
}

TEST_F(StageLifeCycleTest, ThePreviewObjectSetIsMadeOncePreparedEachTimeAndAnsweredWithoutARoot) {
  ScopedStageServices services;
  CountGimmickCalls(services);
  StageObjectSet* objects = CreatePreviewObjectSet();
  ASSERT_NE(objects, nullptr);
  EXPECT_EQ(GetPreviewStageObjectSet(), objects);
  EXPECT_NE(objects->arena, nullptr) << "prepared";
  EXPECT_NE(objects->areaIndex, nullptr);
  EXPECT_EQ(GetObjectSetOrPreview(), objects) << "no root: the preview set";
  const uint32_t freeOnce = Heap().GetFreeBytes();
  EXPECT_EQ(CreatePreviewObjectSet(), objects) << "made once";
  EXPECT_EQ(Heap().GetFreeBytes(), freeOnce) << "prepared afresh, not a second block";
  FreePreviewObjectSet();
  EXPECT_EQ(GetPreviewStageObjectSet(), nullptr);
  EXPECT_EQ(GetObjectSetOrPreview(), nullptr);
  EXPECT_EQ(Heap().GetFreeBytes(), freeBefore_);

  // With a root the active set's object set is answered.
  StageRoot::Create(1);
  ASSERT_NE(GetStageRoot(), nullptr);
  EXPECT_EQ(GetObjectSetOrPreview(), GetCurStageSetSlot6());
  StageRoot::Destroy();
}

// The gimmicks' notes of a step's collision phase: the objects' pass hands
// them over; a paused step's notes are not handed over then, and the next
// step's first pass drops them rather than deliver them late and at once.
int32_t g_deliveredTouches = 0;

TEST_F(StageLifeCycleTest, GimmickNotesReachTheGimmicksInTheirOwnStepOnly) {
  ScopedServices<&GetRenderFrameServices, &InstallRenderFrameServices> frame;
  frame->currentScreenFlag = [](uint32_t bits) { return (g_lifeCycleScreenFlags & bits) != 0; };
  ScopedStageServices services;
  CountGimmickCalls(services);
  g_deliveredTouches = 0;
  services->deliverGimmickEvents = [](StageGimmickEventQueue* queue) {
    g_deliveredTouches += queue->touchCount;
    EmptyGimmickEventQueue(queue);
  };
  g_lifeCycleScreenFlags = 0x40;
  StageRoot::Create(2);
  StageGimmickEventQueue* queue = GetFrameGimmickEventQueue();
  ASSERT_NE(queue, nullptr);
  ASSERT_EQ(queue, &GetDefaultStageGimmickSet()->events[0]) << "no render queue: block 0";

  StageRoot::Update(0.1f);
  queue->touchCount = 2;  // noted by the collision phase
  StageRoot::UpdateObjects();
  EXPECT_EQ(g_deliveredTouches, 2);
  EXPECT_EQ(queue->touchCount, 0);

  g_lifeCycleScreenFlags = 0x40 | 0x20;
  StageRoot::Update(0.1f);
  queue->touchCount = 3;
  queue->attackCount = 1;
  StageRoot::UpdateObjects();
  EXPECT_EQ(g_deliveredTouches, 2) << "a paused step delivers nothing";
  g_lifeCycleScreenFlags = 0x40;
  StageRoot::Update(0.1f);
  EXPECT_EQ(queue->touchCount, 0) << "the paused step's notes are dropped";
  EXPECT_EQ(queue->attackCount, 0);
  StageRoot::UpdateObjects();
  EXPECT_EQ(g_deliveredTouches, 2);
  StageRoot::Destroy();
  g_lifeCycleScreenFlags = 0;
}

TEST_F(StageLifeCycleTest, TheStageShadersAreMadeWithTheStageFilledByEachLoadAndFreedWithIt) {
  ScopedServices<&GetRenderFrameServices, &InstallRenderFrameServices> frame;
  frame->currentScreenFlag = [](uint32_t bits) { return (g_lifeCycleScreenFlags & bits) != 0; };
  ScopedStageServices services;
  CountGimmickCalls(services);
  for (uint32_t screen : {0u, 0x40u}) {
    SCOPED_TRACE(screen);
    g_lifeCycleScreenFlags = screen;
    StageRoot::Create(1);
    StageShaderSet* shaders = GetStageShaderSet();
    ASSERT_NE(shaders, nullptr);
    ASSERT_NE(shaders->entries, nullptr);
    EXPECT_EQ(shaders->entries[0].kind, -1) << "empty until a set loads";
    StageRoot::AddModelsToScene();  // nothing registered to bind yet
    StageRoot::Destroy();
    EXPECT_EQ(GetStageShaderSet(), nullptr);
    EXPECT_EQ(Heap().GetFreeBytes(), freeBefore_);
  }
  g_lifeCycleScreenFlags = 0;

  StageRoot::Create(2);
  StageRoot* root = GetStageRoot();
  ASSERT_NE(root, nullptr);
  ASSERT_TRUE(root->LoadSet(kGoodStage, 0));
  StageShaderSet* shaders = GetStageShaderSet();
  ASSERT_NE(shaders, nullptr);
  for (int32_t i = 0; i < kStageShaderSetEntries; ++i) {
    EXPECT_EQ(shaders->entries[i].kind, kStageShaderTable[i].kind) << i;
    EXPECT_EQ(shaders->entries[i].shaderIndex, kStageShaderTable[i].shaderIndex) << i;
  }
  EXPECT_NE(shaders->entries[kStageOceanShaderEntry].shader, nullptr);
  // A second set's load reads the shared shaders again rather than
  // refusing entries that hold shaders.
  ASSERT_TRUE(root->LoadSet(kOtherStage, 1));
  EXPECT_EQ(shaders->entries[0].kind, 0);
  // The world's release empties them and keeps the holder for the next
  // world.
  ReleaseStageWorld();
  EXPECT_EQ(GetStageShaderSet(), shaders);
  for (int32_t i = 0; i < kStageShaderSetEntries; ++i) EXPECT_EQ(shaders->entries[i].shader, nullptr) << i;
  ASSERT_TRUE(root->LoadSet(kGoodStage, 0));
  EXPECT_EQ(shaders->entries[0].kind, 0);
  StageRoot::Destroy();
  EXPECT_EQ(GetStageShaderSet(), nullptr);
}

TEST_F(StageLifeCycleTest, AStageWhoseTerrainCannotBeReadDoesNotLoad) {
  StageRoot::Create(1);
  StageRoot* root = GetStageRoot();
  ASSERT_NE(root, nullptr);
  for (int32_t stage : {8, 9}) {
    SCOPED_TRACE(stage);
    EXPECT_FALSE(root->LoadSet(stage, 0));
    EXPECT_EQ(root->sets[0].terrain->terrain, nullptr);
    EXPECT_EQ(root->sets[0].state[kStageSetLoadedByte], 0);
    EXPECT_EQ(GetCurStageId(), stage) << "the set stays active with its new number";
  }
  ASSERT_TRUE(root->LoadSet(kGoodStage, 0));
  EXPECT_NE(root->sets[0].terrain->terrain, nullptr);
}

TEST_F(StageLifeCycleTest, APreviewDestroyLeavesARootAndForeignPreviewRecordsAlone) {
  ScopedServices<&GetRenderFrameServices, &InstallRenderFrameServices> frame;
  frame->currentScreenFlag = [](uint32_t bits) { return (g_lifeCycleScreenFlags & bits) != 0; };
  StageRoot::Create(1);
  StageRoot* root = GetStageRoot();
  ASSERT_NE(root, nullptr);
  StageObjectSet foreign;
  InstallPreviewStageObjectSet(&foreign);
  g_lifeCycleScreenFlags = 0x40;
  StageRoot::Destroy();
  EXPECT_EQ(GetStageRoot(), root) << "a preview screen's release touches only the preview sets";
  EXPECT_EQ(GetPreviewStageObjectSet(), &foreign) << "a record the life cycle did not make stays";
  InstallPreviewStageObjectSet(nullptr);
  g_lifeCycleScreenFlags = 0;
}

TEST_F(StageLifeCycleTest, TheModelSetHasSwappableModelsOnBattleStagesAndInBannerBattles) {
  ScopedStageServices services;
  CountGimmickCalls(services);
  StageRoot::Create(1);
  StageRoot* root = GetStageRoot();
  ASSERT_NE(root, nullptr);
  const struct {
    int32_t stage;
    uint32_t flags;
    bool swappable;
  } cases[] = {{kOtherStage, 0, true}, {kGoodStage, 0, false}, {kGoodStage, 0x1000, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.stage);
    g_gimmickCalls.flags = c.flags;
    ASSERT_TRUE(root->LoadSet(c.stage, 0));
    StageModelSet* models = root->sets[0].modelSet;
    EXPECT_EQ(GetCurStageSetSlot5(), models);
    ASSERT_NE(models->arena, nullptr);
    EXPECT_EQ(models->heap.GetArenaBytes(), kStageModelHeapBytes);
    ASSERT_EQ(models->table != nullptr, c.swappable);
    if (!c.swappable) continue;
    ASSERT_EQ(models->table->capacity, kSwappableModelCount);
    EXPECT_EQ(models->table->modelCount, kSwappableModelCount);
    EXPECT_EQ(models->table->single, &models->table->models[0]) << "the banner is the first record";
    for (int32_t i = 0; i < kSwappableModelCount; ++i) {
      const StageModel& record = models->table->models[i];
      EXPECT_EQ(record.pendingIndex, -1);
      EXPECT_EQ(record.requestIndex, -1);
      EXPECT_EQ(record.requestId, kStageJobNone);
      EXPECT_EQ(record.flags, 0u);
    }
  }
}

uint32_t g_screenFrames = 0;

// A record's reload words as the refresh reads them.
void SetReloadWords(StageModel* record, uint64_t stamp, int32_t target, uint32_t request, uint32_t flags) {
  record->requestTime = stamp;
  record->pendingIndex = target;
  record->requestIndex = -1;
  record->requestId = request;
  record->flags = flags;
}

TEST_F(StageLifeCycleTest, RefreshQueuesTheReloadsThatWereAskedForAndHaveWaitedFiveFrames) {
  ScopedStageServices services;
  CountGimmickCalls(services);
  services->screenFrameCount = [] { return g_screenFrames; };
  g_screenFrames = 100;
  StageRoot::Create(1);
  StageRoot* root = GetStageRoot();
  ASSERT_NE(root, nullptr);
  ASSERT_TRUE(root->LoadSet(kOtherStage, 0));
  StageModelTable* list = root->sets[0].modelSet->table;
  ASSERT_NE(list, nullptr);
  StageModel* records = list->models;
  const uint32_t busy = SubmitStageLoadRequest(0);
  ASSERT_EQ(busy, 0u);
  SetReloadWords(&records[0], 95, 7, kStageJobNone, kSwappableRequest);  // asked, 5 frames old
  SetReloadWords(&records[1], 96, 8, kStageJobNone, kSwappableRequest);  // asked, 4 frames old: waits
  SetReloadWords(&records[2], 0, 9, kStageJobNone, 0);                   // not asked
  SetReloadWords(&records[3], 0, 10, busy, kSwappableRequest);           // its last job still queued
  EXPECT_TRUE(RefreshStageObjectOwners(root->sets[0].modelSet));
  EXPECT_EQ(records[0].requestIndex, 7);
  EXPECT_EQ(records[0].pendingIndex, -1);
  EXPECT_EQ(records[0].flags, kSwappableQueued);
  EXPECT_EQ(records[0].requestId, 1u);
  EXPECT_TRUE(IsStageLoadRequestQueued(1));
  for (int32_t i : {1, 2, 3}) {
    SCOPED_TRACE(i);
    EXPECT_EQ(records[i].pendingIndex, 8 + i - 1);
    EXPECT_EQ(records[i].requestIndex, -1);
  }
  // Off a battle stage (a banner battle's list on stage 150) nothing is
  // queued, and the answer is still true.
  g_gimmickCalls.flags = 0x1000;
  ASSERT_TRUE(root->LoadSet(kGoodStage, 0));
  StageModelTable* banner = root->sets[0].modelSet->table;
  ASSERT_NE(banner, nullptr);
  SetReloadWords(&banner->models[0], 0, 3, kStageJobNone, kSwappableRequest);
  EXPECT_TRUE(RefreshStageObjectOwners(root->sets[0].modelSet));
  EXPECT_EQ(banner->models[0].pendingIndex, 3);
  EXPECT_TRUE(RefreshStageObjectOwners(nullptr));
  EXPECT_FALSE(QueueSwappableReload(banner, kSwappableModelCount));
  EXPECT_FALSE(QueueSwappableReload(nullptr, 0));
}

// What the model readers saw and the completions finished.
struct ModelLoadLog {
  std::vector<std::pair<const StageModel*, int32_t>> read;  // record, model number of its sub-file 0
  std::vector<const StageModel*> finished;
};
ModelLoadLog g_modelLoads;

void InstallModelLoad(ScopedStageServices& services) {
  g_modelLoads = ModelLoadLog{};
  // The read step as production installs it; the sub-file formats are the
  // stage model readers', which answer for themselves here.
  services->loadStageModel = &ReloadSwappableModel;
  services->readStageModelData = [](const uint8_t* data, uint32_t, StageModel* record) {
    g_modelLoads.read.emplace_back(record, data[0]);
    return true;
  };
  services->readDynamicModel = [](const uint8_t*, uint32_t, StageModel*) { return true; };
  services->readModelBody = [](const uint8_t*, uint32_t, StageModel*) { return true; };
  services->readPartList = [](const uint8_t*, uint32_t, StageModel*) { return true; };
  services->openMotionList = [](const uint8_t*, uint32_t, StageResourceListReader* reader) {
    reader->count = 0;
    reader->takeResource = [](StageResourceListReader*, uint32_t*) -> hxgl::CMotionData2* { return nullptr; };
    return true;
  };
  services->finishStageModel = [](StageModel* model) { g_modelLoads.finished.push_back(model); };
}

// One frame of the stage's hand-over, then the background reader's
// passes until the request is over (its step on the reader's thread,
// its completion on this one).
bool RunModelLoad(uint32_t request) {
  UpdateStageLoadQueue(1.0f / 60);
  return WaitFor([request] {
    PollBackReaders();
    return !IsStageLoadRequestQueued(request);
  });
}

// A record asks for its model; the refresh queues the load, the reader
// runs the installed read step, which fills the very record the
// completion then finishes. A model that cannot be read leaves its record
// unparsed and unfinished.
TEST_F(StageLifeCycleTest, AStageModelLoadFillsTheRecordItsCompletionFinishes) {
  ScopedStageServices services;
  CountGimmickCalls(services);
  InstallModelLoad(services);
  services->screenFrameCount = [] { return g_screenFrames; };
  g_screenFrames = 100;
  StageRoot::Create(1);
  StageRoot* root = GetStageRoot();
  ASSERT_NE(root, nullptr);
  ASSERT_TRUE(root->LoadSet(kOtherStage, 0));
  StageModelSet* set = root->sets[0].modelSet;
  StageModelTable* table = set->table;
  ASSERT_NE(table, nullptr);
  ASSERT_TRUE(table->container.LoadOffsetTable(kSwappableModelsFile, &set->heap));

  const struct {
    int32_t model;
    bool read;
  } cases[] = {{2, true}, {kBrokenSwappableModel, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.model);
    g_modelLoads = ModelLoadLog{};
    StageModel& record = table->models[c.model];
    EXPECT_FALSE(RetargetModelRequest(&record, c.model, g_screenFrames - 5));
    ASSERT_EQ(record.flags & kSwappableRequest, kSwappableRequest);
    ASSERT_TRUE(RefreshStageObjectOwners(set));
    const uint32_t request = record.requestId;
    ASSERT_TRUE(IsStageLoadRequestQueued(request));
    ASSERT_TRUE(RunModelLoad(request));
    EXPECT_EQ(GetActiveStageModel(c.model), &record);
    if (c.read) {
      EXPECT_EQ(g_modelLoads.read, (std::vector<std::pair<const StageModel*, int32_t>>{{&record, c.model}}));
      EXPECT_EQ(record.flags & kSwappableParsed, kSwappableParsed);
      EXPECT_EQ(g_modelLoads.finished, (std::vector<const StageModel*>{&record}));
    } else {
      EXPECT_TRUE(g_modelLoads.read.empty());
      EXPECT_EQ(record.flags & kSwappableParsed, 0u);
      EXPECT_TRUE(g_modelLoads.finished.empty()) << "a record whose read failed is not finished";
    }
  }
  // The read step's own answer says which load failed; a record parsed
  // before does not pass for read when its next read fails.
  EXPECT_TRUE(ReloadSwappableModel(2));
  table->models[kBrokenSwappableModel].flags |= kSwappableParsed;
  EXPECT_FALSE(ReloadSwappableModel(kBrokenSwappableModel));
  EXPECT_EQ(table->models[kBrokenSwappableModel].flags & kSwappableParsed, 0u);
  EXPECT_FALSE(ReloadSwappableModel(kSwappableModelCount)) << "no such model";
  EXPECT_FALSE(ReloadSwappableModel(-1));
  g_modelLoads = ModelLoadLog{};
  OnStageModelLoaded(kStageJobSwappableReload, kBrokenSwappableModel);
  EXPECT_TRUE(g_modelLoads.finished.empty());

  // In a banner battle the single record, the first, takes whichever model
  // the load is for, and is the one finished.
  g_gimmickCalls.flags = 0x1000;
  ASSERT_TRUE(root->LoadSet(kGoodStage, 0));
  set = root->sets[0].modelSet;
  table = set->table;
  ASSERT_NE(table, nullptr);
  ASSERT_TRUE(table->container.LoadOffsetTable(kSwappableModelsFile, &set->heap));
  g_modelLoads = ModelLoadLog{};
  table->models[0].pendingIndex = 4;
  ASSERT_TRUE(QueueSwappableReload(table, 0));
  ASSERT_TRUE(RunModelLoad(table->models[0].requestId));
  EXPECT_EQ(g_modelLoads.read, (std::vector<std::pair<const StageModel*, int32_t>>{{table->single, 4}}));
  EXPECT_EQ(g_modelLoads.finished, (std::vector<const StageModel*>{table->single}));
}

// The reader's step of a record's reload writes the record's flag word
// (the render state's reset, the parse's mark) while the stepping thread
// may ask for the record's next reload. That reload waits for the running
// one: it is refused and touches nothing, and the running load's record
// comes out parsed and finished once, by its own completion. Once the
// load is over the next reload goes through.
struct HeldStep {
  std::mutex mutex;
  std::condition_variable changed;
  bool inside = false;
  bool go = false;
};
HeldStep* g_heldStep = nullptr;

TEST_F(StageLifeCycleTest, AReloadAskedForWhileTheRecordsLoadRunsWaitsForIt) {
  ScopedStageServices services;
  CountGimmickCalls(services);
  InstallModelLoad(services);
  HeldStep held;
  g_heldStep = &held;
  services->readStageModelData = [](const uint8_t* data, uint32_t, StageModel* record) {
    std::unique_lock<std::mutex> lock(g_heldStep->mutex);
    g_modelLoads.read.emplace_back(record, data[0]);
    g_heldStep->inside = true;
    g_heldStep->changed.notify_all();
    g_heldStep->changed.wait(lock, [] { return g_heldStep->go; });
    return true;
  };
  StageRoot::Create(1);
  StageRoot* root = GetStageRoot();
  ASSERT_NE(root, nullptr);
  ASSERT_TRUE(root->LoadSet(kOtherStage, 0));
  StageModelSet* set = root->sets[0].modelSet;
  StageModelTable* table = set->table;
  ASSERT_NE(table, nullptr);
  ASSERT_TRUE(table->container.LoadOffsetTable(kSwappableModelsFile, &set->heap));
  StageModel& record = table->models[2];
  record.pendingIndex = 2;
  ASSERT_TRUE(QueueSwappableReload(table, 2));
  const uint32_t running = record.requestId;
  UpdateStageLoadQueue(1.0f / 60);
  ASSERT_TRUE(WaitFor([&held] {
    PollBackReaders();
    std::lock_guard<std::mutex> lock(held.mutex);
    return held.inside;
  }));

  // Asked again while the step is inside the record.
  record.pendingIndex = 2;
  EXPECT_FALSE(QueueSwappableReload(table, 2)) << "a second reload was queued under the running one";
  EXPECT_EQ(record.requestId, running);
  EXPECT_EQ(record.pendingIndex, 2) << "the ask stays for a later refresh";
  EXPECT_TRUE(IsStageLoadRequestQueued(running));
  {
    std::lock_guard<std::mutex> lock(held.mutex);
    held.go = true;
  }
  held.changed.notify_all();
  ASSERT_TRUE(WaitFor([running] {
    PollBackReaders();
    return !IsStageLoadRequestQueued(running);
  }));
  EXPECT_EQ(record.flags & kSwappableParsed, kSwappableParsed);
  EXPECT_EQ(g_modelLoads.read.size(), 1u);
  EXPECT_EQ(g_modelLoads.finished, (std::vector<const StageModel*>{&record}));

  ASSERT_TRUE(QueueSwappableReload(table, 2)) << "the load is over: the next one goes through";
  EXPECT_NE(record.requestId, running);
  ASSERT_TRUE(RunModelLoad(record.requestId));
  EXPECT_EQ(g_modelLoads.read.size(), 2u);
  EXPECT_EQ(g_modelLoads.finished.size(), 2u);
  g_heldStep = nullptr;
}

// Whether another thread found the graphics device's lock free while the
// stage model data reader ran.
bool g_deviceLockFreeInRead = false;

// The read step reads a model while the drawing side may be using the
// device and the model's texture context: the parse, with the render-state
// reset before it, runs under the graphics device's lock, as the model
// table's own reads do.
TEST_F(StageLifeCycleTest, AStageModelLoadReadsItsModelUnderTheDeviceLock) {
  ScopedStageServices services;
  CountGimmickCalls(services);
  InstallModelLoad(services);
  services->readStageModelData = [](const uint8_t*, uint32_t, StageModel*) {
    std::thread other([] {
      hxgl::CDX9CriticalSection* lock = hxgl::GetGraphicsDevice()->GetLock();
      g_deviceLockFreeInRead = lock->TryEnter();
      if (g_deviceLockFreeInRead) lock->Leave();
    });
    other.join();
    return true;
  };
  StageRoot::Create(1);
  StageRoot* root = GetStageRoot();
  ASSERT_NE(root, nullptr);
  ASSERT_TRUE(root->LoadSet(kOtherStage, 0));
  StageModelSet* set = root->sets[0].modelSet;
  ASSERT_NE(set->table, nullptr);
  ASSERT_TRUE(set->table->container.LoadOffsetTable(kSwappableModelsFile, &set->heap));
  ASSERT_NE(hxgl::GetGraphicsDevice(), nullptr);
  ASSERT_NE(hxgl::GetGraphicsDevice()->GetLock(), nullptr);
  g_deviceLockFreeInRead = true;
  EXPECT_TRUE(ReloadSwappableModel(2));
  EXPECT_FALSE(g_deviceLockFreeInRead) << "the model was read without the device's lock";
  // And through the background reader, as a load request runs it.
  g_deviceLockFreeInRead = true;
  StageModel& record = set->table->models[2];
  record.pendingIndex = 2;
  ASSERT_TRUE(QueueSwappableReload(set->table, 2));
  ASSERT_TRUE(RunModelLoad(record.requestId));
  EXPECT_EQ(record.flags & kSwappableParsed, kSwappableParsed);
  EXPECT_FALSE(g_deviceLockFreeInRead) << "the model was read without the device's lock";
}

TestAllocator* g_motionAllocator = nullptr;

// The records' motions go back exactly once with the model set: every
// record's on a battle stage, and in a banner battle also the first
// record's, which is the table's single model as well.
TEST_F(StageLifeCycleTest, TheRecordsMotionsGoBackOnceWithTheModelSet) {
  ScopedStageServices services;
  CountGimmickCalls(services);
  TestAllocator motions;
  g_motionAllocator = &motions;
  services->openMotionList = [](const uint8_t*, uint32_t, StageResourceListReader* reader) {
    reader->count = 2;
    reader->takeResource = [](StageResourceListReader*, uint32_t* countWord) -> hxgl::CMotionData2* {
      const std::vector<uint8_t> bytes = datawriters::BuildA2g(datawriters::SampleA2g());
      hxgl::CByteArrayInputStream stream;
      stream.Open(bytes.data(), static_cast<uint32_t>(bytes.size()));
      *countWord = 1;
      return hxgl::CMotionData2::CreateFromStream(g_motionAllocator, &stream);
    };
    return true;
  };
  StageRoot::Create(1);
  StageRoot* root = GetStageRoot();
  ASSERT_NE(root, nullptr);
  const struct {
    uint32_t gameModeFlags;
    int32_t stage;
  } cases[] = {{0u, kOtherStage}, {0x1000u, kGoodStage}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.gameModeFlags);
    g_gimmickCalls.flags = c.gameModeFlags;
    ASSERT_TRUE(root->LoadSet(c.stage, 0));
    StageModelSet* set = root->sets[0].modelSet;
    ASSERT_NE(set->table, nullptr);
    const uint8_t list[4] = {};
    for (int32_t i : {0, 2}) ASSERT_TRUE(ReadMotionList(&set->table->models[i], list, sizeof(list)));
    ASSERT_EQ(set->table->models[0].motionCount, 2u);
    ASSERT_GT(motions.LiveBlocks(), 0);
    ReleaseStageModelSet(set);
    EXPECT_EQ(set->table, nullptr);
    EXPECT_EQ(motions.LiveBlocks(), 0) << "a motion was kept";
    EXPECT_EQ(motions.BadFrees(), 0) << "a motion was given back twice";
  }
  g_motionAllocator = nullptr;
}

// Without the stage's model table a load request reads and finishes
// nothing.
TEST_F(StageLifeCycleTest, AStageModelLoadWithoutAModelTableFails) {
  ScopedStageServices services;
  CountGimmickCalls(services);
  InstallModelLoad(services);
  StageRoot::Create(1);
  StageRoot* root = GetStageRoot();
  ASSERT_NE(root, nullptr);
  ASSERT_TRUE(root->LoadSet(kGoodStage, 0));
  ASSERT_EQ(root->sets[0].modelSet->table, nullptr);
  EXPECT_FALSE(ReloadSwappableModel(0));
  const uint32_t request = SubmitStageLoadRequest(0);
  ASSERT_TRUE(RunModelLoad(request));
  EXPECT_TRUE(g_modelLoads.read.empty());
  EXPECT_TRUE(g_modelLoads.finished.empty());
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

// The effects of the set being left are switched on when the switch is
// accepted, before it is recorded, and never by a refused one.
TEST_F(StageFrameSetTest, AnAcceptedDeferredSwitchFirstSwitchesOnTheActiveSetsEffects) {
  static std::vector<StageGimmickSet*> g_switched;
  static int32_t g_pendingAtSwitch;
  g_switched.clear();
  ScopedServices<&GetStageServices, &InstallStageServices> stage;
  stage->startEffectGimmicksForSetSwitch = [](StageGimmickSet* set) {
    g_switched.push_back(set);
    g_pendingAtSwitch = GetStageRoot()->pendingSet;
  };
  StageGimmickSet gimmicks[2];
  root_.sets[0].gimmickSet = &gimmicks[0];
  root_.sets[1].gimmickSet = &gimmicks[1];
  StageRoot* root = Install({7, 8}, 0);
  EXPECT_FALSE(ScheduleStageSet(root, 2));
  root->stageNumber[1] = 180;
  EXPECT_FALSE(ScheduleStageSet(root, 1));
  root->stageNumber[1] = 8;
  EXPECT_FALSE(ScheduleStageSet(nullptr, 1));
  EXPECT_TRUE(g_switched.empty()) << "a refused switch touches no gimmick";

  ASSERT_TRUE(ScheduleStageSet(root, 1));
  ASSERT_EQ(g_switched.size(), 1u);
  EXPECT_EQ(g_switched[0], &gimmicks[0]) << "the active set's gimmicks, not the target's";
  EXPECT_EQ(g_pendingAtSwitch, -1) << "switched on before the switch is recorded";
  EXPECT_EQ(root->pendingSet, 1);
  EXPECT_FALSE(SetActiveStageSet(0, false)) << "one is pending";
  EXPECT_EQ(g_switched.size(), 1u);

  // The public switch goes the same way; an immediate one switches nothing.
  root->pendingSet = -1;
  ASSERT_TRUE(SetActiveStageSet(1, false));
  EXPECT_EQ(g_switched.size(), 2u);
  ASSERT_TRUE(SetActiveStageSet(1, true));
  EXPECT_EQ(g_switched.size(), 2u);
  root_.sets[0].gimmickSet = nullptr;
  root_.sets[1].gimmickSet = nullptr;
}

// Without a render queue the block being written is block 0: the set
// takes it and the default, the other blocks keep theirs; an index that
// names no set is refused and leaves every entry as it was.
TEST_F(StageFrameSetTest, SettingTheFrameSetTakesTheWrittenBlockAndTheDefault) {
  struct Case {
    int32_t set;
    bool accepted;
    const char* name;
  };
  const Case cases[] = {
      {0, true, "the first set"},
      {3, true, "the last set, even past the set count"},
      {-1, false, "negative"},
      {4, false, "past the sets"},
  };
  for (const Case& c : cases) {
    StageRoot* root = Install({7, 8}, 1);
    root->activeSet[1] = 1;
    EXPECT_EQ(SetFrameStageSet(root, c.set), c.accepted) << c.name;
    EXPECT_EQ(root->defaultSet, c.accepted ? c.set : 1) << c.name;
    EXPECT_EQ(root->activeSet[0], c.accepted ? c.set : -1) << c.name;
    EXPECT_EQ(root->activeSet[1], 1) << c.name;
    EXPECT_EQ(root->activeSet[2], -1) << c.name;
  }
  EXPECT_FALSE(SetFrameStageSet(nullptr, 0));
}

// What the frame's steps ask of the layers above, counted.
struct StepCalls {
  int32_t updates = 0;
  const StageGimmickSet* updated = nullptr;
  float dt = 0.0f;
  int32_t restarts = 0;
  int32_t cameraAsks[2] = {};
  bool secondView = false;
};
StepCalls g_stepCalls;

void CountStepCalls(ScopedStageServices& services) {
  g_stepCalls = StepCalls{};
  services->updateGimmickSet = [](StageGimmickSet* set, float dt) {
    ++g_stepCalls.updates;
    g_stepCalls.updated = set;
    g_stepCalls.dt = dt;
  };
  services->restartGimmicks = [] { ++g_stepCalls.restarts; };
  services->secondViewActive = [] { return g_stepCalls.secondView; };
  services->viewCamera = [](int32_t view) -> const hxgl::S_CAMERA* {
    if (view >= 0 && view < 2) ++g_stepCalls.cameraAsks[view];
    return nullptr;
  };
}

// Two sets' object and gimmick records from the test's own storage, each
// with one timed object of 0.2 s and the level-of-detail timer at 0.5 s.
struct OwnObjects {
  StageObjectSet objects[2];
  StageTimedObjectSlots slots[2];
  std::vector<StageGimmickSet> gimmicks = std::vector<StageGimmickSet>(2);

  void Attach(StageRoot* root) {
    for (int32_t i = 0; i < 2; ++i) {
      InitTimedObjectSlots(&slots[i]);
      slots[i].slots[0].handle = 1;
      slots[i].slots[0].duration = 0.2f;
      objects[i].timedSlots = &slots[i];
      objects[i].lodTimer = 0.5f;
      root->sets[i].objectSet = &objects[i];
      root->sets[i].gimmickSet = &gimmicks[i];
    }
  }
};

TEST_F(StageFrameSetTest, TheUpdateStepsTheActiveSetsGimmicksTimedObjectsAndDetailTimer) {
  ScopedStageServices services;
  CountStepCalls(services);
  OwnObjects own;
  own.Attach(&root_);
  Install({7, 8}, 1);
  StageRoot::Update(0.25f);
  EXPECT_EQ(g_stepCalls.updates, 1);
  EXPECT_EQ(g_stepCalls.updated, &own.gimmicks[1]);
  EXPECT_EQ(g_stepCalls.dt, 0.25f);
  EXPECT_GT(own.slots[1].slots[0].handle, kStageTimedHandleLimit) << "the timed object ran out";
  EXPECT_EQ(own.slots[0].slots[0].handle, 1u) << "the other set's stays";
  EXPECT_FLOAT_EQ(own.objects[1].lodTimer, 0.25f);
  EXPECT_FLOAT_EQ(own.objects[0].lodTimer, 0.5f);
  // Paused, nothing moves.
  g_frameSetScreenFlags = 0x20;
  StageRoot::Update(0.25f);
  EXPECT_EQ(g_stepCalls.updates, 1);
  EXPECT_FLOAT_EQ(own.objects[1].lodTimer, 0.25f);
  for (StageSet& set : root_.sets) set = StageSet{};
}

TEST_F(StageFrameSetTest, APreviewScreenStepsOnlyThePreviewObjects) {
  ScopedStageServices services;
  CountStepCalls(services);
  OwnObjects own;
  InstallPreviewStageObjectSet(&own.objects[0]);
  own.objects[0].lodTimer = 0.5f;
  g_frameSetScreenFlags = 0x40;
  StageRoot::Update(0.25f);
  EXPECT_FLOAT_EQ(own.objects[0].lodTimer, 0.25f);
  EXPECT_EQ(g_stepCalls.updates, 0) << "no default gimmick set";
  InstallDefaultStageGimmickSet(&own.gimmicks[0]);
  StageRoot::Update(0.25f);
  EXPECT_EQ(g_stepCalls.updates, 1);
  EXPECT_EQ(g_stepCalls.updated, &own.gimmicks[0]);
  InstallDefaultStageGimmickSet(nullptr);
  // The second step runs the preview objects' detail pass once its timer
  // has run out, and asks no camera for occluders.
  own.objects[0].lodTimer = 0.0f;
  StageRoot::UpdateObjects();
  EXPECT_EQ(own.objects[0].lodTimer, 1.0f);
  EXPECT_EQ(g_stepCalls.cameraAsks[0], 0);
  // Reset: the preview objects go back to their loaded state.
  StageRoot::ResetObjects();
  EXPECT_EQ(g_stepCalls.restarts, 1);
  InstallPreviewStageObjectSet(nullptr);
}

TEST_F(StageFrameSetTest, TheSecondStepFollowsThePlayerViewsAndRunsTheDetailPass) {
  ScopedStageServices services;
  CountStepCalls(services);
  OwnObjects own;
  own.Attach(&root_);
  StageLayout layout;
  StageOccluderPair occluders;
  layout.occluders = &occluders;
  root_.sets[1].layout = &layout;
  Install({7, 8}, 1);
  own.objects[1].lodTimer = 0.0f;
  StageRoot::UpdateObjects();
  EXPECT_EQ(g_stepCalls.cameraAsks[0], 1);
  EXPECT_EQ(g_stepCalls.cameraAsks[1], 0) << "no second view";
  EXPECT_EQ(own.objects[1].lodTimer, 1.0f) << "the pass ran and waits a second";
  g_stepCalls.secondView = true;
  StageRoot::UpdateObjects();
  EXPECT_EQ(g_stepCalls.cameraAsks[0], 2);
  EXPECT_EQ(g_stepCalls.cameraAsks[1], 1);
  g_frameSetScreenFlags = 0x20;
  own.objects[1].lodTimer = 0.0f;
  StageRoot::UpdateObjects();
  EXPECT_EQ(own.objects[1].lodTimer, 0.0f) << "nothing while paused";
  EXPECT_EQ(g_stepCalls.cameraAsks[0], 2);
  for (StageSet& set : root_.sets) set = StageSet{};
}

TEST_F(StageFrameSetTest, ResetObjectsRestartsEveryBuiltSetThatHoldsAStage) {
  ScopedStageServices services;
  CountStepCalls(services);
  OwnObjects own;
  own.Attach(&root_);
  Install({7, -1}, 0);
  for (StageSet& set : root_.sets) set.state[kStageSetBuiltByte] = 1;
  own.objects[0].lodTimer = 0.5f;
  own.objects[1].lodTimer = 0.5f;
  StageRoot::ResetObjects();
  EXPECT_EQ(g_stepCalls.restarts, 1) << "set 1 holds no stage";
  EXPECT_EQ(own.objects[0].lodTimer, 1.0f) << "the detail pass ran at once";
  EXPECT_EQ(own.objects[1].lodTimer, 0.5f);
  InstallStageRoot(nullptr);
  StageRoot::ResetObjects();  // nothing without a root
  EXPECT_EQ(g_stepCalls.restarts, 1);
  for (StageSet& set : root_.sets) set = StageSet{};
}

// The load's cull runs the detail pass of exactly the sets the reset
// restarts, also while the screen is paused (the scene does not run yet).
TEST_F(StageFrameSetTest, CullStageObjectSetsRunsTheDetailPassOfEveryLoadedSet) {
  struct Case {
    const char* name;
    uint32_t screenFlags;
    bool built;
    int32_t stages[2];
    float timers[2];  // after the cull
  };
  const Case cases[] = {
      {"both loaded", 0, true, {7, 8}, {1.0f, 1.0f}},
      {"set 1 holds no stage", 0, true, {7, -1}, {1.0f, 0.0f}},
      {"not built", 0, false, {7, 8}, {0.0f, 0.0f}},
      {"paused", 0x20, true, {7, 8}, {1.0f, 1.0f}},
  };
  for (const Case& c : cases) {
    ScopedStageServices services;
    CountStepCalls(services);
    OwnObjects own;
    own.Attach(&root_);
    Install({c.stages[0], c.stages[1]}, 0);
    for (StageSet& set : root_.sets) set.state[kStageSetBuiltByte] = c.built ? 1 : 0;
    own.objects[0].lodTimer = 0.0f;
    own.objects[1].lodTimer = 0.0f;
    g_frameSetScreenFlags = c.screenFlags;
    CullStageObjectSets();
    EXPECT_EQ(own.objects[0].lodTimer, c.timers[0]) << c.name;
    EXPECT_EQ(own.objects[1].lodTimer, c.timers[1]) << c.name;
    g_frameSetScreenFlags = 0;
    for (StageSet& set : root_.sets) set = StageSet{};
  }
  InstallStageRoot(nullptr);
  CullStageObjectSets();  // nothing without a root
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
