// The portrait camera: its set-up, the targets a screen makes, the pass
// that moves a block's state from "camera set" to "drawn" (with and without
// a target) and leaves the background transparent, the release, and the
// game side's step that spawns, poses and deletes the portrait's actor.

#include "game/app/portrait_camera.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "engine/core/math/matrix_product.h"
#include "engine/core/math/vector4.h"
#include "engine/core/memory/program_heap.h"
#include "engine/gfx/dx9_graphics_device.h"
#include "engine/gfx/dx9_render_state_set.h"
#include "engine/gfx/dx9_surface.h"
#include "engine/gfx/dx9_tex_context.h"
#include "engine/gfx/dx9_texture.h"
#include "game/actor/core/act_module_position_base.h"
#include "game/actor/core/actor_factory.h"
#include "game/actor/core/actor_draw_lists.h"
#include "game/actor/core/actor_kind_choice.h"
#include "game/actor/core/actor_render_params.h"
#include "game/actor/core/actor_manager.h"
#include "game/actor/core/actor_services.h"
#include "game/render/frame/frame_light_sets.h"
#include "game/render/manager/shadow_views.h"
#include "platform/testkit/gfx_capture.h"
#include "tests/engine/gfx/recording_test_device.h"
#include "tests/game/data/archive/archive_fixture.h"
#include "tests/support/actor_fakes.h"
#include "tests/support/scoped_services.h"

namespace {

class PortraitCameraTest : public ArchiveFixture {
 protected:
  void SetUp() override {
    ArchiveFixture::SetUp();
    device_ = MakeRecordingTestDevice("PortraitCameraTest", 64, 36);
    ASSERT_NE(device_, nullptr);
    ASSERT_TRUE(CreatePortraitCamera());
    camera_ = GetPortraitCamera();
    ResetPortraitCamera(camera_);
    for (uint32_t b = 0; b < kPortraitBuffers; ++b) *GetFrameLightBlock(b) = FrameLightBlock{};
  }
  void TearDown() override {
    DestroyPortraitCamera();
    while (hxgl::GetGraphicsDevice() != nullptr) hxgl::GetGraphicsDevice()->Release();
  }

  // The portrait target's pixel (x, y) as 0xAARRGGBB.
  uint32_t Pixel(uint32_t x, uint32_t y) {
    pf::gfx::CDevice9* d3d = device_->GetD3DDevice();
    pf::gfx::CSurface9* copy = nullptr;
    uint32_t pixel = 0xDEADu;
    pf::gfx::LockedRect locked;
    if (d3d->CreateOffscreenPlainSurface(kPortraitWidth, kPortraitHeight, pf::gfx::kFmtA8R8G8B8,
                                         pf::gfx::kPoolSystemMem, &copy) == pf::S_OK &&
        d3d->GetRenderTargetData(camera_->target->LevelSurface(0)->d3d, copy) == pf::S_OK &&
        copy->LockRect(&locked, nullptr, pf::gfx::kLockReadOnly) == pf::S_OK) {
      std::memcpy(&pixel, static_cast<const uint8_t*>(locked.bits) + y * locked.pitch + x * 4, 4);
      copy->UnlockRect();
    }
    if (copy != nullptr) copy->Release();
    return pixel;
  }

  // Paints the portrait target a colour the pass must clear away.
  void Paint() {
    ASSERT_TRUE(device_->BeginScene(0, hxgl::S_DX9_GD_COLOR{}, 1.0f, 0));
    hxgl::CDX9Surface* surface = camera_->target->LevelSurface(0);
    ASSERT_TRUE(device_->SetColorTargets(1, &surface, hxgl::kClearColorTargets, hxgl::S_DX9_GD_COLOR{9, 9, 9, 200}));
    device_->PopRenderTargets();
    device_->EndScene();
  }

