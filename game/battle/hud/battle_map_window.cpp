/*
 * Runs the large battle map window: world positions become screen positions for the layout in
 * force, battle records pick the icons, and the result is pushed as HUD primitives. While the
 * window is not open, Update lets Step take the layout, the region mask and the players; while it
 * is open, StepLayers moves the view and Draw pushes the map texture, the body and then the
 * cursor. A layout change restarts two counters, layoutCounter in the window and transitionFrame
 * in the view, and icon lists are refilled only once the first has settled. ResetInfoMap has to
 * store a tile table before Update does anything. Game data comes through optional function
 * pointers of the HUD services, each tested for null before its call.
 */
#include "game/battle/hud/battle_map_window.h"

// Sections: view geometry, base cursor, the window
// (set-up, step, draw, header, players, pad).

#include <algorithm>
#include <cmath>

#include "engine/core/math/math_constants.h"
#include "engine/core/pad_state_block.h"
#include "game/battle/hud/hud_draw_push.h"
#include "game/battle/hud/hud_object_table.h"
#include "game/battle/hud/hud_services.h"
#include "game/battle/hud/radar.h"
#include "game/battle/mode/battle_data_block.h"
#include "game/battle/mode/battle_setup_queries.h"
#include "game/battle/mode/game_mode_state.h"
#include "game/stage/stage_root.h"
#include "game/ui/ui_state.h"
#include "game/ui/sprite_sheet.h"
#include "game/ui/window_sheet.h"

namespace {

// Game-mode flags (first word) the window tests.
constexpr uint32_t kModeArmyMarkers = 0x80u;
// Tested once per body draw: while set, the header is neither laid out nor pushed.
constexpr uint32_t kModeHeaderOff = 0x2000000u;
// While set, a window that is not open skips Step, so its layout, region mask and players keep
// their last values.
constexpr uint32_t kModeMapHeld = 0x80000000u;

// A fixed bit of the pressed word, unlike decide and cancel, whose masks HandlePad asks of the pad
// block.
constexpr uint32_t kThirdButton = 0x8u;
constexpr int32_t kPictureModeRotated = 2;
constexpr int32_t kCursorPulseTicks = 60;

bool Flag(uint32_t bits) { return TestGameModeFlags(bits, 0); }

// Fetched again at each use, so the window keeps no copy of the table that could go stale.
const InfoMapOps& Ops() { return GetHudServices().infoMap; }

// The map picture loaded and ready; without it the window sleeps.
bool PictureReady() {
  // The layout is only scratch space for the call; the answer alone counts here, and a missing
  // service reads as not ready.
  const auto picture = GetHudServices().miniMapPicture;
  HudMiniMapLayout layout;
  return picture != nullptr && picture(false, &layout);
}

// The conditions every operation of the window shares: no demo battle, the
// application not busy and the map picture there.
bool IsAwake(const CInfoMap& window) { return !window.IsBlocked() && PictureReady(); }

}  // namespace

// ------------------------------------------------------------- view geometry ---

InfoMapLayoutFrame InfoMapLayout(int32_t mode, const InfoMapPictureSize& picture) {
  // The point the picture is centred on and the zoom it is drawn at; the corner is derived from
  // both, so a picture of another size stays centred.
  struct Layout {
    MapPoint centre;
    float zoom;
  };
  // Modes 2 and any unknown one share mode 3's place.
  static constexpr Layout kLayouts[kInfoMapLayouts] = {
      {{641.0f, 375.5f}, 0.85f}, {{640.5f, 321.5f}, 0.85f}, {{920.0f, 386.0f}, 1.0f},
      {{920.0f, 386.0f}, 1.0f},  {{640.5f, 321.5f}, 0.85f}, {{810.5f, 321.5f}, 1.0f},
  };
  const Layout& layout = kLayouts[mode >= 0 && mode < kInfoMapLayouts ? mode : 3];
  // The scroll is counted before scaling, so it takes both picture scales here and the layout's
  // zoom below.
  const float scale = picture.scaleB * picture.scaleA;
  const float m = scale * static_cast<float>(picture.scrollX);
  const float n = scale * static_cast<float>(picture.scrollY);
  InfoMapLayoutFrame frame;
  frame.zoom = layout.zoom;
  // A picture 1000 wide in layout 1 starts at 640.5 - 1000 * 0.5 * 0.85 = 215.5.
  frame.topLeft.x = layout.centre.x - static_cast<float>(picture.width) * 0.5f * layout.zoom;
  frame.topLeft.y = layout.centre.y - static_cast<float>(picture.height) * 0.5f * layout.zoom;
  // Where world position zero lands, the base WorldToMap adds to. With a scaled scroll of 100 in
  // layout 1 and a corner at 215.5 it is 215.5 - 85 = 130.5; without scroll it is the corner
  // itself.
  frame.origin.x = frame.topLeft.x - layout.zoom * m;
  frame.origin.y = frame.topLeft.y - layout.zoom * n;
  return frame;
}

namespace {

// Gives x, y, width and height, not two corners. The size uses the layout's own zoom, so layout 5
// is measured at 1.0 although its markers are placed at 0.85.
void LayoutRect(const InfoMapView& view, int32_t mode, float out[4]) {
  const InfoMapLayoutFrame frame = InfoMapLayout(mode, view.picture);
  out[0] = frame.topLeft.x;
  out[1] = frame.topLeft.y;
  out[2] = static_cast<float>(view.picture.width) * frame.zoom;
  out[3] = static_cast<float>(view.picture.height) * frame.zoom;
}

// The end value of a layout move; it has to agree with the settled values in StepViewTransition,
// or the label would jump on the last frame.
float LayoutLabelOffset(int32_t mode) { return (mode == 0 || mode == 1 || mode == 4 || mode == 5) ? -35.0f : 0.0f; }

// The cast cuts the fraction off, so 215.5 becomes 215. The four words keep the rectangle's order:
// x, y, width, height.
void WriteScissor(InfoMapView* view) {
  for (int32_t i = 0; i < 4; ++i) view->scissor[i] = static_cast<int32_t>(view->rect[i]);
}

}  // namespace

// Has to run again whenever the picture's size, scroll or scales change, because WorldToMap reads
// only the origins and the factor kept here. The current rectangle is not touched; it follows at
// the next settled StepViewTransition.
void SetViewGeometry(InfoMapView* view, const InfoMapPictureSize& picture) {
  if (view == nullptr) return;
  view->picture = picture;
  for (int32_t mode = 0; mode < kInfoMapLayouts; ++mode) view->layouts[mode] = InfoMapLayout(mode, picture);
  view->worldToMap = kMapPixelsPerWorldUnit * picture.scaleA * picture.scaleB;
}

