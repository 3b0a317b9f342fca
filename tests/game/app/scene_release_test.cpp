/*
 * Checks how a scene's shared systems are torn down: the common release, the unload of render
 * resources, the menu model scene and the world release, plus the quality table that picks a
 * number by graphics setting. Recorders and captureless lambdas stand in for the real systems and
 * append a word to a trace string, so the order of calls can be compared as text. Free heap and
 * work memory are read before and after to show that nothing stays taken. The heap, the systems
 * record and the managers are process-wide, so tests set them up first and clean up in a fixed
 * order.
 */
#include "game/app/scene_release.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "engine/core/memory/exclusive_safe_memory_allocator.h"
#include "engine/core/memory/heap_arenas.h"
#include "engine/core/memory/program_heap.h"
#include "game/actor/core/actor_manager.h"
#include "game/actor/resource/actor_rsc_set.h"
#include "game/actor/core/actor_work_memory.h"
#include "game/app/game_settings.h"
#include "game/app/game_system.h"
#include "game/app/mode_services.h"
#include "game/app/scene_main.h"
#include "game/app/scene_menu_model.h"
#include "game/app/scene_render_systems.h"
#include "game/render/deferred/deferred_lighting_mgr.h"
#include "game/render/posteffect/post_effect_manager.h"
#include "game/render/frame/frame_light_sets.h"
#include "game/render/frame/render_queue.h"
#include "game/render/light/light_manager.h"
#include "game/stage/stage_lighting.h"
#include "tests/game/app/quiet_stage.h"
#include "tests/engine/core/memory/system_fixture.h"
#include "game/data/state/info_menu_shared.h"
#include "tests/game/app/frame_world.h"
#include "tests/support/scoped_services.h"
#include "game/actor/core/actor_services.h"
#include "game/app/render_systems.h"
#include "game/app/effect_services_shell.h"
#include "game/effect/effect_root.h"
#include "tests/engine/effect/effect_test_files.h"
#include "tests/support/scoped_program_heap.h"
#include "tests/support/test_allocator.h"