  pf::testkit::GfxCapture capture_;
  hxgl::CDX9GraphicsDevice* device_ = nullptr;
  PortraitCamera* camera_ = nullptr;
};

TEST_F(PortraitCameraTest, ResetAimsTheFixedCameraAndTargetsGiveTheScreensAOneSlotContext) {
  EXPECT_EQ(camera_->person, -1);
  EXPECT_EQ(camera_->actor, -1);
  EXPECT_EQ(camera_->state[2], kPortraitIdle);
  const hxgl::S_CAMERA& p = camera_->camera.params;
  EXPECT_FLOAT_EQ(p.fieldOfView, 0.27925268f);
  EXPECT_FLOAT_EQ(p.aspect, 0.765625f);

  ASSERT_TRUE(CreatePortraitTargets(camera_));
  ASSERT_NE(camera_->target, nullptr);
  ASSERT_NE(camera_->depth, nullptr);
  EXPECT_EQ(camera_->target->slot.width, kPortraitWidth);
  EXPECT_EQ(camera_->target->slot.height, kPortraitHeight);
  EXPECT_EQ(camera_->target->slot.sampler.srgbRead, 1);
  EXPECT_EQ(camera_->target->slot.sampler.filter, 0);
  ASSERT_NE(camera_->context, nullptr);
  EXPECT_EQ(camera_->context->GetSlotCount(), 1u);
  EXPECT_EQ(camera_->context->GetSlot(0), &camera_->target->slot);

  SetPortraitPerson(camera_, 2359);
  camera_->shown = 1;
  SetPortraitPerson(camera_, 40);
  EXPECT_EQ(camera_->person, 40);
  EXPECT_EQ(camera_->shown, 0);
  // A reset drops the portrait target only, and the context's entry of it.
  ResetPortraitCamera(camera_);
  EXPECT_EQ(camera_->target, nullptr);
  EXPECT_NE(camera_->depth, nullptr);
  ASSERT_NE(camera_->context, nullptr);
  EXPECT_EQ(camera_->context->GetSlot(0), nullptr);
}

TEST_F(PortraitCameraTest, TheCameraSetBlockIsDrawnWithTransparentBackgroundAndItsLights) {
  ASSERT_TRUE(CreatePortraitTargets(camera_));
  Paint();
  camera_->actor = 17;
  camera_->state[1] = kPortraitCameraSet;
  camera_->state[2] = kPortraitCameraSet;
  device_->SetCullMode(3);
  hxgl::S_DX9_GD_RENDER_STATE_SET before;
  device_->GetRenderStateSet(&before);
  ASSERT_TRUE(device_->BeginScene(0, hxgl::S_DX9_GD_COLOR{}, 1.0f, 0));
  const uint32_t stack = device_->GetTargetStackUsed();
  RenderPortrait(camera_, 4);  // block 4 is buffer 1
  EXPECT_EQ(device_->GetTargetStackUsed(), stack);
  device_->EndScene();
  hxgl::S_DX9_GD_RENDER_STATE_SET after;
  device_->GetRenderStateSet(&after);
  EXPECT_EQ(std::memcmp(&before, &after, sizeof after), 0) << "the caller's states come back";

  EXPECT_EQ(camera_->state[1], kPortraitDrawn);
  EXPECT_EQ(camera_->state[2], kPortraitCameraSet) << "another block's word is the step's";
  // Without an actor system no actor is drawn, so no pixel carries its
  // stencil value: the pass leaves the target cleared (the painted colour
  // is gone).
  EXPECT_EQ(Pixel(128, 98), 0u);
  EXPECT_EQ(Pixel(0, 0), 0u);

  const DirectionalLight* lights = GetFrameLightBlock(1)->directional.lights[0];
  hxgl::S_VECTOR4 first{};
  hxgl::DirFromAnglesDeg(&first, 45.0f, -24.9f);
  EXPECT_FLOAT_EQ(lights[0].direction[0], first.x);
  EXPECT_FLOAT_EQ(lights[0].direction[1], first.y);
  EXPECT_FLOAT_EQ(lights[0].direction[2], first.z);
  EXPECT_FLOAT_EQ(lights[0].colour[2], 1.8f);
  EXPECT_FLOAT_EQ(lights[2].colour[0], 1.9f);
  EXPECT_FLOAT_EQ(lights[2].colour[2], 2.2f);
  EXPECT_FLOAT_EQ(lights[4].colour[0], 0.0f);
  EXPECT_FLOAT_EQ(GetFrameLightBlock(0)->directional.lights[0][0].colour[0], 0.0f) << "block 0 untouched";
}

// The pass's alpha step reads the stencil the actor's draw leaves: value 2
// under read mask 3 gives alpha 255, the colour is never written.
TEST_F(PortraitCameraTest, TheAlphaBecomesOpaqueExactlyWhereTheStencilHolds2) {
  ASSERT_TRUE(CreatePortraitTargets(camera_));
  struct Case {
    uint32_t stencil;
    uint32_t pixel;
  };
  static const Case kCases[] = {
      {0, 0x000A141Eu}, {1, 0x000A141Eu}, {2, 0xFF0A141Eu}, {3, 0x000A141Eu}, {6, 0xFF0A141Eu},
  };
  hxgl::CDX9Surface* color = camera_->target->LevelSurface(0);
  hxgl::CDX9Surface* depth = camera_->depth->LevelSurface(0);
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.stencil);
    ASSERT_TRUE(device_->BeginScene(0, hxgl::S_DX9_GD_COLOR{}, 1.0f, 0));
    hxgl::S_DX9_GD_RENDER_STATE_SET saved;
    hxgl::InitRenderStateSet(&saved);
    device_->GetRenderStateSet(&saved);
    ASSERT_TRUE(device_->SetRenderTargets(&color, depth, 1,
                                          hxgl::kClearColorTargets | hxgl::kClearDepth | hxgl::kClearStencil,
                                          hxgl::S_DX9_GD_COLOR{10, 20, 30, 0}, 1.0f, c.stencil));
    EXPECT_TRUE(MarkPortraitActorAlpha(device_, kPortraitWidth, kPortraitHeight));
    device_->PopRenderTargets();
    device_->ApplyRenderStateSet(&saved);
    device_->EndScene();
    EXPECT_EQ(Pixel(128, 98), c.pixel);
    EXPECT_EQ(Pixel(0, 0), c.pixel);
    EXPECT_EQ(Pixel(kPortraitWidth - 1, kPortraitHeight - 1), c.pixel);
  }
  EXPECT_FALSE(MarkPortraitActorAlpha(device_, kPortraitWidth, kPortraitHeight)) << "outside a scene";
}

