// The small HUD boxes' draws: the pulsing prompt, the title wipe and the
// result boxes.

#include <algorithm>
#include <cmath>
#include <numbers>

#include "game/battle/hud/hud_digits.h"
#include "game/battle/hud/hud_sheet_sprite.h"
#include "game/battle/hud/hud_sheets.h"
#include "game/battle/hud/pulsing_prompt.h"
#include "game/battle/hud/result_boxes.h"
#include "game/battle/hud/title_wipe.h"

namespace {

constexpr float kScreenWidth = 1280.0f;
// The rest rectangle is centred on a 1280 x 720 screen: (1280 - 512) / 2 = 384 and (720 - 328) / 2
// = 196.
constexpr float kRestLeft = 384.0f;
constexpr float kRestTop = 196.0f;
constexpr float kRestWidth = 512.0f;
constexpr float kRestHeight = 328.0f;
constexpr uint32_t kDrawModeBurst = 6;
constexpr uint32_t kDrawModeFlash = 3;

// A rest-sized picture grown to (w, h) about the screen centre.
WipeRect Centred(float w, float h, int32_t alpha) {
  // Half of the growth goes to each side, so the centre stays at (640, 360): 1920 x 1080 starts at
  // x = 384 - 704 = -320 and y = 196 - 376 = -180.
  return WipeRect{kRestLeft - (w - kRestWidth) / 2.0f, kRestTop - (h - kRestHeight) / 2.0f, w, h, alpha};
}
WipeRect AtRest(int32_t alpha) { return WipeRect{kRestLeft, kRestTop, kRestWidth, kRestHeight, alpha}; }

void Place(CPrimSprt* s, const WipeRect& r) {
  s->x0 = r.x;
  s->y0 = r.y;
  s->x1 = r.x + r.width;
  s->y1 = r.y + r.height;
  // Clamped before the cast, since a value outside 0 to 255 would wrap in the byte.
  s->colour = PrimColor{255, 255, 255, static_cast<uint8_t>(std::clamp(r.alpha, 0, 255))};
}

}  // namespace

// ---------------------------------------------------------- the pulsing prompt ---

int32_t PulsingPromptAlpha(int32_t counter) {
  // The counter is an angle in degrees. 0 gives 63 and 90 gives the peak of 255, while 270 gives
  // -129, which the clamp turns to 0, so the prompt is fully out for part of each turn.
  const double s = std::sin(static_cast<double>(counter) * std::numbers::pi / 180.0);
  return std::clamp(static_cast<int32_t>(s * 192.0 + 63.0), 0, 255);
}

void DrawPulsingPrompt(PulsingPrompt* prompt) {
  if (prompt == nullptr) return;
  const LinkTexSet* sheet = GetHudSheetA();
  if (SetHudSheetSprite(&prompt->sprites[0], sheet, 1, 10, Point2D{420.0f, 386.0f})) {
    prompt->sprites[0].colour.a = static_cast<uint8_t>(PulsingPromptAlpha(prompt->counter));
  }
  SetHudSheetSprite(&prompt->sprites[1], sheet, 1, 39, Point2D{1018.0f, 444.0f});
  PushHudPrims(prompt->sprites);
}

// --------------------------------------------------------------- the title wipe ---

WipeRect TitleWipeBand(int32_t t) {
  if (t < 40) {
    const float w = kScreenWidth * static_cast<float>(std::max(0, t)) / 40.0f;
    return WipeRect{(kScreenWidth - w) / 2.0f, 361.0f, w, 8.0f, 255};
  }
  if (t < 60) {
    const float c = static_cast<float>(t - 40);
    // The line opens into the full band about its centre at y = 365: t = 50 gives y = 313 and a
    // height of 104.
    return WipeRect{0.0f, 265.0f + 96.0f * (20.0f - c) / 20.0f, kScreenWidth, (200.0f * c + 8.0f * (20.0f - c)) / 20.0f,
                    255};
  }
  return WipeRect{0.0f, 265.0f, kScreenWidth, 200.0f, 255};
}

WipeRect TitleWipeEmblem(int32_t t) {
  if (t <= 60) return AtRest(0);
  if (t <= 70) {
    const float c = static_cast<float>(t - 60);
    // Shrinks quickly from 1920 x 1080 to 1.05 times the rest size: t = 65 gives 1228.8 x 712.2.
    // The next 130 counts take off the last twentieth slowly.
    return Centred((1920.0f * (10.0f - c) + 537.6f * c) / 10.0f, (1080.0f * (10.0f - c) + 344.4f * c) / 10.0f, 255);
  }
  if (t <= 200) {
    const float c = static_cast<float>(t - 70);
    return Centred((537.6f * (130.0f - c) + 512.0f * c) / 130.0f, (344.4f * (130.0f - c) + 328.0f * c) / 130.0f, 255);
  }
  return AtRest(255);
}

WipeRect TitleWipeBurst(int32_t t) {
  if (t <= 70 || t > 100) return AtRest(0);
  // Starts at the size the emblem has at 70 and grows while it fades: t = 85 gives a width of
  // 1228.8 and alpha 127. The alpha reaches 0 at t = 100.
  const float c = static_cast<float>(t - 70);
  return Centred((537.6f * (30.0f - c) + 1920.0f * c) / 30.0f, (344.4f * (30.0f - c) + 1080.0f * c) / 30.0f,
                 static_cast<int32_t>((30.0f - c) / 30.0f * 255.0f));
}

