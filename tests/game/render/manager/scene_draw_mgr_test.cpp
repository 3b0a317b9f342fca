// The scene draw manager on the recording device: its draw resources made
// and given back whole, the render shader library loaded once and released
// without touching slots it never filled, the shadow pass with and without
// a block mapper, and the shadow views' range and frustum rules.

#include "game/render/manager/scene_draw_mgr.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "engine/core/memory/program_heap.h"
#include "engine/gfx/dx9_texture.h"
#include "engine/gfx/shader.h"
#include "engine/gfx/shader_state_manager.h"
#include "engine/gfx/shadow_map_shader.h"
#include "engine/gfx/shadow_mapper.h"
#include "engine/gfx/tree_shader_parameters.h"
#include "engine/scene/scene.h"
#include "game/render/frame/render_frame_services.h"
#include "game/render/frame/render_queue.h"
#include "game/render/frame/shader_slot_table.h"
#include "game/render/manager/render_mgr.h"
#include "game/render/manager/shadow_views.h"
#include "tests/engine/gfx/gfx_device_fixture.h"
#include "tests/support/scoped_program_heap.h"
#include "tests/support/scoped_services.h"
#include "tests/support/test_allocator.h"
#include "tools/data_writers/lhsq_writer.h"
#include "tools/data_writers/linkdata_container_writer.h"

namespace {

int32_t g_drawMgrShadowSetting = 0;
bool g_drawMgrNoCasters = false;

std::vector<uint8_t> ShadowShaderLibrary() {
  datawriters::LhsqLibrary lib;
  lib.variantSize = 8;
  lib.variants = {datawriters::LhsqWords({0, 0}, 8), datawriters::LhsqWords({1, 0}, 8)};
  lib.passes = {{-1, -1, 0, {}}, {-1, -1, 0, {}}};
  return datawriters::BuildLhsq(lib);
}

// The render shader library: three shadow-map shader libraries.
std::vector<uint8_t> RenderShaderFile() {
  datawriters::LinkDataContainerWriter writer(0);
  for (int k = 0; k < 3; ++k) writer.Add(ShadowShaderLibrary());
  return writer.Build();
}

class SceneDrawMgrTest : public hxgl::test::GfxDeviceTest {
 protected:
  static constexpr uint32_t kHeapBytes = 8u << 20;

  void SetUp() override {
    GfxDeviceTest::SetUp();
    ASSERT_NE(MakeDevice(), nullptr);
    ASSERT_TRUE(heap_.ok());
    services_->renderSize = [](int32_t* w, int32_t* h) {
      *w = 1280;
      *h = 720;
    };
    g_drawMgrShadowSetting = 0;
    g_drawMgrNoCasters = false;
    services_->shadowSetting = [] { return g_drawMgrShadowSetting; };
    services_->currentScreenFlag = [](uint32_t bits) { return g_drawMgrNoCasters && (bits & 0x40) != 0; };
    heapFree_ = GetProgramHeap().heap.GetFreeBytes();
    renderMgr_ = CreateRenderMgr();
    ASSERT_NE(renderMgr_, nullptr);
    CreatePassResources(renderMgr_, 0);
    ASSERT_NE(renderMgr_->scene, nullptr);
    GetShaderSlotTable().Init(renderMgr_->scene);
    queue_ = CreateRenderQueue();
    ASSERT_NE(queue_, nullptr);
    // Only the published queue is needed, not its arenas: the small heap
    // is left to the draw manager.
    queue_->ReleaseAll();
  }
  void TearDown() override {
    DestroySceneDrawMgr();
    GetShaderSlotTable().Clear();
    DestroyRenderQueue();
    DestroyRenderMgr();
    EXPECT_EQ(hxgl::CShaderStateManager::Current(), nullptr);
    EXPECT_EQ(GetProgramHeap().heap.GetFreeBytes(), heapFree_);
    GfxDeviceTest::TearDown();
  }

  SceneDrawMgr* MakeManager() {
    SceneDrawMgr* manager = CreateSceneDrawMgr();
    EXPECT_NE(manager, nullptr);
    SceneDrawMgrOps::CreateDrawResources(manager);
    return manager;
  }

  int32_t FilledSlots() {
    int32_t filled = 0;
    for (int32_t s = 0; s < kShaderSlotCount; ++s) filled += GetShaderSlotTable().GetShader(s) != nullptr ? 1 : 0;
    return filled;
  }

