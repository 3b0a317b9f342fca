#pragma once
// The edit data's part-cell table and the record reads the designers and
// the actor resources share: an officer's usable part numbers, one 16-byte
// cell of the table, and a designed soldier's appearance value and costume.
//
// The table holds one 16-byte cell per (body row, part type, part number),
// in sub-tables that alternate body row 0 then 1 for each part type 0..17.

#include <cstdint>

struct EditOfficerRecord;
struct EditSoldierRecord;

inline constexpr int32_t kEditPartCellTypeCount = 18;
inline constexpr int32_t kEditPartCellBytes = 16;
inline constexpr uint32_t kEditPartCellTableBytes = 53024;
// Part types whose cells describe colours (their second value is a variant
// index, their fourth a bit set) and accessories (third value a bit number).
inline constexpr int32_t kEditPartCellColour = 5;
inline constexpr int32_t kEditPartCellAccessory = 10;

// Value 0 is the part's model (-1: none); value 2 is 7 when the part takes
// the colour of part byte 4; byte 14 holds flags (bit 2 greyed, bit 3 the
// colour of part byte 4, bit 4 a neutral head).
struct EditPartCell {
  uint8_t bytes[kEditPartCellBytes];
  // Little-endian 16-bit value k (0..7) of the cell.
  int32_t Word(int32_t k) const;
};

// Cells per body row of a part type; 0 for a type outside 0..17.
int32_t GetEditPartCellCount(int32_t partType);

// Byte offset of the cell of part `number` of `partType` in body row
// `bodyRow` (0 or 1); -1 for any index outside its range.
int32_t GetEditPartCellOffset(int32_t partType, int32_t bodyRow, int32_t number);

// Copies the cell of part `number` of `partType` in body row `bodyRow`
// (0 or 1) of `table` into `out` and returns `out`; null, `out` untouched,
// for a null table or out, or any index outside its range.
const EditPartCell* BuildAtlasOffsets(EditPartCell* out, int32_t number, const uint8_t* table,
                                      int32_t bodyRow, int32_t partType);

// The record's body row: bit 1 of its first word (0 for null).
int32_t GetEditOfficerBodyRow(const EditOfficerRecord* record);

// The usable part number of part type 0..13: types 0..4 and 10..13 as
// stored (negative: no part); types 5..9 read 0 outside 0..199 and, in
// body row 0, for 66 and 67; any other type 0. -1 for a null record.
int32_t GetBodyPartModelId(const EditOfficerRecord* record, int32_t partType);

// A colour number of 0..199 the record's body row may use (66 and 67 only
// in body row 1), else 0.
int32_t GetEditUsableColour(int32_t colour, int32_t bodyRow);

// A designed soldier's appearance part value (its signed byte 7), read as
// stored; -1 for null.
int32_t GetEditPartIfAvailable(const EditSoldierRecord* soldier);
// A designed soldier's costume byte (byte 8); -1 for null.
int32_t GetEditSoldierCostume(const EditSoldierRecord* soldier);
