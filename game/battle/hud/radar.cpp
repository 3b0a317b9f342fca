/*
 * Turns world positions on the battlefield into sprites, quads and lines of a player's radar.
 * Setup gives the pools their lasting colours, ApplyRadarView stores the view's values, and
 * UpdateRadarLayers then refills the pools from the map marks, the battle records and the HUD
 * services. The layers place points through one locating step, which either turns them about the
 * radar's centre with a fade at the rim or lays them on a fixed, scrolled map. A layer hides its
 * pool before it looks at its source, so a source that is absent clears the layer. Separate passes
 * colour the route nodes for the map texture and step the marks, which can release a held radar.
 */
#include "game/battle/hud/radar.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>

#include "engine/core/math/math_constants.h"
#include "game/battle/hud/hud_services.h"
#include "game/battle/hud/hud_sheets.h"
#include "game/battle/hud/mini_map.h"
#include "game/battle/mode/battle_data_block.h"
#include "game/data/state/link_tex_set.h"
#include "game/ui/sprite_sheet.h"

namespace {

constexpr float kOutOfRange = 12960000.0f;  // 3,600 units squared
constexpr float kFullRange = 10240000.0f;   // 3,200 units squared
// The fade runs over squared distance, so placing a point needs no square root.
constexpr float kFadeSpan = kOutOfRange - kFullRange;
constexpr int32_t kPingEchoFrames = 15;
constexpr int32_t kPingShownFrames = 240;
constexpr float kPingHalf = 40.0f;
constexpr float kAlertHalf = 32.0f;
constexpr float kPlayerHalf = 8.0f;
constexpr float kEighthTurnAngle = 0.7853982f;

// The layers hide their sprites first and do not show them again themselves, so they rely on
// PlaceMapSquare for that.
void Square(CPrimSprt& sprite, const float p[2], float half, PrimColor colour) {
  PlaceMapSquare(sprite, p[0], p[1], half, colour);
}

// Where the radar shows a world point and with which alpha; 0: not shown.
int32_t Locate(const Radar& radar, float x, float z, float out[2]) {
  // Only the turning radar has a range. The fixed map answers 255 for every point, even one that
  // lands outside its frame.
  if (radar.rotating != 0) return RadarProject(radar, x, z, out);
  RadarMapPosition(radar, x, z, out);
  return 255;
}

constexpr int32_t kHomeBase = 1;

}  // namespace

// Answers null for an index out of range as well as for an invalid base, so a raw neighbour byte
// can be passed in without a check.
const BattleBaseRecord* MapShownBase(int32_t b) {
  if (b < 0 || b >= kBattleBases) return nullptr;
  const BattleBaseRecord* base = GetBaseRecord(b);
  return base != nullptr && IsBaseValid(*base) ? base : nullptr;
}

// Keeps the owner within 0..2: a negative owner counts as 0, one above 2 as 2.
int32_t MapBaseOwner(const BattleBaseRecord& base) { return std::clamp(base.owner, 0, 2); }

// Appends at *count without a capacity check, so the caller must first make sure that both arrays
// have room. The code is 3 when both ends belong to owner 0 and 10 when both belong to owner 1.
// Other pairs, such as 0 with 1 or 2 with 2, give 1.
void AddMapBaseLink(CPrimLine* lines, int32_t* codes, int32_t* count, const float p[2], const float q[2],
                    int32_t owner, int32_t otherOwner) {
  CPrimLine& line = lines[*count];
  line.x0 = p[0];
  line.y0 = p[1];
  line.x1 = q[0];
  line.y1 = q[1];
  line.SetHidden(false);
  codes[(*count)++] = owner == 0 && otherOwner == 0 ? 3 : owner == 1 && otherOwner == 1 ? 10 : 1;
}

PrimColor GetBattleColour(int32_t set, int32_t index) {
  PrimColor colour{0, 0, 0, 255};
  const auto query = GetHudServices().battleColour;
  // The colour is set again after a failed query, so a value the query may have half written does
  // not get out.
  if (query == nullptr || !query(set, index, &colour)) colour = PrimColor{0, 0, 0, 255};
  return colour;
}

// A mark stands either at a fixed point or on an army, whose current position is read at each
// call, so the mark follows it. On false, x and z are left as they were.
bool MapMarkPoint(const BattleMapMarker& marker, float* x, float* z) {
  if (marker.state == kMapMarkPosition) {
    *x = marker.x;
    *z = marker.z;
    return true;
  }
  if (marker.state != kMapMarkArmy) return false;
  const BattleArmyRecord* army = GetArmyRecord(marker.army);
  if (army == nullptr || !IsArmyOnField(*army)) return false;
  *x = army->position[0];
  *z = army->position[2];
  return true;
}

