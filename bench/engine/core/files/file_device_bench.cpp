// File device: open, read and close of a small file beside the same three
// calls made straight to the operating system and through the pf file
// calls the device's I/O thread uses; a large sequential read through the
// I/O thread's chunks.

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "engine/core/files/file_device.h"
#include "pf/os/file.h"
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
  std::string NativePath(const char* name) const { return sandbox_.Data() + "/" + name; }

 private:
  pf::testkit::Sandbox sandbox_{pf::testkit::Sandbox::Options{.clock = pf::ClockMode::kReal}};
  void* block_ = nullptr;
  hxgl::CFileDevice* device_ = nullptr;
};

// Voluntary context switches of the whole process (every thread) so far.
int64_t VoluntarySwitches() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_nvcsw;
}

void BM_OpenReadCloseSmall(benchmark::State& state) {
  DeviceBench bench;
  hxgl::CFileDevice* device = bench.device();
  if (device == nullptr) {
    state.SkipWithError("no device");
    return;
  }
  std::vector<char> buffer(4096);
  const int64_t switchesBefore = VoluntarySwitches();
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
  // Each of the three calls is one round trip to the I/O thread; each side
  // of a round trip that had to sleep for its answer adds a switch.
  state.counters["switches"] = benchmark::Counter(static_cast<double>(VoluntarySwitches() - switchesBefore),
                                                  benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_OpenReadCloseSmall)->UseRealTime();

// The floor: the same file opened, read and closed by the calling thread.
void BM_OpenPreadCloseBaseline(benchmark::State& state) {
  DeviceBench bench;
  const std::string path = bench.NativePath("small.bin");
  std::vector<char> buffer(4096);
  for (auto _ : state) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0 || ::pread(fd, buffer.data(), buffer.size(), 0) != static_cast<ssize_t>(buffer.size())) {
      state.SkipWithError("open or pread failed");
      if (fd >= 0) ::close(fd);
      break;
    }
    ::close(fd);
    benchmark::DoNotOptimize(buffer.data());
  }
}
BENCHMARK(BM_OpenPreadCloseBaseline)->UseRealTime();

// What the I/O thread itself calls for the same work: the pf file layer,
// which resolves the drive name first.
void BM_PfOpenReadClose(benchmark::State& state) {
  DeviceBench bench;
  std::vector<char> buffer(4096);
  for (auto _ : state) {
    pf::os::CFile* file = pf::os::CFile::Open("G:\\small.bin", pf::os::kGenericRead, pf::os::kShareRead,
                                              pf::os::Disposition::kOpenExisting);
    uint32_t done = 0;
    if (file == nullptr || !file->ReadAt(0, buffer.data(), 4096, &done) || done != 4096) {
      state.SkipWithError("pf file calls failed");
      delete file;
      break;
    }
    delete file;
    benchmark::DoNotOptimize(buffer.data());
  }
}
BENCHMARK(BM_PfOpenReadClose)->UseRealTime();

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
