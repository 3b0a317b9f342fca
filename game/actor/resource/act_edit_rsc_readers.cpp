/*
 * Answers which resources a created officer's parts, accessory, extras and voice use, read from
 * the edit work block. Most functions fetch a fresh view of the block, pick a record through
 * GetEditRscRecord, check the part against the record's colour, and then read a value from the
 * catalogue or the extra table. Both tables are split by body row, so the record's body row takes
 * part in each lookup. Missing blocks, records or cells mostly come out as -1 or null, which lets
 * the steps be chained without a test after each one.
 */
#include "game/actor/resource/act_edit_rsc_readers.h"

#include <cstring>

#include "game/data/state/character_record.h"
#include "game/data/state/content_availability.h"
#include "game/data/state/edit_officer_record.h"
#include "game/data/state/edit_part_cells.h"
#include "game/data/state/edit_work_block_hook.h"

namespace {

// The record's colour number (byte 28) and voice setting (byte 103).
constexpr int32_t kColourWord = (28 - 18) / 2;

// The colour's attribute cell (kind 5) of a record: its colour number when
// the body row may use it, else colour 0.
bool ColourCell(const EditOfficerRecord& record, const uint8_t* cells, EditPartCell* out) {
  const int32_t bodyRow = GetEditOfficerBodyRow(&record);
  const int32_t colour = GetEditUsableColour(record.data.appearanceWords[kColourWord], bodyRow);
  return BuildAtlasOffsets(out, colour, cells, bodyRow, kEditPartCellColour) != nullptr;
}

// The bit a part names in its own attribute cell (third value) is set in
// the colour cell's bit set (fourth value). For the part checks bit 0
// means none and fails; an accessory's bit 0 is an ordinary bit, worn by
// every colour whose set has it.
bool ColourAllowsPartBit(const EditOfficerRecord& record, const uint8_t* cells, int32_t partType,
                         int32_t number, bool bitZeroIsNone = true) {
  EditPartCell base{};
  EditPartCell own{};
  if (!ColourCell(record, cells, &base)) return false;
  if (BuildAtlasOffsets(&own, number, cells, GetEditOfficerBodyRow(&record), partType) == nullptr) return false;
  const int32_t bit = own.Word(2);
  const int32_t lowest = bitZeroIsNone ? 1 : 0;
  // A part naming bit 3 passes when the colour's set contains 0x0008. Numbers of 16 and above fail
  // before the shift.
  return bit >= lowest && bit < 16 && (base.Word(3) & (1 << bit)) != 0;
}

// The part type picks the rule: types 0..3 and 5..9 pass freely, 10 and 11 need their bit in the
// colour's set, 4 needs the colour's second value to be 0 or 1, and the types from 12 up need bit
// 0x20 in byte 6 of the colour's cell.
bool EditPartPassesCheck(const EditOfficerRecord& record, const uint8_t* cells, int32_t partType,
                         int32_t number) {
  if (partType != 4 && partType < 10) return true;
  if (partType == 10 || partType == 11) return ColourAllowsPartBit(record, cells, partType, number);
  EditPartCell base{};
  if (!ColourCell(record, cells, &base)) return false;
  if (partType == 4) return base.Word(1) == 0 || base.Word(1) == 1;
  return (base.bytes[6] & 0x20) != 0;
}

// ----------------------------------------------- catalogue and extra table

constexpr int32_t kCatalogueCellBytes = 2 * kEditPartCellValues;
// Byte offsets of each part type's first cell for body row 0; the table after it holds those for
// body row 1. The halves alternate: type 0 starts at 0 and 260, then type 1 at 520 and 2912.
constexpr int32_t kCatalogueRowZero[14] = {0,     520,   5304,  8112,  10920, 17420, 27820,
                                           38220, 48620, 59020, 69420, 73060, 76700, 79300};
constexpr int32_t kCatalogueRowOne[14] = {260,   2912,  6708,  9516,  14170, 22620, 33020,
                                          43420, 53820, 64220, 71240, 74880, 78000, 80600};
constexpr int32_t kExtraRowBytes = 2 * kEditExtraRowValues;
// Rows per kind, the same for both body rows. Kind 0 has 20 rows between offsets 0 and 600, which
// is 30 bytes a row; a changed count must move every later offset as well.
constexpr int32_t kExtraRows[kEditExtraKindCount] = {20, 32, 30, 10, 70};
constexpr int32_t kExtraRowZero[kEditExtraKindCount] = {0, 1200, 3120, 4920, 5520};
constexpr int32_t kExtraRowOne[kEditExtraKindCount] = {600, 2160, 4020, 5220, 7620};

// Each half holds one cell per part number of its type (the part-cell
// counts); the last half ends the catalogue.
static_assert(kCatalogueRowOne[13] + 50 * kCatalogueCellBytes == static_cast<int32_t>(kEditPartCatalogueBytes));
static_assert(kExtraRowOne[4] + kExtraRows[4] * kExtraRowBytes == static_cast<int32_t>(kEditExtraTableBytes));

// Joins two bytes with the low one first, so the address needs no alignment: 0x34, 0x12 gives
// 0x1234. The result is unsigned, and callers that expect negative values cast it to int16_t
// themselves.
int32_t LoadU16(const uint8_t* at, int32_t k) { return at[2 * k] | (at[2 * k + 1] << 8); }

// The record's body row, or -1 without a record.
int32_t RecordBodyRow(const EditOfficerRecord* record) {
  return record != nullptr ? GetEditOfficerBodyRow(record) : -1;
}

}  // namespace

