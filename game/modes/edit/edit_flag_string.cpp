#include "game/modes/edit/edit_flag_string.h"

#include "game/modes/gallery/keyboard_text.h"

namespace {

// Room for the one character and its zero, with the keyboard's cut
// applied again by the designer when it stores the text.
constexpr int32_t kFlagTypedBytes = 8;

}  // namespace

void CEditFlagStringCtrl::SetUp() {
  keyboard.OpenKeyboard(kEditFlagKeyboardKind);
  if (!IsChild(&keyboard)) AddCtrlChild(&keyboard);
  SetWindowCallback(&keyboard.keyboard, this,
                    [](void* self) { static_cast<CEditFlagStringCtrl*>(self)->OnKeyboardEnded(); });
  SetInputChild(&keyboard);
}

void CEditFlagStringCtrl::TearDown() {
  RemoveChild(&keyboard);
  ClearInputChild();
}

void CEditFlagStringCtrl::Open(int32_t open, int32_t, int32_t) {
  if (open == 0) {
    keyboard.Open(0, 0, 0);
    return;
  }
  ClearKeyboardText(&keyboard.keyboard);
  keyboard.Open(1, 0, 0);
  SetInputChild(&keyboard);
}

void CEditFlagStringCtrl::OnKeyboardEnded() {
  if (keyboard.keyboard.result == kKeyboardConfirmed) {
    char typed[kFlagTypedBytes] = {};
    (void)GetKeyboardText(&keyboard.keyboard, sizeof typed, typed);
    if (onEnded != nullptr) onEnded(owner, typed);
  } else if (keyboard.keyboard.result == kKeyboardCancelled) {
    if (onEnded != nullptr) onEnded(owner, nullptr);
  }
}
