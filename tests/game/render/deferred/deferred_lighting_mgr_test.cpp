// The deferred lighting manager on the recording device: its targets made,
// dropped and made again around a device reset, the borrowed screen
// targets, the target rectangle, the tables, and the entry points without
// a manager.

#include "game/render/deferred/deferred_lighting_mgr.h"
#include "game/render/deferred/light_pass_shaders.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <cstring>
#include <utility>
#include <vector>

#include "engine/core/memory/dx9_system.h"
#include "engine/core/memory/program_heap.h"
#include "engine/gfx/dx9_surface.h"
#include "engine/gfx/dx9_texture.h"
#include "engine/gfx/figure.h"
#include "engine/gfx/shader_decorator.h"
#include "game/render/accessory/lighting_accessories.h"
#include "game/render/figure/figure_spot.h"
#include "game/render/frame/render_frame_services.h"
#include "game/ui/screen_render_textures.h"
#include "tests/engine/gfx/gfx_device_fixture.h"
#include "tests/engine/gfx/test_shader.h"
#include "tests/support/scoped_program_heap.h"
#include "tests/support/scoped_services.h"
#include "engine/gfx/engine_accessory_creators.h"
#include "engine/gfx/material_accessories.h"
#include "engine/gfx/tone_map_accessory.h"
#include "game/actor/core/actor_shaders.h"
#include "game/battle/mode/game_mode_state.h"
#include "tools/data_writers/lhsq_writer.h"
#include "tools/data_writers/shader_pack_writer.h"

namespace {

// The size the renderSize service hands out. The service is a lambda without captures, so it can
// only reach values with static storage. A test changes these two between a release and a recreate
// to play a mode switch or a size that cannot be used.
int32_t g_deferredWidth = 320;
int32_t g_deferredHeight = 180;

// Width, height and format code compared as one value, so a single expectation catches a target
// that comes back with the right size in the wrong format.
struct TargetShape {
  uint32_t width, height, format;
  bool operator==(const TargetShape&) const = default;
};

// A missing texture gives {0, 0, 0} instead of a null access, so a target that was not made shows
// up as a shape mismatch in the test's output.
TargetShape ShapeOf(const hxgl::CDX9Texture* texture) {
  if (texture == nullptr) return {0, 0, 0};
  return {texture->slot.width, texture->slot.height, texture->slot.FormatCode()};
}

// Brings up a device, a program heap and the screen texture table, but no manager: each test makes
// its own. The two counts are taken last, so ExpectNothingHeld measures what the manager added and
// nothing of the set-up's own.
class DeferredLightingMgrTest : public hxgl::test::GfxDeviceTest {
 protected:
  // 1 MiB, enough for the manager and its figures. The short-heap test fills this same heap to
  // make the creation fail.
  static constexpr uint32_t kHeapBytes = 1u << 20;

  void SetUp() override {
    GfxDeviceTest::SetUp();
    ASSERT_NE(MakeDevice(), nullptr);
    ASSERT_TRUE(heap_.ok());
    // Must be in place before a manager is set up: the geometry and light targets take their size
    // from this service, while the screen table is given its size directly.
    scope_->renderSize = [](int32_t* w, int32_t* h) {
      *w = g_deferredWidth;
      *h = g_deferredHeight;
    };
    // The two globals outlive a test. Without this, a width of 0 or 640 left by one test would
    // decide the target sizes of the next.
    g_deferredWidth = 320;
    g_deferredHeight = 180;
    // The manager borrows entries 0, 1 and 4 of this table when it is set up, so the table has to
    // exist first.
    ASSERT_TRUE(CreateScreenRenderTextures(320, 180, false));
    // Read after the screen textures are made, so their blocks belong to the baseline and do not
    // look like a leak of the manager's.
    heapFree_ = GetProgramHeap().heap.GetFreeBytes();
    systemBlocks_ = hxgl::GetSystemAllocator()->GetUsedBlockCount();
  }
  // The manager goes before the table it borrows from, and both go before the base class takes
  // down the device. Tests that already destroyed their manager pass through here again, which is
  // fine because destroying an absent manager does nothing.
  void TearDown() override {
    DestroyDeferredLightingMgr();
    DestroyScreenRenderTextures();
    GfxDeviceTest::TearDown();
  }

  // Everything the manager made is gone.
  void ExpectNothingHeld() {
    // Only meaningful once the manager is destroyed and while the screen table still stands, since
    // the baselines include the table. Program heap use is compared in bytes, the system
    // allocator's in blocks.
    EXPECT_EQ(GetProgramHeap().heap.GetFreeBytes(), heapFree_);
    EXPECT_EQ(hxgl::GetSystemAllocator()->GetUsedBlockCount(), systemBlocks_);
  }

