// Drawing a blend-map terrain: the strip-range table, the draw calls of the
// base, secondary and overlay passes on the recording device, the patch
// constants, the sampler bindings by technique kind, the depth bias and
// the device states restored after a draw.

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "engine/gfx/dx9_render_state_set.h"
#include "engine/gfx/shader_state_manager.h"
#include "engine/scene/terrain/terrain_display_list.h"
#include "tests/engine/scene/terrain/terrain_test_support.h"

namespace hxgl::test {
namespace {

TEST(TerrainStripRangeTest, RangesByPassFlagsAndClass) {
  S_TERRAIN_PATCH p{};
  p.firstStrip = 10;
  p.stripCount = 6;
  p.markA = 1;
  p.markB = 3;
  p.markC = 4;
  struct Case {
    int32_t pass;
    uint8_t flags;
    int32_t k;
    uint32_t first, end;
  } cases[] = {
      {0, 2, 0, 11, 14}, {0, 2, 3, 11, 14}, {0, 4, 1, 14, 16}, {0, 6, 1, 11, 13}, {0, 6, 2, 13, 14},
      {0, 6, 3, 14, 16}, {0, 6, 0, 0, 0},   {0, 0, 2, 0, 0},   {0, 1, 2, 0, 0},   {1, 1, 0, 0, 0},
      {1, 0, 0, 0, 0},   {2, 0, 0, 10, 11}, {2, 6, 3, 10, 11},
  };
  for (const Case& c : cases) {
    p.flags = c.flags;
    const S_TERRAIN_STRIP_RANGE r = TerrainStripRange(p, c.pass, c.k);
    EXPECT_EQ(r.end > r.first ? r.first : 0u, c.first) << c.pass << " " << int(c.flags) << " " << c.k;
    EXPECT_EQ(r.end > r.first ? r.end : 0u, c.end) << c.pass << " " << int(c.flags) << " " << c.k;
  }
  // The overlay's range runs to mark A: A = 3 draws strips 1 and 2.
  p.flags = 1;
  p.markA = 3;
  const S_TERRAIN_STRIP_RANGE overlay = TerrainStripRange(p, 1, 0);
  EXPECT_EQ(overlay.first, 11u);
  EXPECT_EQ(overlay.end, 13u);
}

// One patch of six strips, strip s starting at index 2 s; a list holding
// the root with distances chosen for a morph class.
class TerrainDrawTest : public TerrainTest {
 protected:
  void SetUp() override {
    TerrainTest::SetUp();
    datawriters::TerrainFile file = datawriters::QuadtreeTerrain(0, 8.0f, true);
    file.strips.assign(6, datawriters::TerrainStrip{});
    for (uint32_t s = 0; s < 6; ++s) file.strips[s].startIndex = 2 * s;
    file.strips[0].layerCount = 0;
    file.patches[0].stripCount = 6;
    file.patches[0].markA = 1;
    file.patches[0].markB = 3;
    file.patches[0].markC = 4;
    file.indexData.assign(48, 0);
    file.layers[0].flags = 0x5;
    file.layers[0].vector[2] = 7.0f;
    file.materials[0].heightScale = 2.0f;
    file.materials[0].heightOffset = 3.0f;
    file.materials[0].vector1[0] = 8.0f;
    file.materials[0].vector2[0] = 4.0f;
    terrain = Load(file);
    ASSERT_NE(terrain, nullptr);
    shader = MakeTerrainShader({0x10000000, 0x3000});
    ASSERT_NE(shader, nullptr);
    ASSERT_TRUE(terrain->SetShader(shader));
    list = CTerrainDisplayList::Create(&allocator, 4);
    ASSERT_NE(list, nullptr);
    list->count = 1;
    list->rootRange = 8.0f;  // level 0: size 16, half 8
    list->morphStart = 0.5f;
    list->world = {{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}};
    SetClass(2);
    ASSERT_TRUE(device_->BeginScene(0, {}, 1.0f, 0));
    capture_.ClearCalls();
  }
  void TearDown() override {
    device_->EndScene();
    device_->ReleaseBoundObjects();
    if (list != nullptr) list->Release();
    if (terrain != nullptr) terrain->Release();
    TerrainTest::TearDown();
  }
  void SetClass(int32_t k) {
    const float nearDistance = k == 3 ? 20.0f : 0.0f;
    const float farDistance = k == 1 ? 5.0f : 30.0f;
    list->entries[0] = {terrain->Root(), terrain->patches, nearDistance, farDistance};
  }
  // Float i of the shader's own entry k.
  float Param(int32_t k, int32_t i) const { return test::BlockFloatAt(shader->ownBlock, k, i); }
  // The start index of every draw call since the last ClearCalls.
  std::vector<uint32_t> DrawnStarts() {
    std::vector<uint32_t> starts;
    for (const std::string& line : Calls("DrawIndexedPrimitive")) {
      std::istringstream words(line);
      std::string name;
      uint32_t type, base, minIndex, vertices, start;
      words >> name >> type >> base >> minIndex >> vertices >> start;
      starts.push_back(start);
    }
    return starts;
  }

