#pragma once
// The unit binding: which of the groups' soldiers are shown as unit actors.
// Once a frame the scene takes over the sort worker's two result lists
// (CollectSortResults): unit results switch bound units' actors on and
// off, group results bind free units to the slots the worker asks for. A
// binding takes a free unit index from the unit queue, finds a spawn point
// near the group, binds the unit to the group slot, cuts its strength from
// the group's pool and spawns its actor (and mount). The players' own units
// are bound the same way when the battle begins (SpawnPlayerUnits).
//
// Sections: the collection, one group slot, the binding, the stats and
// mounts, the players.
//
// The result lists come from another thread's work: every index read from
// them is checked against its table before anything is written.
//
// Not built, so not run (their owners do not exist yet): the actors'
// activation, their animation stop and the display switch's own step (the
// switch here keeps the hidden bit of the unit's slot state); the unit
// checks before hiding (none holds); the AI refresh of a unit (refresh
// results change nothing); the formation offsets of the group slots and
// the special army leader's placement test; the colour's application and
// the armies' own colour words (armies below 100 colour their leader by
// number); the players' carried objects and their values from the player
// records; the mount rows of the groups' type class and of the mounted
// weapon classes; the land and level scaling and the side factor of the
// stats (scale 1, factor 1); the realm officer's and the edit mounts of a
// player; the players' view slots of a resumed battle. The players' horse
// armies (their master rows, deployment and task, with the free-group
// ring and the army tasks) are not here at all.

#include <cstdint>

#include "game/battle/mode/battle_data_block.h"
#include "game/battle/scene/battle_player_block.h"

struct SortGroupUnitWork;

// A group's slots, the leader's slot 0 included: one per entry of its pool.
inline constexpr int32_t kGroupSlots = kGroupPoolEntries;
// More units than this bound in one frame end the group results for that
// frame (the group begun is finished).
inline constexpr int32_t kUnitsBoundPerFrame = 30;
// The model rows that mark a player's own unit.
inline constexpr int32_t kPlayerUnitRows[kBattlePlayerCount] = {2308, 2309};
// The row whose first value is always full.
inline constexpr int32_t kFullStrengthRow = 2117;
inline constexpr float kUnitValueCap = 1000.0f;
// A row of this class byte spawns where it is asked to, untested.
inline constexpr int32_t kUnplacedRowClass = 28;
// The mount choice that names the realm officer's own mount.
inline constexpr int32_t kRealmOfficerMount = 45;

// ------------------------------------------------------------ the collection

// The sort worker's results of the last frame (the battle's work record
// when null). With game-mode flags A 0x180000 or B 0x1000 both lists are
// emptied and nothing else happens. Then the unit results in order (up to
// 150, until -1), then the group results (up to 600 pairs, until -1, and
// until more than 30 units were bound this frame); a slot that could not
// be bound without being refused ends the collection for the frame.
void CollectSortResults(SortGroupUnitWork* work);

// An entry (unit, group, slot) taken from the group's free entry list and
// appended to its member index; false, nothing changed, for a full or
// damaged pool.
bool AppendGroupPoolEntry(BattleGroupRecord* group, int32_t unit, int32_t groupIndex, int32_t slot);

// ------------------------------------------------------------ one group slot

// Binds a free unit to slot `slot` of group `group`; the unit index, or
// 150 with `refused` set (also when the group, its army or its officer row
// may not spawn, or no spawn point was found), or 150 with `refused`
// cleared when the unit budget is spent.
int32_t SpawnGroupSlotUnit(int32_t group, int32_t slot, bool* refused);
// Whether no further unit may be bound: one player, no free unit index;
// two players (game-mode flag 0x1), the free count equals half of the
// unit queue's capacity (the battle's unit count).
bool UnitBudgetReached();
// The point where slot `slot` of group `group` appears, searched from
// `from`: the row's own point for class 28; a random point 500..2,000
// units around it for the soldiers of a roaming group (its AI record holds
// 0x40002; not a player's group, a special or held army, nor rows of
// classes 2 and 7), one draw for the distance, then one for the angle;
// then the point itself, rings
// of 100, 200 and 300 units around it (8 points each, 45 degrees apart),
// then the cells of the group's route node nearest to it (400 at most).
// The first point that passes the placement test goes to `out` (its route
// node to `node` when given); false when none does.
bool FindUnitSpawnPoint(float out[4], const float from[4], int32_t group, int32_t slot, int32_t* node = nullptr);

// --------------------------------------------------------------- the binding

// Binds unit `unit` (0..149) to slot `slot` of group `group` at `position`
// on route node `node`: the master row, the leader's group and army
// position, both slot masks and the member list, the unit's record and
// marker bits, its strength (cut from the group's pool for soldier slots),
// its colour, its mount and its actor. Nothing for an index outside its
// table or a group without an army.
void BindUnitToGroupSlot(const float position[4], int32_t unit, int32_t group, int32_t slot, int32_t node);
// The master row of a group slot: slot 0 the group's own row, other slots
// the group type's officer row for the slot; -1 when there is none.
int32_t GetGroupSlotRow(int32_t group, int32_t slot);
// The player (0 or 1) whose own unit a row is; -1 for other rows.
int32_t PlayerOfRow(int32_t row);

// -------------------------------------------------------- stats and mounts

// The unit's three values of row `row` for group `group`: the strength
// value, then two combat values, each at most 1,000 (row 2117: the first
// and third 1,000).
void ComputeUnitStats(float values[3], int32_t row, int32_t group);
// The mount row (0..278) of a group slot's unit, or -1 for none.
int32_t GetUnitMountKind(int32_t group, int32_t slot);
// Player 0 or 1's mount row by its mount choice: 0..127 that row; the
// realm officer's own mount (45) and the edit mounts are not built (-1).
int32_t GetPlayerMountRow(int32_t player);

// A restored battle's unit `unit` (0..149) back from the resume record's
// entry: nothing for an entry that names no group (600 or more) or that
// cannot be read. Its record takes the saved side (its group's army's),
// group, slot, model row, items (0..82, else -1), marker bits (or-ed in),
// colour (0..2, else 255), maximum (at least 1.0), current and previous
// strength (the saved strength within the maximum; 0 below 1.0) and two
// values; its actor stands at the saved point and angle, set on the
// ground found under it with game-mode flag 0x4000 unless its cell is
// whole (kind 5). A player's own unit (model row 2308, 2309) becomes that
// player's unit and actor and takes its mount (actor 151, 153) at the
// player's saved mount place; another unit a free actor 150..299 for the
// mount GetUnitMountKind gives it. The simulation takes the unit and its
// mount over.
void RestoreSavedUnit(int32_t unit);

// --------------------------------------------------------------- the players

// The player's unit: a free unit index bound to slot 0 of the player's
// group at its spawn point; the index becomes the player's unit and actor.
// The unit index, or 150 when none could be bound. A player whose unit
// still leads its group (the begin step run again without a records reset)
// keeps that unit and its actor.
int32_t SpawnPlayerUnit(int32_t player);
// Unless the program quits or the battle is resumed (game-mode flag
// 0x20000, whose restore gives the units back): each player below the
// player count gets its unit.
void SpawnPlayerUnits(BattlePlayerBlock* players);