  // As a member it is built before SetUp runs and destroyed after TearDown, so it outlasts
  // everything the tests allocate from it.
  ScopedProgramHeap heap_{kHeapBytes};
  ScopedServices<&GetRenderFrameServices, &InstallRenderFrameServices> scope_;
  uint32_t heapFree_ = 0;
  int32_t systemBlocks_ = 0;
};

TEST_F(DeferredLightingMgrTest, SetupMakesTheFiguresAndTargetsAndBorrowsTheScreenTargets) {
  CDeferredLightingMgr* manager = CreateAndSetupDeferredLightingMgr();
  ASSERT_NE(manager, nullptr);
  EXPECT_EQ(GetDeferredLightingMgr(), manager);
  // A second create hands back the existing manager, so callers need not check for one first.
  EXPECT_EQ(CreateDeferredLightingMgr(), manager);
  EXPECT_NE(manager->plane, nullptr);
  EXPECT_NE(manager->sphere, nullptr);
  EXPECT_NE(manager->cone, nullptr);
  EXPECT_NE(manager->box, nullptr);
  EXPECT_EQ(ShapeOf(manager->geometryTarget), (TargetShape{320, 180, kDeferredFormat8Bit}));
  EXPECT_EQ(ShapeOf(manager->lightTarget), (TargetShape{320, 180, kDeferredFormatFloat16}));
  ScreenRenderTextures* table = GetScreenRenderTextures();
  // These compare pointers, not shapes: the manager must hold the table's own textures. A copy of
  // the same size would pass a shape check but never show what other users of the table draw.
  EXPECT_EQ(manager->overlayTarget, table->entries[4].texture);
  EXPECT_EQ(manager->depthTarget, table->entries[0].texture);
  EXPECT_EQ(manager->spareTarget, table->entries[1].texture);
  EXPECT_EQ(GetDeferredDepthTarget(), table->entries[0].texture);

  DestroyDeferredLightingMgr();
  EXPECT_EQ(GetDeferredLightingMgr(), nullptr);
  ExpectNothingHeld();
  // The borrowed targets still belong to the table.
  EXPECT_NE(table->entries[4].texture, nullptr);
}

TEST_F(DeferredLightingMgrTest, AResetReleasesAndRecreatesTheTargetsAtTheNewSize) {
  CDeferredLightingMgr* manager = CreateAndSetupDeferredLightingMgr();
  ASSERT_NE(manager, nullptr);
  // Taken with one full set of targets alive. If a recreate left an old target behind, the count
  // after it would be higher than this.
  const int32_t blocksWhileSetUp = hxgl::GetSystemAllocator()->GetUsedBlockCount();

  // Only the targets go; the manager object stays, so the pointer taken above remains good through
  // every release and recreate below.
  ReleaseDeferredLightingTargets();
  EXPECT_EQ(manager->geometryTarget, nullptr);
  EXPECT_EQ(manager->lightTarget, nullptr);
  EXPECT_EQ(manager->overlayTarget, nullptr);
  EXPECT_EQ(manager->depthTarget, nullptr);

  // Same size: the same shapes come back and nothing is left over.
  ASSERT_TRUE(RecreateDeferredLightingTargets());
  EXPECT_EQ(ShapeOf(manager->geometryTarget), (TargetShape{320, 180, kDeferredFormat8Bit}));
  EXPECT_EQ(ShapeOf(manager->lightTarget), (TargetShape{320, 180, kDeferredFormatFloat16}));
  EXPECT_EQ(hxgl::GetSystemAllocator()->GetUsedBlockCount(), blocksWhileSetUp);

  // A mode switch: the table is rebuilt first, then the manager follows it.
  ReleaseDeferredLightingTargets();
  // Changed while no targets are held: the recreate asks the service for the size again and does
  // not remember the 320x180 of the set-up.
  g_deferredWidth = 640;
  g_deferredHeight = 360;
  // The order matters because the manager's recreate copies texture pointers out of the table. Run
  // the other way round, it would be left with the textures the rebuild replaces.
  ASSERT_TRUE(RecreateRenderTargets(GetScreenRenderTextures(), 640, 360, false));
  ASSERT_TRUE(RecreateDeferredLightingTargets());
  EXPECT_EQ(ShapeOf(manager->geometryTarget), (TargetShape{640, 360, kDeferredFormat8Bit}));
  EXPECT_EQ(ShapeOf(manager->lightTarget), (TargetShape{640, 360, kDeferredFormatFloat16}));
  EXPECT_EQ(manager->overlayTarget, GetScreenRenderTextures()->entries[4].texture);

  DestroyDeferredLightingMgr();
  ExpectNothingHeld();
}

// Adds nothing to CShader; it only gives CreateDecoratedShader a concrete type to make.
class DeferredPreLightShader : public hxgl::CShader {};

TEST_F(DeferredLightingMgrTest, MaterialShadersReadTheRebuiltLightTargetAfterAReset) {
  // The creators have to be registered before the shader is built, because the "PreLight" entry of
  // the library is turned into an accessory object by its name.
  RegisterLightingAccessoryCreators();
  datawriters::LhsqLibrary lib;
  lib.passes = {{-1, -1, 0, {}}};
  lib.accessories = {{"PreLight", 0, {}}};
  const std::vector<uint8_t> image = datawriters::BuildLhsq(lib);
  hxgl::CShader* shader =
      hxgl::CreateDecoratedShader<DeferredPreLightShader>(hxgl::test::ReadLibrary(image), nullptr, nullptr, false);
  ASSERT_NE(shader, nullptr);
  // The cast relies on the name alone to give the type. A null result stays null through it, so
  // the check that follows still catches a missing accessory.
  auto* preLight = static_cast<CPreLightAccessory*>(shader->FindAccessory("PreLight"));
  ASSERT_NE(preLight, nullptr);

  CDeferredLightingMgr* manager = CreateAndSetupDeferredLightingMgr();
  ASSERT_NE(manager, nullptr);
  manager->shaders[47] = shader;  // the manager now holds the shader's reference
  // Called by hand because the shader was put in its slot after the set-up. The later recreates
  // bind it again by themselves, which is what the rest of the test relies on.
  manager->BindTargetInputs();
  EXPECT_EQ(preLight->textures[0], manager->lightTarget);
  EXPECT_EQ(preLight->textures[1], manager->overlayTarget);

  ReleaseDeferredLightingTargets();
  // The accessory has to let go as well as the manager: a Direct3D 9 device cannot be reset while
  // default-pool textures are still held.
  EXPECT_EQ(preLight->textures[0], nullptr);
  EXPECT_EQ(preLight->textures[1], nullptr);
  ASSERT_TRUE(RecreateDeferredLightingTargets());
  EXPECT_EQ(preLight->textures[0], manager->lightTarget);
  // The handle is the address of a slot inside the texture object, so it must be renewed with the
  // texture; the old address would point into a released object.
  EXPECT_EQ(preLight->handles[0], &manager->lightTarget->slot);

  // Under game-mode flag 0x1000 the material shaders get no overlay input.
  ReleaseDeferredLightingTargets();
  GameModeState* mode = GetGameModeState();
  // The game-mode state is shared by the whole program, so the flags are kept here and stored back
  // once the case is checked.
  const uint32_t savedFlags = mode->flagsA.load();
  // Set between the release and the recreate, because the recreate's binding is what reads the
  // flag.
  mode->flagsA.store(savedFlags | kGameModeFlagNoOverlay);
  ASSERT_TRUE(RecreateDeferredLightingTargets());
  EXPECT_EQ(preLight->textures[0], manager->lightTarget);
  EXPECT_EQ(preLight->textures[1], nullptr);
  mode->flagsA.store(savedFlags);

  // The rectangle the accessories read follows the manager's.
  ASSERT_TRUE(device_->BeginScene(0, {}, 1.0f, 0));
  // The rectangle is worked out from the target on top of the stack and its viewport, so the light
  // target has to be pushed inside a scene before the update.
  hxgl::CDX9Surface* target = manager->lightTarget->LevelSurface(0);
  ASSERT_TRUE(device_->PushColorTargets(1, &target, true));
  UpdatePreLightTargetUVRect();
  // The viewport covers the whole 320-wide target, so the width is 320 / 320 = 1. The origin is
  // not 0 but half a texel, 0.5 / 320 = 0.0015625.
  EXPECT_FLOAT_EQ(GetPreLightTargetUVRect()[2], 1.0f);
  EXPECT_FLOAT_EQ(GetPreLightTargetUVRect()[0], 0.5f / 320.0f);
  device_->PopRenderTargets();
  device_->EndScene();
  // The rectangle is global state. It goes back to the whole target so that no later test starts
  // from this one's half-texel offset.
  const float whole[4] = {0.0f, 0.0f, 1.0f, 1.0f};
  SetPreLightTargetUVRect(whole);
  DestroyDeferredLightingMgr();
}

TEST_F(DeferredLightingMgrTest, TheGeometryPassClearsItsTargetsAndLeavesBothPushed) {
  CDeferredLightingMgr* manager = CreateAndSetupDeferredLightingMgr();
  ASSERT_NE(manager, nullptr);
  // Outside a scene nothing is pushed.
  EXPECT_FALSE(manager->BeginGeometryPass(0));
  ASSERT_TRUE(device_->BeginScene(0, {}, 1.0f, 0));
  // The baseline the stack must return to after each view's pass is popped.
  const uint32_t depth = device_->GetTargetStackDepth();
  struct Case {
    uint32_t view;
    size_t clears;  // geometry (view 0 only), depth target, depth-stencil
  };
  // Both views run in one scene. View 1 clears one target fewer because the geometry target is
  // shared: clearing it again would wipe what view 0 drew.
  for (const Case c : {Case{0, 3}, Case{1, 2}}) {
    SCOPED_TRACE(c.view);
    // Empties the recorded calls, so the count below holds this pass's clears and not those of the
    // set-up or the view before.
    capture_.ClearCalls();
    ASSERT_TRUE(manager->BeginGeometryPass(c.view));
    EXPECT_EQ(Calls("Clear").size(), c.clears);
    hxgl::S_DX9_GD_TARGET_SET* top = device_->GetTopTargets();
    // An assertion, not an expectation, because Color(1) is read next and means something only
    // when two targets are set.
    ASSERT_EQ(top->colorCount, 2u);
    EXPECT_EQ(top->Color(0), manager->geometryTarget->LevelSurface(0));
    EXPECT_EQ(top->Color(1), manager->depthTarget->LevelSurface(0));
    EXPECT_EQ(device_->GetCachedZWriteEnable(), 1);
    // A pass that succeeds leaves its push for the caller to take off. Both colour targets went on
    // as one push, so one pop restores the depth.
    device_->PopRenderTargets();
    EXPECT_EQ(device_->GetTargetStackDepth(), depth);
  }
  // The material pass reads the light buffer through the screen rectangle.
  hxgl::CDX9Surface* target = manager->geometryTarget->LevelSurface(0);
  ASSERT_TRUE(device_->PushColorTargets(1, &target, true));
  // Half the target's width: 160 / 320 gives the 0.5 expected below, which tells a freshly
  // computed rectangle from the whole-target one.
  device_->SetViewportRect(0, 0, 160, 180, 0.0f, 1.0f);
  // Besides turning depth writes off after the geometry pass, this call refreshes the global
  // rectangle, with no separate update call needed.
  manager->ResetPendingRenderStates();
  EXPECT_EQ(device_->GetCachedZWriteEnable(), 0);
  EXPECT_FLOAT_EQ(GetPreLightTargetUVRect()[2], 0.5f);
  device_->PopRenderTargets();
  device_->EndScene();
  const float whole[4] = {0.0f, 0.0f, 1.0f, 1.0f};
  SetPreLightTargetUVRect(whole);
}

// A device that takes one colour target at a time refuses the two-target
// push; the refused push must not swallow the caller's next pop.
class DeferredLightingOneTargetTest : public DeferredLightingMgrTest {
 protected:
  // The limit is set before the base set-up because that is where the device is made and takes its
  // capabilities; a later change would not give a one-target device.
  void SetUp() override {
    capture_.SetSimultaneousRenderTargets(1);
    DeferredLightingMgrTest::SetUp();
  }
};

TEST_F(DeferredLightingOneTargetTest, ARefusedGeometryPushLeavesTheCallersTargetsToItsOwnPop) {
  CDeferredLightingMgr* manager = CreateAndSetupDeferredLightingMgr();
  ASSERT_NE(manager, nullptr);
  // Checks the premise: with two targets allowed the pass would succeed and the test would prove
  // nothing.
  ASSERT_EQ(device_->GetSimultaneousTargets(), 1u);
  ASSERT_TRUE(device_->BeginScene(0, {}, 1.0f, 0));
  const uint32_t base = device_->GetTargetStackDepth();
  // The test owns this surface's reference and gives it back at the end, after the pop has taken
  // it off the stack.
  hxgl::CDX9Surface* own = MakeTarget();
  ASSERT_TRUE(device_->PushColorTargets(1, &own, true));
  EXPECT_FALSE(manager->BeginGeometryPass(0));
  // One above the base means the refused pass neither left an entry of its own nor popped the
  // caller's. Either slip would make the caller's single pop below end at the wrong depth.
  EXPECT_EQ(device_->GetTargetStackDepth(), base + 1);
  EXPECT_EQ(device_->GetTopTargets()->Color(0), own);
  // The caller pops only its own push; that pop must take its target off.
  device_->PopRenderTargets();
  EXPECT_EQ(device_->GetTargetStackDepth(), base);
  device_->EndScene();
  own->Release();
}

TEST_F(DeferredLightingMgrTest, AFailedRestoreIsReportedAndLeavesNothingBehind) {
  ASSERT_NE(CreateAndSetupDeferredLightingMgr(), nullptr);
  ReleaseDeferredLightingTargets();
  // Set only after a good set-up and release, so it is the restore that meets the zero width and
  // not the first creation.
  g_deferredWidth = 0;
  EXPECT_FALSE(RecreateDeferredLightingTargets());
  // The manager survives a failed restore with its target empty, so its users must be ready for a
  // null geometry target.
  EXPECT_EQ(GetDeferredLightingMgr()->geometryTarget, nullptr);
  // The 7s are a marker: a failed call has to leave the caller's array alone. Here it fails
  // because there is no geometry target to divide the viewport by.
  float rect[4] = {7, 7, 7, 7};
  EXPECT_FALSE(GetDeferredTargetUVRect(rect, true));
  EXPECT_EQ(rect[0], 7.0f);
  DestroyDeferredLightingMgr();
  ExpectNothingHeld();
}

TEST_F(DeferredLightingMgrTest, TheTargetRectangleIsTheViewportAsAFractionOfTheGeometryTarget) {
  CDeferredLightingMgr* manager = CreateAndSetupDeferredLightingMgr();
  ASSERT_NE(manager, nullptr);
  ASSERT_TRUE(device_->BeginScene(0, {}, 1.0f, 0));
  hxgl::CDX9Surface* target = manager->lightTarget->LevelSurface(0);
  ASSERT_TRUE(device_->PushColorTargets(1, &target, true));
  // Chosen so that each part comes out plainly: 32 / 320 and 18 / 180 are both 0.1, and 160 / 320
  // and 90 / 180 are both 0.5.
  device_->SetViewportRect(32, 18, 160, 90, 0.0f, 1.0f);
  float rect[4] = {};
  ASSERT_TRUE(GetDeferredTargetUVRect(rect, false));
  EXPECT_FLOAT_EQ(rect[0], 0.1f);
  EXPECT_FLOAT_EQ(rect[1], 0.1f);
  EXPECT_FLOAT_EQ(rect[2], 0.5f);
  EXPECT_FLOAT_EQ(rect[3], 0.5f);
  // With the flag set, half a texel is added to the origin only: 0.5 / 320 across and 0.5 / 180
  // down. The size stays 0.5, so the rectangle is shifted and not stretched.
  ASSERT_TRUE(GetDeferredTargetUVRect(rect, true));
  EXPECT_FLOAT_EQ(rect[0], 0.1f + 0.5f / 320.0f);
  EXPECT_FLOAT_EQ(rect[1], 0.1f + 0.5f / 180.0f);
  EXPECT_FLOAT_EQ(rect[2], 0.5f);
  device_->PopRenderTargets();
  device_->EndScene();
}

TEST_F(DeferredLightingMgrTest, WithoutAManagerEveryEntryPointDoesNothing) {
  ReleaseDeferredLightingTargets();
  // With no manager there is nothing to restore, and that counts as success, so a device reset is
  // not reported as failed. Loading shaders, by contrast, reports false since nothing was loaded.
  EXPECT_TRUE(RecreateDeferredLightingTargets());
  EXPECT_FALSE(DeferredLoadShaders());
  DeferredReleaseShaders();
  DeferredBindStageMaterials();
  DeferredUnbindStageMaterials();
  DeferredSetPatternFrame(1.0f);
  DeferredSetSnowCoverParams(nullptr);
  const float overlay[4] = {0.5f, 0.5f, 0.5f, 1.0f};
  DeferredSetOverlayParams(overlay, 1, 2);
  EXPECT_FALSE(DeferredBeginGeometryPass(0));
  EXPECT_EQ(DeferredGetGeometryTarget(), nullptr);
  const float white[4] = {1, 1, 1, 1};
  DeferredSetRimColour(nullptr, white);
  DeferredResetPendingRenderStates();
  DeferredBindLightInputs(nullptr);
  DeferredDrawDepthPass(0);
  EXPECT_EQ(GetDeferredOceanShader(), nullptr);
  EXPECT_EQ(GetDeferredGrassMaterialShader(), nullptr);
  EXPECT_EQ(GetDeferredGrassGeometryShader(), nullptr);
  float rect[4] = {};
  EXPECT_FALSE(GetDeferredTargetUVRect(rect, true));
  EXPECT_EQ(GetDeferredDepthTarget(), nullptr);
  // Destroying an absent manager has to be harmless; the fixture's TearDown depends on it.
  DestroyDeferredLightingMgr();
  ExpectNothingHeld();
}

TEST_F(DeferredLightingMgrTest, AShortProgramHeapLeavesTheManagerAbsent) {
  const uint32_t free = GetProgramHeap().heap.GetFreeBytes();
  // Leaves about 512 bytes of the heap, too few for the manager, so its creation must return null
  // and not publish a half-made object.
  void* filler = GetProgramHeap().heap.AllocAligned(free - 512, 16);
  ASSERT_NE(filler, nullptr);
  EXPECT_EQ(CreateDeferredLightingMgr(), nullptr);
  EXPECT_EQ(GetDeferredLightingMgr(), nullptr);
  // Freed before the check, because the filler's bytes would otherwise count as held.
  GetProgramHeap().heap.Free(filler);
  ExpectNothingHeld();
}

// The shader file with one library per shader; `library` for all but the
// listed replacements.
std::vector<uint8_t> DeferredShaderFile(const std::vector<uint8_t>& library,
                                        const std::vector<std::pair<uint32_t, std::vector<uint8_t>>>& others = {}) {
  // Every slot starts with the same library, and the pairs then overwrite single slots. The
  // indices are not checked, so they must be below kDeferredShaderCount.
  std::vector<std::vector<uint8_t>> files(kDeferredShaderCount, library);
  for (const auto& [index, bytes] : others) files[index] = bytes;
  return datawriters::BuildShaderPack(files);
}

TEST_F(DeferredLightingMgrTest, TheShaderSetLoadsWholeWithTheLightPassShaderBound) {
  CDeferredLightingMgr* manager = CreateAndSetupDeferredLightingMgr();
  ASSERT_NE(manager, nullptr);
  // No archive here: the effect textures' file is missing.
  EXPECT_FALSE(DeferredLoadShaders());
  // A library without passes or accessories is enough for every shader of the set to be made,
  // whatever its kind, which keeps these tests free of real shader data.
  const std::vector<uint8_t> file = DeferredShaderFile(datawriters::BuildLhsq({}));
  ASSERT_TRUE(manager->LoadShadersFromFile(file.data(), static_cast<uint32_t>(file.size())));
  for (uint32_t i = 0; i < kDeferredShaderCount; ++i) EXPECT_NE(manager->shaders[i], nullptr) << i;
  // The light pass reads the depth and geometry targets from the load on.
  CLightPassShader* light = manager->GetLightPassShader();
  ASSERT_NE(light, nullptr);
  EXPECT_EQ(light->slots[0].record, &manager->depthTarget->slot);
  EXPECT_EQ(light->slots[1].record, &manager->geometryTarget->slot);
  EXPECT_EQ(light->stageSamplerNumber, kDeferredStageSamplerNumber);
  // A lost device drops the target binds and keeps the number.
  manager->ReleaseTargets();
  EXPECT_EQ(light->slots[0].record, nullptr);
  EXPECT_EQ(light->slots[1].texture, nullptr);
  EXPECT_EQ(light->stageSamplerNumber, kDeferredStageSamplerNumber);
  ASSERT_TRUE(manager->RecreateTargets());
  EXPECT_EQ(light->slots[1].record, &manager->geometryTarget->slot);
  // The overlay shader's inputs come with the stage's material binding.
  ASSERT_NE(manager->GetRainShader(), nullptr);
  DeferredUnbindStageMaterials();
  EXPECT_EQ(manager->GetRainShader()->slots[0].record, nullptr);
  DeferredBindStageMaterials();
  EXPECT_EQ(manager->GetRainShader()->slots[1].record, &manager->geometryTarget->slot);
  EXPECT_EQ(manager->GetRainShader()->stageSamplerNumber, kDeferredStageSamplerNumber);
  manager->UnbindStageMaterials();
  EXPECT_EQ(manager->GetRainShader()->slots[1].record, nullptr);
  // A lost device undoes them too: the overlay shader keeps no default-pool
  // target through the reset.
  manager->BindStageMaterials();
  // Makes sure a target really is bound before the release; otherwise the nulls checked afterwards
  // would prove nothing.
  ASSERT_EQ(manager->GetRainShader()->slots[0].texture, manager->depthTarget);
  hxgl::CDX9Texture* const geometry = manager->geometryTarget;
  geometry->AddRef();  // kept alive to count what is still held after the release
  manager->ReleaseTargets();
  EXPECT_EQ(manager->GetRainShader()->slots[0].texture, nullptr);
  EXPECT_EQ(manager->GetRainShader()->slots[1].texture, nullptr);
  // Only this test's own reference is left.
  EXPECT_EQ(geometry->GetRefCount(), 1);
  geometry->Release();
  // The restore binds the stage's materials again: the overlay shader reads
  // the new targets, not nothing.
  ASSERT_TRUE(manager->RecreateTargets());
  EXPECT_EQ(manager->GetRainShader()->slots[0].texture, manager->depthTarget);
  EXPECT_EQ(manager->GetRainShader()->slots[1].record, &manager->geometryTarget->slot);
  EXPECT_EQ(DeferredGetGeometryTarget(), manager->geometryTarget);
  EXPECT_EQ(GetDeferredGrassGeometryShader(), manager->shaders[101]);
  EXPECT_EQ(GetDeferredGrassMaterialShader(), manager->shaders[102]);
  EXPECT_EQ(GetDeferredOceanShader(), manager->shaders[106]);
  EXPECT_NE(GetDeferredOceanShader(), nullptr);

  // A second file failing part-way (a foreign blob at 50) keeps the first
  // file's set whole.
  hxgl::CShader* before[kDeferredShaderCount];
  std::copy(std::begin(manager->shaders), std::end(manager->shaders), std::begin(before));
  const std::vector<uint8_t> broken = DeferredShaderFile(datawriters::BuildLhsq({}), {{50, {1, 2, 3, 4}}});
  EXPECT_FALSE(manager->LoadShadersFromFile(broken.data(), static_cast<uint32_t>(broken.size())));
  for (uint32_t i = 0; i < kDeferredShaderCount; ++i) EXPECT_EQ(manager->shaders[i], before[i]) << i;
  // A good reload replaces the set without piling up.
  ASSERT_TRUE(manager->LoadShadersFromFile(file.data(), static_cast<uint32_t>(file.size())));
  // Releasing empties the slots but keeps the manager. The final check of held memory then covers
  // all three loads, the failed one included.
  DeferredReleaseShaders();
  for (hxgl::CShader* shader : manager->shaders) EXPECT_EQ(shader, nullptr);
  DestroyDeferredLightingMgr();
  ExpectNothingHeld();
}

// The rain overlay's values reach the rain shader's colour and words; a
// set without the rain shader takes nothing.
TEST_F(DeferredLightingMgrTest, TheOverlayValuesReachTheRainShader) {
  CDeferredLightingMgr* manager = CreateAndSetupDeferredLightingMgr();
  ASSERT_NE(manager, nullptr);
  const float values[4] = {0.2f, 0.3f, 0.4f, 0.5f};
  DeferredSetOverlayParams(values, 7, 9);  // nothing loaded: nothing to take it
  const std::vector<uint8_t> file = DeferredShaderFile(datawriters::BuildLhsq({}));
  ASSERT_TRUE(manager->LoadShadersFromFile(file.data(), static_cast<uint32_t>(file.size())));
  CRainShader* rain = manager->GetRainShader();
  ASSERT_NE(rain, nullptr);
  // Still the starting value of 1, so the call made before the load was dropped and not kept back
  // for the shader to pick up later.
  EXPECT_EQ(rain->colour[0], 1.0f);
  DeferredSetOverlayParams(values, 7, 9);
  EXPECT_EQ(rain->colour[0], 0.2f);
  EXPECT_EQ(rain->colour[3], 0.5f);
  EXPECT_EQ(rain->firstWord, 7u);
  EXPECT_EQ(rain->secondWord, 9u);
  // Null values cancel the whole call, words included: the first word stays 7 although 1 was
  // passed.
  DeferredSetOverlayParams(nullptr, 1, 0);  // no values: unchanged
  EXPECT_EQ(rain->firstWord, 7u);
  DestroyDeferredLightingMgr();
}

TEST_F(DeferredLightingMgrTest, ADamagedShaderFileLoadsNothing) {
  CDeferredLightingMgr* manager = CreateAndSetupDeferredLightingMgr();
  ASSERT_NE(manager, nullptr);
  std::vector<uint8_t> file = DeferredShaderFile(datawriters::BuildLhsq({}));
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
  };
  // The file starts with 4 bytes and then 8 for each shader, so this cut at 4 + 8 * 50 = 404 bytes
  // ends the table after entry 49, with the later entries and every blob gone.
  std::vector<uint8_t> truncated(file.begin(), file.begin() + 4 + 8 * 50);
  std::vector<uint8_t> pastTheEnd = file;
  const uint32_t huge = 0xFFFFFFF0u;
  // Entry 3 starts at 4 + 8 * 3 = 28 and its size is the second word, at 32. The value is near the
  // top of 32 bits so that a sum would wrap: with an offset of 1000 it gives 984, which looks
  // inside the file. The bounds check must not be fooled by that.
  std::memcpy(pastTheEnd.data() + 4 + 8 * 3 + 4, &huge, 4);  // the size of blob 3
  // The bad blob comes first here, so the load fails before any shader is made, unlike the reload
  // test, where it fails half-way.
  std::vector<uint8_t> foreign = DeferredShaderFile(datawriters::BuildLhsq({}), {{0, {1, 2, 3, 4}}});
  const Case cases[] = {{"truncated table", truncated}, {"blob past the end", pastTheEnd}, {"foreign blob", foreign}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_FALSE(manager->LoadShadersFromFile(c.bytes.data(), static_cast<uint32_t>(c.bytes.size())));
    // Nothing was loaded before, so every slot must still be empty after each failure; a partly
    // filled set would draw with some shaders missing.
    for (hxgl::CShader* shader : manager->shaders) EXPECT_EQ(shader, nullptr);
  }
  DestroyDeferredLightingMgr();
  ExpectNothingHeld();
}

