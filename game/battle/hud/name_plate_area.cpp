/*
 * Places the labels of one view's actors: each actor's head point is projected to the screen, and
 * a name, an officer marker, a gauge and the player marker are placed there as its state allows.
 * Names and gauges go into the area's label layer and the player marker into the area itself,
 * while the officer marker goes straight to a service callback. The player marker is placed once,
 * then held until the end-of-frame call clears its flag.
 */
#include "game/battle/hud/name_plate_area.h"

#include "game/battle/hud/hud_draw_push.h"
#include "game/battle/hud/hud_services.h"
#include "game/battle/hud/hud_sheets.h"
#include "game/battle/mode/game_mode_state.h"
#include "game/data/state/link_tex_set.h"
#include "game/render/manager/render_mgr.h"
#include "game/ui/easing.h"
#include "game/ui/sprite_sheet.h"

namespace {

// Game-mode flag (first word) under which no officer marker is drawn.
constexpr uint32_t kNoOfficerMarkers = 0x100000u;
// The player marker: sheet A entry, size, and its screen height over the
// head.
constexpr int32_t kPlayerMarkerEntry = 50;
constexpr float kPlayerMarkerSize = 48.0f;
// In screen pixels, and not reduced in a split view.
constexpr float kPlayerMarkerRise = 88.0f;
// Plates are drawn slightly in front of what they label.
constexpr float kDepthNudgeLimit = 0.96f;
constexpr float kDepthNudge = 0.01f;
constexpr float kZeroW = 1.1920929e-05f;

}  // namespace

// Fades in over 30 ticks, then holds 255. Only mode 1 fades out again: 251 at t = 61, down 4 a
// tick to 3 at t = 123. The cut to 0 after that matters, since t = 124 would give -1, which wraps
// to 255 in a byte.
uint8_t NamePlateAlpha(int32_t mode, int32_t t) {
  if (t < 30) return static_cast<uint8_t>(EaseOutSin(0, 255, t < 0 ? 0 : t, 30));
  if (mode == 1 && t >= 61) return t <= 123 ? static_cast<uint8_t>(495 - 4 * t) : 0;
  return 255;
}

bool ProjectNamePlatePoint(const NamePlateWorkArea& area, const float m[4][4], const float point[3], LabelPoint* out) {
  float c[4];
  // Row vector times matrix, so the translation sits in m[3].
  for (int32_t k = 0; k < 4; ++k) c[k] = point[0] * m[0][k] + point[1] * m[1][k] + point[2] * m[2][k] + m[3][k];
  // A point behind the camera would come out mirrored across the screen.
  if (c[3] <= 0.0f) return false;
  const float w = c[3] == 0.0f ? kZeroW : c[3];
  const float viewHeight = area.splitView != 0 ? 360.0f : 720.0f;
  // View 1 of a split screen starts at y = 360, so a point at its vertical centre lands at 360 +
  // 180 = 540.
  const float top = area.splitView != 0 ? viewHeight * static_cast<float>(area.view & 1) : 0.0f;
  out->x = (c[0] / w + 1.0f) * 640.0f;
  out->y = top + (1.0f - c[1] / w) * viewHeight / 2.0f;
  out->depth = c[2] / w;
  // Depths beyond the limit stay as they are.
  if (out->depth <= kDepthNudgeLimit) out->depth -= kDepthNudge;
  return true;
}

void PlaceNamePlate(NamePlateWorkArea* area, const NamePlateActor& actor, const float m[4][4]) {
  if (area == nullptr || m == nullptr || actor.row < 0 || actor.row >= kNamePlateRows) return;
  LabelPoint at;
  if (!ProjectNamePlatePoint(*area, m, actor.head, &at)) return;
  const int32_t mode = area->options[0];
  const uint8_t alpha = NamePlateAlpha(mode, actor.plateTimer);
  const HudServices& services = GetHudServices();

  // The actor's own person wins; the row's person counts only while the row is shown. With
  // neither, the name is left out but the gauge can still appear.
  int32_t person = -1;
  if (actor.person >= 0 && actor.person < kNamePlatePersons) {
    person = actor.person;
  } else if (actor.rowShown && actor.rowPerson >= 0 && actor.rowPerson < kNamePlatePersons) {
    person = actor.rowPerson;
  }
  if (person >= 0) AddNameLabel(&area->labelLayer, person, actor.colour, at, alpha);

  // Mode 0 accepts either officer flag, mode 2 only officerTest, and mode 1 draws no marker.
  if (!TestGameModeFlags(kNoOfficerMarkers, 0) && (actor.officer || actor.officerTest) && !actor.suppressed &&
      (mode == 0 || (mode == 2 && actor.officerTest))) {
    if (auto draw = services.talk.drawOfficerMarker) {
      draw(area->view, at, actor.markerValues[0], actor.markerValues[1], !actor.rowHidden);
    }
  }
  if (actor.hasGauge) {
    AddGauge(&area->labelLayer, actor.gaugeStyle, at, actor.gaugeMaximum, actor.gaugeCurrent, true, alpha,
             actor.gaugeKey);
  }
  if (area->markerShown == 0 && area->markerSuppressed == 0 && actor.unit >= 0 && actor.unit < 150 &&
      services.talk.playerUnit != nullptr && services.talk.playerUnit(area->view) == actor.unit) {
    // Raised on the screen over the head's projected point, at its depth.
    const LabelPoint p{at.x, at.y - kPlayerMarkerRise, at.depth};
    SpriteSheetRecord r;
    const LinkTexSet* sheet = GetHudSheetA();
    GetHudSheetEntry(sheet, 0, kPlayerMarkerEntry, &r);
    // Its own texture: without one the marker would show whatever texture
    // the draw list bound last.
    area->marker.texture = sheet != nullptr ? SheetTexture(sheet->textureA, r) : nullptr;
    CalcSpriteUV(r, &area->marker);
    // Centred on the raised point: a head at y = 300 gives 212, so the square spans 188 to 236.
    area->marker.x0 = p.x - kPlayerMarkerSize / 2.0f;
    area->marker.y0 = p.y - kPlayerMarkerSize / 2.0f;
    area->marker.x1 = p.x + kPlayerMarkerSize / 2.0f;
    area->marker.y1 = p.y + kPlayerMarkerSize / 2.0f;
    area->marker.depth = p.depth;
    area->markerShown = 1;
  }
}

void PlaceNamePlateInView(NamePlateWorkArea* area, const NamePlateActor& actor) {
  const RenderMgr* manager = GetRenderMgr();
  // The view indexes the camera slots, so it is checked first.
  if (area == nullptr || manager == nullptr || area->view < 0 || area->view >= kCameraSlotCount) return;
  PlaceNamePlate(area, actor, manager->cameraSlots[area->view].params.viewProjection.m);
}

// Without this call between frames the player marker would keep its old position, because a set
// markerShown blocks placing it again.
void EndNamePlateFrame(NamePlateWorkArea* area) {
  if (area == nullptr) return;
  BeginLabelFrame(&area->labelLayer);
  area->markerShown = 0;
}
