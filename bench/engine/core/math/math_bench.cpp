// Hot math paths: matrix products and inverses, and the engine's sine
// against the platform's.

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "engine/core/math/fast_trig.h"
#include "engine/core/math/matrix44.h"
#include "pf/dx.h"

namespace {

hxgl::S_MATRIX44 SampleMatrix() {
  const hxgl::S_VECTOR4 position = {1.0f, -2.0f, 3.0f, 1.0f};
  const hxgl::S_VECTOR4 angles = {0.3f, -0.7f, 1.2f, 0.0f};
  hxgl::S_MATRIX44 m;
  hxgl::MatrixFromEulerPosUnscaled(&m, &position, &angles);
  return m;
}

// The products are taken in place, as callers do, from fresh inputs each
// time: a product fed back into itself shrinks towards subnormal entries,
// which cost tens of times more per operation than normal ones.
void BM_MatrixMultiply(benchmark::State& state) {
  const hxgl::S_MATRIX44 s = SampleMatrix();
  pf::dx::Matrix start, a, b;
  static_assert(sizeof(start) == sizeof(s));
  std::memcpy(&start, &s, sizeof(start));
  b = start;
  for (auto _ : state) {
    a = start;
    benchmark::DoNotOptimize(a);
    pf::dx::MatrixMultiply(&a, &a, &b);
    benchmark::DoNotOptimize(a);
  }
}
BENCHMARK(BM_MatrixMultiply);

void BM_MatrixMultiply3x3(benchmark::State& state) {
  const hxgl::S_MATRIX44 start = SampleMatrix();
  const hxgl::S_MATRIX44 b = start;
  for (auto _ : state) {
    hxgl::S_MATRIX44 a = start;
    benchmark::DoNotOptimize(a);
    hxgl::MatrixMultiply3x3(&a, &a, &b);
    benchmark::DoNotOptimize(a);
  }
}
BENCHMARK(BM_MatrixMultiply3x3);

void BM_MatrixInverseAffine(benchmark::State& state) {
  hxgl::S_MATRIX44 m = SampleMatrix();
  for (auto _ : state) {
    hxgl::MatrixInverseAffine(&m, &m);
    benchmark::DoNotOptimize(m);
  }
}
BENCHMARK(BM_MatrixInverseAffine);

void BM_MatrixInverseGeneral(benchmark::State& state) {
  const hxgl::S_MATRIX44 s = SampleMatrix();
  pf::dx::Matrix m;
  std::memcpy(&m, &s, sizeof(m));
  for (auto _ : state) {
    pf::dx::MatrixInverse(&m, nullptr, &m);
    benchmark::DoNotOptimize(m);
  }
}
BENCHMARK(BM_MatrixInverseGeneral);

std::vector<float> Angles() {
  std::vector<float> angles(1024);
  for (size_t i = 0; i < angles.size(); ++i) {
    angles[i] = static_cast<float>(i) * 0.0123f - 6.0f;
  }
  return angles;
}

void BM_FastSin(benchmark::State& state) {
  const std::vector<float> angles = Angles();
  for (auto _ : state) {
    float sum = 0.0f;
    for (float a : angles) sum += hxgl::FastSin(a);
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(angles.size()));
}
BENCHMARK(BM_FastSin);

void BM_StdSin(benchmark::State& state) {
  const std::vector<float> angles = Angles();
  for (auto _ : state) {
    float sum = 0.0f;
    for (float a : angles) sum += std::sin(a);
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(angles.size()));
}
BENCHMARK(BM_StdSin);

void BM_SinCosLargeAngle(benchmark::State& state) {
  // Near 2^24 the reduction takes its bulk steps; a literal loop would run
  // millions of subtractions here.
  float s = 0.0f, c = 0.0f;
  for (auto _ : state) {
    hxgl::SinCos(16000000.5f, &s, &c);
    benchmark::DoNotOptimize(s);
    benchmark::DoNotOptimize(c);
  }
}
BENCHMARK(BM_SinCosLargeAngle);

}  // namespace