// The move starts from the rectangle as it stands, so a change made halfway through another move
// goes on from there without a jump. The new mode counts for WorldToMap at once, while the zoom
// keeps its old value until the move settles.
void BeginViewTransition(InfoMapView* view, int32_t mode) {
  if (view == nullptr) return;
  for (int32_t i = 0; i < 4; ++i) view->startRect[i] = view->rect[i];
  view->startLabelOffset = view->labelOffset;
  view->mode = mode;
  LayoutRect(*view, mode, view->endRect);
  view->endLabelOffset = LayoutLabelOffset(mode);
  view->transitionFrame = 0;
}

void StepViewTransition(InfoMapView* view, int32_t ticks) {
  if (view == nullptr) return;
  // A straight blend by frames passed: halfway, an edge going from 100 to 300 stands at 200.
  // Negative ticks count as none, and the count stops at the limit so the blend cannot overshoot.
  if (view->transitionFrame < kInfoMapSettledFrames) {
    view->transitionFrame += ticks > 0 ? ticks : 0;
    if (view->transitionFrame > kInfoMapSettledFrames) view->transitionFrame = kInfoMapSettledFrames;
    const float t = static_cast<float>(view->transitionFrame) / static_cast<float>(kInfoMapSettledFrames);
    for (int32_t i = 0; i < 4; ++i) view->rect[i] = view->startRect[i] + (view->endRect[i] - view->startRect[i]) * t;
    view->labelOffset = view->startLabelOffset + (view->endLabelOffset - view->startLabelOffset) * t;
    // Only an unfinished move leaves here; the step that reaches the limit goes on and takes the
    // settled values in the same frame.
    if (view->transitionFrame < kInfoMapSettledFrames) {
      WriteScissor(view);
      return;
    }
  }
  // Worked out from the layout on each settled step instead of kept from the blend, so a picture
  // changed after the move is picked up and no rounding stays behind.
  LayoutRect(*view, view->mode, view->rect);
  // The settled zoom follows the layout's kind, not its picture scale: the
  // side layout 5 still draws its markers at 0.85.
  const int32_t mode = view->mode;
  if (mode == 0 || mode == 1 || mode == 4 || mode == 5) {
    view->zoom = 0.85f;
    view->labelOffset = -35.0f;
  } else {
    view->zoom = 1.0f;
    // Mode 3 writes no offset: a move to it already ends at the 0 that LayoutLabelOffset gives.
    if (mode == 2) view->labelOffset = 0.0f;
  }
  WriteScissor(view);
}

// Map y comes from world z; height plays no part. The view's settled zoom is used, not the
// layout's. With origin 130.5, zoom 0.85 and worldToMap 2, world x 50 lands at 130.5 + 0.85 * 100
// = 215.5. SetViewGeometry must have filled the origins first.
MapPoint WorldToMap(const InfoMapView& view, float worldX, float worldZ) {
  const int32_t mode = view.mode >= 0 && view.mode < kInfoMapLayouts ? view.mode : 3;
  const MapPoint origin = view.layouts[mode].origin;
  return MapPoint{origin.x + view.zoom * (view.worldToMap * worldX),
                  origin.y + view.zoom * (view.worldToMap * worldZ)};
}

// ------------------------------------------------------------ the base cursor ---

void CollectInfoMapBases(const InfoMapView& view, InfoMapBaseSet* set) {
  if (set == nullptr) return;
  *set = InfoMapBaseSet{};
  // The bounds are those of the centred layouts (1 and 4), whichever shows.
  const InfoMapLayoutFrame edge = InfoMapLayout(1, view.picture);
  set->limit = MapPoint{edge.topLeft.x + static_cast<float>(view.picture.width),
                        edge.topLeft.y + static_cast<float>(view.picture.height)};
  // A base without a record keeps the empty set's entry.
  for (int32_t b = 0; b < kInfoMapBases; ++b) {
    const BattleBaseRecord* base = GetBaseRecord(b);
    if (base == nullptr) continue;
    set->selectable[b] = IsBaseValid(*base) && base->state < kBaseNoState;
    // Stored for bases that cannot be selected too, because FindBaseInDirection measures from the
    // current base without asking whether it is still selectable.
    set->positions[b] = WorldToMap(view, base->position[0], base->position[2]);
  }
}

namespace {

// Only the right and lower limits are tested, and a base exactly on one still counts.
bool Within(const InfoMapBaseSet& set, int32_t b) {
  return set.selectable[b] && set.positions[b].x <= set.limit.x && set.positions[b].y <= set.limit.y;
}

}  // namespace

// Compares squared distances, which order the same way as real ones: offsets (3, 4) give 25 and
// beat (0, 6) with 36. On a tie the lower index stays, and with no base in reach the answer is
// kInfoMapNoBase.
int32_t FindNearestBase(const InfoMapBaseSet& set, MapPoint point) {
  int32_t best = kInfoMapNoBase;
  float bestDistance = 0.0f;
  for (int32_t b = 0; b < kInfoMapBases; ++b) {
    if (!Within(set, b)) continue;
    const float dx = set.positions[b].x - point.x;
    const float dy = set.positions[b].y - point.y;
    const float distance = dx * dx + dy * dy;
    // The first candidate is taken whatever its distance, so the starting 0 in bestDistance is
    // never compared.
    if (best == kInfoMapNoBase || distance < bestDistance) {
      best = b;
      bestDistance = distance;
    }
  }
  return best;
}

