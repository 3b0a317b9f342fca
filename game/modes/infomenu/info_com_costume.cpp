/*
 * Shows the costume ids in a list and passes a decision to the owner, with the opening, closing
 * and way back taken from the base class.
 */
#include "game/modes/infomenu/info_com_costume.h"

#include "game/modes/infomenu/list_input_step.h"
#include "game/ui/list_ctrl.h"

void CInfoComCostume::SetUp() {
  if (setUp != 0) return;
  ListCtrlSetup(&list, kCostumeIds);
  for (CCostumeListLine& line : lines) (void)ListAddElement(&list, &line);
  list.SetPosition(kInfoComCostumeX, kInfoComCostumeY);
  list.decide = WindowHandler{this, OnInfoComCostumeDecided};
  for (int32_t i = 0; i < kCostumeIds; ++i) {
    // Each entry holds its own index, and the array is a member, so the addresses given to the
    // list last as long as the command.
    costumes[i] = i;
    (void)list.AddCostume(&costumes[i]);
  }
  setUp = 1;
}

void CInfoComCostume::Open(int32_t open, int32_t immediate, int32_t) {
  if (open != 0 && menuState == kSubMenuClosed) decided = -1;
  OpenOrClose(open, immediate);
}

void CInfoComCostume::Update() {
  StepOpenClose();
  if (menuState != kSubMenuClosed) ListCtrlUpdate(&list);
}

void CInfoComCostume::Draw() {
  if (menuState != kSubMenuClosed) ListCtrlDraw(&list);
}

bool CInfoComCostume::Input() {
  if (menuState != kSubMenuOpen) return false;
  // The way back is tried only when the list did not use the input.
  if (HandleListCursorInput(&list, pad)) return true;
  return RunReturnInput();
}

void OnInfoComCostumeDecided(void* command) {
  auto* self = static_cast<CInfoComCostume*>(command);
  if (self == nullptr) return;
  // Stored before the callback, where the owner reads it.
  self->decided = GetCurrentListItemId(&self->list);
  CallWindowCallback(self);
}
