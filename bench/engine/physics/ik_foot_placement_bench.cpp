// The foot placement of 200 models in one frame (the test humanoid's legs,
// four plane queries per model) against 400 plain limb solves of the same
// legs: the ratio shows what the queries, the smoothing and the foot turns
// cost.
// Every model's pose is reset to its animated pose first, on both sides.

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "engine/core/math/pose.h"
#include "engine/physics/ik/fb_ik_foot_placement.h"
#include "engine/physics/ik/limb_ik_solver.h"
#include "tests/engine/physics/ik/fb_ik_tree_data.h"
#include "tests/engine/physics/ik/ik_actor_leg_setup.h"
#include "tests/support/test_allocator.h"

namespace {

// Compares a full foot placement update with bare limb solves on identical data. FootBenchModels
// gives each of the 200 models an animated pose, a working pose and a placement state, while the
// description, settings and model matrix are shared. Each timed iteration copies the animated pose
// over the working one and then changes the working one. The placement side reaches the ground
// through FootBenchSlopeQuery, installed as a callback in the settings; the solve side uses the
// limb chains in the same states with fixed goals.
constexpr int32_t kFootBenchModels = 200;

// One row per leg. BM_IkLimbSolve400Legs takes the third entry as the ankle, so the order within a
// row matters.
constexpr int32_t kFootBenchLegBones[2][4] = {{3, 5, 7, 25}, {4, 6, 8, 26}};

// A 10 degree slope through (0, 4, 0), hit along the query's line.
bool FootBenchSlopeQuery(void*, const hxgl::S_VECTOR4* origin, const hxgl::S_VECTOR4* direction,
                         float maxDistance, float* outDistance, hxgl::S_VECTOR4* outPosition,
                         hxgl::S_VECTOR4* outNormal) {
  const hxgl::S_VECTOR4 n = {-0.17364818f, 0.98480775f, 0.0f, 0.0f};
  const float along = direction->x * n.x + direction->y * n.y + direction->z * n.z;
  // A direction parallel to the plane never meets it, and the division below would blow up.
  if (std::fabs(along) < 1e-12f) return false;
  // Solves n . (origin + k * direction) = 4 * n.y for k. From (0, 10, 0) straight down with a unit
  // direction, k is 6 and the hit is (0, 4, 0). From (0, 1, 0) k is -3, which still counts as a
  // hit at distance 3.
  const float k = (4.0f * n.y - (origin->x * n.x + origin->y * n.y + origin->z * n.z)) / along;
  // Scaling by the direction's length keeps the distance right for a direction that is not of unit
  // length.
  const float distance = std::fabs(k) * std::sqrt(direction->x * direction->x +
                                                  direction->y * direction->y +
                                                  direction->z * direction->z);
  if (distance > maxDistance) return false;
  *outDistance = distance;
  *outPosition = {origin->x + k * direction->x, origin->y + k * direction->y,
                  origin->z + k * direction->z, 1.0f};
  *outNormal = n;
  return true;
}

struct FootBenchModels {
  TestAllocator allocator;
  std::vector<hxgl::CPose*> animated;
  std::vector<hxgl::CPose*> poses;
  std::vector<hxgl::FbIkFootPlacementState> states;
  hxgl::FbIkFootPlacementDesc desc = {};
  hxgl::FbIkFootPlacementSettings settings = {};
  hxgl::S_MATRIX44 m = {};

  FootBenchModels() {
    desc.up = {0, 1, 0, 0};
    desc.forward = {0, 0, 1, 0};
    desc.legs[0] = hxgl::test::IkActorLegDesc(kFootBenchLegBones[0]);
    desc.legs[1] = hxgl::test::IkActorLegDesc(kFootBenchLegBones[1]);
    settings = hxgl::test::IkActorPlacementSettings(1, &FootBenchSlopeQuery, nullptr);
    settings.snap = 0;
    for (int r = 0; r < 4; ++r) {
      for (int c = 0; c < 4; ++c) m.m[r][c] = r == c ? 1.0f : 0.0f;
    }
    const std::vector<hxgl::test::IkSkeletonBone> bones = hxgl::test::IkActorLegsBones();
    const auto n = static_cast<int32_t>(bones.size());
    // Sized once before the loop, so no state moves in memory after it has been initialised.
    states.resize(kFootBenchModels);
    for (int32_t i = 0; i < kFootBenchModels; ++i) {
      hxgl::CPose* a = hxgl::CPose::Create(&allocator, n);
      hxgl::CPose* p = hxgl::CPose::Create(&allocator, n);
      hxgl::test::FbIkSetPoseFromBones(a, bones);
      // The working pose must hold the animated pose before FbIkFootPlacementInit is given it
      // below.
      p->CopyFrom(a);
      animated.push_back(a);
      poses.push_back(p);
      for (hxgl::FbIkLimbChain& chain : states[i].legs) hxgl::ConstructLimbChain(&chain);
      hxgl::FbIkFootPlacementInit(&states[i], p, &desc);
    }
  }
  ~FootBenchModels() {
    for (hxgl::CPose* p : animated) p->Release();
    for (hxgl::CPose* p : poses) p->Release();
  }
};

void BM_IkFootPlacement200Models(benchmark::State& state) {
  FootBenchModels models;
  for (auto _ : state) {
    for (int32_t i = 0; i < kFootBenchModels; ++i) {
      // Without this copy each update would start from the previous result. The placement states
      // are not reset, so they carry over from one iteration to the next.
      models.poses[i]->CopyFrom(models.animated[i]);
      hxgl::FbIkFootPlacementUpdate(&models.states[i], &models.m, &models.settings,
                                    models.poses[i]);
    }
    benchmark::ClobberMemory();
  }
  state.counters["models"] = kFootBenchModels;
}
BENCHMARK(BM_IkFootPlacement200Models)->Unit(benchmark::kMicrosecond);

// The same legs with goals 3 units above their animated ankles.
void BM_IkLimbSolve400Legs(benchmark::State& state) {
  FootBenchModels models;
  std::vector<hxgl::LimbIkGoal> goals;
  // All models are built from the same bones, so goals read from the first model's animated pose
  // fit the other 199 too.
  for (int32_t leg = 0; leg < 2; ++leg) {
    hxgl::S_VECTOR4 ankle =
        models.animated[0]->GetWorldTransform(kFootBenchLegBones[leg][2])->translation;
    goals.push_back({{ankle.x, ankle.y + 3.0f, ankle.z, 0}, {}, 1.0f});
  }
  for (auto _ : state) {
    for (int32_t i = 0; i < kFootBenchModels; ++i) {
      models.poses[i]->CopyFrom(models.animated[i]);
      for (int32_t leg = 0; leg < 2; ++leg) {
        hxgl::SolveLimbIk(nullptr, &models.states[i].legs[leg].chain, &goals[leg],
                          models.poses[i]);
      }
    }
    benchmark::ClobberMemory();
  }
  // Two legs for each of 200 models makes 400 solves, so the time of one solve, pose copy
  // included, is the iteration time divided by 400.
  state.counters["solves"] = 2 * kFootBenchModels;
}
BENCHMARK(BM_IkLimbSolve400Legs)->Unit(benchmark::kMicrosecond);

}  // namespace
