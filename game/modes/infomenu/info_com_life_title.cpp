#include "game/modes/infomenu/info_com_life_title.h"

#include "game/ui/ui_state.h"

// Sections: the page, the honour list's callbacks.

namespace {

constexpr int32_t kSwitchIn = 5;
constexpr int32_t kSwitchOut = 6;
constexpr int32_t kSwitched = 7;
constexpr int32_t kSwitchInTicks = 12;
constexpr int32_t kSwitchOutTicks = 8;

// The honour list's events.
constexpr int32_t kEventCancel = 2;
constexpr int32_t kEventTabBack = 5;
constexpr int32_t kEventTabNext = 6;
constexpr int32_t kEventFirstMove = 13;
constexpr int32_t kEventLastMove = 16;

// Advances the timer; true once it reaches `length`.
bool Elapsed(int32_t* timer, int32_t length) {
  *timer += GetStepTicks();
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
    if (menuState == kSubMenuOpening || menuState == kSubMenuOpen) return;
    timer = 0;
    menuState = immediate != 0 ? kSubMenuOpen : kSubMenuOpening;
    chosenTitle = CursorTitle();
    return;
  }
  if (menuState == kSubMenuClosed || menuState == kSubMenuClosing) return;
  timer = 0;
  menuState = immediate != 0 ? kSubMenuClosed : kSubMenuClosing;
}

int32_t CInfoComLifeTitle::CursorTitle() const {
  const int32_t item = honourList != nullptr ? honourList->CursorItem() : 0;
  return item >= 0 && item < kLifeTitleItems ? item : 0;
}

// ---------------------------------------------------- the honour list's callbacks ---

void OnHonourListDone(void* page) {
  auto* title = static_cast<CInfoComLifeTitle*>(page);
  if (title == nullptr) return;
  title->menuState = kSubMenuClosing;
  if (title->callback != nullptr) title->callback(title->userData);
}

void OnHonourListEvent(void* page, int32_t event) {
  auto* title = static_cast<CInfoComLifeTitle*>(page);
  if (title == nullptr) return;
  if (event == kEventCancel) {
    // The owner is told only when it registered itself as the user data.
    if (title->userData != nullptr && title->callback != nullptr) title->callback(title->userData);
  } else if (event == kEventTabBack || event == kEventTabNext ||
             (event >= kEventFirstMove && event <= kEventLastMove)) {
    title->chosenTitle = title->CursorTitle();
  }
}
