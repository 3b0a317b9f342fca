// Committing the passes of an 8-pass technique over a 64-parameter
// post-effect file on the recording device: the per-pass slot lists built
// at load (each pass uploads the 8 parameters its programs use) against
// walking every parameter's usage mask for each pass.

#include <benchmark/benchmark.h>

#include <cstring>
#include <string>
#include <vector>

#include "bench/support/bench_gfx_device.h"
#include "engine/core/files/byte_array_input_stream.h"
#include "engine/gfx/dx9_graphics_device.h"
#include "engine/gfx/dx9_hl_shader.h"
#include "engine/scene/posteffect/post_effect.h"
#include "engine/scene/posteffect/post_effect_shader.h"
#include "engine/scene/posteffect/post_effect_system.h"
#include "engine/scene/posteffect/post_effect_vertex_shader.h"
#include "pf/gfx.h"
#include "platform/testkit/shader_blob_writer.h"
#include "tools/data_writers/spq_writer.h"

namespace {

// Builds a post-effect file in memory, loads it through the effect system, then times BeginPass, a
// commit and EndPass for each pass of technique 0. The file, the effect and one constant handle
// per parameter are ready before the timing loop starts. With 64 parameters over 8 passes, each
// pass owns 8, so the two arms differ in how they find the values to upload.
constexpr uint32_t kParams = 64;
constexpr uint32_t kPasses = 8;

// Parameter p is used by pass p % 8; one pixel program declares them all.
std::vector<uint8_t> CommitBenchFile() {
  datawriters::SpqFile f;
  pf::testkit::ShaderBlobSpec pixel;
  pixel.version = pf::gfx::PixelShaderVersion(3, 0);
  datawriters::SpqTechnique technique{0, kPasses, {}, {}};
  for (uint32_t p = 0; p < kParams; ++p) {
    const std::string name = "g_vValue" + std::to_string(p);
    f.params.push_back({name, "", 1, 4, 1, 1, -1, datawriters::SpqFloats({1, 2, 3, 4})});
    // Masks and parameters are matched by index, so both lists must grow together. Parameter 10
    // gets 1 << (10 % 8) = 4, which is bit 2, so pass 2 alone uses it.
    technique.paramMasks.push_back({1u << (p % kPasses), 0, 0});
    pf::testkit::ShaderConstantSpec c;
    c.name = name;
    c.registerIndex = static_cast<uint16_t>(p);
    pixel.constants.push_back(c);
  }
  f.techniques = {technique};
  for (uint32_t j = 0; j < kPasses; ++j) {
    f.passes.push_back({0, 0, 0xffff});
    f.renderStates.push_back({});
  }
  f.pixelPrograms = {pf::testkit::WriteShaderBlob(pixel).bytes};
  f.vertexPrograms = {{4, 0, pf::testkit::WriteShaderBlob({}).bytes}};
  return datawriters::BuildSpq(f);
}

// Each failed step returns early and leaves ok false, which is the one flag the benchmark has to
// check.
struct CommitScene {
  CommitScene() {
    if (device == nullptr) return;
    effects = hxgl::CPostEffectSystem::Create(nullptr, device);
    if (effects == nullptr) return;
    image = CommitBenchFile();
    hxgl::CByteArrayInputStream stream;
    stream.Open(image.data(), static_cast<uint32_t>(image.size()));
    effect = effects->LoadEffect(&stream);
    if (effect == nullptr) return;
    shader = effect->Shader();
    // Pass 0's table serves every pass, because the file holds a single pixel program. Handle p
    // belongs to parameter p.
    table = shader->RuntimePass(0)->PixelConstants();
    for (uint32_t p = 0; p < kParams; ++p) {
      handles.push_back(table->GetConstantByName(nullptr, ("g_vValue" + std::to_string(p)).c_str()));
    }
    ok = device->BeginScene(0, {}, 1.0f, 0);
  }
  ~CommitScene() {
    // EndScene pairs only with a BeginScene that succeeded. The effect goes before the system that
    // loaded it.
    if (ok) device->EndScene();
    if (effect != nullptr) effect->Release();
    if (effects != nullptr) effects->Release();
  }

  // Must stay above device, which is initialised from it; it is also destroyed last, after the
  // releases above.
  BenchGfxDevice base{"PostEffectCommitBench"};
  hxgl::CDX9GraphicsDevice* device = base.device();
  hxgl::CPostEffectSystem* effects = nullptr;
  hxgl::CPostEffect* effect = nullptr;
  hxgl::CPostEffectShader* shader = nullptr;
  pf::dx::CConstantTable* table = nullptr;
  std::vector<pf::dx::ConstantHandle> handles;
  std::vector<uint8_t> image;
  bool ok = false;
};

// Argument 0: CommitPass with the slot lists; 1: every parameter's mask.
void BM_PostEffectCommit(benchmark::State& state) {
  CommitScene scene;
  if (!scene.ok) {
    state.SkipWithError("no device");
    return;
  }
  const bool masks = state.range(0) != 0;
  hxgl::CPostEffectShader* shader = scene.shader;
  for (auto _ : state) {
    for (uint32_t j = 0; j < kPasses; ++j) {
      shader->BeginPass(0, j, nullptr, nullptr, 0, false);
      if (!masks) {
        shader->CommitPass();
      } else {
        // This arm bypasses CommitPass, so it sets the vertex constants itself.
        shader->RuntimePass(j)->vertexProgram->SetConstants(scene.device);
        for (uint32_t p = 0; p < kParams; ++p) {
          hxgl::S_SPQ_USAGE_MASK mask{};
          shader->GetParamMask(0, p, &mask);
          // Word j / 32, bit j % 32: pass 5 tests bit 5 of word 0 and keeps parameters 5, 13, up
          // to 61. One iteration makes 512 such tests for 64 uploads.
          if ((mask.bits[j / 32] >> (j % 32) & 1u) == 0) continue;
          hxgl::S_SPQ_PARAM param{};
          shader->GetParam(p, &param);
          pf::dx::Vector4 value;
          std::memcpy(&value, shader->DefaultArea() + param.valueOffset, sizeof value);
          (void)scene.table->SetVector(scene.device->GetD3DDevice(), scene.handles[p], &value);
        }
      }
      shader->EndPass();
    }
  }
  // An item is one committed pass, eight per iteration.
  state.SetItemsProcessed(state.iterations() * kPasses);
}
BENCHMARK(BM_PostEffectCommit)->Arg(0)->Arg(1);

}  // namespace

BENCHMARK_MAIN();
