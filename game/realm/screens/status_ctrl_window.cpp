/*
 * Drives a menu and the sub-windows its items open. SetUp has to run first, or an owner has to
 * store a menu itself, because Open does nothing while menu is null. From then on control goes
 * round in a loop: the menu's code reaches OpenStatusSubWindow, which records the opened window in
 * activeChild and activeKind, and that window's own callback reaches CloseStatusSubWindow, which
 * closes it and hands the input back to the menu. Both ends find the item through
 * GetStatusChosenItem.
 */
#include "game/realm/screens/status_ctrl_window.h"

#include "game/ui/shared_ui_records.h"
#include "game/ui/ui_services.h"

namespace {

constexpr int32_t kCallDecided = 1;
constexpr int32_t kCallCancelled = 2;

// The screen-guide entry each item's window shows.
constexpr int32_t kItemGuideEntries[kStatusMenuItems] = {11, 1, 2, 42, 32, 24};

// Items whose windows draw a map of their own.
bool ShowsOwnMap(int32_t value) { return value >= 1 && value <= 3; }

bool IsScreenRunning() { return GetUiServices().currentFocusSlot() != nullptr; }

// Decides by address where the selection is read. While menu points at infoMenu, the fields
// hasSelection, cursor, cursorItems and fixedItem are ignored, so setting them has no effect after
// SetUp.
bool UsesOwnMenu(const CStatusCtrlWindow* window) { return window->menu == &window->infoMenu; }

// Whether the menu has anything to choose: the own menu lists an item, or
// the owner stored a selection.
bool HasSelection(const CStatusCtrlWindow* window) {
  return UsesOwnMenu(window) ? window->infoMenu.m_visibleCount > 0 : window->hasSelection != 0;
}

}  // namespace

CCtrlWindow* CStatusCtrlWindow::InfoWindow(int32_t item) {
  switch (item) {
    case DOMINY_INFO_0: return &playerInfo;
    case DOMINY_INFO_1: return &allyInfo;
    case DOMINY_INFO_2: return &communityInfo;
    case DOMINY_INFO_3: return &allianceInfo;
    case DOMINY_INFO_4: return &variousSetting;
    case DOMINY_INFO_5: return &systemInfo;
    default: return nullptr;
  }
}

// Shows or hides the menu alone; activeChild and activeKind stay as they are.
void CStatusCtrlWindow::Open(int32_t open, int32_t, int32_t) {
  if (menu == nullptr) return;
  if (open != 0) {
    menu->Activate(kTransitionFadeIn);
  } else {
    menu->Deactivate(kTransitionFadeOut);
  }
}

void CStatusCtrlWindow::SetUp() {
  menu = &infoMenu;
  infoMenu.SetUp();
  CSelectProtectorWin& armourSelect = variousSetting.armourSelect;
  armourSelect.SetUp();
  variousSetting.armour = &armourSelect;
  // The lambda casts the void pointer straight back to CSelectProtectorWin, so the target stored
  // beside it must be exactly that type. Both links are in place before the loop below sets up
  // variousSetting.
  variousSetting.armourStart = {&armourSelect,
                                [](void* armour) { (void)static_cast<CSelectProtectorWin*>(armour)->Start(); }};
  for (int32_t item = 0; item < kStatusMenuItems; ++item) {
    if (CCtrlWindow* info = InfoWindow(item)) info->SetUp();
  }
  ClearChildren();
  for (int32_t& kind : childKind) kind = kCtrlChildFree;
  children[0] = &infoMenu;
  childKind[0] = kCtrlChildDominy;
  for (int32_t item = 0; item < kStatusMenuItems; ++item) {
    CCtrlWindow* info = InfoWindow(item);
    if (info == nullptr) continue;
    // Entry 0 is the menu's, so item 5 lands in entry 6 and the child table needs at least seven
    // slots.
    children[item + 1] = info;
    childKind[item + 1] = kCtrlChildCtrl;
    // The window keeps a raw pointer to this control, and the lambda casts it back to
    // CStatusCtrlWindow; passing a base class pointer here would break that cast.
    SetWindowCallback(info, this, [](void* control) { CloseStatusSubWindow(static_cast<CStatusCtrlWindow*>(control)); });
  }
  SetInputChild(&infoMenu);
  infoMenu.eventTarget = this;
  infoMenu.eventHandler = [](void* control, int32_t code) {
    OpenStatusSubWindow(static_cast<CStatusCtrlWindow*>(control), 0, code);
  };
  // Kind -1 matches neither branch in CloseStatusSubWindow, so a close that comes before any item
  // was opened only brings the menu back.
  activeChild = nullptr;
  activeKind = -1;
}

