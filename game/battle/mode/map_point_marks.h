#pragma once
// The battle map record's relocation requests raised from a point: a spot
// of the stage that stops being walkable (a gate, a wall, a collapse)
// marks its area or its cell, and the battle systems update then moves
// whatever stands there to open ground (ProcessRelocationRequests,
// game/battle/scene/unit_relocation.h).
//
// Threads: the thread that steps the scene.

#include <cstdint>

#include "engine/core/math/vector4.h"

// Game-mode flags (first word) under which nothing is marked or relocated:
// a battle being prepared or shown as a demo.
inline constexpr uint32_t kRelocationHoldFlags = 0x48000;

// Marks the battle map at `point` in the first free of the map record's
// ten request slots. With `area`, the route node (1..127) of the cell
// part the point lies in (read from above, TestGridCellAtPoint), except on
// a shared passage cell (kind 5) whose two node bytes name the same node;
// without it, the point's cell by its indices when the cell is open
// ground (kind 0). Nothing under the hold flags, for a point outside the
// stage, without a battle or without a free slot; true when a request was
// queued.
bool MarkMapPoint(const hxgl::S_VECTOR4& point, bool area);
