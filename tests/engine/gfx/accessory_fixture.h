#pragma once
// AccessoryFixture: builds a decorated shader from a one-pass library that
// declares the given accessories, with the engine's creators registered,
// every own-block entry marked as read by the bound shaders and a scene
// camera installed in the state manager.

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "engine/gfx/engine_accessory_creators.h"
#include "engine/gfx/gbuffer_acc_options.h"
#include "engine/gfx/shader_decorator.h"
#include "engine/gfx/shader_state_manager.h"
#include "engine/gfx/tone_map_accessory.h"
#include "tests/engine/core/memory/system_fixture.h"
#include "tests/engine/gfx/test_shader.h"
#include "tools/data_writers/lhsq_writer.h"

namespace hxgl::test {

class AccessoryTestShader : public CShader {};

class AccessoryFixture : public ::testing::Test {
 protected:
  AccessoryFixture() {
    RegisterEngineAccessoryCreators();
    RegisterPostEffectAccessoryCreators();
    savedTone_ = GetToneMapState();
    IdentityRows(camera_.worldToView);
    IdentityRows(camera_.worldToProjection);
    IdentityRows(camera_.viewToProjection);
    camera_.farDistance = 100.0f;
    scene_.camera = &camera_;
  }
  ~AccessoryFixture() override {
    for (CShader* s : shaders_) s->Release();
    CGBufferAccOptions::Instance().Destroy();
    GetToneMapState() = savedTone_;
  }

  static void IdentityRows(float* m) {
    std::memset(m, 0, 64);
    m[0] = m[5] = m[10] = m[15] = 1.0f;
  }

  // The shader, or null when it cannot be built; it is released at the end.
  CShader* Build(std::vector<datawriters::LhsqAccessory> accessories,
                 std::vector<datawriters::LhsqSampler> samplers = {}) {
    datawriters::LhsqLibrary lib;
    lib.passes = {{-1, -1, 0, std::move(samplers)}};
    lib.accessories = std::move(accessories);
    images_.push_back(datawriters::BuildLhsq(lib));
    CShader* shader = CreateDecoratedShader<AccessoryTestShader>(ReadLibrary(images_.back()), nullptr, nullptr, false);
    if (shader == nullptr) return nullptr;
    shaders_.push_back(shader);
    if (shader->ownBlock != nullptr) shader->ownBlock->bound = ~uint64_t{0};
    shader->manager->SetScene(&scene_);
    return shader;
  }

  // The float4 the entry holds (inline value or bound storage).
  static std::vector<float> Vec(const ShaderRegisterBlock* block, int32_t i) {
    float v[4];
    ReadRegisterVec4(block, i, v);
    return {v[0], v[1], v[2], v[3]};
  }
  static void SetVec(ShaderRegisterBlock* block, int32_t i, float x, float y, float z, float w) {
    const float v[4] = {x, y, z, w};
    SetCachedVec4(block, i, v);
  }
  // The object block's clock: t0 x t1 + t2.
  static void SetClock(CShader* shader, float t0, float t1, float t2) {
    SetVec(shader->manager->Block(SHADER_BLOCK_OBJECT), SHADER_vTimer, t2, t1, t0, 0.0f);
  }

  SystemArena system_;
  S_SHADER_SCENE_CAMERA camera_{};
  S_SHADER_SCENE scene_{};
  std::vector<std::vector<uint8_t>> images_;
  std::vector<CShader*> shaders_;
  S_TONE_MAP_STATE savedTone_;
};

}  // namespace hxgl::test
