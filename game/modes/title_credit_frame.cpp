/*
 * Steps the title through numbered states: 1 waits for the pictures, 2 fades in, 3 waits for a
 * press, 4 fades out and 9 stores the result that IsDone reads. A press runs 3, 5, 6, 4, 9 and a
 * timeout 3, 4, 9, with timedOut remembering which it was. PrepareDraw builds the sprites from the
 * state and blink counter Update left, and Draw queues them only if that succeeded.
 */
#include "game/modes/title_credit_frame.h"

#include "engine/core/pad_state_block.h"
#include "game/app/front_end_resources.h"
#include "game/app/input_devices.h"
#include "game/ui/draw_list_2d.h"
#include "game/ui/pad_event.h"
#include "game/ui/sheet_sprites.h"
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
      // The blink phase wraps at 100 ticks: 98 plus a step of 3 gives 1.
      blinkCounter = (blinkCounter + ticks) % 100;
      const bool start = (GetPressed(GetPadStateBlock(), 0) & kStartButton) != 0 || IsAnyKeyDown();
      // The press is tested before the idle time, so one arriving on the last tick still starts
      // the game.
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

void CTitleCreditFrame::PrepareDraw() {
  spritesReady = 0;
  if (!IsTitleResourceFlagSet()) return;
  const SheetSpriteRecord* sheets = GetFrontSpriteSheets();
  const Point2D none{0.0f, 0.0f};
  SetSheetSpriteB(0, &sprites[0], Point2D{kTitleLogoX, kTitleLogoY}, sheets, none);
  SetSheetSpriteB(2, &sprites[1], Point2D{kTitleCopyrightX, kTitleCopyrightY}, sheets, none);
  SetSheetSpriteB(1, &sprites[2], Point2D{kTitlePromptX, kTitlePromptY}, sheets, none);
  sprites[2].colour.a = 255;
  SetSheetSpriteB(1, &sprites[3], Point2D{kTitlePromptX, kTitlePromptY}, sheets, none);
  // The glow lies exactly over the opaque prompt, so its alpha alone makes the blink.
  sprites[3].colour.a = static_cast<uint8_t>(state == 3 ? PulseAlpha(blinkCounter, 0) : 0);
  sprites[4].SetHidden(true);
  spritesReady = 1;
}

void CTitleCreditFrame::Draw() {
  if (IsTitleResourceFlagSet()) DrawTexturePack(GetFrontTexturePack());
  // Over the background picture: the list draws in the order it was given.
  if (spritesReady != 0) PushDrawEntry(&sprites[0], &sprites[kSpriteCount], kDrawLayerAll);
  Flush2DDrawList(kDrawLayerAll);
}