TEST_F(PortraitCameraTest, WithoutATargetOrOutsideASceneTheStateStillMovesOnAndOnlyState1Moves) {
  struct Case {
    const char* name;
    bool targets;
    bool scene;
    int32_t actor;
    int32_t state;
    int32_t after;
  };
  static const Case kCases[] = {
      {"no target", false, true, 3, kPortraitCameraSet, kPortraitDrawn},
      {"outside a scene", true, false, 3, kPortraitCameraSet, kPortraitDrawn},
      {"no actor", true, true, -1, kPortraitCameraSet, kPortraitCameraSet},
      {"actor past the table", true, true, 1803, kPortraitCameraSet, kPortraitCameraSet},
      {"actor made, camera not set", true, true, 3, kPortraitActorMade, kPortraitActorMade},
      {"drawn already", true, true, 3, kPortraitDrawn, kPortraitDrawn},
  };
  for (const Case& c : kCases) {
    ReleasePortraitCamera(camera_);
    if (c.targets) {
      ASSERT_TRUE(CreatePortraitTargets(camera_));
    }
    camera_->actor = c.actor;
    camera_->state[0] = c.state;
    if (c.scene) {
      ASSERT_TRUE(device_->BeginScene(0, hxgl::S_DX9_GD_COLOR{}, 1.0f, 0));
    }
    const uint32_t stack = device_->GetTargetStackUsed();
    RenderPortrait(camera_, 3);
    EXPECT_EQ(device_->GetTargetStackUsed(), stack) << c.name;
    if (c.scene) device_->EndScene();
    EXPECT_EQ(camera_->state[0], c.after) << c.name;
  }
}

