/*
 * Loads a table of map records and builds the sprites of one map from it: base picture, name band,
 * tinted regions, and a marker with two pulsing rings. LoadDictMap must succeed before the records
 * can be read, and it keeps one shared table until ReleaseDictMap. DrawDictMap reads the record,
 * hides the caller's primitives and shows those the map needs; it queues nothing itself, so
 * QueueDictMap has to follow for the map to reach the draw list.
 */
#include "game/modes/dictionary/dict_map.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "engine/core/memory/program_heap.h"
#include "game/data/archive/whole_link_data_file.h"
#include "game/data/state/link_tex_set.h"
#include "game/ui/draw_list_2d.h"
#include "game/ui/font_system.h"
#include "game/ui/sprite_sheet.h"
#include "game/ui/sprite_text.h"
#include "game/ui/window_sheet.h"

namespace {

CDictMap* g_dictMap = nullptr;

// Sheet entries of the first picture sheet.
constexpr uint32_t kBaseEntry = 0;
constexpr uint32_t kRingEntry = 1;
constexpr uint32_t kMarkerEntry = 2;
constexpr uint32_t kFirstRegionEntry = 3;

// Offsets from the map's origin, indexed by region; region r uses sheet entry 3 + r, so this order
// must match both the sheet and the table's region columns.
constexpr Point2D kRegionPositions[kDictMapRegions] = {
    {236.0f, 6.0f},   {172.0f, 6.0f},  {172.0f, 20.0f},  {148.0f, 20.0f}, {200.0f, 30.0f}, {208.0f, 40.0f},
    {180.0f, 40.0f},  {168.0f, 47.0f}, {144.0f, 40.0f},  {68.0f, 44.0f},  {6.0f, 6.0f},    {76.0f, 60.0f},
    {112.0f, 63.0f},  {52.0f, 70.0f},  {32.0f, 96.0f},   {6.0f, 100.0f},  {126.0f, 64.0f}, {136.0f, 62.0f},
    {128.0f, 80.0f},  {124.0f, 90.0f}, {170.0f, 82.0f},  {156.0f, 92.0f}, {188.0f, 66.0f}, {186.0f, 76.0f},
    {182.0f, 66.0f},  {74.0f, 120.0f},
};

struct Rgba {
  uint8_t r, g, b, a;
};
// Indexed by the side value read from a region's column, so reordering the rows recolours the
// maps.
constexpr Rgba kSideTints[kDictMapSides] = {
    {0, 25, 205, 90},   {186, 28, 32, 90}, {0, 128, 0, 80},  {0, 105, 205, 90},
    {170, 165, 0, 90}, {128, 32, 255, 90}, {161, 255, 50, 90}, {255, 128, 64, 90},
};
constexpr Rgba kMarkerColour = {235, 235, 192, 255};

constexpr int64_t kRingCycle = 120;
// Half a cycle apart, so one ring is at full strength when the other starts again from nothing.
constexpr int64_t kRingOffsets[2] = {0, 60};

// The sign is tested before the cast, as a negative id would turn into a large row number. The row
// count is tested too because the loaded table may hold fewer rows than kDictMapCount.
bool HasRow(const CDictMap* map, int32_t id) {
  return map != nullptr && id >= 0 && id < kDictMapCount && static_cast<uint32_t>(id) < map->table.GetRowCount();
}

Point2D At(Point2D origin, float dx, float dy) { return Point2D{origin.x + dx, origin.y + dy}; }

void PlaceEntry(CPrimSprt* sprite, const LinkTexSet& pictures, uint32_t entry, Point2D at) {
  SpriteSheetRecord sheet;
  // The records are copied out of the raw sheet bytes, so their alignment does not matter. The
  // entry is not checked against the sheet's size; the caller must pass one that exists.
  std::memcpy(&sheet, pictures.dataA + static_cast<size_t>(entry) * sizeof sheet, sizeof sheet);
  sprite->SetSprite(pictures.textureA, sheet, at.x, at.y);
  sprite->SetHidden(false);
}

void LayOutRing(CPrimSprt* ring, const LinkTexSet& pictures, Point2D centre, int64_t phase) {
  const float t = static_cast<float>(phase % kRingCycle) / static_cast<float>(kRingCycle);
  // The ring grows from 16 to nearly 41.6 wide over a cycle. Phase 90 gives t = 0.75, a width of
  // 35.2 and so a half of 17.6.
  const float half = (25.6f * t + 16.0f) * 0.5f;
  PlaceEntry(ring, pictures, kRingEntry, centre);
  // These corners replace the ones PlaceEntry took from the sheet, which would start at the centre
  // point and keep a fixed size.
  ring->x0 = centre.x - half;
  ring->y0 = centre.y - half;
  ring->x1 = centre.x + half;
  ring->y1 = centre.y + half;
  // Fades in over the first fifth of the cycle and out over its second half.
  float alpha = 128.0f;
  if (t < 0.2f) {
    alpha = 128.0f * t / 0.2f;
  } else if (t > 0.5f) {
    // Meets the steady 128 at t = 0.5 and falls to 64 at t = 0.75, so there is no jump in
    // brightness.
    alpha = 256.0f * (1.0f - t);
  }
  ring->colour = ToLinearColor(kMarkerColour.r, kMarkerColour.g, kMarkerColour.b, static_cast<uint8_t>(alpha));
}

}  // namespace

