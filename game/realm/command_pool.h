#pragma once
// The command pool: the one slot of 512 KiB in which every realm command
// is built, with its one-entry list of the command waiting to be taken.
// The factory that builds the commands there is CommandFactory
// (game/realm/commands/command_factory.h), beside the command classes.
//
// Sections: the pool, taking a command.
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

// ------------------------------------------------------------ taking a command
// The listed command unlisted and its Execute run; null when none is
// listed or without a pool.
CDominyCmdBase* TakeNextCommand(CommandPool* pool);
