// Ray casts against stage geometry: the mesh cast through its tree on a
// 100,352-triangle terrain mesh, and the height-field march on a 512 x 512
// field, each against a loop testing every triangle; one seeded ray of
// 10,000 per iteration, so the times are per ray.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>
#include <utility>
#include <vector>

#include "bench/engine/collision/bench_mesh.h"
#include "engine/collision/collision_blocks.h"
#include "engine/collision/height_field.h"
#include "engine/collision/pairs/line_primitives.h"
#include "engine/collision/pairs/resource_ray_casts.h"
#include "engine/core/files/byte_array_input_stream.h"
#include "tests/support/test_allocator.h"
#include "tools/data_writers/collision_file_writer.h"
#include "tools/data_writers/height_map_writer.h"

namespace {

using hxgl::S_CE_RAY;
using hxgl::S_PLANE_TRIANGLE;
using hxgl::S_VECTOR4;

// Casts seeded rays down onto a sloping, rolling terrain held either as a mesh or as a height
// field. Each scene is built on first use and keeps the resource, a flat list of its triangles and
// its rays. CastEach drives all four benchmarks and takes the cast as a callable, so the
// accelerated and exhaustive versions differ only in that call. A run starts at the first ray, so
// a slow benchmark with few iterations sees fewer of the rays.
constexpr int kQuads = 224;  // 224 x 224 quads: 100,352 triangles
constexpr int kField = 512;
constexpr int kRays = 10000;

// The wave adds at most 3 and the slope 0.02 per unit of x, so heights stay below 3 + 0.02 * 512 =
// 13.24 on the larger terrain.
float Terrain(float x, float z) { return 3.0f * std::sin(x * 0.11f) * std::cos(z * 0.07f) + 0.02f * x; }

// Spreads the low bits of v to every other bit, for Morton order.
uint32_t Spread(uint32_t v) {
  // Each step halves the group size and doubles the spacing, and the masks remove the overlapping
  // copies. Spread(5) turns binary 101 into 10001, which is 17. The input must fit in 16 bits,
  // since higher bits would mix with the shifted ones.
  v = (v | (v << 8)) & 0x00FF00FFu;
  v = (v | (v << 4)) & 0x0F0F0F0Fu;
  v = (v | (v << 2)) & 0x33333333u;
  v = (v | (v << 1)) & 0x55555555u;
  return v;
}

std::vector<S_CE_RAY> Rays(float extent, uint32_t seed) {
  std::mt19937 rng(seed);
  std::uniform_real_distribution<float> at(0.0f, extent), lean(-0.5f, 0.5f);
  std::vector<S_CE_RAY> rays;
  for (int k = 0; k < kRays; ++k) {
    // The y part is fixed at -1, so every ray points down and the length below is at least 1,
    // never zero.
    S_VECTOR4 d = {lean(rng), -1.0f, lean(rng), 0.0f};
    const float len = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
    d = {d.x / len, d.y / len, d.z / len, 0.0f};
    // Height 20 lies above both terrains, so every ray starts over the surface. Leaning sideways
    // by up to 0.5 per unit of fall, a ray that starts near the border can leave the terrain and
    // miss.
    rays.push_back({{at(rng), 20.0f, at(rng), 1.0f}, d});
  }
  return rays;
}

// The terrain mesh, its quads in Morton order so that the tree's leaves
// (runs of consecutive triangles) are compact patches.
struct MeshScene {
  MeshScene() {
    std::vector<datawriters::Float3> vertices;
    for (int j = 0; j <= kQuads; ++j) {
      for (int i = 0; i <= kQuads; ++i) vertices.push_back({float(i), Terrain(float(i), float(j)), float(j)});
    }
    std::vector<std::pair<uint32_t, std::pair<int, int>>> order;
    for (int j = 0; j < kQuads; ++j) {
      // The code interleaves the bits of i and j: quad (2, 1) gives 4 | 2 = 6. Quads (0, 0), (1,
      // 0), (0, 1) and (1, 1) get 0 to 3, so their 8 triangles fill one leaf with a 2 x 2 patch.
      for (int i = 0; i < kQuads; ++i) order.push_back({Spread(i) | (Spread(j) << 1), {i, j}});
    }
    // Pairs compare by their first member, the code. Codes are unique per quad, so the coordinates
    // never decide the order.
    std::sort(order.begin(), order.end());
    // The highest index is 225 * 225 - 1 = 50,624, within 16 bits. A terrain of 256 quads a side
    // would no longer fit.
    auto at = [](int i, int j) { return static_cast<uint16_t>(i + j * (kQuads + 1)); };
    std::vector<datawriters::Index3> triangles;
    for (const auto& [code, q] : order) {
      const auto [i, j] = q;
      triangles.push_back({at(i, j), at(i, j + 1), at(i + 1, j)});
      triangles.push_back({at(i + 1, j), at(i, j + 1), at(i + 1, j + 1)});
    }
    BenchMesh built;
    MakeBenchMesh(&built, vertices, triangles, &allocator);
    mesh = built.mesh;
    data = built.data;
    // Takes over the triangle list and leaves the temporary BenchMesh empty; the mesh itself is
    // released by this scene's destructor.
    all = std::move(built.all);
    rays = Rays(float(kQuads), 100352);
  }
  ~MeshScene() { mesh->Release(); }