// For each candidate, d is the way along the pressed direction and e the offset across it, with
// its sign turned for left and up. The smallest d wins however far the base lies to the side,
// except that a base with d exactly 0 is treated first.
int32_t FindBaseInDirection(const InfoMapBaseSet& set, int32_t current, int32_t direction) {
  // Guards the array read below. The range test relies on kMapDirLeft being the lowest direction
  // value and kMapDirDown the highest.
  if (current < 0 || current >= kInfoMapBases || direction < kMapDirLeft || direction > kMapDirDown) return current;
  const MapPoint from = set.positions[current];
  // Left and up prefer the larger cross coordinate at equal distance.
  const bool preferLarger = direction == kMapDirLeft || direction == kMapDirUp;
  int32_t straight = -1;
  // Also a reach limit: a base 1280 or more away is not taken, here or in bestD.
  float straightE = 1280.0f;
  int32_t best = -1;
  float bestD = 1280.0f;
  float bestE = 0.0f;
  for (int32_t b = 0; b < kInfoMapBases; ++b) {
    if (b == current || !Within(set, b)) continue;
    const MapPoint p = set.positions[b];
    float d = 0.0f;
    float e = 0.0f;
    switch (direction) {
      case kMapDirLeft: d = from.x - p.x; e = from.y - p.y; break;
      case kMapDirRight: d = p.x - from.x; e = p.y - from.y; break;
      case kMapDirUp: d = from.y - p.y; e = from.x - p.x; break;
      default: d = p.y - from.y; e = p.x - from.x; break;
    }
    // Bases sharing the coordinate would be out of reach if only d > 0 counted. Left from (500,
    // 300) therefore goes to (500, 260), with d 0 and e 40, even when another base waits at (480,
    // 300). Among several such bases the nearest wins.
    if (d == 0.0f && e > 0.0f) {
      if (e < straightE) {
        straight = b;
        straightE = e;
      }
      continue;
    }
    // Drops bases behind the cursor, and those level with it but on the other side, which the
    // opposite direction reaches.
    if (d <= 0.0f) continue;
    // The cross coordinate itself (not its offset) breaks ties.
    const float cross = (direction == kMapDirLeft || direction == kMapDirRight) ? p.y : p.x;
    // With two bases both 20 away at y 250 and y 310, right picks 250 and left picks 310, so the
    // choice does not hang on the order of the table.
    if (d < bestD || (d == bestD && best >= 0 && (preferLarger ? cross > bestE : cross < bestE))) {
      best = b;
      bestD = d;
      bestE = cross;
    }
  }
  // With nothing found the current base is returned, which HandlePad takes as no move and plays no
  // sound.
  if (straight >= 0) return straight;
  return best >= 0 ? best : current;
}

// ------------------------------------------------------------------ the window ---

bool IsInfoMapMarkerLayout(int32_t layout) {
  // Layout 2 and any unknown value answer false: an unknown layout is placed like layout 3 but
  // shows no markers.
  return layout == 0 || layout == 1 || layout == 3 || layout == 4 || layout == 5;
}

CInfoMap::CInfoMap() {
  // The closing half of a pair: DrawInfoMapBody switches pictureTransform on and pushes through to
  // this one, which carries the switched-off state.
  pictureTransformEnd.enable = 0;
  HideSprites(&baseSprite, 1);
  HideSprites(tileSprites, kInfoMapTiles);
  SetupViewSprites(this);
}

// ------------------------------------------------------- the view's icon layers ---

namespace {

constexpr int32_t kInfoMapMarks = 1;  // the mark store's view of this window
constexpr int32_t kEchoFrames = 15;
constexpr float kPingHalf = 40.0f;
constexpr float kAlertHalf = 32.0f;
constexpr float kOfficerIconHalf = 8.0f;
constexpr float kIconHalf = 6.0f;
// Added to the side's colour index: with index 1, an ordinary group takes colour 1, a leader or
// officer 4 and a special group 7.
constexpr int32_t kLeaderColourOffset = 3;
constexpr int32_t kSpecialColourOffset = 6;

void PlaceIcon(CPrimSprt& sprite, MapPoint p, float half, PrimColor colour) {
  PlaceMapSquare(sprite, p.x, p.y, half, colour);
}

// One bit per army, 32 to a word: army 37 is bit 5 of word 1. A number outside the range reads no
// word and counts as not hidden.
bool ArmyHidden(const CInfoMap& window, int32_t army) {
  return army >= 0 && army < kInfoMapNoArmy && (window.armyHidden[army / 32] & (1u << (army % 32))) != 0;
}

// The square and its echo 15 frames behind, for each age still shown.
void PlacePulse(CPrimSprt* pool, int32_t capacity, int32_t* count, MapPoint p, int32_t age, float full,
                PrimColor colour) {
  // At age 20 the squares are those of ages 20 and 5. RadarPulseSquare decides for each age
  // whether it still shows, so one of the two can be drawn without the other.
  for (const int32_t a : {age, age - kEchoFrames}) {
    float half = 0.0f;
    uint8_t alpha = 0;
    // Capacity is tested before the slot is taken, so a full pool drops further squares instead of
    // writing past its end.
    if (*count >= capacity || !RadarPulseSquare(a, full, &half, &alpha)) continue;
    colour.a = alpha;
    PlaceIcon(pool[(*count)++], p, half, colour);
  }
}

// Zero counts are enough to clear the lists, since the body pushes each pool by its count; the
// sprites themselves are left as they are.
void ClearViewIcons(CInfoMap* window) {
  window->groupIconCount = 0;
  window->leaderIconCount = 0;
  window->officerIconCount = 0;
  window->specialIconCount = 0;
  window->pingSpriteCount = 0;
  window->alertSpriteCount = 0;
  window->baseIconCount = 0;
  window->baseLinkCount = 0;
}

void PushPool(CPrimSprt* first, int32_t count) {
  if (count > 0) PushHudPrims(first, first + count);
}

}  // namespace

// -------------------------------------------------------- the map texture pass ---

void UpdateMarkerVisibility(MapTextureLayers* layers) {
  if (layers == nullptr) return;
  const auto shown = Ops().markerShown;
  for (int32_t i = 0; i < kInfoMapMarkers; ++i) {
    // Layer 0 is hidden on each call whatever the marker's state; only layer 1 follows it.
    layers->markerSprites[0][i].SetHidden(true);
    bool active = false;
    // Needs both answers: the call must return true and report the marker active.
    const bool visible = shown != nullptr && shown(i, &active) && active;
    layers->markerSprites[1][i].SetHidden(!visible);
  }
}

void UpdateObjectIcons(MapTextureLayers* layers, int32_t count) {
  if (layers == nullptr) return;
  const auto object = Ops().rotatedObject;
  for (int32_t i = 0; i < kInfoMapObjectIcons; ++i) {
    CPrimQuad& icon = layers->objectIcons[i];
    float x = 0.0f;
    float z = 0.0f;
    float heading = 0.0f;
    // Slots past the count and objects that give no position are hidden as well as made
    // transparent, so last frame's icon does not linger.
    if (i >= count || object == nullptr || !object(i, &x, &z, &heading)) {
      icon.SetColour(PrimColor{255, 255, 255, 0});
      icon.SetHidden(true);
      continue;
    }
    // The origin is in map pixels before the picture scale, so it is taken off first: map pixel
    // 300 with origin 100 and scale 0.5 lands at 100.
    const float cx = (kMapPixelsPerWorldUnit * x - layers->origin[0]) * layers->pictureScale;
    const float cy = (kMapPixelsPerWorldUnit * z - layers->origin[1]) * layers->pictureScale;
    const float hw = layers->objectIconSize[i][0] * 0.5f;
    const float hh = layers->objectIconSize[i][1] * 0.5f;
    const float s = std::sin(heading);
    const float c = std::cos(heading);
    // Corners top-left, top-right, bottom-left, bottom-right. The icon's top
    // points along the heading on the map (x right, z down): forward is
    // (sin, cos) and the icon's right (-cos, sin), so heading pi (towards
    // -z, up the map) leaves it upright.
    const float offsets[CPrimQuad::kCorners][2] = {{-hw, -hh}, {hw, -hh}, {-hw, hh}, {hw, hh}};
    // At heading pi/2 (towards +x) the sine is 1 and the cosine 0, so the top-left corner (-hw,
    // -hh) goes to (cx + hh, cy - hw): the icon's top edge faces right.
    for (int32_t k = 0; k < CPrimQuad::kCorners; ++k) {
      const float ox = offsets[k][0];
      const float oy = offsets[k][1];
      icon.positions[k] = Point2D{cx - ox * c - oy * s, cy + ox * s - oy * c};
    }
    // Brings back the alpha that hiding set to 0; the colour itself stays.
    for (PrimColor& corner : icon.colours) corner.a = 255;
    icon.SetHidden(false);
  }
}

