// 100 objects of 64 bones each, one "_A2G" motion: sampling it into the
// local matrices, the world update and the matrix palettes, against as
// many plain 4 x 4 products as the world update makes.

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

#include "bench/support/bench_gfx_device.h"
#include "engine/core/files/byte_array_input_stream.h"
#include "engine/core/math/matrix_product.h"
#include "engine/scene/motion_data.h"
#include "engine/scene/skeleton.h"
#include "engine/scene/skin_palette.h"
#include "tools/data_writers/a2g_writer.h"
#include "tools/data_writers/m1g_writer.h"

namespace {

// Times three stages of skeletal animation separately over the same scene, with a bare matrix loop
// as the yardstick. SkeletonScene writes a model and a motion into memory, loads both and gives
// each of 100 objects its own bone and palette buffers, while the model and motion are shared.
// Each benchmark builds its own scene outside the timed loop and skips if Ok() is false. All of
// them count 100 * 64 = 6,400 items per iteration, so their per-item times compare directly.
constexpr uint32_t kObjects = 100;
constexpr uint32_t kBones = 64;

// A chain of 64 bones, one palette naming each of them, and a motion with
// rotation and translation curves of four keys on every bone.
struct SkeletonScene {
  SkeletonScene() {
    if (device == nullptr) return;
    datawriters::M1gFile file = datawriters::SampleM1g();
    datawriters::M1gSkeleton& s = file.skeletons[0];
    // The sample skeleton's own nodes and bones are dropped first; otherwise the 64 added below
    // would follow them and the indices would no longer start at 0.
    s.nodeMap.clear();
    s.bones.clear();
    s.layers = {kBones - 1};
    std::vector<datawriters::M1gPaletteEntry> palette;
    std::vector<std::array<float, 16>> binds;
    for (uint32_t b = 0; b < kBones; ++b) {
      datawriters::M1gBone bone;
      // The cast comes before the subtraction so that bone 0 gets -1, no parent, while bone 63
      // gets 62. Each parent therefore precedes its child.
      bone.parent = static_cast<int32_t>(b) - 1;
      bone.translation = {0, 0.1f, 0, 1};
      s.bones.push_back(bone);
      // An identity map: node b is bone b. The motion tracks below rely on it when they name their
      // node by bone index.
      s.nodeMap.push_back(static_cast<uint16_t>(b));
      palette.push_back({static_cast<int32_t>(b), b, b});
      binds.push_back({1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1});
    }
    file.bindMatrices = binds;
    file.geometry->palettes = {palette};
    file.geometry->parts.resize(1);
    file.geometry->groups[0].meshes[0].parts = {0};
    const std::vector<uint8_t> modelBytes = datawriters::BuildM1g(file);
    hxgl::CByteArrayInputStream modelStream;
    modelStream.Open(modelBytes.data(), static_cast<uint32_t>(modelBytes.size()));
    model = hxgl::CModelData::CreateFromStream(&modelStream, device, nullptr, nullptr);
    // Returning here leaves motion null as well, so Ok() needs no separate test of the model.
    if (model == nullptr) return;

    datawriters::A2gFile motionFile;
    motionFile.frameCount = 60;
    for (uint32_t b = 0; b < kBones; ++b) {
      datawriters::A2gTrack track;
      track.node = static_cast<uint16_t>(b);
      datawriters::A2gCurve rotation{0, {0, 15, 30, 45}, {}};
      datawriters::A2gCurve translation{1, {0, 15, 30, 45}, {}};
      // Key k starts at a = 0.1 * k. For translation, key 1 runs from 0.1 to 0.2 in the last
      // component and key 2 goes on from 0.2, so the curve has no jumps beyond rounding.
      for (int k = 0; k < 4; ++k) {
        const float a = 0.1f * static_cast<float>(k);
        rotation.keys.push_back(datawriters::A2gLinearKey({a, 0.2f, 0}, {a + 0.1f, 0.2f, 0.05f}));
        translation.keys.push_back(datawriters::A2gLinearKey({0, 0.1f, a}, {0, 0.1f, a + 0.1f}));
      }
      track.curves = {rotation, translation};
      motionFile.tracks.push_back(track);
    }
    const std::vector<uint8_t> motionBytes = datawriters::BuildA2g(motionFile);
    hxgl::CByteArrayInputStream motionStream;
    motionStream.Open(motionBytes.data(), static_cast<uint32_t>(motionBytes.size()));
    motion = hxgl::CMotionData2::CreateFromStream(nullptr, &motionStream);
    if (motion == nullptr) return;

    for (uint32_t i = 0; i < kObjects; ++i) {
      // Each object is allocated on its own, so its address stays the same while the vector grows.
      auto& o = objects.emplace_back(std::make_unique<Object>());
      o->bones.assign(kBones + 1, hxgl::S_MATRIX44{{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}});
      o->palette.assign(kBones * hxgl::kPaletteMatrixFloats, 0.0f);
      o->object.SetModelData(model);
      // The object receives a raw pointer into bones, so that vector must not be resized from here
      // on. It holds 65 matrices, one more than the count passed.
      o->object.SetBoneMatrices(o->bones.data(), kBones);
      o->object.SetPaletteBuffer(o->palette);
      // The world and palette benchmarks never sample the motion themselves; this single sample at
      // 0.5 is the only one their objects get.
      hxgl::CMotionData2::ApplyToSkeleton(motion, &o->object, 0.5f);
    }
  }
  ~SkeletonScene() {
    // Objects let go of their resources before the shared motion and model are released. After an
    // early return the list is empty and the null checks cover the rest.
    for (auto& o : objects) o->object.ReleaseResources();
    if (motion != nullptr) motion->Release();
    if (model != nullptr) model->Release();
  }
  bool Ok() const { return motion != nullptr && objects.size() == kObjects; }