// The square grows from a sixtieth of its size to full size every 60 frames, for ages 1..239. Up
// to 0.8 of full size it is opaque, then it fades to 0. With a full half-size of 40, age 53 gives
// s = 54 / 60 = 0.9, so a half-size of 36 and an alpha of about 127. On false, the outputs are not
// written.
bool RadarPulseSquare(int32_t age, float full, float* half, uint8_t* alpha) {
  if (age < 1 || age >= kPingShownFrames) return false;
  const float s = static_cast<float>(age % 60 + 1) / 60.0f;
  *half = full * s;
  *alpha = s <= 0.8f ? 255 : static_cast<uint8_t>((1.0f - s) * 255.0f / 0.2f);
  return true;
}

// ---------------------------------------------------- placement and projection ---

namespace {

constexpr int32_t kRadarFrameEntry = 177;
constexpr float kRadarFrameEdge = 16.0f;
constexpr float kRadarFrameMargin = 12.0f;

// The frame keeps its texture rectangle's middle for the stretch; without
// the sheet it still takes its place and size, untextured.
void PlaceRadarFrame(Radar* radar) {
  CPrimStretch9& frame = radar->frame;
  SpriteSheetRecord entry;
  const LinkTexSet* sheet = GetHudSheetA();
  const bool found = GetHudSheetEntry(sheet, 0, kRadarFrameEntry, &entry);
  const Point2D position{radar->frameLeft, radar->frameTop};
  const Point2D size{radar->mapSize[0] + kRadarFrameMargin, radar->mapSize[1] + kRadarFrameMargin};
  // The sheet is read for its texture only after the lookup has succeeded, since the sheet pointer
  // itself may be null.
  SetStretchFromSheet(entry, &frame, found ? sheet->textureA : nullptr, position, size);
  frame.textureWidth = entry.textureWidth;
  frame.textureHeight = entry.textureHeight;
  // Each named slot and the one two places after it get the same edge width, so this loop depends
  // on the order of the slice enum.
  for (const uint32_t first : {uint32_t{CPrimStretch9::SLICE_DST_LEFT}, uint32_t{CPrimStretch9::SLICE_DST_TOP},
                               uint32_t{CPrimStretch9::SLICE_SRC_LEFT}, uint32_t{CPrimStretch9::SLICE_SRC_TOP}}) {
    frame.slices[first] = kRadarFrameEdge;
    frame.slices[first + 2] = kRadarFrameEdge;
  }
  // The source middle is what the entry holds between its edges.
  frame.slices[CPrimStretch9::SLICE_SRC_CENTRE_WIDTH] = std::max(entry.width - 2.0f * kRadarFrameEdge, 0.0f);
  // An entry 40 high leaves a middle of 8. One smaller than the two edges together leaves 0
  // instead of a negative size.
  frame.slices[CPrimStretch9::SLICE_SRC_CENTRE_HEIGHT] = std::max(entry.height - 2.0f * kRadarFrameEdge, 0.0f);
  // The frame belongs to the fixed map only. ApplyRadarView sets the same flag again when the mode
  // changes.
  frame.SetHidden(radar->rotating != 0);
}

}  // namespace

// Reads mapSize, player and rotating, so those must be set before the call. The player's number
// matters only in split view, where player 1's radar sits 310 lower: its centre is at y 507.5 and
// its frame top at 385.
void PlaceRadar(Radar* radar, bool splitView) {
  if (radar == nullptr) return;
  const float player = static_cast<float>(radar->player == 1 ? 1 : 0);
  radar->radius = kRadarRadius;
  radar->radarScale = kRadarScale;
  radar->screenCentre[0] = splitView ? 1055.5f : 1049.0f;
  radar->screenCentre[1] = splitView ? 197.5f + 310.0f * player : 209.0f;
  CPrimSprt& plate = radar->plate;
  plate.x0 = radar->screenCentre[0] - radar->radius;
  plate.y0 = radar->screenCentre[1] - radar->radius;
  plate.x1 = radar->screenCentre[0] + radar->radius;
  plate.y1 = radar->screenCentre[1] + radar->radius;
  plate.colour.a = 255;
  // The 12 must match kRadarFrameMargin, which PlaceRadarFrame adds to the size, or the frame is
  // no longer centred on x = 1049. A map 200 wide gives 1049 - 106 = 943.
  radar->frameLeft = 1049.0f - (radar->mapSize[0] + 12.0f) / 2.0f;
  radar->frameTop = splitView ? 75.0f + 310.0f * player : 75.0f;
  PlaceRadarFrame(radar);
}

