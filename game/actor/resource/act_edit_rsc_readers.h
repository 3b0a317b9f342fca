#pragma once
// What the actor resources read of the edit data: an edit officer's part
// rows, its voice and a stored size factor. Edit data comes from saves and
// downloads, so every index and value is checked; without the edit block,
// the part asked for or the record, the answer is -1 (the factor 1.0).

#include <cstdint>

#include "game/actor/resource/act_rsc_info.h"

struct EditOfficerRecord;

// Edit officer `editIndex` (0..1199), or the record being edited when
// `current` is set; null when there is none.
const EditOfficerRecord* GetEditRscRecord(int32_t editIndex, bool current);

// The appearance row of part type 0..13 of an edit officer: its usable
// part number plus the type's base row. Types 4 and 10..13 must also pass
// their check on the part cells of the officer's colour; -1 when it fails,
// the number is negative or the record is missing.
int32_t GetEditPartRow(int32_t partType, int32_t editIndex, bool current);

// The voice id (0..238) of the edit officer whose character row links
// `officerLink` (850..2049): with `useSetting`, the officer's voice setting
// picks the voice table's column; else, or when that gives no voice, the
// voice of the character row inside the record. With `remap`, voices
// 189..228 go through the remap table. -1 when none.
int32_t GetEditOfficerVoiceId(int32_t officerLink, bool useSetting, bool remap);

// The stored size percentage of entry 0..467 of the edit data's scale
// table (the first signed 16-bit value of the entry); false, out untouched,
// without the table or the entry.
bool GetEditScalePercent(int32_t index, int16_t* out);
// The factor a stored size percentage stands for: 100 / percentage. 1.0
// for a missing entry or a percentage that is not positive.
float GetEditScaleFactor(int32_t index);

// ------------------------------------------------ catalogue and extra table
// The first character-table row of each of the 14 part types; the 15th
// entry ends the last type's rows.
inline constexpr int32_t kPartTypeFirstRows[15] = {1049, 1059, 1151, 1243, 1335, 1460, 1660, 1860,
                                                   2060, 2260, 2460, 2530, 2600, 2650, 2700};
inline constexpr int32_t kEditPartCellValues = 13;
inline constexpr int32_t kEditExtraRowValues = 15;
inline constexpr int32_t kEditExtraKindCount = 5;
inline constexpr int32_t kEditAccessoryKind = 4;

// The 13 values of the catalogue cell of part `partNumber` of `partType`
// in body row `bodyRow`; null for a null catalogue or any index outside
// the catalogue.
const uint8_t* GetEditPartCell(const uint8_t* catalogue, int32_t bodyRow, int32_t partType, int32_t partNumber);
// The 15 values of row `number` of `kind` (0..4) in the body row's half of
// the extra table; null outside the kind's rows.
const uint8_t* GetEditExtraRow(const uint8_t* table, int32_t number, int32_t bodyRow, int32_t kind);

// The variation (0..7; a larger byte 0) of part types 5..9 of a record, 0
// for other types; 0 for null.
int32_t GetBodyPartNumber(int32_t partType, int32_t, const EditOfficerRecord* record);

// Value 0 (the shared texture id) of the catalogue cell of the edit
// officer's part of that type; -1 without one.
int32_t GetEditPartSharedTextureId(int32_t editIndex, int32_t partType);
// The variation of a part of an edit officer's character; -1 for a
// character that is not an edit officer.
int32_t GetEditPartVariation(int32_t chara, int32_t partType);
// The accessory an edit officer wears (his record's appearance word 10);
// -1 without a record.
int32_t GetEditAccessory(int32_t editIndex, bool current);
// The accessory resource of one part type: value `partType` of the
// accessory's row, when the officer's colour allows the accessory (the bit
// 0..15 the accessory names, bit 0 included, is in the colour's set). -1
// for a negative accessory, a refused colour, a row past the accessories
// or a type past the row. `usePreview`: the record being edited, whatever
// `editIndex` says.
int32_t GetEditAccessoryRsc(int32_t editIndex, int32_t accessory, int32_t partType, bool usePreview);
// Extra resource 0..4 of an edit officer (or, with `usePreview`, of the
// record being edited); -1 when the record names none or a row or column
// outside its kind.
int32_t GetEditExtraRsc(int32_t editIndex, int32_t type, bool usePreview);
// An edit officer's part textures: his accessory's resource of each part
// type and his five extra resources (GetEditAccessoryRsc, GetEditExtraRsc);
// -1 where he has none.
void GetEditPartTextureIds(int32_t editIndex, bool current, int32_t (&accessories)[kActRscPartTypeCount],
                           int32_t (&extras)[kActRscEditExtraCount]);
// The pair id of one part of an edit officer; -1 for none.
int32_t GetEditPartPair(int32_t editIndex, int32_t partType, bool current);
