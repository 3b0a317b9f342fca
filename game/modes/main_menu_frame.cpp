#include "game/modes/main_menu_frame.h"

#include "engine/core/pad_state_block.h"
#include "game/app/gameflow.h"

CMainMenuFrame::CMainMenuFrame() {
  const int32_t remembered = GetFrontEndState().mainMenuSelection;
  cursor = remembered >= 0 && remembered < kEntryCount ? remembered : 0;
}

void CMainMenuFrame::Update() {
  PadStateBlock* pads = GetPadStateBlock();
  const uint32_t repeat = GetRepeat(pads, 0);
  if ((repeat & kPadUp) != 0) {
    cursor = (cursor + kEntryCount - 1) % kEntryCount;
  } else if ((repeat & kPadDown) != 0) {
    cursor = (cursor + 1) % kEntryCount;
  } else if (IsMaskAPressed(pads)) {
    selection[0] = cursor;
    GetFrontEndState().mainMenuSelection = cursor;
    resultCode.store(1);
  }
}
