#pragma once
// The small operations on the battle's player records that the battle
// simulation, the actors, the stage, the sound and the info menu share:
// queries on a player's unit, army, side and place; the unit flag, status
// byte, marked unit and event throttle; the follow orders' ends; the
// player's calls and mount; and the status bits the actors' status modules
// read of any unit.
//
// Sections: the operations of other owners, queries, changes, follows,
// calls and the mount, unit status bits.
//
// Threads: the thread that steps the battle frame writes the records; the
// read-only queries are also read on the AI thread.

#include <cstdint>

#include "game/battle/scene/battle_player_block.h"

// -------------------------------------------------- the operations of others

// What the player records reach of other owners. A null member is a part
// not built: its message or call is not made, its test never holds, its
// value reads as given below.
struct PlayerRecordOps {
  // The follow army's withdraw message, and its success message.
  void (*postArmyWithdrawMessage)(int32_t army) = nullptr;
  void (*postFollowSuccessMessage)(int32_t army) = nullptr;
  // The player's own officer call, and the call of a side's leader.
  void (*tryOfficerCall)(int32_t player) = nullptr;
  void (*trySideCall)(int32_t side) = nullptr;
  // Battle object `entry`: its kind word and position (false: no such
  // object), and its removal.
  bool (*battleObject)(int32_t entry, int32_t* kind, float position[4]) = nullptr;
  void (*removeBattleObject)(int32_t entry) = nullptr;
  // The game data's status value of player 0 or 1 (none: the byte keeps
  // its value).
  bool (*playerStatusValue)(int32_t player, uint8_t* out) = nullptr;
  // The officer voice table's text id for `id` and officer 0..99 (none:
  // `id` stays).
  int32_t (*officerVoiceId)(int32_t id, int32_t officer) = nullptr;
  // The mount kind of officer `officer` (0..2102): the mount type row its
  // called mount is made of (outside 0..279 reads 0). None: no mount is
  // called.
  int32_t (*officerMountKind)(int32_t officer) = nullptr;
  // Spawns the mount actor of type `kind` (0..279) in actor slot `actor`
  // (150..299) at `position` facing `heading` (radians); false when none
  // was made. None: no mount is called. The running battle's reads the
  // event services' spawnMountActor.
  bool (*spawnMountActor)(int32_t actor, int32_t kind, float heading, const float position[4]) = nullptr;
};

// The operations joined so far, for the running battle: the withdraw
// message goes to the battle's event system.
const PlayerRecordOps& GetPlayerRecordOps();

// ------------------------------------------------------------------ queries

// The item-kind slot of a unit of the players' horse armies (unit flag bit
// 2; army 140 reads player 0's record, 141 player 1's) named by the unit's
// group slot 0..3; -1 for any other unit or slot, or without that player.
int32_t GetUnitLinkedValue(const BattlePlayerBlock* players, int32_t unit);
// Whether player p's side fights the player's shown side (its hostile
// mask holds it). False for a player not taking part.
bool IsShownSideHostile(const BattlePlayerBlock* players, int32_t p);
// Bit `bit` of the relation mask of player p's side (0 or 1; any other
// side holds no bit). False without the block, for p outside 0..1 or a
// bit outside 0..31.
bool TestSideFlagBit(const BattlePlayerBlock* players, int32_t p, int32_t bit);
// Whether player p's army stands in a base's area: the cell under the army
// names the route node of the army's current group (1..127) as its second
// node (bytes 10 and 11 then hold the part's two bases) or its first
// (bytes 8 and 9); true when either base is below 20. False while
// game-mode flags 0x1000 (first word) or 0x102 (second word) are set, for
// a player not taking part, or for `which` other than 0.
bool IsPlayerArmyInBaseArea(const BattlePlayerBlock* players, int32_t p, int32_t which);
// The route node under player p's unit's actor; 0 under the same flags,
// for a player not taking part, or without a unit.
int32_t GetPlayerRouteNode(const BattlePlayerBlock* players, int32_t p);
// Whether player p's unit stands in or beside a closed gate (the stage asks
// it about closed passages): 2 when its own cell names a node whose gate
// is closed (IsGridCellRegionBlocked with node 128, so either part counts;
// an index off the grid reads 0), 1 when one of the eight cells around it (z offsets -1, 0, +1, each x
// offsets -1, 0, +1, those off the grid skipped) names such a node other
// than the unit's own route node (0 on stages 110..139, else the node under
// its actor), else 0. Also 0 while game-mode flags 0x1000 (first word) or
// 0x102 (second word) are set, for a player not taking part, or when the
// player's unit is 150 or more, its group 600 or more or its side 2 or
// more.
int32_t TestPlayerUnitCellBlocked(const BattlePlayerBlock* players, int32_t p);
// Player 0's text id: 2308 for officers 0..1699, 1700 and 1702..2007 (the
// officer voice table's own value for officers 0..99), else 0; player 1's
// 2309; 0 for another index.
inline constexpr int32_t kPlayerTextIdFirst = 2308;
inline constexpr int32_t kPlayerTextIdSecond = 2309;
int32_t GetPlayerOfficerTextId(const BattlePlayerBlock* players, int32_t p, const PlayerRecordOps& ops);

