/*
 * Turns one pad's presses into cursor moves and numeric events for the callback given to SetOwner,
 * and keeps the look, focus and input lock of a list. Input moves the cursor, then refreshes
 * `current`, then notifies, so the owner can already read the new value inside the event. Hold
 * locks the input and Release unlocks it, with one extra hold remembered in `skipOnce`. The model
 * comes from ListData and may be null; cursor moves are then skipped, but decide and cancel still
 * reach the owner.
 */
#include "game/modes/infomenu/order_army_list_win.h"

#include "engine/core/pad_state_block.h"
#include "game/modes/infomenu/info_menu_state.h"
#include "game/ui/list_model/list_model_steps.h"
#include "game/ui/pad_event.h"

namespace {

constexpr int32_t kEventRefused = 0;
constexpr int32_t kEventDecide = 1;
constexpr int32_t kEventCancel = 2;
constexpr int32_t kEventUp = 13;
constexpr int32_t kEventDown = 14;
constexpr int32_t kEventPageUp = 15;
constexpr int32_t kEventPageDown = 16;

// The owner event of the cursor move that `repeat` asks for, after moving
// the cursor; 0 when nothing moved.
int32_t MoveCursor(CUiListBase* list, uint32_t repeat, uint32_t pressed) {
  // Directions are tried in the order up, down, left, right. The first one held decides the
  // result, so one call makes at most one move even on a diagonal.
  if ((repeat & kPadUp) != 0) return ListScrollUpLine(list, (pressed & kPadUp) != 0) ? kEventUp : 0;
  if ((repeat & kPadDown) != 0) return ListScrollDownLine(list, (pressed & kPadDown) != 0) ? kEventDown : 0;
  if ((repeat & kPadLeft) != 0) return ListModelPageUp(list) ? kEventPageUp : 0;
  if ((repeat & kPadRight) != 0) return ListModelPageDown(list) ? kEventPageDown : 0;
  return 0;
}

// An empty list has nothing under its cursor; the command itself ignores
// a decide on no army or no target.
bool IsRefused(const CUiListBase& list) {
  return list.count > 0 && TestListBit(list, list.disabledBits, GetListCursorItem(&list));
}

}  // namespace

bool COrderArmyListWinBase::Input() {
  if (inputLock != 0 || active == 0 || (padWord != 0 && padWord != 1)) return false;
  CUiListBase* list = ListData();
  // While a line scroll runs, all input of the frame is dropped, cancel included.
  if (list != nullptr && !UiListBase::StepScroll(list)) return false;
  const PadStateBlock* pads = GetPadStateBlock();
  if (pads == nullptr) return false;
  const uint32_t pressed = GetPressed(pads, padWord);
  if ((pressed & (GetButtonMaskB(pads) | kInfoMenuLeaveButton)) != 0) PlayUiSe(kUiSeCancel);
  if (list != nullptr) {
    const int32_t moved = MoveCursor(list, GetRepeat(pads, padWord), pressed);
    if (moved != 0) {
      PlayUiSe(kUiSeCursor);
      ReadCurrent();
      Notify(moved);
      return true;
    }
  }
  if ((pressed & GetButtonMaskA(pads)) != 0) {
    if (list != nullptr && IsRefused(*list)) {
      PlayUiSe(kUiSeRefused);
      // Code 0 is a real event here, while a 0 from MoveCursor means that nothing moved and is not
      // sent.
      Notify(kEventRefused);
      return true;
    }
    Notify(kEventDecide);
    return true;
  }
  if ((pressed & GetButtonMaskB(pads)) != 0) {
    Notify(kEventCancel);
    return true;
  }
  // The leave button sends no event to the owner; only the return value reports it.
  return (pressed & kInfoMenuLeaveButton) != 0;
}

void COrderArmyListWinBase::ReadCurrent() {
  if (const CUiListBase* list = ListData()) current = ItemValue(GetListCursorItem(list));
}

void COrderArmyListWinBase::SetOwner(void* newOwner, OwnerEvent event) {
  owner = newOwner;
  ownerEvent = event;
}

void COrderArmyListWinBase::Notify(int32_t code) {
  if (ownerEvent != nullptr) ownerEvent(owner, code);
}

void COrderArmyListWinBase::Hold() {
  // Hold, Hold, Release, Release: the second hold sets `skipOnce`, the first release clears it,
  // and the second unlocks the list. It is a flag, so further holds add nothing.
  if (chosen != 0) {
    skipOnce = 1;
    return;
  }
  SetLook(kListLookChosen, kListLookChosenFlags, cursorShown != 0);
  inputLock = 1;
  chosen = 1;
}

void COrderArmyListWinBase::Release() {
  if (chosen == 0) return;
  if (skipOnce != 0) {
    skipOnce = 0;
    return;
  }
  SetLook(kListLookIdle, kListLookIdleFlags, true);
  inputLock = 0;
  chosen = 0;
}

void COrderArmyListWinBase::ActivateForPad(int32_t pad) {
  active = 1;
  SetLook(kOrderListLookActive, kListLookIdleFlags, true);
  // Any other pad value keeps the pad set before.
  if (pad == 0 || pad == 1) padWord = pad;
}

void COrderArmyListWinBase::Deactivate() {
  active = 0;
  focused = 0;
}

void COrderArmyListWinBase::SetLook(int32_t newLook, uint32_t flags, bool shown) {
  look = newLook;
  lookFlags = flags;
  cursorShown = shown ? 1 : 0;
}

void COrderArmyListWinBase::SetFocusWindow(bool set) {
  focused = set ? 1 : 0;
  CUIWindow::SetFocusWindow(set);
}
