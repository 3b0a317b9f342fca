/*
 * Turns the body bytes of an officer or soldier record, or a horse's slider bytes, into bone
 * scales, offsets and rotations in a CharaPoseBlock. The record readers fill CharaPoseInputs;
 * BuildCharaPose then resets the block and applies the base pose, two proportions, the part sizes
 * and, for officers, the sliders, in that order. Offsets and Euler angles are summed along the
 * way, so quaternions and flags are worked out last. Horses take a shorter path that changes
 * scales alone. The tables tie bones to shape records by position, so their order must match the
 * loaded data.
 */
#include "game/data/appearance/chara_pose.h"

#include <cmath>
#include <cstring>

#include "engine/core/math/matrix44.h"
#include "game/data/appearance/counted_id_table.h"
#include "game/data/state/all_edit_body_shape_data.h"
#include "game/data/state/edit_body_readers.h"
#include "game/data/state/edit_design_records.h"
#include "game/data/state/edit_officer_record.h"
#include "game/data/state/edit_part_cells.h"

namespace {

// ------------------------------------------------------------- the tables

struct PoseSlider {
  // The input value at which the slider changes nothing; lower values use its low-side records,
  // higher ones its high-side records.
  int32_t neutral;
  // The input value that gives the high side its full weight of 1.
  int32_t maximum;
  int32_t first;  // index of its first bone in kSliderBones
  int32_t count;
};

// The sliders' bones one after another; a slider's shape records follow
// the same order (one per bone for its high side, then one per bone for
// its low side).
constexpr int32_t kSliderBones[] = {
    12, 59, 61,                // 0
    81,                        // 1
    81,                        // 2
    59, 81,                    // 3
    79,                        // 4
    79,                        // 5
    79,                        // 6
    74,                        // 7
    76,                        // 8
    61, 71, 72, 73, 74, 76,    // 9
    61, 71, 72, 73, 74, 76,    // 10
    61,                        // 11
    61,                        // 12
    61,                        // 13
    73,                        // 14
    72,                        // 15
    72,                        // 16
    80,                        // 17
    80, 62, 70,                // 18
    80,                        // 19
    80,                        // 20
    80,                        // 21
    62, 70, 75, 77, 78,        // 22
    62, 70, 75, 77, 78,        // 23
    62, 70,                    // 24
    75,                        // 25
};
constexpr int32_t kSliderBoneCount = static_cast<int32_t>(sizeof kSliderBones / sizeof kSliderBones[0]);
// Each entry owns two records, so the 50 entries span records 50 to 149. Inserting a bone shifts
// the records of all entries after it.
static_assert(kSliderBoneCount == 50);

// Each row's first must equal the sum of the counts before it: slider 3 starts at entry 5 and
// takes bones 59 and 81. The last row has no bones, so that slider changes nothing.
constexpr PoseSlider kSliders[kCharaPoseSliderCount] = {
    {5, 10, 0, 3},   {5, 10, 3, 1},   {5, 10, 4, 1},   {5, 10, 5, 2},   {3, 10, 7, 1},  {3, 6, 8, 1},
    {3, 6, 9, 1},    {3, 10, 10, 1},  {3, 10, 11, 1},  {5, 8, 12, 6},   {6, 6, 18, 6},  {5, 10, 24, 1},
    {10, 18, 25, 1}, {6, 12, 26, 1},  {5, 8, 27, 1},   {2, 4, 28, 1},   {2, 4, 29, 1},  {5, 8, 30, 1},
    {5, 10, 31, 3},  {5, 10, 34, 1},  {5, 10, 35, 1},  {5, 10, 36, 1},  {5, 10, 37, 5}, {5, 10, 42, 5},
    {5, 10, 47, 2},  {5, 10, 49, 1},  {0, 10, 50, 0},
};

// Sliders whose mirror copies turn differently.
constexpr int32_t kSliderMirrorZ = 12;        // offset z negated
constexpr int32_t kSliderMirrorZAngles = 13;  // offset z and all four angles negated

constexpr int32_t kHeadBone = 11;
constexpr int32_t kHeadGroup[] = {12, 59, 60, 61, 62, 63, 64, 65, 66, 67, 68, 69,
                                  70, 71, 72, 73, 74, 75, 76, 77, 78, 79, 80, 81};
constexpr int32_t kLimbBones[] = {15, 17, 85, 86, 87, 16, 18, 90, 91, 92};
constexpr int32_t kTorsoBones0[] = {3, 5, 4, 6};
constexpr int32_t kTorsoBones1[] = {2};
constexpr int32_t kTorsoBones2[] = {109};
constexpr int32_t kTorsoBones3[] = {110};
constexpr int32_t kTorsoBones4[] = {103};
constexpr int32_t kTorsoBones5[] = {106};
constexpr int32_t kChestBones[] = {83, 82};
// Bones a fixed head leaves at the reset pose.
constexpr int32_t kFixedHeadBones[] = {12, 59, 60, 61};

struct BoneList {
  const int32_t* bones;
  int32_t count;
};

// Takes the count from the array's type but keeps only a pointer, so the array must outlive the
// list.
template <size_t N>
constexpr BoneList List(const int32_t (&bones)[N]) {
  return {bones, static_cast<int32_t>(N)};
}

// The position in this array also picks the record within a torso size, so reordering it would
// give bones another list's scales.
constexpr BoneList kTorsoLists[6] = {List(kTorsoBones0), List(kTorsoBones1), List(kTorsoBones2),
                                     List(kTorsoBones3), List(kTorsoBones4), List(kTorsoBones5)};

// Shape records (the parts-size rows, then the slider rows).
constexpr int32_t kHeadRecord = 0;    // 2h bone 11, 2h + 1 the head group
// Five head sizes of two records each fill 0 to 9, so the limb sizes start here.
constexpr int32_t kLimbRecord = 10;
constexpr int32_t kTorsoRecord = 15;  // six per size
constexpr int32_t kChestRecord = 45;
constexpr int32_t kSliderRecord = 50;

// The horse tables: row v of slider k, its bones.
struct HorseScaleTable {
  float rows[kCharaPoseHorseRows][3];
  BoneList bones;
};

constexpr int32_t kHorseBody[] = {0,  1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12, 13, 14, 15,
                                  16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31,
                                  32, 33, 34, 35, 36, 37, 38, 39, 40, 41, 42, 43, 44, 45};
constexpr int32_t kHorseNeck[] = {16, 31, 40, 41};
constexpr int32_t kHorseLegs[] = {14, 15, 32, 33, 34, 35};
constexpr int32_t kHorseHead[] = {11};
constexpr int32_t kHorseTrunk[] = {5, 6, 7, 8, 9, 10, 44, 45, 21, 22, 23, 24, 25, 26, 42, 43};
constexpr int32_t kHorseTail[] = {27, 28, 29};

// The row of ones is row 1 for the first three sliders and row 2 for the last three, so a slider
// byte of 0 shrinks its bones rather than leaving them alone.
const HorseScaleTable kHorseTables[kCharaPoseHorseSliders] = {
    {{{0.92f, 0.92f, 0.92f}, {1, 1, 1}, {1.083f, 1.083f, 1.083f}, {1.166f, 1.166f, 1.166f}, {1.25f, 1.25f, 1.25f}},
     List(kHorseBody)},
    {{{0.96f, 0.96f, 0.96f}, {1, 1, 1}, {1.04f, 1.04f, 1.04f}, {1.08f, 1.08f, 1.08f}, {1.12f, 1.12f, 1.12f}},
     List(kHorseNeck)},
    {{{0.92f, 1, 1}, {1, 1, 1}, {1.07f, 1, 1}, {1.14f, 1, 1}, {1.21f, 1, 1}}, List(kHorseLegs)},
    {{{0.8f, 1, 1}, {0.9f, 1, 1}, {1, 1, 1}, {1.15f, 1, 1}, {1.3f, 1, 1}}, List(kHorseHead)},
    {{{0.75f, 1, 1}, {0.875f, 1, 1}, {1, 1, 1}, {1.125f, 1, 1}, {1.25f, 1, 1}}, List(kHorseTrunk)},
    {{{0.8f, 1, 1}, {0.9f, 1, 1}, {1, 1, 1}, {1.15f, 1, 1}, {1.3f, 1, 1.1f}}, List(kHorseTail)},
};

// ------------------------------------------------------------- the steps

bool InRange(int32_t v, int32_t rows) { return v >= 0 && v < rows; }

bool IsZero(float v) { return std::fabs(v) <= kCharaPoseZero; }

// Shape record r: nine floats (scale, offset, angles); null past the data.
// The slider records come from the plain table, which may have loaded
// fewer rows than it holds: the rows it did not load are zero or left
// from an earlier load, so they count as absent.
const float* ShapeRecord(const CAllEditBodyShapeData& data, int32_t r) {
  if (r < 0) return nullptr;
  if (r < static_cast<int32_t>(kEditPartsSizeRows)) return data.partsSize.rows[r];
  const int64_t extra = static_cast<int64_t>(r) - kEditPartsSizeRows;
  // Capped at the table's own size, so a larger count can't lead past its end.
  const int64_t loaded = data.extraRowCount < kEditBodyExtraRows ? data.extraRowCount : kEditBodyExtraRows;
  return extra < loaded ? data.extra[extra] : nullptr;
}

void ScaleBone(CharaPoseBlock* block, int32_t bone, const float* scale) {
  for (int32_t c = 0; c < 3; ++c) block->scale[bone][c] *= scale[c];
}

void ScaleBones(CharaPoseBlock* block, BoneList list, const float* scale) {
  // An absent record leaves the bones as they are.
  if (scale == nullptr) return;
  for (int32_t i = 0; i < list.count; ++i) ScaleBone(block, list.bones[i], scale);
}

bool IsFixedHeadBone(int32_t bone) {
  for (int32_t b : kFixedHeadBones) {
    if (b == bone) return true;
  }
  return false;
}

void ApplyBasePose(const CharaPoseInputs& in, const CAllEditBodyShapeData& data, CharaPoseBlock* block) {
  // An unknown body shape keeps the reset pose, and the later steps still build on it.
  if (!InRange(in.bodyShape, kCharaPoseBodyShapes)) return;
  const CEditBodyShapeData& shape = data.shape[in.bodyShape];
  for (int32_t b = 0; b < kCharaPoseBones; ++b) {
    if (in.headFixed && IsFixedHeadBone(b)) continue;
    const float* r = shape.rows[b];
    for (int32_t c = 0; c < 3; ++c) {
      // Scale is assigned while offset and angles are added to the reset values, so this step must
      // run before the ones that multiply the scale.
      block->scale[b][c] = r[c];
      block->offset[b][c] += r[3 + c];
      block->angles[b][c] += r[6 + c];
    }
    block->scale[b][3] = 1.0f;
  }
}

void ApplyProportion(int32_t value, int32_t blockIndex, const CAllEditBodyShapeData& data, CharaPoseBlock* block) {
  // Value 10 is neutral. Value 15 gives v 0.5, so a target of 1.2 scales by 1.2 * 0.5 + 0.5 = 1.1;
  // value 5 has the same weight but moves towards the low target.
  const float v = static_cast<float>(value - 10) / 10.0f;
  const float weight = std::fabs(v);
  if (weight < kCharaPoseZero) return;
  const CEditBodySizeData& sizes = data.size[blockIndex];
  for (int32_t b = 0; b < kCharaPoseBones; ++b) {
    // A size row holds the three scales of the low target first, then those of the high one.
    const float* target = sizes.rows[b] + (v >= 0.0f ? 3 : 0);
    for (int32_t c = 0; c < 3; ++c) block->scale[b][c] *= target[c] * weight + (1.0f - weight);
  }
}

void ApplySizes(const CharaPoseInputs& in, const CAllEditBodyShapeData& data, CharaPoseBlock* block) {
  if (InRange(in.head, kCharaPoseSizeRows)) {
    const int32_t bone = kHeadBone;
    ScaleBones(block, {&bone, 1}, ShapeRecord(data, kHeadRecord + 2 * in.head));
    // Head size 2 reads record 4 for bone 11 and record 5 for the head group.
    ScaleBones(block, List(kHeadGroup), ShapeRecord(data, kHeadRecord + 2 * in.head + 1));
  }
  if (InRange(in.limb, kCharaPoseSizeRows)) {
    ScaleBones(block, List(kLimbBones), ShapeRecord(data, kLimbRecord + in.limb));
  }
  if (InRange(in.torso, kCharaPoseSizeRows)) {
    for (int32_t i = 0; i < 6; ++i) {
      // Torso size 2 with list 3 reads record 15 + 12 + 3 = 30.
      ScaleBones(block, kTorsoLists[i], ShapeRecord(data, kTorsoRecord + 6 * in.torso + i));
    }
  }
  if (in.officer && !in.male && InRange(in.chest, kCharaPoseSizeRows)) {
    const float* r = ShapeRecord(data, kChestRecord + in.chest);
    if (r == nullptr) return;
    for (int32_t bone : kChestBones) {
      ScaleBone(block, bone, r);
      // Floats 3 to 5 of a chest record are added to the scale, not to the offset, and after the
      // multiplication: a scale of 1 with factor 1.1 and addend 0.05 ends at 1.15.
      for (int32_t c = 0; c < 3; ++c) block->scale[bone][c] += r[3 + c];
    }
  }
}

// Overwrites the paired bone with this bone's whole state so far, not just the current slider's
// share, then flips signs for the other side. Each call starts from a fresh copy, so signs don't
// flip twice, and the last slider to reach a bone decides the signs of its pair.
void MirrorBone(int32_t slider, int32_t bone, CharaPoseBlock* block) {
  const int32_t m = GetMirrorBodyPart(bone);
  // A negative answer means there is no paired bone to update.
  if (m < 0) return;
  std::memcpy(block->scale[m], block->scale[bone], sizeof block->scale[m]);
  std::memcpy(block->offset[m], block->offset[bone], sizeof block->offset[m]);
  std::memcpy(block->angles[m], block->angles[bone], sizeof block->angles[m]);
  if (slider == kSliderMirrorZ) {
    block->offset[m][2] = -block->offset[m][2];
  } else if (slider == kSliderMirrorZAngles) {
    block->offset[m][2] = -block->offset[m][2];
    for (float& a : block->angles[m]) a = -a;
  } else {
    // A reflection in x: the x offset changes sign, as do the turns about y and z, while the turn
    // about x keeps its sign.
    block->offset[m][0] = -block->offset[m][0];
    block->angles[m][1] = -block->angles[m][1];
    block->angles[m][2] = -block->angles[m][2];
  }
}

void ApplySliders(const CharaPoseInputs& in, const CAllEditBodyShapeData& data, CharaPoseBlock* block) {
  for (int32_t k = 0; k < kCharaPoseSliderCount; ++k) {
    // A fixed head drops slider 0 alone; later sliders that name bone 59 or 61 still act on them.
    if (k == 0 && in.headFixed) continue;
    const PoseSlider& s = kSliders[k];
    const int32_t u = in.sliders[k];
    const bool low = u < s.neutral;
    float t = 0.0f;
    if (low) {
      // Slider 0 at value 2 gives (5 - 2) / 5 = 0.6 of its low side.
      t = static_cast<float>(s.neutral - u) / static_cast<float>(s.neutral == 0 ? 1 : s.neutral);
    } else {
      const int32_t span = s.maximum - s.neutral;
      // Slider 0 at value 8 gives (8 - 5) / 5 = 0.6 of its high side. Slider 10 has neutral and
      // maximum both 6, so its span of 0 is replaced by 1 to avoid dividing by zero.
      t = static_cast<float>(u - s.neutral) / static_cast<float>(span == 0 ? 1 : span);
    }
    for (int32_t j = 0; j < s.count; ++j) {
      const int32_t bone = kSliderBones[s.first + j];
      // The high side's records come before the low side's: the second bone of slider 3 reads
      // record 50 + 10 + 1 = 61 when high and 63 when low.
      const float* r = ShapeRecord(data, kSliderRecord + 2 * s.first + j + (low ? s.count : 0));
      // Skips the mirror copy too, so the paired bone keeps its state.
      if (r == nullptr) continue;
      for (int32_t c = 0; c < 3; ++c) {
        // A weight of 0 changes nothing and 1 applies the full record: a record scale of 1.4 at t
        // 0.5 multiplies by 1.2.
        block->scale[bone][c] *= r[c] * t + (1.0f - t);
        block->offset[bone][c] += r[3 + c] * t;
        block->angles[bone][c] += r[6 + c] * t;
      }
      MirrorBone(k, bone, block);
    }
  }
}

// Converts each bone's angles once, after all steps have added to them; angles changed later would
// not reach the rotation.
void FinishRotationsAndFlags(CharaPoseBlock* block) {
  for (int32_t b = 0; b < kCharaPoseBones; ++b) {
    const hxgl::S_VECTOR4 angles = {block->angles[b][0], block->angles[b][1], block->angles[b][2], 0.0f};
    hxgl::S_MATRIX44 m;
    MakeEulerRotationMatrix(&m, &angles);
    hxgl::S_VECTOR4 q;
    hxgl::MatrixToQuat(&q, &m);
    block->rotation[b][0] = q.x;
    block->rotation[b][1] = q.y;
    block->rotation[b][2] = q.z;
    block->rotation[b][3] = q.w;
    const float* o = block->offset[b];
    block->moved[b] = !(IsZero(o[0]) && IsZero(o[1]) && IsZero(o[2])) ? 1 : 0;
    // Only x, y and z are tested, because w is near 1 or -1 when a bone isn't turned.
    block->turned[b] = !(IsZero(q.x) && IsZero(q.y) && IsZero(q.z)) ? 1 : 0;
  }
}

// Reads by byte offset, so the two readers below depend on the records' byte layout, not on their
// field names.
uint8_t RecordByte(const void* record, size_t offset) {
  uint8_t v = 0;
  std::memcpy(&v, static_cast<const uint8_t*>(record) + offset, 1);
  return v;
}

}  // namespace

