/*
 * Shows two numbers in a small framed panel under a title chosen by the mode. The values and mode
 * are set from outside and read afresh at each draw, while updates only advance the blink counter.
 */
#include "game/realm/battle/damage_prediction_window.h"

#include "engine/core/format_text.h"
#include "game/data/tables/text_tables.h"
#include "game/realm/battle/battle_window_layout.h"
#include "game/realm/realm_accessors.h"
#include "game/ui/draw_list_2d.h"
#include "game/ui/ui_state.h"
#include "game/ui/window_sheet.h"

namespace {

constexpr int32_t kTextColour = 1;
constexpr float kGlyph = 22.0f;
constexpr Point2D kTitle{16.0f, 12.0f};
constexpr Point2D kValue{180.0f, 44.0f};
constexpr float kValuePitch = 120.0f;

void LayOut(CPrimFont* font, float x, float y, TEXT_ALIGN_ID align, const char* text) {
  (void)LayOutWindowText(font, Point2D{x, y}, kGlyph, kTextColour, align, text);
}

}  // namespace

void CDominyDamagePredictionWindow::SetUp() {
  blinkTimer = 0;
  values[0] = 0;
  values[1] = 0;
  mode = 0;
}

void CDominyDamagePredictionWindow::OnUpdate() { blinkTimer = StepPhase(blinkTimer, kDamagePredictionBlinkTicks); }

void CDominyDamagePredictionWindow::DrawContents() {
  DamagePredictionPrims& p = prims;
  SetupSheetSprite152(&p.frame, Point2D{x, y}, Point2D{kDamagePredictionWidth, kDamagePredictionHeight});
  LayOut(&p.title, x + kTitle.x, y + kTitle.y, TEXT_ALIGN_LEFT,
         GetSystemText(mode != 0 ? kDamagePredictionAltTitleRow : kDamagePredictionTitleRow));
  for (int32_t i = 0; i < 2; ++i) {
    char number[16];
    FormatText(number, sizeof number, "%d", values[i]);
    // Right-aligned, so the values end at fixed columns whatever their length: 180 and 300 from
    // the window's left edge, inside its width of 330.
    LayOut(&p.values[i], x + kValue.x + kValuePitch * static_cast<float>(i), y + kValue.y, TEXT_ALIGN_RIGHT, number);
    // The bands follow the values only when drawn, so after a setter they are stale until the next
    // draw.
    bands[i] = GetValueBand5(values[i]);
    p.bands[i].SetHidden(true);
  }
  p.marker.SetHidden(true);
  // The entry covers all the prims from the frame on, including the bands and marker, which is why
  // those are hidden explicitly.
  if (!Is2DDrawListFull()) PushDrawEntry(&p.frame, &p + 1, kDrawLayerAll);
}
