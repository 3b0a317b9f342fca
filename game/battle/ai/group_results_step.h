#pragma once
// The per-group results of the algorithm worker's step ("ThreadUpdateAlgo"),
// its last call after the tick and the route tables' step: for each group
// in index order, its publish to the sort worker, its contact
// (ResolveGroupContact) and its movement (ApplyGroupMovement); then the
// armies' positions.
//
// Threads: runs on the algorithm worker between the scene's kick and wait;
// the sort worker is idle then (the scene waits for it before the kick) and
// the main thread's simulation phase has ended. What it writes: the group,
// army and side records of the battle data block, the group and army AI
// records, the escort records, the sort work record's group entries and the
// shared generator's state.

#include <cstdint>

// Unless the tick is suspended (game-mode flags 0x180000 / 0x1000): every
// group 0..599 in order is published to the battle's sort work record
// (nothing without a work record), then its contact is resolved and its
// movement applied. Then, also while suspended, SyncArmyPositions.
void UpdateGroupResults(int32_t ticksPerFrame);
// The same with the frame timer's ticks per frame.
void UpdateGroupResults();