// headFixed keeps its default here; a caller that needs it must set it afterwards, before
// BuildCharaPose.
bool ReadOfficerPoseInputs(const EditOfficerRecord* record, CharaPoseInputs* out) {
  if (record == nullptr || out == nullptr) return false;
  *out = CharaPoseInputs{};
  out->officer = true;
  // Picks the proportion blocks and decides whether the chest size applies.
  out->male = (RecordByte(record, 0) & 0x2) == 0;
  out->bodyShape = RecordByte(record, 15);
  out->head = RecordByte(record, 97);
  out->proportion1 = RecordByte(record, 98);
  out->proportion2 = RecordByte(record, 99);
  out->limb = RecordByte(record, 100);
  out->torso = RecordByte(record, 101);
  out->chest = RecordByte(record, 102);
  // The 27 sliders of kSliders take bytes 70 to 96, right before the head byte.
  for (int32_t k = 0; k < kCharaPoseSliderCount; ++k) out->sliders[k] = RecordByte(record, 70 + k);
  return true;
}

bool ReadSoldierPoseInputs(const EditSoldierRecord* soldier, CharaPoseInputs* out) {
  if (soldier == nullptr || out == nullptr) return false;
  *out = CharaPoseInputs{};
  // Chest and sliders keep their defaults, since BuildCharaPose reads neither when officer is
  // false.
  out->officer = false;
  out->male = true;
  out->bodyShape = RecordByte(soldier, 9);
  out->head = RecordByte(soldier, 2);
  out->proportion1 = RecordByte(soldier, 3);
  out->proportion2 = RecordByte(soldier, 4);
  out->limb = RecordByte(soldier, 5);
  out->torso = RecordByte(soldier, 6);
  return true;
}

