// A stored scalar program of twelve operations (keyframes, a noise sum and
// arithmetic) evaluated per particle over 100,000 particle records, against
// the same formula compiled as a C++ lambda.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "engine/effect/effect_expression.h"
#include "engine/effect/effect_random.h"
#include "tools/data_writers/effect_expr_assembler.h"

namespace {

// One formula runs over one array of records in two ways: as an assembled word stream that
// ExprEvalScalar reads, and as a lambda the compiler sees whole. The records and the keyframe
// values are the same on both sides, so a change to the formula must be made in the tree and in
// the lambda together, and a change to the keys also in ExprBenchKeyframes.
constexpr uint32_t kExprBenchParticles = 100000;

// The program reads its inputs by byte offset, age at 0, phase at 4 and size at 8, so moving a
// field changes what the program computes without a compile error.
struct ExprBenchParticle {
  float age;
  float phase;
  float size;
  float pad;
};

std::vector<ExprBenchParticle> ExprBenchParticles() {
  std::vector<ExprBenchParticle> particles(kExprBenchParticles);
  for (uint32_t i = 0; i < kExprBenchParticles; ++i) {
    // Age runs from 0 to 96/97 and so never reaches the last key. Record 100, for example, gets
    // age 3/97, phase 9 and size 1.5.
    particles[i] = {static_cast<float>(i % 97) / 97.0f, static_cast<float>(i % 13), 1.0f + (i % 7) * 0.25f, 0.0f};
  }
  return particles;
}

// keyframes(age) * 2 + (noise(phase * 0.5, 3) - size * 0.25) ... as a tree:
// add(mulc(keyframes(var age)), sub(noise(var phase), mul(var size, const 0.25)))
// wrapped in neg(neg(..)) to reach twelve operations.
datawriters::ExprArg ExprBenchProgram() {
  using namespace datawriters;
  const ExprArg keys = ExprOp(30, {ExprOp(1, {ExprO(0)}), ExprN(3), ExprF(0), ExprF(1), ExprF(0.5f), ExprF(3),
                                   ExprF(1), ExprF(2)});
  const ExprArg noise = ExprOp(3, {ExprOp(1, {ExprO(4)}), ExprF(0.5f), ExprN(3)});
  const ExprArg sizeTerm = ExprOp(13, {ExprOp(1, {ExprO(8)}), ExprOp(0, {ExprF(0.25f)})});
  return ExprOp(7, {ExprOp(7, {ExprOp(10, {ExprOp(14, {keys, ExprF(2)}), ExprOp(12, {noise, sizeTerm})})})});
}

// The keys (0, 1), (0.5, 3) and (1, 2) are joined by straight lines and the end values held
// outside them: 0.25 gives 2 and 0.75 gives 2.5.
float ExprBenchKeyframes(float x) {
  if (x < 0.0f) return 1.0f;
  if (x < 0.5f) return 1.0f + (3.0f - 1.0f) * ((x - 0.0f) / (0.5f - 0.0f));
  if (x < 1.0f) return 3.0f + (2.0f - 3.0f) * ((x - 0.5f) / (1.0f - 0.5f));
  return 2.0f;
}

void BM_EffectExpressionProgram(benchmark::State& state) {
  hxgl::EnsureNoiseTable();
  std::vector<ExprBenchParticle> particles = ExprBenchParticles();
  const datawriters::ExprStream stream = datawriters::AssembleExpr(ExprBenchProgram());
  for (auto _ : state) {
    float sum = 0.0f;
    for (ExprBenchParticle& p : particles) {
      // The evaluator takes the position by address, so it is set back to the first word for each
      // particle.
      hxgl::ExprPosition pos = stream.words.data();
      sum += hxgl::ExprEvalScalar(&pos, reinterpret_cast<uint8_t*>(&p));
    }
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * kExprBenchParticles);
}
BENCHMARK(BM_EffectExpressionProgram);

void BM_EffectExpressionLambda(benchmark::State& state) {
  hxgl::EnsureNoiseTable();
  std::vector<ExprBenchParticle> particles = ExprBenchParticles();
  const auto formula = [](const ExprBenchParticle& p) {
    return -(-(ExprBenchKeyframes(p.age) * 2.0f + (hxgl::FractalNoise(3, p.phase * 0.5f) - p.size * 0.25f)));
  };
  for (auto _ : state) {
    float sum = 0.0f;
    for (const ExprBenchParticle& p : particles) sum += formula(p);
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * kExprBenchParticles);
}
BENCHMARK(BM_EffectExpressionLambda);

}  // namespace
