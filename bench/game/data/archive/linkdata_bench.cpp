// Reading a large compressed archive entry (64 MiB of mixed data in 256 KiB
// blocks): unpacked in memory, streamed from the data file with
// "FileReader" reading ahead, and plain zlib and libdeflate inflation of
// the same blocks as the floors both should approach.
//
// The archive pair is laid out here rather than by the test writers, which
// the release build does not have.

#include <benchmark/benchmark.h>
#include <libdeflate.h>
#include <zlib.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "engine/core/files/file_device.h"
#include "engine/core/memory/dx9_system.h"
#include "engine/core/memory/heap_arenas.h"
#include "engine/core/memory/program_heap.h"
#include "game/data/archive/linkdata_archive.h"
#include "game/data/archive/linkdata_compressed_entry.h"
#include "platform/testkit/sandbox.h"

namespace {

constexpr uint32_t kDataBytes = 64u << 20;
// Has to divide kDataBytes exactly: the block count is a plain division, 64 MiB / 256 KiB = 256,
// and no short last block is handled.
constexpr uint32_t kBlockSize = 0x40000;
constexpr int32_t kFileId = 1;
constexpr uint32_t kHeapBytes = 32u << 20;

void PutU32(std::vector<uint8_t>* out, size_t at, uint32_t value) { std::memcpy(out->data() + at, &value, 4); }
void PutU64(std::vector<uint8_t>* out, size_t at, uint64_t value) { std::memcpy(out->data() + at, &value, 8); }

// Next multiple of 128, exact multiples left alone: 128 stays 128, 129 gives 256.
size_t RoundUp(size_t bytes) { return (bytes + 127) / 128 * 128; }

// Runs of repeated bytes mixed with noise, roughly 2:1 compressible.
std::vector<uint8_t> MixedData() {
  std::vector<uint8_t> data(kDataBytes);
  uint32_t state = 12345;
  for (uint32_t i = 0; i < kDataBytes; ++i) {
    state = state * 1664525u + 1013904223u;
    // Every third 64-byte run is noise and the two after it repeat their run number's low byte:
    // bytes 0-63 are noise, 64-127 all 1, 128-191 all 2. The noise takes the generator's top byte
    // because the low bits repeat after short periods.
    data[i] = (i / 64) % 3 == 0 ? static_cast<uint8_t>(state >> 24) : static_cast<uint8_t>(i / 64);
  }
  return data;
}

struct Fixture {
  std::vector<uint8_t> data = MixedData();
  std::vector<uint8_t> entry;
  std::vector<std::vector<uint8_t>> zlibBlocks;  // raw zlib streams
  pf::testkit::Sandbox sandbox{pf::testkit::Sandbox::Options{.clock = pf::ClockMode::kReal}};
  void* systemArena = std::calloc(1, kSystemArenaSize);
  void* heapArena = std::calloc(1, kHeapBytes);
  // Stays false when the constructor returns early; only the streamed benchmark tests it.
  bool ready = false;

