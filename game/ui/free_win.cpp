#include "game/ui/free_win.h"

int32_t CFreeWin::MakeChoiceLayout(int32_t a, int32_t b) {
  choiceA = a;
  choiceB = b;
  return a != 0 || b != 0 ? 1 : 0;
}

void CFreeWin::Update(int32_t ticks) {
  if (state == kUiOpening) {
    counter += ticks;
    if (counter >= kUiOpenTicks) {
      state = kUiShown;
      counter = 0;
    }
  } else if (IsClosing()) {
    counter += ticks;
    if (counter >= kUiCloseTicks) {
      state = kUiHidden;
      counter = 0;
    }
  }
}

void CFreeWin::StartClosing() {
  if (IsHidden() || IsClosing()) return;
  state = kUiClosing;
  counter = 0;
}

void CFreeWin::StartOpening() {
  state = kUiOpening;
  counter = 0;
  callbackObject = nullptr;
  callback = nullptr;
}

void CFreeWin::ResetFrame() {
  frame = FrameRect{};
  flagA = 0;
  flagB = 0;
}

void CFreeWin::CallCallback() {
  if (callback != nullptr) callback(callbackObject);
}

namespace {

struct GlobalWindows {
  CFreeWin windows[2];
  bool created = false;
};

GlobalWindows g_global;

}  // namespace

bool CreateGlobalMessageWindows() {
  if (!g_global.created) {
    g_global.windows[0] = CFreeWin{};
    g_global.windows[1] = CFreeWin{};
    g_global.created = true;
  }
  return true;
}

void ReleaseGlobalMessageWindows() { g_global.created = false; }

CFreeWin* GetGlobalMessageWindow(int32_t index) {
  if (!g_global.created || index < 0 || index > 1) return nullptr;
  return &g_global.windows[index];
}
