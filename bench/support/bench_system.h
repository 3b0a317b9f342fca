#pragma once
// BenchSystem: a system object, a program heap over an arena of the given
// size and, when asked, a started work-thread manager, for the length of
// one benchmark. Everything is given back at the end, so the next
// benchmark starts from nothing.

#include <cstdint>
#include <cstdlib>

#include "engine/core/memory/dx9_system.h"
#include "engine/core/memory/program_heap.h"
#include "engine/core/threads/work_thread_mgr.h"

class BenchSystem {
 public:
  BenchSystem(uint32_t programArenaBytes, bool workers)
      : systemArena_(std::calloc(1, kSystemArenaSize)), programArena_(std::calloc(1, programArenaBytes)) {
    SystemParams params;
    FileDeviceConfig noDevice{};
    CopySystemParams(&params, &noDevice);
    system_ = CreateSystem(&params, systemArena_);
    GetProgramHeap().heap.Init(programArena_, programArenaBytes, true);
    ready_ = system_ != nullptr && (!workers || StartWorkThreadMgr());
  }
  ~BenchSystem() {
    StopWorkThreadMgr();
    while (hxgl::GetGlobalSystem() != nullptr) hxgl::GetGlobalSystem()->Release();
    std::free(programArena_);
    std::free(systemArena_);
  }
  BenchSystem(const BenchSystem&) = delete;
  BenchSystem& operator=(const BenchSystem&) = delete;

  bool ready() const { return ready_; }

 private:
  void* systemArena_;
  void* programArena_;
  hxgl::CDX9System* system_ = nullptr;
  bool ready_ = false;
};
