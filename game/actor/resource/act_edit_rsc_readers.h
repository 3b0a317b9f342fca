#pragma once
// What the actor resources read of the edit data: an edit officer's part
// rows, its voice and a stored size factor. Edit data comes from saves and
// downloads, so every index and value is checked; without the edit block,
// the part asked for or the record, the answer is -1 (the factor 1.0).

#include <cstdint>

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

// The factor a stored size percentage stands for: 100 / percentage. 1.0
// for a missing entry or a percentage that is not positive.
float GetEditScaleFactor(int32_t index);
