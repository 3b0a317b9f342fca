/*
 * Keeps one heap-allocated pool behind a file-wide pointer and hands out the command listed in it,
 * running its Execute on the way.
 */
#include "game/realm/command_pool.h"

// Sections: the pool, taking a command.

#include <new>

#include "engine/core/memory/program_heap.h"
#include "game/realm/dominy_cmd_base.h"

namespace {

CommandPool* g_pool = nullptr;

}  // namespace

// ------------------------------------------------------------------ the pool

void CreateCommandPool() {
  if (g_pool != nullptr) return;
  void* memory = GetProgramHeap().heap.AllocAligned(static_cast<uint32_t>(sizeof(CommandPool)), 16);
  if (memory == nullptr) return;
  g_pool = new (memory) CommandPool();
  g_pool->listed[0] = nullptr;
  g_pool->count = 0;
}

void DestroyCommandPool() {
  if (g_pool == nullptr) return;
  GetProgramHeap().heap.Free(g_pool);
  // Cleared so that a later CreateCommandPool can allocate again.
  g_pool = nullptr;
}

CommandPool* GetCommandPool() { return g_pool; }

// ------------------------------------------------------------ taking a command

CDominyCmdBase* TakeNextCommand(CommandPool* pool) {
  if (pool == nullptr || pool->count <= 0) return nullptr;
  // Unlisted before Execute runs, so the list is already empty during that call: count 1 becomes 0
  // and entry 0 is taken.
  CDominyCmdBase* command = pool->listed[--pool->count];
  pool->listed[pool->count] = nullptr;
  command->Execute();
  return command;
}
