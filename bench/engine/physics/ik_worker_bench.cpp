// 50 humanoid link trees (20 links, 51 DOF, hands reaching, feet held)
// solved once each per frame: through their IK workers (kick, then wait
// for done, one tree after another as the actors do) against Solve called
// inline on the bench's thread. The difference is the hand-over cost.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "bench/support/bench_system.h"
#include "engine/physics/ik/ik_worker.h"
#include "tests/engine/physics/ik/fb_ik_tree_fixture.h"

namespace {

// Both benchmarks share one frame loop, and a flag picks the worker or the inline call for each
// tree. Building the scene gives every tree its own pose and two slots in one shared effector
// array, which the tree reaches by raw pointer. The scene therefore has to stay alive and keep
// that array in place until the last solve. Set-up runs before the timed loop, so only the solves
// are measured.
constexpr int kIkBenchTrees = 50;

struct IkBenchTrees {
  TestAllocator allocator;
  std::vector<hxgl::CPose*> poses;
  std::vector<hxgl::CFbIkDynamicLinkTree*> trees;
  std::vector<hxgl::FbIkEffector> effectors;  // two per tree: the hands

  bool Build() {
    const hxgl::test::FbIkTreeFixtureData& data = hxgl::test::FbIkHumanoidTree();
    // Sized in full before any address is taken: the trees point into this array, and growing it
    // later would leave them dangling.
    effectors.resize(2 * kIkBenchTrees);
    for (int k = 0; k < kIkBenchTrees; ++k) {
      hxgl::CPose* pose = hxgl::CPose::Create(&allocator, static_cast<int32_t>(hxgl::test::IkHumanoidBones().size()));
      if (pose == nullptr) return false;
      // Stored right after creation, so that a failure further on still leaves it to the
      // destructor.
      poses.push_back(pose);
      hxgl::test::FbIkSetPoseFromBones(pose, hxgl::test::IkHumanoidBones());
      hxgl::CFbIkDynamicLinkTree* tree = hxgl::CFbIkDynamicLinkTree::Create(&allocator);
      if (tree == nullptr) return false;
      trees.push_back(tree);
      if (!tree->Init(data.masses.data(), static_cast<int32_t>(data.masses.size()), data.joints.data(), pose,
                      data.bones.data(), static_cast<int32_t>(data.bones.size()), hxgl::test::FbIkActorSettings())) {
        return false;
      }
      for (int hand = 0; hand < 2; ++hand) {
        // Tree k owns slots 2k and 2k + 1; tree 3 has 6 and 7.
        hxgl::FbIkEffector& e = effectors[static_cast<size_t>(2 * k + hand)];
        e.link = tree->boneToLink[19 + hand];  // the hands' bones
        e.localPoint = {0.0f, 0.0f, 0.0f, 0.0f};
        // The goal starts at the hand's present place, then moves 0.1 along y and z, about 0.14
        // away.
        e.goal = tree->EffectorWorldPoint(tree->GetLink(e.link), e.localPoint);
        e.goal.y += 0.1f;
        e.goal.z += 0.1f;
      }
      tree->effectors = &effectors[static_cast<size_t>(2 * k)];
      tree->effectorCount = 2;
    }
    return true;
  }
  ~IkBenchTrees() {
    for (hxgl::CFbIkDynamicLinkTree* tree : trees) tree->Release();
    for (hxgl::CPose* pose : poses) pose->Release();
  }
};

void IkSolveFrame(benchmark::State& state, bool onWorkers) {
  BenchSystem system(1u << 20, false);
  IkBenchTrees scene;
  if (!scene.Build()) {
    state.SkipWithError("the trees could not be built");
    return;
  }
  // One iteration is a whole frame, so the reported time covers all 50 trees.
  for (auto _ : state) {
    for (hxgl::CFbIkDynamicLinkTree* tree : scene.trees) {
      if (onWorkers) {
        hxgl::SolveOnIkWorker(tree);
      } else {
        tree->Solve();
      }
    }
  }
  state.counters["trees"] = kIkBenchTrees;
  state.counters["dofs"] = scene.trees[0]->dofCount;
}

void BM_IkHumanoidsThroughWorkers(benchmark::State& state) { IkSolveFrame(state, true); }
void BM_IkHumanoidsInline(benchmark::State& state) { IkSolveFrame(state, false); }

BENCHMARK(BM_IkHumanoidsThroughWorkers)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_IkHumanoidsInline)->Unit(benchmark::kMicrosecond);

}  // namespace
