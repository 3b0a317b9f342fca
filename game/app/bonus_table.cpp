#include "game/app/bonus_table.h"

#include <atomic>
#include <cstring>

#include "engine/core/memory/program_heap.h"

namespace {
std::atomic<BonusTable*> g_bonusTable{nullptr};

// The kinds' own conditions and the arithmetic of a filled table are not
// part of this program: a kind is taken as active by its active byte.
bool AnyKindActive(const BonusTable* table) {
  for (const auto& flags : table->kindFlags) {
    if (flags[kBonusKindActiveByte] != 0) return true;
  }
  return false;
}
}  // namespace

void CreateBonusTable() {
  if (g_bonusTable.load() != nullptr) return;
  BonusTable* table = NewOnProgramHeap<BonusTable>();
  if (table == nullptr) return;
  InitBonusTable(table);
  g_bonusTable.store(table);
}

void InitBonusTable(BonusTable* table) {
  if (table == nullptr) return;
  std::memset(table, 0, sizeof(*table));
  for (auto& list : table->kindLists) {
    for (int16_t& entry : list) entry = -1;
  }
}

void DestroyBonusTable() { DeleteOnProgramHeap(g_bonusTable.exchange(nullptr)); }

BonusTable* GetBonusTable() { return g_bonusTable.load(); }

bool IsBonusActive(const BonusTable* table, bool apply) {
  return apply && table != nullptr && table->enabled != 0 && AnyKindActive(table);
}

uint32_t GetBonusPercent(const BonusTable* table, bool apply) {
  return IsBonusActive(table, apply) ? table->rate : 0;
}

float GetBonusFactor(const BonusTable* table, bool apply) {
  return 1.0f + static_cast<float>(GetBonusPercent(table, apply)) / 100.0f;
}
