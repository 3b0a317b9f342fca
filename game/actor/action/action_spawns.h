#pragma once
// The actors a motion event brings: thrown or attached objects (event kinds
// 5, 8, 9) and summoned creatures with their carriers (23, 24, 33). Each
// spawn takes an index from its kind's ring, waits in the manager's spawn
// queue for the next frame and is linked to the actor that caused it in
// that actor's link group. Safe from the parallel action pass: the rings,
// the queue and the link table are taken under the manager's lock.

#include <cstdint>

class CActDataBase;

// `event` is the 12-byte head of a motion event record (kind at byte 2,
// a, b, c, d at bytes 6, 7, 9, 11). Other event kinds spawn nothing. An
// empty ring or a full queue spawns nothing and keeps no index.
void SpawnEventObjects(CActDataBase* actor, const uint8_t* event);
void SpawnEventSummons(CActDataBase* actor, const uint8_t* event);
