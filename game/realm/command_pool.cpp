#include "game/realm/command_pool.h"

// Sections: the pool, the factory, taking a command.

#include <cstring>
#include <new>

#include "engine/core/memory/program_heap.h"
#include "game/realm/command_definition.h"
#include "game/realm/realm_turn_commands.h"

namespace {

CommandPool* g_pool = nullptr;

// Request n builds the command of kind kRequestKinds[n].
constexpr int32_t kRequestKinds[kLastCommandRequest + 1] = {4, 10, 1, 7, 9, 8, 6, 11, 12, 13, 14, 15, 3, 17, 16, 18};

template <typename T>
CDominyCmdBase* Build(void* slot) {
  static_assert(sizeof(T) <= kCommandSlotBytes && alignof(T) <= 16, "every command fits the pool's slot");
  return new (slot) T();
}

// The classes this library holds; the other kinds are refused until their
// classes exist.
CDominyCmdBase* BuildKind(int32_t kind, void* slot) {
  switch (kind) {
    case kCommandKindTurnEnd: return Build<CDominyCmdTurnEnd>(slot);
    case kCommandKindMessage: return Build<CDominyCmdMessage>(slot);
    default: return nullptr;
  }
}

bool HasCommandClass(int32_t kind) { return kind == kCommandKindTurnEnd || kind == kCommandKindMessage; }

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
  g_pool = nullptr;
}

CommandPool* GetCommandPool() { return g_pool; }

// ---------------------------------------------------------------- the factory

int32_t GetRequestKind(int32_t request) {
  return request >= 0 && request <= kLastCommandRequest ? kRequestKinds[request] : -1;
}

CDominyCmdBase* CommandFactory(int32_t request, CommandPool* pool, int32_t parameter) {
  const int32_t kind = GetRequestKind(request);
  if (kind < 0 || pool == nullptr || pool->count >= kCommandPoolCapacity || pool->count < 0) return nullptr;
  // A refused kind leaves the slot alone: the command the turn still holds
  // there may not be dropped yet.
  if (!HasCommandClass(kind)) return nullptr;
  std::memset(pool->slot, 0, sizeof(pool->slot));
  CDominyCmdBase* command = BuildKind(kind, pool->slot);
  if (command == nullptr) return nullptr;
  command->parameter = parameter;
  pool->listed[pool->count++] = command;
  return command;
}

CDominyCmdBase* CreateCommand(int32_t request, CommandPool* pool) { return CommandFactory(request, pool, 0); }

CDominyCmdBase* CreateCommandById(int32_t k) {
  const WorkRecord220* row = GetCommandDefinition(k);
  if (row == nullptr || g_pool == nullptr) return nullptr;
  const CommandDefinitionFields def = ReadCommandDefinition(row);
  CDominyCmdBase* command = CommandFactory(def.request, g_pool, def.parameter);
  if (command != nullptr) command->commandId = k;
  return command;
}

// ------------------------------------------------------------ taking a command

CDominyCmdBase* TakeNextCommand(CommandPool* pool) {
  if (pool == nullptr || pool->count <= 0) return nullptr;
  CDominyCmdBase* command = pool->listed[--pool->count];
  pool->listed[pool->count] = nullptr;
  command->Execute();
  return command;
}
