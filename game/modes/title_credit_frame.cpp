#include "game/modes/title_credit_frame.h"

#include "engine/core/pad_state_block.h"
#include "game/app/front_end_resources.h"
#include "game/app/input_devices.h"
#include "game/ui/draw_list_2d.h"
#include "game/ui/pad_event.h"
#include "game/ui/shared_ui_records.h"
#include "game/ui/texture_pack.h"
#include "game/ui/ui_state.h"

void CTitleCreditFrame::Update() {
  const int32_t ticks = GetStepTicks();
  switch (state) {
    case 1:
      if (!IsTitleResourceReady(this)) break;
      SetFadeIn(kFadeSeconds);
      state = 2;
      break;
    case 2:
      if (IsFadeDone()) {
        idleCounter = 0;
        state = 3;
      }
      break;
    case 3: {
      blinkCounter = (blinkCounter + ticks) % 100;
      const bool start = (GetPressed(GetPadStateBlock(), 0) & kStartButton) != 0 || IsAnyKeyDown();
      if (start) {
        PlayUiSe(kStartSe);
        state = 5;
        break;
      }
      idleCounter += ticks;
      if (idleCounter > kIdleTicks) {
        SetFadeOut(kFadeSeconds);
        timedOut = 1;
        state = 4;
      }
      break;
    }
    case 4:
      if (IsFadeDone()) state = 9;
      break;
    case 5: state = 6; break;
    case 6:
      SetFadeOut(kFadeSeconds);
      timedOut = 0;
      state = 4;
      break;
    case 9: resultCode.store(timedOut != 0 ? 2 : 1); break;
    default: break;
  }
  if (state != 3) blinkCounter = 0;
}

void CTitleCreditFrame::Draw() {
  if (IsTitleResourceFlagSet()) DrawTexturePack(GetFrontTexturePack());
  Flush2DDrawList(kDrawLayerAll);
}
