// The programmable effect shader from a written library of type 137 on the
// recording device: its extra parameters, the lights it takes from a light
// descriptor, the mode table, texture bindings and the quad and mesh draws.

#include "engine/effect/hxgl_effect_shader.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/core/files/byte_array_input_stream.h"
#include "engine/effect/effect_display_list.h"
#include "engine/effect/effect_mesh_container.h"
#include "engine/effect/effect_render_context.h"
#include "engine/effect/fixed_func_effect_shader.h"
#include "engine/gfx/dx9_render_state_set.h"
#include "engine/gfx/dx9_surface.h"
#include "engine/gfx/dx9_tex_context.h"
#include "engine/gfx/dx9_texture.h"
#include "engine/gfx/dx9_vertex_declaration.h"
#include "engine/gfx/dx9_vertex_stream.h"
#include "engine/gfx/light_texture_set.h"
#include "engine/gfx/shader_file.h"
#include "platform/testkit/shader_blob_writer.h"
#include "tests/engine/gfx/gfx_device_fixture.h"
#include "tests/support/test_allocator.h"
#include "tools/data_writers/lhsq_writer.h"
#include "tools/data_writers/me1g_writer.h"

namespace hxgl {
namespace {

constexpr uint32_t kShaderModes = 58;

// One technique per mode (group-0 entry m: two directional and one point
// light), each pass naming the second, screen and environment samplers.
// With `lit`, mode 1 takes two light textures on stages 4 and 5 and the
// further one on stage 6, and mode 2 takes one directional light only, one
// light texture on stage 7 and the further one on stage 8.
std::vector<uint8_t> EffectLibrary(uint16_t kind = kEffectShaderLibraryKind, bool lit = false) {
  datawriters::LhsqLibrary lib;
  lib.name = "effect";
  lib.kind = kind;
  for (uint32_t m = 0; m < kShaderModes; ++m) {
    const uint32_t directional = lit && m == 2 ? 1 : 2;
    const uint32_t point = lit && m == 2 ? 0 : 1;
    lib.groups[0].push_back(datawriters::LhsqWords({0, directional, point, 0, 0, 0, 0, 1}, 48));
    lib.passes.push_back({-1, -1, 0,
                          {{0, kEffectSamplerSecond, 1, 0, "sTex2"},
                           {0, kEffectSamplerScreen, 2, -1, "sScreen"},
                           {0, kEffectSamplerEnvironment, 3, -1, "sEnv"}}});
    if (lit && m == 1) {
      lib.passes.back().samplers.push_back({0, kEffectSamplerLight, 4, -1, "sLight0"});
      lib.passes.back().samplers.push_back({0, kEffectSamplerLight + 1, 5, -1, "sLight1"});
      lib.passes.back().samplers.push_back({0, kEffectSamplerLightFurther, 6, -1, "sLightX"});
    }
    if (lit && m == 2) {
      lib.passes.back().samplers.push_back({0, kEffectSamplerLight, 7, -1, "sLight0"});
      lib.passes.back().samplers.push_back({0, kEffectSamplerLightFurther, 8, -1, "sLightX"});
    }
  }
  return datawriters::BuildLhsq(lib);
}

// One technique per mode in two variants: variant 0's vertex program
// reads the system entry "vEye" at register 30, variant 1's "vCamD" at 31.
std::vector<uint8_t> EffectRegisterLibrary() {
  datawriters::LhsqLibrary lib;
  lib.name = "effect";
  lib.kind = kEffectShaderLibraryKind;
  lib.variantSize = 4;
  lib.variants = {datawriters::LhsqWords({0}, 4), datawriters::LhsqWords({1}, 4)};
  for (const auto& [name, reg] : {std::pair<const char*, uint16_t>{"vEye", 30}, {"vCamD", 31}}) {
    pf::testkit::ShaderBlobSpec spec;
    pf::testkit::ShaderConstantSpec c;
    c.name = name;
    c.registerIndex = reg;
    spec.constants.push_back(c);
    lib.vertexShaders.push_back(pf::testkit::WriteShaderBlob(spec).bytes);
  }
  for (uint32_t m = 0; m < kShaderModes; ++m) {
    lib.groups[0].push_back(datawriters::LhsqWords({0, 2, 1, 0, 0, 0, 0, 1}, 48));
    for (int16_t v = 0; v < 2; ++v) lib.passes.push_back({v, -1, 0, {}});
  }
  return datawriters::BuildLhsq(lib);
}

std::string Texture(const CDX9Texture* texture) { return "#" + std::to_string(texture->slot.texture->Id()); }

class EffectShaderTest : public test::GfxDeviceTest {
 protected:
  void SetUp() override {
    test::GfxDeviceTest::SetUp();
    ASSERT_NE(MakeDevice(), nullptr);
    EffectRenderContext::Init(&context_, nullptr);
    ASSERT_TRUE(EffectRenderContext::Setup(&context_, device_));
    context_.blendWords = kDefaultEffectBlendWords;
    image_ = EffectLibrary();
    shader_ = CreateEffectShader(image_.data(), static_cast<uint32_t>(image_.size()), device_, nullptr);
    ASSERT_NE(shader_, nullptr);
    target_ = MakeTarget(1280, 720);
    ASSERT_NE(target_, nullptr);
    ASSERT_TRUE(device_->PushColorTargets(1, &target_, true));
    pushed_ = true;
    for (CDX9Texture*& t : textures_) {
      t = device_->CreateTexture(4, 4, 0);
      ASSERT_NE(t, nullptr);
    }
    textureSet_ = CDX9TexContext::Create(&allocator_, 2);
    ASSERT_NE(textureSet_, nullptr);
    for (uint32_t i = 0; i < 2; ++i) textureSet_->SetSlot(i, &textures_[i]->slot);
    SetCamera(1.0f, 2.0f);
  }
  void TearDown() override {
    if (shader_ != nullptr) shader_->Release();
    if (textureSet_ != nullptr && textureSet_->DropRef() == 1) textureSet_->Destroy();
    for (CDX9Texture* t : textures_) {
      if (t != nullptr) t->Release();
    }
    if (pushed_) device_->PopRenderTargets();
    if (target_ != nullptr) target_->Release();
    EffectRenderContext::Release(&context_);
    test::GfxDeviceTest::TearDown();
  }
  void SetCamera(float nearPlane, float farPlane) {
    camera_.Setup({0, 0, 5, 1}, {0, 0, 0, 1}, {0, 1, 0, 0}, 0.0f, 1.0f, nearPlane, farPlane, 16.0f / 9.0f, 0.0f);
  }
  bool Begin(const EffectLightDescriptor* lights = nullptr) {
    return shader_->Begin(&context_, &camera_.params, fog_, lights, 0, 0);
  }
  std::vector<float> Param(int32_t i, int n = 4) const {
    const float* v = shader_->ParameterValue(i);
    return v != nullptr ? std::vector<float>(v, v + n) : std::vector<float>{};
  }
  FrameDrawCommand Quad(uint16_t texture, uint8_t alphaRef = 0) const {
    FrameDrawCommand c{};
    c.kind = kFrameCommandTriangles;
    c.blendMode = 1;
    c.texture = texture;
    c.alphaRef = alphaRef;
    c.vertexCount = 4;
    c.texContext = textureSet_;
    return c;
  }
  // Runs one mode over `commands` the way a frame draw does.
  void DrawMode(uint32_t mode, const std::vector<FrameDrawCommand>& commands) {
    shader_->BeginMode(&context_, mode);
    for (const FrameDrawCommand& c : commands) {
      if (shader_->draw != nullptr) shader_->draw(&context_, &c);
    }
    shader_->EndMode(&context_);
  }

