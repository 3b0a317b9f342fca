#include "game/battle/behaviour/side_dispatch.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "engine/core/shared_random.h"
#include "game/battle/mode/battle_data_block.h"
#include "game/battle/mode/battle_grid_queries.h"
#include "game/battle/mode/game_mode_state.h"
#include "game/battle/sim/battle_sim_block.h"

namespace {

// A coordinate this close to 0 counts as unset.
constexpr float kDispatchZeroTolerance = 1.1920929e-5f;

bool IsNearZero(float value) { return value >= -kDispatchZeroTolerance && value <= kDispatchZeroTolerance; }
// A request's own point counts when neither of its x and z is unset.
bool HasOwnPoint(const SideRequestEntry& request) {
  return !IsNearZero(request.point.x) && !IsNearZero(request.point.z);
}

hxgl::S_VECTOR4 PointOf(const float position[3]) { return {position[0], position[1], position[2], 1.0f}; }

struct DispatchCandidate {
  int32_t army;
  int32_t itemSlot;
  float key;
};

// The first item slot of army `army`'s set-up entry that holds
// `stratagem`; -1 when none does.
int32_t FindStratagemSlot(const BattleDataBlock& data, int32_t army, int32_t stratagem) {
  const SideSetupEntry& entry = data.sideSetup[army];
  for (int32_t slot = 0; slot < kSideSetupItemSlots; ++slot) {
    if (entry.itemSlots[slot] == stratagem) return slot;
  }
  return -1;
}

// Whatever the order kind, the army must be able to act, which needs a
// side (its disabling flags are already tested); the order kind only
// decides whether the side's own slots are checked too, which the army's
// act test does not do yet.
bool MaySendArmy(const BattleArmyRecord& army, int32_t index) {
  if ((army.flags & kArmyOutOfPlay) != 0) return false;
  const ArmyAiRecord* ai = GetArmyAiRecord(index);
  if (ai != nullptr && ai->state == kDispatchBusyArmyState) return false;
  return army.side == 0 || army.side == 1;
}

void RunSideDispatch(SideRequestRecord* record, const SideDispatchOps& ops) {
  // Entries added while the requests are processed wait for the next
  // round: only those active now are walked.
  const int32_t active = std::min(std::max(record->activeCount, 0), kSideRequestEntries);
  for (int32_t i = 0; i < active; ++i) {
    const int32_t entry = record->active[i];
    if (entry < 0 || entry >= kSideRequestEntries) continue;
    if (record->entries[entry].state == kSideRequestPending) {
      ProcessDispatchRequest(record, &record->entries[entry], ops);
    }
  }
  for (int32_t i = active - 1; i >= 0; --i) {
    const int32_t entry = record->active[i];
    if (entry >= 0 && entry < kSideRequestEntries && record->entries[entry].state != kSideRequestDone) continue;
    for (int32_t j = i; j + 1 < record->activeCount && j + 1 < kSideRequestEntries; ++j)
      record->active[j] = record->active[j + 1];
    --record->activeCount;
    // A full ring drops the index; the entry has still left the list.
    if (entry < 0 || entry >= kSideRequestEntries || record->freeCount >= kSideRequestEntries ||
        record->freeCount < 0) {
      continue;
    }
    const int32_t head = std::min(std::max(record->freeHead, 0), kSideRequestEntries - 1);
    record->freeRing[(head + record->freeCount) % kSideRequestEntries] = static_cast<uint8_t>(entry);
    ++record->freeCount;
  }
}

}  // namespace

void StepSideRequestTimers(SideRequestRecord records[2], int32_t frameTicks, const SideDispatchOps& ops) {
  if (records == nullptr) return;
  // A negative count would drive a running period counter below 0, which
  // switches the side's request step off for good.
  frameTicks = std::max(frameTicks, 0);
  for (int32_t side = 0; side < 2; ++side) {
    SideRequestRecord& record = records[side];
    if (record.periodCounter >= 0) {
      record.periodCounter += frameTicks;
      if (record.periodCounter >= kSideDispatchPeriod) {
        record.periodCounter = 0;
        if (ops.requestSideStratagem != nullptr) ops.requestSideStratagem(&record);
      }
    }
    if (record.countdown <= 0) {
      record.countdown = kSideDispatchPeriod;
      continue;
    }
    record.countdown -= frameTicks;
    if (record.countdown > 0) continue;
    RunSideDispatch(&record, ops);
  }
}

