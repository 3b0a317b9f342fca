// The grass scene's update on a 256 x 256 grid of 100-unit cells with a
// camera that walks across it, against testing every cell's box against the
// six frustum planes. Shared scene (blade records, no vertex buffers), 80
// blocks kept nearest, so each step measures the cell selection and the
// blocks that enter the view.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <new>

#include "engine/collision/frustum.h"
#include "engine/core/math/matrix_product.h"
#include "engine/scene/camera.h"
#include "engine/scene/nature/grass_block.h"
#include "engine/scene/nature/grass_resource.h"
#include "engine/scene/nature/grass_scene.h"
#include "engine/scene/nature/nature_alloc.h"
#include "tests/support/test_allocator.h"

namespace {

using hxgl::grass::CScene;

constexpr uint32_t kGrassBenchCells = 256;
constexpr float kGrassBenchCellSize = 100.0f;

CScene* MakeGrassBenchScene(TestAllocator* allocator) {
  const hxgl::grass::S_GRASS_SCENE_PARAMS params{256.0f, 256.0f, 1.0f, kGrassBenchCells, kGrassBenchCells,
                                                 80, 8000.0f, 1u << 20, 1};
  void* memory = allocator->AllocAligned(sizeof(CScene), alignof(CScene), hxgl::kNatureAllocTag);
  auto* scene = new (memory) CScene(params);
  scene->allocator = scene->bufferAllocator = allocator;
  if (!scene->Setup(nullptr)) {
    scene->Release();
    return nullptr;
  }
  scene->keepNearest = 1;
  const uint8_t id = hxgl::grass::CGrassResource::Create(scene, 2, 2);
  const hxgl::grass::S_GRASS_ELEMENT_PARAMS blades{0, 0, 1.0f, 1.0f, 20.0f, 10.0f, 8.0f, 1.0f, 1.0f};
  hxgl::grass::CGrassResource::AddElement(&blades, scene->ResourceOfKind(id));
  for (uint32_t r = 0; r < kGrassBenchCells; ++r) {
    for (uint32_t c = 0; c < kGrassBenchCells; ++c) scene->SetCellKind(r, c, (r + c) % 7 == 0 ? 0 : id);
  }
  return scene;
}

// Step k of a walk along the grid's diagonal, looking ahead and down.
hxgl::CCamera GrassBenchCamera(uint32_t k) {
  const float t = static_cast<float>(k % 2000) * 10.0f + 1000.0f;
  hxgl::CCamera camera;
  camera.Setup({t, 300.0f, t, 1.0f}, {t + 1000.0f, 0.0f, t + 1000.0f, 1.0f}, {0.0f, 1.0f, 0.0f, 0.0f}, 0.0f,
               1.0f, 10.0f, 20000.0f, 1.6f, 0.0f);
  return camera;
}

void BM_GrassSceneUpdate(benchmark::State& state) {
  TestAllocator allocator;
  CScene* scene = MakeGrassBenchScene(&allocator);
  if (scene == nullptr) {
    state.SkipWithError("scene set-up failed");
    return;
  }
  uint32_t k = 0;
  for (auto _ : state) {
    const hxgl::CCamera camera = GrassBenchCamera(k++);
    scene->SetCamera(&camera);
    scene->Update();
    benchmark::DoNotOptimize(scene->blockCount);
  }
  scene->Release();
}
BENCHMARK(BM_GrassSceneUpdate);

// Every cell's box (ground 0 to 30) against the six planes of the same
// frustum, the test the cell range and the corner table save.
void BM_GrassEveryCellAgainstSixPlanes(benchmark::State& state) {
  uint32_t k = 0;
  for (auto _ : state) {
    hxgl::CCamera camera = GrassBenchCamera(k++);
    hxgl::Frustum frustum;
    camera.params.farPlane = 8000.0f;
    camera.UpdateProjection();
    hxgl::S_MATRIX44 viewProjection;
    hxgl::MatrixProduct(&viewProjection, &camera.params.view, &camera.params.projection);
    hxgl::ExtractFrustumPlanes(&viewProjection, &frustum);
    frustum.PrepareSignBits();
    uint32_t visible = 0;
    for (uint32_t r = 0; r < kGrassBenchCells; ++r) {
      for (uint32_t c = 0; c < kGrassBenchCells; ++c) {
        if ((r + c) % 7 == 0) continue;
        hxgl::S_CE_AABB box;
        box.min = {c * kGrassBenchCellSize, 0.0f, r * kGrassBenchCellSize, 1.0f};
        box.max = {(c + 1) * kGrassBenchCellSize, 30.0f, (r + 1) * kGrassBenchCellSize, 1.0f};
        if (frustum.TestBox(&box)) ++visible;
      }
    }
    benchmark::DoNotOptimize(visible);
  }
}
BENCHMARK(BM_GrassEveryCellAgainstSixPlanes);

}  // namespace

BENCHMARK_MAIN();