// Id 0 and below mean no sprite. Ids from kMapSheetRecords up to the last id get the default
// record, so the array is indexed only below its size. The record belongs to the sheet and must
// not outlive it.
const SpriteSheetRecord* MapSheetRecord(const MapSpriteSheet& sheet, int32_t id) {
  if (id < 1 || id > kMapSheetLastId) return nullptr;
  if (id >= kMapSheetRecords) return &sheet.defaultRecord;
  return sheet.records != nullptr ? &sheet.records[id] : nullptr;
}

void SetMarkerSprites(MapTextureLayers* layers, const MapSpriteSheet& sheet,
                      const MapMarkerSprite (&table)[kInfoMapMarkers]) {
  if (layers == nullptr) return;
  const auto shown = Ops().markerShown;
  for (int32_t i = 0; i < kInfoMapMarkers; ++i) {
    const MapMarkerSprite& entry = table[i];
    bool active = false;
    // Only the active flag is used, not the answer, so a marker that is active but not shown at
    // the moment gets its sprite ready for UpdateMarkerVisibility.
    if (shown != nullptr) shown(i, &active);
    const int32_t ids[2] = {entry.iconSprite, entry.overlaySprite};
    for (int32_t layer = 0; layer < 2; ++layer) {
      CPrimSprt& sprite = layers->markerSprites[layer][i];
      // Both layers stay hidden even after a successful set-up; the next UpdateMarkerVisibility
      // decides what appears.
      sprite.SetHidden(true);
      const SpriteSheetRecord* record = active ? MapSheetRecord(sheet, ids[layer]) : nullptr;
      if (record == nullptr) continue;
      SetSpriteTextureAndUV(*record, &sprite, sheet.context);
      // The size comes from the table entry, not from the sheet's record, and is measured from the
      // sprite's present corner.
      sprite.x1 = sprite.x0 + entry.width;
      sprite.y1 = sprite.y0 + entry.height;
    }
  }
  // PushMapTexture pushes this many markers of each layer, hidden ones included.
  layers->markerCount = kInfoMapMarkers;
}

void SetObjectIconSprites(MapTextureLayers* layers, const MapSpriteSheet& sheet,
                          const int32_t (&ids)[kInfoMapObjectIcons]) {
  if (layers == nullptr) return;
  for (int32_t i = 0; i < kInfoMapObjectIcons; ++i) {
    CPrimQuad& icon = layers->objectIcons[i];
    icon.SetHidden(true);
    const SpriteSheetRecord* record = MapSheetRecord(sheet, ids[i]);
    if (record == nullptr) {
      // A zero size goes with the missing texture: UpdateObjectIcons may still unhide this icon,
      // and its four corners then fall on one point.
      icon.texture = nullptr;
      layers->objectIconSize[i][0] = layers->objectIconSize[i][1] = 0.0f;
      continue;
    }
    icon.texture = SheetTexture(sheet.context, *record);
    InitSpriteFromSheet(&icon, *record);
    // UpdateObjectIcons builds the rotated corners from this size each frame, so a new sheet has
    // to pass through here.
    layers->objectIconSize[i][0] = static_cast<float>(record->width);
    layers->objectIconSize[i][1] = static_cast<float>(record->height);
  }
}

MapTextureLayers::MapTextureLayers() {
  HideSprites(regionSprites, kInfoMapRegions);
  HideSprites(markerSprites[0], kInfoMapMarkers);
  HideSprites(markerSprites[1], kInfoMapMarkers);
  for (CPrimQuad& icon : objectIcons) icon.SetHidden(true);
}

// False means there is no pass to push, and the caller has to skip PushMapTexture. On success the
// pass is filled and the layers' visibility matches this frame.
bool PrepareMapTexture(MapTextureLayers* layers, InfoMapTexturePass* pass) {
  if (layers == nullptr || pass == nullptr || Ops().mapTexture == nullptr) return false;
  *pass = InfoMapTexturePass{};
  if (!Ops().mapTexture(pass)) return false;
  // The counts come from outside and index fixed arrays, so they are clamped before any loop uses
  // them.
  pass->regionCount = std::clamp(pass->regionCount, 0, kInfoMapRegions);
  pass->objectCount = std::clamp(pass->objectCount, 0, kInfoMapObjectIcons);
  for (int32_t i = 0; i < pass->regionCount; ++i) {
    // Only 32 overlays have a bit; any further one stays hidden.
    const bool shown = i < 32 && (layers->regionMask & (1u << i)) != 0;
    layers->regionSprites[i].SetHidden(!shown);
  }
  // With no objects the icons are left as they are; PushMapTexture does not push them then.
  if (pass->objectCount > 0) UpdateObjectIcons(layers, pass->objectCount);
  UpdateMarkerVisibility(layers);
  return true;
}

