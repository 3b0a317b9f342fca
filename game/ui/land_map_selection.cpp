/*
 * Keeps the state of a land map in a plain record that the caller owns: sets of lands and routes
 * as bit masks, per-land colours, icons and mark sizes, a fixed array of arrows and a zoom.
 * Setters check the pointer and index first and return false with the record untouched when they
 * refuse; the zoom is clamped instead. Getters answer a null record or a bad index with a neutral
 * value, so a caller can't tell that from a real entry holding the same value.
 */
#include "game/ui/land_map_selection.h"

#include <algorithm>
#include <iterator>

#include "game/ui/map_colour_tables.h"

namespace {

// The range check also guards the shifts below: a negative land, or one as large as the mask is
// wide, would make the shift undefined.
bool IsLand(int32_t land) { return land >= 0 && land < kLandMapLands; }
bool IsRoute(int32_t route) { return route >= 0 && route < kLandRoutes; }

void SetLandBit(uint32_t* set, int32_t land, bool on) {
  const uint32_t bit = 1u << land;
  *set = on ? *set | bit : *set & ~bit;
}

void SetRouteBit(uint64_t* set, int32_t route, bool on) {
  // The one must be 64 bits wide before the shift; a plain 1u would be undefined from route 32 up.
  const uint64_t bit = uint64_t{1} << route;
  *set = on ? *set | bit : *set & ~bit;
}

}  // namespace

// Selectable lands, marked routes, mark sizes and arrows are not written here, so a reused record
// keeps them.
void InitLandMapSelection(LandMapSelection* selection) {
  if (selection == nullptr) return;
  std::fill(std::begin(selection->landColour), std::end(selection->landColour), -1);
  selection->glowLands = 0;
  selection->shownRoutes = 0;
  selection->showLandIcons = 0;
  selection->showArrows = 0;
  selection->showGlow = 1;
  std::fill(std::begin(selection->landIcon), std::end(selection->landIcon), -1);
  selection->zoomPercent = 100;
}

bool SetLandSelectable(LandMapSelection* selection, int32_t land, bool on) {
  if (selection == nullptr || !IsLand(land)) return false;
  SetLandBit(&selection->selectableLands, land, on);
  return true;
}

bool SetLandGlow(LandMapSelection* selection, int32_t land, bool on) {
  if (selection == nullptr || !IsLand(land)) return false;
  SetLandBit(&selection->glowLands, land, on);
  return true;
}

bool ClearGlowLands(LandMapSelection* selection) {
  if (selection == nullptr) return false;
  selection->glowLands = 0;
  return true;
}

bool SetRouteShown(LandMapSelection* selection, int32_t route, bool on) {
  if (selection == nullptr || !IsRoute(route)) return false;
  SetRouteBit(&selection->shownRoutes, route, on);
  return true;
}

bool SetRouteMarked(LandMapSelection* selection, int32_t route, bool on) {
  if (selection == nullptr || !IsRoute(route)) return false;
  SetRouteBit(&selection->markedRoutes, route, on);
  // Runs whatever `on` is: removing a mark also leaves the route shown.
  SetRouteBit(&selection->shownRoutes, route, true);
  return true;
}

bool SetLandColour(LandMapSelection* selection, int32_t land, int32_t colour) {
  // -1 passes because it is the value the initialiser gives a land; the upper bound is exclusive.
  if (selection == nullptr || !IsLand(land) || colour < -1 || colour >= kInfluenceColourCount) return false;
  selection->landColour[land] = colour;
  return true;
}

bool SetLandIcon(LandMapSelection* selection, int32_t land, int32_t kind) {
  if (selection == nullptr || !IsLand(land)) return false;
  // The kind is stored unchecked, unlike colour and mark size.
  selection->landIcon[land] = kind;
  return true;
}

bool SetLandMarkSize(LandMapSelection* selection, int32_t land, int32_t size) {
  if (selection == nullptr || !IsLand(land) || size < 0 || size > kLandMarkSizeMax) return false;
  selection->landMarkSize[land] = static_cast<uint8_t>(size);
  return true;
}

bool AddArrow(LandMapSelection* selection, int32_t from, int32_t to) {
  // A count written from outside the accessors is not trusted as an index.
  if (selection == nullptr || selection->arrowCount < 0 || selection->arrowCount >= kLandMapArrows) return false;
  // The count is the next free slot. The end points are not checked against the land range.
  selection->arrows[selection->arrowCount] = LandMapArrow{from, to};
  ++selection->arrowCount;
  return true;
}

bool SetArrow(LandMapSelection* selection, int32_t index, int32_t from, int32_t to) {
  if (selection == nullptr || index < 0 || index >= kLandMapArrows) return false;
  // Leaves the count alone, so a slot at or past it stays uncounted and a later AddArrow can
  // overwrite it.
  selection->arrows[index] = LandMapArrow{from, to};
  return true;
}

bool ClearArrows(LandMapSelection* selection) {
  if (selection == nullptr) return false;
  // Only the count drops; the old end points stay readable through GetArrow.
  selection->arrowCount = 0;
  return true;
}

bool SetZoomPercent(LandMapSelection* selection, int32_t percent) {
  if (selection == nullptr) return false;
  // As unsigned, a negative percent becomes huge: -1 turns into 4294967295 and clamps to the
  // maximum, not the minimum.
  const uint32_t asked = static_cast<uint32_t>(percent);
  selection->zoomPercent = static_cast<uint8_t>(
      std::clamp(asked, static_cast<uint32_t>(kLandMapZoomMin), static_cast<uint32_t>(kLandMapZoomMax)));
  return true;
}

bool IsLandSelectable(const LandMapSelection* selection, int32_t land) {
  // The shift binds tighter than the mask: with set 0b1000, land 3 gives 1 and land 2 gives 0b10 &
  // 1 = 0.
  return selection != nullptr && IsLand(land) && (selection->selectableLands >> land & 1u) != 0;
}

bool IsLandGlowing(const LandMapSelection* selection, int32_t land) {
  return selection != nullptr && IsLand(land) && (selection->glowLands >> land & 1u) != 0;
}

bool IsRouteShown(const LandMapSelection* selection, int32_t route) {
  return selection != nullptr && IsRoute(route) && (selection->shownRoutes >> route & 1u) != 0;
}

bool IsRouteMarked(const LandMapSelection* selection, int32_t route) {
  return selection != nullptr && IsRoute(route) && (selection->markedRoutes >> route & 1u) != 0;
}

int32_t GetLandIcon(const LandMapSelection* selection, int32_t land) {
  return selection != nullptr && IsLand(land) ? selection->landIcon[land] : -1;
}

int32_t GetLandMarkSize(const LandMapSelection* selection, int32_t land) {
  return selection != nullptr && IsLand(land) ? selection->landMarkSize[land] : 0;
}

int32_t GetArrow(const LandMapSelection* selection, int32_t index, bool from) {
  // Bounded by the array, not by the arrow count.
  if (selection == nullptr || index < 0 || index >= kLandMapArrows) return -1;
  return from ? selection->arrows[index].from : selection->arrows[index].to;
}

int32_t GetArrowCount(const LandMapSelection* selection) { return selection != nullptr ? selection->arrowCount : 0; }

int32_t GetZoomPercent(const LandMapSelection* selection) { return selection != nullptr ? selection->zoomPercent : 100; }