CDictMap::~CDictMap() {
  // The table reads from the buffer's bytes, so it lets go of them before they are freed.
  table.Detach();
  if (buffer != nullptr) GetProgramHeap().heap.Free(buffer);
  buffer = nullptr;
}

bool CDictMap::Load() {
  WholeLinkDataFile file(kDictMapFile);
  if (file.data() == nullptr) return false;
  const uint32_t size = file.size();
  if (!table.Attach(file.data(), size)) {
    table.Detach();
    return false;
  }
  // Ownership moves here only once the table has accepted the data; on the failure paths above the
  // file object still holds it.
  buffer = file.Take();
  return true;
}

bool LoadDictMap() {
  // Loads are not counted: a second call just succeeds, and a single ReleaseDictMap drops the
  // table for every user.
  if (g_dictMap != nullptr) return true;
  CDictMap* map = NewOnProgramHeap<CDictMap>();
  if (map == nullptr) return false;
  if (!map->Load()) {
    DeleteOnProgramHeap(map);
    return false;
  }
  g_dictMap = map;
  return true;
}

void ReleaseDictMap() {
  DeleteOnProgramHeap(g_dictMap);
  g_dictMap = nullptr;
}

CDictMap* GetDictMap() { return g_dictMap; }

// ------------------------------------------------------------ one map's record ---

const char* GetDictMapName(const CDictMap* map, int32_t id) {
  if (!HasRow(map, id)) return "";
  return map->table.GetString(kDictMapNameColumn, static_cast<uint32_t>(id));
}

bool ReadDictMapRecord(const CDictMap* map, DictMapRecord* record, int32_t id) {
  if (record == nullptr) return false;
  *record = DictMapRecord{};
  if (!HasRow(map, id)) {
    // A failed read still leaves a usable record, which matters because DrawDictMap does not check
    // the result.
    for (uint32_t& region : record->regions) region = kDictMapNoRegion;
    return false;
  }
  const CXLSBinary& table = map->table;
  const uint32_t row = static_cast<uint32_t>(id);
  record->markerShown = table.GetUInt8(kDictMapMarkerColumn, row);
  record->markerX = static_cast<float>(table.GetUInt16(kDictMapMarkerXColumn, row));
  record->markerY = static_cast<float>(table.GetUInt16(kDictMapMarkerYColumn, row));
  for (uint32_t r = 0; r < kDictMapRegions; ++r) {
    record->regions[r] = table.GetUInt16(kDictMapFirstRegionColumn + r, row);
  }
  return true;
}

// ------------------------------------------------- the map primitives and drawer ---