// The scene's shared depth-stencil surfaces are cleared before the
// portrait's own targets, and only when there is a portrait to draw into.
TEST_F(PortraitCameraTest, TheSharedDepthSurfacesAreClearedOnlyForAPortraitTarget) {
  ASSERT_TRUE(CreateShadowTargets());
  ASSERT_TRUE(CreatePortraitTargets(camera_));
  camera_->actor = 17;
  struct Case {
    const char* name;
    bool target;
    uint32_t clears;  // two shared surfaces, then the portrait's targets
  };
  const Case cases[] = {{"with a target", true, 3}, {"without a target", false, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (!c.target) ReleasePortraitTarget(camera_);
    camera_->state[0] = kPortraitCameraSet;
    ASSERT_TRUE(device_->BeginScene(0, hxgl::S_DX9_GD_COLOR{}, 1.0f, 0));
    capture_.ClearCalls();
    RenderPortrait(camera_, 0);
    const std::vector<std::string> clears = capture_.Calls("Clear");
    device_->EndScene();
    EXPECT_EQ(clears.size(), c.clears);
    EXPECT_EQ(camera_->state[0], kPortraitDrawn);
  }
  DropShadowTargets();
}

// What the actor draw's scene attach saw, and the pixels it marks: the
// stand-in for the still actor's models tags the left half of the target
// with stencil value 2, as the actor's draw does, and writes its colour
// but not its alpha.
struct PortraitDrawSeen {
  int32_t attaches = 0;
  const void* camera = nullptr;
};
PortraitDrawSeen g_portraitDraw;

bool DrawLeftHalfAsTheActor(hxgl::CDX9GraphicsDevice* device, const void* camera, int32_t, bool, uint32_t) {
  ++g_portraitDraw.attaches;
  g_portraitDraw.camera = camera;
  if (device == nullptr) return false;
  ApplyStencilTag(device, 2);
  if (!device->Begin2D()) return false;
  device->SetColorWriteEnable(0, true, false);
  device->SetAlphaBlendEnable(0, false);
  device->SetBatchMode(nullptr, 0);
  device->SetTexture(0, nullptr);
  const float rect[4] = {0.0f, 0.0f, kPortraitWidth / 2.0f, static_cast<float>(kPortraitHeight)};
  static constexpr float kWhole[4] = {0.0f, 0.0f, 1.0f, 1.0f};
  // Opaque, as the actor's pass's alpha test wants it; the alpha is not
  // written.
  device->DrawRectF(rect, kWhole, hxgl::S_DX9_GD_COLOR{200, 100, 50, 255}, 0.0f);
  device->End2D();
  return true;
}

// A real actor manager with the fake kinds beside the device: the step
// spawns the still actor, the pass draws it.
class PortraitWithActorsTest : public PortraitCameraTest {
 protected:
  void SetUp() override {
    PortraitCameraTest::SetUp();
    UseFakeActorKinds(&*services_);
    manager_ = CreateActorManager();
    ASSERT_NE(manager_, nullptr);
    ASSERT_TRUE(SetUpActorManager(manager_));
  }
  void TearDown() override {
    DestroyPortraitCamera();
    DestroyActorSystem();
    ResetActorSystem();
    ActorLog().clear();
    PortraitCameraTest::TearDown();
  }

  ScopedServices<&GetActorServices, &InstallActorServices> services_;
  ActorManager* manager_ = nullptr;
};

// A whole portrait: the step makes and aims, the pass draws the actor
// through the portrait camera with a transparent background, the step
// deletes the actor and marks the portrait shown.
TEST_F(PortraitWithActorsTest, APortraitIsDrawnThroughThePortraitCameraWithATransparentBackground) {
  hxgl::CDX9GraphicsDevice* device = device_;
  ASSERT_TRUE(CreatePortraitTargets(camera_));
  g_portraitDraw = PortraitDrawSeen{};
  services_->attachViewScene = &DrawLeftHalfAsTheActor;

  SetPortraitPerson(camera_, 700);
  StepCloseUpModel(camera_, 2);
  StepCloseUpModel(camera_, 2);
  ASSERT_EQ(camera_->state[2], kPortraitCameraSet);
  ASSERT_TRUE(device->BeginScene(0, hxgl::S_DX9_GD_COLOR{}, 1.0f, 0));
  RenderPortrait(camera_, 2);
  device->EndScene();
  EXPECT_EQ(camera_->state[2], kPortraitDrawn);
  EXPECT_EQ(g_portraitDraw.attaches, 1);
  EXPECT_EQ(g_portraitDraw.camera, &camera_->camera.params) << "seen through the portrait camera";
  EXPECT_EQ(manager_->drawSet.lists.drawPass.load(), kNoActorDrawPass);

  EXPECT_EQ(Pixel(10, 98), 0xFFC86432u) << "the actor's pixels: its colour, opaque";
  EXPECT_EQ(Pixel(200, 98), 0u) << "the background stays transparent";

  StepCloseUpModel(camera_, 2);
  EXPECT_EQ(camera_->state[2], kPortraitIdle);
  EXPECT_EQ(camera_->shown, 1);
  ProcessDeferredDeletions(manager_);
  EXPECT_EQ(ActorAtIndex(manager_, kPortraitLastActor), nullptr) << "the actor is deleted";
}

TEST_F(PortraitCameraTest, ReleaseDropsTheTargetsAndForgetsThePerson) {
  ASSERT_TRUE(CreatePortraitTargets(camera_));
  SetPortraitPerson(camera_, 300);
  camera_->previousPerson = 299;
  camera_->actor = 1802;  // no actor system: nothing to delete
  camera_->state[0] = kPortraitDrawn;
  camera_->shown = 1;
  ReleasePortraitCamera(camera_);
  EXPECT_EQ(camera_->target, nullptr);
  EXPECT_EQ(camera_->depth, nullptr);
  EXPECT_EQ(camera_->context, nullptr);
  EXPECT_EQ(camera_->actor, -1);
  EXPECT_EQ(camera_->person, -1);
  EXPECT_EQ(camera_->previousPerson, -1);
  EXPECT_EQ(camera_->state[0], kPortraitIdle);
  EXPECT_EQ(camera_->shown, 0);
  // Again, with nothing left: nothing happens.
  ReleasePortraitCamera(camera_);
  EXPECT_EQ(camera_->person, -1);
}

}  // namespace

