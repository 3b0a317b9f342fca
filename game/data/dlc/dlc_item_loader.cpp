#include "game/data/dlc/dlc_item_loader.h"

// Sections: item parts, texts, costumes, wallpapers, music, stages, model
// parts, appearance records, the dispatch.

#include <climits>

#include "game/data/appearance/appearance_data_block.h"
#include "game/data/appearance/model_part_block.h"
#include "engine/core/files/le_bytes.h"
#include "game/data/dlc/dlc_text_block.h"
#include "game/data/state/content_availability.h"
#include "game/data/state/costume_table.h"
#include "game/data/state/master_field.h"
#include "game/data/state/stage_info_record.h"
#include "game/data/state/wallpaper_record.h"
#include "game/data/tables/language_index.h"
#include "game/data/tables/serial_stream.h"
#include "game/data/tables/xls_binary.h"
#include "sound/managers/bgm_manager.h"

namespace {

struct ItemRange {
  uint32_t first;
  uint32_t last;
};

bool InRange(uint32_t id, ItemRange range) { return id >= range.first && id <= range.last; }

// -------------------------------------------------------------- item parts ---

// Entry `index` of the item's data container.
bool GetDataEntry(DlcView item, uint32_t index, DlcView* entry) {
  DlcView data;
  return GetDlcEntry(item, 2, &data) && GetDlcEntry(data, index, entry);
}

// Entry `index` of the data container when it holds at least `size` bytes.
bool GetDataRecord(DlcView item, uint32_t index, uint32_t size, DlcView* entry) {
  return GetDataEntry(item, index, entry) && entry->size >= size;
}

// Reads a record serialised into the data area of the XL table at data
// entry `index`; false unless the table passes its check and the data area
// holds the whole record.
template <typename ReadFn>
bool ReadDataRow(DlcView item, uint32_t index, ReadFn&& read) {
  DlcView entry;
  if (!GetDataEntry(item, index, &entry)) return false;
  CXLSBinary table;
  CArchive archive;
  bool readWhole = false;
  if (table.Attach(entry.data, entry.size) && table.OpenRows(&archive)) {
    read(archive);
    readWhole = !archive.HasFailed();
  }
  table.Detach();
  return readWhole;
}

// ------------------------------------------------------------------- texts ---

// The texts of an item in the program's language: row 0 of the language's
// table, attached over the bundle while the loader runs.
class ItemTexts {
 public:
  ItemTexts() = default;
  ItemTexts(const ItemTexts&) = delete;
  ItemTexts& operator=(const ItemTexts&) = delete;
  ~ItemTexts() { table_.Detach(); }

  // False when the item has no texts entry, no table for the language, or
  // a table that fails the XL check.
  bool Open(DlcView item) {
    DlcView texts;
    DlcView language;
    if (!GetDlcEntry(item, 1, &texts) || !GetDlcEntry(texts, GetLanguageIndex(), &language)) return false;
    return table_.Attach(language.data, language.size);
  }
  const char* Get(uint32_t column) const { return table_.GetString(column, 0); }

