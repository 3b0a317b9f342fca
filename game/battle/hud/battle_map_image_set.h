#pragma once
// The battle maps' image set: the two map images and the five small tables
// of drawing parameters the HUD mini-map and the battle map window draw the
// battlefield from, loaded by set number (0..299). The maps' record is kept
// in three parts: the marks of each map (BattleMapMarkState,
// game/battle/mode/battle_map_views.h), the current and the requested set
// number (StageSubDataRequest, game/battle/mode/stage_sub_data_request.h)
// and this one. The script's switch runs LoadMapImageSet on background
// reader 0 through GameModeServices::loadMapImageSet, which the battle
// scene installs while it lives.
//
// Sections: the parameter block, the record, loading.
//
// A set's container (LINKDATA kind 0) holds five XL tables; its image file
// is a "GT1G" texture container whose textures 0 and 1 are the two map
// images.

#include <cstdint>

namespace hxgl {
class CDX9TexContext;
}  // namespace hxgl

// ------------------------------------------------------- the parameter block ---

inline constexpr int32_t kMapViewPresets = 4;
inline constexpr int32_t kMapPresetValues = 8;
inline constexpr int32_t kMapPresetReals = 2;
inline constexpr int32_t kMapPresetShared = 3;
inline constexpr int32_t kMapRowsA = 51;
inline constexpr int32_t kMapRowsB = 64;
inline constexpr int32_t kMapListC = 30;
inline constexpr int32_t kMapRowsD = 127;
inline constexpr int32_t kMapWideRowValues = 10;
inline constexpr int32_t kMapRowBValues = 4;

// One view preset: table 0's row 0 gives each preset ten columns (eight
// 16-bit values, two reals) and three columns (40..42) shared by all.
struct MapViewPreset {
  int16_t values[kMapPresetValues];
  float reals[kMapPresetReals];
  int16_t shared[kMapPresetShared];
  uint8_t unused[2];
};
static_assert(sizeof(MapViewPreset) == 32);

// Unsigned 16-bit cells are kept bit for bit in the 16-bit words.
struct MapImageParameters {
  MapViewPreset presets[kMapViewPresets];
  int16_t rowsA[kMapRowsA][kMapWideRowValues];   // table 1
  int16_t rowsB[kMapRowsB][kMapRowBValues];      // table 2
  int16_t listC[kMapListC];                      // table 3
  int16_t rowsD[kMapRowsD][kMapWideRowValues];   // table 4
};

// ---------------------------------------------------------------- the record ---

struct BattleMapImageSet {
  // Textures 0 and 1 of the set's image file, each in a context of its
  // own (null until a set with images loads). A load on reader 0 drops the
  // record's reference to the images it replaces, so whatever draws them
  // takes its own (HoldTexContext) on the main thread when the holders are
  // refreshed after the read (GameModeServices::refreshSubDataHolders),
  // and reads the record at no other time: the context counts are not
  // atomic, and no read runs while the holders refresh.
  hxgl::CDX9TexContext* imageA = nullptr;
  hxgl::CDX9TexContext* imageB = nullptr;
  MapImageParameters parameters{};
};

// The running battle's record.
BattleMapImageSet& GetBattleMapImageSet();
// The images dropped and the parameters cleared (the battle's set-up and
// the scene's leave).
void ResetBattleMapImageSet(BattleMapImageSet* view);

// ------------------------------------------------------------------ loading ---

// Fills `out` from the tables of a set's container image (`size` bytes,
// kind 0): table 0's presets, tables 1..4's rows. A cell whose column has
// another type than the one expected, or a row past a table's end, reads
// as 0; a table the container does not hold whole, or that is no XL table,
// leaves its block as it was. False, `out` untouched, for bytes that are
// no container.
bool ReadMapImageParameters(const void* container, uint32_t size, MapImageParameters* out);

// Textures 0 and 1 of a set's "GT1G" image (`size` bytes), each made
// into a context of its own through the graphics device, replace image A
// and image B. An image whose texture cannot be made (no device, a cut or
// broken image, no such texture) is kept as it was. True when both were
// made.
bool LoadMapImages(const void* image, uint32_t size, BattleMapImageSet* view);

// Loads set `n` into `view` and answers the set now current: n, or 0 for
// the sets that show set 0's files (33..139, and 140..149 whose additional
// content the registry does not hold). Sets 150..299 load nothing and stay
// current under their own number. A missing or broken container leaves
// the parameters as they were, a missing image file the images, and an
// image that cannot be made that image. -1, nothing done, for n outside
// 0..299 or without a view.
int32_t LoadMapImageSet(int32_t n, BattleMapImageSet* view);
