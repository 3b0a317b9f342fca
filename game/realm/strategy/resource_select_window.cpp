#include "game/realm/strategy/resource_select_window.h"

void CResourceSelectWindow::SetUp() {
  for (int32_t& amount : amounts) amount = 0;
  cursor = 0;
}

int32_t CResourceSelectWindow::CursorResource() const {
  if (selectableCount <= 0 || selectableCount > kResourceKinds || cursor < 0 || cursor >= selectableCount) return -1;
  const int32_t resource = selectable[cursor];
  return resource >= 0 && resource < kResourceKinds ? resource : -1;
}

bool CResourceSelectWindow::MoveCursor(int32_t step) {
  const int32_t next = cursor + step;
  if (next < 0 || next >= selectableCount || next >= kResourceKinds) return false;
  cursor = next;
  return true;
}

bool CResourceSelectWindow::ChangeAmountOf(int32_t resource, int32_t delta) {
  if (resource < 0 || resource >= kResourceKinds) return false;
  const int64_t most = available[resource] > 0 ? available[resource] : 0;
  int64_t next = static_cast<int64_t>(amounts[resource]) + delta;
  next = next < 0 ? 0 : (next > most ? most : next);
  if (next == amounts[resource]) return false;
  amounts[resource] = static_cast<int32_t>(next);
  return true;
}
