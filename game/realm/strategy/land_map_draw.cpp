// Drawing the land map: the map's selection into one of the two shared draw
// contexts, queued as one draw list entry.
//
// The layouts: every piece of the map art is centred on its anchor. A land
// is anchored on the centre of its marker box, a route on the midpoint of
// its two lands; the small layout is the large one at half size. The
// frame lies at the window's origin, the legend at (166, 54) from it.

#include <cmath>
#include <iterator>

#include "engine/core/math/math_constants.h"
#include "game/data/state/link_tex_set.h"
#include "game/realm/strategy/land_map.h"
#include "game/ui/draw_list_2d.h"
#include "game/ui/map_colour_tables.h"

namespace {

// Realm UI sheet entries.
constexpr int32_t kLargeFillEntry = 0;
constexpr int32_t kSmallFillEntry = 128;
constexpr int32_t kLargeRouteEntry = 24;
constexpr int32_t kSmallRouteEntry = 76;
constexpr int32_t kInnerRouteEntry = 152;
constexpr int32_t kLargeFrameEntry = 204;
constexpr int32_t kSmallFrameEntry = 205;
constexpr int32_t kLegendEntry = 208;
constexpr int32_t kPowerMarkerEntry = 220;
// Marker values 0..8 to their entries: no capital and holder absent, then
// holder present, then capital, each plain, high trend, low trend.
constexpr int32_t kMarkerEntries[9] = {209, 210, 211, 215, 216, 217, 212, 213, 214};

constexpr Point2D kLegendOffset{166.0f, 54.0f};
constexpr float kSmallScale = 0.5f;
// SetArrowQuads centres the arrow's start edge on start + (12, 12).
constexpr float kArrowHalfWidth = 12.0f;

// The centres of the lands' marker boxes on the large layout.
constexpr Point2D kLandCentres[kLandMapLands] = {
    {280, 30},  {230, 80},  {340, 80},  {150, 120}, {220, 140}, {320, 150}, {160, 190}, {250, 200},
    {400, 200}, {480, 180}, {500, 240}, {170, 260}, {110, 320}, {60, 380},  {330, 250}, {240, 290},
    {170, 350}, {260, 360}, {420, 290}, {340, 330}, {430, 370}, {340, 400}, {120, 410}, {230, 420},
};

LandMapDrawContext gContexts[kLandMapDrawContexts];

const SpriteSheetRecord* Entry(const SheetSpriteSheet& sheet, int32_t entry) {
  if (sheet.entries == nullptr || entry < 0 || entry >= sheet.entryCount) return nullptr;
  return &sheet.entries[entry];
}

Point2D Scaled(Point2D p, bool largeMap) {
  return largeMap ? p : Point2D{p.x * kSmallScale, p.y * kSmallScale};
}

// The entry's picture at its own size with its top-left corner at `at`;
// hidden when the sheet lacks the entry or `shown` is false.
void PlaceAt(CPrimSprt* sprite, const SheetSpriteSheet& sheet, int32_t entry, Point2D at, bool shown) {
  const SpriteSheetRecord* record = Entry(sheet, entry);
  if (record == nullptr || !shown) {
    sprite->SetHidden(true);
    return;
  }
  sprite->SetSprite(sheet.textures, *record, at.x, at.y);
  sprite->SetHidden(false);
}

// The same centred on `centre`.
void PlaceCentred(CPrimSprt* sprite, const SheetSpriteSheet& sheet, int32_t entry, Point2D centre, bool shown) {
  const SpriteSheetRecord* record = Entry(sheet, entry);
  const Point2D half{record != nullptr ? record->width * 0.5f : 0.0f, record != nullptr ? record->height * 0.5f : 0.0f};
  PlaceAt(sprite, sheet, entry, Point2D{centre.x - half.x, centre.y - half.y}, shown);
}

// The land's marker centre on the layout drawn at `origin`.
Point2D MarkerAt(int32_t land, bool largeMap, Point2D origin) {
  const Point2D centre = GetLandMarkerCentre(land, largeMap);
  return Point2D{origin.x + centre.x, origin.y + centre.y};
}

bool InSet(uint32_t set, int32_t land) { return (set >> land & 1u) != 0; }

// The pulse of a highlighted land over the 60-tick blink: 0 at 0, 126 at 30.
uint8_t HighlightAlpha(int32_t counter) {
  int32_t t = ((counter % kLandMapBlinkTicks) + kLandMapBlinkTicks) % kLandMapBlinkTicks;
  if (t >= kLandMapBlinkTicks / 2) t = kLandMapBlinkTicks - t;
  const float k = 128.0f * 0.99f * (1.0f - std::cos(hxgl::kPi * static_cast<float>(t) / static_cast<float>(kLandMapBlinkTicks / 2))) / 2.0f;
  return static_cast<uint8_t>(k);
}

void DrawLands(const LandMapSelection& view, bool largeMap, Point2D o, const SheetSpriteSheet& sheet,
               LandMapDrawContext* c) {
  const PrimColor black = GetInfluenceColour(-1);
  PrimColor white = ToLinearColor(255, 255, 255, 255);
  white.a = HighlightAlpha(view.markerCounter);
  const int32_t first = largeMap ? kLargeFillEntry : kSmallFillEntry;
  for (int32_t land = 0; land < kLandMapLands; ++land) {
    const Point2D at = MarkerAt(land, largeMap, o);
    CPrimSprt& fill = c->fills[land];
    PlaceCentred(&fill, sheet, first + land, at, true);
    fill.colour = InSet(view.selectableLands, land) ? GetInfluenceColour(view.landColour[land]) : black;
    CPrimSprt& glow = c->highlights[land];
    PlaceCentred(&glow, sheet, first + land, at, view.showGlow != 0 && InSet(view.glowLands, land));
    glow.colour = white;
    glow.header = WithOutputPreset(glow.header, 1);
  }
}

void DrawRoutes(const LandMapSelection& view, bool largeMap, Point2D o, const SheetSpriteSheet& sheet,
                LandMapDrawContext* c) {
  for (int32_t r = 0; r < kLandRoutes; ++r) {
    int32_t a = 0;
    int32_t b = 0;
    GetLandRouteLands(r, &a, &b);
    const Point2D pa = GetLandMarkerCentre(a, largeMap);
    const Point2D pb = GetLandMarkerCentre(b, largeMap);
    const Point2D mid{o.x + (pa.x + pb.x) * 0.5f, o.y + (pa.y + pb.y) * 0.5f};
    const bool inner = IsRouteMarked(&view, r);
    const int32_t entry = largeMap ? (inner ? kInnerRouteEntry : kLargeRouteEntry) + r : kSmallRouteEntry + r;
    // The small layout has no picture for a route inside one influence.
    const bool shown = IsRouteShown(&view, r) && (largeMap || !inner);
    PlaceCentred(&c->routes[r], sheet, entry, mid, shown);
  }
}

void DrawMarkers(const LandMapSelection& view, bool largeMap, Point2D o, const SheetSpriteSheet& sheet,
                 LandMapDrawContext* c) {
  for (int32_t land = 0; land < kLandMapLands; ++land) {
    const Point2D at = MarkerAt(land, largeMap, o);
    const int32_t value = view.landIcon[land];
    const bool known = value >= 0 && value < static_cast<int32_t>(std::size(kMarkerEntries));
    PlaceCentred(&c->markers[land], sheet, known ? kMarkerEntries[value] : -1, at,
                 largeMap && view.showLandIcons != 0 && known);
    CPrimSprt& power = c->powerMarkers[land];
    const float half = static_cast<float>(view.landMarkSize[land]);
    PlaceAt(&power, sheet, kPowerMarkerEntry, at, largeMap && half > 0.0f);
    power.x0 = at.x - half;
    power.y0 = at.y - half;
    power.x1 = at.x + half;
    power.y1 = at.y + half;
  }
}

void DrawArrows(const LandMapSelection& view, bool largeMap, Point2D o, const SheetSpriteSheet& sheet,
                LandMapDrawContext* c) {
  const int32_t count = view.showArrows != 0 ? view.arrowCount : 0;
  for (int32_t i = 0; i < kLandMapArrows; ++i) {
    CPrimQuad* quads = c->arrows[i];
    const LandMapArrow& arrow = view.arrows[i];
    const bool valid = i < count && arrow.from >= 0 && arrow.from < kLandMapLands && arrow.to >= 0 &&
                       arrow.to < kLandMapLands && arrow.from != arrow.to;
    if (!valid) {
      for (int32_t q = 0; q < kArrowQuads; ++q) quads[q].SetHidden(true);
      continue;
    }
    const Point2D from = MarkerAt(arrow.from, largeMap, o);
    const Point2D to = MarkerAt(arrow.to, largeMap, o);
    SetArrowQuads(quads, Point2D{from.x - kArrowHalfWidth, from.y - kArrowHalfWidth},
                  Point2D{to.x - kArrowHalfWidth, to.y - kArrowHalfWidth}, sheet);
  }
}

// The draw list scales about the layout centre after the offset; this
// offset keeps `pivot` where it is.
void DrawScale(const LandMapSelection& view, Point2D pivot, LandMapDrawContext* c) {
  c->scaleBegin.Reset();
  c->scaleEnd.Reset();
  const bool scaled = view.zoomPercent != 100 && view.zoomPercent != 0;
  c->scaleBegin.SetHidden(!scaled);
  c->scaleEnd.SetHidden(!scaled);
  if (!scaled) return;
  constexpr Point2D kLayoutCentre{640.0f, 360.0f};
  const float s = static_cast<float>(view.zoomPercent) / 100.0f;
  c->scaleBegin.enable = 1;
  c->scaleBegin.scale = s;
  c->scaleBegin.offsetX = (kLayoutCentre.x - pivot.x) * (1.0f - 1.0f / s);
  c->scaleBegin.offsetY = (kLayoutCentre.y - pivot.y) * (1.0f - 1.0f / s);
}

}  // namespace