void PushMapTexture(MapTextureLayers* layers, const InfoMapTexturePass& pass, const CPrim* extra,
                    const void* extraEnd) {
  if (layers == nullptr) return;
  layers->textureBegin.target = pass.target;
  layers->textureBegin.clearFlags = 15;
  layers->textureBegin.clearColour = PrimColor{0, 0, 0, 0};
  layers->textureBegin.pushFlag = 1;
  PushHudPrims(&layers->textureBegin, &layers->textureBegin + 1);
  PushHudPrims(&layers->mapPicture, &layers->mapPicture + 1);
  // Clamped again because the pass is a plain argument that need not have come through
  // PrepareMapTexture.
  const int32_t regions = std::clamp(pass.regionCount, 0, kInfoMapRegions);
  if (regions > 0) PushHudPrims(layers->regionSprites, layers->regionSprites + regions);
  const int32_t markers = std::clamp(layers->markerCount, 0, kInfoMapMarkers);
  if (markers > 0) {
    PushHudPrims(layers->markerSprites[0], layers->markerSprites[0] + markers);
    PushHudPrims(layers->markerSprites[1], layers->markerSprites[1] + markers);
  }
  const int32_t objects = std::clamp(pass.objectCount, 0, kInfoMapObjectIcons);
  if (objects > 0) PushHudPrims(layers->objectIcons, layers->objectIcons + objects);
  // An empty range is skipped like a null one, so a caller can hand over an unfilled list. Extra
  // primitives go in before the end marker and so belong to the texture pass.
  if (extra != nullptr && static_cast<const void*>(extra) != extraEnd) PushHudPrims(extra, extraEnd);
  PushHudPrims(&layers->textureEnd, &layers->textureEnd + 1);
}

void RenderMapTexture(CInfoMap* window) {
  if (window == nullptr) return;
  InfoMapTexturePass pass;
  if (PrepareMapTexture(&window->texture, &pass)) PushMapTexture(&window->texture, pass);
}

// Called by the constructor, before any Update function fills the pools. The colours set here stay
// in use: UpdateMapAlerts reads its colour back from the first alert sprite.
void SetupViewSprites(CInfoMap* window) {
  if (window == nullptr) return;
  HideSprites(window->groupIcons, kInfoMapGroupIcons);
  HideSprites(window->leaderIcons, kInfoMapLeaderIcons);
  HideSprites(window->officerIcons, kInfoMapOfficerIcons);
  HideSprites(window->specialIcons, kInfoMapSpecialIcons);
  HideSprites(window->pingSprites, kInfoMapPingSprites);
  HideSprites(window->alertSprites, kInfoMapAlertSprites);
  HideSprites(window->baseIcons, kInfoMapBaseIcons);
  for (CPrimLine& line : window->baseLinks) line.SetHidden(true);
  for (CPrimSprt& sprite : window->pingSprites) sprite.colour = kPingGrey;
  // The alerts take the first player's colour, as on the radar.
  const PrimColor alert = GetBattleColour(kBattlePlayerColours, 0);
  for (CPrimSprt& sprite : window->alertSprites) sprite.colour = alert;
  ClearViewIcons(window);
}

// Rebuilds the four group pools from nothing each time, so a group that vanished or was hidden
// leaves no icon behind.
void UpdateGroupIcons(CInfoMap* window) {
  if (window == nullptr) return;
  window->groupIconCount = 0;
  window->leaderIconCount = 0;
  window->officerIconCount = 0;
  window->specialIconCount = 0;
  HideSprites(window->groupIcons, kInfoMapGroupIcons);
  HideSprites(window->leaderIcons, kInfoMapLeaderIcons);
  HideSprites(window->officerIcons, kInfoMapOfficerIcons);
  HideSprites(window->specialIcons, kInfoMapSpecialIcons);
  const auto playerGroup = GetHudServices().playerGroup;
  const int32_t own[2] = {playerGroup != nullptr ? playerGroup(0) : kBattleNoGroup,
                          playerGroup != nullptr ? playerGroup(1) : kBattleNoGroup};
  for (int32_t g = 0; g < kBattleGroups; ++g) {
    // The players' own groups get no icon here; UpdateInfoMapPlayers handles the players
    // separately.
    if (g == own[0] || g == own[1]) continue;
    const BattleArmyRecord* army = nullptr;
    const int32_t kind = ClassifyMapGroup(g, &army);
    // A negative kind means the group is not on the map. Any other kind is taken to mean that the
    // army and the group record both exist, as both are used below without a test.
    if (kind < 0) continue;
    const BattleGroupRecord* group = GetGroupRecord(g);
    if (ArmyHidden(*window, group->army)) continue;
    CPrimSprt* sprite = nullptr;
    float half = kIconHalf;
    int32_t offset = 0;
    switch (kind) {
      case kMapGroupOfficer:
        // This continues the loop over groups, not the switch: a full pool drops this one group,
        // and later groups of other kinds still find room in theirs.
        if (window->officerIconCount >= kInfoMapOfficerIcons) continue;
        sprite = &window->officerIcons[window->officerIconCount++];
        half = kOfficerIconHalf;
        offset = kLeaderColourOffset;
        break;
      case kMapGroupLeader:
        if (window->leaderIconCount >= kInfoMapLeaderIcons) continue;
        sprite = &window->leaderIcons[window->leaderIconCount++];
        offset = kLeaderColourOffset;
        break;
      case kMapGroupSpecial:
        if (window->specialIconCount >= kInfoMapSpecialIcons) continue;
        sprite = &window->specialIcons[window->specialIconCount++];
        offset = kSpecialColourOffset;
        break;
      default:
        if (window->groupIconCount >= kInfoMapGroupIcons) continue;
        sprite = &window->groupIcons[window->groupIconCount++];
        break;
    }
    const PrimColor colour = GetBattleColour(kBattleSideColours, MapSideColourIndex(army->side) + offset);
    PlaceIcon(*sprite, WorldToMap(window->view, group->position[0], group->position[2]), half, colour);
  }
}

void UpdatePings(CInfoMap* window) {
  if (window == nullptr) return;
  // Cleared before the mark store is asked for, so without a store no old ping is drawn.
  window->pingSpriteCount = 0;
  HideSprites(window->pingSprites, kInfoMapPingSprites);
  const BattleMapMarkState* marks = GetPublishedBattleMapView(kInfoMapMarks);
  if (marks == nullptr) return;
  // The pings form a ring. In a ring of four slots, start 3 and count 2 would visit slot 3 and
  // then slot 0. A start outside the ring falls back to 0 and the count is held to the ring's
  // size, so no ping is drawn twice.
  const int32_t start = marks->pingStart >= 0 && marks->pingStart < kMapPingSlots ? marks->pingStart : 0;
  const int32_t count = marks->pingCount < 0 ? 0 : (marks->pingCount > kMapPingSlots ? kMapPingSlots : marks->pingCount);
  for (int32_t i = 0; i < count; ++i) {
    const BattleMapPing& ping = marks->pings[(start + i) % kMapPingSlots];
    PlacePulse(window->pingSprites, kInfoMapPingSprites, &window->pingSpriteCount,
               WorldToMap(window->view, ping.x, ping.z), ping.frames, kPingHalf, kPingGrey);
  }
}

