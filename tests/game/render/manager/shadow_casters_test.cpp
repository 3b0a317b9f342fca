// The shadow views' stepping side end to end on the recording device: a
// view's casters go through the shadow channel into the shadow coordinators
// and caster lists 9-12 of block W, and the shadow pass draws them once the
// block is drawn; the paths that hand nothing over (no render manager, no
// open block, no light, shadows off, no channel) leave the lists empty and
// never wait for a job that was not given.

#include "game/render/manager/shadow_casters.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "engine/core/memory/heap_arenas.h"
#include "engine/core/memory/program_heap.h"
#include "engine/core/memory/render_lock.h"
#include "engine/core/threads/cascade_shadow_mapper_ops.h"
#include "engine/core/threads/shadow_map_channel_result.h"
#include "engine/gfx/cascade_lsp_shadow_mapper.h"
#include "engine/gfx/dx9_texture.h"
#include "engine/gfx/shader.h"
#include "engine/gfx/shader_state_manager.h"
#include "engine/scene/model_object.h"
#include "engine/scene/scene.h"
#include "game/render/frame/render_frame_services.h"
#include "game/render/frame/render_queue.h"
#include "game/render/frame/shader_slot_table.h"
#include "game/render/frame/shadow_caster_list.h"
#include "game/render/manager/render_mgr.h"
#include "game/render/manager/scene_draw_mgr.h"
#include "game/render/manager/shadow_views.h"
#include "tests/engine/gfx/gfx_device_fixture.h"
#include "tests/engine/scene/model_test_support.h"
#include "tests/support/scoped_services.h"
#include "tests/support/test_allocator.h"
#include "tools/data_writers/m1g_writer.h"

namespace {

// A shader with one pass that always begins.
class CasterPassShader final : public hxgl::CShader {
 public:
  void Destroy() override {}
  bool ApplyRenderStates() override {
    if (manager != nullptr) manager->SetCurrentShader(this);
    return true;
  }
  void ReleaseRenderStates() override {}
  uint32_t Begin() override { return 1; }
  void End() override {}
  bool BeginPass(int32_t) override { return true; }
  void EndPass() override {}
};

constexpr uint16_t kCasterShaderSlot = 5;

struct CasterSpec {
  int32_t kind;  // class byte (with a record) or the caster's own kind
  bool withRecord;
  int32_t skip;
  float x;       // place along x around the camera's target
};

// What the test's collection and node builder saw.
struct CasterWorld {
  std::vector<CasterSpec> specs;
  std::vector<ShadowCasterRecord> records;
  PrimMesh mesh{};
  hxgl::CModelObject* object = nullptr;
  std::vector<int32_t> added;  // kinds added to a coordinator
  std::vector<uint32_t> colours;
  int collections = 0;
  bool light = true;
};
CasterWorld* g_casterWorld = nullptr;

void CollectTestCasters(uint32_t, ShadowSubmissionBlock* block) {
  CasterWorld& w = *g_casterWorld;
  ++w.collections;
  w.records.assign(w.specs.size(), ShadowCasterRecord{});
  for (size_t i = 0; i < w.specs.size(); ++i) {
    const CasterSpec& s = w.specs[i];
    hxgl::S_MATRIX44 box{};
    box.m[0][0] = box.m[1][1] = box.m[2][2] = 40.0f;
    box.m[3][0] = s.x;
    box.m[3][3] = 1.0f;
    ShadowSubmission entry{&w.specs[i], nullptr, s.kind, s.skip};
    if (s.withRecord) {
      w.records[i].classByte = static_cast<uint8_t>(s.kind);
      entry.record = &w.records[i];
    }
    block->matrices[block->count] = box;
    block->entries[block->count++] = entry;
  }
}

bool AddTestCasterNode(CSceneCoordinatorTemplate* coordinator, const ShadowSubmission& caster, uint32_t colour) {
  CasterWorld& w = *g_casterWorld;
  PrimSetNode* node = coordinator->TakeNode();
  if (node == nullptr) return false;
  node->meshes = &w.mesh;
  node->meshCount = 1;
  node->opaqueCount = 1;
  node->drawMode = kPrimDrawOpaque;
  node->shaderBase = kCasterShaderSlot;
  node->modelObject = w.object;
  if (!coordinator->AddNode(node, 0)) return false;
  w.added.push_back(caster.Kind());
  w.colours.push_back(colour);
  return true;
}

bool TestShadowLight(uint32_t, float out[4]) {
  if (!g_casterWorld->light) return false;
  out[0] = 0.3f;
  out[1] = -1.0f;
  out[2] = 0.2f;
  out[3] = 0.0f;
  return true;
}

int32_t g_casterShadowSetting = 0;

class ShadowCastersTest : public hxgl::test::GfxDeviceTest {
 protected:
  static constexpr uint32_t kBlockArenaBytes = 40u << 20;

