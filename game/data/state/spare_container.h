#pragma once
// SpareContainer: the container record that the game state keeps among its
// tables. It is created empty and stays so until a loader attaches a
// container file to it; freeing it first releases whatever it holds.

#include "game/data/archive/linkdata_container.h"
#include "game/data/state/game_state_table.h"

// The global record: null until AllocateSpareContainer (nothing when it
// exists; false when the program heap has no room). The game state's reset
// leaves it as it is.
LinkDataContainer* GetSpareContainer();
bool AllocateSpareContainer();
// Releases the container's buffer, then frees the record and clears the
// pointer; nothing when absent.
void ReleaseSpareContainer();
// The root's entry for this table (no reset, no saved state).
extern const GameStateTableOps kSpareContainerOps;
