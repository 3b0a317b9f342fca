#pragma once
// The command factory: the command of a request (0..15) built in the
// command pool's zeroed slot and listed there, and the command of a
// definition row by its request and parameter.
//
// Threads: the thread that steps the realm turn.

#include <cstdint>

#include "game/realm/command_pool.h"

class CDominyCmdBase;

inline constexpr int32_t kTurnEndRequest = 12;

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