void HideDictMap(DictMapPrims* prims) {
  if (prims == nullptr) return;
  prims->base.SetHidden(true);
  prims->nameBand.SetHidden(true);
  HideSprites(prims->name, kDictMapNameGlyphs);
  HideSprites(prims->regions, kDictMapRegions);
  prims->marker.SetHidden(true);
  HideSprites(prims->rings, 2);
}

void DrawDictMap(Point2D origin, const LinkTexSet* pictures, int32_t id, DictMapPrims* prims, int32_t counter) {
  if (prims == nullptr || pictures == nullptr || pictures->textureA == nullptr) return;
  const CDictMap* map = GetDictMap();
  DictMapRecord record;
  ReadDictMapRecord(map, &record, id);
  const char* name = GetDictMapName(map, id);

  // The primitives are reused from map to map, so all are hidden first; otherwise regions or a
  // marker of the previous map would remain.
  HideDictMap(prims);
  PlaceEntry(&prims->base, *pictures, kBaseEntry, origin);

  if (name[0] != '\0') {
    SetupSheetSprite142(&prims->nameBand, At(origin, 8.0f, 152.0f), Point2D{276.0f, 36.0f});
    TextLayoutContext context{};
    // The text is centred in the band: 8 + 276 / 2 = 146 across, and 152 + (36 - 24) / 2 = 158
    // down for glyphs 24 high.
    SetTextStyle(&context, TextPoint{origin.x + 146.0f, origin.y + 158.0f}, TextPoint{24.0f, 24.0f}, 0, 0, 0);
    context.alignment = TEXT_ALIGN_CENTRE;
    SetStringToPrims(&context, prims->name, name, kDictMapNameGlyphs, true, 192.0f);
    ShowSprites(prims->name, kDictMapNameGlyphs);
  }

  for (uint32_t r = 0; r < kDictMapRegions; ++r) {
    const uint32_t side = record.regions[r];
    // A side outside the tint table leaves the region hidden, so the base picture shows there, and
    // keeps the lookup below in range.
    if (side >= kDictMapSides) continue;
    CPrimSprt& region = prims->regions[r];
    PlaceEntry(&region, *pictures, kFirstRegionEntry + r, At(origin, kRegionPositions[r].x, kRegionPositions[r].y));
    const Rgba& tint = kSideTints[side];
    region.colour = ToLinearColor(tint.r, tint.g, tint.b, tint.a);
  }

  if (record.markerShown == 0) return;
  const PrimColor colour = ToLinearColor(kMarkerColour.r, kMarkerColour.g, kMarkerColour.b, kMarkerColour.a);
  PlaceEntry(&prims->marker, *pictures, kMarkerEntry, At(origin, record.markerX - 16.0f, record.markerY - 16.0f));
  prims->marker.colour = colour;
  // A negative counter asks for the marker without rings. It also keeps the phase from going
  // negative in LayOutRing, where the remainder would give a negative t.
  if (counter < 0) return;
  const Point2D centre = At(origin, record.markerX, record.markerY);
  for (int32_t i = 0; i < 2; ++i) {
    // The sum is made in 64 bits, so a counter near the 32-bit limit does not overflow when the
    // offset is added.
    LayOutRing(&prims->rings[i], *pictures, centre, int64_t{counter} + kRingOffsets[i]);
  }
}

// Queues the whole set whatever the map uses; the hidden flags set by DrawDictMap tell which parts
// are meant to show.
void QueueDictMap(DictMapPrims* prims, int32_t layer) {
  if (prims == nullptr) return;
  PushDrawEntry(&prims->base, &prims->base + 1, layer);
  PushDrawEntry(&prims->nameBand, &prims->nameBand + 1, layer);
  PushDrawEntry(&prims->name[0], &prims->name[kDictMapNameGlyphs], layer);
  PushDrawEntry(&prims->regions[0], &prims->regions[kDictMapRegions], layer);
  PushDrawEntry(&prims->marker, &prims->marker + 1, layer);
  PushDrawEntry(&prims->rings[0], &prims->rings[2], layer);
}
