// The actor drawing's members the shell fills from the render owners: the
// deferred lighting's rim colour and dirt for shader mode 1, and the view
// pass's attach and detach of the render manager's scene.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <utility>
#include <vector>

#include "engine/gfx/accessory_support.h"
#include "engine/gfx/engine_accessory_creators.h"
#include "engine/gfx/material_accessories.h"
#include "engine/gfx/shader_decorator.h"
#include "engine/gfx/shader_register_block.h"
#include "engine/gfx/shader_state_manager.h"
#include "engine/scene/camera.h"
#include "engine/scene/scene.h"
#include "game/actor/core/actor_services.h"
#include "game/actor/core/actor_shaders.h"
#include "game/app/game_services.h"
#include "game/app/game_system.h"
#include "game/render/deferred/deferred_lighting_mgr.h"
#include "game/render/frame/frame_light_sets.h"
#include "game/render/frame/render_queue.h"
#include "game/render/manager/render_mgr.h"
#include "tests/engine/gfx/gfx_device_fixture.h"
#include "tests/support/scoped_program_heap.h"
#include "tools/data_writers/lhsq_writer.h"
#include "tools/data_writers/shader_pack_writer.h"

namespace {

class ActorDrawServicesTest : public hxgl::test::GfxDeviceTest {
 protected:
  void SetUp() override {
    GfxDeviceTest::SetUp();
    ASSERT_NE(MakeDevice(), nullptr);
    ASSERT_TRUE(heap_.ok());
    InitGameSystem(&system_);
    InstallGameServices(&system_);
  }
  void TearDown() override {
    DestroyDeferredLightingMgr();
    if (GetRenderQueue() != nullptr) DestroyRenderQueue();
    if (GetRenderMgr() != nullptr) DestroyRenderMgr();
    RemoveGameServices();
    GfxDeviceTest::TearDown();
  }