  ScopedServices<&GetRenderFrameServices, &InstallRenderFrameServices> services_;
  ScopedProgramHeap heap_{kHeapBytes};
  uint32_t heapFree_ = 0;
  RenderMgr* renderMgr_ = nullptr;
  RenderQueue* queue_ = nullptr;
};

TEST_F(SceneDrawMgrTest, DrawResourcesTakeTheirDefaultsAndGoBackWhole) {
  SceneDrawMgr* fresh = CreateSceneDrawMgr();
  ASSERT_NE(fresh, nullptr);
  EXPECT_EQ(fresh->shadowFar, 2000.0f);
  EXPECT_EQ(fresh->viewCascade[1][0], 2000.0f);
  EXPECT_EQ(fresh->viewCascade[1][1], 6000.0f);
  EXPECT_EQ(fresh->actorShadowCoordinators[3].state, kCoordinatorClosed);
  EXPECT_EQ(fresh->stageShadowCoordinators[0].keepCull, 0);
  EXPECT_EQ(fresh->stageShadowCoordinators[0].cullOpaque, 1);

  SceneDrawMgr* manager = MakeManager();
  ASSERT_EQ(manager, fresh);
  ASSERT_NE(manager->allocator, nullptr);
  ASSERT_NE(manager->workArea, nullptr);
  EXPECT_EQ(manager->allocator->GetHeapSize() <= kShadowWorkUsableBytes, true);
  // The command buffer's capacity ends inside its block.
  ASSERT_NE(manager->commandBase, nullptr);
  EXPECT_EQ(manager->commandBase[-1], 0u);
  EXPECT_EQ(manager->commandUsed, 1u);
  EXPECT_EQ(manager->commandCapacity, kShadowCommandCapacityWords);
  EXPECT_LE((manager->commandCapacity + 1) * 4, manager->allocator->GetBlockSize(manager->commandBase - 1));
  for (uint32_t i = 0; i < 4; ++i) {
    EXPECT_TRUE(manager->actorShadowCoordinators[i].HasBlock());
    EXPECT_TRUE(manager->stageShadowCoordinators[i].HasBlock());
    EXPECT_EQ(manager->stageShadowCoordinators[i].entryCapacity, 1024u);
    EXPECT_EQ(manager->stageShadowCoordinators[i].recordCapacity, 512u);
  }
  ASSERT_NE(hxgl::CShaderStateManager::Current(), nullptr);
  EXPECT_EQ(manager->ownsStateManager, 1);
  EXPECT_EQ(hxgl::CShaderStateManager::Current()->CascadeNear(), 2000.0f);
  EXPECT_EQ(hxgl::CShaderStateManager::Current()->CascadeFar(), 6000.0f);
  EXPECT_EQ(manager->shadowFar, renderMgr_->cameraSlots[0].params.farPlane);
  EXPECT_EQ(manager->shadowFrustum.matrix, &manager->viewMatrices[0]);
  EXPECT_EQ(manager->cascadeMatrices[1].m[2][2], 1.0f);
  for (uint32_t v = 0; v < kShadowViews; ++v) {
    EXPECT_EQ(manager->depthScale[v], 1.0f);
    EXPECT_EQ(manager->depthBias[v], 0.0015f);
    EXPECT_EQ(manager->shadowParam[v], 0.01f);
    EXPECT_EQ(manager->shadowKind[v], 4);
    for (uint32_t b = 0; b < kShadowFrameBlocks; ++b) {
      EXPECT_EQ(manager->cascadeNear[v][b], 2000.0f);
      EXPECT_EQ(manager->cascadeFar[v][b], 6000.0f);
    }
  }
  ASSERT_NE(manager->shadowShaders, nullptr);
  EXPECT_EQ(manager->shadowShaders->count, 3);
  for (const ShadowShaderEntry& entry : manager->shadowShaders->entries) {
    EXPECT_EQ(entry.shader, nullptr);
    EXPECT_EQ(entry.slot, -1);
    EXPECT_EQ(entry.index, -1);
  }
  // The teardown checks that every block went back and the owned state
  // manager is gone.
}

TEST_F(SceneDrawMgrTest, AHeapWithoutRoomForTheWorkAreaLeavesItsPartsNull) {
  CBlockHeap& heap = GetProgramHeap().heap;
  SceneDrawMgr* manager = CreateSceneDrawMgr();
  ASSERT_NE(manager, nullptr);
  void* hog = heap.AllocAligned(heap.GetFreeBytes() - 0x10000, 16);
  ASSERT_NE(hog, nullptr);
  SceneDrawMgrOps::CreateDrawResources(manager);
  EXPECT_EQ(manager->workArea, nullptr);
  EXPECT_EQ(manager->commandBase, nullptr);
  EXPECT_EQ(manager->commandCapacity, 0u);
  EXPECT_FALSE(manager->actorShadowCoordinators[0].HasBlock() &&
               manager->actorShadowCoordinators[0].allocator == manager->allocator);
  LoadRenderShaderFrom(manager, nullptr, 0);
  heap.Free(hog);
}

TEST_F(SceneDrawMgrTest, TheLibraryRegistersItsThreeShadersOnceAndTheTreeCasterTakesItsParameters) {
  SceneDrawMgr* manager = MakeManager();
  const std::vector<uint8_t> file = RenderShaderFile();
  ASSERT_TRUE(LoadRenderShaderFrom(manager, file.data(), static_cast<uint32_t>(file.size())));
  EXPECT_EQ(FilledSlots(), 3);
  const ShadowShaderEntry* entries = manager->shadowShaders->entries;
  for (int k = 0; k < 3; ++k) {
    ASSERT_NE(entries[k].shader, nullptr);
    EXPECT_EQ(entries[k].index, kShadowShaderIndices[k]);
    EXPECT_EQ(renderMgr_->scene->nodeObjects[kShadowShaderIndices[k]], entries[k].shader);
  }
  EXPECT_NE(dynamic_cast<hxgl::CTreeShadowMapShader*>(entries[2].shader), nullptr);
  EXPECT_EQ(dynamic_cast<hxgl::CTreeShadowMapShader*>(entries[0].shader), nullptr);
  // A second load finds entry 0 filled and registers nothing.
  ASSERT_TRUE(LoadRenderShaderFrom(manager, file.data(), static_cast<uint32_t>(file.size())));
  EXPECT_EQ(FilledSlots(), 3);

  hxgl::S_TREE_PARAMS params{};
  params.windPower = 7.0f;
  params.scale = 3.0f;
  UpdateTreeShadowParams(params, manager);
  float power = 0.0f;
  std::memcpy(&power, entries[2].shader->ownBlock->Entries()[hxgl::TREE_WIND_POWER].value, 4);
  EXPECT_EQ(power, 7.0f);

  // Released: slots and scene entries empty; bound again, nothing returns.
  ReleaseShadowMapShaders(manager);
  EXPECT_EQ(FilledSlots(), 0);
  for (int k = 0; k < 3; ++k) {
    EXPECT_EQ(entries[k].shader, nullptr);
    EXPECT_EQ(entries[k].slot, -1);
    EXPECT_EQ(entries[k].index, -1);
    EXPECT_EQ(renderMgr_->scene->nodeObjects[kShadowShaderIndices[k]], nullptr);
  }
}

TEST_F(SceneDrawMgrTest, BindingPutsTheSlotsShadersBackIntoTheScene) {
  SceneDrawMgr* manager = MakeManager();
  const std::vector<uint8_t> file = RenderShaderFile();
  ASSERT_TRUE(LoadRenderShaderFrom(manager, file.data(), static_cast<uint32_t>(file.size())));
  hxgl::SetSceneNodeObject(renderMgr_->scene, nullptr, 99);
  hxgl::SetSceneNodeObject(renderMgr_->scene, nullptr, 103);
  BindShadowMapShaders(manager);
  EXPECT_EQ(renderMgr_->scene->nodeObjects[99], manager->shadowShaders->entries[0].shader);
  EXPECT_EQ(renderMgr_->scene->nodeObjects[103], manager->shadowShaders->entries[2].shader);
}

TEST_F(SceneDrawMgrTest, ReleasingEntriesNeverLoadedTouchesNoSlot) {
  SceneDrawMgr* manager = MakeManager();
  // A slot filled by someone else under the shadow shader's index stays.
  hxgl::CShader* other = hxgl::CreateShadowMapShader(ShadowShaderLibrary().data(),
                                                     static_cast<uint32_t>(ShadowShaderLibrary().size()),
                                                     hxgl::GetGraphicsDevice(), nullptr, false);
  ASSERT_NE(other, nullptr);
  const int32_t slot = GetShaderSlotTable().AddShader(99, other);
  ASSERT_EQ(slot, 0);
  manager->shadowShaders->entries[1].index = 101;
  ReleaseShadowMapShaders(manager);
  EXPECT_EQ(GetShaderSlotTable().GetShader(0), other);
  EXPECT_EQ(renderMgr_->scene->nodeObjects[99], other);
  EXPECT_EQ(manager->shadowShaders->entries[1].index, -1);
  EXPECT_EQ(manager->shadowShaders->entries[0].slot, -1);

  // Without a record nothing happens.
  SceneDrawMgr bare;
  ReleaseShadowMapShaders(&bare);
  BindShadowMapShaders(&bare);
}

TEST_F(SceneDrawMgrTest, ALibraryWithABrokenTableLoadsNothing) {
  SceneDrawMgr* manager = MakeManager();
  const std::vector<uint8_t> good = RenderShaderFile();
  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
  };
  std::vector<Case> cases;
  cases.push_back({"empty", {}});
  cases.push_back({"table cut", std::vector<uint8_t>(good.begin(), good.begin() + 20)});
  {
    datawriters::LinkDataContainerWriter writer(0);
    writer.Add(ShadowShaderLibrary()).Add(ShadowShaderLibrary());
    cases.push_back({"two sub-files", writer.Build()});
  }
  {
    datawriters::LinkDataContainerWriter writer(0);
    for (int k = 0; k < 3; ++k) writer.Add(ShadowShaderLibrary());
    writer.SetSize(2, 0x7fffffff);
    cases.push_back({"size past the end", writer.Build()});
  }
  {
    datawriters::LinkDataContainerWriter writer(0);
    for (int k = 0; k < 3; ++k) writer.Add(ShadowShaderLibrary());
    writer.SetOffset(1, 0xfffffff0u);
    cases.push_back({"offset wraps", writer.Build()});
  }
  for (const Case& c : cases) {
    EXPECT_FALSE(LoadRenderShaderFrom(manager, c.bytes.data(), static_cast<uint32_t>(c.bytes.size()))) << c.name;
    EXPECT_EQ(FilledSlots(), 0) << c.name;
  }
  // A sub-file that is no shader library leaves its entry empty; the others load.
  datawriters::LinkDataContainerWriter writer(0);
  writer.Add(ShadowShaderLibrary()).Add("not a library").Add(ShadowShaderLibrary());
  const std::vector<uint8_t> mixed = writer.Build();
  EXPECT_TRUE(LoadRenderShaderFrom(manager, mixed.data(), static_cast<uint32_t>(mixed.size())));
  EXPECT_EQ(FilledSlots(), 2);
  EXPECT_EQ(manager->shadowShaders->entries[1].shader, nullptr);
  EXPECT_EQ(manager->shadowShaders->entries[1].index, 101);
}