// ------------------------------------------------------- the close-up step

namespace {

// A real actor manager with the fake kinds over the test's own heap: the
// step spawns and deletes the portrait's still actor in it.
class CloseUpModelTest : public ::testing::Test {
 protected:
  static constexpr uint32_t kArenaBytes = 16 * 1024 * 1024;

  void SetUp() override {
    ASSERT_TRUE(GetProgramHeap().heap.Init(Arena(), kArenaBytes));
    UseFakeActorKinds(&*services_);
    manager_ = CreateActorManager();
    ASSERT_NE(manager_, nullptr);
    ASSERT_TRUE(SetUpActorManager(manager_));
    ASSERT_TRUE(CreatePortraitCamera());
    camera_ = GetPortraitCamera();
    ResetPortraitCamera(camera_);
  }
  void TearDown() override {
    DestroyPortraitCamera();
    DestroyActorSystem();
    ResetActorSystem();
    ActorLog().clear();
    GetProgramHeap().heap.Init(nullptr, 0);
  }

  static uint8_t* Arena() {
    alignas(16) static uint8_t arena[kArenaBytes];
    return arena;
  }

  // The portrait's actor after the queued deletions ran.
  CActDataBase* PortraitActor() {
    ProcessDeferredDeletions(manager_);
    return ActorAtIndex(manager_, kPortraitLastActor);
  }

