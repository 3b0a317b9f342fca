#pragma once
// The per-group results of the algorithm worker's step ("ThreadUpdateAlgo"),
// its last call after the tick and the route tables' step: each group is
// published to the sort worker (PublishGroupForSort).
//
// Not built, so not run: each group's contact (ResolveGroupContact: the
// abstract fights, the attacks on battle objects and the escorts' hand-over,
// with the loss bookkeeping) and its movement (ApplyGroupMovement), both per
// group after its publish.
//
// Threads: runs on the algorithm worker between the scene's kick and wait;
// the sort worker is idle then (the scene waits for it before the kick).

// Unless the tick is suspended (game-mode flags 0x180000 / 0x1000): every
// group 0..599 in order is published to the battle's sort work record
// (nothing without a work record). Then, also while suspended,
// SyncArmyPositions.
void UpdateGroupResults();
// The armies' position upkeep: each army on side 0 or 1 whose first flag
// 0x4 (no group on the field) is clear takes the position and heading of
// its current group's battle record (group 0 when its list position is at
// or past the count). Nothing without a battle data block.
void SyncArmyPositions();
