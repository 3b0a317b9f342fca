#include "game/app/scene_common.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "engine/collision/collision_object.h"
#include "engine/core/frame_timer.h"
#include "engine/core/memory/heap_arenas.h"
#include "engine/core/memory/program_heap.h"
#include "engine/core/pad_state_block.h"
#include "game/app/game_system.h"
#include "engine/scene/camera.h"
#include "engine/core/threads/worker_thread.h"
#include "engine/core/shared_random.h"
#include "game/actor/collision/collision_world_context.h"
#include "game/actor/collision/physics_body_table.h"
#include "engine/physics/rigid/phys_entity.h"
#include "engine/physics/rigid/phys_scene.h"
#include "game/actor/core/actor_budgets.h"
#include "game/actor/core/actor_manager.h"
#include "game/actor/core/actor_services.h"
#include "game/actor/resource/actor_rsc_set.h"
#include "game/actor/resource/chara_rsc_choosers.h"
#include "game/actor/resource/chara_rsc_loader.h"
#include "game/app/edit_systems.h"
#include "game/app/edit_table.h"
#include "game/app/edit_table_access.h"
#include "game/app/edit_unit_models.h"
#include "game/app/mode_services.h"
#include "game/app/scene_main.h"
#include "game/app/scene_render_systems.h"
#include "game/app/effect_root_draws.h"
#include "game/app/effect_services_shell.h"
#include "game/effect/effect_root.h"
#include "game/app/stage_view_draws.h"
#include "game/effect/player_effect_slots.h"
#include "game/render/frame/shader_slot_table.h"
#include "game/stage/stage_shader.h"
#include "game/stage/stage_shader_set.h"
#include "engine/scene/scene.h"
#include "tools/data_writers/lhsq_writer.h"
#include "tests/support/scoped_battle_data.h"
#include "game/battle/mode/game_mode_state.h"
#include "game/data/appearance/counted_id_table.h"
#include "game/data/state/battle_request.h"
#include "game/data/state/edit_design_records.h"
#include "game/data/state/edit_officer_table.h"
#include "game/data/state/info_menu_shared.h"
#include "game/render/deferred/deferred_lighting_mgr.h"
#include "game/render/frame/render_queue.h"
#include "game/actor/core/actor_draw_lists.h"
#include "game/actor/core/actor_frame_block.h"
#include "game/render/posteffect/post_effect_manager.h"
#include "game/render/view/view_module_slots.h"
#include "game/stage/stage_root.h"
#include "platform/testkit/audio_capture.h"
#include "sound/front_end/sound_device.h"
#include "sound/managers/battle_sound_manager.h"
#include "tests/game/app/quiet_stage.h"
#include "tests/engine/core/fake_pad_devices.h"
#include "tests/engine/core/memory/system_fixture.h"
#include "tests/support/draw_model_fake.h"
#include "tests/support/scoped_services.h"
#include "tests/support/test_allocator.h"

namespace {

class CommonScene : public CSceneMain {
 public:
  void Update() override {}
  void PrepareDraw() override {}
  bool IsDone() override { return false; }
  void Draw() override {}
};

using ScopedActorServices = ScopedServices<&GetActorServices, &InstallActorServices>;

// What exists at a moment of the set-up or the release.
std::string SceneSystemsNow() {
  std::string s;
  s += GetPostEffectManager() != nullptr ? "post " : "";
  s += GetActorManager() != nullptr ? "actors " : "";
  s += GetCharaRscLoader() != nullptr ? "loader " : "";
  if (const ViewModuleSlots* slots = GetViewModuleSlots()) {
    s += slots->storage[0] != nullptr && slots->storage[1] != nullptr ? "views " : "views(idle) ";
  }
  if (GetCollisionWorldContext() != nullptr) s += GetCollisionWorld() != nullptr ? "collision " : "collision(no world) ";
  if (const PhysicsBodyTable* physics = GetPhysicsBodyTable()) {
    s += physics->scene != nullptr ? "physics " : "physics(no scene) ";
  }
  if (const StageRoot* root = GetStageRoot()) s += root->sets[kStageSetCount - 1].layout != nullptr ? "stage " : "stage(part) ";
  s += GetDeferredLightingMgr() != nullptr ? "lighting " : "";
  return s;
}

std::string g_commonTrace;
uint32_t g_freeAtLoaderStart = 0;
void (*g_realStartLoader)() = nullptr;
void (*g_realDestroyLoader)() = nullptr;

void ClearModeFlags() {
  GameModeState* state = GetGameModeState();
  state->flagsA.store(0);
  state->flagsB.store(0);
}

// The heap a scene set-up runs on, with the production actor services and
// recorders at the loader's start and destruction.
class SceneCommonTest : public ::testing::Test {
 protected:
  static constexpr uint32_t kHeapBytes = 64u << 20;

  void SetUp() override {
    ASSERT_TRUE(GetProgramHeap().heap.Init(Arena(), kHeapBytes));
    InstallActorResourceServices(&*services_);
    g_realStartLoader = services_->startCharaRscLoader;
    g_realDestroyLoader = services_->destroyCharaRscLoader;
    services_->startCharaRscLoader = [] {
      g_commonTrace += "start loader [" + SceneSystemsNow() + "] ";
      g_freeAtLoaderStart = GetProgramHeap().heap.GetFreeBytes();
      g_realStartLoader();
    };
    services_->destroyCharaRscLoader = [] {
      g_commonTrace += "destroy loader [" + SceneSystemsNow() + "] ";
      g_realDestroyLoader();
    };
    g_commonTrace.clear();
    ClearModeFlags();
    *GetSceneRenderSystems() = SceneRenderSystems{};
  }
  void TearDown() override {
    CSceneMain::ReleaseCommon();
    ResetActorSystem();
    ClearModeFlags();
  }

  static uint8_t* Arena() {
    alignas(16) static uint8_t arena[kHeapBytes];
    return arena;
  }