void UpdateMapBases(CInfoMap* window) {
  if (window == nullptr) return;
  window->baseIconCount = 0;
  window->baseLinkCount = 0;
  HideSprites(window->baseIcons, kInfoMapBaseIcons);
  for (CPrimLine& line : window->baseLinks) line.SetHidden(true);
  constexpr int32_t kHomeBaseKind = 1;
  constexpr int32_t kLastBaseKind = 4;
  for (int32_t b = 0; b < kBattleBases && window->baseIconCount < kInfoMapBaseIcons; ++b) {
    const BattleBaseRecord* base = MapShownBase(b);
    // Kinds above 4 get no icon and start no links of their own.
    if (base == nullptr || base->kind > kLastBaseKind) continue;
    const MapPoint p = WorldToMap(window->view, base->position[0], base->position[2]);
    const int32_t owner = MapBaseOwner(*base);
    // Written at the icon's own index, before the next line advances the count, so owner and icon
    // stay paired.
    window->baseOwner[window->baseIconCount] = owner;
    // Half sizes: the home base is a square of 30 pixels, the others 24.
    PlaceIcon(window->baseIcons[window->baseIconCount++], p, base->kind == kHomeBaseKind ? 15.0f : 12.0f,
              PrimColor{255, 255, 255, 255});
    for (const uint8_t n : base->neighbours) {
      const BattleBaseRecord* other = MapShownBase(n);
      // A neighbour that is not shown, the base itself and a full link pool are passed over; the
      // base's icon stays either way.
      if (other == nullptr || other == base || window->baseLinkCount >= kInfoMapBaseLinks) continue;
      const MapPoint q = WorldToMap(window->view, other->position[0], other->position[2]);
      const float from[2] = {p.x, p.y};
      const float to[2] = {q.x, q.y};
      AddMapBaseLink(window->baseLinks, window->baseLinkCode, &window->baseLinkCount, from, to, owner,
                     MapBaseOwner(*other));
    }
  }
}

void UpdateMapAlerts(CInfoMap* window) {
  if (window == nullptr) return;
  window->alertSpriteCount = 0;
  HideSprites(window->alertSprites, kInfoMapAlertSprites);
  const BattleMapMarkState* marks = GetPublishedBattleMapView(kInfoMapMarks);
  if (marks == nullptr) return;
  // Taken from the first sprite, where SetupViewSprites stored it. PlacePulse replaces only the
  // alpha of its copy, so the colour survives being written back each frame.
  const PrimColor colour = window->alertSprites[0].colour;
  for (const BattleMapMarker& marker : marks->markers) {
    float x = 0.0f;
    float z = 0.0f;
    if (!MapMarkPoint(marker, &x, &z)) continue;
    PlacePulse(window->alertSprites, kInfoMapAlertSprites, &window->alertSpriteCount, WorldToMap(window->view, x, z),
               marker.blink, kAlertHalf, colour);
  }
}

// Without the busy service the application counts as free, and only the demo battle blocks the
// window.
bool CInfoMap::IsBlocked() const {
  const auto busy = GetHudServices().appBusy;
  return IsHudDemoBattle() || (busy != nullptr && busy());
}

// Safe to call each frame with the same value: a move begins only on a change. A repeat marks the
// window's counter settled but leaves the view's own transition alone, which is why Draw tests the
// view's counter for the cursor.
void CInfoMap::SetLayout(int32_t value) {
  layoutCounter = value == layout ? kInfoMapSettledFrames : 0;
  if (value != layout) BeginViewTransition(&view, value);
  layout = value;
}

// Despite its name it only hands the mode to the scene's map window; without a scene or a window
// nothing happens.
void UpdateArmyTargetRange(HudObjectTable* scene, int32_t mode) {
  CInfoMap* map = scene != nullptr ? scene->infoMap : nullptr;
  if (map == nullptr) return;
  map->SetLayout(mode);
}

// An open window refreshes its objectives and runs the base window's step, but does not call Step,
// so layout word, region mask and players are taken only while it is not open.
void CInfoMap::Update() {
  if (!IsAwake(*this) || tileTable == nullptr) return;
  if (IsOpen()) {
    BuildObjectivePair(&objectives[0], &objectives[1]);
    CPartWindow::Update();
    return;
  }
  if (!Flag(kModeMapHeld)) Step();
}

void CInfoMap::Step() {
  // The layout comes first so that the layer refresh after it already sees the new one.
  if (Ops().layoutWord != nullptr) SetLayout(Ops().layoutWord());
  // Without the service no bit is set, and PrepareMapTexture then hides all region overlays.
  texture.regionMask = Ops().regionMask != nullptr ? Ops().regionMask() : 0u;
  if (Ops().refreshLayers != nullptr) Ops().refreshLayers(this);
  UpdateInfoMapPlayers(this);
}

namespace {
// Shared by StepLayers and Draw, so a layout move advances only while the window can be drawn and
// is not used up unseen.
bool Drawable(const CInfoMap& window) {
  if (window.IsBlocked() || !PictureReady() || !window.IsOpen() || window.suspended != 0) return false;
  const auto placing = GetHudServices().placingBases;
  return placing == nullptr || !placing();
}
}  // namespace

void CInfoMap::StepLayers() {
  if (!Drawable(*this)) return;
  // The layer preparation: the layout move and its counter.
  const int32_t ticks = GetStepTicks();
  // Advances by the same ticks as the view's transition, so a move they began together ends in
  // both at once.
  layoutCounter = layoutCounter + ticks > kInfoMapSettledFrames ? kInfoMapSettledFrames : layoutCounter + ticks;
  StepViewTransition(&view, ticks);
  if (cursorActive != 0) cursorPhase = StepPhase(cursorPhase, kCursorPulseTicks);
}

void CInfoMap::Draw() {
  if (!Drawable(*this)) return;
  RenderMapTexture(this);
  DrawInfoMapBody(this);
  CPartWindow::Draw();
  // The cursor waits for the layout's move: it would point at the old
  // layout's place of the base.
  if (cursorActive != 0 && view.transitionFrame > kInfoMapSettledFrames - 1) DrawBaseCursor(this);
}

void DrawBaseCursor(CInfoMap* window) {
  // A cancel leaves kInfoMapNoBase in the target; such a value draws no cursor.
  if (window == nullptr || window->cursorTarget < 0 || window->cursorTarget >= kInfoMapBases) return;
  const BattleBaseRecord* base = GetBaseRecord(window->cursorTarget);
  if (base == nullptr) return;
  const MapPoint at = WorldToMap(window->view, base->position[0], base->position[2]);
  const float half = kBaseCursorSize * 0.5f;
  // The frame is placed by its corner, so half its size is taken off to centre it on the base.
  SetupCursorFramePair(window->cursorFrames, window->cursorPhase, Point2D{at.x - half, at.y - half},
                       Point2D{kBaseCursorSize, kBaseCursorSize});
  PushHudPrims(window->cursorFrames);
}