// With `current` set the index is ignored and the preview record is returned. Otherwise an index
// out of range gives null, so callers may pass -1 or a negative difference for no officer.
const EditOfficerRecord* GetEditRscRecord(int32_t editIndex, bool current) {
  EditWorkBlockView block{};
  if (!GetEditWorkBlock(&block)) return nullptr;
  if (current) return block.preview;
  if (editIndex < 0 || editIndex >= kEditWorkOfficerCount) return nullptr;
  return &block.officers[editIndex];
}

int32_t GetEditPartRow(int32_t partType, int32_t editIndex, bool current) {
  if (partType < 0 || partType > 13) return -1;
  EditWorkBlockView block{};
  if (!GetEditWorkBlock(&block)) return -1;
  const EditOfficerRecord* record = GetEditRscRecord(editIndex, current);
  if (record == nullptr) return -1;
  const int32_t number = GetBodyPartModelId(record, partType);
  // A number past its type's cells (a damaged save) would name another
  // type's row.
  if (number < 0 || number >= GetEditPartCellCount(partType)) return -1;
  // The check comes after the range test because it looks up the part's own attribute cell by this
  // number.
  if (!EditPartPassesCheck(*record, block.partCells, partType, number)) return -1;
  return kPartTypeFirstRows[partType] + number;
}

const uint8_t* GetEditPartCell(const uint8_t* catalogue, int32_t bodyRow, int32_t partType, int32_t partNumber) {
  // A body row of -1, which RecordBodyRow gives for a null record, is refused here, so callers
  // pass it on without a test of their own.
  if (catalogue == nullptr || partType < 0 || partType > 13 || (bodyRow != 0 && bodyRow != 1)) return nullptr;
  if (partNumber < 0 || partNumber >= GetEditPartCellCount(partType)) return nullptr;
  const int32_t start = bodyRow == 0 ? kCatalogueRowZero[partType] : kCatalogueRowOne[partType];
  // Type 2, body row 1, part 4 starts at 6708 plus four cells.
  return catalogue + start + kCatalogueCellBytes * partNumber;
}

const uint8_t* GetEditExtraRow(const uint8_t* table, int32_t number, int32_t bodyRow, int32_t kind) {
  if (table == nullptr || kind < 0 || kind >= kEditExtraKindCount || (bodyRow != 0 && bodyRow != 1)) return nullptr;
  if (number < 0 || number >= kExtraRows[kind]) return nullptr;
  const int32_t start = bodyRow == 0 ? kExtraRowZero[kind] : kExtraRowOne[kind];
  return table + start + kExtraRowBytes * number;
}

// Only types 5..9 have a variation, stored in the appearance byte with the type's own number;
// values of 8 and above count as 0. The unnamed second parameter has no effect.
int32_t GetBodyPartNumber(int32_t partType, int32_t, const EditOfficerRecord* record) {
  if (record == nullptr || partType < 5 || partType > 9) return 0;
  const int32_t variation = record->data.appearanceBytes[partType];
  return variation < 8 ? variation : 0;
}

int32_t GetEditPartSharedTextureId(int32_t editIndex, int32_t partType) {
  EditWorkBlockView block{};
  if (!GetEditWorkBlock(&block)) return -1;
  const EditOfficerRecord* record = GetEditRscRecord(editIndex, false);
  const int32_t number = GetBodyPartModelId(record, partType);
  const uint8_t* cell = GetEditPartCell(block.partCatalogue, RecordBodyRow(record), partType, number);
  // The first value of the cell is read as signed, so a stored 0xFFFF gives -1, just like a
  // missing cell.
  return cell != nullptr ? static_cast<int16_t>(LoadU16(cell, 0)) : -1;
}