// Offsets are taken from the point to the centre, so at a camera angle of 0 a point of greater x
// lands left of the centre and one of greater z above it. Out of range the answer is 0 and `out`
// is not written, so callers must test the alpha before they use the position.
int32_t RadarProject(const Radar& radar, float x, float z, float out[2]) {
  const float dx = radar.centre[0] - x;
  const float dz = radar.centre[1] - z;
  const float q = dx * dx + dz * dz;
  if (q >= kOutOfRange) return 0;
  // At 3,400 units q is 11,560,000, so the alpha is 1,400,000 / 2,720,000 x 255, truncated to 131.
  // Just inside the limit it truncates to 0, which callers read as not shown.
  const int32_t alpha = q <= kFullRange ? 255 : static_cast<int32_t>((kOutOfRange - q) / kFadeSpan * 255.0f);
  out[0] = radar.screenCentre[0] + radar.radarScale * (dx * radar.cameraCos - dz * radar.cameraSin);
  out[1] = radar.screenCentre[1] + radar.radarScale * (dx * radar.cameraSin + dz * radar.cameraCos);
  return alpha;
}

// The scroll is multiplied by the zoom here, while worldScale is used as it stands. No range test
// or turn is applied.
void RadarMapPosition(const Radar& radar, float x, float z, float out[2]) {
  out[0] = radar.mapOrigin[0] + radar.worldScale * x - radar.zoom * radar.scroll[0];
  out[1] = radar.mapOrigin[1] + radar.worldScale * z - radar.zoom * radar.scroll[1];
}

// An empty rectangle switches clipping off rather than clipping everything away, so a caller must
// heed the false answer. The end entry is kept disabled in both cases.
bool SetRadarView(Radar* radar, int32_t x, int32_t y, int32_t width, int32_t height) {
  if (radar == nullptr) return false;
  radar->clipEnd.enable = 0;
  if (width <= 0 || height <= 0) {
    radar->clip.enable = 0;
    return false;
  }
  radar->clip.enable = 1;
  radar->clip.x = x;
  radar->clip.y = y;
  radar->clip.width = width;
  radar->clip.height = height;
  return true;
}

// ---------------------------------------------------------------------- layers ---

void UpdateRadarPings(Radar* radar, const RadarRenderer& renderer) {
  if (radar == nullptr) return;
  radar->pingCount = 0;
  HideSprites(radar->pings, kRadarPingSprites);
  const BattleMapMarkState* marks = renderer.marks;
  if (marks == nullptr) return;
  // The pings lie in a ring. Start and count are clamped before use so the index stays inside it,
  // and the modulo carries the walk from the last slot back to slot 0.
  const int32_t start = std::clamp(marks->pingStart, 0, kMapPingSlots - 1);
  const int32_t count = std::clamp(marks->pingCount, 0, kMapPingSlots);
  for (int32_t i = 0; i < count; ++i) {
    const BattleMapPing& ping = marks->pings[(start + i) % kMapPingSlots];
    float p[2] = {0.0f, 0.0f};
    const int32_t shown = Locate(*radar, ping.x, ping.z, p);
    if (shown == 0) continue;
    // A ping can take two sprites. At frame 10 the echo's age is -5, so only the first square
    // shows; at frame 245 the first has ended and only the echo, at age 230, is left.
    for (const int32_t age : {ping.frames, ping.frames - kPingEchoFrames}) {
      float half = 0.0f;
      uint8_t alpha = 0;
      if (!RadarPulseSquare(age, kPingHalf, &half, &alpha) || radar->pingCount >= kRadarPingSprites) continue;
      // The weaker of pulse and range fade wins; the two are not multiplied. A pulse alpha of 200
      // at a range alpha of 131 gives 131.
      const uint8_t a = static_cast<uint8_t>(std::min<int32_t>(alpha, shown));
      Square(radar->pings[radar->pingCount++], p, half, PrimColor{224, 224, 224, a});
    }
  }
}

void UpdateRadarAlerts(Radar* radar, const RadarRenderer& renderer) {
  if (radar == nullptr) return;
  radar->alertCount = 0;
  HideSprites(radar->alerts, kRadarAlertSprites);
  const BattleMapMarkState* marks = renderer.marks;
  if (marks == nullptr) return;
  for (const BattleMapMarker& marker : marks->markers) {
    float x = 0.0f;
    float z = 0.0f;
    if (!MapMarkPoint(marker, &x, &z)) continue;
    float p[2] = {0.0f, 0.0f};
    const int32_t shown = Locate(*radar, x, z, p);
    if (shown == 0) continue;
    // Like a ping: the square and its echo 15 frames behind.
    for (const int32_t age : {marker.blink, marker.blink - kPingEchoFrames}) {
      float half = 0.0f;
      uint8_t alpha = 0;
      if (!RadarPulseSquare(age, kAlertHalf, &half, &alpha) || radar->alertCount >= kRadarAlertSprites) continue;
      const uint8_t a = static_cast<uint8_t>(std::min<int32_t>(alpha, shown));
      CPrimSprt& sprite = radar->alerts[radar->alertCount++];
      // Red, green and blue are kept from SetupRadarSprites, which must have run first. Only the
      // alpha changes per frame.
      PrimColor colour = sprite.colour;
      colour.a = a;
      Square(sprite, p, half, colour);
    }
  }
}

