// Push-out of a box, a sphere and a capsule resting on a 512 x 512 height
// field (524,288 triangles): the 18-triangle patch under the partner
// against the same per-triangle test (reach test, the partner's triangle
// contact, the deepest kept) over every triangle of the field. One seeded
// placement of 1,000 per iteration, so the times are per query.

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include "bench/engine/collision/bench_mesh.h"
#include "engine/collision/collision_object.h"
#include "engine/collision/height_field.h"
#include "engine/collision/pairs/float4_ops.h"
#include "engine/collision/pairs/height_field_pairs.h"
#include "engine/collision/pairs/mesh_adapters.h"
#include "engine/collision/pairs/mesh_pairs.h"
#include "engine/core/files/byte_array_input_stream.h"
#include "tests/support/test_allocator.h"
#include "tools/data_writers/height_map_writer.h"

namespace {

using hxgl::S_VECTOR4;

// Times one partner shape at a time against a gently rolling field, by the library's patch query
// and by an exhaustive loop. The Terrain is built on first use and shared by all the benchmarks
// here: the loaded field, a flat copy of its triangles and the list of spots. Both methods walk
// the spots in the same order from the first one, so equal iteration counts mean equal placements.
// The timed loops only read the terrain.
constexpr int kCells = 512;
constexpr int kPlacements = 1000;

// The product of sine and cosine stays within -1 to 1, so heights stay within -0.5 to 0.5.
float Ground(float x, float z) { return 0.5f * std::sin(x * 0.11f) * std::cos(z * 0.07f); }

struct Terrain {
  Terrain() {
    // The second callback gives each cell a flag that alternates like a chessboard: cell (0, 0)
    // gets false, (1, 0) and (0, 1) get true.
    const std::vector<uint8_t> map = datawriters::BuildHeightMap(
        kCells, kCells, 1.0f, [](int i, int j) { return Ground(float(i), float(j)); },
        [](int i, int j) { return ((i + j) & 1) != 0; });
    hxgl::CByteArrayInputStream stream;
    stream.Open(map.data(), static_cast<uint32_t>(map.size()));
    field = hxgl::LoadHeightField(&stream, &allocator);
    for (uint32_t j = 0; j < kCells; ++j) {
      for (uint32_t i = 0; i < kCells; ++i) {
        hxgl::S_PLANE_TRIANGLE pair[2];
        // Triangles are read back from the loaded field, not rebuilt from Ground, so the
        // exhaustive loop tests the geometry the field itself holds.
        hxgl::GetCellTriangles(field, i, j, pair);
        all.push_back(pair[0]);
        all.push_back(pair[1]);
      }
    }
    std::mt19937 rng(512);
    // The margin of 2 exceeds the longest partner's sideways reach, the capsule's 0.8 + 0.5 = 1.3,
    // so no partner hangs over the border.
    std::uniform_real_distribution<float> along(2.0f, kCells - 2.0f);
    for (int k = 0; k < kPlacements; ++k) {
      const float x = along(rng), z = along(rng);
      // The centre sits 0.3 above the surface while box, sphere and capsule all reach 0.5
      // downwards, so each starts about 0.2 deep and the queries have a contact to resolve.
      spots.push_back({x, hxgl::GetHeightAt(field, x, z) + 0.3f, z, 0.0f});
    }
  }
  ~Terrain() { field->Release(); }

  TestAllocator allocator;
  hxgl::CHeightFieldResource* field = nullptr;
  std::vector<hxgl::S_PLANE_TRIANGLE> all;
  std::vector<S_VECTOR4> spots;
};

// The static is constructed on the first call, which the benchmarks make before their timed loop,
// so building the terrain is never timed.
Terrain& TheTerrain() {
  static Terrain terrain;
  return terrain;
}

void FieldPatch(benchmark::State& state, uint8_t type) {
  Terrain& terrain = TheTerrain();
  size_t k = 0;
  for (auto _ : state) {
    const hxgl::S_CE_SHAPE_DATA partner = BenchPartnerAt(type, terrain.spots[k++ % terrain.spots.size()]);
    hxgl::S_CE_LOCAL_SHAPE local;
    // The local shape depends on the partner's placement, so it is rebuilt per query and its cost
    // counts in the time.
    hxgl::BuildLocalShape(&local, type, &partner, terrain.field);
    S_VECTOR4 a, b;
    const bool hit = hxgl::PushOutPartnerHeightField(&a, &b, type, &local, &partner, nullptr);
    benchmark::DoNotOptimize(hit);
    benchmark::DoNotOptimize(a);
  }
}

void FieldEveryTriangle(benchmark::State& state, uint8_t type) {
  Terrain& terrain = TheTerrain();
  size_t k = 0;
  for (auto _ : state) {
    const hxgl::S_CE_SHAPE_DATA partner = BenchPartnerAt(type, terrain.spots[k++ % terrain.spots.size()]);
    // Starts at the lowest float so that even a contact of zero depth, with a squared distance of
    // 0, is kept.
    float best = -3.4028235e38f;
    S_VECTOR4 bestA = {}, bestB = {};
    for (const hxgl::S_PLANE_TRIANGLE& tri : terrain.all) {
      const S_VECTOR4 inward = {-tri.plane.x, -tri.plane.y, -tri.plane.z, 0.0f};
      const S_VECTOR4 s = hxgl::PartnerSupportPoint(type, &partner, inward);
      // Skips the triangle when the partner's furthest point against the normal is still in front
      // of the plane. A point exactly on the plane goes on to the contact test; the negated form
      // also skips a NaN distance.
      if (!(hxgl::ce::Dot(s, tri.plane) + tri.plane.w <= 0.0f)) continue;
      S_VECTOR4 a, b;
      if (!hxgl::PartnerTriangleContact(&a, &b, type, &partner, &tri)) continue;
      const S_VECTOR4 d = hxgl::ce::Sub(a, b);
      // Squared distances order contacts as the distances would, without a square root: 0.04 beats
      // 0.01 as 0.2 beats 0.1. On a tie the earlier triangle stays.
      if (hxgl::ce::Dot(d, d) > best) {
        best = hxgl::ce::Dot(d, d);
        bestA = a;
        bestB = b;
      }
    }
    benchmark::DoNotOptimize(bestA);
    benchmark::DoNotOptimize(bestB);
  }
}

BENCHMARK_CAPTURE(FieldPatch, box, hxgl::CE_SHAPE_BOX);
BENCHMARK_CAPTURE(FieldEveryTriangle, box, hxgl::CE_SHAPE_BOX);
BENCHMARK_CAPTURE(FieldPatch, sphere, hxgl::CE_SHAPE_SPHERE);
BENCHMARK_CAPTURE(FieldEveryTriangle, sphere, hxgl::CE_SHAPE_SPHERE);
BENCHMARK_CAPTURE(FieldPatch, capsule, hxgl::CE_SHAPE_CAPSULE);
BENCHMARK_CAPTURE(FieldEveryTriangle, capsule, hxgl::CE_SHAPE_CAPSULE);

}  // namespace
