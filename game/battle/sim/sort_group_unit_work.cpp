#include "game/battle/sim/sort_group_unit_work.h"

#include <atomic>

namespace {

std::atomic<SortGroupUnitWork*> g_sortWork{nullptr};

}  // namespace

void ConstructSortWorkerBlock(SortGroupUnitWork* work) {
  if (work == nullptr) return;
  for (int32_t g = 0; g < kBattleGroups; ++g) {
    work->groups[g] = SortGroupEntry{};
    work->groups[g].position[3] = 1.0f;
    work->groups[g].groupIndex = static_cast<uint16_t>(g);
  }
  for (int32_t u = 0; u < kBattleUnits; ++u) {
    work->units[u] = SortUnitEntry{};
    work->units[u].position[3] = 1.0f;
    work->units[u].groupIndex = static_cast<uint16_t>(kBattleNoGroup);
    work->units[u].memberSlot = static_cast<uint16_t>(kUnitNoSlot);
  }
  ClearSortResults(work);
}

void ClearSortResults(SortGroupUnitWork* work) {
  if (work == nullptr) return;
  work->groupResults[0] = kSortResultEnd;
  work->unitResults[0] = kSortResultEnd;
}

SortGroupUnitWork* GetSortGroupUnitWork() { return g_sortWork.load(std::memory_order_acquire); }
void SetSortGroupUnitWork(SortGroupUnitWork* work) { g_sortWork.store(work, std::memory_order_release); }
