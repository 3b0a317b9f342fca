#include "game/modes/settings/setting_window.h"

#include "engine/core/pad_state_block.h"
#include "game/app/frame.h"
#include "game/ui/draw_list_2d.h"
#include "game/ui/pad_event.h"
#include "game/ui/ui_state.h"

SettingPadInput ReadSettingPadInput(int32_t pad) {
  SettingPadInput input;
  const PadStateBlock* pads = GetPadStateBlock();
  if (pads == nullptr || pad < 0 || pad > 1) return input;
  input.trigger = GetPressed(pads, pad);
  input.repeat = GetRepeat(pads, pad);
  input.decide = GetButtonMaskA(pads);
  input.cancel = GetButtonMaskB(pads);
  return input;
}

int32_t StepChoiceWrap(int32_t value, int32_t count, int32_t step) {
  if (count <= 0) return value;
  if (step < 0) return value <= 0 ? count - 1 : value - 1;
  return value >= count - 1 ? 0 : value + 1;
}

// ------------------------------------------------------------- the base class ---

void CSettingWindow::ResetCommon() {
  windowState = kSettingClosed;
  timer = 0;
  cycle[0] = 0;
  cycle[1] = 0;
  cursor = 0;
}

void CSettingWindow::Update() {
  const int32_t ticks = GetStepTicks();
  if (windowState == kSettingOpening || windowState == kSettingClosing) {
    StepUiOpenClose(&windowState, &timer, ticks);
  }
  cycle[0] = StepPhase(cycle[0], kSettingCycleTicks);
  cycle[1] = StepPhase(cycle[1], kSettingCycleTicks);
}

void CSettingWindow::Draw() {
  switch (windowState) {
    case kSettingOpening:
      transform.Blend(timer, kUiOpenTicks, 0.0f, 1.0f, 1.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f);
      break;
    case kSettingClosing:
      transform.Blend(timer, kUiCloseTicks, 1.0f, 0.0f, 1.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f);
      break;
    case kSettingOpen:
      transform.Reset();
      break;
    default:
      return;
  }
  // Each entry goes in only while the list has room; a full list drops the
  // rest of this frame's ranges.
  if (!Is2DDrawListFull()) PushDrawEntry(&transform, &transform + 1, kDrawLayerAll);
  QueuePrimitives();
  if (!Is2DDrawListFull()) PushDrawEntry(&closeTransform, &closeTransform + 1, kDrawLayerAll);
}

bool CSettingWindow::IsInTransition() { return IsUiInTransition(windowState); }

bool CSettingWindow::Run() {
  if (HandleInput() == 1 && userData != nullptr && callback != nullptr) callback(userData);
  return true;
}

void CSettingWindow::Open(int32_t show, int32_t instant, int32_t notify) {
  if (show != 0) {
    windowState = instant != 0 ? kSettingOpen : kSettingOpening;
  } else {
    windowState = instant != 0 ? kSettingClosed : kSettingClosing;
  }
  timer = 0;
  if (notify != 0) OnMessageState(show, 1);
}

void CSettingWindow::OnMessageState(int32_t show, int32_t flag) {
  if (show == 0 || cursor < 0 || cursor >= RowCount()) {
    ReleaseCurFrameMessage(false);
    return;
  }
  const int32_t help = RowHelpMessage(cursor);
  if (!IsCurFrameMessageOwned() || GetCurFrameMessageOwner() != help) SetCurFrameMessageOwner(help, flag != 0);
  const int32_t guide = GuideEntry();
  if (KeepsShownGuide() && IsCurFrameGuideShown() && GetCurFrameGuideEntry() == guide) return;
  SetScreenGuide(guide, flag, GuidePad());
}

bool CSettingWindow::StepCursor(const SettingPadInput& input) {
  const int32_t last = RowCount() - 1;
  if (last < 0) return false;
  int32_t next = cursor;
  if ((input.repeat & kPadUp) != 0) {
    if (cursor > 0) {
      next = cursor - 1;
    } else if ((input.trigger & kPadUp) != 0) {
      next = last;
    }
  } else if ((input.repeat & kPadDown) != 0) {
    if (cursor < last) {
      next = cursor + 1;
    } else if ((input.trigger & kPadDown) != 0) {
      next = 0;
    }
  }
  if (next == cursor) return false;
  cursor = next;
  PlayUiSe(kUiSeCursor);
  return true;
}

void CSettingWindow::CancelToLastRow() {
  PlayUiSe(kUiSeCursor);
  cursor = RowCount() - 1;
}
