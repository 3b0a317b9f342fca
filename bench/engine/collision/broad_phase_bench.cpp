// The collision world's frame: 2,000 seeded boxes and spheres, all moved
// every frame, through Update (serial, and the parallel pass at 2 and 8
// threads) against a loop testing every pair of the same shape boxes;
// and Collide with a tenth of the objects moved.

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

// Each benchmark call builds its own seeded Scene, then times frames in which Move shifts objects
// and either the world or a plain double loop finds the overlaps. Move runs inside the timed loop,
// so its cost is part of each figure. The pairs counter is overwritten every frame and so reports
// the last frame's count, not a sum over the run.
constexpr int kObjects = 2000;

struct Scene {
  explicit Scene(bool parallel, int32_t threads) {
    system = hxgl::CCollisionSystem::Acquire(&allocator, nullptr);
    system->SetParallelFlag(parallel);
    world = system->CreateWorld(nullptr);
    world->broadPhase->threadCount = threads;
    // The fixed seed and the left-to-right order of braced initialisers settle which draw becomes
    // which coordinate. Adding or reordering a draw changes every object after it, and times taken
    // before and after no longer compare.
    std::mt19937 rng(2000);
    std::uniform_real_distribution<float> x(0.0f, 1000.0f), y(0.0f, 200.0f), size(5.0f, 60.0f),
        unit(-1.0f, 1.0f);
    for (int k = 0; k < kObjects; ++k) {
      S_CE_OBJECT* object = nullptr;
      if (k % 2 == 0) {
        const hxgl::S_CE_SPHERE data = {{x(rng), y(rng), x(rng), 1.0f}, size(rng) / 2.0f};
        object = system->CreateSphere(&data);
      } else {
        const hxgl::S_ORIENTED_BOX data = {{x(rng), y(rng), x(rng), 1.0f},
                                           {1, 0, 0, 0},
                                           {0, 1, 0, 0},
                                           {0, 0, 1, 0},
                                           {size(rng) / 2, size(rng) / 2, size(rng) / 2, 0}};
        object = system->CreateBox(&data);
        S_VECTOR4 q = {unit(rng), unit(rng), unit(rng), unit(rng)};
        const float len = std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w);
        // Dividing by the length makes q a unit quaternion; the four raw draws from -1 to 1 seldom
        // have length 1.
        q = {q.x / len, q.y / len, q.z / len, q.w / len};
        object->SetOrientation(&q);
      }
      world->AddObject(object);
      // Drops the creator's reference once the world has the object; from here on the scene
      // reaches it through world->GetObject.
      object->Release();
    }
  }
  ~Scene() { system->Release(); }

  // Nudges `count` objects back and forth along x.
  void Move(int count, int frame) {
    const float step = frame % 2 == 0 ? 0.5f : -0.5f;
    for (int k = 0; k < count; ++k) {
      // The stride spreads the moved objects over the whole index range: a count of 200 gives 2000
      // / 200 = 10, so indices 0, 10, 20 up to 1990. Keep count at or below kObjects, or the
      // stride becomes 0 and object 0 is moved every time.
      S_CE_OBJECT* object = world->GetObject(static_cast<uint32_t>(k * (kObjects / count)));
      S_VECTOR4 c;
      object->GetShapeCenter(&c);
      c.x += step;
      object->SetShapeCenter(&c);
    }
  }
  int64_t Pairs() const {
    int64_t n = 0;
    for (const hxgl::S_CE_PAIR_LIST& list : world->broadPhase->pairs) n += list.count;
    return n;
  }

  TestAllocator allocator;
  hxgl::CCollisionSystem* system = nullptr;
  hxgl::S_CE_WORLD* world = nullptr;
};

void BM_Update(benchmark::State& state) {
  Scene scene(state.range(0) != 0, static_cast<int32_t>(state.range(1)));
  int frame = 0;
  int64_t pairs = 0;
  for (auto _ : state) {
    scene.Move(kObjects, frame++);
    scene.world->Update();
    pairs = scene.Pairs();
  }
  state.counters["pairs"] = static_cast<double>(pairs);
}
// The first argument is the parallel flag, the second the thread count.
BENCHMARK(BM_Update)->Args({0, 1})->Args({1, 2})->Args({1, 8})->Unit(benchmark::kMicrosecond);

void BM_BruteForce(benchmark::State& state) {
  Scene scene(false, 1);
  std::vector<hxgl::S_CE_AABB> boxes(kObjects);
  int frame = 0;
  int64_t pairs = 0;
  for (auto _ : state) {
    scene.Move(kObjects, frame++);
    // The boxes are fetched again each frame because Move has just shifted the shapes.
    for (int i = 0; i < kObjects; ++i) hxgl::ShapeGetAabb(&boxes[i], scene.world->GetObject(i));
    pairs = 0;
    for (int i = 0; i < kObjects; ++i) {
      // Starting at i + 1 visits each unordered pair once, 2000 * 1999 / 2 = 1,999,000 tests a
      // frame.
      for (int j = i + 1; j < kObjects; ++j) {
        const hxgl::S_CE_AABB& a = boxes[i];
        const hxgl::S_CE_AABB& b = boxes[j];
        // The comparison adds 0 or 1. It is strict, so boxes that merely touch are not counted.
        pairs += a.min.x < b.max.x && b.min.x < a.max.x && a.min.y < b.max.y &&
                 b.min.y < a.max.y && a.min.z < b.max.z && b.min.z < a.max.z;
      }
    }
    benchmark::DoNotOptimize(pairs);
  }
  state.counters["pairs"] = static_cast<double>(pairs);
}
BENCHMARK(BM_BruteForce)->Unit(benchmark::kMicrosecond);

void BM_CollideTenthMoved(benchmark::State& state) {
  Scene scene(false, 1);
  // Runs one pass over the fresh scene before timing, so the loop measures only frames with a
  // tenth of the objects moved.
  scene.world->Collide();
  int frame = 0;
  int64_t pairs = 0;
  for (auto _ : state) {
    scene.Move(kObjects / 10, frame++);
    scene.world->Collide();
    scene.world->DeliverResults();
    pairs = scene.Pairs();
  }
  state.counters["pairs"] = static_cast<double>(pairs);
}
BENCHMARK(BM_CollideTenthMoved)->Unit(benchmark::kMicrosecond);

}  // namespace