void BuildInfoMapTiles(CInfoMap* window, const InfoMapTileTable& table) {
  if (window == nullptr) return;
  HideSprites(&window->baseSprite, 1);
  // All tiles are hidden first because the body pushes the whole array: those past the table's
  // count must not show an earlier map.
  HideSprites(window->tileSprites, kInfoMapTiles);
  window->baseSprite.SetSprite(nullptr, table.baseEntry, 0.0f, 0.0f);
  window->baseSprite.header = WithShaderMode(window->baseSprite.header, kTileModeBase);
  window->baseSprite.SetHidden(false);
  const int32_t count = table.tileCount < 0 ? 0 : (table.tileCount > kInfoMapTiles ? kInfoMapTiles : table.tileCount);
  for (int32_t k = 0; k < count; ++k) {
    const InfoMapTile& tile = table.tiles[k];
    CPrimSprt& sprite = window->tileSprites[k];
    sprite.SetSprite(nullptr, tile.entry, static_cast<float>(tile.x), static_cast<float>(tile.y));
    bool shared = false;
    // Looks for another tile at the same place. Of tiles at (0, 0), (64, 0) and (64, 0), the first
    // gets the single mode and the other two the shared one.
    for (int32_t j = 0; j < count && !shared; ++j) {
      shared = j != k && table.tiles[j].x == tile.x && table.tiles[j].y == tile.y;
    }
    sprite.header = WithShaderMode(sprite.header, shared ? kTileModeShared : kTileModeSingle);
    sprite.SetHidden(false);
  }
  window->playerCount = 0;
}

// Starts only from closed or idle, so repeated calls do not restart a window that is opening or
// already open.
void ShowBattleMap(CInfoMap* map, bool immediate) {
  if (map == nullptr || (map->state != kWindowClosed && map->state != kWindowIdle)) return;
  OpenPartWindow(map, kBattleMapShowMotion, immediate);
}

void HideBattleMap(CInfoMap* map, bool immediate) {
  if (map == nullptr || map->state == kWindowClosed || map->state == kWindowClosing || map->state == kWindowIdle) {
    return;
  }
  // Closes with the motion the window currently holds; one still opening can be closed too.
  ClosePartWindow(map, map->motion, immediate);
}

void ResetInfoMap(CInfoMap* window, bool full) {
  if (window == nullptr || !IsAwake(*window)) return;
  // An idle window is brought to closed by hand, with OnClose called, only on a full reset; other
  // states are left to run on.
  if (full && window->state == kWindowIdle) {
    window->state = kWindowClosed;
    window->motion = kWindowNoMotion;
    window->counter = 0;
    window->duration = 0;
    window->OnClose();
  }
  const InfoMapTileTable* table = Ops().tileTable != nullptr ? Ops().tileTable() : nullptr;
  // A missing table is stored as well, which makes Update return early. The pointer is kept, so
  // the table has to stay alive as long as the window uses it.
  window->tileTable = table;
  if (table != nullptr) {
    // A zero scale reads as 1; left at 0 it would make worldToMap 0 and put all icons on one
    // point.
    window->tileScale[0] = table->scaleA == 0.0f ? 1.0f : table->scaleA;
    window->tileScale[1] = table->scaleB == 0.0f ? 1.0f : table->scaleB;
    window->extents[0] = table->width;
    window->extents[1] = table->height;
    // With the scroll at zero, each layout's origin is its top-left corner. The view is set before
    // the tiles so both describe the same table.
    SetViewGeometry(&window->view, InfoMapPictureSize{table->width, table->height, 0, 0, window->tileScale[0],
                                                      window->tileScale[1]});
    BuildInfoMapTiles(window, *table);
  }
  window->layoutCounter = kInfoMapSettledFrames;
  window->suspended = 0;
  window->cursorTarget = 0;
  window->thirdButton = 0;
  window->cursorActive = 0;
  window->padIndex = 0;
  window->furtherTarget = kInfoMapNoArmy;
  // The frame and body stay hidden until the window opens.
  for (CPrimStretch9& frame : window->frames) frame.SetHidden(true);
  window->picture.SetHidden(true);
}

void DrawInfoMapBody(CInfoMap* window) {
  if (window == nullptr) return;
  // Cleared before the suspended test, so a suspended window does not keep last frame's armies.
  for (uint32_t& word : window->objectiveArmies) word = 0;
  if (window->suspended != 0) return;
  const InfoMapOps& ops = Ops();
  if (ops.refreshBaseLayer != nullptr) ops.refreshBaseLayer(window);
  const bool settled = window->layoutCounter >= kInfoMapSettledFrames;
  const bool markers = IsInfoMapMarkerLayout(window->layout);
  const auto modeOne = GetHudServices().battleMapModeOne;
  const bool mapModeOne = modeOne != nullptr && modeOne();
  // During a layout move or in map mode one the lists keep their old content; they are not pushed
  // while the move runs.
  if (!mapModeOne && settled) {
    if (markers) {
      UpdateGroupIcons(window);
      UpdatePings(window);
      UpdateMapAlerts(window);
      UpdateMapBases(window);
    } else {
      ClearViewIcons(window);
    }
    if (ops.fillMarkerLayers != nullptr) ops.fillMarkerLayers(window, markers);
  }
  const bool header = !Flag(kModeHeaderOff);
  if (header) DrawInfoMapHeader(window);

  // The stored rotation is in degrees, the transform takes radians.
  window->pictureRotation = window->rotationDegrees * hxgl::kDegToRad;
  window->pictureMode = kPictureModeRotated;
  window->pictureTransform.angleC = window->pictureRotation;
  window->pictureTransform.enable = 1;
  window->pictureTransform.SetHidden(false);
  window->picture.SetHidden(false);

  // With the flag set by UpdateInfoMapPlayers, frames, icons and tiles all stay away and only the
  // header is pushed.
  if (window->targetFlag == 0) {
    PushHudPrims(window->frames);
    if (settled) {
      // A player on a state-2 node keeps the icon lists back; the pings
      // and alerts still show. The legend layouts show no list, even one
      // left from a marker layout while map mode 1 kept the fill away.
      if (markers) {
        if (window->baseLinkCount > 0) PushHudPrims(window->baseLinks, window->baseLinks + window->baseLinkCount);
        PushPool(window->baseIcons, window->baseIconCount);
        if (window->nodeState == 0) {
          PushPool(window->groupIcons, window->groupIconCount);
          PushPool(window->leaderIcons, window->leaderIconCount);
          PushPool(window->officerIcons, window->officerIconCount);
          PushPool(window->specialIcons, window->specialIconCount);
        }
      }
      if (ops.pushMarkerLayers != nullptr) ops.pushMarkerLayers(window, window->nodeState != 0);
      if (markers) {
        PushPool(window->pingSprites, window->pingSpriteCount);
        PushPool(window->alertSprites, window->alertSpriteCount);
      }
    }
    // One range from the base sprite through the last tile: it relies on both lying next to each
    // other in CInfoMap, so a member put between them would be pushed as a primitive.
    PushHudPrims(&window->baseSprite, window->tileSprites + kInfoMapTiles);
    PushHudPrims(&window->pictureTransform, &window->pictureTransformEnd + 1);
  }
  // Pushes everything from the strength box's frame to the end of the header block, so the order
  // of members there matters.
  if (header) PushHudPrims(&window->header.strength.frame, &window->header + 1);
}

