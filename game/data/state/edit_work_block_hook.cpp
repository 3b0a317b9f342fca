#include "game/data/state/edit_work_block_hook.h"

#include "game/data/state/state_services.h"

namespace {

bool IsComplete(const EditWorkBlockView& view) {
  return view.officers != nullptr && view.soldiers != nullptr && view.horses != nullptr &&
         view.flags != nullptr && view.reference != nullptr && view.styleSizes != nullptr &&
         view.shapeTriples != nullptr && view.armyCount >= 0 &&
         (view.armies != nullptr || view.armyCount == 0) && view.selectorSizeCount >= 0 &&
         (view.selectorSizes != nullptr || view.selectorSizeCount == 0);
}

}  // namespace

bool GetEditWorkBlock(EditWorkBlockView* view) {
  const EditWorkBlockQuery query = GetStateServices().editWorkBlock;
  if (query == nullptr || view == nullptr) return false;
  EditWorkBlockView answer{};
  if (!query(&answer) || !IsComplete(answer)) return false;
  *view = answer;
  return true;
}