// The pass resources can go before the draw manager, and a set-up can run
// again on a live render manager: the slot table's clear drops only its own
// references, so the entries' shaders stay valid and take slots back.
TEST_F(SceneDrawMgrTest, PassResourcesReleasedFirstLeaveTheEntriesShadersValid) {
  SceneDrawMgr* manager = MakeManager();
  const std::vector<uint8_t> file = RenderShaderFile();
  ASSERT_TRUE(LoadRenderShaderFrom(manager, file.data(), static_cast<uint32_t>(file.size())));
  hxgl::CShader* first = manager->shadowShaders->entries[0].shader;

  // A second set-up on the live render manager: new scene, table cleared.
  CreatePassResources(renderMgr_, 0);
  ASSERT_NE(renderMgr_->scene, nullptr);
  GetShaderSlotTable().Init(renderMgr_->scene);
  EXPECT_EQ(FilledSlots(), 0);
  ASSERT_TRUE(LoadRenderShaderFrom(manager, file.data(), static_cast<uint32_t>(file.size())));
  EXPECT_EQ(FilledSlots(), 3);
  EXPECT_EQ(manager->shadowShaders->entries[0].shader, first);
  EXPECT_EQ(renderMgr_->scene->nodeObjects[kShadowShaderIndices[0]], first);
  BindShadowMapShaders(manager);

  // The pass resources go before the draw manager; the teardown then
  // releases the entries (ASan reports a freed shader here on a shared
  // reference).
  ReleasePassResources(renderMgr_);
  EXPECT_EQ(FilledSlots(), 0);
  BindShadowMapShaders(manager);
  ReleaseShadowMapShaders(manager);
  EXPECT_EQ(manager->shadowShaders->entries[0].shader, nullptr);
}

