#include "game/ui/ui_two_tab_tmpl.h"

#include "game/ui/ui_state.h"

namespace {

void StepRow(CUiTabBase* row, int32_t ticks) {
  if (row == nullptr) return;
  row->ticks = (row->ticks + ticks) % kListTabTickPeriod;
  row->Update();
}

}  // namespace

void CUiTwoTabBase::Update() {
  // Both rows are placed before either updates: a row's Update may read
  // the other's position.
  if (upper != nullptr) {
    upper->x = x + 0.0f;
    upper->y = y - kTwoTabRowSpacing;
  }
  if (lower != nullptr) {
    lower->x = x;
    lower->y = y;
  }
  const int32_t ticks = GetStepTicks();
  StepRow(upper, ticks);
  StepRow(lower, ticks);
}

void CUiTwoTabBase::Draw() {
  if (upper != nullptr) upper->Draw();
  if (lower != nullptr) lower->Draw();
}

void CUiTwoTabBase::Hook3() {
  if (upper != nullptr) upper->Hook3();
  if (lower != nullptr) lower->Hook3();
}
