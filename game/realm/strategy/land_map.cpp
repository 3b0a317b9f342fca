/*
 * Rebuilds the map's `view` each frame from the realm tables and answers cursor and decide presses
 * against it. OnUpdate resets the routes before classifying them, and marks the lands next to the
 * player last because that pass overrides colours and targets set earlier. The free functions at
 * the end let an owner set targets, arrows and colours directly. Open maps share a small in-use
 * table of draw contexts, so each claim must be matched by a release.
 */
#include "game/realm/strategy/land_map.h"

#include <algorithm>
#include <iterator>

#include "game/data/state/counter_block.h"
#include "game/data/state/influence_record.h"
#include "game/data/state/land_record.h"
#include "game/data/state/realm_player_record.h"
#include "game/data/state/realm_table2_record.h"
#include "game/realm/realm_accessors.h"
#include "game/ui/ui_state.h"

namespace {

// Each route is 24 * a + b for its lands a < b; the index is the route.
constexpr int16_t kLandRouteTable[kLandRoutes] = {
    24 * 0 + 1,   24 * 0 + 2,   24 * 1 + 2,   24 * 1 + 3,   24 * 1 + 4,   24 * 1 + 5,   24 * 2 + 5,
    24 * 3 + 4,   24 * 3 + 6,   24 * 4 + 5,   24 * 4 + 6,   24 * 4 + 7,   24 * 5 + 7,   24 * 5 + 8,
    24 * 5 + 14,  24 * 6 + 7,   24 * 6 + 11,  24 * 7 + 11,  24 * 7 + 14,  24 * 7 + 15,  24 * 8 + 9,
    24 * 8 + 10,  24 * 8 + 14,  24 * 8 + 18,  24 * 9 + 10,  24 * 9 + 18,  24 * 11 + 12, 24 * 11 + 15,
    24 * 12 + 13, 24 * 12 + 15, 24 * 12 + 16, 24 * 13 + 16, 24 * 13 + 22, 24 * 14 + 15, 24 * 14 + 18,
    24 * 14 + 19, 24 * 15 + 16, 24 * 15 + 17, 24 * 15 + 19, 24 * 16 + 17, 24 * 16 + 22, 24 * 16 + 23,
    24 * 17 + 19, 24 * 17 + 21, 24 * 17 + 23, 24 * 18 + 19, 24 * 18 + 20, 24 * 19 + 20, 24 * 19 + 21,
    24 * 20 + 21, 24 * 21 + 23, 24 * 22 + 23,
};

// An adjustment of -10..9 gets no trend marker: 10 is already high, while -10 is not yet low.
constexpr int32_t kTrendHigh = 10;
constexpr int32_t kTrendLow = -11;
constexpr int32_t kPrefectPosition = 4;
constexpr int32_t kPowerSizeMin = 5;
constexpr int32_t kPowerSizeEven = 15;
constexpr int32_t kPowerSizeMax = 25;
constexpr int32_t kLastOfficer = 2102;

// At most two maps draw at once; a third finds no context.
bool gDrawContextInUse[kLandMapDrawContexts] = {};

bool IsLand(int32_t land) { return land >= 0 && land < kLandMapLands; }

// `land` must already be 0..23, since a negative shift is undefined; OnUpdate tests for -1 before
// calling.
uint32_t LandBit(int32_t land) { return 1u << land; }

// The influence of a holder with a person, else -1.
int32_t HolderInfluence(int32_t holder) {
  return GetRealmPersonOfficer(holder) != nullptr ? GetOfficerInfluence(holder) : -1;
}

// The troops an influence's power marker compares.
uint32_t InfluenceTroops(int32_t influence) {
  const InfluenceRecord* record = GetRealmInfluence(influence);
  return record != nullptr ? static_cast<uint32_t>(GetCounterSecond(&record->resources)) : 0u;
}

bool HasRuler(int32_t influence) {
  const int32_t ruler = GetInfluenceRuler(influence);
  return ruler >= 0 && ruler <= kLastOfficer;
}

}  // namespace

// ---------------------------------------------------------------- the routes

