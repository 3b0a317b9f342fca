// The light pass on the recording device: the light target pushed, cleared
// by the first view only and popped; each light's stencil test; only the
// first directional light writing alpha; region lights without a region;
// the rain overlay by ambient kind; the states put back, also with lights
// and with a full target stack; the forced option record keeping the
// technique. And the volumes worked out for the lights
// and the draws through the render manager's render context.

#include "game/render/deferred/deferred_light_pass.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <utility>
#include <string>
#include <vector>

#include "engine/core/math/matrix_product.h"
#include "engine/core/math/shape_records.h"
#include "engine/gfx/dx9_render_state_set.h"
#include "engine/gfx/dx9_surface.h"
#include "engine/gfx/dx9_texture.h"
#include "engine/gfx/shader_state_manager.h"
#include "engine/scene/camera.h"
#include "engine/scene/scene.h"
#include "engine/scene/scene_context.h"
#include "game/battle/mode/game_mode_state.h"
#include "game/render/deferred/deferred_lighting_mgr.h"
#include "game/render/deferred/light_pass_shaders.h"
#include "game/render/frame/frame_light_sets.h"
#include "game/render/frame/render_frame_services.h"
#include "game/render/frame/render_queue.h"
#include "game/render/light/light_manager.h"
#include "game/render/light/light_services.h"
#include "game/render/manager/render_mgr.h"
#include "game/ui/screen_render_textures.h"
#include "tests/engine/gfx/gfx_device_fixture.h"
#include "tests/support/scoped_program_heap.h"
#include "tests/support/scoped_services.h"
#include "tools/data_writers/lhsq_writer.h"
#include "tools/data_writers/shader_pack_writer.h"

namespace {

int32_t g_lightPassAmbientKind = -1;

class LightPassTest : public hxgl::test::GfxDeviceTest {
 protected:
  static constexpr uint32_t kHeapBytes = 4u << 20;

  void SetUp() override {
    GfxDeviceTest::SetUp();
    ASSERT_NE(MakeDevice(), nullptr);
    device_->SetDefaultStates();
    ASSERT_TRUE(heap_.ok());
    services_->renderSize = [](int32_t* w, int32_t* h) {
      *w = 320;
      *h = 180;
    };
    g_lightPassAmbientKind = -1;
    services_->stageAmbientKind = [] { return g_lightPassAmbientKind; };
    ASSERT_TRUE(CreateScreenRenderTextures(320, 180, false));
    manager_ = CreateAndSetupDeferredLightingMgr();
    ASSERT_NE(manager_, nullptr);
    queue_ = CreateRenderQueue();
    ASSERT_NE(queue_, nullptr);
    queue_->Init();
    ASSERT_TRUE(queue_->BeginFrameBuffer());
    queue_->AppendViewport(0, 0.0f, 0.0f, 160.0f, 180.0f, 0.0f, 1.0f);
    queue_->AppendViewport(1, 160.0f, 0.0f, 160.0f, 180.0f, 0.0f, 1.0f);
    // The block's cameras look at the origin from off every axis, rolled,
    // so that a light left in world space or turned by the unrolled
    // look-at matrix shows.
    camera_.Setup({60.0f, 40.0f, 100.0f, 1.0f}, {0.0f, 0.0f, 0.0f, 1.0f}, {0.0f, 1.0f, 0.0f, 0.0f}, 0.4f, 1.0f, 1.0f,
                  1000.0f, 16.0f / 9.0f, 0.0f);
    const hxgl::CCamera* cameras[kRenderQueueViews] = {&camera_, &camera_};
    queue_->CaptureCameras(queue_->GetWriteIndex(), cameras);
    queue_->EndFrameBuffer();
    ASSERT_TRUE(queue_->TryAcquirePicture());
    block_ = GetFrameLightBlock(queue_->GetReadIndex());
    // No lights unless a test adds them.
    for (uint32_t v = 0; v < kFrameLightViews; ++v) {
      block_->directional.count[v] = 0;
      block_->point.count[v] = 0;
      block_->spot.count[v] = 0;
    }
  }
  void TearDown() override {
    DestroyRenderMgr();
    DestroyRenderQueue();
    DestroyDeferredLightingMgr();
    DestroyScreenRenderTextures();
    GfxDeviceTest::TearDown();
  }

  void AddDirectional(uint32_t view, int32_t kind, uint32_t stencilFunction) {
    DirectionalLightSet& d = block_->directional;
    const uint32_t i = d.count[view]++;
    d.kind[view][i] = kind;
    d.stencil[view][i] = LightStencil{stencilFunction, 0xFF, i + 1, 1, {}};
  }

  // The render states sent since the last ClearCalls, as "state value".
  std::vector<std::string> States() {
    std::vector<std::string> out;
    for (const std::string& call : Calls("SetRenderState")) out.push_back(call.substr(sizeof("SetRenderState")));
    return out;
  }
  static size_t IndexOf(const std::vector<std::string>& list, const std::string& item) {
    return static_cast<size_t>(std::find(list.begin(), list.end(), item) - list.begin());
  }

