/*
 * Lists officers through nine line objects and tells the owner of each decision. SetUp comes
 * first; after it the list is updated and drawn in every state but closed, while input needs the
 * command fully open. Which officers are chosen is kept in the flags of the list's elements, and
 * CountChosen reads it from there.
 */
#include "game/modes/infomenu/info_com_select_bushou.h"

#include <cstring>

#include "game/data/tables/text_tables.h"
#include "game/modes/infomenu/list_input_step.h"
#include "game/ui/draw_list_2d.h"
#include "game/ui/list_ctrl.h"

namespace {

constexpr float kSelectNameWidth = 66.0f;

}  // namespace

void CSelectBushouListLine::SetData(void* record) {
  if (record == nullptr) return;
  int32_t officer = -1;
  // Copying the bytes reads the id without assuming the record's type or alignment.
  std::memcpy(&officer, record, sizeof(officer));
  const int32_t colour = (flags & kListLineChecked) != 0 ? kSelectBushouChosenColour : kBushouLineColour;
  LayoutListLineName(&name, x, y, flags, GetOfficerNameAlt(officer), kSelectNameWidth, colour);
}

void CSelectBushouListLine::Draw() {
  CListLineCtrl::Draw();
  PushDrawEntry(&name, &name + 1, kDrawLayerAll);
}

void CInfoComSelectBushou::SetUp() {
  // A second run would add the same nine lines to the list again.
  if (setUp != 0) return;
  ListCtrlSetup(&list, kSelectBushouCapacity);
  for (CSelectBushouListLine& line : lines) (void)ListAddElement(&list, &line);
  list.SetPosition(kSelectBushouX, kSelectBushouY);
  list.decide = WindowHandler{this, OnSelectBushouDecided};
  setUp = 1;
}

void CInfoComSelectBushou::Update() {
  StepOpenClose();
  if (menuState != kSubMenuClosed) ListCtrlUpdate(&list);
}

void CInfoComSelectBushou::Draw() {
  if (menuState != kSubMenuClosed) ListCtrlDraw(&list);
}

bool CInfoComSelectBushou::Input() {
  if (menuState != kSubMenuOpen) return false;
  // The list sees the pad first, so a press it uses cannot also leave the command.
  if (HandleListCursorInput(&list, pad)) return true;
  return RunReturnInput();
}

int32_t CInfoComSelectBushou::CountChosen() const {
  // A list without an element array counts as none chosen.
  if (list.items == nullptr) return 0;
  int32_t chosen = 0;
  for (uint32_t i = 0; i < list.itemCount; ++i) {
    if ((list.items[i].flags & kListElementChecked) != 0) ++chosen;
  }
  return chosen;
}

void OnSelectBushouDecided(void* command) {
  auto* self = static_cast<CInfoComSelectBushou*>(command);
  if (self != nullptr) CallWindowCallback(self);
}