  ScopedServices<&GetActorServices, &InstallActorServices> services_;
  ActorManager* manager_ = nullptr;
  PortraitCamera* camera_ = nullptr;
};

TEST_F(CloseUpModelTest, APersonIsSpawnedPosedReleasedAndRemembered) {
  SetPortraitPerson(camera_, 700);
  camera_->previousPerson = 12;
  StepCloseUpModel(camera_, 4);  // block 4 is buffer 1
  ASSERT_EQ(camera_->actor, kPortraitLastActor) << "the still actor's index";
  ASSERT_NE(PortraitActor(), nullptr);
  EXPECT_EQ(camera_->state[1], kPortraitActorMade);
  EXPECT_EQ(camera_->state[0], kPortraitIdle) << "only the block being written";
  EXPECT_EQ(camera_->previousPerson, -1);

  // Another buffer finds the actor already held and makes no second one.
  StepCloseUpModel(camera_, 0);
  EXPECT_EQ(camera_->state[0], kPortraitActorMade);
  EXPECT_EQ(camera_->actor, kPortraitLastActor);

  ActorAtIndex(manager_, camera_->actor)->GetPosition()->Position = hxgl::S_VECTOR4{100.0f, 200.0f, 300.0f, 1.0f};
  camera_->camera.params.roll = 0.5f;
  StepCloseUpModel(camera_, 1);
  const hxgl::S_CAMERA& p = camera_->camera.params;
  EXPECT_EQ(camera_->state[1], kPortraitCameraSet);
  EXPECT_FLOAT_EQ(p.eye.x, 80.0f);
  EXPECT_FLOAT_EQ(p.eye.y, 170.0f);
  EXPECT_FLOAT_EQ(p.eye.z, 440.0f);
  EXPECT_FLOAT_EQ(p.target.x, 100.0f);
  EXPECT_FLOAT_EQ(p.target.y, 170.0f);
  EXPECT_FLOAT_EQ(p.target.z, 300.0f);
  EXPECT_FLOAT_EQ(p.fieldOfView, 0.27925268f);
  EXPECT_EQ(p.roll, 0.0f);
  hxgl::S_MATRIX44 product;
  hxgl::MatrixProduct(&product, &p.view, &p.projection);
  EXPECT_EQ(std::memcmp(&product, &p.viewProjection, sizeof product), 0) << "the product of the rebuilt matrices";

  StepCloseUpModel(camera_, 1);
  EXPECT_EQ(camera_->state[1], kPortraitCameraSet) << "waits for the pass";

  camera_->state[1] = kPortraitDrawn;  // the pass drew it
  StepCloseUpModel(camera_, 1);
  EXPECT_EQ(camera_->state[1], kPortraitIdle);
  EXPECT_EQ(camera_->actor, -1);
  EXPECT_EQ(camera_->previousPerson, 700);
  EXPECT_EQ(camera_->person, -1);
  EXPECT_EQ(camera_->shown, 1);
  EXPECT_EQ(PortraitActor(), nullptr) << "the actor is deleted";

  // Idle without a person: nothing. The next person gets a new actor.
  StepCloseUpModel(camera_, 1);
  EXPECT_EQ(camera_->actor, -1);
  SetPortraitPerson(camera_, 701);
  StepCloseUpModel(camera_, 1);
  EXPECT_EQ(camera_->actor, kPortraitLastActor);
  EXPECT_NE(PortraitActor(), nullptr);
  EXPECT_EQ(camera_->shown, 0);
}

TEST_F(CloseUpModelTest, WithNoIndexFreeItStaysIdleAndTriesAgain) {
  const int32_t held = TakeStillActorIndex(manager_);
  ASSERT_EQ(held, kPortraitLastActor);
  SetPortraitPerson(camera_, 5);
  StepCloseUpModel(camera_, 0);
  EXPECT_EQ(camera_->actor, -1);
  EXPECT_EQ(camera_->state[0], kPortraitIdle);
  ReturnActorIndex(manager_, ChooseStillActorKind(5), held);
  StepCloseUpModel(camera_, 0);
  EXPECT_EQ(camera_->actor, kPortraitLastActor);
  EXPECT_EQ(camera_->state[0], kPortraitActorMade);
}

TEST_F(CloseUpModelTest, BusyStatesWithoutAnActorAndPeopleOutsideTheTableGoNowhere) {
  struct Case {
    int32_t state;
    int32_t person;
  };
  const Case cases[] = {{kPortraitActorMade, 3}, {kPortraitCameraSet, 3}, {kPortraitDrawn, 3}};
  for (const Case& c : cases) {
    camera_->state[2] = c.state;
    camera_->person = c.person;
    camera_->actor = -1;
    StepCloseUpModel(camera_, 2);
    EXPECT_EQ(camera_->state[2], kPortraitIdle) << c.state;
    EXPECT_EQ(camera_->person, c.person) << "only the state returns: " << c.state;
  }
  for (int32_t person : {-1, kPortraitLastPerson + 1}) {
    camera_->person = person;
    StepCloseUpModel(camera_, 2);
    EXPECT_EQ(camera_->state[2], kPortraitIdle) << person;
    EXPECT_EQ(camera_->actor, -1) << person;
  }
  StepCloseUpModel(nullptr, 0);  // no portrait camera: nothing
}

}  // namespace
