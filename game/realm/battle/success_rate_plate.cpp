/*
 * Lays out a percentage on a plate, one font prim per digit at fixed places 14 apart, so the
 * digits don't shift as the rate changes. The whole group is queued as one range from the frame to
 * the caption, so the member order of SuccessRatePlatePrims matters: a prim placed behind the
 * caption would not be drawn.
 */
#include "game/realm/battle/success_rate_plate.h"

#include "engine/core/format_text.h"
#include "game/data/tables/text_tables.h"
#include "game/ui/draw_list_2d.h"
#include "game/ui/emit_2d.h"
#include "game/ui/window_sheet.h"

namespace {

constexpr float kPlateGlyph = 22.0f;
constexpr int32_t kPlateMainColour = 1;
constexpr float kPlateTextY = 8.0f;
constexpr float kCaptionX = 26.0f;
constexpr float kHundredsX = 97.0f;
constexpr float kTensX = 111.0f;
constexpr float kUnitsX = 125.0f;
constexpr float kUnitLabelX = 139.0f;

void PlateText(CPrimFont* font, Point2D plate, float dx, const char* text) {
  LayFontText(font, plate.x + dx, plate.y + kPlateTextY, kPlateGlyph, kPlateMainColour, TEXT_ALIGN_LEFT, text);
}

void PlateDigit(CPrimFont* font, Point2D plate, float dx, uint32_t digit) {
  char text[4];
  FormatText(text, sizeof text, "%d", static_cast<int32_t>(digit));
  PlateText(font, plate, dx, text);
}

}  // namespace

void DrawSuccessRatePlate(SuccessRatePlatePrims* prims, uint32_t rate, Point2D position, uint8_t noRate) {
  if (prims == nullptr) return;
  SetupSheetSprite152(&prims->frame, position, Point2D{kSuccessRatePlateWidth, kSuccessRatePlateHeight});
  PlateText(&prims->caption, position, kCaptionX, GetSystemText(kSuccessRateCaptionRow));
  // All three places are hidden first, so a rate falling from 100 to 45 leaves no old hundreds
  // digit behind.
  prims->hundreds.SetHidden(true);
  prims->tens.SetHidden(true);
  prims->units.SetHidden(true);
  if (noRate != 0) {
    char text[256];
    FormatText(text, sizeof text, "%s", GetSystemText(kSuccessRateNoRateRow));
    PlateText(&prims->tens, position, kTensX, text);
  } else {
    if (rate >= 100) PlateDigit(&prims->hundreds, position, kHundredsX, rate / 100);
    // The test uses the whole rate, so a zero in the middle is kept: 105 gives 1, then 105 % 100 /
    // 10 = 0, then 5. A rate of 7 shows the units alone.
    if (rate >= 10) PlateDigit(&prims->tens, position, kTensX, rate % 100 / 10);
    PlateDigit(&prims->units, position, kUnitsX, rate % 10);
  }
  PlateText(&prims->unit, position, kUnitLabelX, GetSystemText(kSuccessRateUnitRow));
  // The list's layer override decides the layer of an entry queued on all.
  if (!Is2DDrawListFull()) PushDrawEntry(&prims->frame, &prims->caption + 1, kDrawLayerAll);
}