void CStatusCtrlWindow::TearDown() { variousSetting.TearDown(); }

int32_t GetStatusChosenItem(const CStatusCtrlWindow* window) {
  if (window == nullptr) return -1;
  if (UsesOwnMenu(window)) return window->infoMenu.GetCurrentItem();
  if (window->hasSelection == 0 || window->cursor < 0) return -1;
  // Positions 0 and 1 have their own items and later ones share fixedItem. With cursorItems {4, 2}
  // and fixedItem 5, cursor 1 gives 2 and cursor 3 gives 5.
  return window->cursor > 1 ? window->fixedItem : window->cursorItems[window->cursor];
}

void CloseStatusSubWindow(CStatusCtrlWindow* window) {
  if (window == nullptr) return;
  UpdateScreenGuide(kStatusMenuGuideEntry, 0);
  if (window->menu != nullptr) {
    window->menu->Activate(kTransitionFadeIn);
    window->menu->SetFocusWindow(true);
    window->SetInputChild(window->menu);
  }

  if (window->activeKind == kCtrlChildCtrl) {
    if (auto* child = dynamic_cast<CUIWindow*>(window->activeChild)) child->Open(0, 0, 0);
  } else if (window->activeKind == kCtrlChildDominy) {
    if (auto* child = dynamic_cast<CDominyWindowBase*>(window->activeChild)) child->Deactivate(kTransitionFadeOut);
  }
  // Cleared only after the child was told to close. A second call then finds no child and cannot
  // close the same window twice.
  window->activeChild = nullptr;
  window->activeKind = -1;

  const int32_t item = GetStatusChosenItem(window);
  if (item >= 0 && item < kCtrlChildSlots && ShowsOwnMap(window->modeTable[item]) && window->mapFlag != nullptr) {
    *window->mapFlag = 1;
  }

  if (IsScreenRunning()) {
    SetScreenGuideEntry(0, kStatusMenuGuideEntry, -1);
    GetUiServices().setCurrentMessageOwner(kStatusMenuMessageOwner, false);
  }
}

void OpenStatusSubWindow(CStatusCtrlWindow* window, int32_t /*event*/, int32_t call) {
  if (window == nullptr) return;
  if (call == kCallCancelled) {
    CallWindowCallback(window);
    return;
  }
  if (call != kCallDecided) return;

  if (window->menu != nullptr) window->menu->Deactivate(kTransitionFadeOut);
  if (!HasSelection(window)) {
    // A menu that lists nothing comes straight back, or the screen would
    // be left without a window that takes the pad.
    if (window->menu != nullptr) {
      window->menu->Activate(kTransitionFadeIn);
      window->menu->SetFocusWindow(true);
      window->SetInputChild(window->menu);
    }
    return;
  }

  // Item a is child entry a + 1; an entry past the table is no window.
  // The fixed item is the owner's to set, so any value may come; the bound
  // is taken before the entry is counted.
  const int32_t item = GetStatusChosenItem(window);
  // The last slot is excluded because the entry is item + 1. Testing first also keeps a huge
  // fixedItem such as INT32_MAX from overflowing in that addition.
  const bool inTable = item >= 0 && item < kCtrlChildSlots - 1;
  const int32_t entry = inTable ? item + 1 : 0;
  window->activeChild = inTable ? window->children[entry] : nullptr;
  window->activeKind = inTable && window->activeChild != nullptr ? window->childKind[entry] : -1;
  CWindow* child = window->activeChild;
  if (child == nullptr) return;

  if (window->activeKind == kCtrlChildCtrl) {
    if (auto* ctrl = dynamic_cast<CUIWindow*>(child)) ctrl->Open(1, 0, 1);
    if (ShowsOwnMap(item) && window->mapFlag != nullptr) *window->mapFlag = 0;
  } else if (window->activeKind == kCtrlChildDominy) {
    if (auto* dominy = dynamic_cast<CDominyWindowBase*>(child)) dominy->Activate(kTransitionFadeIn);
  }
  if (auto* focus = dynamic_cast<CUIWindow*>(child)) {
    focus->SetFocusWindow(true);
    window->SetInputChild(focus);
  }
  // The guide table has six entries but the child table may hold more, so the index needs this
  // bound of its own. A negative item cannot get here, since it leaves child null and returns
  // above.
  if (item < kStatusMenuItems) SetScreenGuideEntry(0, kItemGuideEntries[item], -1);
}
