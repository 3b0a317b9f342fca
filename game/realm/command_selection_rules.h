#pragma once
// Which commands the player may choose: a definition's availability (its
// position mask and its event condition), the condition tests that the
// availability and the definition's three requirements name, and the
// commands the traits of the player's side unlock.
//
// Sections: conditions, commands.
//
// A condition kind that names no test holds (command kinds outside 0..14,
// event kinds outside 0..13). Without a player officer (or its influence,
// where a test reads it) a test does not hold.
//
// Threads: the thread that steps the realm.

#include <cstdint>

// ---------------------------------------------------------------- conditions
bool CheckCommandCondition(int32_t kind);
bool CheckEventCondition(int32_t kind);

// ------------------------------------------------------------------ commands
// Definition k exists, the player officer's position (0..9) is in its
// position mask and its availability condition holds, and, once the weapon
// index exists, its bit is on in the index's command set.
bool IsCommandAvailable(int32_t k);
// Whether the traits (personal values) of the player's side open command
// k: rows with byte 24 clear are open to all, and so is every row while
// bit 1 of the realm calendar's flag word is set; otherwise one of the
// three command bytes of a listed trait's way-of-life row (traits outside
// 0..99 skipped) must name k. False for another k.
bool IsCommandUnlocked(int32_t k, const int32_t* traits, int32_t count);
// IsCommandUnlocked with the player's side: the player officer alone when
// it serves no influence, else the officers in play of its influence.
bool IsCommandUnlockedForPlayer(int32_t k);