  void SetUp() override {
    GfxDeviceTest::SetUp();
    ASSERT_NE(MakeDevice(), nullptr);
    blockArena_ = std::calloc(1, kBlockArenaBytes);
    workArena_ = std::calloc(1, kWorkArenaSize);
    ASSERT_TRUE(GetProgramHeap().heap.Init(blockArena_, kBlockArenaBytes, true));
    ASSERT_TRUE(GetProgramHeap().slot.Setup(workArena_, &GetProgramHeap().heap));
    g_casterWorld = &world_;
    g_casterShadowSetting = 0;
    services_->renderSize = [](int32_t* w, int32_t* h) {
      *w = 1280;
      *h = 720;
    };
    services_->shadowSetting = [] { return g_casterShadowSetting; };
    services_->collectShadowCasters = &CollectTestCasters;
    services_->addShadowCasterNode = &AddTestCasterNode;
    services_->shadowLightDirection = &TestShadowLight;
    services_->dropSceneShadowMapper = &DropRenderSceneShadowMapper;
    renderMgr_ = CreateRenderMgr();
    ASSERT_NE(renderMgr_, nullptr);
    CreatePassResources(renderMgr_, 0);
    ASSERT_NE(renderMgr_->scene, nullptr);
    GetShaderSlotTable().Init(renderMgr_->scene);
    queue_ = CreateRenderQueue();
    ASSERT_NE(queue_, nullptr);
    queue_->Init();
    queue_->AllocBuffers();
    manager_ = CreateSceneDrawMgr();
    ASSERT_NE(manager_, nullptr);
    SceneDrawMgrOps::CreateDrawResources(manager_);
    // The view looks at the origin from 1,000 units away: every caster
    // near the origin lies in the first cascade (up to 2,000).
    renderMgr_->cameraSlots[0].Setup(hxgl::S_VECTOR4{0, 600, 800, 1}, hxgl::S_VECTOR4{0, 0, 0, 1},
                                     hxgl::S_VECTOR4{0, 1, 0, 0}, 0.0f, 0.8f, 10.0f, 8000.0f, 1.5f, 8000.0f);
    model_ = hxgl::test::LoadTestModel(datawriters::FullM1g(), device_, &allocator_);
    ASSERT_NE(model_, nullptr);
    object_.SetModelData(model_);
    world_.object = &object_;
    world_.mesh.named = model_->meshGroups->groups[0].meshes;
    shader_.manager = hxgl::CShaderStateManager::Current();
    renderMgr_->scene->nodeObjects[kCasterShaderSlot] = &shader_;
  }
  void TearDown() override {
    if (renderMgr_ != nullptr && renderMgr_->scene != nullptr) {
      renderMgr_->scene->nodeObjects[kCasterShaderSlot] = nullptr;
      if (renderMgr_->scene->currentShader == &shader_) renderMgr_->scene->currentShader = nullptr;
    }
    if (shader_.manager != nullptr && shader_.manager->CurrentShader() == &shader_) {
      shader_.manager->SetCurrentShader(nullptr);
    }
    shader_.manager = nullptr;
    object_.ReleaseResources();
    if (model_ != nullptr) model_->Release();
    for (hxgl::CDX9Texture* texture : targets_) texture->Release();
    GetShadowTargets().kept = 0;
    DestroySceneDrawMgr();
    DropShadowTargets();
    GetShaderSlotTable().Clear();
    if (GetRenderQueue() != nullptr) {
      GetRenderQueue()->FreeBuffers();
      DestroyRenderQueue();
    }
    DestroyRenderMgr();
    g_casterWorld = nullptr;
    GetProgramHeap().slot.Release();
    GetProgramHeap().heap.Init(nullptr, 0);
    GfxDeviceTest::TearDown();
    std::free(workArena_);
    std::free(blockArena_);
  }