  CBlendMapTerrain* terrain = nullptr;
  CBlendMapTerrainShader* shader = nullptr;
  CTerrainDisplayList* list = nullptr;
};

TEST_F(TerrainDrawTest, TheBasePassDrawsTheClassesRange) {
  struct Case {
    uint8_t flags;
    int32_t k;
    std::vector<uint32_t> starts;
  } cases[] = {{6, 1, {2, 4}}, {6, 2, {6}}, {6, 3, {8, 10}}, {2, 3, {2, 4, 6}}, {0, 2, {}}};
  for (const Case& c : cases) {
    terrain->patches[0].flags = c.flags;
    SetClass(c.k);
    capture_.ClearCalls();
    terrain->Draw(device_, list, nullptr, nullptr);
    EXPECT_EQ(DrawnStarts(), c.starts) << int(c.flags) << " " << c.k;
  }
  // The patch constants of the last drawn patch: scales, material vectors,
  // the layer's vector; a "7110" library keeps the height out of the
  // world matrix.
  terrain->patches[0].flags = 2;
  terrain->Draw(device_, list, nullptr, nullptr);
  EXPECT_EQ(Param(0, 1), 2.0f);
  EXPECT_EQ(Param(0, 3), 3.0f);
  EXPECT_EQ(Param(4, 0), 4.0f);
  EXPECT_EQ(Param(8, 0), 8.0f);
  EXPECT_EQ(Param(6, 2), 7.0f);
  // The layer's pair (1, 0) as pair 0, the others cleared: entry 2 takes
  // (0a, 0b, 1b, 1a).
  EXPECT_EQ(Param(2, 0), 1.0f);
  EXPECT_EQ(Param(2, 1), 0.0f);
  EXPECT_EQ(shader->manager->BoneRows()[5], 1.0f);
  EXPECT_EQ(shader->manager->BoneRows()[7], 0.0f);
  // Nothing stays held by the shader after the draw.
  EXPECT_EQ(shader->layerTextures, nullptr);
  EXPECT_EQ(shader->layers, nullptr);
}

TEST_F(TerrainDrawTest, TheSecondaryPassDrawsTheFirstStripOfEachEntry) {
  terrain->patches[0].flags = 6;
  terrain->DrawSecondary(device_, list);
  EXPECT_TRUE(DrawnStarts().empty());
  CBlendMapTerrainShader* secondary = MakeTerrainShader({0x10000000});
  secondary->AddRef();
  terrain->secondaryShader = secondary;
  list->entries[1] = list->entries[0];
  list->count = 2;
  terrain->DrawSecondary(device_, list);
  EXPECT_EQ(DrawnStarts(), (std::vector<uint32_t>{0, 0}));
  for (const S_DX9_GD_TEX_SLOT* t : secondary->textures) EXPECT_EQ(t, nullptr);
  EXPECT_EQ(secondary->layerTextures, nullptr);
}

TEST_F(TerrainDrawTest, TheOverlayDrawsOpaqueThenBlended) {
  terrain->patches[0].flags = 1;
  terrain->DrawOverlay(device_, list);
  EXPECT_TRUE(DrawnStarts().empty());

  terrain->patches[0].markA = 3;
  device_->SetZWriteEnable(false);
  capture_.ClearCalls();
  terrain->DrawOverlay(device_, list);
  EXPECT_EQ(DrawnStarts(), (std::vector<uint32_t>{2, 4}));
  // Strip 1 with depth writes on and blending off, strip 2 the other way.
  const std::vector<std::string> calls = Calls();
  int64_t firstDraw = -1, secondDraw = -1, writesOn = -1, writesOff = -1, blendOn = -1;
  for (size_t i = 0; i < calls.size(); ++i) {
    const int64_t at = static_cast<int64_t>(i);
    if (calls[i].rfind("DrawIndexedPrimitive", 0) == 0) (firstDraw < 0 ? firstDraw : secondDraw) = at;
    if (calls[i] == "SetRenderState 14 1" && firstDraw < 0) writesOn = at;
    if (firstDraw >= 0 && secondDraw < 0) {
      if (calls[i] == "SetRenderState 14 0") writesOff = at;
      if (calls[i] == "SetRenderState 27 1") blendOn = at;
    }
  }
  EXPECT_GE(writesOn, 0);
  EXPECT_GT(writesOff, firstDraw);
  EXPECT_GT(blendOn, firstDraw);
  EXPECT_EQ(shader->biasedActive, 0);
}

TEST_F(TerrainDrawTest, EndDrawRestoresTheSavedDeviceStates) {
  device_->SetAlphaFunc(7, 33);
  device_->SetBlendState(0x222200);
  device_->SetAlphaTestCached(false);
  device_->SetZWriteEnable(true);
  S_DX9_GD_RENDER_STATE_SET before;
  device_->GetRenderStateSet(&before);
  terrain->patches[0].flags = 1;
  terrain->patches[0].markA = 3;
  terrain->DrawOverlay(device_, list);
  terrain->patches[0].flags = 2;
  terrain->Draw(device_, list, nullptr, nullptr);
  S_DX9_GD_RENDER_STATE_SET after;
  device_->GetRenderStateSet(&after);
  EXPECT_EQ(after.alphaFunc, before.alphaFunc);
  EXPECT_EQ(after.alphaRef, before.alphaRef);
  EXPECT_EQ(after.blend, before.blend);
  EXPECT_EQ(after.alphaTest, before.alphaTest);
  EXPECT_EQ(after.alphaBlend[0], before.alphaBlend[0]);
  EXPECT_EQ(after.alphaBlend[1], before.alphaBlend[1]);
  EXPECT_EQ(after.depthWrite, before.depthWrite);
}

TEST_F(TerrainDrawTest, TechniqueKindsChooseTheSamplerBindings) {
  for (uint32_t k = 1; k <= 8; ++k) shader->samplerTable.pixel[k].stage = static_cast<uint16_t>(k);
  S_DX9_GD_TEX_SLOT fakes[TERRAIN_TEX_SLOTS];
  for (uint32_t i = 0; i < TERRAIN_TEX_SLOTS; ++i) shader->textures[i] = &fakes[i];
  auto bound = [this](uint32_t stage) { return reinterpret_cast<const S_DX9_GD_TEX_SLOT*>(shader->stageTextures[stage]); };
  // Technique 1 has id 0x3000: both c and e.
  shader->optionIndices[6] = 1;
  for (uintptr_t& t : shader->stageTextures) t = 0;
  shader->BindTextureSlots();
  EXPECT_EQ(bound(3), &fakes[TERRAIN_TEX_OBJECT_A]);
  EXPECT_EQ(bound(8), &fakes[TERRAIN_TEX_EXTRA_B]);
  EXPECT_EQ(bound(4), nullptr);
  EXPECT_EQ(bound(7), nullptr);
  // The physically based flag binds samplers 4 and 5 whatever the id, and
  // 7 for the c kinds.
  shader->physicallyBased = 1;
  shader->optionIndices[6] = 0;
  for (uintptr_t& t : shader->stageTextures) t = 0;
  shader->BindTextureSlots();
  EXPECT_EQ(bound(4), &fakes[TERRAIN_TEX_SECOND_LAYER0]);
  EXPECT_EQ(bound(5), &fakes[TERRAIN_TEX_SECOND_LAYER1]);
  EXPECT_EQ(bound(1), &fakes[TERRAIN_TEX_LAYER0]);
  EXPECT_EQ(bound(3), nullptr);
  shader->optionIndices[6] = 1;
  shader->BindTextureSlots();
  EXPECT_EQ(bound(7), &fakes[TERRAIN_TEX_OBJECT_B]);
  // A missing sampler (16) binds nothing.
  shader->samplerTable.pixel[8].stage = 16;
  shader->stageTextures[8] = 0;
  shader->BindTextureSlots();
  EXPECT_EQ(bound(8), nullptr);
  for (S_DX9_GD_TEX_SLOT*& t : shader->textures) t = nullptr;
}

TEST_F(TerrainDrawTest, TheDepthBiasPushesTheProjectionBack) {
  // View: 5 back along z. Projection: a perspective whose z row maps near 1
  // and far 101.
  S_SHADER_SCENE_CAMERA camera{};
  const float view[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, -5, 1};
  const float projection[16] = {1.5f, 0, 0, 0, 0, 2, 0, 0, 0, 0, 1.01f, 1, 0, 0, -1.01f, 0};
  std::memcpy(camera.worldToView, view, 64);
  std::memcpy(camera.viewToProjection, projection, 64);
  camera.nearDistance = 1.0f;
  camera.farDistance = 101.0f;
  S_SHADER_SCENE scene{};
  scene.camera = &camera;
  shader->manager->SetScene(&scene);
  // The state's current matrix (here with a sub-pixel shift the camera
  // does not have) is the unbiased one.
  float state[16] = {1.5f, 0, 0, 0, 0, 2, 0, 0, 0, 0, 1.01f, 1, 0.125f, 0, -6.06f, -5};
  shader->manager->SetWorldToProjection(state);
  shader->SetDepthBias(0.0f);
  EXPECT_EQ(std::memcmp(&shader->unbiasedViewProjection, state, 64), 0);
  EXPECT_EQ(std::memcmp(&shader->biasedViewProjection, state, 64), 0);
  shader->SetDepthBias(-1.0f);
  EXPECT_EQ(std::memcmp(&shader->biasedViewProjection, state, 64), 0);
  // Bias 0.5: the projection's z translation moves by 2 x 0.5 x 101 x 1 /
  // 100 = 1.01, to 0; the biased matrix is view x that projection.
  shader->SetDepthBias(0.5f);
  EXPECT_EQ(std::memcmp(&shader->unbiasedViewProjection, state, 64), 0);
  const S_MATRIX44& biased = shader->biasedViewProjection;
  EXPECT_EQ(biased.m[0][0], 1.5f);
  EXPECT_EQ(biased.m[1][1], 2.0f);
  EXPECT_EQ(biased.m[2][3], 1.0f);
  EXPECT_EQ(biased.m[3][0], 0.0f);
  EXPECT_FLOAT_EQ(biased.m[3][2], -5.05f);
  EXPECT_EQ(biased.m[3][3], -5.0f);
  shader->manager->SetScene(nullptr);
}

TEST_F(TerrainDrawTest, TerrainSpaceKindsMoveTheEyeIntoTheTerrain) {
  S_SHADER_SCENE_CAMERA camera{};
  const float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
  std::memcpy(camera.worldToView, identity, 64);
  std::memcpy(camera.worldToProjection, identity, 64);
  camera.eye[0] = 5.0f;
  camera.eye[3] = 1.0f;
  S_SHADER_SCENE scene{};
  scene.camera = &camera;
  shader->manager->SetScene(&scene);
  ShaderRegisterBlock* cameraBlock = shader->manager->Block(SHADER_BLOCK_CAMERA);
  // The terrain lies 10 along x: its inverse world moves the eye back.
  shader->inverseWorld = {{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {-10, 0, 0, 1}}};
  shader->optionIndices[6] = 1;  // id 0x3000
  shader->CommitChanges();
  EXPECT_EQ(BlockFloatAt(cameraBlock, SHADER_vEye, 0), -5.0f);
  // Other kinds and the end of a draw put the camera's eye back.
  shader->optionIndices[6] = 0;
  shader->CommitChanges();
  EXPECT_EQ(BlockFloatAt(cameraBlock, SHADER_vEye, 0), 5.0f);
  shader->optionIndices[6] = 1;
  shader->CommitChanges();
  shader->ReleaseRenderStates();
  EXPECT_EQ(BlockFloatAt(cameraBlock, SHADER_vEye, 0), 5.0f);
  shader->manager->SetScene(nullptr);
}

TEST_F(TerrainDrawTest, LoadingSetsTheShadersFlagsAndNameBit) {
  EXPECT_EQ(shader->rtt2, 0);
  EXPECT_EQ(shader->techniqueOverride, -1);
  EXPECT_EQ(shader->passKind, kTerrainNone);
  EXPECT_EQ(shader->stateFlags & SHADER_FLAG_SHADOW_SAMPLERS, 0u);
  EXPECT_NE(shader->stateFlags & SHADER_FLAG_VARIANT_UPDATES_PASSES, 0u);
  CBlendMapTerrainShader* named = MakeTerrainShader({0x10000000}, "groundRtt2");
  ASSERT_NE(named, nullptr);
  EXPECT_EQ(named->rtt2, 1);
  // Option keys match on their first word alone.
  const uint32_t a[2] = {5, 1}, b[2] = {5, 2}, c[2] = {6, 1};
  EXPECT_TRUE(shader->MatchVariant(a, b));
  EXPECT_FALSE(shader->MatchVariant(a, c));
}

}  // namespace
}  // namespace hxgl::test