WipeRect TitleWipeTitle(int32_t t) {
  if (t <= 70) return AtRest(0);
  WipeRect r = AtRest(255);
  if (t <= 100) {
    const float c = static_cast<float>(t - 70);
    // Only the height on screen and the alpha move; x and the size stay at rest. t = 85 gives y =
    // 120 and alpha 127, and the slide then goes on from 140 to 196 at full alpha.
    r.y = (100.0f * (30.0f - c) + 140.0f * c) / 30.0f;
    r.alpha = static_cast<int32_t>(c / 30.0f * 255.0f);
  } else if (t <= 200) {
    const float c = static_cast<float>(t - 100);
    r.y = (140.0f * (100.0f - c) + 196.0f * c) / 100.0f;
  }
  return r;
}

void DrawTitleWipe(TitleWipe* wipe) {
  if (wipe == nullptr || IsHudDemoBattle() || wipe->shown == 0) return;
  const LinkTexSet* sheet = GetHudSheetA();
  const int32_t t = wipe->counter;
  const int32_t kind = wipe->kind;
  const int32_t bandEntry = kind == 0 ? 67 : kind == 2 ? 69 : kind == 3 ? 70 : 68;
  const WipeRect band = TitleWipeBand(t);
  SetHudSheetSpriteSized(&wipe->band, sheet, 0, bandEntry, Point2D{band.x, band.y}, Point2D{band.width, band.height});
  const bool emblemKind = kind == 0 || kind == 2;
  // Kinds 0 and 2 take the shrinking emblem with its burst; the others take the sliding title and
  // no burst. Any kind other than 0, 2 and 3 uses entry 36 with band entry 68.
  const int32_t entry = emblemKind ? (kind == 0 ? 35 : 37) : (kind == 3 ? 38 : 36);
  const WipeRect main = emblemKind ? TitleWipeEmblem(t) : TitleWipeTitle(t);
  // Place comes after the sheet sprite is set, so the animated rectangle and alpha are the ones
  // that stand.
  if (SetHudSheetSprite(&wipe->emblem, sheet, 1, entry, Point2D{main.x, main.y})) Place(&wipe->emblem, main);
  const WipeRect burst = TitleWipeBurst(t);
  // The flash lights the burst's rectangle while the burst shows; at rest
  // a white quad would cover the emblem.
  const bool bursting = emblemKind && burst.alpha > 0;
  if (bursting && SetHudSheetSprite(&wipe->burst, sheet, 1, entry, Point2D{burst.x, burst.y})) {
    Place(&wipe->burst, burst);
    wipe->burst.header = WithShaderMode(wipe->burst.header, kDrawModeBurst);
  } else {
    wipe->burst.SetHidden(true);
  }
  wipe->flash.SetRect(burst.x, burst.y, burst.x + burst.width, burst.y + burst.height);
  wipe->flash.SetColour(PrimColor{255, 255, 255, 255});
  wipe->flash.header = WithShaderMode(wipe->flash.header, kDrawModeFlash);
  wipe->flash.SetHidden(!bursting);
  // One range runs from the band to the flash, so the wipe's primitives must stay next to each
  // other in this order. Hidden ones remain in the range.
  PushHudPrims(&wipe->band, &wipe->flash + 1);
}

// ------------------------------------------------------------- the result boxes ---

int32_t LayoutResultNumber(CPrimSprt* sprites, int32_t value, float x, float y, float scale) {
  constexpr int32_t kDigitEntry = 23;
  // Hiding the whole row first keeps digits of an earlier, longer number from showing behind a
  // shorter one.
  HideSprites(sprites, kResultDigits);
  const LinkTexSet* sheet = GetHudSheetA();
  if (sheet == nullptr) return 0;
  value = std::clamp(value, 0, kResultMax);
  const int32_t n = HudDigitCount(value, kResultDigits);
  for (int32_t i = 0; i < n; ++i) {
    // Digits are fetched from the units up but laid out from the left, hence n - 1 - i: 47 uses
    // entry 27 for the 4, then 30 for the 7.
    const int32_t entry = kDigitEntry + HudDigitAt(value, n - 1 - i);
    const Point2D size = HudSheetEntrySize(sheet, 1, entry);
    SetHudSheetSpriteSized(&sprites[i], sheet, 1, entry, Point2D{x, y}, Point2D{size.x * scale, size.y * scale});
    x += size.x * scale;
  }
  return n;
}

void DrawResultBoxes(ResultBoxes* boxes) {
  if (boxes == nullptr || boxes->shown == 0) return;
  constexpr float kSmallScale = 0.4f;
  for (int32_t i = 0; i < kResultBoxes; ++i) {
    const ResultBoxes::Box& box = boxes->boxes[i];
    if (box.shown == 0) continue;
    // Such a box shows its value twice, at full size here and at the small scale below.
    if (box.mode == 0 && box.large != 0) {
      const bool two = boxes->splitView != 0;
      if (LayoutResultNumber(boxes->large, box.value, two ? 696.0f : 576.0f, two ? 320.0f : 578.0f, 1.0f) > 0) {
        PushHudPrims(boxes->large);
      }
    }
    // The column follows the box's mode, not its index.
    const float x = box.mode == 0 ? 959.0f : 1091.0f;
    if (LayoutResultNumber(boxes->numbers[i], box.value, x, 48.0f, kSmallScale) > 0) PushHudPrims(boxes->numbers[i]);
  }
}
