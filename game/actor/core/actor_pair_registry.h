#pragma once
// ActorPairRegistry (also known as ActorPairManager): the pool of pair objects, the list
// of all pairs and the four level lists, and the per-lane queues of pair
// creation and removal requests that actor jobs post without a lock (a job
// writes only its own lane).

#include <cstddef>
#include <cstdint>

#include "game/actor/core/actor_pool.h"

class CActPairBase;
class CActDataBase;

inline constexpr int32_t kPairCapacity = 450;
inline constexpr int32_t kPairLevelCount = 4;
inline constexpr int32_t kPairLaneCount = 5;
inline constexpr int32_t kPairRequestsPerLane = 300;

// A pair-creation request; the drain resets it to the values in comments.
struct PairCreateRequest {
  uintptr_t attachData;        // 0
  uintptr_t sourceData;        // 0
  const void* definitionTable; // null
  uint32_t ownerHandle;        // -1
  uint32_t partnerHandle;      // -1
  uint16_t definitionId;       // 0
  uint16_t subDefinitionId;    // 0
  int16_t partnerIndex;        // -1
  int16_t spawnIndex;          // -1
  int16_t linkValue;           // -1
  int16_t distance;            // 0
  int8_t attachValue;          // -1
  int8_t kind;                 // -1
  int8_t spawnKind;            // -1
  uint8_t parameter;           // 255
  // Kind 9 only: the trace's delay and span in frames.
  uint8_t traceA;              // 0
  uint8_t traceB;              // 0
  uint16_t spare;              // 0
};

// A pair-removal request (PairReleaseRequest): an actor index and a pair
// kind, 255 meaning every kind.
struct PairRemovalRequest {
  int16_t actorIndex;  // -1
  uint8_t kind;        // 255
  uint8_t spare;
};
static_assert(sizeof(PairRemovalRequest) == 4);

struct ActorPairRegistry {
  ActorPool pairPool;
  CActPairBase* allPairs[kPairCapacity + 1];
  CActPairBase* levelLists[kPairLevelCount][kPairCapacity + 1];
  uint32_t largestPairSize;
  PairCreateRequest createRequests[kPairLaneCount][kPairRequestsPerLane];
  uint32_t createCounts[kPairLaneCount];
  PairRemovalRequest removalRequests[kPairLaneCount][kPairRequestsPerLane];
  uint32_t removalCounts[kPairLaneCount];
  uint8_t flag;
};

void ResetPairCreateRequest(PairCreateRequest* request);
// Every queued request of the five lanes to its reset form, counts 0.
void ClearPairRequests(ActorPairRegistry* registry);
// Takes a pair out of play: its Release, out of the all-pairs list and its
// level list (both close up), fields cleared (actors null, kind and level
// -1, state 0), destroyed in place when its kind is 0..17, block back to
// the head of the pool's free list.
void DissolvePair(ActorPairRegistry* registry, CActPairBase* pair);
// Releases every pair (its Release, out of the lists, fields cleared,
// destroyed in place when its kind is 0..17, block back to the pool), then
// ClearPairRequests.
void ClearAllPairs(ActorPairRegistry* registry);
// Enters a pair built in a pool block in the all-pairs list and its level
// list (a level outside 0..3 enters only the all-pairs list). False, with
// nothing entered, when the all-pairs list is full.
bool RegisterPair(ActorPairRegistry* registry, CActPairBase* pair);
// Appends a removal request to the lane (0..4); dropped when the lane holds
// 300 or the lane is out of range.
void AppendPairRemovalRequest(ActorPairRegistry* registry, int32_t lane, int16_t actorIndex,
                              uint8_t kind);
// The reset of the scene release: requests, lists, pool buffer, flag.
void ResetPairRegistry(ActorPairRegistry* registry);
