// A shader built from an "LHSQ" library blob as the shader creators build
// it: accessories measured and made in place, the one allocation laid out,
// the shader set up, then selection, variant resolution and a material run
// over it. Nothing may be left behind once the shader is released.
//
// Input: the library image.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <new>

#include "engine/core/files/byte_array_input_stream.h"
#include "engine/gfx/shader_accessory.h"
#include "engine/gfx/shader_decorator.h"
#include "engine/gfx/shader_family.h"
#include "engine/gfx/shader_state_manager.h"
#include "fuzz/support/fuzz_world.h"
#include "tests/support/test_allocator.h"

namespace {

class FuzzAccessory : public hxgl::CShaderAccessory {};

// Registered under a name the seeds declare; its size and parameter count
// come from the declaration's options.
class FuzzCreator : public hxgl::CShaderAccessoryCreator {
 public:
  FuzzCreator() : CShaderAccessoryCreator("EnvMap") {}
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
  (void)shader->FindAccessory("EnvMap");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > UINT32_MAX) return 0;
  fuzz::EnsureWorld();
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
  if (allocator.LiveBlocks() != 0) {
    std::fprintf(stderr, "fuzz: the shader creation left blocks behind\n");
    std::abort();
  }
  return 0;
}