TEST_F(DeferredLightingMgrTest, TheSettersReachTheAccessoriesOfTheSet) {
  // Registered before the load, since the accessories named in the library below are created while
  // the shaders are read.
  hxgl::RegisterEngineAccessoryCreators();
  hxgl::RegisterPostEffectAccessoryCreators();
  datawriters::LhsqLibrary lib;
  lib.passes = {{-1, -1, 0, {}}};
  lib.accessories = {{"Rim", 0, {{"Target", 0}}},
                     {"PatternMap", 0, {{"MapType", 0}}},
                     {"AmbientOcc", 0, {{"Scaler", 1}}},
                     {"SnowCover", 0, {}}};
  const std::vector<uint8_t> dressed = datawriters::BuildLhsq(lib);
  CDeferredLightingMgr* manager = CreateAndSetupDeferredLightingMgr();
  ASSERT_NE(manager, nullptr);
  // The same dressed library goes to one shader inside the patterned range and one outside it, so
  // any difference between them comes from their place in the set and not from their data.
  const std::vector<uint8_t> file = DeferredShaderFile(datawriters::BuildLhsq({}), {{3, dressed}, {60, dressed}});
  ASSERT_TRUE(manager->LoadShadersFromFile(file.data(), static_cast<uint32_t>(file.size())));
  hxgl::CShader* patterned = manager->shaders[3];
  hxgl::CShader* plain = manager->shaders[60];
  ASSERT_NE(patterned, nullptr);
  ASSERT_NE(plain, nullptr);
  // Reads one parameter of an accessory back from the shader's register block. Index turns the
  // accessory's own parameter number into the block's. The accessory is not checked for null, so
  // only names present in the dressed library may be asked for.
  auto value = [](hxgl::CShader* shader, const char* accessory, int32_t k) {
    auto* node = static_cast<hxgl::CNodeAccessory*>(shader->FindAccessory(accessory));
    float v[4] = {};
    hxgl::ReadRegisterVec4(shader->ownBlock, node->Index(k), v);
    return std::vector<float>{v[0], v[1], v[2], v[3]};
  };
  // The load ends by setting every shader's occlusion scaler.
  EXPECT_FLOAT_EQ(value(plain, "AmbientOcc", 0)[0], 0.7f);
  EXPECT_FLOAT_EQ(value(patterned, "AmbientOcc", 0)[0], 0.7f);
  // The pattern frame only reaches shaders 0-40.
  manager->SetPatternFrame(3.5f);
  EXPECT_EQ(value(patterned, "PatternMap", hxgl::CPatternMapAccessory::fPtn)[0], 3.5f);
  // Shader 60 has the same accessory but lies outside the range, so it keeps its starting frame of
  // 1.
  EXPECT_EQ(value(plain, "PatternMap", hxgl::CPatternMapAccessory::fPtn)[0], 1.0f);
  const float rim[4] = {0.25f, 0.5f, 0.75f, 1.0f};
  manager->SetRimColour(plain, rim);
  EXPECT_EQ(value(plain, "Rim", hxgl::CRimLightingAccessory::cRim), (std::vector<float>{0.25f, 0.5f, 0.75f, 1.0f}));
  manager->SetRimColour(manager->shaders[4], rim);  // no rim accessory: nothing
  // A geometry pass starts every material kind's geometry shader (3 is
  // kind 6's) from a white rim; a shader no kind draws geometry with (60)
  // keeps its colour.
  manager->SetRimColour(patterned, rim);
  // The result is ignored: no scene is open, so the pass itself is refused. The rims are whitened
  // all the same, which means that step does not depend on the targets being pushed.
  manager->BeginGeometryPass(0);
  EXPECT_EQ(value(patterned, "Rim", hxgl::CRimLightingAccessory::cRim), (std::vector<float>{1.0f, 1.0f, 1.0f, 1.0f}));
  EXPECT_EQ(value(plain, "Rim", hxgl::CRimLightingAccessory::cRim), (std::vector<float>{0.25f, 0.5f, 0.75f, 1.0f}));
  // The snow-cover block goes over the engine's settings.
  const hxgl::S_SNOW_COVER_SETTINGS saved = hxgl::GetSnowCoverSettings();
  hxgl::S_SNOW_COVER_SETTINGS snow;
  snow.rateScale = 2.5f;
  manager->SetSnowCoverParams(&snow);
  EXPECT_EQ(hxgl::GetSnowCoverSettings().rateScale, 2.5f);
  hxgl::GetSnowCoverSettings() = saved;
  DestroyDeferredLightingMgr();
}

