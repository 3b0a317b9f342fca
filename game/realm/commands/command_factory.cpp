/*
 * Builds realm commands in place inside the command pool and records them in its list. A
 * definition row supplies a request number and a parameter; the request is mapped to a kind, the
 * kind to a builder, and the builder constructs the class in the pool's slot. The slot is shared
 * by successive commands, so a new one may be built only once the turn has finished with the one
 * before.
 */
#include "game/realm/commands/command_factory.h"

#include <cstring>
#include <new>

#include "game/realm/command_definition.h"
#include "game/realm/commands/battle_commands.h"
#include "game/realm/commands/confession_commands.h"
#include "game/realm/commands/dominy_cmd_diplomacy.h"
#include "game/realm/commands/dominy_cmd_kokuhaku_response.h"
#include "game/realm/commands/shop_commands.h"
#include "game/realm/dominy_cmd_base.h"
#include "game/realm/realm_turn_commands.h"

namespace {

// Request n builds the command of kind kRequestKinds[n].
constexpr int32_t kRequestKinds[kLastCommandRequest + 1] = {4, 10, 1, 7, 9, 8, 6, 11, 12, 13, 14, 15, 3, 17, 16, 18};

// Placement new allocates nothing: the pool owns the memory, so the returned pointer must not be
// passed to delete. A class that outgrows the slot stops the build at the assertion.
template <typename T>
CDominyCmdBase* Build(void* slot) {
  static_assert(sizeof(T) <= kCommandSlotBytes && alignof(T) <= 16, "every command fits the pool's slot");
  return new (slot) T();
}

using CommandBuilder = CDominyCmdBase* (*)(void* slot);

// The builder of the kind's class; null for the kinds whose classes this
// library does not hold, which are refused until they exist.
CommandBuilder BuilderOf(int32_t kind) {
  switch (kind) {
    case kCommandKindTurnEnd: return &Build<CDominyCmdTurnEnd>;
    case kCommandKindBattle: return &Build<CDominyCmdBattle>;
    case kCommandKindEventToBattle: return &Build<CDominyCmdEventToBattle>;
    case kCommandKindMessage: return &Build<CDominyCmdMessage>;
    case kCommandKindTalkEvent: return &Build<CDominyCmdTalkEvent>;
    case kCommandKindTalkEventBrother: return &Build<CDominyCmdTalkEventBrother>;
    case kCommandKindKokuhaku: return &Build<CDominyCmdKokuhaku>;
    case kCommandKindKokuhakuResponse: return &Build<CDominyCmdKokuhakuResponse>;
    case kCommandKindBuildPlant: return &Build<CDominyCmdBuildPlant>;
    case kCommandKindPlant: return &Build<CDominyCmdPlant>;
    case kCommandKindImmigration: return &Build<CDominyCmdImmigration>;
    case kCommandKindAppointment: return &Build<CDominyCmdAppointment>;
    // The diplomacy kind is a template argument and must be known at compile time, hence one case
    // for each kind instead of a range test.
    case kCommandKindDiplomacyFirst: return &Build<CDominyCmdDiplomacyOfKind<kCommandKindDiplomacyFirst>>;
    case kCommandKindDiplomacyFirst + 1: return &Build<CDominyCmdDiplomacyOfKind<kCommandKindDiplomacyFirst + 1>>;
    case kCommandKindDiplomacyFirst + 2: return &Build<CDominyCmdDiplomacyOfKind<kCommandKindDiplomacyFirst + 2>>;
    case kCommandKindDiplomacyLast: return &Build<CDominyCmdDiplomacyOfKind<kCommandKindDiplomacyLast>>;
    default: return nullptr;
  }
}

}  // namespace

// The request is an index, not a kind: request 2 gives kind 1, the battle, and request 11 gives
// kind 15, the battle raised by an event.
int32_t GetRequestKind(int32_t request) {
  return request >= 0 && request <= kLastCommandRequest ? kRequestKinds[request] : -1;
}

CDominyCmdBase* CommandFactory(int32_t request, CommandPool* pool, int32_t parameter) {
  const int32_t kind = GetRequestKind(request);
  // count is used below as an index into listed, so both ends are checked before anything is
  // written.
  if (kind < 0 || pool == nullptr || pool->count >= kCommandPoolCapacity || pool->count < 0) return nullptr;
  // A refused kind leaves the slot alone: the command the turn still holds
  // there may not be dropped yet.
  const CommandBuilder build = BuilderOf(kind);
  if (build == nullptr) return nullptr;
  // Clearing must come before construction; afterwards it would wipe the constructed object, its
  // virtual table pointer included. No destructor is run here for whatever the slot held.
  std::memset(pool->slot, 0, sizeof(pool->slot));
  CDominyCmdBase* command = build(pool->slot);
  command->parameter = parameter;
  pool->listed[pool->count++] = command;
  return command;
}

CDominyCmdBase* CreateCommand(int32_t request, CommandPool* pool) { return CommandFactory(request, pool, 0); }

CDominyCmdBase* CreateCommandById(int32_t k) {
  const WorkRecord220* row = GetCommandDefinition(k);
  if (row == nullptr || GetCommandPool() == nullptr) return nullptr;
  const CommandDefinitionFields def = ReadCommandDefinition(row);
  CDominyCmdBase* command = CommandFactory(def.request, GetCommandPool(), def.commandParameter);
  // Set after the factory returns, because the factory clears the slot. A command made through
  // CreateCommand does not get its id here.
  if (command != nullptr) command->commandId = k;
  return command;
}