  SystemArena system_;
  ScopedActorServices services_;
};

TEST_F(SceneCommonTest, SetUpThenReleaseRunsInOrderAndGivesEveryByteBack) {
  CBlockHeap& heap = GetProgramHeap().heap;
  // Measured from the freshly made heap with the actor resource set
  // empty: a first cycle that kept anything would show.
  ResetActorSystem();
  CommonScene scene;
  const uint32_t before = heap.GetFreeBytes();

  for (int32_t run = 0; run < 2; ++run) {
    g_commonTrace.clear();
    ASSERT_TRUE(SetupSceneCommon(&scene));
    // The budgets start the loader once the post effects, the manager
    // and the loader exist and before the lighting is made again.
    EXPECT_EQ(g_commonTrace, "start loader [post actors loader ] ");
    EXPECT_EQ(SceneSystemsNow(), "post actors loader views collision physics stage lighting ");
    // The managers are the process-wide ones, which the passes reach
    // through the record's null members.
    EXPECT_EQ(GetSceneRenderSystems()->lighting, nullptr);
    EXPECT_EQ(GetSceneRenderSystems()->postEffects, nullptr);
    EXPECT_LT(heap.GetFreeBytes(), before);
    // No game-mode flag: the battle column, no lead officers.
    EXPECT_EQ(GetActorSystemGlobals().frameFlags.load() & 0x1u, 0x1u);
    EXPECT_EQ(GetActorBudgets().B(1), 6u);
    EXPECT_EQ(GetActorBudgets().B(27), 35u);

    g_commonTrace.clear();
    CSceneMain::ReleaseCommon();
    // The lighting and the camera slots go before the actors, the stage,
    // the post effects and the collision world after them.
    EXPECT_EQ(g_commonTrace, "destroy loader [post actors loader collision physics stage ] ");
    EXPECT_EQ(SceneSystemsNow(), "");
    EXPECT_EQ(heap.GetFreeBytes(), before) << run;
  }
}

// A 3D scene's end-of-frame step starts the frame's actor lists empty,
// then registers and moves the follow lights; a scene without actors
// steps nothing.
TEST_F(SceneCommonTest, TheEndOfFrameStepBeginsTheActorsFrameThenStepsTheFollowLights) {
  services_->renderFrameCounter = []() -> uint32_t {
    g_commonTrace += "frame ";
    return 4;  // frame block 1
  };
  services_->addDynamicLight = [](const hxgl::S_VECTOR4*, int32_t, int32_t, int32_t) -> int32_t {
    g_commonTrace += "light ";
    return 3;
  };
  ReleaseModeSharedResources();
  EXPECT_EQ(g_commonTrace, "") << "no actor system";
  ASSERT_TRUE(SetUpSceneActors());
  ActorManager* manager = GetActorManager();
  ASSERT_NE(manager, nullptr);
  for (uint32_t& counter : manager->drawSet.lists.counters[1]) counter = 9;
  manager->drawSet.lists.counters[0][0] = 9;
  FollowLightEntry& entry = manager->frame.followLights[0];
  entry.active = 1.0f;
  entry.lightIndex = -1;
  g_commonTrace.clear();
  ReleaseModeSharedResources();
  EXPECT_EQ(g_commonTrace, "frame light ");
  for (uint32_t counter : manager->drawSet.lists.counters[1]) EXPECT_EQ(counter, 0u);
  EXPECT_EQ(manager->drawSet.lists.counters[0][0], 9u) << "another frame block's counters stay";
  EXPECT_EQ(entry.lightIndex, 3);
}

// The demo objects come with the scene's systems and go with them.
TEST_F(SceneCommonTest, TheDemoObjectsAreMadeBySetUpAndLetGoByRelease) {
  ScopedServices<&GetModeServices, &InstallModeServices> mode;
  static int32_t made = 0;
  static int32_t released = 0;
  made = released = 0;
  mode->createDemoObjects = [] { ++made; };
  mode->releaseEventSceneShared = [] { ++released; };
  ResetActorSystem();
  CommonScene scene;
  ASSERT_TRUE(SetupSceneCommon(&scene));
  EXPECT_EQ(made, 1);
  EXPECT_EQ(released, 0);
  CSceneMain::ReleaseCommon();
  EXPECT_EQ(released, 1);
}

// The scenes reach the stage through the record's member: the common
// set-up puts the product's stage side there unless a stage side is in
// place, and the release takes it away.
TEST_F(SceneCommonTest, TheCommonSetUpPutsTheProductsStageSideInPlace) {
  CommonScene scene;
  SceneRenderSystems* systems = GetSceneRenderSystems();
  ASSERT_TRUE(SetupSceneCommon(&scene));
  EXPECT_EQ(systems->stage, GetStageViewDraws());
  // Without a culling camera or draw lists its registration does nothing.
  systems->stage->RegisterVisibleObjects(0, nullptr);
  // The effect root's draws likewise; without a root they draw nothing.
  EXPECT_EQ(systems->effects, GetEffectRootDraws());
  systems->effects->DrawEffects(0);
  systems->effects->DrawSecondEffects(1);
  CSceneMain::ReleaseCommon();
  EXPECT_EQ(systems->stage, nullptr);
  EXPECT_EQ(systems->effects, nullptr);
  EXPECT_EQ(GetStageRoot(), nullptr);

  QuietStage quiet;
  systems->stage = &quiet;
  ASSERT_TRUE(SetupSceneCommon(&scene));
  EXPECT_EQ(systems->stage, &quiet);
  CSceneMain::ReleaseCommon();
}

TEST_F(SceneCommonTest, TheProductsStageSidePutsTheStageShadersBackIntoTheirSceneEntries) {
  hxgl::CScene* shaderScene = hxgl::CScene::Create(nullptr, nullptr);
  ASSERT_NE(shaderScene, nullptr);
  GetShaderSlotTable().Init(shaderScene);
  CommonScene scene;
  SceneRenderSystems* systems = GetSceneRenderSystems();
  ASSERT_TRUE(SetupSceneCommon(&scene));
  StageShaderSet* shaders = GetStageShaderSet();
  ASSERT_NE(shaders, nullptr) << "the set-up's stage makes the stage-wide shaders";
  const std::vector<uint8_t> library = datawriters::BuildLhsq({});
  ASSERT_TRUE(CreateStageShader(shaders->Entry(0), 0, 20, library.data(), static_cast<uint32_t>(library.size())));
  hxgl::CShader* shader = shaders->entries[0].shader;
  ASSERT_NE(shader, nullptr);
  // Another screen's shader took the entry meanwhile.
  hxgl::SetSceneNodeObject(shaderScene, nullptr, 20);
  systems->stage->AddModelsToScene();
  EXPECT_EQ(shaderScene->nodeObjects[20], shader);
  CSceneMain::ReleaseCommon();
  EXPECT_EQ(GetStageShaderSet(), nullptr) << "gone with the stage";
  GetShaderSlotTable().Clear();
  GetShaderSlotTable().Reset();
  shaderScene->Release();
}

// The world step runs the physics step after the collision step, over one
// frame period: a body queued for release is gone before the scene steps,
// and a box left in the air falls.
TEST_F(SceneCommonTest, TheWorldStepStepsThePhysicsAfterTheCollisionStep) {
  ResetActorSystem();
  CommonScene scene;
  ASSERT_TRUE(SetupSceneCommon(&scene));
  ASSERT_NE(GetPhysicsBodyTable(), nullptr);
  hxgl::CPhysScene* physics = GetPhysicsBodyTable()->scene;
  ASSERT_NE(physics, nullptr);
  const hxgl::S_VECTOR4 half = {10, 10, 10, 0};
  const hxgl::S_VECTOR4 q = {0, 0, 0, 1};
  const hxgl::S_VECTOR4 high = {0, 500, 0, 1};
  const hxgl::S_VECTOR4 aside = {1000, 500, 0, 1};
  const int32_t box = AddPhysicsBox(&half, &q, &high);
  const int32_t released = AddPhysicsBox(&half, &q, &aside);
  ASSERT_GE(box, 0);
  ASSERT_GE(released, 0);
  QueueCollisionRelease(released);
  ASSERT_EQ(physics->entities.Count(), 2);
  SceneWorldStep(&scene);
  EXPECT_EQ(physics->stepCounter, 1);
  EXPECT_FLOAT_EQ(physics->timeStep, 1.0f / GetCurrentFramesPerSecondF());
  EXPECT_EQ(GetPhysicsBody(released), nullptr);
  EXPECT_EQ(physics->entities.Count(), 1) << "the collision step freed it before the physics step";
  ASSERT_NE(GetPhysicsBody(box), nullptr);
  EXPECT_LT(GetPhysicsBody(box)->GetBodyPosition().y, 500.0f);
  hxgl::S_VECTOR4 centre;
  GetCollisionObject(box)->GetShapeCenter(&centre);
  EXPECT_LT(centre.y, 500.0f) << "its collision object follows";
  CSceneMain::ReleaseCommon();
  EXPECT_EQ(GetPhysicsBodyTable(), nullptr);
}

class SceneSoundAllocator : public TestAllocator {
 public:
  bool IsThreadSafe() override { return true; }
};

// The battle sound manager lives from a scene's set-up to its release, on
// the sound device; a scene without a device runs silent.
TEST_F(SceneCommonTest, TheBattleSoundManagerLivesFromSetUpToRelease) {
  CommonScene scene;
  ASSERT_TRUE(SetupSceneCommon(&scene));
  EXPECT_EQ(GetBattleSoundManager(), nullptr) << "no sound device";
  CSceneMain::ReleaseCommon();

  pf::testkit::AudioCapture audio;
  SceneSoundAllocator allocator;
  hxgl::SoundDeviceCreateParam param;
  param.flags = 0x180000;
  param.groupCount = 1;
  hxgl::CSoundDevice* sound = hxgl::CreateSoundDevice(&param, &allocator);
  ASSERT_NE(sound, nullptr);
  const int32_t before = allocator.LiveBlocks();
  ASSERT_TRUE(SetupSceneCommon(&scene));
  ASSERT_NE(GetBattleSoundManager(), nullptr);
  EXPECT_EQ(allocator.LiveBlocks(), before + 1);
  CSceneMain::ReleaseCommon();
  EXPECT_EQ(GetBattleSoundManager(), nullptr);
  EXPECT_EQ(allocator.LiveBlocks(), before);
  sound->Release();
}

// The HUD's effect slots come with a scene's set-up, survive a second
// set-up as they are, and go with the release.
TEST_F(SceneCommonTest, TheHudsEffectSlotsLiveFromSetUpToRelease) {
  CommonScene scene;
  ASSERT_EQ(Effect::g_pPlayerEffectSlots, nullptr);
  ASSERT_TRUE(SetupSceneCommon(&scene));
  Effect::PlayerEffectSlots* slots = Effect::g_pPlayerEffectSlots;
  ASSERT_NE(slots, nullptr);
  EXPECT_EQ(slots->GetState(1, 5), Effect::PSS_IDLE);
  ASSERT_TRUE(SetupSceneCommon(&scene));
  EXPECT_EQ(Effect::g_pPlayerEffectSlots, slots);
  CSceneMain::ReleaseCommon();
  EXPECT_EQ(Effect::g_pPlayerEffectSlots, nullptr);
}

// The effect root's scene memory is the set-up's and the release's: the
// slots and arenas are taken with the scene's systems and given back with
// them, through the release's member the shell installs. Without a root
// both do nothing.
TEST_F(SceneCommonTest, TheEffectRootsSceneMemoryLivesFromSetUpToRelease) {
  ScopedServices<&GetModeServices, &InstallModeServices> mode;
  FillEffectRootModeServices(&*mode);
  CBlockHeap& heap = GetProgramHeap().heap;
  CommonScene scene;
  ASSERT_TRUE(SetupSceneCommon(&scene));
  CSceneMain::ReleaseCommon();
  const uint32_t withoutRoot = heap.GetFreeBytes();

  Effect::SEffectRoot* root = Effect::CreateEffectRoot();
  ASSERT_NE(root, nullptr);
  const uint32_t before = heap.GetFreeBytes();
  ASSERT_TRUE(SetupSceneCommon(&scene));
  EXPECT_NE(root->heapArena, nullptr);
  EXPECT_NE(root->blockArena, nullptr);
  EXPECT_EQ(root->packs.PackSlotsInUse, Effect::kPackSlotCount);
  EXPECT_EQ(root->flags & Effect::ERF_SET_UP_PENDING, 0u);
  // Taken after the sound manager and before the lighting, which still
  // finds its room.
  EXPECT_NE(GetDeferredLightingMgr(), nullptr);
  EXPECT_LT(heap.GetFreeBytes() + Effect::kEffectHeapArenaBytes + Effect::kBlockArenaBytes, before);
  CSceneMain::ReleaseCommon();
  EXPECT_EQ(root->heapArena, nullptr);
  EXPECT_EQ(root->blockArena, nullptr);
  EXPECT_EQ(root->packs.PackSlotsInUse, 0);
  EXPECT_EQ(heap.GetFreeBytes(), before);
  Effect::DestroyEffectRoot();
  EXPECT_EQ(heap.GetFreeBytes(), withoutRoot);
}

TEST_F(SceneCommonTest, ASecondSetUpReplacesTheFirstScenesSystems) {
  CBlockHeap& heap = GetProgramHeap().heap;
  CommonScene scene;
  ASSERT_TRUE(SetupSceneCommon(&scene));
  CSceneMain::ReleaseCommon();
  const uint32_t before = heap.GetFreeBytes();
  ASSERT_TRUE(SetupSceneCommon(&scene));
  const uint32_t once = heap.GetFreeBytes();
  // A scene left without its release: the next set-up takes its actors
  // and lighting down before it makes its own.
  ASSERT_TRUE(SetupSceneCommon(&scene));
  EXPECT_EQ(heap.GetFreeBytes(), once);
  CSceneMain::ReleaseCommon();
  EXPECT_EQ(heap.GetFreeBytes(), before);
}

TEST_F(SceneCommonTest, AShortHeapLeavesOutTheOptionalSystemsAndFailsOnlyWithoutActors) {
  CommonScene scene;
  CBlockHeap& heap = GetProgramHeap().heap;
  ResetActorSystem();
  // What a full set-up takes, and what it has taken when the loader starts.
  const uint32_t empty = heap.GetFreeBytes();
  const uint32_t overhead = kHeapBytes - empty;
  ASSERT_TRUE(SetupSceneCommon(&scene));
  const uint32_t fullUsed = empty - heap.GetFreeBytes();
  const uint32_t loaderUsed = empty - g_freeAtLoaderStart;
  CSceneMain::ReleaseCommon();
  ResetActorSystem();
  ASSERT_EQ(heap.GetFreeBytes(), empty);
  // The post effects, the manager and the loader, without the pools.
  CPostEffectManager* post = CreatePostEffectManager();
  ASSERT_NE(post, nullptr);
  PostEffectMgr::Setup(post);
  ASSERT_NE(CreateActorManager(), nullptr);
  ASSERT_NE(CreateCharaRscLoader(), nullptr);
  const uint32_t partUsed = empty - heap.GetFreeBytes();
  CSceneMain::ReleaseCommon();
  ResetActorSystem();
  ASSERT_EQ(heap.GetFreeBytes(), empty);

  struct Case {
    uint32_t bytes;
    bool made;
    const char* systems;  // while set up
    const char* trace;    // the loader's start and destruction
    const char* name;
  };
  const Case cases[] = {
      {overhead + fullUsed + 256, true, "post actors loader views collision physics stage lighting ",
       "start loader [post actors loader ] destroy loader [post actors loader collision physics stage ] ", "enough"},
      {overhead + fullUsed - 300, true, "post actors loader views collision physics stage ",
       "start loader [post actors loader ] destroy loader [post actors loader collision physics stage ] ",
       "a few hundred bytes short"},
      // The collision context is made without its world's arena, and the
      // physics table without a scene.
      {overhead + fullUsed - kCollisionArenaBytes, true,
       "post actors loader views collision(no world) physics(no scene) stage lighting ",
       "start loader [post actors loader ] destroy loader [post actors loader collision(no world) physics(no scene) stage ] ",
       "no room for the collision arena"},
      {overhead + loaderUsed + 64, true, "post actors loader ",
       "start loader [post actors loader ] destroy loader [post actors loader ] ", "room up to the loader's start"},
      // The loader is made, never started, and goes with the release.
      {overhead + partUsed + (64u << 10), false, "", "destroy loader [post actors loader ] ",
       "the actor pools do not fit"},
      {4096, false, "", "", "nothing fits"},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(heap.Init(Arena(), c.bytes)) << c.name;
    const uint32_t start = heap.GetFreeBytes();
    g_commonTrace.clear();
    EXPECT_EQ(SetupSceneCommon(&scene), c.made) << c.name;
    EXPECT_EQ(SceneSystemsNow(), c.systems) << c.name;
    // A failed set-up has released everything already.
    CSceneMain::ReleaseCommon();
    ResetActorSystem();
    EXPECT_EQ(SceneSystemsNow(), "") << c.name;
    EXPECT_EQ(heap.GetFreeBytes(), start) << c.name;
    EXPECT_EQ(g_commonTrace, c.trace) << c.name;
    EXPECT_EQ(GetInfoMenuShared().fill, 3229u) << c.name;
  }
}

// The scene's stage load puts the battle request's stage into set 0 and
// makes it active, also when its layout cannot be read; without a stage
// root it does nothing.
TEST_F(SceneCommonTest, LoadStagePutsTheRequestsStageIntoSetZero) {
  CommonScene scene;
  BattleRequest* request = GetBattleRequest();
  const int16_t savedStage = request->stageId;
  request->stageId = 12;
  scene.LoadStage();
  EXPECT_EQ(GetStageRoot(), nullptr);
  ASSERT_TRUE(SetupSceneCommon(&scene));
  StageRoot* root = GetStageRoot();
  ASSERT_NE(root, nullptr);
  // Another set active first (no archive: the load fails, the set stays
  // active).
  EXPECT_FALSE(root->LoadSet(3, 1));
  ASSERT_EQ(GetCurStageSetIndex(), 1);
  scene.LoadStage();
  EXPECT_EQ(GetCurStageSetIndex(), 0);
  EXPECT_EQ(GetCurStageId(), 12);
  EXPECT_EQ(root->stageNumber[1], 3);
  request->stageId = savedStage;
}

// A lighting or post-effect object the scene record holds in place of the
// process-wide manager.
class MemberRecorder final : public IDeferredLighting, public IPostEffects {
 public:
  explicit MemberRecorder(const char* name) : name_(name) {}
  std::string trace;
  bool BeginShadowPass(int32_t) override { return false; }
  void EndShadowPass() override {}
  void LightingPass(int32_t) override {}
  void DrawLightVolumes(int32_t) override {}
  void ApplyPendingRenderStates() override {}
  void BindStageMaterials() override { trace += "bindStage "; }
  void UnbindStageMaterials() override { trace += "unbindStage "; }
  void ReleaseShaders() override { trace += "shadersReleased "; }
  bool LoadShaders() override { return false; }
  bool IsEnabled() override { return false; }
  bool SetupViewPass(int32_t) override { return false; }
  void RenderTechnique(int32_t) override {}
  void ReleaseSceneTarget() override { trace += "sceneTarget "; }
  void Release() override { trace += std::string(name_) + " released [" + SceneSystemsNow() + "] "; }

