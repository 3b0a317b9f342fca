#pragma once
// What the battle sound manager reads of a battle while its scene is set
// up: a copy of the sound managers' services in place, with the players'
// units, the positions of their actors, the voice information of their
// units and the units near them answered from the battle's player block,
// the unit records, the actors and the character table. Installed by the scene's enter and put back by its
// leave, like the battle's actor services.
//
// A player's own unit has the player's model row as its master row, and
// its voice is placed on the player's own actor, the one the listener
// follows. Any other unit answers while the unit binding holds it in a
// group slot: through the actor of its own index, with the master row the
// binding gave it.
//
// In a game this answers little yet: the players' units and actors are
// written by the binding at the battle's begin, and the other units by the
// binding of the group sort results, but nothing deploys the armies' groups
// or runs the sort worker yet, so most battles bind no unit.

#include <cstdint>

struct BattleUnitVoiceInfo;

// The battle's set installed over the one in place (which is remembered).
// Nothing while an installation has not been restored.
void InstallBattleSoundServices();
// The remembered set back, when the battle's set is still the one in
// place; a set installed after it stays. Nothing without an installation.
void RestoreBattleSoundServices();

// The answers, for tests of the scene's own: player 0 or 1's unit (-1 when
// the player takes no part or has none); the position of the player's
// actor (false without one or a null `out`); the voice information of a
// player's unit (its actor the player's own) or of a unit bound to a group
// slot (its actor the unit's own, its row the unit's master row), the unit
// record's fourth word read only while the record names a unit (false for
// any other unit).
int32_t GetBattlePlayerUnit(int32_t player);
bool GetBattlePlayerActorPosition(int32_t player, float out[4]);
bool GetBattleUnitVoiceInfo(int32_t unit, BattleUnitVoiceInfo* out);

// The units of side 0 or 1 on the field whose actors stand within 10
// coarse cells (WorldToCoarseCell of battle_geometry.h) of the cell along
// both axes (bounds included). A unit is on
// the field while its record names it, it is not defeated and it has an
// actor: a player's unit the player's own actor, any other the actor of its
// own index while the binding holds it in a group slot. 0 for another side.
int32_t CountUnitsNearCell(int32_t cellX, int32_t cellZ, int32_t side);
// Both sides' units counted around the cell of player 0 or 1's actor; 0
// without one.
int32_t CountUnitsNearPlayer(int32_t player);
