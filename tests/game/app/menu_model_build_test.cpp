// The menu model scene's build around a new record, its presets and its
// release: what is made, in which order, on a heap with and without room.

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "engine/core/memory/exclusive_safe_memory_allocator.h"
#include "engine/core/memory/heap_arenas.h"
#include "engine/core/memory/program_heap.h"
#include "engine/gfx/dx9_tex_context.h"
#include "game/actor/collision/collision_world_context.h"
#include "game/actor/core/actor_manager.h"
#include "game/actor/core/actor_services.h"
#include "game/actor/resource/actor_rsc_set.h"
#include "game/actor/resource/chara_rsc_loader.h"
#include "game/app/mode_services.h"
#include "game/app/scene_menu_model.h"
#include "game/app/scene_release.h"
#include "game/app/scene_render_systems.h"
#include "game/render/deferred/deferred_lighting_mgr.h"
#include "game/render/frame/render_queue.h"
#include "game/render/light/light_manager.h"
#include "game/render/manager/render_mgr.h"
#include "game/render/posteffect/post_effect_manager.h"
#include "game/render/view/view_module_slots.h"
#include "game/stage/stage_maps.h"
#include "game/stage/stage_root.h"
#include "tests/support/menu_scene_heap.h"
#include "tests/support/scoped_services.h"
#include "tests/support/test_allocator.h"
#include "tools/data_writers/model_preset_files_writer.h"

namespace {

// Builds and releases the menu model scene on a heap whose size the test picks, and reads the
// outcome from the global getters, the heap's byte counts and a trace string. Two service hooks
// append to the trace which owners exist when they are called, so the order of the build can be
// compared as text. Start comes before the build because it takes the byte counts that
// ExpectAllGiven compares after the release. The preset tests do without the fixture: they hand
// byte buffers to ReadModelPresetPart and look where the bytes land in a record.
std::string g_trace;

// Where the build stands when the battle owners are asked.
std::string Made() {
  // The names come in this fixed order whatever was made first; the order of the build shows only
  // when the texts of the two hooks are compared. With just the render queue there, the text is
  // "queue " with its trailing space.
  std::string made;
  if (GetRenderQueue() != nullptr) made += "queue ";
  if (GetActorManager() != nullptr) made += "actors ";
  if (GetViewModuleSlots() != nullptr) made += "cameras ";
  return made;
}

// The menu scene's heap (tests/support/menu_scene_heap.h) with the battle
// owners' hooks tracing where the build stands when they are asked.
class MenuModelBuildTest : public ::testing::Test {
 protected:
  void Start(uint32_t bytes) {
    // The heap has to run before the two counts below are read: they are the baseline after its
    // own set-up, so what that takes is not mistaken for a leak.
    heap_.Start(bytes);
    g_trace.clear();
    services_->setUpMenuBattleWork = [] { g_trace += "battleWork[" + Made() + "] "; };
    services_->setUpMenuBattleFx = [] { g_trace += "battleFx[" + Made() + "] "; };
    free_ = GetProgramHeap().heap.GetFreeBytes();
    workUsed_ = GetProgramHeap().slot.allocator->GetUsedSize();
  }
  // The release runs while the heap still does, because the scene's parts lie in it. This also
  // covers a test that an ASSERT ended early; after a test that released the scene itself there is
  // nothing left to do.
  void TearDown() override {
    ReleaseModelDispMgr();
    heap_.Stop();
  }
  void ExpectAllGiven() {
    EXPECT_EQ(GetModelDispMgr(), nullptr);
    EXPECT_EQ(GetRenderQueue(), nullptr);
    EXPECT_EQ(GetRenderMgr(), nullptr);
    EXPECT_EQ(GetLightManager(), nullptr);
    EXPECT_EQ(GetPostEffectManager(), nullptr);
    EXPECT_EQ(GetDeferredLightingMgr(), nullptr);
    EXPECT_EQ(GetActorManager(), nullptr);
    EXPECT_EQ(GetCharaRscLoader(), nullptr);
    EXPECT_EQ(GetViewModuleSlots(), nullptr);
    EXPECT_EQ(GetSceneRenderSystems()->stage, nullptr);
    // Null pointers alone would miss a block that was dropped without being freed, so both byte
    // counts must be back at what Start read.
    EXPECT_EQ(GetProgramHeap().heap.GetFreeBytes(), free_);
    EXPECT_EQ(GetProgramHeap().slot.allocator->GetUsedSize(), workUsed_);
  }