  ScopedProgramHeap heap_{kHeapBytes};
  ScopedServices<&GetRenderFrameServices, &InstallRenderFrameServices> services_;
  CDeferredLightingMgr* manager_ = nullptr;
  RenderQueue* queue_ = nullptr;
  FrameLightBlock* block_ = nullptr;
  hxgl::CCamera camera_;
};

// Direct3D render states and values the pass sends.
const std::string kColourWriteRgb = "168 7";
const std::string kCullNone = "22 1";
const std::string kCullClockwise = "22 2";

TEST_F(LightPassTest, OnlyTheFirstViewClearsTheLightTargetAndEveryPushIsPopped) {
  ASSERT_TRUE(device_->BeginScene(0, {}, 1.0f, 0));
  const uint32_t depth = device_->GetTargetStackDepth();
  hxgl::S_DX9_GD_RENDER_STATE_SET before;
  device_->GetRenderStateSet(&before);
  struct Case {
    uint32_t view;
    size_t clears;  // the light target (first view only), the overlay target
  };
  for (const Case c : {Case{0, 2}, Case{1, 1}}) {
    SCOPED_TRACE(c.view);
    capture_.ClearCalls();
    manager_->DrawLights(c.view);
    EXPECT_EQ(Calls("Clear").size(), c.clears);
    EXPECT_EQ(device_->GetTargetStackDepth(), depth);
    hxgl::S_DX9_GD_RENDER_STATE_SET after;
    device_->GetRenderStateSet(&after);
    EXPECT_EQ(std::memcmp(&before, &after, sizeof(after)), 0);
  }
  device_->EndScene();
  // Outside a scene no target is pushed and nothing is cleared.
  capture_.ClearCalls();
  DeferredDrawLights(0);
  EXPECT_TRUE(Calls("Clear").empty());
}

// Every kind of light (screen, box and sphere over a region, point, spot)
// with stencil tests on: the pass still puts back every render state and
// leaves the target stack as it found it.
TEST_F(LightPassTest, WithLightsOfEveryKindTheStatesAreStillPutBack) {
  AddDirectional(0, DIRECTIONAL_REGION_SCREEN, hxgl::COMPARE_LESS_EQUAL);
  AddDirectional(0, DIRECTIONAL_REGION_BOX, hxgl::COMPARE_NOT_EQUAL);
  AddDirectional(0, DIRECTIONAL_REGION_SPHERE, hxgl::COMPARE_GREATER_EQUAL);
  hxgl::S_BOX_BOUNDS region{{-1.0f, -2.0f, -3.0f, 1.0f}, {1.0f, 2.0f, 3.0f, 1.0f}, nullptr};
  SetFrameRegionBox(&block_->directional.regionBox[0], &region);
  block_->point.count[0] = 1;
  block_->point.stencil[0][0] = LightStencil{hxgl::COMPARE_GREATER, 0x0F, 9, 1, {}};
  block_->spot.count[0] = 1;
  block_->spot.stencil[0][0] = LightStencil{hxgl::COMPARE_EQUAL, 0xFF, 2, 1, {}};
  g_lightPassAmbientKind = 1;  // the rain overlay's states too
  ASSERT_TRUE(device_->BeginScene(0, {}, 1.0f, 0));
  const uint32_t depth = device_->GetTargetStackDepth();
  hxgl::S_DX9_GD_RENDER_STATE_SET before;
  hxgl::InitRenderStateSet(&before);
  device_->GetRenderStateSet(&before);
  capture_.ClearCalls();
  manager_->DrawLights(0);
  // The lights really changed the states on the way.
  const std::vector<std::string> states = States();
  EXPECT_LT(IndexOf(states, "52 1"), states.size());
  EXPECT_LT(IndexOf(states, kCullClockwise), states.size());
  hxgl::S_DX9_GD_RENDER_STATE_SET after;
  hxgl::InitRenderStateSet(&after);
  device_->GetRenderStateSet(&after);
  EXPECT_EQ(std::memcmp(&before, &after, sizeof(after)), 0);
  EXPECT_EQ(device_->GetTargetStackDepth(), depth);
  device_->EndScene();
  SetFrameRegionBox(&block_->directional.regionBox[0], nullptr);
}

// Each light makes the light-pass shader ready: the technique of its list
// and key, and the option words of its kind.
std::vector<uint8_t> LightPassTechnique(uint32_t list, uint32_t shadow, uint32_t key) {
  std::vector<uint32_t> words(12, 0);
  words[list] = 1;
  words[kTechniqueWordShadow] = shadow;
  words[kTechniqueWordKey] = key;
  return datawriters::LhsqWords(words, 48);
}

TEST_F(LightPassTest, EachLightChoosesTheLightPassTechniqueAndOptionWords) {
  datawriters::LhsqLibrary light;
  light.groups[0] = {LightPassTechnique(1, 0, 0), LightPassTechnique(1, 1, 4), LightPassTechnique(2, 0, 6),
                     LightPassTechnique(3, 0, 8), LightPassTechnique(1, 1, 2)};
  light.variantSize = 20;
  light.variants = {datawriters::LhsqWords({0, 0, 0, 0, 0}, 20)};
  std::vector<std::vector<uint8_t>> files(kDeferredShaderCount, datawriters::BuildLhsq({}));
  files[kDeferredLightPassShader] = datawriters::BuildLhsq(light);
  const std::vector<uint8_t> file = datawriters::BuildShaderPack(files);
  ASSERT_TRUE(manager_->LoadShadersFromFile(file.data(), static_cast<uint32_t>(file.size())));
  CLightPassShader* shader = manager_->GetLightPassShader();
  ASSERT_NE(shader, nullptr);
  ASSERT_TRUE(device_->BeginScene(0, {}, 1.0f, 0));
  struct Case {
    const char* what;
    uint32_t technique;
    uint32_t kind, shadowed, intensityOn;
    int32_t qualityKey;
  };
  // A shadowed keyed screen light, then the same with the quality override
  // asking for key 2; a point light with its flag; a spot light.
  const Case cases[] = {{"screen", 1, kLightKindScreen, 1, 1, -1},
                        {"screen+quality", 4, kLightKindScreen, 1, 1, 2},
                        {"point", 2, kLightKindVolume, 0, 1, -1},
                        {"spot", 3, kLightKindVolume, 0, 0, -1}};
  static int32_t quality = -1;
  services_->lightTechniqueQualityKey = [] { return quality; };
  services_->stageShadowSwitch = [] { return true; };
  for (const Case& c : cases) {
    quality = c.qualityKey;
    for (uint32_t v = 0; v < kFrameLightViews; ++v) {
      block_->directional.count[v] = block_->point.count[v] = block_->spot.count[v] = 0;
    }
    if (c.kind == kLightKindScreen) {
      AddDirectional(0, DIRECTIONAL_REGION_SCREEN, hxgl::COMPARE_ALWAYS);
      block_->directional.key[0][0] = 4;
      block_->directional.shadow[0][0] = 1;
      block_->directional.slots[0][0].intensity = 0.6f;
    } else if (c.technique == 2) {
      block_->point.count[0] = 1;
      block_->point.key[0][0] = 6;
      block_->point.flags[0][0] = 1;
    } else {
      block_->spot.count[0] = 1;
      block_->spot.key[0][0] = 8;
    }
    manager_->DrawLights(0);
    EXPECT_EQ(shader->optionIndices[0], c.technique) << c.what;
    EXPECT_EQ(shader->OptionWord(0), c.kind) << c.what;
    EXPECT_EQ(shader->OptionWord(3), c.shadowed) << c.what;
    EXPECT_EQ(shader->OptionWord(4), c.intensityOn) << c.what;
  }
  EXPECT_FLOAT_EQ(shader->intensity, 1.0f);  // the point light's flag set 1.0; the spot kept it
  device_->EndScene();
}

// The shader's forced option record keeps the technique that is current:
// its word 2 for point lights, its word 3 for the box, sphere and spot
// lights; the full-screen light always looks its technique up.
TEST_F(LightPassTest, TheForcedOptionRecordKeepsTheCurrentTechnique) {
  datawriters::LhsqLibrary light;
  light.groups[0] = {LightPassTechnique(1, 0, 0), LightPassTechnique(2, 0, 6), LightPassTechnique(3, 0, 8),
                     LightPassTechnique(1, 0, 5), LightPassTechnique(1, 0, 9)};
  light.variantSize = 20;
  light.variants = {datawriters::LhsqWords({0, 0, 0, 0, 0}, 20)};
  std::vector<std::vector<uint8_t>> files(kDeferredShaderCount, datawriters::BuildLhsq({}));
  files[kDeferredLightPassShader] = datawriters::BuildLhsq(light);
  const std::vector<uint8_t> file = datawriters::BuildShaderPack(files);
  ASSERT_TRUE(manager_->LoadShadersFromFile(file.data(), static_cast<uint32_t>(file.size())));
  CLightPassShader* shader = manager_->GetLightPassShader();
  ASSERT_NE(shader, nullptr);
  const hxgl::S_BOX_BOUNDS region{{0.0f, 0.0f, 0.0f, 1.0f}, {2.0f, 2.0f, 2.0f, 1.0f}, nullptr};
  SetFrameRegionBox(&block_->directional.regionBox[0], &region);
  struct Case {
    const char* what;
    uint32_t forcedWord;  // the record's word set to 1 (0: none)
    int32_t lightKind;    // a directional region kind, or -1 point, -2 spot
    uint32_t technique;   // selected after the screen light (key 0) and this light
  };
  const Case cases[] = {
      {"point, free", 0, -1, 1},        {"point, word 2", 2, -1, 0},   {"point, word 3", 3, -1, 1},
      {"spot, free", 0, -2, 2},         {"spot, word 3", 3, -2, 0},    {"spot, word 2", 2, -2, 2},
      {"box, word 3", 3, DIRECTIONAL_REGION_BOX, 0},                   {"box, free", 0, DIRECTIONAL_REGION_BOX, 3},
      {"sphere, word 3", 3, DIRECTIONAL_REGION_SPHERE, 0},             {"screen, word 3", 3, DIRECTIONAL_REGION_SCREEN, 4},
  };
  ASSERT_TRUE(device_->BeginScene(0, {}, 1.0f, 0));
  for (const Case& c : cases) {
    block_->directional.count[0] = block_->point.count[0] = block_->spot.count[0] = 0;
    // The screen light first makes technique 0 the current one.
    AddDirectional(0, DIRECTIONAL_REGION_SCREEN, hxgl::COMPARE_ALWAYS);
    block_->directional.key[0][0] = 0;
    block_->directional.shadow[0][0] = 0;
    if (c.lightKind == -1) {
      block_->point.count[0] = 1;
      block_->point.key[0][0] = 6;
    } else if (c.lightKind == -2) {
      block_->spot.count[0] = 1;
      block_->spot.key[0][0] = 8;
    } else {
      AddDirectional(0, c.lightKind, hxgl::COMPARE_ALWAYS);
      block_->directional.key[0][1] = c.lightKind == DIRECTIONAL_REGION_SCREEN ? 9 : 5;
      block_->directional.shadow[0][1] = 0;
    }
    for (uint32_t& word : shader->group2) word = 0;
    if (c.forcedWord != 0) shader->group2[c.forcedWord] = 1;
    manager_->DrawLights(0);
    EXPECT_EQ(shader->optionIndices[0], c.technique) << c.what;
  }
  device_->EndScene();
  SetFrameRegionBox(&block_->directional.regionBox[0], nullptr);
}

// A spot light as the light manager adds it reaches the spot technique of
// its key, not whatever technique the light before it left selected.
TEST_F(LightPassTest, AnAddedSpotLightDrawsWithTheSpotTechniqueOfItsKey) {
  datawriters::LhsqLibrary light;
  light.groups[0] = {LightPassTechnique(1, 0, 0), LightPassTechnique(3, 0, 7), LightPassTechnique(3, 0, 0)};
  light.variantSize = 20;
  light.variants = {datawriters::LhsqWords({0, 0, 0, 0, 0}, 20)};
  std::vector<std::vector<uint8_t>> files(kDeferredShaderCount, datawriters::BuildLhsq({}));
  files[kDeferredLightPassShader] = datawriters::BuildLhsq(light);
  const std::vector<uint8_t> file = datawriters::BuildShaderPack(files);
  ASSERT_TRUE(manager_->LoadShadersFromFile(file.data(), static_cast<uint32_t>(file.size())));
  CLightPassShader* shader = manager_->GetLightPassShader();
  ASSERT_NE(shader, nullptr);

  auto lights = std::make_unique<LightManager>();
  const float position[4] = {0, 0, 0, 1}, direction[4] = {0, -1, 0, 0}, white[4] = {1, 1, 1, 1};
  ASSERT_LT(lights->AddSpotLight(position, direction, white, 50.0f, 1.0f, 0.0f, 1.0f, 0.5f), kFrameSpotLights);
  lights->CollectSpotLights(0);
  ASSERT_EQ(lights->state.out.spot.count[0], 1u);
  block_->spot = lights->state.out.spot;
  // The screen light before it selects the directional technique.
  AddDirectional(0, DIRECTIONAL_REGION_SCREEN, hxgl::COMPARE_ALWAYS);
  block_->directional.key[0][0] = 0;
  ASSERT_TRUE(device_->BeginScene(0, {}, 1.0f, 0));
  manager_->DrawLights(0);
  device_->EndScene();
  EXPECT_EQ(shader->optionIndices[0], 2u);
}

// A full target stack refuses the light and overlay pushes: the pass pays
// the pops the device owes for them, so the caller's next pop still takes
// off a target it pushed itself.
TEST_F(LightPassTest, AFullTargetStackLeavesTheCallersPopsBalanced) {
  block_->point.count[0] = 1;
  block_->point.stencil[0][0] = LightStencil{hxgl::COMPARE_GREATER, 0x0F, 9, 1, {}};
  ASSERT_TRUE(device_->BeginScene(0, {}, 1.0f, 0));
  uint32_t pushed = 0;
  while (pushed < 100000 && device_->PushRenderTargets(nullptr, nullptr, 0, false)) ++pushed;
  ASSERT_GT(pushed, 0u);
  device_->PopRenderTargets();  // the pop owed to the refused push
  const uint32_t full = device_->GetTargetStackDepth();
  hxgl::S_DX9_GD_RENDER_STATE_SET before;
  hxgl::InitRenderStateSet(&before);
  device_->GetRenderStateSet(&before);
  capture_.ClearCalls();
  manager_->DrawLights(0);
  EXPECT_TRUE(Calls("Clear").empty());
  EXPECT_EQ(device_->GetTargetStackDepth(), full);
  hxgl::S_DX9_GD_RENDER_STATE_SET after;
  hxgl::InitRenderStateSet(&after);
  device_->GetRenderStateSet(&after);
  EXPECT_EQ(std::memcmp(&before, &after, sizeof(after)), 0);
  // The next pop removes one of this test's own targets.
  device_->PopRenderTargets();
  EXPECT_EQ(device_->GetTargetStackDepth(), full - 1);
  for (uint32_t i = 1; i < pushed; ++i) device_->PopRenderTargets();
  device_->EndScene();
}

TEST_F(LightPassTest, OnlyTheFirstDirectionalLightWritesAlphaAndRegionLightsNeedARegion) {
  // Screen, box and sphere lights, told apart by their stencil functions
  // (Direct3D value = code + 1, state 56).
  AddDirectional(0, DIRECTIONAL_REGION_SCREEN, hxgl::COMPARE_LESS_EQUAL);
  AddDirectional(0, DIRECTIONAL_REGION_BOX, hxgl::COMPARE_NOT_EQUAL);
  AddDirectional(0, DIRECTIONAL_REGION_SPHERE, hxgl::COMPARE_GREATER_EQUAL);
  ASSERT_TRUE(device_->BeginScene(0, {}, 1.0f, 0));
  capture_.ClearCalls();
  manager_->DrawLights(0);
  std::vector<std::string> states = States();
  const size_t first = IndexOf(states, "56 4");
  const size_t second = IndexOf(states, "56 6");
  const size_t third = IndexOf(states, "56 7");
  const size_t rgb = IndexOf(states, kColourWriteRgb);
  ASSERT_LT(third, states.size());
  EXPECT_LT(first, rgb);
  EXPECT_LT(rgb, second);
  EXPECT_LT(second, third);
  // Without a region box the box and sphere lights set their stencil
  // test but get no volume (no volume states).
  EXPECT_EQ(IndexOf(states, kCullClockwise), states.size());

  // With a region both get their volume states (the volume itself is not
  // drawn until the render context exists).
  hxgl::S_BOX_BOUNDS region{{-1.0f, -2.0f, -3.0f, 1.0f}, {1.0f, 2.0f, 3.0f, 1.0f}, nullptr};
  SetFrameRegionBox(&block_->directional.regionBox[0], &region);
  capture_.ClearCalls();
  manager_->DrawLights(0);
  states = States();
  EXPECT_LT(IndexOf(states, kCullClockwise), states.size());
  device_->EndScene();
  SetFrameRegionBox(&block_->directional.regionBox[0], nullptr);
}

TEST_F(LightPassTest, PointAndSpotLightsSetTheirStencilsAndDisabledStencilsWriteEverything) {
  block_->point.count[1] = 1;
  block_->point.stencil[1][0] = LightStencil{hxgl::COMPARE_GREATER, 0x0F, 9, 1, {}};
  block_->spot.count[1] = 1;
  block_->spot.stencil[1][0] = LightStencil{hxgl::COMPARE_EQUAL, 0xFF, 2, 0, {}};
  ASSERT_TRUE(device_->BeginScene(0, {}, 1.0f, 0));
  capture_.ClearCalls();
  manager_->DrawLights(1);
  const std::vector<std::string> states = States();
  // The point light: test on, write mask 0, greater (5), reference 9,
  // mask 15; the spot light's disabled record: test off, write mask 255.
  const size_t pointOn = IndexOf(states, "52 1");
  const size_t writeNone = IndexOf(states, "59 0");
  ASSERT_LT(pointOn, states.size());
  EXPECT_LT(pointOn, writeNone);
  EXPECT_LT(IndexOf(states, "56 5"), states.size());
  EXPECT_LT(IndexOf(states, "57 9"), states.size());
  EXPECT_LT(IndexOf(states, "58 15"), states.size());
  EXPECT_LT(writeNone, IndexOf(states, "52 0"));
  EXPECT_LT(writeNone, IndexOf(states, "59 255"));
  // Both get their volume states (no volume is drawn yet).
  EXPECT_LT(IndexOf(states, kCullClockwise), states.size());
  device_->EndScene();
}

TEST_F(LightPassTest, RainyAmbientKindsSetUpTheOverlayDrawOthersOnlyClearIt) {
  ASSERT_TRUE(device_->BeginScene(0, {}, 1.0f, 0));
  struct Case {
    int32_t kind;
    bool rain;
  };
  for (const Case c : {Case{1, true}, Case{2, true}, Case{20, true}, Case{0, false}, Case{3, false},
                       Case{-1, false}}) {
    SCOPED_TRACE(c.kind);
    g_lightPassAmbientKind = c.kind;
    device_->SetCullMode(3);
    capture_.ClearCalls();
    manager_->DrawLights(1);  // no light-target clear: the overlay's alone
    EXPECT_EQ(Calls("Clear").size(), 1u);
    const std::vector<std::string> states = States();
    EXPECT_EQ(IndexOf(states, kCullNone) < states.size(), c.rain);
  }
  // Game-mode flag 0x1000: no overlay at all.
  GameModeState* mode = GetGameModeState();
  const uint32_t savedFlags = mode->flagsA.load();
  mode->flagsA.store(savedFlags | kGameModeFlagNoOverlay);
  capture_.ClearCalls();
  manager_->DrawLights(1);
  EXPECT_TRUE(Calls("Clear").empty());
  mode->flagsA.store(savedFlags);
  device_->EndScene();
}

// What each draw through the render context handed to the light-pass
// shader: the scene's shadow object when the context was attached, and at
// the detach (after the figure's draw) the shader's projection and world x
// view and the state manager's first bone row.
class LightDrawRecorder final : public hxgl::ISceneListener {
 public:
  struct Draw {
    const hxgl::ISceneShadowObject* shadow = nullptr;
    float projection[16] = {};
    float worldView[16] = {};
    float worldRows[12] = {};
  };
  explicit LightDrawRecorder(const CLightPassShader* shader) : shader_(shader) {}
  void OnSceneAttach(hxgl::CScene* scene) override {
    draws.emplace_back();
    draws.back().shadow = scene->lightState.shadow;
  }
  void OnSceneDetach(hxgl::CScene*) override {
    if (draws.empty()) return;
    Draw& d = draws.back();
    std::memcpy(d.projection, shader_->projection, sizeof d.projection);
    std::memcpy(d.worldView, shader_->worldView, sizeof d.worldView);
    if (hxgl::CShaderStateManager* m = hxgl::CShaderStateManager::Current()) {
      std::memcpy(d.worldRows, m->BoneRows(), sizeof d.worldRows);
    }
  }
  void Release() override {}
  std::vector<Draw> draws;

