// The effect root's load sequence and releases over a sandboxed archive:
// the sequence's stops by stage number, the pack releases that destroy the
// objects of the dropped ids at once outside a running scene and only mark
// them released inside one, and the end-of-scene release that leaves no
// effect data, pack slot or texture behind.

#include "game/effect/effect_root.h"

#include <gtest/gtest.h>

#include "engine/gfx/dx9_tex_context.h"
#include "game/battle/mode/game_mode_state.h"
#include "game/effect/effect_scene_resources.h"
#include "game/effect/effect_services.h"
#include "game/effect/normal_effect_object.h"
#include "tests/game/effect/effect_archive_fixture.h"
#include "tests/support/scoped_services.h"

namespace {

using namespace Effect;
using namespace effect_test;
using datawriters::BuildKeyedEffectFile;

class EffectSceneResourcesTest : public EffectArchiveFixture {
 protected:
  void SetUp() override {
    EffectArchiveFixture::SetUp();
    stageBefore_ = GetGameModeState()->stageId.load();
    ASSERT_NE(CreateEffectRoot(), nullptr);
    root_ = g_pEffectRoot;
    ASSERT_TRUE(root_->SetUpMemory());
    services_->frameStepCounter = [](uint64_t* out) {
      *out = 100;
      return true;
    };
  }
  void TearDown() override {
    DestroyEffectRoot();
    GetGameModeState()->stageId.store(stageBefore_);
    EffectArchiveFixture::TearDown();
  }

  // The files of a scene: resident ids 3 and 600, the fixed ranges, the
  // stage pack of stages 150..179 and the common stage pack, the screen
  // textures.
  void AddSceneFiles() {
    archive_.AddStored(kEffectShaderFile, EffectShaderFile());
    archive_.AddStored(kResidentEffectFile, BuildKeyedEffectFile({{Key(3, kSharedPackGroup), EffectFile()},
                                                                  {Key(600, kSharedPackGroup), EffectFile()}}));
    archive_.AddStored(kFixedRangeFile1394, EffectContainer(26));
    archive_.AddStored(23957, datawriters::BuildStagePack({{1450, EffectFile()}}));
    archive_.AddStored(kCommonStagePackFile, datawriters::BuildStagePack({{1451, EffectFile()}}));
    archive_.AddStored(kScreenTextureFile, ContainerOf(std::vector<Bytes>(kScreenTextureCount, TextureFile())));
    archive_.AddStored(GetActorPackFile(0), BuildKeyedEffectFile({{Key(522, kActorPackGroup), EffectFile()}}));
    archive_.AddStored(GetSharedPackFile(3), BuildKeyedEffectFile({{Key(20, kSharedPackGroup), EffectFile()}}));
  }

  int32_t ChainLength(int32_t id) const {
    int32_t n = 0;
    for (CNormalEffectObject* o = root_->chainHeads[id]; o != nullptr; o = o->nextInChain) ++n;
    return n;
  }

