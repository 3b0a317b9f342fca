// The wave patch's frame: one Kick and one Collect (spectrum kept, five
// transforms of 16 x 16, the grid written) with 1, 2 and 4 workers; and
// the 16-point transform of one grid row against the naive sum it replaces.

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "bench/support/bench_system.h"
#include "engine/scene/nature/choppy_water_tile.h"
#include "engine/scene/nature/ocean_fft.h"
#include "engine/scene/nature/ocean_tile_mesh.h"

namespace {

// Times a frame of the wave tile, then a 16-point transform beside the direct sum with the same
// result in view. The tile's wind, choppiness, height and random values are set once before the
// loop, and each pass only sets the time, kicks and collects. The two transform benchmarks refill
// the same input row in every pass, so both times include that cost.
void BM_KickAndCollect(benchmark::State& state) {
  BenchSystem environment(1u << 20, false);
  std::vector<uint16_t> indices(hxgl::CountOceanTileIndices(1));
  hxgl::CDX9ChoppyWaterTile* tile = hxgl::CDX9ChoppyWaterTile::Create(
      nullptr, indices.data(), 10000.0f, 10000.0f, 100.0f, 1, static_cast<uint32_t>(indices.size()),
      {3, static_cast<uint32_t>(state.range(0))});
  if (!environment.ready() || tile == nullptr) {
    state.SkipWithError("no tile");
    return;
  }
  tile->Collect();
  tile->wind = {600.0f, 0.0f, 300.0f, 0.0f};
  tile->choppiness = 1.0f;
  tile->SetWaveHeight(300.0f);
  tile->GenerateGaussians();
  float time = 0.0f;
  for (auto _ : state) {
    // Wraps after about 6250 steps, which keeps the time below 100 however long the run.
    time = std::fmod(time + 0.016f, 100.0f);
    tile->SetTime(time);
    tile->Kick();
    benchmark::DoNotOptimize(tile->Collect());
  }
  tile->Release();
}
// Wall time is used because CPU time of the calling thread would leave out the workers' share.
BENCHMARK(BM_KickAndCollect)->Arg(1)->Arg(2)->Arg(4)->UseRealTime();

void FillRow(float* re, float* im) {
  for (int j = 0; j < 16; ++j) {
    re[j] = std::sin(0.7f * j);
    im[j] = std::cos(1.3f * j);
  }
}

void BM_Fft16(benchmark::State& state) {
  float cosTable[8], negSinTable[8], re[16], im[16];
  hxgl::BuildOceanTwiddles(cosTable, negSinTable, 16);
  for (auto _ : state) {
    // The transform gets no separate output arrays, so its input must be written afresh each pass.
    FillRow(re, im);
    hxgl::OceanFft(re, im, 16, 1, cosTable, negSinTable);
    benchmark::DoNotOptimize(re);
    benchmark::DoNotOptimize(im);
  }
}
BENCHMARK(BM_Fft16);

void BM_NaiveDft16(benchmark::State& state) {
  float cosTable[16], sinTable[16], re[16], im[16], outRe[16], outIm[16];
  for (int i = 0; i < 16; ++i) {
    cosTable[i] = std::cos(2.0f * 3.14159265f * i / 16.0f);
    sinTable[i] = std::sin(2.0f * 3.14159265f * i / 16.0f);
  }
  for (auto _ : state) {
    FillRow(re, im);
    for (int k = 0; k < 16; ++k) {
      float sr = 0.0f, si = 0.0f;
      for (int j = 0; j < 16; ++j) {
        // Angles repeat every 16 steps: j = 5, k = 7 gives 35, which wraps to entry 3.
        const int t = (j * k) & 15;
        // Real and imaginary parts of the input times cos - i sin, the forward transform's sign.
        sr += re[j] * cosTable[t] + im[j] * sinTable[t];
        si += im[j] * cosTable[t] - re[j] * sinTable[t];
      }
      outRe[k] = sr;
      outIm[k] = si;
    }
    benchmark::DoNotOptimize(outRe);
    benchmark::DoNotOptimize(outIm);
  }
}
BENCHMARK(BM_NaiveDft16);

}  // namespace