  Fixture() {
    const uint32_t count = kDataBytes / kBlockSize;
    // Three header words and one size per block: 12 + 4 * 256 = 1036 bytes, padded to 1152, where
    // the first block starts.
    entry.assign(RoundUp(12 + 4 * count), 0);
    PutU32(&entry, 0, kBlockSize);
    PutU32(&entry, 4, count);
    PutU32(&entry, 8, kDataBytes);
    for (uint32_t i = 0; i < count; ++i) {
      // compress2 reads the room from packed and writes back the bytes used, so the buffer starts
      // at the worst case and is cut down afterwards.
      uLongf packed = compressBound(kBlockSize);
      std::vector<uint8_t> stream(packed);
      compress2(stream.data(), &packed, data.data() + size_t{i} * kBlockSize, kBlockSize, 6);
      stream.resize(packed);
      const size_t at = entry.size();
      // The table counts the block's 4-byte length prefix but not its padding: a stream of 1000
      // bytes is listed as 1004 and takes up 1024.
      const uint32_t blockBytes = static_cast<uint32_t>(4 + packed);
      PutU32(&entry, 12 + 4 * i, blockBytes);
      entry.resize(at + RoundUp(blockBytes), 0);
      PutU32(&entry, at, static_cast<uint32_t>(packed));
      std::memcpy(entry.data() + at + 4, stream.data(), packed);
      zlibBlocks.push_back(std::move(stream));
    }
    std::vector<uint8_t> index(size_t{kLinkDataFileCount} * 32, 0);
    // Record 1 begins at byte 32. It holds the entry's offset in the data file, the unpacked size,
    // the stored size with padding, and 1; the other records stay zero.
    PutU64(&index, kFileId * 32 + 0, 0);
    PutU64(&index, kFileId * 32 + 8, kDataBytes);
    PutU64(&index, kFileId * 32 + 16, entry.size());
    PutU64(&index, kFileId * 32 + 24, 1);
    sandbox.WriteFile("data/LINKDATA.IDX", std::string(index.begin(), index.end()));
    sandbox.WriteFile("data/LINKDATA0.BIN", std::string(entry.begin(), entry.end()));

    SystemParams params;
    const FileDeviceConfig config{0x20002, 10, 0, 0, 0, 0};
    CopySystemParams(&params, &config);
    params.fileDevice = hxgl::GetFileDeviceEntryPoints();
    if (CreateSystem(&params, systemArena) == nullptr) return;
    if (!GetProgramHeap().heap.Init(heapArena, kHeapBytes, true)) return;
    ready = InitFileSystem();
  }
  ~Fixture() {
    // The file system goes first, then the system object, and only then the arenas they were set
    // up on. The sandbox is a member, so it outlasts this body.
    ShutdownFileSystem();
    while (hxgl::GetGlobalSystem() != nullptr) hxgl::GetGlobalSystem()->Release();
    std::free(systemArena);
    std::free(heapArena);
  }
};

Fixture& Get() {
  // Built by the first benchmark that asks and shared by the rest, so the blocks are compressed
  // once, before any timed loop.
  static Fixture fixture;
  return fixture;
}

void BM_InflateOnly(benchmark::State& state) {
  Fixture& f = Get();
  std::vector<uint8_t> out(kDataBytes);
  for (auto _ : state) {
    for (size_t i = 0; i < f.zlibBlocks.size(); ++i) {
      // uncompress overwrites size with the bytes it produced, so each block needs the full room
      // set again.
      uLongf size = kBlockSize;
      uncompress(out.data() + i * kBlockSize, &size, f.zlibBlocks[i].data(), f.zlibBlocks[i].size());
    }
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(int64_t{kDataBytes} * state.iterations());
}
BENCHMARK(BM_InflateOnly)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_LibdeflateOnly(benchmark::State& state) {
  Fixture& f = Get();
  std::vector<uint8_t> out(kDataBytes);
  libdeflate_decompressor* decompressor = libdeflate_alloc_decompressor();
  for (auto _ : state) {
    for (size_t i = 0; i < f.zlibBlocks.size(); ++i) {
      // With no pointer for the actual size, libdeflate reports success only when a block fills
      // exactly kBlockSize bytes.
      if (libdeflate_zlib_decompress(decompressor, f.zlibBlocks[i].data(), f.zlibBlocks[i].size(),
                                     out.data() + i * kBlockSize, kBlockSize, nullptr) != LIBDEFLATE_SUCCESS) {
        state.SkipWithError("libdeflate failed");
        break;
      }
    }
    benchmark::DoNotOptimize(out.data());
  }
  libdeflate_free_decompressor(decompressor);
  state.SetBytesProcessed(int64_t{kDataBytes} * state.iterations());
}
BENCHMARK(BM_LibdeflateOnly)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_InMemory(benchmark::State& state) {
  Fixture& f = Get();
  std::vector<uint8_t> out(kDataBytes);
  for (auto _ : state) {
    if (!InflateLinkDataEntry(f.entry.data(), static_cast<uint32_t>(f.entry.size()), out.data(), kDataBytes)) {
      state.SkipWithError("unpacking failed");
      break;
    }
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(int64_t{kDataBytes} * state.iterations());
}
BENCHMARK(BM_InMemory)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Streamed(benchmark::State& state) {
  Fixture& f = Get();
  if (!f.ready) {
    state.SkipWithError("archive not set up");
    return;
  }
  std::vector<uint8_t> out(kDataBytes);
  for (auto _ : state) {
    if (LoadLinkDataFile(kFileId, out.data(), 0, 0) == nullptr) {
      state.SkipWithError("streamed read failed");
      break;
    }
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(int64_t{kDataBytes} * state.iterations());
}
// Wall time, because work on another thread while this one waits would be absent from its CPU
// time.
BENCHMARK(BM_Streamed)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
