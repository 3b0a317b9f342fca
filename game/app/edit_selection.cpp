#include "game/app/edit_selection.h"

#include <atomic>
#include <cstring>

#include "engine/core/memory/program_heap.h"

namespace {

// Set and cleared on the main thread; the actors read it from their own.
std::atomic<EditSelectionRecord*> g_record{nullptr};

}  // namespace

bool AllocSharedWork48() {
  if (GetSharedWork48() != nullptr) return true;
  EditSelectionRecord* record = NewOnProgramHeap<EditSelectionRecord>();
  if (record == nullptr) return false;
  std::memset(record, 0, sizeof *record);
  record->selectedOfficer = -1;
  g_record.store(record, std::memory_order_release);
  return true;
}

void FreeSharedWork48() {
  EditSelectionRecord* record = g_record.exchange(nullptr, std::memory_order_acq_rel);
  DeleteOnProgramHeap(record);
}

EditSelectionRecord* GetSharedWork48() { return g_record.load(std::memory_order_acquire); }

// The actors read the word from the scene's stepping thread while the
// screens set it on the main thread.
int32_t GetSelectedEditOfficer() {
  EditSelectionRecord* record = GetSharedWork48();
  return record != nullptr ? std::atomic_ref<int32_t>(record->selectedOfficer).load(std::memory_order_relaxed) : -1;
}

void SetSelectedEditOfficer(int32_t n) {
  if (EditSelectionRecord* record = GetSharedWork48()) {
    std::atomic_ref<int32_t>(record->selectedOfficer).store(n, std::memory_order_relaxed);
  }
}