  struct Object {
    hxgl::CModelObject object;
    std::vector<hxgl::S_MATRIX44> bones;
    std::vector<float> palette;
  };
  // Declared before device, which is initialised from it, and destroyed after all the other
  // members.
  BenchGfxDevice base{"SkeletonBench"};
  hxgl::CDX9GraphicsDevice* device = base.device();
  hxgl::CModelData* model = nullptr;
  hxgl::CMotionData2* motion = nullptr;
  std::vector<std::unique_ptr<Object>> objects;
};

void BM_ApplyToSkeleton(benchmark::State& state) {
  SkeletonScene scene;
  if (!scene.Ok()) {
    state.SkipWithError("no scene");
    return;
  }
  float t = 0.0f;
  for (auto _ : state) {
    for (auto& o : scene.objects) hxgl::CMotionData2::ApplyToSkeleton(scene.motion, &o->object, t);
    // Moves the time on by 0.01 per iteration and restarts at 0 once it reaches 1.9, so iterations
    // do not keep sampling one instant. All 100 objects share the same time.
    t = t >= 1.9f ? 0.0f : t + 0.01f;
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * kObjects * kBones);
}

void BM_UpdateSkeletonWorld(benchmark::State& state) {
  SkeletonScene scene;
  if (!scene.Ok()) {
    state.SkipWithError("no scene");
    return;
  }
  for (auto _ : state) {
    for (auto& o : scene.objects) {
      // World matrices are built in place from local ones: restore the
      // locals first, as a frame does.
      hxgl::BuildLocalBoneMatrices(&o->object);
      // The timing covers the rebuild of the locals as well as the world update, so the cost per
      // bone is that of both.
      hxgl::UpdateSkeletonWorld(nullptr, &o->object);
    }
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * kObjects * kBones);
}

void BM_BuildSkinPaletteMatrices(benchmark::State& state) {
  SkeletonScene scene;
  if (!scene.Ok()) {
    state.SkipWithError("no scene");
    return;
  }
  for (auto _ : state) {
    for (auto& o : scene.objects) benchmark::DoNotOptimize(hxgl::BuildSkinPaletteMatrices(&o->object));
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * kObjects * kBones);
}

void BM_PlainMatrixProducts(benchmark::State& state) {
  // The extra matrix at index 0 gives the first product a left neighbour, so the loop makes
  // exactly 6,400 products without a special case.
  std::vector<hxgl::S_MATRIX44> m(kObjects * kBones + 1,
                                  hxgl::S_MATRIX44{{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0.1f, 0, 1}}});
  for (auto _ : state) {
    // Works in place and in ascending order: each product reads the neighbour just written, so it
    // depends on the one before, as a child bone depends on its parent.
    for (size_t i = 1; i < m.size(); ++i) hxgl::MatrixProduct(&m[i], &m[i], &m[i - 1]);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * kObjects * kBones);
}

}  // namespace

BENCHMARK(BM_ApplyToSkeleton);
BENCHMARK(BM_UpdateSkeletonWorld);
BENCHMARK(BM_BuildSkinPaletteMatrices);
BENCHMARK(BM_PlainMatrixProducts);

BENCHMARK_MAIN();