const LandMapDrawContext* GetLandMapDrawContext(int32_t index) {
  return index >= 0 && index < kLandMapDrawContexts ? &gContexts[index] : nullptr;
}

SheetSpriteSheet GetRealmUiSpriteSheet() {
  const LinkTexSet* set = GetLinkTexSet(LINK_TEX_SET_27);
  if (set == nullptr) return SheetSpriteSheet{};
  constexpr int32_t kRecords = static_cast<int32_t>(LinkTexSet::kDataBytes / sizeof(SpriteSheetRecord));
  return SheetSpriteSheet{set->textureA, reinterpret_cast<const SpriteSheetRecord*>(set->dataA), kRecords};
}

Point2D GetLandMarkerCentre(int32_t land, bool largeMap) {
  if (land < 0 || land >= kLandMapLands) return Point2D{};
  return Scaled(kLandCentres[land], largeMap);
}

bool DrawLandMap(const LandMapSelection& view, bool largeMap, Point2D position, Point2D pivot,
                 LandMapDrawContext* context) {
  const SheetSpriteSheet sheet = GetRealmUiSpriteSheet();
  if (context == nullptr || sheet.entries == nullptr) return false;
  LandMapDrawContext* c = context;
  DrawScale(view, pivot, c);
  DrawLands(view, largeMap, position, sheet, c);
  PlaceAt(&c->frame, sheet, largeMap ? kLargeFrameEntry : kSmallFrameEntry, position, true);
  DrawRoutes(view, largeMap, position, sheet, c);
  DrawMarkers(view, largeMap, position, sheet, c);
  const int32_t cursorLand = view.markedLand;
  if (cursorLand >= 0 && cursorLand < kLandMapLands) {
    SetupRotatingCursorSprite(sheet, &c->cursor, view.markerCounter, MarkerAt(cursorLand, largeMap, position));
  } else {
    c->cursor.SetHidden(true);
  }
  PlaceAt(&c->legend, sheet, kLegendEntry, Point2D{position.x + kLegendOffset.x, position.y + kLegendOffset.y},
          largeMap && view.showPlate != 0);
  DrawArrows(view, largeMap, position, sheet, c);
  if (!Is2DDrawListFull()) PushDrawEntry(&c->scaleBegin, c + 1, kDrawLayerAll);
  return true;
}

void CLandMap::DrawContents() {
  if (drawContext < 0 || drawContext >= kLandMapDrawContexts) return;
  DrawLandMap(view, largeMap != 0, Point2D{x, y}, Point2D{showPart.pivotX, showPart.pivotY},
              &gContexts[drawContext]);
}