int32_t GetLandRouteIndex(int32_t a, int32_t b) {
  // The range check keeps keys unambiguous: lands 0 and 26 would otherwise give key 26, the same
  // as lands 1 and 2, and return route 2.
  if (!IsLand(a) || !IsLand(b)) return -1;
  const int32_t key = kLandMapLands * a + b;
  for (int32_t r = 0; r < kLandRoutes; ++r) {
    if (kLandRouteTable[r] == key) return r;
  }
  return -1;
}

bool GetLandRouteLands(int32_t route, int32_t* a, int32_t* b) {
  // Neither output is written on failure. Route 14 holds 134, which splits into lands 5 and 14.
  if (route < 0 || route >= kLandRoutes || a == nullptr || b == nullptr) return false;
  *a = kLandRouteTable[route] / kLandMapLands;
  *b = kLandRouteTable[route] % kLandMapLands;
  return true;
}

// ------------------------------------------------------------ power markers

int32_t CalcInfluencePowerMarkerSize(int32_t influence) {
  if (!IsRealmInfluence(influence) || !HasRuler(influence)) return kPowerSizeMin;
  bool any = false;
  uint32_t least = 0;
  uint32_t most = 0;
  for (int32_t n = 0; n < kRealmInfluenceCount; ++n) {
    // Influences whose ruler holds position 7 do not stretch the range, yet one can still be sized
    // against it, so its troops may lie outside least..most.
    if (!HasRuler(n) || IsRulerPosition7(n)) continue;
    const uint32_t troops = InfluenceTroops(n);
    least = any ? std::min(least, troops) : troops;
    most = any ? std::max(most, troops) : troops;
    any = true;
  }
  // This also guards the division below: past this point the span is at least 1.
  if (!any || least == most) return kPowerSizeEven;
  // ceiling(5 + 20 (v - min) / (max - min)), in whole numbers.
  const int64_t span = static_cast<int64_t>(most) - least;
  // Signed 64-bit arithmetic keeps this negative for troops below the fewest, where an unsigned
  // subtraction would wrap to a huge value.
  const int64_t above = static_cast<int64_t>(InfluenceTroops(influence)) - least;
  const int64_t scaled = kPowerSizeMin * span + 20 * above;
  // Division truncates toward zero, so a positive value needs span - 1 added to round up, while a
  // negative one is already its ceiling. With fewest 1000, most 5000 and own troops 2001, scaled
  // is 20000 + 20020 = 40020 and the size is 44019 / 4000 = 11.
  const int64_t size = scaled >= 0 ? (scaled + span - 1) / span : -((-scaled) / span);
  // Troops below the fewest (a vagabond band's own) give the smallest
  // marker, not the largest.
  return static_cast<int32_t>(std::clamp<int64_t>(size, kPowerSizeMin, kPowerSizeMax));
}

// ------------------------------------------------------------------ the map

CLandMap::CLandMap() { InitLandMapSelection(&view); }

CLandMap::~CLandMap() { ReleaseDrawContext(); }

void CLandMap::SetUp() {
  cursorLand = 0;
  largeMap = 1;
  keepColours = 0;
  padBit3Enabled = 0;
  blinkEnabled = 1;
  cursorShown = 1;
  // The show flags are set after this call, so re-initialising the view cannot undo them.
  InitLandMapSelection(&view);
  padBit20Enabled = 0;
  markAdjacentToPlayer = 0;
  mode = 0;
  highlightMode = 0;
  trendMode = 0;
  view.showLandIcons = 1;
  view.showPlate = 1;
  refusalListener = WindowHandler{};
  ReleaseDrawContext();
}

void CLandMap::Clear() {
  refusalListener = WindowHandler{};
  ReleaseDrawContext();
}

void CLandMap::OnActivate() {
  // Only one index is remembered, so claiming again while holding a context would leave the first
  // marked in use with nothing to free it.
  if (drawContext >= 0) return;
  // The claim is not retried on later frames: a map activated while both contexts are taken stays
  // at -1 until it is activated again.
  for (int32_t i = 0; i < kLandMapDrawContexts; ++i) {
    if (!gDrawContextInUse[i]) {
      gDrawContextInUse[i] = true;
      drawContext = i;
      return;
    }
  }
}