namespace {

// Setting and current frame outlive a single test, so both go back to their defaults here. Members
// are destroyed only after TearDown, which is why world_.system can still be used in it.
class QualityTableTest : public ::testing::Test {
 protected:
  void TearDown() override {
    GetGameSettings().postEffect.store(kDefaultPostEffect);
    // A test's ScriptedFrame is a local of its body and is already gone when TearDown runs, so the
    // pointer to it must be dropped.
    world_.system->currentFrame.store(nullptr);
  }
  FrameWorld world_;
};

TEST_F(QualityTableTest, TheSettingPicksTheColumn) {
  // Indexed as level, item, setting. Level 1, item 2 is the row {8, 2, 7}: setting 0 reads 8,
  // setting 1 reads 2 and setting 2 reads 7.
  const int32_t expected[2][3][3] = {
      {{3, 0, 2}, {4, 1, 2}, {3, 0, 2}},
      {{4, 0, 3}, {6, 1, 5}, {8, 2, 7}},
  };
  for (int32_t q = 0; q < 3; ++q) {
    GetGameSettings().postEffect.store(q);
    for (int32_t level = 0; level < 2; ++level) {
      for (int32_t item = 0; item < 3; ++item) {
        // The message prints the three indices run together: 120 means level 1, item 2, setting 0.
        EXPECT_EQ(GetQualityTableValue(level, item), expected[level][item][q]) << level << item << q;
      }
    }
  }
}

TEST_F(QualityTableTest, AScreenWithFlag0x20ReadsTheMiddleColumn) {
  ScriptedFrame frame;
  world_.system->currentFrame.store(&frame);
  // Setting 1 is left out because it reads the middle column anyway and could not show that the
  // flag had any effect.
  for (const int32_t q : {0, 2}) {
    GetGameSettings().postEffect.store(q);
    frame.flags = 0x20;
    // The row is {6, 1, 5}: without the flag, setting 0 would give 6 and setting 2 would give 5.
    EXPECT_EQ(GetQualityTableValue(1, 1), 1) << q;
    EXPECT_EQ(GetQualityTableValue(1, 2), 2) << q;
    frame.flags = 0x40;  // another flag changes nothing
    // Back to the outer columns of {8, 2, 7}, so the flag is looked up on each call and the
    // setting itself was not altered by it.
    EXPECT_EQ(GetQualityTableValue(1, 2), q == 0 ? 8 : 7) << q;
  }
}

TEST(SceneRelease, WithNothingBuiltOnlyTheListElementPoolIsReset) {
  InfoMenuShared& shared = GetInfoMenuShared();
  // Only a non-null address is needed here. It is not a block from any heap, so the release has to
  // forget the pointer without freeing it or reading list elements through it.
  CListElement* const lent = reinterpret_cast<CListElement*>(&shared);
  shared.pool = lent;
  // The value 77 is just something other than what the reset leaves, so a field the reset skipped
  // would show. Note that fill does not go to zero like the others but to 3229.
  shared.capacity = 77;
  shared.spare[0] = shared.spare[1] = 77;
  shared.fill = 77;
  CSceneMain::ReleaseCommon();
  EXPECT_EQ(shared.pool, nullptr);
  EXPECT_EQ(shared.capacity, 0u);
  EXPECT_EQ(shared.spare[0], 0u);
  EXPECT_EQ(shared.spare[1], 0u);
  EXPECT_EQ(shared.fill, 3229u);
}

// The systems a scene release tears down, recording the order.
class ReleaseRecorder final : public QuietStage, public IDeferredLighting, public IPostEffects {
 public:
  std::string trace;
  void ResetObjects() override { trace += "resetObjects "; }
  void ReleaseObjects() override { trace += "releaseObjects "; }
  // Turns an order into text: the word tells whether the actor manager still existed at the moment
  // the stage was destroyed.
  void Destroy() override { trace += std::string("stage(actors ") + (GetActorManager() ? "left) " : "gone) "); }
  bool BeginShadowPass(int32_t) override { return false; }
  void EndShadowPass() override {}
  void LightingPass(int32_t) override {}
  void DrawLightVolumes(int32_t) override {}
  void ApplyPendingRenderStates() override {}
  void BindStageMaterials() override {}
  void UnbindStageMaterials() override {}
  void ReleaseShaders() override {}
  bool LoadShaders() override { return false; }
  bool IsEnabled() override { return true; }
  bool SetupViewPass(int32_t) override { return false; }
  void RenderTechnique(int32_t) override {}
  // No expected trace contains this word, so a release that called this method would fail the
  // comparison.
  void ReleaseSceneTarget() override { trace += "sceneTarget "; }
  // Lighting and post effects share the name; the release order tells
  // which one ran.
  void Release() override { trace += "release "; }
};

// The service lambdas capture nothing and reach the running test's trace through this pointer. It
// points into a recorder on that test's stack, so a test must set it before its first release and
// it is valid only while that recorder lives.
std::string* g_releaseTrace = nullptr;

TEST(SceneRelease, BuiltSystemsGoInOrderAndTheHeapIsBackWhereItWas) {
  constexpr uint32_t kBytes = 16u << 20;
  // Static because 16 MiB is too much for a stack, and because the process-wide heap still refers
  // to this memory after the test body has returned.
  alignas(16) static uint8_t arena[kBytes];
  CBlockHeap& heap = GetProgramHeap().heap;
  ASSERT_TRUE(heap.Init(arena, kBytes));
  // Read after Init, so whatever the heap keeps for itself is already counted and the final
  // comparison can be exact.
  const uint32_t empty = heap.GetFreeBytes();
  ActorManager* manager = CreateActorManager();
  ASSERT_NE(manager, nullptr);
  ASSERT_TRUE(SetUpActorManager(manager));
  // Proves that the actor set-up really took heap memory; otherwise the equality at the end would
  // hold without anything having been given back.
  ASSERT_LT(heap.GetFreeBytes(), empty);

  ReleaseRecorder recorder;
  // The event scene's and the effects' owners release between the
  // lighting and the battle sound.
  ScopedServices<&GetModeServices, &InstallModeServices> services;
  g_releaseTrace = &recorder.trace;
  services->releaseEventSceneShared = [] { *g_releaseTrace += "event "; };
  services->destroyBattleFxObjects = [] { *g_releaseTrace += "fx "; };
  services->releaseEffectRootSceneResources = [] { *g_releaseTrace += "effects "; };
  SceneRenderSystems* systems = GetSceneRenderSystems();
  // One stack object fills three members, each through a different base. The record does not own
  // it: the release must call its virtual methods and clear the pointers, not delete it.
  systems->lighting = &recorder;
  systems->stage = &recorder;
  systems->postEffects = &recorder;
  const StageSetSelector selector;
  systems->stageSets = &selector;
  // The lights the stage put into the light manager go with it.
  LightManager* lights = CreateLightManager();
  ASSERT_NE(lights, nullptr);
  lights->InitDefaults();
  const float position[4] = {0.0f, 0.0f, 0.0f, 1.0f};
  const uint32_t light = lights->AddDynamicLight(1, 2, -1, position);
  ASSERT_NE(lights->GetPointLight(light), nullptr);
  ASSERT_NE(lights->GetPointLight(light)->active, 0);
  CSceneMain::ReleaseCommon();
  // The handle still finds its slot after the release; only the active mark is cleared. The check
  // therefore has to come before the light manager is destroyed.
  EXPECT_EQ(lights->GetPointLight(light)->active, 0);
  DestroyLightManager();
  // Lighting, the event scene and the effects, then the actors before the
  // stage, then the post effects.
  EXPECT_EQ(recorder.trace, "release event fx effects stage(actors gone) release ");
  // Cleared members are what makes a repeated release skip these systems.
  EXPECT_EQ(systems->lighting, nullptr);
  EXPECT_EQ(systems->stage, nullptr);
  EXPECT_EQ(systems->stageSets, nullptr) << "the stage root's selector goes with the stage";
  EXPECT_EQ(systems->postEffects, nullptr);
  EXPECT_EQ(GetActorManager(), nullptr);
  EXPECT_EQ(heap.GetFreeBytes(), empty);
  EXPECT_EQ(GetInfoMenuShared().fill, 3229u);
  // A second release finds nothing left of the shell's own systems; the
  // owners are asked again and find nothing of theirs.
  recorder.trace.clear();
  CSceneMain::ReleaseCommon();
  EXPECT_EQ(recorder.trace, "event fx effects ");
  ResetActorSystem();
}

TEST(SceneRelease, ManagersBuiltWithoutARecordMemberStillGoAndGiveTheirBlocksBack) {
  constexpr uint32_t kBytes = 16u << 20;
  alignas(16) static uint8_t managerArena[kBytes];
  CBlockHeap& heap = GetProgramHeap().heap;
  ASSERT_TRUE(heap.Init(managerArena, kBytes));
  const uint32_t empty = heap.GetFreeBytes();
  // With the record back at its default members, the two managers can be reached only through
  // their own getters. A release that looked at the record alone would leave both alive and their
  // blocks taken.
  SceneRenderSystems* systems = GetSceneRenderSystems();
  *systems = SceneRenderSystems{};
  ASSERT_NE(CreateDeferredLightingMgr(), nullptr);
  ASSERT_NE(CreatePostEffectManager(), nullptr);
  ASSERT_LT(heap.GetFreeBytes(), empty);
  CSceneMain::ReleaseCommon();
  EXPECT_EQ(GetDeferredLightingMgr(), nullptr);
  EXPECT_EQ(GetPostEffectManager(), nullptr);
  EXPECT_EQ(heap.GetFreeBytes(), empty);
}

// The empty overrides do nothing of their own, so the memory measured below comes from the base
// class's build and unload.
class ResourceScene : public CSceneMain {
 public:
  void Update() override {}
  void PrepareDraw() override {}
  bool IsDone() override { return false; }
  void Draw() override {}
};

TEST(SceneRelease, RenderResourcesAreBuiltOnceAndTheirReleaseGivesEveryByteBack) {
  SystemArena system;
  constexpr uint32_t kBytes = 24u << 20;
  alignas(16) static uint8_t arena[kBytes];
  CBlockHeap& heap = GetProgramHeap().heap;
  ASSERT_TRUE(heap.Init(arena, kBytes, true));
  // The work memory comes from the C runtime, outside the program heap, so the two usages can be
  // measured separately.
  void* workArena = std::calloc(1, kWorkArenaSize);
  ASSERT_TRUE(GetProgramHeap().slot.Setup(workArena));
  ActorManager* manager = CreateActorManager();
  ASSERT_NE(manager, nullptr);
  ASSERT_TRUE(SetUpActorManager(manager));
  ASSERT_NE(CreateRenderQueue(), nullptr);
  auto scene = std::make_unique<ResourceScene>();
  ReleaseRecorder stage;
  GetSceneRenderSystems()->stage = &stage;

  // The battle objects and the effect shader follow the actors' buffers,
  // once per start.
  ScopedServices<&GetModeServices, &InstallModeServices> services;
  g_releaseTrace = &stage.trace;
  services->prepareBattleObjects = [] { *g_releaseTrace += "battleObjects "; };
  services->bindEffectShaderSources = [] { *g_releaseTrace += "effectShader "; };

  hxgl::CExclusiveSafeMemoryAllocator* work = GetProgramHeap().slot.allocator;
  // The actor set-up made the first command buffer; the first start keeps
  // it, and every start after a release makes it again.
  const uint8_t* firstCommands = reinterpret_cast<const uint8_t*>(manager->drawSet.lists.commands.base);
  ASSERT_NE(firstCommands, nullptr);
  scene->BuildRenderResources();
  EXPECT_EQ(reinterpret_cast<const uint8_t*>(manager->drawSet.lists.commands.base), firstCommands);
  scene->UnloadCommon();
  // The baselines are read after one full build and unload, not before the first build. That first
  // start found a command buffer already made by the actor set-up; only from here on do the starts
  // begin alike.
  const uint32_t workUsed = work->GetUsedSize();
  const uint32_t heapFree = heap.GetFreeBytes();
  for (int32_t start = 0; start < 2; ++start) {
    scene->BuildRenderResources();
    EXPECT_EQ(scene->renderResourcesBuilt, 1);
    const uint32_t built = work->GetUsedSize();
    EXPECT_GT(built, workUsed);
    EXPECT_NE(manager->drawSet.lists.commands.base, nullptr);
    EXPECT_EQ(manager->workMemory.workBuffers.bufferCount, 3u);
    EXPECT_GT(GetRenderQueue()->GetFrameMemory(0).capacity, 0u);
    // The second call must return early: used memory stays equal, and the trace below gets no
    // second set of build words.
    scene->BuildRenderResources();  // once per start
    EXPECT_EQ(work->GetUsedSize(), built);

    // The scene's last lights are left in the blocks; the unload puts
    // every block back to the default lights.
    for (uint32_t b = 0; b < kRenderQueueBlocks; ++b) GetFrameLightBlock(b)->ambient[0][0] = 9.0f;
    // The first cycle above unloaded without this flush and left the same words in the trace, so
    // releaseObjects comes from the unload.
    scene->FlushCommon();
    scene->UnloadCommon();
    for (uint32_t b = 0; b < kRenderQueueBlocks; ++b) {
      EXPECT_EQ(GetFrameLightBlock(b)->ambient[0][0], 0.4f) << start << " block " << b;
    }
    EXPECT_EQ(scene->renderResourcesBuilt, 0);
    EXPECT_EQ(work->GetUsedSize(), workUsed) << start;
    EXPECT_EQ(heap.GetFreeBytes(), heapFree) << start;
    EXPECT_EQ(manager->drawSet.lists.commands.base, nullptr);
    EXPECT_EQ(manager->workMemory.workBuffers.bufferCount, 0u);
    EXPECT_EQ(GetRenderQueue()->GetFrameMemory(0).capacity, 0u);
  }
  scene->ReleaseSceneBuffers();  // nothing built: nothing released
  EXPECT_EQ(work->GetUsedSize(), workUsed);
  // Three equal groups for three starts: the one before the baselines and the two in the loop.
  EXPECT_EQ(stage.trace,
            "resetObjects battleObjects effectShader releaseObjects resetObjects battleObjects effectShader "
            "releaseObjects resetObjects battleObjects effectShader releaseObjects ");

  // The recorder is a local while the record is process-wide, so the pointer goes first. The scene
  // is then destroyed before the queue and the actors it worked with, and the slot lets go of the
  // work arena before that memory is freed.
  GetSceneRenderSystems()->stage = nullptr;
  scene.reset();
  DestroyRenderQueue();
  DestroyActorSystem();
  ResetActorSystem();
  GetProgramHeap().slot.Release();
  std::free(workArena);
}

TEST(SceneRelease, TheMenuModelSceneGivesBackTheHeapItsSystemsTook) {
  SystemArena system;
  constexpr uint32_t kBytes = 48u << 20;
  alignas(16) static uint8_t arena[kBytes];
  CBlockHeap& heap = GetProgramHeap().heap;
  ASSERT_TRUE(heap.Init(arena, kBytes, true));
  void* workArena = std::calloc(1, kWorkArenaSize);
  ASSERT_TRUE(GetProgramHeap().slot.Setup(workArena));
  hxgl::CExclusiveSafeMemoryAllocator* work = GetProgramHeap().slot.allocator;
  // The actor resource set is the program's, made at start-up and kept;
  // the production actor services destroy the loader with the actors.
  ScopedServices<&GetActorServices, &InstallActorServices> actorServices;
  InstallActorResourceServices(&*actorServices);
  ASSERT_TRUE(CreateActorRscSet());
  // Read once the actor resource set exists. The set outlives the release and is destroyed only at
  // the end, so it must be part of the baseline.
  const uint32_t heapFree = heap.GetFreeBytes();
  const uint32_t workUsed = work->GetUsedSize();

  // The build makes the actor system itself.
  ASSERT_NE(CreateModelDispMgr(), nullptr);
  ActorManager* manager = GetActorManager();
  ASSERT_NE(manager, nullptr);
  StartActorWorkBuffers(manager);
  ASSERT_NE(GetRenderQueue(), nullptr);
  EXPECT_LT(heap.GetFreeBytes(), heapFree);
  EXPECT_GT(work->GetUsedSize(), workUsed);
  ReleaseRecorder stage;
  // A local record is passed in, so the release works on the members given to it here: the stage
  // and the lighting.
  SceneRenderSystems systems;
  systems.stage = &stage;
  systems.lighting = &stage;
  ReleaseMenuModelScene(&systems);
  // Unlike the common release, lighting goes last here: the final word is the lighting's, since no
  // post effects were put into the record. The actors are again gone before the stage.
  EXPECT_EQ(stage.trace, "releaseObjects stage(actors gone) release ");
  // The record's lighting member stood in for the build's manager.
  DestroyDeferredLightingMgr();
  EXPECT_EQ(GetModelDispMgr(), nullptr);
  EXPECT_EQ(GetActorManager(), nullptr);
  EXPECT_EQ(GetRenderQueue(), nullptr);
  EXPECT_EQ(heap.GetFreeBytes(), heapFree);
  EXPECT_EQ(work->GetUsedSize(), workUsed);

  DestroyActorRscSet();
  ResetActorSystem();
  GetProgramHeap().slot.Release();
  std::free(workArena);
}

std::string* g_worldTrace = nullptr;

TEST(SceneRelease, TheWorldReleaseRunsItsOwnersInOrderAndResetsTheActorsLast) {
  std::string trace;
  g_worldTrace = &trace;
  ScopedServices<&GetModeServices, &InstallModeServices> services;
  services->clearEffectStageOwnedFlags = [] { *g_worldTrace += "flags "; };
  services->releaseBattleFxWorld = [] { *g_worldTrace += "battleFx "; };
  services->releaseDemoSystem = [] { *g_worldTrace += "demo "; };
  services->resetEffectRoot = [] { *g_worldTrace += "root "; };
  services->releaseBattleExtraSystem = [] { *g_worldTrace += "extra "; };
  ScopedServices<&GetActorServices, &InstallActorServices> actors;
  // The actor reset has no hook of its own in this test; it is seen through its call to stop the
  // loader.
  actors->stopCharaRscLoader = [] { *g_worldTrace += "actors "; };
  ReleaseWorldSystems();
  EXPECT_EQ(trace, "flags battleFx demo root extra actors ");
  // With nothing built and no owner installed the release still runs
  // through: every step finds nothing.
  g_worldTrace = nullptr;
}

// The shell's members on the effect root: the demo's release still finds
// the root's data (its effects are the root's objects); after the release
// the scene's effect data are gone, the load flag is clear and no main
// texture file is named, so the next scene loads afresh. Without a root the
// same members do nothing.
TEST(SceneRelease, TheWorldReleaseLeavesTheEffectRootWithNothingOfTheScene) {
  ScopedProgramHeap heap(16u << 20);
  ASSERT_TRUE(heap.ok());
  ScopedServices<&GetModeServices, &InstallModeServices> services;
  // Fills in the real effect root services. The demo hook is replaced afterwards, since filling
  // later could overwrite it.
  FillEffectRootModeServices(&*services);
  // Static so that the captureless lambda can write to it. The initialiser runs once per process,
  // hence the separate assignment for a repeated run.
  static bool dataAtDemoRelease = false;
  dataAtDemoRelease = false;
  services->releaseDemoSystem = [] {
    const Effect::SEffectRoot* root = Effect::g_pEffectRoot;
    dataAtDemoRelease = root != nullptr && root->resources.EffectDataTable[1400] != nullptr;
  };
  ReleaseWorldSystems();
  // This alone would also hold if the hook had not run; the true result after the second release
  // shows that it does.
  EXPECT_FALSE(dataAtDemoRelease) << "no root";

  Effect::SEffectRoot* root = Effect::CreateEffectRoot();
  ASSERT_NE(root, nullptr);
  TestAllocator allocator;
  root->resources.EffectDataTable[1400] = hxgl::test::LoadEffectFile(hxgl::test::EffectFileOf({1}), &allocator);
  ASSERT_NE(root->resources.EffectDataTable[1400], nullptr);
  // Only two entries are given values, but the loop after the release checks the whole array.
  root->resources.MainTextureRangeEnd[0] = 40;
  root->resources.MainTextureRangeEnd[1] = 90;
  root->flags |= Effect::ERF_DATA_LOADED;
  ReleaseWorldSystems();
  EXPECT_TRUE(dataAtDemoRelease);
  // The root is still read after the release, which empties it but leaves the object in place; the
  // test destroys it itself while the heap is still there.
  EXPECT_EQ(root->resources.EffectDataTable[1400], nullptr);
  EXPECT_EQ(allocator.LiveBlocks(), 0) << "the root's reference was the last";
  for (uint32_t end : root->resources.MainTextureRangeEnd) EXPECT_EQ(end, Effect::kNoMoreTextureFiles);
  EXPECT_EQ(root->flags & Effect::ERF_DATA_LOADED, 0u);
  EXPECT_EQ(root->updatePhase, Effect::EUP_OUTSIDE);
  Effect::DestroyEffectRoot();
}

}  // namespace
