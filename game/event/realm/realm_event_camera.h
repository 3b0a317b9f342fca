#pragma once
// The camera moves of a realm event scene: a step's camera entry resolves
// its two cameras (start and end, each an eye and a target) from a camera
// point record and the cast members it is anchored to, then starts the
// talk-event camera move on view-module slot 0 at once or after its delay.
//
// Threads: the thread that steps the scene frame.

#include <cstdint>

struct RealmEventRecord;

// Camera entries from this index on name a group: the entry is picked
// among the entries of group (index - 300).
inline constexpr int32_t kEventCameraGroupBase = 300;
inline constexpr int32_t kEventCameraGroupPicks = 5;

// Starts (or, with a delay, keeps pending) camera entry `index` of the
// record.
void StartEventCamera(RealmEventRecord* record, int32_t index);
// Counts a pending camera move down by `ticks`; true when it started now.
bool CountDownEventCamera(RealmEventRecord* record, float ticks);
// Starts a pending camera move at once; true when there was one.
bool FlushEventCamera(RealmEventRecord* record);
// The entry index a group pick chooses among `count` candidates given the
// random value `random`: the first of one or two, else random mod
// (count - 1), so the last candidate of three or more is never taken.
int32_t PickEventCameraCandidate(int32_t count, uint32_t random);
