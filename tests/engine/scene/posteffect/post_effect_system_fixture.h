#pragma once
// A post-effect system over the recording device with a texture creator
// whose fixed slot 0 holds a 1280 x 720 scene target, and helpers that
// build "_SPQ" files with real (test kit) programs and load them.

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/core/files/byte_array_input_stream.h"
#include "engine/gfx/dx9_texture.h"
#include "engine/scene/posteffect/post_effect.h"
#include "engine/scene/posteffect/post_effect_param_container.h"
#include "engine/scene/posteffect/post_effect_system.h"
#include "engine/scene/posteffect/post_effect_texture_creator.h"
#include "tests/engine/gfx/gfx_device_fixture.h"
#include "tests/engine/scene/posteffect/post_effect_programs.h"
#include "tests/support/test_allocator.h"
#include "tools/data_writers/spq_writer.h"

namespace hxgl::test {

// One technique of one pass run by functor `kind` with `args`: texture 0
// the scene ("INPUT_SCENE", fixed slot 0), 1 and 2 pooled 256 x 128
// targets; the pass reads texture 0 through "sScene" and writes texture 1.
// Parameters are `params`, each used by the pass; its vertex program is of
// sampling kind 2 (four offset registers).
inline datawriters::SpqFile SingleKindFile(const std::string& kind, std::vector<float> args = {},
                                           std::vector<datawriters::SpqParam> params = {}) {
  datawriters::SpqFile f;
  f.params = std::move(params);
  f.textures = {{"texScene", "INPUT_SCENE", 0, 0xffff}, {"texOut", "", 3, 0}, {"texWork", "", 3, 0}};
  f.textureDescs = {{1, 256, 128, 0, 0, 1, 0, 1}};
  f.samplers = {{"sScene", 0, 1, 1, 1, 1}};
  datawriters::SpqTechnique technique{0, 1, {}, {{1, 0, 0}}};
  technique.paramMasks.assign(f.params.size(), {1, 0, 0});
  f.techniques = {technique};
  f.passes = {{0, 0, 0}};
  datawriters::SpqPassDesc desc;
  desc.functor = kind;
  for (size_t i = 0; i < args.size() && i < 4; ++i) desc.args[i] = args[i];
  desc.outputId = 1;
  desc.clear = 1;
  f.passDescs = {desc};
  f.renderStates = {{}};
  std::vector<std::string> names;
  for (const datawriters::SpqParam& p : f.params) names.push_back(p.name);
  f.pixelPrograms = {PostEffectTestPixelProgram(names, {"sScene"})};
  f.vertexPrograms = {{4, 2, PostEffectTestVertexProgram()}};
  return f;
}

// A parameter of `values` (a float scalar, code 21, or a row of 2..4
// floats, codes 23..25) with `semantic`.
inline datawriters::SpqParam FloatParam(const std::string& name, std::vector<float> values,
                                        const std::string& semantic = "") {
  datawriters::SpqParam p;
  p.name = name;
  p.semantic = semantic;
  p.typeCode = values.size() == 1 ? 21 : 21 + static_cast<uint32_t>(values.size());
  std::vector<uint8_t> bytes(values.size() * 4);
  std::memcpy(bytes.data(), values.data(), bytes.size());
  p.value = bytes;
  return p;
}

class PostEffectSystemTest : public GfxDeviceTest {
 protected:
  void SetUp() override {
    GfxDeviceTest::SetUp();
    ASSERT_NE(MakeDevice(), nullptr);
    ASSERT_TRUE(device_->BeginScene(0, {}, 1.0f, 0));
    creator_ = CPostEffectTextureCreator::Create(&allocator_, device_);
    ASSERT_NE(creator_, nullptr);
    scene_ = device_->CreateSurfaceTexture(1280, 720, 1, 1, 0, 0);
    ASSERT_NE(scene_, nullptr);
    creator_->SetFixedSlot(0, scene_, false);
    system_ = CPostEffectSystem::Create(&allocator_, device_);
    ASSERT_NE(system_, nullptr);
    system_->SetTextureCreator(creator_);
  }
  void TearDown() override {
    for (CPostEffectParamContainer* c : containers_) c->Release();
    for (CPostEffect* e : effects_) e->Release();
    if (CPostEffectSystem::Current() != nullptr) CPostEffectSystem::Current()->Release();
    ReleaseAndClear(&creator_);
    ReleaseAndClear(&scene_);
    device_->EndScene();
    EXPECT_EQ(allocator_.LiveBlocks(), 0);
    GfxDeviceTest::TearDown();
  }

  // Loads `f` through the system; the effect is released at tear-down.
  CPostEffect* LoadEffect(const datawriters::SpqFile& f) {
    std::vector<uint8_t> image = datawriters::BuildSpq(f);
    CByteArrayInputStream stream;
    stream.Open(image.data(), static_cast<uint32_t>(image.size()));
    CPostEffect* effect = CPostEffectSystem::Current()->LoadEffect(&stream);
    if (effect != nullptr) effects_.push_back(effect);
    return effect;
  }
  CPostEffectParamContainer* MakeContainer(CPostEffect* effect) {
    CPostEffectParamContainer* c = CPostEffectParamContainer::Create(
        &allocator_, effect, CPostEffect::ComputeContainerSize(effect));
    if (c != nullptr) containers_.push_back(c);
    return c;
  }

  TestAllocator allocator_;
  CPostEffectTextureCreator* creator_ = nullptr;
  CDX9Texture* scene_ = nullptr;
  CPostEffectSystem* system_ = nullptr;
  std::vector<CPostEffect*> effects_;
  std::vector<CPostEffectParamContainer*> containers_;
};

}  // namespace hxgl::test