void UpdatePlayerMarker(Radar* radar) {
  if (radar == nullptr) return;
  // Hidden before the tests, so each early return leaves no marker from the frame before.
  radar->playerMarker.SetHidden(true);
  if (radar->showPlayer == 0) return;
  float p[2] = {0.0f, 0.0f};
  const int32_t shown = Locate(*radar, radar->playerPos[0], radar->playerPos[1], p);
  if (shown == 0) return;
  PrimColor colour = radar->playerMarker.colour;
  colour.a = static_cast<uint8_t>(shown);
  Square(radar->playerMarker, p, kPlayerHalf, colour);
}

// ------------------------------------------------------------ moving objects ---

namespace {
// This is the distance from centre to corner, not half a side: 8 gives a square whose half side is
// about 5.66.
constexpr float kObjectCornerRadius = 8.0f;
constexpr float kObjectSquareHalf = 8.0f;
constexpr float kVerticalPath = 0.0000119f;
constexpr PrimColor kObjectBrown{185, 122, 87, 255};
}  // namespace

// `i` counts through the index map, not the records; without a map, or with `i` outside it, record
// 0 is used. On failure `out` holds 0, 0, 0, 1. The fourth value is taken from the start point and
// is not interpolated.
bool MovingObjectPosition(const MovingObjectList& list, int32_t i, float out[4]) {
  out[0] = out[1] = out[2] = 0.0f;
  out[3] = 1.0f;
  const int32_t index = i >= 0 && i < list.indexCount && list.indexMap != nullptr ? list.indexMap[i] : 0;
  if (list.records == nullptr || index < 0 || index >= list.recordCount) return false;
  const MovingObjectRecord& object = list.records[index];
  // An object whose delay is still running has no position yet, so the layers leave it out.
  if (object.delay > 0) return false;
  // A path of no length has not begun: dividing by it would place the
  // object nowhere.
  const float t = object.length == 0 ? 0.0f : static_cast<float>(object.step) / static_cast<float>(object.length);
  // At step 15 of 60, t is 0.25, so a path from 100 to 500 gives 200. t is not clamped: a step
  // beyond the length carries on past the end.
  for (int32_t k = 0; k < 3; ++k) out[k] = (1.0f - t) * object.start[k] + t * object.end[k];
  out[3] = object.start[3];
  return true;
}

// The angle is 0 towards -z, a quarter turn towards +x, a half turn towards +z and minus a quarter
// turn towards -x.
float MovingObjectHeading(const MovingObjectRecord& object) {
  const float dx = object.end[0] - object.start[0];
  const float dz = object.end[2] - object.start[2];
  // Handles the paths that would divide by a dx of 0. A tiny dx with a negative dz still goes on
  // to the arctangent, which comes out near 0.
  if (std::fabs(dx) <= kVerticalPath) {
    if (dz > 0.0f) return hxgl::kPi;
    // Straight towards -z the rule below gives 0; no path gives no heading
    // rather than a 0 / 0.
    if (dz == 0.0f || dx == 0.0f) return 0.0f;
  }
  float heading = std::atan(dz / dx) + hxgl::kPi / 2.0f;
  // The arctangent cannot tell opposite directions apart, so paths towards -x are turned back by
  // half a turn. For dx = -1 and dz = -1: 45 + 90 - 180 = -45 degrees.
  if (dx < 0.0f) heading -= hxgl::kPi;
  return heading;
}