// ------------------------------------------------------------------ changes

// Records `value` as player p's last event at the current battle second;
// true when it differs from the last one or 30 seconds or more passed
// since it. False for a player not taking part.
inline constexpr uint32_t kPlayerEventRepeatSeconds = 30;
bool ShouldRepeatPlayerEvent(BattlePlayerBlock* players, int32_t p, int32_t value);
// Bit 0 of the flag word of the player whose unit is `unit` (player 1 not
// while game-mode flag 0x800000 is set).
void SetPlayerUnitFlag(BattlePlayerBlock* players, int32_t unit, bool on);
// Player p's (0 or 1, taking part) second status byte from the game data.
void RefreshPlayerStatusByte(BattlePlayerBlock* players, int32_t p, const PlayerRecordOps& ops);
// The marked unit (150 none) let go when the player's side does not fight
// its side or while game-mode flag 0x4 is set.
void DropMarkedUnit(BattlePlayerRecord* player);

// ------------------------------------------------------------------ follows

// The follows are the players' orders (the order kind the follow state):
// state 0 follows a target army, 3 a battle object (the order word).
//
// The follow cleared: kind -1, armies 250, the order's flag word 0, base
// 20, entry -1 (the end tick and the value word stay).
void ResetPlayerFollow(BattlePlayerRecord* player);
//
// The follow ends, the player's army link with it: the success message
// (the follow army's event) and a success counted on the battle (at most
// 9999), or, failed, the withdraw message of the follow army; then the
// order cleared (ResetPlayerFollow).
void ReleasePlayerArmy(BattlePlayerBlock* players, int32_t player, bool success, const PlayerRecordOps& ops);
// Every player following `army` (state 0 on that target army): player `n`
// and players within 500 of the army end the follow successfully; the
// others get the withdraw message and a reset follow.
inline constexpr float kFollowReachDistance = 500.0f;
void ReleasePlayerFollowers(BattlePlayerBlock* players, int32_t army, int32_t n, const PlayerRecordOps& ops);
// Every follow (state 0..3) of an army that left the field (first flag
// bits 0..2) is withdrawn and reset.
void ResetDefeatedPlayerTargets(BattlePlayerBlock* players, const PlayerRecordOps& ops);
// Every state-3 follow of battle object `entry` ends (successfully, or for
// an object of kind -1 when the player's army is within 500 of it), then
// the object is removed.
void ResolvePointForPlayers(BattlePlayerBlock* players, int32_t entry, const PlayerRecordOps& ops);
// The army AI record of an army on the field (second flag bit 8, first flag
// bits 0 and 2 clear) that is neither player's army gets flags 0x80 and
// 0x100000.
inline constexpr uint32_t kArmyAiForeignMarks = 0x80u | 0x100000u;
void MarkForeignArmyAi(const BattlePlayerBlock* players, int32_t army);

// ------------------------------------------------------- calls and the mount

// The player's milestone call: its own officer's while its shown side is
// its side, else the shown side's.
void TryPlayerCall(const BattlePlayerBlock* players, int32_t p, const PlayerRecordOps& ops);
// Mount record flag bit 14, cleared when a player calls the mount (bit 8,
// the request of state 2, is set then).
inline constexpr uint32_t kMountSummonCleared = 0x4000u;
// The player's flag-word bit that locks its mount (the event script sets
// it).
inline constexpr uint16_t kPlayerMountLocked = 0x2;
// Player p calls its mount: false for a player not taking part, under the
// mount lock or without a unit. A player with a mount record makes
// its unit the owner when the record may take one (flag bit 15; else
// false) and asks it for state 2. A player without one gets a new mount
// in actor slot 150 (player 0) or 152 (player 1), of its officer's mount
// kind, standing at the first free point 1000 away from the unit's actor
// (north, east, south, then west; a point whose node is in state 5 is
// passed over) facing the unit, else at the unit facing as it faces, on
// the ground; its mount record is set up for the unit (the kind as its
// type when the kind's animal row has flag bit 0, else 0), owned by the
// unit and asked for state 2, and the player's mount names it. False when
// the kind or the spawn is not there or refuses.
inline constexpr float kMountCallDistance = 1000.0f;
bool SummonPlayerMount(BattlePlayerBlock* players, int32_t p, const PlayerRecordOps& ops);

// --------------------------------------------------------- unit status bits

// The battle-state bits the actors' status modules read of unit `unit` (0
// for a unit outside 0..149): bits 0-1 the army AI flags 9-10, bit 3 and 4
// the army's second flags 16 and 11, bit 8 the unit's behaviour kind 12;
// for a leader (unit flag bit 4) also bit 2 (its group's flag bit 3), bit
// 7, 6 or 5 (the army's first flag 12, else 11, else 10) and bits 10..34
// for each of the army's 25 stratagem timers still running, bit 29 also
// while the base under the unit (of the unit's side) has its timed effect.
uint64_t GetUnitStatusBits(int32_t unit);