// The dirt values reach shaders 53, 60 and 75 alone: the set's
// other dirt shaders (67, 82, 89) and every other shader keep theirs.
TEST_F(DeferredLightingMgrTest, TheDirtValuesReachOnlyTheThreeStageDirtShaders) {
  CDeferredLightingMgr* manager = CreateAndSetupDeferredLightingMgr();
  ASSERT_NE(manager, nullptr);
  const std::vector<uint8_t> file = DeferredShaderFile(datawriters::BuildLhsq({}));
  ASSERT_TRUE(manager->LoadShadersFromFile(file.data(), static_cast<uint32_t>(file.size())));
  // Reads the register by name and gives four -1s when the shader has no such name, so a missing
  // register cannot pass for the expected values.
  auto dirtRate = [](hxgl::CShader* shader) {
    float v[4] = {-1.0f, -1.0f, -1.0f, -1.0f};
    const int32_t i = hxgl::FindNameInBlocks(shader->ownBlock->names, "dirtRate");
    if (i >= 0) hxgl::ReadRegisterVec4(shader->ownBlock, i, v);
    return std::vector<float>{v[0], v[1], v[2], v[3]};
  };
  const float values[4] = {0.1f, 0.2f, 0.3f, 0.4f};
  int tile = 0, mask = 0;
  struct Case {
    uint32_t index;
    bool takes;
  };
  for (const Case c : {Case{53, true}, Case{60, true}, Case{75, true}, Case{67, false}, Case{82, false},
                       Case{89, false}}) {
    SCOPED_TRACE(c.index);
    auto* dirt = static_cast<CActDirtShader*>(manager->shaders[c.index]);
    ASSERT_NE(dirt, nullptr);
    // Each shader is compared with its own earlier value, so the cases that must not change need
    // no assumption about the starting rate.
    const std::vector<float> before = dirtRate(dirt);
    DeferredSetType1ShaderParams(dirt, values, &tile, &mask);
    if (c.takes) {
      EXPECT_EQ(dirtRate(dirt), (std::vector<float>{0.1f, 0.2f, 0.3f, 0.4f}));
      EXPECT_EQ(static_cast<const void*>(dirt->dirtTileTexture), &tile);
      EXPECT_EQ(static_cast<const void*>(dirt->dirtMaskTexture), &mask);
      // This also takes the addresses of the two local variables out of the shader again.
      DeferredSetType1ShaderParams(dirt, values, nullptr, nullptr);  // null textures clear them
      EXPECT_EQ(dirt->dirtTileTexture, nullptr);
      EXPECT_EQ(dirt->dirtMaskTexture, nullptr);
    } else {
      EXPECT_EQ(dirtRate(dirt), before);
      EXPECT_EQ(dirt->dirtTileTexture, nullptr);
    }
  }
  // A shader of another kind (47) and one outside the set are not touched.
  DeferredSetType1ShaderParams(manager->shaders[47], values, &tile, &mask);
  DeferredSetType1ShaderParams(nullptr, values, &tile, &mask);
  DestroyDeferredLightingMgr();
  DeferredSetType1ShaderParams(nullptr, values, &tile, &mask);  // no manager: nothing
}

