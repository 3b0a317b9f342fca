#pragma once
// What the harnesses that emit attack rows share: the rows copied out of
// the input (a table must not point into it) and the checks of the actor
// manager's request list and pair lanes after an emission.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "game/actor/action/attack_emission.h"
#include "game/actor/core/actor_manager.h"
#include "game/actor/core/actor_pair_registry.h"
#include "game/actor/core/spawn_request.h"

namespace fuzz {

[[noreturn]] inline void FailAttack(const char* what) {
  std::fprintf(stderr, "fuzz: %s\n", what);
  std::abort();
}

// The whole 160-byte rows after a header of `headerBytes` into `bytes`,
// one pointer a row into `rows`; a trailing partial row is left out.
inline void CopyAttackRows(const uint8_t* data, size_t size, size_t headerBytes, std::vector<uint8_t>* bytes,
                           std::vector<const uint8_t*>* rows) {
  const size_t count = size > headerBytes ? (size - headerBytes) / kAttackRowBytes : 0;
  bytes->assign(data + headerBytes, data + headerBytes + count * kAttackRowBytes);
  rows->clear();
  for (size_t i = 0; i < count; ++i) rows->push_back(bytes->data() + i * kAttackRowBytes);
}

// At most 100 requests, each an attack object of a shot class with an id
// of the attack objects' range and none twice, none asking to be spawned
// without set-up; no pair lane past its 300.
inline void CheckAttackRequests(const ActorManager* manager) {
  if (manager->objectSpawnCount < 0 || manager->objectSpawnCount > kObjectSpawnQueueCapacity) {
    FailAttack("request count");
  }
  std::vector<bool> seen(kActorSlotCount, false);
  for (int32_t i = 0; i < manager->objectSpawnCount; ++i) {
    const ObjectSpawnRequest& request = manager->objectSpawnQueue[i];
    const int32_t id = request.base.actorIndex;
    if (id < kFirstAttackObjectId || id > kLastAttackObjectId || seen[id]) FailAttack("request object id");
    seen[id] = true;
    if (request.base.kind < 107 || request.base.kind > 119) FailAttack("request class");
    if (request.bytes[1] != 0) FailAttack("an emitted shot asked to be spawned without set-up");
  }
  for (uint32_t count : manager->pairs.createCounts) {
    if (count > static_cast<uint32_t>(kPairRequestsPerLane)) FailAttack("pair lane count");
  }
}

}  // namespace fuzz
