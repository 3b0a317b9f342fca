// File device: open, read and close of a small file; a large sequential
// read through the I/O thread's chunks.

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "engine/core/files/file_device.h"
#include "platform/testkit/sandbox.h"

namespace {

class DeviceBench {
 public:
  DeviceBench() {
    const FileDeviceConfig config{0x20002, 10, 1, 1, 0, 0};
    const uint32_t size = hxgl::CFileDevice::GetRequiredSize(config);
    block_ = std::calloc(1, size);
    if (hxgl::CFileDevice::Create(block_, size, config, &device_) != 0) device_ = nullptr;
    sandbox_.WriteFile("data/small.bin", std::string(4096, 's'));
    sandbox_.WriteFile("data/large.bin", std::string(16 * 1024 * 1024, 'l'));
  }
  ~DeviceBench() {
    if (device_ != nullptr) device_->DeleteLock();
    std::free(block_);
  }
  hxgl::CFileDevice* device() { return device_; }

 private:
  pf::testkit::Sandbox sandbox_{pf::testkit::Sandbox::Options{.clock = pf::ClockMode::kReal}};
  void* block_ = nullptr;
  hxgl::CFileDevice* device_ = nullptr;
};

void BM_OpenReadCloseSmall(benchmark::State& state) {
  DeviceBench bench;
  hxgl::CFileDevice* device = bench.device();
  if (device == nullptr) {
    state.SkipWithError("no device");
    return;
  }
  std::vector<char> buffer(4096);
  for (auto _ : state) {
    uint64_t handle = 0;
    uint64_t done = 0;
    if (device->Open("G:/small.bin", hxgl::kOpenRead, 2, &handle) != 0 ||
        device->Read(handle, buffer.data(), buffer.size(), &done) != 0 || device->Close(&handle) != 0) {
      state.SkipWithError("file device failed");
      break;
    }
    benchmark::DoNotOptimize(buffer.data());
  }
}
BENCHMARK(BM_OpenReadCloseSmall)->UseRealTime();

void BM_SequentialReadLarge(benchmark::State& state) {
  DeviceBench bench;
  hxgl::CFileDevice* device = bench.device();
  uint64_t handle = 0;
  if (device == nullptr || device->Open("G:/large.bin", hxgl::kOpenRead, 2, &handle) != 0) {
    state.SkipWithError("no device");
    return;
  }
  std::vector<char> buffer(16 * 1024 * 1024);
  for (auto _ : state) {
    uint64_t done = 0;
    if (device->ReadAt(handle, 0, buffer.data(), buffer.size(), &done) != 0) {
      state.SkipWithError("read failed");
      break;
    }
    benchmark::DoNotOptimize(buffer.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(buffer.size()));
  device->Close(&handle);
}
BENCHMARK(BM_SequentialReadLarge)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