int32_t GetEditPartVariation(int32_t chara, int32_t partType) {
  const CharacterRecord* row = GetCharacterRecord(GetCharacterTable(), chara);
  // Only rows with the top flag bit set are followed to an edit record.
  if (row == nullptr || (row->flags & 0x80000000u) == 0) return -1;
  const int32_t link = row->officer >= 0 && row->officer <= 2102 ? row->officer : -1;
  // A link below kCreatedCharacterFirst gives a negative index, which GetEditRscRecord answers
  // with null, so such characters end in -1 too.
  const EditOfficerRecord* record = GetEditRscRecord(link < 0 ? -1 : link - kCreatedCharacterFirst, false);
  return record != nullptr ? GetBodyPartNumber(partType, 0, record) : -1;
}

int32_t GetEditAccessory(int32_t editIndex, bool current) {
  const EditOfficerRecord* record = GetEditRscRecord(editIndex, current);
  return record != nullptr ? record->data.appearanceWords[10] : -1;
}

// The part type is the column in the accessory's row, hence its bound is the row's length and not
// the number of part types. The accessory must be allowed by the officer's colour, with bit 0
// counted as an ordinary bit. A value found is returned unsigned, so -1 here means that nothing
// was found.
int32_t GetEditAccessoryRsc(int32_t editIndex, int32_t accessory, int32_t partType, bool usePreview) {
  EditWorkBlockView block{};
  if (accessory < 0 || partType < 0 || partType >= kEditExtraRowValues || !GetEditWorkBlock(&block)) return -1;
  const EditOfficerRecord* record = GetEditRscRecord(editIndex, usePreview);
  if (record == nullptr ||
      !ColourAllowsPartBit(*record, block.partCells, kEditPartCellAccessory, accessory, false)) {
    return -1;
  }
  const uint8_t* row = GetEditExtraRow(block.extraTable, accessory, RecordBodyRow(record), kEditAccessoryKind);
  return row != nullptr ? LoadU16(row, partType) : -1;
}

int32_t GetEditExtraRsc(int32_t editIndex, int32_t type, bool usePreview) {
  EditWorkBlockView block{};
  if (type < 0 || type > 4 || !GetEditWorkBlock(&block)) return -1;
  const EditOfficerRecord* record = GetEditRscRecord(editIndex, usePreview);
  if (record == nullptr) return -1;
  // The byte is read as signed: 0x80..0xFF become negative and mean that this extra is not worn.
  const int32_t number = static_cast<int8_t>(record->data.partBytes1[type]);
  if (number < 0) return -1;
  // Types 0 and 1 share kind 0; type 3 takes the style value's column.
  static constexpr int32_t kKinds[5] = {0, 0, 1, 2, 3};
  // Type 2 keeps column 0. Types 0, 1 and 4 take theirs from partBytes2, and type 3 from the
  // style, where 2 gives column 2 but 5 falls back to 0.
  int32_t column = 0;
  if (type == 0 || type == 1) column = record->data.partBytes2[type];
  if (type == 4) column = record->data.partBytes2[4];
  if (type == 3) {
    const int32_t style = record->data.appearanceWords[0];
    column = style >= 0 && style <= 2 ? style : 0;
  }
  const uint8_t* row = GetEditExtraRow(block.extraTable, number, RecordBodyRow(record), kKinds[type]);
  // The column can come straight from a record byte, so it is held to the row's length before the
  // read.
  if (row == nullptr || column >= kEditExtraRowValues) return -1;
  return LoadU16(row, column);
}

void GetEditPartTextureIds(int32_t editIndex, bool current, int32_t (&accessories)[kActRscPartTypeCount],
                           int32_t (&extras)[kActRscEditExtraCount]) {
  const int32_t accessory = GetEditAccessory(editIndex, current);
  for (int32_t i = 0; i < kActRscPartTypeCount; ++i) {
    // Without an accessory the lookups are skipped and all entries become -1, so the caller's
    // arrays are fully written in either case.
    accessories[i] = accessory < 0 ? -1 : GetEditAccessoryRsc(editIndex, accessory, i, current);
  }
  for (int32_t k = 0; k < kActRscEditExtraCount; ++k) extras[k] = GetEditExtraRsc(editIndex, k, current);
}

