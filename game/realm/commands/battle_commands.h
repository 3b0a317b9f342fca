#pragma once
// The battle commands: CDominyCmdBattle turns a battle decision of the
// realm turn (definition rows 44..54) into a filled battle set-up
// (battle_command_setups.h) and ends; after the capital attack that leaves
// two influences on the map, one of them the player's, it arms the
// follow-up event in which the player's influence hears of it.
// CDominyCmdEventToBattle is the same command raised by a strategy event,
// whose result the event shows itself.
//
// Both are resolved by their definition row afterwards (ResolveCommand).
//
// Threads: the thread that steps the realm turn.

#include <cstdint>

#include "game/realm/dominy_cmd_base.h"

inline constexpr int32_t kCommandKindBattle = 1;
inline constexpr int32_t kCommandKindEventToBattle = 15;
inline constexpr int32_t kCapitalFallEvent = 394;

// An id without a set-up (47, 52, outside 44..54) ends the command
// cancelled with the set-up untouched; otherwise the set-up runs and the
// command ends. Unless unlock record 13 is set or a battle request waits,
// the capital attack (48) then arms event 394 when exactly two influences
// hold lands, the player's among them, and the battle's land is the
// capital of its holder's influence.
class CDominyCmdBattle : public CDominyCmdBase {
 public:
  CDominyCmdBattle() : CDominyCmdBase(kCommandKindBattle) {}
  void Execute() override;

 protected:
  explicit CDominyCmdBattle(int32_t kind_) : CDominyCmdBase(kind_) {}
};

// The result is marked shown before the battle command runs.
class CDominyCmdEventToBattle : public CDominyCmdBattle {
 public:
  CDominyCmdEventToBattle() : CDominyCmdBattle(kCommandKindEventToBattle) {}
  void Execute() override;
};

// Whether the capital attack at `land` ends the realm's last rivalry:
// exactly two influences hold lands, the player's one of them, and the
// land is its holder's influence's capital.
bool IsLastCapitalAttack(int32_t land);
// Event 394 with the player's influence's officers in play (shuffled, then
// by position, lowest first): for a ruler (position 1) the influence's
// position-2 officer (else the first other officer outside positions 3
// and 4 who follows the player), the first other position-4 officer and
// the player as value; for a lord (4) the first other officer outside
// positions 0, 1 and 3, the player and the ruler; for anyone else the
// player, the first other position-4 officer and the ruler.
void ArmCapitalFallEvent(CDominyCmdBase* command);
