// A shader built from an "LHSQ" library blob as the shader creators build
// it: accessories measured and made in place (the engine's own, which read
// their options from the declarations, and one measured from its options),
// the one allocation laid out, the shader set up, then selection, variant
// resolution, a material run and every accessory's per-draw step over it.
// Nothing may be left behind once the shader is released and the
// process-wide accessory state is reset.
//
// Input: the library image.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <new>

#include "engine/core/files/byte_array_input_stream.h"
#include "engine/gfx/engine_accessory_creators.h"
#include "engine/gfx/gbuffer_acc_options.h"
#include "engine/gfx/shader_accessory.h"
#include "engine/gfx/shader_decorator.h"
#include "engine/gfx/shader_family.h"
#include "engine/gfx/shader_state_manager.h"
#include "engine/gfx/tone_map_accessory.h"
#include "fuzz/support/fuzz_world.h"
#include "tests/support/test_allocator.h"

namespace {

class FuzzAccessory : public hxgl::CShaderAccessory {};

// Registered under a name the seeds declare; its size and parameter count
// come from the declaration's options.
class FuzzCreator : public hxgl::CShaderAccessoryCreator {
 public:
  FuzzCreator() : CShaderAccessoryCreator("FuzzMeasured") {}
  uint32_t GetParameterCount(const hxgl::S_LHSQ_ACCESSORY_DECL* decl) const override {
    const hxgl::S_LHSQ_OPTION_PAIR* p = hxgl::FindAccessoryOption("Mode", decl);
    return p != nullptr ? p->value % 8 : 0;
  }
  uint32_t GetSize(const hxgl::S_LHSQ_ACCESSORY_DECL*) const override { return sizeof(FuzzAccessory) + 4; }
  hxgl::CShaderAccessory* Create(void* memory, const hxgl::S_LHSQ_ACCESSORY_DECL*) const override {
    return new (memory) FuzzAccessory();
  }
};

void Exercise(hxgl::CShader* shader) {
  hxgl::S_SHADER_OPTION4 r4{};
  r4.stageCount = 2;
  (void)shader->MatchOption4(&r4, nullptr);
  if (shader->requestedVariant != nullptr) {
    shader->requestedVariant[0] ^= 1;
    (void)shader->ResolveTechnique();
  }
  hxgl::S_SHADER_MATERIAL_TEXTURES m{};
  m.entryCount = 3;
  m.stageEntries = 2;
  m.specular = 2;
  for (uint16_t i = 0; i < 3; ++i) m.entries[i] = {i, i, static_cast<uint16_t>(i + 1), 2, 0, 1};
  (void)shader->SetMaterialDesc(&m, nullptr, 1);
  (void)shader->ConfigureSkinning(2, 1, 1, 0);
  (void)shader->ConfigureColourSources(0x2222, nullptr);
  shader->PrepareDraw();
  (void)shader->Begin();
  (void)shader->FindAccessory("FuzzMeasured");
  if (shader->manager == nullptr) return;
  static hxgl::S_SHADER_SCENE_CAMERA camera{};
  static hxgl::S_SHADER_SCENE scene{};
  camera.eye[2] = 10.0f;
  camera.worldToView[0] = camera.worldToView[5] = camera.worldToView[10] = camera.worldToView[15] = 1.0f;
  scene.camera = &camera;
  shader->manager->SetScene(&scene);
  if (shader->ownBlock != nullptr) shader->ownBlock->bound = ~uint64_t{0};
  for (uint32_t kind : {6u, 7u, 13u, 15u}) shader->SetResource(kind, nullptr, nullptr);
  for (const char* name : {"EnvMap", "PatternMap", "Billboard", "TexAnimationColor1", "TexAnimationShader0", "EmiMap",
                           "GBuffer", "Rim", "SnowCover", "ToneMap", "AmbientOcc"}) {
    if (hxgl::CShaderAccessory* accessory = shader->FindAccessory(name)) accessory->Apply(shader);
  }
  shader->manager->SetScene(nullptr);
}

// The tone-map block the first tone-map shader made (from this input's
// allocator) goes with the last tone-map parameter; the tone type, exposure
// mode and G-buffer table start afresh for every input.
void ResetAccessoryState() {
  if (hxgl::CToneMapParameter* parameter = hxgl::CToneMapParameter::Create(nullptr)) parameter->Release();
  hxgl::GetToneMapState() = hxgl::S_TONE_MAP_STATE{};
  hxgl::CGBufferAccOptions::Instance().Destroy();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > UINT32_MAX) return 0;
  fuzz::EnsureWorld();
  hxgl::RegisterEngineAccessoryCreators();
  hxgl::RegisterPostEffectAccessoryCreators();
  static FuzzCreator creator;
  TestAllocator allocator;
  {
    hxgl::CByteArrayInputStream stream;
    stream.Open(data, static_cast<uint32_t>(size));
    hxgl::CShaderFile* file = hxgl::CShaderFile::CreateFromStream(&stream, &allocator, &allocator);
    hxgl::CShader* shader =
        file != nullptr ? hxgl::CreateDecoratedShader<hxgl::CStandardShader>(file, nullptr, &allocator, false)
                        : nullptr;
    if (shader != nullptr) {
      Exercise(shader);
      shader->Release();
    }
  }
  ResetAccessoryState();
  if (allocator.LiveBlocks() != 0) {
    std::fprintf(stderr, "fuzz: the shader creation left blocks behind\n");
    std::abort();
  }
  return 0;
}
