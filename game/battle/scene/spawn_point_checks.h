#pragma once
#include <cstdint>

#include "engine/core/math/vector4.h"

// Keeping spawns away from the players: a spawn point too near the
// nearest player is pushed out to just beyond the keep-away radius.

// Whether the point may take a spawn, possibly moved: the keep-away radius
// is 500 with `near`, else 1,500. A point farther than the radius from the
// nearest player's unit actor (horizontally) stays; a nearer one moves to
// radius + a draw of 0..200 from that player, in the player's direction to
// the point, at the player's height. With two players the moved point must
// still be nearest to the same player, else false (point unchanged).
// Without a player actor the point stays and is accepted. A point whose x
// or z is not a finite number is refused, unchanged and without a draw.
bool PickPositionNearPlayer(float point[4], bool near);
// The same rule over given player positions (null entries are players
// without an actor); `twoPlayers` asks for the nearest-player check of the
// moved point. PickPositionNearPlayer runs it on the players' unit actors.
bool KeepSpawnAwayFromPlayers(float point[4], bool near, const hxgl::S_VECTOR4* const* players, int32_t count,
                              bool twoPlayers);

// ---- routines that only forward

// FindUnitSpawnPoint for group `group`'s slot 0 (its leader's place);
// false for a group of 600 or more.
bool FindGroupSpawnPoint(int32_t group, float out[4], const float from[4]);
// AssignPlayerOfficer on the battle data block and the current player block.
void AssignPlayerOfficerInBattle(int32_t player, int32_t officer);
// AllocBattleData, then SetupBattleData on the battle data block (the one
// just made, or the one that existed already); nothing without a block.
void AllocAndSetupBattleData();
