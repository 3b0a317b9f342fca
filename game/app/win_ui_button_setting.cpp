#include "game/app/win_ui_button_setting.h"

#include "engine/core/pad_state_block.h"
#include "game/ui/pad_event.h"
#include "game/ui/ui_state.h"

void InitButtonSettingWindow(CWINUIButtonSetting* window, int32_t pad) {
  if (window == nullptr || pad < 0 || pad > 1) return;
  window->pad = pad;
  window->mode = kButtonSettingBrowse;
  window->captureRow = kButtonSettingRestRow;
  window->waitRelease = 0;
  window->listLocked = 0;
}

void CWINUIButtonSetting::Open(int32_t show, int32_t instant, int32_t) {
  OpenUiRecord(&windowState, &timer, show != 0, instant != 0);
}

void CWINUIButtonSetting::Update() { StepUiOpenClose(&windowState, &timer, GetStepTicks()); }

bool CWINUIButtonSetting::IsInTransition() { return IsUiInTransition(windowState); }

int32_t CWINUIButtonSetting::HandleInput() {
  if (IsInTransition() || mode != kButtonSettingBrowse) return 0;
  const PadStateBlock* pads = GetPadStateBlock();
  if (pads == nullptr) return 0;
  const uint32_t cancel = GetButtonMaskB(pads);
  if (cancel == 0 || (GetPressed(pads, pad) & cancel) == 0) return 0;
  PlayUiSe(kUiSeCancel);
  return 1;
}