void CLandMap::OnDeactivate() { ReleaseDrawContext(); }

// Can be called repeatedly: the index drops to -1, so a second call cannot free a context that
// another map has claimed since.
void CLandMap::ReleaseDrawContext() {
  if (drawContext >= 0 && drawContext < kLandMapDrawContexts) gDrawContextInUse[drawContext] = false;
  drawContext = -1;
}

void CLandMap::OnUpdate() {
  if (blinkEnabled != 0) blinkCounter = StepPhase(blinkCounter, kLandMapBlinkTicks);
  if (keepColours == 0) UpdateColours();
  // ClassifyLandRoutes only hides or marks routes, so each frame must start with all shown and
  // none marked, or old states would linger after a land changes hands.
  view.shownRoutes = kLandMapAllRoutes;
  view.markedRoutes = 0;
  UpdateMarkers();
  view.markerCounter = blinkCounter;
  // A cursor at -1 clears the glow.
  if (highlightMode == 0 && cursorLand >= -1 && cursorLand < kLandMapLands) {
    view.glowLands = cursorLand >= 0 ? LandBit(cursorLand) : 0u;
  }
  const bool drawCursor = cursorShown != 0 && mode == 1 && (highlightMode == 0 || highlightMode == 1);
  view.markedLand = drawCursor ? cursorLand : -1;
  ClassifyLandRoutes();
  // Runs after UpdateColours, which would otherwise paint over the colours cleared here. It also
  // rewrites the selectable lands every frame, replacing any targets the owner chose.
  if (markAdjacentToPlayer != 0) MarkLandsAdjacentToPlayer();
}

void CLandMap::UpdateColours() {
  for (int32_t land = 0; land < kLandMapLands; ++land) {
    // The colour key is the home land of the holder's influence, so lands under one influence
    // share a colour.
    const InfluenceRecord* record = GetRealmInfluence(GetOfficerInfluence(GetLandHolder(land)));
    SetLandColour(&view, land, record != nullptr ? record->homeLand : -1);
  }
}

void CLandMap::UpdateMarkers() {
  for (int32_t land = 0; land < kLandMapLands; ++land) {
    const int32_t holder = GetLandHolder(land);
    // The view persists between frames, so a land that has lost its holder must have its old
    // marker and size cleared.
    if (GetRealmPersonOfficer(holder) == nullptr) {
      view.landIcon[land] = 0;
      view.landMarkSize[land] = 0;
      continue;
    }
    const int32_t influence = GetOfficerInfluence(holder);
    const int32_t ruler = GetInfluenceRuler(influence);
    // The capital is wherever the influence's ruler is at the moment, so it moves with the ruler.
    // A holder in position 4 never makes a land the capital, even with the ruler there.
    const bool capital = GetOfficerPosition(holder) != kPrefectPosition && HasRuler(influence) &&
                         GetOfficerLand(ruler) == land;
    const bool present = GetOfficerLand(holder) == land;
    // Capital takes precedence over holder present instead of adding to it, which keeps the final
    // value in 0..8: a capital with a low trend is 6 + 2 = 8.
    int32_t value = capital ? kLandMarkerCapital : present ? kLandMarkerHolderPresent : 0;
    // Trend markers on highlighted lands read the highlight of the frame
    // before: this frame's comes after.
    if (trendMode == 2 || (trendMode == 1 && IsLandGlowing(&view, land))) {
      const LandRecord* record = GetLandRecord(land);
      const int32_t trend = record != nullptr ? record->adjustment : 0;
      if (trend >= kTrendHigh) value += kLandMarkerHighTrend;
      if (trend <= kTrendLow) value += kLandMarkerLowTrend;
    }
    view.landIcon[land] = value;
    view.landMarkSize[land] =
        static_cast<uint8_t>(mode == 2 && capital ? CalcInfluencePowerMarkerSize(influence) : 0);
  }
}