 private:
  const char* name_;
};

TEST_F(SceneCommonTest, SetUpAndReleaseTakeTheManagersTheRecordNames) {
  CBlockHeap& heap = GetProgramHeap().heap;
  ResetActorSystem();
  const uint32_t empty = heap.GetFreeBytes();
  CommonScene scene;
  SceneRenderSystems* systems = GetSceneRenderSystems();
  MemberRecorder lighting("lighting");
  MemberRecorder postEffects("post");
  systems->lighting = &lighting;
  systems->postEffects = &postEffects;
  ASSERT_TRUE(SetupSceneCommon(&scene));
  // The earlier lighting is the member: it goes, and the new lighting is
  // the process-wide manager the null member stands for. The post-effect
  // member stands: no process-wide manager beside it.
  EXPECT_EQ(lighting.trace, "lighting released [actors loader views collision physics stage ] ");
  EXPECT_EQ(systems->lighting, nullptr);
  EXPECT_EQ(systems->postEffects, &postEffects);
  EXPECT_EQ(SceneSystemsNow(), "actors loader views collision physics stage lighting ");
  CSceneMain::ReleaseCommon();
  ResetActorSystem();
  // The release frees the same objects: nothing process-wide is left.
  EXPECT_EQ(postEffects.trace, "post released [] ");
  EXPECT_EQ(systems->postEffects, nullptr);
  EXPECT_EQ(SceneSystemsNow(), "");
  EXPECT_EQ(heap.GetFreeBytes(), empty);
}

// The stage and draw manager of a running scene, recording their calls.
class ViewRecorder final : public QuietStage, public ISceneDrawMgr {
 public:
  std::string trace;
  bool secondView = false;
  void PrepareView(int32_t view, uint32_t block) override {
    trace += "stage" + std::to_string(view) + "/" + std::to_string(block) + " ";
  }
  void Destroy() override { trace += "destroy "; }
  void AddModelsToScene() override { trace += "models "; }
  void RefreshSharedTextures() override { trace += "sharedTextures "; }
  // ISceneDrawMgr
  void PrepareViewShadows(int32_t, uint32_t) override {}
  void RenderShadowCasters(int32_t) override {}
  void ApplyLightSetToRenderer(int32_t, uint32_t) override {}
  void UpdateCameraViewMatrices(uint32_t) override {}
  void ApplyCameraViewport(uint32_t) override {}
  void DrawFinalPass(int32_t) override {}
  void GetViewportRect(float rect[4]) override { rect[0] = rect[1] = rect[2] = rect[3] = 0.0f; }
  uint32_t GetFinalPassTargets(hxgl::CDX9Surface**, hxgl::CDX9Surface**) override { return 0; }
  void Release() override {}
  void ReleasePassTextures() override { trace += "passTextures "; }
  bool IsSecondViewPrepared() override { return secondView; }
  void PrepareView(int32_t view) override { trace += "begin" + std::to_string(view) + " "; }
  void FinishView(int32_t view) override { trace += "finish" + std::to_string(view) + " "; }
  void SubmitViewDisplayLists(int32_t view) override { trace += "lists" + std::to_string(view) + " "; }
};

// The stage worker's view of the scene: a stage that records its culling
// camera and registrations, a draw manager that may prepare view 1, and a
// camera view set with four entries and the stand-alone camera (-1).
class RegistrationRecorder final : public QuietStage, public ISceneCameraViewSet {
 public:
  std::string trace;
  bool hasSet = true;
  int32_t blockCamera[3] = {-1, -1, -1};
  int32_t current = 2;
  hxgl::CCamera* cameras[5] = {};  // [0] the stand-alone camera, [1 + k] entry k
  void SetCullingCamera(const hxgl::CCamera* camera) override { trace += "cull" + Entry(camera) + " "; }
  void RegisterVisibleObjects(int32_t pass, const SceneViewRecord* view) override {
    const auto* tag = reinterpret_cast<const char*>(view);
    trace += "register" + std::to_string(pass) + "@" + (tag != nullptr ? std::string(1, *tag) : "-") + " ";
  }
  bool HasViewSet() override { return hasSet; }
  int32_t GetBlockCameraIndex(uint32_t block) override { return blockCamera[block % 3]; }
  int32_t GetCurrentCameraIndex() override { return current; }
  const hxgl::CCamera* GetCamera(int32_t entry) override {
    return entry >= -1 && entry <= 3 ? cameras[entry + 1] : nullptr;
  }
  const SceneViewRecord* GetView(int32_t entry) override {
    static const char kViews[] = "S0123";
    return entry >= -1 && entry <= 3 ? reinterpret_cast<const SceneViewRecord*>(&kViews[entry + 1]) : nullptr;
  }
  int32_t cameraCount = 2;
  int32_t angle = 0;
  int32_t GetCameraCount() override { return cameraCount; }
  int32_t GetAngleField() override { return angle; }
  void SelectCamera(int32_t entry) override { trace += "select" + std::to_string(entry) + " "; }
  void Reset() override { trace += "viewSetReset "; }
  void ResetCameraRecord() override { trace += "cameraReset "; }