// The table tests use no fixture: the lookups depend on the index alone and need neither device,
// heap nor manager.
TEST(DeferredLightingTables, TheShaderKindsOfTheSet) {
  struct Case {
    uint32_t index, kind;
    bool pattern, stageTexture;
  };
  // Many rows sit on borders. 36 and 37 are neighbours of different kinds, both patterned; 41 is
  // the first index past the patterned range of 0 to 40. 53 and 75 share a kind but differ in the
  // stage texture, so the flags cannot be derived from the kind.
  const Case cases[] = {{0, DEFERRED_KIND_DECORATED, true, false},    {36, DEFERRED_KIND_DECORATED, true, false},
                        {37, DEFERRED_KIND_TREE, true, false},        {41, DEFERRED_KIND_DECORATED, false, false},
                        {46, DEFERRED_KIND_TREE, false, false},       {53, DEFERRED_KIND_DECORATED_C, false, false},
                        {69, DEFERRED_KIND_DECORATED, false, true},   {75, DEFERRED_KIND_DECORATED_C, false, true},
                        {90, DEFERRED_KIND_DECORATED, false, true},   {96, DEFERRED_KIND_TREE, false, false},
                        {97, DEFERRED_KIND_DECORATED_B, false, false}, {100, DEFERRED_KIND_LIGHT_PASS, false, false},
                        {101, DEFERRED_KIND_GRASS, false, false},     {103, DEFERRED_KIND_RAIN, false, true},
                        {105, DEFERRED_KIND_WRITE_DEPTH, false, false}, {106, DEFERRED_KIND_OCEAN, false, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.index);
    const DeferredShaderKind k = DeferredShaderKindOf(c.index);
    EXPECT_EQ(k.kind, c.kind);
    EXPECT_EQ(k.pattern, c.pattern);
    EXPECT_EQ(k.stageTexture, c.stageTexture);
  }
}