 private:
  const CLightPassShader* shader_;
};

// The volume's world matrix reached the shader: world x the block camera's
// (rolled) view, the camera's projection, the world in the first bone row
// as the palette's three rows.
void ExpectVolumeHandedOver(const LightDrawRecorder::Draw& d, const hxgl::S_MATRIX44& world,
                            const hxgl::S_CAMERA& camera) {
  hxgl::S_MATRIX44 worldView;
  hxgl::MatrixProduct(&worldView, &world, &camera.view);
  for (int r = 0; r < 4; ++r) {
    for (int c = 0; c < 4; ++c) {
      EXPECT_NEAR(d.worldView[4 * r + c], worldView.m[r][c], 1e-3f) << "world x view " << r << c;
      EXPECT_NEAR(d.projection[4 * r + c], camera.projection.m[r][c], 1e-5f) << "projection " << r << c;
    }
  }
  for (int r = 0; r < 3; ++r) {
    for (int c = 0; c < 4; ++c) EXPECT_EQ(d.worldRows[4 * r + c], world.m[c][r]) << "world row " << r << c;
  }
}

// With the render manager's render context every light is drawn once with
// its figure, its light in the context's record in view space, the block's
// shadow map in the context's shadow slot; the context is detached after
// each; a rainy view also draws the overlay's plane. Without a render
// manager nothing is drawn, and the pass is otherwise the same.
TEST_F(LightPassTest, EveryLightIsDrawnThroughTheRenderContextInViewSpace) {
  datawriters::LhsqLibrary light;
  light.groups[0] = {LightPassTechnique(1, 0, 0), LightPassTechnique(1, 1, 0), LightPassTechnique(2, 0, 0),
                     LightPassTechnique(3, 0, 0)};
  light.variantSize = 20;
  light.variants = {datawriters::LhsqWords({0, 0, 0, 0, 0}, 20)};
  std::vector<std::vector<uint8_t>> files(kDeferredShaderCount, datawriters::BuildLhsq({}));
  files[kDeferredLightPassShader] = datawriters::BuildLhsq(light);
  const std::vector<uint8_t> file = datawriters::BuildShaderPack(files);
  ASSERT_TRUE(manager_->LoadShadersFromFile(file.data(), static_cast<uint32_t>(file.size())));
  RenderMgr* renderMgr = CreateRenderMgr();
  ASSERT_NE(renderMgr, nullptr);
  CreatePassResources(renderMgr, 0);
  ASSERT_NE(renderMgr->scene, nullptr);
  hxgl::CSceneContext* record = renderMgr->sceneContext;
  ASSERT_NE(record, nullptr);
  // The renderer's light record is the render manager's, as the shell has it.
  ScopedServices<&GetLightServices, &InstallLightServices> lightServices;
  lightServices->rendererLightContext = [] {
    RenderMgr* m = GetRenderMgr();
    return m != nullptr ? m->sceneContext : nullptr;
  };

  AddDirectional(0, DIRECTIONAL_REGION_SCREEN, hxgl::COMPARE_ALWAYS);
  block_->directional.shadow[0][0] = 1;
  block_->directional.lights[0][0] = DirectionalLight{{0.0f, 0.0f, -1.0f, 0.0f}, {1.0f, 1.0f, 1.0f, 1.0f}};
  const float ambient[4] = {0.25f, 0.5f, 0.75f, 1.0f};
  std::memcpy(block_->ambient[0], ambient, sizeof ambient);
  block_->point.count[0] = 1;
  float* point = block_->point.constants[0][0];
  point[0] = 10.0f, point[1] = 20.0f, point[2] = 30.0f, point[3] = 1.0f;
  point[kPointLightSquaredReach] = 400.0f;
  block_->spot.count[0] = 1;
  float* spot = block_->spot.constants[0][0];
  spot[0] = -5.0f, spot[1] = 0.0f, spot[2] = 50.0f, spot[3] = 1.0f;
  spot[kSpotLightDirection + 0] = 1.0f, spot[kSpotLightDirection + 1] = 0.0f, spot[kSpotLightDirection + 2] = 0.0f;
  spot[kSpotLightSquaredReach] = 900.0f;
  spot[kSpotLightConeAngle] = 0.5f;
  hxgl::CDX9Texture* shadowMap = device_->CreateTexture(32, 32, 1);
  ASSERT_NE(shadowMap, nullptr);
  block_->shadowTexture = shadowMap;

  const auto draws = [this] { return Calls("DrawPrimitive").size() + Calls("DrawIndexedPrimitive").size(); };
  ASSERT_NE(manager_->GetLightPassShader(), nullptr);
  LightDrawRecorder recorder(manager_->GetLightPassShader());
  renderMgr->scene->listener = &recorder;
  ASSERT_TRUE(device_->BeginScene(0, {}, 1.0f, 0));
  capture_.ClearCalls();
  manager_->DrawLights(0);
  EXPECT_EQ(draws(), 3u);  // screen plane, point sphere, spot cone
  EXPECT_EQ(renderMgr->scene->attached, nullptr);
  EXPECT_EQ(renderMgr->scene->lightState.shadow, nullptr);
  EXPECT_EQ(renderMgr->shadowSlot.Texture(), shadowMap);
  // Each draw had the slot as the scene's shadow object; the volumes
  // handed their world matrices over through the block camera.
  const hxgl::S_CAMERA& blockCamera = queue_->GetCamera(queue_->GetReadIndex(), 0).params;
  ASSERT_EQ(recorder.draws.size(), 3u);
  for (const LightDrawRecorder::Draw& d : recorder.draws) EXPECT_EQ(d.shadow, &renderMgr->shadowSlot);
  {
    SCOPED_TRACE("point");
    ExpectVolumeHandedOver(recorder.draws[1], MakePointLightVolume(point, 0, 0).world, blockCamera);
  }
  {
    SCOPED_TRACE("spot");
    ExpectVolumeHandedOver(recorder.draws[2], MakeSpotLightVolume(spot, 0).world, blockCamera);
  }
  renderMgr->scene->listener = nullptr;

  // The point and spot entries as their draws left them, in view space
  // (the view's light set afterwards rewrites only the directional part).
  const hxgl::S_MATRIX44& view = queue_->GetCamera(queue_->GetReadIndex(), 0).params.view;
  const auto expectViewSpace = [&view](const float* got, const float* world, bool position) {
    const hxgl::S_VECTOR4 in{world[0], world[1], world[2], world[3]};
    hxgl::S_VECTOR4 want;
    if (position) {
      hxgl::Vec3TransformCoord(&want, &view, &in);
    } else {
      hxgl::Vec3TransformNormal(&want, &view, &in);
    }
    EXPECT_NEAR(got[0], want.x, 1e-3f);
    EXPECT_NEAR(got[1], want.y, 1e-3f);
    EXPECT_NEAR(got[2], want.z, 1e-3f);
    EXPECT_EQ(got[3], world[3]);
  };
  expectViewSpace(record->Lights(1), point, true);
  EXPECT_EQ(record->Lights(1)[kPointLightSquaredReach], 400.0f);
  expectViewSpace(record->Lights(2), spot, true);
  expectViewSpace(record->Lights(2) + kSpotLightDirection, spot + kSpotLightDirection, false);
  // The rolled view turns the direction off the world x axis, and not as
  // the unrolled look-at matrix would.
  const float* turned = record->Lights(2) + kSpotLightDirection;
  EXPECT_GT(std::fabs(turned[1]), 0.1f);
  const hxgl::S_VECTOR4 axis{1.0f, 0.0f, 0.0f, 0.0f};
  hxgl::S_VECTOR4 unrolled;
  hxgl::Vec3TransformNormal(&unrolled, &queue_->GetCamera(queue_->GetReadIndex(), 0).params.lookAt, &axis);
  EXPECT_GT(std::fabs(turned[0] - unrolled.x) + std::fabs(turned[1] - unrolled.y), 0.1f);
  // The view's light set, bound after the lights, leaves the directional
  // set and the ambient.
  EXPECT_EQ(hxgl::SceneLightCount(record->useWord, 0), 1u);
  EXPECT_EQ(record->Ambient()[2], 0.75f);

  // A rainy view adds the overlay's plane.
  g_lightPassAmbientKind = 2;
  capture_.ClearCalls();
  manager_->DrawLights(0);
  EXPECT_EQ(draws(), 4u);
  g_lightPassAmbientKind = -1;

  // No render context: the lights are passed over.
  DestroyRenderMgr();
  capture_.ClearCalls();
  manager_->DrawLights(0);
  EXPECT_EQ(draws(), 0u);
  device_->EndScene();
  block_->shadowTexture = nullptr;
  shadowMap->Release();
}

// A shadowed full-screen light brings the view's ambient colour into the
// record while it is drawn; an unshadowed one leaves the ambient out.
TEST_F(LightPassTest, OnlyAShadowedScreenLightCarriesTheAmbientIntoItsDraw) {
  datawriters::LhsqLibrary light;
  light.groups[0] = {LightPassTechnique(1, 0, 0), LightPassTechnique(1, 1, 0)};
  light.variantSize = 20;
  light.variants = {datawriters::LhsqWords({0, 0, 0, 0, 0}, 20)};
  std::vector<std::vector<uint8_t>> files(kDeferredShaderCount, datawriters::BuildLhsq({}));
  files[kDeferredLightPassShader] = datawriters::BuildLhsq(light);
  const std::vector<uint8_t> file = datawriters::BuildShaderPack(files);
  ASSERT_TRUE(manager_->LoadShadersFromFile(file.data(), static_cast<uint32_t>(file.size())));
  RenderMgr* renderMgr = CreateRenderMgr();
  ASSERT_NE(renderMgr, nullptr);
  CreatePassResources(renderMgr, 0);
  hxgl::CSceneContext* record = renderMgr->sceneContext;
  ASSERT_NE(record, nullptr);
  const float ambient[4] = {0.1f, 0.2f, 0.3f, 1.0f};
  std::memcpy(block_->ambient[1], ambient, sizeof ambient);
  const DirectionalLight sun{{0.0f, -1.0f, 0.0f, 0.0f}, {1.0f, 0.9f, 0.8f, 1.0f}};
  for (const bool shadowed : {false, true}) {
    SCOPED_TRACE(shadowed);
    record->useWord = 0;
    std::memset(record->Ambient(), 0, 4 * sizeof(float));
    ASSERT_TRUE(device_->BeginScene(0, {}, 1.0f, 0));
    EXPECT_TRUE(DrawScreenLight(manager_, 1, sun, 0, shadowed, 1.0f));
    device_->EndScene();
    EXPECT_EQ(hxgl::SceneLightCount(record->useWord, 0), 1u);
    EXPECT_EQ((record->useWord & hxgl::kSceneAmbientBit) != 0, shadowed);
    EXPECT_EQ(record->Ambient()[1], shadowed ? 0.2f : 0.0f);
    // The direction turned into view space by the block camera's rolled
    // view, the colour as it was.
    const hxgl::S_VECTOR4 down{sun.direction[0], sun.direction[1], sun.direction[2], 0.0f};
    hxgl::S_VECTOR4 turned;
    hxgl::Vec3TransformNormal(&turned, &queue_->GetCamera(queue_->GetReadIndex(), 1).params.view, &down);
    EXPECT_NEAR(record->Lights(0)[0], turned.x, 1e-5f);
    EXPECT_NEAR(record->Lights(0)[1], turned.y, 1e-5f);
    EXPECT_NEAR(record->Lights(0)[2], turned.z, 1e-5f);
    EXPECT_GT(std::fabs(turned.x), 0.1f);  // off the world axis
    EXPECT_EQ(record->Lights(0)[5], 0.9f);
  }
}

TEST(LightVolumes, EachKindCoversItsLightsReach) {
  // A point light with squared reach 0 still gets the 30-unit margin.
  float point[kPointLightFloats] = {5.0f, 6.0f, 7.0f, 1.0f};
  for (const auto& [reach2, radius] : {std::pair{0.0f, 30.0f}, std::pair{100.0f, 40.0f}, std::pair{-4.0f, 30.0f}}) {
    point[kPointLightSquaredReach] = reach2;
    const LightVolume v = MakePointLightVolume(point, 7, 0);
    EXPECT_EQ(v.figure, LIGHT_FIGURE_SPHERE);
    EXPECT_FLOAT_EQ(v.world.m[0][0], radius);
    EXPECT_FLOAT_EQ(v.world.m[1][1], radius);
    EXPECT_FLOAT_EQ(v.world.m[3][2], 7.0f);
    EXPECT_FALSE(v.setIntensity);
    EXPECT_EQ(v.techniqueList, kTechniqueListPoint);
  }
  const LightVolume flagged = MakePointLightVolume(point, 7, 1);
  EXPECT_TRUE(flagged.setIntensity);
  EXPECT_EQ(flagged.intensityOn, 1u);
  EXPECT_FLOAT_EQ(flagged.intensity, 1.0f);

  // Region lights: none without a region; the sphere around the box.
  LightVolume v;
  EXPECT_FALSE(MakeBoxLightVolume(nullptr, 0, 1.0f, &v));
  EXPECT_FALSE(MakeSphereLightVolume(nullptr, 0, 1.0f, &v));
  hxgl::S_BOX_BOUNDS region{{0.0f, 0.0f, 0.0f, 1.0f}, {2.0f, 4.0f, 4.0f, 1.0f}, nullptr};
  ASSERT_TRUE(MakeSphereLightVolume(&region, 3, 0.4f, &v));
  EXPECT_FLOAT_EQ(v.world.m[0][0], 3.0f);  // half of sqrt(4 + 16 + 16)
  EXPECT_FLOAT_EQ(v.world.m[3][0], 1.0f);
  EXPECT_FLOAT_EQ(v.world.m[3][1], 2.0f);
  EXPECT_FLOAT_EQ(v.intensity, 0.4f);
  ASSERT_TRUE(MakeBoxLightVolume(&region, 3, 0.4f, &v));
  EXPECT_EQ(v.figure, LIGHT_FIGURE_BOX);
  EXPECT_FLOAT_EQ(v.world.m[3][2], 2.0f);

  // The full-screen light is shadowed only with the stage's switch on.
  EXPECT_EQ(MakeScreenLightVolume(1, true, true, 1.0f).shadowed, 1u);
  EXPECT_EQ(MakeScreenLightVolume(1, true, false, 1.0f).shadowed, 0u);
  EXPECT_EQ(MakeScreenLightVolume(1, false, true, 1.0f).lightKind, kLightKindScreen);
}

TEST(LightVolumes, TheSpotConeOpensAlongTheLightsDirection) {
  struct Case {
    float direction[3];
  };
  for (const Case c : {Case{{0.0f, -1.0f, 0.0f}}, Case{{0.0f, 1.0f, 0.0f}}, Case{{1.0f, 0.0f, 0.0f}},
                       Case{{0.0f, -3.0f, 4.0f}}}) {
    float spot[kSpotLightFloats] = {1.0f, 2.0f, 3.0f, 1.0f};
    spot[kSpotLightDirection + 0] = c.direction[0];
    spot[kSpotLightDirection + 1] = c.direction[1];
    spot[kSpotLightDirection + 2] = c.direction[2];
    spot[kSpotLightSquaredReach] = 100.0f;                  // L = 10
    spot[kSpotLightConeAngle] = 2.0f * std::atan(0.5f);     // R = 5
    const LightVolume v = MakeSpotLightVolume(spot, 4);
    EXPECT_EQ(v.figure, LIGHT_FIGURE_CONE);
    const float n = std::sqrt(c.direction[0] * c.direction[0] + c.direction[1] * c.direction[1] +
                              c.direction[2] * c.direction[2]);
    // The cone's axis (0, -1, 0) ends at L along the direction.
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(-v.world.m[1][k], 10.0f * c.direction[k] / n, 1e-4f) << k;
    // The base axes are R long and square to the axis.
    for (int row : {0, 2}) {
      const float* r = v.world.m[row];
      EXPECT_NEAR(std::sqrt(r[0] * r[0] + r[1] * r[1] + r[2] * r[2]), 5.0f, 1e-4f);
      EXPECT_NEAR(r[0] * v.world.m[1][0] + r[1] * v.world.m[1][1] + r[2] * v.world.m[1][2], 0.0f, 1e-3f);
    }
    EXPECT_FLOAT_EQ(v.world.m[3][0], 1.0f);
    EXPECT_FLOAT_EQ(v.world.m[3][2], 3.0f);
  }
}

// The queue's ReleaseAll puts every block's lights back to the defaults
// (two directional lights per view, three registered slots, no point or
// spot lights, the light templates, the default ambient).
TEST_F(LightPassTest, ReleasingTheQueueResetsEveryBlocksLights) {
  EXPECT_EQ(GetFrameLightBlock(4), GetFrameLightBlock(1));  // block index mod 3
  hxgl::S_BOX_BOUNDS region{{-1.0f, -2.0f, -3.0f, 1.0f}, {1.0f, 2.0f, 3.0f, 1.0f}, nullptr};
  for (uint32_t b = 0; b < kRenderQueueBlocks; ++b) {
    FrameLightBlock* dirty = GetFrameLightBlock(b);
    dirty->directional.count[1] = 5;
    dirty->directional.slots[1][1].intensity = 9.0f;
    SetFrameRegionBox(&dirty->directional.regionBox[0], &region);
    dirty->point.count[0] = 3;
    dirty->point.constants[1][255][kPointLightSquaredReach] = 1.0f;
    dirty->spot.count[1] = 2;
    dirty->spot.constants[0][0][20] = 7.0f;
    dirty->ambient[1][1] = 0.0f;
  }
  queue_->ReleaseAll();
  for (uint32_t b = 0; b < kRenderQueueBlocks; ++b) {
    SCOPED_TRACE(b);
    const FrameLightBlock* block = GetFrameLightBlock(b);
    for (uint32_t v = 0; v < kFrameLightViews; ++v) {
      EXPECT_EQ(block->directional.count[v], 2u);
      EXPECT_EQ(block->directional.slotsUsed[v], 3u);
      EXPECT_FLOAT_EQ(block->directional.slots[v][1].intensity, 0.4f);
      EXPECT_EQ(block->directional.slots[v][2].kind, DIRECTIONAL_REGION_SPHERE);
      EXPECT_EQ(block->directional.regionBox[v].present, 0);
      EXPECT_EQ(block->point.count[v], 0u);
      EXPECT_FLOAT_EQ(block->point.constants[v][255][kPointLightSquaredReach], 2500.0f);
      EXPECT_EQ(block->spot.count[v], 0u);
      EXPECT_FLOAT_EQ(block->spot.constants[v][0][20], 0.1f);
      EXPECT_FLOAT_EQ(block->ambient[v][1], 0.47f);
    }
  }
}

// The region box is the block's own copy, its orientation included: the
// record it came from may be gone before the block is drawn.
TEST(FrameLightSets, TheRegionBoxIsCopiedWithItsOrientation) {
  hxgl::S_MATRIX44 orientation{};
  orientation.m[0][1] = 1.0f;
  orientation.m[3][3] = 1.0f;
  hxgl::S_BOX_BOUNDS source{{-1.0f, -2.0f, -3.0f, 1.0f}, {1.0f, 2.0f, 3.0f, 1.0f}, &orientation};
  FrameRegionBox copy{};
  hxgl::S_BOX_BOUNDS out{};
  EXPECT_FALSE(GetFrameRegionBox(copy, &out));
  SetFrameRegionBox(&copy, &source);
  source.min.x = 50.0f;
  orientation.m[0][1] = 0.0f;
  ASSERT_TRUE(GetFrameRegionBox(copy, &out));
  EXPECT_FLOAT_EQ(out.min.x, -1.0f);
  EXPECT_FLOAT_EQ(out.max.z, 3.0f);
  ASSERT_EQ(out.orientation, &copy.orientation);
  EXPECT_FLOAT_EQ(out.orientation->m[0][1], 1.0f);
  // Axis-aligned: no orientation; null: no region.
  source.orientation = nullptr;
  SetFrameRegionBox(&copy, &source);
  ASSERT_TRUE(GetFrameRegionBox(copy, &out));
  EXPECT_EQ(out.orientation, nullptr);
  SetFrameRegionBox(&copy, nullptr);
  EXPECT_FALSE(GetFrameRegionBox(copy, &out));
}

}  // namespace