 private:
  std::string Entry(const hxgl::CCamera* camera) const {
    for (int32_t i = 0; i < 5; ++i) {
      if (cameras[i] == camera) return i == 0 ? "S" : std::to_string(i - 1);
    }
    return "?";
  }
};

// The worker picks the camera recorded for the block being written, else
// the set's current one, else (no set) the stand-alone camera; the
// registration runs a second pass only when the draw manager prepares
// view 1, and nothing is registered without a view set record.
TEST_F(SceneCommonTest, TheStageWorkerRegistersTheStageForTheChosenCamera) {
  alignas(hxgl::CCamera) static uint8_t cameraBytes[5][sizeof(hxgl::CCamera)];
  RegistrationRecorder stage;
  for (int32_t i = 0; i < 5; ++i) stage.cameras[i] = reinterpret_cast<hxgl::CCamera*>(cameraBytes[i]);
  ViewRecorder drawMgr;
  SceneRenderSystems* systems = GetSceneRenderSystems();
  systems->stage = &stage;
  systems->viewSet = &stage;
  systems->drawMgr = &drawMgr;
  RenderQueue* queue = CreateRenderQueue();
  ASSERT_NE(queue, nullptr);
  const uint32_t block = queue->GetWriteIndex();
  struct Case {
    const char* name;
    bool hasSet;
    int32_t recorded;
    bool secondView;
    const char* trace;
  };
  const Case cases[] = {
      {"recorded camera", true, 1, false, "cull1 register0@1 "},
      {"recorded outside 0..3: the current one", true, 4, false, "cull2 register0@2 "},
      {"none recorded: the current one", true, -1, true, "cull2 register0@2 cull2 register1@2 "},
      {"no view set: the stand-alone camera", false, 3, false, "cullS register0@S "},
  };
  for (const Case& c : cases) {
    stage.trace.clear();
    stage.hasSet = c.hasSet;
    stage.blockCamera[block] = c.recorded;
    drawMgr.secondView = c.secondView;
    ThreadRegisterStg();
    EXPECT_EQ(stage.trace, c.trace) << c.name;
  }
  // Without a camera view set record the stage is not registered at all.
  stage.trace.clear();
  systems->viewSet = nullptr;
  ThreadRegisterStg();
  EXPECT_EQ(stage.trace, "");
  DestroyRenderQueue();
  *systems = SceneRenderSystems{};
}

// The worker reads the write index without the queue's lock while the
// scene opens and closes blocks (a race the thread sanitizer reports
// unless the index is read and written atomically).
TEST_F(SceneCommonTest, TheStageWorkerRunsBesideTheSteppingThread) {
  RegistrationRecorder stage;
  SceneRenderSystems* systems = GetSceneRenderSystems();
  systems->stage = &stage;
  systems->viewSet = &stage;
  RenderQueue* queue = CreateRenderQueue();
  ASSERT_NE(queue, nullptr);
  queue->Init();
  CWorkerThread worker;
  ASSERT_TRUE(worker.Start(&ThreadRegisterStg, kStageWorkerPriority, kStageWorkerStack, kStageWorkerName));
  for (int32_t step = 0; step < 200; ++step) {
    worker.Kick();
    if (queue->BeginFrameBuffer()) queue->EndFrameBuffer();
    worker.WaitIdle();
  }
  EXPECT_NE(stage.trace.find("register0@2"), std::string::npos);
  worker.Stop();
  DestroyRenderQueue();
  *systems = SceneRenderSystems{};
}

// The residence's begin step: the battle request and flags of the
// residence, the scene initialised and set up, the lock and the stage
// worker made, both states loading; quitting stops after the set-up.
TEST_F(SceneCommonTest, TheResidenceBeginsLoadingOnTheMainThread) {
  struct ResidenceScene : CommonScene {
    int32_t setUps = 0;
    void SceneSetUp() override { ++setUps; }
  };
  ScopedServices<&GetModeServices, &InstallModeServices> services;
  services->allocFrontWorkArea = [] { g_commonTrace += "workArea "; };
  services->resetBattleNotices = [] { g_commonTrace += "notices "; };
  for (const bool quitting : {false, true}) {
    SCOPED_TRACE(quitting);
    g_commonTrace.clear();
    InitGameSystem(GetGameSystem());
    if (quitting) GetGameSystem()->RequestQuit();
    ClearModeFlags();
    ResidenceScene scene;
    SceneControlBlock block{{7, 7, 7}};
    SetRandomSeed(4321);
    const uint32_t seed = (4321u * 1103515245u + 12345u) >> 16;
    scene.BeginResidenceScene(&block);
    const BattleRequest* request = GetBattleRequest();
    EXPECT_EQ(request->requestKind, 1);
    EXPECT_EQ(request->playerCount, 1);
    EXPECT_EQ(request->battleId, -1);
    EXPECT_EQ(request->stageId, 74);
    EXPECT_EQ(request->pendingFlag, 0);
    EXPECT_EQ(request->seed, static_cast<int32_t>(seed % 10000));
    EXPECT_EQ(block.startBytes[0] | block.startBytes[1] | block.startBytes[2], 0);
    EXPECT_EQ(scene.flags, kSceneFrameFlags);
    EXPECT_EQ(scene.setUps, 1);
    EXPECT_TRUE(TestGameModeFlags(0x1000, 0));
    EXPECT_EQ(TestGameModeFlags(0x100, 0), !quitting);
    EXPECT_EQ(scene.GetSceneLock() != nullptr, !quitting);
    EXPECT_EQ(scene.GetSceneState(), quitting ? 0 : kSceneStateLoading);
    EXPECT_EQ(scene.GetWorkerSceneState(), quitting ? 0 : kSceneStateLoading);
    EXPECT_EQ(g_commonTrace, quitting ? "workArea " : "workArea notices ");
  }
  InitGameSystem(GetGameSystem());
  ClearModeFlags();
}

// The residence's pads read the right stick as direction buttons again;
// only a pad whose reading changes by that is marked for a device set-up,
// and a program without a pad block begins all the same.
TEST_F(SceneCommonTest, TheResidencesBeginTurnsTheRightStickBackIntoDirectionButtons) {
  InitGameSystem(GetGameSystem());
  for (const uint8_t before : {uint8_t{0}, uint8_t{1}}) {
    SCOPED_TRACE(before);
    FakePadDevices pads;
    PadStateBlock* pad = CreatePadStateBlock();
    ASSERT_NE(pad, nullptr);
    pad->stickAsButtons = before;
    CommonScene scene;
    SceneControlBlock block{};
    scene.BeginResidenceScene(&block);
    EXPECT_EQ(pad->stickAsButtons, 1);
    const std::vector<int32_t> marked = before == 0 ? std::vector<int32_t>{0, 1} : std::vector<int32_t>{};
    EXPECT_EQ(pads.resetMarks, marked);
    DestroyPadStateBlock();
  }
  CommonScene scene;
  SceneControlBlock block{};
  scene.BeginResidenceScene(&block);
  EXPECT_EQ(scene.GetSceneState(), kSceneStateLoading);
  ClearModeFlags();
}

// Cameras without a current one whose angle field names a stage start
// from camera 0, the stage's camera record reset first; a valid current
// camera, no cameras or an angle outside 0..179 keep what they have.
TEST_F(SceneCommonTest, LoadStageFallsBackToCameraZeroOnlyWithoutACurrentCamera) {
  RegistrationRecorder views;
  SceneRenderSystems* systems = GetSceneRenderSystems();
  systems->stage = &views;
  systems->viewSet = &views;
  struct Case {
    const char* name;
    bool hasSet;
    int32_t count, current, angle;
    const char* trace;
  };
  const Case cases[] = {
      {"no current camera", true, 2, -1, 179, "cameraReset select0 "},
      {"current camera 4 is none", true, 1, 4, 0, "cameraReset select0 "},
      {"a current camera", true, 2, 3, 10, ""},
      {"no cameras", true, 0, -1, 10, ""},
      {"angle outside the stages", true, 2, -1, 180, ""},
      {"negative angle", true, 2, -1, -1, ""},
      {"no view set", false, 2, -1, 10, ""},
  };
  CommonScene scene;
  for (const Case& c : cases) {
    views.trace.clear();
    views.hasSet = c.hasSet;
    views.cameraCount = c.count;
    views.current = c.current;
    views.angle = c.angle;
    scene.LoadStage();
    EXPECT_EQ(views.trace, c.trace) << c.name;
  }
  *systems = SceneRenderSystems{};
}

std::string* g_viewStepTrace = nullptr;

// Each view's preparation runs the owners' steps of that view: the battle
// effects and the event scene after the stage's view, the effect root's
// lists after the actors'; the flush starts with the demo system's and
// ends with the camera view set reset.
TEST_F(SceneCommonTest, PrepareViewsAndTheFlushRunTheOwnersStepsInTheirPlace) {
  CommonScene scene;
  ViewRecorder recorder;
  recorder.secondView = true;
  SceneRenderSystems* systems = GetSceneRenderSystems();
  systems->stage = &recorder;
  systems->drawMgr = &recorder;
  ScopedServices<&GetModeServices, &InstallModeServices> services;
  g_viewStepTrace = &recorder.trace;
  services->stepBattleFxView = [](int32_t v) { *g_viewStepTrace += "fx" + std::to_string(v) + " "; };
  services->updateEventSceneView = [](int32_t v) { *g_viewStepTrace += "event" + std::to_string(v) + " "; };
  services->queueEffectRootView = [](int32_t v) { *g_viewStepTrace += "effects" + std::to_string(v) + " "; };
  services->flushDemoSystem = [] { *g_viewStepTrace += "demoFlush "; };
  scene.PrepareViews();
  EXPECT_EQ(recorder.trace,
            "stage0/0 fx0 event0 begin0 effects0 finish0 stage1/0 fx1 event1 begin1 effects1 finish1 ");
  RegistrationRecorder views;
  systems->viewSet = &views;
  recorder.trace.clear();
  scene.FlushCommon();
  EXPECT_EQ(recorder.trace, "demoFlush ");
  EXPECT_EQ(views.trace, "viewSetReset ");
  *systems = SceneRenderSystems{};
}

TEST_F(SceneCommonTest, PrepareViewsRunsViewOneOnlyWhenTheDrawManagerAsks) {
  CommonScene scene;
  ViewRecorder recorder;
  SceneRenderSystems* systems = GetSceneRenderSystems();
  systems->stage = &recorder;
  systems->drawMgr = &recorder;
  scene.PrepareViews();
  EXPECT_EQ(recorder.trace, "stage0/0 begin0 finish0 ");
  recorder.trace.clear();
  recorder.secondView = true;
  scene.PrepareViews();
  EXPECT_EQ(recorder.trace, "stage0/0 begin0 finish0 stage1/0 begin1 finish1 ");
  // Without a draw manager only view 0 is prepared; without a stage too.
  recorder.trace.clear();
  systems->drawMgr = nullptr;
  scene.PrepareViews();
  EXPECT_EQ(recorder.trace, "stage0/0 ");
  *systems = SceneRenderSystems{};
}

TEST_F(SceneCommonTest, PrepareViewsSortsTheActorsListsAndLeavesTheirSubmissionToTheFrame) {
  CommonScene scene;
  ASSERT_TRUE(SetupSceneCommon(&scene));
  RenderQueue* queue = CreateRenderQueue();
  ASSERT_NE(queue, nullptr);
  ViewRecorder recorder;
  recorder.secondView = true;
  SceneRenderSystems* systems = GetSceneRenderSystems();
  systems->stage = &recorder;
  systems->drawMgr = &recorder;
  // Marks in the queue's actor list slots of both views: the frame's
  // submission registers the lists (once), so the view preparation must
  // leave them alone.
  const uint32_t block = queue->GetWriteIndex();
  for (int32_t view = 0; view < 2; ++view) {
    for (uint32_t slot : kActorListQueueSlots) queue->GetDisplayList(view, slot)->opaqueCount[block] = 5;
  }
  // Two actors that draw: both views' first lists are filled from them.
  ActorManager* manager = GetActorManager();
  ASSERT_NE(manager, nullptr);
  // The test heap has no engine allocator slot, so the lists take theirs
  // from a test allocator.
  static TestAllocator listAllocator;
  CreateActorCommandBuffer(&manager->drawSet, &listAllocator);
  ASSERT_NE(manager->drawSet.lists.commands.base, nullptr);
  FakeDrawModel models[2];
  manager->frame.drawables[0] = &models[0];
  manager->frame.drawables[1] = &models[1];
  manager->frame.drawables[2] = nullptr;
  scene.PrepareViews();
  manager->frame.drawables[0] = nullptr;
  for (int32_t view = 0; view < 2; ++view) {
    EXPECT_EQ(manager->drawSet.lists.List(view, 0)->opaqueTotal, 2u) << "view " << view;
  }
  ReleaseActorViewBuffers(&manager->drawSet);
  const std::string b = std::to_string(block);
  EXPECT_EQ(recorder.trace, "stage0/" + b + " begin0 finish0 stage1/" + b + " begin1 finish1 ");
  for (int32_t view = 0; view < 2; ++view) {
    for (uint32_t slot : kActorListQueueSlots) {
      EXPECT_EQ(queue->GetDisplayList(view, slot)->opaqueCount[block], 5u) << view << " " << slot;
    }
  }
  *systems = SceneRenderSystems{};
  DestroyRenderQueue();
}

// The render manager's slots of a split screen.
class SplitScreenSlots final : public ISceneCameraSlots {
 public:
  void ReadCameraSlots(FrameCameraSlots* out) override {
    *out = FrameCameraSlots{};
    out->secondView = 1;
    for (FrameCameraSlot& slot : out->slots) {
      slot.width = 1280.0f;
      slot.height = 360.0f;
    }
  }
};

TEST_F(SceneCommonTest, TheFramesEndPutsTheSortedListsOfEachShownViewIntoTheBlock) {
  CommonScene scene;
  ASSERT_TRUE(SetupSceneCommon(&scene));
  std::unique_ptr<uint8_t[]> work(new uint8_t[kWorkArenaSize]);
  ASSERT_TRUE(GetProgramHeap().slot.Setup(work.get(), &GetProgramHeap().heap));
  RenderQueue* queue = CreateRenderQueue();
  ASSERT_NE(queue, nullptr);
  queue->AllocBuffers();
  ViewRecorder recorder;
  recorder.secondView = true;
  SplitScreenSlots slots;
  SceneRenderSystems* systems = GetSceneRenderSystems();
  systems->stage = &recorder;
  systems->drawMgr = &recorder;
  systems->cameras = &slots;
  ActorManager* manager = GetActorManager();
  ASSERT_NE(manager, nullptr);
  static TestAllocator frameListAllocator;
  CreateActorCommandBuffer(&manager->drawSet, &frameListAllocator);
  FakeDrawModel models[2];
  manager->frame.drawables[0] = &models[0];
  manager->frame.drawables[1] = &models[1];
  manager->frame.drawables[2] = nullptr;

  // One step: the block opens, the views are prepared (view 1 reuses the
  // command words view 0 gave back), the frame ends.
  ASSERT_TRUE(queue->BeginFrameBuffer());
  const uint32_t block = queue->GetWriteIndex();
  scene.PrepareViews();
  scene.EndFrameBlock();
  manager->frame.drawables[0] = nullptr;
  for (int32_t view = 0; view < 2; ++view) {
    SCOPED_TRACE(view);
    const SDisplayList* list = queue->GetDisplayList(view, kActorListQueueSlots[0]);
    EXPECT_EQ(list->opaqueCount[block], 2u) << "both actors of the view's first list";
    ASSERT_NE(list->opaqueEntries[block], nullptr);
    EXPECT_NE(list->opaqueEntries[block][0].mesh, nullptr);
  }
  EXPECT_EQ(recorder.trace, "stage0/" + std::to_string(block) + " begin0 finish0 stage1/" + std::to_string(block) +
                                " begin1 finish1 lists0 lists1 ");
  EXPECT_EQ(queue->GetIndices().latest, block) << "and the block is published";
  ReleaseActorViewBuffers(&manager->drawSet);
  *systems = SceneRenderSystems{};
  DestroyRenderQueue();
  GetProgramHeap().slot.Release();
}

void FreeAllCountedIds() {
  for (auto& list : GetCountedIdTable()->lists) {
    for (CountedIdEntry& entry : list) {
      entry.id = -1;
      entry.inUse = 0;
      entry.count = 0;
    }
  }
}

std::string CachedIds(int32_t list) {
  std::string s;
  for (const CountedIdEntry& entry : GetCountedIdTable()->lists[list]) {
    if (entry.inUse != 0) s += std::to_string(entry.id) + "x" + std::to_string(entry.count) + " ";
  }
  return s;
}

// The edit table (for the horses' records) and a battle data block.
class EditUnitModelsTest : public ::testing::Test {
 protected:
  static constexpr uint32_t kHeapBytes = 2u << 20;
  void SetUp() override {
    alignas(16) static uint8_t arena[kHeapBytes];
    ASSERT_TRUE(GetProgramHeap().heap.Init(arena, kHeapBytes));
    ASSERT_TRUE(CreateEditTable());
    FreeAllCountedIds();
    ClearModeFlags();
    battle_ = std::make_unique<ScopedBattleData>();
    battle_->SetUnits(0, 3, -1, 7, 170);
    battle_->SetUnits(1, 3, 100, 250, 41);
  }
  void TearDown() override {
    DestroyEditSystems();
    ReleaseEditOfficerTable();
    battle_.reset();
    FreeAllCountedIds();
    ClearModeFlags();
  }
  std::unique_ptr<ScopedBattleData> battle_;
};

TEST_F(EditUnitModelsTest, TheFixedUnitsThenTheSidesAreCachedOnceEach) {
  PreloadEditUnitModels(GetCountedIdTable());
  // 3 is cached once though two positions name it; -1 and 100 are no
  // soldiers; 250 is no horse and 41 is already cached.
  EXPECT_EQ(CachedIds(kCountedIdSoldiers), "40x1 41x1 3x1 ");
  EXPECT_EQ(CachedIds(kCountedIdHorses), "40x1 41x1 7x1 170x1 ");
  EXPECT_EQ(CachedIds(kCountedIdOfficers), "");
  // A second start adds nothing: every unit is cached already.
  PreloadEditUnitModels(GetCountedIdTable());
  EXPECT_EQ(CachedIds(kCountedIdSoldiers), "40x1 41x1 3x1 ");
  EXPECT_EQ(CachedIds(kCountedIdHorses), "40x1 41x1 7x1 170x1 ");
}

TEST_F(EditUnitModelsTest, WithoutABattleDataBlockOnlyTheFixedUnitsAreCached) {
  battle_.reset();
  ASSERT_EQ(GetBattleDataBlock(), nullptr);
  PreloadEditUnitModels(GetCountedIdTable());
  EXPECT_EQ(CachedIds(kCountedIdSoldiers), "40x1 41x1 ");
  EXPECT_EQ(CachedIds(kCountedIdHorses), "40x1 41x1 ");
}

TEST_F(EditUnitModelsTest, TheRealmModeCachesNothingAndFlag0x200AddsTheFirstHorseInUse) {
  GetGameModeState()->flagsA.store(0x1000 | 0x200);
  PreloadEditUnitModels(GetCountedIdTable());
  EXPECT_EQ(CachedIds(kCountedIdSoldiers), "");
  EXPECT_EQ(CachedIds(kCountedIdHorses), "");

  GetGameModeState()->flagsA.store(0x200);
  GetEditTableHorse(9)->look.word |= 1;
  GetEditTableHorse(12)->look.word |= 1;
  PreloadEditUnitModels(GetCountedIdTable());
  EXPECT_EQ(CachedIds(kCountedIdHorses), "40x1 41x1 7x1 170x1 9x1 ");
}

TEST_F(EditUnitModelsTest, AHorseIsPosedFromItsSliderBytes) {
  uint8_t* record = reinterpret_cast<uint8_t*>(GetEditTableHorse(7));
  record[16] = 4;   // every bone 0..45 x 1.25
  record[17] = 1;   // row 1 is 1.0
  record[21] = 4;   // 27..29 x (1.3, 1, 1.1)
  record[20] = 9;   // outside the table: scales nothing
  PreloadEditUnitModels(GetCountedIdTable());
  const CharaPoseBlock* pose = GetCountedIdPose(kCountedIdHorses, GetCountedIdTable(), 7);
  ASSERT_NE(pose, &GetCountedIdTable()->lists[kCountedIdHorses][0].pose);
  struct Case {
    int32_t bone;
    float x, y, z;
  };
  const Case cases[] = {
      {0, 1.25f, 1.25f, 1.25f},   {16, 1.25f, 1.25f, 1.25f},          {5, 1.25f, 1.25f, 1.25f},
      {28, 1.25f * 1.3f, 1.25f, 1.25f * 1.1f}, {45, 1.25f, 1.25f, 1.25f}, {46, 1.0f, 1.0f, 1.0f},
  };
  for (const Case& c : cases) {
    EXPECT_FLOAT_EQ(pose->scale[c.bone][0], c.x) << c.bone;
    EXPECT_FLOAT_EQ(pose->scale[c.bone][1], c.y) << c.bone;
    EXPECT_FLOAT_EQ(pose->scale[c.bone][2], c.z) << c.bone;
    EXPECT_EQ(pose->scale[c.bone][3], 0.0f) << c.bone;
  }
  // In the realm modes the realm's horse design of the same number is read
  // instead of the edit table's; without the realm table the pose is only
  // reset.
  GetGameModeState()->flagsA.store(0x1000);
  PoseCharaModelSimple(GetCountedIdTable(), 2, 7);
  EXPECT_EQ(pose->scale[0][0], 1.0f);
  ASSERT_TRUE(AllocateEditOfficerTable());
  uint8_t* realm = reinterpret_cast<uint8_t*>(GetRealmHorseLook(GetEditOfficerTable(), 7));
  ASSERT_NE(realm, nullptr);
  const uint8_t realmSliders[6] = {0, 4, 1, 2, 2, 4};  // bytes 16..21
  std::memcpy(realm + 16, realmSliders, sizeof realmSliders);
  PoseCharaModelSimple(GetCountedIdTable(), 2, 7);
  EXPECT_FLOAT_EQ(pose->scale[0][0], 0.92f);
  EXPECT_FLOAT_EQ(pose->scale[16][1], 0.92f * 1.12f);
  EXPECT_FLOAT_EQ(pose->scale[28][2], 0.92f * 1.1f);
  EXPECT_EQ(pose->scale[0][3], 0.0f);
  // Horse 170 is past the realm's 42 designs: it keeps the reset pose and
  // its edit-table record is not read in its place.
  reinterpret_cast<uint8_t*>(GetEditTableHorse(170))[16] = 4;
  const CharaPoseBlock* pose170 = GetCountedIdPose(kCountedIdHorses, GetCountedIdTable(), 170);
  ASSERT_NE(pose170, pose);
  PoseCharaModelSimple(GetCountedIdTable(), 2, 170);
  EXPECT_EQ(pose170->scale[0][0], 1.0f);
  GetGameModeState()->flagsA.store(0);
  PoseCharaModelSimple(GetCountedIdTable(), 2, 170);
  EXPECT_FLOAT_EQ(pose170->scale[0][0], 1.25f);
  // Only kind 2 is a horse: kind 1 leaves the realm pose in place.
  PoseCharaModelSimple(GetCountedIdTable(), 1, 7);
  EXPECT_FLOAT_EQ(pose->scale[0][0], 0.92f);
  PoseCharaModelSimple(GetCountedIdTable(), 2, 7);
  EXPECT_EQ(pose->scale[0][0], 1.25f);
}

TEST_F(SceneCommonTest, StartCommonClearsTheLoadingFlagAddsTheStageAndCachesTheUnits) {
  ASSERT_TRUE(CreateEditTable());
  FreeAllCountedIds();
  ScopedBattleData battle;
  CommonScene scene;
  ViewRecorder stage;
  GetSceneRenderSystems()->stage = &stage;
  GetGameModeState()->flagsA.store(0x8000 | 0x4);
  scene.StartCommon();
  EXPECT_EQ(GetGameModeState()->flagsA.load(), 0x4u);
  EXPECT_EQ(stage.trace, "sharedTextures models ");
  EXPECT_EQ(CachedIds(kCountedIdSoldiers), "40x1 41x1 ");
  EXPECT_EQ(CachedIds(kCountedIdHorses), "40x1 41x1 ");
  GetSceneRenderSystems()->stage = nullptr;
  DestroyEditSystems();
  FreeAllCountedIds();
}

TEST_F(SceneCommonTest, StartCommonSetsThePostEffectsUpAgainOnlyForTwoPlayersOnOneScreen) {
  CommonScene scene;
  ASSERT_TRUE(SetupSceneCommon(&scene));
  CPostEffectManager* post = GetPostEffectManager();
  ASSERT_NE(post, nullptr);
  struct Case {
    uint32_t flags;
    bool setUp;
  };
  const Case cases[] = {{0x8000 | 0x4, false}, {0x8000 | 0x1, true}};
  for (const Case& c : cases) {
    // Released, as a lost device leaves it; only a start with two players
    // on one screen sets it up again.
    PostEffectMgr::Release(post);
    ASSERT_EQ(post->workBlock, nullptr);
    GetGameModeState()->flagsA.store(c.flags);
    scene.StartCommon();
    EXPECT_EQ(post->workBlock != nullptr, c.setUp) << c.flags;
    EXPECT_EQ(GetGameModeState()->flagsA.load(), c.flags & ~0x8000u);
  }
  FreeAllCountedIds();
}

// The deferred lighting's shader set follows the scene: the stage's
// materials bound at the start (after the stage's models), unbound at the
// unload, the shaders released at the flush (after the view set reset).
TEST_F(SceneCommonTest, TheDeferredLightingFollowsTheScenesStartUnloadAndFlush) {
  CommonScene scene;
  ViewRecorder stage;
  RegistrationRecorder views;
  MemberRecorder lighting("lighting");
  SceneRenderSystems* systems = GetSceneRenderSystems();
  systems->stage = &stage;
  systems->viewSet = &views;
  systems->lighting = &lighting;
  stage.trace.clear();
  scene.StartCommon();
  EXPECT_EQ(stage.trace, "sharedTextures models ");
  EXPECT_EQ(lighting.trace, "bindStage ");
  lighting.trace.clear();
  scene.UnloadCommon();
  EXPECT_EQ(lighting.trace, "unbindStage ");
  lighting.trace.clear();
  scene.FlushCommon();
  EXPECT_EQ(views.trace, "viewSetReset ");
  EXPECT_EQ(lighting.trace, "shadersReleased ");
  *systems = SceneRenderSystems{};
  FreeAllCountedIds();
}

// The unload lets go of what the next start takes again: the stage's
// materials, then the post effects' borrowed scene target; the draw
// manager's pass textures go with it. Without the systems it does nothing.
TEST_F(SceneCommonTest, TheUnloadLetsGoOfTheSceneTargetAndThePassTextures) {
  CommonScene scene;
  ViewRecorder drawMgr;
  MemberRecorder shared("shared");
  SceneRenderSystems* systems = GetSceneRenderSystems();
  scene.UnloadCommon();
  systems->drawMgr = &drawMgr;
  systems->lighting = &shared;
  systems->postEffects = &shared;
  scene.UnloadCommon();
  EXPECT_EQ(shared.trace, "unbindStage sceneTarget ");
  EXPECT_EQ(drawMgr.trace, "passTextures ");
  *systems = SceneRenderSystems{};
}

}  // namespace
