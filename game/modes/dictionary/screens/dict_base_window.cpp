#include "game/modes/dictionary/screens/dict_base_window.h"

namespace {

constexpr int32_t kOpenMotion = 0;
constexpr int32_t kCloseMotion = 1;

}  // namespace

void CDictBaseWindow::OpenClose(bool open, bool immediate) {
  if (open) {
    if (immediate) {
      SetPartWindowShown(this, true);
      counter = 0;
      return;
    }
    OpenPartWindow(this, kOpenMotion, false);
    return;
  }
  if (immediate) {
    SetPartWindowShown(this, false);
    counter = 0;
    return;
  }
  ClosePartWindow(this, kCloseMotion, false);
}