  ScopedServices<&GetEffectServices, &InstallEffectServices> services_;
  SEffectRoot* root_ = nullptr;
  int32_t stageBefore_ = 0;
};

TEST_F(EffectSceneResourcesTest, TheLoadSequenceStopsByStageNumber) {
  AddSceneFiles();
  OpenArchive();
  for (uint32_t& end : root_->resources.MainTextureRangeEnd) end = kNoMoreTextureFiles;

  GetGameModeState()->stageId.store(180);
  ASSERT_TRUE(root_->LoadEffects());
  EXPECT_NE(root_->flags & ERF_DATA_LOADED, 0u);
  EXPECT_NE(root_->resources.EffectDataTable[3], nullptr);
  EXPECT_NE(root_->resources.EffectDataTable[1394], nullptr);
  EXPECT_EQ(root_->resources.EffectDataTable[1451], nullptr) << "no stage effects";
  EXPECT_EQ(root_->resources.ScreenTextureLists[0], nullptr) << "no textures";
  EXPECT_EQ(root_->packs.SharedOwner[SharedGroupIndex(3)], kResidentOwner);

  GetGameModeState()->stageId.store(163);
  ASSERT_TRUE(root_->LoadEffects());
  EXPECT_NE(root_->resources.EffectDataTable[1450], nullptr) << "stages 150..179 share file 23957";
  EXPECT_NE(root_->resources.EffectDataTable[1451], nullptr);
  EXPECT_NE(root_->resources.ScreenTextureLists[0], nullptr);

  GetGameModeState()->stageId.store(151);
  root_->ReleaseResources();
  EXPECT_TRUE(root_->LoadEffects());
  GetGameModeState()->stageId.store(3);
  EXPECT_FALSE(root_->LoadEffects()) << "stage 3 has no pack file";
}

// A scene's load job starts the root before it loads: the start empties
// the owner tables and the stage packs' use counts the load fills. A
// second load (the battle's rebuild for a new view mode) counts each stage
// pack once again; the end of the scene leaves nothing for the next.
TEST_F(EffectSceneResourcesTest, TheScenesLoadStartsTheRootThenLoadsAndItsEndLeavesNothing) {
  AddSceneFiles();
  archive_.AddStored(kResidenceTextureFile, ContainerOf(std::vector<Bytes>(kResidenceTextureCount, TextureFile())));
  OpenArchive();
  GetGameModeState()->stageId.store(163);
  const int32_t stageSlot = 1450 - kStagePackFirstId;
  for (int32_t run = 0; run < 2; ++run) {
    ASSERT_TRUE(LoadSceneEffects()) << run;
    EXPECT_NE(root_->flags & ERF_SCENE_RUNNING, 0u);
    EXPECT_NE(root_->flags & ERF_DATA_LOADED, 0u);
    EXPECT_NE(root_->lock, nullptr);
    EXPECT_NE(root_->resources.MainTextureList, nullptr);
    for (uint32_t end : root_->resources.MainTextureRangeEnd) EXPECT_EQ(end, kNoMoreTextureFiles) << "no tables";
    EXPECT_EQ(root_->packs.SharedOwner[SharedGroupIndex(3)], kResidentOwner) << run;
    EXPECT_EQ(root_->resources.StagePackUseCount[stageSlot], 1) << run;
    EXPECT_NE(root_->resources.EffectDataTable[1450], nullptr);
  }

  root_->resources.MainTextureRangeEnd[0] = 40;
  ReleaseSceneEffects();
  EXPECT_EQ(root_->resources.EffectDataTable[3], nullptr);
  EXPECT_EQ(root_->resources.EffectDataTable[1450], nullptr);
  EXPECT_EQ(root_->resources.StagePackUseCount[stageSlot], 0);
  EXPECT_EQ(root_->resources.MainTextureList, nullptr);
  EXPECT_EQ(root_->resources.ScreenTextureLists[0], nullptr);
  EXPECT_EQ(root_->lock, nullptr);
  EXPECT_EQ(root_->flags & ERF_DATA_LOADED, 0u);
  for (uint32_t end : root_->resources.MainTextureRangeEnd) EXPECT_EQ(end, kNoMoreTextureFiles);

  // The residence's textures come and go with its frame, apart from the
  // scene's.
  ASSERT_TRUE(LoadResidenceTextures());
  EXPECT_NE(root_->resources.ResidenceTextureList, nullptr);
  EXPECT_EQ(root_->TextureContextOf(2645), root_->resources.ResidenceTextureList);
  ReleaseResidenceTextures();
  EXPECT_EQ(root_->resources.ResidenceTextureList, nullptr);

  DestroyEffectRoot();
  EXPECT_FALSE(LoadSceneEffects()) << "no root";
  EXPECT_FALSE(LoadResidenceTextures());
  ReleaseSceneEffects();
  ReleaseResidenceTextures();
}

TEST_F(EffectSceneResourcesTest, ScreenListSlotsAreSetByListAndView) {
  AddSceneFiles();
  OpenArchive();
  for (uint32_t& end : root_->resources.MainTextureRangeEnd) end = kNoMoreTextureFiles;
  GetGameModeState()->stageId.store(150);
  ASSERT_TRUE(root_->LoadEffects());
  SEffectResources& r = root_->resources;
  hxgl::S_DX9_GD_TEX_SLOT* texture = r.ScreenTextures[3]->GetSlot(0);
  ASSERT_NE(texture, nullptr);
  SetScreenTextureLastSlot(2, texture);
  SetScreenTextureFirstSlot(5, texture, false);
  EXPECT_EQ(r.ScreenTextureLists[2]->GetSlot(15), texture);
  EXPECT_EQ(r.ScreenTextureLists[5]->GetSlot(0), texture);
  EXPECT_NE(r.ScreenTextureLists[4]->GetSlot(15), texture);
  // One view: the second view's lists do not exist; lists past 11 neither.
  SetScreenTextureLastSlot(2, texture, true);
  SetScreenTextureLastSlot(12, texture);
  SetScreenTextureFirstSlot(6, texture, true);
  SetResidenceTextureSlot(texture);
  EXPECT_EQ(r.ScreenTextureLists[8], nullptr);
  EXPECT_EQ(r.ResidenceTextureList, nullptr);
}

TEST_F(EffectSceneResourcesTest, TheShaderAndTheResidentTableAreRequired) {
  archive_.AddStored(kFixedRangeFile1394, EffectContainer(26));
  OpenArchive();
  GetGameModeState()->stageId.store(150);
  EXPECT_FALSE(root_->LoadEffects()) << "no shader";
  EXPECT_EQ(root_->resources.EffectDataTable[1394], nullptr) << "nothing after the shader";
  EXPECT_EQ(root_->flags & ERF_DATA_LOADED, 0u);
}

TEST_F(EffectSceneResourcesTest, AMissingResidentTableFailsTheSequence) {
  archive_.AddStored(kEffectShaderFile, EffectShaderFile());
  archive_.AddStored(kFixedRangeFile1394, EffectContainer(26));
  OpenArchive();
  GetGameModeState()->stageId.store(150);
  EXPECT_FALSE(root_->LoadEffects());
  EXPECT_NE(root_->flags & ERF_DATA_LOADED, 0u);
  EXPECT_EQ(root_->resources.EffectDataTable[1394], nullptr) << "the fixed ranges come after it";
}

TEST_F(EffectSceneResourcesTest, PackReleasesDestroyOrMarkTheObjectsOfTheirIds) {
  AddSceneFiles();
  OpenArchive();
  // While a scene frame runs and no update does, objects wait for their
  // engine objects on the pending list; that is enough for their chains.
  bool sceneRunning = true;
  static bool* running = nullptr;
  running = &sceneRunning;
  services_->sceneFrameCurrent = [] { return *running; };

  ASSERT_TRUE(LoadActorEffectPack(0));
  ASSERT_TRUE(LoadSharedEffectPack(3));
  ASSERT_NE(root_->CreateEffectObject(522), nullptr);
  ASSERT_NE(root_->CreateEffectObject(522), nullptr);
  ASSERT_NE(root_->CreateEffectObject(20), nullptr);

  EXPECT_TRUE(ReleaseActorEffectPack(0));
  EXPECT_EQ(root_->resources.EffectDataTable[522], nullptr);
  ASSERT_EQ(ChainLength(522), 2) << "a running scene keeps them for the frame update";
  for (CNormalEffectObject* o = root_->chainHeads[522]; o != nullptr; o = o->nextInChain) {
    EXPECT_TRUE(o->IsReleased());
    EXPECT_EQ(o->releaseStamp, 100u);
  }

  sceneRunning = false;
  EXPECT_TRUE(ReleaseSharedEffectPack(3));
  EXPECT_EQ(ChainLength(20), 0) << "no running scene: destroyed at once";
  EXPECT_EQ(root_->resources.EffectDataTable[20], nullptr);
  EXPECT_FALSE(LoadSharedEffectPackIfValid(-1));
  EXPECT_TRUE(ReleaseActorEffectPack(0)) << "no slot holds it any more";
}

TEST_F(EffectSceneResourcesTest, TheEndOfASceneLeavesNothingLoaded) {
  AddSceneFiles();
  OpenArchive();
  GetGameModeState()->stageId.store(150);
  for (uint32_t& end : root_->resources.MainTextureRangeEnd) end = kNoMoreTextureFiles;
  ASSERT_TRUE(root_->LoadEffects());
  ASSERT_TRUE(LoadActorEffectPack(0));
  ASSERT_TRUE(LoadActorEffectPack(0));
  ASSERT_TRUE(LoadSharedEffectPack(3));

  root_->ReleaseResources();
  for (int32_t id = 0; id <= kMaxEffectId; ++id) {
    ASSERT_EQ(root_->resources.EffectDataTable[id], nullptr) << id;
  }
  for (const PackSlot& s : root_->packs.PackSlots) EXPECT_EQ(s.refCount, 0u);
  for (const PackSlot& s : root_->packs.SharedSlots) EXPECT_EQ(s.refCount, 0u);
  EXPECT_EQ(root_->resources.ScreenTextureLists[0], nullptr);
  EXPECT_EQ(root_->resources.StagePackUseCount[1450 - kStagePackFirstId], 0);
  EXPECT_EQ(root_->resources.EffectShader, nullptr);
  EXPECT_EQ(root_->effectHeap.GetUsedSize(), 0u);
  EXPECT_FALSE(IsSingleInstanceEffect(3));

  // The pack that two actors held loads again in the next scene.
  ASSERT_TRUE(LoadActorEffectPack(0));
  EXPECT_NE(root_->resources.EffectDataTable[522], nullptr);
}

}  // namespace
