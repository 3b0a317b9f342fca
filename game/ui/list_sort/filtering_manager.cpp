/*
 * Decides item by item what a list shows: the manager asks its leading slots in order, and an
 * enabled slot weighs its predicate's answer against its reject value. A manager whose count is
 * still zero lets every item through.
 */
#include "game/ui/list_sort/filtering_manager.h"

#include <algorithm>

CFilter::CFilter(FilterPredicate predicate_, int32_t a, int32_t b, bool fixedSlot) noexcept
    : predicate(predicate_), parameter(a), minimum(a), maximum(b), fixed(fixedSlot) {}

CFilter::~CFilter() = default;

bool CFilter::Passes(int32_t item) const {
  if (predicate == nullptr) return false;
  if (!enabled) return true;
  const uint8_t answer = predicate(item, parameter) ? 1 : 0;
  // A reject value of 0 drops a false answer and 1 a true one; any other value would match neither
  // and let every item pass.
  return answer != rejectValue;
}

void CFilter::SetParameter(int32_t value) {
  parameter = std::min(std::max(value, minimum), maximum);
}

CFilteringManagerBase::~CFilteringManagerBase() = default;

bool CFilteringManagerBase::Test(int32_t item) const {
  // A count past the slot array is a broken configuration; only the slots
  // that exist are visited.
  const int32_t count = std::min<int32_t>(filterCount, kFilterSlotCount);
  for (int32_t i = 0; i < count; ++i) {
    const CFilter* slot = filters[i];
    if (slot == nullptr || !slot->Passes(item)) return false;
  }
  return true;
}

void CFilteringManagerBase::SetFilterParam(int32_t slot, int32_t value) {
  if (CFilter* f = GetFilter(slot)) f->SetParameter(value);
}

CFilter* CFilteringManagerBase::GetFilter(int32_t slot) const {
  if (slot < 0 || slot >= kFilterSlotCount) return nullptr;
  return filters[slot];
}

void CFilteringManagerBase::BindSlots(CFilter* const (&slots)[kFilterSlotCount]) noexcept {
  bool configured = true;
  for (int32_t i = 0; i < kFilterSlotCount; ++i) {
    filters[i] = slots[i];
    configured = configured && slots[i]->predicate != nullptr;
    // Once an empty slot clears the flag it stays cleared: predicates in slots 0, 1 and 3 give a
    // count of 2, and slot 3 is linked but not enabled.
    if (!configured) continue;
    slots[i]->enabled = true;
    ++filterCount;
  }
}
