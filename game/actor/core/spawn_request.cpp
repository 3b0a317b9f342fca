/*
 * Fills the two spawn requests with their empty values in place; the object form first runs the
 * base initialiser with kind and actor index -1, then sets the words that follow.
 */
#include "game/actor/core/spawn_request.h"

#include <cstring>

void InitActorRequestRecord(SpawnRequest* request, int32_t kind, int32_t actorIndex) {
  static constexpr int32_t kParameters[8] = {-1, -1, -1, 0, 0, -1, -1, -1};
  request->position[0] = 0.0f;
  request->position[1] = 0.0f;
  request->position[2] = 0.0f;
  request->position[3] = 1.0f;
  for (uint32_t& word : request->orientation) word = 0;
  request->kind = kind;
  request->actorIndex = actorIndex;
  memcpy(request->parameter, kParameters, sizeof kParameters);
  request->flags = 0;
}

void InitObjectSpawnRequest(ObjectSpawnRequest* request) {
  InitActorRequestRecord(&request->base, -1, -1);
  request->itemValue = -1;
  request->actionPair[0] = 0;
  request->actionPair[1] = 0;
  request->sourceHandle = 0xFFFFFFFFu;
  request->statusValueB = -1;
  request->statusValueC = -1;
  request->ownerHandle = 0xFFFFFFFFu;
  const float one = 1.0f;
  request->statusBlock[0] = 0;
  request->statusBlock[1] = 0;
  request->statusBlock[2] = 0;
  // The word array is unsigned, so the float's bits are copied in: 1.0f is stored as 0x3F800000,
  // where a plain assignment would convert it to the integer 1.
  memcpy(&request->statusBlock[3], &one, sizeof one);
  request->objectRecord = -1;
  request->weaponRecord = -1;
  request->itemFloat = 6.2831855f;
  request->actionFloat = 0.0f;
  request->itemValueB = -1;
  request->statusValueD = 0;
  request->actionShortA = -1;
  request->spare = -1;
  memset(request->bytes, 0, sizeof request->bytes);
  request->newHandleOut = nullptr;
}
