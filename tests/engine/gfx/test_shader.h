#pragma once
// TestShader: a shader class for tests of the pass, sampler and parameter
// members and of the state manager. Its own operations only count calls;
// BindSamplers records the table it was given.

#include <cstdint>
#include <cstring>

#include <vector>

#include "engine/core/files/byte_array_input_stream.h"
#include "engine/gfx/shader.h"
#include "engine/gfx/shader_decorator.h"
#include "tools/data_writers/lhsq_writer.h"

namespace hxgl::test {

class TestShader final : public CShader {
 public:
  TestShader() = default;
  // Tests wire the fields by hand without taking references, so the base
  // destructor must find nothing to drop.
  ~TestShader() override {
    library = nullptr;
    device = nullptr;
    manager = nullptr;
    textureSet = nullptr;
    vertexPasses = pixelPasses = nullptr;
    for (ShaderRegisterBlock*& block : accessoryBlocks) block = nullptr;
  }

  void Destroy() override {}
  void ReleasePassObjects() override {}
  int32_t MatchOption0(const S_SHADER_OPTION0*, bool*) override { return -1; }
  int32_t MatchOption1(const S_SHADER_OPTION1*, bool*) override { return -1; }
  int32_t MatchOption2(const S_SHADER_OPTION2*, bool*) override { return -1; }
  int32_t MatchOption3(const S_SHADER_OPTION3*, bool*) override { return -1; }
  int32_t MatchOption4(const S_SHADER_OPTION4*, bool*) override { return -1; }
  int32_t MatchOption5(const S_SHADER_OPTION5*, bool*) override { return -1; }
  bool ApplyRenderStates() override { return false; }
  void ReleaseRenderStates() override {}
  uint32_t Begin() override { return 0; }
  void End() override {}
  bool BeginPass(int32_t) override { return false; }
  void EndPass() override {}
  void CommitChanges() override {}
  bool ClassHook(void*, void*, void*) override { return false; }
  bool ClassHookB() override { return false; }
  bool ClassHookC() override { return false; }
  CShaderAccessory* FindAccessory(const char*) override { return nullptr; }
  uint32_t CountListItems(const void*) override { return 0; }
  uint32_t GetListItem(char*, uint32_t, const void*, uint32_t) override { return 0; }
  const char* GetName() override { return ""; }
  void ResolveParameterHandles(void*) override {}
  void SetResource(uint32_t kind, void* a, void* b) override {
    lastResource = {kind, a, b};
  }
  void SetResourceEx(uint32_t, void*, void*) override {}
  bool ValidateMaterial() override { return true; }
  void BindSamplers(S_SHADER_SAMPLER_TABLE* table) override {
    ++bindSamplerCalls;
    lastTable = table;
  }
  void OnVariantNotFound() override {}
  bool MatchVariant(const void*, const void*) override { return true; }
  bool SetOption0(uint32_t i) override {
    option0Selections.push_back(i);
    return false;
  }
  bool SetOption1(uint32_t) override { return false; }
  bool SetOption2(uint32_t) override { return false; }
  bool SetOption3(uint32_t) override { return false; }
  bool SetOption4(uint32_t) override { return false; }
  bool SetOption5(uint32_t) override { return false; }
  bool SetVariant(uint32_t) override { return false; }

  // Group-4 flags and stage count as the library entry holds them.
  void SetGroup4(uint32_t flags, uint32_t stages) {
    std::memcpy(group4, &flags, 4);
    std::memcpy(group4 + 4, &stages, 4);
  }

  struct Resource {
    uint32_t kind;
    void* a;
    void* b;
  } lastResource{99, nullptr, nullptr};
  int32_t bindSamplerCalls = 0;
  std::vector<uint32_t> option0Selections;  // indices given to SetOption0
  S_SHADER_SAMPLER_TABLE* lastTable = nullptr;
};

// The resident part of a library image, from the system allocator.
inline CShaderFile* ReadLibrary(const std::vector<uint8_t>& image) {
  CByteArrayInputStream stream;
  stream.Open(image.data(), static_cast<uint32_t>(image.size()));
  return CShaderFile::ReadResident(&stream, nullptr);
}

// Float k of entry i's inline value.
inline float BlockFloatAt(const ShaderRegisterBlock* block, int32_t i, int k = 0) {
  float x;
  std::memcpy(&x, block->Entries()[i].value + 4 * k, 4);
  return x;
}

// A shader of class X (decorated when the library has accessories) from a
// written library; `image` keeps the library's bytes. A library without
// passes gets one empty pass.
template <typename X>
X* MakeShaderFromLibrary(datawriters::LhsqLibrary lib, CDX9GraphicsDevice* device, std::vector<uint8_t>* image) {
  if (lib.passes.empty()) lib.passes = {{-1, -1, 0, {}}};
  *image = datawriters::BuildLhsq(lib);
  CShaderFile* file = ReadLibrary(*image);
  if (file == nullptr) return nullptr;
  return static_cast<X*>(CreateDecoratedShader<X>(file, device, nullptr, false));
}

}  // namespace hxgl::test
