/*
 * Appends model modules to a null-ended array and runs FinishFrame along it up to the first null,
 * so an entry nulled in the middle would hide those after it.
 */
#include "game/actor/core/actor_model_list.h"

#include "game/actor/core/act_module_model_base.h"

int32_t RegisterModelModule(CActModuleModelBase** list, CActModuleModelBase* model) {
  if (list == nullptr || model == nullptr) return kDrawableLimit;
  for (int32_t i = 0; i < kDrawableLimit; ++i) {
    if (list[i] != nullptr) continue;
    list[i] = model;
    return i;
  }
  return kDrawableLimit;
}

void ForEachModelModule(CActModuleModelBase* const* list) {
  if (list == nullptr) return;
  for (int32_t i = 0; i < kDrawableLimit && list[i] != nullptr; ++i) list[i]->FinishFrame();
}
