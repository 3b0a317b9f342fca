// Push-out of a box, a sphere and a capsule resting on a 100,352-triangle
// mesh: through the mesh's tree against the same per-triangle contacts
// over every triangle. One seeded placement of 1,000 per iteration, so the
// times are per query.

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <random>
#include <utility>
#include <vector>

#include "bench/engine/collision/bench_mesh.h"
#include "engine/collision/collision_blocks.h"
#include "engine/collision/collision_object.h"
#include "engine/collision/pairs/mesh_adapters.h"
#include "engine/collision/pairs/mesh_pairs.h"
#include "tests/support/test_allocator.h"
#include "tools/data_writers/collision_file_writer.h"

namespace {

using hxgl::S_VECTOR4;

// Times push-out against a triangle mesh, once through the mesh query and once by feeding every
// triangle to the collecting callback and reducing the candidates. Both paths share one Floor,
// made on first use, which holds the mesh resource, its plane triangles and the partner spots. A
// run starts again at the first spot, so a short run covers only the first few placements. The
// side must be a multiple of 8, because the triangles are emitted in whole 8 x 8 tiles.
constexpr int kSide = 224;  // 224 x 224 quads
constexpr int kPlacements = 1000;

float Ground(float x, float z) { return 0.5f * std::sin(x * 0.11f) * std::cos(z * 0.07f); }

struct Floor {
  Floor() {
    std::vector<datawriters::Float3> vertices;
    for (int j = 0; j <= kSide; ++j) {
      for (int i = 0; i <= kSide; ++i) vertices.push_back({float(i), Ground(float(i), float(j)), float(j)});
    }
    // Vertices are numbered row by row, 225 to a row, so at(0, 1) is 225. The largest index is 224
    // + 224 * 225 = 50,624, which fits 16 bits; a side of 256 would need 66,049 vertices and the
    // cast would wrap.
    auto at = [](int i, int j) { return static_cast<uint16_t>(i + j * (kSide + 1)); };
    std::vector<datawriters::Index3> triangles;
    // Rows of 8 x 8 quad tiles so that the tree's leaves are compact.
    for (int tj = 0; tj < kSide; tj += 8) {
      for (int ti = 0; ti < kSide; ti += 8) {
        // Within a tile the quads go row by row, so a leaf of 8 consecutive triangles covers a
        // strip of 4 x 1 quads, and 8 such leaves cover 8 x 4.
        for (int j = tj; j < tj + 8; ++j) {
          for (int i = ti; i < ti + 8; ++i) {
            // Both triangles list their corners in the same turning sense, so the cross product of
            // their first two edges points up. Quad (0, 0) gives 0, 225, 1 and then 1, 225, 226.
            // Swapping two corners would turn that triangle over.
            triangles.push_back({at(i, j), at(i, j + 1), at(i + 1, j)});
            triangles.push_back({at(i + 1, j), at(i, j + 1), at(i + 1, j + 1)});
          }
        }
      }
    }
    // BenchMesh has no destructor, so letting it go out of scope releases nothing. The mesh
    // pointer passes to Floor, whose destructor releases it, and data keeps pointing at the same
    // mesh.
    BenchMesh built;
    MakeBenchMesh(&built, vertices, triangles, &allocator);
    mesh = built.mesh;
    data = built.data;
    all = std::move(built.all);
    std::mt19937 rng(224);
    std::uniform_real_distribution<float> along(2.0f, kSide - 2.0f);
    for (int k = 0; k < kPlacements; ++k) {
      const float x = along(rng), z = along(rng);
      // The height comes from the smooth curve, not from the flat triangles, so the real gap
      // differs slightly from 0.3. It stays well under the partners' reach of 0.5, which leaves
      // them sunk into the floor.
      spots.push_back({x, Ground(x, z) + 0.3f, z, 0.0f});
    }
  }
  ~Floor() { mesh->Release(); }

  TestAllocator allocator;
  hxgl::CTriangleMesh* mesh = nullptr;
  hxgl::S_CE_MESH_DATA data = {};
  std::vector<hxgl::S_PLANE_TRIANGLE> all;
  std::vector<S_VECTOR4> spots;
};

Floor& TheFloor() {
  static Floor floor;
  return floor;
}

void Tree(benchmark::State& state, uint8_t type) {
  Floor& floor = TheFloor();
  size_t k = 0;
  for (auto _ : state) {
    const hxgl::S_CE_SHAPE_DATA partner = BenchPartnerAt(type, floor.spots[k++ % floor.spots.size()]);
    S_VECTOR4 a, b;
    bool hit = false;
    // Each shape has its own typed query, so one of these three tests matches for each type
    // registered below.
    if (type == hxgl::CE_SHAPE_BOX) hit = hxgl::PushOutBoxMesh(&a, &b, &partner.box, &floor.data, nullptr);
    if (type == hxgl::CE_SHAPE_SPHERE) hit = hxgl::PushOutSphereMesh(&a, &b, &partner.sphere, &floor.data, nullptr);
    if (type == hxgl::CE_SHAPE_CAPSULE) hit = hxgl::PushOutCapsuleMesh(&a, &b, &partner.capsule, &floor.data, nullptr);
    benchmark::DoNotOptimize(hit);
    benchmark::DoNotOptimize(a);
  }
}

void EveryTriangle(benchmark::State& state, uint8_t type) {
  Floor& floor = TheFloor();
  size_t k = 0;
  static hxgl::S_CE_MESH_CANDIDATES candidates;
  for (auto _ : state) {
    const hxgl::S_CE_SHAPE_DATA partner = BenchPartnerAt(type, floor.spots[k++ % floor.spots.size()]);
    // The candidate list is static and outlives the iteration. Without this reset, contacts of the
    // previous placement would be reduced together with the new ones.
    candidates.count = 0;
    const hxgl::S_CE_MESH_TRIANGLE_CONTEXT context = {type, &partner, &candidates,
                                                      hxgl::MeshPartnerThickness(type, &partner)};
    // This pass only gathers candidates for the partner; the reduction below turns them into a
    // single push-out, so both steps belong to the measured query.
    for (const hxgl::S_PLANE_TRIANGLE& tri : floor.all) hxgl::OnTrianglePushOut(&context, &tri);
    S_VECTOR4 a, b, dir;
    bool hit = false;
    if (type == hxgl::CE_SHAPE_BOX) hit = hxgl::ReducePushOutBox(&a, &b, &dir, &partner.box, &candidates);
    if (type == hxgl::CE_SHAPE_SPHERE) hit = hxgl::ReducePushOutSphere(&a, &b, &dir, &partner.sphere, &candidates);
    if (type == hxgl::CE_SHAPE_CAPSULE) hit = hxgl::ReducePushOutCapsule(&a, &b, &dir, &partner.capsule, &candidates);
    benchmark::DoNotOptimize(hit);
    benchmark::DoNotOptimize(a);
  }
}

BENCHMARK_CAPTURE(Tree, box, hxgl::CE_SHAPE_BOX);
BENCHMARK_CAPTURE(EveryTriangle, box, hxgl::CE_SHAPE_BOX);
BENCHMARK_CAPTURE(Tree, sphere, hxgl::CE_SHAPE_SPHERE);
BENCHMARK_CAPTURE(EveryTriangle, sphere, hxgl::CE_SHAPE_SPHERE);
BENCHMARK_CAPTURE(Tree, capsule, hxgl::CE_SHAPE_CAPSULE);
BENCHMARK_CAPTURE(EveryTriangle, capsule, hxgl::CE_SHAPE_CAPSULE);

}  // namespace