// A second set-up of the draw resources gives back the first command
// buffer instead of losing it: the buffer is had again, in the same room.
TEST_F(SceneDrawMgrTest, ASecondDrawResourceSetUpKeepsTheCommandBuffer) {
  SceneDrawMgr* manager = MakeManager();
  ASSERT_NE(manager->commandBase, nullptr);
  const uint32_t used = manager->allocator->GetUsedSize();
  SceneDrawMgrOps::CreateDrawResources(manager);
  ASSERT_NE(manager->commandBase, nullptr);
  EXPECT_EQ(manager->commandCapacity, kShadowCommandCapacityWords);
  EXPECT_EQ(manager->allocator->GetUsedSize(), used);
}

TEST_F(SceneDrawMgrTest, ShadowsFollowTheSettingsSwitch) {
  SceneDrawMgr* manager = MakeManager();
  SetShadowsOnFromSettings(manager);
  EXPECT_EQ(manager->shadowsOn, 1);
  g_drawMgrShadowSetting = 1;
  SetShadowsOnFromSettings(manager);
  EXPECT_EQ(manager->shadowsOn, 0);
  SetShadowsOnFromSettings(nullptr);
}

TEST_F(SceneDrawMgrTest, ShadowRangeAndFrustumRules) {
  SceneDrawMgr* manager = MakeManager();
  // Between steps block W may be the drawer's: nothing is written.
  const uint32_t closed = queue_->GetWriteIndex();
  SetShadowRange(1, manager, 3000.0f, 1000.0f);
  EXPECT_EQ(manager->cascadeNear[1][closed], 2000.0f);
  EXPECT_EQ(manager->cascadeFar[1][closed], 6000.0f);
  ASSERT_TRUE(queue_->BeginFrameBuffer());
  const uint32_t w = queue_->GetWriteIndex();
  struct Case {
    float b, c, nearOut, farOut;
  } cases[] = {{0, 0, 2000, 6000}, {3000, 1000, 3000, 3000}, {-5, 9000, 2000, 9000}, {500, -1, 500, 6000}};
  for (const Case& c : cases) {
    SetShadowRange(1, manager, c.b, c.c);
    EXPECT_EQ(manager->cascadeNear[1][w], c.nearOut) << c.b << " " << c.c;
    EXPECT_EQ(manager->cascadeFar[1][w], c.farOut) << c.b << " " << c.c;
    EXPECT_EQ(manager->shadowFar, c.farOut);
  }
  hxgl::S_CAMERA camera{};
  camera.nearPlane = 10.0f;
  camera.farPlane = 100.0f;
  camera.fieldOfView = 3.14159265f / 2.0f;
  camera.aspect = 1.0f;
  ShadowFrustum frustum;
  BuildShadowFrustum(&frustum, camera, manager, 1);
  EXPECT_NEAR(frustum.minimum.x, -101.0f, 1e-3f);
  EXPECT_NEAR(frustum.minimum.y, -101.0f, 1e-3f);
  EXPECT_NEAR(frustum.maximum.x, 101.0f, 1e-3f);
  EXPECT_EQ(frustum.minimum.z, -100.0f);
  EXPECT_EQ(frustum.maximum.z, -10.0f);
  EXPECT_EQ(frustum.matrix, &manager->viewMatrices[1]);
}

