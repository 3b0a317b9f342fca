#include "game/data/state/edit_screen_work_block.h"

#include <atomic>

namespace {
std::atomic<const EditScreenWorkBlockView*> g_view{nullptr};
}  // namespace

void SetEditScreenWorkBlockView(const EditScreenWorkBlockView* view) {
  g_view.store(view, std::memory_order_release);
}

const EditScreenWorkBlockView* GetEditScreenWorkBlockView() { return g_view.load(std::memory_order_acquire); }

EditWeaponSubstituteLookup GetEditWeaponSubstituteLookup() {
  const EditScreenWorkBlockView* view = GetEditScreenWorkBlockView();
  return view != nullptr ? view->weaponSubstitute : nullptr;
}

int32_t GetEditScreenOfficerFlags(int32_t n) {
  if (n < 0 || n >= kEditScreenOfficerCount) return -1;
  const EditScreenWorkBlockView* view = GetEditScreenWorkBlockView();
  if (view == nullptr || view->officerFlags == nullptr) return -1;
  const int32_t flags = view->officerFlags(n);
  return flags >= 0 && flags <= 0xFFFF ? flags : -1;
}

int32_t GetEditScreenModelValue(int32_t model) {
  const EditScreenWorkBlockView* view = GetEditScreenWorkBlockView();
  if (view == nullptr || view->modelValue == nullptr) return -1;
  return view->modelValue(model);
}
