#include "game/realm/screens/dominy_tutorial_window.h"

#include "engine/core/pad_state_block.h"
#include "game/ui/pad_event.h"
#include "game/ui/ui_state.h"

void CDominyTutorialWindow::SetUp() {
  windowState = kUiHidden;
  timer = 0;
  viewer[0] = 0;
  viewer[1] = 0;
}

void CDominyTutorialWindow::Open(int32_t show, int32_t instant, int32_t) {
  OpenUiRecord(&windowState, &timer, show != 0, instant != 0);
}

bool CDominyTutorialWindow::IsInTransition() { return IsUiInTransition(windowState); }

void CDominyTutorialWindow::OnUpdate() { StepUiOpenClose(&windowState, &timer, GetStepTicks()); }

bool CDominyTutorialWindow::OnInput() {
  if (windowState != kUiShown) return false;
  const PadStateBlock* pads = GetPadStateBlock();
  if (pads == nullptr) return false;
  const uint32_t cancel = GetButtonMaskB(pads);
  for (int32_t pad = 0; pad < 2; ++pad) {
    if (viewer[pad] == 0 || cancel == 0 || (GetPressed(pads, pad) & cancel) == 0) continue;
    PlayUiSe(kUiSeCancel);
    if (callback != nullptr) callback(userData);
    return true;
  }
  return false;
}