int32_t GetEditPartPair(int32_t editIndex, int32_t partType, bool current) {
  EditWorkBlockView block{};
  if (partType < 0 || partType > 13 || !GetEditWorkBlock(&block)) return -1;
  const EditOfficerRecord* record = GetEditRscRecord(editIndex, current);
  const int32_t number = GetBodyPartModelId(record, partType);
  const uint8_t* cell = GetEditPartCell(block.partCatalogue, RecordBodyRow(record), partType, number);
  // A cell is found only for a real body row, which needs a record, so past this line the record
  // is not null and may be dereferenced.
  if (cell == nullptr) return -1;
  // Picks the column of the cell, counted from value 3. Type 0 stays at 3, types 5..9 add their
  // variation (7 gives 10), type 4 adds the colour's second value (3 or 4), and the rest add the
  // style 0..2, with other styles taken as 0.
  int32_t value = 3;
  if (partType == 0) {
    value = 3;
  } else if (partType >= 5 && partType <= 9) {
    value = 3 + GetBodyPartNumber(partType, 0, record);
  } else if (partType == 4) {
    EditPartCell base{};
    if (!ColourCell(*record, block.partCells, &base)) return -1;
    const int32_t variant = base.Word(1);
    if (variant < 0 || variant > 1) return -1;
    value = 3 + variant;
  } else {
    if ((partType == 10 || partType == 11) &&
        !ColourAllowsPartBit(*record, block.partCells, partType, number)) {
      return -1;
    }
    const int32_t m = record->data.appearanceWords[0];
    value = m >= 0 && m <= 2 ? 3 + m : 3;
  }
  return static_cast<int16_t>(LoadU16(cell, value));
}

// Looks for the voice in two places: the officer's own setting first, if asked for, then the model
// index resolved from the record's appearance. The optional remap works on whichever of the two
// gave the number.
int32_t GetEditOfficerVoiceId(int32_t officerLink, bool useSetting, bool remap) {
  EditWorkBlockView block{};
  if (!GetEditWorkBlock(&block)) return -1;
  const EditOfficerRecord* record = GetEditRscRecord(officerLink - kCreatedCharacterFirst, false);
  if (record == nullptr) return -1;
  int32_t voice = -1;
  if (useSetting && block.voiceIds != nullptr) {
    const int32_t form = GetEditOfficerBodyRow(record);
    const int32_t column = GetEditUsableColour(record->data.option103, form);
    // The table holds one pair per column, one entry for each body row: column 3 with body row 1
    // reads entry 7.
    const int32_t id = block.voiceIds[column * 2 + form];
    // An id outside 0..238 leaves voice at -1, which sends the search on to the fallback below.
    if (id >= 0 && id < 239) voice = id;
  }
  if (voice < 0) {
    CharacterRecord row{};
    static_assert(sizeof(record->appearance) <= sizeof(row));
    // The appearance block is laid over the start of a zeroed character row, so the resolver can
    // read it as a character. The assertion above keeps the copy inside the row, and whatever the
    // block does not cover stays zero.
    std::memcpy(&row, &record->appearance, sizeof(record->appearance));
    voice = ResolveDlcModelIndex(&row);
  }
  if (remap && block.voiceRemap != nullptr && voice >= kEditVoiceRemapFirst &&
      voice < kEditVoiceRemapFirst + kEditVoiceRemapCount) {
    // Only voices inside the remap range change: the third voice of the range reads entry 2, and
    // an entry of 5 gives voice 154.
    voice = block.voiceRemap[voice - kEditVoiceRemapFirst] + 149;
  }
  return voice;
}

bool GetEditScalePercent(int32_t index, int16_t* out) {
  EditWorkBlockView block{};
  // The stride must cover the two bytes read, or the last row's read could run past the table.
  if (out == nullptr || !GetEditWorkBlock(&block) || block.scaleBytes == nullptr || index < 0 ||
      index >= block.scaleCount || block.scaleStride < static_cast<int32_t>(sizeof(int16_t))) {
    return false;
  }
  // The index is widened before the multiplication so that the offset cannot overflow 32 bits, and
  // memcpy reads the value whatever its alignment.
  std::memcpy(out, block.scaleBytes + static_cast<int64_t>(index) * block.scaleStride, sizeof(*out));
  return true;
}

// Gives the inverse of the stored percentage: 125 gives 0.8 and 50 gives 2.0. A missing, zero or
// negative entry gives 1.0, which also keeps zero out of the division.
float GetEditScaleFactor(int32_t index) {
  int16_t percent = 0;
  if (!GetEditScalePercent(index, &percent) || percent <= 0) return 1.0f;
  return 1.0f / (static_cast<float>(percent) / 100.0f);
}