void UpdateMovingObjectMarkers(Radar* radar, const MovingObjectList* list) {
  if (radar == nullptr) return;
  radar->objectQuadCount = 0;
  for (CPrimQuad& quad : radar->objectQuads) quad.SetHidden(true);
  if (list == nullptr) return;
  // The pool limit counts quads placed, not objects visited, so objects that are waiting or out of
  // range use up no quad.
  for (int32_t i = 0; i < list->indexCount && radar->objectQuadCount < kRadarObjectQuads; ++i) {
    float position[4];
    if (!MovingObjectPosition(*list, i, position)) continue;
    float p[2] = {0.0f, 0.0f};
    const int32_t shown = Locate(*radar, position[0], position[2], p);
    if (shown == 0) continue;
    // Repeats the lookup of MovingObjectPosition, whose success has already shown the index to be
    // valid. The two must keep the same rule.
    const MovingObjectRecord& object = list->records[list->indexMap != nullptr ? list->indexMap[i] : 0];
    // The eighth turn puts the corners on the diagonals, so a heading of 0 gives an upright
    // square.
    float heading = MovingObjectHeading(object) + kEighthTurnAngle;
    // On the turning radar the positions have already been turned by the camera, so the heading
    // has to be made relative to it as well.
    if (radar->rotating != 0) heading -= radar->cameraAngle;
    CPrimQuad& quad = radar->objectQuads[radar->objectQuadCount++];
    for (int32_t k = 0; k < CPrimQuad::kCorners; ++k) {
      quad.positions[k] = TurnedSquareCorner(p[0], p[1], kObjectCornerRadius, heading, k);
    }
    // Kinds 0 and 1 take their side's colour and the others brown. It is set at each update
    // because a quad may serve a different object every frame.
    PrimColor colour = object.kind == 0 || object.kind == 1
                           ? GetBattleColour(kBattleSideColours, MapSideColourIndex(object.side))
                           : kObjectBrown;
    colour.a = static_cast<uint8_t>(shown);
    quad.SetColour(colour);
    quad.SetHidden(false);
  }
}

void UpdateMovingObjectSquares(Radar* radar, const MovingObjectList* list) {
  if (radar == nullptr) return;
  radar->objectSquareCount = 0;
  HideSprites(radar->objectSquares, kRadarObjectSquares);
  if (list == nullptr) return;
  for (int32_t i = 0; i < list->indexCount && radar->objectSquareCount < kRadarObjectSquares; ++i) {
    float position[4];
    if (!MovingObjectPosition(*list, i, position)) continue;
    float p[2] = {0.0f, 0.0f};
    const int32_t shown = Locate(*radar, position[0], position[2], p);
    if (shown == 0) continue;
    CPrimSprt& sprite = radar->objectSquares[radar->objectSquareCount++];
    // Unlike the quads, these squares keep the brown from SetupRadarSprites and take only a new
    // alpha.
    PrimColor colour = sprite.colour;
    colour.a = static_cast<uint8_t>(shown);
    Square(sprite, p, kObjectSquareHalf, colour);
  }
}

// ------------------------------------------------------------ objective area ---

float ObjectiveAreaRadius(const RadarObjective& objective) {
  const float a = objective.pictureScale;
  const int32_t kind = objective.kind;
  // A setting of 300,000 at a picture scale of 100 gives 300 x 100 x 0.001 = 30.
  if (kind == 34 || kind == 35) return static_cast<float>(objective.radiusSetting) / 1000.0f * a * 0.001f;
  // Kinds 28..33 read rows 2, 3, 4, 5, 0, 1; kinds 36..39 row 6.
  static constexpr int32_t kRows[6] = {2, 3, 4, 5, 0, 1};
  int32_t row = -1;
  if (kind >= 28 && kind <= 33) row = kRows[kind - 28];
  if (kind >= 36 && kind <= 39) row = 6;
  if (row < 0) return -1.0f;
  // Kind 30 reads row 4; a size of 5 there, at a picture scale of 40, gives 5 x 100 x 0.001 x 40 =
  // 20.
  return static_cast<float>(objective.areaSizes[row]) * 100.0f * 0.001f * a;
}

void UpdateObjectiveArea(Radar* radar, const RadarObjective* objective) {
  if (radar == nullptr) return;
  radar->objectiveArea.SetHidden(true);
  if (objective == nullptr || objective->areaFlag == 0) return;
  const float radius = ObjectiveAreaRadius(*objective);
  if (radius < 0.0f) return;
  float p[2] = {0.0f, 0.0f};
  // Range and fade follow the area's centre alone, so a wide area disappears as a whole once its
  // centre is out of range, even if its edge would still be near.
  const int32_t shown = Locate(*radar, objective->x, objective->z, p);
  if (shown == 0) return;
  PrimColor colour = radar->objectiveArea.colour;
  colour.a = static_cast<uint8_t>(shown);
  Square(radar->objectiveArea, p, radius, colour);
}

