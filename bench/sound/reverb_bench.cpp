// One pass (480 frames) of the room reverb as a reverb voice runs it:
// stereo in, 5.1 out (and stereo out), with a room from the game's
// environment presets; a pass of silent input, as after a sound ended,
// costs the same because the tail keeps running.

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "pf/audio.h"
#include "sound/hxsl/hxsl_reverb.h"

namespace {

constexpr uint32_t kFrames = 480;

pf::audio::WaveFormatEx FloatFormat(uint16_t channels) {
  pf::audio::WaveFormatEx f;
  f.formatTag = pf::audio::kFormatFloat;
  f.channels = channels;
  f.samplesPerSec = 48000;
  f.blockAlign = static_cast<uint16_t>(4 * channels);
  f.avgBytesPerSec = 48000u * f.blockAlign;
  f.bitsPerSample = 32;
  return f;
}

// A long hall (decay 6 s, 5 dB of late reverb).
pf::audio::ReverbParameters Hall() {
  const hxsl::ReverbSettings hall{-450, -800, 6.0f, 0.9f, -1000, 0.1f, 500, 0.05f, 100, 100, 5000};
  return hxsl::ConvertI3dl2ToNative(hxsl::MakeI3dl2Record(hall));
}

void BM_ReverbPass(benchmark::State& state) {
  const auto outChannels = static_cast<uint16_t>(state.range(0));
  const bool silent = state.range(1) != 0;
  pf::audio::IEffect* effect = pf::audio::CreateReverbEffect();
  void* raw = nullptr;
  effect->QueryInterface(pf::audio::kIidEffectParameters, &raw);
  auto* parameters = static_cast<pf::audio::IEffectParameters*>(raw);
  const pf::audio::ReverbParameters block = Hall();
  parameters->SetParameters(&block, sizeof block);
  const pf::audio::WaveFormatEx in = FloatFormat(2);
  const pf::audio::WaveFormatEx out = FloatFormat(outChannels);
  const pf::audio::EffectLockParameters inLock{&in, kFrames};
  const pf::audio::EffectLockParameters outLock{&out, kFrames};
  effect->LockForProcess(1, &inLock, 1, &outLock);
  std::vector<float> input(static_cast<size_t>(kFrames) * 2);
  for (size_t i = 0; i < input.size(); ++i) input[i] = 0.5f * std::sin(0.05f * static_cast<float>(i));
  std::vector<float> output(static_cast<size_t>(kFrames) * outChannels);
  pf::audio::EffectProcessBuffer inBuffer{
      input.data(), silent ? pf::audio::kEffectBufferSilent : pf::audio::kEffectBufferValid, kFrames};
  pf::audio::EffectProcessBuffer outBuffer{output.data(), pf::audio::kEffectBufferSilent, kFrames};
  for (auto _ : state) {
    effect->Process(1, &inBuffer, 1, &outBuffer, true);
    benchmark::DoNotOptimize(output.data());
  }
  state.SetItemsProcessed(state.iterations() * kFrames);
  effect->UnlockForProcess();
  parameters->Release();
  effect->Release();
}
BENCHMARK(BM_ReverbPass)->Args({6, 0})->Args({6, 1})->Args({2, 0});

}  // namespace
