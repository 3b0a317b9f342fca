/*
 * Draws a slider whose knob glides from its previous value to the current one. The glide value
 * becomes an x on the track, and that x places both the band and the knob before all the pieces
 * are queued together.
 */
#include "game/battle/hud/slider_marker.h"

#include <algorithm>

#include "game/battle/hud/hud_sheet_sprite.h"
#include "game/battle/hud/hud_sheets.h"
#include "game/data/state/link_tex_set.h"
#include "game/ui/sprite_sheet.h"

namespace {

constexpr int32_t kGlideSteps = 16;
constexpr float kTrackLeft = 384.0f;
constexpr float kTrackRight = 896.0f;
constexpr float kBandHeight = 24.0f;
constexpr float kKnobMin = 400.0f;
constexpr float kKnobMax = 880.0f;
constexpr float kKnobHalf = 26.0f;
constexpr uint32_t kDrawModeCover = 11;

}  // namespace

int32_t SliderMarkerValue(const SliderMarker& m) {
  // From 200 to 600 with 4 of 16 steps left, the offset is -400 x 4 / 16 = -100, giving 500; at 0
  // steps the value itself remains.
  const int64_t glide = static_cast<int64_t>(m.previous - m.value) * std::max(0, m.remaining) / kGlideSteps;
  return m.value + static_cast<int32_t>(glide);
}

// Values 0 to 1000 span x 384 to 896 in whole pixels, so 500 lands at 640.
float SliderMarkerX(int32_t v) { return static_cast<float>(static_cast<int64_t>(v) * 512 / 1000) + kTrackLeft; }

void DrawSliderMarker(SliderMarker* marker) {
  if (marker == nullptr || marker->active == 0) return;
  SliderMarker& m = *marker;
  const float y = m.splitView != 0 ? 162.0f + static_cast<float>(m.view) * 360.0f : 324.0f;
  const float x = SliderMarkerX(SliderMarkerValue(m));
  const LinkTexSet* sheet = GetHudSheetA();
  SetHudSheetSprite(&m.track, sheet, 0, 11, Point2D{kTrackLeft, y});
  SpriteSheetRecord band;
  GetHudSheetEntry(sheet, 0, 13, &band);
  SetQuadFromSheetSized(&m.band, band, sheet != nullptr ? sheet->textureA : nullptr, Point2D{x, y},
                        Point2D{kTrackRight - x, kBandHeight});
  m.band.SetColour(PrimColor{255, 255, 255, 255});
  m.band.header = WithShaderMode(m.band.header, kDrawModeCover);
  // At the track's right end the band's width would be zero or negative.
  m.band.SetHidden(x >= kTrackRight);
  SetHudSheetSpriteSized(&m.frame, sheet, 0, 12, Point2D{m.track.x0, m.track.y0},
                         Point2D{m.track.x1 - m.track.x0, m.track.y1 - m.track.y0});
  // The clamp holds the knob's centre within 400 to 880: value 0 gives x 384, drawn from 400 - 26
  // = 374.
  SetHudSheetSprite(&m.knob, sheet, 0, 10, Point2D{std::clamp(x, kKnobMin, kKnobMax) - kKnobHalf, y});
  // One range runs from track through knob, so these members must stay contiguous.
  PushHudPrims(&m.track, &m.knob + 1);
}
