// Drawing 1,000 primitive sets of one mesh that share a draw state, palette
// buffer, state record, material and shader: with the set caches carried
// from set to set against the same sets with their caches cleared before
// each draw (every set then uploads its palette, state and material).

#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "bench/support/bench_gfx_device.h"
#include "engine/core/files/byte_array_input_stream.h"
#include "engine/gfx/shader.h"
#include "engine/gfx/shader_state_manager.h"
#include "engine/scene/model_draw.h"
#include "engine/scene/model_object.h"
#include "tools/data_writers/m1g_writer.h"

namespace {

constexpr uint32_t kSets = 1000;

// A shader with groups 2 and 3 present, so option matching and colour
// sources run their checks; its commit does nothing.
class BenchDrawShader final : public hxgl::CShader {
 public:
  BenchDrawShader() { optionPresence = (3u << 4) | (3u << 6); }
  ~BenchDrawShader() override { manager = nullptr; }
  void Destroy() override {}
  int32_t MatchOption2(const hxgl::S_SHADER_OPTION2*, bool*) override { return 0; }
  int32_t MatchOption3(const hxgl::S_SHADER_OPTION3*, bool*) override { return 0; }
  void CommitChanges() override {}
};

struct DrawScene {
  DrawScene() {
    if (device == nullptr) return;
    manager = hxgl::CShaderStateManager::GetOrCreate(device, nullptr);
    if (manager == nullptr) return;
    shader.manager = manager;
    datawriters::M1gFile file = datawriters::SampleM1g();
    file.geometry->stateRecords[0][7] = 0x1;
    image = datawriters::BuildM1g(file);
    hxgl::CByteArrayInputStream stream;
    stream.Open(image.data(), static_cast<uint32_t>(image.size()));
    model = hxgl::CModelData::CreateFromStream(&stream, device, nullptr, nullptr);
    if (model == nullptr) return;
    bones.assign(3, hxgl::S_MATRIX44{{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}});
    object.SetModelData(model);
    object.SetBoneMatrices(bones.data(), 2);
    palette.assign(2 * 12, 0.0f);
    drawState.boneMatrices[0] = object.GetBoneMatrices();
    drawState.paletteBuffer = palette.data();
    drawState.paletteRows = 3;
    ok = device->BeginScene(0, {}, 1.0f, 0);
  }
  ~DrawScene() {
    if (ok) device->EndScene();
    if (device != nullptr) device->ReleaseBoundObjects();
    object.ReleaseResources();
    if (model != nullptr) model->Release();
    if (manager != nullptr) manager->Release();
  }

  BenchGfxDevice base{"ModelDrawBench"};
  hxgl::CDX9GraphicsDevice* device = base.device();
  hxgl::CShaderStateManager* manager = nullptr;
  BenchDrawShader shader;
  std::vector<uint8_t> image;
  hxgl::CModelData* model = nullptr;
  std::vector<hxgl::S_MATRIX44> bones;
  hxgl::CModelObject object;
  std::vector<float> palette;
  hxgl::S_SG_PRIMSET_DRAW_STATE drawState{};
  bool ok = false;
};

// Argument 0: the caches carry over; 1: cleared before every set.
void BM_DrawModelMeshes(benchmark::State& state) {
  DrawScene scene;
  if (!scene.ok) {
    state.SkipWithError("no device");
    return;
  }
  const bool clear = state.range(0) != 0;
  hxgl::S_SG_PRIMSET set{};
  set.mesh = scene.model->meshGroups->groups[0].meshes;
  set.object = &scene.object;
  set.drawState = &scene.drawState;
  for (auto _ : state) {
    for (uint32_t s = 0; s < kSets; ++s) {
      if (clear) {
        set.lastDrawState = nullptr;
        set.lastPalette = nullptr;
        set.lastStateRecord = nullptr;
        set.lastMaterial = nullptr;
        set.lastShader = nullptr;
      }
      hxgl::DrawModelMeshes(&set, scene.device, &scene.shader);
    }
  }
  state.SetItemsProcessed(state.iterations() * kSets);
}
BENCHMARK(BM_DrawModelMeshes)->Arg(0)->Arg(1);

}  // namespace

BENCHMARK_MAIN();
