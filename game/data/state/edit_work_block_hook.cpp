#include "game/data/state/edit_work_block_hook.h"

#include <atomic>

namespace {
// Installed once by the main thread, where the edit screens run.
std::atomic<EditWorkBlockQuery> g_query{nullptr};

bool IsComplete(const EditWorkBlockView& view) {
  return view.officers != nullptr && view.soldiers != nullptr && view.horses != nullptr &&
         view.flags != nullptr && view.reference != nullptr && view.styleSizes != nullptr &&
         view.shapeTriples != nullptr && view.armyCount >= 0 &&
         (view.armies != nullptr || view.armyCount == 0) && view.selectorSizeCount >= 0 &&
         (view.selectorSizes != nullptr || view.selectorSizeCount == 0);
}
}  // namespace

void SetEditWorkBlockQuery(EditWorkBlockQuery query) {
  g_query.store(query, std::memory_order_release);
}

bool GetEditWorkBlock(EditWorkBlockView* view) {
  const EditWorkBlockQuery query = g_query.load(std::memory_order_acquire);
  if (query == nullptr || view == nullptr) return false;
  EditWorkBlockView answer{};
  if (!query(&answer) || !IsComplete(answer)) return false;
  *view = answer;
  return true;
}