  // Every block's mapper draws into a target of its own.
  void GiveTheMappersTargets() {
    for (uint32_t b = 0; b < kRenderQueueBlocks; ++b) {
      hxgl::CDX9Texture* texture = device_->CreateSurfaceTexture(128, 128, 1, 1, 0, 0);
      ASSERT_NE(texture, nullptr);
      targets_.push_back(texture);
      ASSERT_NE(queue_->GetShadowMapper(b), nullptr);
      ASSERT_TRUE(queue_->GetShadowMapper(b)->SetShadowTarget(texture, nullptr));
    }
  }

  // One step of view 0: open a block, prepare the view, collect and fill,
  // close the block. Answers the preparation's result; the block in *block.
  bool Step(uint32_t* block) {
    EXPECT_TRUE(queue_->BeginFrameBuffer());
    *block = queue_->GetWriteIndex();
    queue_->CaptureFullHeight(*block, 1);
    const bool prepared = PrepareShadowView(manager_, 0);
    CollectShadowCasters(manager_, 0);
    FillShadowDisplayLists(0, manager_);
    queue_->EndFrameBuffer();
    return prepared;
  }

  uint32_t ListCount(uint32_t slot, uint32_t block) {
    const SDisplayList* list = queue_->GetDisplayList(0, slot);
    return list->opaqueCount[block] + list->translucentCount[block];
  }

