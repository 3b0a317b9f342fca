#include "game/modes/infomenu/order_army_list_win.h"

#include "engine/core/pad_state_block.h"
#include "game/ui/pad_event.h"

namespace {

constexpr uint32_t kLeaveMenuButton = 0x8;
constexpr int32_t kEventDecide = 1;
constexpr int32_t kEventCancel = 2;

}  // namespace

bool COrderArmyListWinBase::Run() {
  if (inputLock != 0 || active == 0 || (padWord != 0 && padWord != 1)) return false;
  const PadStateBlock* pads = GetPadStateBlock();
  if (pads == nullptr) return false;
  const uint32_t pressed = GetPressed(pads, padWord);
  if ((pressed & (GetButtonMaskB(pads) | kLeaveMenuButton)) != 0) PlayUiSe(kUiSeCancel);
  if ((pressed & GetButtonMaskA(pads)) != 0) {
    Notify(kEventDecide);
    return true;
  }
  if ((pressed & GetButtonMaskB(pads)) != 0) {
    Notify(kEventCancel);
    return true;
  }
  return (pressed & kLeaveMenuButton) != 0;
}

void COrderArmyListWinBase::SetOwner(void* newOwner, OwnerEvent event) {
  owner = newOwner;
  ownerEvent = event;
}

void COrderArmyListWinBase::Notify(int32_t code) {
  if (ownerEvent != nullptr) ownerEvent(owner, code);
}

void COrderArmyListWinBase::Hold() {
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