  TestAllocator allocator;
  hxgl::CTriangleMesh* mesh = nullptr;
  hxgl::S_CE_MESH_DATA data = {};
  std::vector<S_PLANE_TRIANGLE> all;
  std::vector<S_CE_RAY> rays;
};

struct FieldScene {
  FieldScene() {
    // The flag callback marks one cell in five along every row: in row 0 these are i = 0, 5, 10
    // and so on.
    const std::vector<uint8_t> map = datawriters::BuildHeightMap(
        kField, kField, 1.0f, [](int i, int j) { return Terrain(float(i), float(j)); },
        [](int i, int j) { return (i * 7 + j * 3) % 5 == 0; });
    hxgl::CByteArrayInputStream stream;
    stream.Open(map.data(), static_cast<uint32_t>(map.size()));
    field = hxgl::LoadHeightField(&stream, &allocator);
    for (uint32_t j = 0; j < kField; ++j) {
      for (uint32_t i = 0; i < kField; ++i) {
        S_PLANE_TRIANGLE cell[2];
        hxgl::GetCellTriangles(field, i, j, cell);
        all.push_back(cell[0]);
        all.push_back(cell[1]);
      }
    }
    rays = Rays(float(kField), 512);
  }
  ~FieldScene() { field->Release(); }

  TestAllocator allocator;
  hxgl::CHeightFieldResource* field = nullptr;
  std::vector<S_PLANE_TRIANGLE> all;
  std::vector<S_CE_RAY> rays;
};

// The nearest hit over every triangle.
bool BruteForce(const std::vector<S_PLANE_TRIANGLE>& all, const S_CE_RAY& ray, S_VECTOR4* out) {
  float best = INFINITY;
  for (const S_PLANE_TRIANGLE& tri : all) {
    S_VECTOR4 p;
    if (!hxgl::IntersectRayTriangle(&p, &tri, &ray)) continue;
    const float dx = p.x - ray.origin.x, dy = p.y - ray.origin.y, dz = p.z - ray.origin.z;
    const float d2 = dx * dx + dy * dy + dz * dz;
    // The comma puts both assignments under the condition, so distance and point change together.
    // Squared distances are enough to find the nearest hit, and out is written only when some
    // triangle is hit.
    if (d2 < best) best = d2, *out = p;
  }
  return best < INFINITY;
}

// Each scene is built only if one of its benchmarks runs, and before that benchmark's timed loop.
MeshScene& Mesh() {
  static MeshScene scene;
  return scene;
}
FieldScene& Field() {
  static FieldScene scene;
  return scene;
}

// One ray per iteration through `cast`; the share of rays that hit is
// reported.
template <typename Scene, typename Cast>
void CastEach(benchmark::State& state, Scene& s, Cast cast) {
  size_t k = 0, hits = 0;
  for (auto _ : state) {
    S_VECTOR4 p;
    hits += cast(s, s.rays[k], &p) ? 1 : 0;
    benchmark::DoNotOptimize(p);
    k = (k + 1) % s.rays.size();
  }
  // Divides by the iterations actually run, not by the number of rays: 1,900 hits in 2,000
  // iterations report 0.95. Shares from runs of different length can therefore differ.
  state.counters["hits"] = static_cast<double>(hits) / static_cast<double>(state.iterations());
}

void BM_MeshRayCast(benchmark::State& state) {
  CastEach(state, Mesh(), [](MeshScene& s, const S_CE_RAY& ray, S_VECTOR4* p) {
    // The cast also delivers a normal, which is dropped here; the exhaustive loop finds only the
    // point.
    S_VECTOR4 n;
    return hxgl::RayCastMesh(p, &n, &s.data, &ray, false);
  });
}
BENCHMARK(BM_MeshRayCast);

void BM_MeshRayBruteForce(benchmark::State& state) {
  CastEach(state, Mesh(), [](MeshScene& s, const S_CE_RAY& ray, S_VECTOR4* p) {
    return BruteForce(s.all, ray, p);
  });
}
// Reported in microseconds, while the tree cast above uses the library's default of nanoseconds;
// mind the unit when comparing the two.
BENCHMARK(BM_MeshRayBruteForce)->Unit(benchmark::kMicrosecond);

void BM_HeightFieldRayCast(benchmark::State& state) {
  CastEach(state, Field(), [](FieldScene& s, const S_CE_RAY& ray, S_VECTOR4* p) {
    S_VECTOR4 n;
    return hxgl::RayCastHeightField(p, &n, s.field, &ray, 0.0f);
  });
}
BENCHMARK(BM_HeightFieldRayCast);

void BM_HeightFieldRayBruteForce(benchmark::State& state) {
  CastEach(state, Field(), [](FieldScene& s, const S_CE_RAY& ray, S_VECTOR4* p) {
    return BruteForce(s.all, ray, p);
  });
}
BENCHMARK(BM_HeightFieldRayBruteForce)->Unit(benchmark::kMicrosecond);

}  // namespace