TEST_F(SceneDrawMgrTest, BiasSettersReachBlockWsMapperWhenItHasOne) {
  SceneDrawMgr* manager = MakeManager();
  SetShadowBias(manager, 3.0f, 0.5f);  // no mapper: the values only
  EXPECT_EQ(manager->depthScale[0], 3.0f);
  EXPECT_EQ(manager->depthBias[0], 0.5f);
  hxgl::CShadowMapper* mapper = hxgl::CShadowMapper::Create(nullptr);
  ASSERT_NE(mapper, nullptr);
  queue_->SetShadowMapper(queue_->GetWriteIndex(), mapper);
  const float third = mapper->ShadowBias()[2];
  const float closedScale = mapper->ShadowBias()[0];
  // Block W not open: the drawer may be uploading into its mapper, so
  // only the per-view values change.
  SetShadowDepthBias(manager, 1, 0.75f);
  EXPECT_EQ(manager->depthBias[1], 0.75f);
  EXPECT_EQ(mapper->ShadowBias()[0], closedScale);
  queue_->SetShadowMapper(queue_->GetWriteIndex(), nullptr);
  ASSERT_TRUE(queue_->BeginFrameBuffer());
  queue_->SetShadowMapper(queue_->GetWriteIndex(), mapper);
  SetShadowDepthBias(manager, 1, 0.125f);
  EXPECT_EQ(manager->depthBias[1], 0.125f);
  EXPECT_EQ(mapper->ShadowBias()[0], 0.5f);  // view 1's scale 1.0, halved
  EXPECT_EQ(mapper->ShadowBias()[1], 0.125f);
  EXPECT_EQ(mapper->ShadowBias()[2], third);
  SetShadowBias(manager, 4.0f, 0.25f);
  EXPECT_EQ(mapper->ShadowBias()[0], 2.0f);
  EXPECT_EQ(mapper->ShadowBias()[1], 0.25f);
  queue_->SetShadowMapper(queue_->GetWriteIndex(), nullptr);
  mapper->Release();
}

