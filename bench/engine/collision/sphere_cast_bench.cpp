// The world sphere query over a stage-sized world of 320 seeded objects
// (boxes turned about y, spheres, upright capsules and cylinders, and
// leaning triangles) on a 2,500 x 2,500 floor area: character-sized
// sweeps (radius 20, 150 long) and long ones (radius 50, 800 long), next
// to the world ray query on the same segments; one seeded sweep of 4,096
// per iteration, so the times are per sweep.

#include <benchmark/benchmark.h>

#include <cmath>
#include <random>
#include <vector>

#include "engine/collision/collision_object.h"
#include "engine/collision/collision_system.h"
#include "engine/collision/collision_world.h"
#include "tests/support/test_allocator.h"

namespace {

using hxgl::S_CE_OBJECT;
using hxgl::S_VECTOR4;

// Fills one world with a fixed mix of shapes and times level sweeps through it, as spheres and as
// bare rays. The scene is made on first use and shared by all four benchmarks, which differ only
// in length, radius and kind of query. Nothing moves once it is built, so a single Update before
// the first query serves every run. Each run starts at sweep 0, so sphere and ray times with equal
// iteration counts cover the same segments.
constexpr int kObjects = 320;
constexpr int kSweeps = 4096;

struct Sweep {
  S_VECTOR4 origin;
  S_VECTOR4 dir;
};

struct Scene {
  Scene() {
    system = hxgl::CCollisionSystem::Acquire(&allocator, nullptr);
    world = system->CreateWorld(nullptr);
    // All positions, sizes and angles come from this one generator in a fixed order. An extra draw
    // in any case below shifts every later object and every sweep.
    std::mt19937 rng(320);
    std::uniform_real_distribution<float> at(0.0f, 2500.0f), size(5.0f, 25.0f), turn(0.0f, 6.2831853f);
    for (int k = 0; k < kObjects; ++k) {
      const S_VECTOR4 centre = {at(rng), size(rng), at(rng), 1.0f};
      S_CE_OBJECT* object = nullptr;
      // Five kinds in turn give 320 / 5 = 64 objects of each.
      switch (k % 5) {
        case 0: {
          const float a = turn(rng);
          // The axes are the world axes turned by a about y. They stay of unit length and
          // perpendicular, since cos a * sin a - sin a * cos a = 0; an angle of 0 gives the world
          // axes themselves.
          const hxgl::S_ORIENTED_BOX data = {centre,
                                             {std::cos(a), 0, -std::sin(a), 0},
                                             {0, 1, 0, 0},
                                             {std::sin(a), 0, std::cos(a), 0},
                                             {size(rng), size(rng), size(rng), 0}};
          object = system->CreateBox(&data);
          break;
        }
        case 1: {
          const hxgl::S_CE_SPHERE data = {centre, size(rng)};
          object = system->CreateSphere(&data);
          break;
        }
        case 2: {
          // The half height is 5 to 25 and the radius, drawn separately, 2.5 to 12.5, so a capsule
          // may be slim or nearly round.
          const hxgl::S_CE_CAPSULE data = {centre, {0, 1, 0, 0}, size(rng), size(rng) / 2};
          object = system->CreateCapsule(&data);
          break;
        }
        case 3: {
          const hxgl::S_CE_CYLINDER data = {centre, {0, 1, 0, 0}, size(rng), size(rng) / 2};
          object = system->CreateCylinder(&data);
          break;
        }
        default: {
          const float s = size(rng);
          // Two corners stand on y = 0 and the third rises to 2 * s, which makes the triangle
          // lean. With s = 10 and a centre at x = z = 100 the corners are (90, 0, 90), (110, 20,
          // 100) and (100, 0, 110); the centre's own y is not used.
          S_VECTOR4 a = {centre.x - s, 0, centre.z - s, 0};
          S_VECTOR4 b = {centre.x + s, 2 * s, centre.z, 0};
          S_VECTOR4 c = {centre.x, 0, centre.z + s, 0};
          hxgl::S_PLANE_TRIANGLE data;
          hxgl::TriangleSetWithPlane(&data, &a, &b, &c);
          object = system->CreateTriangle(&data);
          break;
        }
      }
      world->AddObject(object);
      object->Release();
    }
    // Must follow the last AddObject and precede the casts, which search the world's broad phase.
    world->Update();
    std::uniform_real_distribution<float> height(5.0f, 60.0f);
    for (int k = 0; k < kSweeps; ++k) {
      const float a = turn(rng);
      // The direction is level and of unit length, so the query length is a true distance. Origins
      // lie within the floor area, but a sweep may run out of it: one starting at x = 2400 along x
      // with length 800 ends at 3200.
      sweeps.push_back({{at(rng), height(rng), at(rng), 1.0f}, {std::cos(a), 0.0f, std::sin(a), 0.0f}});
    }
  }
  ~Scene() { system->Release(); }

  TestAllocator allocator;
  hxgl::CCollisionSystem* system = nullptr;
  hxgl::S_CE_WORLD* world = nullptr;
  std::vector<Sweep> sweeps;
};

Scene& World() {
  static Scene scene;
  return scene;
}

void SphereSweeps(benchmark::State& state, float length, float radius) {
  Scene& s = World();
  size_t k = 0, hits = 0;
  for (auto _ : state) {
    // The query is rebuilt from zero each time because it is handed over by address; nothing from
    // the previous sweep carries into the next.
    hxgl::S_CE_SPHERE_QUERY q = {};
    q.origin = s.sweeps[k].origin;
    q.direction = s.sweeps[k].dir;
    q.length = length;
    q.radius = radius;
    hits += s.world->CastSphere(&q, s.world->broadPhase) != nullptr ? 1 : 0;
    benchmark::DoNotOptimize(q);
    // Wraps after the last of the 4,096 sweeps, so longer runs repeat the same set.
    k = (k + 1) % s.sweeps.size();
  }
  state.counters["hits"] = static_cast<double>(hits) / static_cast<double>(state.iterations());
}

// Follows the centre line of the matching sphere sweep. The gap between the two times is the price
// of the radius.
void RaySweeps(benchmark::State& state, float length) {
  Scene& s = World();
  size_t k = 0, hits = 0;
  for (auto _ : state) {
    hxgl::S_CE_RAY_QUERY q = {};
    q.origin = s.sweeps[k].origin;
    q.direction = s.sweeps[k].dir;
    q.length = length;
    hits += s.world->CastRay(&q, s.world->broadPhase) != nullptr ? 1 : 0;
    benchmark::DoNotOptimize(q);
    k = (k + 1) % s.sweeps.size();
  }
  state.counters["hits"] = static_cast<double>(hits) / static_cast<double>(state.iterations());
}

// This and the ray benchmark below share the length of 150, and the long pair shares 800; keep
// each pair equal or the comparison loses its meaning.
void BM_SphereCastCharacter(benchmark::State& state) { SphereSweeps(state, 150.0f, 20.0f); }
BENCHMARK(BM_SphereCastCharacter);

void BM_RayCastCharacter(benchmark::State& state) { RaySweeps(state, 150.0f); }
BENCHMARK(BM_RayCastCharacter);

void BM_SphereCastLong(benchmark::State& state) { SphereSweeps(state, 800.0f, 50.0f); }
BENCHMARK(BM_SphereCastLong);

void BM_RayCastLong(benchmark::State& state) { RaySweeps(state, 800.0f); }
BENCHMARK(BM_RayCastLong);

}  // namespace
