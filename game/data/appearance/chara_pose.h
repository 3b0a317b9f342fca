#pragma once
// Turning appearance values into a pose block (counted_id_table.h): the
// body-shape posing of officers and soldiers and the scale tables of
// horses. Plain functions over the values and the body-shape data; the
// readers of the edit records that feed them sit with the edit table
// (game/app/chara_posing.h).
//
// The body-shape data (CAllEditBodyShapeData) is loaded from the archive
// and the values come from saved edit records, so every value that picks a
// table row is checked: a body shape, size or chest value outside its rows
// leaves out that step and never reads past a table. A slider record the
// plain table did not load (at or past its `extraRowCount`) is left out
// the same way.

#include <cstdint>

struct CharaPoseBlock;
struct EditOfficerRecord;
struct EditSoldierRecord;
class CAllEditBodyShapeData;

inline constexpr int32_t kCharaPoseSliderCount = 27;
inline constexpr int32_t kCharaPoseBodyShapes = 12;
inline constexpr int32_t kCharaPoseSizeRows = 5;      // head, limb, torso, chest 0..4
inline constexpr int32_t kCharaPoseHorseSliders = 6;  // horse record bytes 16..21
inline constexpr int32_t kCharaPoseHorseRows = 5;     // slider values 0..4
// A pose component within this of zero counts as zero.
inline constexpr float kCharaPoseZero = 1.1920929e-05f;

// The values a body is posed from. Officers use every field; soldiers
// have no chest and no sliders (`sliders` is then ignored).
struct CharaPoseInputs {
  bool officer = true;
  bool male = true;
  // Bones 12, 59, 60 and 61 keep the reset pose and slider 0 is left out:
  // the head part in use carries its own neutral head.
  bool headFixed = false;
  int32_t bodyShape = 0;  // 0..11
  int32_t proportion1 = 10;  // 0..20, 10 neutral
  int32_t proportion2 = 10;
  int32_t head = 0;   // 0..4
  int32_t limb = 0;   // 0..4
  int32_t torso = 0;  // 0..4
  int32_t chest = 0;  // 0..4, female officers only
  uint8_t sliders[kCharaPoseSliderCount] = {};
};

// An officer record's values: body shape byte 15, head 97, proportions 98
// and 99, limb 100, torso 101, chest 102, the 27 sliders 70..96, male when
// bit 1 of the flags is clear. `headFixed` is left false. False for null.
bool ReadOfficerPoseInputs(const EditOfficerRecord* record, CharaPoseInputs* out);
// A soldier record's values: body shape byte 9, head 2, proportions 3 and
// 4, limb 5, torso 6; male, no chest, no sliders. False for null.
bool ReadSoldierPoseInputs(const EditSoldierRecord* soldier, CharaPoseInputs* out);

// The head stays neutral when the cell of the officer's part `partType`
// (0 or 5, its number read as GetBodyPartModelId reads it) has bit 4 in
// its flag byte. False for a null record or cells, a part number outside
// the cell table, or another part type. `partCells` is the edit data's
// part-cell table (kEditPartCellTableBytes).
bool IsHeadFixedByPart(const EditOfficerRecord* record, const uint8_t* partCells, int32_t partType);

// The block is reset (every bone scale (1, 1, 1, 0), offset, angles and
// rotation 0, flags 0), then posed in order: the body shape's base pose,
// the two proportion sliders, the head, limb, torso and (female officers)
// chest sizes, the 27 sliders with their mirror bones, then each bone's
// rotation from its angles and its two flags. Without the data only the
// reset is done (and the rotations and flags of the reset pose). Nothing
// for a null block.
void BuildCharaPose(const CharaPoseInputs& in, const CAllEditBodyShapeData* data, CharaPoseBlock* block);

// The block is reset, then slider k (record byte 16 + k) multiplies the
// scale of its bones by row `sliders[k]` of its table; a value outside
// 0..4 scales none of its bones. No offsets, angles, rotations or flags.
void BuildHorsePose(const uint8_t sliders[kCharaPoseHorseSliders], CharaPoseBlock* block);