TEST_F(SceneDrawMgrTest, TextureSetsAreReleasedWhenEitherHoldsAFirstReference) {
  SceneDrawMgr* manager = MakeManager();
  hxgl::CDX9Texture* texture = hxgl::GetGraphicsDevice()->CreateSurfaceTexture(16, 16, 1, 1, 0, 0);
  ASSERT_NE(texture, nullptr);
  texture->AddRef();
  manager->textureSets[1][0] = texture;
  texture->AddRef();
  manager->textureSets[0][4] = texture;
  ReleaseShadowTargets(manager);
  EXPECT_EQ(manager->textureSets[1][0], nullptr);
  EXPECT_EQ(manager->textureSets[0][4], nullptr);
  EXPECT_EQ(texture->Release(), 0);
}

class ShadowPassTest : public SceneDrawMgrTest {
 protected:
  void SetUp() override {
    SceneDrawMgrTest::SetUp();
    manager_ = MakeManager();
    ASSERT_TRUE(device_->BeginScene(0, {}, 1.0f, 0));
  }
  void TearDown() override {
    device_->EndScene();
    if (texture_ != nullptr) texture_->Release();
    SceneDrawMgrTest::TearDown();
  }
  // Block R's mapper with a one-cascade target that opens every pass.
  hxgl::CShadowMapper* GiveReadBlockAMapper() {
    hxgl::CShadowMapper* mapper = hxgl::CShadowMapper::Create(nullptr);
    EXPECT_NE(mapper, nullptr);
    texture_ = device_->CreateSurfaceTexture(64, 64, 1, 1, 0, 0);
    EXPECT_TRUE(mapper->SetShadowTarget(texture_, nullptr));
    mapper->activeMask = 1;
    queue_->SetShadowMapper(queue_->GetReadIndex(), mapper);
    mapper->Release();
    return mapper;
  }
  SceneDrawMgr* manager_ = nullptr;
  hxgl::CDX9Texture* texture_ = nullptr;
};