// Finds the cell of the record's model for this part and tests bit 0x10 of its byte 14. Null
// input, a part type other than 0 and 5, or a part whose cell can't be built counts as not fixed.
bool IsHeadFixedByPart(const EditOfficerRecord* record, const uint8_t* partCells, int32_t partType) {
  if (record == nullptr || partCells == nullptr || (partType != 0 && partType != 5)) return false;
  EditPartCell cell{};
  const int32_t number = GetBodyPartModelId(record, partType);
  if (BuildAtlasOffsets(&cell, number, partCells, GetEditOfficerBodyRow(record), partType) == nullptr) return false;
  return (cell.bytes[14] & 0x10) != 0;
}

void BuildCharaPose(const CharaPoseInputs& in, const CAllEditBodyShapeData* data, CharaPoseBlock* block) {
  if (block == nullptr) return;
  // The steps below multiply and add to what the block holds, so an earlier pose must be cleared
  // first.
  ResetCharaPoseBlock(block, kCharaPoseBones);
  // Without shape data the reset pose still gets its rotations and flags.
  if (data != nullptr) {
    ApplyBasePose(in, *data, block);
    // Blocks 0 and 1 serve males and soldiers, 2 and 3 females.
    const int32_t first = in.male ? 0 : 2;
    ApplyProportion(in.proportion1, first, *data, block);
    ApplyProportion(in.proportion2, first + 1, *data, block);
    ApplySizes(in, *data, block);
    if (in.officer) ApplySliders(in, *data, block);
  }
  FinishRotationsAndFlags(block);
}

// Changes no offset or angle, so it leaves out FinishRotationsAndFlags and keeps the rotations and
// flags as the reset left them.
void BuildHorsePose(const uint8_t sliders[kCharaPoseHorseSliders], CharaPoseBlock* block) {
  if (block == nullptr) return;
  ResetCharaPoseBlock(block, kCharaPoseBones);
  if (sliders == nullptr) return;
  for (int32_t k = 0; k < kCharaPoseHorseSliders; ++k) {
    // A value past the last row skips this slider alone.
    if (sliders[k] >= kCharaPoseHorseRows) continue;
    const HorseScaleTable& t = kHorseTables[k];
    // Bones in several lists gather the factors: with body and neck both at row 4, bone 16 is
    // scaled by 1.25 * 1.12 = 1.4.
    ScaleBones(block, t.bones, t.rows[sliders[k]]);
  }
}
