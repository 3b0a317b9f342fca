/*
 * Runs a page of two windows from one state word and one tick counter, which opening, closing and
 * page switching share. SetUp has to come first: it chains the windows and makes the page the
 * target of the list's two callbacks. Open and SwitchPage only start a change, or jump to its end
 * when immediate, and Update carries a started one through. Meanwhile the list's events refresh
 * the explanation or reach the owner through `callback` and `userData`.
 */
#include "game/modes/infomenu/info_com_life_title.h"

#include "game/app/frame.h"
#include "game/ui/ui_state.h"
#include "game/ui/window.h"

// Sections: the page, the honour list's callbacks.

namespace {

// These share `menuState` with the kSubMenu values 0 to 3, so a new state must differ from both
// groups.
constexpr int32_t kSwitchIn = 5;
constexpr int32_t kSwitchOut = 6;
constexpr int32_t kSwitched = 7;
constexpr int32_t kSwitchInTicks = 12;
constexpr int32_t kSwitchOutTicks = 8;
// Activation looks of the two windows.
constexpr int32_t kLookActive = 0;
constexpr int32_t kLookInactive = 13;

// The honour list's events.
constexpr int32_t kEventCancel = 2;
constexpr int32_t kEventTabBack = 5;
constexpr int32_t kEventTabNext = 6;
constexpr int32_t kEventFirstMove = 13;
constexpr int32_t kEventLastMove = 16;

// Advances the timer; true once it reaches `length`.
bool Elapsed(int32_t* timer, int32_t length) {
  *timer += GetStepTicks();
  // A step can be more than one tick, so the test is not for equality: 11 plus a step of 2 gives
  // 13, past a length of 12.
  return *timer >= length;
}

}  // namespace

// ------------------------------------------------------------------ the page ---

void CInfoComLifeTitle::Update() {
  switch (menuState) {
    case kSubMenuOpening:
    case kSubMenuClosing:
      // The command windows open and close like every shared UI record.
      StepUiOpenClose(&menuState, &timer, GetStepTicks());
      break;
    case kSwitchIn:
      if (Elapsed(&timer, kSwitchInTicks)) menuState = kSwitched;
      break;
    case kSwitchOut:
      if (Elapsed(&timer, kSwitchOutTicks)) menuState = kSwitched;
      break;
    default:
      break;
  }
}

void CInfoComLifeTitle::Open(int32_t open, int32_t immediate, int32_t) {
  if (open != 0) {
    // A page that is still closing may be opened again; its count then restarts at 0.
    if (menuState == kSubMenuOpening || menuState == kSubMenuOpen) return;
    timer = 0;
    menuState = immediate != 0 ? kSubMenuOpen : kSubMenuOpening;
    explain.SetTitle(CursorTitle());
    honourList.Activate(kLookActive);
    honourList.SetFocusWindow(true);
    explain.Activate(kLookActive);
    SetCurFrameMessageOwner(kLifeTitleHelp, immediate != 0);
    SetScreenGuide(kLifeTitleGuide, 0, -1);
    return;
  }
  if (menuState == kSubMenuClosed || menuState == kSubMenuClosing) return;
  timer = 0;
  menuState = immediate != 0 ? kSubMenuClosed : kSubMenuClosing;
  honourList.Deactivate(kLookInactive);
  explain.Deactivate(kLookInactive);
}

void CInfoComLifeTitle::SetUp() {
  menuState = kSubMenuClosed;
  timer = 0;
  AppendToChain(this, &honourList);
  honourList.SetUp();
  honourList.x = kLifeTitleListX;
  honourList.y = kLifeTitleListY;
  SetWindowCallback(&honourList, this, &OnHonourListDone);
  honourList.eventTarget = this;
  honourList.eventHandler = &OnHonourListEvent;
  AppendToChain(this, &explain);
  explain.SetUp();
  explain.x = kLifeTitleExplainX;
  explain.y = kLifeTitleExplainY;
}

void CInfoComLifeTitle::SwitchPage(int32_t set, int32_t immediate) {
  if (set != 0) {
    // Returning before the timer is zeroed lets a caller repeat the same request without
    // restarting the switch.
    if (menuState == kSwitchIn || menuState == kSwitched) return;
    timer = 0;
    menuState = immediate != 0 ? kSwitched : kSwitchIn;
    return;
  }
  if (menuState == kSubMenuOpen || menuState == kSwitchOut) return;
  timer = 0;
  menuState = immediate != 0 ? kSubMenuOpen : kSwitchOut;
}

int32_t CInfoComLifeTitle::CursorTitle() const {
  // An item of 129 is kept, while -1 or 130 gives 0, so an empty choice still yields a title id.
  const int32_t item = honourList.CursorItem();
  return item >= 0 && item < kLifeTitleItems ? item : 0;
}

// ---------------------------------------------------- the honour list's callbacks ---

void OnHonourListDone(void* page) {
  auto* title = static_cast<CInfoComLifeTitle*>(page);
  if (title == nullptr) return;
  // The state changes before the callback runs, so the owner finds the page already closing.
  title->menuState = kSubMenuClosing;
  if (title->callback != nullptr) title->callback(title->userData);
}

void OnHonourListEvent(void* page, int32_t event) {
  auto* title = static_cast<CInfoComLifeTitle*>(page);
  if (title == nullptr) return;
  // Cancel leaves `menuState` alone and leaves closing to the owner, while the done callback
  // starts the closing itself.
  if (event == kEventCancel) {
    // The owner is told only when it registered itself as the user data.
    if (title->userData != nullptr && title->callback != nullptr) title->callback(title->userData);
  } else if (event == kEventTabBack || event == kEventTabNext ||
             (event >= kEventFirstMove && event <= kEventLastMove)) {
    title->explain.SetTitle(title->CursorTitle());
  }
}