void UpdateOtherMarkers(Radar* radar) {
  if (radar == nullptr) return;
  radar->otherMarkerCount = 0;
  HideSprites(radar->otherMarkers, kRadarOtherMarkers);
  const auto marker = GetHudServices().radarMarker;
  if (marker == nullptr) return;
  constexpr float kOtherMarkerHalf = 4.5f;
  // Both lists share one pool, filled in order: if list 0 takes every sprite, list 1 gets none.
  for (int32_t list = 0; list < 2; ++list) {
    // Each list is asked for at most the pool's size: a list that never
    // ends cannot hold the frame.
    for (int32_t i = 0; i < kRadarOtherMarkers && radar->otherMarkerCount < kRadarOtherMarkers; ++i) {
      float x = 0.0f;
      float z = 0.0f;
      // The first refusal ends the list, so entries after a gap are not seen.
      if (!marker(list, i, &x, &z)) break;
      float p[2] = {0.0f, 0.0f};
      const int32_t shown = Locate(*radar, x, z, p);
      if (shown == 0) continue;
      CPrimSprt& sprite = radar->otherMarkers[radar->otherMarkerCount++];
      PrimColor colour = sprite.colour;
      colour.a = static_cast<uint8_t>(shown);
      Square(sprite, p, kOtherMarkerHalf, colour);
    }
  }
}

// Sets the colours that the update functions later read back and keep, so it has to run before
// them, with the player already set.
void SetupRadarSprites(Radar* radar) {
  if (radar == nullptr) return;
  HideSprites(radar->pings, kRadarPingSprites);
  HideSprites(radar->alerts, kRadarAlertSprites);
  HideSprites(&radar->playerMarker, 1);
  HideSprites(&radar->objectiveArea, 1);
  HideSprites(radar->otherMarkers, kRadarOtherMarkers);
  for (CPrimSprt& sprite : radar->otherMarkers) sprite.colour = PrimColor{255, 255, 255, 255};
  radar->otherMarkerCount = 0;
  radar->objectiveArea.colour = PrimColor{255, 255, 255, 255};
  HideSprites(radar->baseIcons, kRadarBaseIcons);
  HideSprites(radar->objectSquares, kRadarObjectSquares);
  for (CPrimLine& line : radar->baseLinks) line.SetHidden(true);
  for (CPrimSprt& sprite : radar->pings) sprite.colour = kPingGrey;
  for (CPrimSprt& sprite : radar->objectSquares) sprite.colour = kObjectBrown;
  for (CPrimQuad& quad : radar->objectQuads) {
    quad.SetColour(kObjectBrown);
    quad.SetHidden(true);
  }
  // Alerts take entry 0 of the player colours for both players, while the player marker takes the
  // entry of its own player.
  const PrimColor alert = GetBattleColour(kBattlePlayerColours, 0);
  for (CPrimSprt& sprite : radar->alerts) sprite.colour = alert;
  radar->playerMarker.colour = GetBattleColour(kBattlePlayerColours, radar->player == 1 ? 1 : 0);
  radar->pingCount = 0;
  radar->alertCount = 0;
  radar->baseCount = 0;
  radar->baseLinkCount = 0;
  radar->objectSquareCount = 0;
  radar->objectQuadCount = 0;
}

void UpdateRadarBaseLinks(Radar* radar) {
  if (radar == nullptr) return;
  radar->baseCount = 0;
  radar->baseLinkCount = 0;
  HideSprites(radar->baseIcons, kRadarBaseIcons);
  for (CPrimLine& line : radar->baseLinks) line.SetHidden(true);
  for (int32_t b = 0; b < kBattleBases; ++b) {
    const BattleBaseRecord* base = MapShownBase(b);
    if (base == nullptr) continue;
    float p[2] = {0.0f, 0.0f};
    const int32_t shown = Locate(*radar, base->position[0], base->position[2], p);
    if (shown == 0) continue;
    const int32_t owner = MapBaseOwner(*base);
    // Written before the count moves on, so owner and icon share an index. There is no capacity
    // check, so both arrays need room for kBattleBases entries.
    radar->baseOwner[radar->baseCount] = owner;
    Square(radar->baseIcons[radar->baseCount++], p, base->kind == kHomeBase ? 9.0f : 7.5f,
           PrimColor{255, 255, 255, static_cast<uint8_t>(shown)});
    for (const uint8_t n : base->neighbours) {
      const BattleBaseRecord* other = MapShownBase(n);
      // Duplicates are not filtered: two bases that name each other take two links, one from each
      // end. A full link pool stops further links but not the icons of later bases.
      if (other == nullptr || other == base || radar->baseLinkCount >= kRadarBaseLinks) continue;
      float q[2] = {0.0f, 0.0f};
      // A link needs both ends in range; it is dropped, not shortened, when the neighbour is too
      // far away.
      if (Locate(*radar, other->position[0], other->position[2], q) == 0) continue;
      AddMapBaseLink(radar->baseLinks, radar->baseLinkCode, &radar->baseLinkCount, p, q, owner,
                     MapBaseOwner(*other));
    }
  }
}