  ScopedServices<&GetRenderFrameServices, &InstallRenderFrameServices> services_;
  void* blockArena_ = nullptr;
  void* workArena_ = nullptr;
  RenderMgr* renderMgr_ = nullptr;
  RenderQueue* queue_ = nullptr;
  SceneDrawMgr* manager_ = nullptr;
  CasterWorld world_;
  TestAllocator allocator_;
  hxgl::CModelData* model_ = nullptr;
  hxgl::CModelObject object_;
  CasterPassShader shader_;
  std::vector<hxgl::CDX9Texture*> targets_;
};

TEST(ShadowCasterColourTest, ClassesZeroToThreeFoldOntoTwoValuesAndTheRestGiveNone) {
  struct Case {
    int32_t kind;
    uint32_t colour;
  };
  const Case cases[] = {{0, 0}, {1, 1}, {2, 0}, {3, 1}, {4, 0}, {5, 0}, {-1, 0}, {255, 0}};
  for (const Case& c : cases) EXPECT_EQ(ShadowCasterColour(c.kind), c.colour) << c.kind;
}

TEST_F(ShadowCastersTest, TheViewsCastersReachListsNineToTwelveAndTheShadowPassDrawsThem) {
  RestoreShadowTargets();
  // Two actors, a common actor, stage cloth and a stage item go in; a
  // skipped actor and a kind-1 caster are not drawn.
  world_.specs = {{kShadowClassActor, true, 0, -150.0f},     {kShadowClassActor, true, 0, 150.0f},
                  {kShadowClassCommon, true, 0, 0.0f},       {kShadowCasterStageCloth, false, 0, 60.0f},
                  {kShadowCasterStage, false, 0, -60.0f},     {kShadowClassActor, true, 1, 90.0f},
                  {1, false, 0, -90.0f}};
  uint32_t w = 0;
  ASSERT_TRUE(Step(&w));
  EXPECT_EQ(world_.collections, 1);
  EXPECT_EQ(queue_->IsShadowJobPending(w), false);
  // Both cascades' light matrices reach the block's mapper.
  EXPECT_EQ(queue_->GetShadowResult(w)->GetParamArea()->outCascadeCount, 2);
  // The camera's inverse view: its translation is the eye.
  EXPECT_NEAR(manager_->viewMatrices[0].m[3][1], 600.0f, 1e-3f);
  EXPECT_NEAR(manager_->viewMatrices[0].m[3][2], 800.0f, 1e-3f);
  // Every caster drawn lies in the first cascade.
  std::vector<int32_t> added = world_.added;
  std::sort(added.begin(), added.end());
  EXPECT_EQ(added, (std::vector<int32_t>{0, 0, 2, 4, 5}));
  // No caster is added with a colour, the common actors' argument included.
  EXPECT_EQ(world_.colours, (std::vector<uint32_t>(5, 0u)));
  EXPECT_EQ(ListCount(kActorShadowListSlot, w), 4u);
  EXPECT_EQ(ListCount(kStageShadowListSlot, w), 1u);
  EXPECT_EQ(ListCount(kActorShadowListSlot + 1, w), 0u);
  EXPECT_EQ(ListCount(kStageShadowListSlot + 1, w), 0u);
  // The copies point into block W's frame memory, not the coordinators.
  const SDisplayList* actorList = queue_->GetDisplayList(0, kActorShadowListSlot);
  EXPECT_NE(actorList->records[w], manager_->actorShadowCoordinators[0].records);

  // The drawer takes the block: five casters, each mesh drawn in its two
  // parts, all into the block's mapper.
  ASSERT_TRUE(queue_->TryAcquirePicture());
  ASSERT_EQ(queue_->GetReadIndex(), w);
  ASSERT_TRUE(device_->BeginScene(0, {}, 1.0f, 0));
  capture_.ClearCalls();
  EXPECT_TRUE(SceneDrawMgrOps::DrawShadowPass(manager_, 0));
  EXPECT_EQ(Calls("DrawIndexedPrimitive").size(), 10u);
  device_->EndScene();
  queue_->ReleasePicture();
}

TEST_F(ShadowCastersTest, StepsThatHandNothingOverFillEmptyListsAndNeverWait) {
  world_.specs = {{kShadowClassActor, true, 0, 0.0f}, {kShadowCasterStage, false, 0, 50.0f}};
  uint32_t w = 0;
  ASSERT_TRUE(Step(&w));
  ASSERT_EQ(ListCount(kActorShadowListSlot, w) + ListCount(kStageShadowListSlot, w), 2u);
  struct Case {
    const char* name;
    bool light;
    int32_t shadowSetting;
    bool prepared;
    int collections;
  } cases[] = {{"no light: no job", false, 0, false, 1},
               {"shadows off: a job over no casters", true, 1, true, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    world_.light = c.light;
    g_casterShadowSetting = c.shadowSetting;
    world_.collections = 0;
    world_.added.clear();
    // Each step's block is taken and given back so the next opens a new one.
    ASSERT_TRUE(queue_->AcquirePicture());
    queue_->ReleasePicture();
    EXPECT_EQ(Step(&w), c.prepared);
    EXPECT_EQ(world_.collections, c.collections);
    EXPECT_TRUE(world_.added.empty());
    EXPECT_EQ(queue_->IsShadowJobPending(w), false);
    for (uint32_t slot = kActorShadowListSlot; slot < kStageShadowListSlot + 2; ++slot) {
      EXPECT_EQ(ListCount(slot, w), 0u) << slot;
    }
  }  // A fill without a collection since the last one hands over nothing.
  world_.light = true;
  g_casterShadowSetting = 0;
  ASSERT_TRUE(queue_->AcquirePicture());
  queue_->ReleasePicture();
  ASSERT_TRUE(Step(&w));
  ASSERT_EQ(ListCount(kActorShadowListSlot, w), 1u);
  ASSERT_TRUE(queue_->AcquirePicture());
  queue_->ReleasePicture();
  ASSERT_TRUE(queue_->BeginFrameBuffer());
  w = queue_->GetWriteIndex();
  FillShadowDisplayLists(0, manager_);
  EXPECT_EQ(ListCount(kActorShadowListSlot, w), 0u);
  EXPECT_EQ(ListCount(kStageShadowListSlot, w), 0u);
  queue_->EndFrameBuffer();
}

TEST_F(ShadowCastersTest, WithoutAnOpenBlockOrTheChannelNothingIsHandedOver) {
  world_.specs = {{kShadowClassActor, true, 0, 0.0f}};
  // Between steps block W may be the drawer's: nothing is written.
  EXPECT_FALSE(PrepareShadowView(manager_, 0));
  EXPECT_EQ(world_.collections, 0);
  CollectShadowCasters(manager_, 0);
  FillShadowDisplayLists(0, manager_);
  EXPECT_FALSE(PrepareShadowView(manager_, 2));
  // Without the channel the view gets no job and no casters.
  queue_->ReleaseShadowChannel();
  uint32_t w = 0;
  EXPECT_FALSE(Step(&w));
  EXPECT_EQ(world_.collections, 0);
  EXPECT_EQ(ListCount(kActorShadowListSlot, w), 0u);
  // A mapper that is not a cascaded one takes no job either.
  ASSERT_TRUE(queue_->CreateShadowChannel());
  hxgl::CShadowMapper* plain = hxgl::CShadowMapper::Create(nullptr);
  ASSERT_NE(plain, nullptr);
  ASSERT_TRUE(queue_->AcquirePicture());
  queue_->ReleasePicture();
  ASSERT_TRUE(queue_->BeginFrameBuffer());
  queue_->SetShadowMapper(queue_->GetWriteIndex(), plain);
  plain->Release();
  EXPECT_FALSE(PrepareShadowView(manager_, 0));
  queue_->EndFrameBuffer();
}

// The channel's worker held at the start of each job until the test lets
// it go (each hold bounded, so a fault cannot hang the run); counts the
// jobs it finished.
struct WorkerLatch {
  std::mutex mutex;
  std::condition_variable changed;
  bool open = false;
  int entered = 0;
  std::atomic<int> finished{0};

  void Open() {
    std::lock_guard<std::mutex> lock(mutex);
    open = true;
    changed.notify_all();
  }
  bool WaitEntered(int count) {
    std::unique_lock<std::mutex> lock(mutex);
    return changed.wait_for(lock, std::chrono::seconds(10), [&] { return entered >= count; });
  }
};
WorkerLatch* g_workerLatch = nullptr;

hxgl::CascadeShadowMapperOps LatchedShadowOps() {
  hxgl::CascadeShadowMapperOps ops = *hxgl::CascadeLSPShadowMapperOps();
  ops.computeFrusta = [](hxgl::S_SHADOW_CASCADE_SET* set, const hxgl::S_SHADOW_JOB_PARAMS* job,
                         hxgl::S_MATRIX44* matrices) {
    {
      std::unique_lock<std::mutex> lock(g_workerLatch->mutex);
      ++g_workerLatch->entered;
      g_workerLatch->changed.notify_all();
      g_workerLatch->changed.wait_for(lock, std::chrono::seconds(10), [] { return g_workerLatch->open; });
    }
    hxgl::CascadeLSPShadowMapperOps()->computeFrusta(set, job, matrices);
  };
  ops.finish = [](hxgl::S_SHADOW_CASCADE_SET* set, hxgl::S_SHADOW_SPLIT_RECORD* out) {
    hxgl::CascadeLSPShadowMapperOps()->finish(set, out);
    g_workerLatch->finished.fetch_add(1);
  };
  return ops;
}

// A job whose lists were never collected is waited for before its result
// is filled again: with the worker held on job 1, a second preparation
// does not return until job 1 is let go, and the collection then sees the
// second job's lists. A channel made anew has no job to wait for.
TEST_F(ShadowCastersTest, AnUncollectedJobIsWaitedForOnceAndANewChannelHasNone) {
  // Kept past the test: a worker still held when a check fails reads it.
  static WorkerLatch latch;
  latch.open = false;
  latch.entered = 0;
  latch.finished = 0;
  g_workerLatch = &latch;
  struct OpenAtExit {
    ~OpenAtExit() { g_workerLatch->Open(); }
  } openAtExit;
  static const hxgl::CascadeShadowMapperOps latchedOps = LatchedShadowOps();
  queue_->ReleaseShadowChannel();
  ASSERT_TRUE(queue_->CreateShadowChannel(&latchedOps));
  world_.specs = {{kShadowClassActor, true, 0, 0.0f}};
  ASSERT_TRUE(queue_->BeginFrameBuffer());
  const uint32_t w = queue_->GetWriteIndex();
  ASSERT_TRUE(PrepareShadowView(manager_, 0));
  EXPECT_TRUE(queue_->IsShadowJobPending(w));
  ASSERT_TRUE(latch.WaitEntered(1));
  std::atomic<bool> returned{false};
  std::atomic<bool> secondPrepared{false};
  std::thread stepper([&] {
    secondPrepared = PrepareShadowView(manager_, 0);
    returned = true;
  });
  // Job 1 cannot finish while it is held: neither can the preparation.
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_FALSE(returned.load());
  EXPECT_EQ(latch.finished.load(), 0);
  latch.Open();
  stepper.join();
  EXPECT_TRUE(secondPrepared.load());
  EXPECT_TRUE(queue_->IsShadowJobPending(w));
  CollectShadowCasters(manager_, 0);
  EXPECT_EQ(latch.finished.load(), 2);
  EXPECT_FALSE(queue_->IsShadowJobPending(w));
  EXPECT_EQ(world_.added.size(), 1u);
  world_.added.clear();
  ASSERT_TRUE(PrepareShadowView(manager_, 0));
  EXPECT_TRUE(queue_->IsShadowJobPending(w));
  queue_->ReleaseShadowChannel();
  ASSERT_TRUE(queue_->CreateShadowChannel());
  EXPECT_FALSE(queue_->IsShadowJobPending(w));
  ASSERT_TRUE(PrepareShadowView(manager_, 0));
  CollectShadowCasters(manager_, 0);
  EXPECT_FALSE(queue_->IsShadowJobPending(w));
  EXPECT_EQ(world_.added.size(), 1u);
  queue_->EndFrameBuffer();
}

// The work resources' release takes the drawn mapper out of the render
// manager's scene before the arena it lives in goes.
TEST_F(ShadowCastersTest, TheSceneLetsGoOfABlockMapperBeforeTheArenaGoes) {
  RestoreShadowTargets();
  uint32_t w = 0;
  world_.specs = {{kShadowClassActor, true, 0, 0.0f}};
  ASSERT_TRUE(Step(&w));
  ASSERT_TRUE(queue_->TryAcquirePicture());
  ASSERT_TRUE(device_->BeginScene(0, {}, 1.0f, 0));
  EXPECT_TRUE(SceneDrawMgrOps::DrawShadowPass(manager_, 0));
  device_->EndScene();
  queue_->ReleasePicture();
  ASSERT_EQ(renderMgr_->scene->shadowMapper, queue_->GetShadowMapper(w));
  queue_->ReleaseAll();
  EXPECT_EQ(renderMgr_->scene->shadowMapper, nullptr);
}

// The targets: two maps and two depth surfaces, attached to every block's
// mapper (each cascade its own map), cleared after a reset, released with
// the manager unless kept.
TEST_F(ShadowCastersTest, ShadowTargetsAreMadeAttachedClearedAndReleased) {
  ASSERT_TRUE(CreateShadowTargets());
  ShadowTargets& targets = GetShadowTargets();
  for (uint32_t c = 0; c < kShadowTargetCascades; ++c) {
    SCOPED_TRACE(c);
    ASSERT_NE(targets.maps[c], nullptr);
    ASSERT_NE(targets.DepthSurface(c), nullptr);
    EXPECT_EQ(targets.maps[c]->slot.width, kShadowTargetSides[c]);
    EXPECT_EQ(targets.depths[c]->slot.height, kShadowTargetSides[c]);
    EXPECT_EQ(targets.maps[c]->slot.FormatCode() & 0xFFu, kShadowMapFormat);
    EXPECT_EQ(targets.depths[c]->slot.FormatCode() & 0xFFu, kShadowDepthFormat);
  }
  // A second creation replaces the first set.
  hxgl::CDX9Texture* first = targets.maps[0];
  first->AddRef();
  ASSERT_TRUE(CreateShadowTargets());
  EXPECT_NE(targets.maps[0], first);
  EXPECT_EQ(first->Release(), 0);

  RestoreShadowTargets();
  for (uint32_t b = 0; b < kRenderQueueBlocks; ++b) {
    SCOPED_TRACE(b);
    auto* mapper = dynamic_cast<hxgl::CCascadeLSPShadowMapper*>(queue_->GetShadowMapper(b));
    ASSERT_NE(mapper, nullptr);
    EXPECT_EQ(mapper->shadowTexture, targets.maps[0]);
    EXPECT_EQ(mapper->companion, targets.DepthSurface(0));
    EXPECT_EQ(mapper->secondCompanion, targets.DepthSurface(1));
    EXPECT_EQ(mapper->separateTargets, 1);
    EXPECT_EQ(mapper->cascadeTextures[0], targets.maps[0]);
    EXPECT_EQ(mapper->cascadeTextures[1], targets.maps[1]);
    EXPECT_EQ(mapper->activeMask, 0u);
  }

  ASSERT_TRUE(device_->BeginScene(0, {}, 1.0f, 0));
  capture_.ClearCalls();
  ClearShadowTargets();
  EXPECT_EQ(Calls("Clear").size(), 2u);
  device_->EndScene();

  // Kept: a release only detaches, a restore makes nothing new.
  targets.kept = 1;
  hxgl::CDX9Texture* keptMap = targets.maps[1];
  ReleaseShadowTargets(manager_);
  EXPECT_EQ(queue_->GetShadowMapper(0)->shadowTexture, nullptr);
  EXPECT_EQ(targets.maps[1], keptMap);
  RestoreShadowTargets();
  EXPECT_EQ(targets.maps[1], keptMap);
  EXPECT_EQ(queue_->GetShadowMapper(2)->shadowTexture, targets.maps[0]);
  targets.kept = 0;

  // A held texture set goes with the targets.
  hxgl::CDX9Texture* set = device_->CreateSurfaceTexture(16, 16, 1, 1, 0, 0);
  ASSERT_NE(set, nullptr);
  manager_->textureSets[0][0] = set;
  ReleaseShadowTargets(manager_);
  EXPECT_EQ(manager_->textureSets[0][0], nullptr);
  for (uint32_t c = 0; c < kShadowTargetCascades; ++c) {
    EXPECT_EQ(targets.maps[c], nullptr);
    EXPECT_EQ(targets.depths[c], nullptr);
  }
  for (uint32_t b = 0; b < kRenderQueueBlocks; ++b) {
    auto* mapper = dynamic_cast<hxgl::CCascadeLSPShadowMapper*>(queue_->GetShadowMapper(b));
    EXPECT_EQ(mapper->shadowTexture, nullptr);
    EXPECT_EQ(mapper->companion, nullptr);
    EXPECT_EQ(mapper->secondCompanion, nullptr);
    EXPECT_EQ(mapper->secondTexture, nullptr);
    EXPECT_EQ(mapper->cascadeTextures[0], nullptr);
    EXPECT_EQ(mapper->separateTargets, 0);
  }
}

int32_t ShadowTargetReferences(hxgl::CDX9Texture* texture) {
  texture->AddRef();
  return texture->Release();
}

// A creation or a restore over attached targets makes new ones: the mappers
// let go of the old depth surfaces before those go with their textures, so
// nothing is released twice and the new targets keep the references a
// first restore gives them.
TEST_F(ShadowCastersTest, RestoringOverAttachedTargetsReleasesNothingTwice) {
  ShadowTargets& targets = GetShadowTargets();
  RestoreShadowTargets();
  int32_t firstCounts[2 * kShadowTargetCascades] = {};
  for (uint32_t c = 0; c < kShadowTargetCascades; ++c) {
    ASSERT_NE(targets.maps[c], nullptr);
    firstCounts[c] = ShadowTargetReferences(targets.maps[c]);
    firstCounts[kShadowTargetCascades + c] = ShadowTargetReferences(targets.depths[c]);
  }
  // A creation over attached targets first takes them off every mapper.
  ASSERT_TRUE(CreateShadowTargets());
  for (uint32_t b = 0; b < kRenderQueueBlocks; ++b) {
    SCOPED_TRACE(b);
    auto* mapper = dynamic_cast<hxgl::CCascadeLSPShadowMapper*>(queue_->GetShadowMapper(b));
    ASSERT_NE(mapper, nullptr);
    EXPECT_EQ(mapper->shadowTexture, nullptr);
    EXPECT_EQ(mapper->companion, nullptr);
    EXPECT_EQ(mapper->secondCompanion, nullptr);
    EXPECT_EQ(mapper->cascadeTextures[0], nullptr);
  }
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    RestoreShadowTargets();
    for (uint32_t c = 0; c < kShadowTargetCascades; ++c) {
      SCOPED_TRACE(c);
      ASSERT_NE(targets.maps[c], nullptr);
      EXPECT_EQ(ShadowTargetReferences(targets.maps[c]), firstCounts[c]);
      EXPECT_EQ(ShadowTargetReferences(targets.depths[c]), firstCounts[kShadowTargetCascades + c]);
    }
    for (uint32_t b = 0; b < kRenderQueueBlocks; ++b) {
      auto* mapper = dynamic_cast<hxgl::CCascadeLSPShadowMapper*>(queue_->GetShadowMapper(b));
      ASSERT_NE(mapper, nullptr);
      EXPECT_EQ(mapper->companion, targets.DepthSurface(0));
      EXPECT_EQ(mapper->secondCompanion, targets.DepthSurface(1));
      EXPECT_EQ(mapper->cascadeTextures[1], targets.maps[1]);
    }
  }
}

// A scene stepped on the worker restores the targets while the drawer draws
// block R's shadow pass (under the render lock) and clears the targets
// after a reset: the restore and the clear take the render lock, so the
// drawer never reads a mapper or a target being replaced.
TEST_F(ShadowCastersTest, RestoringWhileTheDrawerDrawsTheShadowPassIsSerialised) {
  ASSERT_TRUE(CreateRenderLock());
  RestoreShadowTargets();
  uint32_t w = 0;
  world_.specs = {{kShadowClassActor, true, 0, 0.0f}, {kShadowCasterStage, false, 0, 50.0f}};
  ASSERT_TRUE(Step(&w));
  ASSERT_TRUE(queue_->TryAcquirePicture());
  // A restore leaves the mappers without active cascades until the next
  // job's result: how many passes draw depends on the interleaving.
  constexpr int kRounds = 20;
  std::atomic<int> scenes{0};
  std::thread drawer([&] {
    for (int i = 0; i < kRounds; ++i) {
      LockRender();
      if (device_->BeginScene(0, {}, 1.0f, 0)) {
        SceneDrawMgrOps::DrawShadowPass(manager_, 0);
        device_->EndScene();
        scenes.fetch_add(1);
      }
      UnlockRender();
      ClearShadowTargets();
    }
  });
  for (int i = 0; i < kRounds; ++i) RestoreShadowTargets();
  drawer.join();
  queue_->ReleasePicture();
  EXPECT_EQ(scenes.load(), kRounds);
  const ShadowTargets& targets = GetShadowTargets();
  for (uint32_t b = 0; b < kRenderQueueBlocks; ++b) {
    EXPECT_EQ(queue_->GetShadowMapper(b)->companion, targets.DepthSurface(0));
  }
  DestroyRenderLock();
}

// Block R's viewport request reaches the device only when the block has one.
TEST_F(ShadowCastersTest, TheBlockViewportIsSetOnlyWhenRequested) {
  ASSERT_TRUE(queue_->BeginFrameBuffer());
  queue_->EndFrameBuffer();
  ASSERT_TRUE(queue_->TryAcquirePicture());
  EXPECT_FALSE(ApplyBlockViewport(0));
  queue_->ReleasePicture();
  ASSERT_TRUE(queue_->BeginFrameBuffer());
  queue_->AppendViewport(0, 10.5f, 20.0f, 300.9f, 200.0f, 0.0f, 1.0f);
  queue_->EndFrameBuffer();
  ASSERT_TRUE(queue_->TryAcquirePicture());
  EXPECT_TRUE(ApplyBlockViewport(0));
  queue_->ReleasePicture();
}

TEST(ShadowCastersAbsent, NoRenderManagerOrNoManagerPreparesNothing) {
  ASSERT_EQ(GetRenderMgr(), nullptr);
  auto manager = std::make_unique<SceneDrawMgr>();
  EXPECT_FALSE(PrepareShadowView(manager.get(), 0));
  EXPECT_FALSE(PrepareShadowView(nullptr, 0));
  EXPECT_FALSE(SetUpShadowChannelView(nullptr, 0, hxgl::CCamera{}));
  EXPECT_FALSE(SetUpShadowChannelView(manager.get(), 0, hxgl::CCamera{}));
  CollectShadowCasters(nullptr, 0);
  CollectShadowCasters(manager.get(), 0);
  FillShadowDisplayLists(0, nullptr);
  FillShadowDisplayLists(0, manager.get());
  // Without a device or queue the targets are neither made nor cleared.
  EXPECT_FALSE(CreateShadowTargets());
  ClearShadowTargets();
  RestoreShadowTargets();
  DetachShadowTargets(nullptr);
  EXPECT_FALSE(ApplyBlockViewport(0));
  EXPECT_EQ(GetShadowTargets().maps[0], nullptr);
}

}  // namespace