TEST_F(ShadowPassTest, ThePassPutsTheViewsCascadeRangeAndTheStatesBack) {
  const uint32_t r = queue_->GetReadIndex();
  manager_->cascadeNear[0][r] = 1234.0f;
  manager_->cascadeFar[0][r] = 4321.0f;
  hxgl::S_DX9_GD_RENDER_STATE_SET before;
  device_->SetCullMode(3);
  device_->GetRenderStateSet(&before);
  // No mapper for block R: nothing is drawn, the range still goes back.
  EXPECT_FALSE(SceneDrawMgrOps::DrawShadowPass(manager_, 0));
  EXPECT_EQ(manager_->cascadeNear[0][r], 2000.0f);
  EXPECT_EQ(manager_->cascadeFar[0][r], 6000.0f);
  EXPECT_EQ(hxgl::CShaderStateManager::Current()->CascadeNear(), 1234.0f);
  hxgl::S_DX9_GD_RENDER_STATE_SET after;
  device_->GetRenderStateSet(&after);
  EXPECT_EQ(std::memcmp(&before, &after, sizeof before), 0);

  hxgl::CShadowMapper* mapper = GiveReadBlockAMapper();
  manager_->cascadeNear[0][r] = 1500.0f;
  manager_->depthScale[0] = 4.0f;
  manager_->depthBias[0] = 0.25f;
  EXPECT_TRUE(SceneDrawMgrOps::DrawShadowPass(manager_, 0));
  EXPECT_EQ(manager_->cascadeNear[0][r], 2000.0f);
  EXPECT_EQ(hxgl::CShaderStateManager::Current()->CascadeNear(), 1500.0f);
  EXPECT_EQ(renderMgr_->scene->shadowMapper, mapper);
  EXPECT_EQ(renderMgr_->scene->cascadeMapper, nullptr);
  EXPECT_FALSE(mapper->PassOpen());
  EXPECT_EQ(mapper->ShadowBias()[0], 2.0f);
  EXPECT_EQ(mapper->ShadowBias()[1], 0.25f);
  device_->GetRenderStateSet(&after);
  EXPECT_EQ(std::memcmp(&before, &after, sizeof before), 0);
}

// The actors' cloth casters in list kind 9 + c of block R are drawn while
// the block's cameras had a full-height slot and the screen allows casters.
// A run over them leaves its cull mode in the scene, which a pass that
// draws no caster never touches.
TEST_F(ShadowPassTest, TheClothCastersOfBlockRAreDrawnOnlyWithAFullHeightViewAndCastersAllowed) {
  GiveReadBlockAMapper();
  const uint32_t r = queue_->GetReadIndex();
  PrimMesh mesh{};
  PrimDrawRecord record{};
  record.shaderBase = 99;
  PrimSetEntry entry{&mesh, &record};
  SDisplayList* list = queue_->GetDisplayList(0, kActorShadowListSlot);
  ASSERT_NE(list, nullptr);
  list->opaqueEntries[r] = &entry;
  list->opaqueCount[r] = 1;
  constexpr uint32_t kUntouched = 7;
  struct Case {
    const char* name;
    uint8_t fullHeight;
    bool noCasters;
    bool drawn;
  } cases[] = {{"full height", 1, false, true}, {"no full-height view", 0, false, false},
               {"casters off on the screen", 1, true, false}};
  for (const Case& c : cases) {
    renderMgr_->scene->savedCullMode = kUntouched;
    queue_->CaptureFullHeight(r, c.fullHeight);
    g_drawMgrNoCasters = c.noCasters;
    EXPECT_TRUE(SceneDrawMgrOps::DrawShadowPass(manager_, 0)) << c.name;
    EXPECT_EQ(renderMgr_->scene->savedCullMode != kUntouched, c.drawn) << c.name;
  }
  list->opaqueEntries[r] = nullptr;
  list->opaqueCount[r] = 0;
}

TEST_F(ShadowPassTest, ACascadeTheSceneRefusesIsReleasedAndAnswersFalse) {
  hxgl::CShadowMapper* mapper = GiveReadBlockAMapper();
  ASSERT_TRUE(BeginShadowCascade(0, manager_, mapper));
  EXPECT_EQ(renderMgr_->scene->cascadeMapper, mapper);
  // A second begin while one is bound is refused and drops the binding.
  EXPECT_FALSE(BeginShadowCascade(0, manager_, mapper));
  EXPECT_EQ(renderMgr_->scene->cascadeMapper, nullptr);
  EXPECT_FALSE(mapper->PassOpen());
  ReleaseSceneCascade();  // nothing bound: nothing to do
  EXPECT_FALSE(BeginShadowCascade(5, manager_, mapper));
}

TEST(SceneDrawMgrAbsent, EveryEntryPointToleratesNoObject) {
  ASSERT_EQ(GetSceneDrawMgr(), nullptr);
  SceneDrawMgrOps::CreateDrawResources(nullptr);
  SceneDrawMgrOps::Release(nullptr);
  SceneCoordinators::Destroy(nullptr);
  LoadRenderShaderFile(nullptr);
  EXPECT_FALSE(SceneDrawMgrOps::DrawShadowPass(nullptr, 0));
  ReleaseShaderEntry(nullptr);
  BindShaderEntry(nullptr);
  UpdateTreeShadowParams(hxgl::S_TREE_PARAMS{}, nullptr);
  DestroySceneDrawMgr();
}

}  // namespace

