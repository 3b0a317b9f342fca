/*
 * Runs a menu whose items each lead to a file list, and passes input between the two. SetUp
 * attaches the windows and hooks their callbacks, so it has to come before Open. Deciding an item
 * fades the menu out and gives its list the input; when the list ends, the menu takes the input
 * back. The menu's current item is the only record of which list is open, and it is read again on
 * return.
 */
#include "game/modes/edit/edit_menu_ctrl.h"

#include "game/app/frame.h"
#include "game/data/state/edit_data_block.h"
#include "game/ui/dominy_window.h"
#include "game/ui/ui_services.h"

namespace {

// The menu's layer value; the lists keep a controller's.
constexpr int32_t kMenuLayer = 1;

void SetMenuHelp(int32_t id) { GetUiServices().setCurrentMessageOwner(id, false); }

}  // namespace

CEditMenuCtrl::CEditMenuCtrl() = default;
CEditMenuCtrl::~CEditMenuCtrl() = default;

void CEditMenuCtrl::Open(int32_t open, int32_t, int32_t) {
  menu.SetFocusWindow(open != 0);
  menu.SetCursorLook(open != 0);
  if (open != 0) {
    menu.Activate(kTransitionFadeIn);
    SetInputChild(&menu);
    SetScreenGuide(kEditMenuScreenGuide, 0, -1);
    SetMenuHelp(kEditMenuHelp);
    return;
  }
  menu.Deactivate(kTransitionFadeOut);
  CloseCurFrameScreenGuide(false);
  SetMenuHelp(-1);
}

void CEditMenuCtrl::SetUp() {
  // The IsChild tests here and below keep a repeated SetUp from adding a window twice.
  if (!IsChild(&menu)) AddChild(&menu);
  menu.depth = kMenuLayer;
  // Item numbers below kEditMenuItems must all have a case in FileSelector, since these loops use
  // its result without a null test.
  for (int32_t item = 0; item < kEditMenuItems; ++item) {
    CCtrlWindow* list = FileSelector(item);
    if (!IsChild(list)) AddCtrlChild(list);
  }
  SetInputChild(&menu);
  menu.SetUp();
  for (int32_t item = 0; item < kEditMenuItems; ++item) FileSelector(item)->SetUp();
  PlaceDominyWindow(&menu, kEditMenuX, kEditMenuY);
  menu.eventTarget = this;
  menu.eventHandler = [](void* target, int32_t event) { static_cast<CEditMenuCtrl*>(target)->OnMenuEvent(event); };
  for (int32_t item = 0; item < kEditMenuItems; ++item) {
    SetWindowCallback(FileSelector(item), this,
                      [](void* owner) { static_cast<CEditMenuCtrl*>(owner)->OnFileSelectEnded(); });
  }
}

CCtrlWindow* CEditMenuCtrl::FileSelector(int32_t item) {
  switch (item) {
    case EDIT_MENU_0: return &officers;
    case EDIT_MENU_1: return &armies;
    case EDIT_MENU_2: return &flags;
    case EDIT_MENU_3: return &horses;
    case EDIT_MENU_4: return &soldiers;
    case EDIT_MENU_5: return &scenarios;
    default: return nullptr;
  }
}

// Gives -1 unless the officer list's item is current and its slot lies in 0..kEditOfficerCount -
// 1.
int32_t CEditMenuCtrl::GetTestBattleOfficer() const {
  if (menu.GetCurrentItem() != EDIT_MENU_0) return -1;
  const int32_t slot = officers.sel.testBattleSlot;
  return slot >= 0 && slot < kEditOfficerCount ? slot : -1;
}

void CEditMenuCtrl::OnMenuEvent(int32_t kind) {
  CCtrlWindow* list = FileSelector(menu.GetCurrentItem());
  if (list == nullptr) return;
  if (kind == kEditMenuEventDecide) {
    menu.Deactivate(kTransitionFadeOut);
    menu.SetCursorLook(false);
    SetInputChild(list);
    list->Open(1, 0, 0);
    list->SetFocusWindow(true);
  } else if (kind == kEditMenuEventCancel) {
    CallWindowCallback(this);
  }
}

void CEditMenuCtrl::OnFileSelectEnded() {
  CCtrlWindow* list = FileSelector(menu.GetCurrentItem());
  if (list == nullptr) return;
  list->Open(0, 0, 0);
  menu.Activate(kTransitionFadeIn);
  menu.SetCursorLook(true);
  SetInputChild(&menu);
  menu.SetFocusWindow(true);
  SetScreenGuide(kEditMenuScreenGuide, 0, -1);
  SetMenuHelp(kEditMenuHelp);
  // Cancel raises this same callback, which carries no reason; GetTestBattleOfficer supplies the
  // chosen slot.
  if (GetTestBattleOfficer() >= 0) CallWindowCallback(this);
}
