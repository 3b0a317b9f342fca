/*
 * Animates one picture as three layered sprites and draws a wrapped description below it.
 * OnActivate restarts the clock, OnUpdate advances it and samples the three key tracks into
 * outputs, and DrawContents turns those poses into sprite rectangles and alphas. The owner must
 * set wayoflife before drawing; a value outside 0..99 hides everything. The emblem's track drives
 * the clock for all three, since its last key is what holds the time.
 */
#include "game/realm/screens/wayoflife_disp_window.h"

// Sections: the tracks, the window.

#include <cstdint>

#include "game/data/tables/text_tables.h"
#include "game/realm/realm_services.h"
#include "game/ui/draw_list_2d.h"
#include "game/ui/font_system.h"
#include "game/ui/pad_event.h"
#include "game/ui/picture_slot_setup.h"
#include "game/ui/resource_slots.h"
#include "game/ui/sprite_sheet.h"
#include "game/ui/texture_slots.h"
#include "game/ui/ui_services.h"
#include "game/ui/ui_state.h"

// -------------------------------------------------------------- the tracks ---
// The emblem fades in and then holds at 70; the glow swells in, shrinks
// onto the emblem and fades out wide; the ring flashes once at 32.

const KeyTrackKey kWayoflifeEmblemTrack[3] = {
    {14.0f, 0.0f, 0.0f, 1.0f, 1.0f, 0.0f, -1.0f, 0},
    {26.0f, 0.0f, 0.0f, 1.0f, 1.0f, 1.0f, -1.0f, 0},
    {70.0f, 0.0f, 0.0f, 1.0f, 1.0f, 1.0f, 70.0f, 1},
};
// The glow overshoots to 0.8 at 22 and settles at full size at 26, the moment the emblem reaches
// full alpha; from 32 it grows to three times the size while fading out.
const KeyTrackKey kWayoflifeGlowTrack[6] = {
    {0.0f, 0.0f, 0.0f, 3.0f, 3.0f, 0.0f, -1.0f, 0},  {14.0f, 0.0f, 0.0f, 2.4f, 2.4f, 0.3f, -1.0f, 0},
    {22.0f, 0.0f, 0.0f, 0.8f, 0.8f, 0.8f, -1.0f, 0}, {26.0f, 0.0f, 0.0f, 1.0f, 1.0f, 1.0f, -1.0f, 0},
    {32.0f, 0.0f, 0.0f, 1.0f, 1.0f, 0.5f, -1.0f, 0}, {68.0f, 0.0f, 0.0f, 3.0f, 3.0f, 0.0f, -1.0f, 0},
};
// Two keys share time 32, so alpha jumps from 0 to 0.5 without a fade-in; the ring then spreads
// and is gone by 48.
const KeyTrackKey kWayoflifeRingTrack[3] = {
    {32.0f, 0.0f, 0.0f, 1.0f, 1.0f, 0.0f, -1.0f, 0},
    {32.0f, 0.0f, 0.0f, 1.0f, 1.0f, 0.5f, -1.0f, 0},
    {48.0f, 0.0f, 0.0f, 3.0f, 3.0f, 0.0f, -1.0f, 0},
};

namespace {

constexpr int32_t kWaysOfLife = 100;
// Matches the event value in the emblem track's last key.
constexpr int32_t kHoldEvent = 1;
constexpr Point2D kCentre{434.0f, 291.0f};
// Half the picture's 600 x 128.
constexpr Point2D kHalfExtent{300.0f, 64.0f};
constexpr Point2D kDescription{430.0f, 390.0f};
constexpr float kDescriptionGlyph = 24.0f;
constexpr float kDescriptionLineSpacing = 10.0f;
constexpr float kDescriptionWidth = 480.0f;
constexpr int32_t kDescriptionColour = 1;
// Additive blending of the glow and the ring (output preset 1).
constexpr uint32_t kBlendAdditive = 1;

}  // namespace

// -------------------------------------------------------------- the window ---

void CDominyWayoflifeDispWindow::Clear() {
  // -1 lies outside 0..99, so a cleared window draws neither picture nor text.
  wayoflife = -1;
  time = 0.0f;
}

