// The actor drawing's members the shell fills from the render owners: the
// deferred lighting's rim colour for shader mode 1, and the view pass's
// detach of the render manager's scene.

#include <gtest/gtest.h>

#include <cstdint>
#include <utility>
#include <vector>

#include "engine/gfx/accessory_support.h"
#include "engine/gfx/engine_accessory_creators.h"
#include "engine/gfx/material_accessories.h"
#include "engine/gfx/shader_decorator.h"
#include "engine/gfx/shader_state_manager.h"
#include "engine/scene/camera.h"
#include "engine/scene/scene.h"
#include "game/actor/core/actor_services.h"
#include "game/app/game_services.h"
#include "game/app/game_system.h"
#include "game/render/deferred/deferred_lighting_mgr.h"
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

}  // namespace