void DrawInfoMapHeader(CInfoMap* window) {
  if (window == nullptr) return;
  InfoMapHeaderPrims& header = window->header;
  const bool hide = window->headerHidden != 0;
  SideStrengthBoxPrims& box = header.strength;
  CPrim* const prims[] = {&box.frame,     &box.centreMark,   &box.leftName,   &box.rightName,
                          &box.leftValue, &box.rightValue,   &header.time.frame, &header.time.label,
                          &header.time.time};
  // Each primitive carries its own hidden flag, and the body pushes the block even when hidden, so
  // all of them are set on every call.
  for (CPrim* prim : prims) prim->SetHidden(hide);
  for (CPrimSprt& sprite : box.gauge) sprite.SetHidden(hide);
  if (hide) return;
  const BattleSideRecord* side0 = GetSideRecord(0);
  const BattleSideRecord* side1 = GetSideRecord(1);
  // Named left then right: argument order is unspecified.
  const char* leftName = GetSideName(0);
  const char* rightName = GetSideName(1);
  // A side without a record counts with a share of 0.
  DrawSideStrengthBox(kStrengthBoxPosition, &header.strength, leftName, rightName,
                      side0 != nullptr ? side0->balanceShare : 0, side1 != nullptr ? side1->balanceShare : 0);
  const GameModeState* mode = GetGameModeState();
  // The plain unsigned difference: past the limit it wraps, as the header
  // always showed it.
  DrawTimeBox(kTimeBoxPosition, &header.time, mode->timeLimit.load() - mode->frameCounter.load());
}

void UpdateInfoMapPlayers(CInfoMap* window) {
  // An early return here keeps the last players and flags as they were.
  if (window == nullptr || !IsAwake(*window) || IsCurStageId110To139()) return;
  window->playerCount = 0;
  // The flags tell this frame's players only: a player gone since leaves
  // neither the markers nor the body hidden.
  window->nodeState = 0;
  window->targetFlag = 0;
  const auto marker = Ops().playerMarker;
  if (marker == nullptr) return;
  const bool armies = Flag(kModeArmyMarkers);
  bool node = false;
  bool target = false;
  if (marker(0, armies, &window->players[0], &node, &target)) {
    window->playerCount = 1;
    // With army markers on, the node and target answers are ignored, so neither flag can hold back
    // icons or body.
    if (!armies) {
      if (node) window->nodeState = 1;
      if (target) window->targetFlag = 1;
    }
  }
  // The second player is left out in online two-player mode, and during the event camera unless
  // army markers are on.
  const bool second = !Flag(kHudModeOnlineTwoPlayers) && (armies || !Flag(kHudModeEventCamera));
  if (!second) return;
  // Reset so the first player's answers are not taken for the second's.
  node = false;
  target = false;
  // Written at the current count, so if the first player has no marker the second one takes slot 0
  // and the list has no gap.
  if (marker(1, armies, &window->players[window->playerCount], &node, &target)) {
    ++window->playerCount;
    if (!armies) {
      if (node) window->nodeState = 1;
      if (target) window->targetFlag = 1;
    }
  }
}

// Handles one action per call, in the order decide, cancel, third button, direction; a button
// pressed together with a direction leaves the cursor where it is.
void CInfoMap::HandlePad() {
  if (cursorActive == 0) return;
  const PadStateBlock* pads = GetPadStateBlock();
  if (pads == nullptr || padIndex < 0 || padIndex > 1) return;
  const uint32_t pressed = GetPressed(pads, padIndex);
  const uint32_t repeated = GetRepeat(pads, padIndex);
  const uint32_t decide = GetButtonMaskA(pads);
  const uint32_t cancel = GetButtonMaskB(pads);
  if ((pressed & decide) != 0) {
    CallWindowCallback(this);
    if (Ops().playDecideSe != nullptr) Ops().playDecideSe();
    return;
  }
  if ((pressed & cancel) != 0) {
    // Set before the callback, so a callback reading the target finds no base and can tell cancel
    // from decide.
    cursorTarget = kInfoMapNoBase;
    CallWindowCallback(this);
    if (Ops().playCancelSe != nullptr) Ops().playCancelSe();
    return;
  }
  if ((pressed & kThirdButton) != 0) {
    // Also set ahead of the callback, with the target left in place; ResetInfoMap clears it.
    thirdButton = 1;
    CallWindowCallback(this);
    if (Ops().playCancelSe != nullptr) Ops().playCancelSe();
    return;
  }
  // Repeats count for movement only, so a held direction walks on while a held button acts once.
  const uint32_t moved = pressed | repeated;
  int32_t direction;
  if ((moved & kPadLeft) != 0) {
    direction = kMapDirLeft;
  } else if ((moved & kPadRight) != 0) {
    direction = kMapDirRight;
  } else if ((moved & kPadUp) != 0) {
    direction = kMapDirUp;
  } else if ((moved & kPadDown) != 0) {
    direction = kMapDirDown;
  } else {
    return;
  }
  // Collected anew for each move, since bases can change state and their places depend on the
  // layout.
  InfoMapBaseSet set;
  CollectInfoMapBases(view, &set);
  const int32_t from = cursorTarget;
  // No base under the cursor: it starts from the base nearest the map's
  // centre.
  const int32_t next = from >= 0 && from < kInfoMapBases
                           ? FindBaseInDirection(set, from, direction)
                           : FindNearestBase(set, MapPoint{640.0f, 360.0f});
  cursorTarget = next;
  // A press that finds no other base stays silent.
  if (next != from && Ops().playCursorSe != nullptr) Ops().playCursorSe();
}
