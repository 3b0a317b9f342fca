#pragma once
// Which commands the player may choose: a definition's availability (its
// position mask and its event condition) and the condition tests that the
// availability and the definition's three requirements name.
//
// Sections: conditions, commands.
//
// A condition kind that names no test holds (command kinds outside 0..14,
// event kinds outside 0..13). Kinds whose test is not built here yet
// (command kinds 1, 3, 4 and 13; event kinds 2, 3, 4, 8, 9 and 10) do not
// hold, so a command that needs one is not offered.
//
// Threads: the thread that steps the realm.

#include <cstdint>

// ---------------------------------------------------------------- conditions
bool CheckCommandCondition(int32_t kind);
bool CheckEventCondition(int32_t kind);

// ------------------------------------------------------------------ commands
// Definition k exists, the player officer's position (0..9) is in its
// position mask and its availability condition holds.
bool IsCommandAvailable(int32_t k);