// Must run before the layers are updated, as they read these values. Angle, sine and cosine have
// to change together: RadarProject uses the stored pair, the quads' headings and the map's texture
// corners use the angle.
void ApplyRadarView(Radar* radar, const RadarViewValues& values) {
  if (radar == nullptr) return;
  radar->centre[0] = values.centre[0];
  radar->centre[1] = values.centre[1];
  radar->cameraAngle = values.cameraAngle;
  radar->cameraSin = std::sin(values.cameraAngle);
  radar->cameraCos = std::cos(values.cameraAngle);
  radar->playerPos[0] = values.playerPos[0];
  radar->playerPos[1] = values.playerPos[1];
  radar->scroll[0] = values.scroll[0];
  radar->scroll[1] = values.scroll[1];
  radar->showPlayer = values.showPlayer;
  radar->rotating = values.rotating;
  // The options may switch the mode in the middle of a battle.
  radar->frame.SetHidden(radar->rotating != 0);
}

namespace {
constexpr float kQuarterTurn = 1.5707964f;
// Half the diagonal of a square reaching 4,000 units to each side, because TurnedSquareCorner
// wants the distance to a corner.
constexpr float kViewReach = 4000.0f * 1.4142135f;
constexpr float kMapTexels = 0.001953125f;  // 1 / 512
constexpr float kBaseCornerReach = 14.0f;
}  // namespace

// Corners follow in quarter turns. At an angle of 45 degrees, k = 0 adds to both x and y, k = 1 to
// x only, k = 2 to neither and k = 3 to y only, each by about 0.707 x reach.
Point2D TurnedSquareCorner(float cx, float cy, float reach, float angle, int32_t k) {
  const float a = angle + kQuarterTurn * static_cast<float>(k);
  return Point2D{cx + reach * std::sin(a), cy + reach * std::cos(a)};
}

void SetRadarViewTexCoords(Radar* radar, const float mapPosition[2], float hudScale,
                           const hxgl::S_DX9_GD_TEX_SLOT* mapTexture) {
  if (radar == nullptr || mapPosition == nullptr) return;
  // The scroll is taken off before the zoom. A map position of 1,000 at a scale of 0.05, with a
  // scroll of 10 and a zoom of 2, gives (50 - 10) x 2 = 80 texels, a texture coordinate of
  // 0.15625.
  const float centre[2] = {(mapPosition[0] * hudScale - radar->scroll[0]) * radar->zoom,
                           (mapPosition[1] * hudScale - radar->scroll[1]) * radar->zoom};
  const float reach = kViewReach * hudScale * radar->zoom;
  // The quad's screen corners stay where they are; the map turns because its texture corners turn
  // with the camera.
  for (int32_t k = 0; k < CPrimQuad::kCorners; ++k) {
    const Point2D corner = TurnedSquareCorner(centre[0], centre[1], reach, radar->cameraAngle + kEighthTurnAngle, k);
    radar->mapQuad.texcoords[k] = Point2D{corner.x * kMapTexels, corner.y * kMapTexels};
  }
  radar->mapQuad.texture = mapTexture;
}

// Writes corner positions only and packs them without gaps. Colour, visibility and the quads
// beyond the returned count are left to the caller.
int32_t PlaceBaseCornerQuads(CPrimQuad* quads, int32_t capacity, const MapBasePoint* bases, int32_t count,
                             float scale, const float offset[2]) {
  if (quads == nullptr || bases == nullptr || offset == nullptr) return 0;
  int32_t placed = 0;
  for (int32_t b = 0; b < count && placed < capacity; ++b) {
    const MapBasePoint& base = bases[b];
    if (!base.inUse) continue;
    const float centre[2] = {scale * base.x + offset[0], scale * base.z + offset[1]};
    CPrimQuad& quad = quads[placed++];
    for (int32_t k = 0; k < CPrimQuad::kCorners; ++k) {
      quad.positions[k] = TurnedSquareCorner(centre[0], centre[1], kBaseCornerReach, base.angle + kEighthTurnAngle, k);
    }
  }
  return placed;
}

// The layers fill separate pools and all read the radar's view, which must be up to date by now.
// List 0 of the moving objects becomes turned quads, list 1 upright squares.
void UpdateRadarLayers(Radar* radar, const RadarRenderer& renderer) {
  UpdateRadarPings(radar, renderer);
  UpdateRadarAlerts(radar, renderer);
  const auto lists = GetHudServices().movingObjects;
  UpdateMovingObjectMarkers(radar, lists != nullptr ? lists(0) : nullptr);
  UpdateMovingObjectSquares(radar, lists != nullptr ? lists(1) : nullptr);
  UpdatePlayerMarker(radar);
  const auto mission = GetHudServices().radarObjective;
  RadarObjective objective;
  const bool hasMission = mission != nullptr && mission(radar->player == 1 ? 1 : 0, &objective);
  // The objective is passed on only if the service filled it; otherwise null hides the area.
  UpdateObjectiveArea(radar, hasMission ? &objective : nullptr);
  UpdateOtherMarkers(radar);
  UpdateRadarBaseLinks(radar);
}