 private:
  CXLSBinary table_;
};

// Columns 0..2 of the texts go into text-block fields; field 0 leaves the
// column unused.
struct TextRange {
  ItemRange ids;
  int32_t slotBase;  // slot = id - slotBase
  int32_t fields[3];
};

void StoreTexts(const TextRange& range, uint32_t id, const ItemTexts& texts) {
  DlcTextBlock* block = GetDlcTextBlock();
  if (block == nullptr) return;
  const int32_t slot = static_cast<int32_t>(id) - range.slotBase;
  for (uint32_t column = 0; column < 3; ++column) {
    if (range.fields[column] != 0) block->Set(range.fields[column], slot, texts.Get(column));
  }
}

// Items that bring texts and nothing else.
constexpr TextRange kTextOnlyRanges[] = {
    {{6423, 6472}, 6345, {11, 12, 13}},
    {{6609, 6618}, 6469, {1, 0, 0}},
    // The last id of this range has no slot: the field ends at slot 80.
    {{6619, 6648}, 6567, {7, 8, 0}},
    {{6649, 6688}, 6460, {14, 0, 0}},
};

void LoadTexts(const TextRange& range, uint32_t id, DlcView item) {
  ItemTexts texts;
  if (texts.Open(item)) StoreTexts(range, id, texts);
}

// ---------------------------------------------------------------- costumes ---

// A costume item clears one flag of the costume table: row = n / perRow,
// column = n mod perRow + firstColumn.
struct CostumeRange {
  ItemRange ids;
  uint32_t perRow;
  uint32_t firstColumn;
};
constexpr CostumeRange kCostumeRanges[] = {{{250, 1481}, 16, 8}, {{2661, 4628}, 24, 24}};

void LoadCostume(const CostumeRange& range, uint32_t id) {
  CostumeTable* table = GetCostumeTable();
  if (table == nullptr) return;
  const uint32_t n = id - range.ids.first;
  const uint32_t row = n / range.perRow;
  const uint32_t column = n % range.perRow + range.firstColumn;
  if (row < kCostumeModels && column < kCostumeFlags) {
    ClearPartFlag(table, static_cast<int32_t>(row), static_cast<int32_t>(column));
  }
}

// -------------------------------------------------------------- wallpapers ---

// Wallpaper b = id - base; only the additional-content wallpapers 162..498
// and 513..999 are taken.
struct WallpaperRange {
  ItemRange ids;
  uint32_t base;
};
constexpr WallpaperRange kWallpaperRanges[] = {{{1572, 1909}, 1410}, {{4701, 5190}, 4188}};

void LoadWallpaper(const WallpaperRange& range, uint32_t id, DlcView item) {
  const int32_t b = static_cast<int32_t>(id - range.base);
  if (!IsDlcGalleryEntry(b)) return;
  WallpaperRecord record{};
  record.index = b;
  if (!ReadDataRow(item, 0, [&](CArchive& archive) { SerializeWallpaperRow(archive, record); })) return;
  // The same adjustment as for the master data's wallpapers, not a copy of
  // it: the two readers must agree on every stored word.
  AdjustDlcWallpaperRecord(&record);
  if (WallpaperRecord* target = GetWallpaperRecord(GetWallpaperTable(), b)) *target = record;
}

// ------------------------------------------------------------------- music ---

constexpr TextRange kMusicTexts = {{6273, 6422}, 5573, {3, 4, 0}};

// The piece's row of the music table: file number, section, list order,
// list flag, category byte. The defaults stand for a row that is not there.
struct DlcMusicRow {
  uint16_t fileNumber = 0xFFFF;
  uint16_t section = 0xFFFF;
  uint16_t listOrder = 0xFFFF;
  uint8_t listFlag = 0;
  uint8_t category = 0xFF;
};

void LoadMusic(uint32_t id, DlcView item) {
  ItemTexts texts;
  if (!texts.Open(item)) return;
  DlcMusicRow row;
  const bool read = ReadDataRow(item, 0, [&](CArchive& archive) {
    archive.SerializeU16(&row.fileNumber);
    archive.SerializeU16(&row.section);
    archive.SerializeU16(&row.listOrder);
    archive.SerializeByte(&row.listFlag);
    archive.SerializeByte(&row.category);
  });
  if (!read) return;
  StoreTexts(kMusicTexts, id, texts);
  BgmEntry* entry = GetBgmEntry(static_cast<int32_t>(id) - kMusicTexts.slotBase);
  if (entry == nullptr) return;
  entry->fileNumber = static_cast<int16_t>(row.fileNumber);
  entry->section = static_cast<int16_t>(row.section);
  entry->listOrder = static_cast<int16_t>(row.listOrder);
  entry->listFlag = row.listFlag != 0 ? 1 : 0;
  entry->category = row.category;
  RefreshBgmList();
}

// ------------------------------------------------------------------ stages ---

constexpr TextRange kStageTexts = {{6473, 6608}, 6353, {9, 10, 0}};

void LoadStage(uint32_t id, DlcView item) {
  ItemTexts texts;
  if (!texts.Open(item)) return;
  const int32_t slot = static_cast<int32_t>(id) - kStageTexts.slotBase;
  StageInfoRecord record{};
  record.index = slot;
  if (!ReadDataRow(item, 0, [&](CArchive& archive) { SerializeStageInfoRow(archive, record); })) return;
  StoreTexts(kStageTexts, id, texts);
  if (StageInfoRecord* target = GetStageInfoRecord(GetStageInfoTable(), slot)) *target = record;
}

// ------------------------------------------------------------- model parts ---

// Data entry 2 of a model-part item is a container: entry 0 the u16
// model-part number, entry 1 the part record, entry 2 the body record.
struct ModelPartRange {
  ItemRange ids;
  int32_t list;  // the appearance block's number list
  bool named;
};
constexpr ModelPartRange kModelPartRanges[] = {{{6689, 6738}, 0, true}, {{6739, 6788}, 1, false}};
constexpr TextRange kModelPartTexts = {{6689, 6738}, 6681, {15, 0, 0}};

void LoadModelPart(const ModelPartRange& range, uint32_t id, DlcView item) {
  ItemTexts texts;
  if (range.named && !texts.Open(item)) return;
  DlcView parts;
  DlcView number;
  DlcView record;
  DlcView body;
  if (!GetDataEntry(item, 2, &parts) || !GetDlcEntry(parts, 0, &number) || number.size < 2 ||
      !GetDlcEntry(parts, 1, &record) || !GetDlcEntry(parts, 2, &body)) {
    return;
  }
  const uint16_t n = LoadLe16(number.data);
  // A number past the model-part records names no part.
  if (n >= kModelPartRecordCount) return;
  if (range.named) StoreTexts(kModelPartTexts, id, texts);
  SetModelPartNumber(GetAppearanceDataBlock(), range.list, static_cast<int32_t>(id - range.ids.first), n);
  CopyModelPartData(n, {record.data, record.size}, {body.data, body.size}, &GetModelPartBlock());
}

// ------------------------------------------------------ appearance records ---

// Where the records of an appearance item go. Position p = id - first;
// p below `split` is column p + low in half 0, any other p column
// p + high in half 1. Data entry 0 is the part record, entry 1 the shape
// record when the range has shapes, and the colour record sits in the
// entry `colourEntry` names.
struct AppearanceRange {
  ItemRange ids;
  int32_t partKind;
  int32_t shapeKind;    // -1: no shape
  int32_t colourGroup;  // -1: no colour
  uint32_t colourEntry;
  bool colourBothHalves;
  bool preset;  // entry 2 is a preset record
  int32_t split;
  int32_t low;
  int32_t high;
};
constexpr int32_t kFirstHalfOnly = INT32_MAX;

constexpr AppearanceRange kAppearanceRanges[] = {
    {{6789, 6802}, 0, 0, -1, 0, false, true, 7, 3, -4},
    {{6817, 6892}, 1, 1, -1, 0, false, false, 38, 54, 16},
    {{6935, 7064}, 2, 2, -1, 0, false, false, 65, 27, -38},
    {{7065, 7194}, 3, 3, -1, 0, false, false, 65, 27, -38},
    {{7219, 7332}, 4, 4, -1, 0, false, false, 57, 68, 11},
    {{7333, 7378}, 10, 10, 4, 2, false, false, 23, 47, 24},
    {{7379, 7464}, 11, 11, -1, 0, false, false, 43, 27, -16},
    {{7465, 7507}, 12, 12, -1, 0, false, false, kFirstHalfOnly, 7, 0},
    {{7508, 7550}, 13, 13, -1, 0, false, false, kFirstHalfOnly, 7, 0},
    {{6893, 6924}, 15, -1, 1, 1, false, false, 16, 16, 0},
    {{6925, 6929}, 14, -1, 0, 1, true, false, kFirstHalfOnly, 14, 0},
    {{6930, 6934}, 17, -1, 3, 1, false, false, 0, 0, 5},
    {{7195, 7218}, 16, -1, 2, 1, false, false, 12, 18, 6},
};

// The appearance items with names: five groups of 264, kinds 5..9, and
// their texts in the two 264-position fields.
constexpr ItemRange kNamedAppearance = {7551, 8870};
constexpr uint32_t kNamedAppearanceGroup = 264;
constexpr int32_t kNamedAppearanceFirstKind = 5;

// The records of one appearance item, checked and ready to store.
struct AppearanceRecords {
  DlcView part;
  DlcView shape;
  DlcView colour;
  DlcView preset;
};

bool ReadAppearanceRecords(const AppearanceRange& range, DlcView item, AppearanceRecords* records) {
  if (!GetDataRecord(item, 0, kAppearancePartBytes, &records->part)) return false;
  if (range.shapeKind >= 0 && !GetDataRecord(item, 1, kAppearanceShapeBytes, &records->shape)) return false;
  if (range.colourGroup >= 0 && !GetDataRecord(item, range.colourEntry, kAppearanceColourBytes, &records->colour)) {
    return false;
  }
  return !range.preset || GetDataRecord(item, 2, kAppearancePresetBytes, &records->preset);
}

void StoreAppearanceRecords(const AppearanceRange& range, int32_t p, const AppearanceRecords& records) {
  AppearanceDataBlock* block = GetAppearanceDataBlock();
  if (block == nullptr) return;
  const int32_t half = p < range.split ? 0 : 1;
  const int32_t column = p + (half == 0 ? range.low : range.high);
  SetAppearancePart(block, range.partKind, half, column, records.part.data);
  if (range.shapeKind >= 0) SetAppearanceShape(block, range.shapeKind, half, column, records.shape.data);
  if (range.colourGroup >= 0) {
    SetAppearanceColour(block, range.colourGroup, half, column, records.colour.data);
    if (range.colourBothHalves) SetAppearanceColour(block, range.colourGroup, 1 - half, column, records.colour.data);
  }
  if (range.preset) {
    SetAppearancePreset(block, p % 7 + (half == 0 ? 220 : 227), records.preset.data);
  }
}

void LoadAppearance(const AppearanceRange& range, uint32_t id, DlcView item) {
  AppearanceRecords records;
  if (ReadAppearanceRecords(range, item, &records)) {
    StoreAppearanceRecords(range, static_cast<int32_t>(id - range.ids.first), records);
  }
}

void LoadNamedAppearance(uint32_t id, DlcView item) {
  const uint32_t n = id - kNamedAppearance.first;
  const int32_t p = static_cast<int32_t>(n % kNamedAppearanceGroup);
  const int32_t kind = kNamedAppearanceFirstKind + static_cast<int32_t>(n / kNamedAppearanceGroup);
  const AppearanceRange range = {kNamedAppearance, kind, kind, -1, 0, false, false, 132, 68, -64};
  ItemTexts texts;
  AppearanceRecords records;
  if (!texts.Open(item) || !ReadAppearanceRecords(range, item, &records)) return;
  if (DlcTextBlock* block = GetDlcTextBlock()) {
    block->SetAt(kDlcHalfFieldA, p, texts.Get(0));
    block->SetAt(kDlcHalfFieldB, p, texts.Get(1));
  }
  StoreAppearanceRecords(range, p, records);
}

}  // namespace

// ---------------------------------------------------------------- dispatch ---

void LoadDlcItem(uint32_t id, DlcView item) {
  if (GetDlcEntryCount(item) < 2) return;
  for (const CostumeRange& range : kCostumeRanges) {
    if (InRange(id, range.ids)) return LoadCostume(range, id);
  }
  for (const WallpaperRange& range : kWallpaperRanges) {
    if (InRange(id, range.ids)) return LoadWallpaper(range, id, item);
  }
  if (InRange(id, kMusicTexts.ids)) return LoadMusic(id, item);
  if (InRange(id, kStageTexts.ids)) return LoadStage(id, item);
  for (const ModelPartRange& range : kModelPartRanges) {
    if (InRange(id, range.ids)) return LoadModelPart(range, id, item);
  }
  for (const TextRange& range : kTextOnlyRanges) {
    if (InRange(id, range.ids)) return LoadTexts(range, id, item);
  }
  for (const AppearanceRange& range : kAppearanceRanges) {
    if (InRange(id, range.ids)) return LoadAppearance(range, id, item);
  }
  if (InRange(id, kNamedAppearance)) LoadNamedAppearance(id, item);
}