  ScopedProgramHeap heap_{8u << 20};
  GameSystem system_;
};

// The four floats of a shader's rim colour.
std::vector<float> RimOf(hxgl::CShader* shader) {
  auto* rim = static_cast<hxgl::CRimLightingAccessory*>(shader->FindAccessory("Rim"));
  if (rim == nullptr) return {};
  float v[4] = {};
  hxgl::ReadRegisterVec4(shader->ownBlock, rim->Index(hxgl::CRimLightingAccessory::cRim), v);
  return {v[0], v[1], v[2], v[3]};
}

// Shader mode 1's shade vector lands as the rim colour of the shader the
// object is drawn with, and of no other.
TEST_F(ActorDrawServicesTest, TheDeferredShadeVectorIsTheRimColourOfTheDrawnShader) {
  const ActorServices& actor = GetActorServices();
  const hxgl::S_VECTOR4 shade{0.25f, 0.5f, 0.75f, 1.0f};
  actor.setDeferredShaderVector(nullptr, shade);  // no manager: nothing, and no fault

  hxgl::RegisterEngineAccessoryCreators();
  datawriters::LhsqLibrary dressed;
  dressed.passes = {{-1, -1, 0, {}}};
  dressed.accessories = {{"Rim", 0, {{"Target", 0}}}};
  std::vector<std::vector<uint8_t>> files(kDeferredShaderCount, datawriters::BuildLhsq({}));
  files[60] = datawriters::BuildLhsq(dressed);
  files[61] = files[60];
  const std::vector<uint8_t> pack = datawriters::BuildShaderPack(files);
  CDeferredLightingMgr* manager = CreateDeferredLightingMgr();
  ASSERT_NE(manager, nullptr);
  ASSERT_TRUE(manager->LoadShadersFromFile(pack.data(), static_cast<uint32_t>(pack.size())));
  hxgl::CShader* drawn = manager->shaders[60];
  hxgl::CShader* other = manager->shaders[61];
  ASSERT_NE(drawn, nullptr);
  ASSERT_NE(other, nullptr);
  const std::vector<float> before = RimOf(other);
  ASSERT_EQ(before.size(), 4u);

  actor.setDeferredShaderVector(drawn, shade);
  EXPECT_EQ(RimOf(drawn), (std::vector<float>{0.25f, 0.5f, 0.75f, 1.0f}));
  EXPECT_EQ(RimOf(other), before) << "only the drawn shader takes the vector";
  actor.setDeferredShaderVector(manager->shaders[4], shade);  // no rim accessory: nothing
  actor.setDeferredShaderVector(nullptr, shade);
  EXPECT_EQ(RimOf(drawn), (std::vector<float>{0.25f, 0.5f, 0.75f, 1.0f}));
}

// Shader mode 1's dirt row and textures land on the deferred lighting's
// dirt shader the actor is drawn with; another shader keeps its values.
TEST_F(ActorDrawServicesTest, TheDeferredDirtHookReachesTheDrawingDirtShader) {
  const ActorServices& actor = GetActorServices();
  const hxgl::S_VECTOR4 dirt{0.5f, 0.25f, 0.125f, 1.0f};
  int tile = 0, mask = 0;
  actor.deferredDirtHook(nullptr, nullptr, dirt, &tile, &mask);  // no manager: nothing, and no fault

  const std::vector<std::vector<uint8_t>> files(kDeferredShaderCount, datawriters::BuildLhsq({}));
  const std::vector<uint8_t> pack = datawriters::BuildShaderPack(files);
  CDeferredLightingMgr* manager = CreateDeferredLightingMgr();
  ASSERT_NE(manager, nullptr);
  ASSERT_TRUE(manager->LoadShadersFromFile(pack.data(), static_cast<uint32_t>(pack.size())));
  auto rateOf = [](hxgl::CShader* shader) {
    float v[4] = {-1.0f, -1.0f, -1.0f, -1.0f};
    const int32_t i = hxgl::FindNameInBlocks(shader->ownBlock->names, "dirtRate");
    if (i >= 0) hxgl::ReadRegisterVec4(shader->ownBlock, i, v);
    return std::vector<float>{v[0], v[1], v[2], v[3]};
  };
  auto* drawn = static_cast<CActDirtShader*>(manager->shaders[60]);
  auto* other = static_cast<CActDirtShader*>(manager->shaders[53]);
  ASSERT_NE(drawn, nullptr);
  ASSERT_NE(other, nullptr);
  const std::vector<float> before = rateOf(other);

  actor.deferredDirtHook(drawn, nullptr, dirt, &tile, &mask);
  EXPECT_EQ(rateOf(drawn), (std::vector<float>{0.5f, 0.25f, 0.125f, 1.0f}));
  EXPECT_EQ(static_cast<const void*>(drawn->dirtTileTexture), &tile);
  EXPECT_EQ(static_cast<const void*>(drawn->dirtMaskTexture), &mask);
  EXPECT_EQ(rateOf(other), before) << "only the drawing shader takes the row";
  EXPECT_EQ(other->dirtTileTexture, nullptr);
}

// The view pass's detach undoes an attach of the render manager's scene,
// so the next pass can attach it again.
TEST_F(ActorDrawServicesTest, TheViewDetachUndoesTheAttachOfTheRenderScene) {
  const ActorServices& actor = GetActorServices();
  actor.detachViewScene();  // no manager: nothing, and no fault
  hxgl::CShaderStateManager* states = hxgl::CShaderStateManager::GetOrCreate(device_, nullptr);
  ASSERT_NE(states, nullptr);
  RenderMgr* manager = CreateRenderMgr();
  ASSERT_NE(manager, nullptr);
  CreatePassResources(manager, 0);
  ASSERT_NE(manager->scene, nullptr);
  hxgl::CCamera camera;
  camera.Setup({0, 0, 10, 1}, {0, 0, 0, 1}, {0, 1, 0, 0}, 0, 1.0f, 1, 100, 1, 1);

  actor.detachViewScene();  // nothing attached: nothing
  EXPECT_EQ(manager->scene->attached, nullptr);
  ASSERT_TRUE(hxgl::AttachSceneContext(manager->scene, &camera.params, nullptr, manager->sceneContext));
  EXPECT_FALSE(hxgl::AttachSceneContext(manager->scene, &camera.params, nullptr, manager->sceneContext))
      << "a scene attaches once";
  actor.detachViewScene();
  EXPECT_EQ(manager->scene->attached, nullptr);
  EXPECT_TRUE(hxgl::AttachSceneContext(manager->scene, &camera.params, nullptr, manager->sceneContext));
  actor.detachViewScene();
  DestroyRenderMgr();
  states->Release();
}

// The view pass attaches the render manager's scene for the block being
// drawn: the view's camera of that block unless one is given, the view's
// light set of the block in the renderer's context and, with lights, the
// view's first light record as the scene's light block.
TEST_F(ActorDrawServicesTest, TheViewAttachTakesTheDrawnBlocksCameraAndLights) {
  const ActorServices& actor = GetActorServices();
  EXPECT_FALSE(actor.attachViewScene(device_, nullptr, 0, true, 0)) << "no render manager";
  hxgl::CShaderStateManager* states = hxgl::CShaderStateManager::GetOrCreate(device_, nullptr);
  ASSERT_NE(states, nullptr);
  RenderMgr* manager = CreateRenderMgr();
  ASSERT_NE(manager, nullptr);
  CreatePassResources(manager, 0);
  ASSERT_NE(manager->scene, nullptr);
  ASSERT_NE(manager->sceneContext, nullptr);
  hxgl::CScene* scene = manager->scene;
  EXPECT_FALSE(actor.attachViewScene(device_, nullptr, 0, true, 0)) << "no render queue";
  RenderQueue* queue = CreateRenderQueue();
  ASSERT_NE(queue, nullptr);

  // Block 2 holds a camera per view, two lights for view 0, one light and
  // a light record for view 1.
  hxgl::CCamera first;
  hxgl::CCamera second;
  first.Setup({0, 0, 10, 1}, {0, 0, 0, 1}, {0, 1, 0, 0}, 0, 1.0f, 1, 100, 1, 1);
  second.Setup({5, 3, 1, 1}, {0, 0, 0, 1}, {0, 1, 0, 0}, 0, 1.0f, 1, 200, 1, 1);
  const hxgl::CCamera* const cameras[kRenderQueueViews] = {&first, &second};
  queue->CaptureCameras(2, cameras);
  FrameLightBlock* block = GetFrameLightBlock(2);
  block->directional.count[0] = 2;
  block->directional.count[1] = 1;
  block->directional.lights[1][0] = DirectionalLight{{0, -1, 0, 0}, {0.5f, 0.25f, 0.125f, 1}};
  ViewLightRecord& record = block->viewLightRecords[1][0];
  for (uint32_t k = 0; k < 5; ++k) record.words[k] = 100 + k;
  for (uint32_t k = 0; k < 11; ++k) record.values[k] = 0.5f * static_cast<float>(k + 1);

  ASSERT_TRUE(actor.attachViewScene(device_, nullptr, 1, true, 5)) << "blocks count modulo 3";
  EXPECT_EQ(scene->attached, manager->sceneContext);
  EXPECT_EQ(scene->camera.eye.x, 5.0f) << "the view's own camera of the block";
  EXPECT_EQ(scene->camera.eye.y, 3.0f);
  EXPECT_EQ(std::memcmp(&scene->camera.view, &queue->GetCamera(2, 1).params.view, sizeof scene->camera.view), 0);
  EXPECT_EQ(std::memcmp(scene->matrixBlock, &record, sizeof record), 0) << "the view's light block";
  EXPECT_EQ(manager->sceneContext->useWord & 0xFu, 1u) << "the block's light set of the view";
  EXPECT_EQ(scene->lightState.lightCounts[0], 1u);
  EXPECT_FALSE(actor.attachViewScene(device_, nullptr, 1, true, 2)) << "attached once per pass";
  actor.detachViewScene();

  // A given camera, and no lights: no light block rides along.
  ASSERT_TRUE(actor.attachViewScene(device_, &first.params, 1, false, 2));
  EXPECT_EQ(scene->camera.eye.z, 10.0f);
  EXPECT_EQ(scene->matrixBlock[4], 0.0f);
  actor.detachViewScene();
  ASSERT_TRUE(actor.attachViewScene(device_, nullptr, 0, false, 2));
  EXPECT_EQ(scene->camera.eye.z, 10.0f) << "view 0's camera of the block";
  EXPECT_EQ(manager->sceneContext->useWord & 0xFu, 2u) << "view 0's light set of the block";
  actor.detachViewScene();

  for (const int32_t view : {-1, 2}) {
    EXPECT_FALSE(actor.attachViewScene(device_, nullptr, view, true, 2)) << view;
    EXPECT_EQ(scene->attached, nullptr);
  }
  DestroyRenderQueue();
  DestroyRenderMgr();
  states->Release();
}

}  // namespace
