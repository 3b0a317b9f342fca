/*
 * Writes attack rows field by field at fixed byte positions into a zeroed buffer, then joins the
 * rows into a file image. No two fields share a byte, so the order of the writes does not matter.
 */
#include "tools/data_writers/attack_row_writer.h"

#include "tools/data_writers/le_bytes.h"

namespace datawriters {

std::vector<uint8_t> BuildAttackRow(const AttackRowSpec& spec) {
  std::vector<uint8_t> row(kAttackRowFileBytes, 0);
  PutLe(&row, 0, spec.word0, 4);
  PutLe(&row, 4, spec.word1, 4);
  PutLe(&row, 14, spec.flightFrames, 2);
  // A negative limit keeps its bit pattern: -1 is stored as 0xFF.
  row[27] = static_cast<uint8_t>(spec.hitLimit);
  PutLe(&row, 36, spec.range, 2);
  row[42] = spec.minRange;
  row[43] = spec.maxRange;
  row[44] = spec.halfAngle;
  row[46] = spec.maxTargets;
  row[50] = spec.shotCount;
  row[51] = spec.fanDegrees;
  // The three signed components take bytes 52, 54 and 56, two bytes each.
  for (uint32_t i = 0; i < 3; ++i) PutLe(&row, 52 + 2 * i, static_cast<uint16_t>(spec.offset[i]), 2);
  PutLe(&row, 58, static_cast<uint16_t>(spec.turnPitch), 2);
  PutLe(&row, 60, static_cast<uint16_t>(spec.turnYaw), 2);
  PutLe(&row, 80, spec.word2, 4);
  PutLe(&row, 84, spec.sizes[0], 2);
  PutLe(&row, 86, spec.sizes[1], 2);
  // The third size lies apart from the other two, which are adjacent at 84 and 86.
  PutLe(&row, 114, spec.sizes[2], 2);
  row[88] = spec.hitShapeKind;
  // The default of -1 is stored as FF FF, so even a default row is not all zeros.
  PutLe(&row, 94, static_cast<uint16_t>(spec.weaponSlot), 2);
  row[116] = spec.lifetime;
  row[126] = static_cast<uint8_t>(spec.variantKey);
  PutLe(&row, 148, spec.word3, 2);
  row[150] = spec.fanRadius;
  row[151] = spec.fanLength;
  row[8] = static_cast<uint8_t>(spec.loweringA);
  PutLe(&row, 10, spec.startFrame, 2);
  PutLe(&row, 12, spec.endFrame, 2);
  row[28] = spec.interval;
  PutLe(&row, 30, static_cast<uint16_t>(spec.framePitchTurn), 2);
  PutLe(&row, 32, static_cast<uint16_t>(spec.frameYawTurn), 2);
  row[45] = static_cast<uint8_t>(spec.eventKind);
  row[47] = static_cast<uint8_t>(spec.loweringB);
  row[89] = spec.launchSpeed;
  row[100] = static_cast<uint8_t>(spec.groundHeight);
  row[107] = static_cast<uint8_t>(spec.slotHook);
  for (uint32_t i = 0; i < 3; ++i) row[117 + i] = spec.aimOffset[i];
  return row;
}

// Row n starts at byte 160 * n; there is no header or count, and an empty list gives an empty
// file.
std::vector<uint8_t> BuildAttackRowFile(const std::vector<AttackRowSpec>& rows) {
  std::vector<uint8_t> file;
  for (const AttackRowSpec& spec : rows) {
    const std::vector<uint8_t> row = BuildAttackRow(spec);
    file.insert(file.end(), row.begin(), row.end());
  }
  return file;
}

}  // namespace datawriters
