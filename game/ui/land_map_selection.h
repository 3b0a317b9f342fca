#pragma once
// LandMapSelection: everything that decides what a land map shows, one
// record per map. The map rewrites most of it every frame from the realm
// tables; the realm commands choose the selectable lands, the battle result
// the glowing lands and colours, the owners the arrows and the zoom.
//
// Lands are 0..23; a land set holds land n in bit n. Routes are 0..51 in
// the order of the map's route table; a route set holds route n in bit n
// (bit n mod 32 of the 32-bit word n / 32 on this little-endian host).
//
// The accessors never write outside the record: a land, route or arrow
// outside its range (or a null record) makes a setter store nothing and
// answer false, and a getter answer its neutral value.
//
// Threads: the thread that steps the owning screen.

#include <cstdint>

inline constexpr int32_t kLandMapLands = 24;
inline constexpr int32_t kLandRoutes = 52;
inline constexpr int32_t kLandMapArrows = 12;
inline constexpr uint32_t kLandMapAllLands = (1u << kLandMapLands) - 1u;
inline constexpr uint64_t kLandMapAllRoutes = (uint64_t{1} << kLandRoutes) - 1u;
inline constexpr int32_t kLandMarkSizeMax = 25;
inline constexpr int32_t kLandMapZoomMin = 50;
inline constexpr int32_t kLandMapZoomMax = 150;

struct LandMapArrow {
  int32_t from;
  int32_t to;
};

struct LandMapSelection {
  // -1 none (drawn black), else an influence colour number 0..23.
  int32_t landColour[kLandMapLands] = {};
  LandMapArrow arrows[kLandMapArrows] = {};
  // -1 none, else an icon kind 0..8.
  int32_t landIcon[kLandMapLands] = {};
  // Half the width of the square mark centred on the land, 0 none.
  uint8_t landMarkSize[kLandMapLands] = {};
  // The arrows in use, 0..12.
  int32_t arrowCount = 0;
  // The land under the rotating cursor marker; any value outside 0..23
  // shows none.
  int32_t markedLand = -1;
  // Lands that pulse white.
  uint32_t glowLands = 0;
  uint64_t shownRoutes = 0;
  // Routes drawn with their alternative picture on the large map and not
  // at all on the small one; a marked route is always also shown.
  uint64_t markedRoutes = 0;
  // Lands filled with their colour and that the cursor may decide on;
  // every other land is filled opaque black.
  uint32_t selectableLands = 0;
  // The map's animation counter, 0..59: the glow pulses with it and the
  // cursor marker turns 3 degrees a step.
  int32_t markerCounter = 0;
  // 100 draws the map unscaled.
  uint8_t zoomPercent = 100;
  uint8_t showLandIcons = 0;
  // The fixed plate picture of the large map.
  uint8_t showPlate = 0;
  // The first `arrowCount` arrows.
  uint8_t showArrows = 0;
  uint8_t showGlow = 1;
};

// Colours and icons -1, the glowing lands and the shown routes empty,
// icons and arrows off, glow on, zoom 100. Nothing else: its users set the
// rest before the map needs it (the commands rewrite the selectable lands
// land by land, the arrows are emptied whenever they are shown, the map's
// set-up sets the plate and its update rewrites the marks, the marked land
// and routes and the counter every frame).
void InitLandMapSelection(LandMapSelection* selection);

// ---------------------------------------------------------------- setters
// True when the value was stored.
bool SetLandSelectable(LandMapSelection* selection, int32_t land, bool on);
bool SetLandGlow(LandMapSelection* selection, int32_t land, bool on);
bool ClearGlowLands(LandMapSelection* selection);
bool SetRouteShown(LandMapSelection* selection, int32_t route, bool on);
// Sets or clears the marked bit and shows the route either way.
bool SetRouteMarked(LandMapSelection* selection, int32_t route, bool on);
// Colour numbers -1..23 only (an entry of the influence colour table).
bool SetLandColour(LandMapSelection* selection, int32_t land, int32_t colour);
// Any kind; the map hides kinds outside 0..8.
bool SetLandIcon(LandMapSelection* selection, int32_t land, int32_t kind);
// Sizes 0..25 only.
bool SetLandMarkSize(LandMapSelection* selection, int32_t land, int32_t size);
// False, with nothing added, once 12 arrows are held (or the count was
// written out of range). The lands are stored whatever their value; the
// map skips an arrow without two different lands 0..23.
bool AddArrow(LandMapSelection* selection, int32_t from, int32_t to);
// Arrow 0..11; the count is left as it is.
bool SetArrow(LandMapSelection* selection, int32_t index, int32_t from, int32_t to);
// The count to 0; the stored pairs stay.
bool ClearArrows(LandMapSelection* selection);
// Clamped to 50..150, the value taken as unsigned: a negative one is 150.
bool SetZoomPercent(LandMapSelection* selection, int32_t percent);

// ---------------------------------------------------------------- getters
// False, -1, 0 or 100 (the zoom) for a null record or an id out of range.
bool IsLandSelectable(const LandMapSelection* selection, int32_t land);
bool IsLandGlowing(const LandMapSelection* selection, int32_t land);
bool IsRouteShown(const LandMapSelection* selection, int32_t route);
bool IsRouteMarked(const LandMapSelection* selection, int32_t route);
int32_t GetLandIcon(const LandMapSelection* selection, int32_t land);
int32_t GetLandMarkSize(const LandMapSelection* selection, int32_t land);
// Arrow 0..11's from land (from) or to land, held or not; -1 for another
// index.
int32_t GetArrow(const LandMapSelection* selection, int32_t index, bool from);
int32_t GetArrowCount(const LandMapSelection* selection);
int32_t GetZoomPercent(const LandMapSelection* selection);
