#pragma once
// The armies' position upkeep, the last call of the algorithm worker's
// group results (UpdateGroupResults, in the battle AI).
//
// Threads: runs on the algorithm worker between the scene's kick and wait.

// Each army on side 0 or 1 whose first flag 0x4 (no group on the field)
// is clear takes the position and heading of its current group's battle
// record (group 0 when its list position is at or past the count).
// Nothing without a battle data block.
void SyncArmyPositions();