  MenuSceneHeap heap_;
  ScopedServices<&GetModeServices, &InstallModeServices> services_;
  uint32_t free_ = 0;
  uint32_t workUsed_ = 0;
};

TEST_F(MenuModelBuildTest, ANewRecordBuildsTheSceneInOrderAndTheReleaseGivesEveryByteBack) {
  Start(64u << 20);
  struct Case {
    int32_t kind;
    int32_t viewKind;
  };
  for (const Case c : {Case{kMenuSceneNoStage, kMenuPlainViewKind}, Case{kMenuSceneStaged, kMenuStagedViewKind}}) {
    g_trace.clear();
    CModelDispMgr* record = CreateModelDispMgr(c.kind);
    ASSERT_NE(record, nullptr) << c.kind;
    // The battle work comes after the render systems and before the
    // actors; the battle effects after the actors and the cameras.
    EXPECT_EQ(g_trace, "battleWork[queue ] battleFx[queue actors cameras ] ") << c.kind;
    EXPECT_EQ(record->sceneKind, c.kind);
    EXPECT_EQ(record->active, 1) << "the actors are there: the scene steps";
    EXPECT_NE(GetLightManager(), nullptr);
    EXPECT_NE(GetPostEffectManager(), nullptr);
    EXPECT_NE(GetDeferredLightingMgr(), nullptr);
    EXPECT_NE(GetCharaRscLoader(), nullptr);
    EXPECT_NE(GetCollisionWorldContext(), nullptr);
    EXPECT_NE(GetRenderQueue()->GetScratchLarge(0).base, nullptr);
    ViewModuleSlots* slots = GetViewModuleSlots();
    ASSERT_NE(slots, nullptr);
    ASSERT_NE(slots->active[0], nullptr) << "the requested viewer is built at once";
    EXPECT_EQ(slots->active[0]->kind, c.viewKind);
    EXPECT_EQ(GetSceneRenderSystems()->stage != nullptr, c.kind == kMenuSceneStaged);
    // Without the archive's presets the lights keep their defaults.
    EXPECT_EQ(record->lightPreset, -1);

    // A second enter keeps the record and its scene as they are.
    const uint32_t built = GetProgramHeap().heap.GetFreeBytes();
    // Officer 5 is a mark that a reset or rebuilt record would lose. The call below passes 1 -
    // c.kind, which never equals c.kind for an integer, so the second request really differs from
    // the scene that stands.
    record->officerId = 5;
    EXPECT_EQ(CreateModelDispMgr(1 - c.kind), record);
    EXPECT_EQ(record->sceneKind, c.kind);
    EXPECT_EQ(record->officerId, 5);
    EXPECT_EQ(GetProgramHeap().heap.GetFreeBytes(), built);
    EXPECT_EQ(g_trace, "battleWork[queue ] battleFx[queue actors cameras ] ");

    ReleaseModelDispMgr();
    ExpectAllGiven();
    ReleaseModelDispMgr();  // nothing left: nothing done
    EXPECT_EQ(GetProgramHeap().heap.GetFreeBytes(), free_);
  }
}

// The scene without a stage reads its environment map into the preview
// stage's slot 2, which the release gives back with whatever textures it
// then holds.
TEST_F(MenuModelBuildTest, TheSceneWithoutAStageMakesThePreviewEnvironmentMapAndTheReleaseDropsIt) {
  Start(64u << 20);
  ASSERT_EQ(GetPreviewStageEnvMap(), nullptr);
  ASSERT_NE(CreateModelDispMgr(kMenuSceneNoStage), nullptr);
  StageEnvMap* map = GetCurStageSetSlot2();
  ASSERT_NE(map, nullptr);
  EXPECT_EQ(map->context, nullptr) << "no file 30406: no textures";
  // No file was read, so the test plants a context with two texture slots itself. Its blocks come
  // from a separate allocator, whose live count shows whether the release dropped the last
  // reference; a map that was merely forgotten would leave blocks alive.
  TestAllocator allocator;
  map->context = hxgl::CDX9TexContext::Create(&allocator, 2);
  map->textureCount = 2;
  ReleaseModelDispMgr();
  EXPECT_EQ(GetPreviewStageEnvMap(), nullptr);
  EXPECT_EQ(allocator.LiveBlocks(), 0);
  ExpectAllGiven();
}

TEST_F(MenuModelBuildTest, AHeapWithoutRoomLeavesTheRecordOrItsPartsNullAndGivesBackWhatItMade) {
  // No room for the record: nothing is made at all.
  Start(48u << 10);
  // 48 KiB is 49152 bytes. Should the record ever fit in what is free, the assertion below stops
  // the test instead of letting it run a different case.
  const uint32_t before = GetProgramHeap().heap.GetFreeBytes();
  ASSERT_LT(before, sizeof(CModelDispMgr));
  EXPECT_EQ(CreateModelDispMgr(kMenuSceneStaged), nullptr);
  EXPECT_EQ(g_trace, "");
  EXPECT_EQ(GetRenderQueue(), nullptr);
  ReleaseModelDispMgr();
  EXPECT_EQ(GetProgramHeap().heap.GetFreeBytes(), before);
}

// Two MiB hold the record but not all its parts, so creation still returns a pointer and reports
// the shortage through active. A caller has to look at both.
TEST_F(MenuModelBuildTest, ARecordWithoutRoomForTheActorsRunsNo3DStepAndIsReleasedWhole) {
  Start(2u << 20);
  CModelDispMgr* record = CreateModelDispMgr(kMenuSceneStaged);
  ASSERT_NE(record, nullptr);
  EXPECT_EQ(record->active, 0);
  EXPECT_EQ(GetActorManager() != nullptr && GetCharaRscLoader() != nullptr, false);
  UpdateMenuModelScene(record, GetSceneRenderSystems());
  EXPECT_EQ(record->picturePending, 0);
  ReleaseModelDispMgr();
  ExpectAllGiven();
}

TEST_F(MenuModelBuildTest, TheLightingResetFixesTheExposureAndAppliesOnlyReadLights) {
  Start(64u << 20);
  CPostEffectManager* manager = CreatePostEffectManager();
  ASSERT_NE(manager, nullptr);
  manager->pfx.enabled = 1;
  auto* record = new CModelDispMgr();
  for (const bool read : {false, true}) {
    // Both passes start from values the reset must overwrite; otherwise the second would find the
    // first one's results and prove nothing. 0.5 has to become 0.18 and 4 has to become 1, while
    // 77 gives way to the quality table's entry.
    manager->pfx.viewParams[0].middleGrey = 0.5f;
    manager->pfx.viewParams[0].exposureMax = 4.0f;
    manager->pfx.techniqueVariant[0][0] = 77;
    if (read) {
      // All-zero lights still count as read: the successful read moves lightPreset from -1 to 0,
      // not the content. This pass comes second because the record keeps what was read.
      const std::vector<uint8_t> bytes(GetModelPresetPartBytes(MODEL_PRESET_LIGHTS), 0);
      ASSERT_TRUE(ReadModelPresetPart(record, MODEL_PRESET_LIGHTS, bytes.data(), static_cast<uint32_t>(bytes.size())));
    }
    ResetMenuSceneLighting(record);
    EXPECT_EQ(manager->pfx.viewParams[0].middleGrey, 0.18f) << read;
    EXPECT_EQ(manager->pfx.viewParams[0].exposureMax, 1.0f) << read;
    EXPECT_EQ(manager->pfx.techniqueVariant[0][0], static_cast<uint32_t>(GetQualityTableValue(0, 0))) << read;
    // Lights never read would be black.
    EXPECT_EQ(record->lightPreset, read ? 0 : -1);
  }
  delete record;
  DestroyPostEffectManager();
}

// ------------------------------------------------------------ the presets ---

std::vector<uint8_t> PartBytes(MODEL_PRESET_PART_ID part, uint32_t extra) {
  std::vector<uint8_t> bytes(GetModelPresetPartBytes(part) + extra);
  // The step of 7 makes the pattern repeat only after 256 bytes. Record 0 starts with 1 and record
  // 1, at byte 96, with 673 cut to 161, so a record filled from its neighbour's bytes fails the
  // comparison.
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<uint8_t>(i * 7 + 1);
  return bytes;
}

TEST(ModelPresetParts, EachPartTakesItsBytesInFileOrderAndAShortFileChangesNothing) {
  // At 96 bytes a record, 48480 is 505 records: 100 officers, 280 entryC and 125 weapon types in
  // one run. 7200 is 75 view presets and 480 is 5 lights.
  EXPECT_EQ(GetModelPresetPartBytes(MODEL_PRESET_RECORDS), 48480u);
  EXPECT_EQ(GetModelPresetPartBytes(MODEL_PRESET_VIEWS), 7200u);
  EXPECT_EQ(GetModelPresetPartBytes(MODEL_PRESET_LIGHTS), 480u);
  struct Case {
    MODEL_PRESET_PART_ID part;
    const void* first;
    const void* last;  // the part's last 96-byte record
  };
  auto* record = new CModelDispMgr();
  const CModelDispMgr fresh;
  const Case cases[] = {
      {MODEL_PRESET_RECORDS, &record->officerRecords[0], &record->weaponTypeRecords[kModelWeaponTypeRecords - 1]},
      {MODEL_PRESET_VIEWS, &record->viewPresets[0], &record->viewPresets[kModelViewPresets - 1]},
      {MODEL_PRESET_LIGHTS, &record->lights[0], &record->lights[kModelLightPresets - 1]},
  };
  for (const Case& c : cases) {
    // The three spare bytes make the longer size passed below a true one. They also mean that size
    // - 1 is refused for the stated size, not for a buffer that ends early.
    const std::vector<uint8_t> bytes = PartBytes(c.part, 3);
    const uint32_t size = GetModelPresetPartBytes(c.part);
    // Short, null and unknown: refused, nothing written.
    EXPECT_FALSE(ReadModelPresetPart(record, c.part, bytes.data(), size - 1)) << c.part;
    EXPECT_FALSE(ReadModelPresetPart(record, c.part, nullptr, size)) << c.part;
    EXPECT_FALSE(ReadModelPresetPart(nullptr, c.part, bytes.data(), size)) << c.part;
    const auto* at = static_cast<const uint8_t*>(c.first);
    const uint8_t* was = reinterpret_cast<const uint8_t*>(&fresh) + (at - reinterpret_cast<const uint8_t*>(record));
    EXPECT_EQ(std::memcmp(at, was, 96), 0) << c.part;
    // Exactly the part, or more (the rest is not read).
    ASSERT_TRUE(ReadModelPresetPart(record, c.part, bytes.data(), size + 3)) << c.part;
    EXPECT_EQ(std::memcmp(c.first, bytes.data(), 96), 0) << c.part;
    EXPECT_EQ(std::memcmp(c.last, bytes.data() + size - 96, 96), 0) << c.part;
    *record = fresh;
  }
  EXPECT_FALSE(ReadModelPresetPart(record, static_cast<MODEL_PRESET_PART_ID>(3), PartBytes(MODEL_PRESET_LIGHTS, 0).data(),
                                   480));
  delete record;
}

// The writer's files land field by field where the record keeps them.
TEST(ModelPresetParts, WrittenFilesFillTheRecordsFieldByField) {
  std::vector<datawriters::ModelCameraRecord> cameras(datawriters::kModelCameraFileRecords);
  // Each record carries its own index, so a value read back names the file record it came from.
  // The ids hold just the low 8 bits of it.
  for (size_t i = 0; i < cameras.size(); ++i) {
    cameras[i].yawDegrees = static_cast<float>(i);
    cameras[i].liftSpan = static_cast<float>(i) + 0.5f;
    cameras[i].ids[0] = static_cast<uint8_t>(i);
    cameras[i].ids[63] = static_cast<uint8_t>(i + 1);
  }
  std::vector<datawriters::ModelCameraRecord> views(cameras.begin(),
                                                    cameras.begin() + datawriters::kModelViewPresetRecords);
  std::vector<datawriters::ModelLightRecord> lights(datawriters::kModelLightPresetRecords);
  for (size_t i = 0; i < lights.size(); ++i) {
    lights[i].ambient[1] = static_cast<float>(i);
    lights[i].colours[2][3] = 0.25f * static_cast<float>(i);
    lights[i].angles[2][1] = -10.0f * static_cast<float>(i);
    lights[i].level = 1.5f;
    lights[i].gamma = 2.0f + static_cast<float>(i);
  }
  const std::vector<uint8_t> cameraFile = datawriters::BuildModelCameraRecords(cameras);
  const std::vector<uint8_t> viewFile = datawriters::BuildModelCameraRecords(views);
  const std::vector<uint8_t> lightFile = datawriters::BuildModelLightPresets(lights);
  auto* record = new CModelDispMgr();
  ASSERT_TRUE(ReadModelPresetPart(record, MODEL_PRESET_RECORDS, cameraFile.data(),
                                  static_cast<uint32_t>(cameraFile.size())));
  ASSERT_TRUE(ReadModelPresetPart(record, MODEL_PRESET_VIEWS, viewFile.data(), static_cast<uint32_t>(viewFile.size())));
  ASSERT_TRUE(
      ReadModelPresetPart(record, MODEL_PRESET_LIGHTS, lightFile.data(), static_cast<uint32_t>(lightFile.size())));
  // The 100 officer records come first in the file, so entryC 0 is file record 100, with yaw 100
  // and lift span 100.5. The test sets no distance: 1000 is what the writer supplies.
  const ViewTargetParams& firstEntryC = record->entryCRecords[0];
  EXPECT_EQ(firstEntryC.yawDegrees, 100.0f);
  EXPECT_EQ(firstEntryC.liftSpan, 100.5f);
  EXPECT_EQ(firstEntryC.defaultDistance, 1000.0f);
  EXPECT_EQ(firstEntryC.ids[0], 100);
  // Weapon type 124 follows 100 officers and 280 entryC records, which makes it file record 504;
  // its last id is 505 cut to 249.
  const ViewTargetParams& lastWeapon = record->weaponTypeRecords[kModelWeaponTypeRecords - 1];
  EXPECT_EQ(lastWeapon.yawDegrees, 504.0f);
  EXPECT_EQ(lastWeapon.ids[63], static_cast<uint8_t>(505));
  EXPECT_EQ(record->viewPresets[kModelViewPresets - 1].yawDegrees, 74.0f);
  const ModelLightPreset& lastLight = record->lights[kModelLightPresets - 1];
  EXPECT_EQ(lastLight.ambient[1], 4.0f);
  EXPECT_EQ(lastLight.colours[2][3], 1.0f);
  EXPECT_EQ(lastLight.angles[2][1], -40.0f);
  EXPECT_EQ(lastLight.level, 1.5f);
  EXPECT_EQ(lastLight.gamma, 6.0f);
  delete record;
}

TEST(ModelPresetParts, ReadLightsApplyAsPresetZeroOnReset) {
  auto* record = new CModelDispMgr();
  std::vector<uint8_t> bytes(GetModelPresetPartBytes(MODEL_PRESET_LIGHTS), 0);
  const float ambient[4] = {0.25f, 0.5f, 0.75f, 1.0f};
  // The ambient colour opens a light record, so these 16 bytes land in preset 0, with 0.75 at byte
  // 8. The rest stays zero, the level included.
  std::memcpy(bytes.data(), ambient, sizeof ambient);
  ASSERT_TRUE(ReadModelPresetPart(record, MODEL_PRESET_LIGHTS, bytes.data(), static_cast<uint32_t>(bytes.size())));
  EXPECT_EQ(record->lights[0].ambient[2], 0.75f);
  // This test makes no light manager and no post effect manager; the reset still has to note the
  // preset and the level.
  ResetMenuSceneLighting(record);
  EXPECT_EQ(record->lightPreset, 0);
  EXPECT_EQ(record->appliedLightLevel, 0.1f) << "a level not above 0 reads 0.1";
  delete record;
}

}  // namespace
