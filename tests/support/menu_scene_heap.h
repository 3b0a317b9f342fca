#pragma once
// MenuSceneHeap: what the mode frames over the menu model scene need to be
// set up in a test: the program heap over an arena of the test's own size
// with the work arena, the production actor services and the program's
// actor resource set (made before the frame and kept after it); the
// game-mode state is the program's too. Start before the frame's set-up,
// Stop after its release; the arena goes with the object, so no later
// test finds the heap over it.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <vector>

#include "engine/core/memory/heap_arenas.h"
#include "engine/core/memory/program_heap.h"
#include "game/actor/core/actor_manager.h"
#include "game/actor/core/actor_services.h"
#include "game/actor/resource/actor_rsc_set.h"
#include "game/battle/mode/game_mode_state.h"
#include "tests/engine/core/memory/system_fixture.h"
#include "tests/support/scoped_services.h"

class MenuSceneHeap {
 public:
  void Start(uint32_t bytes) {
    arena_.assign(bytes + 16, 0);
    void* base = arena_.data() + (16 - reinterpret_cast<uintptr_t>(arena_.data()) % 16) % 16;
    ASSERT_TRUE(GetProgramHeap().heap.Init(base, bytes, true));
    work_ = std::calloc(1, kWorkArenaSize);
    ASSERT_TRUE(GetProgramHeap().slot.Setup(work_));
    InstallActorResourceServices(&*actorServices_);
    (void)CreateActorRscSet();
    (void)GetGameModeState();
    freeAtStart_ = GetProgramHeap().heap.GetFreeBytes();
  }
  void Stop() {
    DestroyActorRscSet();
    ResetActorSystem();
    GetProgramHeap().slot.Release();
    std::free(work_);
    work_ = nullptr;
    GetProgramHeap().heap.Init(nullptr, 0);
  }
  // The heap's free bytes once everything above was made.
  uint32_t FreeAtStart() const { return freeAtStart_; }

 private:
  SystemArena system_;
  std::vector<uint8_t> arena_;
  void* work_ = nullptr;
  ScopedServices<&GetActorServices, &InstallActorServices> actorServices_;
  uint32_t freeAtStart_ = 0;
};
