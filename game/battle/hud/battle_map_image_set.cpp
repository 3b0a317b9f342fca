#include "game/battle/hud/battle_map_image_set.h"

#include <cstring>

#include "engine/gfx/dx9_graphics_device.h"
#include "engine/gfx/dx9_tex_context.h"
#include "game/battle/script/battle_tables.h"
#include "game/data/archive/linkdata_container.h"
#include "game/data/archive/whole_link_data_file.h"
#include "game/data/tables/xls_binary.h"

// Sections: the record, the tables, the images, the load.

namespace {

BattleMapImageSet g_imageSet;

// The set's container is a kind-0 container of five tables.
constexpr uint32_t kMapSetContainerKind = 0;
constexpr uint32_t kMapSetTables = 5;
// Table 0: per preset eight values and two reals; then the shared three.
constexpr uint32_t kPresetColumns = 10;
constexpr uint32_t kSharedColumn = 40;
// Table 2: two signed columns, then two unsigned.
constexpr uint32_t kRowBSignedColumns = 2;

}  // namespace

// --------------------------------------------------------------- the record ---

BattleMapImageSet& GetBattleMapImageSet() { return g_imageSet; }

void ResetBattleMapImageSet(BattleMapImageSet* view) {
  if (view == nullptr) return;
  AdoptTexContext(&view->imageA, nullptr);
  AdoptTexContext(&view->imageB, nullptr);
  view->parameters = MapImageParameters{};
}

// ----------------------------------------------------------------- the tables ---

namespace {

int16_t Unsigned16(const CXLSBinary& table, uint32_t column, uint32_t row) {
  return static_cast<int16_t>(table.GetUInt16(column, row));
}

// Table `n` of the container attached to `table`; false when the container
// does not hold it whole or it is no XL table.
bool AttachTable(const LinkDataContainer& container, uint32_t n, CXLSBinary* table) {
  uint32_t offset = 0;
  uint32_t size = 0;
  if (!container.GetSubFileRange(n, &offset, &size) || size == 0) return false;
  return table->Attach(static_cast<const uint8_t*>(container.GetBuffer()) + offset, size);
}

void ReadPresets(const CXLSBinary& table, MapViewPreset (&presets)[kMapViewPresets]) {
  for (uint32_t p = 0; p < kMapViewPresets; ++p) {
    MapViewPreset& preset = presets[p];
    const uint32_t first = p * kPresetColumns;
    for (uint32_t i = 0; i < kMapPresetValues; ++i) preset.values[i] = Unsigned16(table, first + i, 0);
    for (uint32_t i = 0; i < kMapPresetReals; ++i) {
      preset.reals[i] = table.GetFloat(first + kMapPresetValues + i, 0);
    }
    for (uint32_t i = 0; i < kMapPresetShared; ++i) preset.shared[i] = Unsigned16(table, kSharedColumn + i, 0);
  }
}

template <int32_t kRows>
void ReadWideRows(const CXLSBinary& table, int16_t (&rows)[kRows][kMapWideRowValues]) {
  for (uint32_t r = 0; r < static_cast<uint32_t>(kRows); ++r) {
    for (uint32_t c = 0; c < kMapWideRowValues; ++c) rows[r][c] = Unsigned16(table, c, r);
  }
}

void ReadRowsB(const CXLSBinary& table, int16_t (&rows)[kMapRowsB][kMapRowBValues]) {
  for (uint32_t r = 0; r < kMapRowsB; ++r) {
    for (uint32_t c = 0; c < kMapRowBValues; ++c) {
      rows[r][c] = c < kRowBSignedColumns ? table.GetInt16(c, r) : Unsigned16(table, c, r);
    }
  }
}

void ReadListC(const CXLSBinary& table, int16_t (&list)[kMapListC]) {
  for (uint32_t r = 0; r < kMapListC; ++r) list[r] = table.GetInt16(0, r);
}

}  // namespace

bool ReadMapImageParameters(const void* container, uint32_t size, MapImageParameters* out) {
  if (container == nullptr || out == nullptr) return false;
  // The container record only reads the bytes; it never writes them.
  LinkDataContainer record;
  if (!record.Attach(kMapSetContainerKind, const_cast<void*>(container), size)) return false;
  CXLSBinary tables[kMapSetTables];
  bool present[kMapSetTables] = {};
  for (uint32_t n = 0; n < kMapSetTables; ++n) present[n] = AttachTable(record, n, &tables[n]);
  if (present[0]) ReadPresets(tables[0], out->presets);
  if (present[1]) ReadWideRows(tables[1], out->rowsA);
  if (present[2]) ReadRowsB(tables[2], out->rowsB);
  if (present[3]) ReadListC(tables[3], out->listC);
  if (present[4]) ReadWideRows(tables[4], out->rowsD);
  return true;
}

// ----------------------------------------------------------------- the images ---

namespace {

// Texture `section` of a "GT1G" image as a context of its own, held in
// *image in place of the one before; false (the image kept) when the
// texture cannot be made.
bool SetupMapImage(hxgl::CDX9TexContext** image, const uint8_t* data, uint32_t size, uint32_t section) {
  hxgl::CDX9GraphicsDevice* device = hxgl::GetGraphicsDevice();
  if (device == nullptr) return false;
  hxgl::CDX9TexContext* fresh = device->CreateTexContext(1, 1, 0);
  if (fresh == nullptr) return false;
  if (!device->RecreateTextureInSet(fresh, data, size, 0, section)) {
    device->DestroyTexContext(fresh);
    return false;
  }
  AdoptTexContext(image, fresh);
  return true;
}

}  // namespace

bool LoadMapImages(const void* image, uint32_t size, BattleMapImageSet* view) {
  if (image == nullptr || view == nullptr) return false;
  const auto* bytes = static_cast<const uint8_t*>(image);
  const bool a = SetupMapImage(&view->imageA, bytes, size, 0);
  const bool b = SetupMapImage(&view->imageB, bytes, size, 1);
  return a && b;
}

// ------------------------------------------------------------------- the load ---

int32_t LoadMapImageSet(int32_t n, BattleMapImageSet* view) {
  if (view == nullptr || n < 0 || n >= kBattleMapImageSets) return -1;
  int32_t containerId = -1;
  int32_t imageId = -1;
  int32_t shown = n;
  if (!ResolveMapImageSetFiles(n, &containerId, &imageId, &shown)) return shown;
  {
    WholeLinkDataFile container(containerId);
    if (container.data() != nullptr) ReadMapImageParameters(container.data(), container.size(), &view->parameters);
  }
  WholeLinkDataFile image(imageId);
  if (image.data() != nullptr) LoadMapImages(image.data(), image.size(), view);
  return shown;
}
