// One full-body IK solve of the humanoid tree (20 links, 51 DOF, 15
// effector rows, 6 balance rows): damped least squares with LU, with SOR,
// and the constrained (KKT) solve; the damped least-squares step alone
// against a plain reference of the same step (unpadded triple loops and
// Gaussian elimination); and 50 trees solved in a row. "allocations"
// counts the engine allocations of one solve after the first.

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "bench/engine/physics/ik_plain_gauss.h"
#include "bench/support/bench_system.h"
#include "engine/physics/ik/fb_ik_dynamic_link_tree.h"
#include "tests/engine/physics/ik/fb_ik_tree_data.h"
#include "tests/support/test_allocator.h"

namespace {

using hxgl::CFbIkDynamicLinkTree;
using hxgl::CPose;

// A humanoid tree with its goals: both hands, both feet and the head
// (15 rows), the centre of mass and the angular momentum (6 rows).
struct IkSolveBenchTree {
  IkSolveBenchTree(TestAllocator* allocator, int32_t solverKind, int32_t linearSolver) {
    const hxgl::test::FbIkTreeFixtureData& data = hxgl::test::FbIkHumanoidTree();
    pose = CPose::Create(allocator, static_cast<int32_t>(hxgl::test::IkHumanoidBones().size()));
    hxgl::test::FbIkSetPoseFromBones(pose, hxgl::test::IkHumanoidBones());
    tree = CFbIkDynamicLinkTree::Create(allocator);
    tree->Init(data.masses.data(), static_cast<int32_t>(data.masses.size()), data.joints.data(), pose,
               data.bones.data(), static_cast<int32_t>(data.bones.size()),
               hxgl::test::FbIkActorSettings());
    tree->dampingReference = 50.0f;
    tree->supportLinks[0] = 7;
    tree->supportLinks[1] = 8;
    tree->solverKind = solverKind;
    tree->linearSolver = linearSolver;
    const int32_t links[5] = {18, 19, 7, 8, 11};
    for (int32_t i = 0; i < 5; ++i) {
      hxgl::FbIkEffector& e = effectors[i];
      e.link = links[i];
      e.goal = tree->EffectorWorldPoint(tree->GetLink(links[i]), e.localPoint);
      e.goal.y += i < 2 ? 0.15f : 0.0f;
    }
    targets[0].kind = hxgl::FB_IK_BALANCE_CENTER_POSITION;
    targets[0].point = tree->ComputeWeightedCenter();
    targets[0].point.x += 0.02f;
    targets[1].kind = hxgl::FB_IK_BALANCE_ANGULAR_MOMENTUM;
    targets[1].point = {0, 0, 0, 0};
    tree->effectors = effectors;
    tree->effectorCount = 5;
    tree->balanceTargets = targets;
    tree->balanceTargetCount = 2;
    // The same shape and the same pose every time.
    tree->applyStep = 0;
  }
  ~IkSolveBenchTree() {
    tree->Release();
    pose->Release();
  }
  IkSolveBenchTree(const IkSolveBenchTree&) = delete;
  IkSolveBenchTree& operator=(const IkSolveBenchTree&) = delete;