TEST(DeferredLightingTables, KindsWithoutAReplacementAndTheDepthPassShaders) {
  struct Case {
    uint32_t kind, geometry, material, depth;
  };
  // The depth shader is not tied to the replacements: kind 136 has neither a geometry nor a
  // material shader yet draws depth with 104, while 116 and 135 have both and no depth shader.
  // Code must ask for each separately.
  const Case cases[] = {
      {0, 0, 47, 104},    {44, 19, 60, 105},  {45, 4, 69, 104},    {98, 2, 98, 104},
      {99, kDeferredNoShader, kDeferredNoShader, kDeferredNoShader},
      {103, kDeferredNoShader, kDeferredNoShader, kDeferredNoShader},
      {114, 16, 54, 105}, {116, 38, 93, kDeferredNoShader}, {135, 45, 96, kDeferredNoShader},
      {136, kDeferredNoShader, kDeferredNoShader, 104},
      {138, kDeferredNoShader, kDeferredNoShader, kDeferredNoShader},
      {139, kDeferredNoShader, kDeferredNoShader, kDeferredNoShader},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind);
    EXPECT_EQ(DeferredMaterialTable(c.kind).geometry, c.geometry);
    EXPECT_EQ(DeferredMaterialTable(c.kind).material, c.material);
    EXPECT_EQ(DeferredDepthPassShader(c.kind), c.depth);
  }
  // Every replacement names a shader of the set, and no geometry shader
  // is a material one.
  for (uint32_t kind = 0; kind < kDeferredMaterialKinds; ++kind) {
    const DeferredMaterialEntry& e = DeferredMaterialTable(kind);
    if (e.geometry != kDeferredNoShader) {
      // 46 is the last geometry index. The limit keeps the geometry and material ranges apart, so
      // a slip that puts a material shader such as 47 in the geometry column is caught.
      EXPECT_LE(e.geometry, 46u) << kind;
    }
    // Tested apart from the geometry entry, because kDeferredNoShader is a valid value in either
    // column and not an index to look up.
    if (e.material != kDeferredNoShader) {
      EXPECT_TRUE(IsDeferredMaterialShader(e.material)) << kind;
    }
  }
}

}  // namespace
