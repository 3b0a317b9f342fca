// Selecting the visible patches of a depth-6 quadtree (4,096 leaves) into a
// display list, against testing every leaf box against the six planes of
// the same view.

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "bench/support/bench_gfx_device.h"
#include "engine/core/files/byte_array_input_stream.h"
#include "engine/scene/camera.h"
#include "engine/scene/terrain/blend_map_terrain.h"
#include "engine/scene/terrain/terrain_display_list.h"
#include "tools/data_writers/terrain_file_writer.h"

namespace {

// Times two ways of finding the terrain patches a fixed camera sees: the engine's quadtree
// selection into a display list, and a flat loop over all leaf boxes. Both load the same generated
// terrain through TerrainScene and report the number of patches found beside the time. The world
// matrix is the identity, which lets the flat loop take its planes from the view-projection alone;
// any other matrix here would have to be multiplied in there too.
const hxgl::S_MATRIX44 kWorld = {{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}};

struct TerrainScene {
  TerrainScene() {
    if (device == nullptr) return;
    bytes = datawriters::BuildTerrainFile(datawriters::QuadtreeTerrain(6, 4096.0f, true));
    hxgl::CByteArrayInputStream stream;
    stream.Open(bytes.data(), static_cast<uint32_t>(bytes.size()));
    terrain = hxgl::CBlendMapTerrain::CreateFromStream(&stream, device, nullptr);
    // Sized by the leaf count, the most patches a selection can hold when every leaf is wanted.
    // The list stays null if the terrain failed to load, so testing the list covers both.
    if (terrain != nullptr) list = hxgl::CTerrainDisplayList::Create(nullptr, terrain->counts.leafNodes);
    camera.Setup({-300, 120, -300, 1}, {400, 0, 500, 1}, {0, 1, 0, 0}, 0, 1.0f, 0.5f, 3000, 1.6f, 1);
  }
  ~TerrainScene() {
    if (list != nullptr) list->Release();
    if (terrain != nullptr) terrain->Release();
  }

  BenchGfxDevice base{"TerrainListBench"};
  hxgl::CDX9GraphicsDevice* device = base.device();
  std::vector<uint8_t> bytes;
  hxgl::CBlendMapTerrain* terrain = nullptr;
  hxgl::CTerrainDisplayList* list = nullptr;
  hxgl::CCamera camera;
};

// Argument: 0 every leaf (lodScale 0), 1 the distance levels of a real view.
void BM_BuildTerrainDisplayList(benchmark::State& state) {
  TerrainScene scene;
  if (scene.list == nullptr) {
    state.SkipWithError("no terrain");
    return;
  }
  const float scale = state.range(0) == 0 ? 0.0f : 0.02f;
  for (auto _ : state) {
    hxgl::CTerrain::BuildDisplayList(&kWorld, scene.list, scene.terrain, &scene.camera.params, scale);
    benchmark::DoNotOptimize(scene.list->count);
  }
  // Read after the loop, so it shows the result of the last build.
  state.counters["patches"] = scene.list->count;
}
BENCHMARK(BM_BuildTerrainDisplayList)->Arg(0)->Arg(1);

// The plain way: every leaf's box against the six planes of the
// view-projection, no tree.
void BM_TestEveryLeafBox(benchmark::State& state) {
  TerrainScene scene;
  if (scene.terrain == nullptr) {
    state.SkipWithError("no terrain");
    return;
  }
  const hxgl::S_MATRIX44& m = scene.camera.params.viewProjection;
  float planes[6][4];
  for (int axis = 0; axis < 3; ++axis) {
    for (int side = 0; side < 2; ++side) {
      float* p = planes[2 * axis + side];
      // A point inside the view has -w < x < w, so column 3 plus column 0 gives planes[0] and
      // column 3 minus column 0 gives planes[1]. The planes are not normalised, as only the sign
      // of the result is used.
      for (int r = 0; r < 4; ++r) p[r] = m.m[r][3] + (side == 0 ? m.m[r][axis] : -m.m[r][axis]);
    }
  }
  std::vector<const hxgl::S_TERRAIN_NODE*> leaves;
  // Inner and leaf nodes have different strides, so the array cannot be indexed; each node's flags
  // decide how far to step to the next. This walk stays outside the timing.
  const uint8_t* at = reinterpret_cast<const uint8_t*>(scene.terrain->nodes);
  for (uint32_t i = 0; i < scene.terrain->counts.nodes; ++i) {
    const auto* node = reinterpret_cast<const hxgl::S_TERRAIN_NODE*>(at);
    const bool inner = (node->flags & hxgl::kTerrainNodeInner) != 0;
    if (!inner) leaves.push_back(node);
    at += inner ? hxgl::kTerrainInnerNodeStride : hxgl::kTerrainLeafNodeStride;
  }
  std::vector<const hxgl::S_TERRAIN_NODE*> visible;
  // Room for every leaf up front keeps allocation out of the timed loop.
  visible.reserve(leaves.size());
  for (auto _ : state) {
    visible.clear();
    for (const hxgl::S_TERRAIN_NODE* n : leaves) {
      bool inside = true;
      for (const float* p : planes) {
        // The plane's largest value over the box: its value at the centre plus the box's reach
        // along the normal. For plane (1, 0, 0, 5) and centre x -8, a half extent of 2 gives -1
        // and rejects the box, while 4 gives 1 and keeps it.
        const float d = p[0] * n->centre[0] + p[1] * n->centre[1] + p[2] * n->centre[2] + p[3] +
                        std::fabs(p[0]) * n->halfExtents[0] + std::fabs(p[1]) * n->halfExtents[1] +
                        std::fabs(p[2]) * n->halfExtents[2];
        if (d <= 0.0f) {
          inside = false;
          break;
        }
      }
      if (inside) visible.push_back(n);
    }
    benchmark::DoNotOptimize(visible.data());
  }
  state.counters["patches"] = static_cast<double>(visible.size());
}
BENCHMARK(BM_TestEveryLeafBox);

}  // namespace

BENCHMARK_MAIN();
