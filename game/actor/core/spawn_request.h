#pragma once
// The two spawn request records: what a caller posts during a frame for the
// manager to spawn at the start of the next one. Both are word images whose
// word numbers the callers and the kinds' spawn words share, so their
// layouts are asserted; the object request carries one pointer after its
// words.

#include <cstddef>
#include <cstdint>

struct SpawnRequest {
  float position[4];      // 0, 0, 0, 1
  uint32_t orientation[4];  // 0; word 1 is the facing angle's bits
  int32_t kind;           // -1
  int32_t actorIndex;     // -1
  int32_t parameter[8];   // -1, -1, -1, 0, 0, -1, -1, -1
  uint32_t flags;         // 0
};
static_assert(sizeof(SpawnRequest) == 19 * 4);
static_assert(offsetof(SpawnRequest, kind) == 8 * 4);
static_assert(offsetof(SpawnRequest, flags) == 18 * 4);

struct ObjectSpawnRequest {
  SpawnRequest base;
  int32_t itemValue;          // 19: -1
  int32_t actionPair[2];      // 20, 21: 0, 0
  int32_t actionValueA;       // 22: kept
  // 23: the handle of the actor the object belongs to (its attacker), -1
  // for none. A handle has no zero "none" (0 names actor 0), so the empty
  // form holds -1 here.
  uint32_t sourceHandle;
  int32_t statusValueB;       // 24: -1
  int32_t statusValueC;       // 25: -1
  int32_t actionValueB;       // 26: kept
  uint32_t ownerHandle;       // 27: -1
  uint32_t statusBlock[4];    // 28-31: 0, 0, 0, 1.0f
  int32_t objectRecord;       // 32: -1
  int32_t weaponRecord;       // 33: -1
  float itemFloat;            // 34: 2 pi
  float actionFloat;          // 35: 0
  int32_t itemValueB;         // 36: -1
  int32_t statusValueD;       // 37: 0
  int16_t actionShortA;       // 38: -1 with the spare
  int16_t spare;
  uint8_t bytes[4];           // 39: 0; byte 1 nonzero: spawn only
  // Where the spawn writes the new actor's handle (null: nowhere). A queued
  // request is spawned at the start of the next frame, so the word must
  // live until then; a refused spawn leaves it as it was.
  uint32_t* newHandleOut;
};
static_assert(offsetof(ObjectSpawnRequest, ownerHandle) == 27 * 4);
static_assert(offsetof(ObjectSpawnRequest, bytes) == 39 * 4);
static_assert(offsetof(ObjectSpawnRequest, newHandleOut) == 40 * 4);

// The empty request, with the given kind and actor index.
void InitActorRequestRecord(SpawnRequest* request, int32_t kind, int32_t actorIndex);
// The empty object request; words 22 and 26 keep what they held, and no
// handle is written back.
void InitObjectSpawnRequest(ObjectSpawnRequest* request);
