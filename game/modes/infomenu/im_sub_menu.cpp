/*
 * Runs the opening, closing and way back of the info menu's command windows. OpenOrClose puts
 * menuState into a moving state, StepOpenClose carries it on by the step's ticks, and
 * RunReturnInput or RunCancelOrLeave turns pad presses into a call of the owner's callback. The
 * byte closeAll is set before that callback, so an owner that reads it there can tell leaving the
 * menu from going back.
 */
#include "game/modes/infomenu/im_sub_menu.h"

#include <cstdint>

#include "engine/core/pad_state_block.h"
#include "game/battle/mode/game_mode_state.h"
#include "game/modes/infomenu/info_menu_state.h"
#include "game/ui/pad_event.h"
#include "game/ui/ui_state.h"

bool InPreparation() { return TestGameModeFlags(kModePreparation, 0); }

uint32_t GetEntryPressed(const PadStateBlock* pads, int32_t entry) {
  if (pads == nullptr) return 0;
  return entry == 0 || entry == 1 ? GetPressed(pads, entry) : GetPressed(pads, 0) | GetPressed(pads, 1);
}

bool RunPageReturn(CUIWindow* page, const PadStateBlock* pads, uint32_t pressed, uint8_t* closeAll) {
  if (pads == nullptr) return false;
  const bool cancel = (pressed & GetButtonMaskB(pads)) != 0;
  if (!cancel && (pressed & kInfoMenuLeaveButton) == 0) return false;
  PlayUiSe(kUiSeCancel);
  // Cancel wins when both buttons go down in one frame: the byte is then left as it was, and the
  // owner reads a plain step back.
  if (!cancel && closeAll != nullptr) *closeAll = 1;
  CallWindowCallback(page);
  return true;
}

bool CIMSubMenu::IsInTransition() { return IsUiInTransition(menuState); }

void CIMSubMenu::OpenOrClose(int32_t open, int32_t immediate) {
  timer = 0;
  if (open != 0) {
    // Reopening during a closing is refused too, since menuState must have reached kSubMenuClosed.
    if (menuState != kSubMenuClosed) return;
    closeAll = 0;
    menuState = immediate != 0 ? kSubMenuOpen : kSubMenuOpening;
    return;
  }
  // A close at once (a forced close of the menu) also ends an opening or
  // closing under way: left moving, the window would finish it unseen and
  // swallow the next opening.
  if (immediate != 0) {
    menuState = kSubMenuClosed;
    return;
  }
  if (menuState == kSubMenuOpen) menuState = kSubMenuClosing;
}

void CIMSubMenu::StepOpenClose() {
  if (menuState == kSubMenuOpening || menuState == kSubMenuClosing) {
    StepUiOpenClose(&menuState, &timer, GetStepTicks());
  }
}

bool CIMSubMenu::RunReturnInput() {
  if (menuState != kSubMenuOpen || (pad != 0 && pad != 1)) return false;
  const PadStateBlock* pads = GetPadStateBlock();
  if (pads == nullptr) return false;
  const uint32_t pressed = GetPressed(pads, pad);
  // The leave button is tested first here, so with both pressed the menu is left, whereas
  // RunCancelOrLeave lets cancel win.
  if ((pressed & kInfoMenuLeaveButton) != 0) {
    AskLeaveMenu();
    return true;
  }
  if ((pressed & GetButtonMaskB(pads)) == 0) return false;
  CallWindowCallback(this);
  return true;
}

void CIMSubMenu::AskLeaveMenu() {
  if (!InPreparation()) closeAll = 1;
  CallWindowCallback(this);
}

bool CIMSubMenu::RunCancelOrLeave(const PadStateBlock* pads, uint32_t pressed) {
  if (pads == nullptr) return false;
  if ((pressed & GetButtonMaskB(pads)) != 0) {
    PlayUiSe(kUiSeCancel);
    CallWindowCallback(this);
    return true;
  }
  if ((pressed & kInfoMenuLeaveButton) != 0) {
    PlayUiSe(kUiSeCancel);
    AskLeaveMenu();
    return true;
  }
  return false;
}