bool ResolveDispatchPoint(hxgl::S_VECTOR4* out, const SideRequestEntry& request, const SideRequestRecord& record,
                          const SideDispatchOps& ops) {
  *out = hxgl::S_VECTOR4{0.0f, 0.0f, 0.0f, 1.0f};
  if (const BattleArmyRecord* army = GetArmyRecord(request.targetArmy)) {
    *out = hxgl::S_VECTOR4{army->position[0], army->position[1], army->position[2], 1.0f};
    return true;
  }
  if (const BattleBaseRecord* base = GetBaseRecord(request.targetBase)) {
    *out = PointOf(base->position);
    return true;
  }
  if (request.pointIndex >= 0 && request.pointIndex < kDispatchNoPoint && ops.sidePoint != nullptr &&
      ops.sidePoint(record.player, request.pointIndex, out)) {
    out->w = 1.0f;
    return true;
  }
  if (HasOwnPoint(request)) {
    *out = request.point;
    out->w = 1.0f;
    return true;
  }
  *out = hxgl::S_VECTOR4{0.0f, 0.0f, 0.0f, 1.0f};
  return false;
}

void ProcessDispatchRequest(SideRequestRecord* record, SideRequestEntry* request, const SideDispatchOps& ops) {
  if (record == nullptr || request == nullptr) return;
  if (static_cast<int32_t>(GetGameModeState()->frameCounter.load(std::memory_order_relaxed)) < request->dueTime) {
    return;
  }
  BattleDataBlock* data = GetBattleDataBlock();
  const BattleSideRecord* side = GetSideRecord(record->player);
  DispatchCandidate candidates[kDispatchMostCandidates];
  int32_t count = 0;
  const bool knownStratagem = request->stratagem >= 0 && request->stratagem < 128;
  if (data != nullptr && side != nullptr && knownStratagem) {
    for (int32_t i = 0; i < side->regularArmies.Size() && count < kDispatchMostCandidates; ++i) {
      const int32_t army = side->regularArmies.entries[i];
      if (army >= kDispatchArmyLimit) continue;
      if (!MaySendArmy(data->armies[army], army)) continue;
      const int32_t slot = FindStratagemSlot(*data, army, request->stratagem);
      if (slot < 0) continue;
      candidates[count++] = DispatchCandidate{army, slot, 0.0f};
    }
  }
  if (count == 0) {
    request->state = kSideRequestDone;
    return;
  }
  hxgl::S_VECTOR4 destination;
  const bool hasDestination = ResolveDispatchPoint(&destination, *request, *record, ops);
  if (request->wanted < count) {
    // The farthest armies from the destination go first; without one the
    // order is random, one draw per candidate in candidate order.
    for (int32_t i = 0; i < count; ++i) {
      if (hasDestination) {
        const float* at = data->armies[candidates[i].army].position;
        candidates[i].key = std::hypot(at[0] - destination.x, at[2] - destination.z);
      } else {
        candidates[i].key = static_cast<float>(NextRandom() % 10000u);
      }
    }
    for (int32_t i = 0; i < count; ++i) {
      for (int32_t j = i + 1; j < count; ++j) {
        if (candidates[j].key > candidates[i].key) std::swap(candidates[i], candidates[j]);
      }
    }
  }
  const int32_t taken = std::min<int32_t>(request->wanted, count);
  if (request->orderKind == 0 || request->orderKind == 1) {
    uint8_t area = request->area;
    if (HasOwnPoint(*request)) {
      const float at[4] = {request->point.x, request->point.y, request->point.z, 1.0f};
      const BattleGridCell* cell = GetGridCellAt(at);
      area = cell != nullptr ? TestGridCellAt(request->point, *cell) : kSimNoNode;
    }
    for (int32_t i = 0; i < taken; ++i) {
      DispatchArmyOrder order{};
      order.destination = request->point;
      order.destination.w = 1.0f;
      order.army = candidates[i].army;
      order.value10 = 10;
      order.orderCode = request->orderKind == 0 ? kDispatchOrderKind0Code : kDispatchOrderKind1Code;
      order.targetArmy = request->targetArmy;
      order.duration = 18000;
      order.byte2 = 2;
      order.targetBase = request->targetBase;
      order.area = area;
      order.itemSlot = candidates[i].itemSlot;
      if (ops.postOrder != nullptr) ops.postOrder(order);
    }
  }
  request->state = kSideRequestDone;
}
