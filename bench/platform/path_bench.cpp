// Engine path resolution as the file device does it once per open:
// CanonicalPath, then NativePath. Measured for a plain ASCII path, for a
// path with a Big5 folder name (one code page conversion), and with the
// case-insensitive fallback on, where every component costs a lookup on
// disk even when the name is spelled right.

#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>

#include "pf/os/path.h"
#include "pf/pf.h"

namespace {

std::string g_dataFolder;

void Configure(bool caseFold) {
  pf::Config config;
  config.appName = "pfbench";
  config.home = g_dataFolder + "/home";
  config.data = g_dataFolder + "/data";
  config.caseFold = caseFold;
  pf::Init(config);
}

void Resolve(benchmark::State& state, const char* path, bool caseFold) {
  Configure(caseFold);
  std::string canonical;
  std::string native;
  for (auto _ : state) {
    uint32_t error = pf::os::CanonicalPath(path, &canonical);
    error |= pf::os::NativePath(canonical, &native);
    benchmark::DoNotOptimize(error);
    benchmark::DoNotOptimize(native.data());
  }
}

void BM_ResolveAscii(benchmark::State& state) { Resolve(state, "G:\\data\\sub\\file.bin", false); }
BENCHMARK(BM_ResolveAscii);

void BM_ResolveRelative(benchmark::State& state) { Resolve(state, "data/sub/../sub/file.bin", false); }
BENCHMARK(BM_ResolveRelative);

// U+8CC7 U+6599 as the folder name.
void BM_ResolveBig5(benchmark::State& state) { Resolve(state, "G:\\data\\\xB8\xEA\xAE\xC6\\file.bin", false); }
BENCHMARK(BM_ResolveBig5);

void BM_ResolveCaseFoldExact(benchmark::State& state) { Resolve(state, "G:\\data\\sub\\file.bin", true); }
BENCHMARK(BM_ResolveCaseFoldExact);

void BM_ResolveCaseFoldMismatch(benchmark::State& state) { Resolve(state, "G:\\DATA\\SUB\\FILE.BIN", true); }
BENCHMARK(BM_ResolveCaseFoldMismatch);

}  // namespace

int main(int argc, char** argv) {
  std::string pattern = (std::filesystem::temp_directory_path() / "pf-path-bench-XXXXXX").string();
  if (mkdtemp(pattern.data()) == nullptr) return 1;
  g_dataFolder = pattern;
  std::error_code ec;
  std::filesystem::create_directories(g_dataFolder + "/data/data/sub", ec);
  std::filesystem::create_directories(g_dataFolder + "/home", ec);
  if (FILE* f = std::fopen((g_dataFolder + "/data/data/sub/file.bin").c_str(), "wb")) std::fclose(f);

  benchmark::Initialize(&argc, argv);
  const bool badArguments = benchmark::ReportUnrecognizedArguments(argc, argv);
  if (!badArguments) benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  std::filesystem::remove_all(g_dataFolder, ec);
  return badArguments ? 1 : 0;
}