namespace {

// A shadow coordinator's own draw: entries without a record draw nothing,
// so only the windows' states remain to be seen.
class ShadowCoordinatorDrawTest : public hxgl::test::GfxDeviceTest {
 protected:
  void SetUp() override {
    GfxDeviceTest::SetUp();
    ASSERT_NE(MakeDevice(), nullptr);
    ASSERT_TRUE(actors_.Init(16, &allocator_, 1, 4));
    ASSERT_TRUE(stage_.Init(16, &allocator_, 1, 4));
  }
  void TearDown() override {
    actors_.Release();
    stage_.Release();
    GfxDeviceTest::TearDown();
  }
  static void Fill(CSceneCoordinatorTemplate* set, const PrimMesh* mesh, uint32_t opaque, uint32_t translucent) {
    for (uint32_t i = 0; i < opaque + translucent; ++i) set->entries[i] = PrimSetEntry{mesh, nullptr};
    set->opaqueTotal = opaque;
    set->translucentTotal = translucent;
  }
  // Alpha states on and a cull mode no window sets, so every change shows.
  void Dirty() {
    device_->SetAlphaTestCached(true);
    device_->SetAlphaBlendEnable(0, true);
    device_->SetCullMode(3);
  }

  TestAllocator allocator_;
  CActShadowSceneCoordinator actors_;
  CStgShadowSceneCoordinator stage_;
  PrimMesh mesh_;
};

TEST_F(ShadowCoordinatorDrawTest, WindowsDrawWithoutAlphaAndCullByTheCoordinatorsBytes) {
  struct Case {
    uint32_t opaque, translucent;
    uint8_t cullOpaque, keepCull;
    bool alphaOff;     // the states the windows set are off afterwards
    uint32_t cull;     // the cull mode left
  };
  const Case cases[] = {
      {2, 0, 1, 0, true, 2},  // the shadow defaults: opaque culled clockwise
      {2, 0, 0, 0, true, 1},  // opaque without its cull byte: no culling
      {0, 2, 0, 0, true, 2},  // translucent: clockwise unless kept
      {0, 2, 0, 1, true, 3},  // kept: the mode it found stays
      {2, 2, 0, 1, true, 1},  // kept after the opaque window's mode
      {0, 0, 1, 0, false, 3},  // empty windows set no state at all
  };
  struct Kind {
    CSceneCoordinatorTemplate* set;
    hxgl::ISceneCoordinator* draw;
  };
  for (const Kind& kind : {Kind{&actors_, &actors_}, Kind{&stage_, &stage_}}) {
    CSceneCoordinatorTemplate* set = kind.set;
    for (const Case& c : cases) {
      Dirty();
      Fill(set, &mesh_, c.opaque, c.translucent);
      set->cullOpaque = c.cullOpaque;
      set->keepCull = c.keepCull;
      kind.draw->DrawSets(nullptr, device_);
      EXPECT_EQ(!device_->IsAlphaTestOrBlendEnabled(), c.alphaOff) << c.opaque << " " << c.translucent;
      EXPECT_EQ(device_->GetCachedCullMode(), c.cull) << c.opaque << " " << c.translucent;
    }
  }
}

TEST_F(ShadowCoordinatorDrawTest, TheShadowCoordinatorsStartClosedWithTheShadowCullBytes) {
  CActShadowSceneCoordinator actors;
  CStgShadowSceneCoordinator stage;
  struct Kind {
    const CSceneCoordinatorTemplate* set;
    hxgl::ISceneCoordinator* draw;
  };
  for (const Kind& kind : {Kind{&actors, &actors}, Kind{&stage, &stage}}) {
    const CSceneCoordinatorTemplate* set = kind.set;
    EXPECT_FALSE(set->IsOpen());
    EXPECT_EQ(set->keepCull, 0);
    EXPECT_EQ(set->cullOpaque, 1);
    // No block: nothing is drawn and no state changes.
    device_->SetCullMode(3);
    kind.draw->DrawSets(nullptr, device_);
    EXPECT_EQ(device_->GetCachedCullMode(), 3u);
  }
}

}  // namespace