// A route between two lands of one influence joins them (inner route), and
// between two lands of one holder it is not drawn at all.
void CLandMap::ClassifyLandRoutes() {
  for (int32_t r = 0; r < kLandRoutes; ++r) {
    int32_t a = 0;
    int32_t b = 0;
    GetLandRouteLands(r, &a, &b);
    // Routes that fail this test keep the state set in OnUpdate: shown and not marked.
    if (HolderInfluence(GetLandHolder(b)) != GetLandHolderInfluence(a)) continue;
    if (GetLandHolder(a) == GetLandHolder(b)) {
      SetRouteShown(&view, r, false);
    } else {
      SetRouteMarked(&view, r, true);
    }
  }
}

void CLandMap::MarkLandsAdjacentToPlayer() {
  const int32_t player = GetOfficerLand(GetPlayerOfficerIndex());
  for (int32_t land = 0; land < kLandMapLands; ++land) {
    const RealmTable2Record* side = GetRealmTable2Record(GetRealmTable2(), land);
    bool adjacent = false;
    // When the player is on no land, every land loses its colour and becomes unselectable.
    // Adjacency is read from each land's own list, so the player's land qualifies only if its list
    // names itself.
    if (IsLand(player) && side != nullptr) {
      for (const int8_t next : side->five) adjacent = adjacent || next == player;
    }
    if (!adjacent) SetLandColour(&view, land, -1);
    SetLandSelectable(&view, land, adjacent);
  }
}

// With the cursor off the lands this returns false and the listener stays silent.
bool CLandMap::IsDecideRefused() {
  if (mode != 1 || !IsLand(cursorLand) || IsLandSelectable(&view, cursorLand)) return false;
  refusalListener.Call();
  return true;
}

bool CLandMap::OnDecide() { return mode == 1 && IsLandSelectable(&view, cursorLand); }

bool CLandMap::MoveCursor(int32_t direction) {
  if (!IsLand(cursorLand)) return false;
  const RealmTable2Record* side = GetRealmTable2Record(GetRealmTable2(), cursorLand);
  if (side == nullptr) return false;
  // `direction` indexes the bytes unchecked and must be 0..3. Selectability is not tested, so the
  // cursor can rest on a land that decide then refuses.
  const int32_t next = side->four[direction];
  if (!IsLand(next) || next == cursorLand) return false;
  cursorLand = next;
  blinkCounter = 0;
  return true;
}

void SetLandMaskAll(CLandMap* map, bool on) {
  if (map != nullptr) map->view.selectableLands = on ? kLandMapAllLands : 0u;
}

bool AddLandMapArrow(CLandMap* map, int32_t from, int32_t to) {
  return map != nullptr && AddArrow(&map->view, from, to);
}

void ShowInfluenceAttackArrows(CLandMap* map) {
  if (map == nullptr) return;
  map->view.showArrows = 1;
  // The arrows are a snapshot: OnUpdate does not refresh them, so this must be called again after
  // the armies' plans change.
  ClearArrows(&map->view);
  for (int32_t n = 0; n < kRealmInfluenceCount; ++n) {
    InfluenceRecord* record = GetRealmInfluence(n);
    if (record == nullptr || !HasRuler(n)) continue;
    const InfluenceState* army = GetInfluenceState(record);
    const int32_t target = GetInfluenceLandByte(army, 1);
    if (GetInfluenceCount(army, 0) != 0 || GetInfluenceCount(army, 1) < 1 || !IsLand(target)) continue;
    // The staging land is not checked: the draw skips an arrow without one.
    if (!AddLandMapArrow(map, GetInfluenceLandByte(army, 0), target)) return;
  }
}

void ShowLandColours(CLandMap* map, const int32_t* colours) {
  if (map == nullptr) return;
  // Without this flag the next OnUpdate would replace these colours with the holders'. It stays
  // set until SetUp or the owner clears it.
  map->keepColours = 1;
  for (int32_t land = 0; land < kLandMapLands; ++land) {
    // A value of 7 for land 3 gives it colour key 7 and makes it selectable; 24 or -1 gives it key
    // -1 and takes it out.
    const int32_t key = colours != nullptr ? colours[land] : -1;
    const bool shown = IsLand(key);
    map->view.landColour[land] = shown ? key : -1;
    SetLandSelectable(&map->view, land, shown);
  }
}
