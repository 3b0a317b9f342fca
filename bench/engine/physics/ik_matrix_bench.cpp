// The IK matrix products and the LU solve at a humanoid solve's shapes
// (18 effector rows over 60 DOF, and the 60 x 60 normal matrix), against
// plain triple loops and Gaussian elimination with partial pivoting. Each
// pair runs back to back so that both sides of a ratio see the same load;
// "allocations" counts the engine allocations one call makes.

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <utility>
#include <vector>

#include "bench/engine/physics/ik_plain_gauss.h"
#include "bench/support/bench_system.h"
#include "engine/physics/ik/ik_lu_factors.h"
#include "engine/physics/ik/ik_matrix.h"
#include "tests/support/test_allocator.h"

namespace {

struct IkBenchRandom {
  uint32_t state = 2463534242u;
  float Next() {
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    return static_cast<float>(state % 2001u) / 1000.0f - 1.0f;
  }
};

void FillRandom(hxgl::IkMatrix* m, IkBenchRandom* random) {
  for (int32_t i = 0; i < m->rows * m->cols; ++i) m->data[i] = random->Next();
}

// c = b a with b rows x inner and a inner x cols.
void BM_IkMatrixMultiply(benchmark::State& state) {
  const auto rows = static_cast<int32_t>(state.range(0));
  const auto inner = static_cast<int32_t>(state.range(1));
  const auto cols = static_cast<int32_t>(state.range(2));
  TestAllocator allocator;
  hxgl::IkMatrix a, b, c;
  a.allocator = b.allocator = c.allocator = &allocator;
  IkBenchRandom random;
  hxgl::IkMatrix::Allocate(&b, rows, inner, 0);
  hxgl::IkMatrix::Allocate(&a, inner, cols, 0);
  FillRandom(&a, &random);
  FillRandom(&b, &random);
  hxgl::IkMatrix::Multiply(&a, &c, &b);
  const size_t before = allocator.Tags().size();
  for (auto _ : state) {
    hxgl::IkMatrix::Multiply(&a, &c, &b);
    benchmark::DoNotOptimize(c.data);
  }
  state.counters["allocations"] = benchmark::Counter(
      static_cast<double>(allocator.Tags().size() - before) / static_cast<double>(state.iterations()));
  hxgl::IkMatrix::Free(&a);
  hxgl::IkMatrix::Free(&b);
  hxgl::IkMatrix::Free(&c);
}

void BM_PlainTripleLoop(benchmark::State& state) {
  const auto rows = static_cast<size_t>(state.range(0));
  const auto inner = static_cast<size_t>(state.range(1));
  const auto cols = static_cast<size_t>(state.range(2));
  IkBenchRandom random;
  std::vector<float> a(inner * cols), b(rows * inner), c(rows * cols);
  for (float& x : a) x = random.Next();
  for (float& x : b) x = random.Next();
  for (auto _ : state) {
    for (size_t i = 0; i < rows; ++i) {
      for (size_t j = 0; j < cols; ++j) {
        float sum = 0.0f;
        for (size_t k = 0; k < inner; ++k) sum += b[i * inner + k] * a[k * cols + j];
        c[i * cols + j] = sum;
      }
    }
    benchmark::DoNotOptimize(c.data());
  }
}

void BM_IkLuDecomposeSolve(benchmark::State& state) {
  const auto n = static_cast<int32_t>(state.range(0));
  BenchSystem system(1u << 20, false);
  TestAllocator allocator;
  hxgl::IkMatrix a, b, x;
  a.allocator = b.allocator = x.allocator = &allocator;
  hxgl::IkLuFactors lu;
  lu.factors.allocator = &allocator;
  IkBenchRandom random;
  hxgl::IkMatrix::Allocate(&a, n, n, 0);
  hxgl::IkMatrix::Allocate(&b, n, 1, 0);
  hxgl::IkMatrix::Allocate(&x, n, 1, 0);
  FillRandom(&a, &random);
  FillRandom(&b, &random);
  const size_t before = allocator.Tags().size();
  for (auto _ : state) {
    hxgl::IkLuFactors::Decompose(&lu, &a);
    hxgl::IkLuFactors::Solve(&b, &lu, &x);
    benchmark::DoNotOptimize(x.data);
  }
  state.counters["allocations"] = benchmark::Counter(
      static_cast<double>(allocator.Tags().size() - before) / static_cast<double>(state.iterations()));
  hxgl::IkLuFactors::Release(&lu);
  hxgl::IkMatrix::Free(&a);
  hxgl::IkMatrix::Free(&b);
  hxgl::IkMatrix::Free(&x);
}

// Gaussian elimination with partial pivoting on a copy, then back
// substitution.
void BM_GaussianElimination(benchmark::State& state) {
  const auto n = static_cast<size_t>(state.range(0));
  IkBenchRandom random;
  std::vector<float> a(n * n), b(n), m(n * n), y(n), x(n);
  for (float& v : a) v = random.Next();
  for (float& v : b) v = random.Next();
  for (auto _ : state) {
    m = a;
    y = b;
    IkPlainGaussSolve(&m, &y, &x, n);
    benchmark::DoNotOptimize(x.data());
  }
}

BENCHMARK(BM_IkMatrixMultiply)->Args({18, 60, 18});
BENCHMARK(BM_PlainTripleLoop)->Args({18, 60, 18});
BENCHMARK(BM_IkMatrixMultiply)->Args({60, 60, 60});
BENCHMARK(BM_PlainTripleLoop)->Args({60, 60, 60});
BENCHMARK(BM_IkLuDecomposeSolve)->Arg(60);
BENCHMARK(BM_GaussianElimination)->Arg(60);

}  // namespace