  EffectRenderContext context_;
  std::vector<uint8_t> image_;
  CHXGLEffectShader* shader_ = nullptr;
  CDX9Surface* target_ = nullptr;
  bool pushed_ = false;
  CDX9Texture* textures_[2] = {};
  CDX9TexContext* textureSet_ = nullptr;
  CCamera camera_;
  uint32_t fog_[16] = {};
  TestAllocator allocator_;
};

TEST_F(EffectShaderTest, TheLibraryDeclaresTheEightParametersInOrder) {
  const char* const names[] = {"mV2W", "envscale", "vDDot", "zbias", "vDPort", "vSPort", "fxdof",
                               "bShadingCorrection"};
  const S_SHADER_REG_NAME_NODE* node = CHXGLEffectShaderBase::ParameterNames();
  ASSERT_EQ(node->count, static_cast<uint32_t>(EFFECT_PARAM_COUNT));
  for (int32_t i = 0; i < EFFECT_PARAM_COUNT; ++i) {
    EXPECT_STREQ(node->names[i].name, names[i]);
    EXPECT_EQ(node->names[i].type << 8 | node->names[i].stageMask, kEffectParamCodes[i]) << names[i];
    EXPECT_EQ(shader_->FindParameterHandle(names[i]) & 0xFF, i);
  }
  EXPECT_NE(shader_->flags & kEffectShaderDeriveMasks, 0u);
  EXPECT_EQ(Param(EFFECT_envscale, 1), std::vector<float>{1.0f});
  // Only libraries of type 137 make the shader.
  const std::vector<uint8_t> other = EffectLibrary(1);
  EXPECT_EQ(CreateEffectShader(other.data(), static_cast<uint32_t>(other.size()), device_, nullptr), nullptr);
}

// The creator that reads its library through a stream gives the same
// shader, from the allocator it is handed; another magic or kind, or no
// stream, gives none and leaves nothing allocated.
TEST_F(EffectShaderTest, TheStreamCreatorReadsTheLibraryAndRefusesOtherFiles) {
  CByteArrayInputStream stream;
  ASSERT_TRUE(stream.Open(image_.data(), static_cast<uint32_t>(image_.size())));
  CHXGLEffectShader* shader = CreateEffectShader(&stream, nullptr, device_);
  ASSERT_NE(shader, nullptr);
  EXPECT_EQ(shader->allocator, GetSystemAllocator());
  EXPECT_EQ(shader->GetRefCount(), 1);
  EXPECT_NE(shader->flags & kEffectShaderDeriveMasks, 0u);
  EXPECT_EQ(shader->FindParameterHandle("zbias") & 0xFF, static_cast<int32_t>(EFFECT_zbias));
  shader->Release();

  const uint32_t used = GetSystemAllocator()->GetUsedSize();
  const std::vector<uint8_t> other = EffectLibrary(1);
  std::vector<uint8_t> magic = image_;
  magic[0] = 'X';
  for (const std::vector<uint8_t>* bytes : {&other, static_cast<const std::vector<uint8_t>*>(&magic)}) {
    CByteArrayInputStream s;
    ASSERT_TRUE(s.Open(bytes->data(), static_cast<uint32_t>(bytes->size())));
    EXPECT_EQ(CreateEffectShader(&s, nullptr, device_), nullptr);
  }
  EXPECT_EQ(CreateEffectShader(static_cast<IInputStream*>(nullptr), nullptr, device_), nullptr);
  EXPECT_EQ(GetSystemAllocator()->GetUsedSize(), used);
}

TEST_F(EffectShaderTest, DepthAndViewportVectorsFollowTheCameraAndTheLightingSource) {
  // Without a lighting source "vDDot" keeps its value and "vDPort" is 0.
  ASSERT_TRUE(Begin());
  EXPECT_EQ(Param(EFFECT_vDDot), std::vector<float>(4, 0.0f));
  EXPECT_EQ(Param(EFFECT_vDPort), std::vector<float>(4, 0.0f));
  EXPECT_FLOAT_EQ(Param(EFFECT_zbias, 1)[0], -camera_.params.projection.m[2][2]);
  shader_->End(&context_);

  CDX9Texture* lighting = device_->CreateTexture(1280, 720, 0);
  ASSERT_NE(lighting, nullptr);
  shader_->SetLightingSource(lighting);
  ASSERT_TRUE(Begin());
  const std::vector<float> dot = Param(EFFECT_vDDot);
  EXPECT_FLOAT_EQ(dot[0], -0.498046875f);
  EXPECT_FLOAT_EQ(dot[1], -0.0019454956f);
  EXPECT_FLOAT_EQ(dot[2], -0.0000076293945f);
  EXPECT_FLOAT_EQ(dot[3], 1.0f);
  const std::vector<float> port = Param(EFFECT_vDPort);
  EXPECT_FLOAT_EQ(port[0], 0.5f);
  EXPECT_FLOAT_EQ(port[1], 0.500390625f);
  EXPECT_FLOAT_EQ(port[2], -0.5f);
  EXPECT_FLOAT_EQ(port[3], 0.50069444f);
  EXPECT_EQ(Param(EFFECT_vSPort), std::vector<float>(4, 0.0f));  // no source texture
  shader_->End(&context_);

  // The source dropped: "vDDot" stays as the last frame left it.
  shader_->SetLightingSource(nullptr);
  SetCamera(2.0f, 8.0f);
  ASSERT_TRUE(Begin());
  EXPECT_FLOAT_EQ(Param(EFFECT_vDDot)[3], 1.0f);
  EXPECT_EQ(Param(EFFECT_vDPort), std::vector<float>(4, 0.0f));
  shader_->End(&context_);
  lighting->Release();
}

TEST_F(EffectShaderTest, WithoutARenderTargetNothingBegins) {
  device_->PopRenderTargets();
  pushed_ = false;
  while (device_->GetTopTargets() != nullptr && device_->GetTargetStackDepth() > 0) device_->PopRenderTargets();
  if (device_->GetTopTargets() != nullptr && device_->GetTopTargets()->colorCount > 0) {
    GTEST_SKIP() << "the device keeps its default targets";
  }
  capture_.ClearCalls();
  EXPECT_FALSE(Begin());
  EXPECT_TRUE(Calls("DrawPrimitive").empty());
  EXPECT_EQ(CShaderStateManager::Current()->Scene(), nullptr);
}

TEST_F(EffectShaderTest, LightDescriptorCountsAndLayoutPlaceTheRecordsAndTheAmbient) {
  // Layout: 2 directional, 1 point, 0 spot, 1 hemisphere, then the ambient.
  std::vector<float> records(2 * 8 + 16 + 12 + 4, 0.0f);
  const float ambient[4] = {0.25f, 0.5f, 0.75f, 1.0f};
  std::copy(ambient, ambient + 4, records.end() - 4);
  EffectLightDescriptor descriptor{{}, records.data(), 0x9012, 0x8011};
  ASSERT_TRUE(Begin(&descriptor));
  const S_SHADER_SCENE& scene = shader_->sceneRecord.scene;
  EXPECT_EQ(CShaderStateManager::Current()->Scene(), &scene);
  const uint32_t counts[4] = {1, 1, 0, 0};
  for (int t = 0; t < 4; ++t) EXPECT_EQ(scene.lightCounts[t], counts[t]) << t;
  EXPECT_EQ(scene.lights[0], records.data());
  EXPECT_EQ(scene.lights[1], records.data() + 16);
  EXPECT_EQ(scene.lights[2], nullptr);
  EXPECT_EQ(scene.lights[3], records.data() + 32);
  EXPECT_EQ(std::vector<float>(scene.ambient, scene.ambient + 4), std::vector<float>(ambient, ambient + 4));
  EXPECT_EQ(scene.camera->nearDistance, 1.0f);
  shader_->End(&context_);
  EXPECT_EQ(CShaderStateManager::Current()->Scene(), nullptr);

  // A count word with bit 15 over a layout without it: no ambient. A count
  // above the layout's records is cut to them.
  descriptor.layout = 0x1012;
  descriptor.count = 0x8013;
  ASSERT_TRUE(Begin(&descriptor));
  EXPECT_EQ(std::vector<float>(scene.ambient, scene.ambient + 4), std::vector<float>(4, 0.0f));
  EXPECT_EQ(scene.lightCounts[0], 2u);
  shader_->End(&context_);

  // No descriptor and no scene: no lights, white ambient.
  ASSERT_TRUE(Begin());
  EXPECT_EQ(scene.lightCounts[0], 0u);
  EXPECT_EQ(std::vector<float>(scene.ambient, scene.ambient + 4), std::vector<float>(4, 1.0f));
  shader_->End(&context_);
}

// The state manager's six light arrays are sized for the technique while
// the shader is begun and get their default sizes back at its end.
TEST_F(EffectShaderTest, LightArraysFollowTheTechniqueAndEndRestoresThem) {
  shader_->Release();
  image_ = EffectLibrary(kEffectShaderLibraryKind, true);
  shader_ = CreateEffectShader(image_.data(), static_cast<uint32_t>(image_.size()), device_, nullptr);
  ASSERT_NE(shader_, nullptr);
  CShaderStateManager* manager = CShaderStateManager::Current();
  const auto rows = [&] {
    std::vector<uint32_t> out;
    for (uint32_t a = 0; a < CShaderStateManager::kLightArrays; ++a) out.push_back(manager->LightArrayRows(a));
    return out;
  };
  const std::vector<uint32_t> defaults(std::begin(CShaderStateManager::kLightArrayDefaultRows),
                                       std::end(CShaderStateManager::kLightArrayDefaultRows));
  ASSERT_TRUE(Begin());
  device_->SetVertexDeclaration(context_.declarationB);
  DrawMode(0, {Quad(0)});  // two directional lights and one point light
  EXPECT_EQ(rows(), (std::vector<uint32_t>{2, 1, 3, 3, 1, 0}));
  DrawMode(2, {Quad(0)});  // one directional light
  EXPECT_EQ(rows(), (std::vector<uint32_t>{1, 0, 1, 1, 0, 0}));
  EXPECT_EQ(std::vector<uint32_t>(shader_->lightCaps, shader_->lightCaps + 4), (std::vector<uint32_t>{1, 0, 0, 0}));
  shader_->End(&context_);
  EXPECT_EQ(rows(), defaults);
}

// The light word of the record current before Begin names the scene's
// light textures: a technique with light samplers takes as many as it
// names, and the further texture on its own sampler.
TEST_F(EffectShaderTest, LightSamplersTakeTheScenesLightTextures) {
  shader_->Release();
  image_ = EffectLibrary(kEffectShaderLibraryKind, true);
  shader_ = CreateEffectShader(image_.data(), static_cast<uint32_t>(image_.size()), device_, nullptr);
  ASSERT_NE(shader_, nullptr);
  CDX9Texture* made[4] = {device_->CreateTexture(4, 4, 0), device_->CreateTexture(4, 4, 0),
                          device_->CreateTexture(4, 4, 0), device_->CreateTexture(4, 4, 0)};
  for (CDX9Texture* t : made) ASSERT_NE(t, nullptr);
  {
    LightTextureSet lights;
    lights.SetTexture(0, made[0]);
    lights.SetTexture(1, made[1]);
    lights.SetTexture(2, made[2]);  // more than the technique takes
    lights.SetFurther(made[3]);
    EXPECT_EQ(lights.Count(), 3u);
    S_SHADER_SCENE scene{};
    scene.lightTextures = &lights;
    CShaderStateManager* manager = CShaderStateManager::Current();
    manager->SetScene(&scene);
    const std::vector<float> records(8, 0.0f);
    const EffectLightDescriptor descriptor{{}, records.data(), 0x1, 0x1};
    ASSERT_TRUE(Begin(&descriptor));
    EXPECT_EQ(shader_->sceneRecord.scene.lightTextures, &lights);
    device_->SetVertexDeclaration(context_.declarationB);
    capture_.ClearCalls();
    DrawMode(1, {Quad(0), Quad(1)});
    EXPECT_EQ(Calls("SetTexture 4"), std::vector<std::string>{"SetTexture 4 " + Texture(made[0])});
    EXPECT_EQ(Calls("SetTexture 5"), std::vector<std::string>{"SetTexture 5 " + Texture(made[1])});
    EXPECT_EQ(Calls("SetTexture 6"), std::vector<std::string>{"SetTexture 6 " + Texture(made[3])});
    EXPECT_TRUE(Calls("SetTexture 7").empty());
    capture_.ClearCalls();
    DrawMode(0, {Quad(0)});  // no light samplers: nothing of the set
    EXPECT_TRUE(Calls("SetTexture 4").empty());
    // A technique whose light samplers lie elsewhere takes the set again,
    // though the lights did not change.
    capture_.ClearCalls();
    DrawMode(2, {Quad(0)});
    EXPECT_EQ(Calls("SetTexture 7"), std::vector<std::string>{"SetTexture 7 " + Texture(made[0])});
    EXPECT_EQ(Calls("SetTexture 8"), std::vector<std::string>{"SetTexture 8 " + Texture(made[3])});
    EXPECT_TRUE(Calls("SetTexture 9").empty());
    shader_->End(&context_);
    EXPECT_EQ(manager->Scene(), &scene);
    manager->SetScene(nullptr);

    // Without a current record there is no light word.
    ASSERT_TRUE(Begin(&descriptor));
    EXPECT_EQ(shader_->sceneRecord.scene.lightTextures, nullptr);
    shader_->End(&context_);
  }
  for (CDX9Texture* t : made) EXPECT_EQ(t->Release(), 0);
}

// What a technique reads of the system blocks is sent before each of its
// draws, though nothing changed it since the last; a variant chosen while
// the technique is selected brings its own pass's entries.
TEST_F(EffectShaderTest, TheTechniquesRegistersAreSentAgainBeforeEachDraw) {
  shader_->Release();
  image_ = EffectRegisterLibrary();
  shader_ = CreateEffectShader(image_.data(), static_cast<uint32_t>(image_.size()), device_, nullptr);
  ASSERT_NE(shader_, nullptr);
  ASSERT_TRUE(Begin());
  device_->SetVertexDeclaration(context_.declarationB);
  DrawMode(3, {Quad(0)});
  capture_.ClearCalls();
  DrawMode(3, {Quad(0)});
  EXPECT_FALSE(Calls("SetVertexShaderConstantF 30").empty());
  const uint64_t eye = uint64_t{1} << SHADER_vEye, camD = uint64_t{1} << SHADER_vCamD;
  ASSERT_NE(shader_->RegisterMasks(3), nullptr);
  EXPECT_EQ(shader_->RegisterMasks(3)[SHADER_BLOCK_CAMERA] & (eye | camD), eye);

  // Variant 1 chosen between two draws of the mode.
  shader_->BeginMode(&context_, 3);
  const FrameDrawCommand quad = Quad(0);
  shader_->draw(&context_, &quad);
  ASSERT_TRUE(static_cast<CShader*>(shader_)->SetVariant(1));
  shader_->draw(&context_, &quad);
  ASSERT_NE(shader_->RegisterMasks(3), nullptr);
  EXPECT_EQ(shader_->RegisterMasks(3)[SHADER_BLOCK_CAMERA] & (eye | camD), camD);
  capture_.ClearCalls();
  shader_->draw(&context_, &quad);
  EXPECT_FALSE(Calls("SetVertexShaderConstantF 31").empty());
  shader_->EndMode(&context_);
  shader_->End(&context_);
}

// Flag bit 4 asks for the register masks: a technique's are derived when
// it is first selected, from the system entries its pass reads, and kept
// while other techniques are chosen; a variant selection asks again.
TEST_F(EffectShaderTest, RegisterMasksAreDerivedPerTechniqueWhenAsked) {
  shader_->Release();
  image_ = EffectRegisterLibrary();
  shader_ = CreateEffectShader(image_.data(), static_cast<uint32_t>(image_.size()), device_, nullptr);
  ASSERT_NE(shader_, nullptr);
  EXPECT_NE(shader_->flags & kEffectShaderDeriveMasks, 0u);
  ASSERT_TRUE(Begin());
  device_->SetVertexDeclaration(context_.declarationB);
  DrawMode(3, {Quad(0)});
  EXPECT_EQ(shader_->flags & kEffectShaderDeriveMasks, 0u);
  const uint64_t* masks = shader_->RegisterMasks(3);
  ASSERT_NE(masks, nullptr);
  for (uint32_t b = 0; b < SHADER_SYSTEM_BLOCKS; ++b) {
    EXPECT_EQ(masks[b], CShaderStateManager::Current()->Block(SHADER_SYSTEM_BLOCK_ID(b))->bound) << b;
  }
  EXPECT_EQ(shader_->RegisterMasks(4), nullptr);
  EXPECT_EQ(shader_->RegisterMasks(kEffectShaderTechniques), nullptr);
  DrawMode(5, {Quad(0)});
  EXPECT_NE(shader_->RegisterMasks(3), nullptr);
  EXPECT_NE(shader_->RegisterMasks(5), nullptr);
  EXPECT_EQ(shader_->flags & kEffectShaderDeriveMasks, 0u);
  // A variant selection forgets them all; the technique drawn next has
  // its own again.
  ASSERT_TRUE(static_cast<CShader*>(shader_)->SetVariant(0));
  EXPECT_NE(shader_->flags & kEffectShaderDeriveMasks, 0u);
  DrawMode(5, {Quad(0)});
  EXPECT_EQ(shader_->RegisterMasks(3), nullptr);
  EXPECT_NE(shader_->RegisterMasks(5), nullptr);
  shader_->End(&context_);
}

TEST_F(EffectShaderTest, ModesChooseTheirDrawsAndSecondTexturesFollowTheIndex) {
  ASSERT_TRUE(Begin());
  device_->SetVertexDeclaration(context_.declarationB);
  // Modes 36 and above 57 draw nothing.
  for (uint32_t mode : {36u, 58u, 70u}) {
    capture_.ClearCalls();
    DrawMode(mode, {Quad(0)});
    EXPECT_EQ(shader_->draw, nullptr) << mode;
    EXPECT_TRUE(Calls("DrawPrimitive").empty()) << mode;
  }
  // Mode 9: the second texture is entry index + 1, or white past the set.
  struct Case {
    uint16_t index;
    const CDX9Texture* first;
    const CDX9Texture* second;
  };
  const Case cases[] = {{0, textures_[0], textures_[1]}, {1, textures_[1], context_.whiteTexture}};
  for (const Case& c : cases) {
    device_->SetTexture(0, nullptr);
    device_->SetTexture(1, nullptr);
    capture_.ClearCalls();
    DrawMode(9, {Quad(c.index, 4)});
    // The mode's commit binds the default white texture first.
    EXPECT_EQ(Calls("SetTexture 0").back(), "SetTexture 0 " + Texture(c.first)) << c.index;
    EXPECT_EQ(Calls("SetTexture 1"), std::vector<std::string>{"SetTexture 1 " + Texture(c.second)}) << c.index;
    EXPECT_EQ(Calls("DrawPrimitive").size(), 1u);
  }
  // A plain quad mode binds no second texture; mode 24 draws each command
  // twice.
  device_->SetTexture(1, nullptr);
  capture_.ClearCalls();
  DrawMode(3, {Quad(0), Quad(1)});
  EXPECT_TRUE(Calls("SetTexture 1").empty());
  EXPECT_EQ(Calls("DrawPrimitive").size(), 2u);
  capture_.ClearCalls();
  DrawMode(24, {Quad(0)});
  EXPECT_EQ(Calls("DrawPrimitive").size(), 2u);
  EXPECT_EQ(device_->GetBlendState(), 0x554400u);
  shader_->End(&context_);
  EXPECT_EQ(device_->GetBoundPixelShader(), nullptr);
}

TEST_F(EffectShaderTest, SoftAndDistortionModesBindTheScreenSampler) {
  CDX9Texture* lighting = device_->CreateTexture(8, 8, 0);
  CDX9Texture* source = device_->CreateTexture(8, 8, 0);
  ASSERT_TRUE(lighting != nullptr && source != nullptr);
  ASSERT_TRUE(Begin());
  device_->SetVertexDeclaration(context_.declarationB);
  capture_.ClearCalls();
  DrawMode(17, {Quad(0)});  // soft, no lighting source: white
  EXPECT_EQ(Calls("SetTexture 2"), std::vector<std::string>{"SetTexture 2 " + Texture(context_.whiteTexture)});
  shader_->End(&context_);
  shader_->SetLightingSource(lighting);
  shader_->SetSourceTexture(source);
  ASSERT_TRUE(Begin());
  device_->SetVertexDeclaration(context_.declarationB);
  capture_.ClearCalls();
  DrawMode(17, {Quad(0)});
  EXPECT_EQ(Calls("SetTexture 2"), std::vector<std::string>{"SetTexture 2 " + Texture(lighting)});
  capture_.ClearCalls();
  DrawMode(22, {Quad(0)});  // distortion: the source texture
  EXPECT_EQ(Calls("SetTexture 2"), std::vector<std::string>{"SetTexture 2 " + Texture(source)});
  shader_->End(&context_);
  // The shader holds its own references.
  lighting->Release();
  source->Release();
  shader_->SetLightingSource(nullptr);
  shader_->SetSourceTexture(nullptr);
}

TEST_F(EffectShaderTest, MeshCommandsBindTheirMeshOnceAndCullModeTwoDrawsTwice) {
  const std::vector<uint8_t> file =
      datawriters::BuildMe1g({datawriters::SampleQuadMe1gMesh()}, {{0, 3, 0, 4, 0, 6}, {0, 3, 0, 4, 3, 3}});
  CByteArrayInputStream stream;
  stream.Open(file.data(), static_cast<uint32_t>(file.size()));
  CEffectMeshContainer* meshes = CEffectMeshContainer::CreateFromStream(device_, &stream, &allocator_);
  ASSERT_NE(meshes, nullptr);
  CDX9VertexStream* instances = device_->CreateVertexStream(nullptr, 64 * 32, 1);
  ASSERT_NE(instances, nullptr);
  device_->SetStreamSource(1, instances, 32, 0);
  ASSERT_TRUE(Begin());
  FrameDrawCommand mesh = Quad(0);
  mesh.kind = kFrameCommandMeshInstances;
  mesh.zWrite = 1;
  mesh.firstVertex = 4;
  mesh.drawPart = meshes->DrawPart(0);
  struct Case {
    uint8_t cull;
    size_t draws;
    std::vector<std::string> culls;
  };
  const Case cases[] = {{2, 2, {"SetRenderState 22 3", "SetRenderState 22 2"}},
                        {1, 1, {}},  // already clockwise from the case before
                        {0, 1, {"SetRenderState 22 1"}}};
  for (const Case& c : cases) {
    mesh.cullMode = c.cull;
    capture_.ClearCalls();
    DrawMode(32, {mesh});
    EXPECT_EQ(Calls("DrawIndexedPrimitive").size(), c.draws) << int{c.cull};
    EXPECT_EQ(Calls("SetRenderState 22"), c.culls) << int{c.cull};
  }
  // The instances follow the command's first record (32 bytes a unit,
  // 64 a record); the mesh's own stream is stream 0.
  FrameDrawCommand other = mesh;
  other.drawPart = meshes->DrawPart(1);
  other.firstVertex = 6;
  capture_.ClearCalls();
  DrawMode(40, {mesh, other});
  const std::vector<std::string> streams = Calls("SetStreamSource 1");
  EXPECT_FALSE(streams.empty());
  if (!streams.empty()) {
    EXPECT_NE(streams.back().find(" 192 64"), std::string::npos) << streams.back();
  }
  EXPECT_EQ(device_->GetStreamSource(0), meshes->Mesh(0)->vertices);
  EXPECT_EQ(Calls("DrawIndexedPrimitive").size(), 2u);
  EXPECT_EQ(device_->GetCachedZWriteEnable(), 1);
  // A command without a draw part draws nothing.
  other.drawPart = nullptr;
  capture_.ClearCalls();
  DrawMode(33, {other});
  EXPECT_TRUE(Calls("DrawIndexedPrimitive").empty());
  shader_->End(&context_);
  device_->SetStreamSource(1, nullptr, 0, 0);
  instances->Release();
  meshes->Release();
}

TEST_F(EffectShaderTest, AFrameDrawsThroughEitherShaderAndLeavesTheStatesAsTheyWere) {
  CDX9VertexStream* vertices = device_->CreateVertexStream(nullptr, 64 * kEffectVertexBytes, 1);
  ASSERT_NE(vertices, nullptr);
  FrameDrawCommand commands[4] = {Quad(0), Quad(1, 8), Quad(0), Quad(1)};
  const uint16_t modes[4] = {0, 0, 1, 36};
  for (int i = 0; i < 4; ++i) {
    commands[i].shaderMode = modes[i];
    commands[i].firstVertex = 4u * static_cast<uint32_t>(i);
  }
  DisplayListFrame frame{};
  frame.vertexBuffer = vertices;
  frame.commands = commands;
  frame.commandCapacity = 4;
  frame.commandCount = 4;
  frame.cameraBlock = camera_.params;
  CDX9FixedFuncEffectShader fixedFunction;
  context_.fixedFunction = &fixedFunction;
  device_->SetZWriteEnable(true);
  S_DX9_GD_RENDER_STATE_SET before;
  device_->GetRenderStateSet(&before);
  ASSERT_TRUE(device_->BeginScene(0, {}, 1.0f, 0));
  struct Case {
    IEffectShader* shader;
    size_t draws;  // mode 36 draws nothing in either
  } cases[] = {{shader_, 3}, {nullptr, 3}};
  for (const Case& c : cases) {
    capture_.ClearCalls();
    EXPECT_TRUE(EffectRenderContext::DrawFrame(&context_, &frame, c.shader, nullptr, kDefaultEffectBlendWords));
    const std::vector<std::string> draws = Calls("DrawPrimitive");
    EXPECT_EQ(draws.size(), c.draws);
    for (const std::string& d : draws) EXPECT_EQ(d.find(" -> "), std::string::npos) << d;  // none refused
    S_DX9_GD_RENDER_STATE_SET after;
    device_->GetRenderStateSet(&after);
    EXPECT_EQ(std::memcmp(&before, &after, sizeof(before)), 0);
  }
  EXPECT_EQ(device_->GetVertexDeclaration(), context_.declarationB);
  device_->EndScene();
  context_.fixedFunction = nullptr;
  vertices->Release();
}

}  // namespace
}  // namespace hxgl
