#include "game/render/view/view_module_slots.h"

#include "engine/core/memory/program_heap.h"
#include "game/render/view/view_module_base.h"

namespace {

ViewModuleSlots* g_slots = nullptr;

}  // namespace

void ViewModuleSlots::AllocateStorage() {
  for (void*& block : storage) {
    if (block == nullptr) block = GetProgramHeap().heap.AllocAligned(kViewModuleStorageBytes, kViewModuleStorageAlign);
  }
}

void ViewModuleSlots::Release() {
  for (int32_t s = kViewModuleSlotCount - 1; s >= 0; --s) {
    if (CViewModuleBase* module = active[s]) {
      active[s] = nullptr;
      module->Leave();
      // Built in place in the storage: destroyed, never freed.
      module->~CViewModuleBase();
    }
    if (storage[s] != nullptr) {
      GetProgramHeap().heap.Free(storage[s]);
      storage[s] = nullptr;
    }
    frameStep[s] = 1.0f;
    pendingKind[s] = -1;
    previousKind[s] = -1;
    keepCamera[s] = 1;
  }
}

ViewModuleSlots* GetViewModuleSlots() { return g_slots; }

ViewModuleSlots* CreateViewModuleSlots() {
  DestroyViewModuleSlots();
  g_slots = NewOnProgramHeap<ViewModuleSlots>();
  return g_slots;
}

void DestroyViewModuleSlots() {
  if (g_slots == nullptr) return;
  g_slots->Release();
  DeleteOnProgramHeap(g_slots);
  g_slots = nullptr;
}
