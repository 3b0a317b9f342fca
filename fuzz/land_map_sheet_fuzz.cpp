// The realm art's map sheet as the land map meets it: the records of
// texture holder 27's first sheet, then both layouts drawn with every
// piece the view can show (targets, highlights, every marker value, power
// markers, the cursor, twelve arrows, a scale). Each placed primitive must
// land on finite coordinates.
//
// Input: the sheet's records (a shorter input leaves the rest zero; a
// longer one is cut to the sheet's 16 KiB).

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "fuzz/support/fuzz_world.h"
#include "game/data/state/link_tex_set.h"
#include "game/realm/strategy/land_map.h"

namespace {

void CheckFinite(const CPrimSprt& sprite) {
  if (sprite.IsHidden()) return;
  for (const float v : {sprite.x0, sprite.y0, sprite.x1, sprite.y1, sprite.u0, sprite.v0, sprite.u1, sprite.v1}) {
    if (!std::isfinite(v)) std::abort();
  }
}

void CheckFinite(const CPrimQuad& quad) {
  if (quad.IsHidden()) return;
  for (int32_t i = 0; i < CPrimQuad::kCorners; ++i) {
    const float values[] = {quad.positions[i].x, quad.positions[i].y, quad.texcoords[i].x, quad.texcoords[i].y};
    for (const float v : values) {
      if (!std::isfinite(v)) std::abort();
    }
  }
}

LandMapSelection FullView() {
  LandMapSelection view;
  InitLandMapSelection(&view);
  for (int32_t land = 0; land < kLandMapLands; ++land) {
    SetLandColour(&view, land, land);
    SetLandIcon(&view, land, land % 10);
    SetLandMarkSize(&view, land, land);
  }
  view.selectableLands = kLandMapAllLands;
  view.glowLands = kLandMapAllLands;
  view.shownRoutes = kLandMapAllRoutes;
  view.markedRoutes = 0x5555555555555u;
  for (int32_t i = 0; i < kLandMapArrows; ++i) AddArrow(&view, i, 23 - i);
  view.markedLand = 11;
  view.markerCounter = 37;
  view.showLandIcons = 1;
  view.showPlate = 1;
  view.showArrows = 1;
  SetZoomPercent(&view, 150);
  return view;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::EnsureWorld();
  if (!CreateLinkTexSet27()) return 0;
  LinkTexSet* set = GetLinkTexSet(LINK_TEX_SET_27);
  std::memset(set->dataA, 0, sizeof set->dataA);
  std::memcpy(set->dataA, data, std::min(size, sizeof set->dataA));
  static const LandMapSelection view = FullView();
  static LandMapDrawContext context;
  for (const bool large : {true, false}) {
    if (!DrawLandMap(view, large, Point2D{100.0f, 50.0f}, Point2D{100.0f, 50.0f}, &context)) std::abort();
    for (const CPrimSprt& s : context.fills) CheckFinite(s);
    for (const CPrimSprt& s : context.highlights) CheckFinite(s);
    for (const CPrimSprt& s : context.routes) CheckFinite(s);
    for (const CPrimSprt& s : context.markers) CheckFinite(s);
    for (const CPrimSprt& s : context.powerMarkers) CheckFinite(s);
    CheckFinite(context.frame);
    CheckFinite(context.legend);
    CheckFinite(context.cursor);
    for (const auto& arrow : context.arrows) {
      for (const CPrimQuad& q : arrow) CheckFinite(q);
    }
  }
  return 0;
}
