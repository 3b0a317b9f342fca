#include "game/ui/ui_two_tab_tmpl.h"

#include "game/ui/ui_state.h"

namespace {

// A row's counter runs like any tab's under a list view.
void StepRow(CUiTabBase* row) {
  if (row == nullptr) return;
  row->ticks = StepPhase(row->ticks, kListTabTickPeriod);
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
  StepRow(upper);
  StepRow(lower);
}

void CUiTwoTabBase::Draw() {
  if (upper != nullptr) upper->Draw();
  if (lower != nullptr) lower->Draw();
}

void CUiTwoTabBase::Hook3() {
  if (upper != nullptr) upper->Hook3();
  if (lower != nullptr) lower->Hook3();
}
