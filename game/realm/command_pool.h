#pragma once
// The command pool: the one slot of 512 KiB in which every realm command
// is built, with its one-entry list of the command waiting to be taken;
// and the factory that builds a command of a request there.
//
// Sections: the pool, the factory, taking a command.
//
// Life of a command: built (the slot zeroed first, the command listed),
// taken (unlisted, its Execute run), resolved and dropped by the turn; it
// stays in the slot, never destroyed, until the next creation. While one
// is listed no other can be built.
//
// Threads: the thread that steps the realm turn; the program heap's lock
// only while the pool is made or freed.

#include <cstdint>

class CDominyCmdBase;

inline constexpr uint32_t kCommandSlotBytes = 512 * 1024;
inline constexpr int32_t kCommandPoolCapacity = 1;
inline constexpr int32_t kTurnEndRequest = 12;

struct CommandPool {
  alignas(16) uint8_t slot[kCommandSlotBytes];
  CDominyCmdBase* listed[kCommandPoolCapacity];
  int32_t count;
};

// ------------------------------------------------------------------ the pool
// Made once on the program heap (nothing when it exists); null stays when
// the heap has no room, and then every creation fails.
void CreateCommandPool();
// Freed and forgotten; the command in the slot is not destroyed.
void DestroyCommandPool();
CommandPool* GetCommandPool();

// ---------------------------------------------------------------- the factory
// The command kind of a request 0..15; -1 for another request.
int32_t GetRequestKind(int32_t request);
// The command of `request` built in the zeroed slot with `parameter`,
// listed; null for a request above 15, a full or missing pool, or a kind
// without a command class here.
CDominyCmdBase* CommandFactory(int32_t request, CommandPool* pool, int32_t parameter);
// CommandFactory with parameter 0.
CDominyCmdBase* CreateCommand(int32_t request, CommandPool* pool);
// The command of definition row k (0..99) in the process's pool: its
// request and parameter, commandId k. Null for another k, without the pool
// or the table, or when the factory refuses.
CDominyCmdBase* CreateCommandById(int32_t k);

// ------------------------------------------------------------ taking a command
// The listed command unlisted and its Execute run; null when none is
// listed or without a pool.
CDominyCmdBase* TakeNextCommand(CommandPool* pool);