int32_t RouteNodeColour(int32_t state, bool sideValid, int32_t control) {
  if (state > 5 || !sideValid) return -1;
  // The control value is read as a signed byte, so 200 counts as -56 and gives colour 1. Values
  // from -19 to 19 belong to neither end and get no colour, and 85 or more gives 3.
  const int32_t c = static_cast<int8_t>(control);
  if (c >= -19 && c <= 19) return -1;
  if (c <= -85) return 0;
  if (c <= -20) return 1;
  if (c <= 84) return 2;
  return 3;
}

// Both tests must pass: kind 145 draws nodes in battle 20, but not in battle 60.
bool RadarDrawsRouteNodes(int32_t battleKind, int32_t battleId) {
  const bool kind = (battleKind >= 0 && battleKind <= 32) || (battleKind >= 140 && battleKind <= 149);
  return kind && (battleId < 40 || battleId > 119);
}

void UpdateRouteNodeSprites(RadarRenderer* renderer) {
  if (renderer == nullptr) return;
  const auto sideShown = GetHudServices().radarSideShown;
  for (int32_t k = 0; k < kRadarRouteNodeSprites; ++k) {
    CPrimSprt& sprite = renderer->routeNodes[k];
    sprite.SetHidden(true);
    // Node records count from 1, so sprite k stands for node k + 1.
    const BattleRouteNodeRecord* node = GetRouteNodeRecord(k + 1);
    if (node == nullptr) continue;
    const int32_t side = node->owner;
    // Without the service no side counts as shown, and all the nodes stay hidden. Only colour and
    // visibility are set here, not the sprites' places.
    const bool sideValid = (side == 0 || side == 1) && sideShown != nullptr && sideShown(side);
    const int32_t colour = RouteNodeColour(node->state, sideValid, node->control);
    if (colour < 0) continue;
    sprite.colour = GetBattleColour(kBattleRouteNodeColours, colour);
    sprite.SetHidden(false);
  }
}

void RenderRadarTexture(RadarRenderer* renderer, int32_t battleId) {
  if (renderer == nullptr) return;
  InfoMapTexturePass pass;
  // When the pass cannot be prepared nothing is queued, and the node sprites keep their last
  // state.
  if (!PrepareMapTexture(&renderer->texture, &pass)) return;
  const bool nodes = RadarDrawsRouteNodes(renderer->battleKind, battleId);
  if (!nodes) {
    PushMapTexture(&renderer->texture, pass);
    return;
  }
  // The nodes must be coloured before the push that hands them over with the map.
  UpdateRouteNodeSprites(renderer);
  PushMapTexture(&renderer->texture, pass, renderer->routeNodes, renderer->routeNodes + kRadarRouteNodeSprites);
}

// ---------------------------------------------------------------------- timers ---

void StepRadarMarkers(RadarRenderer* renderer, Radar* const* radars, int32_t radarCount, int32_t ticks,
                      int32_t battleModeByte) {
  bool hadPings = false;
  bool pingsLeft = false;
  bool marks = false;
  for (int32_t view = 0; view < kBattleMapViews; ++view) {
    BattleMapMarkState* record = GetPublishedBattleMapView(view);
    if (record == nullptr) continue;
    // Read before the step, because the step may expire the last ping; comparing before and after
    // is what reveals that moment.
    hadPings = hadPings || record->pingCount > 0;
    StepMapMarks(record, ticks);
    pingsLeft = pingsLeft || record->pingCount > 0;
    marks = marks || record->liveMarkers > 0;
  }
  // The marks are stepped even without a renderer; only the hold logic needs one.
  if (renderer == nullptr) return;
  // The hold lets go when the last ping expires with no hold time left,
  // and while marks are shown once their hold time has run out with no
  // ping left; otherwise a held radar stays held.
  bool letGo = hadPings && !pingsLeft && renderer->alertHold == 0;
  if (marks) {
    // The hold time runs down only while markers are live and stops at 0. With 30 left and 2 ticks
    // per call it lasts 15 calls; negative ticks do not lengthen it.
    renderer->alertHold = std::max(renderer->alertHold - std::max(ticks, 0), 0);
    letGo = letGo || (!pingsLeft && renderer->alertHold == 0);
  }
  if (!letGo || battleModeByte != 1 || radars == nullptr) return;
  for (int32_t i = 0; i < std::clamp(radarCount, 0, 2); ++i) {
    Radar* radar = radars[i];
    // A radar that is not held is passed over, so `released` is raised only on a real change from
    // held to free.
    if (radar == nullptr || radar->hold == 0) continue;
    radar->hold = 0;
    radar->released = 1;
  }
}
