// One pass (480 frames) of the effect processors as the mixer runs them:
// the biquad by channel layout (specialised and generic kernels), the
// main bus's equaliser and limiter on 8 channels.

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "sound/hxsl/hxsl_fx_biquad.h"
#include "sound/hxsl/hxsl_fx_limiter.h"
#include "sound/hxsl/hxsl_fx_param_eq.h"

namespace {

constexpr uint32_t kFrames = 480;

// The effect and its parameters arrive as two references because they are two interfaces of one
// object; the callers pass the same object twice. The format is locked first, then the parameters
// are set, and both stay fixed while passes are timed.
template <typename Params>
void RunPasses(benchmark::State& state, pf::audio::IEffect& effect, pf::audio::IEffectParameters& parameters,
               const Params& block, uint16_t channels) {
  const pf::audio::WaveFormatEx format = pf::audio::FloatFormat(channels);
  const pf::audio::EffectLockParameters lock{&format, kFrames};
  effect.LockForProcess(1, &lock, 1, &lock);
  parameters.SetParameters(&block, sizeof block);
  std::vector<float> samples(static_cast<size_t>(kFrames) * channels);
  for (size_t i = 0; i < samples.size(); ++i) samples[i] = 0.5f * std::sin(0.05f * static_cast<float>(i));
  pf::audio::EffectProcessBuffer buffer{samples.data(), pf::audio::kEffectBufferValid, kFrames};
  for (auto _ : state) {
    // Input and output are the same buffer, so a pass works in place and the next one reads its
    // result; the sine is the input of the first pass only.
    effect.Process(1, &buffer, 1, &buffer, true);
    benchmark::DoNotOptimize(samples.data());
  }
  // Counts samples over all channels, not frames: 480 x 8 = 3,840 per pass for 8 channels, which
  // makes rates comparable between layouts.
  state.SetItemsProcessed(state.iterations() * kFrames * channels);
}

void BM_BiquadPass(benchmark::State& state) {
  const auto channels = static_cast<uint16_t>(state.range(0));
  hxsl::CHxslFXBiquadFilter filter(hxsl::kCpuSse2);
  hxsl::BiquadParams block;
  hxsl::DesignFilter({hxsl::kDesignLowPass, 2000.0f, 0.7071f, 1.0f}, &block);
  RunPasses(state, filter, filter, block, channels);
}
BENCHMARK(BM_BiquadPass)->Arg(1)->Arg(2)->Arg(3)->Arg(8)->Arg(12);

void BM_ParamEqPass(benchmark::State& state) {
  hxsl::CHxslFXParamEQ eq(hxsl::kCpuSse2);
  hxsl::EqSettings settings;
  const float bands[4] = {100.0f, 800.0f, 2000.0f, 10000.0f};
  for (int i = 0; i < 4; ++i) settings.bands[i][0] = bands[i], settings.bands[i][1] = 1.5f, settings.bands[i][2] = 1.0f;
  hxsl::ParamEqParams block;
  hxsl::ConvertEqSettings(settings, &block);
  RunPasses(state, eq, eq, block, 8);
}
BENCHMARK(BM_ParamEqPass);

void BM_LimiterPass(benchmark::State& state) {
  // The limiter is given this variable's address, so it is declared first and outlives the
  // limiter.
  float output = 0.0f;
  hxsl::CHxslFXSimpleLimiter limiter(&output, hxsl::kCpuSse2);
  const hxsl::SimpleLimiterParams block{0.02f, -1.0f, 0.01f, 0.1f, 1.0f};
  RunPasses(state, limiter, limiter, block, 8);
}
BENCHMARK(BM_LimiterPass);

}  // namespace
