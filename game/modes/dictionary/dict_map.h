#pragma once
// The dictionary map: CDictMap, the map table (archive file 25880), an XL
// table read in place over its own buffer, one instance on the program
// heap made by the dictionary data's load and kept until its release; the
// record and name of one map; and the drawer that lays a map out on a
// panel's primitives.
//
// Sections: the table, one map's record, the map primitives and drawer.
//
// Threads: as the dictionary data; the drawer on the thread that steps the
// screen.

#include <cstdint>

#include "game/data/tables/xls_binary.h"
#include "game/ui/emit_2d.h"
#include "game/ui/prim_sprt.h"
#include "game/ui/prim_stretch9.h"

struct LinkTexSet;

// ------------------------------------------------------------------ the table ---

inline constexpr int32_t kDictMapFile = 25880;

class CDictMap {
 public:
  CDictMap() = default;
  // Detaches the table and frees the buffer.
  virtual ~CDictMap();
  CDictMap(const CDictMap&) = delete;
  CDictMap& operator=(const CDictMap&) = delete;

  // The file read and the table attached; false (no table) when the file
  // is missing or not a sound XL table.
  bool Load();

  uint8_t* buffer = nullptr;
  CXLSBinary table;
};

// An existing map is kept; otherwise a new one, loaded. False when the heap
// is short or the file is refused (no map then).
bool LoadDictMap();
void ReleaseDictMap();
CDictMap* GetDictMap();

// ------------------------------------------------------------ one map's record ---

// Map ids 0..301 name rows of the table.
inline constexpr int32_t kDictMapCount = 302;
inline constexpr int32_t kDictMapRegions = 26;
inline constexpr int32_t kDictMapNameGlyphs = 8;
// Region values 0..7 are the sides that tint a region; any other hides it.
inline constexpr uint32_t kDictMapSides = 8;
inline constexpr uint32_t kDictMapNoRegion = 255;
// Columns: the marker flag (kind 6), marker x and y and the 26 regions
// (kind 5), the name (kind 0).
inline constexpr uint32_t kDictMapMarkerColumn = 0;
inline constexpr uint32_t kDictMapMarkerXColumn = 1;
inline constexpr uint32_t kDictMapMarkerYColumn = 2;
inline constexpr uint32_t kDictMapFirstRegionColumn = 3;
inline constexpr uint32_t kDictMapNameColumn = 29;

struct DictMapRecord {
  uint8_t markerShown = 0;
  float markerX = 0.0f;
  float markerY = 0.0f;
  uint32_t regions[kDictMapRegions] = {};
};

// The name of map `id`; the empty text without a map or a table, or for an
// id outside the table.
const char* GetDictMapName(const CDictMap* map, int32_t id);
// The record of map `id`; true when the table holds that row. Otherwise
// the record is all zero with every region kDictMapNoRegion, so a short or
// missing table shows no region rather than tinting them all with side 0.
bool ReadDictMapRecord(const CDictMap* map, DictMapRecord* record, int32_t id);

// ------------------------------------------------- the map primitives and drawer ---

// The map part of a panel: its base, the name band and name, the regions,
// the marker and its two rings.
struct DictMapPrims {
  CPrimSprt base;
  CPrimStretch9 nameBand;
  CPrimSprt name[kDictMapNameGlyphs];
  CPrimSprt regions[kDictMapRegions];
  CPrimSprt marker;
  CPrimSprt rings[2];
};

void HideDictMap(DictMapPrims* prims);
// Lays map `id` of the loaded table (GetDictMap) out at `origin` from the
// first picture sheet of `pictures`: every primitive hidden, then the base
// picture; the name band and name when the map has a name; each region of
// a side 0..7 tinted; the marker, and with a counter of 0 or more the two
// rings pulsing with it. Nothing at all without primitives or without the
// first picture texture. An id without a row shows the base alone. The
// caller advances `counter` by the frame's ticks every frame it draws.
void DrawDictMap(Point2D origin, const LinkTexSet* pictures, int32_t id, DictMapPrims* prims, int32_t counter);
// Every map primitive on the 2D draw list at `layer`.
void QueueDictMap(DictMapPrims* prims, int32_t layer);
