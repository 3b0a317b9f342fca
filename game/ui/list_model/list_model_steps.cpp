#include "game/ui/list_model/list_model_steps.h"

#include "game/ui/list_sort/filtering_manager.h"
#include "game/ui/list_support/selectable_values.h"
#include "game/ui/ui_state.h"

void BindListManagers(CUiListBase* list, CFilteringManagerBase* filtering, CSortingManagerBase* sorting,
                      ListDisablePredicate isDisabled) {
  if (list == nullptr) return;
  list->filtering = filtering;
  list->sorting = sorting;
  list->isDisabled = isDisabled;
  UiListBase::Rebuild(list);
  UiListBase::CopyVisibleIds(list);
}

bool StepListModel(CUiListBase* list) {
  if (list == nullptr) return true;
  const bool idle = UiListBase::StepScroll(list);
  UiListBase::CopyVisibleIds(list);
  list->blinkTimer = StepPhase(list->blinkTimer, kListBlinkTicks);
  return idle;
}

bool ListModelPageDown(CUiListBase* list) {
  if (list == nullptr || list->count <= 0 || list->cursor == list->count - 1) return false;
  return ListScrollDownPage(list);
}

bool ListModelPageUp(CUiListBase* list) {
  if (list == nullptr || list->count <= 0 || list->cursor == 0) return false;
  return ListScrollUpPage(list);
}

namespace {

// The category keys only move while the view is still: their rebuild would
// be refused during a slide, leaving the tab on a value the items do not
// follow. The pad step never calls them then; a direct call is refused too.
bool FilterStepLocked(const CUiListBase* list) {
  return list == nullptr || list->filtering == nullptr || UiListBase::IsScrolling(*list);
}

}  // namespace

bool SetListFilterParam(CUiListBase* list, int32_t slot, int32_t value) {
  // A screen's own setting is kept even while the view slides: the rebuild
  // is refused then, and the next one applies it, so the screen's choice is
  // never lost.
  if (list == nullptr || list->filtering == nullptr) return false;
  CFilter* filter = list->filtering->GetFilter(slot);
  if (filter == nullptr) return false;
  const int32_t before = filter->parameter;
  filter->SetParameter(value);
  UiListBase::Rebuild(list);
  return filter->parameter != before;
}

bool StepListFilterParam(CUiListBase* list, int32_t slot, bool forward, bool wrap) {
  if (FilterStepLocked(list)) return false;
  const bool changed =
      forward ? StepFilterForward(list->filtering, slot, wrap) : StepFilterBack(list->filtering, slot, wrap);
  if (changed) UiListBase::Rebuild(list);
  return changed;
}

namespace {

bool StepFilter(CFilteringManagerBase* filtering, int32_t slot, bool forward, bool wrap) {
  CFilter* filter = filtering != nullptr ? filtering->GetFilter(slot) : nullptr;
  if (filter == nullptr || filter->fixed) return false;
  const int32_t before = filter->parameter;
  filter->parameter = forward ? NextSelectableIndex(*filter, before, wrap) : PrevSelectableIndex(*filter, before, wrap);
  return filter->parameter != before;
}

}  // namespace

bool StepFilterBack(CFilteringManagerBase* filtering, int32_t slot, bool wrap) {
  return StepFilter(filtering, slot, false, wrap);
}

bool StepFilterForward(CFilteringManagerBase* filtering, int32_t slot, bool wrap) {
  return StepFilter(filtering, slot, true, wrap);
}