  CPose* pose;
  CFbIkDynamicLinkTree* tree;
  hxgl::FbIkEffector effectors[5];
  hxgl::FbIkBalanceTarget targets[2];
};

// range(0): 0 damped least squares with LU, 1 with SOR, 2 constrained.
void BM_FbIkSolve(benchmark::State& state) {
  BenchSystem system(1u << 20, false);
  TestAllocator allocator;
  const int32_t mode = static_cast<int32_t>(state.range(0));
  IkSolveBenchTree bench(&allocator, mode == 2 ? hxgl::FB_IK_SOLVER_CONSTRAINED : hxgl::FB_IK_SOLVER_DAMPED,
                         mode == 1 ? hxgl::FB_IK_LINEAR_SOR : hxgl::FB_IK_LINEAR_LU);
  bench.tree->Solve();
  const size_t before = allocator.Tags().size();
  for (auto _ : state) benchmark::DoNotOptimize(bench.tree->Solve());
  const auto iterations = static_cast<double>(state.iterations());
  state.counters["allocations"] =
      benchmark::Counter(static_cast<double>(allocator.Tags().size() - before) / iterations);
  state.counters["rows"] = bench.tree->jacobian.rows;
  state.counters["dof"] = bench.tree->dofCount;
  state.counters["system_size"] = bench.tree->solveSystem.rows;
}

// The damped least-squares step alone, on the rows of one gathering.
void BM_FbIkDampedStep(benchmark::State& state) {
  BenchSystem system(1u << 20, false);
  TestAllocator allocator;
  IkSolveBenchTree bench(&allocator, hxgl::FB_IK_SOLVER_DAMPED, hxgl::FB_IK_LINEAR_LU);
  bench.tree->Solve();  // leaves J, e, the weights and the bias of one gathering
  for (auto _ : state) benchmark::DoNotOptimize(bench.tree->SolveStep());
}

// The same step, plainly: A = J W^-1 J^T + lambda I by triple loops,
// Gaussian elimination with partial pivoting, s = W^-1 J^T x + bias.
void BM_FbIkPlainDampedStep(benchmark::State& state) {
  BenchSystem system(1u << 20, false);
  TestAllocator allocator;
  IkSolveBenchTree bench(&allocator, hxgl::FB_IK_SOLVER_DAMPED, hxgl::FB_IK_LINEAR_LU);
  bench.tree->Solve();
  const CFbIkDynamicLinkTree& t = *bench.tree;
  const size_t rows = static_cast<size_t>(t.jacobian.rows);
  const size_t d = static_cast<size_t>(t.dofCount);
  const std::vector<float> j(t.jacobian.data, t.jacobian.data + rows * d);
  const std::vector<float> e(t.error.data, t.error.data + rows);
  const std::vector<float> w(t.dofWeights.data, t.dofWeights.data + d);
  const std::vector<float> bias(t.bias.data, t.bias.data + d);
  std::vector<float> a(rows * rows), y(rows), x(rows), s(d);
  for (auto _ : state) {
    float norm = 0.0f;
    for (const float v : e) norm += v * v;
    const float ratio = std::sqrt(norm) / (2.0f * 3.14159274f * t.dampingReference);
    for (size_t r = 0; r < rows; ++r) {
      for (size_t c = 0; c < rows; ++c) {
        float sum = 0.0f;
        for (size_t k = 0; k < d; ++k) sum += j[r * d + k] * j[c * d + k] / w[k];
        a[r * rows + c] = sum + (r == c ? ratio * ratio : 0.0f);
      }
    }
    y = e;
    IkPlainGaussSolve(&a, &y, &x, rows);
    for (size_t k = 0; k < d; ++k) {
      float sum = 0.0f;
      for (size_t r = 0; r < rows; ++r) sum += j[r * d + k] * x[r];
      s[k] = sum / w[k] + bias[k];
    }
    benchmark::DoNotOptimize(s.data());
  }
}

// Fifty actors' trees, one solve each.
void BM_FbIkSolveFiftyTrees(benchmark::State& state) {
  BenchSystem system(1u << 20, false);
  TestAllocator allocator;
  std::vector<std::unique_ptr<IkSolveBenchTree>> trees;
  for (int32_t i = 0; i < 50; ++i) {
    trees.push_back(std::make_unique<IkSolveBenchTree>(&allocator, hxgl::FB_IK_SOLVER_DAMPED,
                                                       hxgl::FB_IK_LINEAR_LU));
  }
  for (auto _ : state) {
    for (auto& bench : trees) benchmark::DoNotOptimize(bench->tree->Solve());
  }
}

}  // namespace

BENCHMARK(BM_FbIkSolve)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FbIkDampedStep)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FbIkPlainDampedStep)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FbIkSolveFiftyTrees)->Unit(benchmark::kMicrosecond);
