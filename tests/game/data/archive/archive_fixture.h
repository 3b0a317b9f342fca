#pragma once
// ArchiveFixture: what the archive needs in a test: a pf sandbox with a
// real clock (the file device's I/O threads and the file threads wait on
// events), a system object with a file device over drive G:, and a program
// heap over a fresh arena. Files written with WriteGameFile appear in the
// program's folder. Every hook the archive reads is removed at the end.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "engine/core/files/file_device.h"
#include "engine/core/files/pf_file_backend.h"
#include "engine/core/memory/dx9_system.h"
#include "engine/core/memory/heap_arenas.h"
#include "engine/core/memory/program_heap.h"
#include "game/data/archive/archive_services.h"
#include "game/data/archive/back_readers.h"
#include "game/data/archive/linkdata_archive.h"
#include "platform/testkit/sandbox.h"
#include "tests/support/sample_bytes.h"
#include "tests/support/scoped_services.h"
#include "tools/data_writers/linkdata_archive_writer.h"

using Bytes = std::vector<uint8_t>;

// The real backend, except that the next `failReads` reads fail.
class FlakyBackend : public hxgl::CPfFileBackend {
 public:
  bool ReadAt(Handle file, uint64_t offset, void* buffer, uint32_t bytes, uint32_t* done) override {
    if (failReads.load() > 0) {
      failReads.fetch_sub(1);
      *done = 0;
      return false;
    }
    return CPfFileBackend::ReadAt(file, offset, buffer, bytes, done);
  }
  std::atomic<int32_t> failReads{0};
};

class ArchiveFixture : public ::testing::Test {
 protected:
  static constexpr uint32_t kHeapBytes = 48u << 20;

  ArchiveFixture()
      : sandbox_(pf::testkit::Sandbox::Options{.clock = pf::ClockMode::kReal}),
        systemArena_(std::calloc(1, kSystemArenaSize)),
        heapArena_(std::calloc(1, kHeapBytes)) {
    SystemParams params;
    const FileDeviceConfig config{0x20002, 10, 0, 0, 0, 0};
    CopySystemParams(&params, &config);
    params.fileDevice = hxgl::GetFileDeviceEntryPoints();
    system_ = CreateSystem(&params, systemArena_);
  }

  ~ArchiveFixture() override {
    ShutdownFileSystem();
    GetBackReader(0).stop.store(0);
    GetBackReader(1).stop.store(0);
    while (hxgl::GetGlobalSystem() != nullptr) hxgl::GetGlobalSystem()->Release();
    std::free(systemArena_);
    // No later test may find the heap over the freed arena.
    Heap().Init(nullptr, 0);
    std::free(heapArena_);
  }

  void SetUp() override {
    ASSERT_NE(system_, nullptr);
    ASSERT_NE(device(), nullptr);
    ASSERT_TRUE(Heap().Init(heapArena_, kHeapBytes, true));
  }

  hxgl::CFileDevice* device() const { return system_->GetFileDevice(); }
  static CBlockHeap& Heap() { return GetProgramHeap().heap; }

  // `name` in the program's folder.
  bool WriteGameFile(const std::string& name, const Bytes& bytes) {
    return sandbox_.WriteFile("data/" + name, datawriters::ToString(bytes));
  }

  bool WriteArchive(const datawriters::LinkDataArchiveWriter& writer) {
    return WriteGameFile("LINKDATA.IDX", writer.BuildIndex()) && WriteGameFile("LINKDATA0.BIN", writer.BuildData());
  }

  // The archive's services for this test, put back once the file threads
  // have stopped.
  ScopedServices<&GetArchiveServices, &InstallArchiveServices> archiveServices_;
  pf::testkit::Sandbox sandbox_;
  void* systemArena_;
  void* heapArena_;
  hxgl::CDX9System* system_ = nullptr;
};

// Polls `done` for at most 10 seconds; false on time-out.
template <typename Pred>
bool WaitFor(Pred done) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::yield();
  }
  return true;
}