void CDominyWayoflifeDispWindow::OnActivate() {
  GetUiServices().setCurrentMessageOwner(kWayoflifeMessageOwner, false);
  PlayUiSe(kWayoflifeOpenSound);
  time = 0.0f;
  for (CPrimSprt& sprite : prims.sprites) sprite.header |= kPrimCentred;
}

void CDominyWayoflifeDispWindow::OnUpdate() {
  // The clock counts step ticks, so the key times are in ticks too and a longer step moves the
  // animation further.
  time += static_cast<float>(GetStepTicks());
  LerpKeyframes3(kWayoflifeEmblemTrack, &outputs[0], time);
  LerpKeyframes6(kWayoflifeGlowTrack, &outputs[1], time);
  LerpKeyframes3(kWayoflifeRingTrack, &outputs[2], time);
  // The -1 of the earlier keys fails this test, while the last key's 70 pins the clock at 70. The
  // glow (68) and the ring (48) have faded to alpha 0 by then, so the hold shows the emblem alone.
  if (outputs[0].loopTime > 0.0f) time = outputs[0].loopTime;
  if (outputs[0].event == kHoldEvent) (void)GetRealmServices().showTutorials(kWayoflifeTutorialContext);
}

void CDominyWayoflifeDispWindow::DrawContents() {
  if (wayoflife >= 0 && wayoflife < kWaysOfLife) {
    SpriteSheetRecord sheet;
    // Readiness is tested on every draw: until the picture's slot is ready the sprites stay hidden
    // while the description already shows, and the picture appears on the first draw after that.
    const hxgl::CDX9TexContext* context =
        IsResourceSlotReady(kFirstWayoflifePictureSlot) ? GetTextureSlotSheet(&sheet, kFirstWayoflifePictureSlot)
                                                        : nullptr;
    for (int32_t i = 0; i < kWayoflifeTracks; ++i) {
      CPrimSprt& sprite = prims.sprites[i];
      if (context == nullptr) {
        sprite.SetHidden(true);
        continue;
      }
      sprite.SetSprite(context, sheet, 0.0f, 0.0f);
      // Sprite 0, the emblem, keeps its own blending; only the layers over it add their light.
      if (i > 0) sprite.header = WithOutputPreset(sprite.header, kBlendAdditive);
      sprite.SetHidden(false);
    }
    TextLayoutContext text{};
    SetTextStyle(&text, TextPoint{kDescription.x, kDescription.y}, TextPoint{kDescriptionGlyph, kDescriptionGlyph},
                 kDescriptionColour, 0, 0);
    text.alignment = TEXT_ALIGN_CENTRE;
    text.lineSpacing = kDescriptionLineSpacing;
    text.widthLimit = kDescriptionWidth;
    text.wrap = 1;
    prims.description.SetString(&text, GetMainTextRow22386(wayoflife), false, 0.0f);
    prims.description.SetHidden(false);
  } else {
    for (CPrimSprt& sprite : prims.sprites) sprite.SetHidden(true);
    prims.description.SetHidden(true);
  }
  for (int32_t i = 0; i < kWayoflifeTracks; ++i) {
    const KeyTrackKey& pose = outputs[i];
    // The track's x and y are offsets from the fixed centre. At scale 1 the picture covers
    // 134..734 across and 227..355 down.
    SetSpriteRectAroundCentre(Point2D{kCentre.x + pose.x, kCentre.y + pose.y}, kHalfExtent,
                              Point2D{pose.scaleX, pose.scaleY}, &prims.sprites[i]);
    // The keys keep alpha within 0..1, so the product fits a byte; the cast truncates, and 0.5
    // becomes 127.
    SetSpriteAlpha(&prims.sprites[i], 1, static_cast<uint8_t>(pose.alpha * 255.0f));
  }
  // The range runs from the first sprite to the end of prims, so it takes in the description as
  // well; members added to the struct would be drawn too.
  if (!Is2DDrawListFull()) PushDrawEntry(&prims.sprites[0], &prims + 1, kDrawLayerAll);
}
